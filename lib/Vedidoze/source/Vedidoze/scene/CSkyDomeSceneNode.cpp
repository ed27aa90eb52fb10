/*
 * Builds a dome mesh column by column, each column running from the zenith down, and draws it
 * moved to the camera's position. The constructor limits the resolution first, because vertex
 * count, index count and angle steps all follow from it. Registration passes the buffer's material
 * to the scene manager, and render later draws that same buffer.
 */
#include "scene/CSkyDomeSceneNode.h"

#include "core/DuzAlloc.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "video/EMaterialFlags.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cmath>

namespace duz
{
namespace scene
{

namespace
{

// 16-bit indices reach 65,536 vertices: (H + 1) · (V + 1) stays within it.
const u32 kSkyDomeMaxVertices = 65536;

} // namespace

CSkyDomeSceneNode::CSkyDomeSceneNode(video::ITexture* texture, u32 horiRes, u32 vertRes, f64 texturePercentage,
                                     f64 spherePercentage, s32 id)
    : ISceneNode(id, core::vector3df(0, 0, 0), core::quaternion(0, 0, 0, 1), core::vector3df(1.0f, 1.0f, 1.0f)),
      Buffer(DUZ_NEW CMeshBuffer<video::S3DVertex>())
{
    // The bounding box set below is empty, so culling by it could lose the dome.
    setAutomaticCulling(EAC_OFF);

    // A resolution of 0 would make the index count H · (6V − 3) negative,
    // and more vertices than 16-bit indices reach would wrap them.
    u32 rows = vertRes < 1 ? 1 : vertRes;
    // At most 32767 rows, which still leaves room for one column: 2 · 32768 = 65536 vertices.
    if (rows > kSkyDomeMaxVertices / 2 - 1)
        rows = kSkyDomeMaxVertices / 2 - 1;
    u32 columns = horiRes < 1 ? 1 : horiRes;
    // With 8 rows this gives 65536 / 9 - 1 = 7280 columns, and 7281 · 9 = 65529 vertices fit.
    const u32 maxColumns = kSkyDomeMaxVertices / (rows + 1) - 1;
    if (columns > maxColumns)
        columns = maxColumns;

    video::SMaterial& m = Buffer->Material;
    m.setFlag(video::EMF_GOURAUD_SHADING, true);
    m.setFlag(video::EMF_DIFFUSE_FROM_VERTEX, true);
    m.setFlag(video::EMF_BACK_FACE_CULLING, true);
    m.setFlag(video::EMF_LIGHTING, false);
    m.setFlag(video::EMF_ZBUFFER, false);
    m.setFlag(video::EMF_ZWRITE_ENABLE, false);
    Buffer->setBoundingBox(core::aabbox3d<f32>(0, 0, 0, 0, 0, 0));

    const f64 pi = 3.14159265358979323846;
    const f64 azimuthStep = 2.0 * pi / columns;
    const f64 s = std::fabs(spherePercentage);
    // The angle covered from the zenith down: 1 gives a quarter turn, ending at the horizon, and
    // values above 2 are held at a half turn.
    const f64 span = s > 2.0 ? pi : s * pi * 0.5;
    const f64 elevationStep = span / rows;
    Buffer->Vertices.reallocate((columns + 1) * (rows + 1));
    // One triangle in a column's top row and two in each further row: 3 + 6 · (rows - 1).
    Buffer->Indices.reallocate(columns * (6 * rows - 3));
    const f32 rowStep = static_cast<f32>(texturePercentage) / static_cast<f32>(rows);

    f64 azimuth = 0.0;
    // One vertex column more than there are faces around: the last repeats the first one's
    // positions with u = 1, so the texture closes at the seam.
    for (u32 k = 0; k <= columns; ++k)
    {
        const f64 sinA = std::sin(azimuth);
        const f64 cosA = std::cos(azimuth);
        const f32 u = static_cast<f32>(k) / static_cast<f32>(columns);
        f64 elevation = pi / 2.0;
        for (u32 i = 0; i <= rows; ++i)
        {
            const f64 cosE = std::cos(elevation);
            video::S3DVertex v;
            v.Pos.set(static_cast<f32>(1000.0 * cosE * sinA), static_cast<f32>(1000.0 * std::sin(elevation) + 50.0),
                      static_cast<f32>(1000.0 * cosE * cosA));
            v.Normal.set(0, 0, 0);
            v.Color = video::SColor(0xFFFFFFFFu);
            v.TCoords.set(u, static_cast<f32>(i) * rowStep);
            Buffer->Vertices.push_back(v);
            elevation -= elevationStep;
        }
        azimuth += azimuthStep;
    }

    const u32 n = rows + 1;
    for (u32 k = 0; k < columns; ++k)
    {
        const u32 b = k * n;
        // The columns' first vertices meet at the zenith, so one triangle fills the top row. With
        // 8 rows, column 1 starts at b = 9 and gives 19, 10, 9.
        const u32 zenith[3] = {b + n + 1, b + 1, b};
        for (u32 z : zenith)
            Buffer->Indices.push_back(static_cast<u16>(z));
        for (u32 j = 1; j < rows; ++j)
        {
            const u32 tri[6] = {b + n + 1 + j, b + 1 + j, b + j, b + n + j, b + n + 1 + j, b + j};
            for (u32 t : tri)
                Buffer->Indices.push_back(static_cast<u16>(t));
        }
    }

    if (texture != m.getTexture(0))
        m.setTexture(0, texture);
}

CSkyDomeSceneNode::~CSkyDomeSceneNode()
{
    Buffer->drop();
}

void CSkyDomeSceneNode::OnRegisterSceneNode()
{
    if (IsVisible && SceneManager)
        SceneManager->registerNodeForRendering(this, &Buffer->Material, nullptr, ESNRP_SKY_BOX);
    ISceneNode::OnRegisterSceneNode();
}

void CSkyDomeSceneNode::render(void*)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    if (!driver || !camera || camera->isOrthogonal())
        return;
    // Only the translation is replaced: the node's rotation and scale still count, its own
    // position does not.
    core::matrix4 world = getAbsoluteTransformation();
    world.setTranslation(camera->getAbsolutePosition());
    driver->setTransform(video::ETS_WORLD, world);
    driver->setMaterial(Buffer->Material);
    driver->drawMeshBuffer(Buffer);
}

} // namespace scene
} // namespace duz

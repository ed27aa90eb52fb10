#include "scene/CSkyBoxSceneNode.h"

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

struct SSkyBoxCorner
{
    f32 x, y, z, u, v;
};

// Four corners per face, face after face: front, left, back, right, top,
// bottom; the normals point into the box.
const SSkyBoxCorner kSkyBoxCorners[24] = {
    {-10, -10, -10, 1, 1}, {10, -10, -10, 0, 1}, {10, 10, -10, 0, 0},   {-10, 10, -10, 1, 0},
    {10, -10, -10, 1, 1},  {10, -10, 10, 0, 1},  {10, 10, 10, 0, 0},    {10, 10, -10, 1, 0},
    {10, -10, 10, 1, 1},   {-10, -10, 10, 0, 1}, {-10, 10, 10, 0, 0},   {10, 10, 10, 1, 0},
    {-10, -10, 10, 1, 1},  {-10, -10, -10, 0, 1}, {-10, 10, -10, 0, 0}, {-10, 10, 10, 1, 0},
    {10, 10, -10, 1, 1},   {10, 10, 10, 0, 1},   {-10, 10, 10, 0, 0},   {-10, 10, -10, 1, 0},
    {10, -10, 10, 0, 0},   {10, -10, -10, 1, 0}, {-10, -10, -10, 1, 1}, {-10, -10, 10, 0, 1},
};
const f32 kSkyBoxNormals[6][3] = {{0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};

} // namespace

CSkyBoxSceneNode::CSkyBoxSceneNode(video::ITexture* top, video::ITexture* bottom, video::ITexture* left,
                                   video::ITexture* right, video::ITexture* front, video::ITexture* back, s32 id)
    : ISceneNode(id, core::vector3df(0, 0, 0), core::quaternion(0, 0, 0, 1), core::vector3df(1.0f, 1.0f, 1.0f)),
      BoundingBox(0, 0, 0, 0, 0, 0)
{
    setAutomaticCulling(EAC_OFF);
    // Each face's corners turn clockwise seen from inside the box.
    FanIndices[0] = 0;
    FanIndices[1] = 1;
    FanIndices[2] = 2;
    FanIndices[3] = 3;
    for (u32 i = 0; i < 24; ++i)
    {
        const SSkyBoxCorner& c = kSkyBoxCorners[i];
        const f32* n = kSkyBoxNormals[i / 4];
        FaceVertices[i] = video::S3DVertex(c.x, c.y, c.z, n[0], n[1], n[2], video::SColor(0xFFFFFFFFu), c.u, c.v);
    }
    video::ITexture* const textures[6] = {front, left, back, right, top, bottom};
    for (u32 k = 0; k < 6; ++k)
    {
        video::SMaterial& m = FaceMaterials[k];
        m.setFlag(video::EMF_LIGHTING, false);
        m.setFlag(video::EMF_ZBUFFER, false);
        m.setFlag(video::EMF_ZWRITE_ENABLE, false);
        m.setTexture(0, textures[k]);
        if (textures[k])
        {
            textures[k]->setWrapS(video::ETW_CLAMP);
            textures[k]->setWrapT(video::ETW_CLAMP);
        }
    }
}

video::SMaterial& CSkyBoxSceneNode::getMaterial(u32 i)
{
    return i < 6 ? FaceMaterials[i] : ISceneNode::getMaterial(i);
}

void CSkyBoxSceneNode::OnRegisterSceneNode()
{
    if (isVisible() && SceneManager)
        for (uintptr_t k = 1; k <= 6; ++k)
            SceneManager->registerNodeForRendering(this, nullptr, reinterpret_cast<void*>(k), ESNRP_SKY_BOX);
    ISceneNode::OnRegisterSceneNode();
}

u32 CSkyBoxSceneNode::faceAhead(const core::vector3df& dir)
{
    // The face a perspective camera looking that way has in the middle of
    // its view: +x sees the face at x = +10 (1), -x face 3, +y the top (4),
    // -y the bottom (5), +z the face at z = +10 (2), -z face 0.
    const f32 ax = std::fabs(dir.X), ay = std::fabs(dir.Y), az = std::fabs(dir.Z);
    if (ax >= ay && ax >= az)
        return dir.X > 0 ? 1u : 3u;
    if (ay >= ax && ay >= az)
        return dir.Y > 0 ? 4u : 5u;
    return dir.Z > 0 ? 2u : 0u;
}

void CSkyBoxSceneNode::render(void* renderData)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    if (!driver || !camera)
        return;

    if (!camera->isOrthogonal())
    {
        const u32 k = static_cast<u32>(reinterpret_cast<uintptr_t>(renderData));
        if (k < 1 || k > 6)
            return;
        core::matrix4 world = getAbsoluteTransformation();
        world.setTranslation(camera->getAbsolutePosition());
        driver->setTransform(video::ETS_WORLD, world);
        const video::SMaterial& m = FaceMaterials[k - 1];
        if (!m.getTexture(0))
            return;
        driver->setMaterial(m);
        driver->drawVertexPrimitiveList(&FaceVertices[4 * (k - 1)], FanIndices, 0, 4, 2, video::EVT_STANDARD,
                                        EPT_TRIANGLE_FAN, video::EIT_16BIT, nullptr);
        return;
    }

    // One painted image per frame, whichever face number this call has.
    if (reinterpret_cast<uintptr_t>(renderData) != 1)
        return;
    core::vector3df view = camera->getTarget() - camera->getAbsolutePosition();
    if (view.getLength() != 0.0f)
        view.normalize();
    const video::ITexture* texture = FaceMaterials[faceAhead(view)].getTexture(0);
    if (!texture)
        return;
    const core::dimension2d<s32>& target = driver->getCurrentRenderTargetSize();
    const core::rect<s32> dest(-1, 0, target.Width - 1, target.Height);
    const core::rect<s32> source(core::position2d<s32>(0, 0), texture->getSize());
    // The driver draws 2D images only inside a 2D scene, which keeps the
    // 3D matrices and gives them back at its end.
    driver->beginScene2D();
    driver->draw2DImage(texture, dest, source, nullptr, nullptr, false);
    driver->endScene2D();
}

ISceneNode* CSkyBoxSceneNode::clone(ISceneNode*, ISceneManager*)
{
    CSkyBoxSceneNode* copy = DUZ_NEW CSkyBoxSceneNode(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ID);
    copy->cloneMembers(this);
    for (u32 k = 0; k < 6; ++k)
        copy->FaceMaterials[k] = FaceMaterials[k];
    return copy;
}

} // namespace scene
} // namespace duz

/*
 * Draws a textured, two-coloured rectangle that turns to face along the active camera's view
 * direction. Size, colours and texture coordinates are set up in advance, while positions and
 * normals are worked out anew on each render call from the camera and the node's position and
 * rotation. Registration passes a non-null marker as render data, which tells the render step to
 * draw as well as update the corners.
 */
#include "scene/CBillboardSceneNode.h"

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "video/IVideoDriver.h"

#include <cmath>

namespace duz
{
namespace scene
{

namespace
{

// Divided by its length unless that is 0.
core::vector3df billboardUnitOrSelf(const core::vector3df& v)
{
    // A zero vector is returned unchanged, which avoids a division by zero and lets callers
    // recognise the degenerate case by its length.
    const f32 length = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
    return length == 0.0f ? v : v / length;
}

// The corners' render data: anything not null draws.
void* const kBillboardDrawData = reinterpret_cast<void*>(1);

} // namespace

CBillboardSceneNode::CBillboardSceneNode(s32 id, const core::vector3df& position, const core::dimension2d<f32>& size,
                                         video::SColor colorTop, video::SColor colorBottom)
    : IBillboardSceneNode(id, position, core::quaternion(0, 0, 0, 1), core::vector3df(1.0f, 1.0f, 1.0f))
{
    setSize(size);

    // Two triangles share the diagonal from vertex 0 to vertex 2, so four vertices are enough for
    // the rectangle.
    const u16 indices[6] = {0, 1, 2, 0, 2, 3};
    for (u32 i = 0; i < 6; ++i)
        Indices[i] = indices[i];

    // The corners are built along view × up, which points to the screen's
    // left: vertex 0 is the bottom left corner, 2 the top right, and the
    // texture's first row and column land at the top left.
    Vertices[0].TCoords.set(0.0f, 1.0f);
    Vertices[1].TCoords.set(0.0f, 0.0f);
    Vertices[2].TCoords.set(1.0f, 0.0f);
    Vertices[3].TCoords.set(1.0f, 1.0f);
    for (video::S3DVertex& v : Vertices)
    {
        v.Pos.set(0, 0, 0);
        v.Normal.set(0, 0, 0);
    }
    setColor(colorTop, colorBottom);
}

// The culling box is a cube around the origin with a half side of a sixth of width plus height: 10
// by 20 gives 5, so a cube of side 10. A side of exactly zero is stored as 1.
void CBillboardSceneNode::setSize(const core::dimension2d<f32>& size)
{
    const f32 a = (size.Width + size.Height) / 6.0f;
    Box = core::aabbox3d<f32>(-a, -a, -a, a, a, a);
    Size = size;
    if (Size.Width == 0.0f)
        Size.Width = 1.0f;
    if (Size.Height == 0.0f)
        Size.Height = 1.0f;
}

void CBillboardSceneNode::setColor(const video::SColor& overallColor)
{
    for (video::S3DVertex& v : Vertices)
        v.Color = overallColor;
}

// Vertices 1 and 2 form the upper edge, 0 and 3 the lower one. This must agree with the corner
// order built in render.
void CBillboardSceneNode::setColor(const video::SColor& topColor, const video::SColor& bottomColor)
{
    Vertices[0].Color = bottomColor;
    Vertices[1].Color = topColor;
    Vertices[2].Color = topColor;
    Vertices[3].Color = bottomColor;
}

void CBillboardSceneNode::getColor(video::SColor& topColor, video::SColor& bottomColor) const
{
    topColor = Vertices[1].Color;
    bottomColor = Vertices[0].Color;
}

void CBillboardSceneNode::OnRegisterSceneNode()
{
    if (IsVisible && SceneManager)
        SceneManager->registerNodeForRendering(this, &Material, kBillboardDrawData, ESNRP_AUTOMATIC);
    ISceneNode::OnRegisterSceneNode();
}

// Computes the corners in world space from the camera's axes. With a null renderData it stops
// after updating the vertices and draws nothing.
void CBillboardSceneNode::render(void* renderData)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    if (!driver || !camera)
        return;

    const core::vector3df pos = getAbsolutePosition();
    const core::vector3df view = billboardUnitOrSelf(camera->getTarget() - camera->getAbsolutePosition());
    const core::vector3df up = camera->getUpVector();

    core::vector3df horizontal = view.crossProduct(up);
    // Looking straight along the up vector makes the cross product zero and would collapse the
    // rectangle. Swapping X and Y of the up vector gives another direction: (0, 1, 0) becomes (1,
    // 0, 0).
    if (horizontal.getLength() == 0.0f)
        horizontal.set(up.Y, up.X, up.Z);
    horizontal = billboardUnitOrSelf(horizontal) * (0.5f * Size.Width);

    // This vector points down the screen: view (0, 0, 1) and up (0, 1, 0) give horizontal (-1, 0,
    // 0) and then vertical (0, -1, 0). Adding both therefore reaches the bottom left corner.
    core::vector3df vertical = billboardUnitOrSelf(view.crossProduct(horizontal)) * (0.5f * Size.Height);

    const core::vector3df corners[4] = {pos + horizontal + vertical, pos + horizontal - vertical,
                                        pos - horizontal - vertical, pos - horizontal + vertical};
    // The node's relative rotation is applied to each corner's offset from the centre, so the
    // rectangle turns in place. The formula expects a unit quaternion; the identity has u = 0 and
    // leaves the offsets as they are.
    const core::quaternion& q = RelativeRotation;
    const core::vector3df u(q.X, q.Y, q.Z);
    for (u32 i = 0; i < 4; ++i)
    {
        const core::vector3df d = corners[i] - pos;
        const core::vector3df ud = u.crossProduct(d);
        // The sign of the q.W term sets the direction of the turn. A half turn about Z, with u =
        // (0, 0, 1) and W = 0, takes offset (1, 0, 0) to (-1, 0, 0).
        Vertices[i].Pos = pos + d - ud * (2.0f * q.W) + u.crossProduct(ud) * 2.0f;
        Vertices[i].Normal = -view;
    }

    if (!renderData)
        return;

    // The vertices already hold world positions, so the world transform must be the identity or
    // the node's placement would be applied twice.
    driver->setTransform(video::ETS_WORLD, core::matrix4());
    driver->setMaterial(Material);
    driver->drawVertexPrimitiveList(Vertices, Indices, 0, 4, 2, video::EVT_STANDARD, EPT_TRIANGLES,
                                    video::EIT_16BIT, nullptr);
}

ISceneNode* CBillboardSceneNode::clone()
{
    const video::SColor white(255, 255, 255, 255);
    CBillboardSceneNode* copy = DUZ_NEW CBillboardSceneNode(ID, RelativeTranslation, Size, white, white);
    copy->cloneMembers(this);
    copy->Material = Material;
    return copy;
}

void CBillboardSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IBillboardSceneNode::serializeAttributes(out, options);
    out->addFloat("Width", Size.Width);
    out->addFloat("Height", Size.Height);
    out->addColor("Shade_Top", Vertices[1].Color);
    out->addColor("Shade_Down", Vertices[0].Color);
}

void CBillboardSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IBillboardSceneNode::deserializeAttributes(in, options);
    Size.Width = in->getAttributeAsFloat("Width");
    Size.Height = in->getAttributeAsFloat("Height");
    Vertices[1].Color = in->getAttributeAsColor("Shade_Top");
    Vertices[0].Color = in->getAttributeAsColor("Shade_Down");
    // Passing the loaded size through setSize rebuilds the culling box and replaces zero sides,
    // which the direct assignments above do not do.
    setSize(Size);
}

} // namespace scene
} // namespace duz

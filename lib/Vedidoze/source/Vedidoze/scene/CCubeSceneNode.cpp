/*
 * Builds a cube mesh from a constant unit-cube table and draws it as a scene node. The constructor
 * fills the indices once; setSize then writes the vertices and the bounding box, and does so again
 * after a new size is read from attributes. Registration hands the buffer's material to the scene
 * manager, and render sends that material, the world matrix and the buffer to the driver.
 */
#include "scene/CCubeSceneNode.h"

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "scene/ISceneManager.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace scene
{

namespace
{

struct SCubeCorner
{
    f32 x, y, z, nx, ny, nz, u, v;
};

// Four of the eight corners appear twice because they need different texture coordinates on
// different faces: entries 3 and 9 are both (0, 1, 0), with (0, 0) and (1, 1). The normals point
// diagonally out of the corners and are not of unit length.
const SCubeCorner kCubeCorners[12] = {
    {0, 0, 0, -1, -1, -1, 0, 1}, {1, 0, 0, 1, -1, -1, 1, 1}, {1, 1, 0, 1, 1, -1, 1, 0},
    {0, 1, 0, -1, 1, -1, 0, 0},  {1, 0, 1, 1, -1, 1, 0, 1},  {1, 1, 1, 1, 1, 1, 0, 0},
    {0, 1, 1, -1, 1, 1, 1, 0},   {0, 0, 1, -1, -1, 1, 1, 1}, {0, 1, 1, -1, 1, 1, 0, 1},
    {0, 1, 0, -1, 1, -1, 1, 1},  {1, 0, 1, 1, -1, 1, 1, 0},  {1, 0, 0, 1, -1, -1, 0, 0}};

// Every triangle turns clockwise seen from outside the cube: a front face.
const u16 kCubeIndices[36] = {0, 2, 1, 0, 3, 2, 1, 5, 4, 1, 2, 5, 4, 6, 7, 4, 5, 6,
                              7, 3, 0, 7, 6, 3, 9, 5, 2, 9, 8, 5, 0, 11, 10, 0, 10, 7};

} // namespace

CCubeSceneNode::CCubeSceneNode(f32 size, s32 id, const core::vector3df& position, const core::vector3df& rotation,
                               const core::vector3df& scale)
    : IMeshSceneNode(id, position, core::quaternion(rotation.X, rotation.Y, rotation.Z), scale), Size(size)
{
    CMeshBuffer<video::S3DVertex>* cube = DUZ_NEW CMeshBuffer<video::S3DVertex>();
    Mesh.addMeshBuffer(cube);
    // Gives up the creation reference; from here on the buffer lives by the mesh's hold on it.
    cube->drop();
    for (u16 index : kCubeIndices)
        cube->Indices.push_back(index);
    setSize();
}

void CCubeSceneNode::setSize()
{
    CMeshBuffer<video::S3DVertex>* cube = buffer();
    cube->Vertices.reallocate(12);
    // Emptying first keeps a repeated call from appending another 12 vertices, which the indices
    // would not use.
    cube->Vertices.set_used(0);
    const video::SColor white(255, 255, 255, 255);
    for (const SCubeCorner& c : kCubeCorners)
        cube->Vertices.push_back(video::S3DVertex(c.x, c.y, c.z, c.nx, c.ny, c.nz, white, c.u, c.v));

    cube->BoundingBox.reset(0, 0, 0);
    for (u32 i = 0; i < 12; ++i)
    {
        core::vector3df& p = cube->Vertices[i].Pos;
        // Moves the unit cube's centre to the origin before scaling: with size 10, corner (1, 0,
        // 0) becomes (5, -5, -5).
        p = (p - core::vector3df(0.5f, 0.5f, 0.5f)) * Size;
        cube->BoundingBox.addInternalPoint(p);
    }
}

void CCubeSceneNode::OnRegisterSceneNode()
{
    if (IsVisible && SceneManager)
        SceneManager->registerNodeForRendering(this, &buffer()->getMaterial(), nullptr, ESNRP_AUTOMATIC);
    ISceneNode::OnRegisterSceneNode();
}

void CCubeSceneNode::render(void* /*renderData*/)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver)
        return;
    driver->setMaterial(buffer()->getMaterial());
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    driver->drawMeshBuffer(buffer());
}

const core::aabbox3d<f32>& CCubeSceneNode::getBoundingBox() const
{
    return buffer()->getBoundingBox();
}

video::SMaterial& CCubeSceneNode::getMaterial(u32 /*i*/)
{
    return buffer()->getMaterial();
}

ISceneNode* CCubeSceneNode::clone()
{
    // The constructor builds a new buffer, so the copy shares no vertices with this node. The
    // material lives in that buffer and therefore has to be copied separately below.
    CCubeSceneNode* copy = DUZ_NEW CCubeSceneNode(Size, ID, RelativeTranslation);
    copy->cloneMembers(this);
    copy->getMaterial(0) = buffer()->getMaterial();
    return copy;
}

void CCubeSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IMeshSceneNode::serializeAttributes(out, options);
    out->addFloat("Size", Size);
}

void CCubeSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    Size = in->getAttributeAsFloat("Size");
    // A zero size would collapse the cube to a point, and a negative one would mirror it and turn
    // its front faces inward.
    if (Size < 0.0001f)
        Size = 0.0001f;
    // The vertices have the size baked in, so they must be rebuilt before a new size shows.
    setSize();
    IMeshSceneNode::deserializeAttributes(in, options);
}

} // namespace scene
} // namespace duz

#include "scene/CTriangleBBSelector.h"

#include "scene/ISceneNode.h"

namespace duz
{
namespace scene
{

namespace
{

// Corner triples (A, B, C) of the twelve box triangles; corners are numbered
// as aabbox3d::getEdges numbers them (bit 2 high X, bit 0 high Y, bit 1
// high Z). Under the collision normal (C − A) × (B − A) they face the way a
// mesh selector over a cube mesh of the same box faces, face by face.
const u8 BoxSelectorCorners[12][3] = {{3, 0, 2}, {3, 1, 0}, {3, 2, 7}, {7, 2, 6}, {7, 6, 4}, {5, 7, 4},
                                      {5, 4, 0}, {5, 0, 1}, {1, 3, 7}, {1, 7, 5}, {0, 6, 2}, {0, 4, 6}};

} // namespace

CTriangleBBSelector::CTriangleBBSelector(const ISceneNode* node) : CTriangleSelector(node)
{
    Triangles.set_used(12);
}

void CTriangleBBSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                       const core::matrix4* transform) const
{
    if (!SceneNode)
        return;
    // The triangles are built aside rather than into the list, so that a
    // query leaves the selector as it was.
    core::vector3df corners[8];
    SceneNode->getBoundingBox().getEdges(corners);
    core::triangle3df box[12];
    for (u32 i = 0; i < 12; ++i)
        box[i].set(corners[BoxSelectorCorners[i][0]], corners[BoxSelectorCorners[i][1]],
                   corners[BoxSelectorCorners[i][2]]);
    writeTransformed(box, 12, worldTransform(transform), triangles, arraySize, outTriangleCount);
}

} // namespace scene
} // namespace duz

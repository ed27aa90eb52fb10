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
// high Z). Each is stored as the mesh selector stores a triangle of a
// stock cube: the reverse of a front face seen from outside, so the sliding
// collision's normal (C − A) × (B − A) points out of the box and a body
// coming from outside meets it (the triples in the other order let bodies
// in and held them inside).
const u8 BoxSelectorCorners[12][3] = {{3, 2, 0}, {3, 0, 1}, {3, 7, 2}, {7, 6, 2}, {7, 4, 6}, {5, 4, 7},
                                      {5, 0, 4}, {5, 1, 0}, {1, 7, 3}, {1, 5, 7}, {0, 2, 6}, {0, 6, 4}};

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

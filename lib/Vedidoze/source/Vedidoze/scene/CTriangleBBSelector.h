// The twelve triangles of a node's bounding box, following the node's
// current box and transformation at every query.
#pragma once

#include "scene/CTriangleSelector.h"

namespace duz
{
namespace scene
{

class CTriangleBBSelector : public CTriangleSelector
{
public:
    explicit CTriangleBBSelector(const ISceneNode* node);

    using CTriangleSelector::getTriangles;
    // Without a node nothing is written and the count keeps the caller's
    // value.
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                      const core::matrix4* transform = nullptr) const override;
};

} // namespace scene
} // namespace duz

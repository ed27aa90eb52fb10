// The dummy-transformation node: keeps the matrix it is given and places
// itself by the matrix's translation, rotation and scale.
#pragma once

#include "scene/IDummyTransformationSceneNode.h"

namespace duz
{
namespace scene
{

class CDummyTransformationSceneNode : public IDummyTransformationSceneNode
{
public:
    // Never culled.
    explicit CDummyTransformationSceneNode(s32 id);

    void render(void* /*renderData*/) override {}
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    ESCENE_NODE_TYPE getType() const override { return ESNT_DUMMY_TRANSFORMATION; }
    // A parentless copy owned by the caller.
    ISceneNode* clone() override;

    core::matrix4& getRelativeTransformationMatrix() override { return RelativeTransformationMatrix; }
    // Shear and mirroring are not reproduced in the node's placement: the
    // relative matrix is rebuilt from position, rotation and scale.
    void setRelativeTransformationMatrix(const core::matrix4& mat) override;

private:
    core::matrix4 RelativeTransformationMatrix;
    core::aabbox3d<f32> Box;
};

} // namespace scene
} // namespace duz

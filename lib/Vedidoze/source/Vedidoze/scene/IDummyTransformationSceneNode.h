// A node that only carries children and is placed by a whole relative
// matrix.
#pragma once

#include "scene/ISceneNode.h"

namespace duz
{
namespace scene
{

class IDummyTransformationSceneNode : public ISceneNode
{
public:
    using ISceneNode::ISceneNode;

    // The matrix last set; changing it through the reference does not move
    // the node.
    virtual core::matrix4& getRelativeTransformationMatrix() = 0;
    // Stores the matrix and places the node by its decomposition.
    virtual void setRelativeTransformationMatrix(const core::matrix4& mat) = 0;
};

} // namespace scene
} // namespace duz

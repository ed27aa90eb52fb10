// A node that draws nothing and only groups its children under one
// placement; the base of the COLLADA scene node.
#pragma once

#include "scene/ISceneNode.h"

namespace duz
{
namespace scene
{

class CEmptySceneNode : public ISceneNode
{
public:
    // Under a parent, the node is never culled.
    CEmptySceneNode(ISceneNode* parent, ISceneManager* manager, s32 id);
    // Keeps the base's box culling.
    explicit CEmptySceneNode(s32 id);

    void render(void* /*renderData*/) override {}
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    ESCENE_NODE_TYPE getType() const override { return ESNT_EMPTY; }

    // A copy under newParent (this node's parent when null) in newManager
    // (this node's manager when null). With a parent, the parent holds the
    // only reference; without one, the caller does.
    virtual ISceneNode* clone(ISceneNode* newParent, ISceneManager* newManager);
    using ISceneNode::clone;

private:
    core::aabbox3d<f32> Box;
};

} // namespace scene
} // namespace duz

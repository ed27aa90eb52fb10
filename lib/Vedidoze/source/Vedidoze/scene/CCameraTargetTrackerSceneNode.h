// A camera that keeps looking at another node: each draw takes that node's
// world position as the target, which the view takes at the next frame's
// registration (the camera trails a moving node by one frame).
#pragma once

#include "scene/CCameraSceneNode.h"

namespace duz
{
namespace scene
{

class CCameraTargetTrackerSceneNode : public CCameraSceneNode
{
public:
    // Looks at (0, 0, 100) until the first draw; holds the target node.
    CCameraTargetTrackerSceneNode(ISceneNode* targetNode, s32 id,
                                  const core::vector3df& position = core::vector3df(0, 0, 0));
    ~CCameraTargetTrackerSceneNode() override;

    // Takes the target node's position as target and turns the node to
    // look at it, then hands the matrices to the driver.
    void render(void* renderData) override;
    ESCENE_NODE_TYPE getType() const override { return makeTypeCode(); }
    const ISceneNode* getTargetNode() const override { return TargetNode; }
    ISceneNode* getTargetNode() override { return TargetNode; }

    static constexpr ESCENE_NODE_TYPE makeTypeCode()
    {
        return static_cast<ESCENE_NODE_TYPE>(makeSceneNodeTypeCode('c', 'a', 'm', 'T'));
    }

protected:
    ISceneNode* TargetNode;
};

} // namespace scene
} // namespace duz

// Queues its node for deletion once a given time has passed.
#pragma once

#include "scene/ISceneNodeAnimator.h"

namespace duz
{
namespace scene
{

class ISceneManager;

class CSceneNodeAnimatorDelete : public ISceneNodeAnimator
{
public:
    // The manager is not grabbed: it outlives the nodes of its scene.
    CSceneNodeAnimatorDelete(ISceneManager* manager, u32 deleteTime);

    void animateNode(ISceneNode* node, u32 timeMs) override;
    ISceneNodeAnimator* createClone() override;
    ESCENE_NODE_ANIMATOR_TYPE getType() const override { return ESNAT_DELETION; }

private:
    u32 DeleteTime;
    ISceneManager* SceneManager;
};

} // namespace scene
} // namespace duz

/*
 * Passes an animator's clip requests on to the timeline controller it may hold, and manages the
 * one reference it keeps to that controller from setTimelineCtrl until replacement or destruction.
 */
#include "scene/ISceneNodeAnimator.h"

#include "scene/ITimelineController.h"

namespace duz
{
namespace scene
{

// Indexed by ESCENE_NODE_ANIMATOR_TYPE, so both orders must change together: ESNAT_ROTATION is 3
// and gives "rotation". ESNAT_COUNT lands on the closing null; ESNAT_UNKNOWN lies past the end.
const c8* const SceneNodeAnimatorTypeNames[] = {"flyCircle",         "flyStraight", "followSpline",
                                                "rotation",          "texture",     "deletion",
                                                "collisionResponse", "cameraFPS",   "cameraMaya",
                                                nullptr};

ISceneNodeAnimator::~ISceneNodeAnimator()
{
    if (TimelineCtrl)
        TimelineCtrl->drop();
}

s32 ISceneNodeAnimator::setAnimationClip(s32 clip)
{
    return TimelineCtrl ? TimelineCtrl->setClip(clip) : -1;
}

s32 ISceneNodeAnimator::setAnimationClip(const c8* name)
{
    return TimelineCtrl ? TimelineCtrl->setClip(name) : -1;
}

s32 ISceneNodeAnimator::getAnimationClipIndex(const c8* name)
{
    return TimelineCtrl ? TimelineCtrl->getClipIndex(name) : -1;
}

void ISceneNodeAnimator::setTimelineCtrl(ITimelineController* controller)
{
    // Grab before dropping: passing the held controller again must keep it.
    if (controller)
        controller->grab();
    if (TimelineCtrl)
        TimelineCtrl->drop();
    TimelineCtrl = controller;
}

} // namespace scene
} // namespace duz

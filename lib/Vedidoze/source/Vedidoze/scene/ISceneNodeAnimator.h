// The one base of everything that changes a scene node over time: the stock
// animators, the collision response, the camera controllers and the animated
// COLLADA objects. Besides the per-frame hook it carries binding hooks, clips
// of a timeline controller, a length and the split of one step into
// computing values and applying them.
#pragma once

#include "device/IEventReceiver.h"
#include "io/IAttributeExchangingObject.h"

namespace duz
{
namespace scene
{

class ISceneNode;
class ITimelineController;

// What getType answers. The names are those of the default animator
// factory and of the scene files.
enum ESCENE_NODE_ANIMATOR_TYPE
{
    ESNAT_FLY_CIRCLE = 0,
    ESNAT_FLY_STRAIGHT,
    ESNAT_FOLLOW_SPLINE,
    ESNAT_ROTATION,
    ESNAT_TEXTURE,
    ESNAT_DELETION,
    ESNAT_COLLISION_RESPONSE,
    ESNAT_CAMERA_FPS,
    ESNAT_CAMERA_MAYA,
    // The number of named types.
    ESNAT_COUNT,
    // No named type: the interface's own answer.
    ESNAT_UNKNOWN
};

// The nine type names in value order, then a null entry.
extern const c8* const SceneNodeAnimatorTypeNames[];

class ISceneNodeAnimator : public io::IAttributeExchangingObject, public IEventReceiver
{
public:
    ISceneNodeAnimator() = default;
    // Drops the timeline controller, if one is held.
    ~ISceneNodeAnimator() override;

    virtual void animateNode(ISceneNode* node, u32 timeMs) = 0;
    virtual void updateTime(u32 /*timeMs*/) {}
    // A new animator with the same settings, owned by the caller; null when
    // the animator cannot be copied.
    virtual ISceneNodeAnimator* createClone() = 0;
    virtual bool isEventReceiverEnabled() const { return false; }
    bool OnEvent(const SEvent& /*event*/) override { return false; }
    virtual ESCENE_NODE_ANIMATOR_TYPE getType() const { return ESNAT_UNKNOWN; }
    // Called by the node that starts (addAnimator) or stops running it.
    virtual void onBind(ISceneNode* /*node*/) {}
    virtual void onUnbind(ISceneNode* /*node*/) {}

    // The clip operations forward to the timeline controller; without one
    // they change nothing and answer -1.
    virtual s32 setAnimationClip(s32 clip);
    virtual s32 setAnimationClip(const c8* name);
    virtual s32 getAnimationClipIndex(const c8* name);

    // Holds one reference to the controller (null allowed).
    virtual void setTimelineCtrl(ITimelineController* controller);
    virtual const ITimelineController* getTimelineCtrl() const { return TimelineCtrl; }
    virtual ITimelineController* getTimelineCtrl() { return TimelineCtrl; }

    // The animation's length in milliseconds.
    virtual s32 getLength() const { return 0; }
    virtual void computeAnimationValues(u32 /*timeMs*/) {}
    virtual void applyAnimationValues(u32 /*timeMs*/) {}

private:
    ITimelineController* TimelineCtrl = nullptr;
};

} // namespace scene
} // namespace duz

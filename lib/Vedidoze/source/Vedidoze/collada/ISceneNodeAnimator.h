// The base of the COLLADA animators. An animator holds bindings, each an
// animation track (or a channel of a set) and a target: the memory the
// track writes. The concrete animators expose their bindings through the
// pure operations; this base binds them by name inside the COLLADA root the
// animator is attached to, unbinds them, matches channels against them and
// advances the timeline while firing the file's triggered events.
#pragma once

#include "collada/CEventsManager.h"
#include "scene/ISceneNodeAnimator.h"

namespace duz
{
namespace collada
{

class IAnimationTrackEx;
class IRootSceneNode;

//! The animators' default events callback: logs the events nobody handled.
void FxEchoNotHandledEvents(const STriggeredEvent& event, void* userData);

class ISceneNodeAnimator : public scene::ISceneNodeAnimator
{
public:
    using scene::ISceneNodeAnimator::createClone;

    ISceneNodeAnimator() = default;
    //! Drops the events manager; the base drops the timeline controller.
    ~ISceneNodeAnimator() override;

    //! Advances the timeline controller to timeMs and fires the events
    //! passed on the way.
    void updateTime(u32 timeMs) override;
    //! COLLADA animators are not cloned: null.
    scene::ISceneNodeAnimator* createClone() override { return nullptr; }
    //! Binds every channel inside node (a COLLADA root); nothing when node
    //! is the bound node already.
    void onBind(scene::ISceneNode* node) override;
    //! Clears the targets of the channels naming node's UID.
    void onUnbind(scene::ISceneNode* node) override;
    s32 getLength() const override { return Length; }

    //! The channel record of binding i.
    virtual SChannel getAnimationTrack(s32 i) const = 0;
    //! The stateless handler of binding i (null for channels without one).
    virtual const IAnimationTrackEx* getAnimationTrackEx(s32 i) const = 0;
    //! Whether some binding has the channel's bind URI and kind.
    virtual bool hasCompatibleTarget(const SChannel& channel) const;
    //! Gives the first such binding the target; false when there is none.
    virtual bool setCompatibleTarget(const SChannel& channel, void* target);
    //! Gives the first binding whose bind URI is uri (exactly) the target.
    virtual void setTarget(const c8* uri, void* target);
    virtual void setTarget(s32 i, void* target) = 0;
    //! The Target of binding i's channel.
    virtual const c8* getBindURI(s32 i) const = 0;
    virtual s32 getTargetCount() const = 0;
    //! Bytes of binding i's value.
    virtual s32 getTargetSize(s32 i) const = 0;
    virtual s32 getTargetsSize() const = 0;
    virtual void onUnbindAll() { forceUnbindAll(); }

    //! Binds every binding inside the bound root; nothing without one.
    void forceBind();
    //! Clears the targets of the channels naming uid (letter case ignored,
    //! as the binding search ignores it).
    void forceUnbind(const c8* uid);
    //! Takes the animator out of every node it animates and clears every
    //! target and the bound node; nothing without a bound node.
    void forceUnbindAll();

    scene::ISceneNode* getBindedNode() const { return BindedNode; }
    CEventsManager* getEventsManager() const { return EventsManager; }
    //! Holds one reference on manager (null allowed), drops the previous.
    void setEventsManager(CEventsManager* manager);
    //! Where the events go from the next manager made for this animator.
    void setEventsCallback(EventsCallbackType callback, void* userData)
    {
        EventsCallback = callback;
        EventsUserData = userData;
    }

    //! The name of a particle parameter a channel type animates (28-46),
    //! null for other types.
    static const c8* getParticleParameterName(u32 channelType);

    //! 1: tracks step to the key at or before the time; else they
    //! interpolate.
    s32 InterpolationMode = 0;

    // Public: handed to every events manager made for this animator.
    EventsCallbackType EventsCallback = FxEchoNotHandledEvents;
    void* EventsUserData = nullptr;

protected:
    //! The target of one binding inside root (null when nothing matches).
    void* findTarget(scene::ISceneNode* rootNode, IRootSceneNode* root, const SChannel& channel);
    // Rows of the binding table whose owners are other areas; each answers
    // the target or null.
    void* findMorphWeightTarget(IRootSceneNode* root, const SChannel& channel);
    void* findParticleParameterTarget(IRootSceneNode* root, const SChannel& channel);
    // Fires the key times in [from, to] (from excluded when skipFrom),
    // each with the elapsed time its rule gives.
    void fireEvents(CEventsManager* manager, s32 from, s32 to, bool skipFrom, s32 elapsedBase);

    //! The COLLADA root's scene node the animator is bound to (not owned).
    scene::ISceneNode* BindedNode = nullptr;
    //! The animation's length (ms), kept by the concrete animators.
    s32 Length = 0;
    //! The triggered events (one reference), or null.
    CEventsManager* EventsManager = nullptr;

private:
    // The upper end of the last firing pass: a key there has fired, so the
    // next pass starting at that time leaves it out.
    s32 LastFiredEnd = 0;
    bool HasFired = false;
};

} // namespace collada
} // namespace duz

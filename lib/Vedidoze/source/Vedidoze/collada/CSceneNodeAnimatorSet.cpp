/*
 * Plays one library of an animation set at a time into the targets bound to the set's channels.
 * The set keeps a table with one row of bindings per library, and RowOffset marks the row of the
 * current one. setCurrentAnimation() picks the row and sets up the timeline and events, while
 * evaluate() moves the time on and writes, for each bound channel, the rest value and then the
 * animated value. Targets and LastKeys run parallel to the set's channels, so followSet() rebuilds
 * them when the table version or channel count changes, both on binding and before each
 * evaluation.
 */
#include "collada/CSceneNodeAnimatorSet.h"

#include "collada/CAnimationSet.h"
#include "collada/CTimelineController.h"
#include "collada/IAnimationTrackEx.h"
#include "core/DuzAlloc.h"

#include <cstring>

namespace duz
{
namespace collada
{

CSceneNodeAnimatorSet::CSceneNodeAnimatorSet(CAnimationSet* set) : AnimationSet(set)
{
    if (AnimationSet)
        AnimationSet->grab();
    // The tables are sized without binding. The controller has to be in place before
    // setCurrentAnimation(), which returns before its clip and event setup when there is none.
    followSet(false);
    CTimelineController* controller = DUZ_NEW CTimelineController();
    setTimelineCtrl(controller);
    controller->drop();
    setCurrentAnimation(0);
}

CSceneNodeAnimatorSet::~CSceneNodeAnimatorSet()
{
    if (AnimationSet)
        AnimationSet->drop();
}

void CSceneNodeAnimatorSet::followSet(bool rebind)
{
    if (!AnimationSet)
        return;
    const u32 version = AnimationSet->getTableVersion();
    const u32 count = static_cast<u32>(AnimationSet->getAnimatedTrackCount());
    // Both must match to keep the present targets and keys: a recompiled set can have the same
    // number of channels in another arrangement.
    if (version == SeenTableVersion && Targets.size() == count)
        return;
    SeenTableVersion = version;
    Targets.set_used(count);
    LastKeys.set_used(count);
    for (u32 i = 0; i < count; ++i)
    {
        Targets[i] = nullptr;
        LastKeys[i] = 0;
    }
    // A row has one entry per channel, so with 5 channels library 2 starts at entry 10. The offset
    // is worked out again here because the row length may have changed.
    RowOffset = static_cast<s32>(count) * CurrentAnimation;
    if (rebind)
        forceBind();
}

void CSceneNodeAnimatorSet::onBind(scene::ISceneNode* node)
{
    // Into the node bound already the animator rebinds itself; a new node
    // is bound by the base.
    followSet(node == BindedNode);
    ISceneNodeAnimator::onBind(node);
}

void CSceneNodeAnimatorSet::setCurrentAnimation(s32 i)
{
    if (!AnimationSet || i < 0 || i >= AnimationSet->getAnimationCount())
        return;
    // Length, CurrentAnimation and RowOffset are set even without a timeline, as evaluate() then
    // derives the time from Length and the library's start.
    Length = AnimationSet->getAnimationLength(i);
    CurrentAnimation = i;
    RowOffset = AnimationSet->getAnimatedTrackCount() * i;
    CTimelineController* controller = dynamic_cast<CTimelineController*>(getTimelineCtrl());
    if (!getTimelineCtrl())
        return;
    const CColladaDatabase& library = AnimationSet->getDatabase(i);
    const SLibraryAnimationClips clips = library.getRoot().getAnimationClipLibrary();
    if (controller)
    {
        if (clips.getClips().empty())
        {
            // The old clip library has to go before setRange(), which ignores its arguments while
            // the controller has a library.
            controller->setClipLibrary(SLibraryAnimationClips());
            controller->init(0, 1);
            controller->setRange(AnimationSet->getAnimationStart(i), AnimationSet->getAnimationEnd(i));
        }
        else
        {
            // The library comes first, since setClip() looks the index up in it and takes the
            // range from that clip.
            controller->setClipLibrary(clips);
            controller->setClip(0);
        }
    }
    const SAnimationEvents events = library.getRoot().getEvents();
    if (events)
    {
        // The manager is created anew for each library, so it works on that library's events. A
        // library without events clears the previous manager.
        CEventsManager* manager = DUZ_NEW CEventsManager(events, EventsCallback, EventsUserData);
        setEventsManager(manager);
        manager->drop();
    }
    else
    {
        setEventsManager(nullptr);
    }
}

s32 CSceneNodeAnimatorSet::getAnimationCount() const { return AnimationSet ? AnimationSet->getAnimationCount() : 0; }
s32 CSceneNodeAnimatorSet::getAnimationStart(s32 i) const { return AnimationSet ? AnimationSet->getAnimationStart(i) : 0; }
s32 CSceneNodeAnimatorSet::getAnimationEnd(s32 i) const { return AnimationSet ? AnimationSet->getAnimationEnd(i) : 0; }
s32 CSceneNodeAnimatorSet::getAnimationLength(s32 i) const
{
    return AnimationSet ? AnimationSet->getAnimationLength(i) : 0;
}

const c8* CSceneNodeAnimatorSet::getAnimationVisualSceneID(s32 i) const
{
    if (!AnimationSet || i < 0 || i >= AnimationSet->getAnimationCount())
        return nullptr;
    return AnimationSet->getDatabase(i).getRoot().getVisualScenes()[0].getId();
}

SChannel CSceneNodeAnimatorSet::getAnimationTrack(s32 i) const
{
    return AnimationSet ? AnimationSet->getAnimationTrack(i) : SChannel();
}

const IAnimationTrackEx* CSceneNodeAnimatorSet::getAnimationTrackEx(s32 i) const
{
    return AnimationSet ? AnimationSet->getAnimationTrackEx(i) : nullptr;
}

void CSceneNodeAnimatorSet::setTarget(s32 i, void* target)
{
    if (i >= 0 && static_cast<u32>(i) < Targets.size())
        Targets[static_cast<u32>(i)] = target;
}

s32 CSceneNodeAnimatorSet::getTargetSize(s32 i) const
{
    const IAnimationTrackEx* handler = getAnimationTrackEx(i);
    return handler ? handler->getValueSize() : 0;
}

s32 CSceneNodeAnimatorSet::getTargetsSize() const
{
    s32 sum = 0;
    for (s32 i = 0; i < getTargetCount(); ++i)
        sum += getTargetSize(i);
    return sum;
}

void CSceneNodeAnimatorSet::animateNode(scene::ISceneNode*, u32 timeMs) { applyAnimationValues(timeMs); }
void CSceneNodeAnimatorSet::computeAnimationValues(u32 timeMs) { evaluate(false, timeMs); }
void CSceneNodeAnimatorSet::applyAnimationValues(u32 timeMs) { evaluate(true, timeMs); }

void CSceneNodeAnimatorSet::evaluate(bool apply, u32 timeMs)
{
    if (!AnimationSet)
        return;
    const s32 channels = AnimationSet->getAnimatedTrackCount();
    // With no channels there may still be events to drive, so an events manager keeps the
    // evaluation going.
    if (channels == 0 && !EventsManager)
        return;
    // Between a channel's removal and the next compile the table does not
    // match the channels: nothing is written.
    if (AnimationSet->isTableStale())
        return;
    // Runs after the stale check, so targets are resized and rebound only against a table that
    // matches its channels.
    followSet(true);
    const s32 count = static_cast<s32>(Targets.size());
    // A library the set no longer has (or its row) plays nothing.
    if (CurrentAnimation >= AnimationSet->getAnimationCount() || RowOffset < 0 ||
        RowOffset + count > AnimationSet->getBindingCount())
        return;
    // Comes before the time is chosen, because CurrentTime is read from the controller right after
    // it.
    updateTime(timeMs);
    const CColladaDatabase& library = AnimationSet->getDatabase(CurrentAnimation);
    // Without a controller, a library from 200 to 1200 with length 1000 plays scene time 2300 at
    // 200 + 300 = 500. The length 0 case is kept apart because the modulo would divide by zero.
    s32 time;
    if (const scene::ITimelineController* controller = getTimelineCtrl())
        time = controller->CurrentTime;
    else if (Length != 0)
        // The library's span runs from its first key: a time of its own
        // plays start to end over and over, as the single animator does.
        time = timeSum(AnimationSet->getAnimationStart(CurrentAnimation),
                       static_cast<s32>(timeMs % static_cast<u32>(Length)));
    else
        time = AnimationSet->getAnimationStart(CurrentAnimation); // length 0: the first key time
    const bool interpolate = InterpolationMode != 1;
    // With shared key times the channels all use LastKeys[0], so getLastKey() of the other
    // channels is not updated.
    const bool sharedKeys = library.getRoot().getSharedKeyTimes() != 0;
    for (s32 k = 0; k < count; ++k)
    {
        void* target = Targets[static_cast<u32>(k)];
        const IAnimationTrackEx* handler = AnimationSet->getAnimationTrackEx(k);
        if (!target || !handler)
            continue;
        const CAnimationSet::SAnimationSetBinding& e = AnimationSet->getBinding(RowOffset + k);
        // The rest value goes in before the animated one because some tracks supply only part of a
        // target. A position component leaves the other two floats as they are, and
        // CQuaternionAngleEx reads its rotation axis from the value it is about to replace.
        if (e.DefaultValue)
        {
            if (apply)
                handler->applyValue(e.DefaultValue, target);
            else if (AnimationSet->getChannel(static_cast<u32>(k)).getType() == SChannel::CT_TRANSPARENCY)
                handler->applyValue(e.DefaultValue, target); // a whole material: only its opacity moves
            else
                std::memcpy(target, e.DefaultValue, static_cast<size_t>(handler->getValueSize()));
        }
        // Other kinds have no track to evaluate in this library, so the channel stays at the rest
        // value, if it has one.
        if (e.Kind != 2)
            continue;
        // The track's own handler reads the keys, not the channel's: the same channel may be
        // animated by a different sort of track in each library. The database lookup is used when
        // the track names no handler itself.
        const IAnimationTrackEx* own = e.Animation.getHandler();
        if (!own)
            own = CColladaDatabase::getAnimationTrackEx(e.Animation);
        if (!own)
            continue;
        s32& key = sharedKeys ? LastKeys[0] : LastKeys[static_cast<u32>(k)];
        if (apply)
            own->applyValue(e.Animation, time, target, key, interpolate);
        else
            own->getValue(e.Animation, time, target, key, interpolate);
    }
}

} // namespace collada
} // namespace duz

/*
 * Plays a set of animation tracks onto their targets. Adding a track takes a reference and widens
 * the time range, which is handed to the timeline controller. Both computeAnimationValues and
 * applyAnimationValues go through evaluate, which updates the time, picks the controller's time or
 * a wrapped one, and then runs the tracks that have a target.
 */
#include "collada/CSceneNodeAnimator.h"

#include "collada/CAnimationTrack.h"
#include "collada/CTimelineController.h"
#include "core/DuzAlloc.h"

namespace duz
{
namespace collada
{

namespace
{

// The first and last key time of a track: its animation's first sampler's
// key times. False when there are none to read.
bool animatorTrackKeyRange(const CAnimationTrack* track, s32& first, s32& last)
{
    const SSource input = track->getAnimation().getSamplers()[0].getInput();
    const s32 n = input.getCount();
    if (n < 1 || !input.holds(4))
        return false;
    res::File* image = input.getImage();
    first = image->readS32(input.getDataOffset());
    // Key times are four bytes each, so with 3 keys the last one lies 8 bytes after the first.
    last = image->readS32(input.getDataOffset() + 4 * static_cast<u32>(n - 1));
    return true;
}

} // namespace

CSceneNodeAnimator::CSceneNodeAnimator(const CColladaDatabase& database, const SLibraryAnimationClips& clips)
    : IObject(database), Clips(clips)
{
    // When set, evaluate uses the first binding's LastKey for all tracks, which relies on their
    // key times being the same.
    SharedKeyIndex = database.getRoot().getSharedKeyTimes() != 0;
    Bindings.set_granularity(1);
    CTimelineController* controller = DUZ_NEW CTimelineController();
    if (!Clips.getClips().empty())
    {
        controller->setClipLibrary(Clips);
        controller->setClip(0);
    }
    setTimelineCtrl(controller);
    // Gives up the reference from creation; from here on the controller is reached through
    // getTimelineCtrl.
    controller->drop();
}

CSceneNodeAnimator::~CSceneNodeAnimator() { removeAnimationTracks(); }

void CSceneNodeAnimator::animateNode(scene::ISceneNode*, u32 timeMs) { applyAnimationValues(timeMs); }

void CSceneNodeAnimator::updateTime(u32 timeMs)
{
    if (!Bindings.empty() || EventsManager)
        ISceneNodeAnimator::updateTime(timeMs);
}

void CSceneNodeAnimator::computeAnimationValues(u32 timeMs) { evaluate(false, timeMs); }
void CSceneNodeAnimator::applyAnimationValues(u32 timeMs) { evaluate(true, timeMs); }

void CSceneNodeAnimator::evaluate(bool apply, u32 timeMs)
{
    if (Bindings.empty() && !EventsManager)
        return;
    // Comes before CurrentTime is read, so that the tracks see any change this call makes to it.
    updateTime(timeMs);
    s32 time;
    if (const scene::ITimelineController* controller = getTimelineCtrl())
        time = controller->CurrentTime;
    else
        time = wrappedTime(timeMs);
    const bool interpolate = InterpolationMode != 1;
    // At a weight of exactly 1 the overloads without a weight are used.
    const bool weighted = Weight != 1.0f;
    const u32 n = Bindings.size();
    for (u32 i = 0; i < n; ++i)
    {
        SBinding& b = Bindings[i];
        // addAnimationTrack fills in only the track, so a binding takes no part until its target
        // is set.
        if (!b.Target)
            continue;
        s32& key = SharedKeyIndex ? Bindings[0].LastKey : b.LastKey;
        if (apply)
            weighted ? b.Track->applyValue(time, b.Target, key, Weight, interpolate)
                     : b.Track->applyValue(time, b.Target, key, interpolate);
        else
            weighted ? b.Track->getValue(time, b.Target, key, Weight, interpolate)
                     : b.Track->getValue(time, b.Target, key, interpolate);
    }
}

// Used only without a controller. With Start 1000 and End 3000, a time of 4500 leaves 500 after
// the division by 2000 and gives 1500; a time of 2000 is back at 1000, so End itself is never
// returned.
s32 CSceneNodeAnimator::wrappedTime(u32 timeMs) const
{
    // The tracks span Start to End: a time of its own plays that span over
    // and over from Start, so tracks that begin after 0 neither hold their
    // first key nor lose their last stretch.
    if (End > Start)
        return timeSum(Start, static_cast<s32>(timeMs % static_cast<u32>(timeDifference(End, Start))));
    return Start; // a span of 0 holds the first key time
}

// Answers the first channel of the track's animation; i must be the index of an existing binding.
SChannel CSceneNodeAnimator::getAnimationTrack(s32 i) const
{
    return Bindings[static_cast<u32>(i)].Track->getAnimation().getChannels()[0];
}

const IAnimationTrackEx* CSceneNodeAnimator::getAnimationTrackEx(s32 i) const
{
    return Bindings[static_cast<u32>(i)].Track->getAnimationTrackEx();
}

s32 CSceneNodeAnimator::getTargetSize(s32 i) const { return Bindings[static_cast<u32>(i)].Track->getValueSize(); }

s32 CSceneNodeAnimator::getTargetsSize() const
{
    s32 sum = 0;
    for (u32 i = 0; i < Bindings.size(); ++i)
        sum += Bindings[i].Track->getValueSize();
    return sum;
}

void CSceneNodeAnimator::addAnimationTrack(CAnimationTrack* track)
{
    if (!track)
        return;
    // One reference per binding, given back by removeAnimationTrack or removeAnimationTracks.
    track->grab();
    SBinding binding;
    binding.Track = track;
    Bindings.push_back(binding);
    // The zeros stand when the track has no readable keys, so it then counts as running from 0 to
    // 0.
    s32 first = 0, last = 0;
    animatorTrackKeyRange(track, first, last);
    const s32 length = timeDifference(last, first);
    // The first track sets the range outright, so earlier values cannot leak into it. After that
    // Length is the longest single track, not the span: tracks of 0 to 1000 and 500 to 2000 give
    // Start 0, End 2000 and Length 1500.
    if (Bindings.size() == 1)
    {
        Start = first;
        End = last;
        Length = length;
    }
    else
    {
        Start = first < Start ? first : Start;
        End = last > End ? last : End;
        Length = length > Length ? length : Length;
    }
    if (scene::ITimelineController* controller = getTimelineCtrl())
        controller->setRange(Start, End);
}

void CSceneNodeAnimator::removeAnimationTrack(CAnimationTrack* track)
{
    for (u32 i = 0; i < Bindings.size(); ++i)
        if (Bindings[i].Track == track)
        {
            // Only the first match goes, in step with the single reference dropped; a track added
            // twice stays bound once.
            Bindings.erase(i);
            track->drop();
            return;
        }
}

void CSceneNodeAnimator::removeAnimationTracks()
{
    // The references are dropped while the bindings still hold the pointers, then the list is
    // emptied, so a second call does nothing.
    for (u32 i = 0; i < Bindings.size(); ++i)
        Bindings[i].Track->drop();
    Bindings.clear();
}

} // namespace collada
} // namespace duz

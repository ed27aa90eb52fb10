/*
 * Turns scene time into animation time inside a range, which comes from a clip or from setRange().
 * Each update() adds the scaled time since the last one to TimeMs, handles the end of the range by
 * looping or stopping, and publishes the result as the integer CurrentTime. TimeMs is the running
 * state and CurrentTime only its reading, so code that moves the time has to set both.
 */
#include "collada/CTimelineController.h"

#include <strings.h>

#include <cmath>
#include <cstring>

namespace duz
{
namespace collada
{

void CTimelineController::takeTime()
{
    // A time far out (a large negative scale, a long run) saturates instead
    // of overflowing the conversion.
    if (!(TimeMs > -2147483648.0))
        CurrentTime = TimeMs != TimeMs ? 0 : -2147483647 - 1;
    else if (!(TimeMs < 2147483647.0))
        CurrentTime = 2147483647;
    else
        CurrentTime = static_cast<s32>(TimeMs);
}

void CTimelineController::update(u32 timeMs)
{
    const f64 end = static_cast<f64>(RangeEnd);
    f64 step = 0.0;
    // The first update, and the first after jumpTo(), adds no step, as LastUpdate is not yet a
    // usable reference. The unsigned difference survives the wrap of the scene clock: from
    // 0xFFFFFFF0 to 0x10 it is 32 ms.
    if (!Started)
        Started = true;
    else
        step = static_cast<f64>(static_cast<s32>(timeMs - LastUpdate)) * static_cast<f64>(Scale);
    LastUpdate = timeMs;
    TimeMs += step;

    if (TimeMs <= end)
    {
        takeTime();
        return;
    }
    if (Loop)
    {
        // In a range from 1000 to 3000 a time of 3250 becomes 1000 + 250 = 1250. fmod by a length
        // of 0 would give NaN, so an empty range stays at its start. The callback comes once per
        // update, even when the step covered several rounds.
        TimeMs = LengthMs != 0.0 ? StartMs + std::fmod(TimeMs - end, LengthMs) : StartMs;
        if (EndCallback)
            EndCallback(this, EndCallbackUserData);
    }
    else
    {
        TimeMs = end;
        // EndReached keeps the callback from repeating on later updates at the end, until jumpTo()
        // or setClip() clears it.
        if (!EndReached)
        {
            EndReached = true;
            if (EndCallback)
                EndCallback(this, EndCallbackUserData);
        }
    }
    // Read after the callback, which may jump or change the clip.
    takeTime();
}

void CTimelineController::jumpTo(s32 timeMs)
{
    CurrentTime = timeMs;
    TimeMs = static_cast<f64>(timeMs);
    Started = false;
    EndReached = false;
}

s32 CTimelineController::setClip(s32 i)
{
    if (i < 0 || i >= getClipCount())
        return 0;
    const SAnimationClip c = clip(i);
    const s32 start = c.getStart();
    const s32 end = c.getEnd();
    CurrentClip = i;
    // Started is left as it is, unlike in jumpTo(), so on a running timeline the next update
    // already counts the time since the last one.
    EndReached = false;
    RangeStart = start;
    RangeEnd = end;
    CurrentTime = start;
    TimeMs = StartMs = static_cast<f64>(start);
    // Subtracted as doubles, because the difference of two s32 times may not fit an s32.
    LengthMs = static_cast<f64>(end) - static_cast<f64>(start);
    return timeDifference(end, start);
}

s32 CTimelineController::setClip(const c8* name)
{
    // Returns the clip's index or -1, where the overload taking an index returns the clip's
    // length.
    const s32 index = getClipIndex(name);
    if (index >= 0)
        setClip(index);
    return index;
}

s32 CTimelineController::getClipIndex(const c8* name) const
{
    if (!name)
        return -1;
    const s32 n = getClipCount();
    for (s32 i = 0; i < n; ++i)
    {
        // Case is ignored and the first match wins; clips without an id are passed over.
        const c8* id = clip(i).getId();
        if (id && strcasecmp(id, name) == 0)
            return i;
    }
    return -1;
}

s32 CTimelineController::getClipCount() const { return Clips.getClips().size(); }

s32 CTimelineController::getClipStart(s32 i) const { return clip(i).getStart(); }
s32 CTimelineController::getClipEnd(s32 i) const { return clip(i).getEnd(); }
s32 CTimelineController::getClipLength(s32 i) const { return timeDifference(getClipEnd(i), getClipStart(i)); }

s32 CTimelineController::getCurrentClipStart() const { return hasClipLibrary() ? getClipStart(CurrentClip) : RangeStart; }
s32 CTimelineController::getCurrentClipEnd() const { return hasClipLibrary() ? getClipEnd(CurrentClip) : RangeEnd; }
s32 CTimelineController::getCurrentClipLength() const
{
    return timeDifference(getCurrentClipEnd(), getCurrentClipStart());
}

const c8* CTimelineController::getClipName(s32 i) const { return clip(i).getId(); }

void CTimelineController::setRange(s32 start, s32 end)
{
    if (hasClipLibrary())
    {
        jumpTo(RangeStart);
        return;
    }
    RangeStart = start;
    RangeEnd = end;
    StartMs = static_cast<f64>(start);
    LengthMs = static_cast<f64>(end) - static_cast<f64>(start);
    jumpTo(start);
}

} // namespace collada
} // namespace duz

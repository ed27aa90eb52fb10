// The clip timeline of the COLLADA animators: it turns the scene time into
// the time of an animation, playing the current clip of the file's clip
// library (or a range set directly) at a speed scale. Time is kept inside
// as double milliseconds: whole scene steps then stay exact, where float
// seconds would read 1.2 s as 1199 ms. CurrentTime is its millisecond
// reading, truncated toward zero.
#pragma once

#include "collada/SCollada.h"
#include "scene/ITimelineController.h"

namespace duz
{
namespace collada
{

class CTimelineController : public scene::ITimelineController
{
public:
    CTimelineController() = default;

    void update(u32 timeMs) override;
    //! Puts the time at timeMs; the next update only records the scene time.
    void jumpTo(s32 timeMs) override;

    //! Selects clip i of the library: its range, from its start. Outside
    //! the library (or without one) nothing changes and the answer is 0;
    //! else the clip's length.
    s32 setClip(s32 clip) override;
    s32 setClip(const c8* name) override;
    s32 getClipIndex(const c8* name) const override;
    s32 getClipCount() const override;
    // Clip i's times; 0 for an index outside the library.
    s32 getClipStart(s32 clip) const override;
    s32 getClipEnd(s32 clip) const override;
    s32 getClipLength(s32 clip) const override;
    // Without a library the current clip is the range.
    s32 getCurrentClipStart() const override;
    s32 getCurrentClipEnd() const override;
    s32 getCurrentClipLength() const override;
    s32 getCurrentClipIndex() const override { return CurrentClip; }
    //! Null for an index outside the library.
    const c8* getClipName(s32 clip) const override;
    void setLoop(bool loop) override { Loop = loop; }
    bool getLoop() const override { return Loop; }
    void setScale(f32 scale) override { Scale = scale; }
    f32 getScale() const override { return Scale; }
    //! With a clip library the arguments are ignored and the time jumps to
    //! the current clip's start.
    void setRange(s32 start, s32 end) override;

    //! Sets the range only.
    void init(s32 start, s32 end)
    {
        RangeStart = start;
        RangeEnd = end;
    }
    //! The clip library (a null handle for none); the owner then selects a
    //! clip.
    void setClipLibrary(const SLibraryAnimationClips& clips) { Clips = clips; }
    const SLibraryAnimationClips& getClipLibrary() const { return Clips; }
    bool hasClipLibrary() const { return !Clips.isNull(); }
    bool isEndReached() const { return EndReached; }

private:
    SAnimationClip clip(s32 i) const { return Clips.getClips()[i]; }
    // The time toward zero, kept inside the s32 range.
    void takeTime();

    bool Loop = false;
    f64 StartMs = 0.0;
    f64 LengthMs = 0.0;
    u32 LastUpdate = 0;
    f64 TimeMs = 0.0;
    f32 Scale = 1.0f;
    SLibraryAnimationClips Clips;
    s32 CurrentClip = 0;
    bool EndReached = false;
    bool Started = false;
};

} // namespace collada
} // namespace duz

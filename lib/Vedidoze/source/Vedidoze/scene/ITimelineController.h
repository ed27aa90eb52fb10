// A time controller over named animation clips: it plays a range of an
// animation at a speed scale, stops or wraps at the range's end and tells a
// callback when the end is passed.
#pragma once

#include "scene/ITimeController.h"

namespace duz
{
namespace scene
{

class ITimelineController : public ITimeController
{
public:
    //! Told when the time passes the end of the range.
    typedef void (*EndCallbackType)(ITimelineController* controller, void* userData);

    // Selects a clip; its length in milliseconds (end - start).
    virtual s32 setClip(s32 clip) = 0;
    // Selects a clip by name; its index, -1 when no clip has that name.
    virtual s32 setClip(const c8* name) = 0;
    // The index of the clip whose name matches without regard to letter case;
    // -1 when there is none.
    virtual s32 getClipIndex(const c8* name) const = 0;
    virtual s32 getClipCount() const = 0;
    virtual s32 getClipStart(s32 clip) const = 0;
    virtual s32 getClipEnd(s32 clip) const = 0;
    virtual s32 getClipLength(s32 clip) const = 0;
    virtual s32 getCurrentClipStart() const = 0;
    virtual s32 getCurrentClipEnd() const = 0;
    virtual s32 getCurrentClipLength() const = 0;
    virtual s32 getCurrentClipIndex() const = 0;
    virtual const c8* getClipName(s32 clip) const = 0;
    virtual void setLoop(bool loop) = 0;
    virtual bool getLoop() const { return false; }
    virtual void setScale(f32 /*scale*/) {}
    virtual f32 getScale() const { return 1.0f; }
    // Plays start to end (milliseconds).
    virtual void setRange(s32 start, s32 end) = 0;

    // Public: the game sets them directly.
    EndCallbackType EndCallback = nullptr;
    void* EndCallbackUserData = nullptr;
    s32 RangeStart = 0;
    s32 RangeEnd = 0;
};

} // namespace scene
} // namespace duz

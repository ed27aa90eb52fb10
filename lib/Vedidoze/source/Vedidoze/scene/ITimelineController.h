// A time controller over named animation clips (the animated COLLADA
// objects fill it in).
#pragma once

#include "scene/ITimeController.h"

namespace duz
{
namespace scene
{

class ITimelineController : public ITimeController
{
public:
    // Selects a clip; its length in milliseconds (end - start).
    virtual s32 setClip(s32 clip) = 0;
    // Selects a clip by name; its index, -1 when no clip has that name.
    virtual s32 setClip(const c8* name) = 0;
    // The index of the clip whose name matches without regard to letter case;
    // -1 when there is none.
    virtual s32 getClipIndex(const c8* name) const = 0;
};

} // namespace scene
} // namespace duz

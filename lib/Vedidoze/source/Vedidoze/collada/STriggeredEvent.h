// What an animator hands its events callback when an event fires.
#pragma once

#include "core/duzTypes.h"

namespace duz
{
namespace collada
{

struct STriggeredEvent
{
    //! How long ago, on the timeline, the event's key time was passed (ms).
    s32 Elapsed = 0;
    //! The event's name, inside the image.
    const c8* Name = nullptr;
};

} // namespace collada
} // namespace duz

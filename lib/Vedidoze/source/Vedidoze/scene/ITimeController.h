// Something that advances with the scene's clock and keeps its current time.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/duzTypes.h"

namespace duz
{
namespace scene
{

class ITimeController : public virtual IReferenceCounted
{
public:
    // Advances to the given scene time in milliseconds.
    virtual void update(u32 /*timeMs*/) {}
    ~ITimeController() override = default;
    // Puts the current time at timeMs.
    virtual void jumpTo(s32 timeMs) { CurrentTime = timeMs; }

    // The current time in milliseconds, what the animators read after an
    // update.
    s32 CurrentTime = 0;
};

} // namespace scene
} // namespace duz

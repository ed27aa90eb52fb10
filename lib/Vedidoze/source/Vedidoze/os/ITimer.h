// The device's timer object. Every timer shares the one process-wide virtual
// clock of duz::os::Timer.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/duzTypes.h"

namespace duz
{

class ITimer : public virtual IReferenceCounted
{
public:
    virtual ~ITimer() {}

    // Wall clock in milliseconds.
    virtual u32 getRealTime() const = 0;
    // Virtual time in milliseconds; moves only at tick.
    virtual u32 getTime() const = 0;
    virtual void setTime(u32 time) = 0;
    // Stops nest: each stop needs its own start.
    virtual void stop() = 0;
    virtual void start() = 0;
    // Negative speeds count as 0.
    virtual void setSpeed(f32 speed = 1.0f) = 0;
    virtual f32 getSpeed() const = 0;
    virtual bool isStopped() const = 0;
    // Reads the wall clock once for the frame.
    virtual void tick() = 0;
};

} // namespace duz

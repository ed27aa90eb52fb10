/*
 * Holds a loop to a fixed rate by checking the clock against a running deadline once a frame; both
 * clock and sleep can be replaced.
 */
#include "Core/FramePacer.h"

#include <chrono>
#include <thread>

namespace
{
std::uint64_t steadyMicroseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

void sleepMicroseconds(std::uint64_t us)
{
    std::this_thread::sleep_for(std::chrono::microseconds(us));
}
} // namespace

FramePacer::FramePacer(int framesPerSecond) : FramePacer(framesPerSecond, steadyMicroseconds, sleepMicroseconds) {}

// A rate of zero or less becomes 60, a period of 1000000 / 60 = 16666 microseconds. m_clock must
// stay declared before m_deadline, whose initialiser calls it.
FramePacer::FramePacer(int framesPerSecond, Clock clock, Sleep sleep)
    : m_period(1000000u / static_cast<std::uint64_t>(framesPerSecond > 0 ? framesPerSecond : kFramesPerSecond)),
      m_clock(std::move(clock)), m_sleep(std::move(sleep)), m_deadline(m_clock())
{
}

std::uint64_t FramePacer::endFrame()
{
    const std::uint64_t now = m_clock();
    // Counted from the old deadline, not from now, so an overlong sleep shortens the next.
    m_deadline += m_period;
    if (now >= m_deadline)
    {
        // Late (a loading step, a slow picture): the next frame's time
        // starts now rather than owing the frames missed.
        m_deadline = now;
        return 0;
    }
    const std::uint64_t rest = m_deadline - now;
    m_sleep(rest);
    return rest;
}

// Paces the game's frames: after each frame, sleeps what is left of the
// frame's share of a second, so that a picture that changes 60 times a
// second costs 60 frames of work, not as many as the machine can draw. A
// frame that ran late starts the next one at once, without a burst of
// frames to catch up.
#pragma once

#include <cstdint>
#include <functional>

class FramePacer
{
public:
    //! Microseconds of a steady clock.
    using Clock = std::function<std::uint64_t()>;
    //! Sleeps the microseconds given.
    using Sleep = std::function<void(std::uint64_t)>;

    //! The display's rate the game's frames are paced to.
    static const int kFramesPerSecond = 60;

    //! Paced on the steady clock with a real sleep.
    explicit FramePacer(int framesPerSecond = kFramesPerSecond);
    FramePacer(int framesPerSecond, Clock clock, Sleep sleep);

    //! Called as a frame ends: sleeps until the frame's time is over and
    //! answers the microseconds slept.
    std::uint64_t endFrame();

    std::uint64_t period() const { return m_period; }

private:
    std::uint64_t m_period;
    Clock m_clock;
    Sleep m_sleep;
    //! When the current frame's time is over.
    std::uint64_t m_deadline;
};

// Plays touches into a touch screen frame by frame, through its engine-event
// side as the device's mouse events arrive (left press, move, left release,
// the touch id in the wheel value), then lets the touch screen update as the
// application's frame does.
//
// A script is text: frames separated by "/", each frame's actions by ";",
// an action a letter (b begin, m move, e end), the touch id and the point:
//
//     TouchScript tap("b0 100 50 / e0 100 50");        // two frames
//     TouchScript hold("b0 100 50 / / / e0 100 50");   // empty frames: held
//     TouchScript slide("b0 10 10; b1 300 10 / m1 320 10 / e0 10 10; e1 320 10");
//
//     for (int f = 0; tap.playFrame(screen, f); ++f)
//         button.update(16);
#pragma once

#include <string>
#include <vector>

class TouchScreenWin32;

namespace testsupport
{

class TouchScript
{
public:
    struct Action
    {
        char kind; // 'b', 'm' or 'e'
        long id;
        int x;
        int y;
    };
    using Frame = std::vector<Action>;

    TouchScript() = default;
    //! Parses the text; a malformed action fails the running test.
    explicit TouchScript(const std::string& text);

    TouchScript& begin(long id, int x, int y);
    TouchScript& move(long id, int x, int y);
    TouchScript& end(long id, int x, int y);
    //! Closes the frame being written; the next action opens another.
    TouchScript& next();

    int frameCount() const { return static_cast<int>(m_frames.size()); }
    const std::vector<Frame>& frames() const { return m_frames; }

    //! Feeds frame f's actions to the screen and updates it; false (and
    //! nothing fed) past the last frame.
    bool playFrame(TouchScreenWin32& screen, int f, double ms = 16) const;
    //! Every frame in turn, calling after(f) once each has been fed.
    template <class F>
    void play(TouchScreenWin32& screen, F after) const
    {
        for (int f = 0; playFrame(screen, f); ++f)
            after(f);
    }

    //! One action as the device's engine event would carry it.
    static void feed(TouchScreenWin32& screen, const Action& action);

private:
    TouchScript& add(char kind, long id, int x, int y);

    std::vector<Frame> m_frames;
    bool m_open = false;
};

} // namespace testsupport

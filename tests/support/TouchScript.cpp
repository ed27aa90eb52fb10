/*
 * Turns a text script or a chain of calls into a list of frames, and plays a frame by sending its
 * touch actions as mouse events before one screen update. m_open tells whether the last frame
 * still takes actions; next() clears it, and the following action starts a new frame.
 */
#include "support/TouchScript.h"

#include "Core/TouchScreenWin32.h"

#include <gtest/gtest.h>

#include <sstream>

namespace testsupport
{

namespace
{
std::vector<std::string> touchScriptSplit(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    // std::getline yields no part after a final separator, so "a/" would lose its empty last
    // frame. Empty text gives no parts at all.
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}
} // namespace

TouchScript::TouchScript(const std::string& text)
{
    for (const std::string& frame : touchScriptSplit(text, '/'))
    {
        next();
        m_frames.emplace_back();
        m_open = true;
        for (const std::string& action : touchScriptSplit(frame, ';'))
        {
            std::istringstream in(action);
            char kind = 0;
            long id = 0;
            int x = 0, y = 0;
            // Reading skips spaces, so "b0 100 50" gives 'b', 0, 100 and 50, and a blank frame
            // keeps its place without actions.
            if (!(in >> kind))
                continue; // an empty action: nothing happens
            if (!(in >> id >> x >> y) || (kind != 'b' && kind != 'm' && kind != 'e'))
            {
                ADD_FAILURE() << "bad touch action \"" << action << "\"";
                continue;
            }
            m_frames.back().push_back(Action{kind, id, x, y});
        }
    }
    // Closes the last parsed frame, so that an action added later starts a frame of its own.
    next();
}

TouchScript& TouchScript::add(char kind, long id, int x, int y)
{
    if (!m_open)
    {
        m_frames.emplace_back();
        m_open = true;
    }
    m_frames.back().push_back(Action{kind, id, x, y});
    return *this;
}

TouchScript& TouchScript::begin(long id, int x, int y)
{
    return add('b', id, x, y);
}

TouchScript& TouchScript::move(long id, int x, int y)
{
    return add('m', id, x, y);
}

TouchScript& TouchScript::end(long id, int x, int y)
{
    return add('e', id, x, y);
}

TouchScript& TouchScript::next()
{
    // Opens nothing itself, so two calls in a row do not make an empty frame.
    m_open = false;
    return *this;
}

void TouchScript::feed(TouchScreenWin32& screen, const Action& action)
{
    duz::SEvent e;
    e.EventType = duz::EET_MOUSE_INPUT_EVENT;
    e.MouseInput.X = action.x;
    e.MouseInput.Y = action.y;
    // The id travels as a float, which is exact for ids up to 16777216.
    e.MouseInput.Wheel = static_cast<duz::f32>(action.id);
    e.MouseInput.Event = action.kind == 'b'   ? duz::EMIE_LMOUSE_PRESSED_DOWN
                         : action.kind == 'm' ? duz::EMIE_MOUSE_MOVED
                                              : duz::EMIE_LMOUSE_LEFT_UP;
    screen.OnEvent(e);
}

bool TouchScript::playFrame(TouchScreenWin32& screen, int f, double ms) const
{
    if (f < 0 || f >= frameCount())
        return false;
    for (const Action& a : m_frames[static_cast<std::size_t>(f)])
        feed(screen, a);
    // Runs for an empty frame too, so time passes while a touch is held.
    screen.update(ms);
    return true;
}

} // namespace testsupport

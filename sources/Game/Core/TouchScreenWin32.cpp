/*
 * Feeds engine mouse events into the base class's touch slots, so a mouse drives the same queries
 * as a finger.
 */
#include "Core/TouchScreenWin32.h"

#include "World/ZA3DAdavi.h"

bool TouchScreenWin32::OnEvent(const duz::SEvent& event)
{
    if (event.EventType != duz::EET_MOUSE_INPUT_EVENT)
        return false;
    const duz::SEvent::SMouseInput& m = event.MouseInput;
    Point2D<short> p(static_cast<short>(m.X), static_cast<short>(m.Y));
    // Mirrors both axes: (100, 50) becomes (380, 270).
    if (ZA3DAdavi::s_orientation == duz::video::EOO_90)
        p = Point2D<short>(static_cast<short>(480 - p.x), static_cast<short>(320 - p.y));
    // A wheel value outside 0-7 is dropped by the base class's id check.
    const long id = static_cast<long>(m.Wheel);
    switch (m.Event)
    {
    case duz::EMIE_LMOUSE_PRESSED_DOWN:
        touchBegan(p, id);
        break;
    case duz::EMIE_MOUSE_MOVED:
        touchMoved(p, id);
        break;
    case duz::EMIE_LMOUSE_LEFT_UP:
        touchEnded(p, id);
        break;
    default:
        break;
    }
    return true;
}

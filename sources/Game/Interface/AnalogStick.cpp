#include "Interface/AnalogStick.h"

#include "Core/Logs.h"

#include "Core/ASprite.h"
#include "Core/Events.h"
#include "Core/TouchScreenWin32.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
const float kStickHalfPi = 1.5707963705062866f;
const float kStickPi = 3.1415927410125732f;
// Half the side of the square a stick touch must begin in.
const int kStickReach = 70;
// How far the knob may pass the base's rim.
const int kStickOvershoot = 30;
} // namespace

AnalogStick::AnalogStick(ASprite* bank, int baseFrame, int knobFrame)
    : HudElement(bank, baseFrame, true), m_knobFrame(knobFrame)
{
    int bx, by, bw, bh, kx, ky, kw, kh;
    firstModuleBox(bank, baseFrame, bx, by, bw, bh);
    firstModuleBox(bank, knobFrame, kx, ky, kw, kh);
    m_x = static_cast<float>(bx);
    m_y = static_cast<float>(by);
    const int cx = bx + bw / 2;
    const int cy = by + bh / 2;
    SetElemRegion(static_cast<float>(cx - kStickReach), static_cast<float>(cy - kStickReach),
                  static_cast<float>(cx + kStickReach), static_cast<float>(cy + kStickReach));
    m_radius = (bw >> 1) - (kw >> 1) + kStickOvershoot;
    m_ringRadius = std::max((bw >> 1) - (kw >> 1), 0);
    m_knobHomeX = static_cast<float>(kx + (kw >> 1));
    m_knobHomeY = static_cast<float>(ky + (kh >> 1));
}

void AnalogStick::update(double)
{
    pollTouch();
}

void AnalogStick::reset()
{
    m_knobOffsetX = m_knobOffsetY = 0;
    m_magnitude = 0;
    m_angle = 0;
    m_flags &= ~HUD_USED;
}

void AnalogStick::hide()
{
    if (isVisible() && (m_flags & HUD_USED))
        processTouchRelease();
    HudElement::hide();
}

void AnalogStick::processTouch(long touchId)
{
    if (!isVisible())
        return;
    TouchScreenWin32* touches = touchScreen();
    const Point2D<short>* p = touches ? touches->getTouchPoint(touchId) : nullptr;
    if (!p)
    {
        Logs::infof("AnalogStick::processTouch: received invalid touchID: %i", static_cast<int>(touchId));
        return;
    }
    const Point2D<short>* start = touches->getFirstTouchPoint(touchId);
    if (!start)
        start = p;

    int dx = p->x - start->x;
    int dy = start->y - p->y; // upwards positive
    if (m_mode == LEFT_RIGHT)
        dy = 0;
    else if (m_mode == UP_DOWN)
        dx = 0;
    m_toRight = dx > 0;
    m_up = dy > 0;

    // A layout whose knob is wider than its base plus the overshoot leaves
    // the knob no travel; it then stays home.
    const int radius = m_radius > 0 ? m_radius : 0;
    if (dx != 0 && dy == 0)
    {
        if (std::abs(dx) > radius)
        {
            m_magnitude = 1;
            dx = dx > 0 ? radius : -radius;
        }
        else
        {
            m_magnitude = static_cast<float>(std::abs(dx)) / static_cast<float>(radius);
        }
        m_angle = m_toRight ? kStickHalfPi : -kStickHalfPi;
    }
    else if (dy != 0 && dx == 0)
    {
        if (std::abs(dy) > radius)
        {
            m_magnitude = 1;
            dy = dy > 0 ? radius : -radius;
        }
        else
        {
            m_magnitude = static_cast<float>(std::abs(dy)) / static_cast<float>(radius);
        }
        m_angle = m_up ? 0 : kStickPi;
    }
    else
    {
        const float length = std::sqrt(static_cast<float>(dx * dx + dy * dy));
        if (length == 0)
        {
            // No deflection: nothing to measure, whatever the radius.
            m_magnitude = 0;
        }
        else if (length <= static_cast<float>(radius))
        {
            m_magnitude = length / static_cast<float>(radius);
        }
        else
        {
            m_magnitude = 1;
            dx = static_cast<int>(static_cast<float>(dx) * static_cast<float>(radius) / length);
            dy = static_cast<int>(static_cast<float>(dy) * static_cast<float>(radius) / length);
        }
        // Clockwise from straight up, as the screen shows it: a push to the
        // right is +pi/2 (Core/ScreenTurn.h turns it into the world's).
        m_angle = std::atan2(static_cast<float>(dx), static_cast<float>(dy));
    }

    switch (m_mode)
    {
    case LEFT_RIGHT:
        raise(EvLeftRightStickMove(m_toRight, m_magnitude));
        break;
    case UP_DOWN:
        raise(EvUpDownStickMove(m_up, m_magnitude));
        break;
    default:
        raise(EvStickMove(m_angle, m_magnitude));
        break;
    }
    m_flags |= HUD_USED;
    m_knobOffsetX = static_cast<float>(dx);
    m_knobOffsetY = static_cast<float>(-dy);
}

void AnalogStick::processTouchRelease()
{
    if (!isVisible())
        return;
    if (m_flags & HUD_USED)
    {
        switch (m_mode)
        {
        case LEFT_RIGHT:
            raise(EvLeftRightStickReleased(m_toRight, m_magnitude));
            break;
        case UP_DOWN:
            raise(EvUpDownStickReleased(m_up, m_magnitude));
            break;
        default:
            raise(EvStickReleased(m_angle, m_magnitude));
            break;
        }
    }
    m_flags &= ~HUD_USED;
    m_knobOffsetX = m_knobOffsetY = 0;
}

void AnalogStick::draw2d() const
{
    if (!isVisible())
        return;
    // The push reaches full strength 30 pixels past the rim, but the knob
    // is drawn no further than the ring holds it: drawn where the finger
    // was, it left its ring on a long push.
    float x = m_knobOffsetX, y = m_knobOffsetY;
    const float length = std::sqrt(x * x + y * y);
    const float ring = static_cast<float>(m_ringRadius);
    if (length > ring && length > 0)
    {
        x = x * ring / length;
        y = y * ring / length;
    }
    drawBaseAndKnob(m_knobFrame, static_cast<int>(x), static_cast<int>(y));
}

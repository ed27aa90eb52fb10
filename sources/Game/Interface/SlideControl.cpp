/*
 * Turns a finger's distance from a reference point into a direction, a magnitude from 0 to 1 and a
 * knob offset. The constructor derives the travel limits from the first module boxes of the two
 * frames, and processTouch measures against them and raises a move event. The release event
 * repeats the last direction and magnitude, so these stay stored after the finger lifts. Drawing
 * needs only the offset.
 */
#include "Interface/SlideControl.h"

#include "Core/Logs.h"

#include "Core/ASprite.h"
#include "Core/Events.h"
#include "Core/TouchScreenWin32.h"

#include <cstdio>

namespace
{
// The steering slider's region reaches this far above its base (and as far
// again below twice its height); the throttle's as far left of it.
const int kSlideMarginAcross = 20;
const int kThrottleMarginAcross = 16;

// The deflection d (0 or more) against the travel on its side: 1 past it,
// else the share; a side without travel leaves the finger at home 0.
float slideShare(int d, int limit, int& knob)
{
    // With a limit of 40, a deflection of 10 gives 0.25 and puts the knob at 10, while 55 gives 1
    // and holds the knob at 40.
    if (d > limit)
    {
        knob = limit;
        return 1;
    }
    knob = d;
    // The test avoids a division by zero when the limit and the deflection are both 0.
    return limit > 0 ? static_cast<float>(d) / static_cast<float>(limit) : 0;
}
} // namespace

SlideControl::SlideControl(ASprite* bank, int baseFrame, int knobFrame, SlideControlMode mode)
    : HudElement(bank, baseFrame, true), m_mode(mode), m_relative(mode == LEFT_RIGHT), m_knobFrame(knobFrame)
{
    int bx, by, bw, bh, kx, ky, kw, kh;
    firstModuleBox(bank, baseFrame, bx, by, bw, bh);
    firstModuleBox(bank, knobFrame, kx, ky, kw, kh);
    m_x = static_cast<float>(bx);
    m_y = static_cast<float>(by);
    if (mode == LEFT_RIGHT)
    {
        // A base from 200 to 260 gets a region from 180 to 340: 20 above it and 80 below.
        const int top = by - kSlideMarginAcross;
        SetElemRegion(static_cast<float>(bx), static_cast<float>(top), static_cast<float>(bx + bw),
                      static_cast<float>(top + 2 * (bh + kSlideMarginAcross)));
        // The knob keeps the same gap at the ends as above and below it. A base at 10, 200 wide
        // and 60 high, with a 40 by 40 knob at 90, has a margin of 10 and a travel of 70 each way.
        const int margin = (bh - kh) >> 1;
        m_leftLimit = kx - bx - margin;
        m_rightLimit = bw + bx - kw - kx - margin;
    }
    else
    {
        const int left = bx - kThrottleMarginAcross;
        SetElemRegion(static_cast<float>(left), static_cast<float>(by),
                      static_cast<float>(left + 2 * (bw + kThrottleMarginAcross)), static_cast<float>(by + bh));
        // Here the gap comes from the spare width and is kept at the top and bottom.
        const int margin = (bw - kw) >> 1;
        m_upLimit = ky - by - margin;
        m_downLimit = bh + by - kh - ky - margin;
    }
    m_knobHomeX = static_cast<float>(kx + (kw >> 1));
    m_knobHomeY = static_cast<float>(ky + (kh >> 1));
}

void SlideControl::update(double)
{
    pollTouch();
}

void SlideControl::reset()
{
    m_knobOffsetX = m_knobOffsetY = 0;
    m_magnitude = 0;
    m_flags &= ~HUD_USED;
}

void SlideControl::processTouch(long touchId)
{
    if (!isVisible())
        return;
    TouchScreenWin32* touches = touchScreen();
    const Point2D<short>* p = touches ? touches->getTouchPoint(touchId) : nullptr;
    if (!p)
    {
        Logs::infof("SlideControl::processTouch: received invalid touchID: %i", static_cast<int>(touchId));
        return;
    }
    int dx, dy; // y grows downwards here
    if (m_relative)
    {
        const Point2D<short>* start = touches->getFirstTouchPoint(touchId);
        // Without a recorded start the finger counts as just landed, so the deflection is 0.
        if (!start)
            start = p;
        dx = p->x - start->x;
        dy = p->y - start->y;
    }
    else
    {
        dx = static_cast<int>(static_cast<float>(p->x) - m_knobHomeX);
        dy = static_cast<int>(static_cast<float>(p->y) - m_knobHomeY);
    }

    int knobX = 0, knobY = 0;
    if (m_mode == LEFT_RIGHT)
    {
        // No deflection counts as right with magnitude 0. The share takes a positive distance, so
        // a move to the left is negated going in and its knob offset negated coming out.
        m_toRight = dx >= 0;
        if (m_toRight)
        {
            m_magnitude = slideShare(dx, m_rightLimit, knobX);
        }
        else
        {
            m_magnitude = slideShare(-dx, m_leftLimit, knobX);
            knobX = -knobX;
        }
        raise(EvLeftRightStickMove(m_toRight, m_magnitude));
    }
    else
    {
        // No deflection counts as down here, with magnitude 0.
        m_up = dy < 0;
        if (m_up)
        {
            m_magnitude = slideShare(-dy, m_upLimit, knobY);
            knobY = -knobY;
        }
        else
        {
            m_magnitude = slideShare(dy, m_downLimit, knobY);
        }
        raise(EvUpDownStickMove(m_up, m_magnitude));
    }
    m_flags |= HUD_USED;
    m_knobOffsetX = static_cast<float>(knobX);
    m_knobOffsetY = static_cast<float>(knobY);
}

void SlideControl::processTouchRelease()
{
    if (!isVisible())
        return;
    // The flag is set by a processed touch and cleared below, so repeated releases raise one event
    // for each use.
    if (m_flags & HUD_USED)
    {
        if (m_mode == LEFT_RIGHT)
            raise(EvLeftRightStickReleased(m_toRight, m_magnitude));
        else
            raise(EvUpDownStickReleased(m_up, m_magnitude));
    }
    m_flags &= ~HUD_USED;
    m_knobOffsetX = m_knobOffsetY = 0;
}

void SlideControl::draw2d() const
{
    if (!isVisible())
        return;
    drawBaseAndKnob(m_knobFrame, static_cast<int>(m_knobOffsetX), static_cast<int>(m_knobOffsetY));
}

/*
 * Turns a horizontal drag into steering events and draws the wheel turned to match. Touch handling
 * stores a direction and an amount from 0 to 1; the release event and the drawing both read these,
 * so they agree with the last turn sent.
 */
#include "Interface/Wheel.h"

#include "Core/Logs.h"

#include "Core/ASprite.h"
#include "Core/Events.h"
#include "Core/TouchScreenWin32.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// How far the wheel's touch region reaches past its picture, leftwards and
// upwards.
const int kWheelMargin = 30;
} // namespace

Wheel::Wheel(ASprite* bank, int frame) : HudElement(bank, frame, true)
{
    int x, y, w, h;
    firstModuleBox(bank, frame, x, y, w, h);
    m_x = static_cast<float>(x);
    m_y = static_cast<float>(y);
    SetElemRegion(static_cast<float>(x - kWheelMargin), static_cast<float>(y - kWheelMargin),
                  static_cast<float>(x + w), static_cast<float>(y + h));
}

void Wheel::update(double)
{
    pollTouch();
}

void Wheel::setHand(bool) {}

void Wheel::processTouch(long touchId)
{
    if (!isVisible())
        return;
    TouchScreenWin32* touches = touchScreen();
    const Point2D<short>* p = touches ? touches->getTouchPoint(touchId) : nullptr;
    if (!p)
    {
        Logs::infof("Wheel::processTouch: received invalid touchID: %i", static_cast<int>(touchId));
        return;
    }
    const Point2D<short>* start = touches->getFirstTouchPoint(touchId);
    // The drag is measured from where the touch began, not from the wheel's centre; without a
    // starting point it counts as zero.
    const int d = p->x - (start ? start->x : p->x);
    m_toRight = d > 0;
    // A drag of 35 pixels to the left gives d = -35, so m_toRight is false and the amount 0.5.
    // Beyond 70 pixels the amount stays at 1.
    m_amount = static_cast<float>(std::abs(d)) / static_cast<float>(m_range);
    if (m_amount > 1)
        m_amount = 1;
    raise(EvWheelTurn(m_toRight, m_amount));
    m_flags |= HUD_USED;
}

void Wheel::processTouchRelease()
{
    if (!isVisible())
        return;
    if (m_flags & HUD_USED)
        raise(EvWheelReleased(m_toRight, m_amount));
    m_flags &= ~HUD_USED;
}

void Wheel::draw2d() const
{
    if (!isVisible())
        return;
    if (!(m_flags & HUD_USED))
    {
        HudElement::draw2d();
        return;
    }
    int mx, my, mw, mh;
    firstModuleBox(m_sprite, m_frame, mx, my, mw, mh);
    const float turn = m_toRight ? m_amount : -m_amount;
    // The application's 2D offset stays under the turn.
    const duz::core::CMatrix4<float> found = ASprite::s_global_transform;
    ASprite::s_global_transform =
        found * screenRotation(turn, static_cast<float>(mx + (mw >> 1)), static_cast<float>(my + (mh >> 1)));
    if (m_sprite)
        m_sprite->PaintFrame(m_frame, 0, 0, 0);
    // The transform is static and shared by the sprites, so it must be put back or later drawing
    // would be turned too.
    ASprite::s_global_transform = found;
}

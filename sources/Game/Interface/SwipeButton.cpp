/*
 * Asks the touch screen at each update which way the touch begun in the region has gone. While
 * that is undecided the direction is 0, and the next update asks again.
 */
#include "Interface/SwipeButton.h"

#include "Core/ASprite.h"
#include "Core/TouchScreenWin32.h"

SwipeButton::SwipeButton(ASprite* bank, int frame) : HudElement(bank, frame, false)
{
    placeOnFirstModule(frame);
}

void SwipeButton::update(double)
{
    TouchScreenWin32* touches = touchScreen();
    if (!isVisible() || !touches)
        return;
    const long id = touches->getTouchIDInitiatedInRegion(m_touchRegion);
    // Without a touch the stored direction is left as it was, so it can still be read later.
    if (id != -1)
        processTouch(id);
}

void SwipeButton::processTouch(long touchId)
{
    TouchScreenWin32* touches = touchScreen();
    if (!isVisible() || !touches)
        return;
    m_swipeDirection = touches->getSwipeDirection(touchId);
    // Reported once: the touch reaches nothing else afterwards.
    if (m_swipeDirection != 0)
        touches->clearTouchPoint(touchId);
}

void SwipeButton::processTouchRelease() {}

void SwipeButton::draw2d() const
{
    if (!isVisible())
        return;
    // The tint is shared by all sprites, so one left by an earlier element is cleared first.
    ASprite::s_global_color = nullptr;
    if (m_sprite)
        m_sprite->PaintFrame(m_frame, 0, 0, 0);
}

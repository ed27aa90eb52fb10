// A HUD element that records a left or right swipe begun on it and takes
// that touch away from everything else; it raises no events (the radio
// reads the direction after each touch).
#pragma once

#include "Interface/HudElement.h"

class SwipeButton : public HudElement
{
public:
    //! With the hand flag; the touch region is the box of the frame's
    //! first module.
    SwipeButton(ASprite* bank, int frame);

    //! Visible: processes the touch begun in the region; never releases.
    void update(double ms) override;
    //! Visible: takes the touch screen's swipe direction of the touch; a
    //! decided direction makes the touch screen forget the touch.
    void processTouch(long touchId) override;
    void processTouchRelease() override;
    //! The frame, untinted.
    void draw2d() const override;

    //! 0 none, 1 left, 2 right, as the last processed touch gave it.
    int getSwipeDirection() const { return m_swipeDirection; }

protected:
    int m_swipeDirection = 0;
};

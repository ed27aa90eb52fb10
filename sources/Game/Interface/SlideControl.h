// The slide controls of the driving schemes: a knob that slides along one
// axis of its base. The steering slider (LEFT_RIGHT) measures from where
// the finger landed; the throttle (UP_DOWN) from the knob's home, so a
// touch above the knob accelerates at once.
#pragma once

#include "Interface/HudElement.h"

class SlideControl : public HudElement
{
public:
    enum SlideControlMode
    {
        LEFT_RIGHT = 0,
        UP_DOWN = 1
    };

    //! Translucent when idle; relative in LEFT_RIGHT mode. The touch region
    //! is the base doubled across the axis (twice its height plus 40, or
    //! twice its width plus 32); the travel on each side is the knob's room
    //! inside the base less the margin beside it.
    SlideControl(ASprite* bank, int baseFrame, int knobFrame, SlideControlMode mode);

    //! Visible: the touch begun in the region is processed, else the slider
    //! is released.
    void update(double ms) override;
    //! Knob home, magnitude 0, not used; no event.
    void reset() override;
    //! Visible: one move event for the finger along the axis; an untracked
    //! id prints a message and changes nothing.
    void processTouch(long touchId) override;
    //! Visible: the release event when used; the knob goes home.
    void processTouchRelease() override;
    //! The base and the knob, blink-tinted, else idle-tinted while not used.
    void draw2d() const override;

    SlideControlMode getMode() const { return m_mode; }
    bool isRelative() const { return m_relative; }
    int getLeftLimit() const { return m_leftLimit; }
    int getRightLimit() const { return m_rightLimit; }
    int getUpLimit() const { return m_upLimit; }
    int getDownLimit() const { return m_downLimit; }
    float getMagnitude() const { return m_magnitude; }
    bool isToRight() const { return m_toRight; }
    bool isUp() const { return m_up; }
    float getKnobOffsetX() const { return m_knobOffsetX; }
    float getKnobOffsetY() const { return m_knobOffsetY; }
    float getKnobHomeX() const { return m_knobHomeX; }
    float getKnobHomeY() const { return m_knobHomeY; }
    int getKnobFrame() const { return m_knobFrame; }

private:
    int m_leftLimit = 0;
    int m_rightLimit = 0;
    int m_upLimit = 0;
    int m_downLimit = 0;
    SlideControlMode m_mode;
    float m_magnitude = 0;
    float m_knobOffsetX = 0;
    float m_knobOffsetY = 0;
    float m_knobHomeX = 0;
    float m_knobHomeY = 0;
    bool m_up = false;
    bool m_toRight = false;
    bool m_relative;
    int m_knobFrame;
};

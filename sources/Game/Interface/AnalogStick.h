// The analog stick: a base and a knob that follows the finger up to a
// radius. Each frame of a drag raises the stick's move event (by mode: the
// angle and magnitude, or one axis), the end of the drag its release event
// with the last values. Walking and sniping use it freely; driving turns
// it into a left-right control.
#pragma once

#include "Interface/HudElement.h"

class AnalogStick : public HudElement
{
public:
    enum Mode
    {
        LEFT_RIGHT = 0,
        UP_DOWN = 1,
        FREE = 2
    };

    //! Translucent when idle, in FREE mode. The touch region is the
    //! 140 x 140 square about the base's centre; the knob may pass the
    //! base's rim by 30 pixels.
    AnalogStick(ASprite* bank, int baseFrame, int knobFrame);

    //! Visible: the touch begun in the region is processed, else the stick
    //! is released.
    void update(double ms) override;
    //! Knob home, magnitude and angle 0, not used; no event.
    void reset() override;
    //! Hidden while pushed (a cut-scene or a mission's title taking the
    //! screen), the stick lets go first, with its release event: the
    //! finger's release never reaches a hidden stick, and what it moved
    //! would go on moving.
    void hide() override;
    //! Visible: one move event for the finger's deflection from where the
    //! touch began; an untracked id prints a message and changes nothing.
    void processTouch(long touchId) override;
    //! Visible: the release event when used; the knob goes home.
    void processTouchRelease() override;
    //! The base and the knob, blink-tinted, else idle-tinted while not used.
    void draw2d() const override;

    //! Only stored; the next drag uses it.
    void switchMode(Mode mode) { m_mode = mode; }
    Mode getMode() const { return m_mode; }

    int getRadius() const { return m_radius; }
    int getRingRadius() const { return m_ringRadius; }
    float getAngle() const { return m_angle; }
    float getMagnitude() const { return m_magnitude; }
    bool isToRight() const { return m_toRight; }
    bool isUp() const { return m_up; }
    float getKnobOffsetX() const { return m_knobOffsetX; }
    float getKnobOffsetY() const { return m_knobOffsetY; }
    float getKnobHomeX() const { return m_knobHomeX; }
    float getKnobHomeY() const { return m_knobHomeY; }
    int getKnobFrame() const { return m_knobFrame; }

private:
    int m_radius = 0;
    //! How far the knob is drawn from home: its edge on the base's rim.
    int m_ringRadius = 0;
    float m_angle = 0;
    bool m_toRight = false;
    bool m_up = false;
    float m_magnitude = 0;
    float m_knobOffsetX = 0;
    float m_knobOffsetY = 0;
    float m_knobHomeX = 0;
    float m_knobHomeY = 0;
    Mode m_mode = FREE;
    int m_knobFrame;
};

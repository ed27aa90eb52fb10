// The steering wheel: a horizontal drag from where the touch began turns
// it, up to one radian each way at 70 pixels, and raises EvWheelTurn each
// frame and EvWheelReleased at the end.
#pragma once

#include "Interface/HudElement.h"

class Wheel : public HudElement
{
public:
    enum
    {
        //! Pixels of drag for a full turn.
        RANGE = 70
    };

    //! Translucent when idle; the touch region is the frame's first module
    //! grown by 30 pixels to the left and upwards.
    Wheel(ASprite* bank, int frame);

    //! Visible: the touch begun in the region is processed, else the wheel
    //! is released.
    void update(double ms) override;
    //! Nothing: the wheel keeps no hand flag.
    void setHand(bool on) override;
    //! Visible: EvWheelTurn for the horizontal drag; an untracked id prints
    //! a message and changes nothing.
    void processTouch(long touchId) override;
    //! Visible: EvWheelReleased when used.
    void processTouchRelease() override;
    //! Idle: the base drawing. Held: the frame turned about its first
    //! module's centre by the amount, clockwise for a drag to the right,
    //! over whatever 2D transform was in force.
    void draw2d() const override;

    bool isToRight() const { return m_toRight; }
    float getAmount() const { return m_amount; }
    int getRange() const { return m_range; }

private:
    bool m_toRight = false;
    float m_amount = 0;
    int m_range = RANGE;
};

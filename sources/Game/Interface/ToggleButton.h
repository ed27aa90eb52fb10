// The radio's on/off button: a virtual button of type BT_RADIO that flips
// between its on picture (the element's frame) and its off picture on every
// release, also one whose finger slid off the button.
#pragma once

#include "Interface/VirtualButton.h"

class ToggleButton : public VirtualButton
{
public:
    //! On, with the hand flag and no idle translucency.
    ToggleButton(ASprite* bank, int onFrame, int offFrame);

    //! Only marks the button used: the event comes with the release.
    void processTouch(long touchId) override;
    //! Visible: flips, then releases as a virtual button does.
    void processTouchRelease() override;
    //! On: the base drawing (with the blink); off: the off picture untinted.
    void draw2d() const override;

    bool isOn() const { return m_isOn; }
    //! The control manager puts it as the car's radio flag says.
    void setOn(bool on) { m_isOn = on; }
    int getOffFrame() const { return m_offFrame; }

private:
    int m_offFrame;
    bool m_isOn = true;
};

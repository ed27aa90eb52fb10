// A touch button that reports the phases of a touch to the control
// handlers as EvVirtualButton events: pressed on the touch's first frame,
// held on each later one, then released with the finger still on the button
// or cancelled after it slid off.
#pragma once

#include "Core/Events.h"
#include "Interface/HudElement.h"

class VirtualButton : public HudElement
{
public:
    //! The touch region is the box of the frame's first module.
    VirtualButton(ASprite* bank, int frame, EvVButton::ButtonType::Type type, bool translucentWhenIdle);

    //! Polls the touch screen itself: the touch begun in the region is
    //! processed, its absence releases a used button; then records whether
    //! any touch lies in the region.
    void update(double ms) override;
    //! Pressed on the first call, held on the later ones; hidden: nothing.
    void processTouch(long touchId) override;
    //! Visible and used: released or cancelled by where the finger lay at
    //! the end of the last update; then not used.
    void processTouchRelease() override;

    EvVButton::ButtonType::Type getButtonType() const { return m_buttonType; }

protected:
    EvVButton::ButtonType::Type m_buttonType;
};

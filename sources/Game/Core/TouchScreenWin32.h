// The touch screen of this platform. Touches come through the platform
// functions; engine mouse events, where a device sends them, act as touches
// too.
#pragma once

#include "Core/TouchScreenBase.h"
#include "device/IEventReceiver.h"

class TouchScreenWin32 : public TouchScreenBase, public duz::IEventReceiver
{
public:
    short getLeftBound() const override { return 0; }
    short getRightBound() const override { return 0; }
    short getTopBound() const override { return 0; }
    short getBottomBound() const override { return 0; }

    //! Left press, move and left release as began, moved and ended (the
    //! wheel value is the touch id); every mouse event is absorbed.
    bool OnEvent(const duz::SEvent& event) override;
};

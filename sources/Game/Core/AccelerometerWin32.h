// The accelerometer of this platform: the application feeds it each frame.
#pragma once

#include "Core/AccelerometerBase.h"
#include "device/IEventReceiver.h"

class AccelerometerWin32 : public AccelerometerBase, public duz::IEventReceiver
{
public:
    //! Absorbs nothing.
    bool OnEvent(const duz::SEvent&) override { return false; }
};

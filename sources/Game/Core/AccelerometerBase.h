// The phone's tilt, read from the three axes of joystick 0 once per frame
// and announced to the game as an EvAcceleration.
#pragma once

#include "Core/IUpdatable.h"

class AccelerometerBase : public IUpdatable
{
public:
    ~AccelerometerBase() override {}
    //! Per-frame hook; nothing others see changes.
    void update(double ms) override;
    //! Stores the reading and raises it through the application's event
    //! manager.
    virtual void moved(float x, float y, float z);
    void clear() {}
    //! A rest reading: (-0.5, 0, 0) wide, (0, -0.5, 0) not.
    void setWide(bool wide);
    bool isWide() const { return m_wide; }

    //! A signed 16-bit axis as acceleration: full scale is +-1.2.
    static float axisValue(int raw) { return static_cast<float>(raw) * (1.0f / 32768.0f) * 1.2f; }
    //! The frame's feed: x from axis 1, y from axis 0, z from axis 2.
    void movedFromAxes(int axis0, int axis1, int axis2);

    float getX() const { return m_x; }
    float getY() const { return m_y; }
    float getZ() const { return m_z; }

protected:
    float m_x = 0;
    float m_y = 0;
    float m_z = 0;
    bool m_wide = false;
};

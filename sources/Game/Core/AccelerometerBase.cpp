/*
 * Stores the tilt reading and raises it as an event; both the raw axis feed and the rest reading
 * go through moved.
 */
#include "Core/AccelerometerBase.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/Logs.h"

void AccelerometerBase::update(double) {}

void AccelerometerBase::moved(float x, float y, float z)
{
    m_x = x;
    m_y = y;
    m_z = z;
    Logs::trace("Accelerometer", "moved");
    if (EventManager* events = Application::GetInstance()->getEventManager())
        events->raise(EvAcceleration(x, y, z));
}

void AccelerometerBase::setWide(bool wide)
{
    if (wide)
        moved(-0.5f, 0, 0);
    else
        moved(0, -0.5f, 0);
    // Set last, so code reached from moved still sees the previous orientation.
    m_wide = wide;
}

void AccelerometerBase::movedFromAxes(int axis0, int axis1, int axis2)
{
    moved(axisValue(axis1), axisValue(axis0), axisValue(axis2));
}

#include "Interface/VehicleCamera.h"

#include "Interface/FollowCamera.h"
#include "World/Vehicle.h"

#include <cmath>

using duz::core::vector3df;

VehicleCamera::View VehicleCamera::viewOf(const Vehicle& vehicle)
{
    View v;
    v.position = vehicle.GetPosition();
    v.front = vehicle.GetFront();
    v.right = vehicle.GetRight();
    v.speed = vehicle.GetSpeed();
    v.travel = vehicle.getVelDirec();
    v.minDistance = vehicle.getCameraMinDistance();
    v.maxDistance = vehicle.getCameraDistance();
    v.height = vehicle.getCameraHeight();
    v.lookAtHeight = vehicle.getCameraTargetHeight();
    v.lookAhead = vehicle.getCameraTargetDistance();
    return v;
}

void VehicleCamera::init(LevelObject* vehicle, int)
{
    m_entered = false;
    m_vehicle = dynamic_cast<Vehicle*>(vehicle);
    if (m_vehicle && m_vehicle->getSceneNode())
        place(viewOf(*m_vehicle));
    m_lastSpeed = 0;
}

void VehicleCamera::place(const View& v)
{
    const float maxDistance = static_cast<float>(v.maxDistance);
    m_distance = maxDistance;
    m_groundHeight = v.position.Z;
    m_lookOffset = vector3df(v.lookAhead * v.front.X, v.lookAhead * v.front.Y, static_cast<float>(v.lookAtHeight));
    m_lookAt = v.position + m_lookOffset;
    m_positionOffset = vector3df(-maxDistance * v.front.X, -maxDistance * v.front.Y, static_cast<float>(v.height));
    m_position = v.position + m_positionOffset;
    m_lastSpeed = 0;
}

void VehicleCamera::update(float seconds)
{
    if (m_vehicle)
        follow(seconds, viewOf(*m_vehicle));
}

void VehicleCamera::follow(float seconds, const View& v)
{
    const float z0 = m_position.Z;
    const float g0 = m_groundHeight;
    m_position.Z = v.position.Z;
    const float change = v.speed - m_lastSpeed;

    const vector3df d = v.position - m_position;
    const vector3df left = normalised(vector3df(-d.Y, d.X, 0));
    // a is about -1 with the camera behind the vehicle, +1 in front of it.
    const float a = v.right.dotProduct(left);
    const float b = v.front.dotProduct(left);
    vector3df back = normalised(m_position - v.position);

    const float minDistance = static_cast<float>(v.minDistance);
    const float maxDistance = static_cast<float>(v.maxDistance);
    const double ad = a;
    if (ad > -1.0 && ad < -0.9)
        m_distance += maxDistance * (change / 1000.0f) * seconds;
    else if (ad > 0.9 && ad < 1.0)
        m_distance += minDistance * (change / -1000.0f) * seconds;
    m_lastSpeed = v.speed;
    if (m_distance < minDistance)
        m_distance = minDistance;
    if (m_distance > maxDistance)
        m_distance = maxDistance;

    // A vehicle driving at the camera swings it round.
    float angle = v.speed * 1.5f * seconds;
    if (b <= 0)
        angle = -angle;
    bool swing = false;
    if (v.travel == 3 && a < -0.5f)
    {
        angle = -angle;
        swing = true;
    }
    else if (v.travel == 1 && a > 0.5f)
    {
        swing = true;
    }
    if (swing)
    {
        const double theta = angle * 0.017453292519943295;
        const float c = static_cast<float>(std::cos(theta));
        const float s = static_cast<float>(std::sin(theta));
        back = vector3df(back.X * c - back.Y * s, back.X * s + back.Y * c, back.Z);
    }

    m_lookOffset = vector3df(v.lookAhead * v.front.X, v.lookAhead * v.front.Y, static_cast<float>(v.lookAtHeight));
    m_lookAt = v.position + m_lookOffset;
    m_groundHeight = v.position.Z;
    m_positionOffset = vector3df(m_distance * back.X, m_distance * back.Y, static_cast<float>(v.height));
    m_position = v.position + m_positionOffset;
    m_position.Z = m_groundHeight + (z0 - g0);
}

void VehicleCamera::enter()
{
    if (m_entered)
        return;
    if (m_vehicle)
        m_vehicle->onCameraEnter();
    m_entered = true;
}

void VehicleCamera::goToSide(bool side)
{
    if (m_vehicle)
        goToSide(side, viewOf(*m_vehicle));
}

void VehicleCamera::goToSide(bool side, const View& v)
{
    m_lookOffset = vector3df(v.lookAhead * v.front.X, v.lookAhead * v.front.Y, static_cast<float>(v.lookAtHeight));
    m_lookAt = v.position + m_lookOffset;
    const float maxDistance = static_cast<float>(v.maxDistance);
    m_positionOffset = side ? v.right * -maxDistance : v.right * maxDistance;
    m_position = v.position + m_positionOffset;
}

void VehicleCamera::updateAngles(int dx, int dy)
{
    m_yawSpeed = (static_cast<float>(dx) / kTouchLookHeight) * 100.0f * 600.0f / 1000.0f;
    m_pitchSpeed = (static_cast<float>(dy) / kTouchLookWidth) * 100.0f * -600.0f / 1000.0f;
}

void VehicleCamera::updatePosition(float seconds, const vector3df& target, float distance, vector3df& up, vector3df&,
                                   float, float)
{
    const vector3df d = rotate(normalised(m_position - target), up, seconds * m_yawSpeed);
    m_position = target + d * distance;
    m_yawSpeed = 0;
}

vector3df VehicleCamera::getFacing() const
{
    if (!m_vehicle)
        return vector3df(0, 0, 0);
    const vector3df d = m_vehicle->GetPosition() - m_position;
    return normalised(vector3df(-d.Y, d.X, 0));
}

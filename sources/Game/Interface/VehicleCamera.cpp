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
    m_lookHold = 0;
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

    // Back behind the car: the line from the car to the camera turns
    // towards the car's rear by a share of the angle left each frame, so
    // it settles within a second after a turn, a spin or a reverse, moving
    // or standing (a camera that only trailed the car like a towed load
    // stayed at its side after a slow turn or a reverse and never came
    // back while the car stood). The car's own rear decides even when it
    // reverses: the camera does not swing round to its front. A look
    // round by touch holds until the car drives on.
    if (m_lookHold > 0 && v.travel != 0)
        m_lookHold -= seconds;
    if (m_lookHold <= 0)
        back = turnBehind(back, v.front, seconds);
    m_lookOffset = vector3df(v.lookAhead * v.front.X, v.lookAhead * v.front.Y, static_cast<float>(v.lookAtHeight));
    m_lookAt = v.position + m_lookOffset;
    m_groundHeight = v.position.Z;
    m_positionOffset = vector3df(m_distance * back.X, m_distance * back.Y, static_cast<float>(v.height));
    m_position = v.position + m_positionOffset;
    m_position.Z = m_groundHeight + (z0 - g0);
}

vector3df VehicleCamera::turnBehind(const vector3df& back, const vector3df& front, float seconds)
{
    vector3df rear(-front.X, -front.Y, 0);
    // A car on its nose or its tail has no rear to turn to.
    if (rear.getLengthSQ() < 1e-6f || back.getLengthSQ() < 1e-6f || seconds <= 0)
        return back;
    rear.normalize();
    // The signed angle from back to rear about up, in (-pi, pi]: atan2 of
    // the two vectors' cross and dot products needs no wrapping across
    // the half turn.
    const float cross = back.X * rear.Y - back.Y * rear.X;
    const float dot = back.X * rear.X + back.Y * rear.Y;
    const float left = std::atan2(cross, dot);
    const float turn = left * (1.0f - std::exp(-ReturnRate * seconds));
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    return vector3df(back.X * c - back.Y * s, back.X * s + back.Y * c, back.Z);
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

void VehicleCamera::updatePosition(float, const vector3df& target, float distance, vector3df& up, vector3df&, float,
                                   float)
{
    const float yaw = kTouchLookFrameSeconds * m_yawSpeed;
    const vector3df d = rotate(normalised(m_position - target), up, yaw);
    m_position = target + d * distance;
    m_yawSpeed = 0;
    if (yaw != 0)
        m_lookHold = LookHoldSeconds;
}

vector3df VehicleCamera::getFacing() const
{
    if (!m_vehicle)
        return vector3df(0, 0, 0);
    const vector3df d = m_vehicle->GetPosition() - m_position;
    return normalised(vector3df(-d.Y, d.X, 0));
}

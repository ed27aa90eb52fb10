/*
 * Turns a camera about a point: drags set turn rates, and updatePosition() applies them for the
 * time it is given.
 */
#include "Interface/FreeLookCamera.h"

#include "Interface/FollowCamera.h"

#include <cmath>

using duz::core::vector3df;

void FreeLookCamera::setPosition(const vector3df& position)
{
    Camera::setPosition(position);
    // Pending rates are dropped, or an earlier drag would turn the camera away from its new place.
    m_horizontalSpeed = 0;
    m_verticalSpeed = 0;
}

void FreeLookCamera::updateVerticalAngle(int delta, int sign, float factor)
{
    m_verticalSpeed = static_cast<float>(sign) * (static_cast<float>(delta) / kTouchLookWidth * 100.0f) * factor;
}

void FreeLookCamera::updateHorizontalAngle(int delta, int sign, float factor)
{
    // Adds up until updatePosition() clears it, whereas the vertical rate is replaced by each
    // call.
    m_horizontalSpeed += static_cast<float>(sign) * (static_cast<float>(delta) / kTouchLookHeight * 100.0f) * factor;
}

void FreeLookCamera::updatePosition(float seconds, const vector3df& target, float distance, vector3df& up,
                                    vector3df& side, float maxAngle, float minAngle)
{
    vector3df d = normalised(m_position - target);
    float cosine = d.dotProduct(up);
    cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    const float pitch = seconds * m_verticalSpeed;
    const float newAngle = std::acos(cosine) * kCameraRadToDeg + pitch * kCameraRadToDeg;
    // A step whose result lies outside the range is refused in either direction, and its rate
    // stays pending.
    if (minAngle <= newAngle && newAngle <= maxAngle)
    {
        d = rotate(d, side, pitch);
        m_position = target + d * distance;
        m_verticalSpeed = 0;
    }
    d = rotate(normalised(m_position - target), up, seconds * m_horizontalSpeed);
    m_position = target + d * distance;
    m_horizontalSpeed = 0;
}

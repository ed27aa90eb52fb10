/*
 * Keeps a camera at a fixed horizontal distance from its target. refreshTargetOffset() stores the
 * direction from target to camera in the character, and update() reads it back to place the
 * camera, so whatever else changes that offset moves the camera too. m_groundHeight carries the
 * last reference height from frame to frame. For touch look, updateAngles() sets rates that
 * updatePosition() then applies.
 */
#include "Interface/FollowCamera.h"

#include "World/Character.h"
#include "World/PhysicAttributes.h"

#include <cmath>

using duz::core::vector3df;

namespace
{
const vector3df kFollowUp(0, 0, 1);
} // namespace

FollowCamera::FollowCamera(Character* target) : m_physics(new PhysicAttributes(1, nullptr))
{
    // Comes after m_physics is made, since init() uses it even without a target.
    init(target, 0);
}

FollowCamera::~FollowCamera() { delete m_physics; }

float FollowCamera::referenceHeight(LevelObject* object)
{
    const float z = object->GetPosition().Z;
    const Character* c = dynamic_cast<Character*>(object);
    return c ? z - c->getRootHeight() : z;
}

void FollowCamera::refreshTargetOffset()
{
    // With the camera 450 towards -X of the target, the facing is (0, 1, 0) and the offset (-1, 0,
    // 0), the way back to the camera. Other objects get no offset.
    if (Character* c = dynamic_cast<Character*>(m_target))
        c->setCameraOffset(kFollowUp.crossProduct(getFacing()));
}

void FollowCamera::init(LevelObject* target, int parameter)
{
    m_target = target;
    if (target)
    {
        const vector3df at = target->GetPosition();
        m_lookAt = at;
        m_groundHeight = referenceHeight(target);
        // The ground under the target, through a probe on its triangle; a
        // target without probes keeps its own height.
        const PhysicAttributes* own = target->getPhysicAttributes();
        const PhysicInfo* probe = own ? own->GetPhysicInfo(0) : nullptr;
        if (probe)
        {
            m_physics->SetPhysicInfo(*probe, 0);
            const float h = m_physics->GetHeight(at, 0, false);
            if (h != PhysicAttributes::NoHeight)
                m_groundHeight = h;
        }
        m_lookAt.Z = m_groundHeight + LookAtHeight;
        const vector3df front = target->GetFront();
        if (parameter == 0)
            m_position = at - front * static_cast<float>(Distance);
        else if (parameter == 1)
            m_position = at + front * static_cast<float>(Distance);
        // From the ground, not from the target's position: a character
        // the load has just placed has no clip yet and stands 90 lower
        // than once posed, which left the camera low at his chest for the
        // rest of the stay.
        m_position.Z = m_groundHeight + HeightOverGround;
        // Must follow the placing above: the offset is worked out from m_position.
        refreshTargetOffset();
    }
    m_refreshOffset = false;
    m_physics->SetIsOnGround(0, false);
}

vector3df FollowCamera::getFacing() const
{
    if (!m_target)
        return vector3df(0, 0, 0);
    const vector3df d = m_target->GetPosition() - m_position;
    return normalised(vector3df(-d.Y, d.X, 0));
}

void FollowCamera::update(float)
{
    if (!m_target)
        return;
    const vector3df at = m_target->GetPosition();
    const float z0 = m_position.Z;
    const float g0 = m_groundHeight;
    // Levelled with the target so that n measures the horizontal distance alone; the height is put
    // back below.
    m_position.Z = at.Z;
    const int n = static_cast<int>((at - m_position).getLengthSQ());
    if (n == DistanceSq)
    {
        // Standing exactly on the circle: the frame is refreshed once the
        // camera moves off it.
        m_refreshOffset = true;
    }
    else
    {
        if (m_refreshOffset)
        {
            refreshTargetOffset();
            m_refreshOffset = false;
        }
        if (const Character* c = dynamic_cast<Character*>(m_target))
            m_position = at + c->getCameraOffset() * static_cast<float>(Distance);
    }
    m_groundHeight = referenceHeight(m_target);
    // Keeps the camera's height over the reference: at 340 over 100, a rise of the reference to
    // 130 gives 370.
    m_position.Z = z0 - g0 + m_groundHeight;
    m_lookAt = at;
    m_lookAt.Z = m_groundHeight + LookAtHeight;
}

void FollowCamera::updateAngles(int dx, int dy)
{
    // A dx of 48 gives 48 / 480 x 100 x 0.6 = 6, which updatePosition() turns into 6 / 30 = 0.2
    // radians.
    m_yawSpeed = (static_cast<float>(dx) / kTouchLookHeight) * 100.0f * 600.0f / 1000.0f;
    m_pitchSpeed = (static_cast<float>(dy) / kTouchLookWidth) * 100.0f * -600.0f / 1000.0f;
}

void FollowCamera::updatePosition(float, const vector3df& target, float distance, vector3df& up,
                                  vector3df& side, float maxAngle, float minAngle)
{
    vector3df d = normalised(m_position - target);
    float cosine = d.dotProduct(up);
    // A rounding step past ±1 would make the angle NaN.
    cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    const float angle = std::acos(cosine) * kCameraRadToDeg;
    const float pitch = kTouchLookFrameSeconds * m_pitchSpeed;
    const float newAngle = angle + pitch * kCameraRadToDeg;
    // The angle is taken from up, 0 being overhead. At 105 with a maxAngle of 100, a positive
    // pitch is refused but a negative one passes, so the camera can come back into range. This
    // needs a side axis about which a positive pitch widens the angle.
    if ((newAngle >= minAngle || pitch > 0) && (newAngle <= maxAngle || pitch < 0))
    {
        d = rotate(d, side, pitch);
        m_position = target + d * distance;
        m_pitchSpeed = 0;
    }
    d = rotate(normalised(m_position - target), up, kTouchLookFrameSeconds * m_yawSpeed);
    m_position = target + d * distance;
    m_yawSpeed = 0;
}

void FollowCamera::goBehind(LevelObject* object)
{
    if (!object || !m_target)
        return;
    const vector3df at = m_target->GetPosition();
    m_lookAt = at;
    m_lookAt.Z = at.Z + LookAtHeight;
    // With the target at the origin and object at (100, 0, 0), the camera lands at (-450, 0, 150).
    const vector3df dir = normalised(object->GetPosition() - at);
    m_position = at - dir * static_cast<float>(Distance);
    m_position.Z = at.Z + StartHeight;
}

// The base of the game's camera kinds: a viewpoint (a position and a point
// looked at) that a kind places around the object it serves. The camera
// manager copies the current kind's viewpoint into the engine camera and
// blends between kinds. Kinds are deleted through their own type.
#pragma once

#include "core/vector3d.h"

namespace duz
{
namespace video
{
class IVideoDriver;
}
} // namespace duz

class LevelObject;

class Camera
{
public:
    Camera() = default;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    //! The kind becomes current with target (parameter: the kind's own).
    virtual void init(LevelObject* target, int parameter) = 0;
    //! A frame in control; seconds of frame time.
    virtual void update(float seconds) = 0;
    //! Every frame in control, before update; nothing here.
    virtual void enter() {}
    //! Another kind takes over; nothing here.
    virtual void exit() {}
    virtual void debug(duz::video::IVideoDriver* driver) = 0;

    void setPosition(const duz::core::vector3df& position) { m_position = position; }
    void setLookAt(const duz::core::vector3df& lookAt) { m_lookAt = lookAt; }
    const duz::core::vector3df& getPosition() const { return m_position; }
    const duz::core::vector3df& getLookAt() const { return m_lookAt; }

    //! v turned by radians about the unit axis, the one rotation every
    //! camera uses: q = (axis sin(a/2), cos(a/2)), normalised unless
    //! normalise is false or its squared length is exactly 1, then
    //! v - 2w (q x v) + 2 q x (q x v). Looking down the axis a positive
    //! angle turns clockwise: (1, 0, 0) by +90 degrees about z is (0, -1, 0).
    static duz::core::vector3df rotate(const duz::core::vector3df& v, const duz::core::vector3df& axis, float radians,
                                       bool normalise = true);
    //! v normalised, left as it is when of length 0.
    static duz::core::vector3df normalised(duz::core::vector3df v);

protected:
    ~Camera() = default;

    duz::core::vector3df m_position;
    duz::core::vector3df m_lookAt;
};

//! Degrees to radians and back, as the cameras convert them.
const float kCameraDegToRad = 0.017453292f;
const float kCameraRadToDeg = 57.295776f;

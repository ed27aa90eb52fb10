// An orbit camera turned by explicit angle speeds; kept for tools and
// debugging, the game itself does not make one.
#pragma once

#include "Interface/Camera.h"

class FreeLookCamera final : public Camera
{
public:
    FreeLookCamera() = default;
    ~FreeLookCamera() = default;

    void init(LevelObject*, int) override {}
    void update(float) override {}
    void debug(duz::video::IVideoDriver*) override {}

    //! Also stops both turns.
    void setPosition(const duz::core::vector3df& position);
    //! Pitch rate = sign × (delta / W × 100) × factor (replaces).
    void updateVerticalAngle(int delta, int sign, float factor);
    //! Yaw rate += sign × (delta / H × 100) × factor (accumulates).
    void updateHorizontalAngle(int delta, int sign, float factor);
    //! As the follow camera's, but a pitch that would leave
    //! [minAngle, maxAngle] is never applied.
    void updatePosition(float seconds, const duz::core::vector3df& target, float distance, duz::core::vector3df& up,
                        duz::core::vector3df& side, float maxAngle, float minAngle);

    float getHorizontalSpeed() const { return m_horizontalSpeed; }
    float getVerticalSpeed() const { return m_verticalSpeed; }

private:
    float m_horizontalSpeed = 0;
    float m_verticalSpeed = 0;
};

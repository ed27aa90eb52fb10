// The first-person camera of the sniper rifle and the photo camera: at the
// player's head, looking along the player's facing tilted by a vertical
// angle. It reads the touch screen itself: one finger turns the player and
// tilts the view (less the narrower the view), two fingers pinch the field
// of view between 6 and 50 degrees. A gesture acts from the second frame
// of a steady touch count.
#pragma once

#include "Interface/Camera.h"

#include <vector>

class FPSCamera final : public Camera
{
public:
    enum
    {
        HeadHeight = 75,
        LookDistance = 300,
        MinZoom = 6,
        MaxZoom = 50
    };
    //! The tilt stops once past these (degrees).
    static const float kMaxVerticalAngle;
    static const float kMinVerticalAngle;

    FPSCamera();
    ~FPSCamera() = default;

    //! target: the player's character.
    void init(LevelObject* target, int parameter) override;
    void update(float seconds) override;
    //! Once a stay: the player's target cleared, the player hidden, the
    //! tilt levelled.
    void enter() override;
    //! The player shown again, the view back to 50 degrees.
    void exit() override;
    void debug(duz::video::IVideoDriver*) override {}

    //! The field of view for 6-50 degrees; other values nothing.
    void zoom(int degrees);
    void Set_m_zoom(int degrees) { m_zoom = static_cast<float>(degrees); }
    //! Moves the tilt while it is short of the limit it moves towards.
    void incVerticalAngle(float degrees);
    //! Reads every touch of the touch screen (not only free ones).
    void updateTouchInputs();
    //! One finger at p: turns the player and tilts.
    void scroll(const std::vector<duz::core::vector3df>& points);
    //! Two fingers: the change of their distance moves the zoom.
    void zoom(const std::vector<duz::core::vector3df>& points);

    float getVerticalAngle() const { return m_verticalAngle; }
    float getZoom() const { return m_zoom; }
    int getTouchCount() const { return m_touchCount; }
    int getPinchDistance() const { return m_pinchDistance; }
    bool hasEntered() const { return m_entered; }
    LevelObject* getTarget() const { return m_target; }

private:
    void place();

    LevelObject* m_target = nullptr;
    float m_verticalAngle = 0;
    int m_touchCount = 0;
    int m_pinchDistance = 0;
    int m_lastTouchX = 0;
    int m_lastTouchY = 0;
    float m_zoom = 50;
    float m_zoomSpeed = 0.1f;
    bool m_entered = false;
};

// The chase camera of the player's vehicle: it looks at a point ahead of
// the nose, pulls back as the vehicle speeds up and comes in as it slows
// (between the vehicle's own minimum and maximum camera distances), and
// turns back behind the vehicle after every turn, spin or reverse, within
// about a second. It keeps the height over the vehicle it had.
#pragma once

#include "Interface/Camera.h"

class Vehicle;

class VehicleCamera final : public Camera
{
public:
    //! Each second the angle between the camera and the vehicle's rear
    //! shrinks by the factor e^-ReturnRate (to 5% in a second).
    static constexpr float ReturnRate = 3.0f;
    //! Seconds of driving a look round by touch holds the camera for.
    static constexpr float LookHoldSeconds = 1.0f;

    //! What a frame reads of the vehicle: its pose, motion and its five
    //! camera parameters.
    struct View
    {
        duz::core::vector3df position;
        duz::core::vector3df front;
        duz::core::vector3df right;
        //! km/h.
        float speed = 0;
        //! 0 standing, 1 forwards, 2 sideways, 3 backwards.
        int travel = 0;
        int minDistance = 0;
        int maxDistance = 0;
        int height = 0;
        int lookAtHeight = 0;
        int lookAhead = 0;
    };
    //! The vehicle's view now.
    static View viewOf(const Vehicle& vehicle);

    explicit VehicleCamera(LevelObject* vehicle) { init(vehicle, 0); }
    ~VehicleCamera() = default;

    //! Straight behind the vehicle at its maximum distance; the parameter
    //! plays no part. A vehicle without a scene node leaves the viewpoint.
    void init(LevelObject* vehicle, int parameter) override;
    void update(float seconds) override;
    //! Once a stay: the vehicle's radio starts.
    void enter() override;
    void debug(duz::video::IVideoDriver*) override {}

    //! The maximum distance to the vehicle's right (false) or left (true).
    void goToSide(bool side);
    //! As the follow camera's, into the turn rates.
    void updateAngles(int dx, int dy);
    //! Only the turn about up over seconds; the rate is zeroed. A turn
    //! holds the camera there until the vehicle has driven LookHoldSeconds.
    void updatePosition(float seconds, const duz::core::vector3df& target, float distance, duz::core::vector3df& up,
                        duz::core::vector3df& side, float maxAngle, float minAngle);
    //! The horizontal left of the line camera to vehicle (zero without).
    duz::core::vector3df getFacing() const;

    //! The work of init, update and goToSide on a given view.
    void place(const View& v);
    void follow(float seconds, const View& v);
    void goToSide(bool side, const View& v);
    //! The horizontal direction back (from the vehicle to the camera)
    //! turned towards the rear of a vehicle facing front over seconds.
    static duz::core::vector3df turnBehind(const duz::core::vector3df& back, const duz::core::vector3df& front,
                                           float seconds);

    Vehicle* getVehicle() const { return m_vehicle; }
    float getDistance() const { return m_distance; }
    void setDistance(float distance) { m_distance = distance; }
    float getLastSpeed() const { return m_lastSpeed; }
    void setLastSpeed(float speed) { m_lastSpeed = speed; }
    const duz::core::vector3df& getPositionOffset() const { return m_positionOffset; }
    float getYawSpeed() const { return m_yawSpeed; }
    bool hasEntered() const { return m_entered; }

private:
    Vehicle* m_vehicle = nullptr;
    float m_distance = 0;
    float m_lastSpeed = 0;
    duz::core::vector3df m_lookOffset;
    duz::core::vector3df m_positionOffset;
    float m_groundHeight = 0;
    float m_yawSpeed = 0;
    float m_pitchSpeed = 0;
    bool m_entered = false;
    //! Driving seconds left before the camera returns from a look round.
    float m_lookHold = 0;
};

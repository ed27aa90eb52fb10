// The on-foot camera: 450 units from the player on the horizontal plane,
// along the movement frame the player keeps (its camera offset), at a
// steady height over the player's reference height (position less the
// animation root's height, so walk cycles do not bob it), looking at a
// point 180 units above it. Touch look turns it about the player between
// two elevation angles.
#pragma once

#include "Interface/Camera.h"

class Character;
class PhysicAttributes;

class FollowCamera final : public Camera
{
public:
    enum
    {
        Distance = 450,
        //! n == Distance² holds the camera still for the frame.
        DistanceSq = 202500,
        LookAtHeight = 180,
        StartHeight = 150,
        //! Where init puts the camera over the ground the target stands on:
        //! StartHeight over a standing character's root, which the clips
        //! hold 90 over his feet.
        HeightOverGround = 240
    };

    //! One ground probe without a body; init(target, 0).
    explicit FollowCamera(Character* target);
    ~FollowCamera();

    //! Parameter 0 behind the target, 1 in front of it, others keep the
    //! position; HeightOverGround over the ground under it, whatever clip
    //! (or none yet) poses the target.
    void init(LevelObject* target, int parameter) override;
    void update(float seconds) override;
    void debug(duz::video::IVideoDriver*) override {}

    //! Behind the target, facing object (null: nothing).
    void goBehind(LevelObject* object);
    //! Touch look: pixel displacement into turn rates (each call replaces).
    void updateAngles(int dx, int dy);
    //! Applies and zeroes the turn rates over seconds about targetPosition;
    //! the pitch only while the elevation stays in [minAngle, maxAngle] or
    //! moves back into it.
    void updatePosition(float seconds, const duz::core::vector3df& targetPosition, float distance,
                        duz::core::vector3df& up, duz::core::vector3df& side, float maxAngle, float minAngle);
    //! The horizontal left of the line camera to target, unit length (zero
    //! without a target); up x facing points from the target to the camera.
    duz::core::vector3df getFacing() const;

    LevelObject* getTarget() const { return m_target; }
    bool isOffsetRefreshPending() const { return m_refreshOffset; }
    float getGroundHeight() const { return m_groundHeight; }
    float getYawSpeed() const { return m_yawSpeed; }
    float getPitchSpeed() const { return m_pitchSpeed; }

    //! Position z less the animation root's height for a character; the
    //! position z for any other object.
    static float referenceHeight(LevelObject* object);
    //! The target receives up x facing as its movement frame.
    void refreshTargetOffset();

private:
    LevelObject* m_target = nullptr;
    bool m_refreshOffset = false;
    PhysicAttributes* m_physics = nullptr;
    float m_groundHeight = 0;
    float m_yawSpeed = 0;
    float m_pitchSpeed = 0;
};

//! The phone's portrait screen, which touch-look rates are scaled by on
//! every device: W the shorter side, H the longer.
const float kTouchLookWidth = 320.0f;
const float kTouchLookHeight = 480.0f;
//! The frame time the touch-look rates were made for (the phone's 30
//! frames a second): a drag's pixels since the last frame turn the camera
//! by rate x this, whatever the frame rate. Scaled by the frame's own time,
//! the same drag turned it a few degrees at a thousand frames a second.
const float kTouchLookFrameSeconds = 1.0f / 30.0f;

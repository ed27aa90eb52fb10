// Every car and truck of the city: parked cars, traffic, police cars, race
// opponents, scripted cars and the car the player drives. A world object
// built from a vehicle record and shown through a car scene made by the
// car factory, either its own or borrowed from its metatype's scene pool.
//
// It drives as three bodies of the physics plane: a chassis, a front axle
// steered by placing it, and a rear axle that takes the drive force. Its
// heights are its own: five ground probes (the chassis and each wheel), one
// vertical position and speed per wheel and a spring per wheel pose the
// car, tilt its body and place the wheels and the shadow. The frame runs
// Update (inputs, engine force, gears), then per fixed 1/60 s step
// UpdatePhysic, the world step and stepPhysic, then step.
//
// The nose points along the chassis's local -y, the left along +x; the
// heading in degrees is -(chassis angle) x 57.295776. Wheels are numbered
// front-left, front-right, back-left, back-right; the spring records run
// front-left, front-right, back-right, back-left.
#pragma once

#include "World/LevelObject.h"

#include "core/aabbox3d.h"
#include "core/vector3d.h"

#include <cstdint>

namespace duz
{
namespace scene
{
class ISceneNode;
class ISceneNodeAnimator;
class ITimelineController;
} // namespace scene
namespace video
{
class ITexture;
class IVideoDriver;
} // namespace video
namespace collada
{
class CSceneNodeAnimator;
}
} // namespace duz

namespace phys
{
class Body;
class Joint;
class RevoluteJoint;
} // namespace phys

namespace Structs
{
struct Vehicle;
}

class Character;
class CarSounds;
class PlayerTest;
class Path;
class CCarMorphingMesh;
class Trail;
struct Box2DUserInfo;
struct CarSoundParameters;
struct CarSoundSettings;

//! The face a map marker reads.
class IMapTrackable
{
public:
    virtual ~IMapTrackable() = default;
    virtual int getMarkerType() = 0;
};

class Vehicle : public LevelObject, public IMapTrackable
{
public:
    //! The state flags word.
    enum
    {
        VF_ACCELERATE = 0x1,
        VF_BRAKE = 0x2,
        VF_STEER = 0x4,
        VF_REVERSE = 0x8,
        VF_PLAYER_DRIVING = 0x10,
        VF_NO_DRIVE = 0x20,
        VF_NO_REVERSE = 0x40,
        VF_AI_FREEZE = 0x80,
        VF_AI_WAIT = 0x100,
        VF_AI_FLEE = 0x200,
        VF_AI_DRIVE_TO = 0x400,
        VF_AI_DRIVEN = 0x800,
        VF_AI_CHASE = 0x1000,
        VF_AI_DETECTION = 0x2000,
        VF_AI_DETECTED = 0x4000,
        VF_PHOTOGRAPHED = 0x8000,
        VF_RENTED = 0x10000,
        VF_RECENT_COLLISION = 0x20000,
        VF_AI_TARGET_STOPPED = 0x40000,
        VF_AI_REVERSING = 0x80000,
        VF_AI_AIM_BESIDE = 0x100000,
        VF_AI_AIM_AHEAD = 0x200000,
        VF_AI_FOLLOW = 0x400000,
        VF_RADIO_MAY_START = 0x800000,
        VF_OWN_STATION_PLAYED = 0x1000000,
        VF_TAGGED_FOR_KILL = 0x2000000,
        VF_LOOP_PATH = 0x4000000,
        VF_SIREN = 0x8000000,
        VF_CHASE_PLAYER_VEHICLE = 0x10000000
    };
    //! Motion states.
    enum
    {
        MOTION_NONE = 0,
        MOTION_FORWARD = 1,
        MOTION_SIDEWAYS = 2,
        MOTION_BACKWARD = 3
    };
    enum
    {
        //! Words of a pooled car scene's per-instance data.
        SCENE_DATA_WORDS = 19,
        WHEEL_FRONT_LEFT = 0,
        WHEEL_FRONT_RIGHT = 1,
        WHEEL_BACK_LEFT = 2,
        WHEEL_BACK_RIGHT = 3
    };

    //! The colours every car's scene is given (ARGB words): it glows this
    //! grey of its own, and its highlights are near white.
    static constexpr std::uint32_t SCENE_EMISSIVE = 0xff666666u;
    static constexpr std::uint32_t SCENE_SPECULAR = 0xffe5e5e5u;

    explicit Vehicle(int recordType = 3);
    ~Vehicle() override;
    Vehicle* asVehicle() override { return this; }

    // ---- virtual operations ----
    duz::scene::ISceneNode* grabSceneNode(int dataWords, void*** data) override;
    void dropSceneNode() override;
    void setupSceneNode(int pool, duz::scene::ISceneNode* node, int dataWords, void** data) override;
    void WarmUp() override;
    void OnSpawn() override;
    void OnDespawn() override;
    void setSpawnType(int type) override { m_spawnType = type; }
    int getSpawnType() override { return m_spawnType; }
    void SetPosition(const duz::core::vector3df& position) override;
    using LevelObject::SetRotation;
    void SetRotation(const duz::core::quaternion& rotation) override;
    int getMaxHealth() const override { return m_maxHealth; }
    int getHealth() const override { return m_health; }
    bool isDead() override { return m_health < 1; }
    //! km/h.
    float GetSpeed() const override { return m_speed * 3.6f; }
    duz::scene::ISceneNode* getSkinMesh() override { return m_skinNode; }
    void photographed() override { m_state |= VF_PHOTOGRAPHED; }
    void clearPhotographed() override { m_state &= ~static_cast<std::uint32_t>(VF_PHOTOGRAPHED); }
    bool isPhotographed() const override { return (m_state & VF_PHOTOGRAPHED) != 0; }
    void Update(int ms) override;
    void Stop() override;
    void enable() override;
    void disable() override;
    void init() override;
    void clean() override;
    //! Clears every reference that other objects hold to this vehicle.
    virtual void cleanTargets();
    int getMarkerType() override { return -1; }

    void applyDamage(int amount, LevelObject* by, bool) override;
    void shooted(int amount, LevelObject* by) override;

    // ---- damage, explosion, repair ----
    //! A new contact of the chassis: impact is the contact's normal velocity
    //! (units per second), kind the other object's kind, -1 for a bare shape.
    void collision(const duz::core::vector3df& impact, int kind);
    void explode();
    void repair();
    //! The driver's drive-by: a ready gun fires at the lock-on target (or
    //! the best one at hand) from the roof, a launcher fires its rocket.
    void shoot();
    //! The end of the explosion clip: burnt, immobilised, wheels hidden.
    void postExplosion();
    //! A new explosion animator from file (the default factory); its
    //! timeline is kept.
    void loadExplosion(const char* file);
    //! Back-face culling on the car body node.
    void enableBackfaceCulling(bool on);
    void showWheels();
    void hideWheels();
    void stopSiren();
    void playHorn();
    bool hasPlayedHorn() const { return m_hornPlayed; }
    bool isExploding() const { return m_exploding; }
    float getImpactSpeed() const { return m_impactSpeed; }
    bool hasRanOver() const { return m_ranOver; }
    void clearRanOver() { m_ranOver = false; }
    int getBurnTimer() const { return m_burnTimer; }
    //! A rocket that hits the car alive sets it (the contact rules).
    void setBurnTimer(int ms) { m_burnTimer = ms; }
    bool isDamageTextureApplied() const { return m_damageTextureApplied; }
    //! Morph weight 3 (the front: a head-on hit reports its impact along the
    //! car's front) or 5 (the rear) of the body; 0 without a morph.
    float getCrush(int target) const;
    //! The impact sound chosen by the last collision and the last horn
    //! sound, -1 before any.
    int getLastImpactSound() const { return m_lastImpactSound; }
    int getLastHornSound() const { return m_lastHornSound; }
    static const int s_smallImpactSounds[3];
    static const int s_mediumImpactSounds[3];
    static const int s_hardImpactSounds[3];

    // ---- AI driving ----
    //! The conditions an AI car reports through EvNPCVehicle.
    enum
    {
        AI_ARRIVED = 1,
        AI_WAIT_OVER = 5,
        AI_TARGET_SPOTTED = 18,
        AI_TARGET_LOST = 19,
        AI_STOPPED = 23,
        AI_TARGET_CAUGHT = 24,
        AI_TARGET_RELEASED = 25
    };
    void driveToLocation(const duz::core::vector3df& p, bool stop);
    void flee(const duz::core::vector3df& p);
    void wait(int seconds);
    void freeze();
    void setPathToFollow(const Path* path);
    const Path* getPathToFollow() const { return m_path; }
    void setCurrentWaypoint(int i) { m_currentWaypoint = i; }
    int getCurrentWaypoint() const { return m_currentWaypoint; }
    void loopPathToFollow(bool on);
    bool isLoopingOnPathToFollow() const { return (m_state & VF_LOOP_PATH) != 0; }
    //! The starting speed and lane of a spawned or scripted car, from the
    //! lane byte of the road under it.
    void setSpeed();
    //! A detected target is lost (code 19).
    void cleanupTargetDetection();
    //! Siren off, detection ended, chase and detection bits cleared, no target.
    void clearOnAlert();
    //! Whether the straight way to the destination is clear; sets the point
    //! steered at (the destination, or a free point beside what blocks).
    bool CheckDestination();
    //! The driving mode, destination and target turned into this frame's
    //! inputs; AI-driven cars only.
    void _processAIFlags();
    void _notifyTargeted(bool targeted, Character* by);
    Character* getTargetingCharacter() const { return m_targetingCharacter; }
    void setTarget(LevelObject* target) { m_aiTarget = target; }
    LevelObject* getTarget() const { return m_aiTarget; }
    const duz::core::vector3df& getDestination() const { return m_aiDestination; }
    const duz::core::vector3df& getReachablePoint() const { return m_reachablePoint; }
    bool isReachable() const { return m_reachable; }
    bool getStopAtDestination() const { return m_stopAtDestination; }
    int getAITimer() const { return m_aiTimer; }
    int getWaitTime() const { return m_waitTime; }
    float getCruiseSpeed() const { return m_cruiseSpeed; }
    //! The forward sensor box's contacts: the contact listener counts them.
    int getSensorContacts() const { return m_sensorContacts; }
    void sensorContactBegins() { ++m_sensorContacts; }
    void sensorContactEnds()
    {
        if (m_sensorContacts > 0)
            --m_sensorContacts;
    }
    int getSirenChannel() const { return m_sirenChannel; }
    //! The car's front at its last wall contact.
    const duz::core::vector3df& getWallHeading() const { return m_wallHeading; }

    // ---- record and scene ----
    void Load(const Structs::Vehicle& record);
    duz::scene::ISceneNode* getMesh() const { return m_sceneNode; }

    // ---- driving inputs (this frame) ----
    void accelerate(float amount);
    void brake(float amount);
    void turn(bool direction, float amount);
    //! Inputs the driving controls keep set (-1 .. 1).
    void setHeldThrottle(float v) { m_heldThrottle = v; }
    void setHeldSteering(float v) { m_heldSteering = v; }
    void setTiltSteering(float v) { m_tiltSteering = v; }
    float getHeldThrottle() const { return m_heldThrottle; }
    float getHeldSteering() const { return m_heldSteering; }
    float getTiltSteering() const { return m_tiltSteering; }

    // ---- driver and player ----
    void startDriving();
    void stopDriving();
    void setDriver(Character* driver);
    //! A new character of the driver's metatype and voice spawned into the
    //! driver's seat.
    void resetDriver();
    //! The driver the player is about to meet: an unnamed AI car gets one
    //! when it has none; the driver is seated and shown.
    void initializeDriver();
    Character* getDriver() const { return m_driver; }
    //! The vehicle camera took the car: its radio plays (its own station
    //! the first time, then the one playing when the player last got out).
    void onCameraEnter();
    int getSavedRadioStation() const { return m_savedRadioStation; }
    void rent(bool on);
    void tagForKill(bool on);
    void setHasBeenStolen() { m_stolen = true; }
    bool getHasBeenStolen() const { return m_stolen; }
    int getUniqueId() const { return m_nameTextId - 12335; }
    //! The motion state computed now.
    int getVelDirec() const;
    const char* getEnterAnim() const { return m_enterAnim; }
    const char* getExitAnim() const { return m_exitAnim; }
    const char* getCloseDoorAnim() const { return m_closeDoorAnim; }
    bool isLowVehicle() const;
    bool isHiVehicle() const;
    //! The box of the first mesh node down the first-child chain.
    static duz::core::aabbox3df GetMeshBoundingBox(const duz::scene::ISceneNode* node);

    // ---- physics ----
    void CreateBody();
    void CreateWheels(Box2DUserInfo* info);
    void UpdatePhysic(float dt);
    void stepPhysic();
    void step();
    void immobilize();
    void mobilize();
    void ResetBodyPosition();
    void resetPreviousPos();
    //! The chassis box's corners (front-right, front-left, back-left,
    //! back-right), pushed out by margin; nothing when disabled.
    void getCollisionRect(duz::core::vector3df* corners, float margin);

    // Kept from the driving model's first form; nothing calls them.
    //! Removes the fraction k of the body's velocity along its local x.
    void _adjustTraction(phys::Body* body, float k);
    //! 0 below 15 x grip, 0.6 x the steering amount from 35 x grip, linear
    //! between.
    float _calculatePercentSkid(float speed) const;
    void _shiftWeight() {}
    //! Saves the axle shapes' filter and clears their masks.
    void removeWheelCollisions();
    //! Puts the saved filter on the chassis shapes.
    void resetCollisions();
    //! The axles and their joints destroyed.
    void DestroyWheels();
    //! Angles and the yaw frame cleared, the last position reset.
    void resetVehicle();
    float _pitch() const { return m_pitch; }
    void _setPitch(float degrees) { m_pitch = degrees; }
    float _roll() const { return m_roll; }
    void _setRoll(float degrees) { m_roll = degrees; }
    float _yaw() const { return m_heading; }
    //! The collision rectangle (margin 50) at the car's height + 50, white.
    void debug(duz::video::IVideoDriver* driver);

    // ---- state read by the other parts and the tests ----
    std::uint32_t getState() const { return m_state; }
    void setState(std::uint32_t state) { m_state = state; }
    //! The record's kind, which the AI manager picks a controller by: -1
    //! none, 0 traffic, 3 police, 6 parked or scripted.
    int getKindOfVehicle() const { return m_kind; }
    void setKindOfVehicle(int kind) { m_kind = kind; }
    int getGear() const { return m_gear; }
    void setGear(int gear) { m_gear = gear; }
    int getGearProfile() const { return m_gearProfile; }
    float getEngineForce() const { return m_engineForce; }
    bool isIdle() const { return m_idle; }
    float getSkid() const { return m_skid; }
    void setSkid(float s) { m_skid = s; }
    float getTopSpeed() const { return m_topSpeed; }
    float getTopSpeedKmh() const { return m_topSpeedKmh; }
    float getSpeedUnits() const { return m_speed; }
    int getMotionState() const { return m_motion; }
    bool isImmobilized() const { return m_immobilized; }
    bool isBurnt() const { return m_burnt; }
    void setBurnt(bool b) { m_burnt = b; }
    bool isDestroyed() const { return m_destroyed; }
    bool isRollingOut() const { return m_rollOut; }
    void setRollingOut(bool on) { m_rollOut = on; }
    void setHealth(int h) { m_health = h; }
    void setCruiseSpeed(float s) { m_cruiseSpeed = s; }
    float getSteeringAmount() const { return m_steerAmount; }
    bool getSteeringDirection() const { return m_steerDirection != 0; }
    float getThrottle() const { return m_throttle; }
    float getBrakeAmount() const { return m_brakeAmount; }
    int getFadeTimer() const { return m_fadeTimer; }
    bool isWheelOnGround(int i) const { return m_wheelOnGround[i]; }
    bool isAirborne() const { return m_airborne; }
    //! Puts the flag as it is, without the wheels' contacts (test fixtures).
    void forceAirborne(bool on) { m_airborne = on; }
    //! The same for a wheel's contact, the speed (units per second) and the
    //! run-over flag (test fixtures).
    void forceWheelOnGround(int i, bool on) { m_wheelOnGround[i] = on; }
    void forceSpeedUnits(float speed) { m_speed = speed; }
    void forceRanOver() { m_ranOver = true; }
    int getSettleTimer() const { return static_cast<int>(m_settleTimer); }
    float getWheelVerticalSpeed(int i) const { return m_wheelSpeed[i]; }
    void setWheelVerticalSpeed(int i, float v) { m_wheelSpeed[i] = v; }
    float getWheelOffset(int i) const { return m_wheelOffset[i]; }
    void setPreviousWheelOffset(int i, float v) { m_prevWheelOffset[i] = v; }
    const duz::core::vector3df& getWheelPosition(int i) const { return m_wheelPos[i]; }
    void setWheelPosition(int i, const duz::core::vector3df& p) { m_wheelPos[i] = p; }
    const duz::core::vector3df& getWheelLocalPosition(int i) const { return m_wheelLocal[i]; }
    float getWheelGroundHeight(int i) const { return m_wheelGround[i]; }
    //! A body lying under wheel i lifts its ground (the car rolls over it).
    void setWheelGroundHeight(int i, float h) { m_wheelGround[i] = h; }
    float getBodyPitch() const { return m_bodyPitch; }
    float getBodyRoll() const { return m_bodyRoll; }
    //! Spring record k: 0 mass, 1 compression, 2 speed.
    float getSpring(int k, int field) const { return m_springs[3 * k + field]; }
    void setSpring(int k, int field, float v) { m_springs[3 * k + field] = v; }
    int getDriverMetatype() const { return m_driverMetatype; }
    int getDriverVoice() const { return m_driverVoice; }
    int getEngineSound() const { return m_engineSound; }
    int getIdleRpm() const { return m_idleRpm; }
    int getRpmRange() const { return m_rpmRange; }
    int getRedLine() const { return m_redLine; }
    CarSounds* getCarSounds() const { return m_carSounds; }
    CarSoundParameters* getCarSoundParameters() const { return m_carSoundParams; }

    phys::Body* getChassis() const { return m_chassis; }
    phys::Body* getFrontAxle() const { return m_frontAxle; }
    phys::Body* getRearAxle() const { return m_rearAxle; }
    phys::RevoluteJoint* getSteeringJoint() const { return m_steeringJoint; }

    // Record values.
    float getEnginePower() const { return m_enginePower; }
    float getReversePower() const { return m_reversePower; }
    float getBrakePower() const { return m_brakePower; }
    std::uint32_t getMass() const { return m_mass; }
    float getWeight() const { return m_weight; }
    float getGrip() const { return m_grip; }
    float getMaxSteeringAngle() const { return m_maxSteeringAngle; }
    float getRollingDrag() const { return m_rollingDrag; }
    int getRepairPrice() const { return m_repairPrice; }
    std::uint32_t getSensorWidth() const { return m_sensorWidth; }
    std::uint32_t getSensorDistance() const { return m_sensorDistance; }
    float getSpringStiffness() const { return m_springStiffness; }
    float getSpringDamping() const { return m_springDamping; }
    float getMaxExtension() const { return m_maxExtension; }
    float getMaxCompression() const { return m_maxCompression; }
    std::uint32_t getWheelWidth() const { return m_wheelWidth; }
    std::uint32_t getWheelRadius() const { return m_wheelRadius; }
    float getSteeringSpeedFactor() const { return m_steeringSpeedFactor; }
    float getSteeringFactor() const { return m_steeringFactor; }
    int getRadioStation() const { return m_radioStation; }
    float getDoorAnimSpeed() const { return m_doorAnimSpeed; }
    float getEnterAnimSpeed() const { return m_enterAnimSpeed; }
    int getEntryRange() const { return m_entryRange; }
    const char* getLeftDoorAnimFile() const { return m_leftDoorFile; }
    const char* getRightDoorAnimFile() const { return m_rightDoorFile; }
    float getDamageFactor() const { return m_damageFactor; }
    int getNameTextId() const { return m_nameTextId; }
    //! The name shown when the player gets in (-1: none).
    void setNameTextId(int textId) { m_nameTextId = textId; }
    int getCameraMinDistance() const { return m_cameraMinDistance; }
    int getCameraDistance() const { return m_cameraDistance; }
    int getCameraHeight() const { return m_cameraHeight; }
    int getCameraTargetHeight() const { return m_cameraTargetHeight; }
    int getCameraTargetDistance() const { return m_cameraTargetDistance; }
    //! The five camera parameters by index (0 minimum distance, 1 maximum
    //! distance, 2 height, 3 look-at height, 4 look-ahead), tuned by the
    //! driving keyboard; 0 and nothing for another index.
    int getCameraParameter(int which) const
    {
        const int values[5] = {m_cameraMinDistance, m_cameraDistance, m_cameraHeight, m_cameraTargetHeight,
                               m_cameraTargetDistance};
        return which >= 0 && which < 5 ? values[which] : 0;
    }
    void setCameraParameter(int which, int value)
    {
        int* fields[5] = {&m_cameraMinDistance, &m_cameraDistance, &m_cameraHeight, &m_cameraTargetHeight,
                          &m_cameraTargetDistance};
        if (which >= 0 && which < 5)
            *fields[which] = value;
    }

    // Scene parts.
    CCarMorphingMesh* getMorphingMesh() const { return m_morph; }
    duz::scene::ISceneNode* getDoorDummy(int right) const { return m_doorDummy[right ? 1 : 0]; }
    duz::collada::CSceneNodeAnimator* getDoorAnimator(int right) const { return m_doorAnimator[right ? 1 : 0]; }
    duz::scene::ISceneNode* getInteriorNode() const { return m_interior; }
    duz::scene::ISceneNode* getShadowNode() const { return m_shadow; }
    duz::scene::ISceneNode* getWheelNode(int i) const { return m_wheelNode[i]; }
    duz::scene::ISceneNode* getCarBodyNode() const { return m_bodyNode; }
    duz::scene::ISceneNode* getDamageTextureNode() const { return m_damageTextureNode; }
    duz::video::ITexture* getBodyTexture() const { return m_bodyTexture; }
    duz::video::ITexture* getDamageTexture() const { return m_damageTexture; }
    duz::scene::ISceneNode* getSmokeDummy() const { return m_smokeDummy; }
    duz::scene::ISceneNode* getSmokeNode() const { return m_smokeNode; }
    duz::scene::ISceneNode* getFireNode() const { return m_fireNode; }
    duz::scene::ISceneNode* getLightNode(int kind, int side) const { return m_lightNode[kind][side]; }
    duz::scene::ISceneNode* getLightDummy(int side) const { return m_lightDummy[side]; }
    duz::scene::ISceneNode* getPoliceLightNode() const { return m_policeLight; }
    int getSmokePool() const { return m_smokePool; }
    int getFirePool() const { return m_firePool; }
    duz::scene::ITimelineController* getExplosionTimeline() const { return m_explosionTimeline; }

    // ---- doors and seats (true: the left door) ----
    void openDoor(bool left);
    //! The door opens and closes again while the character gets out.
    void openDoorFromInside(bool left);
    void closeDoor(bool left);
    bool isDoorOpened(bool left) const { return !(left ? m_leftDoorClosed : m_rightDoorClosed); }
    bool isDoorClosed(bool left) const { return left ? m_leftDoorClosed : m_rightDoorClosed; }
    bool isDoorClosing(bool left) const { return left ? m_leftDoorClosing : m_rightDoorClosing; }
    bool isLeftDoor(const duz::scene::ISceneNode* dummy) const { return dummy && dummy == m_doorDummy[0]; }
    //! The left dummy when strictly nearer to p across the ground, else the
    //! right one.
    duz::scene::ISceneNode* getNearestDoorDummy(const duz::core::vector3df& p) const;
    //! Whether the square of 1 physics unit round the door dummy is free of
    //! solid shapes other than ignore's and the car's own.
    bool isDoorClear(bool left, phys::Body* ignore);
    //! The end of a door clip: a closing clip closes the door.
    static void doorTransitionCallback(duz::scene::ITimelineController* timeline, void* vehicle);
    int getCurrentDoorClip() const { return m_currentDoorClip; }

    // The first door clips, played on the car scene's own first animator;
    // nothing else calls them.
    //! Sets the clip (unless it plays already) at the speed, with
    //! aTransitionCallback at its end, from its start.
    void setAnim(const char* clip, bool, float speed);
    //! The end of a clip on the scene's animator: a closing or get-out clip
    //! goes on to "car_closed_idle", an opening one to "car_opened_idle".
    static void aTransitionCallback(duz::scene::ITimelineController* timeline, void* vehicle);
    static void VehicleCallBack(duz::scene::ITimelineController* timeline, void* vehicle);
    bool isCurrentAnim(const char* clip) const;
    //! The timeline of the node's first animator; null without one.
    static duz::scene::ITimelineController* getTimeline(duz::scene::ISceneNode* node);
    void playCurAnimFromStart();
    void setTransitionCallback(duz::scene::ISceneNode* node);
    //! The door's animator set to the clip, from its start.
    void setDoorAnim(const char* clip, bool left);
    bool isDoorAnim(const char* clip, bool left) const;
    //! The animator's timeline from the start of its clip, looping or not.
    static void startAnim(duz::scene::ISceneNodeAnimator* animator, bool loop);
    void toggleInterior(bool on);
    void enableSkinning(bool on);
    //! Both doors closed: the plain body again, then the door-close sound
    //! unless it is skipped.
    void onDoorClosed();
    int getDoorCloseSoundSkips() const { return m_doorCloseSoundSkips; }
    // Character clips that fit this car.
    int getLeftEnterAnimation() const { return isLowVehicle() ? 11 : 9; }
    int getRightEnterAnimation() const { return isLowVehicle() ? 12 : 10; }
    int getLeftCloseDoorFromInsideAnimation() const { return isLowVehicle() ? 3 : 1; }
    int getRightCloseDoorFromInsideAnimation() const { return isLowVehicle() ? 4 : 2; }
    int getLeftExitAnimation() const { return isLowVehicle() ? 15 : 13; }
    int getRightExitAnimation() const { return isLowVehicle() ? 16 : 14; }
    int getLeftEjectAnimation() const { return 7; }
    int getRightEjectAnimation() const { return 8; }
    int getLeftThrowAnimation() const { return isLowVehicle() ? 28 : 26; }
    int getRightThrowAnimation() const { return isLowVehicle() ? 29 : 27; }
    int getLeftThrownAnimation() const { return isLowVehicle() ? 32 : 30; }
    int getRightThrownAnimation() const { return isLowVehicle() ? 33 : 31; }
    int getSeatedAnimation() const { return isLowVehicle() ? 25 : 24; }

    // ---- lights and trails ----
    //! Each back wheel on the ground leaves a trail while the car skids or
    //! brakes rolling forward.
    void UpdateCarTireTrails(int, int alpha);
    Trail* getTrail(int wheel) const { return m_trails[wheel]; }
    void _resetLights();
    //! Step 16 of the physics step: brake and reverse lights, the end of
    //! the tyre trails, the police lights.
    void updateLightsAndTrails();

    // ---- driving sounds ----
    //! Installs the sound manager's five callbacks into the engine-sound
    //! model all cars share; start-up calls it once sound is up.
    static void RegisterCarSoundsCallbacks();
    static void UnRegisterCarSoundsCallbacks();
    //! One car-sound step.
    void UpdateCarSounds();
    //! Skid, brake squeal, landing and the engine pitch, while the player
    //! drives.
    void playDriveSfx(unsigned kmh);
    void _adjustEnginePitch(unsigned kmh);
    //! Leaving the car: radio saved and stopped, driving sounds and the
    //! engine stopped, the fire sound stopped.
    void _cleanupSounds();
    int getCarSoundState() const { return m_carSoundState; }
    void setCarSoundState(int s) { m_carSoundState = s; }
    float getEnginePitchFraction() const { return m_pitchFraction; }
    float getEnginePitchValue() const { return m_pitchValue; }
    bool isSkidSoundPlaying() const { return m_skidSound; }
    bool isBrakeSoundPlaying() const { return m_brakeSound; }
    bool getLandingLatch() const { return m_landingLatch; }
    bool getEngineSoundFlag() const { return m_engineSoundFlag; }
    int getLastLoad() const { return m_lastLoad; }
    int getLoadHold() const { return m_loadHold; }
    void setWheelOnGround(int i, bool on) { m_wheelOnGround[i] = on; }

    // ---- engine-sound profiles ----
    void Init4CylNaSounds();
    void InitV6naSounds();
    void InitV6TurboSounds();
    void InitV8SportSounds();
    void Init4CylTurboSounds() {}
    void InitSuperbikeSounds() {}
    void InitV12Sounds() {}
    void AddTurboSounds() {}
    //! Fills the engine-sound settings of profile engineSound (0-3) for a
    //! car in gear; false (nothing filled) for any other.
    static bool engineSoundSettings(int engineSound, int gear, CarSoundSettings& settings);
    struct EngineProfile;

private:
    void initEngineSounds(const EngineProfile& profile);
    //! The scene words into the fields (and back).
    void takeSceneData(void** data);
    void clearSceneFields();
    //! The smoke, fire, light and police-light nodes back to their pools.
    void giveBackEffects();
    //! Colours, doors, dummies, textures, shadow, wheels, body of a scene.
    void prepareScene(duz::scene::ISceneNode* node, void** words);
    void finishScene();
    void destroyBodies();
    void raise(int event);
    //! The player's references to this car cleared (hit by, target, the
    //! walk to it, the near vehicle).
    void letPlayerGo(PlayerTest* player);
    void raiseAI(int condition);
    //! Where a followed or chased target is aimed at.
    duz::core::vector3df targetAimPoint();
    void startSiren();
    bool heldByPlayer() const;
    //! Step 7 of the AI: steering toward the reachable point, or opposite
    //! lock while reversing off a wall.
    void steerAI();
    //! Code 1; with stop, the path dropped and a full brake.
    void arriveAI(bool stop);
    //! Whether the player drives this car.
    bool playerDrives() const { return (m_state & VF_PLAYER_DRIVING) != 0; }
    bool isAIDriven() const { return (m_state & VF_AI_DRIVEN) != 0; }
    void applyHeldInputs();
    void computeEngineForce();
    void shiftGear(unsigned kmh);
    void spinWheels(int ms);
    bool splitOffsets() const;
    void refreshWheelLocals();
    float pivotVertical() const;
    void applyHealthRatioLimit(float& limit) const;
    //! health / maximum health; 1 for a record without maximum health.
    float healthRatio() const;
    void growCrush(int target, float by);
    void setCrush(int target, float value);
    void applyDamageTexture();
    //! Step 3 of the frame: burning, exploding after 5 s, smoke, texture.
    void updateFireAndSmoke(int ms);
    void setBodyColour(std::uint32_t argb);
    //! Interior shown, body skinned and drawn from both sides while a door
    //! is open; the plain body otherwise.
    void setDoorsOpenLook(bool open);
    void playDoorClip(bool left, const char* clip);

    // Identity and record values.
    int m_kind = -1;
    int m_nameTextId = -1;
    float m_enginePower = 0, m_reversePower = 0, m_brakePower = 0;
    std::uint32_t m_mass = 0;
    float m_weight = 0;
    float m_grip = 0;
    float m_maxSteeringAngle = 0;
    float m_rollingDrag = 0;
    float m_topSpeed = 0;
    float m_topSpeedKmh = 0;
    int m_repairPrice = 0;
    std::uint32_t m_sensorWidth = 0, m_sensorDistance = 0;
    float m_springStiffness = 0, m_springDamping = 0, m_maxExtension = 0, m_maxCompression = 0;
    std::uint32_t m_wheelWidth = 0, m_wheelRadius = 0;
    float m_steeringSpeedFactor = 0, m_steeringFactor = 1.0f;
    int m_gearProfile = -1;
    char* m_enterAnim = nullptr;
    char* m_exitAnim = nullptr;
    char* m_closeDoorAnim = nullptr;
    int m_radioStation = 0;
    float m_doorAnimSpeed = 0;
    float m_enterAnimSpeed = 0;
    int m_entryRange = 0;
    char* m_leftDoorFile = nullptr;
    char* m_rightDoorFile = nullptr;
    float m_damageFactor = 0;
    int m_health = 100, m_maxHealth = 100;
    int m_cameraMinDistance = 0, m_cameraDistance = 0, m_cameraHeight = 0, m_cameraTargetHeight = 0,
        m_cameraTargetDistance = 0;
    int m_engineSound = -1;

    // State.
    std::uint32_t m_state = VF_RADIO_MAY_START;
    int m_motion = 0, m_prevMotion = 0;
    float m_throttle = 0, m_brakeAmount = 0;
    float m_heldThrottle = 0, m_heldSteering = 0, m_tiltSteering = 0;
    std::uint8_t m_steerDirection = 1;
    float m_steerAmount = 0;
    int m_gear = 1;
    float m_speed = 0;
    float m_heading = 0, m_pitch = 0, m_roll = 0;
    bool m_stolen = false;
    int m_spawnType = -1;
    Character* m_driver = nullptr;
    int m_driverMetatype = -1, m_driverVoice = -1;
    int m_savedRadioStation = 0;
    int m_sensorContacts = 0;
    bool m_hornPlayed = false, m_fireSoundPlaying = false;
    bool m_exploding = false, m_burnt = false, m_destroyed = false;
    bool m_damageTextureApplied = false;
    int m_lastImpactSound = -1, m_lastHornSound = -1;
    int m_fadeTimer = 0;
    int m_burnTimer = 0;
    bool m_immobilized = false;
    bool m_leftDoorClosed = true, m_rightDoorClosed = true, m_leftDoorClosing = false, m_rightDoorClosing = false;
    int m_currentDoorClip = 999999, m_doorCloseSoundSkips = 0;
    // AI driving.
    LevelObject* m_aiTarget = nullptr;
    Character* m_targetingCharacter = nullptr;
    int m_sirenChannel = 0;
    duz::core::vector3df m_aiDestination;
    duz::core::vector3df m_reachablePoint;
    bool m_reachable = false;
    bool m_stopAtDestination = false;
    const Path* m_path = nullptr;
    int m_currentWaypoint = 0;
    int m_aiTimer = 0;
    int m_waitTime = 0;
    float m_cruiseSpeed = 0;
    //! When the player car was stopped before reversing (engine timer, ms).
    std::uint32_t m_reverseStopTime = 0;

    // Physics.
    phys::Body* m_chassis = nullptr;
    phys::Body* m_frontAxle = nullptr;
    phys::Body* m_rearAxle = nullptr;
    phys::RevoluteJoint* m_steeringJoint = nullptr;
    phys::Joint* m_rearJoint = nullptr;
    Box2DUserInfo* m_userInfo = nullptr;
    duz::core::vector3df m_wheelPos[4];
    duz::core::vector3df m_wheelLocal[4];
    duz::core::vector3df m_pivot;
    float* m_springs = nullptr;
    bool m_wheelOnGround[4] = {false, false, false, false};
    bool m_airborne = false;
    bool m_onJump = false;
    float m_chassisGround = 0;
    float m_wheelGround[4] = {0, 0, 0, 0};
    float m_wheelOffset[4] = {0, 0, 0, 0};
    float m_prevWheelOffset[4] = {0, 0, 0, 0};
    float m_wheelSpeed[4] = {0, 0, 0, 0};
    float m_skid = 0;
    float m_engineForce = 0;
    bool m_idle = false;
    bool m_rollOut = false;
    bool m_ranOver = false;
    float m_settleTimer = 1000;
    duz::core::vector3df m_lastPosition;
    float m_frontSpin = 0;
    std::uint16_t m_savedFilter[3] = {0, 0, 0};
    duz::core::vector3df m_wallHeading;
    float m_impactSpeed = 0;
    duz::core::vector3df m_velocity, m_prevVelocity;
    duz::core::vector3df m_yawFront, m_yawLeft;
    float m_bodyPitch = 0, m_bodyRoll = 0;

    // Scene.
    duz::collada::CSceneNodeAnimator* m_doorAnimator[2] = {nullptr, nullptr};
    duz::scene::ISceneNode* m_doorDummy[2] = {nullptr, nullptr};
    duz::scene::ISceneNode* m_skinNode = nullptr;
    duz::scene::ISceneNode* m_interior = nullptr;
    duz::video::ITexture* m_bodyTexture = nullptr;
    duz::video::ITexture* m_damageTexture = nullptr;
    duz::scene::ISceneNode* m_damageTextureNode = nullptr;
    duz::scene::ISceneNode* m_shadow = nullptr;
    duz::scene::ISceneNode* m_wheelNode[4] = {nullptr, nullptr, nullptr, nullptr};
    duz::scene::ISceneNode* m_bodyNode = nullptr;
    CCarMorphingMesh* m_morph = nullptr;
    duz::scene::ISceneNode* m_smokeDummy = nullptr;
    duz::scene::ISceneNode* m_smokeNode = nullptr;
    duz::scene::ISceneNode* m_fireNode = nullptr;
    int m_smokePool = -1, m_firePool = -1;
    //! [kind 0/1][left, right], with their pools.
    duz::scene::ISceneNode* m_lightNode[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    int m_lightPool[2] = {-1, -1};
    duz::scene::ISceneNode* m_lightDummy[2] = {nullptr, nullptr};
    duz::core::vector3df m_lightRest[2];
    duz::scene::ISceneNode* m_policeLight = nullptr;
    int m_policeLightPool = -1;
    duz::scene::ISceneNode* m_policeLightDummy = nullptr;
    duz::collada::CSceneNodeAnimator* m_explosionAnimator = nullptr;
    duz::scene::ITimelineController* m_explosionTimeline = nullptr;
    Trail* m_trails[4] = {nullptr, nullptr, nullptr, nullptr};

    // Sound.
    CarSounds* m_carSounds = nullptr;
    CarSoundParameters* m_carSoundParams = nullptr;
    int m_idleRpm = 0, m_rpmRange = 0, m_redLine = 0;
    int m_lastRpm = 0, m_lastLoad = 0, m_lastGear = 0;
    int m_carSoundState = 0;
    bool m_starting = false;
    int m_loadHold = 0;
    float m_pitchFraction = 0, m_pitchValue = 0;
    bool m_engineSoundFlag = false, m_landingLatch = false;
    bool m_skidSound = false, m_brakeSound = false;
};

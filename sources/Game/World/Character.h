// The world object that walks, runs, fights, drives and dies: the base of
// the player and of every other character. It plays one skeletal clip at a
// time out of the one shared clip library ("./anim_ingame.bcol"), posing
// the skeleton itself from its own clip clock, and turns the root bone's
// travel into the velocity of a circle body in the physics plane, so that
// the physics moves the character and walls stop it. A shadow follows it
// on the ground. Combat (fists, guns, the rocket launcher), being hurt and
// dying, and the blood effects are here too; health bookkeeping stays with
// the subclasses through applyDamage.
//
// Clips are numbered by their place in the shared library; pending steps
// of a sequence are bits of m_flags, acted on when a clip ends.
#pragma once

#include "World/LevelObject.h"
#include "core/vector3d.h"

#include <cstdint>

namespace duz
{
namespace scene
{
class ISceneNode;
class ITimelineController;
} // namespace scene
namespace collada
{
class CSceneNodeAnimator;
}
} // namespace duz

namespace phys
{
class Body;
}

class Vehicle;
class Weapon;

class Character : public LevelObject
{
public:
    //! The binding of a character's model to the shared clips.
    struct AnimationInfo
    {
        //! The clip library's animator bound to the model; the record
        //! holds one reference (see bindAnimation).
        duz::collada::CSceneNodeAnimator* animator = nullptr;
        //! The root bone ("Bip01-node").
        duz::scene::ISceneNode* rootNode = nullptr;
        //! The first drawn mesh under the model.
        duz::scene::ISceneNode* skinMesh = nullptr;
        //! "shadow-node", moved under the scene root.
        duz::scene::ISceneNode* shadowNode = nullptr;
    };

    //! Bits of m_flags.
    enum
    {
        LOCO_STOPPED = 0x1,
        LOCO_WALKING = 0x2,
        LOCO_RUNNING = 0x4,
        LOCO_MASK = 0xFF,
        LOCO_MOVING = 0xFE,
        IN_VEHICLE = 0x400,
        ANIM_LOCKED = 0x800,
        DYING = 0x2000,
        DEAD = 0x4000,
        IN_DOOR_SEQUENCE = 0x10000,
        PENDING_GET_IN = 0x20000,
        PENDING_CLOSE_DOOR = 0x40000,
        PENDING_THROW_OUT_RIGHT = 0x80000,
        PENDING_THROW_OUT = 0x100000,
        TRIGGER_HELD = 0x200000,
        WEAPON_CHANGE = 0x400000,
        COMBAT_STANCE = 0x4000000,
        FIST_STANCE = 0x8000000,
        ATTACK_RUNNING = 0x10000000,
        ATTACK_DONE = 0x20000000,
        WANTS_REVENGE = 0x40000000,
        KNOCKED_DOWN = static_cast<std::int32_t>(0x80000000u)
    };

    //! Generic clips, turned into the set's own by getSpecificAnimation.
    enum
    {
        ANIM_IDLE = 165,
        ANIM_WALK = 202,
        ANIM_RUN = 188,
        ANIM_STOP_WALK = 212,
        ANIM_TURN = 201,
        ANIM_DOWN = 162,
        ANIM_KNOCKED = 164,
        ANIM_FALL = 175,
        ANIM_FIST_FALL = 86,
        ANIM_GUARD = 89
    };

    //! The shared clip library.
    static const char* const kClipLibrary;

    //! The dark grey every character's model glows (its emissive colour,
    //! an ARGB word), the player's and everyone else's.
    static constexpr std::uint32_t MODEL_EMISSIVE = 0xFF3F3F3Fu;

    explicit Character(int kind);
    ~Character() override;
    Character* asCharacter() override { return this; }

    // ---- overrides of the world object ----
    void OnSpawn() override;
    void OnDespawn() override;
    void setSpawnType(int type) override { m_spawnType = type; }
    int getSpawnType() override { return m_spawnType; }
    //! The body follows (re-filtered so contacts are judged again).
    void SetPosition(const duz::core::vector3df& position) override;
    int getMaxHealth() const override { return m_maxHealth; }
    int getHealth() const override { return m_health; }
    bool isDead() override { return (m_flags & (DYING | DEAD)) != 0; }
    duz::scene::ISceneNode* getSkinMesh() override { return m_animInfo.skinMesh; }
    void Update(int ms) override;
    void Stop() override;
    void enable() override;
    void disable() override;
    void init() override;
    void clean() override;
    void applyDamage(int amount, LevelObject* attacker, bool ignoreArmour) override = 0;
    void setAnimationSpeedMultiplier(int multiplier) override { m_animSpeedMultiplier = multiplier; }
    int getAnimationSpeedMultiplier() const { return m_animSpeedMultiplier; }
    //! Clip by name, for the mission scripts.
    bool setAnimation(const char* name, int speed, bool loop, bool movesBody, bool directed) override;
    void setNextAnimation(const char* name, int speed, bool loop, bool movesBody, bool directed) override;
    void setNextAnimation(int clip, int speed, bool loop, bool movesBody, bool directed) override;
    void shooted(int damage, LevelObject* shooter) override;

    // ---- operations characters introduce ----
    //! Starts a clip; false when refused or cleared (clip -1).
    virtual bool setAnimation(int clip, float speed, bool loop, bool movesBody, bool directed);
    //! The trigger and the shooting cycle's step; true when a shot left.
    virtual bool shoot(float speed, bool immediate);
    virtual void die(bool animated);
    virtual void updatePhysic(int) {}
    virtual void updateSceneNode(int) {}
    virtual void render() {}
    virtual void setVehicle(Vehicle* vehicle) { m_vehicle = vehicle; }
    virtual Vehicle* getVehicle() const { return m_vehicle; }
    //! Nothing in the base; a subclass that wants a lock target keeps it.
    virtual void setLockTarget(Character*) {}
    virtual Character* getLockTarget() const { return m_lockTarget; }
    virtual void setCameraOffset(const duz::core::vector3df& offset) { m_cameraOffset = offset; }
    virtual const duz::core::vector3df& getCameraOffset() const { return m_cameraOffset; }
    virtual void walkToLocation(const duz::core::vector3df& point);
    virtual void runToLocation(const duz::core::vector3df& point);
    virtual Weapon* getWeapon() const = 0;
    virtual void SetTarget(LevelObject* target) { m_target = target; }
    //! Takes the vehicle and walks (or runs) to a point beside the door of
    //! that side; the last two flags are the non-player character's.
    virtual void goToVehicle(Vehicle* vehicle, bool left, bool run, bool enter, bool pullOut);

    // ---- body ----
    void initPhysic();
    void cleanPhysic();
    void resetCollisions();
    void removeCollisions();
    //! Position from the body; node and shadow placed, the shadow turned to
    //! the ground under a probe that changed triangle.
    void updatePosition(duz::core::quaternion rotation);
    bool isPlayer() const;
    phys::Body* getBody() const { return m_body; }

    // ---- lists ----
    void hide();
    void show();

    // ---- movement and turning ----
    void setDestination(const duz::core::vector3df& point, int radius);
    bool CheckDestination();
    void walkToTarget();
    void runToTarget(int distance);
    void turnToward(const duz::core::vector3df& point);
    bool turnToward(duz::core::vector3df direction, float degrees);
    bool turnTowardTarget(LevelObject* target, float degrees);
    bool turnTowardTarget(float degrees);
    bool isFacingTarget(LevelObject* target);
    void setTurnDirection(duz::core::vector3df direction) { m_turnDirection = direction; }
    void startTurn(float degrees);
    //! Right (blue), front (green) and up (red) lines, 300 units long.
    void debug(duz::video::IVideoDriver* driver);

    // ---- animation ----
    //! Binds the shared clips to node (null: the scene node).
    void bindAnimation(const char* rootNodeId, AnimationInfo& record, duz::scene::ISceneNode* node);
    //! Lets go of the shared timeline (world tear-down).
    static void cleanTimelineController();
    static duz::scene::ITimelineController* getTimelineController() { return s_timelineController; }
    void resetAnimation() { m_animTime = 0; }
    bool isCurrentAnimation(int id) const { return id == m_currentAnim; }
    bool isDown() const { return m_currentAnim == -1 || m_currentAnim == ANIM_DOWN; }
    bool isInFlinchAnimation() const { return m_currentAnim == ANIM_DOWN || (m_currentAnim >= 83 && m_currentAnim <= 86); }
    bool isInHitByCarAnimation() const { return m_currentAnim >= 17 && m_currentAnim <= 21; }
    static bool canAnimationBeInterrupted(int id);
    bool isAnimationLastFrame(float step) const;
    int getSpecificAnimation(int generic) const;
    void goToIdle();
    void goToCombatIdle();
    void goFromCombatToIdle();
    void ready(float speed);
    //! The per-frame step; true when the clip ended or wrapped.
    bool updateAnimation(float ms);
    void switchAnimation();
    bool switchMoveAnimation();
    bool switchCombatAnimation();

    // ---- combat ----
    bool attack();
    bool punch();
    bool kick();
    void block(int side);
    void checkForWeaponReload();
    void setReloadWeaponAnimation(int weaponType);
    void switchWeapon();
    void onRocketLaunched();
    bool isTargetInRange(float distance, float degrees);
    void nextPunch();
    void nextKick();
    //! Whether the fist (kick false) or foot reaching m_target tests for a
    //! hit; a vehicle takes its blow at once and is not tested.
    bool meleeTargetTest(bool kick);
    void punched(int attackClip, int damage, LevelObject* attacker);
    void hitByCar(int impactKind, float speed, LevelObject* car);

    // ---- blood ----
    static void loadBloodObjects(const char* puddleFile, const char* splashFile);
    static void freeBloodObjects();
    void showBloodSplash(duz::core::vector3df position, duz::core::vector3df normal);
    void showBloodPuddle(duz::core::vector3df position);
    void removeBloodPuddle();
    static void BloodSplashAnimCallback(duz::scene::ITimelineController* controller, void* node);

    // ---- state ----
    int getCurrentAnimation() const { return m_currentAnim; }
    int getNextAnimation() const { return m_nextAnim; }
    float getAnimationTime() const { return m_animTime; }
    float getAnimationSpeed() const { return m_animSpeed; }
    int getAnimationLength() const { return m_animLength; }
    int getAnimationStart() const { return m_animStart; }
    bool isAnimationLooping() const { return m_animLoop; }
    bool animationMovesBody() const { return m_animMovesBody; }
    bool isAnimationDirected() const { return m_animDirected; }
    std::int32_t getCharacterFlags() const { return m_flags; }
    void setCharacterFlags(std::int32_t flags) { m_flags = flags; }
    int getAnimationSet() const { return m_animSet; }
    void setAnimationSet(int set) { m_animSet = set; }
    void setHealth(int health) { m_health = health; }
    void setMaxHealth(int health) { m_maxHealth = health; }
    int getPunchIndex() const { return m_punchIndex; }
    int getLastPunchIndex() const { return m_lastPunchIndex; }
    int getKickIndex() const { return m_kickIndex; }
    int getAccuracy() const { return m_accuracy; }
    void setAccuracy(int accuracy) { m_accuracy = accuracy; }
    int getVoiceSet() const { return m_voiceSet; }
    void setVoiceSet(int set) { m_voiceSet = set; }
    LevelObject* getTarget() const { return m_target; }
    //! Seated in a vehicle it has: the vehicle is then the body others
    //! chase and aim at.
    bool isDriving() const { return (m_flags & IN_VEHICLE) && getVehicle(); }
    Character* getFollowTarget() const { return m_followTarget; }
    void setFollowTarget(Character* target) { m_followTarget = target; }
    const float* getMoveDirection() const { return m_moveDirection; }
    void setMoveDirection(float x, float y)
    {
        m_moveDirection[0] = x;
        m_moveDirection[1] = y;
    }
    float getRootHeight() const { return m_rootHeight; }
    void setRootHeight(float height) { m_rootHeight = height; }
    float getGroundHeight() const { return m_groundHeight; }
    void setGroundHeight(float height) { m_groundHeight = height; }
    const AnimationInfo& getAnimationInfo() const { return m_animInfo; }
    const duz::core::vector3df& getDestination() const { return m_destination; }
    const duz::core::vector3df& getWaypoint() const { return m_waypoint; }
    bool isDestinationDirect() const { return m_destinationDirect != 0; }
    int getArrivalRadiusSq() const { return m_arrivalRadiusSq; }
    bool isTurning() const { return m_turning != 0; }
    float getTurnStep() const { return m_turnStep; }
    const duz::core::vector3df& getTurnDirection() const { return m_turnDirection; }
    bool isLeavingVehicle() const { return m_leavingVehicle != 0; }
    void setLeavingVehicle(bool leaving) { m_leavingVehicle = leaving ? 1 : 0; }
    duz::scene::ISceneNode* getBloodPuddle() const { return m_bloodPuddle; }
    //! The vehicle that last knocked the character down (null: none). The
    //! contact rules hold it as a LevelObject; vehicles are LevelObjects.
    LevelObject* getHitByVehicle() const { return m_hitByVehicle; }
    void setHitByVehicle(LevelObject* vehicle) { m_hitByVehicle = vehicle; }
    const std::uint16_t* getSavedFilter() const { return m_savedFilter; }
    //! A police character: the non-player character answers by its AI
    //! kind; nobody else is.
    virtual bool isPolice() const { return false; }
    //! The faction of a non-player character (its record gives it); 0,
    //! none, for anyone else.
    virtual int getFaction() const { return 0; }
    //! The AI kind of a non-player character (0 passive civilian, 1 and 2
    //! aggressive civilians, 3 police); -1 for anyone else.
    virtual int getAIKind() const { return -1; }
    //! Whether a non-player character is hostile to who; nobody else is.
    virtual bool isHostileTo(LevelObject*) { return false; }

    //! A non-player character in combat; nobody else is.
    virtual bool isNPCInCombat() const { return false; }

    // ---- vehicles ("left" is the driver's door and seat) ----
    //! At the door: opens it if closed and then gets in (getIn) or throws
    //! the driver out (throwOut); gets in at once through an open door.
    void enterVehicle(bool left, bool getIn, bool throwOut);
    void openVehicleDoor(bool left);
    //! Refused without a vehicle and during a door or seat sequence.
    void getInVehicle(bool left);
    void closeVehicleDoorFromInside(bool left);
    void throwOutDriver(bool left);
    void getOutOfVehicle(bool left, bool attackAfter);
    //! The end of the exit clip: on foot beside the door.
    void exitVehicle(bool left);
    void ejectFromVehicle(bool left);
    void openVehicleDoorFromInside(bool left);
    //! Seated at the wheel at once, hidden.
    void initInVehicle(Vehicle* vehicle);
    void positionAtDoor(bool left);
    void positionInVehicle(bool left);
    //! The end of being thrown or ejected out of a vehicle.
    void hijacked();
    //! The driver's (left) or the passenger's seat of the vehicle.
    static duz::core::vector3df getSeatPosition(Vehicle* vehicle, bool left);
    //! The rotation of a character seated in the vehicle.
    static duz::core::quaternion getSeatRotation(Vehicle* vehicle);
    //! The rotation of a character standing at that side's door.
    static duz::core::quaternion getDoorRotation(Vehicle* vehicle, bool left);

    // ---- class statics ----
    static duz::scene::ITimelineController* s_timelineController;
    //! The fist combo's clips: opening punch, four punches, two kicks.
    static int s_fistsCombatSequence[7];
    static bool b_isBloodOn;
    static int s_bloodpuddle;
    static int s_bloodsplash;
    static duz::scene::ISceneNode* m_bloodSplash;

protected:
    //! The kind of the character's metatype (5 non-player, 8 the player).
    bool isKind(int kind);
    //! The shot of a gun (the fire clip's end).
    bool fireGun(Weapon* weapon);
    //! Poses the skeleton at time and answers the root bone's position.
    duz::core::vector3df poseAt(int time);
    bool isCharacterKind(LevelObject* o);
    //! Moves the character from its list into list (0 or 2).
    void moveToList(int list);
    //! The end of a clip of the vehicle sequences; false for other clips.
    bool switchVehicleAnimation();
    //! Probe 0 takes the vehicle's first probe.
    void takeVehicleProbe();
    //! Stood up: the node's up axis turned back onto +z.
    void standUpright();
    //! Node at the vehicle's place with the seat rotation, the body at the
    //! driver's seat for the driver, else at the passenger's.
    void placeInSeat();
    //! The body at (x, y) / 100 with angle 0.
    void placeBody(const duz::core::vector3df& at);

    //! The character's state bits (the world object's flags word is
    //! LevelObject::m_flags).
    std::int32_t m_flags = 0;
    std::uint16_t m_savedFilter[3] = {0, 0, 0};
    float m_moveDirection[2] = {0, 0};
    duz::core::vector3df m_rootLastPos;
    duz::core::vector3df m_cameraOffset;
    duz::core::vector3df m_destination;
    duz::core::vector3df m_waypoint;
    std::uint8_t m_destinationDirect = 0;
    std::int32_t m_arrivalRadiusSq = 10000;
    std::int32_t m_currentAnim = -1;
    std::int32_t m_animStart = 0;
    std::int32_t m_animEnd = 0;
    std::int32_t m_animLength = 0;
    float m_animTime = 0;
    float m_animSpeed = 0;
    bool m_animLoop = false;
    bool m_animMovesBody = false;
    bool m_animDirected = false;
    std::int32_t m_animSpeedMultiplier = 1;
    //! Height of the root bone at the last animation step.
    float m_rootHeight = 0;
    float m_groundHeight = 0;
    AnimationInfo m_animInfo;
    phys::Body* m_body = nullptr;
    Character* m_lockTarget = nullptr;
    Vehicle* m_vehicle = nullptr;
    duz::scene::ISceneNode* m_vehicleDoor = nullptr;
    LevelObject* m_hitByVehicle = nullptr;
    std::int32_t m_animSet = 0;
    std::int32_t m_maxHealth = 100;
    std::int32_t m_health = 100;
    std::int32_t m_punchIndex = 0;
    std::int32_t m_lastPunchIndex = 0;
    std::int32_t m_kickIndex = 5;
    std::int32_t m_voiceSet = 0;
    std::int32_t m_nextAnim = -1;
    std::int32_t m_accuracy = 100;
    std::uint8_t m_leavingVehicle = 0;
    LevelObject* m_target = nullptr;
    Character* m_followTarget = nullptr;
    std::int32_t m_spawnType = 0;
    duz::core::vector3df m_turnDirection;
    float m_turnStep = 1.0f;
    std::uint8_t m_turning = 0;
    std::uint8_t m_attackAfterExit = 0;
    duz::scene::ISceneNode* m_bloodPuddle = nullptr;
};

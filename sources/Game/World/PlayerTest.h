// The character the user controls: one instance, reached through
// GetPlayer(). It lives in one of two contexts, the city and the jail, each
// with its own model (made on first use and kept), ambient sound, armour
// and weapon set; it keeps the cash, the distances the achievements count,
// respawns after death or arrest and is teleported by the scripts and the
// menus.
#pragma once

#include "World/Character.h"
#include "core/array.h"

namespace phys
{
class World;
}
namespace duz
{
namespace video
{
class IVideoDriver;
}
} // namespace duz

class Shop;

namespace playertest
{
namespace PlayerCarState
{
//! The steps of getting into, driving and leaving a vehicle.
enum ePlayerCarState
{
    CAR_NONE = 0,
    CAR_AT_DOOR = 1,
    CAR_OPENING_DOOR = 2,
    CAR_DOOR_OPEN = 3,
    CAR_GETTING_IN = 4,
    CAR_SEATED = 5,
    CAR_GET_OUT = 6,
    CAR_OUT = 7,
    CAR_GETTING_OUT = 8,
    CAR_JUMP_OUT = 9,
    CAR_JUMPING_OUT = 10,
    CAR_JUMPED_OUT = 11,
    CAR_THROW_OUT_DRIVER = 12,
    CAR_THROWING_OUT_DRIVER = 13,
    CAR_THROWN_OUT = 14,
    CAR_BEING_THROWN_OUT = 15,
    CAR_THROWN_OUT_DONE = 16
};
} // namespace PlayerCarState
} // namespace playertest

class PlayerTest : public Character
{
public:
    //! The player's metatype; its kind is 8.
    enum
    {
        PlayerMetatype = 254,
        PlayerKind = 8,
        //! The metatype of the respawn points.
        RespawnMetatype = 125
    };
    //! Which model, weapons, armour and scripts the player has.
    enum eContext
    {
        CONTEXT_NONE = -1,
        CONTEXT_CITY = 0,
        CONTEXT_JAIL = 1
    };
    //! The player's own bits of the character's state word.
    enum
    {
        START_CLIP = 0x200,
        HIDDEN = 0x800,
        WALKING_TO_VEHICLE = 0x1000,
        TO_DESTINATION = 0x8000,
        STEAL_FAR_SIDE = 0x80000
    };
    //! The model of each context.
    static const char* const kContextModel[2];

    //! With a world, the body: a circle of radius 0.5, category 2, mass
    //! 0.01. Health 300, cash 10000, factions set afresh.
    explicit PlayerTest(phys::World* world = nullptr);
    //! Both context models leave the scene.
    ~PlayerTest() override;

    //! The player, null when none exists.
    static LevelObject* GetPlayer() { return s_player; }

    //! The current weapon of the current context (null without a weapon
    //! manager).
    Weapon* getWeapon() const override;
    //! Seated, the vehicle takes it; on foot, armour takes what it can
    //! unless ignored, health the rest. Nothing while invulnerable.
    void applyDamage(int amount, LevelObject* attacker, bool ignoreArmour) override;

    // ---- contexts ----
    //! Nothing for the current context; otherwise the context's model
    //! (built the first time, bound to the clips) becomes the scene node in
    //! the old one's place, with a new body record and the idle clip.
    void switchContext(eContext context, bool save);
    //! -1 before the first context switch.
    int getContext() const { return m_context; }
    duz::scene::ISceneNode* getContextModel(int context) const
    {
        return context == 0 || context == 1 ? m_contextModel[context] : nullptr;
    }
    //! 74 in the city, 73 in the jail, -1 before a context.
    int getAmbientSound() const;
    int getMarkerType() const { return -1; }
    //! Three lines of 200 units from the player: its right (blue) and front
    //! (green) axes kept level, and its node's up axis (red).
    void debug(duz::video::IVideoDriver* driver) const;

    // ---- respawn and teleport ----
    //! Alive again at the nearest respawn point of list 2 (or where it is).
    void Respawn();
    //! The place, rotation and ground triangle of where.
    void teleportTo(const LevelObject* where);
    //! After a failed mission: on foot and standing off the streets (the
    //! park, water, a cliff, a building's base, no ground), he is put on
    //! the nearest street (its nearest sidewalk), standing. True when he
    //! was moved; a driver stays in his car.
    bool backOnStreet();
    void ResetPlayerTest(bool);
    //! The node placed on the body (after each physics step).
    void UpdateSceneNode() { updatePosition(GetRotation()); }

    // ---- per frame ----
    //! The frame's update: turning, destination, death, then on foot the
    //! reload, the walk to a destination, the keys, the target's upkeep,
    //! the clip step, the cliff push and the ground.
    void Update();
    using Character::Update;

    // ---- movement and clips ----
    //! One step of on-foot movement toward the stick's angle (radians from
    //! straight ahead) at its deflection (1 for a key).
    void move(float angle, float magnitude);
    void stopMoving(bool fast);
    //! One turning step so that v (from what is faced to the player) lies
    //! along the front axis; true once it does.
    bool orientTowards(duz::core::vector3df v);
    void walkToLocation(const duz::core::vector3df& point) override;
    void runToLocation(const duz::core::vector3df& point) override;
    void Stop() override;
    //! Starts a clip with the root-motion reference at its first pose.
    bool setAnim(int clip, bool loop, bool movesBody, bool directed, float speed = 1.0f);
    //! What follows when the current clip has ended.
    void switchAnim();
    void updateAnim(float ms);
    void hideMesh();
    void showMesh();
    void hideAllAnims();
    void playCurAnimFromStart() { resetAnimation(); }
    void resumeAttacking();
    //! The direction keys the on-foot controls hold.
    void setKeys(bool forward, bool right, bool back, bool left);
    //! One direction flag (KEY_FORWARD to KEY_LEFT), the others kept.
    enum
    {
        KEY_FORWARD = 0,
        KEY_RIGHT = 1,
        KEY_BACK = 2,
        KEY_LEFT = 3
    };
    void setKey(int direction, bool held)
    {
        std::uint8_t* flags[4] = {&m_keyForward, &m_keyRight, &m_keyBack, &m_keyLeft};
        if (direction >= 0 && direction < 4)
            *flags[direction] = held ? 1 : 0;
    }
    bool getKey(int direction) const
    {
        const std::uint8_t flags[4] = {m_keyForward, m_keyRight, m_keyBack, m_keyLeft};
        return direction >= 0 && direction < 4 && flags[direction] != 0;
    }
    float getMovePace() const { return m_movePace; }
    float getOnFootStep() const { return m_onFootStep; }
    void setOnFootStep(float seconds) { m_onFootStep = seconds; }

    // ---- targeting ----
    //! The target, with the lock-on marker following it.
    void _SetTarget(LevelObject* target, bool moveCamera);
    void toggleLock();
    //! The horizontal direction to the target within the 0.9 cone.
    bool isFacingTarget() const;
    bool hasTarget() const { return m_hasTarget != 0; }
    bool isTargetLocked() const { return m_targetLocked != 0; }
    LevelObject* _GetTarget() const { return m_target; }
    //! Picks a target when there is none.
    void acquireTarget();
    //! The best target for shooter with weapon in list 0, else fallback.
    static LevelObject* getAttackableTarget(LevelObject* shooter, Weapon* weapon, LevelObject* fallback);
    //! The attack buttons and the scripts: fists, melee, guns.
    bool attack(bool fast);
    //! Character's shot, heard by the AI when one was fired.
    bool shoot(float speed, bool fast) override;
    //! The sniper rifle's shot along the camera's view.
    bool snipe(Weapon* weapon);
    //! A photograph: which photo targets it catches.
    bool photo(Weapon* weapon);
    void addPhotoTarget(LevelObject* object);
    void clearPhotoTargets();
    //! Every entry of the object taken out (it is leaving the world).
    void removePhotoTarget(const LevelObject* object);
    int getPhotoTargetCount() const { return static_cast<int>(m_photoTargets.size()); }
    void switchWeapon(bool first);
    void lockSwitchWeapon() { m_switchWeaponLocked = 1; }
    void unlockSwitchWeapon() { m_switchWeaponLocked = 0; }
    //! Sounds and the player's events for what the player killed.
    void onObjectKilled(LevelObject* victim);
    bool isInCombat() const { return m_inCombat != 0; }
    void setInCombat(bool on) { m_inCombat = on ? 1 : 0; }

    // ---- cash ----
    void setCash(int cash);
    void addCash(int amount, int ms);
    void subCash(int amount);
    int getCash() const { return m_cash; }
    bool isRichAsCroesus() const { return m_richAsCroesus != 0; }
    void richAsCroesus(bool on) { m_richAsCroesus = on ? 1 : 0; }

    // ---- statistics ----
    void addCurrentDriftDistance(float d);
    void driftFinished();
    void addCurrentJumpDistance(float d);
    void jumpFinished();
    void addDistanceDriven(float d);
    int getCurrentDriftDistance() const { return m_currentDriftDistance; }
    int getCurrentJumpDistance() const { return m_currentJumpDistance; }
    int getDistanceDriven() const { return m_distanceDriven; }

    //! The step of the vehicle sequence; 0 on foot.
    int getCarState() const { return m_carState; }
    void setCarState(int state) { m_carState = state; }

    // ---- vehicles ----
    //! The vehicle to walk to (a vehicle's destructor passes null).
    void initMoveTo(const Vehicle* vehicle) { m_walkToVehicle = const_cast<Vehicle*>(vehicle); }
    //! Starts the walk to the near vehicle, or gives a running walk up.
    void initDriving(bool requested);
    //! One step of the walk to the nearer free door (round the car's nose
    //! or tail when the car stands between); true on arrival, or when the
    //! walker, blocked near the door, climbs in from where he is.
    bool moveTo(Vehicle& vehicle);
    void onTargetReached();
    void onTargetCancelled();
    //! One step of the vehicle sequence (the update calls it while the car
    //! state is not 0).
    void updateCarInteraction();
    //! The clip of a vehicle's named car clip for the side; -1 for a name
    //! outside the table.
    static int getCarAnimName(const char* name, bool left);
    //! The driving controls took over: the player sits and drives.
    void startDriving();
    //! Leaves the vehicle: 6 get out (a jump above 18 km/h), 7 at once, 14
    //! thrown out.
    void stopDriving(playertest::PlayerCarState::ePlayerCarState how, bool immediate);
    void finishedStopDriving();
    //! The character's vehicle; a car other than the last used one stops
    //! counting as traffic, and a rented last used car ends its rental.
    void setVehicle(Vehicle* vehicle) override;
    //! Null while a cut-scene runs before the player is out of the car.
    Vehicle* getVehicle() const override;
    void setLastUsedVehicle(Vehicle* vehicle);
    Vehicle* getLastUsedVehicle() const { return m_lastUsedVehicle; }
    Vehicle* getNearVehicle() const { return m_nearVehicle; }
    void setNearVehicle(Vehicle* vehicle) { m_nearVehicle = vehicle; }
    Vehicle* getWalkToVehicle() const { return m_walkToVehicle; }
    duz::scene::ISceneNode* getEnterDoor() const { return m_enterDoor; }
    bool isOutOfVehicle() const { return m_outOfVehicle != 0; }
    bool isEnterRequested() const { return m_enterRequested != 0; }
    //! Forgets a request to get into a vehicle (a cut-scene ends).
    void clearEnterRequest() { m_enterRequested = 0; }
    //! The stolen-car statistic, then the car's previous position afresh.
    void justStoleCar(Vehicle* vehicle);
    //! A vehicle going away: every hold of the player on it let go.
    void forgetVehicle(const Vehicle* vehicle);

    // ---- shops ----
    //! A different former closest shop is closed first.
    void setClosestShop(Shop* shop);
    Shop* getClosestShop() const { return m_closestShop; }
    bool isKnockedDown() const { return m_knockedDown != 0; }
    void setKnockedDown(bool down) { m_knockedDown = down ? 1 : 0; }
    int getArmour(int context) const { return context == 0 || context == 1 ? m_armour[context] : 0; }
    void setArmour(int context, int armour)
    {
        if (context == 0 || context == 1)
            m_armour[context] = armour;
    }
    bool isInvulnerable() const { return m_invulnerable != 0; }
    void setInvulnerable(bool on) { m_invulnerable = on ? 1 : 0; }
    //! The missions set it once the weapon tutorial was shown; the saved
    //! game keeps it.
    bool isWeaponTutorialShown() const { return m_weaponTutorialShown != 0; }
    void setWeaponTutorialShown(bool shown) { m_weaponTutorialShown = shown ? 1 : 0; }
    //! Set by the scripts: an arrest does not count.
    bool isArrestImmune() const { return m_arrestImmune != 0; }
    void setArrestImmune(bool on) { m_arrestImmune = on ? 1 : 0; }
    bool isArrested() const { return m_arrested != 0; }
    void setArrested(bool on) { m_arrested = on ? 1 : 0; }
    phys::World* getWorld() const { return m_world; }
    std::uint32_t getLastUpdateTime() const { return m_lastUpdateTime; }

private:
    //! The HUD's shop button follows the closest shop's trigger radius
    //! (none while a car is offered).
    void updateShopProximity();
    //! The stolen-car rule: a car not stolen before, unnamed and not
    //! rented counts in the statistics; it is stolen from now on.
    static void markStolen(Vehicle* vehicle);
    //! A car clip by name, the character's usual clip when the name is not
    //! one of the table's.
    static int carClip(const char* name, bool left, int usual);
    //! Where the walk to the door heads now: the door, or a point beside
    //! the car's nose or tail on the way round it.
    duz::core::vector3df walkWaypoint(Vehicle& vehicle, const duz::scene::ISceneNode* door) const;
    //! Forgets the walk's progress (a new walk, a new door).
    void resetWalkProgress();
    //! The walk ends short of the door: turned to the door's facing, the
    //! get-in takes him from where he stands.
    void climbInFromHere();

    float m_movePace = 0;
    Vehicle* m_nearVehicle = nullptr;
    Vehicle* m_lastUsedVehicle = nullptr;
    Shop* m_closestShop = nullptr;
    duz::scene::ISceneNode* m_enterDoor = nullptr;
    std::uint32_t m_lastOnFootTime = 0;
    std::uint8_t m_targetLocked = 0;
    std::uint8_t m_hasTarget = 0;
    std::uint8_t m_facingTarget = 0;
    std::uint8_t m_inCombat = 0;
    phys::World* m_world = nullptr;
    Vehicle* m_walkToVehicle = nullptr;
    std::int32_t m_carState = 0;
    std::uint8_t m_outOfVehicle = 1;
    std::uint8_t m_enterRequested = 0;
    //! The walk's progress toward the door: the nearest it came to its
    //! current waypoint (squared), the time it has not come nearer (ms),
    //! the waypoint that was measured, where the body stood at the start of
    //! the current time window and the window's time (ms), and the doors
    //! given up as blocked (1 left, 2 right).
    float m_walkBestSq = -1;
    float m_walkStuckMs = 0;
    duz::core::vector3df m_walkTarget;
    duz::core::vector3df m_walkWindowFrom;
    float m_walkWindowMs = 0;
    std::uint8_t m_walkDoorsGivenUp = 0;
    std::uint8_t m_keyForward = 0, m_keyRight = 0, m_keyBack = 0, m_keyLeft = 0;
    std::int32_t m_attackAllowed = 0;
    float m_onFootStep = 0;
    std::uint8_t m_invulnerable = 0;
    std::uint8_t m_weaponTutorialShown = 0;
    std::uint8_t m_knockedDown = 0;
    std::uint32_t m_lastUpdateTime = 0;
    std::uint8_t m_richAsCroesus = 0;
    std::uint8_t m_arrestImmune = 0;
    std::uint8_t m_arrested = 0;
    std::int32_t m_cash = 10000;
    std::int32_t m_context = CONTEXT_NONE;
    duz::scene::ISceneNode* m_contextModel[2] = {nullptr, nullptr};
    AnimationInfo m_contextAnimInfo[2];
    std::int32_t m_distanceDriven = 0;
    std::int32_t m_currentDriftDistance = 0;
    std::int32_t m_currentJumpDistance = 0;
    std::int32_t m_armour[2] = {0, 0};
    duz::core::array<LevelObject*> m_photoTargets;
    std::uint8_t m_switchWeaponLocked = 0;

    static PlayerTest* s_player;
};

// Every character of the city that the user does not control: pedestrians,
// thugs, guards, police officers on foot, drivers and passengers, and the
// characters of the missions. It is a Character built from an NPC record,
// usually spawned on a pooled scene instance, and steered by an AI
// controller through a small set of verbs (walk, run, wait, freeze, flee,
// go to a vehicle, follow a path, attack); it tells its controller what
// happened through EvNPC events (the codes are in Core/Events.h).
//
// Its own state is the m_npcFlags word; the character's clip and sequence
// state stays in Character::m_flags. The per-frame update runs the
// character's update, detection, the lying and knocked-down rules, the
// corpse fade, the ground, the own vehicle and following rules, then the
// movement verbs or the combat step.
#pragma once

#include "World/Character.h"

#include "core/vector3d.h"

#include <cstdint>

namespace Structs
{
struct NPC;
}

class Path;
class Vehicle;
class Weapon;

class NPC : public Character
{
public:
    //! Bits of m_npcFlags.
    enum
    {
        WALKING = 0x1,
        RUNNING = 0x2,
        WANDERING = 0x4,
        WAITING = 0x8,
        FROZEN = 0x10,
        IN_COMBAT = 0x40,
        DETECTION = 0x80,
        NO_VIEW_CONE = 0x100,
        ALERTED = 0x200,
        HIT_BY_CAR = 0x400,
        TO_VEHICLE = 0x800,
        PULL_OUT_DRIVER = 0x2000,
        ARRIVED = 0x4000,
        NEXT_POINT_RUNNING = 0x8000,
        AI_STATE_A = 0x10000,
        PHOTOGRAPHED = 0x20000,
        FISTS_ONLY = 0x40000,
        AI_STATE_B = 0x80000,
        TAGGED_FOR_KILL = 0x100000,
        LOOP_PATH = 0x200000,
        CHAINED_MOVE = 0x400000,
        CINEMATIC_DETECTED = 0x800000
    };
    //! AI kinds of the record.
    enum
    {
        AI_PASSIVE = 0,
        AI_POLICE = 3,
        AI_GUARD = 5,
        AI_SCRIPTED = 6
    };
    enum
    {
        //! Words of a pooled scene's per-instance record: the animation
        //! binding's four pointers, then the left and right hand nodes.
        SCENE_DATA_WORDS = 6,
        //! The money pickup's metatype.
        CASH_METATYPE = 16,
        //! Corpses lie this long (from clean's -5000) before fading over
        //! FADE_MS.
        FADE_START = -5000,
        FADE_MS = 3000
    };

    explicit NPC(int kind = 5);
    ~NPC() override;
    NPC* asNPC() override { return this; }

    //! The head (scene from the game's factory), then the eleven values; a
    //! model of its own (no pool) is bound to the clips here.
    void Load(const Structs::NPC& record);

    // ---- scene ----
    duz::scene::ISceneNode* grabSceneNode(int dataWords, void*** data) override;
    void dropSceneNode() override;
    void setupSceneNode(int pool, duz::scene::ISceneNode* node, int dataWords, void** data) override;
    void WarmUp() override;
    void UpdateSceneNode() { updatePosition(GetRotation()); }

    // ---- life cycle ----
    void OnDespawn() override;
    //! Seated hidden in a vehicle: the vehicle's position ((0, 0, 0)
    //! without one); otherwise its own.
    duz::core::vector3df GetPosition() const override;
    void photographed() override { m_npcFlags |= PHOTOGRAPHED; }
    void clearPhotographed() override { m_npcFlags &= ~PHOTOGRAPHED; }
    bool isPhotographed() const override { return (m_npcFlags & PHOTOGRAPHED) != 0; }
    void Update(int ms) override;
    void Stop() override;
    void enable() override;
    void disable() override;
    void init() override;
    void clean() override;
    //! Only while attackable: health taken, the attacker targeted,
    //! EvNPC 9.
    void applyDamage(int amount, LevelObject* attacker, bool ignoreArmour) override;
    void die(bool animated) override;
    Weapon* getWeapon() const override { return m_weapon; }

    // ---- what the character base asks ----
    bool isPolice() const override { return m_aiKind == AI_POLICE; }
    int getFaction() const override { return m_faction; }
    //! Scripts set a mission's two sides (factions 1 and 2).
    void setFaction(int faction) { m_faction = faction; }
    int getAIKind() const override { return m_aiKind; }
    //! Scripts give an NPC another AI kind (6: no AI).
    void setAIKind(int kind) { m_aiKind = kind; }
    //! Only in combat: its target, the player when its faction is an
    //! enemy, and a character of the other side (factions 1 and 2).
    bool isHostileTo(LevelObject* o) override;
    bool isNPCInCombat() const override { return (m_npcFlags & IN_COMBAT) != 0; }
    //! The metatypes of the police.
    bool isCop();

    // ---- movement verbs (nothing while dead) ----
    void walkToLocation(const duz::core::vector3df& point) override;
    void runToLocation(const duz::core::vector3df& point) override;
    //! Runs with bit 0x8000, walks otherwise.
    void goToLocation(const duz::core::vector3df& point);
    void wait(int seconds);
    void freeze();
    void flee(const duz::core::vector3df& point);
    //! Away from the threat (or from where the NPC faces).
    void flee();
    void goToVehicle(Vehicle* vehicle, bool leftDoor, bool run, bool enter, bool pullOut) override;
    void clearGoToVehicle();

    // ---- paths ----
    void setPathToFollow(const Path* path);
    const Path* getPathToFollow() const { return m_pathToFollow; }
    void setCurrentWaypoint(int i) { m_currentWaypoint = i; }
    int getCurrentWaypoint() const { return m_currentWaypoint; }
    int getNextWaypointIndex() const { return m_nextWaypoint; }
    void loopPathToFollow(bool loop);
    bool isLoopingOnPathToFollow() const { return (m_npcFlags & LOOP_PATH) != 0; }
    //! On to the next waypoint of the scripts' path (stepBack: the last
    //! one again), or to a random walking point without a path.
    void goToNextPoint(bool stepBack);
    //! The next point without moving: false at the path's end.
    bool getNextPoint(duz::core::vector3df& out);
    //! The next waypoint of the path being walked; (0, 0, 0) at its end
    //! or without one.
    duz::core::vector3df getNextWaypoint();

    // ---- targets ----
    void SetTarget(LevelObject* target) override;
    void acquireTarget();
    void notifyTargeted(bool targeted, Character* by);
    void notifyAttacked(LevelObject* attacker);
    void clearOnAlert();
    //! Watches target (detection on) and, when aware, in every direction
    //! as well; never clears the aware bit.
    void setOnAlert(LevelObject* target, bool aware)
    {
        SetTarget(target);
        m_npcFlags |= DETECTION;
        if (aware)
            m_npcFlags |= NO_VIEW_CONE;
    }
    //! The detection step: alert, loss of sight and the arrest check.
    void _detect();
    bool isOutsideSearchRadius();
    void tagForKill(bool on);
    //! A tagged target died or left the world: the script manager's count
    //! of targets to kill goes down by one.
    void taggedTargetGone();
    void _arrest();

    // ---- combat ----
    //! Starts combat on target (null: the one it has, or the nearest).
    void attackTarget(LevelObject* target);
    //! The combat step; true when an attack started.
    bool attackTarget();
    void equipWeapon(bool holster, bool leftHanded);
    void attachWeaponToHand(duz::scene::ISceneNode* hand, duz::scene::ISceneNode* model);
    void SetWeapon(int type);
    static void triggerCombatSFX(int voice);

    // ---- car hits ----
    void setHitByCar(bool on);
    //! Lying under the car that knocked it down.
    bool isUnderCar();
    //! The wheels of that car that stand on the body rest on its top.
    void UpdateCarPosIfUnderWheel();

    //! Out of a vehicle on foot (the end of the exit clip): an attack
    //! asked for with the exit, or a civilian's arrival.
    void vehicleExited();
    //! The end of a clip.
    void switchAnim();
    //! A black square of side 100, 25 units above the NPC.
    void debug(duz::video::IVideoDriver* driver);

    // ---- state read by the AI, the contact rules and the tests ----
    std::uint32_t getNPCFlags() const { return m_npcFlags; }
    void setNPCFlags(std::uint32_t flags) { m_npcFlags = flags; }
    Character* getThreat() const { return m_threat; }
    LevelObject* getChasedCharacter() const { return m_chasedCharacter; }
    Vehicle* getOwnVehicle() const { return m_ownVehicle; }
    void setOwnVehicle(Vehicle* vehicle) { m_ownVehicle = vehicle; }
    duz::scene::ISceneNode* getLeftHandNode() const { return m_leftHandNode; }
    duz::scene::ISceneNode* getRightHandNode() const { return m_rightHandNode; }
    const duz::core::vector3df& getHomePosition() const { return m_homePosition; }
    void setHomePosition(const duz::core::vector3df& home) { m_homePosition = home; }
    //! The way a guard faces at its post.
    const duz::core::quaternion& getHomeRotation() const { return m_homeRotation; }
    void setHomeRotation(const duz::core::quaternion& rotation) { m_homeRotation = rotation; }
    float getDetectRangeSq() const { return m_detectRangeSq; }
    void setDetectRangeSq(float r2) { m_detectRangeSq = r2; }
    int getWeaponId() const { return m_weaponId; }
    int getBurstShots() const { return m_burstShots; }
    int getBurstLength() const { return m_burstLength; }
    void setBurst(int shots, int length)
    {
        m_burstShots = shots;
        m_burstLength = length;
    }
    int getMeleeDelayMin() const { return m_meleeDelayMin; }
    int getMeleeDelayMax() const { return m_meleeDelayMax; }
    int getCombatVoice() const { return m_combatVoice; }
    int getCashDrop() const { return m_cashDrop; }
    int getFadeTimer() const { return m_fadeTimer; }
    std::uint32_t getLastAttackTime() const { return m_lastAttackTime; }
    int getAttackDelay() const { return m_attackDelay; }
    void setAttackDelay(int ms) { m_attackDelay = ms; }
    float getAimTurnStep() const { return m_aimTurnStep; }
    int getKnockTimer() const { return m_knockTimer; }
    void setKnockTimer(int ms) { m_knockTimer = ms; }
    int getWaitSeconds() const { return m_waitSeconds; }
    int getWaitTimer() const { return m_waitTimer; }
    bool hasCombatVoicePlayed() const { return m_combatVoicePlayed != 0; }
    //! Sum of the normals of the static shapes the NPC touched this frame;
    //! its update clears it first.
    const duz::core::vector3df& getPushVector() const { return m_pushVector; }
    void setPushVector(const duz::core::vector3df& v) { m_pushVector = v; }

    //! Real time of the last combat-shout check.
    static std::uint32_t s_combatSXFTimer;
    //! Seated in a vehicle it has (driving or riding).
    static bool seatedInVehicle(const Character* c);

private:
    //! The weapon rule: anything but fists put away, fists when empty.
    void applyWeaponRule();
    void destroyWeapon();
    //! Targets on this NPC let go (the NPCs of list 0 and the player).
    void releaseTargeters();
    void raise(int code);
    //! EvNPC 19 and the alert bit cleared, when alerted.
    void endAlert();
    //! The arrival rules of a walk or a run.
    void arrive();
    //! Pooled: the binding and hands from the instance's record.
    void takeSceneData(void** data);

    Weapon* m_weapon = nullptr;
    Character* m_threat = nullptr;
    LevelObject* m_chasedCharacter = nullptr;
    Vehicle* m_ownVehicle = nullptr;
    duz::scene::ISceneNode* m_leftHandNode = nullptr;
    duz::scene::ISceneNode* m_rightHandNode = nullptr;
    const Path* m_currentPath = nullptr;
    std::int32_t m_nextWaypoint = 0;
    std::uint32_t m_lastAttackTime = 0;
    std::int32_t m_attackDelay = 0;
    std::int32_t m_waitSeconds = 0;
    std::int32_t m_waitTimer = -1;
    std::uint32_t m_npcFlags = 0;
    duz::core::vector3df m_homePosition;
    float m_detectRangeSq = 0;
    std::int32_t m_weaponId = 0;
    std::int32_t m_burstShots = 0;
    std::int32_t m_burstLength = 0;
    std::int32_t m_meleeDelayMin = 0;
    std::int32_t m_meleeDelayMax = 0;
    std::int32_t m_combatVoice = 0;
    std::int32_t m_cashDrop = 0;
    std::int32_t m_fadeTimer = FADE_START;
    std::int32_t m_faction = 0;
    std::int32_t m_aiKind = 0;
    float m_aimTurnStep = 10.0f;
    const Path* m_pathToFollow = nullptr;
    std::int32_t m_currentWaypoint = -1;
    std::int32_t m_knockTimer = 0;
    std::uint8_t m_combatVoicePlayed = 0;
    duz::core::vector3df m_pushVector;
    duz::core::quaternion m_homeRotation;
};

// The vocabulary the AI controllers share: their state numbers, the
// condition codes that NPCs and vehicles report, the player's condition
// codes, and the constant transition tables a controller steps through.
// A controller never decides on its own: it looks (state, condition) up in
// its table and carries out the row's next state.
#pragma once

#include <cstdint>

namespace vantorel
{
namespace ai
{

//! Controller states (7 is used by nothing).
enum StateID : int
{
    StateIdle = 0,
    StateFollowPath = 1,
    StateWait = 2,
    StateGuardPost = 3,
    StateFreeze = 4,
    StateFlee = 5,
    StateGoToPlayer = 6,
    StateAttack = 8,
    StateKnockedDown = 9,
    StateApproach = 10,
    StateGetOut = 11
};

//! The code EvNPC and EvNPCVehicle carry. The "spare" codes are matched by
//! some tables but raised by nothing.
enum TransitionCondition : int
{
    CondArrived = 1,
    CondSpare2 = 2,
    CondAimedAtWithGun = 3,
    CondAimReleased = 4,
    CondWaitOver = 5,
    CondSpare6 = 6,
    CondSpare7 = 7,
    CondPunched = 8,
    CondAttacked = 9,
    CondPlayerTakingVehicle = 10,
    CondSpare11 = 11,
    CondTargetBeaten = 12,
    CondTargetGone = 13,
    CondDied = 14,
    CondSpare16 = 16,
    CondTargetSighted = 18,
    CondTargetLost = 19,
    CondCarHitOver = 21,
    CondGotUp = 22,
    CondHalted = 23,
    CondTargetStoppedNear = 24,
    CondTargetMovedOff = 25,
    CondTargetOutOfRange = 26
};

//! What the player did, carried by EvPlayer. 5 and 6 are raised by
//! nothing, yet the wanted level answers them.
enum PlayerCondition : int
{
    PlayerKilledAmbient = 0,
    PlayerKilledOther = 1,
    PlayerShotFired = 2,
    PlayerPunchedCop = 3,
    PlayerRammedCop = 4,
    PlayerSpare5 = 5,
    PlayerSpare6 = 6,
    PlayerKilledCop = 7,
    PlayerDraggedOutCop = 8,
    PlayerEnteredVehicle = 9,
    PlayerLeftVehicle = 10,
    PlayerRespawned = 11
};

//! A table as its controllers see it: rows of (from state, condition, next
//! state), three integers each; the count is of integers, not rows.
struct Transition
{
    const std::int32_t* rows;
    std::int32_t count;
};

extern const std::int32_t civPassive_trans[75];
extern const std::int32_t scriptedNpc_trans[12];
extern const std::int32_t civAggressive_trans[57];
extern const std::int32_t cop_trans[78];
extern const std::int32_t civ_vehicle_trans[36];
extern const std::int32_t cop_vehicle_trans[45];
extern const std::int32_t guard_trans[42];
extern const std::int32_t scripted_vehicle_trans[21];

extern const Transition civ_passive;
extern const Transition npc_scripted;
extern const Transition civ_agressive;
extern const Transition cop;
extern const Transition civ_vehicle;
extern const Transition cop_vehicle;
extern const Transition guard;
extern const Transition scripted_vehicle;

//! The table step: the next state of the first row that matches (state,
//! condition), scanning in stored order; false, with next untouched, when
//! no row matches or the table is empty.
bool findTransition(const Transition& table, StateID state, TransitionCondition condition, StateID& next);

} // namespace ai
} // namespace vantorel

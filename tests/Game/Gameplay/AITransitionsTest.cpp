// The AI's constant tables: their sizes, and the table step that every
// controller performs over them.
#include "Gameplay/AITransitions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantorel::ai;

namespace
{

// Pairs a table with the size expected of it, so the expected count stands apart from the one the
// table itself carries.
struct NamedTable
{
    const char* name;
    const Transition* table;
    // Integers, not rows: 75 means 25 rows of state, condition and next state. It must be a
    // multiple of three and no larger than the real array, because the row loop below is bounded
    // by it and reads up to index i + 2.
    int count;
};

const NamedTable kTables[] = {
    {"civ_passive", &civ_passive, 75},   {"npc_scripted", &npc_scripted, 12},
    {"civ_agressive", &civ_agressive, 57}, {"cop", &cop, 78},
    {"civ_vehicle", &civ_vehicle, 36},   {"cop_vehicle", &cop_vehicle, 45},
    {"guard", &guard, 42},               {"scripted_vehicle", &scripted_vehicle, 21},
};

// Feeds each row's own state and condition back through findTransition and expects that row's
// third integer. Two rows sharing a pair but naming different next states would fail here, since
// one lookup cannot answer both.
TEST(AITransitionTables, CountIntegersAndEveryRowIsFoundByItsOwnPair)
{
    for (const NamedTable& t : kTables)
    {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.count, t.table->count) << "a count of integers, three a row";
        // Fatal, because the loop dereferences rows straight away.
        ASSERT_NE(nullptr, t.table->rows);
        for (int i = 0; i < t.count; i += 3)
        {
            // Reset for each row, so a result left by the previous row cannot pass for this one.
            StateID next = StateID(-1);
            ASSERT_TRUE(findTransition(*t.table, StateID(t.table->rows[i]),
                                       TransitionCondition(t.table->rows[i + 1]), next))
                << "row " << i / 3;
            EXPECT_EQ(t.table->rows[i + 2], next) << "row " << i / 3;
        }
    }
}

// (table, state, condition) → next state, or -1 for no row. The rows a
// controller's behaviour hangs on, and pairs that must not match.
TEST(AITransitionTables, StepTable)
{
    struct Case
    {
        const Transition* table;
        StateID state;
        TransitionCondition condition;
        // An int rather than a StateID, so that -1 can mark a pair without a row.
        int next;
    };
    const Case cases[] = {
        // A passive civilian: aimed at, freezes; released, flees; up after
        // a car, flees from its path and from idle.
        {&civ_passive, StateFollowPath, CondAimedAtWithGun, StateFreeze},
        {&civ_passive, StateFreeze, CondAimReleased, StateFlee},
        {&civ_passive, StateFollowPath, CondCarHitOver, StateFlee},
        {&civ_passive, StateIdle, CondCarHitOver, StateFlee},
        {&civ_passive, StateFlee, CondAimedAtWithGun, -1},
        {&civ_passive, StateFollowPath, CondAimReleased, -1},
        {&civ_passive, StateKnockedDown, CondGotUp, StateFlee},
        {&npc_scripted, StateAttack, CondTargetBeaten, StateAttack},
        {&npc_scripted, StateIdle, CondAttacked, -1},
        {&civ_agressive, StateIdle, CondPunched, StateGoToPlayer},
        {&civ_agressive, StateFollowPath, CondSpare6, StateWait},
        {&civ_agressive, StateAttack, CondTargetGone, StateFollowPath},
        {&civ_agressive, StateFlee, CondAttacked, -1},
        {&cop, StateIdle, CondTargetSighted, StateAttack},
        {&cop, StateAttack, CondTargetLost, StateApproach},
        {&cop, StateApproach, CondArrived, StateWait},
        {&cop, StateWait, CondWaitOver, StateFollowPath},
        {&cop, StateKnockedDown, CondGotUp, StateAttack},
        {&cop, StateApproach, CondTargetLost, -1},
        {&civ_vehicle, StateFollowPath, CondPlayerTakingVehicle, StateFreeze},
        {&civ_vehicle, StateFlee, CondTargetGone, StateFollowPath},
        {&civ_vehicle, StateFreeze, CondHalted, -1},
        {&cop_vehicle, StateAttack, CondTargetStoppedNear, StateFreeze},
        {&cop_vehicle, StateFreeze, CondTargetMovedOff, StateAttack},
        {&cop_vehicle, StateFreeze, CondTargetLost, StateWait},
        {&cop_vehicle, StateFreeze, CondHalted, -1},
        {&cop_vehicle, StateIdle, CondTargetSighted, -1},
        {&guard, StateGuardPost, CondTargetSighted, StateAttack},
        {&guard, StateAttack, CondTargetOutOfRange, StateWait},
        {&guard, StateFollowPath, CondArrived, StateGuardPost},
        {&guard, StateGuardPost, CondArrived, -1},
        {&scripted_vehicle, StateFreeze, CondHalted, StateGetOut},
        {&scripted_vehicle, StateGetOut, CondSpare16, StateAttack},
        {&scripted_vehicle, StateIdle, CondArrived, -1},
    };
    for (const Case& c : cases)
    {
        // -7 is neither a state expected in the cases nor their -1 marker, so a write on a failed
        // lookup shows up. For cop, StateApproach with CondTargetLost must return false and leave
        // -7, while StateIdle with CondTargetSighted must return true and store StateAttack.
        StateID next = StateID(-7);
        const bool found = findTransition(*c.table, c.state, c.condition, next);
        SCOPED_TRACE(testing::Message() << "state " << c.state << " condition " << c.condition);
        // Relies on real states being non-negative: the sign of the expected value alone tells
        // whether a row should exist.
        EXPECT_EQ(c.next >= 0, found);
        EXPECT_EQ(c.next >= 0 ? c.next : -7, static_cast<int>(next)) << "no row leaves the state untouched";
    }
}

// Hand-made descriptors check that the lookup respects both the pointer and the count before it
// reads a row.
TEST(AITransitionTables, EmptyOrPartialDescriptorsFindOnlyWholeRows)
{
    StateID next = StateIdle;
    // Real rows behind a count of 0: the count decides, so nothing may match.
    const Transition empty = {civPassive_trans, 0};
    EXPECT_FALSE(findTransition(empty, StateIdle, CondSpare6, next));
    // The reverse case: the count promises 25 rows but there is no array, so the pointer has to be
    // tested before any read.
    const Transition none = {nullptr, 75};
    EXPECT_FALSE(findTransition(none, StateIdle, CondSpare6, next));
    // Two integers of a row are no row.
    const Transition partial = {scriptedNpc_trans, 5};
    // Of five integers only 0 to 2 form a whole row (5 / 3 = 1), so this match must come from the
    // first row. Integers 3 and 4 would be a state and a condition whose next state, at index 5,
    // lies beyond the count.
    EXPECT_TRUE(findTransition(partial, StateFollowPath, CondArrived, next));
    EXPECT_FALSE(findTransition(partial, StateFollowPath, CondCarHitOver, next));
}

} // namespace

/*
 * Defines the transition tables as flat integer arrays, wraps each in a Transition with its
 * length, and looks up the step for a state and a reported condition. The lookup keeps no state of
 * its own: the caller passes its current state, receives the next one and has to carry it out. A
 * pair without a row means that the condition is ignored in that state, so leaving a row out is as
 * much a decision as adding one.
 */
#include "Gameplay/AITransitions.h"

namespace vantorel
{
namespace ai
{

const std::int32_t civPassive_trans[75] = {
    0, 6, 5, 0, 7, 5, 0, 9, 5, 0, 8, 5, 0, 2, 4, 0, 3, 4, 0, 21, 5,            //
    1, 1, 1, 1, 6, 5, 1, 7, 5, 1, 9, 5, 1, 8, 5, 1, 2, 4, 1, 3, 4, 1, 21, 5,  //
    4, 9, 5, 4, 8, 5, 4, 4, 5, 4, 21, 5,                                      //
    6, 1, 8,                                                                  //
    8, 11, 1,                                                                 //
    5, 13, 1, 5, 21, 5, 5, 9, 5,                                              //
    9, 22, 5};

const std::int32_t scriptedNpc_trans[12] = {1, 1, 1, 1, 21, 1, 8, 11, 8, 8, 12, 8};

const std::int32_t civAggressive_trans[57] = {
    0, 6, 0, 0, 7, 0, 0, 9, 8, 0, 8, 6, 0, 21, 8,                       //
    1, 1, 1, 1, 6, 2, 1, 7, 2, 1, 9, 8, 1, 8, 6, 1, 21, 8,              //
    2, 5, 1,                                                            //
    6, 1, 8, 6, 21, 6,                                                  //
    8, 11, 8, 8, 12, 8, 8, 21, 8, 8, 13, 1,                             //
    9, 22, 8};

const std::int32_t cop_trans[78] = {
    0, 6, 8, 0, 7, 8, 0, 9, 8, 0, 8, 8, 0, 2, 8, 0, 3, 8, 0, 18, 8, 0, 21, 8,           //
    1, 1, 1, 1, 6, 8, 1, 7, 8, 1, 9, 8, 1, 8, 8, 1, 2, 8, 1, 3, 8, 1, 18, 8, 1, 21, 8,  //
    8, 11, 1, 8, 19, 10, 8, 21, 8, 8, 18, 8,                                            //
    10, 1, 2, 10, 18, 8,                                                                //
    2, 18, 8, 2, 5, 1,                                                                  //
    9, 22, 8};

const std::int32_t civ_vehicle_trans[36] = {
    0, 3, 5, 0, 9, 5, 0, 7, 5, 0, 6, 5, 0, 10, 4,             //
    1, 1, 1, 1, 3, 5, 1, 9, 5, 1, 7, 5, 1, 6, 5, 1, 10, 4,    //
    5, 13, 1};

// No row starts from state 0, so an idle police vehicle cannot be moved on by this table; its
// start state has to be another one.
const std::int32_t cop_vehicle_trans[45] = {
    1, 1, 1, 1, 21, 8, 1, 9, 8, 1, 7, 8, 1, 6, 8, 1, 10, 8, 1, 18, 8,  //
    8, 19, 10, 8, 24, 4,                                                //
    4, 25, 8, 4, 19, 2,                                                 //
    10, 18, 8, 10, 1, 2,                                                //
    2, 18, 8, 2, 5, 1};

// A full round from the post: 3 with 18 gives 8, 8 with 19 gives 10, 10 with 1 gives 2, 2 with 5
// gives 1, and 1 with 1 returns to 3.
const std::int32_t guard_trans[42] = {
    3, 18, 8, 3, 9, 8,                //
    8, 11, 1, 8, 19, 10, 8, 26, 2,    //
    10, 18, 8, 10, 1, 2, 10, 9, 8,    //
    2, 5, 1, 2, 18, 8, 2, 9, 8,       //
    1, 18, 8, 1, 1, 3, 1, 9, 8};

const std::int32_t scripted_vehicle_trans[21] = {1, 1, 1, 1, 10, 1, 8, 1, 8, 8, 24, 4, 4, 25, 8, 4, 23, 11, 11, 16, 8};

// The counts repeat the array lengths by hand and must change with them: 75 integers are 25 rows.
// Too large a count would read past the array, too small a one would hide the last rows.
const Transition civ_passive = {civPassive_trans, 75};
const Transition npc_scripted = {scriptedNpc_trans, 12};
const Transition civ_agressive = {civAggressive_trans, 57};
const Transition cop = {cop_trans, 78};
const Transition civ_vehicle = {civ_vehicle_trans, 36};
const Transition cop_vehicle = {cop_vehicle_trans, 45};
const Transition guard = {guard_trans, 42};
const Transition scripted_vehicle = {scripted_vehicle_trans, 21};

bool findTransition(const Transition& table, StateID state, TransitionCondition condition, StateID& next)
{
    if (!table.rows || table.count <= 0)
        return false;
    // A count that is no multiple of three leaves its last partial row out.
    for (std::int32_t i = 0; i + 2 < table.count; i += 3)
        if (table.rows[i] == state && table.rows[i + 1] == condition)
        {
            // The number is cast without a range check, so the tables must hold valid StateID
            // values.
            next = static_cast<StateID>(table.rows[i + 2]);
            return true;
        }
    return false;
}

} // namespace ai
} // namespace vantorel

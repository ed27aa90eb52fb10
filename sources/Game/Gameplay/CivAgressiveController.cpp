/*
 * Lets a civilian fight back against the player. An event first goes through the base controller,
 * and a player event then changes the NPC's target in whatever state it is. switchState runs the
 * entry action of the new state and records it afterwards. The destructor detaches the same two
 * event kinds that the constructor attached, so the two lists must stay equal.
 */
#include "Gameplay/CivAgressiveController.h"

#include "Core/Events.h"
#include "Gameplay/AIControllerSupport.h"
#include "World/NPC.h"
#include "World/Vehicle.h"

namespace ai = vantorel::ai;

CivAgressiveController::CivAgressiveController(NPC* npc, ai::StateID state)
    : NPCController(state, npc, ai::civ_agressive)
{
    if (state == ai::StateFollowPath && npc)
        npc->goToNextPoint(false);
    aicontrol::attach(this, {EVENT_NPC, EVENT_PLAYER});
}

CivAgressiveController::~CivAgressiveController() { aicontrol::detach(this, {EVENT_NPC, EVENT_PLAYER}); }

bool CivAgressiveController::onEvent(const IEvent* event, const EventManager* manager)
{
    NPCController::onEvent(event, manager);
    if (!event || event->getEventID() != EVENT_PLAYER || !npc)
        return false;
    // In any state: whoever the player is, in his car or on foot, is whom
    // it goes for.
    const int code = static_cast<const EvPlayer*>(event)->code;
    if (code == ai::PlayerEnteredVehicle)
        npc->SetTarget(aicontrol::playerVehicle());
    else if (code == ai::PlayerLeftVehicle)
        npc->SetTarget(aicontrol::playerCharacter());
    return false;
}

void CivAgressiveController::switchState(ai::StateID next, ai::TransitionCondition)
{
    if (npc)
        switch (next)
        {
        case ai::StateFollowPath:
            npc->goToNextPoint(false);
            break;
        case ai::StateWait:
            npc->wait(2);
            break;
        case ai::StateGoToPlayer:
            npc->attackTarget(aicontrol::playerCharacter());
            break;
        // Uses the target already set, such as the car chosen in onEvent, whereas StateGoToPlayer
        // names the player's character itself.
        case ai::StateAttack:
            npc->attackTarget(npc->getTarget());
            break;
        default:
            break;
        }
    // Recorded even when there is no NPC or the state has no entry action.
    state = next;
}

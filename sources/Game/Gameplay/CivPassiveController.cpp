/*
 * Moves a civilian along its path and has it wait, freeze or flee as the state changes. The base
 * controller handles an event first, so the player handling in onEvent works with the state that
 * step left behind. switchState performs the entry action and then stores the state.
 */
#include "Gameplay/CivPassiveController.h"

#include "Core/Events.h"
#include "Gameplay/AIControllerSupport.h"
#include "World/NPC.h"
#include "World/Vehicle.h"

namespace ai = vantorel::ai;

CivPassiveController::CivPassiveController(NPC* npc, const ai::Transition& transition, ai::StateID state)
    : NPCController(state, npc, transition)
{
    if (state == ai::StateFollowPath && npc)
        npc->goToNextPoint(false);
    aicontrol::attach(this, {EVENT_NPC, EVENT_PLAYER});
}

CivPassiveController::~CivPassiveController() { aicontrol::detach(this, {EVENT_NPC, EVENT_PLAYER}); }

bool CivPassiveController::onEvent(const IEvent* event, const EventManager* manager)
{
    NPCController::onEvent(event, manager);
    // Outside StateAttack the target is left alone, unlike the aggressive civilian's.
    if (!event || event->getEventID() != EVENT_PLAYER || !npc || state != ai::StateAttack)
        return false;
    Character* character = aicontrol::playerCharacter();
    Vehicle* vehicle = aicontrol::playerVehicle();
    const int code = static_cast<const EvPlayer*>(event)->code;
    // The swap needs the old target to match: an NPC fighting somebody else keeps its opponent
    // when the player gets into a car, and the same holds when he gets out.
    if (code == ai::PlayerEnteredVehicle && character && npc->getTarget() == character)
        npc->SetTarget(vehicle);
    else if (code == ai::PlayerLeftVehicle && vehicle && npc->getTarget() == vehicle)
        npc->SetTarget(character);
    return false;
}

void CivPassiveController::switchState(ai::StateID next, ai::TransitionCondition condition)
{
    if (npc)
        switch (next)
        {
        case ai::StateFollowPath:
            // Back on its feet after a car hit, it heads again for the point
            // it was going to.
            npc->goToNextPoint(condition == ai::CondCarHitOver);
            break;
        case ai::StateWait:
            npc->wait(2);
            break;
        case ai::StateFreeze:
            npc->freeze();
            break;
        case ai::StateFlee:
            aicontrol::fleeToRandomPoint(npc);
            break;
        default:
            break;
        }
    state = next;
}

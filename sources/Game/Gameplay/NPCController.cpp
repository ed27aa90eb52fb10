#include "Gameplay/NPCController.h"

#include "Core/Events.h"

NPCController::NPCController(vantorel::ai::StateID state, NPC* npc, const vantorel::ai::Transition& transition)
    : state(state), npc(npc), transition(&transition)
{
}

bool NPCController::onEvent(const IEvent* event, const EventManager*)
{
    if (!event || event->getEventID() != EVENT_NPC)
        return false;
    const EvNPC* e = static_cast<const EvNPC*>(event);
    if (e->npc != npc || !transition)
        return false;
    vantorel::ai::StateID next;
    if (vantorel::ai::findTransition(*transition, state, e->condition, next))
        // The switch may delete this controller (a removal during its own
        // dispatch): nothing of it is touched afterwards.
        switchState(next, e->condition);
    return false;
}

void NPCController::switchState(vantorel::ai::StateID, vantorel::ai::TransitionCondition) {}

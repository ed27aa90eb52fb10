// Steers a guard (AI type 5): it stands at its post watching the player,
// attacks what it sees or what hurts it, runs after a player it lost, waits,
// and walks back to its post, where it faces the way it did before.
#pragma once

#include "Gameplay/NPCController.h"

class GuardController : public NPCController
{
public:
    //! Guards always use their weapon; whatever the start state asked for,
    //! the guard begins at its post. Listens to EvNPC and EvPlayer.
    GuardController(NPC* npc, vantorel::ai::StateID state);
    ~GuardController() override;

    bool onEvent(const IEvent* event, const EventManager* manager) override;
    void switchState(vantorel::ai::StateID state, vantorel::ai::TransitionCondition condition) override;
};

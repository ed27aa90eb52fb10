// Steers an aggressive civilian (AI types 1 and 2): it walks its path,
// answers a punch by going for the player and an attack by attacking back,
// and keeps its target on the player whether he drives or walks.
#pragma once

#include "Gameplay/NPCController.h"

class CivAgressiveController : public NPCController
{
public:
    //! Only a start on the path acts at once. Listens to EvNPC and EvPlayer.
    CivAgressiveController(NPC* npc, vantorel::ai::StateID state);
    ~CivAgressiveController() override;

    bool onEvent(const IEvent* event, const EventManager* manager) override;
    void switchState(vantorel::ai::StateID state, vantorel::ai::TransitionCondition condition) override;
};

// Steers a passive civilian (AI type 0) or a scripted NPC (type 6): it walks
// its path, freezes with its hands up when a gun is aimed at it and flees
// from attacks, punches and car hits, as its table says.
#pragma once

#include "Gameplay/NPCController.h"

class CivPassiveController : public NPCController
{
public:
    //! Only a start on the path acts at once (the NPC walks to its next
    //! point). Listens to EvNPC and EvPlayer.
    CivPassiveController(NPC* npc, const vantorel::ai::Transition& transition, vantorel::ai::StateID state);
    ~CivPassiveController() override;

    //! The table step; an attacking NPC's target follows the player in and
    //! out of his car.
    bool onEvent(const IEvent* event, const EventManager* manager) override;
    void switchState(vantorel::ai::StateID state, vantorel::ai::TransitionCondition condition) override;
};

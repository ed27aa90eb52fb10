// Steers a police officer on foot (AI type 3): it patrols its path, answers
// shots fired near it and the wanted level by going on alert against the
// player (aware of him in every direction from three stars), attacks, runs
// after a player it lost, and tries to pull the player out of his car, one
// officer at a time.
#pragma once

#include "Gameplay/NPCController.h"

class CopController : public NPCController
{
public:
    //! Enters its start state at once; listens to EvNPC, the wanted level's
    //! two events and EvPlayer.
    CopController(NPC* npc, vantorel::ai::StateID state);
    //! An arrest attempt of its own ends with it.
    ~CopController() override;

    bool onEvent(const IEvent* event, const EventManager* manager) override;
    void switchState(vantorel::ai::StateID state, vantorel::ai::TransitionCondition condition) override;

    int getAlertLevel() const { return alertLevel; }
    bool isAttemptingArrest() const { return attemptingArrest; }

    //! Squared distance within which a shot fired by the player reaches an
    //! officer (3000 units).
    static const float SHOT_HEARD_RANGE_SQ;

    //! Some officer is going to the player's car to pull him out.
    static bool s_hasAttemptedArrest;

private:
    //! Back to the path, off alert.
    void standDown();

    //! The wanted level it acts on, at most 3.
    int alertLevel = 0;
    //! This officer set s_hasAttemptedArrest.
    bool attemptingArrest = false;
};

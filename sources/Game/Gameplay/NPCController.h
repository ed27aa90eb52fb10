// The base of the controllers that steer an NPC on foot: its state, its NPC
// and its transition table. The base only steps through the table; each
// kind of controller carries the states out in its own switchState.
#pragma once

#include "Core/IEvent.h"
#include "Gameplay/AITransitions.h"

class NPC;

class NPCController : public ::IEventReceiver
{
public:
    //! Stores the three and does nothing else.
    NPCController(vantorel::ai::StateID state, NPC* npc, const vantorel::ai::Transition& transition);
    ~NPCController() override = default;

    //! The table step for an EvNPC about this controller's own NPC.
    bool onEvent(const IEvent* event, const EventManager* manager) override;
    //! Enters a state; the base does nothing.
    virtual void switchState(vantorel::ai::StateID state, vantorel::ai::TransitionCondition condition);

    vantorel::ai::StateID getState() const { return state; }
    NPC* getNPC() const { return npc; }
    const vantorel::ai::Transition* getTransition() const { return transition; }

protected:
    vantorel::ai::StateID state;
    NPC* npc;
    const vantorel::ai::Transition* transition;
};

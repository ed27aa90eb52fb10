// The states that hold the game for a question or a moment: the blocking
// tutorial (until its OK), the bribe offered after an arrest (refused, the
// weapons and the armour are lost), the side mission's offer and the side
// missions' short fade to black and back.
#pragma once

#include "States/StateBase.h"

class Vehicle;

// Shows "BlockingTutorial" over no other menu, the HUD locked, until the
// player closes it.
class GSBlockingTutorial : public StateBase
{
public:
    void ctor(const StateMachine* machine) override;
    void dtor(const StateMachine* machine) override;
    void update(StateMachine* machine) override;

private:
    int m_entryDepth = 0;
};

// The bribe to keep the weapons: "CopBribe" with the price.
class GSBustedMenu : public StateBase
{
public:
    enum
    {
        MESSAGE = 12383
    };

    void ctor(const StateMachine* machine) override;
    void dtor(const StateMachine* machine) override;
    void update(StateMachine* machine) override;
    int getPrice() const { return m_price; }

private:
    int m_price = 0;
    int m_entryDepth = 0;
};

// The side mission's offer: "Confirm" with the job's start message.
class GSSideMissionMenu : public StateBase
{
public:
    void ctor(const StateMachine* machine) override;
    void dtor(const StateMachine* machine) override;
    void update(StateMachine* machine) override;

private:
    int m_entryDepth = 0;
    Vehicle* m_vehicle = nullptr;
};

// 250 ms to black and 250 ms back, the player's car held still.
class GSFade : public StateBase
{
public:
    enum
    {
        FADE_MS = 250
    };

    void ctor(const StateMachine* machine) override;
    void dtor(const StateMachine* machine) override;
    void update(StateMachine* machine) override;
    void draw2d(const StateMachine* machine) override;

    int getPhase() const { return m_phase; }
    int getTimer() const { return m_timer; }

private:
    int m_phase = 0;
    int m_duration = 0;
    int m_timer = 0;
    Vehicle* m_vehicle = nullptr;
};

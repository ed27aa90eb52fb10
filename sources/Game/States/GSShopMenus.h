// The shops' states over the city: the weapon shop and the car rental hold
// the game while their menu screen is open (the screen pops the state when
// it hides); the garage asks the "CarRepair" question with the price and,
// when the player pays, repairs the car behind a fade to black and back.
#pragma once

#include "States/StateBase.h"

class Vehicle;

// A shop whose menu screen does the work; the screen pops the state.
class GSShopMenu : public StateBase
{
public:
    explicit GSShopMenu(const char* screen) : m_screen(screen) {}

    void ctor(const StateMachine* machine) override;
    void dtor(const StateMachine* machine) override;
    const char* getScreen() const { return m_screen; }

private:
    const char* m_screen;
};

class GSWeaponShopMenu : public GSShopMenu
{
public:
    GSWeaponShopMenu() : GSShopMenu("InGameWeaponShop") {}
};

class GSCarRentalMenu : public GSShopMenu
{
public:
    GSCarRentalMenu() : GSShopMenu("InGameCarRental") {}
};

// The garage: the price set beforehand (MenuManager::setRepairCost) is
// charged when the player accepts and has a car; the repair happens behind
// 250 ms of fade, 1000 ms of black and 250 ms of fade back.
class GSCarRepairMenu : public StateBase
{
public:
    enum Phase
    {
        PHASE_DIALOG = 0,
        PHASE_FADE_OUT = 1,
        PHASE_BLACK = 2,
        PHASE_FADE_IN = 3
    };
    enum
    {
        FADE_MS = 250,
        BLACK_MS = 1000,
        MESSAGE = 12331
    };

    void ctor(const StateMachine* machine) override;
    void dtor(const StateMachine* machine) override;
    void update(StateMachine* machine) override;
    void draw2d(const StateMachine* machine) override;

    int getPhase() const { return m_phase; }
    int getTimer() const { return m_timer; }
    Vehicle* getVehicle() const { return m_vehicle; }

private:
    int m_phase = PHASE_DIALOG;
    int m_duration = 0;
    int m_timer = 0;
    int m_entryDepth = 0;
    Vehicle* m_vehicle = nullptr;
};

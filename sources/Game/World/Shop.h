// A checkpoint that opens a shop: car rental, car repair or weapon shop,
// chosen by its metatype. Walking into a rental or weapon shop makes it the
// player's closest shop, from which the player interface opens it; driving
// a damaged car into a repair shop opens the repair menu with the price of
// the damage. Mission scripts unlock and lock shops.
//
// Opening a weapon shop or a car rental marks the shop's id in the
// achievements' statistics. A repair pushes the garage's state with the
// price, a weapon shop or a rental the state of its menu screen; trigger
// also records what it decided (getLastOutcome).
#pragma once

#include "World/Checkpoint.h"

namespace Structs
{
struct CheckpointShop;
}

class Shop : public Checkpoint
{
public:
    //! The metatypes of the three kinds.
    enum
    {
        KIND_CAR_RENTAL = 31,
        KIND_CAR_REPAIR = 32,
        KIND_WEAPON_SHOP = 33
    };
    //! What the last trigger(true) decided.
    enum Outcome
    {
        OUTCOME_NONE = 0,
        //! The car needs no repair: the scripts' message of that id.
        OUTCOME_NO_DAMAGE = 12333,
        //! The player cannot pay the repair: the message of that id.
        OUTCOME_NO_CASH = 12332,
        OUTCOME_REPAIR_MENU = 1,
        OUTCOME_WEAPON_MENU = 2,
        OUTCOME_RENTAL_MENU = 3
    };

    explicit Shop(int recordType = 13);
    ~Shop() override = default;
    //! The checkpoint's update, then the shop's trigger rules while shown.
    void Update(int ms) override;

    //! The checkpoint, the trigger radius, and an id for rental and weapon
    //! shops from their counters.
    void Load(const Structs::CheckpointShop& record);
    //! Opens (on) or closes the shop; nothing while it is not shown.
    void trigger(bool on);
    bool triggered() const { return m_triggered; }
    //! Enabled when the camera is near, otherwise flagged and kept in list
    //! 1 until the camera comes.
    void unlock();
    void lock();
    bool unlocked() const { return (m_flags & FLAG_ENABLED) != 0; }
    int getId() const { return m_id; }
    Outcome getLastOutcome() const { return m_lastOutcome; }
    //! The price of the last repair offered.
    int getRepairCost() const { return m_repairCost; }

    //! The price of repairing a car of repair price price at health of
    //! maximum; -1 when maximum is 0 or less.
    static int repairCost(int price, int health, int maximum);
    //! The ids handed to rental and weapon shops start again (the city
    //! unloads).
    static void resetAchievementCounters();
    static std::int32_t s_numShopRental;
    static std::int32_t s_numShopWeapon;

private:
    //! Registers with the HUD's minimap (on) or leaves it (when there is one).
    void trackOnMinimap(bool on);
    std::int32_t m_id = 0;
    bool m_triggered = false;
    Outcome m_lastOutcome = OUTCOME_NONE;
    int m_repairCost = 0;
};

/*
 * Decides when a shop reacts to the player and what it opens. Update runs each tick while the shop
 * is shown: a repair shop watches the player's car and calls trigger itself as the car enters or
 * leaves the radius, while the other kinds only name themselves the player's closest shop. trigger
 * then picks the menu state by metatype and keeps the outcome. unlock and lock switch the
 * checkpoint and its minimap mark together.
 */
#include "World/Shop.h"

#include "Gameplay/AchievementManager.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/MiniMap.h"
#include "States/GSShopMenus.h"
#include "States/MenuManager.h"
#include "States/StateMachine.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/ObjectRecords.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

std::int32_t Shop::s_numShopRental = 0;
std::int32_t Shop::s_numShopWeapon = 0;

Shop::Shop(int recordType) : Checkpoint(recordType) {}

void Shop::resetAchievementCounters()
{
    s_numShopRental = 0;
    s_numShopWeapon = 0;
}

void Shop::Load(const Structs::CheckpointShop& record)
{
    Checkpoint::Load(record);
    trackOnMinimap(true);
    // Ids count from 0 per kind in the order of loading, so the counters must be reset before the
    // shops load again. A repair shop keeps id 0.
    if (GetMetatype() == KIND_CAR_RENTAL)
        m_id = s_numShopRental++;
    else if (GetMetatype() == KIND_WEAPON_SHOP)
        m_id = s_numShopWeapon++;
}

// Price 500 at health 75 of 100 costs 500 * 25 / 100 = 125, and fractions are cut. Health above
// the maximum gives a negative cost, for which trigger opens no menu.
int Shop::repairCost(int price, int health, int maximum)
{
    if (maximum <= 0)
        return -1;
    // In 64 bits: a price and a damage from a record may both be large.
    return static_cast<int>(static_cast<long long>(price) * (maximum - health) / maximum);
}

void Shop::trigger(bool on)
{
    if (!(m_flags & FLAG_SHOWN))
        return;
    // Set before any decision, so a refused repair also counts as triggered and Update does not
    // ask again on each tick while the car stays inside.
    m_triggered = on;
    if (!on)
        return;
    m_lastOutcome = OUTCOME_NONE;
    switch (GetMetatype())
    {
    case KIND_CAR_REPAIR:
    {
        auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer());
        Vehicle* vehicle = player ? player->getVehicle() : nullptr;
        if (!vehicle)
            return;
        // The scripts' message of the outcome's id comes with the scripts.
        if (vehicle->getHealth() == vehicle->getMaxHealth())
        {
            m_lastOutcome = OUTCOME_NO_DAMAGE;
            return;
        }
        const int cost = repairCost(vehicle->getRepairPrice(), vehicle->getHealth(), vehicle->getMaxHealth());
        if (cost < 0)
            return;
        if (!player->isRichAsCroesus() && player->getCash() < cost)
        {
            m_lastOutcome = OUTCOME_NO_CASH;
            return;
        }
        m_repairCost = cost;
        m_lastOutcome = OUTCOME_REPAIR_MENU;
        // The price is handed over before the state is pushed, so the menu finds it in place. No
        // cash is taken here.
        MenuManager::getInstance()->setRepairCost(cost);
        StateMachine::getInstance()->pushState<GSCarRepairMenu>();
        break;
    }
    case KIND_WEAPON_SHOP:
        m_lastOutcome = OUTCOME_WEAPON_MENU;
        StateMachine::getInstance()->pushState<GSWeaponShopMenu>();
        AchievementManager::recordShopWeapon(m_id);
        break;
    case KIND_CAR_RENTAL:
        m_lastOutcome = OUTCOME_RENTAL_MENU;
        StateMachine::getInstance()->pushState<GSCarRentalMenu>();
        AchievementManager::recordShopCarRental(m_id);
        break;
    default:
        break;
    }
}

void Shop::Update(int ms)
{
    Checkpoint::Update(ms);
    if (!(m_flags & FLAG_SHOWN))
        return;
    auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer());
    if (!player)
        return;
    const float radius = static_cast<float>(getRadius());
    if (GetMetatype() == KIND_CAR_REPAIR)
    {
        Vehicle* vehicle = (player->getCharacterFlags() & Character::IN_VEHICLE) ? player->getVehicle() : nullptr;
        if (!vehicle)
            return;
        const long long d = static_cast<long long>(vehicle->GetPosition().getDistanceFromSQ(GetPosition()));
        // Multiplied in 64 bits, because a radius above 46340 squared no longer fits an int.
        const long long r = static_cast<long long>(getRadius()) * getRadius();
        // trigger is called only on a change, once on entering and once on leaving.
        if (d < r)
        {
            if (!m_triggered)
                trigger(true);
        }
        else if (m_triggered)
            trigger(false);
        return;
    }
    if (player->getClosestShop() == this)
        return;
    if (radius * radius > player->GetPosition().getDistanceFromSQ(GetPosition()))
        player->setClosestShop(this);
}

void Shop::unlock()
{
    trackOnMinimap(true);
    CameraManager* camera = CameraManager::getInstance();
    // Without a camera the distance counts as 0, so the shop is enabled at once.
    const float d = camera ? camera->getPosition().getDistanceFromSQ(m_position) : 0.0f;
    if (d > static_cast<float>(SHOW_DISTANCE_SQ))
    {
        m_flags |= FLAG_ENABLED;
        if (GameObjectManager* gom = GameObjectManager::s_gom)
        {
            // Taken off its present list first, so that it is never in two lists at a time.
            if (getList())
                getList()->Remove(this);
            gom->getObjectList(1)->Add(this);
        }
        return;
    }
    enable();
}

void Shop::lock()
{
    trackOnMinimap(false);
    disable();
}

void Shop::trackOnMinimap(bool on)
{
    CHudManager* hud = CHudManager::getInstance();
    // Without a HUD or minimap the request is dropped, not kept for later.
    if (!hud || !hud->miniMap)
        return;
    if (on)
        hud->miniMap->registerForMapTracking(this, false);
    else
        hud->miniMap->deregisterForMapTracking(this);
}

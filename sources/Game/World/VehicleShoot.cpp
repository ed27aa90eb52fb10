// The driver's drive-by shot: the gun fires from the car's roof at the
// lock-on target, or at a better one at hand, spread by the driver's
// accuracy; the launcher fires toward the target. The player's shots are
// reported and his gun reloaded from his ammunition.
#include "World/Vehicle.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/Lock.h"
#include "World/Character.h"
#include "World/GameObjectManager.h"
#include "World/NPC.h"
#include "World/ObjectRecords.h"
#include "World/PlayerTest.h"

#include <cstdlib>

using duz::core::vector3df;

namespace
{

// A null object fails the cast and gives false, so the caller can pass an empty lock target
// without testing it first.
bool hostileNPC(LevelObject* o, Vehicle* to)
{
    auto* npc = dynamic_cast<NPC*>(o);
    return npc && npc->isHostileTo(to);
}

} // namespace

void Vehicle::shoot()
{
    Character* driver = getDriver();
    Weapon* weapon = driver ? driver->getWeapon() : nullptr;
    // Without a driver the weapon is null too, so this one test covers both cases.
    if (!weapon || weapon->getWeaponType() == Weapon::FISTS || !weapon->isReady(false))
        return;
    const bool player = driver->isPlayer();
    LevelObject* target = Lock::s_lock ? Lock::s_lock->getTarget() : nullptr;
    if (weapon->isGun())
    {
        const vector3df origin = GetPosition() + vector3df(0, 0, 100);
        // A hostile NPC under the lock is kept. Otherwise the player's target comes from
        // getAttackableTarget, while another driver takes the first hostile NPC in the object
        // list.
        if (!hostileNPC(target, this))
        {
            if (player)
                target = PlayerTest::getAttackableTarget(this, weapon, target);
            else
            {
                // The search loop runs only while target is null, so the rejected lock target has
                // to be cleared first.
                target = nullptr;
                if (GameObjectManager::s_gom)
                    for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o && !target; o = o->getNext())
                        if (hostileNPC(o, this))
                            target = o;
            }
        }
        vector3df direction = GetFront();
        if (target)
        {
            // Accuracy 100 gives no spread. Accuracy 50 gives 100, and since the random factor
            // runs from -1.0 to 0.98, each axis is then shifted by -100 to 98 units.
            const float spread = static_cast<float>(200 - 2 * driver->getAccuracy());
            float j[3];
            for (float& f : j)
                f = static_cast<float>(std::rand() % 100 - 50) / 50.0f * spread;
            direction = target->GetPosition() + vector3df(j[0], j[1], j[2]) - origin;
            // Matches the height added to the origin, so a shot between two cars at the same
            // height runs level, apart from the spread.
            if (target->getKind() == Structs::TYPE_VEHICLE)
                direction.Z += 100.0f;
            direction.normalize();
        }
        if (Lock::s_lock)
            Lock::s_lock->setTarget(target);
        vector3df hitPoint, hitNormal;
        LevelObject* hit = nullptr;
        // CastRay answers true for a miss. The struck object is tested separately from that
        // answer, so damage is dealt only when there is an object to take it.
        const bool nothingHit =
            CastRay(origin, direction * static_cast<float>(weapon->getRange()), hitPoint, hitNormal, hit, false);
        if (hit)
            hit->shooted(weapon->getDamage(), this);
        // A miss is drawn 7500 units along the direction, whatever the weapon's range.
        const vector3df end = nothingHit ? origin + direction * 7500.0f : hitPoint;
        weapon->shootFromCar(nothingHit, origin, end, hitNormal);
    }
    else if (weapon->isProjectile())
    {
        vector3df direction = GetFront();
        if (target)
        {
            direction = target->GetPosition() - GetPosition();
            direction.normalize();
        }
        weapon->shootProjectile(direction);
    }
    if (!player)
        return;
    auto* me = static_cast<PlayerTest*>(driver);
    // Health is read after the shot has dealt its damage, so a kill made by this ray is seen here.
    if (target && target->getHealth() < 1)
        me->onObjectKilled(target);
    if (Application* app = Application::GetInstance())
        if (EventManager* events = app->getEventManager())
            events->raise(EvPlayer(2));
    if (weapon->getClip() < 1)
        if (WeaponManager* manager = WeaponManager::getInstance())
            if (manager->getAmmo(weapon->getAmmoType(), -1) > 0)
                weapon->reload(false);
}

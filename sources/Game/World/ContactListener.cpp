/*
 * Passes each contact point through rules that act on the objects named by the two bodies' user
 * data. Add runs them in a fixed order: the rocket and sensor rules can end the contact, and what
 * is left reaches the car-against-character rule, the vehicle responses and the pedestrian's turn.
 * Either shape can come first in a pair, so the rules are tried both ways round or sort out the
 * roles themselves. Persist gathers contact normals in a pedestrian's push vector, and Remove
 * lowers the sensor count that Add raises.
 */
#include "Interface/CControlManager.h"
#include "World/ContactListener.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Gameplay/Rocket.h"
#include "World/Box2DUserInfo.h"
#include "World/Character.h"
#include "World/NPC.h"
#include "World/Physics/Body.h"
#include "World/Physics/Shape.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include <cmath>

namespace
{

enum
{
    ContactVehicleKind = 3,
    ContactNpcKind = 5,
    ContactPlayerKind = 8
};

enum
{
    //! The police car's metatype: touching the player's car is an offence.
    ContactPoliceCarMetatype = 38,
    //! A rocket that hits a live car sets it burning this far along.
    ContactRocketBurnMs = 5000,
    //! What a player's car touching a police car tells (EvPlayer code).
    ContactPoliceCarTouched = 4
};

// A null object gives -1, so callers can compare kinds without a null test of their own.
int contactKind(LevelObject* o) { return o ? LevelObject::s_type[o->GetMetatype()] : -1; }

// Null when the kind differs, when the object is null or when the cast fails.
Vehicle* asVehicle(LevelObject* o) { return contactKind(o) == ContactVehicleKind ? dynamic_cast<Vehicle*>(o) : nullptr; }

//! The vehicle the player sits in, as the player answers it.
Vehicle* playerVehicle()
{
    auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer());
    return player ? player->getVehicle() : nullptr;
}

// The event is dropped silently when there is no application or event manager yet.
void raisePlayerEvent(int code)
{
    if (Application* app = Application::GetInstance())
        if (EventManager* events = app->getEventManager())
            events->raise(EvPlayer(code));
}

} // namespace

LevelObject* ContactListener::objectOf(const phys::Shape* shape)
{
    if (!shape || !shape->GetBody())
        return nullptr;
    const auto* info = static_cast<const Box2DUserInfo*>(shape->GetBody()->GetUserData());
    return info ? info->m_object : nullptr;
}

bool ContactListener::rocketRule(LevelObject* object, LevelObject* other, const phys::Shape* otherShape)
{
    // False means the contact is not used up, so Add goes on to try the pair the other way round.
    auto* rocket = dynamic_cast<Rocket*>(object);
    if (!rocket)
        return false;
    // A rocket touching whoever fired it ends the contact without exploding.
    if (other && other == rocket->getOwner())
        return true;
    if (other && otherShape->IsSensor())
        return true;
    // A rocket explodes once; later contacts of it fall through to the other rules.
    if (rocket->hasExploded())
        return false;
    // A live car takes the rocket without the effect: it burns and
    // explodes itself.
    if (contactKind(other) == ContactVehicleKind && !other->isDead())
    {
        if (Vehicle* car = asVehicle(other))
            car->setBurnTimer(ContactRocketBurnMs);
        rocket->explode(false);
    }
    else
        rocket->explode(true);
    return true;
}

int ContactListener::hitSide(const float v[2], const float f[2], const float r[2])
{
    // The four tests keep the largest positive value. With front (0, 1) and right (1, 0), a
    // velocity of (0, -10) gives a = 10 and side 1, (-6, 0) gives b = 6 and side 3, and (3, 4)
    // gives c = 4, which d = 3 does not beat, so side 0.
    const float a = -(v[0] * f[0] + v[1] * f[1]);
    float best = a > 0 ? a : 0;
    int side = a > 0 ? 1 : 0;
    const float b = -(v[0] * r[0] + v[1] * r[1]);
    if (best < b)
    {
        side = 3;
        best = b;
    }
    const float c = v[0] * f[0] + v[1] * f[1];
    if (best < c)
    {
        side = 0;
        best = c;
    }
    const float d = v[0] * r[0] + v[1] * r[1];
    if (best < d)
        side = 2;
    return side;
}

void ContactListener::carHitsCharacter(LevelObject* a, LevelObject* b, const phys::ContactPoint* point)
{
    const int kindA = contactKind(a), kindB = contactKind(b);
    // The vehicle and the character may come in either order. Two vehicles or two characters leave
    // one of the roles null and the function returns.
    LevelObject* vehicle = kindB == ContactVehicleKind ? b : kindA == ContactVehicleKind ? a : nullptr;
    LevelObject* who = (kindB == ContactNpcKind || kindB == ContactPlayerKind)   ? b
                       : (kindA == ContactNpcKind || kindA == ContactPlayerKind) ? a
                                                                                 : nullptr;
    auto* character = dynamic_cast<Character*>(who);
    if (!vehicle || !character)
        return;
    // A contact velocity of length 10 gives 36. A length of 5 gives 18, which the test below still
    // counts as too slow.
    const float speedKmh = std::sqrt(point->velocity.x * point->velocity.x + point->velocity.y * point->velocity.y) /
                           1000.0f * 3600.0f;
    // Both the vehicle's own speed and the contact speed must be above 18. A character already
    // marked as hit is skipped, so the several contact points of one knock do not each apply it.
    if (vehicle->GetSpeed() <= 18 || character->getHitByVehicle() || character->isCurrentAnimation(86) ||
        character->isCurrentAnimation(175) || character->isDead() || character->getVehicle() || speedKmh <= 18)
        return;
    const duz::core::vector3df front = character->GetFront(), right = character->GetRight();
    const float v[2] = {point->velocity.x, point->velocity.y};
    const float f[2] = {front.X, front.Y};
    const float r[2] = {right.X, right.Y};
    const int side = hitSide(v, f, r);
    // The player's controls are locked until it is up again; anyone else
    // turns on the car.
    if (!character->isPlayer())
        character->SetTarget(vehicle);
    else if (CControlManager* controls = CControlManager::getInstance())
        controls->lock();
    // This mark is what the test above reads on the next contact.
    character->setHitByVehicle(vehicle);
    character->hitByCar(side, speedKmh, vehicle);
    // Whether the player drives the car that hit: the vehicle's driver, or
    // the car the player sits in.
    auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer());
    const Vehicle* car = asVehicle(vehicle);
    const bool playerDrives =
        player && car && (car->getDriver() == static_cast<Character*>(player) || playerVehicle() == car);
    // Health is read after hitByCar, so the state this hit leaves behind decides. The player gets
    // no kill for itself.
    if (playerDrives && !character->isPlayer() && character->getHealth() < 1)
        player->onObjectKilled(character);
}

bool ContactListener::sensorRule(LevelObject* owner, const phys::Shape* sensor, LevelObject* other,
                                 const phys::Shape* otherShape)
{
    if (!sensor->IsSensor())
        return false;
    Vehicle* vehicle = asVehicle(owner);
    if (!vehicle)
        return false;
    // Two sensors meeting end the contact without being counted; Remove leaves such a pair out
    // too.
    if (otherShape->IsSensor())
        return true;
    // Counted before the horn tests, since their early return must not lose the contact.
    vehicle->sensorContactBegins();
    if (vehicle->hasPlayedHorn() || !(vehicle->getState() & Vehicle::VF_AI_DRIVEN) || vehicle->isDead())
        return true;
    LevelObject* player = PlayerTest::GetPlayer();
    // The null test on other matters: playerVehicle is null when the player is on foot, and a bare
    // shape would then compare equal to it.
    if (other && (other == player || other == playerVehicle()))
        vehicle->playHorn();
    return true;
}

void ContactListener::vehicleResponses(LevelObject* a, LevelObject* b, const phys::ContactPoint* point)
{
    const phys::Vec2 n = point->normal, v = point->velocity;
    // Only the part of the velocity along the normal is passed on. With normal (1, 0) and velocity
    // (-4, 3), vn is -4: the first vehicle gets (4, 0) and the second (-4, 0), equal and opposite,
    // and the sideways 3 is dropped.
    const float vn = v.x * n.x + v.y * n.y;
    if (Vehicle* first = asVehicle(a))
        first->collision(duz::core::vector3df(n.x * -vn, n.y * -vn, 0), b ? contactKind(b) : -1);
    if (Vehicle* second = asVehicle(b))
    {
        if (Vehicle* first = asVehicle(a))
        {
            // May be null, but first and second are not, so no pair matches while the player is on
            // foot.
            const Vehicle* mine = playerVehicle();
            if ((first->GetMetatype() == ContactPoliceCarMetatype && second == mine) ||
                (second->GetMetatype() == ContactPoliceCarMetatype && first == mine))
                raisePlayerEvent(ContactPoliceCarTouched);
        }
        second->collision(duz::core::vector3df(n.x * vn, n.y * vn, 0), a ? contactKind(a) : -1);
    }
}

NPC* ContactListener::wanderer(LevelObject* object)
{
    if (contactKind(object) != ContactNpcKind)
        return nullptr;
    auto* npc = dynamic_cast<NPC*>(object);
    if (!npc || npc->getAIKind() < 0 || npc->getAIKind() > 2 || npc->getPathToFollow())
        return nullptr;
    return npc;
}

void ContactListener::Add(const phys::ContactPoint* point)
{
    if (!point || !point->shape1 || !point->shape2)
        return;
    LevelObject* a = objectOf(point->shape1);
    LevelObject* b = objectOf(point->shape2);
    // Rockets go first so that one crossing a vehicle's sensor does not raise its count. The
    // second call is skipped when the first ends the contact.
    if (rocketRule(a, b, point->shape2) || rocketRule(b, a, point->shape1))
        return;
    if (sensorRule(a, point->shape1, b, point->shape2) || sensorRule(b, point->shape2, a, point->shape1))
        return;
    if (a && b)
        carHitsCharacter(a, b, point);
    vehicleResponses(a, b, point);
    // A pedestrian walking into a bare shape turns along it, toward the
    // side it was facing, and walks (or runs) 500 units on.
    if ((a == nullptr) != (b == nullptr))
        if (NPC* npc = wanderer(a ? a : b))
        {
            // The normal turned by a quarter: (1, 0) becomes (0, -1). A pedestrian facing (0, 1)
            // gives a product of -1, so the direction is flipped to (0, 1).
            duz::core::vector3df along(point->normal.y, -point->normal.x, 0);
            const duz::core::vector3df front = npc->GetFront();
            if (along.X * front.X + along.Y * front.Y < 0)
                along = -along;
            const duz::core::vector3df to = npc->GetPosition() + along * 500.0f;
            npc->setDestination(to, 100);
            if (npc->getNPCFlags() & NPC::RUNNING)
                npc->runToLocation(to);
        }
}

void ContactListener::Persist(const phys::ContactPoint* point)
{
    if (!point || !point->shape1 || !point->shape2)
        return;
    LevelObject* a = objectOf(point->shape1);
    LevelObject* b = objectOf(point->shape2);
    // Exactly one side must have an object; two objects or two bare shapes are left alone.
    if ((a == nullptr) == (b == nullptr))
        return;
    NPC* npc = wanderer(a ? a : b);
    if (!npc)
        return;
    const duz::core::vector3df normal(point->normal.x, point->normal.y, 0);
    const duz::core::vector3df push = npc->getPushVector();
    // With no push stored yet, the normal is only recorded and the destination stays. A call that
    // finds a push already there sets a new one.
    if (std::fabs(push.X) <= 1e-6f && std::fabs(push.Y) <= 1e-6f && std::fabs(push.Z) <= 1e-6f)
    {
        npc->setPushVector(normal);
        return;
    }
    // The pushes of the frame add up: the pedestrian heads away from the
    // corner they make together.
    npc->setPushVector(push + normal);
    // The sum is not normalised: pushes of (1, 0) and (0, 1) send the pedestrian 500 units along
    // each axis, about 707 in all.
    const duz::core::vector3df to = npc->GetPosition() + npc->getPushVector() * 500.0f;
    npc->setDestination(to, 100);
    if (npc->getNPCFlags() & NPC::RUNNING)
        npc->runToLocation(to);
}

void ContactListener::Remove(const phys::ContactPoint* point)
{
    if (!point || !point->shape1 || !point->shape2)
        return;
    LevelObject* a = objectOf(point->shape1);
    LevelObject* b = objectOf(point->shape2);
    // Rocket contacts are left out before the sensor counts are touched.
    if (dynamic_cast<Rocket*>(a) || dynamic_cast<Rocket*>(b))
        return;
    if (point->shape1->IsSensor())
    {
        if (!point->shape2->IsSensor())
            if (Vehicle* vehicle = asVehicle(a))
                vehicle->sensorContactEnds();
    }
    else if (point->shape2->IsSensor())
    {
        // Shape 1 is known to be solid here, so unlike above the other shape needs no sensor test.
        if (Vehicle* vehicle = asVehicle(b))
            vehicle->sensorContactEnds();
    }
}

#include "World/ContactListener.h"

#include "Gameplay/Rocket.h"
#include "World/Box2DUserInfo.h"
#include "World/Character.h"
#include "World/Physics/Body.h"
#include "World/Physics/Shape.h"
#include "World/PlayerTest.h"

#include <cmath>

namespace
{

enum
{
    ContactVehicleKind = 3,
    ContactNpcKind = 5,
    ContactPlayerKind = 8
};

int contactKind(LevelObject* o) { return o ? LevelObject::s_type[o->GetMetatype()] : -1; }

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
    auto* rocket = dynamic_cast<Rocket*>(object);
    if (!rocket)
        return false;
    if (other && other == rocket->getOwner())
        return true;
    if (other && otherShape->IsSensor())
        return true;
    if (rocket->hasExploded())
        return false;
    // A live car takes the rocket without the effect (it is to burn and
    // explode itself: its burn timer comes with the vehicles).
    if (contactKind(other) == ContactVehicleKind && !other->isDead())
        rocket->explode(false);
    else
        rocket->explode(true);
    return true;
}

int ContactListener::hitSide(const float v[2], const float f[2], const float r[2])
{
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
    LevelObject* vehicle = kindB == ContactVehicleKind ? b : kindA == ContactVehicleKind ? a : nullptr;
    LevelObject* who = (kindB == ContactNpcKind || kindB == ContactPlayerKind)   ? b
                       : (kindA == ContactNpcKind || kindA == ContactPlayerKind) ? a
                                                                                 : nullptr;
    auto* character = dynamic_cast<Character*>(who);
    if (!vehicle || !character)
        return;
    const float speedKmh = std::sqrt(point->velocity.x * point->velocity.x + point->velocity.y * point->velocity.y) /
                           1000.0f * 3600.0f;
    if (vehicle->GetSpeed() <= 18 || character->getHitByVehicle() || character->isCurrentAnimation(86) ||
        character->isCurrentAnimation(175) || character->isDead() || character->getVehicle() || speedKmh <= 18)
        return;
    const duz::core::vector3df front = character->GetFront(), right = character->GetRight();
    const float v[2] = {point->velocity.x, point->velocity.y};
    const float f[2] = {front.X, front.Y};
    const float r[2] = {right.X, right.Y};
    const int side = hitSide(v, f, r);
    // The player's controls are locked by the control manager, which comes
    // with it; anyone else turns on the car.
    if (!character->isPlayer())
        character->SetTarget(vehicle);
    character->setHitByVehicle(vehicle);
    character->hitByCar(side, speedKmh, vehicle);
}

void ContactListener::Add(const phys::ContactPoint* point)
{
    if (!point || !point->shape1 || !point->shape2)
        return;
    LevelObject* a = objectOf(point->shape1);
    LevelObject* b = objectOf(point->shape2);
    if (rocketRule(a, b, point->shape2) || rocketRule(b, a, point->shape1))
        return;
    if (a && b)
        carHitsCharacter(a, b, point);
}

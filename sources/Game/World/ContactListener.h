// The game's contact listener, installed in the physics world with it: it
// turns contacts into game events, written into the objects involved.
// Rockets explode on what they touch, the vehicles' sensors count what lies
// ahead and AI cars honk at the player, cars knock characters down,
// vehicles take their collision responses, and wandering pedestrians step
// round obstacles. It keeps no state of its own and never makes or
// destroys a body: it runs inside the world's step.
#pragma once

#include "World/Physics/Contact.h"

class LevelObject;

class ContactListener : public phys::ContactListener
{
public:
    ContactListener() = default;

    //! A contact point begins: the rules in their order.
    void Add(const phys::ContactPoint* point) override;
    //! A contact point lasts: a pedestrian pushed along a bare shape.
    void Persist(const phys::ContactPoint* point) override;
    //! A contact point ends: a sensor's count goes down.
    void Remove(const phys::ContactPoint* point) override;

    //! The object a shape's body names (null for city shapes, edge walls).
    static LevelObject* objectOf(const phys::Shape* shape);
    //! The side a character was hit from (0 to 3, the impact kind its
    //! hit-by-car clips are chosen by), from the contact velocity v (x, y)
    //! against its front f and right r: the largest of -v.f (1), -v.r (3),
    //! v.f (0) and v.r (2), the earlier on a tie, 0 when none is positive.
    static int hitSide(const float v[2], const float f[2], const float r[2]);

private:
    //! A rocket's rule; true when the contact stops there.
    static bool rocketRule(LevelObject* rocket, LevelObject* other, const phys::Shape* otherShape);
    //! A vehicle's sensor; true when the contact stops there.
    static bool sensorRule(LevelObject* owner, const phys::Shape* sensor, LevelObject* other,
                           const phys::Shape* otherShape);
    static void carHitsCharacter(LevelObject* a, LevelObject* b, const phys::ContactPoint* point);
    static void vehicleResponses(LevelObject* a, LevelObject* b, const phys::ContactPoint* point);
    //! A wandering pedestrian (a non-player character of AI kind 0 to 2
    //! without a path to follow); null for anything else.
    static class NPC* wanderer(LevelObject* object);
};

// The game's contact listener, installed in the physics world with it: it
// turns contacts into game events, written into the objects involved. So
// far rockets exploding on what they touch and cars knocking characters
// down; the vehicles' sensors and horns, their collision responses and
// pedestrians stepping round obstacles come with vehicles and non-player
// characters.
#pragma once

#include "World/Physics/Contact.h"

class LevelObject;

class ContactListener : public phys::ContactListener
{
public:
    ContactListener() = default;

    void Add(const phys::ContactPoint* point) override;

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
    static void carHitsCharacter(LevelObject* a, LevelObject* b, const phys::ContactPoint* point);
};

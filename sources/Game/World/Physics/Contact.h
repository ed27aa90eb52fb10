// What the world tells the game about contacts, and how the game decides
// which pairs of shapes may touch at all.
#pragma once

#include "World/Physics/Math.h"

namespace phys
{

class Shape;

//! One contact point. The normal points from shape1 to shape2; the velocity
//! is that of the point on shape2's body relative to shape1's body.
struct ContactPoint
{
    Shape* shape1 = nullptr;
    Shape* shape2 = nullptr;
    Vec2 position;
    Vec2 velocity;
    Vec2 normal;
    float separation = 0;
    float friction = 0;
    float restitution = 0;
    std::uint32_t id = 0;
};

//! A contact point after the solver: the impulses it applied.
struct ContactResult
{
    Shape* shape1 = nullptr;
    Shape* shape2 = nullptr;
    Vec2 position;
    Vec2 normal;
    float normalImpulse = 0;
    float tangentImpulse = 0;
    std::uint32_t id = 0;
};

//! Told of every contact point as it begins (Add), lasts (Persist, each step
//! while its bodies are awake) and ends (Remove), also when its body is
//! destroyed. A sensor's contact is one Add and one Remove. Nothing may be
//! made, destroyed, moved or given mass from inside these calls.
class ContactListener
{
public:
    virtual ~ContactListener() = default;
    virtual void Add(const ContactPoint*) {}
    virtual void Persist(const ContactPoint*) {}
    virtual void Remove(const ContactPoint*) {}
    virtual void Result(const ContactResult*) {}
};

//! Asked whenever two shapes' boxes begin to overlap. The default: shapes
//! of one non-zero group always touch (positive group) or never (negative);
//! otherwise each one's mask must take the other's category.
class ContactFilter
{
public:
    virtual ~ContactFilter() = default;
    virtual bool ShouldCollide(Shape* shape1, Shape* shape2);
};

} // namespace phys

/*
 * Settles a pair of shapes in stages: filter bits, then user info, then height intervals, then
 * ramps. ShouldCollide builds one interval per shape, from the live object when the user info has
 * a node and from stored heights otherwise. The ramp stage can also write the ramp into the other
 * object's physic attributes, so asking the question may change state.
 */
#include "World/ContactFilter.h"

#include "World/Box2DUserInfo.h"
#include "World/Character.h"
#include "World/LevelObject.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"
#include "World/PlayerTest.h"
#include "scene/ISceneNode.h"

namespace
{

struct FilterRange
{
    float lo, hi;
};

enum FilterKind
{
    FilterVehicle = 3,
    FilterCharacter = 5
};

Box2DUserInfo* filterInfo(phys::Shape* shape)
{
    return static_cast<Box2DUserInfo*>(shape->GetBody()->GetUserData());
}

// A null object gives -1, which matches neither kind.
int filterKind(LevelObject* o) { return o ? LevelObject::s_type[o->GetMetatype()] : -1; }

// Where a moving object's shapes exist; false when a vehicle on its ramp
// meets a static shape (it passes over every one).
bool filterMovingRange(const Box2DUserInfo& u, const Box2DUserInfo* other, FilterRange& range)
{
    LevelObject* o = u.m_object;
    const int kind = filterKind(o);
    if (kind == FilterVehicle && o->getPhysicAttributes() && o->getPhysicAttributes()->m_probesOnJump > 0 &&
        !(other && other->m_node))
        return false;
    if (o && (kind == FilterCharacter || o == PlayerTest::GetPlayer()))
    {
        auto* character = dynamic_cast<Character*>(o);
        // Heights are measured from the foot, not the root: with Z at 100 and a root height of 90
        // the foot is at 10 and the range runs from -15 to 160.
        const float foot = o->GetPosition().Z - (character ? character->getRootHeight() : 0);
        range = {foot - 25, foot + 150};
        return true;
    }
    // Needs a node; ShouldCollide calls this function only for user info that has one.
    const duz::core::aabbox3d<duz::f32> box = u.m_node->getTransformedBoundingBox();
    range = {box.MinEdge.Z, box.MaxEdge.Z};
    return true;
}

FilterRange filterStaticRange(const Box2DUserInfo& u, phys::Shape* shape, bool bothCategorised)
{
    if (u.m_isJump)
    {
        // The stored heights of a ramp come in no assumed order, so the lowest and highest are
        // searched for.
        FilterRange r = {u.m_height[0], u.m_height[0]};
        for (float h : u.m_height)
        {
            r.lo = h < r.lo ? h : r.lo;
            r.hi = h > r.hi ? h : r.hi;
        }
        return r;
    }
    FilterRange r = {u.m_height[0], u.m_height[1]};
    // City walls reach down without limit, except in one part of the city.
    const phys::Vec2 at = shape->GetBody()->GetPosition();
    const bool inside = -450 < at.x && at.x < -405 && -560 < at.y && at.y < -420;
    if (bothCategorised && !inside)
        r.lo = -999999;
    return r;
}

// A ramp met from its front becomes the other body's current jump.
bool filterPassesRamp(phys::Shape* ramp, phys::Shape* other)
{
    const phys::Vec2 v = other->GetBody()->GetLinearVelocity();
    const phys::Vec2 along = ramp->GetBody()->GetXForm().R.col2;
    // A body at rest or moving across the ramp gives 0 and does not pass; its heights then decide.
    // With the ramp along (0, 1), a velocity of (3, 2) gives 2 and passes, while (3, -2) gives -2
    // and does not.
    if (!(phys::Dot(v, along) > 0))
        return false;
    Box2DUserInfo* info = filterInfo(other);
    if (info && info->m_object && info->m_object->getPhysicAttributes())
        info->m_object->getPhysicAttributes()->SetCurrentJumpShape(ramp);
    return true;
}

} // namespace

bool ContactFilter::ShouldCollide(phys::Shape* shape1, phys::Shape* shape2)
{
    const phys::FilterData f1 = shape1->GetFilterData();
    const phys::FilterData f2 = shape2->GetFilterData();
    // Must come before the group test: two shapes with all three values zero have equal groups and
    // would otherwise be let through.
    if ((f1.categoryBits == 0 && f1.maskBits == 0 && f1.groupIndex == 0) ||
        (f2.categoryBits == 0 && f2.maskBits == 0 && f2.groupIndex == 0))
        return false;
    // An equal group index replaces the mask test only when at least one shape has no category. In
    // other cases each mask must accept the other's category.
    const bool ownGroup = (f1.categoryBits == 0 || f2.categoryBits == 0) && f1.groupIndex == f2.groupIndex;
    if (!ownGroup && !((f2.categoryBits & f1.maskBits) != 0 && (f1.categoryBits & f2.maskBits) != 0))
        return false;

    Box2DUserInfo* u1 = filterInfo(shape1);
    Box2DUserInfo* u2 = filterInfo(shape2);
    // Without user info there are no heights to compare, so the filter bits alone decide.
    if (!u1 || !u2)
        return true;
    const bool bothCategorised = f1.categoryBits != 0 && f2.categoryBits != 0;
    FilterRange r1, r2;
    if (u1->m_node)
    {
        if (!filterMovingRange(*u1, u2, r1))
            return false;
    }
    else
        r1 = filterStaticRange(*u1, shape1, bothCategorised);
    if (u2->m_node)
    {
        if (!filterMovingRange(*u2, u1, r2))
            return false;
    }
    else
        r2 = filterStaticRange(*u2, shape2, bothCategorised);
    // The comparisons are strict: 0 to 10 and 10 to 20 only touch and do not overlap, while a flat
    // range at 5 does overlap 0 to 10.
    const bool overlap = r2.hi > r1.lo && r1.hi > r2.lo;

    if (u1->m_isJump)
        return filterPassesRamp(shape1, shape2) ? false : overlap;
    if (u2->m_isJump)
        return filterPassesRamp(shape2, shape1) ? false : overlap;
    return overlap;
}

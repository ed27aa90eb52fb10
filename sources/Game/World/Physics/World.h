// The one plane of rigid bodies the game simulates. The game's physics
// reaches the simulation only through this folder; these headers name
// nothing of the library behind them.
//
//     phys::World world(bounds, phys::Vec2(0, 0), true);
//     phys::Body* b = world.CreateBody(&bodyDef);
//     b->CreateShape(&circleDef);
//     b->SetMassFromShapes();
//     world.Step(1.0f / 60, 10);
#pragma once

#include "World/Physics/Body.h"
#include "World/Physics/Contact.h"
#include "World/Physics/Joint.h"
#include "World/Physics/Shape.h"

class b2World;

namespace phys
{

class WorldCallbacks;

class World
{
public:
    //! The bounds are not used: bodies may go anywhere.
    World(const AABB& worldAABB, const Vec2& gravity, bool doSleep);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void SetContactListener(ContactListener* listener) { m_listener = listener; }
    void SetContactFilter(ContactFilter* filter) { m_filter = filter; }
    void SetWarmStarting(bool flag);
    void SetContinuousPhysics(bool flag);

    //! A new body, or null when refused (logged).
    Body* CreateBody(const BodyDef* def);
    //! Destroys the body with its shapes and joints, telling the listener
    //! of every contact point it still had; refused (logged) while locked.
    void DestroyBody(Body* body);
    Joint* CreateJoint(const JointDef* def);
    void DestroyJoint(Joint* joint);

    //! One step of dt seconds with the given velocity and position
    //! iterations each.
    void Step(float dt, int iterations);

    //! Up to maxCount shapes whose own box meets the box; answers how many.
    int Query(const AABB& aabb, Shape** shapes, int maxCount);
    //! Those of Query's shapes for the segment's box aabb that the segment
    //! p1-p2 may touch, in Query's order, up to maxCount: a shape whose
    //! broad-phase box the segment's line passes clear of is left out (that
    //! box holds the shape with a margin, so the segment cannot touch it).
    //! The tree is walked along the segment only, not over its whole box.
    int QuerySegment(const Vec2& p1, const Vec2& p2, const AABB& aabb, Shape** shapes, int maxCount);
    //! The same shapes handed to visit one by one as they are found; the
    //! walk stops when visit answers false. Answers how many it handed.
    int QuerySegment(const Vec2& p1, const Vec2& p2, const AABB& aabb, int maxCount,
                     bool (*visit)(Shape* shape, void* context), void* context);
    //! The shape's pairs are decided again by the filter.
    void Refilter(Shape* shape);

    //! Inside a step or a call to the listener or the filter.
    bool IsLocked() const;
    int GetBodyCount() const { return m_bodyCount; }

private:
    friend class Body;
    friend class WorldCallbacks;
    // Logs a refusal and answers true while the world may not change.
    bool refuseWhileLocked(const char* what) const;

    b2World* m_world;
    WorldCallbacks* m_callbacks;
    ContactListener* m_listener = nullptr;
    ContactFilter* m_filter = nullptr;
    Body* m_bodies = nullptr;
    int m_bodyCount = 0;
    // Calls to the game in progress (the filter may be asked outside a step).
    int m_calling = 0;
};

} // namespace phys

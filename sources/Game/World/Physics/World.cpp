// The plane over Box2D 2.4. The game was written against an older form of
// the library, whose rules this adapter keeps:
// - a body is static until it has mass, and a shape added later keeps the
//   mass that was given;
// - inertia is handed over about the centre of mass (Box2D takes it about
//   the body's origin);
// - contact points are reported one by one as they begin, last and end,
//   from Box2D's point states, with the last points of a contact kept so
//   that its end (or its body's destruction) reports each of them;
// - polygons keep the order of their vertices; Box2D's hull would reorder
//   them and weld near points, so a polygon it would change is refused;
// - Box2D aborts when a body is made, destroyed, moved or given mass while
//   it steps; such calls are refused with a log line instead.
#include "World/Physics/World.h"

#include "Core/Logs.h"

#include <box2d/box2d.h>

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

namespace phys
{

namespace
{

// Field-by-field conversions between the game's types and the library's; they work on copies, so
// neither side keeps a reference into the other.
b2Vec2 toB2(const Vec2& v) { return b2Vec2(v.x, v.y); }
Vec2 fromB2(const b2Vec2& v) { return Vec2(v.x, v.y); }

// Only col1 is read, as the cosine and sine of the rotation; col2 is taken to be (-s, c), as
// Mat22::Set builds it. A matrix with any other second column would lose it here. No angle is
// computed on the way, so no trigonometry is spent.
b2Transform toB2(const XForm& xf)
{
    b2Transform t;
    t.p = toB2(xf.position);
    t.q.c = xf.R.col1.x;
    t.q.s = xf.R.col1.y;
    return t;
}

XForm fromB2(const b2Transform& t)
{
    XForm xf;
    xf.position = fromB2(t.p);
    xf.R.col1.Set(t.q.c, t.q.s);
    xf.R.col2.Set(-t.q.s, t.q.c);
    return xf;
}

// Works for fixtures made by Body::CreateShape, which stores the Shape's address in the fixture's
// user data. The callbacks and queries depend on that link to get back to the game's objects.
Shape* shapeOf(b2Fixture* f) { return reinterpret_cast<Shape*>(f->GetUserData().pointer); }

// Only logs; the caller still has to free what it has made and return its own failure value.
void physRefused(const char* what)
{
    Logs::error((std::string("Physics: ") + what).c_str());
}

} // namespace

// Whether the polygon is one Box2D takes as it is: no two points within
// half its linear slop (it would weld them) and strictly convex, turning
// the same way at every corner (its hull would drop or reorder points).
bool IsPolygonKept(const Vec2* v, int n)
{
    if (!v)
        return false;
    // The count is checked before any vertex is read, so a bad n cannot lead the loops below past
    // the array.
    if (n < 3 || n > maxPolygonVertices)
        return false;
    const float weld = 0.5f * b2_linearSlop;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            if ((v[i] - v[j]).LengthSquared() < weld * weld)
                return false;
    // Box2D also stops on a polygon of (next to) no area.
    float area = 0;
    // The cross products add up to twice the signed area, positive for counter-clockwise input and
    // negative for clockwise. The square (0,0), (1,0), (1,1), (0,1) sums to 2, an area of 1; given
    // backwards it sums to -2, hence the fabs below.
    for (int i = 0; i < n; ++i)
        area += Cross(v[i], v[(i + 1) % n]);
    // Written as a negated comparison so that an area of NaN, from a vertex that is not a number,
    // is refused too.
    if (!(std::fabs(0.5f * area) > 4 * b2_epsilon))
        return false;
    int turn = 0;
    for (int i = 0; i < n; ++i)
    {
        // Cross product of the edge into vertex i + 1 and the edge out of it. The unit square
        // gives 1 at each corner, or -1 when listed clockwise; a vertex in the middle of a
        // straight side gives 0 and refuses the polygon.
        const float c = Cross(v[(i + 1) % n] - v[i], v[(i + 2) % n] - v[(i + 1) % n]);
        const int sign = c > 0 ? 1 : (c < 0 ? -1 : 0);
        if (sign == 0 || (turn != 0 && sign != turn))
            return false;
        turn = sign;
    }
    return true;
}

// ---- shapes ----

void PolygonDef::SetAsBox(float hx, float hy)
{
    // Counter-clockwise from the lower left corner. The sizes are halves: hx = 2, hy = 1 makes a
    // box 4 wide and 2 high.
    vertexCount = 4;
    vertices[0].Set(-hx, -hy);
    vertices[1].Set(hx, -hy);
    vertices[2].Set(hx, hy);
    vertices[3].Set(-hx, hy);
}

// Turns the box about its own centre first and then shifts it. With hx = 2, hy = 1, center (5, 0)
// and a quarter turn, the corner (2, -1) turns to (1, 2) and lands at (6, 2).
void PolygonDef::SetAsBox(float hx, float hy, const Vec2& center, float angle)
{
    SetAsBox(hx, hy);
    XForm xf;
    xf.position = center;
    xf.R.Set(angle);
    for (int i = 0; i < vertexCount; ++i)
        vertices[i] = Mul(xf, vertices[i]);
}

// The fixture holds the only copy of the filter, so this needs a shape whose fixture exists.
FilterData Shape::GetFilterData() const
{
    const b2Filter& f = m_fixture->GetFilterData();
    FilterData d;
    d.categoryBits = f.categoryBits;
    d.maskBits = f.maskBits;
    d.groupIndex = f.groupIndex;
    return d;
}

// Box2D's setter also flags the fixture's contacts for filtering again, so pairs that already
// exist are reconsidered, not just new ones.
void Shape::SetFilterData(const FilterData& filter)
{
    b2Filter f;
    f.categoryBits = filter.categoryBits;
    f.maskBits = filter.maskBits;
    f.groupIndex = filter.groupIndex;
    m_fixture->SetFilterData(f);
}

// Tests against xf and not the body's present place, so a shape can be tried where it does not
// stand. A circle of radius 1 at the origin and a segment from (-4, 0) to (4, 0) give a fraction
// of 3/8 and the normal (-1, 0); with maxLambda 0.25 it is a miss. On a miss lambda and normal
// stay untouched, and either may be null.
bool Shape::TestSegment(const XForm& xf, float* lambda, Vec2* normal, const Segment& segment, float maxLambda) const
{
    b2RayCastInput in;
    in.p1 = toB2(segment.p1);
    in.p2 = toB2(segment.p2);
    in.maxFraction = maxLambda;
    b2RayCastOutput out;
    if (!m_fixture->GetShape()->RayCast(&out, in, toB2(xf), 0))
        return false;
    if (lambda)
        *lambda = out.fraction;
    if (normal)
        *normal = fromB2(out.normal);
    return true;
}

// Worked out from the shape's own geometry, without the margin Box2D adds to the boxes in its
// broad phase. The queries below use it to drop candidates that only the margin let in.
AABB Shape::ComputeAABB(const XForm& xf) const
{
    AABB box;
    if (m_type == e_circleShape)
    {
        const Vec2 c = Mul(xf, m_localPosition);
        box.lowerBound.Set(c.x - m_radius, c.y - m_radius);
        box.upperBound.Set(c.x + m_radius, c.y + m_radius);
        return box;
    }
    // The box starts as the first vertex and grows over the others, so a polygon needs at least
    // one; CreateShape admits none with fewer than three.
    box.lowerBound = box.upperBound = Mul(xf, m_vertices[0]);
    for (int i = 1; i < m_vertexCount; ++i)
    {
        const Vec2 p = Mul(xf, m_vertices[i]);
        box.lowerBound.Set(p.x < box.lowerBound.x ? p.x : box.lowerBound.x,
                           p.y < box.lowerBound.y ? p.y : box.lowerBound.y);
        box.upperBound.Set(p.x > box.upperBound.x ? p.x : box.upperBound.x,
                           p.y > box.upperBound.y ? p.y : box.upperBound.y);
    }
    return box;
}

// Two shapes of the same non-zero group skip the masks: a positive group always meets, a negative
// one never does. Otherwise each mask must admit the other's category. Category 1 with mask 0xFFFF
// against category 2 with mask 2 does not meet, since the second mask leaves out category 1.
bool ContactFilter::ShouldCollide(Shape* shape1, Shape* shape2)
{
    const FilterData f1 = shape1->GetFilterData();
    const FilterData f2 = shape2->GetFilterData();
    if (f1.groupIndex == f2.groupIndex && f1.groupIndex != 0)
        return f1.groupIndex > 0;
    return (f1.maskBits & f2.categoryBits) != 0 && (f1.categoryBits & f2.maskBits) != 0;
}

// ---- joints ----

void RevoluteJointDef::Initialize(Body* b1, Body* b2, const Vec2& anchor)
{
    // The anchor is a world point, stored in each body's own coordinates as the bodies stand now,
    // so both must already be in place and not null. The present difference of angles becomes the
    // joint's zero: bodies at 0.5 and 0.75 give a reference of 0.25, and the joint angle then
    // reads 0.
    body1 = b1;
    body2 = b2;
    localAnchor1 = b1->GetLocalPoint(anchor);
    localAnchor2 = b2->GetLocalPoint(anchor);
    referenceAngle = b2->GetAngle() - b1->GetAngle();
}

void PrismaticJointDef::Initialize(Body* b1, Body* b2, const Vec2& anchor, const Vec2& axis)
{
    body1 = b1;
    body2 = b2;
    localAnchor1 = b1->GetLocalPoint(anchor);
    localAnchor2 = b2->GetLocalPoint(anchor);
    // The axis is a world direction kept in body1's coordinates, so it turns with body1. Its
    // length does not matter here; CreateJoint makes it unit length.
    localAxis1 = b1->GetLocalVector(axis);
    referenceAngle = b2->GetAngle() - b1->GetAngle();
}

float RevoluteJoint::GetJointAngle() const
{
    // The cast relies on World::CreateJoint, which pairs a RevoluteJoint with a b2RevoluteJoint
    // and nothing else.
    return static_cast<b2RevoluteJoint*>(m_joint)->GetJointAngle();
}

// ---- bodies ----

Shape* Body::CreateShape(const ShapeDef* def)
{
    // A null definition is passed over silently; a locked world is logged by refuseWhileLocked.
    if (!def || m_world->refuseWhileLocked("a shape made while the world steps"))
        return nullptr;
    // Both live on the stack and one is filled in below. CreateFixture clones the shape it is
    // given, so they need only last until then.
    b2CircleShape circle;
    b2PolygonShape polygon;
    // Made before the definition is checked, so each refusal below has to delete it before
    // returning.
    Shape* shape = new Shape();
    shape->m_type = def->type;
    if (def->type == e_circleShape)
    {
        const CircleDef* c = static_cast<const CircleDef*>(def);
        // The negated comparison refuses zero, negative and NaN radii alike.
        if (!(c->radius > 0))
        {
            delete shape;
            physRefused("a circle without a radius");
            return nullptr;
        }
        circle.m_p = toB2(c->localPosition);
        circle.m_radius = c->radius;
        shape->m_radius = c->radius;
        shape->m_localPosition = c->localPosition;
    }
    else if (def->type == e_polygonShape)
    {
        const PolygonDef* p = static_cast<const PolygonDef*>(def);
        const int n = p->vertexCount;
        b2Vec2 points[maxPolygonVertices];
        // Bounded by the array as well as by n, because the vertex count has not been checked yet
        // at this point.
        for (int i = 0; i < n && i < maxPolygonVertices; ++i)
            points[i] = toB2(p->vertices[i]);
        int hullAt[maxPolygonVertices] = {};
        bool kept = IsPolygonKept(p->vertices, n);
        if (kept)
        {
            // Set builds a counter-clockwise hull with a starting point of its own choice, and it
            // asserts on degenerate input, so it runs only once IsPolygonKept has agreed. A
            // smaller count afterwards means it dropped a point.
            polygon.Set(points, n);
            kept = polygon.m_count == n;
            // Where each given vertex landed in Box2D's hull.
            for (int i = 0; kept && i < n; ++i)
            {
                hullAt[i] = -1;
                // Exact comparison is enough, since Set copies the coordinates without changing
                // them. A point that is not found leaves -1 and refuses the polygon.
                for (int h = 0; h < n; ++h)
                    if (polygon.m_vertices[h] == points[i])
                        hullAt[i] = h;
                kept = hullAt[i] >= 0;
            }
        }
        if (!kept)
        {
            delete shape;
            physRefused("a polygon that is not strictly convex or has points closer than the linear slop");
            return nullptr;
        }
        shape->m_vertexCount = n;
        for (int i = 0; i < n; ++i)
        {
            shape->m_vertices[i] = p->vertices[i];
            // Given edge i runs between two neighbours of the hull, forwards
            // (counter-clockwise input) or backwards (clockwise input).
            const int a = hullAt[i], b = hullAt[(i + 1) % n];
            // Hull normal k belongs to the edge from hull vertex k to k + 1, so the lower end of
            // the edge picks it. The clockwise square (0,0), (0,1), (1,1), (1,0) lands at hull
            // places 3, 2, 1, 0; its edge 0 runs from a = 3 to b = 2, which is backwards, so
            // normal 2 is taken: (-1, 0), the left side.
            shape->m_normals[i] = fromB2(polygon.m_normals[(a + 1) % n == b ? a : b]);
        }
    }
    else
    {
        delete shape;
        physRefused("a shape of unknown type");
        return nullptr;
    }

    b2FixtureDef fd;
    fd.shape = def->type == e_circleShape ? static_cast<const b2Shape*>(&circle) : &polygon;
    fd.friction = def->friction;
    fd.restitution = def->restitution;
    fd.density = def->density;
    fd.isSensor = def->isSensor;
    fd.filter.categoryBits = def->filter.categoryBits;
    fd.filter.maskBits = def->filter.maskBits;
    fd.filter.groupIndex = def->filter.groupIndex;
    // The link that shapeOf follows back; it must be set before the fixture can take part in a
    // contact.
    fd.userData.pointer = reinterpret_cast<uintptr_t>(shape);
    // With a density above zero, Box2D recomputes the body's mass from its fixtures here.
    shape->m_fixture = m_body->CreateFixture(&fd);
    shape->m_body = this;
    shape->m_userData = def->userData;
    shape->m_sensor = def->isSensor;
    shape->m_next = m_shapes;
    m_shapes = shape;
    // Puts back the mass the body was given, which adding the fixture may have replaced.
    // SetMassFromShapes has to be called if the new shape should count.
    if (IsDynamic())
        applyMass(m_mass);
    return shape;
}

// The one place where a body changes between static and dynamic. Callers check the lock first,
// since Box2D may not change a body's type during a step. The argument may be m_mass itself, as
// CreateShape passes it, so it is read before m_mass is written.
void Body::applyMass(const MassData& mass)
{
    if (!(mass.mass > 0))
    {
        m_mass = MassData();
        m_body->SetType(b2_staticBody);
        return;
    }
    // SetType comes before SetMassData, because Box2D ignores mass data on a body that is not
    // dynamic.
    m_body->SetType(b2_dynamicBody);
    b2MassData md;
    md.mass = mass.mass;
    md.center = toB2(mass.center);
    md.I = 0;
    if (mass.I > 0)
    {
        // Box2D takes the inertia about the origin and takes the centre's
        // part off again; an inertia lost to rounding there would stop it.
        const float aboutOrigin = mass.I + mass.mass * b2Dot(md.center, md.center);
        // Repeats Box2D's own subtraction to see what would be left. Mass 2 at (3, 0) with inertia
        // 1 gives 19 about the origin, and 19 - 18 leaves 1. Mass 1 at (10000, 0) with inertia 1
        // rounds to 100000000 in a float and leaves 0, so the body goes without inertia.
        if (aboutOrigin - mass.mass * b2Dot(md.center, md.center) > 0)
            md.I = aboutOrigin;
    }
    m_body->SetMassData(&md);
    m_mass = mass;
    // Records that the inertia was dropped, so that applying m_mass again gives the same result.
    if (md.I == 0)
        m_mass.I = 0;
}

void Body::SetMassFromShapes()
{
    if (m_world->refuseWhileLocked("a body given mass while the world steps"))
        return;
    // As the shapes' own mass data add up, inertia moved to the centre.
    MassData sum;
    float inertia = 0;
    b2Vec2 centre(0, 0);
    for (Shape* s = m_shapes; s; s = s->m_next)
    {
        // A shape without density adds no mass. If no shape has any, the sum stays zero and
        // applyMass makes the body static.
        if (s->m_fixture->GetDensity() == 0)
            continue;
        b2MassData md;
        s->m_fixture->GetMassData(&md);
        sum.mass += md.mass;
        // Weighted by mass here and divided by the total below. md.I is about the body's origin,
        // so the inertias can simply be added.
        centre += md.mass * md.center;
        inertia += md.I;
    }
    if (sum.mass > 0)
    {
        centre *= 1.0f / sum.mass;
        sum.center = fromB2(centre);
        // Moves the inertia from the origin to the common centre, the form applyMass expects. Two
        // discs of mass 1 and radius 1 at (0, 0) and (2, 0) have 0.5 and 4.5 about the origin;
        // their centre is (1, 0), so 5 - 2 = 3 remains.
        sum.I = inertia - sum.mass * b2Dot(centre, centre);
    }
    applyMass(sum);
}

void Body::SetMass(const MassData* massData)
{
    if (!massData || m_world->refuseWhileLocked("a body given mass while the world steps"))
        return;
    applyMass(*massData);
}

Vec2 Body::GetWorldCenter() const { return fromB2(m_body->GetWorldCenter()); }

// Places the body's origin, not its centre of mass. False means that the body has not moved.
bool Body::SetXForm(const Vec2& position, float angle)
{
    if (m_world->refuseWhileLocked("a body moved while the world steps"))
        return false;
    m_body->SetTransform(toB2(position), angle);
    return true;
}

XForm Body::GetXForm() const { return fromB2(m_body->GetTransform()); }
Vec2 Body::GetPosition() const { return fromB2(m_body->GetPosition()); }
float Body::GetAngle() const { return m_body->GetAngle(); }
void Body::SetLinearVelocity(const Vec2& v) { m_body->SetLinearVelocity(toB2(v)); }
Vec2 Body::GetLinearVelocity() const { return fromB2(m_body->GetLinearVelocity()); }
void Body::SetAngularVelocity(float omega) { m_body->SetAngularVelocity(omega); }
float Body::GetAngularVelocity() const { return m_body->GetAngularVelocity(); }
// Both arguments are in world coordinates; a force off the centre of mass also turns the body. The
// final true wakes a sleeping body, which would otherwise ignore the force.
void Body::ApplyForce(const Vec2& force, const Vec2& point) { m_body->ApplyForce(toB2(force), toB2(point), true); }
void Body::ApplyImpulse(const Vec2& impulse, const Vec2& point)
{
    m_body->ApplyLinearImpulse(toB2(impulse), toB2(point), true);
}
void Body::WakeUp() { m_body->SetAwake(true); }
// Box2D also clears the velocities and pending forces of a body put to sleep, so waking it does
// not resume its motion.
void Body::PutToSleep() { m_body->SetAwake(false); }
bool Body::IsSleeping() const { return !m_body->IsAwake(); }

// ---- the world's calls back into the game ----

class WorldCallbacks : public b2ContactListener, public b2ContactFilter
{
public:
    explicit WorldCallbacks(World& world) : m_world(world) {}

    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override
    {
        // Without a filter from the game, Box2D's own rule on the groups and masks decides.
        if (!m_world.m_filter)
            return b2ContactFilter::ShouldCollide(a, b);
        Calling call(m_world);
        return m_world.m_filter->ShouldCollide(shapeOf(a), shapeOf(b));
    }

    void BeginContact(b2Contact* contact) override
    {
        // Solid contacts are left to PreSolve, where their points are known; Box2D does not call
        // that for sensors.
        if (!isSensorContact(contact))
            return;
        // A sensor touches without points: one Add, one Remove.
        ContactPoint cp = sensorPoint(contact);
        // Stored even when nobody listens, so that EndContact has the point if a listener is set
        // in the meantime.
        m_points[contact].assign(1, cp);
        if (m_world.m_listener)
        {
            Calling call(m_world);
            m_world.m_listener->Add(&cp);
        }
    }

    void EndContact(b2Contact* contact) override
    {
        auto it = m_points.find(contact);
        if (it == m_points.end())
            return;
        // Copied out and erased before the listener hears of it. The entry must not outlive the
        // contact, because Box2D may reuse that address for a new one.
        const std::vector<ContactPoint> last = it->second;
        m_points.erase(it);
        if (!m_world.m_listener)
            return;
        Calling call(m_world);
        for (const ContactPoint& cp : last)
            m_world.m_listener->Remove(&cp);
    }

    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override
    {
        b2PointState before[b2_maxManifoldPoints], now[b2_maxManifoldPoints];
        // Compares the two manifolds by point id. If the old one has ids 1 and 2 and the new one 2
        // and 3, before reads remove, persist and now reads persist, add: 1 is removed, 3 added
        // and 2 persists.
        b2GetPointStates(before, now, oldManifold, contact->GetManifold());
        std::vector<ContactPoint>& kept = m_points[contact];
        // The old points are copied because kept is refilled below, while a removed point is
        // reported with the values it last had.
        const std::vector<ContactPoint> last = kept;
        kept.clear();
        const b2Manifold* manifold = contact->GetManifold();
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        std::vector<ContactPoint> added, persisting;
        for (int i = 0; i < manifold->pointCount; ++i)
        {
            ContactPoint cp = solidPoint(contact, wm, i);
            kept.push_back(cp);
            (now[i] == b2_addState ? added : persisting).push_back(cp);
        }
        if (!m_world.m_listener)
            return;
        Calling call(m_world);
        // Removals are told first, then additions, then points that last, so a listener that
        // counts points never counts an old one alongside its replacement.
        for (int i = 0; i < oldManifold->pointCount; ++i)
            if (before[i] == b2_removeState)
                for (const ContactPoint& cp : last)
                    if (cp.id == oldManifold->points[i].id.key)
                        m_world.m_listener->Remove(&cp);
        for (const ContactPoint& cp : added)
            m_world.m_listener->Add(&cp);
        for (const ContactPoint& cp : persisting)
            m_world.m_listener->Persist(&cp);
    }

    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override
    {
        if (!m_world.m_listener)
            return;
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        const b2Manifold* manifold = contact->GetManifold();
        Calling call(m_world);
        // One Result for each point that has both a place in the manifold and a solved impulse.
        for (int i = 0; i < manifold->pointCount && i < impulse->count; ++i)
        {
            ContactResult r;
            r.shape1 = shapeOf(contact->GetFixtureA());
            r.shape2 = shapeOf(contact->GetFixtureB());
            r.position = fromB2(wm.points[i]);
            r.normal = fromB2(wm.normal);
            r.normalImpulse = impulse->normalImpulses[i];
            r.tangentImpulse = impulse->tangentImpulses[i];
            r.id = manifold->points[i].id.key;
            m_world.m_listener->Result(&r);
        }
    }

    //! Forgets a contact without telling anyone (the world goes).
    void clear() { m_points.clear(); }

private:
    // Marks a call into the game, during which the world may not change.
    struct Calling
    {
        // A count and not a flag, so nested calls unlock only when the outermost one returns.
        // IsLocked reads it, and the destructor lowers it on every way out of the scope.
        explicit Calling(World& w) : world(w) { ++world.m_calling; }
        ~Calling() { --world.m_calling; }
        World& world;
    };

    static bool isSensorContact(b2Contact* c) { return c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor(); }

    // Velocity of the second shape's body as seen from the first at that point, spin included: (3,
    // 0) against (1, 0) gives (2, 0).
    static Vec2 relativeVelocity(b2Contact* c, const b2Vec2& at)
    {
        return fromB2(c->GetFixtureB()->GetBody()->GetLinearVelocityFromWorldPoint(at) -
                      c->GetFixtureA()->GetBody()->GetLinearVelocityFromWorldPoint(at));
    }

    static ContactPoint solidPoint(b2Contact* c, const b2WorldManifold& wm, int i)
    {
        ContactPoint cp;
        cp.shape1 = shapeOf(c->GetFixtureA());
        cp.shape2 = shapeOf(c->GetFixtureB());
        cp.position = fromB2(wm.points[i]);
        cp.velocity = relativeVelocity(c, wm.points[i]);
        cp.normal = fromB2(wm.normal);
        cp.separation = wm.separations[i];
        cp.friction = c->GetFriction();
        cp.restitution = c->GetRestitution();
        // The id by which PreSolve finds this point again when it disappears.
        cp.id = c->GetManifold()->points[i].id.key;
        return cp;
    }

    // A sensor's contact: at the middle of the two shapes' boxes, no normal.
    static ContactPoint sensorPoint(b2Contact* c)
    {
        ContactPoint cp;
        cp.shape1 = shapeOf(c->GetFixtureA());
        cp.shape2 = shapeOf(c->GetFixtureB());
        // Child 0 is the only one, as circles and polygons each have a single child.
        const b2Vec2 at = 0.5f * (c->GetFixtureA()->GetAABB(0).GetCenter() + c->GetFixtureB()->GetAABB(0).GetCenter());
        cp.position = fromB2(at);
        cp.velocity = relativeVelocity(c, at);
        cp.friction = c->GetFriction();
        cp.restitution = c->GetRestitution();
        return cp;
    }

    World& m_world;
    // The last known points of each touching contact, by the contact's address. PreSolve and
    // BeginContact fill it, and EndContact empties it.
    std::unordered_map<b2Contact*, std::vector<ContactPoint>> m_points;
};

// ---- the world ----

World::World(const AABB&, const Vec2& gravity, bool doSleep)
    : m_world(new b2World(toB2(gravity))), m_callbacks(new WorldCallbacks(*this))
{
    m_world->SetAllowSleeping(doSleep);
    // One object serves as listener and filter, and Box2D keeps bare pointers to it, so it has to
    // outlive their use.
    m_world->SetContactListener(m_callbacks);
    m_world->SetContactFilter(m_callbacks);
}

World::~World()
{
    // Going with the world is no contact ending: nobody is told.
    m_world->SetContactListener(nullptr);
    m_callbacks->clear();
    // Deletes only the game's Joint objects; the library's joints stay until its world goes, so
    // GetNext still works after the delete.
    for (b2Joint* j = m_world->GetJointList(); j; j = j->GetNext())
        delete reinterpret_cast<Joint*>(j->GetUserData().pointer);
    Body* b = m_bodies;
    while (b)
    {
        Body* next = b->m_next;
        for (Shape* s = b->m_shapes; s;)
        {
            Shape* after = s->m_next;
            delete s;
            s = after;
        }
        delete b;
        b = next;
    }
    // The library's world goes before the callbacks, since it still points at them as its filter.
    delete m_world;
    delete m_callbacks;
}

// The count covers callbacks that run outside a step, such as contacts ending while a body is
// destroyed, when Box2D does not report itself locked.
bool World::IsLocked() const { return m_world->IsLocked() || m_calling > 0; }

bool World::refuseWhileLocked(const char* what) const
{
    if (!IsLocked())
        return false;
    physRefused((std::string(what) + " is refused").c_str());
    return true;
}

void World::SetWarmStarting(bool flag) { m_world->SetWarmStarting(flag); }
void World::SetContinuousPhysics(bool flag) { m_world->SetContinuousPhysics(flag); }

Body* World::CreateBody(const BodyDef* def)
{
    if (!def || refuseWhileLocked("a body made while the world steps"))
        return nullptr;
    b2BodyDef bd;
    bd.type = b2_staticBody;
    bd.position = toB2(def->position);
    bd.angle = def->angle;
    bd.linearDamping = def->linearDamping;
    bd.angularDamping = def->angularDamping;
    bd.allowSleep = def->allowSleep;
    bd.awake = !def->isSleeping;
    bd.fixedRotation = def->fixedRotation;
    bd.bullet = def->isBullet;
    // Made before the library's body, because its address goes into the definition as user data.
    Body* body = new Body(this);
    bd.userData.pointer = reinterpret_cast<uintptr_t>(body);
    body->m_body = m_world->CreateBody(&bd);
    body->m_userData = def->userData;
    if (def->massData.mass > 0)
    {
        body->applyMass(def->massData);
        // Turning the body dynamic in applyMass wakes it, so a body asked to start asleep is put
        // to sleep again.
        if (def->isSleeping)
            body->m_body->SetAwake(false);
    }
    // New bodies go to the head of a doubly linked list, which lets DestroyBody unlink one without
    // a search.
    body->m_next = m_bodies;
    if (m_bodies)
        m_bodies->m_prev = body;
    m_bodies = body;
    ++m_bodyCount;
    return body;
}

void World::DestroyBody(Body* body)
{
    if (!body || refuseWhileLocked("a body destroyed while the world steps"))
        return;
    // Box2D destroys the joints attached to a body along with it, so their Joint objects are
    // gathered while the edges still exist. Pointers to those joints are dead after this call, as
    // are pointers to the body's shapes.
    std::vector<Joint*> joints;
    for (b2JointEdge* e = body->m_body->GetJointList(); e; e = e->next)
        joints.push_back(reinterpret_cast<Joint*>(e->joint->GetUserData().pointer));
    // Box2D ends the body's contacts first; the listener still sees the
    // body, its shapes and its user data.
    m_world->DestroyBody(body->m_body);
    for (Joint* j : joints)
        delete j;
    for (Shape* s = body->m_shapes; s;)
    {
        Shape* after = s->m_next;
        delete s;
        s = after;
    }
    // A body without a predecessor is the head of the list, so the head moves on instead.
    if (body->m_prev)
        body->m_prev->m_next = body->m_next;
    else
        m_bodies = body->m_next;
    if (body->m_next)
        body->m_next->m_prev = body->m_prev;
    --m_bodyCount;
    delete body;
}

// The type field alone chooses the cast, so it must match the definition's real class. Each branch
// makes the wrapper first, so that its address can be the library joint's user data, by which
// DestroyBody and the destructor find it.
Joint* World::CreateJoint(const JointDef* def)
{
    if (!def || !def->body1 || !def->body2 || refuseWhileLocked("a joint made while the world steps"))
        return nullptr;
    Joint* joint = nullptr;
    b2Joint* made = nullptr;
    if (def->type == e_revoluteJoint)
    {
        const RevoluteJointDef* r = static_cast<const RevoluteJointDef*>(def);
        b2RevoluteJointDef jd;
        jd.bodyA = def->body1->m_body;
        jd.bodyB = def->body2->m_body;
        jd.collideConnected = def->collideConnected;
        jd.localAnchorA = toB2(r->localAnchor1);
        jd.localAnchorB = toB2(r->localAnchor2);
        jd.referenceAngle = r->referenceAngle;
        jd.enableLimit = r->enableLimit;
        jd.lowerAngle = r->lowerAngle;
        jd.upperAngle = r->upperAngle;
        jd.enableMotor = r->enableMotor;
        jd.motorSpeed = r->motorSpeed;
        jd.maxMotorTorque = r->maxMotorTorque;
        joint = new RevoluteJoint();
        jd.userData.pointer = reinterpret_cast<uintptr_t>(joint);
        made = m_world->CreateJoint(&jd);
    }
    else if (def->type == e_prismaticJoint)
    {
        const PrismaticJointDef* p = static_cast<const PrismaticJointDef*>(def);
        b2PrismaticJointDef jd;
        jd.bodyA = def->body1->m_body;
        jd.bodyB = def->body2->m_body;
        jd.collideConnected = def->collideConnected;
        jd.localAnchorA = toB2(p->localAnchor1);
        jd.localAnchorB = toB2(p->localAnchor2);
        b2Vec2 axis = toB2(p->localAxis1);
        // Normalize answers 0 for an axis too short to have a direction. The check comes before
        // the joint is allocated, so there is nothing to free.
        if (axis.Normalize() == 0)
        {
            physRefused("a prismatic joint without an axis");
            return nullptr;
        }
        jd.localAxisA = axis;
        jd.referenceAngle = p->referenceAngle;
        jd.enableLimit = p->enableLimit;
        jd.lowerTranslation = p->lowerTranslation;
        jd.upperTranslation = p->upperTranslation;
        jd.enableMotor = p->enableMotor;
        jd.maxMotorForce = p->maxMotorForce;
        jd.motorSpeed = p->motorSpeed;
        joint = new PrismaticJoint();
        jd.userData.pointer = reinterpret_cast<uintptr_t>(joint);
        made = m_world->CreateJoint(&jd);
    }
    else
    {
        physRefused("a joint of unknown type");
        return nullptr;
    }
    joint->m_joint = made;
    joint->m_type = def->type;
    joint->m_body1 = def->body1;
    joint->m_body2 = def->body2;
    joint->m_userData = def->userData;
    return joint;
}

void World::DestroyJoint(Joint* joint)
{
    if (!joint || refuseWhileLocked("a joint destroyed while the world steps"))
        return;
    // The library's joint goes first; the wrapper holds the only pointer used to reach it.
    m_world->DestroyJoint(joint->m_joint);
    delete joint;
}

void World::Step(float dt, int iterations)
{
    if (refuseWhileLocked("a step inside a step"))
        return;
    // The one iteration count serves both the velocity and the position solver.
    m_world->Step(dt, iterations, iterations);
}

// Answers how many shapes were written; the array must have room for maxCount. Box2D searches with
// enlarged boxes, so each find is tested again with the shape's own box. It remains a test of
// boxes: a circle can be reported when only the corner of its box meets the area.
int World::Query(const AABB& aabb, Shape** shapes, int maxCount)
{
    struct Collect : b2QueryCallback
    {
        bool ReportFixture(b2Fixture* f) override
        {
            found.push_back(f);
            return true;
        }
        std::vector<b2Fixture*> found;
    } collect;
    b2AABB box;
    box.lowerBound = toB2(aabb.lowerBound);
    box.upperBound = toB2(aabb.upperBound);
    m_world->QueryAABB(&collect, box);
    int count = 0;
    for (b2Fixture* f : collect.found)
    {
        if (count >= maxCount)
            break;
        Shape* s = shapeOf(f);
        if (TestOverlap(s->ComputeAABB(s->m_body->GetXForm()), aabb))
            shapes[count++] = s;
    }
    return count;
}

int World::QuerySegment(const Vec2& p1, const Vec2& p2, const AABB& aabb, Shape** shapes, int maxCount)
{
    struct Into
    {
        Shape** out;
        int count;
    } into{shapes, 0};
    // Runs the visiting form with a visitor that appends to the array. It captures nothing, so it
    // converts to a plain function pointer, and maxCount limits the writes.
    return QuerySegment(p1, p2, aabb, maxCount,
                        [](Shape* s, void* context) {
                            auto* i = static_cast<Into*>(context);
                            i->out[i->count++] = s;
                            return true;
                        },
                        &into);
}

int World::QuerySegment(const Vec2& p1, const Vec2& p2, const AABB& aabb, int maxCount,
                        bool (*visit)(Shape* shape, void* context), void* context)
{
    // Also keeps a negative count from becoming a huge vector size below.
    if (maxCount <= 0)
        return 0;
    // A segment of no length has no line to walk along.
    if (p1.x == p2.x && p1.y == p2.y)
    {
        // Box2D asserts on a ray without length, so the plain box query supplies the shapes here.
        std::vector<Shape*> found(static_cast<size_t>(maxCount));
        const int count = Query(aabb, found.data(), maxCount);
        for (int i = 0; i < count; ++i)
            if (!visit(found[static_cast<size_t>(i)], context))
                return i + 1;
        return count;
    }
    // The broad phase's walk along a ray visits the nodes its box query
    // would, in the same order, less those the segment passes clear of.
    struct Collect
    {
        // The result steers Box2D's walk: 0 ends it, a negative value goes on with the segment
        // unchanged, and a positive one would shorten it.
        float RayCastCallback(const b2RayCastInput&, int32 proxyId)
        {
            const auto* proxy = static_cast<const b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
            Shape* s = shapeOf(proxy->fixture);
            if (!TestOverlap(s->ComputeAABB(s->m_body->GetXForm()), box))
                return -1.0f; // go on, the segment as long as it was
            ++count;
            // The shape at which the visitor stops is already counted, as in the branch for a
            // segment of no length.
            if (!visit(s, context) || count >= max)
                return 0.0f; // stop
            return -1.0f;
        }
        const b2BroadPhase* broadPhase;
        AABB box;
        int max;
        bool (*visit)(Shape*, void*);
        void* context;
        int count;
    } collect{&m_world->GetContactManager().m_broadPhase, aabb, maxCount, visit, context, 0};
    b2RayCastInput input;
    input.p1 = toB2(p1);
    input.p2 = toB2(p2);
    input.maxFraction = 1.0f;
    // Goes to the broad phase directly, because the world's own ray cast reports only fixtures the
    // ray really hits. Here the visitor gets candidates by box and can call TestSegment for an
    // exact answer.
    collect.broadPhase->RayCast(&collect, input);
    return collect.count;
}

// For when the game's own filter would now answer differently although the shape's bits are the
// same: Box2D checks the shape's pairs again at the next step.
void World::Refilter(Shape* shape)
{
    if (shape)
        shape->m_fixture->Refilter();
}

} // namespace phys

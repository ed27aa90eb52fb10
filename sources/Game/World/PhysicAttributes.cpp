// The physics world of the loaded city, the object pool slots (collision
// groups), the ground probes and the edge walls they raise along cliffs.
#include "World/PhysicAttributes.h"

#include "World/Box2DUserInfo.h"
#include "World/ContactFilter.h"
#include "World/ContactListener.h"
#include "World/HeightMapMesh.h"
#include "World/Physics/World.h"
#include "scene/ISceneNode.h"

#include <cmath>
#include <cstring>

// The destructor tests s_PoolID and the wall removal tests s_world, so both can still run on an
// object left over after CleanWorld has nulled them.
phys::World* PhysicAttributes::s_world = nullptr;
ContactListener* PhysicAttributes::s_contactListener = nullptr;
ContactFilter* PhysicAttributes::s_contactFilter = nullptr;
phys::Body* PhysicAttributes::s_groundBody = nullptr;
std::uint8_t* PhysicAttributes::s_PoolID = nullptr;

namespace
{

// Clears the body's user data before freeing it, so that the contact ends
// the destruction reports find no object instead of a freed record.
void destroyWallBody(phys::Body* body)
{
    auto* info = static_cast<Box2DUserInfo*>(body->GetUserData());
    body->SetUserData(nullptr);
    delete info;
    PhysicAttributes::s_world->DestroyBody(body);
}

} // namespace

// Overwrites the statics without freeing them, so CleanWorld has to run before a second call. The
// bounds are in physics units: 2000 stands for 200000 world units. Gravity is zero because heights
// live outside the plane.
phys::Body* PhysicAttributes::InitWorld()
{
    phys::AABB bounds;
    bounds.lowerBound.Set(-2000, -2000);
    bounds.upperBound.Set(2000, 2000);
    s_world = new phys::World(bounds, phys::Vec2(0, 0), true);
    s_world->SetWarmStarting(true);
    s_world->SetContinuousPhysics(false);
    s_contactListener = new ContactListener();
    s_contactFilter = new ContactFilter();
    s_world->SetContactListener(s_contactListener);
    s_world->SetContactFilter(s_contactFilter);
    phys::BodyDef ground;
    s_groundBody = s_world->CreateBody(&ground);
    return s_groundBody;
}

void PhysicAttributes::CleanWorld()
{
    // Detached before they are deleted, since destroying the ground body and the world afterwards
    // could otherwise report to a freed listener or filter.
    if (s_world)
    {
        s_world->SetContactListener(nullptr);
        s_world->SetContactFilter(nullptr);
    }
    delete s_contactListener;
    s_contactListener = nullptr;
    delete s_contactFilter;
    s_contactFilter = nullptr;
    if (s_world)
    {
        if (s_groundBody)
            s_world->DestroyBody(s_groundBody);
        s_groundBody = nullptr;
        delete s_world;
        s_world = nullptr;
    }
    delete[] s_PoolID;
    s_PoolID = nullptr;
}

// A negative probe count becomes 0. The first free slot is taken; with all 50 in use m_poolId
// keeps its -1.
PhysicAttributes::PhysicAttributes(int probeCount, phys::Body* body)
    : m_body(body), m_probes(new PhysicInfo[probeCount > 0 ? probeCount : 0]),
      m_probeCount(probeCount > 0 ? probeCount : 0)
{
    if (!s_PoolID)
    {
        s_PoolID = new std::uint8_t[PoolSlots];
        std::memset(s_PoolID, 0, PoolSlots);
    }
    for (int i = 0; i < PoolSlots; ++i)
        if (!s_PoolID[i])
        {
            s_PoolID[i] = 1;
            m_poolId = i;
            break;
        }
}

PhysicAttributes::~PhysicAttributes()
{
    if (m_poolId >= 0 && s_PoolID)
        s_PoolID[m_poolId] = 0;
    for (int i = 0; i < m_probeCount; ++i)
        destroyEdgeBodies(m_probes[i]);
    delete[] m_probes;
}

void PhysicAttributes::destroyEdgeBodies(PhysicInfo& probe)
{
    for (phys::Body*& body : probe.m_edgeBodies)
    {
        if (body && s_world)
            destroyWallBody(body);
        // Cleared even without a world, so that no pointer outlives its body and the slots fill
        // from the front again.
        body = nullptr;
    }
}

// Leaves the probe unchanged when the triangle cannot be found. The position is stored before the
// walls are rebuilt, because AddCollisionShapes compares m_lastPos with each cliff face.
void PhysicAttributes::Init(std::uint16_t triSet, std::uint16_t triIndex, const duz::core::vector3df& position)
{
    if (m_probeCount < 1)
        return;
    PhysicInfo& probe = m_probes[0];
    std::uint16_t vertices[3];
    duz::core::vector3df corners[3];
    if (!heightmap::triangle(s_heightmap, triSet, triIndex, vertices, corners))
        return;
    probe.m_triSet = triSet;
    probe.m_triIndex = triIndex;
    probe.m_node = s_heightmap;
    for (int k = 0; k < 3; ++k)
        probe.m_corner[k] = corners[k];
    probe.m_normal = heightmap::faceNormal(corners);
    probe.m_lastPos = position;
    UpdateEdgesCollisions(0);
}

// Copies only the ground fields. Lane, walk state, ground flags and wall bodies stay the probe's
// own; sharing body pointers would have two probes destroy the same wall.
void PhysicAttributes::SetPhysicInfo(const PhysicInfo& source, int i)
{
    if (i < 0 || i >= m_probeCount)
        return;
    PhysicInfo& probe = m_probes[i];
    probe.m_triSet = source.m_triSet;
    probe.m_node = source.m_node;
    probe.m_triIndex = source.m_triIndex;
    for (int k = 0; k < 3; ++k)
        probe.m_corner[k] = source.m_corner[k];
    probe.m_normal = source.m_normal;
    probe.m_lastPos = source.m_lastPos;
    probe.m_triChanged = true;
    UpdateEdgesCollisions(i);
}

void PhysicAttributes::ResetPhysicInfo()
{
    for (int i = 0; i < m_probeCount; ++i)
    {
        PhysicInfo& probe = m_probes[i];
        probe.m_triSet = probe.m_triIndex = 0xFFFF;
        probe.m_exitEdge = probe.m_walkTri = probe.m_walkSet = 0xFFFF;
        probe.m_node = nullptr;
        for (duz::core::vector3df& c : probe.m_corner)
            c.set(0, 0, 0);
        probe.m_normal.set(0, 0, 0);
        probe.m_triChanged = false;
        probe.m_lane = 1;
        probe.m_enteredIntersection = false;
        if (s_world)
            destroyEdgeBodies(probe);
        // Only probe 0 starts on the ground. UpdateEdgesCollisions raises no walls for the others
        // until SetIsOnGround turns their flag on.
        probe.m_onGround = probe.m_wasOnGround = i == 0;
    }
}

bool PhysicAttributes::SetIsOnGround(int i, bool onGround)
{
    if (i < 0 || i >= m_probeCount)
        return false;
    PhysicInfo& probe = m_probes[i];
    const bool previous = probe.m_onGround;
    probe.m_wasOnGround = previous;
    probe.m_onGround = onGround;
    return previous;
}

// Off the ground, the probe keeps the walls it has. Otherwise they are all destroyed and raised
// anew around up to six vertices: the triangle's own three, then the far corner of each neighbour.
void PhysicAttributes::UpdateEdgesCollisions(int i)
{
    if (i < 0 || i >= m_probeCount)
        return;
    PhysicInfo& probe = m_probes[i];
    if (!probe.m_onGround)
        return;
    destroyEdgeBodies(probe);
    std::uint16_t own[3];
    duz::core::vector3df corners[3];
    if (!heightmap::navTriangle(probe.m_triSet, probe.m_triIndex) ||
        !heightmap::triangle(s_heightmap, probe.m_triSet, probe.m_triIndex, own, corners))
        return;
    for (std::uint16_t v : own)
        AddCollisionShapes(i, v);
    for (int k = 0; k < 3; ++k)
    {
        std::uint16_t nTri, nSet, theirs[3];
        if (!heightmap::neighbour(probe.m_triSet, probe.m_triIndex, k, nTri, nSet) ||
            !heightmap::triangle(s_heightmap, nSet, nTri, theirs, corners))
            continue;
        // The far corner is the one not shared: own 4, 7, 9 and theirs 7, 4, 12 give 12.
        for (std::uint16_t v : theirs)
            if (v != own[0] && v != own[1] && v != own[2])
            {
                AddCollisionShapes(i, v);
                break;
            }
    }
}

// Exact comparison works because the caller passes the same corner divided by 100 that placed the
// body. Stopping at the first null relies on the slots being filled from the front.
bool PhysicAttributes::edgeBodyAt(float x, float y) const
{
    for (int p = 0; p < m_probeCount; ++p)
        for (phys::Body* body : m_probes[p].m_edgeBodies)
        {
            if (!body)
                break;
            const phys::Vec2 at = body->GetPosition();
            if (at.x == x && at.y == y)
                return true;
        }
    return false;
}

void PhysicAttributes::AddCollisionShapes(int i, std::uint16_t vertex)
{
    if (i < 0 || i >= m_probeCount || !s_world || !heightmap::tablesLoaded())
        return;
    PhysicInfo& probe = m_probes[i];
    // Each vertex has a (start, count) pair: vertex 5 uses entries 10 and 11.
    const std::size_t key = 2u * vertex;
    if (key + 1 >= s_cliffVertexKeyMap.size())
        return;
    const std::uint16_t start = s_cliffVertexKeyMap[key];
    const std::uint16_t count = s_cliffVertexKeyMap[key + 1];
    const std::uint16_t cliff = static_cast<std::uint16_t>(MATERIAL_TYPE_CLIFF);
    for (std::uint32_t n = 0; n < count; ++n)
    {
        // Added in 32 bits, since start plus n can pass 65535 and would wrap in 16.
        const std::uint32_t at = static_cast<std::uint32_t>(start) + n;
        if (at >= s_cliffTriMap.size())
            break;
        const std::uint16_t t = s_cliffTriMap[at];
        std::uint16_t vertices[3];
        duz::core::vector3df c[3];
        if (t == 0xFFFF || !heightmap::triangle(s_heightmap, cliff, t, vertices, c))
            continue;
        int j = -1;
        for (int k = 0; k < 3; ++k)
            if (vertices[k] == vertex)
                j = k;
        if (j < 0)
            continue;
        // Rotated so that p0 is the shared vertex, with the winding kept, because the normal's
        // direction depends on it.
        const duz::core::vector3df& p0 = c[j];
        const duz::core::vector3df& p1 = c[(j + 1) % 3];
        const duz::core::vector3df& p2 = c[(j + 2) % 3];
        duz::core::vector3df normal = (p2 - p1).crossProduct(p0 - p1);
        normal.normalize();
        // Only a probe in front of the cliff face, not moving away from it.
        if (normal.X * (probe.m_lastPos.X - p0.X) + normal.Y * (probe.m_lastPos.Y - p0.Y) < 0)
            continue;
        // A body at rest gives 0 and passes; only motion away from the face is turned down.
        if (m_body)
        {
            const phys::Vec2 v = m_body->GetLinearVelocity();
            if (normal.X * v.x + normal.Y * v.y > 0)
                continue;
        }
        // The edges at v that border no other cliff triangle, backwards.
        const struct
        {
            int edge;
            const duz::core::vector3df* from;
            const duz::core::vector3df* to;
        } candidates[2] = {{j, &p1, &p0}, {(j + 2) % 3, &p0, &p2}};
        for (const auto& cand : candidates)
        {
            std::uint16_t nTri, nSet;
            if (heightmap::neighbour(cliff, t, cand.edge, nTri, nSet) && nSet == cliff)
                continue;
            const duz::core::vector3df& s = *cand.from;
            const duz::core::vector3df& e = *cand.to;
            // An edge is reached from both its end vertices and starts at the same corner each
            // time, so this test keeps its wall from being built twice.
            if (edgeBodyAt(s.X / 100, s.Y / 100))
                continue;
            const float dx = e.X - s.X, dy = e.Y - s.Y;
            const float length = std::sqrt(dx * dx + dy * dy);
            // Skips edges of 8 world units or less (0.08 squared is 0.0064), which also keeps the
            // division by length below from meeting zero.
            if (!((dx * dx + dy * dy) / 10000 > 0.0064f))
                continue;
            // The edge direction turned a quarter left; the edge counts only if this points to the
            // same side as the cliff's normal.
            const float nx = -dy / length, ny = dx / length;
            if (!(nx * normal.X + ny * normal.Y > 0))
                continue;
            // With all 12 slots taken the whole search ends, and the remaining triangles get no
            // wall.
            int slot = 0;
            while (slot < PhysicInfo::EdgeBodySlots && probe.m_edgeBodies[slot])
                ++slot;
            if (slot == PhysicInfo::EdgeBodySlots)
                return;
            // Wall thickness in world units, laid on the side of the edge away from the normal.
            const float w = m_probeCount < 2 ? 10.0f : 100.0f;
            auto* info = new Box2DUserInfo();
            info->m_height[0] = std::fmin(p0.Z, std::fmin(p1.Z, p2.Z));
            info->m_height[1] = std::fmax(p0.Z, std::fmax(p1.Z, p2.Z));
            phys::BodyDef bd;
            bd.position.Set(s.X / 100, s.Y / 100);
            bd.userData = info;
            phys::Body* body = s_world->CreateBody(&bd);
            if (!body)
            {
                delete info;
                return;
            }
            phys::PolygonDef wall;
            // The wall stays static despite its density, since SetMassFromShapes is not called for
            // it.
            wall.density = 1.0f;
            wall.friction = 0.2f;
            wall.restitution = 0;
            // With category 0 no mask can take the wall, so by the default filter rule only shapes
            // of the same non-zero group touch it. Slot 0 gives group 1; no slot (-1) gives 0,
            // which is no group.
            wall.filter.categoryBits = 0;
            wall.filter.maskBits = 0xFFFF;
            wall.filter.groupIndex = static_cast<std::int16_t>(m_poolId + 1);
            wall.vertexCount = 4;
            // Counter-clockwise, as Box2D polygons must be. An edge from (200, 300) to (500, 300)
            // with normal (0, 1) and w 10 puts the body at (2, 3) with corners (0, 0), (0, -0.1),
            // (3, -0.1) and (3, 0).
            wall.vertices[0].Set(0, 0);
            wall.vertices[1].Set(-w * nx / 100, -w * ny / 100);
            wall.vertices[2].Set((dx - w * nx) / 100, (dy - w * ny) / 100);
            wall.vertices[3].Set(dx / 100, dy / 100);
            body->CreateShape(&wall);
            probe.m_edgeBodies[slot] = body;
            // At most one wall a triangle in each call: the second edge is tried only when the
            // first gave none.
            break;
        }
    }
}

// Searches depth first, a node before its children, so of several nodes with the same id the first
// in that order is returned.
duz::scene::ISceneNode* PhysicAttributes::GetSceneNodeFromID(duz::scene::ISceneNode* root, int id)
{
    if (!root)
        return nullptr;
    if (root->getID() == id)
        return root;
    for (duz::scene::ISceneNode* child : root->getChildren())
        if (duz::scene::ISceneNode* found = GetSceneNodeFromID(child, id))
            return found;
    return nullptr;
}

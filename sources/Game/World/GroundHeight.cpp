// Ground heights: the height map bound from the city's ground scene, the
// walk of a probe from its triangle toward a queried point, the full
// search when it is lost, jump ramps, and segments against rising ground.
#include "World/PhysicAttributes.h"

#include "World/Box2DUserInfo.h"
#include "World/HeightMapMesh.h"
#include "World/Physics/World.h"
#include "core/triangle3d.h"
#include "scene/ESceneNodeTypes.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ISceneNode.h"

#include <cmath>

// Bound once by CreateNeighborTris and holding a reference; the walks and the overlap lists take
// their triangles from this node.
duz::scene::ISceneNode* PhysicAttributes::s_heightmap = nullptr;
std::uint16_t PhysicAttributes::s_currentUsed = 0;

using duz::core::vector3df;

namespace
{

bool groundMeshNode(const duz::scene::ISceneNode* node)
{
    return node->getType() == duz::scene::ESNT_COLLADA_MESH || node->getType() == duz::scene::ESNT_COLLADA_SKIN_MESH;
}

// Depth first, the node itself before its children, so the first mesh in tree order wins; null
// when the tree has none.
duz::scene::ISceneNode* groundFirstMeshNode(duz::scene::ISceneNode* node)
{
    if (groundMeshNode(node))
        return node;
    for (duz::scene::ISceneNode* child : node->getChildren())
        if (duz::scene::ISceneNode* found = groundFirstMeshNode(child))
            return found;
    return nullptr;
}

bool groundSameXY(const vector3df& a, const vector3df& b) { return a.X == b.X && a.Y == b.Y; }

// Puts the probe on a triangle of the height map.
bool groundMoveOnto(PhysicInfo& probe, std::uint16_t set, std::uint16_t index)
{
    // The triangle is read into locals first, so a failed lookup leaves the probe as it was.
    // m_lastPos is not touched: the walk goes on testing the same path from the old position to
    // the new one.
    std::uint16_t v[3];
    vector3df c[3];
    if (!heightmap::triangle(PhysicAttributes::s_heightmap, set, index, v, c))
        return false;
    probe.m_triSet = set;
    probe.m_triIndex = index;
    probe.m_node = PhysicAttributes::s_heightmap;
    for (int k = 0; k < 3; ++k)
        probe.m_corner[k] = c[k];
    probe.m_normal = heightmap::faceNormal(c);
    probe.m_triChanged = true;
    return true;
}

// The height walk's weights: p in the triangle's plane, or NoHeight when
// it lies outside.
float groundBarycentric(const vector3df c[3], const vector3df& p, bool rangeTest)
{
    // u, v and w weigh corners 0, 1 and 2. With corners (0,0,10), (1,0,20), (0,1,30) and p at
    // (0.25, 0.5) they are 0.25, 0.25 and 0.5, so the height is 10 + 2.5 + 10 = 22.5.
    const float d = (c[0].X - c[2].X) * (c[1].Y - c[0].Y) - (c[0].Y - c[2].Y) * (c[1].X - c[0].X);
    const float u = ((p.X - c[1].X) * (c[1].Y - c[2].Y) - (c[1].X - c[2].X) * (p.Y - c[1].Y)) / d;
    const float v = ((p.X - c[2].X) * (c[2].Y - c[0].Y) - (c[2].X - c[0].X) * (p.Y - c[2].Y)) / d;
    const float w = 1 - v - u;
    // Written as a negated "all in range" so that the NaN or infinity of a triangle without area
    // in XY (d = 0) counts as outside too.
    if (rangeTest && !(u >= 0 && u <= 1 && v >= 0 && v <= 1 && w >= 0 && w <= 1))
        return PhysicAttributes::NoHeight;
    return c[0].Z + v * (c[1].Z - c[0].Z) + w * (c[2].Z - c[0].Z);
}

// True when p lies to the right of a to b, which is outside for corners running counter-clockwise.
// A point exactly on the edge gives 0 and still belongs to the triangle.
bool groundOutside(const vector3df& a, const vector3df& b, const vector3df& p)
{
    return (b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X) < 0;
}

} // namespace

void PhysicAttributes::CreateNeighborTris(duz::scene::ISceneNode* node, int)
{
    if (!node)
        return;
    // Done before the early return, so transforms are refreshed even when a height map is already
    // bound.
    node->updateAbsolutePosition(true);
    if (s_heightmap)
        return;
    s_heightmap = groundFirstMeshNode(node);
    if (s_heightmap)
        s_heightmap->grab();
}

// One query of a probe: walk from its remembered triangle, raise the result to the ramp if one is
// active, and remember the outcome as the start of the next query. An index out of range answers
// NoHeight; other failures answer the remembered height.
float PhysicAttributes::GetHeight(const vector3df& position, int probeIndex, bool noSearch)
{
    if (probeIndex < 0 || probeIndex >= m_probeCount)
        return NoHeight;
    PhysicInfo& probe = m_probes[probeIndex];
    // NoHeight in Z marks a probe without a position yet. Starting it at the queried point gives a
    // path of no length, which crosses no edge.
    if (probe.m_lastPos.Z == NoHeight)
        probe.m_lastPos = position;
    // Cleared per query and set by a move to another triangle; the walk reads it at its end to
    // decide on UpdateEdgesCollisions.
    probe.m_triChanged = false;
    if (!probe.m_node)
        return probe.m_lastPos.Z;
    // A new round of visit marks, so that triangles entered by an earlier query can be entered
    // again.
    heightmap::nextStamp();
    float h = GetHeight(probeIndex, position, true, noSearch);
    // The walk failed. If the full search has just rebound the probe, m_lastPos is the queried
    // point, so its own Z is answered now and the new triangle serves the next query.
    if (h == NoHeight)
        return probe.m_lastPos.Z;
    probe.m_lastPos = position;
    if (m_jumpActive)
    {
        // Probe 0 opens a new count of probes on the ramp, so it has to be queried before the
        // others of the same round.
        if (probeIndex == 0)
            m_probesOnJump = 0;
        const float ramp = GetJumpHeight(position, 0);
        // The ramp can only raise the height; ground higher than the ramp wins.
        if (ramp != NoHeight && ramp > h)
            h = ramp;
    }
    probe.m_lastPos.Z = h;
    return h;
}

float PhysicAttributes::GetHeightFrom(int fromProbe, const vector3df& position, int toProbe)
{
    if (fromProbe < 0 || fromProbe >= m_probeCount || toProbe < 0 || toProbe >= m_probeCount)
        return NoHeight;
    const PhysicInfo& from = m_probes[fromProbe];
    PhysicInfo& to = m_probes[toProbe];
    // Index 0xFFFF means no triangle. When the source has none, the target walks from its own old
    // state instead.
    if (from.m_node && from.m_triIndex != 0xFFFF)
    {
        to.m_triSet = from.m_triSet;
        to.m_node = from.m_node;
        to.m_triIndex = from.m_triIndex;
        for (int k = 0; k < 3; ++k)
            to.m_corner[k] = from.m_corner[k];
        to.m_exitEdge = from.m_exitEdge;
        to.m_walkTri = from.m_walkTri;
        to.m_walkSet = from.m_walkSet;
        // The path tested for crossings then runs from the source's last position, which belongs
        // to the copied triangle.
        to.m_lastPos = from.m_lastPos;
    }
    // noSearch is set, so a target other than probe 0 that leaves its first triangle by no edge
    // does not start the full search.
    return GetHeight(position, toProbe, true);
}

// Tries the triangles listed as overlapping the probe's one. taken tells whether the probe was
// moved onto one; the result then says how: 1 when the path crosses a side, 0 when p merely lies
// inside.
float PhysicAttributes::walkOverlaps(int probeIndex, const vector3df& p, bool& taken)
{
    PhysicInfo& probe = m_probes[probeIndex];
    taken = false;
    // Guards the two lookups in s_overlapping below. Triangle indices step by 3, so index 12 uses
    // list 4.
    if (!heightmap::navTriangle(probe.m_triSet, probe.m_triIndex))
        return NoHeight;
    // A copy: each candidate moves the probe, and with it the list.
    const std::vector<std::uint16_t> pairs = s_overlapping[probe.m_triSet][probe.m_triIndex / 3];
    // Every pair: a bridge's one pair is also its last.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
    {
        const std::uint16_t set = pairs[i], index = pairs[i + 1];
        probe.m_triSet = set;
        probe.m_triIndex = index;
        std::uint16_t v[3];
        vector3df c[3];
        if (!heightmap::walkable(set, index) || heightmap::stamped(set, index) ||
            !heightmap::triangle(s_heightmap, set, index, v, c))
            continue;
        for (int k = 0; k < 3; ++k)
            probe.m_corner[k] = c[k];
        const vector3df& last = probe.m_lastPos;
        bool crosses = false;
        if (!groundSameXY(last, p))
            for (int k = 0; k < 3 && !crosses; ++k)
                crosses = SegmentsIntersect(last, p, c[k], c[(k + 1) % 3]);
        if (crosses || heightmap::insideXY(c, p))
        {
            taken = true;
            return crosses ? 1.0f : 0.0f;
        }
    }
    return NoHeight;
}

// The walk itself. For each edge that p lies beyond it tries the neighbour first, then the
// overlapping triangles. When no edge leads on, the height is taken from the triangle the probe
// ended on.
float PhysicAttributes::GetHeight(int probeIndex, const vector3df& p, bool checkCrossing, bool noSearch)
{
    if (probeIndex < 0 || probeIndex >= m_probeCount)
        return NoHeight;
    PhysicInfo& probe = m_probes[probeIndex];
    // Each crossing starts the walk again from the triangle entered; the
    // stamps keep it from entering any triangle twice.
    for (;;)
    {
        heightmap::stamp(probe.m_triSet, probe.m_triIndex);
        // A copy, because the calls below can overwrite the probe's corners while the edges are
        // still being gone through.
        const vector3df c[3] = {probe.m_corner[0], probe.m_corner[1], probe.m_corner[2]};
        bool crossed = false;
        for (int k = 0; k < 3 && !crossed; ++k)
        {
            const vector3df& a = c[k];
            const vector3df& b = c[(k + 1) % 3];
            if (!groundOutside(a, b, p))
                continue;
            // p can be beyond two edges while the path leaves by one. In the triangle (0,0),
            // (1,0), (0,1), going from (0.2, 0.2) to (2, -0.5) is beyond the bottom and the
            // slanted edge but crosses only the bottom one.
            if (checkCrossing &&
                (groundSameXY(probe.m_lastPos, p) || groundSameXY(a, b) || !SegmentsIntersect(probe.m_lastPos, p, a, b)))
                continue;
            std::uint16_t nTri, nSet;
            // groundMoveOnto comes last since it changes the probe; the tests before it must have
            // accepted the neighbour.
            if (heightmap::neighbour(probe.m_triSet, probe.m_triIndex, k, nTri, nSet) &&
                heightmap::walkable(nSet, nTri) && !heightmap::stamped(nSet, nTri) &&
                groundMoveOnto(probe, nSet, nTri))
            {
                // Once the probe has left its starting triangle, a later dead end may use the full
                // search even if the caller ruled it out.
                noSearch = false;
                crossed = true;
                break;
            }
            bool taken = false;
            const float how = walkOverlaps(probeIndex, p, taken);
            if (taken)
            {
                // Entered across a side, the next round again demands that the path crosses the
                // edge it leaves by; entered from within, being beyond an edge is enough.
                checkCrossing = how == 1.0f;
                noSearch = false;
                crossed = true;
                break;
            }
            // A dead end for probe 0 searches at once. Success sets m_lastPos to p, so while
            // checkCrossing holds the remaining edges are skipped.
            if (probeIndex == 0)
                SetHeightAttributes(s_heightmap, p, probe);
        }
        if (crossed)
            continue;
        // Once per finished walk, on a new triangle or on the frame of landing, not for each
        // triangle passed.
        if (probe.m_triChanged || (probe.m_onGround && !probe.m_wasOnGround))
            UpdateEdgesCollisions(probeIndex);
        // Uses the probe's corners rather than c, as the search above may have put the probe on
        // another triangle.
        const float h = groundBarycentric(probe.m_corner, p, true);
        if (h != NoHeight)
            return h;
        // This rebinds the probe for the next query; the present one still fails.
        if (probeIndex == 0 || !noSearch)
            SetHeightAttributes(s_heightmap, p, probe);
        return NoHeight;
    }
}

// Full search through the node and its children for a triangle under p. If none is found the probe
// keeps its old triangle.
void PhysicAttributes::SetHeightAttributes(duz::scene::ISceneNode* node, const vector3df& p, PhysicInfo& probe)
{
    if (!node)
        return;
    if (groundMeshNode(node))
    {
        const duz::core::aabbox3d<duz::f32> box = node->getTransformedBoundingBox();
        const float middle = (box.MinEdge.Z + box.MaxEdge.Z) / 2;
        auto* meshNode = dynamic_cast<duz::scene::IMeshSceneNode*>(node);
        duz::scene::IMesh* mesh = meshNode ? meshNode->getMesh() : nullptr;
        // Only p's X and Y are held against the box. The Z tested is the box's own middle, so the
        // height of p excludes nothing.
        if (mesh && p.X >= box.MinEdge.X && p.X <= box.MaxEdge.X && p.Y >= box.MinEdge.Y && p.Y <= box.MaxEdge.Y &&
            middle >= box.MinEdge.Z && middle <= box.MaxEdge.Z)
        {
            // The walkable test is applied to the height map's node alone; triangles of other
            // meshes are taken without it.
            const bool tables = node == s_heightmap;
            for (duz::u32 set = 0; set < mesh->getMeshBufferCount() && set < 0xFFFF; ++set)
            {
                duz::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(set);
                const duz::u32 count = buffer ? buffer->getIndexCount() : 0;
                // Set and triangle index must fit 16 bits and stay below 0xFFFF, the mark for no
                // triangle.
                for (duz::u32 t = 0; t + 2 < count && t < 0xFFFF; t += 3)
                {
                    const auto s16 = static_cast<std::uint16_t>(set), t16 = static_cast<std::uint16_t>(t);
                    if (tables && !heightmap::walkable(s16, t16))
                        continue;
                    std::uint16_t v[3];
                    vector3df c[3];
                    if (!heightmap::triangle(node, s16, t16, v, c) || !heightmap::insideXY(c, p))
                        continue;
                    probe.m_triSet = s16;
                    probe.m_node = node;
                    probe.m_triIndex = t16;
                    for (int k = 0; k < 3; ++k)
                        probe.m_corner[k] = c[k];
                    probe.m_normal = heightmap::faceNormal(c);
                    probe.m_triChanged = true;
                    probe.m_lastPos = p;
                    // The first triangle containing p is taken, in buffer order, not the highest
                    // or the nearest.
                    return;
                }
            }
        }
    }
    // Reached when this node is no mesh or none of its triangles took p.
    for (duz::scene::ISceneNode* child : node->getChildren())
        SetHeightAttributes(child, p, probe);
}

// Finds a height from the overlap lists alone, without a search of the mesh. NoHeight when the
// probe is null or has no usable candidate.
float PhysicAttributes::SetHeightAttributes(const vector3df& p, PhysicInfo* probe)
{
    if (!probe)
        return NoHeight;
    // A candidate that p has left sends the search on to that candidate's
    // own list; lists that point at each other must not keep it going.
    for (int hops = 0; hops < 64; ++hops)
    {
        if (!heightmap::navTriangle(probe->m_triSet, probe->m_triIndex))
            return NoHeight;
        const std::vector<std::uint16_t>& pairs = s_overlapping[probe->m_triSet][probe->m_triIndex / 3];
        bool moved = false;
        for (std::size_t i = 0; i + 1 < pairs.size() && !moved; i += 2)
        {
            const std::uint16_t set = pairs[i], index = pairs[i + 1];
            std::uint16_t v[3];
            vector3df c[3];
            if (!heightmap::walkable(set, index) || !heightmap::triangle(s_heightmap, set, index, v, c))
                continue;
            bool leaves = false;
            for (int k = 0; k < 3 && !leaves; ++k)
                leaves = groundOutside(c[k], c[(k + 1) % 3], p) &&
                         SegmentsIntersect(probe->m_lastPos, p, c[k], c[(k + 1) % 3]);
            // The candidate is adopted even when p has left it, so that the next hop reads that
            // candidate's list.
            probe->m_triSet = set;
            probe->m_triIndex = index;
            probe->m_node = s_heightmap;
            if (leaves)
            {
                moved = true;
                continue;
            }
            for (int k = 0; k < 3; ++k)
                probe->m_corner[k] = c[k];
            probe->m_normal = heightmap::faceNormal(c);
            probe->m_triChanged = true;
            // No range test: p may lie beyond the triangle, and its plane is then extended to p.
            return groundBarycentric(c, p, false);
        }
        if (!moved)
            return NoHeight;
    }
    return NoHeight;
}

bool PhysicAttributes::SegmentsIntersect(const vector3df& p1, const vector3df& p2, const vector3df& q1,
                                         const vector3df& q2)
{
    if (groundSameXY(p1, p2) || groundSameXY(q1, q2))
        return false;
    // ua and ub are the positions of the meeting point along each segment. For (0,0)-(2,0) and
    // (1,-1)-(1,3): den = 8, na = 4, nb = 2, so ua = 0.5 and ub = 0.25, the point (1,0). Ends
    // count, so touching is meeting.
    const float den = (q2.Y - q1.Y) * (p2.X - p1.X) - (q2.X - q1.X) * (p2.Y - p1.Y);
    const float na = (q2.X - q1.X) * (p1.Y - q1.Y) - (q2.Y - q1.Y) * (p1.X - q1.X);
    const float nb = (p2.X - p1.X) * (p1.Y - q1.Y) - (p2.Y - p1.Y) * (p1.X - q1.X);
    if (den == 0)
    {
        // Parallel but on different lines.
        if (na != 0 || nb != 0)
            return false;
        // On one line: they meet only where their extents overlap.
        const bool alongX = std::fabs(p2.X - p1.X) >= std::fabs(p2.Y - p1.Y);
        const float a1 = alongX ? p1.X : p1.Y, a2 = alongX ? p2.X : p2.Y;
        const float b1 = alongX ? q1.X : q1.Y, b2 = alongX ? q2.X : q2.Y;
        // For (0,0)-(0,4) and (0,3)-(0,9) Y is the longer axis: the later start 3 is not past the
        // earlier end 4, so they meet.
        return std::fmax(std::fmin(a1, a2), std::fmin(b1, b2)) <= std::fmin(std::fmax(a1, a2), std::fmax(b1, b2));
    }
    const float ua = na / den, ub = nb / den;
    return ua >= 0 && ua <= 1 && ub >= 0 && ub <= 1;
}

// Makes a four-cornered polygon the current ramp. Anything else, or a body without user data,
// leaves the former ramp in force.
void PhysicAttributes::SetCurrentJumpShape(phys::Shape* ramp)
{
    if (!ramp || ramp->GetType() != phys::e_polygonShape || ramp->GetVertexCount() != 4)
        return;
    const auto* info = static_cast<const Box2DUserInfo*>(ramp->GetBody()->GetUserData());
    if (!info)
        return;
    const phys::XForm xf = ramp->GetBody()->GetXForm();
    vector3df sum(0, 0, 0);
    for (int k = 0; k < 4; ++k)
    {
        const phys::Vec2 at = phys::Mul(xf, ramp->GetVertices()[k]);
        // World positions are 100 times the physics ones: 1.5 becomes 150. The heights are taken
        // as they are and must follow the order of the vertices.
        m_jumpCorner[k].x = 100 * at.x;
        m_jumpCorner[k].y = 100 * at.y;
        m_jumpCorner[k].height = info->m_height[k];
        sum += vector3df(m_jumpCorner[k].x, m_jumpCorner[k].y, m_jumpCorner[k].height);
    }
    // The centre includes the height, so the distance tests against it are in three dimensions.
    m_jumpCentre = sum / 4.0f;
    m_jumpActive = true;
    m_jumpId = info->m_jumpId;
}

bool PhysicAttributes::IsPositionOnJump(const vector3df& position) const
{
    // Within 300 of the centre, compared as squares (300 * 300 = 90000).
    return m_jumpActive && position.getDistanceFromSQ(m_jumpCentre) < 90000;
}

float PhysicAttributes::GetJumpHeight(const vector3df& position, int)
{
    if (!m_jumpActive)
        return NoHeight;
    // At 1500 or more from the centre (1500 squared is 2250000) the ramp is dropped, and
    // SetCurrentJumpShape has to set it again.
    if (position.getDistanceFromSQ(m_jumpCentre) >= 2250000)
    {
        m_jumpActive = false;
        m_probesOnJump = 0;
        return NoHeight;
    }
    const JumpCorner* c = m_jumpCorner;
    for (int k = 0; k < 4; ++k)
    {
        const JumpCorner& a = c[k];
        const JumpCorner& b = c[(k + 1) % 4];
        // The same side test as groundOutside, so the corners must run counter-clockwise; a point
        // on an edge is on the ramp.
        if ((b.x - a.x) * (position.Y - a.y) - (b.y - a.y) * (position.X - a.x) < 0)
            return NoHeight;
    }
    ++m_probesOnJump;
    // The plane of the first three corners serves the whole ramp, so weights may leave 0 to 1 in
    // the other half. With corners (0,0), (100,0), (100,200), (0,200) at heights 0, 0, 80, 80, the
    // point (50,100) gives u = 0, w = 0.5 and height 40.
    const float d = (c[1].y - c[0].y) * (c[0].x - c[2].x) - (c[0].y - c[2].y) * (c[1].x - c[0].x);
    const float u = ((c[2].y - c[0].y) * (position.X - c[2].x) - (c[2].x - c[0].x) * (position.Y - c[2].y)) / d;
    const float v = ((c[1].y - c[2].y) * (position.X - c[1].x) - (c[1].x - c[2].x) * (position.Y - c[1].y)) / d;
    const float w = 1 - u - v;
    return c[0].height + u * (c[1].height - c[0].height) + w * (c[2].height - c[0].height);
}

// Answers how far along a to b the ground is met, as a fraction: a hit 30 into a length of 120
// gives 0.25. 1 means no hit; hit may then hold a rejected point, so go by the result.
float PhysicAttributes::IntersectSegmentWithHeightMap(const vector3df& a, const vector3df& b, vector3df& hit,
                                                      vector3df& normal)
{
    const vector3df d = b - a;
    // Perpendicular to the segment and never pointing down: d = (2,0,1) gives (-2,0,4), whose
    // product with d is -4 + 4 = 0. The plane thus contains the segment, and ground above it rises
    // over the segment.
    vector3df n(-d.X * d.Z, -d.Y * d.Z, d.X * d.X + d.Y * d.Y);
    n.normalize();
    duz::core::plane3df plane(n, -n.dotProduct(a));
    if (m_probeCount < 1 || !m_probes[0].m_node)
        return 1;
    // The walk moves the probe it is given, so it gets a copy and probe 0 stays where it is. It
    // starts from probe 0's triangle, wherever a lies.
    PhysicInfo copy;
    const PhysicInfo& probe = m_probes[0];
    copy.m_triSet = probe.m_triSet;
    copy.m_triIndex = probe.m_triIndex;
    copy.m_node = probe.m_node;
    for (int k = 0; k < 3; ++k)
        copy.m_corner[k] = probe.m_corner[k];
    copy.m_normal = probe.m_normal;
    copy.m_exitEdge = probe.m_exitEdge;
    copy.m_walkTri = probe.m_walkTri;
    copy.m_walkSet = probe.m_walkSet;
    heightmap::nextStamp();
    if (!IntersectSegmentWithHeightMap(copy, plane, a, b, hit, normal))
        return 1;
    return hit.getDistanceFrom(a) / b.getDistanceFrom(a);
}

bool PhysicAttributes::IntersectSegmentWithHeightMap(PhysicInfo& probe, const duz::core::plane3df& plane,
                                                     const vector3df& a, const vector3df& b, vector3df& hit,
                                                     vector3df& normal)
{
    for (;;)
    {
        heightmap::stamp(probe.m_triSet, probe.m_triIndex);
        const vector3df* c = probe.m_corner;
        bool above = false;
        // A triangle with no corner above the plane does not rise over the segment, so the exact
        // test is skipped.
        for (int k = 0; k < 3; ++k)
            above = above || plane.Normal.dotProduct(c[k]) + plane.D > 1e-6f;
        if (above)
        {
            vector3df tn = (c[2] - c[0]).crossProduct(c[1] - c[0]);
            tn.normalize();
            const vector3df dir = b - a;
            const float denom = dir.dotProduct(tn);
            // A segment parallel to the triangle has no single meeting point, and the division
            // below would blow up.
            if (std::fabs(denom) > 1e-6f)
            {
                const float t = (tn.dotProduct(c[0]) - tn.dotProduct(a)) / denom;
                hit = a + dir * t;
                const float length = dir.getLengthSQ();
                const duz::core::triangle3df face(c[0], c[1], c[2]);
                // Together the two distances keep t within 0 to 1: t = -0.5 is near enough to a
                // but 1.5 lengths from b.
                if (face.isPointInside(hit) && hit.getDistanceFromSQ(a) <= length && hit.getDistanceFromSQ(b) <= length)
                {
                    // The opposite direction to tn, which makes it point up for counter-clockwise
                    // corners.
                    normal = (c[1] - c[0]).crossProduct(c[2] - c[1]);
                    normal.normalize();
                    return true;
                }
            }
        }
        bool crossed = false;
        const vector3df ab = b - a;
        for (int k = 0; k < 3 && !crossed; ++k)
        {
            const vector3df& p = c[k];
            const vector3df& q = c[(k + 1) % 3];
            const float sp = ab.X * (p.Y - a.Y) - ab.Y * (p.X - a.X);
            const float sq = ab.X * (q.Y - a.Y) - ab.Y * (q.X - a.X);
            // The way out is an edge with b beyond it and its ends on opposite sides of the line
            // a-b. An edge behind a is ruled out because b is on its inner side; an end exactly on
            // the line gives 0 and does not count.
            if (!groundOutside(p, q, b) || !(sp * sq < 0))
                continue;
            std::uint16_t nTri, nSet;
            if (heightmap::neighbour(probe.m_triSet, probe.m_triIndex, k, nTri, nSet) &&
                heightmap::walkable(nSet, nTri) && !heightmap::stamped(nSet, nTri) &&
                groundMoveOnto(probe, nSet, nTri))
            {
                crossed = true;
                break;
            }
            if (!heightmap::navTriangle(probe.m_triSet, probe.m_triIndex))
                continue;
            const std::vector<std::uint16_t> pairs = s_overlapping[probe.m_triSet][probe.m_triIndex / 3];
            for (std::size_t i = 0; i + 1 < pairs.size() && !crossed; i += 2)
            {
                const std::uint16_t set = pairs[i], index = pairs[i + 1];
                std::uint16_t v[3];
                vector3df oc[3];
                if (!heightmap::walkable(set, index) || heightmap::stamped(set, index) ||
                    !heightmap::triangle(s_heightmap, set, index, v, oc))
                    continue;
                // An overlapping triangle leads on when b lies in it or the segment touches one of
                // its sides.
                bool meets = heightmap::insideXY(oc, b);
                for (int e = 0; e < 3 && !meets; ++e)
                    meets = SegmentsIntersect(a, b, oc[e], oc[(e + 1) % 3]);
                if (meets && groundMoveOnto(probe, set, index))
                    crossed = true;
            }
        }
        // Nowhere left to go: b has been reached or the walkable ground ends, without a hit.
        if (!crossed)
            return false;
    }
}

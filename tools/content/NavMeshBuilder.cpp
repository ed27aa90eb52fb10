/*
 * Turns a description of ground triangles into the arrays of a navigation file and into a matching
 * ground mesh. The constructor derives everything at once: triangles are grouped by set, then
 * neighbours, lane bytes, cliff maps and overlaps are worked out from that grouping. Triangles
 * refer to each other by a pair kept in m_place: the set, and the position of the triangle's first
 * index in that set's list. NavFile::bytes() writes the result with the low byte first, and
 * heightMapDocument() reuses the same index lists, so both outputs number triangles alike.
 */
#include "content/NavMeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace content
{

namespace
{

// A triangle seen from above, its height dropped.
struct NavPlan
{
    float x[3], y[3];
};

NavPlan navPlan(const NavMeshDesc& d, const NavTriangleDesc& t)
{
    NavPlan p;
    for (int k = 0; k < 3; ++k)
    {
        p.x[k] = d.vertices[t.v[k]].x;
        p.y[k] = d.vertices[t.v[k]].y;
    }
    return p;
}

// Twice the signed area: positive when the corners run anticlockwise, near zero for an upright
// triangle. Corners (0,0), (1,0), (0,1) give 1.
float navArea2(const NavPlan& p)
{
    return (p.x[1] - p.x[0]) * (p.y[2] - p.y[0]) - (p.y[1] - p.y[0]) * (p.x[2] - p.x[0]);
}

// Outward unit normal of edge k (the inside lies to the edge's left).
void navEdgeNormal(const NavPlan& p, int k, float& nx, float& ny)
{
    // The edge turned a quarter clockwise: from (0,0) to (2,0) it gives (0,-1), away from an
    // inside that lies above. This holds for anticlockwise corners only. An edge of no length
    // gives a zero normal.
    const float dx = p.x[(k + 1) % 3] - p.x[k], dy = p.y[(k + 1) % 3] - p.y[k];
    const float len = std::sqrt(dx * dx + dy * dy);
    nx = len > 0 ? dy / len : 0;
    ny = len > 0 ? -dx / len : 0;
}

// Whether two triangles cover common ground seen from above (more than a
// shared edge or corner): no edge direction separates them.
bool navOverlapXY(const NavPlan& a, const NavPlan& b)
{
    // Both triangles are projected onto each edge normal of either one; a single normal on which
    // the two ranges stay apart proves that they share no ground.
    const NavPlan* both[2] = {&a, &b};
    for (const NavPlan* owner : both)
        for (int k = 0; k < 3; ++k)
        {
            float nx, ny;
            navEdgeNormal(*owner, k, nx, ny);
            float minA = 1e30f, maxA = -1e30f, minB = 1e30f, maxB = -1e30f;
            for (int i = 0; i < 3; ++i)
            {
                const float pa = a.x[i] * nx + a.y[i] * ny, pb = b.x[i] * nx + b.y[i] * ny;
                minA = std::min(minA, pa);
                maxA = std::max(maxA, pa);
                minB = std::min(minB, pb);
                maxB = std::max(maxB, pb);
            }
            // Ranges that merely touch, as along a shared edge, count as apart even after
            // rounding.
            const float eps = 1e-3f;
            if (maxA <= minB + eps || maxB <= minA + eps)
                return false;
        }
    return true;
}

void navPutU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void navPutI32(std::vector<std::uint8_t>& out, std::int32_t v)
{
    // Shifting the unsigned form gives the two's complement bytes of negative values as well.
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

} // namespace

// The sections have no offsets or tags, so a reader finds each one from the counts before it;
// their order must not change.
std::vector<std::uint8_t> NavFile::bytes() const
{
    std::vector<std::uint8_t> out;
    navPutI32(out, setCount);
    for (std::uint16_t n : indexCounts)
        navPutU16(out, n);
    for (const auto& set : arrays)
        for (const auto& array : set)
            for (std::uint16_t v : array)
                navPutU16(out, v);
    for (const auto& set : laneBytes)
        out.insert(out.end(), set.begin(), set.end());
    for (std::int32_t m : materials)
        navPutI32(out, m);
    // The count is of 16-bit values, not of vertices. A writtenK1 of 0 or more replaces it, while
    // the real entries still follow; writtenK2 does the same for the second map.
    navPutU16(out, static_cast<std::uint16_t>(writtenK1 >= 0 ? writtenK1 : static_cast<int>(cliffVertexMap.size())));
    for (std::uint16_t v : cliffVertexMap)
        navPutU16(out, v);
    navPutU16(out, static_cast<std::uint16_t>(writtenK2 >= 0 ? writtenK2 : static_cast<int>(cliffTriMap.size())));
    for (std::uint16_t v : cliffTriMap)
        navPutU16(out, v);
    for (std::size_t s = 0; s < overlaps.size(); ++s)
    {
        // A set with too few indices for one triangle gets no overlap lists.
        if (s < indexCounts.size() && indexCounts[s] <= 2)
            continue;
        for (const auto& list : overlaps[s])
        {
            // Counts values, two for each overlapping triangle: three overlaps write 6.
            navPutU16(out, static_cast<std::uint16_t>(list.size()));
            for (std::uint16_t v : list)
                navPutU16(out, v);
        }
    }
    return out;
}

// Mirrors the layout of bytes() up to the overlap lists and must change with it. The 32 is the
// eight 4-byte materials, and each triangle takes 17 bytes: eight 16-bit values and a lane byte. A
// set with 6 indices thus adds 34.
std::size_t NavFile::sizeBeforeOverlaps() const
{
    std::size_t n = 4 + 2 * indexCounts.size() + 32 + 2 + 2 * cliffVertexMap.size() + 2 + 2 * cliffTriMap.size();
    for (std::uint16_t count : indexCounts)
        n += 17u * (count / 3u);
    return n;
}

NavMeshBuilder::NavMeshBuilder(const NavMeshDesc& desc) : m_desc(desc)
{
    derive();
}

// Each triangle's set must be below setCount and its corners must be valid vertex indices, as both
// are used unchecked. Grouping comes first because the later steps look triangles up through
// m_place and members.
void NavMeshBuilder::derive()
{
    const NavMeshDesc& d = m_desc;
    const std::size_t sets = static_cast<std::size_t>(d.setCount);
    const std::size_t count = d.triangles.size();
    m_indices.assign(sets, {});
    m_place.assign(count, {0xFFFF, 0xFFFF});
    std::vector<std::vector<std::size_t>> members(sets);
    for (std::size_t i = 0; i < count; ++i)
    {
        const NavTriangleDesc& t = d.triangles[i];
        auto& list = m_indices[t.set];
        // Taken before the corners are appended, so it points at the triangle's first index: the
        // third triangle of a set gets 6, and dividing by 3 gives its slot, 2.
        m_place[i] = {t.set, static_cast<std::uint16_t>(list.size())};
        list.insert(list.end(), t.v.begin(), t.v.end());
        members[t.set].push_back(i);
    }

    // Neighbours: the triangle on the other side of each directed edge,
    // water last, so that a road leads onto a bridge rather than under it.
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::vector<std::size_t>> byEdge;
    // Triangles wound the same way run along a shared edge in opposite directions, so a neighbour
    // is found under the reversed pair. They must share vertex indices; equal positions are not
    // enough.
    for (std::size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k)
            byEdge[{d.triangles[i].v[k], d.triangles[i].v[(k + 1) % 3]}].push_back(i);
    const auto isWater = [&](std::size_t i) {
        return d.triangles[i].set == d.materials[6] || d.triangles[i].set == d.materials[7];
    };
    std::vector<std::array<long, 3>> across(count, {-1, -1, -1});
    for (std::size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k)
        {
            auto it = byEdge.find({d.triangles[i].v[(k + 1) % 3], d.triangles[i].v[k]});
            if (it == byEdge.end())
                continue;
            long chosen = -1;
            // The first candidate stands unless it is water, the new one is not, and the triangle
            // itself is not water either. A water triangle therefore keeps its first candidate.
            for (std::size_t other : it->second)
                if (chosen < 0 || (isWater(static_cast<std::size_t>(chosen)) && !isWater(other) && !isWater(i)))
                    chosen = static_cast<long>(other);
            across[i][k] = chosen;
        }

    NavFile& f = m_file;
    f.setCount = d.setCount;
    for (int m = 0; m < 8; ++m)
        f.materials[m] = d.materials[m];
    f.indexCounts.assign(sets, 0);
    f.arrays.assign(sets, {});
    f.laneBytes.assign(sets, {});
    f.overlaps.assign(sets, {});
    for (std::size_t s = 0; s < sets; ++s)
    {
        const std::size_t n = members[s].size();
        // The count has 16 bits, which limits a set to 21845 triangles (65535 indices).
        f.indexCounts[s] = static_cast<std::uint16_t>(3 * n);
        // Array 6 keeps this zero; the others are filled below.
        for (auto& array : f.arrays[s])
            array.assign(n, 0);
        f.laneBytes[s].assign(n, 0);
        f.overlaps[s].assign(n, {});
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        const NavTriangleDesc& t = d.triangles[i];
        const std::size_t s = t.set, slot = m_place[i].second / 3u;
        for (int k = 0; k < 3; ++k)
        {
            const long o = across[i][k];
            // Arrays 0 to 2 hold the neighbour's position and 3 to 5 its set, one per edge. 0xFFFF
            // in both means that nothing lies across the edge.
            f.arrays[s][k][slot] = o < 0 ? 0xFFFF : m_place[static_cast<std::size_t>(o)].second;
            f.arrays[s][3 + k][slot] = o < 0 ? 0xFFFF : m_place[static_cast<std::size_t>(o)].first;
        }
        const NavPlan plan = navPlan(d, t);
        // A negative walkClass asks for a derived one: 1 for a triangle with almost no area from
        // above, otherwise 0.
        const int walkClass = t.walkClass >= 0 ? t.walkClass : (std::fabs(navArea2(plan)) < 1e-3f ? 1 : 0);
        f.arrays[s][7][slot] = static_cast<std::uint16_t>(walkClass & 3);

        // A given lane byte is written as it is and skips the derivation; the neighbours and walk
        // class are already stored.
        if (t.laneByte >= 0)
        {
            f.laneBytes[s][slot] = static_cast<std::uint8_t>(t.laneByte);
            continue;
        }
        // Lane byte: exits against the flow are forbidden, the exit into
        // the other half of a lane's cell passes through it.
        const float dl = std::sqrt(t.dirX * t.dirX + t.dirY * t.dirY);
        // A zero direction means no flow, which turns off the tests that depend on the triangle's
        // own direction.
        const float dx = dl > 0 ? t.dirX / dl : 0, dy = dl > 0 ? t.dirY / dl : 0;
        // Edges are numbered from 1 here, so that 0 can mean none.
        int forbidden[2] = {0, 0}, nForbidden = 0, passThrough = 0;
        for (int k = 0; k < 3; ++k)
        {
            float nx, ny;
            navEdgeNormal(plan, k, nx, ny);
            const long o = across[i][k];
            // The -0.1 leaves some slack, so that an edge running almost along the flow is not
            // taken for a wrong-way exit.
            bool wrongWay = dl > 0 && nx * dx + ny * dy < -0.1f;
            if (o >= 0)
            {
                const NavTriangleDesc& other = d.triangles[static_cast<std::size_t>(o)];
                const float ol = std::sqrt(other.dirX * other.dirX + other.dirY * other.dirY);
                if (ol > 0)
                {
                    const float ox = other.dirX / ol, oy = other.dirY / ol;
                    // The exit is also wrong when it runs against the neighbour's flow, or when
                    // the two flows oppose each other.
                    wrongWay = wrongWay || nx * ox + ny * oy < -0.1f || (dl > 0 && dx * ox + dy * oy < -0.1f);
                }
            }
            // The byte has room for two forbidden exits; a third is not recorded.
            if (wrongWay && nForbidden < 2)
                forbidden[nForbidden++] = k + 1;
            // Only an allowed exit with a neighbour and facing along the flow can pass through,
            // and the first one that qualifies is kept.
            if (wrongWay || o < 0 || dl == 0 || passThrough || !(nx * dx + ny * dy > 0))
                continue;
            const NavTriangleDesc& next = d.triangles[static_cast<std::size_t>(o)];
            if (next.set != t.set)
                continue;
            const NavPlan nextPlan = navPlan(d, next);
            // Finds the neighbour's edge that leads back here, then asks whether the edge after it
            // faces within 60 degrees of the flow (cosine above 0.5). The result depends on the
            // neighbour's corner order.
            for (int e = 0; e < 3; ++e)
                if (across[static_cast<std::size_t>(o)][e] == static_cast<long>(i))
                {
                    float ex, ey;
                    navEdgeNormal(nextPlan, (e + 1) % 3, ex, ey);
                    if (ex * dx + ey * dy > 0.5f)
                        passThrough = k + 1;
                }
        }
        const int lanes = std::min(t.lanes, 3);
        // Four fields of two bits, which is why lanes is capped at 3. Forbidden exits 1 and 3,
        // pass-through 2 and one lane give 1 + 12 + 32 + 64 = 109.
        f.laneBytes[s][slot] =
            static_cast<std::uint8_t>(forbidden[0] | (forbidden[1] << 2) | (passThrough << 4) | (lanes << 6));
    }

    // Cliff maps: for each vertex the cliff triangles touching it.
    const std::size_t cliff = static_cast<std::size_t>(d.materials[5]);
    f.cliffVertexMap.clear();
    f.cliffTriMap.clear();
    for (std::size_t v = 0; v < d.vertices.size(); ++v)
    {
        // Each vertex gets a start and a length into cliffTriMap. If vertex 0 touches two cliff
        // triangles and vertex 1 touches one, the pairs are (0, 2) and (2, 1).
        const auto start = static_cast<std::uint16_t>(f.cliffTriMap.size());
        // A cliff material outside the sets, negative ones included, leaves every vertex with a
        // length of 0, but the pairs are still written.
        if (cliff < sets)
            for (std::size_t i : members[cliff])
            {
                const auto& tv = d.triangles[i].v;
                if (tv[0] == v || tv[1] == v || tv[2] == v)
                    f.cliffTriMap.push_back(m_place[i].second);
            }
        f.cliffVertexMap.push_back(start);
        f.cliffVertexMap.push_back(static_cast<std::uint16_t>(f.cliffTriMap.size() - start));
    }

    // Overlaps: triangles over the same ground, found through a coarse grid.
    std::vector<NavPlan> plans(count);
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (std::size_t i = 0; i < count; ++i)
    {
        plans[i] = navPlan(d, d.triangles[i]);
        for (int k = 0; k < 3; ++k)
        {
            minX = std::min(minX, plans[i].x[k]);
            maxX = std::max(maxX, plans[i].x[k]);
            minY = std::min(minY, plans[i].y[k]);
            maxY = std::max(maxY, plans[i].y[k]);
        }
    }
    const int cells = 64;
    // The lower limit keeps the divisions below from dividing by zero when all vertices share an x
    // or a y.
    const float cw = std::max((maxX - minX) / cells, 1e-3f), ch = std::max((maxY - minY) / cells, 1e-3f);
    std::vector<std::vector<std::size_t>> grid(static_cast<std::size_t>(cells * cells));
    const auto cellRange = [&](const NavPlan& p, int& x0, int& x1, int& y0, int& y1) {
        const float lx = std::min({p.x[0], p.x[1], p.x[2]}), hx = std::max({p.x[0], p.x[1], p.x[2]});
        const float ly = std::min({p.y[0], p.y[1], p.y[2]}), hy = std::max({p.y[0], p.y[1], p.y[2]});
        // The clamp matters at the far border: the largest x falls on cell 64 and is moved back to
        // 63.
        x0 = std::clamp(static_cast<int>((lx - minX) / cw), 0, cells - 1);
        x1 = std::clamp(static_cast<int>((hx - minX) / cw), 0, cells - 1);
        y0 = std::clamp(static_cast<int>((ly - minY) / ch), 0, cells - 1);
        y1 = std::clamp(static_cast<int>((hy - minY) / ch), 0, cells - 1);
    };
    for (std::size_t i = 0; i < count; ++i)
    {
        // Upright triangles cover no ground, so they are neither entered in the grid nor given
        // overlaps of their own.
        if (std::fabs(navArea2(plans[i])) < 1e-3f)
            continue;
        int x0, x1, y0, y1;
        cellRange(plans[i], x0, x1, y0, y1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                grid[static_cast<std::size_t>(y * cells + x)].push_back(i);
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        if (std::fabs(navArea2(plans[i])) < 1e-3f)
            continue;
        int x0, x1, y0, y1;
        cellRange(plans[i], x0, x1, y0, y1);
        std::vector<std::size_t> found;
        // Two triangles can meet in several cells, so those already found are skipped before the
        // costlier overlap test.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (std::size_t o : grid[static_cast<std::size_t>(y * cells + x)])
                    if (o != i && std::find(found.begin(), found.end(), o) == found.end() &&
                        navOverlapXY(plans[i], plans[o]))
                        found.push_back(o);
        // Puts the list in the description's order, whatever order the cells were visited in.
        std::sort(found.begin(), found.end());
        auto& list = f.overlaps[d.triangles[i].set][m_place[i].second / 3u];
        for (std::size_t o : found)
        {
            list.push_back(m_place[o].first);
            list.push_back(m_place[o].second);
        }
    }
}

// Makes one geometry with a mesh buffer per set, all sharing one vertex source. Vertices keep
// their order, so the indices from derive() fit unchanged, and they stay relative to the origin,
// which becomes the node's position.
BcolDocument NavMeshBuilder::heightMapDocument() const
{
    const NavMeshDesc& d = m_desc;
    BcolGeometryDesc g;
    g.id = "ground";
    std::vector<float> positions;
    float box[6] = {0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < d.vertices.size(); ++i)
    {
        const float p[3] = {d.vertices[i].x, d.vertices[i].y, d.vertices[i].z};
        for (int a = 0; a < 3; ++a)
        {
            positions.push_back(p[a]);
            // The first vertex starts the box, so that the initial zeros do not stretch it; with
            // no vertices it stays all zero.
            box[a] = i == 0 ? p[a] : std::min(box[a], p[a]);
            box[3 + a] = i == 0 ? p[a] : std::max(box[3 + a], p[a]);
        }
    }
    g.sources.push_back({6, static_cast<std::int32_t>(positions.size()), bcolFloatBytes(positions)});
    for (int a = 0; a < 6; ++a)
        g.box[a] = box[a];
    for (const auto& indices : m_indices)
    {
        BcolMeshBufferDesc b;
        b.indices = indices;
        // An empty set has no smallest index to read, yet its buffer is still added, which keeps
        // buffer numbers equal to set numbers.
        if (!indices.empty())
        {
            b.minIndex = *std::min_element(indices.begin(), indices.end());
            b.maxIndex = *std::max_element(indices.begin(), indices.end());
        }
        // Each buffer gets the box of the whole ground, not of its own triangles.
        for (int a = 0; a < 6; ++a)
            b.box[a] = box[a];
        g.buffers.push_back(b);
    }
    BcolNodeDesc node;
    node.id = "ground-node";
    node.name = "ground";
    for (int a = 0; a < 3; ++a)
        node.position[a] = d.origin[a];
    // The references must match the ids given here: "#ground" the geometry, and "#city-ground" the
    // visual scene.
    node.instances.push_back(BcolInstanceDesc{3, "#ground", "", {}, 0, {}});
    BcolDocument doc;
    doc.geometries.push_back(g);
    doc.visualScenes.push_back({"city-ground", "Ground", {node}});
    doc.scene.push_back({6, "#city-ground"});
    return doc;
}

} // namespace content

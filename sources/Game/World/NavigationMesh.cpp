// The navigation tables read from "./nav_mesh_arrays.bin" beside the height
// map, and the walks and searches over them: triangle centres, random
// destinations, wandering waypoints and the A* search.
//
// The file is raw little-endian with no header; every count, index and
// length in it is checked against the bytes present and against the bound
// height map before anything is kept. A file that does not fit is refused
// and the height map let go, so that the ground answers as without one.
#include "World/PhysicAttributes.h"

#include "Core/Logs.h"
#include "World/HeightMapMesh.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ISceneNode.h"

#include <cmath>
#include <functional>
#include <queue>
#include <unordered_map>
#include <cstdio>
#include <cstdlib>
#include <string>

// These ids are set numbers, that is, indices of the height map's mesh buffers. The values here
// hold until LoadArraysFromMemory replaces them with the file's own, and reset() puts them back.
std::int32_t PhysicAttributes::MATERIAL_TYPE_ROAD = 0;
std::int32_t PhysicAttributes::MATERIAL_TYPE_SIDEWALK = 1;
std::int32_t PhysicAttributes::MATERIAL_TYPE_PARK = 2;
std::int32_t PhysicAttributes::MATERIAL_TYPE_BUILDING_BASE = 3;
std::int32_t PhysicAttributes::MATERIAL_TYPE_INTERSECTION = 4;
std::int32_t PhysicAttributes::MATERIAL_TYPE_CLIFF = 5;
std::int32_t PhysicAttributes::MATERIAL_TYPE_WATER = 6;
std::int32_t PhysicAttributes::MATERIAL_TYPE_DEATH_WATER = 7;
// Index counts per set, three to a triangle, not triangle counts. An empty vector is the sign that
// no tables are loaded.
std::vector<std::uint16_t> PhysicAttributes::s_neighborsCnt;
// Eight arrays per set with one word per triangle. Arrays 0 to 2 hold the first index of the
// neighbour across each edge and 3 to 5 that neighbour's set. Array 6 holds the search status.
// Array 7 holds the walk class in its two low bits and the walk stamp above them.
std::vector<std::array<std::vector<std::uint16_t>, 8>> PhysicAttributes::s_neighbors;
// One byte per triangle, in four fields of two bits from the lowest up: two edges forbidden to
// vehicles, the edge to pass through, and the lane count. Edges are counted from 1 and 0 means
// none. 0x52 forbids edge 1, passes through edge 0 and has one lane.
std::vector<std::vector<std::uint8_t>> PhysicAttributes::s_neighborsWrongWay;
// For each triangle a flat list of pairs, the set and then the first index of a triangle that
// overlaps it.
std::vector<std::vector<std::vector<std::uint16_t>>> PhysicAttributes::s_overlapping;
std::vector<std::uint16_t> PhysicAttributes::s_cliffVertexKeyMap;
std::vector<std::uint16_t> PhysicAttributes::s_cliffTriMap;
// Cost per set, the first vector for pedestrians and the second for vehicles. 999 marks ground
// that the walks and the search do not enter.
std::vector<float> PhysicAttributes::s_nodeCost[2];
// The base of the current search's marks. It rises by 3 per search, so that the marks s + 1 and s
// + 2 of one search do not match those of the next.
std::uint16_t PhysicAttributes::m_AStarStatusIncrement = 0;

using duz::core::vector3df;
using PA = PhysicAttributes;

namespace heightmap
{

// Gives the corners in world space by adding the node's position. Rotation and scale are not
// applied, so the height map must stand unrotated and unscaled.
bool triangle(duz::scene::ISceneNode* node, std::uint16_t set, std::uint16_t firstIndex, std::uint16_t vertices[3],
              vector3df corners[3])
{
    if (!meshTriangle(node, set, firstIndex, vertices, corners))
        return false;
    const vector3df offset = node->getAbsolutePosition();
    for (int k = 0; k < 3; ++k)
        corners[k] += offset;
    return true;
}

// Gives the corners in the mesh's own space and their vertex numbers. Returns false for a null
// node, one that is no mesh node, an unknown set or an index past the end; the outputs may be
// partly written by then, so they count only after true.
bool meshTriangle(duz::scene::ISceneNode* node, std::uint16_t set, std::uint16_t firstIndex,
                  std::uint16_t vertices[3], vector3df positions[3])
{
    auto* meshNode = dynamic_cast<duz::scene::IMeshSceneNode*>(node);
    duz::scene::IMesh* mesh = meshNode ? meshNode->getMesh() : nullptr;
    if (!mesh || set >= mesh->getMeshBufferCount())
        return false;
    duz::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(set);
    // Widened to 32 bits before the addition, so that an index close to 65535 is compared by its
    // true sum.
    if (!buffer || static_cast<std::uint32_t>(firstIndex) + 2 >= buffer->getIndexCount())
        return false;
    // Precondition: the buffer's indices are 16 bits wide. NearestStreetPoint, which also has to
    // read wider ones, walks the buffers itself.
    const auto* indices = static_cast<const std::uint16_t*>(buffer->getIndices());
    for (int k = 0; k < 3; ++k)
    {
        vertices[k] = indices[firstIndex + k];
        if (vertices[k] >= buffer->getVertexCount())
            return false;
        positions[k] = buffer->getPosition(vertices[k]);
    }
    return true;
}

vector3df faceNormal(const vector3df c[3])
{
    // Corners that run counterclockwise seen from above give a normal pointing up: (0,0), (1,0),
    // (0,1) gives +Z.
    vector3df n = (c[2] - c[1]).crossProduct(c[0] - c[1]);
    n.normalize();
    return n;
}

// The point must lie to the left of all three edges, or on them, so the corners have to run
// counterclockwise in XY; height is ignored. For (0,0), (10,0), (0,10) the point (2,3) gives 30,
// 50 and 20 and is inside, while (8,8) gives -60 at the second edge and is outside.
bool insideXY(const vector3df c[3], const vector3df& p)
{
    for (int k = 0; k < 3; ++k)
    {
        const vector3df& a = c[k];
        const vector3df& b = c[(k + 1) % 3];
        if ((b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X) < 0)
            return false;
    }
    return true;
}

bool tablesLoaded() { return !PA::s_neighborsCnt.empty(); }

bool navTriangle(std::uint16_t set, std::uint16_t firstIndex)
{
    // A triangle is named by its first index, so that index must be a multiple of 3 with two more
    // behind it. In a set of 9 indices, 0, 3 and 6 pass.
    return set < PA::s_neighborsCnt.size() && firstIndex % 3 == 0 &&
           static_cast<std::uint32_t>(firstIndex) + 2 < PA::s_neighborsCnt[set];
}

// Edge k runs from corner k to the next corner. The result is false for an edge with nothing
// behind it and for a triangle or edge out of range; callers must not use the two outputs then,
// since they may hold 0xFFFF or nothing at all.
bool neighbour(std::uint16_t set, std::uint16_t firstIndex, int edge, std::uint16_t& nTriangle, std::uint16_t& nSet)
{
    if (!navTriangle(set, firstIndex) || edge < 0 || edge > 2)
        return false;
    const auto& arrays = PA::s_neighbors[set];
    nTriangle = arrays[edge][firstIndex / 3];
    nSet = arrays[3 + edge][firstIndex / 3];
    // The loader let only real triangles or 0xFFFF through.
    return nTriangle != 0xFFFF && nSet != 0xFFFF;
}

bool walkable(std::uint16_t set, std::uint16_t firstIndex)
{
    // Without tables everything can be walked on. With them, an index that names no triangle
    // cannot.
    if (!navTriangle(set, firstIndex))
        return !tablesLoaded();
    const int walkClass = PA::s_neighbors[set][7][firstIndex / 3] & 3;
    // Classes 0 and 3 can be walked on, 1 and 2 cannot.
    return walkClass == 0 || walkClass == 3;
}

// Tells whether the current walk has already entered the triangle. The mask hides the walk class,
// which the stamp leaves alone because stamps are multiples of 4. After a load both stamp and
// words are 0, so nextStamp has to be called before the answer means anything.
bool stamped(std::uint16_t set, std::uint16_t firstIndex)
{
    return navTriangle(set, firstIndex) && (PA::s_neighbors[set][7][firstIndex / 3] & ~3u) == PA::s_currentUsed;
}

void stamp(std::uint16_t set, std::uint16_t firstIndex)
{
    if (!navTriangle(set, firstIndex))
        return;
    std::uint16_t& word = PA::s_neighbors[set][7][firstIndex / 3];
    // The two class bits are put back unchanged; losing them would alter where one can walk.
    word = static_cast<std::uint16_t>((word & 3u) | PA::s_currentUsed);
}

namespace
{
void clearStamps()
{
    for (auto& arrays : PA::s_neighbors)
        for (std::uint16_t& word : arrays[7])
            word = static_cast<std::uint16_t>(word & 3u);
}
} // namespace

void nextStamp()
{
    // Steps of 4 keep the two low bits free for the walk class. 65532 + 4 wraps to 0 in 16 bits.
    PA::s_currentUsed = static_cast<std::uint16_t>(PA::s_currentUsed + 4);
    // After 16,384 walks the stamps come round again; an old stamp equal to
    // the new one would keep a walk out of a triangle it never entered.
    if (PA::s_currentUsed == 0)
    {
        clearStamps();
        // 0 is skipped because it is what a cleared word holds: as a stamp it would make every
        // triangle look entered already.
        PA::s_currentUsed = 4;
    }
}

} // namespace heightmap

namespace
{

// Reads the file's little-endian fields, refusing to pass its end.
class NavReader
{
public:
    NavReader(const std::uint8_t* bytes, std::size_t size) : Bytes(bytes), Size(size) {}
    // At does not pass Size, because each read checks before it advances. So the subtraction
    // cannot wrap, and no sum of At and a large n is formed that could overflow.
    bool has(std::size_t n) const { return n <= Size - At; }
    bool u16(std::uint16_t& v)
    {
        if (!has(2))
            return false;
        // Put together byte by byte, so the result does not depend on the machine's byte order:
        // 0x34, 0x12 reads as 0x1234.
        v = static_cast<std::uint16_t>(Bytes[At] | (Bytes[At + 1] << 8));
        At += 2;
        return true;
    }
    bool i32(std::int32_t& v)
    {
        if (!has(4))
            return false;
        // The bytes are widened to unsigned first; shifting the top byte as an int could run into
        // the sign bit.
        const std::uint32_t u = static_cast<std::uint32_t>(Bytes[At]) | (static_cast<std::uint32_t>(Bytes[At + 1]) << 8) |
                                (static_cast<std::uint32_t>(Bytes[At + 2]) << 16) |
                                (static_cast<std::uint32_t>(Bytes[At + 3]) << 24);
        v = static_cast<std::int32_t>(u);
        At += 4;
        return true;
    }
    bool u16s(std::vector<std::uint16_t>& out, std::size_t n)
    {
        // Dividing what is left avoids the product n * 2. The check comes before the resize, so a
        // false count does not cause a large allocation, and it covers the whole array, which is
        // why the results of the single reads can be ignored.
        if (n > (Size - At) / 2)
            return false;
        out.resize(n);
        for (std::uint16_t& v : out)
            u16(v);
        return true;
    }
    bool u8s(std::vector<std::uint8_t>& out, std::size_t n)
    {
        if (!has(n))
            return false;
        out.assign(Bytes + At, Bytes + At + n);
        At += n;
        return true;
    }

private:
    const std::uint8_t* Bytes;
    std::size_t Size;
    std::size_t At = 0;
};

duz::scene::IMesh* navHeightMesh()
{
    auto* node = dynamic_cast<duz::scene::IMeshSceneNode*>(PA::s_heightmap);
    return node ? node->getMesh() : nullptr;
}

void navFreeTables()
{
    // The emptied counts also switch off heightmap::tablesLoaded and navTriangle. The material ids
    // and the two counters keep their values here.
    PA::s_neighborsCnt.clear();
    PA::s_neighbors.clear();
    PA::s_neighborsWrongWay.clear();
    PA::s_overlapping.clear();
    PA::s_cliffVertexKeyMap.clear();
    PA::s_cliffTriMap.clear();
    PA::s_nodeCost[0].clear();
    PA::s_nodeCost[1].clear();
}

// Undoes the whole binding in one place: tables freed, the reference to the height map given back
// and the pointer cleared. The result is always false, so a caller can refuse and return in a
// single statement.
bool navRefuse(const char* why)
{
    Logs::error((std::string("Navigation file refused: ") + why).c_str());
    navFreeTables();
    if (PA::s_heightmap)
        PA::s_heightmap->drop();
    PA::s_heightmap = nullptr;
    return false;
}

void navSetCosts()
{
    // Needs the material ids and the index counts already in place, and relies on the loader
    // having checked the ids against the set count, since they are used as indices below. Sets
    // named by no material keep 999. If two materials share a set, the later row of the table
    // wins.
    const std::size_t n = PA::s_neighborsCnt.size();
    PA::s_nodeCost[0].assign(n, 999.0f);
    PA::s_nodeCost[1].assign(n, 999.0f);
    const struct
    {
        std::int32_t set;
        float pedestrian, vehicle;
    } costs[] = {{PA::MATERIAL_TYPE_SIDEWALK, 1, 999},      {PA::MATERIAL_TYPE_ROAD, 999, 1},
                 {PA::MATERIAL_TYPE_PARK, 1, 999},          {PA::MATERIAL_TYPE_BUILDING_BASE, 999, 999},
                 {PA::MATERIAL_TYPE_INTERSECTION, 999, 1},  {PA::MATERIAL_TYPE_CLIFF, 999, 999},
                 {PA::MATERIAL_TYPE_WATER, 999, 999},       {PA::MATERIAL_TYPE_DEATH_WATER, 999, 999}};
    for (const auto& c : costs)
    {
        PA::s_nodeCost[0][static_cast<std::size_t>(c.set)] = c.pedestrian;
        PA::s_nodeCost[1][static_cast<std::size_t>(c.set)] = c.vehicle;
    }
}

float navCost(int mode, std::uint16_t set)
{
    // Mode 1 means vehicles and every other value pedestrians. An unknown set costs 999 and so
    // counts as closed.
    const std::vector<float>& costs = PA::s_nodeCost[mode == 1 ? 1 : 0];
    return set < costs.size() ? costs[set] : 999.0f;
}

// A (set, first index) pair that names a triangle of the tables.
bool navPairValid(std::uint16_t set, std::uint16_t index, std::size_t setCount,
                  const std::vector<std::uint16_t>& counts)
{
    // The same test as heightmap::navTriangle, but against the counts handed in, because the
    // loader checks its pairs before the tables are put in place.
    return set < setCount && index % 3 == 0 && static_cast<std::uint32_t>(index) + 2 < counts[set];
}

} // namespace

bool PhysicAttributes::LoadArrays(const char* path)
{
    // A null name or a file that does not open is refused like a damaged one, and the height map
    // goes with it.
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return navRefuse(path ? path : "(no name)");
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    std::size_t n;
    // No city's tables come near this; a larger file is not one of ours.
    const std::size_t limit = 64u << 20;
    // Stops at the end of the file or once the bytes kept have passed the limit of 64 MiB, so a
    // huge file is not read to its end.
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() <= limit)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    if (bytes.size() > limit)
        return navRefuse("larger than any navigation file");
    return LoadArraysFromMemory(bytes.data(), bytes.size());
}

// Everything is read into locals and checked first, and the static tables are filled after the
// last possible refusal. The old tables are freed at the start, so after a false return none are
// loaded, neither old nor new.
bool PhysicAttributes::LoadArraysFromMemory(const std::uint8_t* bytes, std::size_t size)
{
    navFreeTables();
    duz::scene::IMesh* mesh = navHeightMesh();
    if (!mesh)
        return navRefuse("no height map is bound");
    // A null pointer is given size 0, so the very first read fails in the ordinary way.
    NavReader in(bytes, bytes ? size : 0);
    std::int32_t setCount = 0;
    if (!in.i32(setCount))
        return navRefuse("no set count");
    // Sets and mesh buffers are numbered alike: the set s of a table is the buffer s of the mesh.
    if (setCount < 1 || static_cast<std::uint32_t>(setCount) != mesh->getMeshBufferCount())
        return navRefuse("the set count is not the height map's buffer count");
    const std::size_t sets = static_cast<std::size_t>(setCount);
    std::vector<std::uint16_t> counts;
    if (!in.u16s(counts, sets))
        return navRefuse("index counts cut short");
    for (std::size_t s = 0; s < sets; ++s)
    {
        duz::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(static_cast<duz::u32>(s));
        // Equal counts let one first index serve both the tables and the mesh. As the file's
        // counts have 16 bits, a buffer with more than 65535 indices is refused here as well.
        if (!buffer || buffer->getIndexCount() != counts[s])
            return navRefuse("an index count differs from its height-map buffer");
    }
    std::vector<std::array<std::vector<std::uint16_t>, 8>> neighbors(sets);
    // The eight arrays of one set follow each other before the next set begins. A set of 12
    // indices has 4 triangles and takes 8 arrays of 4 words, 64 bytes.
    for (std::size_t s = 0; s < sets; ++s)
        for (auto& array : neighbors[s])
            if (!in.u16s(array, counts[s] / 3u))
                return navRefuse("triangle arrays cut short");
    std::vector<std::vector<std::uint8_t>> lanes(sets);
    for (std::size_t s = 0; s < sets; ++s)
        if (!in.u8s(lanes[s], counts[s] / 3u))
            return navRefuse("lane bytes cut short");
    std::int32_t materials[8];
    for (std::int32_t& m : materials)
        if (!in.i32(m))
            return navRefuse("material ids cut short");
    // The ids go unchecked into the cost and neighbour tables later, so each must name an existing
    // set.
    for (std::int32_t m : materials)
        if (m < 0 || m >= setCount)
            return navRefuse("a material id names no set");
    std::uint16_t k1 = 0, k2 = 0;
    std::vector<std::uint16_t> vertexMap, triMap;
    // The order of the operands is the order in the file: each count has to be read before the
    // array it measures.
    if (!in.u16(k1) || !in.u16s(vertexMap, k1) || !in.u16(k2) || !in.u16s(triMap, k2))
        return navRefuse("cliff maps cut short");
    std::vector<std::vector<std::vector<std::uint16_t>>> overlaps(sets);
    for (std::size_t s = 0; s < sets; ++s)
    {
        overlaps[s].resize(counts[s] / 3u);
        if (counts[s] <= 2)
            continue;
        for (auto& list : overlaps[s])
        {
            std::uint16_t m = 0;
            std::vector<std::uint16_t> values;
            if (!in.u16(m) || !in.u16s(values, m))
                return navRefuse("overlap lists cut short");
            // An odd count's last value belongs to no pair.
            values.resize(m / 2u * 2u);
            list = std::move(values);
        }
    }

    // Every index the walks will follow must name a triangle.
    for (std::size_t s = 0; s < sets; ++s)
        for (std::size_t t = 0; t < counts[s] / 3u; ++t)
        {
            for (int k = 0; k < 3; ++k)
            {
                // 0xFFFF in either half means that nothing lies across this edge, and it passes.
                // heightmap::neighbour relies on this check and looks for nothing but 0xFFFF.
                const std::uint16_t tri = neighbors[s][k][t], set = neighbors[s][3 + k][t];
                if (tri != 0xFFFF && set != 0xFFFF && !navPairValid(set, tri, sets, counts))
                    return navRefuse("a neighbour names no triangle");
            }
            const auto& list = overlaps[s][t];
            for (std::size_t i = 0; i + 1 < list.size(); i += 2)
                if (!navPairValid(list[i], list[i + 1], sets, counts))
                    return navRefuse("an overlap names no triangle");
        }
    const std::uint16_t cliff = static_cast<std::uint16_t>(materials[5]);
    // The entries are first indices within the cliff set, which is why that one set is used for
    // all of them; 0xFFFF is allowed as an empty entry.
    for (std::uint16_t t : triMap)
        if (t != 0xFFFF && !navPairValid(cliff, t, sets, counts))
            return navRefuse("the cliff map names no cliff triangle");
    // The vertex map is read in pairs whose sum must stay within the triangle map. The addition is
    // done in 32 bits so that it cannot wrap and slip through.
    for (std::size_t v = 0; v + 1 < vertexMap.size(); v += 2)
        if (static_cast<std::uint32_t>(vertexMap[v]) + vertexMap[v + 1] > triMap.size())
            return navRefuse("a cliff vertex reaches past the cliff map");

    // No refusal comes after this point, so the ids and the tables change together or not at all.
    MATERIAL_TYPE_ROAD = materials[0];
    MATERIAL_TYPE_SIDEWALK = materials[1];
    MATERIAL_TYPE_PARK = materials[2];
    MATERIAL_TYPE_BUILDING_BASE = materials[3];
    MATERIAL_TYPE_INTERSECTION = materials[4];
    MATERIAL_TYPE_CLIFF = materials[5];
    MATERIAL_TYPE_WATER = materials[6];
    MATERIAL_TYPE_DEATH_WATER = materials[7];
    // The locals are moved from here on and hold nothing usable afterwards.
    s_neighborsCnt = std::move(counts);
    s_neighbors = std::move(neighbors);
    s_neighborsWrongWay = std::move(lanes);
    s_overlapping = std::move(overlaps);
    s_cliffVertexKeyMap = std::move(vertexMap);
    s_cliffTriMap = std::move(triMap);
    // Stamps and search marks start afresh: old ones could equal the
    // counters' next values.
    for (auto& arrays : s_neighbors)
    {
        // The file's word may carry bits above the walk class; they would be taken for stamps.
        for (std::uint16_t& word : arrays[7])
            word = static_cast<std::uint16_t>(word & 3u);
        for (std::uint16_t& status : arrays[6])
            status = 0;
    }
    s_currentUsed = 0;
    m_AStarStatusIncrement = 0;
    // Comes last because it reads the new material ids and the size of the new counts.
    navSetCosts();
    return true;
}

void PhysicAttributes::Clean()
{
    // Does nothing without a height map, which is why reset() frees the tables once more by
    // itself.
    if (!s_heightmap)
        return;
    navFreeTables();
    s_heightmap->drop();
    s_heightmap = nullptr;
}

void PhysicAttributes::reset()
{
    Clean();
    navFreeTables();
    CleanWorld();
    const std::int32_t start[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    std::int32_t* types[8] = {&MATERIAL_TYPE_ROAD,         &MATERIAL_TYPE_SIDEWALK, &MATERIAL_TYPE_PARK,
                              &MATERIAL_TYPE_BUILDING_BASE, &MATERIAL_TYPE_INTERSECTION, &MATERIAL_TYPE_CLIFF,
                              &MATERIAL_TYPE_WATER,         &MATERIAL_TYPE_DEATH_WATER};
    // The ids go back to their starting values because a loaded file may have renumbered them.
    for (int i = 0; i < 8; ++i)
        *types[i] = start[i];
    s_currentUsed = 0;
    m_AStarStatusIncrement = 0;
}

vector3df PhysicAttributes::GetTriCenter(std::uint16_t set, std::uint16_t firstIndex)
{
    std::uint16_t v[3];
    vector3df c[3];
    // The origin answers for a triangle that cannot be read. A null height map fails this test
    // too, so the pointer is not used below without one.
    if (!heightmap::meshTriangle(s_heightmap, set, firstIndex, v, c))
        return vector3df(0, 0, 0);
    return (c[0] + c[1] + c[2]) * 0.33333334f + s_heightmap->getAbsolutePosition();
}

namespace
{

bool navStreetSet(std::int32_t set)
{
    return set == PA::MATERIAL_TYPE_SIDEWALK || set == PA::MATERIAL_TYPE_ROAD || set == PA::MATERIAL_TYPE_INTERSECTION;
}

// A triangle over lower ground (a bridge's deck over the river): a street
// there is walked over, never where he is set down, who comes from the
// water or the ground under it.
bool navRaised(std::uint16_t set, std::uint16_t index)
{
    // Returns false without tables or for an index outside them, so such ground counts as not
    // raised.
    if (!heightmap::navTriangle(set, index) || set >= PA::s_overlapping.size() ||
        index / 3u >= PA::s_overlapping[set].size())
        return false;
    const std::vector<std::uint16_t>& pairs = PA::s_overlapping[set][index / 3u];
    // Ground stacked in layers is what overlaps; the water under a deck's
    // end may rise to the bank nearly to the deck's height.
    const float rise = 10.0f;
    const float z = PA::GetTriCenter(set, index).Z;
    // One overlapping triangle whose centre lies more than 10 lower is enough. For a deck at 60,
    // ground at 45 makes it raised, and water at 52 does not.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (heightmap::navTriangle(pairs[i], pairs[i + 1]) && PA::GetTriCenter(pairs[i], pairs[i + 1]).Z < z - rise)
            return true;
    return false;
}

// The walk to the street over the navigation tables: a search by distance
// from the triangle he stands on, the first sidewalk reached the answer
// (the first road or intersection reached when no sidewalk is); a deck is
// crossed, never the answer.
bool navWalkToStreet(std::uint16_t fromSet, std::uint16_t fromIndex, vector3df& point, std::uint16_t& set,
                  std::uint16_t& firstIndex)
{
    struct Node
    {
        float cost;
        std::uint16_t set, index;
        // Turned round by std::greater, this puts the cheapest node on top of the queue.
        bool operator>(const Node& o) const { return cost > o.cost; }
    };
    // Set and index share one 32-bit key, the set in the upper half, so that the same index in two
    // sets stays distinct.
    const auto key = [](std::uint16_t s, std::uint16_t i) { return (static_cast<std::uint32_t>(s) << 16) | i; };
    // Applied to neighbours, not to the start, so a walk may begin on such ground and leave it.
    const auto blocked = [](std::int32_t s) {
        return s == PA::MATERIAL_TYPE_CLIFF || s == PA::MATERIAL_TYPE_BUILDING_BASE ||
               s == PA::MATERIAL_TYPE_DEATH_WATER;
    };
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> open;
    std::unordered_map<std::uint32_t, float> best;
    open.push({0, fromSet, fromIndex});
    best[key(fromSet, fromIndex)] = 0;
    bool roadFound = false;
    std::uint16_t roadSet = 0, roadIndex = 0;
    // No city's ground comes near this many triangles; the search ends
    // rather than wander a lying table.
    const std::size_t limit = 200000;
    std::size_t visited = 0;
    while (!open.empty() && visited++ < limit)
    {
        const Node n = open.top();
        open.pop();
        const auto seen = best.find(key(n.set, n.index));
        // A node found again by a shorter way is pushed a second time rather than changed in the
        // queue. The older, dearer entry is dropped here when it comes up.
        if (seen != best.end() && seen->second < n.cost)
            continue;
        const bool raised = navStreetSet(n.set) && navRaised(n.set, n.index);
        // Nodes come off the queue in order of cost, so the first sidewalk that is not raised is
        // the nearest on foot, not merely as the crow flies.
        if (n.set == PA::MATERIAL_TYPE_SIDEWALK && !raised)
        {
            set = n.set;
            firstIndex = n.index;
            point = PA::GetTriCenter(n.set, n.index);
            return true;
        }
        // The first road is only remembered, since a sidewalk further on is still preferred. It
        // becomes the answer when the queue runs empty or the limit ends the search.
        if (!roadFound && navStreetSet(n.set) && !raised)
        {
            roadFound = true;
            roadSet = n.set;
            roadIndex = n.index;
        }
        const vector3df here = PA::GetTriCenter(n.set, n.index);
        const bool wet = n.set == PA::MATERIAL_TYPE_WATER;
        for (int edge = 0; edge < 3; ++edge)
        {
            std::uint16_t nTri = 0, nSet = 0;
            if (!heightmap::neighbour(n.set, n.index, edge, nTri, nSet) || blocked(nSet))
                continue;
            // Water is left but not entered: from land this edge is closed, while someone already
            // in the water may go on through it.
            if (nSet == PA::MATERIAL_TYPE_WATER && !wet)
                continue;
            const vector3df there = PA::GetTriCenter(nSet, nTri);
            // Out of the water onto whatever bank; on land no higher step
            // than a walker takes.
            if (!wet && std::fabs(there.Z - here.Z) > PA::StreetStepReach)
                continue;
            // The cost is the distance between centres in space, so slopes count with their full
            // length.
            const float cost = n.cost + (there - here).getLength();
            const auto known = best.find(key(nSet, nTri));
            if (known != best.end() && known->second <= cost)
                continue;
            best[key(nSet, nTri)] = cost;
            open.push({cost, nSet, nTri});
        }
    }
    // The three outputs have not been touched when nothing was found, and the caller can go on to
    // its other search.
    if (!roadFound)
        return false;
    set = roadSet;
    firstIndex = roadIndex;
    point = PA::GetTriCenter(roadSet, roadIndex);
    return true;
}

} // namespace

bool PhysicAttributes::NearestStreetPoint(const vector3df& at, vector3df& point, std::uint16_t& set,
                                          std::uint32_t& firstIndex, std::uint16_t fromSet, std::uint16_t fromIndex)
{
    auto* node = dynamic_cast<duz::scene::IMeshSceneNode*>(s_heightmap);
    duz::scene::IMesh* mesh = node ? node->getMesh() : nullptr;
    if (!mesh)
        return false;
    // The walk works with 16-bit indices while the answer has 32 bits, so its result passes
    // through a local first.
    std::uint16_t walked = 0;
    if (heightmap::navTriangle(fromSet, fromIndex) && navWalkToStreet(fromSet, fromIndex, point, set, walked))
    {
        firstIndex = walked;
        return true;
    }
    // No way walked (no tables, or he stands on no triangle of them): the
    // nearest centre at his level, a sidewalk before a road. The buffer is
    // read whole: a ground the tables do not describe may hold more
    // indices than 16 bits count.
    const std::int32_t sidewalk[1] = {MATERIAL_TYPE_SIDEWALK};
    const std::int32_t roads[2] = {MATERIAL_TYPE_ROAD, MATERIAL_TYPE_INTERSECTION};
    const std::int32_t* kinds[2] = {sidewalk, roads};
    const int counts[2] = {1, 2};
    const vector3df offset = s_heightmap->getAbsolutePosition();
    // Four sweeps in order of preference: sidewalks at his level, roads at his level, then
    // sidewalks and roads at any height. A road at his level thus wins over a nearer sidewalk
    // above or below him.
    for (int level = 0; level < 2; ++level)
        for (int pass = 0; pass < 2; ++pass)
        {
            bool found = false;
            float best = 0;
            for (int k = 0; k < counts[pass]; ++k)
            {
                const std::int32_t material = kinds[pass][k];
                // The ids may not fit this mesh when no tables were loaded, so each is checked
                // against the buffer count.
                if (material < 0 || static_cast<std::uint32_t>(material) >= mesh->getMeshBufferCount())
                    continue;
                const auto s = static_cast<std::uint16_t>(material);
                const duz::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(s);
                const std::uint32_t indices = buffer ? buffer->getIndexCount() : 0;
                const std::uint32_t vertexCount = buffer ? buffer->getVertexCount() : 0;
                const void* words = buffer ? buffer->getIndices() : nullptr;
                const bool wide = buffer && buffer->getIndexType() == duz::video::EIT_32BIT;
                for (std::uint32_t i = 0; words && i + 2 < indices; i += 3)
                {
                    vector3df c[3];
                    bool whole = true;
                    for (std::uint32_t k = 0; k < 3 && whole; ++k)
                    {
                        const std::uint32_t v = wide ? static_cast<const std::uint32_t*>(words)[i + k]
                                                     : static_cast<const std::uint16_t*>(words)[i + k];
                        // A triangle that names a vertex outside the buffer is passed over and the
                        // sweep goes on with the next.
                        whole = v < vertexCount;
                        if (whole)
                            c[k] = buffer->getPosition(v);
                    }
                    if (!whole)
                        continue;
                    const vector3df centre = (c[0] + c[1] + c[2]) * (1.0f / 3.0f) + offset;
                    const float dz = centre.Z - at.Z;
                    // First at his own level and on no deck (a bridge's
                    // deck above him or the street under a plateau he
                    // stands on are not his), then anywhere, by the
                    // distance in space.
                    if (level == 0 && (std::fabs(dz) > StreetLevelReach ||
                                       (i <= 0xFFFFu && navRaised(s, static_cast<std::uint16_t>(i)))))
                        continue;
                    const float dx = centre.X - at.X, dy = centre.Y - at.Y;
                    // At his own level the height was already tested, so the distance is measured
                    // flat. In the later sweeps the height counts too, or a street far above would
                    // look close.
                    const float d = dx * dx + dy * dy + (level == 0 ? 0.0f : dz * dz);
                    if (!found || d < best)
                    {
                        found = true;
                        best = d;
                        point = centre;
                        set = s;
                        firstIndex = i;
                    }
                }
            }
            if (found)
                return true;
        }
    return false;
}

// Looks for a centre whose distance from the given point lies within the two limits, beginning at
// a random triangle and going once round the set. The first that fits is returned, so the result
// varies with the start. When none fits, the one closest to the middle of the range is taken.
vector3df PhysicAttributes::GetRandomDestination(std::uint16_t set, std::uint16_t& triangle, const vector3df& from,
                                                 float minDistance, float maxDistance)
{
    // An empty (or unknown) set has no centre; asking rand() for a place in
    // it would divide by its size.
    if (set >= s_neighborsCnt.size() || s_neighborsCnt[set] < 3)
        return vector3df(0, 0, 0);
    // All distances are squared, and mid is the middle of the squares. Limits of 100 and 300 give
    // 10000, 90000 and 50000, which is a distance of about 224 and not 200.
    const float lo = minDistance * minDistance, hi = maxDistance * maxDistance, mid = (lo + hi) / 2;
    const int count = s_neighborsCnt[set] / 3;
    const int k = (std::rand() % s_neighborsCnt[set]) / 3;
    // A start at triangle 1 is moved to 0; the sweep still visits every triangle once.
    const int first = k < 2 ? 0 : k;
    float best = 1e9f;
    vector3df kept(0, 0, 0);
    for (int n = 0; n < count; ++n)
    {
        const int j = (first + n) % count;
        const vector3df c = GetTriCenter(set, static_cast<std::uint16_t>(3 * j));
        const float q = c.getDistanceFromSQ(from);
        if (lo <= q && q <= hi)
        {
            triangle = static_cast<std::uint16_t>(3 * j);
            return c;
        }
        // With both limits 0, as GetNextRandomPos passes them, mid is 0 and this picks the centre
        // nearest to the point. An error of 1e9 or more does not count; if no centre does better,
        // the origin is returned and triangle stays as it was.
        const float e = std::trunc(std::fabs(q - mid));
        if (e < best)
        {
            best = e;
            triangle = static_cast<std::uint16_t>(3 * j);
            kept = c;
        }
    }
    return kept;
}

// Takes one step of a random walk and returns a point on the edge by which the walk will leave its
// triangle. The state lives in the probe: the current triangle, the exit edge chosen last time and
// the lane. Without a valid probe, a triangle under it or tables, the given position comes back.
vector3df PhysicAttributes::GetNextRandomPos(int probeIndex, int mode, vector3df from)
{
    if (probeIndex < 0 || probeIndex >= m_probeCount)
        return from;
    PhysicInfo& probe = m_probes[probeIndex];
    if (probe.m_triIndex == 0xFFFF || !heightmap::tablesLoaded())
        return from;
    const std::uint16_t prev = probe.m_walkTri;
    // 0xFFFF as exit edge means that no walk is under way, and it starts at the triangle the probe
    // stands on. Otherwise the walk first crosses the edge chosen by the previous call.
    if (probe.m_exitEdge == 0xFFFF)
    {
        probe.m_walkTri = probe.m_triIndex;
        probe.m_walkSet = probe.m_triSet;
    }
    else
    {
        std::uint16_t nTri, nSet;
        // A walk whose exit has no triangle behind it stays where it is.
        if (heightmap::neighbour(probe.m_walkSet, probe.m_walkTri, probe.m_exitEdge, nTri, nSet))
        {
            probe.m_walkTri = nTri;
            probe.m_walkSet = nSet;
        }
    }
    if (!heightmap::navTriangle(probe.m_walkSet, probe.m_walkTri))
        return from;
    const std::uint8_t lane = s_neighborsWrongWay[probe.m_walkSet][probe.m_walkTri / 3];
    // These edges are counted from 1, with 0 for none, so they are compared with edge + 1 below.
    const int forbidden1 = lane & 3, forbidden2 = (lane >> 2) & 3, passThrough = (lane >> 4) & 3;

    int chosen = -1, lastUsable = -1;
    // The three edges are tried in turn from a random one, which gives a random choice without
    // trying any edge twice.
    const int r = std::rand() % 3;
    for (int n = 0; n < 3; ++n)
    {
        const int edge = (r + n) % 3;
        std::uint16_t nTri, nSet;
        if (!heightmap::neighbour(probe.m_walkSet, probe.m_walkTri, edge, nTri, nSet) || navCost(mode, nSet) == 999.0f)
            continue;
        // Noted before the two tests that follow, so that in a dead end the way back, or an edge
        // against the lane, is still available.
        lastUsable = edge;
        if (nTri == prev)
            continue;
        if (mode == 1 && (edge + 1 == forbidden1 || edge + 1 == forbidden2))
            continue;
        chosen = edge;
        break;
    }
    if (chosen < 0)
        chosen = lastUsable;
    if (chosen < 0 && mode == 0)
    {
        std::uint16_t tri = probe.m_walkTri;
        // A pedestrian with no open edge around him is sent to the nearest sidewalk centre, since
        // both limits are 0. tri keeps its old value if that search finds nothing.
        const vector3df c =
            GetRandomDestination(static_cast<std::uint16_t>(MATERIAL_TYPE_SIDEWALK), tri, from, 0, 0);
        probe.m_walkSet = static_cast<std::uint16_t>(MATERIAL_TYPE_SIDEWALK);
        probe.m_walkTri = tri;
        // Makes the next call begin a new walk from the triangle under the probe.
        probe.m_exitEdge = 0xFFFF;
        return c;
    }
    if (chosen < 0)
    {
        std::uint16_t nTri, nSet;
        // Edge 0 leads nowhere: the vehicle stays, and its walk starts over.
        if (!heightmap::neighbour(probe.m_walkSet, probe.m_walkTri, 0, nTri, nSet))
        {
            probe.m_exitEdge = 0xFFFF;
            return from;
        }
        // A vehicle with no edge open to it takes edge 0, although the ground behind it costs 999.
        chosen = 0;
    }
    // At a pass-through edge the walk enters the next triangle at once and gives no point for this
    // one. The exit there is the edge after the one it came in by.
    if (mode == 1 && chosen + 1 == passThrough)
    {
        std::uint16_t nTri, nSet;
        heightmap::neighbour(probe.m_walkSet, probe.m_walkTri, chosen, nTri, nSet);
        const std::uint16_t leftTri = probe.m_walkTri, leftSet = probe.m_walkSet;
        probe.m_walkTri = nTri;
        probe.m_walkSet = nSet;
        for (int k = 0; k < 3; ++k)
        {
            std::uint16_t backTri, backSet;
            // The entry edge is found by its link back to the triangle just left. Coming in by
            // edge 2 gives exit edge (2 + 1) % 3 = 0.
            if (heightmap::neighbour(nSet, nTri, k, backTri, backSet) && backTri == leftTri && backSet == leftSet)
            {
                probe.m_exitEdge = static_cast<std::uint16_t>((k + 1) % 3);
                break;
            }
        }
    }
    else
        probe.m_exitEdge = static_cast<std::uint16_t>(chosen);

    std::uint16_t v[3];
    vector3df c[3];
    if (probe.m_exitEdge > 2 || !heightmap::meshTriangle(s_heightmap, probe.m_walkSet, probe.m_walkTri, v, c))
        return GetTriCenter(probe.m_walkSet, probe.m_walkTri);
    std::uint16_t aTri, aSet;
    // Set when the coming exit leads from a road into an intersection. It is not cleared in this
    // method.
    if (probe.m_walkSet == MATERIAL_TYPE_ROAD &&
        heightmap::neighbour(probe.m_walkSet, probe.m_walkTri, probe.m_exitEdge, aTri, aSet) &&
        aSet == MATERIAL_TYPE_INTERSECTION)
        probe.m_enteredIntersection = true;
    const vector3df& q = c[probe.m_exitEdge];
    const vector3df& p = c[(probe.m_exitEdge + 1) % 3];
    // The top two bits give 0 to 3 lanes, and 0 is read as one lane so that the division below has
    // a divisor.
    int lanes = s_neighborsWrongWay[probe.m_walkSet][probe.m_walkTri / 3] >> 6;
    if (lanes == 0)
        lanes = 1;
    // The probe's lane is lowered for good: on a wider road later the vehicle stays in the lower
    // lane.
    if (lanes < probe.m_lane)
        probe.m_lane = static_cast<std::uint16_t>(lanes);
    // Lanes split the edge evenly and the point is the middle of the probe's lane. With two lanes,
    // lane 1 lies at 1/4 and lane 2 at 3/4 of the way from q to p; a single lane gives the
    // midpoint.
    return q + (p - q) * (static_cast<float>(2 * probe.m_lane - 1) / static_cast<float>(2 * lanes)) +
           s_heightmap->getAbsolutePosition();
}

// Scans the whole list and returns a copy of the cheapest node; the caller removes it by the index
// handed back. An empty or null list gives a default node and index 0.
AStarNode PhysicAttributes::FindLowerCostNode(duz::core::array<AStarNode>* open, int* index)
{
    if (!open || open->size() == 0)
    {
        if (index)
            *index = 0;
        return AStarNode();
    }
    int best = 0;
    long long m = 999999999;
    for (duz::u32 i = 0; i < open->size(); ++i)
        if ((*open)[i].f < static_cast<float>(m))
        {
            best = static_cast<int>(i);
            // The best cost is kept as a whole number, so nodes in the same unit count as equal
            // and the earlier one stays: after 12.7, a later 12.3 is not taken but 11.9 is.
            m = static_cast<long long>((*open)[i].f);
        }
    if (index)
        *index = best;
    return (*open)[best];
}

// A search from the probe's triangle to the one that holds the destination, leaving the result in
// m_path and m_pathLength. The status words mark a triangle as open with s + 1 and closed with s +
// 2; lower marks belong to earlier searches and read as unvisited, so nothing has to be cleared
// between searches.
void PhysicAttributes::ComputeShortestPath(int probeIndex, int mode, vector3df from, vector3df to, float)
{
    // The marks of old searches could equal this one's once the counter
    // comes round; they are cleared then.
    if (m_AStarStatusIncrement > 0xFFFF - 5)
    {
        for (auto& arrays : s_neighbors)
            for (std::uint16_t& status : arrays[6])
                status = 0;
        m_AStarStatusIncrement = 0;
    }
    // The check above keeps this at 65533 or less, so s + 2 is at most 65535 and still fits the
    // 16-bit word.
    m_AStarStatusIncrement = static_cast<std::uint16_t>(m_AStarStatusIncrement + 3);
    const std::uint16_t s = m_AStarStatusIncrement;
    if (probeIndex < 0 || probeIndex >= m_probeCount)
        return;
    // The returns before the search starts leave the previous path and goal in place.
    const PhysicInfo& probe = m_probes[probeIndex];
    if (probe.m_triIndex == 0xFFFF || !heightmap::navTriangle(probe.m_triSet, probe.m_triIndex))
        return;
    m_pathGoal = to;
    duz::core::array<AStarNode> open, closed;
    AStarNode start;
    start.triangle = probe.m_triIndex;
    start.set = probe.m_triSet;
    // Estimate and step costs both use squared distances, which favours many short steps over one
    // long one: two steps of 10 cost 200 and one of 20 costs 400.
    start.f = from.getDistanceFromSQ(to);
    open.push_back(start);
    int goal = -1;
    while (open.size() > 0)
    {
        int at = 0;
        const AStarNode current = FindLowerCostNode(&open, &at);
        // Closed before its neighbours are looked at, so a triangle is expanded once.
        s_neighbors[current.set][6][current.triangle / 3] = static_cast<std::uint16_t>(s + 2);
        closed.push_back(current);
        open.erase(static_cast<duz::u32>(at));
        // The goal is the triangle that holds the destination.
        std::uint16_t v[3];
        vector3df c[3];
        // The test is flat: on overlapping ground the first triangle taken up that holds the
        // destination in XY ends the search, whatever its height.
        if (heightmap::triangle(s_heightmap, current.set, current.triangle, v, c) && heightmap::insideXY(c, to))
        {
            goal = static_cast<int>(closed.size()) - 1;
            break;
        }
        const std::uint8_t lane = s_neighborsWrongWay[current.set][current.triangle / 3];
        const vector3df centre = GetTriCenter(current.set, current.triangle);
        for (int k = 0; k < 3; ++k)
        {
            std::uint16_t nTri, nSet;
            if (!heightmap::neighbour(current.set, current.triangle, k, nTri, nSet) || navCost(mode, nSet) == 999.0f)
                continue;
            // Vehicles obey the lane byte of the triangle they leave; pedestrians may cross every
            // edge whose far side is open to them.
            if (mode == 1 && (k + 1 == (lane & 3) || k + 1 == ((lane >> 2) & 3)))
                continue;
            std::uint16_t& status = s_neighbors[nSet][6][nTri / 3];
            if (status == s + 2)
                continue;
            const vector3df nCentre = GetTriCenter(nSet, nTri);
            const float g = current.g + centre.getDistanceFromSQ(nCentre) * navCost(mode, nSet);
            const float f = g + nCentre.getDistanceFromSQ(to);
            int found = -1;
            // The mark tells cheaply whether the triangle is in the open list, and the list is
            // scanned only when it is.
            if (status == s + 1)
                for (int i = static_cast<int>(open.size()) - 1; i >= 0 && found < 0; --i)
                    if (open[i].triangle == nTri && open[i].set == nSet)
                        found = i;
            if (found >= 0)
            {
                // A cheaper way to a triangle already waiting replaces its parent and costs in
                // place, so it is not listed twice.
                if (g < open[found].g)
                {
                    open[found].parentTriangle = current.triangle;
                    open[found].parentSet = current.set;
                    open[found].g = g;
                    open[found].f = f;
                }
                continue;
            }
            status = static_cast<std::uint16_t>(s + 1);
            AStarNode next;
            next.triangle = nTri;
            next.set = nSet;
            next.parentTriangle = current.triangle;
            next.parentSet = current.set;
            next.f = f;
            next.g = g;
            open.push_back(next);
        }
    }
    // Cleared even when no goal was reached, so a failed search leaves a path of length 0 and not
    // the old one.
    m_path.clear();
    m_pathLength = 0;
    for (int i = goal; i >= 0;)
    {
        const AStarNode node = closed[i];
        // The chain is followed from the goal back to the start, so each node goes in at the front
        // and the path ends up in walking order.
        m_path.insert(node, 0);
        ++m_pathLength;
        int parent = -1;
        // A parent was closed before its child, so it lies below i in the list. The start is at 0,
        // has nothing below it and ends the chain.
        for (int j = i - 1; j >= 0 && parent < 0; --j)
            if (closed[j].triangle == node.parentTriangle && closed[j].set == node.parentSet)
                parent = j;
        i = parent;
    }
}

// Turns a step of the path into a position: the last step is the exact destination, and every
// earlier one is the middle of the edge shared with the next triangle. The origin is returned for
// a step out of range or a pair without a shared edge.
vector3df PhysicAttributes::GetPathPos(int i) const
{
    const int n = m_pathLength;
    if (i == n - 1)
        return m_pathGoal;
    if (i < 0 || i >= n - 1 || static_cast<duz::u32>(i + 1) >= m_path.size())
        return vector3df(0, 0, 0);
    std::uint16_t va[3], vb[3];
    vector3df ca[3], cb[3];
    if (!heightmap::meshTriangle(s_heightmap, m_path[i].set, m_path[i].triangle, va, ca) ||
        !heightmap::meshTriangle(s_heightmap, m_path[i + 1].set, m_path[i + 1].triangle, vb, cb))
        return vector3df(0, 0, 0);
    vector3df shared[2];
    int found = 0;
    // The edge is found by comparing vertex numbers, and it takes two matches. The positions come
    // from the first triangle.
    for (int k = 0; k < 3 && found < 2; ++k)
        if (va[k] == vb[0] || va[k] == vb[1] || va[k] == vb[2])
            shared[found++] = ca[k];
    if (found < 2)
        return vector3df(0, 0, 0);
    vector3df mid = (shared[0] + shared[1]) * 0.5f + s_heightmap->getAbsolutePosition();
    // The point is lifted 3 above the edge. Shared corners at heights 0 and 4 give a middle of 2
    // and a result of 5, before the height map's own offset.
    mid.Z += 3;
    return mid;
}

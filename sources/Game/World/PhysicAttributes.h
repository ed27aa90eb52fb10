// What ties a world object to the physics plane and to the ground: its main
// body, its ground probes on the height map, its jump ramp, its last path.
// The class statics hold the one physics world of the loaded city, the
// height map and the navigation tables read beside it.
//
// Heights (world z) live outside the plane: a probe walks the height map's
// triangles from the one it stands on toward the queried point. Physics
// positions are world x, y divided by 100.
#pragma once

#include "World/PhysicInfo.h"
#include "core/array.h"
#include "core/plane3d.h"
#include "core/vector3d.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace duz
{
namespace scene
{
class ISceneNode;
class IMesh;
} // namespace scene
} // namespace duz

namespace phys
{
class Body;
class Shape;
class World;
} // namespace phys

class ContactFilter;
class ContactListener;

//! One node of the A* lists.
struct AStarNode
{
    std::uint16_t triangle = 0xFFFF;
    std::uint16_t set = 0xFFFF;
    std::uint16_t parentTriangle = 0xFFFF;
    std::uint16_t parentSet = 0xFFFF;
    //! Cost so far plus the estimate.
    float f = 0;
    //! Cost so far.
    float g = 0;
    std::int16_t unused0 = 0, unused1 = 0, unused2 = -1;
};

class PhysicAttributes
{
public:
    enum
    {
        PoolSlots = 50
    };
    //! No height: a failed query, or a probe without ground yet.
    static constexpr float NoHeight = 999999.0f;

    struct JumpCorner
    {
        float x = 0, y = 0, height = 0;
    };

    // ---- the world ----
    //! Makes the world, its listener and filter and the ground body, which
    //! it answers.
    static phys::Body* InitWorld();
    static void CleanWorld();
    static phys::World* s_world;
    static ContactListener* s_contactListener;
    static ContactFilter* s_contactFilter;
    static phys::Body* s_groundBody;
    //! 50 bytes, 1 where a slot is taken; made by the first constructor.
    static std::uint8_t* s_PoolID;

    //! A slot of the pool when one is free (else -1).
    PhysicAttributes(int probeCount, phys::Body* body);
    ~PhysicAttributes();
    PhysicAttributes(const PhysicAttributes&) = delete;
    PhysicAttributes& operator=(const PhysicAttributes&) = delete;

    //! Probe 0 on a known triangle of the height map.
    void Init(std::uint16_t triSet, std::uint16_t triIndex, const duz::core::vector3df& position);
    //! Probe i takes the source's triangle and last position.
    void SetPhysicInfo(const PhysicInfo& source, int i);
    //! Probe i; null outside the probes.
    const PhysicInfo* GetPhysicInfo(int i) const { return i >= 0 && i < m_probeCount ? &m_probes[i] : nullptr; }
    //! Every probe off the height map; its walls destroyed.
    void ResetPhysicInfo();
    //! Answers the previous flag.
    bool SetIsOnGround(int i, bool onGround);
    //! Rebuilds probe i's walls along the cliffs near its triangle.
    void UpdateEdgesCollisions(int i);
    //! Walls along the cliff triangles touching vertex v.
    void AddCollisionShapes(int i, std::uint16_t vertex);
    static duz::scene::ISceneNode* GetSceneNodeFromID(duz::scene::ISceneNode* root, int id);

    // ---- ground heights ----
    //! Binds the first COLLADA mesh node of the scene as the height map.
    static void CreateNeighborTris(duz::scene::ISceneNode* node, int depth);
    float GetHeight(const duz::core::vector3df& position, int probe, bool noSearch);
    float GetHeightFrom(int fromProbe, const duz::core::vector3df& position, int toProbe);
    //! The walk; NoHeight when it ends on no triangle holding the point.
    float GetHeight(int probe, const duz::core::vector3df& position, bool checkCrossing, bool noSearch);
    //! Full search of the scene below node for the triangle under p.
    static void SetHeightAttributes(duz::scene::ISceneNode* node, const duz::core::vector3df& p, PhysicInfo& probe);
    //! Search over the overlap list of the probe's triangle.
    float SetHeightAttributes(const duz::core::vector3df& p, PhysicInfo* probe);
    //! Fraction of a-b where it first meets rising ground near probe 0; 1
    //! when it meets none.
    float IntersectSegmentWithHeightMap(const duz::core::vector3df& a, const duz::core::vector3df& b,
                                        duz::core::vector3df& hit, duz::core::vector3df& normal);
    bool IntersectSegmentWithHeightMap(PhysicInfo& probe, const duz::core::plane3df& plane,
                                       const duz::core::vector3df& a, const duz::core::vector3df& b,
                                       duz::core::vector3df& hit, duz::core::vector3df& normal);
    //! Whether p1-p2 and q1-q2 meet in x and y.
    static bool SegmentsIntersect(const duz::core::vector3df& p1, const duz::core::vector3df& p2,
                                  const duz::core::vector3df& q1, const duz::core::vector3df& q2);
    void SetCurrentJumpShape(phys::Shape* ramp);
    bool IsPositionOnJump(const duz::core::vector3df& position) const;
    float GetJumpHeight(const duz::core::vector3df& position, int unused);

    static duz::scene::ISceneNode* s_heightmap;
    //! Stamp of the current walk.
    static std::uint16_t s_currentUsed;

    // ---- navigation ----
    //! Reads the navigation file; a file that does not match the height
    //! map is refused (logged) and the height map let go.
    static bool LoadArrays(const char* path);
    static bool LoadArraysFromMemory(const std::uint8_t* bytes, std::size_t size);
    static void Clean();
    //! Navigation data, height map and world released, counters and
    //! material sets back to their start (test fixtures).
    static void reset();
    static duz::core::vector3df GetTriCenter(std::uint16_t set, std::uint16_t firstIndex);
    //! The street nearest to at that a walker reaches from where he stands:
    //! the centre of a sidewalk triangle, or of a road or intersection one
    //! where none is reachable, with its set and first index; false without
    //! street ground. With the navigation tables and the triangle he stands
    //! on (fromSet, fromIndex; 0xFFFF for none) the way is walked over the
    //! triangles' neighbours: never through a cliff, a building's base or
    //! deadly water, never up or down a step higher than a kerb, and into
    //! water only from water (out of the river he fell into, not across
    //! another); a street over lower ground (a bridge's deck) is crossed,
    //! never the answer. Otherwise the nearest centre in x and y at his
    //! level (within StreetLevelReach of his height) and on no deck, else
    //! the nearest in space.
    static bool NearestStreetPoint(const duz::core::vector3df& at, duz::core::vector3df& point, std::uint16_t& set,
                                   std::uint32_t& firstIndex, std::uint16_t fromSet = 0xFFFF,
                                   std::uint16_t fromIndex = 0xFFFF);
    //! The highest rise between two neighbouring triangles' centres a walk
    //! to the street takes, in world units.
    static constexpr float StreetStepReach = 200.0f;
    //! How far above or below him a street found without the tables may lie.
    static constexpr float StreetLevelReach = 250.0f;
    static duz::core::vector3df GetRandomDestination(std::uint16_t set, std::uint16_t& triangle,
                                                     const duz::core::vector3df& from, float minDistance,
                                                     float maxDistance);
    duz::core::vector3df GetNextRandomPos(int probe, int mode, duz::core::vector3df from);
    void ComputeShortestPath(int probe, int mode, duz::core::vector3df from, duz::core::vector3df to, float unused);
    static AStarNode FindLowerCostNode(duz::core::array<AStarNode>* open, int* index);
    duz::core::vector3df GetPathPos(int i) const;

    static std::int32_t MATERIAL_TYPE_ROAD, MATERIAL_TYPE_SIDEWALK, MATERIAL_TYPE_PARK,
        MATERIAL_TYPE_BUILDING_BASE, MATERIAL_TYPE_INTERSECTION, MATERIAL_TYPE_CLIFF, MATERIAL_TYPE_WATER,
        MATERIAL_TYPE_DEATH_WATER;
    //! Index count of each set.
    static std::vector<std::uint16_t> s_neighborsCnt;
    //! Per set, eight arrays of one entry a triangle: neighbour triangles
    //! across edges 0-2, their sets, A* status, attribute word (bits 0-1
    //! walk class, 2-15 walk stamp).
    static std::vector<std::array<std::vector<std::uint16_t>, 8>> s_neighbors;
    //! Per set, each triangle's lane byte.
    static std::vector<std::vector<std::uint8_t>> s_neighborsWrongWay;
    //! Per set, each triangle's overlap pairs (set, first index).
    static std::vector<std::vector<std::vector<std::uint16_t>>> s_overlapping;
    //! Pairs (start, count) into the cliff triangle map, per vertex.
    static std::vector<std::uint16_t> s_cliffVertexKeyMap;
    static std::vector<std::uint16_t> s_cliffTriMap;
    //! Cost factor of each set, for pedestrians (0) and vehicles (1).
    static std::vector<float> s_nodeCost[2];
    static std::uint16_t m_AStarStatusIncrement;

    // ---- the object's own state ----
    //! Pool slot, -1 without one; its collision group is m_poolId + 1.
    std::int32_t m_poolId = -1;
    phys::Body* m_body = nullptr;
    PhysicInfo* m_probes = nullptr;
    std::int32_t m_probeCount = 0;
    duz::core::array<AStarNode> m_path;
    duz::core::vector3df m_pathGoal;
    std::int32_t m_pathLength = 0;
    JumpCorner m_jumpCorner[4];
    duz::core::vector3df m_jumpCentre;
    bool m_jumpActive = false;
    std::uint8_t m_jumpId = 0;
    //! Probes found on the ramp since probe 0 last asked for a height.
    std::int32_t m_probesOnJump = 0;

private:
    void destroyEdgeBodies(PhysicInfo& probe);
    bool edgeBodyAt(float x, float y) const;
    float walkOverlaps(int probe, const duz::core::vector3df& p, bool& taken);
};

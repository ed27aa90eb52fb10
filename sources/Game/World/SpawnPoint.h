// The city's ambient population: pedestrians, prisoners, moving traffic and
// parked cars appear at spawn points placed in the city's objects files,
// ahead of the camera, within per-kind limits and a global cap, cars only
// where their lane brings them toward the player; police take the place of
// civilians as the wanted level allows.
//
// Nothing is created while the game runs: every instance spawning may need
// is made once after the city has loaded into a pool of 256 slots;
// spawning takes one out and places it, despawning puts it back.
//
// A spawn point is not a world object. Every point loaded is owned here
// (and deleted by ClearAllSpawnInstances); the city's octree only holds
// them.
#pragma once

#include "core/list.h"
#include "core/quaternion.h"
#include "core/vector3d.h"

#include <cstdint>

namespace Structs
{
struct SpawnPoint;
}

class LevelObject;

class SpawnPoint
{
public:
    //! The words of a spawn-constraint record.
    enum
    {
        CST_KIND = 0,
        CST_MAXIMUM = 1,
        CST_RETRY_MIN = 2,
        CST_RETRY_MAX = 3,
        CST_AFTER_SPAWN_MIN = 4,
        CST_AFTER_SPAWN_MAX = 5,
        CST_INNER_MIN_DISTANCE_SQ = 6,
        CST_INNER_AHEAD = 7,
        CST_OUTER_MAX_DISTANCE_SQ = 8,
        CST_OUTER_AHEAD = 9,
        CST_WORDS = 10
    };
    //! Spawn kinds (the manager's counters).
    enum
    {
        KIND_CAR = 3,
        KIND_CIVILIAN = 5,
        KIND_PARKED_CAR = 11,
        KIND_PRISONER = 16
    };
    enum
    {
        POOL_SIZE = 256,
        //! Police metatypes: on foot in the city and in the jail, and the
        //! police car.
        POLICE_ON_FOOT = 48,
        POLICE_ON_FOOT_JAIL = 161,
        POLICE_CAR = 38,
        //! Instances made for each police metatype a point may spawn.
        POLICE_INSTANCES = 3
    };

    SpawnPoint() = default;
    virtual ~SpawnPoint() = default;
    SpawnPoint(const SpawnPoint&) = delete;
    SpawnPoint& operator=(const SpawnPoint&) = delete;

    //! Reads the record: place, triangle, metatype, (the first point of a
    //! metatype) its list and constraints; arms the countdown and appends
    //! the point to s_spawnPoints.
    void Load(const Structs::SpawnPoint& record);
    //! One tick of a point the octree walk reached this frame.
    void Update(int ms);
    bool canSpawn() const;
    //! The ambient spawn: a metatype drawn from the point's list (police in
    //! place of it as the wanted level allows) taken from the pool and
    //! placed here. The object, or null when nothing spawned.
    LevelObject* spawn();
    //! An instance of metatype m from the pool, placed where the player
    //! stands; null when none is free.
    static LevelObject* spawn(int m);

    //! The spawn centres ahead of the camera, each frame.
    static void UpdateSpawnCenters();
    //! The same for a view from eye toward target.
    static void UpdateSpawnCenters(const duz::core::vector3df& eye, const duz::core::vector3df& target);
    //! Fills the pool for the points loaded (after the city has loaded).
    static void CreateAllSpawnInstances();
    //! Deletes the pooled instances, the per-metatype tables and every
    //! point loaded (the city unloads).
    static void ClearAllSpawnInstances();
    //! A despawned character or vehicle back into the pool (deleted when
    //! the pool is full).
    static void releaseSpawnObject(LevelObject* object);
    //! Takes the first pooled instance of metatype m and adds it to its
    //! record's list; null when none.
    static LevelObject* getSpawnObject(int m);

    bool hasCloseNeighbors() const;
    const duz::core::vector3df& GetInnerSpawnCenter() const;
    const duz::core::vector3df& GetOutterSpawnCenter() const;
    //! The countdown := a random delay in [min, max) (min when they agree).
    void resetSpawnTime(int min, int max);
    static void add(SpawnPoint* point);

    const duz::core::vector3df& getPosition() const { return m_position; }
    const duz::core::quaternion& getRotation() const { return m_rotation; }
    std::uint16_t getTriangleSet() const { return m_triangleSet; }
    std::uint16_t getTriangleIndex() const { return m_triangleIndex; }
    int getCountdown() const { return m_countdown; }
    int getSpawnMetatype() const { return m_spawnMetatype; }
    //! The constraint record of the point's metatype.
    const std::int32_t* getConstraints() const;
    //! Whether the point's navigation triangle exists.
    bool isOnNavigation() const;

    // ---- class state ----
    static duz::core::vector3df s_innerCenterCiv, s_outterCenterCiv, s_innerCenterCar, s_outterCenterCar,
        s_innerCenterParkedCar, s_outterCenterParkedCar;
    static duz::core::list<SpawnPoint*> s_spawnPoints;
    static LevelObject* s_spawnPool[POOL_SIZE];
    static std::uint8_t s_spawnedCops;
    //! Per spawn-point metatype (null until the first point loads).
    static std::uint8_t* s_metatypesCount;
    static std::uint8_t** s_spawnMetatypes;
    static const std::int32_t** s_metatypesSpawnCst;
    static const std::int32_t s_civSpawnCst[CST_WORDS];
    static const std::int32_t s_carSpawnCst[CST_WORDS];
    static const std::int32_t s_parkedCarSpawnCst[CST_WORDS];
    static const std::int32_t s_prisonerSpawnCst[CST_WORDS];

    static bool isPoliceMetatype(int m) { return m == POLICE_CAR || m == POLICE_ON_FOOT || m == POLICE_ON_FOOT_JAIL; }
    //! A random delay in [min, max): min + rand() mod (max - min), min when
    //! they agree.
    static int randomDelay(int min, int max);

private:
    //! Takes an instance out of the pool and places it (steps shared by
    //! both spawns); null when none is free.
    static LevelObject* place(int m, int kind, const duz::core::vector3df& position,
                              const duz::core::quaternion& rotation, std::uint16_t triangleSet,
                              std::uint16_t triangleIndex);
    //! The lane rule of a car point.
    bool laneComesToward() const;

    //! Every point loaded, owned here until ClearAllSpawnInstances.
    static duz::core::list<SpawnPoint*> s_loadedPoints;

    duz::core::vector3df m_position;
    duz::core::quaternion m_rotation;
    std::uint16_t m_triangleSet = 0;
    std::uint16_t m_triangleIndex = 0;
    std::int16_t m_countdown = 0;
    std::uint8_t m_spawnMetatype = 0;
};

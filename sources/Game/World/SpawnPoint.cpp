/*
 * Fills the streets around the player from a fixed pool of objects. Load reads the points and the
 * per-metatype tables, and CreateAllSpawnInstances then builds the objects those tables call for.
 * In play UpdateSpawnCenters moves the centres ahead of the camera, and each point's Update waits
 * out its countdown, asks canSpawn and calls spawn, which takes an object from the pool.
 * releaseSpawnObject puts it back and undoes the counts made by place. ClearAllSpawnInstances
 * frees pool, tables and points, and the next Load starts afresh.
 */
#include "World/SpawnPoint.h"

#include "Core/Logs.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CameraManager.h"
#include "World/GameObjectManager.h"
#include "World/HeightMapMesh.h"
#include "World/LevelObject.h"
#include "World/NPC.h"
#include "World/ObjectRecords.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include "os/os.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneNode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using duz::core::quaternion;
using duz::core::vector3df;

vector3df SpawnPoint::s_innerCenterCiv, SpawnPoint::s_outterCenterCiv, SpawnPoint::s_innerCenterCar,
    SpawnPoint::s_outterCenterCar, SpawnPoint::s_innerCenterParkedCar, SpawnPoint::s_outterCenterParkedCar;
// Points waiting for CreateAllSpawnInstances, which empties this list. It owns nothing.
duz::core::list<SpawnPoint*> SpawnPoint::s_spawnPoints;
// The points that Load has read. ClearAllSpawnInstances deletes them, so a point that is loaded
// must have been made with new.
duz::core::list<SpawnPoint*> SpawnPoint::s_loadedPoints;
// An empty slot means that its object is out in the world or that none was made.
LevelObject* SpawnPoint::s_spawnPool[SpawnPoint::POOL_SIZE] = {};
std::uint8_t SpawnPoint::s_spawnedCops = 0;
// These three tables are indexed by a point's own metatype. A count of 0 marks an entry that has
// no list yet, and the constraint entries point to the constant rows below, which are not freed.
std::uint8_t* SpawnPoint::s_metatypesCount = nullptr;
std::uint8_t** SpawnPoint::s_spawnMetatypes = nullptr;
const std::int32_t** SpawnPoint::s_metatypesSpawnCst = nullptr;

// The rows are read through the CST_ indices, so all four must keep the same order. Delays must
// stay below 32768 to fit the 16-bit countdown.
const std::int32_t SpawnPoint::s_civSpawnCst[CST_WORDS] = {5, 3, 1000, 2000, 5000, 8000, 4000000, 1000, 9000000, 1700};
const std::int32_t SpawnPoint::s_carSpawnCst[CST_WORDS] = {3, 3, 500, 1000, 2000, 4000, 6250000, 3039, 32397042, 3900};
const std::int32_t SpawnPoint::s_parkedCarSpawnCst[CST_WORDS] = {11,   2,       500,  1000,     2000,
                                                                   4000, 6250000, 1500, 10240000, 3000};
const std::int32_t SpawnPoint::s_prisonerSpawnCst[CST_WORDS] = {16,   5,       1000, 2000,    5000,
                                                                  8000, 4000000, 1000, 9000000, 1700};

namespace
{

enum
{
    //! The per-metatype tables' length.
    SpawnMetatypeSlots = 256,
    //! Objects of the global cap's kinds that may be enabled, before the
    //! next spawn is refused.
    SpawnGlobalCap = 5,
    //! Points this far (or farther) above or below the inner centre never
    //! spawn.
    SpawnHeightBand = 300,
    //! Cars keep this squared ground distance from other objects.
    SpawnNeighbourDistanceSq = 1000000,
    //! Objects of this kind do not crowd a car point.
    SpawnCheckpointKind = 6
};

//! The view moves this much farther ahead for cars while the player drives
//! fast (km/h).
const float kFastSpeed = 100.0f;
const float kFastExtra = 1000.0f;
//! Speed of a lane without a lane count (and the step per lane).
const float kLaneSpeed = 20.0f;

PlayerTest* spawnPlayer() { return static_cast<PlayerTest*>(PlayerTest::GetPlayer()); }

//! The player's vehicle, or the player on foot; null without a player.
LevelObject* playerOrCar()
{
    PlayerTest* player = spawnPlayer();
    if (!player)
        return nullptr;
    if (Vehicle* vehicle = player->getVehicle())
        return vehicle;
    return player;
}

// Without a manager each kind counts 0, so the limits in canSpawn refuse nothing.
int counterOf(int kind) { return GameObjectManager::s_gom ? GameObjectManager::s_gom->GetGameObjectCountOfType(kind) : 0; }

} // namespace

// ---- loading ----

void SpawnPoint::Load(const Structs::SpawnPoint& record)
{
    m_position = vector3df(static_cast<float>(record.position.x), static_cast<float>(record.position.y),
                           static_cast<float>(record.position.z));
    // The record holds degrees: 90 becomes about 1.5708.
    const float toRadians = 0.017453292f;
    m_rotation = quaternion(static_cast<float>(record.rotation.x) * toRadians,
                            static_cast<float>(record.rotation.y) * toRadians,
                            static_cast<float>(record.rotation.z) * toRadians);
    m_triangleSet = static_cast<std::uint16_t>(record.triangleSet);
    m_triangleIndex = static_cast<std::uint16_t>(record.triangleIndex);
    if (!s_metatypesCount)
    {
        // The parentheses zero the tables, and the tests for a 0 count and a null entry depend on
        // that.
        s_metatypesCount = new std::uint8_t[SpawnMetatypeSlots]();
        s_spawnMetatypes = new std::uint8_t*[SpawnMetatypeSlots]();
        s_metatypesSpawnCst = new const std::int32_t*[SpawnMetatypeSlots]();
    }
    int metatype = GameObjectManager::s_gom ? GameObjectManager::s_gom->GetMetatypeFromName(record.name.get()) : -1;
    // An unknown name becomes 255, so the points with unknown names share that entry.
    m_spawnMetatype = static_cast<std::uint8_t>(metatype < 0 ? 255 : metatype);
    const int m = m_spawnMetatype;
    // Later points of the metatype keep what the first one set. If the first list was empty the
    // count is still 0, and the next point sets the entry again.
    if (s_metatypesCount[m] == 0)
    {
        // The first point of a metatype gives its list and constraints; a
        // list longer than a byte counts is cut there.
        const std::size_t n = record.metatypes.size() < 255 ? record.metatypes.size() : 255;
        s_metatypesCount[m] = static_cast<std::uint8_t>(n);
        delete[] s_spawnMetatypes[m];
        s_spawnMetatypes[m] = nullptr;
        if (n)
        {
            s_spawnMetatypes[m] = new std::uint8_t[n];
            std::memcpy(s_spawnMetatypes[m], record.metatypes.data(), n);
        }
        switch (record.spawnKind)
        {
        case KIND_PARKED_CAR:
            s_metatypesSpawnCst[m] = s_parkedCarSpawnCst;
            break;
        case KIND_PRISONER:
            s_metatypesSpawnCst[m] = s_prisonerSpawnCst;
            break;
        case KIND_CAR:
            s_metatypesSpawnCst[m] = s_carSpawnCst;
            break;
        default:
            s_metatypesSpawnCst[m] = s_civSpawnCst;
            break;
        }
    }
    const std::int32_t* cst = getConstraints();
    // A random first delay spreads the points out, so that those loaded together do not all check
    // on the same tick.
    m_countdown = static_cast<std::int16_t>(randomDelay(cst[CST_RETRY_MIN], cst[CST_RETRY_MAX]));
    add(this);
    s_loadedPoints.push_back(this);
}

// A point passed only to this method is counted for the pool but not deleted by
// ClearAllSpawnInstances; Load enters its point in both lists.
void SpawnPoint::add(SpawnPoint* point) { s_spawnPoints.push_back(point); }

const std::int32_t* SpawnPoint::getConstraints() const
{
    const std::int32_t* cst = s_metatypesSpawnCst ? s_metatypesSpawnCst[m_spawnMetatype] : nullptr;
    // A metatype without an entry, or a call made after the tables are gone, gets the civilian
    // row, so callers need no null test.
    return cst ? cst : s_civSpawnCst;
}

int SpawnPoint::randomDelay(int min, int max)
{
    // The tables never give equal bounds; a modulo by 0 must not happen.
    if (max <= min)
        return min;
    // The upper bound is not reached: bounds 1000 and 2000 with a random 12345 give 1000 + 345 =
    // 1345.
    return min + duz::os::Randomizer::rand() % (max - min);
}

void SpawnPoint::resetSpawnTime(int min, int max) { m_countdown = static_cast<std::int16_t>(randomDelay(min, max)); }

// ---- centres ----

void SpawnPoint::UpdateSpawnCenters()
{
    CameraManager* manager = CameraManager::s_cm;
    // Without a camera manager the previous centres stay in force.
    if (!manager)
        return;
    if (duz::scene::ICameraSceneNode* camera = manager->getCamera())
        UpdateSpawnCenters(camera->getAbsolutePosition(), camera->getTarget());
    else
        UpdateSpawnCenters(manager->getPosition(), manager->getLookAt());
}

// Each centre lies a fixed distance along the view direction. Looking along (0.8, 0, -0.6), a
// centre 1000 ahead is 800 away on the ground before its height is replaced. In a vehicle at speed
// 100 or more the car centres move out by another 1000; the civilian ones do not.
void SpawnPoint::UpdateSpawnCenters(const vector3df& eye, const vector3df& target)
{
    vector3df d = target - eye;
    d.normalize();
    PlayerTest* player = spawnPlayer();
    Vehicle* vehicle = player ? player->getVehicle() : nullptr;
    const float extra = vehicle && vehicle->GetSpeed() >= kFastSpeed ? kFastExtra : 0.0f;
    s_innerCenterCiv = eye + d * static_cast<float>(s_civSpawnCst[CST_INNER_AHEAD]);
    s_outterCenterCiv = eye + d * static_cast<float>(s_civSpawnCst[CST_OUTER_AHEAD]);
    s_innerCenterParkedCar = eye + d * (static_cast<float>(s_parkedCarSpawnCst[CST_INNER_AHEAD]) + extra);
    s_outterCenterParkedCar = eye + d * (static_cast<float>(s_parkedCarSpawnCst[CST_OUTER_AHEAD]) + extra);
    s_innerCenterCar = eye + d * (static_cast<float>(s_carSpawnCst[CST_INNER_AHEAD]) + extra);
    s_outterCenterCar = eye + d * (static_cast<float>(s_carSpawnCst[CST_OUTER_AHEAD]) + extra);
    LevelObject* who = vehicle ? static_cast<LevelObject*>(vehicle) : player;
    if (!who)
        return;
    // The centres take the height of the player or his vehicle. Otherwise a camera looking down
    // would sink them, and the height test in canSpawn would refuse points on level ground.
    const float z = who->GetPosition().Z;
    for (vector3df* c : {&s_innerCenterCiv, &s_outterCenterCiv, &s_innerCenterCar, &s_outterCenterCar,
                         &s_innerCenterParkedCar, &s_outterCenterParkedCar})
        c->Z = z;
}

// Prisoners have no centre of their own and share the civilian one.
const vector3df& SpawnPoint::GetInnerSpawnCenter() const
{
    const int kind = getConstraints()[CST_KIND];
    return kind == KIND_CAR ? s_innerCenterCar : kind == KIND_PARKED_CAR ? s_innerCenterParkedCar : s_innerCenterCiv;
}

const vector3df& SpawnPoint::GetOutterSpawnCenter() const
{
    const int kind = getConstraints()[CST_KIND];
    return kind == KIND_CAR ? s_outterCenterCar : kind == KIND_PARKED_CAR ? s_outterCenterParkedCar : s_outterCenterCiv;
}

// ---- the decision ----

bool SpawnPoint::isOnNavigation() const
{
    std::uint16_t vertices[3];
    vector3df corners[3];
    // Only the result matters here; the vertices and corners are thrown away.
    return heightmap::triangle(PhysicAttributes::s_heightmap, m_triangleSet, m_triangleIndex, vertices, corners);
}

// Height is ignored, so an object on a bridge above also crowds the point. The limit is 1000
// units, and an object at exactly that distance does not count.
bool SpawnPoint::hasCloseNeighbors() const
{
    GameObjectManager* gom = GameObjectManager::s_gom;
    if (!gom)
        return false;
    for (LevelObject* o = gom->GetFirst(0); o; o = o->getNext())
    {
        if (!o->isEnabled() || o->getKind() == SpawnCheckpointKind)
            continue;
        const vector3df p = o->GetPosition();
        const float dx = p.X - m_position.X, dy = p.Y - m_position.Y;
        if (dx * dx + dy * dy < static_cast<float>(SpawnNeighbourDistanceSq))
            return true;
    }
    return false;
}

// Compares the lane's velocity with the player's, so that a car appears only where the gap will
// not grow. Take a point straight ahead and a lane going the player's way at 20: a player at 50
// closes in, the product is negative and the answer is true; at 10 the car would pull away and the
// answer is false.
bool SpawnPoint::laneComesToward() const
{
    float w = kLaneSpeed;
    const auto& lanes = PhysicAttributes::s_neighborsWrongWay;
    // The index counts triangle corners, so three of them share one entry: index 10 belongs to
    // triangle 3.
    const std::size_t tri = m_triangleIndex / 3u;
    if (m_triangleSet < lanes.size() && tri < lanes[m_triangleSet].size())
    {
        // The bits above the lowest six give a lane count, and 2 means a speed of 40. A count of 0
        // keeps the default of 20.
        const int bits = lanes[m_triangleSet][tri] >> 6;
        if (bits)
            w = kLaneSpeed * static_cast<float>(bits);
    }
    const LevelObject* t = playerOrCar();
    if (!t)
        return true;
    vector3df f(0, -1, 0);
    f = m_rotation * f;
    f.normalize();
    vector3df g = t->GetFront();
    g.normalize();
    const float s = t->GetSpeed();
    const vector3df v = f * w - g * s;
    return v.dotProduct(m_position - t->GetPosition()) <= 0;
}

// The counters are asked first and the walk over all objects comes near the end, so most refusals
// cost little. Civilians and prisoners skip the neighbour and lane tests, and parked cars skip the
// lane test.
bool SpawnPoint::canSpawn() const
{
    const std::int32_t* cst = getConstraints();
    const int kind = cst[CST_KIND];
    if (counterOf(kind) >= cst[CST_MAXIMUM])
        return false;
    // The sum has to exceed the cap: with 5 objects counted another may come, with 6 none.
    if (counterOf(KIND_PARKED_CAR) + counterOf(KIND_CAR) + counterOf(KIND_CIVILIAN) + counterOf(KIND_PRISONER) >
        SpawnGlobalCap)
        return false;
    // A point whose navigation triangle does not exist has no ground to
    // put anything on.
    if (!isOnNavigation())
        return false;
    const vector3df& inner = GetInnerSpawnCenter();
    // The difference is cut to a whole number first, so 299.9 passes and 300 does not.
    if (std::abs(static_cast<int>(inner.Z - m_position.Z)) >= SpawnHeightBand)
        return false;
    // The point must be outside the inner circle and inside the outer one, so things appear
    // neither too near nor too far off. The limits are squared: one of 4000000 would mean 2000
    // units.
    if (m_position.getDistanceFromSQ(inner) < static_cast<float>(cst[CST_INNER_MIN_DISTANCE_SQ]) ||
        m_position.getDistanceFromSQ(GetOutterSpawnCenter()) > static_cast<float>(cst[CST_OUTER_MAX_DISTANCE_SQ]))
        return false;
    if (kind == KIND_CIVILIAN || kind == KIND_PRISONER)
        return true;
    if (hasCloseNeighbors())
        return false;
    if (kind == KIND_PARKED_CAR)
        return true;
    return laneComesToward();
}

// ---- spawning ----

LevelObject* SpawnPoint::place(int m, int kind, const vector3df& position, const quaternion& rotation,
                               std::uint16_t triangleSet, std::uint16_t triangleIndex)
{
    // The object is taken before anything is counted, so an exhausted pool leaves the counters as
    // they were.
    LevelObject* object = getSpawnObject(m);
    if (!object)
        return nullptr;
    if (isPoliceMetatype(m))
        ++s_spawnedCops;
    if (GameObjectManager::s_gom)
        GameObjectManager::s_gom->AddGameObjectOfType(kind);
    // The kind is stored on the object because releaseSpawnObject has to lower the same counter
    // that was raised here.
    object->setSpawnType(kind);
    object->OnSpawn();
    object->SetRotation(rotation);
    vector3df at = position;
    object->SetPosition(at);
    if (PhysicAttributes* physics = object->getPhysicAttributes())
    {
        // Physics is tied to the navigation triangle first, since the ground height is asked of it
        // next. The position is then set again with that height.
        physics->Init(triangleSet, triangleIndex, at);
        at.Z = physics->GetHeight(at, 0, false);
        object->SetPosition(at);
    }
    return object;
}

LevelObject* SpawnPoint::spawn()
{
    const std::uint8_t count = s_metatypesCount ? s_metatypesCount[m_spawnMetatype] : 0;
    // A point whose record lists no metatype has nothing to spawn.
    if (!count || !s_spawnMetatypes[m_spawnMetatype])
        return nullptr;
    // One random number serves twice: its remainder picks the entry and its lowest bit decides
    // about police. With 3 entries, 7 picks entry 1 and, being odd, allows the switch.
    const int r = duz::os::Randomizer::rand();
    int m = s_spawnMetatypes[m_spawnMetatype][r % count];
    const int kind = getConstraints()[CST_KIND];
    const int wanted = WantedLevelManager::getInstance()->level;
    // While fewer police are out than the wanted level, an odd number turns a car or a civilian
    // into police; parked cars and prisoners stay as picked. At level 0 no switch happens, and
    // police metatypes from the list are refused.
    if (s_spawnedCops < wanted && (r & 1))
    {
        if (kind == KIND_CAR)
            m = POLICE_CAR;
        else if (kind == KIND_CIVILIAN)
        {
            PlayerTest* player = spawnPlayer();
            m = player && player->getContext() != 0 ? POLICE_ON_FOOT_JAIL : POLICE_ON_FOOT;
        }
    }
    else if (s_spawnedCops >= wanted && isPoliceMetatype(m))
        return nullptr;
    LevelObject* object = place(m, kind, m_position, m_rotation, m_triangleSet, m_triangleIndex);
    if (!object)
        return nullptr;
    if (object->getKind() == KIND_CAR)
        if (auto* vehicle = dynamic_cast<Vehicle*>(object))
        {
            if (duz::scene::ISceneNode* shadow = vehicle->getShadowNode())
            {
                shadow->setRotation(object->GetRotation());
                shadow->setPosition(object->GetPosition());
                shadow->updateAbsolutePosition();
            }
            // A parked car gets neither a speed nor an AI.
            if (kind != KIND_PARKED_CAR)
            {
                vehicle->setSpeed();
                AIManager::getInstance()->addAI(vehicle, vantorel::ai::StateIdle);
            }
        }
    if (object->getKind() == Structs::TYPE_NPC)
        if (auto* npc = dynamic_cast<NPC*>(object))
            AIManager::getInstance()->addAI(npc, vantorel::ai::StateIdle);
    object->SetName(nullptr);
    return object;
}

LevelObject* SpawnPoint::spawn(int m)
{
    // The range is checked before m is used as an index into the type table.
    if (m < 0 || m >= SpawnMetatypeSlots)
        return nullptr;
    PlayerTest* player = spawnPlayer();
    if (!player)
        return nullptr;
    // Skips canSpawn and adds no AI, but place still counts the object, so it uses up the same
    // limits as the others.
    return place(m, LevelObject::s_type[m], player->GetPosition(), player->GetRotation(), player->GetMatID(),
                 player->GetTriID());
}

void SpawnPoint::Update(int ms)
{
    if (m_countdown > 0)
    {
        // The step that uses up the countdown still returns: 10 left and a step of 16 give -6, and
        // the check comes with the next call.
        m_countdown = static_cast<std::int16_t>(m_countdown - ms);
        return;
    }
    const std::int32_t* cst = getConstraints();
    if (canSpawn())
    {
        // The result is not looked at, so a spawn that found no object also waits the delay meant
        // for after a spawn.
        spawn();
        resetSpawnTime(cst[CST_AFTER_SPAWN_MIN], cst[CST_AFTER_SPAWN_MAX]);
    }
    else
        resetSpawnTime(cst[CST_RETRY_MIN], cst[CST_RETRY_MAX]);
}

// ---- the pool ----

void SpawnPoint::CreateAllSpawnInstances()
{
    int need[SpawnMetatypeSlots] = {};
    for (SpawnPoint* point : s_spawnPoints)
    {
        const int sm = point->m_spawnMetatype;
        const std::uint8_t n = s_metatypesCount ? s_metatypesCount[sm] : 0;
        for (int i = 0; i < n; ++i)
        {
            const int m = s_spawnMetatypes[sm][i];
            const int want = isPoliceMetatype(m) ? POLICE_INSTANCES : 1;
            // The largest wish counts, not the sum: ten points that list the same civilian lead to
            // one instance.
            if (need[m] < want)
                need[m] = want;
        }
    }
    // Always wanted, because spawn may choose this metatype although no point lists it.
    need[POLICE_ON_FOOT_JAIL] = POLICE_INSTANCES;
    GameObjectManager* gom = GameObjectManager::s_gom;
    int slot = 0;
    for (int m = 0; m < SpawnMetatypeSlots && gom; ++m)
        for (int i = 0; i < need[m]; ++i)
        {
            // Filled slots are passed over, so a second call adds to the pool without losing the
            // objects already there.
            while (slot < POOL_SIZE && s_spawnPool[slot])
                ++slot;
            if (slot == POOL_SIZE)
            {
                Logs::error("SpawnPoint: the spawn pool is full, no more instances are made");
                // The break below leaves only the inner loop; this value ends the outer one too.
                m = SpawnMetatypeSlots;
                break;
            }
            LevelObject* object = gom->CreateGameObjectFromMetatype(m);
            // When one instance cannot be made, the rest of that metatype is given up and the next
            // metatype is tried.
            if (!object)
                break;
            object->SetName(nullptr);
            object->clean();
            s_spawnPool[slot++] = object;
        }
    s_spawnPoints.clear();
}

void SpawnPoint::ClearAllSpawnInstances()
{
    // Only objects lying in the pool are deleted; the slots of those out in the world are empty.
    for (LevelObject*& object : s_spawnPool)
    {
        delete object;
        object = nullptr;
    }
    if (s_metatypesCount)
    {
        // The lists go before the array that holds them, or their addresses would be lost.
        for (int m = 0; m < SpawnMetatypeSlots; ++m)
            delete[] s_spawnMetatypes[m];
        delete[] s_spawnMetatypes;
        delete[] s_metatypesCount;
        delete[] s_metatypesSpawnCst;
        // The null pointers make the next Load allocate the tables again and let getConstraints
        // fall back to the civilian row.
        s_spawnMetatypes = nullptr;
        s_metatypesCount = nullptr;
        s_metatypesSpawnCst = nullptr;
    }
    for (SpawnPoint* point : s_loadedPoints)
        delete point;
    s_loadedPoints.clear();
    // This list may still hold the points just deleted, so it has to be emptied as well.
    s_spawnPoints.clear();
    s_spawnedCops = 0;
}

// Returns null when all instances of the metatype are out. Otherwise the slot is emptied and the
// object joins the manager's list, so the pool no longer deletes it.
LevelObject* SpawnPoint::getSpawnObject(int m)
{
    for (LevelObject*& object : s_spawnPool)
        if (object && object->GetMetatype() == m)
        {
            LevelObject* taken = object;
            object = nullptr;
            if (GameObjectManager::s_gom)
                GameObjectManager::s_gom->Add(taken, taken->getListIndex());
            return taken;
        }
    return nullptr;
}

void SpawnPoint::releaseSpawnObject(LevelObject* object)
{
    if (!object)
        return;
    if (GameObjectManager::s_gom)
        GameObjectManager::s_gom->RemoveGameObjectOfType(object->getSpawnType());
    // The test for more than 0 keeps the unsigned byte from wrapping to 255.
    if (isPoliceMetatype(object->GetMetatype()) && s_spawnedCops > 0)
        --s_spawnedCops;
    // Any empty slot will do, since getSpawnObject searches by metatype and not by place. With no
    // slot left the object is deleted, so the caller must not touch it after this call.
    for (LevelObject*& slot : s_spawnPool)
        if (!slot)
        {
            slot = object;
            return;
        }
    // Nowhere to keep it: it is not lost in no list, it is deleted.
    Logs::error("SpawnPoint: the spawn pool is full, a released object is deleted");
    delete object;
}

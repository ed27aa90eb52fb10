/*
 * Turns big-endian records into live world objects and keeps them in three lists. The metatype
 * records are cached at construction; creating from a metatype and loading an objects file both
 * wrap one record in a stream and pass it to LoadGameObject, which builds the class that fits the
 * record's type. Spawning then links the object into a list, and despawning disables it, hands it
 * to the spawn points or destroys it. The targeting methods at the end choose the nearest object
 * that a character may attack.
 */
#include "World/GameObjectManager.h"

#include "Core/Application.h"
#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/Logs.h"
#include "Gameplay/Rocket.h"
#include "Gameplay/Weapon.h"
#include "Interface/Lock.h"
#include "Interface/SceneCamera.h"
#include "World/CGameFactory.h"
#include "World/Character.h"
#include "World/Factions.h"
#include "World/Checkpoint.h"
#include "World/GameObjectList.h"
#include "World/Item.h"
#include "World/LevelObject.h"
#include "World/NPC.h"
#include "World/ObjectRecords.h"
#include "World/Path.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/Shop.h"
#include "World/SpawnPoint.h"
#include "World/Transformation.h"
#include "World/Vehicle.h"

#include "scene/dataFileNames.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

GameObjectManager* GameObjectManager::s_gom = nullptr;

namespace
{

std::int32_t metatypeBigEndian(const unsigned char* p)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 24) |
                                     (static_cast<std::uint32_t>(p[1]) << 16) |
                                     (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]));
}

} // namespace

// Any manager already there goes first, together with all objects in its lists.
void GameObjectManager::Setup()
{
    Clear();
    s_gom = new GameObjectManager();
}

void GameObjectManager::Clear()
{
    if (!s_gom)
        return;
    // The lists are emptied while s_gom is still set, so an object's destructor can still reach
    // the manager.
    s_gom->m_list0->Clear();
    s_gom->m_list2->Clear();
    s_gom->m_list1->Clear();
    delete s_gom;
    s_gom = nullptr;
}

GameObjectManager::GameObjectManager()
    : m_list0(new GameObjectList()), m_list2(new GameObjectList()), m_list1(new GameObjectList())
{
    LoadMetatypes();
}

GameObjectManager::GameObjectManager(const unsigned char* metatypes, int size)
    : m_list0(new GameObjectList()), m_list2(new GameObjectList()), m_list1(new GameObjectList())
{
    LoadMetatypes(metatypes, size);
}

GameObjectManager::~GameObjectManager()
{
    // Deleting a list also deletes the objects it still holds.
    delete m_list0;
    delete m_list2;
    delete m_list1;
}

void GameObjectManager::Remove(LevelObject* object)
{
    // The object knows its own list, so no search is needed; one without a list is left as it is.
    if (object && object->getList())
        object->getList()->Remove(object);
}

void GameObjectManager::RemoveAndDestroy(LevelObject* object)
{
    if (!object)
        return;
    // The count is lowered while the object still exists, since its metatype selects the type.
    RemoveGameObjectOfType(LevelObject::s_type[object->GetMetatype()]);
    if (object->getList())
        object->getList()->RemoveAndDestroy(object);
    else
        delete object;
}

bool GameObjectManager::LoadMetatypes()
{
    ResStream file("./metatypes.gmap", 1);
    if (!file.IsLoaded())
    {
        Logs::error("GameObjectManager: cannot read ./metatypes.gmap");
        // After a failed read the table is empty, so every later metatype lookup misses instead of
        // using old records.
        m_metatypes.clear();
        return false;
    }
    return LoadMetatypes(file.GetPtr(), file.Length());
}

bool GameObjectManager::LoadMetatypes(const unsigned char* bytes, int size)
{
    m_metatypes.clear();
    Structs::RecordTable table(bytes, size, "metatypes");
    const unsigned char* record = nullptr;
    int length = 0;
    while (table.next(record, length))
    {
        // Checked before the record is added, so the table never grows past MAX_METATYPES. The
        // extra records are logged and the load still answers true.
        if (static_cast<int>(m_metatypes.size()) == MAX_METATYPES)
        {
            char line[128];
            std::snprintf(line, sizeof line, "metatypes: %d records, those past %d ignored", table.count(),
                          static_cast<int>(MAX_METATYPES));
            Logs::error(line);
            break;
        }
        // The bytes are copied because they belong to the caller's stream, which may be gone after
        // the load. Records keep their file order: the position in this vector is the metatype
        // number.
        m_metatypes.emplace_back(record, record + length);
    }
    return true;
}

// The pointer goes straight into the cached table and holds only until the metatypes are loaded
// again. A number out of range gives null and a length of 0.
const unsigned char* GameObjectManager::getMetatypeRecord(int m, int* length) const
{
    if (m < 0 || m >= static_cast<int>(m_metatypes.size()))
    {
        if (length)
            *length = 0;
        return nullptr;
    }
    if (length)
        *length = static_cast<int>(m_metatypes[static_cast<std::size_t>(m)].size());
    return m_metatypes[static_cast<std::size_t>(m)].data();
}

// Finds the record whose name is the longest beginning of the given name, ignoring case. With
// records "Car" and "CarRed", the name "carred2" matches both and takes "CarRed", as 6 letters
// beat 3.
int GameObjectManager::GetMetatypeFromName(const char* name) const
{
    if (!name)
        return -1;
    int best = -1;
    std::int32_t bestLength = 0;
    for (std::size_t i = 0; i < m_metatypes.size(); ++i)
    {
        const std::vector<unsigned char>& record = m_metatypes[i];
        // The type, then the name's length and bytes; a record too short
        // to hold its name, or one whose length lies, names nothing.
        if (record.size() < 8 || metatypeBigEndian(record.data()) == Structs::TYPE_PLACEHOLDER)
            continue;
        const std::int32_t n = metatypeBigEndian(record.data() + 4);
        // Skips empty names and names no longer than the best so far, so the earlier record wins
        // between equal lengths. The upper limit keeps the comparison inside the record, after its
        // 8 leading bytes.
        if (n <= bestLength || n > static_cast<std::int32_t>(record.size() - 8))
            continue;
        if (strncasecmp(name, reinterpret_cast<const char*>(record.data() + 8), static_cast<std::size_t>(n)) == 0)
        {
            best = static_cast<int>(i);
            bestLength = n;
        }
    }
    return best;
}

void GameObjectManager::AddGameObjectOfType(int kind)
{
    // Kinds outside the table are ignored here and in the removal, and read as 0 in the query, so
    // callers need not check.
    if (kind >= 0 && kind < KIND_COUNT)
        ++m_kindCount[kind];
}

void GameObjectManager::RemoveGameObjectOfType(int kind)
{
    if (kind >= 0 && kind < KIND_COUNT)
        --m_kindCount[kind];
}

int GameObjectManager::GetGameObjectCountOfType(int kind) const
{
    return kind >= 0 && kind < KIND_COUNT ? m_kindCount[kind] : 0;
}

GameObjectList* GameObjectManager::getObjectList(int list) const
{
    // Any number other than 0 and 1 selects list 2.
    return list == 0 ? m_list0 : list == 1 ? m_list1 : m_list2;
}

void GameObjectManager::Add(LevelObject* object, int list)
{
    if (object)
        getObjectList(list)->Add(object);
}

LevelObject* GameObjectManager::GetFirst(int list) const { return getObjectList(list)->GetFirst(); }

LevelObject* GameObjectManager::GetGameObjectByName(const char* name, bool replaceDead)
{
    // The order matters when a name occurs in several lists: list 0 wins over list 2, and list 2
    // over list 1.
    for (int list : {0, 2, 1})
        if (LevelObject* o = getObjectList(list)->GetGameObjectByName(name, true, replaceDead))
            return o;
    return nullptr;
}

// Builds, loads and warms up one object, which the caller then owns and has to link into a list.
// Null does not always mean failure: a spawn point record gives null as well, after its SpawnPoint
// has been made.
LevelObject* GameObjectManager::LoadGameObject(DataStream& in)
{
    // Peeked rather than read, so that the chosen record's Read still starts at the type.
    const int type = in.Peek4();
    // An object's kind is kept in a signed byte and counted 0 to 16: a code
    // outside them would read as another kind (259 as a vehicle, whose
    // frame then treats a plain object as a car).
    if (type < 0 || type >= KIND_COUNT)
    {
        char line[96];
        std::snprintf(line, sizeof line, "GameObjectManager: record of unknown type %d skipped", type);
        Logs::error(line);
        return nullptr;
    }
    LevelObject* object = nullptr;
    switch (type)
    {
    case Structs::TYPE_CHECKPOINT:
    {
        Structs::Checkpoint record;
        record.Read(in);
        auto* checkpoint = new Checkpoint(type);
        checkpoint->Load(record);
        object = checkpoint;
        break;
    }
    case Structs::TYPE_MARKER:
    {
        Structs::Marker record;
        record.Read(in);
        auto* marker = new Transformation(type);
        marker->Load(record, CGameFactory::getInstance());
        object = marker;
        break;
    }
    case Structs::TYPE_PATH:
    {
        Structs::Path record;
        record.Read(in);
        auto* path = new Path(type);
        path->Load(record, CGameFactory::getInstance());
        object = path;
        break;
    }
    case Structs::TYPE_VEHICLE:
    {
        Structs::Vehicle record;
        record.Read(in);
        auto* vehicle = new Vehicle(type);
        vehicle->Load(record);
        object = vehicle;
        break;
    }
    case Structs::TYPE_WEAPON:
    {
        Structs::Weapon record;
        record.Read(in);
        // Tested before the weapon is allocated, so a rejected record leaves nothing to free.
        if (!Weapon::isValidRecord(record))
            return nullptr;
        auto* weapon = new Weapon(type);
        weapon->Load(record);
        object = weapon;
        break;
    }
    case Structs::TYPE_ROCKET:
    {
        Structs::Rocket record;
        record.Read(in);
        auto* rocket = new Rocket(type);
        rocket->Load(record);
        object = rocket;
        break;
    }
    case Structs::TYPE_SCENE_CAMERA:
    {
        Structs::SceneCamera record;
        record.Read(in);
        auto* camera = new SceneCamera(type);
        camera->Load(record);
        object = camera;
        break;
    }
    case Structs::TYPE_ITEM:
    {
        Structs::Item record;
        record.Read(in);
        auto* item = new Item(type);
        item->Load(record);
        object = item;
        break;
    }
    case Structs::TYPE_NPC:
    {
        Structs::NPC record;
        record.Read(in);
        auto* npc = new NPC(type);
        npc->Load(record);
        object = npc;
        break;
    }
    case Structs::TYPE_SPAWN_POINT:
    {
        // A spawn point is not a world object: it keeps itself.
        Structs::SpawnPoint record;
        record.Read(in);
        auto* point = new SpawnPoint();
        point->Load(record);
        return nullptr;
    }
    case Structs::TYPE_SHOP:
    {
        Structs::CheckpointShop record;
        record.Read(in);
        auto* shop = new Shop(type);
        shop->Load(record);
        object = shop;
        break;
    }
    default:
    {
        // Known types without a class of their own here become plain LevelObjects, loaded from the
        // basic record only.
        Structs::GameObjectBasic record;
        record.Read(in);
        object = new LevelObject(type);
        object->Load(record, CGameFactory::getInstance());
        break;
    }
    }
    // Runs after Load for every type that reaches this point, so the object already has its
    // record's data.
    object->WarmUp();
    return object;
}

LevelObject* GameObjectManager::CreateGameObjectFromMetatype(int m)
{
    int length = 0;
    const unsigned char* record = getMetatypeRecord(m, &length);
    if (!record)
    {
        char line[96];
        std::snprintf(line, sizeof line, "GameObjectManager: no metatype %d", m);
        Logs::error(line);
        return nullptr;
    }
    // The cast only satisfies the stream's parameter type; loading reads the cached record and
    // does not write to it.
    BufferStream buffer(0, length, const_cast<unsigned char*>(record));
    DataStream in(buffer, DataStream::BIG);
    LevelObject* object = LoadGameObject(in);
    // The number is stored here because LoadGameObject is given only the bytes. RemoveAndDestroy
    // and the replacement of dead vehicles by name rely on it later.
    if (object)
        object->setMetatype(static_cast<std::uint8_t>(m));
    return object;
}

LevelObject* GameObjectManager::SpawnGameObject(int m)
{
    LevelObject* object = CreateGameObjectFromMetatype(m);
    if (!object)
        return nullptr;
    // The list index comes from the loaded object, so it can be asked for only after creation.
    Add(object, object->getListIndex());
    // Replaces whatever name the load set. Names matter in despawn, which merely disables an
    // object that has one.
    object->SetName(nullptr);
    return object;
}

bool GameObjectManager::loadObjectsFile(const char* path, bool spawnPointsOnly)
{
    // The name is checked before the file is opened; a null or refused path loads nothing and
    // answers false.
    if (!path || !duz::scene::acceptDataName(path, "objects file"))
        return false;
    ResStream file(path, 1);
    if (!file.IsLoaded())
    {
        char line[300];
        std::snprintf(line, sizeof line, "GameObjectManager: cannot read %s", path);
        Logs::error(line);
        return false;
    }
    return loadObjects(file.GetPtr(), file.Length(), spawnPointsOnly);
}

bool GameObjectManager::loadObjects(const unsigned char* bytes, int size, bool spawnPointsOnly)
{
    // Each record is read through a stream over its own bytes: a reader
    // that stops short or would run on cannot shift the next record.
    Structs::RecordTable table(bytes, size, "objects");
    const unsigned char* record = nullptr;
    int length = 0;
    while (table.next(record, length))
    {
        // The same data serves two passes: Load takes everything but spawn points, LoadSpawnPoints
        // takes nothing else. The type is read from the bytes, so a record of the other pass is
        // skipped without building an object.
        const bool spawnPoint = Structs::RecordTable::typeOf(record, length) == Structs::TYPE_SPAWN_POINT;
        if (spawnPoint != spawnPointsOnly)
            continue;
        BufferStream buffer(0, length, const_cast<unsigned char*>(record));
        DataStream in(buffer, DataStream::BIG);
        LevelObject* object = LoadGameObject(in);
        // Covers records that were rejected as well as spawn points, which keep themselves;
        // neither stops the load.
        if (!object)
            continue;
        // One of the two flags is enough for the object's own list. An object that is neither
        // enabled nor shown waits in list 2, whatever index it carries.
        const bool placed = (object->getFlags() & (LevelObject::FLAG_ENABLED | LevelObject::FLAG_SHOWN)) != 0;
        Add(object, placed ? object->getListIndex() : 2);
    }
    return true;
}

bool GameObjectManager::Load(const char* path) { return loadObjectsFile(path, false); }

bool GameObjectManager::Load(const unsigned char* bytes, int size) { return loadObjects(bytes, size, false); }

bool GameObjectManager::LoadSpawnPoints(const char* path) { return loadObjectsFile(path, true); }

bool GameObjectManager::LoadSpawnPoints(const unsigned char* bytes, int size)
{
    return loadObjects(bytes, size, true);
}

// A roll above 70 selects the group's high table, otherwise its low one, and d then picks a band.
// Each limit is an exclusive, cumulative upper bound: for group 0, roll 80 and d 55, the limits 25
// and 50 are passed and 55 < 60 gives metatype 63. Any group other than 0 uses the tables of group
// 1.
int GameObjectManager::ambientNPCMetatype(int group, int roll, int d)
{
    struct Band
    {
        int below;
        int metatype;
    };
    static const Band group0Low[] = {{70, 107}, {100, 166}};
    static const Band group0High[] = {{25, 56}, {50, 60}, {60, 63}, {70, 64}, {80, 57}, {90, 58}, {100, 59}};
    static const Band group1Low[] = {{50, 108}, {75, 167}, {100, 168}};
    static const Band group1High[] = {{35, 54}, {70, 55}, {85, 95}, {100, 96}};
    const bool high = roll > 70;
    const Band* bands = group == 0 ? (high ? group0High : group0Low) : (high ? group1High : group1Low);
    // These counts must match the lengths of the four tables above; change them together.
    const int count = group == 0 ? (high ? 7 : 2) : (high ? 4 : 3);
    for (int i = 0; i < count; ++i)
        if (d < bands[i].below)
            return bands[i].metatype;
    // Reached only when d is 100 or more, which then counts as the last band.
    return bands[count - 1].metatype;
}

LevelObject* GameObjectManager::spawnNPC(int m, int group, int roll)
{
    // -1 asks for a random choice, both for the metatype and for group and roll. With an explicit
    // metatype the other two are not used. A random roll lies between 0 and 99, so 29 of its 100
    // values (71 to 99) lead to the high tables.
    if (m == -1)
    {
        if (group == -1)
            group = std::rand() % 2;
        if (roll == -1)
            roll = std::rand() % 100;
        const int d = std::rand() % 100;
        m = ambientNPCMetatype(group, roll, d);
    }
    return SpawnGameObject(m);
}

LevelObject* GameObjectManager::spawnNPCInVehicle(Vehicle* vehicle, int m, int group)
{
    LevelObject* object = spawnNPC(m, group, -1);
    if (!object)
        return nullptr;
    // OnSpawn comes before the character is put in the vehicle, just as the other spawner calls it
    // before placing the object.
    object->OnSpawn();
    // An object that is no Character skips the seating but is still spawned, counted and returned.
    if (auto* character = dynamic_cast<Character*>(object))
        character->initInVehicle(vehicle);
    // SpawnGameObject does not count, so each of the two placing spawners does it once, after the
    // object is set up.
    AddGameObjectOfType(object->getKind());
    return object;
}

LevelObject* GameObjectManager::spawnNPC(int m, int group, const duz::core::vector3df& position,
                                         std::uint16_t triangleSet, std::uint16_t triangleIndex)
{
    LevelObject* object = spawnNPC(m, group, -1);
    if (!object)
        return nullptr;
    object->OnSpawn();
    duz::core::vector3df at = position;
    // Set before the physics is looked at, so that an object without physic attributes is placed
    // too.
    object->SetPosition(at);
    if (PhysicAttributes* physics = object->getPhysicAttributes())
    {
        physics->Init(triangleSet, triangleIndex, at);
        // The caller's Z is only a starting value: Init ties the physics to the given triangle
        // first, and GetHeight then supplies the final Z. X and Y stay as set, and the position is
        // stored again to take the new height.
        at.Z = physics->GetHeight(at, 0, false);
        object->SetPosition(at);
    }
    AddGameObjectOfType(object->getKind());
    return object;
}

// Answers the object that followed in the list, so a caller can despawn while walking it.
LevelObject* GameObjectManager::despawn(LevelObject* object)
{
    if (!object)
        return nullptr;
    // The lock would otherwise keep pointing at an object that is about to leave or be deleted.
    if (Lock::s_lock && Lock::s_lock->getTarget() == object)
        Lock::s_lock->setTarget(nullptr);
    const int kind = object->getKind();
    const bool character = kind == Structs::TYPE_NPC || kind == Structs::TYPE_VEHICLE;
    // Raised while the object is still whole and linked, so listeners can examine it. Only
    // characters and vehicles announce their going.
    if (character)
        if (Application* app = Application::GetInstance())
            if (EventManager* events = app->getEventManager())
                events->raise(EvNPCDespawn(object));
    // Must be read now, because removal clears the links.
    LevelObject* next = object->getNext();
    // A named object stays in its list and can be found by name again; it is only disabled, and
    // OnDespawn is not called for it.
    if (object->getName())
    {
        object->disable();
        return next;
    }
    object->OnDespawn();
    // NPCs and vehicles are unlinked and handed to the spawn points rather than destroyed here;
    // everything else is deleted through RemoveAndDestroy.
    if (character)
    {
        Remove(object);
        SpawnPoint::releaseSpawnObject(object);
        return next;
    }
    RemoveAndDestroy(object);
    return next;
}

// ---- targeting ----

int GameObjectManager::getDistanceFromAttackableTarget(Character* attacker, int range, LevelObject* target,
                                                       bool checkHostility)
{
    // The answer is the distance in whole units, or -1 when the target may not be attacked, so
    // callers test for d >= 0 and not for a non-zero value.
    if (!attacker || !target || target == attacker)
        return -1;
    // The player is recognised by kind or by identity, and needs no attackable flag to be a
    // target. Being dead rules out any target.
    const bool targetIsPlayer = target->getKind() == Structs::TYPE_PLAYER || target == PlayerTest::GetPlayer();
    if ((!targetIsPlayer && !(target->getFlags() & LevelObject::FLAG_ATTACKABLE)) || target->isDead())
        return -1;
    auto* npc = target->getKind() == Structs::TYPE_NPC ? dynamic_cast<Character*>(target) : nullptr;
    const bool attackerIsPlayer =
        attacker == PlayerTest::GetPlayer() || attacker->getKind() == Structs::TYPE_PLAYER;
    if (attackerIsPlayer)
    {
        // With the check on, an NPC must be hostile to the player or belong to an enemy faction.
        // Targets that are not NPCs pass without this test.
        if (checkHostility && npc && !npc->isHostileTo(attacker) && !Factions::isFactionEnemy(npc->getFaction()))
            return -1;
        // The player can attack only what is on screen, whether or not hostility is checked.
        if (!target->isVisibleOnScreen())
            return -1;
    }
    else if (npc)
    {
        const int a = attacker->getFaction(), t = npc->getFaction();
        // Between two NPCs, factions 1 and 2 always count as opponents, whatever s_factions holds
        // at the time; any other pairing needs personal hostility.
        if (!npc->isHostileTo(attacker) && !((a == 1 && t == 2) || (a == 2 && t == 1)))
            return -1;
        // Attackers of faction 2 leave an NPC alone once its health is 25 or less; at 26 it is
        // still a target.
        if (a == 2 && npc->getHealth() <= 25)
            return -1;
    }
    else if (targetIsPlayer && Factions::isFactionFriendly(attacker->getFaction()))
        return -1;
    // The cast drops the fraction, so a target 30.9 units away counts as 30 and is still within a
    // range of 30.
    const int distance = static_cast<int>(attacker->GetPosition().getDistanceFrom(target->GetPosition()));
    // Range limits the player only. Other attackers get the true distance however far the target
    // is, and the caller merely compares it.
    return attackerIsPlayer && distance > range ? -1 : distance;
}

LevelObject* GameObjectManager::getAttackableTarget(Character* character)
{
    if (!character)
        return nullptr;
    Weapon* weapon = character->getWeapon();
    // Without a weapon the range is 0, which leaves the player only targets less than one unit
    // away.
    const int range = weapon ? weapon->getRange() : 0;
    // Weapon type 9 is the one case that lets the player pick NPCs that are not hostile. The flag
    // has no effect for other attackers.
    const bool checkHostility = !weapon || weapon->getWeaponType() != 9;
    LevelObject* best = nullptr;
    int bestDistance = -1;
    // Only list 0 is searched, so objects set aside in list 2 are never chosen.
    for (LevelObject* o = GetFirst(0); o; o = o->getNext())
    {
        // Candidates are NPCs with at least one of the two flags; one that is neither enabled nor
        // spawned is passed over.
        if (o->getKind() != Structs::TYPE_NPC ||
            !(o->getFlags() & (LevelObject::FLAG_ENABLED | LevelObject::FLAG_SPAWNED)))
            continue;
        const int d = getDistanceFromAttackableTarget(character, range, o, checkHostility);
        // The comparison is strict, so among equally distant targets the one earlier in the list
        // is kept.
        if (d >= 0 && (!best || d < bestDistance))
        {
            best = o;
            bestDistance = d;
        }
    }
    LevelObject* player = PlayerTest::GetPlayer();
    // The loop admits only the NPC kind, so the player is weighed separately, and only for NPCs of
    // faction 2.
    if (player && character->getKind() == Structs::TYPE_NPC && character->getFaction() == 2)
    {
        const int d = getDistanceFromAttackableTarget(character, range, player, true);
        // The player must be strictly nearer than the best NPC: with both at 12 units the NPC
        // stays the target.
        if (d >= 0 && (!best || d < bestDistance))
            best = player;
    }
    return best;
}

// Owner of every world object of the loaded city: three object lists, the
// count of enabled objects of each kind, and the metatype records of
// "./metatypes.gmap" with the lookup of an object's metatype by its name.
// One instance, s_gom, made by Setup when the city loads and deleted by
// Clear. It turns records into objects (from the city parts' objects files
// and from metatypes at run time) and takes objects out of the world.
#pragma once

#include "core/vector3d.h"

#include <cstdint>
#include <vector>

class DataStream;
class GameObjectList;
class LevelObject;

class Character;
class Vehicle;

class GameObjectManager
{
public:
    enum
    {
        //! Object kinds 0 to 16 are counted.
        KIND_COUNT = 17,
        //! Metatypes 254 (the player) and 255 (not looked up) are taken:
        //! records past these many are ignored.
        MAX_METATYPES = 254
    };

    //! The manager, null outside a loaded city.
    static GameObjectManager* s_gom;
    //! Makes the manager and stores it in s_gom (a former one is cleared).
    static void Setup();
    //! Deletes every object (lists 0, 2, then 1) and the manager.
    static void Clear();

    //! The three lists, the metatypes of "./metatypes.gmap", zeroed counters.
    GameObjectManager();
    //! The same, with the metatypes read from the given bytes instead.
    GameObjectManager(const unsigned char* metatypes, int size);
    virtual ~GameObjectManager();
    GameObjectManager(const GameObjectManager&) = delete;
    GameObjectManager& operator=(const GameObjectManager&) = delete;

    //! Takes the object out of its list; the counters stay.
    virtual void Remove(LevelObject* object);
    //! Lowers the counter of its kind, then its list removes and deletes it.
    virtual void RemoveAndDestroy(LevelObject* object);

    //! Reads "./metatypes.gmap"; false (logged) when it cannot be read.
    bool LoadMetatypes();
    //! Reads a metatype table from memory (the records are copied).
    bool LoadMetatypes(const unsigned char* bytes, int size);
    int getMetatypeCount() const { return static_cast<int>(m_metatypes.size()); }
    //! The raw record of metatype m; null (and length 0) outside the table.
    const unsigned char* getMetatypeRecord(int m, int* length) const;
    //! The metatype whose name is the longest prefix of name (case
    //! ignored; the lower index on a tie); -1 when none matches.
    int GetMetatypeFromName(const char* name) const;

    //! Counter of a kind + 1 / - 1; kinds outside 0-16 change nothing.
    void AddGameObjectOfType(int kind);
    void RemoveGameObjectOfType(int kind);
    //! Enabled objects of the kind; 0 outside 0-16.
    int GetGameObjectCountOfType(int kind) const;

    //! 0 list 0, 1 list 1, anything else list 2.
    GameObjectList* getObjectList(int list) const;
    void Add(LevelObject* object, int list);
    LevelObject* GetFirst(int list) const;

    //! Asks list 0, then list 2, then list 1 (a dead vehicle replaced when
    //! replaceDead is set); null when none has the name.
    LevelObject* GetGameObjectByName(const char* name, bool replaceDead);

    //! Reads one record (its type peeked) and builds its object, warmed up
    //! and in no list. A spawn point keeps itself (SpawnPoint) and answers
    //! null; so does a record whose type is no kind (outside 0 to 16),
    //! skipped with a log line.
    LevelObject* LoadGameObject(DataStream& in);
    //! A new object from metatype m's record, its metatype byte set to m;
    //! in no list, no counter changed. Null outside 0 .. count - 1.
    LevelObject* CreateGameObjectFromMetatype(int m);
    //! The same, then added to the list its record names, and nameless.
    LevelObject* SpawnGameObject(int m);

    //! Builds every record of a city part's objects file but its spawn
    //! points: each object goes to the list its record names when its
    //! flags have 0x1 or 0x2, else to list 2. False (logged) when the file
    //! cannot be read or its name leaves the data folder.
    bool Load(const char* path);
    bool Load(const unsigned char* bytes, int size);
    //! Only the spawn points of such a file.
    bool LoadSpawnPoints(const char* path);
    bool LoadSpawnPoints(const unsigned char* bytes, int size);

    //! A non-player character of metatype m (m = -1: drawn from the
    //! ambient table by group and roll, each drawn too when -1), added to
    //! the list its record names, anonymous. Null when the metatype builds
    //! nothing.
    LevelObject* spawnNPC(int m, int group, int roll);
    //! The same (roll drawn), spawned, seated hidden at the wheel of the
    //! vehicle and counted with its kind.
    LevelObject* spawnNPCInVehicle(Vehicle* vehicle, int m, int group);
    //! The same (roll drawn), spawned, placed at position with ground probe
    //! 0 on the navigation triangle and its height, and counted with its
    //! kind.
    LevelObject* spawnNPC(int m, int group, const duz::core::vector3df& position, std::uint16_t triangleSet,
                          std::uint16_t triangleIndex);
    //! The ambient character table: the metatype for group, roll and a
    //! draw d (each 0-99).
    static int ambientNPCMetatype(int group, int roll, int d);

    //! Takes the object out of the world: a named object (from the city
    //! files) is disabled, an anonymous one deleted. Answers the object
    //! that followed it in its list.
    LevelObject* despawn(LevelObject* object);

    //! How far target is from attacker when attacker may attack it, else
    //! -1: never itself, a dead target, or one neither the player nor
    //! attackable; the player attacks what is on screen within range (with
    //! checkHostility, only non-player characters hostile to it or of an
    //! enemy faction); other characters attack characters hostile to them
    //! or of the other side (factions 1 and 2), faction 2 sparing the
    //! nearly dead, and spare the player when their faction is friendly.
    int getDistanceFromAttackableTarget(Character* attacker, int range, LevelObject* target, bool checkHostility);
    //! The nearest non-player character of list 0 (enabled or spawned) the
    //! character may attack with its weapon's range (hostility checked but
    //! for weapon type 9); a character of faction 2 also weighs the player.
    //! Null when there is none.
    LevelObject* getAttackableTarget(Character* character);

private:
    bool loadObjectsFile(const char* path, bool spawnPointsOnly);
    bool loadObjects(const unsigned char* bytes, int size, bool spawnPointsOnly);

    std::vector<std::vector<unsigned char>> m_metatypes;
    std::int32_t m_kindCount[KIND_COUNT] = {};
    GameObjectList* m_list0;
    GameObjectList* m_list2;
    GameObjectList* m_list1;
};

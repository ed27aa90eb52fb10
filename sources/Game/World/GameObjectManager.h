// Owner of every world object of the loaded city: three object lists, the
// count of enabled objects of each kind, and the metatype records of
// "./metatypes.gmap" with the lookup of an object's metatype by its name.
// One instance, s_gom, made by Setup when the city loads and deleted by
// Clear. Begun with what the world-object base calls; building objects
// from records, spawning, despawning and targeting come with the rest of
// the manager.
#pragma once

#include <cstdint>
#include <vector>

class GameObjectList;
class LevelObject;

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

private:
    std::vector<std::vector<unsigned char>> m_metatypes;
    std::int32_t m_kindCount[KIND_COUNT] = {};
    GameObjectList* m_list0;
    GameObjectList* m_list2;
    GameObjectList* m_list1;
};

#include "World/GameObjectManager.h"

#include "Core/BufferStream.h"
#include "Core/Logs.h"
#include "World/GameObjectList.h"
#include "World/LevelObject.h"
#include "World/ObjectRecords.h"

#include <cstdio>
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

void GameObjectManager::Setup()
{
    Clear();
    s_gom = new GameObjectManager();
}

void GameObjectManager::Clear()
{
    if (!s_gom)
        return;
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
    delete m_list0;
    delete m_list2;
    delete m_list1;
}

void GameObjectManager::Remove(LevelObject* object)
{
    if (object && object->getList())
        object->getList()->Remove(object);
}

void GameObjectManager::RemoveAndDestroy(LevelObject* object)
{
    if (!object)
        return;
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
        if (static_cast<int>(m_metatypes.size()) == MAX_METATYPES)
        {
            char line[128];
            std::snprintf(line, sizeof line, "metatypes: %d records, those past %d ignored", table.count(),
                          static_cast<int>(MAX_METATYPES));
            Logs::error(line);
            break;
        }
        m_metatypes.emplace_back(record, record + length);
    }
    return true;
}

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
    return list == 0 ? m_list0 : list == 1 ? m_list1 : m_list2;
}

void GameObjectManager::Add(LevelObject* object, int list)
{
    if (object)
        getObjectList(list)->Add(object);
}

LevelObject* GameObjectManager::GetFirst(int list) const { return getObjectList(list)->GetFirst(); }

/*
 * Merges city descriptors into one World created on demand and passes their objects files to the
 * GameObjectManager, which must already exist because no descriptor is kept for a later try.
 */
#include "World/World.h"

#include "Core/Logs.h"
#include "Core/WorldDescriptor.h"
#include "World/GameObjectManager.h"

World* World::s_world = nullptr;

World* World::GetInstance()
{
    if (!s_world)
        s_world = new World();
    return s_world;
}

void World::ResetInstance()
{
    delete s_world;
    s_world = nullptr;
}

void World::AddFromDescriptor(const WorldDescriptor* descriptor, bool spawnPointsOnly)
{
    if (!descriptor)
        return;
    // Set before the checks below, so both fields change even when no objects get loaded.
    m_loaded = 1;
    m_flags |= descriptor->flags;
    if (!descriptor->objectsFile)
    {
        Logs::error("World: a city part without an objects file name is skipped");
        return;
    }
    GameObjectManager* gom = GameObjectManager::s_gom;
    if (!gom)
    {
        Logs::error("World: no object manager to load the city part's objects");
        return;
    }
    if (spawnPointsOnly)
        gom->LoadSpawnPoints(descriptor->objectsFile);
    else
        gom->Load(descriptor->objectsFile);
}

void World::Init(const WorldDescriptor* descriptor)
{
    AddFromDescriptor(descriptor, false);
    // Drops flags gathered earlier: 1 followed by Init with 2 leaves 2, not 3.
    if (descriptor)
        m_flags = descriptor->flags;
}

int World::GetGameObjectByName(LevelObject**, int, const char*) { return 0; }

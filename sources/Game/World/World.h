// The city as the sum of its parts: every world descriptor added hands its
// objects file to the object manager, and its flags are ORed together.
// Nothing else reads the fields; they only grow.
#pragma once

#include <cstdint>

class LevelObject;
class WorldDescriptor;

class World
{
public:
    //! The one instance, made on first use.
    static World* GetInstance();
    //! Deletes it, so that the next GetInstance starts afresh (test fixtures
    //! and program exit).
    static void ResetInstance();

    World() = default;
    virtual ~World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    //! Loaded, the descriptor's flags added, then the object manager loads
    //! its objects file (only the spawn points, or everything but them). A
    //! descriptor without an objects file name (its length lied) loads
    //! nothing (logged); so does one while there is no object manager.
    void AddFromDescriptor(const WorldDescriptor* descriptor, bool spawnPointsOnly);
    //! AddFromDescriptor(descriptor, false), then the flags are the
    //! descriptor's alone.
    void Init(const WorldDescriptor* descriptor);
    //! Finds nothing: 0.
    int GetGameObjectByName(LevelObject** result, int count, const char* name);

    std::int32_t getLoaded() const { return m_loaded; }
    std::int32_t getFlags() const { return m_flags; }

private:
    std::int32_t m_loaded = 0;
    std::int32_t m_flags = 0;

    static World* s_world;
};

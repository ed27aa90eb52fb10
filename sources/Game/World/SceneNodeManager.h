// Pools of ready-built COLLADA scene instances, one pool per ".bcol" file,
// for the objects the world keeps spawning and despawning (cars,
// pedestrians, pickups and their glows, highlights, lights, smoke, blood).
// Every instance lives under the scene manager's root from its building to
// its destruction, hidden while idle; an object borrows one (grab) and
// gives it back (drop), and a dry pool builds another on demand. A pool is
// found by the CRC-32 of its file's absolute path.
//
// Each instance may carry a block of pointer-sized words that the
// borrowing object type fills once (sub-nodes it found in the instance,
// other pools' ids); the block stays with the instance across loans.
//
// Times are the device timer's real time in milliseconds.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace duz
{
namespace scene
{
class ISceneNode;
}
namespace collada
{
class CColladaFactory;
}
} // namespace duz

class LevelObject;

class SceneNodeManager
{
public:
    enum
    {
        //! An idle instance older than this may be reclaimed (ms).
        RECLAIM_AGE = 60000,
        RECLAIM_PERIOD = 10000
    };

    //! One instance.
    struct Node
    {
        //! Idle, no data; the node is hidden and put under the scene
        //! manager's root. The instance holds the caller's reference.
        explicit Node(duz::scene::ISceneNode* sceneNode);
        //! Out of the scene, released, its data freed.
        ~Node();
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;
        //! A zeroed block of words when the instance has none (words >= 1).
        void setupUnmanaged(int words);

        bool idle = true;
        duz::scene::ISceneNode* sceneNode;
        void** data = nullptr;
        std::uint32_t idleSince = 0;
    };

    //! The instances of one file: the idle ones first, the `used` lent
    //! ones in the last `used` slots.
    struct Pool
    {
        //! Empty; the name is copied.
        Pool(const char* name, duz::collada::CColladaFactory* factory);
        ~Pool();
        Pool(const Pool&) = delete;
        Pool& operator=(const Pool&) = delete;
        //! Grows the pool to n instances (n its new minimum), the lent ones
        //! staying last. An instance that cannot be built is not stored
        //! (logged).
        void extend(int n);
        //! A new instance of the file, hidden under the root; null (logged)
        //! when the file cannot be built.
        Node* build() const;
        int count() const { return static_cast<int>(nodes.size()); }

        char* name;
        duz::collada::CColladaFactory* factory;
        std::uint32_t lastUse = 0;
        int used = 0;
        int minimum = 0;
        std::vector<Node*> nodes;
    };

    //! The one instance, made on first use.
    static SceneNodeManager* getInstance();

    SceneNodeManager();
    ~SceneNodeManager();
    SceneNodeManager(const SceneNodeManager&) = delete;
    SceneNodeManager& operator=(const SceneNodeManager&) = delete;

    //! Nothing; the city load calls it first.
    void setup() {}
    //! Advances the reclaim countdown (which triggers nothing).
    void update(int ms);

    //! CRC-32 of the text's bytes (zlib's function); 0 for an empty text.
    std::uint32_t crc(const char* text) const;
    //! Pool of a file or of a key; -1 for none.
    int getPoolID(const char* name) const;
    int getPoolID(int key) const;
    //! The file's pool, made when needed and grown to at least minimumSize.
    int findOrCreatePool(const char* name, int minimumSize, duz::collada::CColladaFactory* factory);
    //! Lends an instance (its data through data when given); null for an
    //! invalid pool or when no instance can be built.
    duz::scene::ISceneNode* grab(int poolId, LevelObject* owner, int dataWords, void*** data);
    //! Takes a lent instance back; false when node is not lent by the pool.
    bool drop(int poolId, const duz::scene::ISceneNode* node);
    //! Every instance without data gets dataWords zeroed words and the
    //! owner's setupSceneNode; false for an invalid pool or no owner.
    bool manage(int poolId, LevelObject* owner, int dataWords);
    //! Destroys instances idle for more than a minute, never below a
    //! pool's minimum and never lent ones.
    void reclaimGarbage();
    //! The pool table on standard output.
    void report() const;
    //! Destroys every pool and instance and forgets every key.
    void tearDown();

    int getPoolCount() const { return static_cast<int>(m_pools.size()); }
    //! Null for an invalid id.
    const Pool* getPool(int poolId) const;
    int getReclaimCountdown() const { return m_reclaimCountdown; }

    //! The device timer's real time.
    static std::uint32_t now();

private:
    Pool* pool(int poolId) const;
    //! The key of a name: the CRC-32 of its absolute path.
    std::int32_t keyOf(const char* name, char** absolute) const;

    std::map<std::int32_t, std::int32_t> m_index;
    std::vector<Pool*> m_pools;
    std::uint32_t m_crcTable[256];
    int m_reclaimCountdown = RECLAIM_PERIOD;
    int m_reclaimPeriod = RECLAIM_PERIOD;
};

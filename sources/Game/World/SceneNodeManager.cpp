/*
 * Lends ready-built scene instances and takes them back: findOrCreatePool turns a file name into a
 * pool id, grab and drop move an instance between idle and lent, and reclaimGarbage deletes what
 * has long been idle. It all rests on the order of a pool's node array, idle instances in front
 * and lent ones at the end, so that the border between them is found by subtraction. Code that
 * changes the array or the used count must restore that order before it returns. Pool ids are
 * indices into m_pools and hold until tearDown empties it.
 */
#include "World/SceneNodeManager.h"

#include "Core/Application.h"
#include "Core/Logs.h"
#include "World/LevelObject.h"

#include "collada/CColladaDatabase.h"
#include "device/VedidozeDevice.h"
#include "io/IFileSystem.h"
#include "os/ITimer.h"
#include "os/os.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace
{

duz::VedidozeDevice* poolDevice()
{
    Application* app = Application::GetInstance();
    return app ? app->getDevice() : nullptr;
}

// A zeroed block of pointer-sized words (the objects keep node pointers in
// them).
void** poolZeroedWords(int words) { return words >= 1 ? new void*[static_cast<std::size_t>(words)]() : nullptr; }

} // namespace

// ---- Node ----

SceneNodeManager::Node::Node(duz::scene::ISceneNode* node) : sceneNode(node)
{
    if (!sceneNode)
        return;
    // Hidden before it joins the root, so that a fresh instance is at no moment visible in the
    // scene.
    sceneNode->setVisible(false);
    duz::VedidozeDevice* device = poolDevice();
    if (device && device->getSceneManager())
        device->getSceneManager()->getRootSceneNode()->addChild(sceneNode);
}

SceneNodeManager::Node::~Node()
{
    if (sceneNode)
    {
        // Unlinked while this reference is still held, so the node outlives its removal from the
        // parent; drop then gives the reference up.
        sceneNode->remove();
        sceneNode->drop();
    }
    // Frees the block only. Whatever its words point to is left alone.
    delete[] data;
}

// A block that exists is kept whatever its length: one of 2 words stays 2 when 4 are asked for
// later. The borrowers of one pool must therefore agree on the number.
void SceneNodeManager::Node::setupUnmanaged(int words)
{
    if (words >= 1 && !data)
        data = poolZeroedWords(words);
}

// ---- Pool ----

SceneNodeManager::Pool::Pool(const char* poolName, duz::collada::CColladaFactory* poolFactory)
    : name(nullptr), factory(poolFactory)
{
    // A null name is stored as an empty string. The n + 1 bytes include the terminator, and the
    // copy lets findOrCreatePool free its own string.
    const std::size_t n = std::strlen(poolName ? poolName : "");
    name = new char[n + 1];
    std::memcpy(name, poolName ? poolName : "", n + 1);
}

SceneNodeManager::Pool::~Pool()
{
    delete[] name;
    for (Node* node : nodes)
        delete node;
}

// The new instance is stored nowhere, so the caller has to put it into nodes or delete it.
SceneNodeManager::Node* SceneNodeManager::Pool::build() const
{
    duz::scene::ISceneNode* scene = duz::collada::CColladaDatabase::constructScene(name, factory);
    if (!scene)
    {
        char line[600];
        std::snprintf(line, sizeof line, "SceneNodeManager: cannot build an instance of %s", name);
        Logs::error(line);
        return nullptr;
    }
    return new Node(scene);
}

void SceneNodeManager::Pool::extend(int n)
{
    // The minimum only rises; a smaller request changes nothing.
    if (n <= minimum)
        return;
    const int oldCount = count();
    if (oldCount >= n)
    {
        minimum = n;
        return;
    }
    // Fresh instances carry idleSince 0 and would look long idle; the pool's lastUse tells
    // reclaimGarbage that they are new.
    lastUse = SceneNodeManager::now();
    nodes.reserve(static_cast<std::size_t>(n));
    for (int i = oldCount; i < n; ++i)
    {
        Node* node = build();
        if (!node)
            break; // the file will not build the next one either
        nodes.push_back(node);
    }
    // Set to n even when building stopped early, so findOrCreatePool does not try the same size
    // again.
    minimum = n;
    // The lent block moves to the new end, the new idle instances in front.
    const int newCount = count();
    // With 3 instances, 2 of them lent, grown to 6, slots 2 and 5 swap, then 1 and 4: the lent
    // ones end in slots 4 and 5. Going from the end backwards also works when fewer are added than
    // are lent.
    for (int k = 0; k < used && newCount > oldCount; ++k)
        std::swap(nodes[static_cast<std::size_t>(oldCount - 1 - k)], nodes[static_cast<std::size_t>(newCount - 1 - k)]);
}

// ---- the manager ----

SceneNodeManager* SceneNodeManager::getInstance()
{
    static SceneNodeManager manager;
    return &manager;
}

SceneNodeManager::SceneNodeManager()
{
    // The reflected table: each byte reflected into the top of a register,
    // eight shifts with the polynomial, the result reflected back.
    const auto reflect = [](std::uint32_t v, int bits)
    {
        std::uint32_t r = 0;
        for (int i = 0; i < bits; ++i)
            if (v & (1u << i))
                r |= 1u << (bits - 1 - i);
        return r;
    };
    for (std::uint32_t b = 0; b < 256; ++b)
    {
        // For byte 1 the reflection gives 0x80, the register starts at 0x80000000, and the
        // finished entry is 0x77073096.
        std::uint32_t r = reflect(b, 8) << 24;
        for (int i = 0; i < 8; ++i)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        m_crcTable[b] = reflect(r, 32);
    }
}

SceneNodeManager::~SceneNodeManager() { tearDown(); }

std::uint32_t SceneNodeManager::now()
{
    duz::VedidozeDevice* device = poolDevice();
    if (device && device->getTimer())
        return device->getTimer()->getRealTime();
    return duz::os::Timer::getRealTime();
}

void SceneNodeManager::update(int ms)
{
    if (m_reclaimPeriod <= 0)
        return;
    m_reclaimCountdown -= ms;
    // The countdown restarts at the full period and the overrun is dropped: 5 left and a step of
    // 16 give 10000, not 9989.
    if (m_reclaimCountdown < 0)
        m_reclaimCountdown = m_reclaimPeriod;
}

std::uint32_t SceneNodeManager::crc(const char* text) const
{
    // The test is needed for null; an empty text would come out of the loop as 0 anyway.
    if (!text || !*text)
        return 0;
    std::uint32_t c = 0xFFFFFFFFu;
    // The bytes are read as unsigned, since a negative char would spoil the table index. The text
    // "123456789" gives 0xCBF43926.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        c = (c >> 8) ^ m_crcTable[(c ^ *p) & 0xFF];
    return ~c;
}

// The name must not be null. When absolute is given it receives a new array that the caller must
// release with delete[].
std::int32_t SceneNodeManager::keyOf(const char* name, char** absolute) const
{
    duz::VedidozeDevice* device = poolDevice();
    duz::core::stringc path(name);
    // Relative and absolute spellings of one file meet in one key here. Without a file system the
    // name is hashed as it was given.
    if (device && device->getFileSystem())
        path = device->getFileSystem()->getAbsolutePath(path);
    if (absolute)
    {
        *absolute = new char[path.size() + 1];
        std::memcpy(*absolute, path.c_str(), path.size() + 1);
    }
    return static_cast<std::int32_t>(crc(path.c_str()));
}

int SceneNodeManager::getPoolID(const char* name) const
{
    if (!name || !*name)
        return -1;
    return getPoolID(keyOf(name, nullptr));
}

int SceneNodeManager::getPoolID(int key) const
{
    auto it = m_index.find(key);
    return it == m_index.end() ? -1 : it->second;
}

int SceneNodeManager::findOrCreatePool(const char* name, int minimumSize, duz::collada::CColladaFactory* factory)
{
    if (!name || !*name)
    {
        Logs::error("SceneNodeManager: a pool needs a file name");
        return -1;
    }
    char* absolute = nullptr;
    const std::int32_t key = keyOf(name, &absolute);
    int id = getPoolID(key);
    if (id == -1)
    {
        id = static_cast<int>(m_pools.size());
        // The id is the index the pool is about to take. A later call for the same file finds this
        // pool and keeps its first factory, whatever factory it passes.
        m_pools.push_back(new Pool(absolute, factory));
        m_index[key] = id;
    }
    delete[] absolute;
    Pool* p = m_pools[static_cast<std::size_t>(id)];
    if (p->minimum < minimumSize)
        p->extend(minimumSize);
    return id;
}

SceneNodeManager::Pool* SceneNodeManager::pool(int poolId) const
{
    return poolId >= 0 && poolId < static_cast<int>(m_pools.size()) ? m_pools[static_cast<std::size_t>(poolId)]
                                                                    : nullptr;
}

const SceneNodeManager::Pool* SceneNodeManager::getPool(int poolId) const { return pool(poolId); }

// On failure null is returned and the caller's data pointer is left untouched.
duz::scene::ISceneNode* SceneNodeManager::grab(int poolId, LevelObject* owner, int dataWords, void*** data)
{
    Pool* p = pool(poolId);
    if (!p)
        return nullptr;
    Node* node = nullptr;
    const int count = p->count();
    // Idle instances come first, so slot 0 alone tells whether one is free. With 5 instances and 2
    // lent, slot 0 swaps with slot 2, and the lent block becomes slots 2 to 4.
    if (count > 0 && p->nodes[0]->idle)
    {
        node = p->nodes[0];
        // Into the lent block: the last idle slot.
        if (count - 1 > p->used)
            std::swap(p->nodes[0], p->nodes[static_cast<std::size_t>(count - 1 - p->used)]);
        node->setupUnmanaged(dataWords);
    }
    else
    {
        node = p->build();
        if (!node)
            return nullptr;
        // A new instance has no block yet, so nothing is overwritten. The owner fills the words
        // before the instance can be lent again.
        node->data = poolZeroedWords(dataWords);
        if (owner)
            owner->setupSceneNode(poolId, node->sceneNode, dataWords, node->data);
        // All the others are lent at this point, so appending keeps the lent block whole.
        p->nodes.push_back(node);
    }
    node->idle = false;
    ++p->used;
    if (data)
        *data = node->data;
    return node->sceneNode;
}

bool SceneNodeManager::drop(int poolId, const duz::scene::ISceneNode* sceneNode)
{
    Pool* p = pool(poolId);
    if (!sceneNode || !p || p->used <= 0)
        return false;
    const int count = p->count();
    const int firstLent = count - p->used;
    // Only the lent block is searched, so an instance that is already idle is not found and a
    // second drop returns false.
    for (int i = count - 1; i >= firstLent; --i)
    {
        Node* node = p->nodes[static_cast<std::size_t>(i)];
        if (node->sceneNode != sceneNode)
            continue;
        node->idle = true;
        node->idleSince = p->lastUse = now();
        // The returned instance moves to the front of the lent block, and the smaller count makes
        // that slot the last idle one. With 5 instances and 2 lent, giving back slot 4 swaps it
        // with slot 3 and leaves slot 4 lent.
        if (i != firstLent)
            std::swap(p->nodes[static_cast<std::size_t>(i)], p->nodes[static_cast<std::size_t>(firstLent)]);
        --p->used;
        return true;
    }
    return false;
}

bool SceneNodeManager::manage(int poolId, LevelObject* owner, int dataWords)
{
    Pool* p = pool(poolId);
    if (!p || !owner)
        return false;
    if (dataWords <= 0)
        return true;
    // Lent instances are included. Those that have a block are skipped, so a repeated call sets up
    // only the newcomers.
    for (Node* node : p->nodes)
    {
        if (node->data)
            continue;
        node->data = poolZeroedWords(dataWords);
        owner->setupSceneNode(poolId, node->sceneNode, dataWords, node->data);
    }
    return true;
}

void SceneNodeManager::reclaimGarbage()
{
    const std::uint32_t t = now();
    for (Pool* p : m_pools)
    {
        // An empty pool fails the first test, which keeps nodes[0] from being read. The unsigned
        // subtraction gives the right age even after the timer has wrapped past 0.
        if (p->used >= p->count() || t - p->lastUse <= RECLAIM_AGE || !p->nodes[0]->idle)
            continue;
        std::size_t slot = 0;
        while (slot < p->nodes.size() && p->nodes[slot]->idle && p->count() > p->minimum)
        {
            Node* node = p->nodes[slot];
            if (t - node->idleSince <= RECLAIM_AGE)
            {
                ++slot;
                continue;
            }
            // The last idle instance takes the slot, the last instance the
            // last idle slot, and the array loses its end.
            const std::size_t lastIdle = p->nodes.size() - 1 - static_cast<std::size_t>(p->used);
            // With 5 instances and 2 lent, removing slot 0 moves slot 2 into it and slot 4 into
            // slot 2, leaving 2 idle and 2 lent. The slot number stays, because the instance moved
            // in still has to be checked.
            p->nodes[slot] = p->nodes[lastIdle];
            p->nodes[lastIdle] = p->nodes.back();
            p->nodes.pop_back();
            delete node;
        }
    }
}

void SceneNodeManager::report() const
{
    const std::uint32_t t = now();
    Logs::info("+-- SceneNodeManager Report - BEGIN --------------------------------------------");
    Logs::info("| Pool    Nodes   Minimum Usage   Idle    Mesh");
    unsigned totalNodes = 0, totalLent = 0, totalIdleSeconds = 0;
    int totalMinimum = 0;
    for (std::size_t id = 0; id < m_pools.size(); ++id)
    {
        const Pool* p = m_pools[id];
        const unsigned count = static_cast<unsigned>(p->count());
        unsigned lent = 0;
        for (const Node* node : p->nodes)
            lent += node->idle ? 0 : 1;
        // Whole percent, rounded down: 3 lent of 8 give 37. An empty pool shows 0 instead of
        // dividing by 0.
        const unsigned usage = count ? lent * 100 / count : 0;
        const unsigned idle = p->used < p->count() ? (t - p->lastUse) / 1000 : 0;
        Logs::infof("| %04d    %04d    %04d    %3d%%    %3ds    %s", static_cast<int>(id), static_cast<int>(count),
                    p->minimum, static_cast<int>(usage), static_cast<int>(idle), p->name);
        totalNodes += count;
        totalLent += lent;
        totalIdleSeconds += idle;
        totalMinimum += p->minimum;
    }
    Logs::info("+---- TOTALS -------------------------------------------------------------------");
    Logs::info("| Pools   Nodes   Minimum Usage   IdleAVG");
    Logs::infof("| %04d    %04d    %04d    %3d%%    %3ds", static_cast<int>(m_pools.size()),
                static_cast<int>(totalNodes), totalMinimum,
                static_cast<int>(totalNodes ? totalLent * 100 / totalNodes : 0),
                static_cast<int>(totalNodes ? totalIdleSeconds / totalNodes : 0));
    Logs::info("+-- SceneNodeManager Report - END ----------------------------------------------\n");
    if (Logs::verbose())
        std::fflush(stdout);
}

void SceneNodeManager::tearDown()
{
    // Lent instances are destroyed too, so borrowers must be done with their nodes and data blocks
    // before this runs.
    for (Pool* p : m_pools)
        delete p;
    m_pools.clear();
    m_index.clear();
}

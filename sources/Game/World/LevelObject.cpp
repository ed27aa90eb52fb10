/*
 * Carries a city object from its record through being shown, hidden and destroyed. Load() fills in
 * the name, flags and metatype, then either builds a node the object owns or registers a scene
 * pool for the metatype. For pooled metatypes, enable(), disable() and Update() borrow and return
 * nodes through grabSceneNode() and dropSceneNode(), while owned nodes are just shown or hidden.
 * Kind, pool and pool size sit in static tables indexed by metatype, so one object's record
 * affects the others of its metatype. Highlights are borrowed nodes too, and have no effect or
 * icon to show until loadHighlights() has filled their tables.
 */
#include "World/LevelObject.h"

#include "Core/Application.h"
#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Core/Logs.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/SideMissions.h"
#include "Interface/Lock.h"
#include "Interface/MiniMap.h"
#include "World/CGameFactory.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/ObjectRecords.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/SceneNodeManager.h"
#include "World/ZA3DAdavi.h"

#include "collada/CColladaDatabase.h"
#include "device/VedidozeDevice.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ITimelineController.h"

#include <cstdio>
#include <cstring>

std::int8_t LevelObject::s_type[256] = {};
std::uint8_t LevelObject::s_nodePoolID[256] = {};
std::uint8_t LevelObject::s_nodePoolMinimumSize[256] = {};
// Both highlight tables stay null until loadHighlights() allocates them. Their counts are 0 until
// then, and showHighlight() tests the counts before indexing.
std::uint8_t* LevelObject::s_highlights = nullptr;
std::uint8_t* LevelObject::s_highlightsIcons = nullptr;
int LevelObject::s_highlightCount = 0;
int LevelObject::s_highlightIconCount = 0;

namespace
{
// The metatype tables start as setup() leaves them: zero-filled, every
// metatype would read as kind 0 borrowing its node from pool 0, and an
// object loaded before the first setup() would take the pooled path with a
// node of its own.
struct LevelObjectTablesAtStart
{
    // setup() writes just the three arrays above, which have storage before any constructor runs,
    // so it relies on no other static object.
    LevelObjectTablesAtStart() { LevelObject::setup(); }
} levelObjectTablesAtStart;

// Null while there is no application or no device, so callers test the result: Load() then leaves
// the node unattached, and showHighlight() detaches the highlight from the object instead of
// moving it to the root.
duz::scene::ISceneManager* objectSceneManager()
{
    Application* app = Application::GetInstance();
    duz::VedidozeDevice* device = app ? app->getDevice() : nullptr;
    return device ? device->getSceneManager() : nullptr;
}

// Lighting, the diffuse-batchable state and fog, over the whole subtree.
void objectLightAndFog(duz::scene::ISceneNode* node)
{
    ZA3DAdavi::SetMaterialFlag(node, duz::video::EMF_LIGHTING, true);
    ZA3DAdavi::SetMaterialFlag(node, duz::video::EMF_DIFFUSE_FROM_VERTEX, true);
    ZA3DAdavi::SetMaterialFlag(node, duz::video::EMF_FOG_ENABLE, true);
}

// Null and "" count alike as no text, so a record may leave its file or node name out either way.
bool objectHasText(const char* text) { return text && *text; }

} // namespace

LevelObject::LevelObject(int) {}

LevelObject::~LevelObject()
{
    // A minimap that tracks the object must not draw it once it is gone.
    MiniMap::forgetEverywhere(this);
    // Nor may a mission condition that watches it read it again.
    if (ScriptManager* scripts = ScriptManager::getExistingInstance())
        scripts->objectRemoved(this);
    // Nor a side job that placed it or carries it.
    SideMissionManager::objectRemoved(this);
    // A pooled highlight goes back first, then the node: an own one leaves
    // the scene and is released, a pooled one goes back hidden.
    showHighlight(-1);
    if (m_sceneNode)
    {
        if (m_ownsNode)
        {
            // remove() takes the node out of its parent; drop() then gives up the object's own
            // reference.
            m_sceneNode->remove();
            m_sceneNode->drop();
        }
        else
        {
            m_sceneNode->setVisible(false);
            SceneNodeManager::getInstance()->drop(getScenePool(), m_sceneNode);
        }
        m_sceneNode = nullptr;
    }
    // The name must outlive the getScenePool() call above, which may still look the metatype up by
    // name.
    delete[] m_name;
    delete m_physics;
}

// ---- metatype, name, kind ----

std::uint8_t LevelObject::GetMetatype()
{
    // The lookup repeats on each call while the metatype is NONE. A result of -1 masks to 255,
    // which is NONE again, so a failed lookup is retried later; a found value is kept, even if
    // SetName() changes the name afterwards.
    if (m_metatype == NONE && m_name && GameObjectManager::s_gom)
        m_metatype = static_cast<std::uint8_t>(GameObjectManager::s_gom->GetMetatypeFromName(m_name) & 0xFF);
    return m_metatype;
}

void LevelObject::SetName(const char* name)
{
    delete[] m_name;
    m_name = nullptr;
    if (!name)
        return;
    const std::size_t n = std::strlen(name);
    m_name = new char[n + 1];
    std::memcpy(m_name, name, n + 1);
}

// The tables have 256 entries, so even the unresolved metatype 255 is a valid index.
int LevelObject::getSpawnType() { return s_type[GetMetatype()]; }

int LevelObject::getScenePool()
{
    const std::uint8_t pool = s_nodePoolID[GetMetatype()];
    // The stored byte 255 becomes -1, so callers can test for a pool with a plain sign check; real
    // pools run from 0 to 254.
    return pool == NONE ? -1 : pool;
}

void LevelObject::setSceneNode(duz::scene::ISceneNode* node)
{
    // The new node is grabbed before the old one is dropped, so passing the node already held
    // cannot destroy it in between. A borrowed node is not dropped, because the object holds no
    // reference to it.
    if (node)
        node->grab();
    if (m_sceneNode && m_ownsNode)
        m_sceneNode->drop();
    m_sceneNode = node;
    m_ownsNode = node != nullptr;
}

void LevelObject::setPhysicAttributes(PhysicAttributes* physics)
{
    // Setting the same attributes again must not delete them.
    if (physics != m_physics)
        delete m_physics;
    m_physics = physics;
}

void LevelObject::setup()
{
    for (int m = 0; m < 256; ++m)
    {
        // -1 is the value Load() looks for to let the first record of a metatype set its kind.
        s_type[m] = -1;
        s_nodePoolID[m] = NONE;
        s_nodePoolMinimumSize[m] = 0;
    }
}

// ---- placement ----

std::uint16_t LevelObject::GetMatID() const
{
    return m_physics && m_physics->m_probeCount > 0 ? m_physics->m_probes[0].m_triSet : 0;
}

std::uint16_t LevelObject::GetTriID() const
{
    return m_physics && m_physics->m_probeCount > 0 ? m_physics->m_probes[0].m_triIndex : 0;
}

duz::core::vector3df LevelObject::GetPosition() const
{
    return m_sceneNode ? m_sceneNode->getAbsolutePosition() : duz::core::vector3df(0, 0, 0);
}

duz::core::quaternion LevelObject::GetRotation() const
{
    return m_sceneNode ? m_sceneNode->getRotation() : duz::core::quaternion();
}

duz::core::vector3df LevelObject::GetRight() const
{
    if (!m_sceneNode)
        return duz::core::vector3df(-1, 0, 0);
    const duz::core::matrix4& m = m_sceneNode->getAbsoluteTransformation();
    // The row is not normalised, so any scale in the transformation shows in the length: a uniform
    // scale of 2 gives a vector of length 2. The same holds for GetFront().
    return duz::core::vector3df(-m[0], -m[1], -m[2]);
}

duz::core::vector3df LevelObject::GetFront() const
{
    if (!m_sceneNode)
        return duz::core::vector3df(0, -1, 0);
    const duz::core::matrix4& m = m_sceneNode->getAbsoluteTransformation();
    return duz::core::vector3df(-m[4], -m[5], -m[6]);
}

void LevelObject::SetPosition(const duz::core::vector3df& position)
{
    if (!m_sceneNode)
        return;
    m_sceneNode->setPosition(position);
    // GetPosition() reads the absolute position, so it is brought up to date here rather than at
    // the next scene update.
    m_sceneNode->updateAbsolutePosition();
}

void LevelObject::SetRotation(const duz::core::vector3df& degrees)
{
    if (!m_sceneNode)
        return;
    const float toRadians = 0.017453292f;
    // The engine's Euler rule (half angles), normalised unless its squared
    // length is exactly 1.
    duz::core::quaternion q(degrees.X * toRadians, degrees.Y * toRadians, degrees.Z * toRadians);
    // Unlike SetPosition(), nothing here refreshes the absolute transformation that GetRight() and
    // GetFront() read. Load() calls updateAbsolutePosition() itself after turning and scaling the
    // node.
    m_sceneNode->setRotation(q);
}

void LevelObject::SetRotation(const duz::core::quaternion& rotation)
{
    if (m_sceneNode)
        m_sceneNode->setRotation(rotation);
}

// ---- loading ----

void LevelObject::Load(const Structs::GameObjectBasic& record, duz::collada::CColladaFactory* factory)
{
    m_listIndex = static_cast<std::int8_t>(record.list);
    SetName(record.name.get());
    m_flags = record.flags;
    // Needs the name set just above, since an unresolved metatype is found through it. All the
    // table accesses below use this index.
    const std::uint8_t metatype = GetMetatype();
    m_icon = static_cast<std::uint8_t>(record.icon);
    // The first record of a metatype decides for all later ones: if it has type 3 and a second has
    // type 5, the entry stays 3, and setSpawnType() at the end gets 3 for both.
    if (s_type[metatype] == -1)
    {
        s_type[metatype] = static_cast<std::int8_t>(record.type);
        s_nodePoolMinimumSize[metatype] = static_cast<std::uint8_t>(record.poolMinimum);
    }

    // A file with a node name gives that one node, even when the pooled flag is set; a file with
    // the flag alone gives a pool; a file with neither gives the whole scene. Without a file, the
    // object keeps the node it may already have.
    const char* file = record.file.get();
    if (objectHasText(file))
    {
        duz::scene::ISceneNode* node = nullptr;
        if (objectHasText(record.node.get()))
            node = duz::collada::CColladaDatabase::constructNode(file, record.node.get(), factory);
        else if (m_flags & FLAG_POOLED_SCENE)
        {
            // Only the pool is set up here and node stays null. The object borrows its instance
            // later, in enable() or Update(), so the base placement calls below do nothing if it
            // has no node yet.
            const int pool =
                SceneNodeManager::getInstance()->findOrCreatePool(file, s_nodePoolMinimumSize[metatype], factory);
            // Pool 255 would read as none, and 256 on as another pool.
            if (pool >= NONE)
            {
                Logs::error("LevelObject: too many scene pools");
                s_nodePoolID[metatype] = NONE;
            }
            else
                s_nodePoolID[metatype] = static_cast<std::uint8_t>(pool < 0 ? NONE : pool);
        }
        else
            node = duz::collada::CColladaDatabase::constructScene(file, factory);
        if (node)
        {
            // Loading again replaces an owned node. The new one is not grabbed, unlike in
            // setSceneNode(): the object takes over the reference that came with its construction.
            if (m_sceneNode && m_ownsNode)
            {
                m_sceneNode->remove();
                m_sceneNode->drop();
            }
            m_sceneNode = node;
            m_ownsNode = true;
        }
    }

    SetPosition(duz::core::vector3df(static_cast<float>(record.position.x), static_cast<float>(record.position.y),
                                     static_cast<float>(record.position.z)));
    SetRotation(duz::core::vector3df(static_cast<float>(record.rotation.x), static_cast<float>(record.rotation.y),
                                     static_cast<float>(record.rotation.z)));

    if (m_sceneNode)
    {
        objectLightAndFog(m_sceneNode);
        ZA3DAdavi::SetColor(m_sceneNode, duz::video::SColor(0xFF000000u), ZA3DAdavi::COLOR_EMISSIVE);
        ZA3DAdavi::SetColor(m_sceneNode, duz::video::SColor(0xFFFFFFFFu), ZA3DAdavi::COLOR_DIFFUSE);
        ZA3DAdavi::SetColor(m_sceneNode, duz::video::SColor(0xFFFFFFFFu), ZA3DAdavi::COLOR_AMBIENT);
        ZA3DAdavi::SetColor(m_sceneNode, duz::video::SColor(0xFFFFFFFFu), ZA3DAdavi::COLOR_SPECULAR);
        // The record gives scale in percent: 100 becomes 1.0 and 250 becomes 2.5.
        m_sceneNode->setScale(duz::core::vector3df(static_cast<float>(record.scale.x),
                                                   static_cast<float>(record.scale.y),
                                                   static_cast<float>(record.scale.z)) *
                              0.01f);
        // Both bits are required: flags 0x3 show the node, 0x1 or 0x2 alone leave it hidden.
        m_sceneNode->setVisible((m_flags & (FLAG_ENABLED | FLAG_SHOWN)) == (FLAG_ENABLED | FLAG_SHOWN));
        m_sceneNode->updateAbsolutePosition();
        if (duz::scene::ISceneManager* smgr = objectSceneManager())
            smgr->getRootSceneNode()->addChild(m_sceneNode);
    }

    if (GameObjectManager::s_gom)
        m_list = GameObjectManager::s_gom->getObjectList(m_listIndex);
    setSpawnType(s_type[metatype]);
}

// ---- enabling ----

void LevelObject::enable()
{
    // Cancels a pending disable even for an object that is already enabled, which is why it
    // precedes the early return. That return keeps the object from being counted twice for its
    // kind.
    m_flags &= ~FLAG_DISABLE_PENDING;
    if (m_flags & FLAG_ENABLED)
        return;
    m_flags |= FLAG_ENABLED | FLAG_SHOWN;
    if (getScenePool() >= 0)
    {
        // If the pool has no instance to give, the object is still enabled with FLAG_SHOWN set,
        // and the base Update() tries again on later calls.
        if (!m_sceneNode)
            grabSceneNode(0, nullptr);
    }
    if (m_sceneNode)
        m_sceneNode->setVisible(true);
    if (GameObjectManager* gom = GameObjectManager::s_gom)
    {
        // The object has a single pair of neighbour links, so it must leave one list before it
        // joins another.
        if (m_list)
            m_list->Remove(this);
        gom->getObjectList(0)->Add(this);
        gom->AddGameObjectOfType(s_type[GetMetatype()]);
    }
}

void LevelObject::disable()
{
    // An object that is not enabled has already been uncounted, so a second call must not reach
    // the count below.
    if (!(m_flags & FLAG_ENABLED))
        return;
    // The player and the lock let go of the object, so that neither keeps aiming at something
    // hidden. Nothing is released when the player itself is being disabled.
    if (auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer()))
        if (player != this && player->getTarget() == this)
        {
            player->SetTarget(nullptr);
            if (Lock::s_lock && Lock::s_lock->getTarget() == this)
                Lock::s_lock->setTarget(nullptr);
        }
    m_flags &= ~(FLAG_ENABLED | FLAG_SHOWN | FLAG_DISABLE_PENDING);
    if (m_sceneNode)
    {
        m_sceneNode->setVisible(false);
        if (getScenePool() >= 0)
            dropSceneNode();
    }
    if (GameObjectManager* gom = GameObjectManager::s_gom)
    {
        if (m_list)
            m_list->Remove(this);
        gom->getObjectList(2)->Add(this);
        gom->RemoveGameObjectOfType(getSpawnType());
    }
    // Comes after the uncounting: a derived class may answer another kind from getSpawnType(), and
    // the count must drop for that one. The metatype's own kind is then restored.
    setSpawnType(s_type[GetMetatype()]);
    clearPhotographed();
}

void LevelObject::Update(int)
{
    // Objects without a pool keep their node, so there is nothing to match. For pooled ones, flags
    // 0x1 with a node give it back, and flags 0x3 without one borrow it.
    if (getScenePool() < 0)
        return;
    if (m_sceneNode && !(m_flags & FLAG_SHOWN))
        dropSceneNode();
    else if (!m_sceneNode && (m_flags & FLAG_SHOWN))
        grabSceneNode(0, nullptr);
}

// ---- pooled nodes ----

duz::scene::ISceneNode* LevelObject::grabSceneNode(int dataWords, void*** data)
{
    const int pool = getScenePool();
    if (pool < 0 || m_sceneNode)
        return m_sceneNode;
    duz::scene::ISceneNode* node = SceneNodeManager::getInstance()->grab(pool, this, dataWords, data);
    if (!node)
        return nullptr;
    m_sceneNode = node;
    // Marks the node as borrowed, so the destructor and dropSceneNode() return it to the pool
    // instead of dropping a reference.
    m_ownsNode = false;
    // Only the position is reset; rotation and scale stay as the pool hands them over. The caller
    // places the object afterwards.
    node->setPosition(duz::core::vector3df(0, 0, 0));
    node->updateAbsolutePosition();
    objectLightAndFog(node);
    node->setVisible(true);
    return node;
}

void LevelObject::dropSceneNode()
{
    const int pool = getScenePool();
    if (pool < 0 || !m_sceneNode || m_ownsNode)
        return;
    // The highlight is a child of this node. Left attached, it would go back to the pool with it
    // and turn up on the next borrower.
    if (m_highlightPool != NONE)
        showHighlight(-1);
    m_sceneNode->setVisible(false);
    // The pointer is cleared only once the pool has taken the node back; otherwise the object
    // keeps it, hidden.
    if (SceneNodeManager::getInstance()->drop(pool, m_sceneNode))
        m_sceneNode = nullptr;
}

void LevelObject::setupSceneNode(int, duz::scene::ISceneNode*, int, void**) {}

// ---- highlights ----

void LevelObject::showHighlight(int h)
{
    if (h >= 0)
    {
        // Icon and effect are looked up separately, and the tables may differ in length: with 3
        // effects and 5 icons, highlight 4 changes the icon only. The icon also changes when an
        // effect is already showing, but that effect stays; showHighlight(-1) has to come first to
        // swap it. Taking a highlight away leaves the icon as it is.
        if (h < s_highlightIconCount)
            m_icon = s_highlightsIcons[h];
        if (m_highlightNode || !m_sceneNode || h >= s_highlightCount || s_highlights[h] == NONE)
            return;
        duz::scene::ISceneNode* node = SceneNodeManager::getInstance()->grab(s_highlights[h], nullptr, 0, nullptr);
        if (!node)
            return;
        m_highlightNode = node;
        m_highlightPool = s_highlights[h];
        objectLightAndFog(node);
        m_sceneNode->addChild(node);
        node->setVisible(true);
        if (!node->getAnimators().empty())
            if (duz::scene::ITimelineController* timeline = (*node->getAnimators().begin())->getTimelineCtrl())
                timeline->setLoop(true);
        // An identity relative transformation puts the effect at the object's origin, clearing any
        // offset from earlier use, and lets it follow the object.
        node->setRelativeTransformation(duz::core::matrix4());
        node->updateAbsolutePosition();
        return;
    }
    if (!m_highlightNode)
        return;
    m_highlightNode->setVisible(false);
    // Without a pool number there is nowhere to return the node, so it is only hidden.
    if (m_highlightPool == NONE)
        return;
    // Back under the root with the pool's idle instances, where every
    // instance of a pool lives.
    if (duz::scene::ISceneManager* smgr = objectSceneManager())
        smgr->getRootSceneNode()->addChild(m_highlightNode);
    else if (m_sceneNode)
        m_sceneNode->removeChild(m_highlightNode);
    if (SceneNodeManager::getInstance()->drop(m_highlightPool, m_highlightNode))
    {
        m_highlightNode = nullptr;
        m_highlightPool = NONE;
    }
}

bool LevelObject::loadHighlights(const char* path)
{
    ResStream file(path, 1);
    if (!file.IsLoaded())
    {
        char line[300];
        std::snprintf(line, sizeof line, "LevelObject: cannot read %s", path ? path : "(null)");
        Logs::error(line);
        return false;
    }
    // The bytes belong to file, which lives until the parse returns; the tables hold copies, so
    // nothing points into it afterwards.
    return loadHighlights(file.GetPtr(), file.Length());
}

bool LevelObject::loadHighlights(const unsigned char* bytes, int size)
{
    // The old tables go first, so a failed load leaves no highlights rather than the previous
    // ones. The data, big-endian, is an effect count, that many names, an icon count and that many
    // four-byte icons.
    freeHighlights();
    BufferStream buffer(0, size, const_cast<unsigned char*>(bytes));
    DataStream in(buffer, DataStream::BIG);
    // Each effect's name takes at least its four length bytes, each icon
    // four bytes: a count that promises more is refused.
    if (in.Remaining() < 4)
    {
        Logs::error("Highlights: the file ends before its effect count");
        return false;
    }
    const int n = in.ReadInt();
    // With 20 bytes left, for example, at most 5 effects are accepted. Checking before the
    // allocation keeps a damaged count from asking for a huge table.
    if (n < 0 || n > in.Remaining() / 4)
    {
        Logs::error("Highlights: effect count beyond the file");
        return false;
    }
    // An empty table still gets one byte, so the pointer is not null; the count of 0 keeps that
    // byte from being read.
    s_highlights = new std::uint8_t[static_cast<std::size_t>(n ? n : 1)];
    s_highlightCount = n;
    for (int i = 0; i < n; ++i)
    {
        Structs::String name(in.ReadAndAllocateString());
        // An effect without a name keeps its place with no pool, so the numbers of the effects
        // after it do not shift.
        const int pool =
            objectHasText(name.get())
                ? SceneNodeManager::getInstance()->findOrCreatePool(name.get(), 6, CGameFactory::getInstance())
                : -1;
        s_highlights[i] = static_cast<std::uint8_t>(pool < 0 || pool >= NONE ? NONE : pool);
    }
    if (in.Remaining() < 4)
    {
        Logs::error("Highlights: the file ends before its icon count");
        // The effects are already stored by now, so they are freed to avoid a half-loaded table.
        // Pools created for them stay with the SceneNodeManager.
        freeHighlights();
        return false;
    }
    const int m = in.ReadInt();
    if (m < 0 || m > in.Remaining() / 4)
    {
        Logs::error("Highlights: icon count beyond the file");
        freeHighlights();
        return false;
    }
    s_highlightsIcons = new std::uint8_t[static_cast<std::size_t>(m ? m : 1)];
    s_highlightIconCount = m;
    // Only the low byte of each integer is kept: -1 becomes 255, the value for no icon.
    for (int i = 0; i < m; ++i)
        s_highlightsIcons[i] = static_cast<std::uint8_t>(in.ReadInt());
    return true;
}

void LevelObject::freeHighlights()
{
    // Deleting null is harmless, so this may run before any load or twice in a row. The counts
    // must return to 0 with the pointers, since showHighlight() relies on them as its bounds.
    delete[] s_highlights;
    delete[] s_highlightsIcons;
    s_highlights = nullptr;
    s_highlightsIcons = nullptr;
    s_highlightCount = 0;
    s_highlightIconCount = 0;
}

// ---- RenderObject ----

RenderObject::RenderObject(LevelObject* object) : m_object(object), m_sceneManager(nullptr), m_driver(nullptr)
{
    // The pointers are fetched once and no reference is taken. They stay null if there is no
    // device at this moment, even if one is created later.
    Application* app = Application::GetInstance();
    if (duz::VedidozeDevice* device = app ? app->getDevice() : nullptr)
    {
        m_sceneManager = device->getSceneManager();
        m_driver = device->getVideoDriver();
    }
}

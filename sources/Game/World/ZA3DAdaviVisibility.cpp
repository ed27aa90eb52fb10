// The frame's visibility walk: what the city streams with the view (billboard
// groups, static bodies, spawn points), and the renderable list the custom
// scene manager draws besides its batches.
#include "World/ZA3DAdavi.h"

#include "Core/Application.h"
#include "Gameplay/Rocket.h"
#include "Gameplay/Trail.h"
#include "Interface/CameraManager.h"
#include "Interface/Lock.h"
#include "World/BulletTraceManager.h"
#include "World/CCustomSceneManager.h"
#include "World/Character.h"
#include "World/CollisionBodyDef.h"
#include "World/CustomBillboardSceneNode.h"
#include "World/CustomSkyBoxSceneNode.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/Item.h"
#include "World/NPC.h"
#include "World/OctTreeAABB.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"
#include "World/PlayerTest.h"
#include "World/SpawnPoint.h"
#include "World/Vehicle.h"

#include "device/VedidozeDevice.h"
#include "scene/IBillboardSceneNode.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IMeshSceneNode.h"
#include "scene/SViewFrustum.h"

using namespace duz;
using namespace duz::scene;

// Streams scenery, static bodies and spawn points with the view, one frame at a time. A frame has
// a fixed order: the previous results are saved and the current lists emptied, the octree walk
// hands over each entry it reaches, then the two generations are compared to show or hide nodes
// and to create or destroy bodies. The same pass refills the list of nodes to draw, streamed
// groups first and moving objects after them. The static lists are the shared state and hold plain
// pointers, so whatever a frame reached must still exist when the next frame compares against it.
// Until the lists are created, the steps return without doing anything.
OctTreeAABB* ZA3DAdavi::sceneOcttree = nullptr;
core::array<ISceneNode*> ZA3DAdavi::lightsNodes;
PlayerTest* ZA3DAdavi::playerTest = nullptr;
IBillboardSceneNode* ZA3DAdavi::sunGlow = nullptr;
core::array<CollisionBodyDef*>* ZA3DAdavi::LastVisibleNodes = nullptr;
core::array<CollisionBodyDef*>* ZA3DAdavi::VisibleNodes = nullptr;
core::array<ISceneNode*>* ZA3DAdavi::LastVisibleSceneNodes = nullptr;
core::array<ISceneNode*>* ZA3DAdavi::VisibleSceneNodes = nullptr;
core::array<SpawnPoint*>* ZA3DAdavi::VisibleSpawnPoint = nullptr;

namespace
{

// Walks are numbered so that an entry sitting in several leaves gives its
// node once per frame.
u32 s_walkNumber = 0;

template <class T>
bool holds(const core::array<T>& list, const T& value)
{
    for (u32 i = 0; i < list.size(); ++i)
        if (list[i] == value)
            return true;
    return false;
}

// The target is emptied before the copy, so the two arguments must be different arrays; one array
// passed as both would end up empty.
template <class T>
void copyInto(core::array<T>& to, const core::array<T>& from)
{
    to.set_used(0);
    for (u32 i = 0; i < from.size(); ++i)
        to.push_back(from[i]);
}

// Null counts as hidden, so optional nodes can be passed directly. Callers test this before an
// ESNT_ANY pass, because that pass switches the whole subtree to visible and would bring a hidden
// effect back.
bool shown(const ISceneNode* node) { return node && node->isVisible(); }

// The order of the calls is the order in the list: a character's shadow goes before its body, a
// vehicle's after it. Skinned and rigid meshes are gathered in separate passes over the same
// subtree, so the skinned parts come first.
void addObjectRenderables(LevelObject* object, core::array<ISceneNode*>& list)
{
    ISceneNode* node = object->getSceneNode();
    // By the object's own class: its metatype's kind is the first record's
    // of that metatype, which may have been of another class.
    if (Character* character = object->asCharacter())
    {
        ZA3DAdavi::AddRenderables(character->getAnimationInfo().shadowNode, list, ESNT_COLLADA_MESH);
        ZA3DAdavi::AddRenderables(node, list, ESNT_COLLADA_SKIN_MESH);
        ZA3DAdavi::AddRenderables(node, list, ESNT_COLLADA_MESH);
    }
    else if (Vehicle* vehicle = object->asVehicle())
    {
        ZA3DAdavi::AddRenderables(node, list, ESNT_COLLADA_SKIN_MESH);
        ZA3DAdavi::AddRenderables(node, list, ESNT_COLLADA_MESH);
        ZA3DAdavi::AddRenderables(vehicle->getShadowNode(), list, ESNT_COLLADA_MESH);
        if (shown(vehicle->getSmokeNode()))
            ZA3DAdavi::AddRenderables(vehicle->getSmokeNode(), list, ESNT_ANY);
        if (shown(vehicle->getFireNode()))
            ZA3DAdavi::AddRenderables(vehicle->getFireNode(), list, ESNT_ANY);
        for (int wheel = 0; wheel < 4; ++wheel)
        {
            Trail* trail = vehicle->getTrail(wheel);
            ISceneNode* ribbon = trail ? trail->getMeshNode() : nullptr;
            if (shown(ribbon))
                ZA3DAdavi::AddRenderables(ribbon, list, ESNT_ANY);
        }
    }
    else if (Item* item = object->asItem())
    {
        ZA3DAdavi::AddRenderables(item->getGlowNode(), list, ESNT_COLLADA_MESH);
        ZA3DAdavi::AddRenderables(node, list, ESNT_COLLADA_MESH);
    }
    else
        ZA3DAdavi::AddRenderables(node, list, ESNT_COLLADA_MESH);
    // Outside the class chain, so a highlight is added for whichever class the object has.
    if (ISceneNode* highlight = object->getHighlightNode())
        ZA3DAdavi::AddRenderables(highlight, list, ESNT_COLLADA_MESH);
}

// The effects, the objects in play, the sky, the player and the lights, in
// the order the scene manager draws them.
void addFrameRenderables(core::array<ISceneNode*>& list)
{
    ISceneNode* explosion = Explosion::s_explosion;
    ISceneNode* blood = Character::m_bloodSplash;
    if (shown(explosion))
        ZA3DAdavi::AddRenderables(explosion, list, ESNT_ANY);
    if (shown(blood))
        ZA3DAdavi::AddRenderables(blood, list, ESNT_ANY);
    // An object whose scene node is hidden is skipped whole, so its shadow, effects and highlight
    // stay out of the list too.
    if (GameObjectManager* gom = GameObjectManager::s_gom)
        for (LevelObject* o = gom->getObjectList(0)->GetFirst(); o; o = o->getNext())
            if (shown(o->getSceneNode()))
                addObjectRenderables(o, list);
    if (ZA3DAdavi::sunGlow)
        list.push_back(ZA3DAdavi::sunGlow);
    ZA3DAdavi::AddRenderables(ZA3DAdavi::s_skyBox, list, ESNT_SKY_BOX);
    // ESNT_UNKNOWN is compared like an ordinary type here; unlike ESNT_ANY it matches nothing else
    // and leaves the visible flags alone.
    if (BulletTraceManager* traces = ZA3DAdavi::s_bulletTraceManager)
        ZA3DAdavi::AddRenderables(traces, list, ESNT_UNKNOWN);
    if (PlayerTest* player = ZA3DAdavi::playerTest)
    {
        ZA3DAdavi::AddRenderables(player->getSceneNode(), list, ESNT_COLLADA_SKIN_MESH);
        ZA3DAdavi::AddRenderables(player->getSceneNode(), list, ESNT_COLLADA_MESH);
        ZA3DAdavi::AddRenderables(player->getAnimationInfo().shadowNode, list, ESNT_COLLADA_MESH);
    }
    if (Lock::s_lock)
        ZA3DAdavi::AddRenderables(Lock::s_lock->getNode(), list, ESNT_COLLADA_MESH);
    if (shown(explosion))
        ZA3DAdavi::AddRenderables(explosion, list, ESNT_COLLADA_MESH);
    if (shown(blood))
        ZA3DAdavi::AddRenderables(blood, list, ESNT_COLLADA_MESH);
    if (BulletTraceManager* traces = ZA3DAdavi::s_bulletTraceManager)
    {
        ISceneNode** impacts = traces->getImpacts();
        // The array itself may be null, which ends the loop at once; a null slot is passed on and
        // skipped by AddRenderables.
        for (s32 i = 0; impacts && i < BulletTraceManager::kMaxTraces; ++i)
            ZA3DAdavi::AddRenderables(impacts[i], list, ESNT_COLLADA_MESH);
    }
    for (u32 i = 0; i < ZA3DAdavi::lightsNodes.size(); ++i)
        list.push_back(ZA3DAdavi::lightsNodes[i]);
}

// Only the live bodies go. The body and shape definitions stay in the set, and the cleared flag
// lets createBodies build it again when it is next reached.
void destroyBodies(CollisionBodyDef* set)
{
    phys::World* world = PhysicAttributes::s_world;
    for (u32 i = 0; i < set->m_bodies.size(); ++i)
        if (world && set->m_bodies[i])
            world->DestroyBody(set->m_bodies[i]);
    set->m_bodies.set_used(0);
    set->m_bodiesCreated = false;
}

void createBodies(CollisionBodyDef* set)
{
    phys::World* world = PhysicAttributes::s_world;
    // Returns before the flag is set, so a set that stays in view is tried again on the next
    // frame.
    if (!world)
        return;
    // Definitions are paired by index and the shorter list sets the limit: three body definitions
    // with two shape definitions give two bodies.
    for (u32 i = 0; i < set->m_bodyDefs.size() && i < set->m_shapeDefs.size(); ++i)
        if (phys::Body* body = world->CreateBody(set->m_bodyDefs[i]))
        {
            body->CreateShape(set->m_shapeDefs[i]);
            set->m_bodies.push_back(body);
        }
    set->m_bodiesCreated = true;
}

template <class T>
core::array<T>* newVisibilitySet()
{
    auto* set = new core::array<T>();
    set->set_granularity(16);
    return set;
}

} // namespace

void ZA3DAdavi::createVisibilitySets()
{
    // Frees the lists of an earlier call first, so calling this again starts from empty lists
    // without leaking the old ones.
    deleteVisibilitySets();
    LastVisibleNodes = newVisibilitySet<CollisionBodyDef*>();
    VisibleNodes = newVisibilitySet<CollisionBodyDef*>();
    LastVisibleSceneNodes = newVisibilitySet<ISceneNode*>();
    VisibleSceneNodes = newVisibilitySet<ISceneNode*>();
    VisibleSpawnPoint = newVisibilitySet<SpawnPoint*>();
}

// Frees the arrays alone; the nodes, spawn points and bodies they refer to are left as they are.
// The pointers are nulled because the frame steps test VisibleNodes to learn whether the lists
// exist, and so that a second call does no harm.
void ZA3DAdavi::deleteVisibilitySets()
{
    delete LastVisibleNodes;
    delete VisibleNodes;
    delete LastVisibleSceneNodes;
    delete VisibleSceneNodes;
    delete VisibleSpawnPoint;
    LastVisibleNodes = VisibleNodes = nullptr;
    LastVisibleSceneNodes = VisibleSceneNodes = nullptr;
    VisibleSpawnPoint = nullptr;
}

// Parents are listed before their children. A node of another type is passed over but its children
// are still searched, and a hidden node does not stop the descent.
void ZA3DAdavi::AddRenderables(ISceneNode* node, core::array<ISceneNode*>& list, ESCENE_NODE_TYPE type)
{
    if (!node)
        return;
    if (type == ESNT_ANY)
    {
        node->setVisible(true);
        list.push_back(node);
    }
    else if (node->getType() == type)
        list.push_back(node);
    for (ISceneNode* child : node->getChildren())
        AddRenderables(child, list, type);
}

void ZA3DAdavi::updateVisibility(int dt)
{
    ICameraSceneNode* camera = CameraManager::getInstance()->getCamera();
    const SViewFrustum* frustum = camera ? camera->getViewFrustum() : nullptr;
    // With no camera or frustum the box is null: the walk is skipped but the frame still runs, so
    // what was in view before is hidden and its bodies are destroyed.
    updateVisibility(dt, frustum ? &frustum->boundingBox : nullptr);
}

namespace
{

// The scratch list stands in when there is no device or its scene manager is of another class, so
// callers can fill a list without testing for one.
core::array<ISceneNode*>& visibilityRenderables()
{
    static core::array<ISceneNode*> scratch;
    VedidozeDevice* device = Application::GetInstance()->getDevice();
    auto* manager = device ? dynamic_cast<CCustomSceneManager*>(device->getSceneManager()) : nullptr;
    return manager ? manager->getRenderableNodeList() : scratch;
}

} // namespace

void ZA3DAdavi::updateVisibility(int dt, const core::aabbox3d<f32>* frustumBox)
{
    if (!VisibleNodes)
        return;
    beginVisibility();
    // Without entries there is no tree and nothing to reach.
    if (sceneOcttree && sceneOcttree->root && frustumBox)
        sceneOcttree->walk(*frustumBox, [](OctTreeAABB::RootNode* entry) { reachEntry(entry); });
    applyVisibility(dt);
}

void ZA3DAdavi::beginVisibility()
{
    if (!VisibleNodes)
        return;
    visibilityRenderables().set_used(0);
    copyInto(*LastVisibleNodes, *VisibleNodes);
    copyInto(*LastVisibleSceneNodes, *VisibleSceneNodes);
    // The marks must be cleared while the list still names the sets. This keeps the rule that a
    // set is marked exactly when it is in VisibleNodes.
    for (u32 i = 0; i < VisibleNodes->size(); ++i)
        (*VisibleNodes)[i]->m_reached = false;
    VisibleNodes->set_used(0);
    VisibleSceneNodes->set_used(0);
    VisibleSpawnPoint->set_used(0);
    ++s_walkNumber;
}

void ZA3DAdavi::reachEntry(OctTreeAABB::RootNode* entry)
{
    // An entry without bodies that sits in three leaves arrives three times: the first call stores
    // the walk number, and the other two find it equal and do not add the node again. Entries with
    // bodies rely on the mark of their set instead, so if two entries share a set, the first one
    // reached adds its node.
    const bool again = entry->lastWalk == s_walkNumber;
    entry->lastWalk = s_walkNumber;
    if (!entry->bodies)
    {
        if (entry->node && !again)
            VisibleSceneNodes->push_back(entry->node);
        if (entry->spawnPoint)
            VisibleSpawnPoint->push_back(entry->spawnPoint);
    }
    else if (!entry->bodies->m_reached)
    {
        VisibleNodes->push_back(entry->bodies);
        if (entry->node)
            VisibleSceneNodes->push_back(entry->node);
        entry->bodies->m_reached = true;
    }
}

void ZA3DAdavi::applyVisibility(int dt)
{
    if (!VisibleNodes)
        return;
    core::array<ISceneNode*>& renderables = visibilityRenderables();
    for (u32 i = 0; i < LastVisibleSceneNodes->size(); ++i)
    {
        ISceneNode* node = (*LastVisibleSceneNodes)[i];
        // Each node is looked up in the current list, so the cost grows with the product of both
        // list sizes.
        if (node->isVisible() && !holds(*VisibleSceneNodes, node))
            node->setVisible(false);
    }
    for (u32 i = 0; i < VisibleSceneNodes->size(); ++i)
    {
        ISceneNode* node = (*VisibleSceneNodes)[i];
        if (!node->isVisible())
            node->setVisible(true);
        // Needed for nodes that stayed in view as well, since beginVisibility emptied the list.
        AddRenderables(node, renderables, ESNT_ANY);
    }
    for (u32 i = 0; i < VisibleSpawnPoint->size(); ++i)
        (*VisibleSpawnPoint)[i]->Update(dt);
    // A set reached this frame carries the mark again.
    for (u32 i = 0; i < LastVisibleNodes->size(); ++i)
    {
        CollisionBodyDef* set = (*LastVisibleNodes)[i];
        // If the last frame reached sets A and B and this one reaches B and C, A loses its bodies
        // here, B keeps its own untouched, and C gets new ones in the last loop.
        if (set->m_bodiesCreated && !set->m_reached)
            destroyBodies(set);
    }
    addFrameRenderables(renderables);
    for (u32 i = 0; i < VisibleNodes->size(); ++i)
    {
        CollisionBodyDef* set = (*VisibleNodes)[i];
        if (!set->m_bodiesCreated)
            createBodies(set);
    }
}

#include "World/OctTreeAABB.h"

#include "World/CCustomSceneManager.h"
#include "World/CollisionBodyDef.h"
#include "World/LODSceneNode.h"
#include "World/SpawnPoint.h"
#include "World/ZA3DAdavi.h"

#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace duz;
using namespace duz::scene;

namespace
{

bool isRenderableType(ESCENE_NODE_TYPE type)
{
    return type == ESNT_COLLADA_MESH || type == ESNT_COLLADA_SKIN_MESH || type == LODSceneNode::kType;
}

bool isBillboardGroup(const ISceneNode* node)
{
    char value[64];
    if (!ZA3DAdavi::getProperty(node->getUserPropertyStr(), "billboard", value, sizeof(value)))
        return false;
    char* end = nullptr;
    const long v = std::strtol(value, &end, 10);
    return end != value && v == 1;
}

OctTreeAABB::RootNode* newEntry(ISceneNode* node, CollisionBodyDef* bodies, const core::aabbox3d<f32>& box)
{
    auto* entry = new OctTreeAABB::RootNode();
    entry->node = node;
    entry->bodies = bodies;
    if (bodies)
        bodies->grab();
    entry->box = box;
    return entry;
}

void collectEntries(ISceneNode* node, core::array<OctTreeAABB::RootNode*>& entries,
                    std::vector<ISceneNode*>& billboards)
{
    node->updateAbsolutePosition(false);
    if (isBillboardGroup(node))
    {
        entries.push_back(newEntry(node, static_cast<CollisionBodyDef*>(node->getGameData()),
                                   node->getTransformedBoundingBox()));
        node->setVisible(false);
        // Moved once the walk of the scene is over: the move may take empty
        // parents out of the lists being walked.
        billboards.push_back(node);
        return;
    }
    if (isRenderableType(node->getType()))
    {
        entries.push_back(newEntry(nullptr, static_cast<CollisionBodyDef*>(node->getGameData()),
                                   node->getTransformedBoundingBox()));
        node->setVisible(false);
        node->SetOption(EOF_FROZEN, node->getAnimators().empty());
    }
    for (ISceneNode* child : node->getChildren())
        collectEntries(child, entries, billboards);
}

bool degenerate(const core::aabbox3d<f32>& box)
{
    const f32 eps = 0.000001f;
    return std::fabs(box.MaxEdge.X - box.MinEdge.X) <= eps && std::fabs(box.MaxEdge.Y - box.MinEdge.Y) <= eps &&
           std::fabs(box.MaxEdge.Z - box.MinEdge.Z) <= eps;
}

// The corner bit of each axis in the engine's box edge order (corner i has
// the maximum along x when i & 4, along y when i & 1, along z when i & 2).
const int kAxisBit[3] = {4, 1, 2};

f32 axisOf(const core::vector3df& v, int axis)
{
    return axis == 0 ? v.X : axis == 1 ? v.Y : v.Z;
}

// An odd or hostile city can still make the split run deep: points packed
// a float's step apart never part, and the boxes holding them stop
// shrinking once their width is a float's step (about 4e-6 at 50). Past
// kMaxOctreeNodes nodes a tree splits no further, nor deeper than
// kMaxOctreeLevels; a node holding more entries only costs the walk a few
// box tests.
const s32 kMaxOctreeNodes = 65536;
const s32 kMaxOctreeLevels = 32;

} // namespace

// ---- nodes ----

OctTreeAABB::OctTreeAABBNode::OctTreeAABBNode(s32& count, s32 parentLevel, core::array<RootNode*>* list, s32 maximum,
                                              const core::aabbox3d<f32>& nodeBox)
    : box(nodeBox), level(parentLevel + 1)
{
    ++count;
    // The octree's own list (level 1) stays the octree's.
    const bool ownList = level != 1;
    auto keepAll = [&]() {
        entries = list;
        ownsEntries = ownList;
    };
    if (static_cast<s32>(list->size()) <= maximum || degenerate(box) || count >= kMaxOctreeNodes ||
        level >= kMaxOctreeLevels)
    {
        keepAll();
        return;
    }
    // The axes worth splitting: those at most half the entries cross (an
    // entry touching the middle crosses it: it meets both halves).
    const core::vector3df centre = box.getCenter();
    int splitBits = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        const f32 middle = axisOf(centre, axis);
        u32 crossing = 0;
        for (u32 k = 0; k < list->size(); ++k)
        {
            const core::aabbox3d<f32>& e = (*list)[k]->box;
            crossing += axisOf(e.MinEdge, axis) <= middle && axisOf(e.MaxEdge, axis) >= middle;
        }
        if (2 * crossing <= list->size())
            splitBits |= kAxisBit[axis];
    }
    if (!splitBits)
    {
        keepAll();
        return;
    }
    // Each entry's child, or -1 for one crossing a split. The entries that
    // cross stay: compacted into the node's own list as it is read, or
    // copied out of the octree's.
    core::array<RootNode*>* childLists[8] = {};
    core::array<RootNode*>* keptList = ownList ? list : new core::array<RootNode*>();
    keptList->set_granularity(1);
    u32 kept = 0;
    for (u32 k = 0; k < list->size(); ++k)
    {
        RootNode* entry = (*list)[k];
        int child = 0;
        for (int axis = 0; axis < 3 && child >= 0; ++axis)
        {
            if (!(splitBits & kAxisBit[axis]))
                continue;
            const f32 middle = axisOf(centre, axis);
            if (axisOf(entry->box.MinEdge, axis) > middle)
                child |= kAxisBit[axis];
            else if (axisOf(entry->box.MaxEdge, axis) >= middle)
                child = -1;
        }
        if (child < 0)
        {
            if (ownList)
                (*list)[kept] = entry;
            else
                keptList->push_back(entry);
            ++kept;
            continue;
        }
        if (!childLists[child])
        {
            childLists[child] = new core::array<RootNode*>();
            childLists[child]->set_granularity(1);
        }
        childLists[child]->push_back(entry);
    }
    if (kept == list->size())
    {
        // Everything crosses a split after all: the node stays a leaf.
        if (!ownList)
            delete keptList;
        keepAll();
        return;
    }
    for (int i = 0; i < 8; ++i)
    {
        if (!childLists[i])
            continue;
        core::aabbox3d<f32> childBox = box;
        for (int axis = 0; axis < 3; ++axis)
        {
            if (!(splitBits & kAxisBit[axis]))
                continue;
            const f32 middle = axisOf(centre, axis);
            f32& low = axis == 0 ? childBox.MinEdge.X : axis == 1 ? childBox.MinEdge.Y : childBox.MinEdge.Z;
            f32& high = axis == 0 ? childBox.MaxEdge.X : axis == 1 ? childBox.MaxEdge.Y : childBox.MaxEdge.Z;
            if (i & kAxisBit[axis])
                low = middle;
            else
                high = middle;
        }
        childLists[i]->reallocate(childLists[i]->size());
        children[i] = new OctTreeAABBNode(count, level, childLists[i], maximum, childBox);
        inner = true;
    }
    if (kept)
    {
        keptList->set_used(kept);
        keptList->reallocate(kept);
        entries = keptList;
        ownsEntries = true;
    }
    else if (ownList)
        delete list;
    else
        delete keptList;
}

OctTreeAABB::OctTreeAABBNode::~OctTreeAABBNode()
{
    for (OctTreeAABBNode*& child : children)
    {
        delete child;
        child = nullptr;
    }
    if (ownsEntries)
        delete entries;
    entries = nullptr;
}

// ---- the tree ----

OctTreeAABB::OctTreeAABB() { m_stack.set_granularity(16); }

OctTreeAABB::~OctTreeAABB()
{
    delete root;
    root = nullptr;
    if (entries)
    {
        for (u32 i = 0; i < entries->size(); ++i)
        {
            RootNode* entry = (*entries)[i];
            SafeDelete(entry->bodies);
            delete entry;
        }
        delete entries;
        entries = nullptr;
    }
}

s32 OctTreeAABB::CountRenderableNodes(const ISceneNode* node)
{
    if (!node)
        return 0;
    const ESCENE_NODE_TYPE type = node->getType();
    if (type == LODSceneNode::kType)
        return 1;
    s32 count = isRenderableType(type) ? 1 : 0;
    for (const ISceneNode* child : node->getChildren())
        count += CountRenderableNodes(child);
    return count;
}

void OctTreeAABB::BuildRootNodes(ISceneNode* node, core::array<RootNode*>& list)
{
    if (!node)
        return;
    std::vector<ISceneNode*> billboards;
    collectEntries(node, list, billboards);
    ISceneManager* manager = node->getSceneManager();
    ISceneNode* sceneRoot = manager ? manager->getRootSceneNode() : nullptr;
    if (!sceneRoot)
        return;
    // Moving the groups out may leave the subtree's top empty; it stays
    // alive and in the scene, since the caller holds on to it.
    node->grab();
    ISceneNode* formerParent = node->getParent();
    if (formerParent)
        formerParent->grab();
    for (ISceneNode* group : billboards)
    {
        if (group == node)
            continue;
        ISceneNode* parent = group->getParent();
        sceneRoot->addChild(group);
        if (parent)
            CCustomSceneManager::CleanParents(parent);
    }
    if (formerParent)
    {
        if (!node->getParent())
            formerParent->addChild(node);
        formerParent->drop();
    }
    node->drop();
}

OctTreeAABB* OctTreeAABB::build(ISceneNode* city)
{
    auto* octree = new OctTreeAABB();
    octree->entries = new core::array<RootNode*>();
    octree->entries->set_granularity(1);
    const s32 renderables = CountRenderableNodes(city);
    octree->entries->reallocate(static_cast<u32>(renderables));
    BuildRootNodes(city, *octree->entries);
    for (SpawnPoint* point : SpawnPoint::s_spawnPoints)
    {
        RootNode* entry = newEntry(nullptr, nullptr, core::aabbox3d<f32>(point->getPosition()));
        entry->spawnPoint = point;
        octree->entries->push_back(entry);
    }
    if (octree->entries->empty())
    {
        delete octree->entries;
        octree->entries = nullptr;
        return octree;
    }
    core::aabbox3d<f32> rootBox = (*octree->entries)[0]->box;
    for (u32 i = 1; i < octree->entries->size(); ++i)
        rootBox.addInternalBox((*octree->entries)[i]->box);
    octree->renderableCount = renderables;
    octree->root = new OctTreeAABBNode(octree->nodeCount, 0, octree->entries, kMaxLeafEntries, rootBox);
    return octree;
}

template <>
void SafeDelete<OctTreeAABB>(OctTreeAABB*& octree)
{
    delete octree;
    octree = nullptr;
}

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
#include <unordered_set>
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

// Corner i in the engine's box edge order.
core::vector3df corner(const core::aabbox3d<f32>& box, int i)
{
    return core::vector3df((i & 4) ? box.MaxEdge.X : box.MinEdge.X, (i & 1) ? box.MaxEdge.Y : box.MinEdge.Y,
                           (i & 2) ? box.MaxEdge.Z : box.MinEdge.Z);
}

// An odd or hostile city can make the split run away: entries that all
// contain a node's box go to every node below it, and entries meeting
// along a face go to every node along the face, so such nodes stay above
// the maximum until their boxes shrink to nothing, eight or four times as
// many nodes a level. A node whose box more than the maximum of its
// entries wholly contain is a leaf (no split can leave any of them out),
// and past kMaxOctreeNodes nodes a tree splits no further; a leaf holding more
// entries only costs the walk a few entries it need not have added. Nor
// does a tree go deeper than kMaxOctreeLevels: along a face the boxes stop
// shrinking once their width is a float's step (about 4e-6 at 50), above
// the smallest box, and the split would go on as deep as it may.
const s32 kMaxOctreeNodes = 65536;
const s32 kMaxOctreeLevels = 32;

bool splitCannotHelp(const core::array<OctTreeAABB::RootNode*>& list, s32 maximum, const core::aabbox3d<f32>& box)
{
    s32 covering = 0;
    for (u32 k = 0; k < list.size(); ++k)
        if (box.isFullInside(list[k]->box) && ++covering > maximum)
            return true;
    return false;
}

} // namespace

// ---- nodes ----

OctTreeAABB::OctTreeAABBNode::OctTreeAABBNode(s32& count, s32 parentLevel, core::array<RootNode*>* list, s32 maximum,
                                              const core::aabbox3d<f32>& nodeBox)
    : box(nodeBox), level(parentLevel + 1)
{
    ++count;
    if (static_cast<s32>(list->size()) <= maximum || degenerate(box) || count >= kMaxOctreeNodes ||
        level >= kMaxOctreeLevels || splitCannotHelp(*list, maximum, box))
    {
        entries = list;
        return;
    }
    const core::vector3df centre = box.getCenter();
    for (int i = 0; i < 8; ++i)
    {
        core::aabbox3d<f32> childBox(centre);
        childBox.addInternalPoint(corner(box, i));
        auto* childList = new core::array<RootNode*>();
        childList->set_granularity(1);
        childList->reallocate(list->size());
        for (u32 k = 0; k < list->size(); ++k)
            if (childBox.intersectsWithBox((*list)[k]->box))
                childList->push_back((*list)[k]);
        if (childList->empty())
        {
            delete childList;
            continue;
        }
        childList->reallocate(childList->size());
        children[i] = new OctTreeAABBNode(count, level, childList, maximum, childBox);
    }
    // The root's list is the octree's own.
    if (level != 1)
        delete list;
}

namespace
{

// The leaves below node in the walk's order: the entries without a spawn
// point at their first place (seen holds those already taken), the spawn
// points once per leaf.
void collectFlat(const OctTreeAABB::OctTreeAABBNode* node, std::unordered_set<OctTreeAABB::RootNode*>& seen,
                 core::array<OctTreeAABB::RootNode*>& others, core::array<OctTreeAABB::RootNode*>& spawns)
{
    if (node->entries)
    {
        for (u32 i = 0; i < node->entries->size(); ++i)
        {
            OctTreeAABB::RootNode* entry = (*node->entries)[i];
            if (entry->spawnPoint)
                spawns.push_back(entry);
            else if (seen.insert(entry).second)
                others.push_back(entry);
        }
        return;
    }
    for (const OctTreeAABB::OctTreeAABBNode* child : node->children)
        if (child)
            collectFlat(child, seen, others, spawns);
}

} // namespace

void OctTreeAABB::OctTreeAABBNode::flatten()
{
    if (entries)
        return;
    std::unordered_set<RootNode*> seen;
    core::array<RootNode*> spawns;
    delete flat;
    flat = new core::array<RootNode*>();
    flat->set_granularity(1);
    collectFlat(this, seen, *flat, spawns);
    for (u32 i = 0; i < spawns.size(); ++i)
        flat->push_back(spawns[i]);
    flat->reallocate(flat->size());
    for (OctTreeAABBNode* child : children)
        if (child)
            child->flatten();
}

OctTreeAABB::OctTreeAABBNode::~OctTreeAABBNode()
{
    delete flat;
    flat = nullptr;
    for (OctTreeAABBNode*& child : children)
    {
        delete child;
        child = nullptr;
    }
    if (level != 1)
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
    octree->root->flatten();
    return octree;
}

template <>
void SafeDelete<OctTreeAABB>(OctTreeAABB*& octree)
{
    delete octree;
    octree = nullptr;
}

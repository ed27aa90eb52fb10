// The octree over what the city streams with the view: the static collision
// sets (their bodies exist only near the view), the billboard groups (shown
// only while in view) and the spawn points (ticked only while in view). The
// rest of the city is drawn from the compiled batches and is not here.
//
// Built once over the city's scene after its parts have loaded: every
// mesh, skinned mesh and level-of-detail node gives an entry with its box
// and its collision set, every billboard group one entry (the group leaves
// the city for the scene root, hidden), every spawn point one entry at its
// place. A node splits into the eight boxes between its centre and its
// corners while it holds more than 20 entries and its box has a size; an
// entry that straddles a boundary sits in every child it meets.
//
// The city is flat and the boxes split its height too, so a building from
// the ground up sits in a leaf above and one below at every level: the test
// city's entries sit in four leaves each, and a walk leaf by leaf made
// twice the visits a box test of every entry makes. Each inner node keeps
// its subtree's entries flattened: those without a spawn point once, at
// their first place in the walk's order, then the spawn points once per
// leaf holding them, in that order. The walk gives a subtree lying inside
// the box from that list, so that what the frame reaches, and in what
// order, is the leaf-by-leaf walk's: the sets and nodes are taken once
// anyway, and the spawn points tick as often as before.
//
// Each entry keeps a count on its collision set (the node it hangs on keeps
// another), so the scene's release and the octree's each give one back and
// the set is freed once, whichever goes last. The spawn points stay owned by
// the spawn-point class, which deletes them when it clears its instances.
#pragma once

#include "World/SafeDelete.h"

#include "core/aabbox3d.h"
#include "core/array.h"
#include "core/duzTypes.h"

namespace duz
{
namespace scene
{
class ISceneNode;
}
} // namespace duz

struct CollisionBodyDef;
class SpawnPoint;

class OctTreeAABB
{
public:
    //! Leaves hold at most this many entries (unless their box is a point).
    static const duz::s32 kMaxLeafEntries = 20;

    //! One thing the walk reaches.
    struct RootNode
    {
        //! Shown and hidden by the walk; null for most entries.
        duz::scene::ISceneNode* node = nullptr;
        //! A count is held on it; null when none.
        CollisionBodyDef* bodies = nullptr;
        //! Ticked when reached; not owned (see the file comment).
        SpawnPoint* spawnPoint = nullptr;
        duz::core::aabbox3d<duz::f32> box;
        //! The number of the last walk that reached the entry, so that a
        //! node sitting in several leaves is drawn once.
        duz::u32 lastWalk = 0;
    };

    class OctTreeAABBNode
    {
    public:
        //! Builds the subtree over entries (taking the list when the node
        //! ends up a leaf, freeing it when inner, except at level 1 where the
        //! list is the octree's own); count grows by every node made.
        OctTreeAABBNode(duz::s32& count, duz::s32 parentLevel, duz::core::array<RootNode*>* entries,
                        duz::s32 maximum, const duz::core::aabbox3d<duz::f32>& box);
        //! Children first, then the leaf's list (never the octree's own).
        ~OctTreeAABBNode();
        OctTreeAABBNode(const OctTreeAABBNode&) = delete;
        OctTreeAABBNode& operator=(const OctTreeAABBNode&) = delete;

        duz::core::aabbox3d<duz::f32> box;
        //! A leaf's entries; null for an inner node.
        duz::core::array<RootNode*>* entries = nullptr;
        //! Child i spans the centre and corner i of box; null where nothing
        //! fell.
        OctTreeAABBNode* children[8] = {};
        duz::s32 level = 0;
        //! An inner node's subtree flattened (see the file comment); null
        //! for a leaf.
        duz::core::array<RootNode*>* flat = nullptr;
        //! Fills flat at this node and below.
        void flatten();
    };

    OctTreeAABB();
    //! The tree, every entry with its count on its set, the list.
    ~OctTreeAABB();
    OctTreeAABB(const OctTreeAABB&) = delete;
    OctTreeAABB& operator=(const OctTreeAABB&) = delete;

    //! The octree over city and the spawn-point registry: billboard groups
    //! hidden and moved under the scene root, the other entry nodes hidden
    //! and frozen when nothing animates them. Without any entry the tree
    //! has no root and no list. Null city: only the spawn points.
    static OctTreeAABB* build(duz::scene::ISceneNode* city);

    //! Mesh, skinned mesh and level-of-detail nodes at or below node, not
    //! looking inside level-of-detail nodes.
    static duz::s32 CountRenderableNodes(const duz::scene::ISceneNode* node);
    //! Appends the entries of the scene subtree.
    static void BuildRootNodes(duz::scene::ISceneNode* node, duz::core::array<RootNode*>& entries);

    //! Calls visit(entry) for each entry of each leaf whose box (and whose
    //! ancestors' boxes) meet box, boundaries included, depth first with
    //! children in index order; an entry in several such leaves is visited
    //! once per leaf, except below a node lying inside box, whose flattened
    //! list is visited instead (an entry without a spawn point once, at its
    //! first place; the spawn points once per leaf, after the others).
    //! Nothing without a root.
    template <class Visit>
    void walk(const duz::core::aabbox3d<duz::f32>& box, Visit&& visit);

    OctTreeAABBNode* root = nullptr;
    //! Every entry, owned; null when the tree has none.
    duz::core::array<RootNode*>* entries = nullptr;
    duz::s32 nodeCount = 0;
    duz::s32 renderableCount = 0;

private:
    struct WalkFrame
    {
        OctTreeAABBNode* node;
        duz::s32 nextChild;
        //! The node lies inside the box: its subtree is entered untested.
        bool inside;
    };
    //! Kept from walk to walk; grows with the tree's depth.
    duz::core::array<WalkFrame> m_stack;
};

template <>
void SafeDelete<OctTreeAABB>(OctTreeAABB*& octree);

template <class Visit>
void OctTreeAABB::walk(const duz::core::aabbox3d<duz::f32>& box, Visit&& visit)
{
    if (!root || !root->box.intersectsWithBox(box))
        return;
    m_stack.set_used(0);
    OctTreeAABBNode* node = root;
    bool inside = root->box.isFullInside(box);
    for (;;)
    {
        // node was entered: a whole subtree inside the box is given from
        // its flattened list.
        if (inside && node->flat)
        {
            const duz::core::array<RootNode*>& list = *node->flat;
            for (duz::u32 i = 0; i < list.size(); ++i)
                visit(list[i]);
        }
        else if (node->entries)
        {
            const duz::core::array<RootNode*>& list = *node->entries;
            for (duz::u32 i = 0; i < list.size(); ++i)
                visit(list[i]);
        }
        else
            m_stack.push_back(WalkFrame{node, 0, inside});
        // The next node to enter: the next child of the innermost frame
        // that meets the box.
        node = nullptr;
        while (!node && !m_stack.empty())
        {
            WalkFrame& top = m_stack.getLast();
            while (top.nextChild < 8)
            {
                OctTreeAABBNode* child = top.node->children[top.nextChild++];
                if (child && (top.inside || child->box.intersectsWithBox(box)))
                {
                    node = child;
                    inside = top.inside || child->box.isFullInside(box);
                    break;
                }
            }
            if (!node)
                m_stack.set_used(m_stack.size() - 1);
        }
        if (!node)
            return;
    }
}

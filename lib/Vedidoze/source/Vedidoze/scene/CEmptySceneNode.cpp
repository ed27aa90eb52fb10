/*
 * Builds the grouping node and its copies; clone passes the new parent to the constructor and then
 * fills in the members.
 */
#include "scene/CEmptySceneNode.h"

#include "core/DuzAlloc.h"

namespace duz
{
namespace scene
{

CEmptySceneNode::CEmptySceneNode(ISceneNode* parent, ISceneManager* manager, s32 id)
    : ISceneNode(parent, manager, id, core::vector3df(0, 0, 0), core::quaternion(0, 0, 0, 1),
                 core::vector3df(1.0f, 1.0f, 1.0f))
{
    setAutomaticCulling(EAC_OFF);
}

CEmptySceneNode::CEmptySceneNode(s32 id)
    : ISceneNode(id, core::vector3df(0, 0, 0), core::quaternion(0, 0, 0, 1), core::vector3df(1.0f, 1.0f, 1.0f))
{
}

ISceneNode* CEmptySceneNode::clone(ISceneNode* newParent, ISceneManager* newManager)
{
    // If this node has no parent either, newParent stays null and the copy belongs to the caller.
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;

    CEmptySceneNode* copy = DUZ_NEW CEmptySceneNode(newParent, newManager, ID);
    copy->cloneMembers(this);
    copy->Box = Box;
    // Gives up the creation reference, so the parent's keeps the returned copy alive.
    if (newParent)
        copy->drop();
    return copy;
}

} // namespace scene
} // namespace duz

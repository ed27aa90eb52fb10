/*
 * Copies name and transform from a node record into a scene node, and can put the record's
 * transform back later. The other queries read the record on demand, and the bounding box is
 * gathered recursively from the children.
 */
#include "collada/CSceneNode.h"

namespace duz
{
namespace collada
{

CSceneNode::CSceneNode(const CColladaDatabase& database, const SNode& node)
    : scene::CEmptySceneNode(-1), IObject(database), Node(node)
{
    if (!Node)
        return;
    setName(Node.getName() ? Node.getName() : "");
    setPosition(Node.getPosition());
    setRotation(Node.getRotation());
    setScale(Node.getScale());
}

const c8* CSceneNode::getUID() const
{
    const c8* id = Node.getId();
    return id ? id : "";
}

const c8* CSceneNode::getScopeID() const
{
    const c8* id = Node.getScopeId();
    return id ? id : "";
}

const void* CSceneNode::getUserProperty() const
{
    // The result points into the resource image itself, so it must not be used after that data is
    // gone.
    const SUserProperty p = Node.getUserProperty();
    return p ? p.getImage()->Data + p.getOffset() : nullptr;
}

const c8* CSceneNode::getUserPropertyStr() const
{
    const SUserProperty p = Node.getUserProperty();
    return p ? p.getString() : nullptr;
}

void CSceneNode::resetTransform(bool recursive)
{
    if (Node)
    {
        setPosition(Node.getPosition());
        setRotation(Node.getRotation());
        setScale(Node.getScale());
    }
    // A node without a record keeps its own transform but still passes the reset on.
    if (!recursive)
        return;
    for (scene::ISceneNode* child : Children)
        child->resetTransform(true);
}

bool CSceneNode::computeBoundingBox(core::aabbox3d<f32>& box)
{
    bool found = false;
    for (scene::ISceneNode* child : Children)
    {
        core::aabbox3d<f32> b;
        if (child->getType() == scene::ESNT_COLLADA_MESH)
        {
            b = child->getTransformedBoundingBox();
        }
        else if (child->getType() == scene::ESNT_COLLADA_NODE)
        {
            // This start value never reaches the result: the recursive call either overwrites it
            // or returns false and the child is skipped.
            b = core::aabbox3d<f32>(-1, -1, -1, 1, 1, 1);
            CSceneNode* node = dynamic_cast<CSceneNode*>(child);
            if (!node || !node->computeBoundingBox(b))
                continue;
        }
        else
        {
            continue;
        }
        // The first box replaces whatever the caller passed in; later ones extend it. Children
        // spanning 0 to 1 and 3 to 4 give 0 to 4.
        if (!found)
            box = b;
        else
            box.addInternalBox(b);
        found = true;
    }
    return found;
}

} // namespace collada
} // namespace duz

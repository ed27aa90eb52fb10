// A scene node that shows a static mesh: the stock mesh node, the cube and
// sphere nodes (whose meshes are their own) and the COLLADA mesh nodes.
#pragma once

#include "scene/ISceneNode.h"

namespace duz
{
namespace scene
{

class IMesh;

class IMeshSceneNode : public ISceneNode
{
public:
    using ISceneNode::ISceneNode;

    virtual void setMesh(IMesh* mesh) = 0;
    virtual IMesh* getMesh() = 0;
    // With read-only materials the node draws every buffer with the
    // buffer's own material instead of its copies.
    virtual void setReadOnlyMaterials(bool readonly) = 0;
    virtual bool isReadOnlyMaterials() const = 0;
};

} // namespace scene
} // namespace duz

// A COLLADA scene node that keeps turning toward the active camera: freely,
// or only about its up axis, facing the camera's position or lying parallel
// to the screen. The billboard record of its node is read on every update.
#pragma once

#include "collada/CSceneNode.h"

namespace duz
{
namespace collada
{

class CBillboardSceneNode : public CSceneNode
{
public:
    CBillboardSceneNode(const CColladaDatabase& database, const SNode& node);

    //! Recomputes on every call: the parent's position, a camera-facing
    //! rotation, the parent's rotation, then the node's own transform.
    //! Without a scene manager, an active camera or a parent the previous
    //! transformation stays; the children are still updated when asked.
    void updateAbsolutePosition(bool updateChildren = false) override;
    bool animatesItself() const override { return true; }
};

} // namespace collada
} // namespace duz

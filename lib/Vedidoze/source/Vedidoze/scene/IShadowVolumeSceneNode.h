// The stencil shadow of its parent node: volumes extruded away from the
// driver's shadow-casting lights, drawn in the shadow pass.
#pragma once

#include "scene/ISceneNode.h"

namespace duz
{
namespace scene
{

class IMesh;

class IShadowVolumeSceneNode : public ISceneNode
{
public:
    using ISceneNode::ISceneNode;

    //! The new mesh is grabbed before the old one is dropped.
    virtual void setShadowMesh(const IMesh* mesh) = 0;
    //! Rebuilds the volumes for the driver's current lights.
    virtual void updateShadowVolumes() = 0;
};

} // namespace scene
} // namespace duz

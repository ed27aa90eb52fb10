// A scene node that plays an animated mesh. Only what the particle emitters
// ask of such a node is declared so far.
#pragma once

#include "scene/ISceneNode.h"

namespace duz
{
namespace scene
{

class IAnimatedMesh;

class IAnimatedMeshSceneNode : public ISceneNode
{
public:
    using ISceneNode::ISceneNode;

    // The node's animated mesh, not grabbed.
    virtual IAnimatedMesh* getMesh() = 0;
    // The current frame, with its fraction.
    virtual f32 getFrameNr() const = 0;
    virtual s32 getStartFrame() const = 0;
    virtual s32 getEndFrame() const = 0;
};

} // namespace scene
} // namespace duz

// A lighter variant of the animated mesh node: it draws the key-frame mesh
// of the current frame (skinned meshes without joint handling), with no
// shadow and no debug view but the box.
#pragma once

#include "scene/CAnimatedMeshSceneNode.h"

namespace duz
{
namespace scene
{

class CSkinnedMeshSceneNode : public CAnimatedMeshSceneNode
{
public:
    using CAnimatedMeshSceneNode::CAnimatedMeshSceneNode;

    void render(void* renderData) override;
    //! The mesh's box as it is, not transformed.
    const core::aabbox3d<f32> getTransformedBoundingBox() const override { return getBoundingBox(); }
};

} // namespace scene
} // namespace duz

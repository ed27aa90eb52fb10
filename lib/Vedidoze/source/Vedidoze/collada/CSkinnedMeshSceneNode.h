// The node that draws a skinned or modular skinned mesh. While skinning is
// on the mesh's vertices are already in world space, so the node draws with
// the identity world transformation and lets the mesh compute each buffer
// only just before drawing it; while it is off, the undeformed source is
// placed by the node (and, for a plain skin, its bind-shape matrix).
#pragma once

#include "collada/CColladaMeshSceneNode.h"

namespace duz
{
namespace scene
{
class IColladaSkinnedMesh;
}

namespace collada
{

class CSkinnedMeshSceneNode : public scene::CColladaMeshSceneNode
{
public:
    //! Culls by the six frustum planes.
    CSkinnedMeshSceneNode(scene::IColladaMesh* mesh, IRootSceneNode* root, const SNode& node, s32 id,
                          const core::vector3df& position, const core::quaternion& rotation,
                          const core::vector3df& scale);

    //! The scene-node base's attributes only.
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;
    void render(void* renderData) override;
    //! The mesh's box as it is: skinned vertices are in world space.
    const core::aabbox3d<f32> getTransformedBoundingBox() const override { return getBoundingBox(); }
    scene::ESCENE_NODE_TYPE getType() const override { return scene::ESNT_COLLADA_SKIN_MESH; }

    void setIsSkinningEnabled(bool enable);
    //! The mesh as a skinned mesh, or null when the node was given another.
    scene::IColladaSkinnedMesh* getSkinnedMesh() const { return SkinnedMesh; }

protected:
    scene::IColladaSkinnedMesh* SkinnedMesh;
};

} // namespace collada
} // namespace duz

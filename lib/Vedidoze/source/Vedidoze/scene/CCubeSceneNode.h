// An axis-aligned cube centred on the node's origin, one buffer of 12
// vertices and 36 indices of its own. A mesh node by interface whose mesh
// cannot be replaced.
#pragma once

#include "scene/CMeshBuffer.h"
#include "scene/IMeshSceneNode.h"
#include "scene/SMesh.h"

namespace duz
{
namespace scene
{

class CCubeSceneNode : public IMeshSceneNode
{
public:
    // The rotation is three angles in radians about x, y and z. Not
    // attached.
    CCubeSceneNode(f32 size, s32 id, const core::vector3df& position = core::vector3df(0, 0, 0),
                   const core::vector3df& rotation = core::vector3df(0, 0, 0),
                   const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f));

    // Registers in the automatic pass with the buffer's material, so a
    // transparent material lands in the transparent pass.
    void OnRegisterSceneNode() override;
    void render(void* renderData) override;
    const core::aabbox3d<f32>& getBoundingBox() const override;
    // The one material, whatever the index.
    video::SMaterial& getMaterial(u32 i) override;
    u32 getMaterialCount() const override { return 1; }
    ESCENE_NODE_TYPE getType() const override { return ESNT_CUBE; }
    // A copy without parent, owned by the caller.
    ISceneNode* clone() override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    // A "Size" below 0.0001 is raised to it.
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    void setMesh(IMesh* /*mesh*/) override {}
    IMesh* getMesh() override { return &Mesh; }
    void setReadOnlyMaterials(bool /*readonly*/) override {}
    bool isReadOnlyMaterials() const override { return false; }

    f32 getSize() const { return Size; }

protected:
    // Rewrites the vertices and the box for the current size.
    void setSize();

    SMesh Mesh;
    f32 Size;

private:
    CMeshBuffer<video::S3DVertex>* buffer() const
    {
        return static_cast<CMeshBuffer<video::S3DVertex>*>(Mesh.getMeshBuffer(0));
    }
};

} // namespace scene
} // namespace duz

// The stock node that draws one static mesh. It keeps a copy of every
// buffer's material, so several nodes can show one mesh differently, unless
// it is switched to the buffers' own (read-only) materials. A mesh mixing
// opaque and transparent buffers registers for both passes and each pass
// draws only its own buffers.
#pragma once

#include "core/array.h"
#include "scene/IMeshSceneNode.h"
#include "video/SMaterial.h"

namespace duz
{
namespace scene
{

class CMeshSceneNode : public IMeshSceneNode
{
public:
    // Not attached: no parent and no scene manager until added as a child.
    CMeshSceneNode(IMesh* mesh, s32 id, const core::vector3df& position = core::vector3df(0, 0, 0),
                   const core::quaternion& rotation = core::quaternion(0, 0, 0, 1),
                   const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f));
    ~CMeshSceneNode() override;

    void OnRegisterSceneNode() override;
    void render(void* renderData) override;
    const core::aabbox3d<f32>& getBoundingBox() const override;
    video::SMaterial& getMaterial(u32 i) override;
    u32 getMaterialCount() const override;
    ESCENE_NODE_TYPE getType() const override { return ESNT_MESH; }
    // A copy without parent, owned by the caller.
    ISceneNode* clone() override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    // A null mesh is ignored.
    void setMesh(IMesh* mesh) override;
    IMesh* getMesh() override { return Mesh; }
    void setReadOnlyMaterials(bool readonly) override { ReadOnlyMaterials = readonly; }
    bool isReadOnlyMaterials() const override { return ReadOnlyMaterials; }

protected:
    // One copy per buffer; a null buffer takes the copy before it (the
    // default material at index 0).
    void copyMaterials();
    // The material buffer i is drawn with by the debug views: past the
    // copies (the mesh grew since they were made) the buffer's own.
    const video::SMaterial& debugMaterialOf(u32 i, const video::SMaterial& own) const;
    void drawDebugViews();

    core::array<video::SMaterial> Materials;
    core::aabbox3d<f32> Box;
    video::SMaterial ReadOnlyMaterial;
    IMesh* Mesh = nullptr;
    s32 PassCount = 0;
    bool ReadOnlyMaterials = false;
};

} // namespace scene
} // namespace duz

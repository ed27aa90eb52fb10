// Draws one COLLADA mesh with the shared runtime materials of its buffers:
// every buffer registers on its own, in the solid or the transparent pass
// by its material, and render(userData) draws exactly buffer userData - 1.
// The mesh may prepare a buffer before it is registered and drawn.
#pragma once

#include "collada/SCollada.h"
#include "core/array.h"
#include "scene/IMeshSceneNode.h"

namespace duz
{
namespace collada
{
class CMaterial;
class IRootSceneNode;
} // namespace collada

namespace scene
{

class IColladaMesh;
class IMeshBuffer;

class CColladaMeshSceneNode : public IMeshSceneNode
{
public:
    //! Grabs the mesh; root (not owned) keeps the shared material list.
    CColladaMeshSceneNode(IColladaMesh* mesh, collada::IRootSceneNode* root, const collada::SNode& node, s32 id,
                          const core::vector3df& position, const core::quaternion& rotation,
                          const core::vector3df& scale);
    ~CColladaMeshSceneNode() override;

    void OnRegisterSceneNode() override;
    void OnAnimate(u32 timeMs) override;
    // Only a skinned mesh does work of its own in OnAnimate.
    bool animatesItself() const override;
    void render(void* renderData) override;
    s32 getRenderVertexCount(void* renderData) override;
    const core::aabbox3d<f32>& getBoundingBox() const override;
    void setVisible(bool visible) override;
    //! The record's id, or without a record the mesh's (its geometry's).
    const c8* getUID() const override;
    //! Material i after its texture refresh; a buffer without a runtime
    //! material answers its own.
    video::SMaterial& getMaterial(u32 i) override;
    u32 getMaterialCount() const override { return Materials.size(); }
    void notifyMaterialChanged() override { MaterialsDirty = true; }
    ESCENE_NODE_TYPE getType() const override { return ESNT_COLLADA_MESH; }
    //! Classifies every buffer as solid or transparent.
    void onMaterialChanged() override;
    void notifyVisibilityChanged(bool parentVisible) override;

    //! The mesh is fixed at construction.
    void setMesh(IMesh*) override {}
    IMesh* getMesh() override;
    void setReadOnlyMaterials(bool readonly) override { ReadOnlyMaterials = readonly; }
    bool isReadOnlyMaterials() const override { return ReadOnlyMaterials; }
    virtual IMeshBuffer* getMeshBuffer(u32 i);

    //! Rebuilds the runtime materials from the mesh's material bindings,
    //! sharing them through the root's list.
    void prepareMaterial();

    IColladaMesh* getColladaMesh() const { return Mesh; }

protected:
    // The material buffer i is drawn with: its own when materials are
    // read-only or it has no runtime material.
    const video::SMaterial* materialFor(u32 i, IMeshBuffer* buffer);
    void clearBufferVisibility();
    void dropMaterials();

    collada::SNode Node;
    IColladaMesh* Mesh;
    collada::IRootSceneNode* Root;
    bool ReadOnlyMaterials = false;
    bool MaterialsDirty = true;
    core::array<collada::CMaterial*> Materials;
    core::array<s8> TransparentBuffers;
};

} // namespace scene
} // namespace duz

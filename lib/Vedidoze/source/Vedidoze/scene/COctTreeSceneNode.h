// Draws one static mesh through an oct-tree: the buffers are copied into
// per-material chunks, and every frame only the triangles of tree nodes
// reaching into the camera's view are drawn, one draw call per visible
// chunk. Culling happens in the node's own space: the frustum is carried
// into it rather than the tree out of it.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "scene/ISceneNode.h"
#include "scene/OctTree.h"
#include "video/S3DVertex.h"
#include "video/SMaterial.h"

namespace duz
{
namespace scene
{

class IMesh;

class COctTreeSceneNode : public ISceneNode
{
public:
    // Not attached: no parent and no scene manager until added as a child.
    // The minimum is the tree's split threshold, counted in indices.
    COctTreeSceneNode(s32 id, s32 minimalPolysPerNode);
    ~COctTreeSceneNode() override;

    // Replaces the tree by one built from the mesh; false only for a null
    // mesh. Only buffers of buffer 0's vertex type holding a 16-bit triangle
    // list take part.
    bool createTree(IMesh* mesh);
    // Frees the tree, its chunks and their materials.
    void deleteTree();

    void OnRegisterSceneNode() override;
    void render(void* userData) override;
    const core::aabbox3d<f32>& getBoundingBox() const override { return MeshBoundingBox; }
    video::SMaterial& getMaterial(u32 i) override;
    u32 getMaterialCount() const override { return ChunkMaterials.size(); }
    ESCENE_NODE_TYPE getType() const override { return ESNT_OCT_TREE; }

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    s32 getTreeVertexType() const { return TreeVertexType; }
    s32 getMinimalPolysPerNode() const { return MinimalPolysPerNode; }
    const core::stringc& getMeshFileName() const { return MeshFileName; }
    // Tree nodes built, 0 without a tree.
    u32 getTreeNodeCount() const;

private:
    template <class T>
    void buildChunks(IMesh* mesh, core::array<typename OctTree<T>::SMeshChunk>& chunks, u32& indexTotal);
    template <class T>
    void drawChunks(OctTree<T>* tree, const core::array<typename OctTree<T>::SMeshChunk>& chunks,
                    const SViewFrustum* frustum, bool transparentPass);
    template <class T>
    void drawTreeBoxes(OctTree<T>* tree, const core::aabbox3df& area);
    bool isTransparentMaterial(const video::SMaterial& material) const;

    core::aabbox3d<f32> MeshBoundingBox;
    OctTree<video::S3DVertex>* StandardTree = nullptr;
    core::array<OctTree<video::S3DVertex>::SMeshChunk> StandardChunks;
    OctTree<video::S3DVertex2TCoords>* TwoTCoordsTree = nullptr;
    core::array<OctTree<video::S3DVertex2TCoords>::SMeshChunk> TwoTCoordsChunks;
    OctTree<video::S3DVertexTangents>* TangentsTree = nullptr;
    core::array<OctTree<video::S3DVertexTangents>::SMeshChunk> TangentsChunks;
    s32 TreeVertexType = -1;
    core::array<video::SMaterial> ChunkMaterials;
    core::stringc MeshFileName;
    s32 MinimalPolysPerNode;
    u32 RenderPassCounter = 0;
};

} // namespace scene
} // namespace duz

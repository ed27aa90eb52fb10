// The dynamic mesh buffer: a material, a box and a vertex and an index buffer
// (one reference each) whose layouts are chosen at construction and can be
// changed later. The terrain fills one with two-coordinate vertices.
#pragma once

#include "scene/IDynamicMeshBuffer.h"

namespace duz
{
namespace scene
{

class CDynamicMeshBuffer : public IDynamicMeshBuffer
{
public:
    CDynamicMeshBuffer(video::E_VERTEX_TYPE vertexType, video::E_INDEX_TYPE indexType);
    ~CDynamicMeshBuffer() override;

    E_PRIMITIVE_TYPE getPrimitiveType() const override { return EPT_TRIANGLES; }
    video::SMaterial& getMaterial() override { return Material; }
    const video::SMaterial& getMaterial() const override { return Material; }
    const core::aabbox3d<f32>& getBoundingBox() const override { return BoundingBox; }
    void setBoundingBox(const core::aabbox3d<f32>& box) override { BoundingBox = box; }
    //! The zero box when empty, else the box of the positions alone.
    void recalculateBoundingBox() override;

    IVertexBuffer& getVertexBuffer() const override { return *VertexBuffer; }
    IIndexBuffer& getIndexBuffer() const override { return *IndexBuffer; }
    //! Grabs the new buffer before the old one goes, so giving the held one
    //! again is safe. Null is ignored: the mesh buffer always has both.
    void setVertexBuffer(IVertexBuffer* vertexBuffer) override;
    void setIndexBuffer(IIndexBuffer* indexBuffer) override;

    video::SMaterial Material;
    core::aabbox3d<f32> BoundingBox;

private:
    IVertexBuffer* VertexBuffer = nullptr;
    IIndexBuffer* IndexBuffer = nullptr;
};

} // namespace scene
} // namespace duz

// A mesh buffer whose vertices and indices live in a vertex buffer and an
// index buffer of run-time layouts; it answers the mesh-buffer questions from
// them. Material, primitive type and box are its subclass's.
#pragma once

#include "scene/IIndexBuffer.h"
#include "scene/IMeshBuffer.h"
#include "scene/IVertexBuffer.h"

namespace duz
{
namespace scene
{

class IDynamicMeshBuffer : public IMeshBuffer
{
public:
    video::E_VERTEX_TYPE getVertexType() const override { return getVertexBuffer().getType(); }
    const void* getVertices() const override { return getVertexBuffer().getData(); }
    void* getVertices() override { return getVertexBuffer().getData(); }
    u32 getVertexCount() const override { return getVertexBuffer().size(); }

    video::E_INDEX_TYPE getIndexType() const override { return getIndexBuffer().getType(); }
    const void* getIndices() const override { return getIndexBuffer().getData(); }
    void* getIndices() override { return getIndexBuffer().getData(); }
    u32 getIndexCount() const override { return getIndexBuffer().size(); }

    const core::vector3d<f32>& getPosition(u32 i) const override { return getVertexBuffer()[i].Pos; }
    core::vector3d<f32>& getPosition(u32 i) override { return getVertexBuffer()[i].Pos; }
    const core::vector3d<f32>& getNormal(u32 i) const override { return getVertexBuffer()[i].Normal; }
    core::vector3d<f32>& getNormal(u32 i) override { return getVertexBuffer()[i].Normal; }
    //! The first coordinates whatever the layer.
    const core::vector2d<f32>& getTCoords(u32 i, u32) const override { return getVertexBuffer()[i].TCoords; }
    core::vector2d<f32>& getTCoords(u32 i, u32) override { return getVertexBuffer()[i].TCoords; }

    //! Filled through the two buffers, never appended to: nothing is added,
    //! so the next vertex number is the count as it stands.
    u32 append(const void*, u32, const u16*, u32) override { return getVertexCount(); }
    u32 append(const IMeshBuffer*) override { return getVertexCount(); }

    E_HARDWARE_MAPPING getHardwareMappingHint_Vertex() const override
    {
        return getVertexBuffer().getHardwareMappingHint();
    }
    E_HARDWARE_MAPPING getHardwareMappingHint_Index() const override
    {
        return getIndexBuffer().getHardwareMappingHint();
    }
    void setHardwareMappingHint(E_HARDWARE_MAPPING newMappingHint, E_BUFFER_TYPE buffer) override
    {
        if (buffer == EBT_VERTEX || buffer == EBT_VERTEX_AND_INDEX)
            getVertexBuffer().setHardwareMappingHint(newMappingHint);
        if (buffer == EBT_INDEX || buffer == EBT_VERTEX_AND_INDEX)
            getIndexBuffer().setHardwareMappingHint(newMappingHint);
    }
    void setDirty(E_BUFFER_TYPE buffer) override
    {
        if (buffer == EBT_VERTEX || buffer == EBT_VERTEX_AND_INDEX)
            getVertexBuffer().setDirty();
        if (buffer == EBT_INDEX || buffer == EBT_VERTEX_AND_INDEX)
            getIndexBuffer().setDirty();
    }
    u32 getChangedID_Vertex() const override { return getVertexBuffer().getChangedID(); }
    u32 getChangedID_Index() const override { return getIndexBuffer().getChangedID(); }

    virtual IVertexBuffer& getVertexBuffer() const = 0;
    virtual IIndexBuffer& getIndexBuffer() const = 0;
    virtual void setVertexBuffer(IVertexBuffer* vertexBuffer) = 0;
    virtual void setIndexBuffer(IIndexBuffer* indexBuffer) = 0;
};

} // namespace scene
} // namespace duz

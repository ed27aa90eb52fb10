// The plain mesh buffer over one of the three interleaved vertex layouts,
// with 16-bit indices drawn as a triangle list.
#pragma once

#include "core/array.h"
#include "scene/IMeshBuffer.h"
#include "video/S3DVertex.h"

namespace duz
{
namespace scene
{

template <class T>
class CMeshBuffer : public IMeshBuffer
{
public:
    CMeshBuffer() = default;

    E_PRIMITIVE_TYPE getPrimitiveType() const override { return EPT_TRIANGLES; }
    video::SMaterial& getMaterial() override { return Material; }
    const video::SMaterial& getMaterial() const override { return Material; }
    video::E_VERTEX_TYPE getVertexType() const override { return T().getType(); }
    const void* getVertices() const override { return Vertices.const_pointer(); }
    void* getVertices() override { return Vertices.pointer(); }
    u32 getVertexCount() const override { return Vertices.size(); }
    video::E_INDEX_TYPE getIndexType() const override { return video::EIT_16BIT; }
    const void* getIndices() const override { return Indices.const_pointer(); }
    void* getIndices() override { return Indices.pointer(); }
    u32 getIndexCount() const override { return Indices.size(); }

    const core::aabbox3d<f32>& getBoundingBox() const override { return BoundingBox; }
    void setBoundingBox(const core::aabbox3d<f32>& box) override { BoundingBox = box; }

    //! The zero box when empty, else the box of the positions alone.
    void recalculateBoundingBox() override
    {
        if (Vertices.empty())
        {
            BoundingBox.reset(0, 0, 0);
            return;
        }
        BoundingBox.reset(Vertices[0].Pos);
        for (u32 i = 1; i < Vertices.size(); ++i)
            BoundingBox.addInternalPoint(Vertices[i].Pos);
    }

    const core::vector3d<f32>& getPosition(u32 i) const override { return Vertices[i].Pos; }
    core::vector3d<f32>& getPosition(u32 i) override { return Vertices[i].Pos; }
    const core::vector3d<f32>& getNormal(u32 i) const override { return Vertices[i].Normal; }
    core::vector3d<f32>& getNormal(u32 i) override { return Vertices[i].Normal; }
    // Every layout answers with its first coordinates, whatever the set.
    const core::vector2d<f32>& getTCoords(u32 i, u32) const override { return Vertices[i].TCoords; }
    core::vector2d<f32>& getTCoords(u32 i, u32) override { return Vertices[i].TCoords; }

    //! Adds vertices of this buffer's layout and indices relative to them.
    //! The box only grows, so the box held before (even the default one)
    //! stays inside it until recalculateBoundingBox.
    u32 append(const void* vertices, u32 numVertices, const u16* indices, u32 numIndices) override
    {
        const u32 vertexBase = getVertexCount();
        if (vertices == getVertices())
            return vertexBase;

        // Room for everything first: one reallocation per array at most.
        reserveRounded(Vertices, vertexBase + numVertices);
        const T* source = static_cast<const T*>(vertices);
        for (u32 i = 0; i < numVertices; ++i)
        {
            Vertices.push_back(source[i]);
            BoundingBox.addInternalPoint(source[i].Pos);
        }

        reserveRounded(Indices, getIndexCount() + numIndices);
        for (u32 i = 0; i < numIndices; ++i)
            Indices.push_back(static_cast<u16>(vertexBase + indices[i]));
        return vertexBase;
    }

    //! Buffers are not merged into one another.
    u32 append(const IMeshBuffer*) override { return getVertexCount(); }

    E_HARDWARE_MAPPING getHardwareMappingHint_Vertex() const override { return MappingHint_Vertex; }
    E_HARDWARE_MAPPING getHardwareMappingHint_Index() const override { return MappingHint_Index; }

    void setHardwareMappingHint(E_HARDWARE_MAPPING newMappingHint, E_BUFFER_TYPE buffer) override
    {
        if (buffer == EBT_VERTEX || buffer == EBT_VERTEX_AND_INDEX)
            MappingHint_Vertex = newMappingHint;
        if (buffer == EBT_INDEX || buffer == EBT_VERTEX_AND_INDEX)
            MappingHint_Index = newMappingHint;
    }

    //! The driver uploads again what changed since it last looked.
    void setDirty(E_BUFFER_TYPE buffer) override
    {
        if (buffer == EBT_VERTEX || buffer == EBT_VERTEX_AND_INDEX)
            ++ChangedID_Vertex;
        if (buffer == EBT_INDEX || buffer == EBT_VERTEX_AND_INDEX)
            ++ChangedID_Index;
    }

    u32 getChangedID_Vertex() const override { return ChangedID_Vertex; }
    u32 getChangedID_Index() const override { return ChangedID_Index; }

    u32 ChangedID_Vertex = 1;
    u32 ChangedID_Index = 1;
    E_HARDWARE_MAPPING MappingHint_Vertex = EHM_NEVER;
    E_HARDWARE_MAPPING MappingHint_Index = EHM_NEVER;
    video::SMaterial Material;
    core::array<T> Vertices;
    core::array<u16> Indices;
    core::aabbox3d<f32> BoundingBox;

private:
    template <class E>
    static void reserveRounded(core::array<E>& a, u32 count)
    {
        const u32 step = a.get_granularity() > 1 ? static_cast<u32>(a.get_granularity()) : 1u;
        const u32 rounded = (count + step - 1) / step * step;
        if (rounded != a.allocated_size())
            a.reallocate(rounded);
    }
};

} // namespace scene
} // namespace duz

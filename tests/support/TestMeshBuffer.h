// A mesh buffer for driver tests: standard vertices or a block of component
// streams, 16- or 32-bit indices, any primitive type, settable hardware
// mapping hints and change counters.
#pragma once

#include "scene/IMeshBuffer.h"
#include "video/S3DVertex.h"
#include "video/S3DVertexComponentArrays.h"

#include <vector>

namespace testsupport
{

// Holds mesh data in public fields and answers the engine's mesh buffer interface from them.
// VertexType and IndexType choose which of the stored arrays the vertex and index getters report;
// an array not chosen keeps its contents. The bounding box, the mapping hints and the change
// counters are independent of the data: they change through their own methods or by direct writes,
// not as a side effect of new vertices or indices.
class TestMeshBuffer : public duz::scene::IMeshBuffer
{
public:
    TestMeshBuffer() = default;

    //! Standard vertices with 16-bit indices.
    TestMeshBuffer(std::vector<duz::video::S3DVertex> vertices, std::vector<duz::u16> indices,
                   duz::scene::E_PRIMITIVE_TYPE type = duz::scene::EPT_TRIANGLES)
        : Vertices(std::move(vertices)), Indices16(std::move(indices)), PrimitiveType(type)
    {
    }

    //! Switches to 32-bit indices.
    void setIndices32(std::vector<duz::u32> indices)
    {
        // Indices16 keeps its contents, but getIndices and getIndexCount stop reading it. The
        // index change counter stays as it was; call setDirty to signal the new data.
        Indices32 = std::move(indices);
        IndexType = duz::video::EIT_32BIT;
    }
    //! Describes the vertices by component streams (kept by the caller).
    void setComponents(const duz::video::S3DVertexComponentArrays& arrays, duz::u32 count)
    {
        // Copies the description, not the streams. The count comes separately because
        // getVertexCount can no longer take it from Vertices.
        Components = arrays;
        ComponentCount = count;
        VertexType = duz::video::EVT_COMPONENT_ARRAYS;
    }

    duz::scene::E_PRIMITIVE_TYPE getPrimitiveType() const override { return PrimitiveType; }
    duz::video::SMaterial& getMaterial() override { return Material; }
    const duz::video::SMaterial& getMaterial() const override { return Material; }
    duz::video::E_VERTEX_TYPE getVertexType() const override { return VertexType; }
    const void* getVertices() const override
    {
        // With component streams the result points to the description in Components, not to vertex
        // data, so a reader must check getVertexType before casting.
        return VertexType == duz::video::EVT_COMPONENT_ARRAYS ? static_cast<const void*>(&Components)
                                                               : static_cast<const void*>(Vertices.data());
    }
    // The const overload makes the choice; the cast gives back the write access that a non-const
    // object has anyway.
    void* getVertices() override { return const_cast<void*>(static_cast<const TestMeshBuffer*>(this)->getVertices()); }
    duz::u32 getVertexCount() const override
    {
        return VertexType == duz::video::EVT_COMPONENT_ARRAYS ? ComponentCount
                                                               : static_cast<duz::u32>(Vertices.size());
    }
    duz::video::E_INDEX_TYPE getIndexType() const override { return IndexType; }
    const void* getIndices() const override
    {
        // The element size behind the pointer follows IndexType: four bytes for 32-bit indices,
        // two otherwise.
        return IndexType == duz::video::EIT_32BIT ? static_cast<const void*>(Indices32.data())
                                                   : static_cast<const void*>(Indices16.data());
    }
    void* getIndices() override { return const_cast<void*>(static_cast<const TestMeshBuffer*>(this)->getIndices()); }
    duz::u32 getIndexCount() const override
    {
        // Counts indices, not primitives: two separate triangles give 6.
        return static_cast<duz::u32>(IndexType == duz::video::EIT_32BIT ? Indices32.size() : Indices16.size());
    }
    const duz::core::aabbox3d<duz::f32>& getBoundingBox() const override { return Box; }
    void setBoundingBox(const duz::core::aabbox3d<duz::f32>& box) override { Box = box; }
    // Leaves Box alone, so the box stays what it was last set to, even after positions change.
    void recalculateBoundingBox() override {}
    // The getters per vertex read Vertices without a range check and whatever the vertex type, so
    // i must be below Vertices.size().
    const duz::core::vector3d<duz::f32>& getPosition(duz::u32 i) const override { return Vertices[i].Pos; }
    duz::core::vector3d<duz::f32>& getPosition(duz::u32 i) override { return Vertices[i].Pos; }
    const duz::core::vector3d<duz::f32>& getNormal(duz::u32 i) const override { return Vertices[i].Normal; }
    duz::core::vector3d<duz::f32>& getNormal(duz::u32 i) override { return Vertices[i].Normal; }
    // The number of the coordinate set is ignored; any value gives the same TCoords.
    const duz::core::vector2d<duz::f32>& getTCoords(duz::u32 i, duz::u32) const override { return Vertices[i].TCoords; }
    duz::core::vector2d<duz::f32>& getTCoords(duz::u32 i, duz::u32) override { return Vertices[i].TCoords; }
    // Both append overloads ignore their input and store nothing; the result is the vertex count
    // as it stands.
    duz::u32 append(const void*, duz::u32, const duz::u16*, duz::u32) override { return getVertexCount(); }
    duz::u32 append(const duz::scene::IMeshBuffer*) override { return getVertexCount(); }
    duz::scene::E_HARDWARE_MAPPING getHardwareMappingHint_Vertex() const override { return HintVertex; }
    duz::scene::E_HARDWARE_MAPPING getHardwareMappingHint_Index() const override { return HintIndex; }
    void setHardwareMappingHint(duz::scene::E_HARDWARE_MAPPING hint, duz::scene::E_BUFFER_TYPE buffer) override
    {
        // EBT_VERTEX_AND_INDEX passes both tests and so sets both hints; a type that matches
        // neither changes nothing.
        if (buffer == duz::scene::EBT_VERTEX || buffer == duz::scene::EBT_VERTEX_AND_INDEX)
            HintVertex = hint;
        if (buffer == duz::scene::EBT_INDEX || buffer == duz::scene::EBT_VERTEX_AND_INDEX)
            HintIndex = hint;
    }
    void setDirty(duz::scene::E_BUFFER_TYPE buffer) override
    {
        // Code that remembers the last counter value can tell from a new one that the data
        // changed. Marking both buffers raises both counters by one.
        if (buffer == duz::scene::EBT_VERTEX || buffer == duz::scene::EBT_VERTEX_AND_INDEX)
            ++ChangedVertex;
        if (buffer == duz::scene::EBT_INDEX || buffer == duz::scene::EBT_VERTEX_AND_INDEX)
            ++ChangedIndex;
    }
    duz::u32 getChangedID_Vertex() const override { return ChangedVertex; }
    duz::u32 getChangedID_Index() const override { return ChangedIndex; }

    std::vector<duz::video::S3DVertex> Vertices;
    std::vector<duz::u16> Indices16;
    std::vector<duz::u32> Indices32;
    duz::scene::E_PRIMITIVE_TYPE PrimitiveType = duz::scene::EPT_TRIANGLES;
    duz::video::E_VERTEX_TYPE VertexType = duz::video::EVT_STANDARD;
    duz::video::E_INDEX_TYPE IndexType = duz::video::EIT_16BIT;
    duz::video::S3DVertexComponentArrays Components;
    duz::u32 ComponentCount = 0;
    duz::video::SMaterial Material;
    duz::core::aabbox3d<duz::f32> Box;
    duz::scene::E_HARDWARE_MAPPING HintVertex = duz::scene::EHM_NEVER;
    duz::scene::E_HARDWARE_MAPPING HintIndex = duz::scene::EHM_NEVER;
    duz::u32 ChangedVertex = 0;
    duz::u32 ChangedIndex = 0;
};

} // namespace testsupport

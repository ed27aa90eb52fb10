// The mesh buffer of skinned meshes: three vertex arrays of which the one
// matching the vertex type is in use, 16-bit indices, and the
// transformation where a rigidly attached joint places the buffer.
#pragma once

#include "core/CMatrix4.h"
#include "core/array.h"
#include "scene/IMeshBuffer.h"
#include "video/S3DVertex.h"

namespace duz
{
namespace scene
{

// VertexType decides which of the three vertex arrays every vertex access goes to, so it and the
// filled array must change together, as the MoveTo functions do. Positions, normals and texture
// coordinates are reached through getVertex, which hands any layout out as its S3DVertex part. The
// bounding box and the change counters don't follow edits: after writing vertices or indices, call
// recalculateBoundingBox and setDirty as needed.
struct SSkinMeshBuffer : public IMeshBuffer
{
    E_PRIMITIVE_TYPE getPrimitiveType() const override { return EPT_TRIANGLES; }
    video::SMaterial& getMaterial() override { return Material; }
    const video::SMaterial& getMaterial() const override { return Material; }
    video::E_VERTEX_TYPE getVertexType() const override { return VertexType; }

    const void* getVertices() const override
    {
        // The result is untyped, so a caller must step through it with the vertex size that
        // getVertexType implies.
        switch (VertexType)
        {
        case video::EVT_2TCOORDS:
            return Vertices_2TCoords.const_pointer();
        case video::EVT_TANGENTS:
            return Vertices_Tangents.const_pointer();
        default:
            return Vertices_Standard.const_pointer();
        }
    }
    // The cast to const selects the const overload; without it this function would call itself
    // without end.
    void* getVertices() override { return const_cast<void*>(static_cast<const SSkinMeshBuffer*>(this)->getVertices()); }

    u32 getVertexCount() const override
    {
        switch (VertexType)
        {
        case video::EVT_2TCOORDS:
            return Vertices_2TCoords.size();
        case video::EVT_TANGENTS:
            return Vertices_Tangents.size();
        default:
            return Vertices_Standard.size();
        }
    }

    video::E_INDEX_TYPE getIndexType() const override { return video::EIT_16BIT; }
    const void* getIndices() const override { return Indices.const_pointer(); }
    void* getIndices() override { return Indices.pointer(); }
    u32 getIndexCount() const override { return Indices.size(); }

    const core::aabbox3d<f32>& getBoundingBox() const override { return BoundingBox; }
    void setBoundingBox(const core::aabbox3d<f32>& box) override { BoundingBox = box; }

    void recalculateBoundingBox() override
    {
        // The accessors treat an unknown type as standard, but here it leaves the box as it was.
        if (VertexType != video::EVT_STANDARD && VertexType != video::EVT_2TCOORDS &&
            VertexType != video::EVT_TANGENTS)
            return;
        const u32 count = getVertexCount();
        if (count == 0)
        {
            BoundingBox.reset(0, 0, 0);
            return;
        }
        // The box starts as the first vertex alone, so the loop can begin at 1 and the origin is
        // included only if a vertex reaches it.
        BoundingBox.reset(getVertex(0)->Pos);
        for (u32 i = 1; i < count; ++i)
            BoundingBox.addInternalPoint(getVertex(i)->Pos);
    }

    //! Vertex i of the active array; the index is not checked.
    video::S3DVertex* getVertex(u32 i)
    {
        // Indexing happens on the concrete array because the layouts differ in size; only the
        // resulting address is converted to the S3DVertex base. Stepping from it with S3DVertex
        // pointer arithmetic would therefore go wrong for the two larger types.
        switch (VertexType)
        {
        case video::EVT_2TCOORDS:
            return &Vertices_2TCoords[i];
        case video::EVT_TANGENTS:
            return &Vertices_Tangents[i];
        default:
            return &Vertices_Standard[i];
        }
    }
    // Casting const away reuses the switch above, which only forms an address and changes nothing.
    const video::S3DVertex* getVertex(u32 i) const { return const_cast<SSkinMeshBuffer*>(this)->getVertex(i); }

    const core::vector3df& getPosition(u32 i) const override { return getVertex(i)->Pos; }
    core::vector3df& getPosition(u32 i) override { return getVertex(i)->Pos; }
    const core::vector3df& getNormal(u32 i) const override { return getVertex(i)->Normal; }
    core::vector3df& getNormal(u32 i) override { return getVertex(i)->Normal; }
    // The coordinate set number is ignored: the answer is the first set, even for vertices with
    // two.
    const core::vector2df& getTCoords(u32 i, u32) const override { return getVertex(i)->TCoords; }
    core::vector2df& getTCoords(u32 i, u32) override { return getVertex(i)->TCoords; }

    // Both append overloads add nothing and return the unchanged vertex count.
    u32 append(const void*, u32, const u16*, u32) override { return getVertexCount(); }
    u32 append(const IMeshBuffer*) override { return getVertexCount(); }

    E_HARDWARE_MAPPING getHardwareMappingHint_Vertex() const override { return MappingHint_Vertex; }
    E_HARDWARE_MAPPING getHardwareMappingHint_Index() const override { return MappingHint_Index; }
    void setHardwareMappingHint(E_HARDWARE_MAPPING hint, E_BUFFER_TYPE buffer) override
    {
        // EBT_VERTEX_AND_INDEX passes both tests and so sets both hints.
        if (buffer == EBT_VERTEX || buffer == EBT_VERTEX_AND_INDEX)
            MappingHint_Vertex = hint;
        if (buffer == EBT_INDEX || buffer == EBT_VERTEX_AND_INDEX)
            MappingHint_Index = hint;
    }
    void setDirty(E_BUFFER_TYPE buffer) override
    {
        // The counters move independently: from 1 and 1, EBT_VERTEX_AND_INDEX gives 2 and 2, then
        // EBT_INDEX gives 2 and 3.
        if (buffer == EBT_VERTEX || buffer == EBT_VERTEX_AND_INDEX)
            ++ChangedID_Vertex;
        if (buffer == EBT_INDEX || buffer == EBT_VERTEX_AND_INDEX)
            ++ChangedID_Index;
    }
    u32 getChangedID_Vertex() const override { return ChangedID_Vertex; }
    u32 getChangedID_Index() const override { return ChangedID_Index; }

    //! Standard vertices to two texture coordinates (the second (0, 0));
    //! nothing for any other type.
    void MoveTo_2TCoords()
    {
        if (VertexType != video::EVT_STANDARD)
            return;
        // Makes room for the known final count before the pushes.
        Vertices_2TCoords.reallocate(Vertices_Standard.size());
        for (u32 i = 0; i < Vertices_Standard.size(); ++i)
        {
            const video::S3DVertex& v = Vertices_Standard[i];
            Vertices_2TCoords.push_back(
                video::S3DVertex2TCoords(v.Pos, v.Normal, v.Color, v.TCoords, core::vector2df(0, 0)));
        }
        // Cleared only after the copy, as v refers into this array. Vertex pointers fetched before
        // the move must be fetched again.
        Vertices_Standard.clear();
        VertexType = video::EVT_2TCOORDS;
    }

    //! Standard or two-coordinate vertices to tangent vertices (zero
    //! tangents and binormals); nothing for any other type.
    void MoveTo_Tangents()
    {
        if (VertexType != video::EVT_STANDARD && VertexType != video::EVT_2TCOORDS)
            return;
        const u32 count = getVertexCount();
        Vertices_Tangents.reallocate(count);
        for (u32 i = 0; i < count; ++i)
        {
            // getVertex reads the array VertexType names, so the type has to keep its old value
            // until the loop is done. Only the S3DVertex part is carried over; a second texture
            // coordinate set is not.
            const video::S3DVertex& v = *getVertex(i);
            Vertices_Tangents.push_back(video::S3DVertexTangents(v.Pos, v.Normal, v.Color, v.TCoords));
        }
        // Either array may have been the source, so both are emptied.
        Vertices_Standard.clear();
        Vertices_2TCoords.clear();
        VertexType = video::EVT_TANGENTS;
    }

    u32 ChangedID_Vertex = 1;
    u32 ChangedID_Index = 1;
    E_HARDWARE_MAPPING MappingHint_Vertex = EHM_NEVER;
    E_HARDWARE_MAPPING MappingHint_Index = EHM_NEVER;
    //! Where a rigidly attached joint places the buffer.
    core::matrix4 Transformation;
    video::SMaterial Material;
    // Assigning this directly converts nothing; it only redirects the accessors to another array,
    // which may be empty.
    video::E_VERTEX_TYPE VertexType = video::EVT_STANDARD;
    core::array<video::S3DVertexTangents> Vertices_Tangents;
    core::array<video::S3DVertex2TCoords> Vertices_2TCoords;
    core::array<video::S3DVertex> Vertices_Standard;
    // Being 16-bit, an index can name vertices 0 to 65535 only.
    core::array<u16> Indices;
    core::aabbox3d<f32> BoundingBox;
};

} // namespace scene
} // namespace duz

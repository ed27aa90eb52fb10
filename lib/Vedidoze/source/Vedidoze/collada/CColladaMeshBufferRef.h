// Lightweight buffers of the computed meshes: one over a borrowed material,
// streams and index range (the modular skinned mesh), and one that forwards
// to another buffer but has vertex streams of its own (the skinned and
// morphing meshes).
#pragma once

#include "collada/CColladaMesh.h"

namespace duz
{
namespace scene
{

// Material, index array and box are bare pointers that this class neither grabs nor frees, so
// their owner must keep them alive for as long as the buffer is used, or call setReferences before
// they go. The methods dereference the material and box unchecked.
class CColladaMeshBufferRef : public IMeshBuffer
{
public:
    CColladaMeshBufferRef(video::SMaterial& material, const video::S3DVertexComponentArrays& vertices, u32 vertexStart,
                          u32 vertexEnd, u16* indices, u32 indexCount, core::aabbox3d<f32>* box);

    //! Re-points every field and counts a change of both parts.
    void setReferences(video::SMaterial& material, const video::S3DVertexComponentArrays& vertices, u32 vertexStart,
                       u32 vertexEnd, u16* indices, u32 indexCount, core::aabbox3d<f32>* box);

    E_PRIMITIVE_TYPE getPrimitiveType() const override { return EPT_TRIANGLES; }
    video::SMaterial& getMaterial() override { return *Material; }
    const video::SMaterial& getMaterial() const override { return *Material; }
    video::E_VERTEX_TYPE getVertexType() const override { return video::EVT_COMPONENT_ARRAYS; }
    // Answers the descriptor struct, not vertex data: callers that see EVT_COMPONENT_ARRAYS cast
    // the result to S3DVertexComponentArrays, and through the non-const overload they can redirect
    // its streams.
    const void* getVertices() const override { return &Vertices; }
    void* getVertices() override { return &Vertices; }
    // VertexEnd is one past the last vertex, so a range of 10 to 50 counts 40 vertices, numbered
    // 10 to 49.
    u32 getVertexCount() const override { return VertexEnd - VertexStart; }
    u32 getVertexIndexStart() const override { return VertexStart; }
    u32 getVertexIndexEnd() const override { return VertexEnd; }
    video::E_INDEX_TYPE getIndexType() const override { return video::EIT_16BIT; }
    const void* getIndices() const override { return Indices; }
    void* getIndices() override { return Indices; }
    u32 getIndexCount() const override { return IndexCount; }
    // This is the owner's box itself, so a value the owner recomputes shows up here without
    // another setReferences.
    const core::aabbox3d<f32>& getBoundingBox() const override { return *BoundingBox; }
    // Left empty because the box belongs to whoever passed it in; a change through one buffer
    // would alter it for the others that point at it.
    void setBoundingBox(const core::aabbox3d<f32>&) override {}
    void recalculateBoundingBox() override {}
    // The index goes to the reader unchanged. VertexStart is not added, so i counts from the start
    // of the streams and not from the start of the range.
    const core::vector3d<f32>& getPosition(u32 i) const override { return Reader.position(Vertices, i); }
    core::vector3d<f32>& getPosition(u32 i) override
    {
        return const_cast<core::vector3d<f32>&>(Reader.position(Vertices, i));
    }
    const core::vector3d<f32>& getNormal(u32 i) const override { return Reader.normal(Vertices, i); }
    core::vector3d<f32>& getNormal(u32 i) override { return const_cast<core::vector3d<f32>&>(Reader.normal(Vertices, i)); }
    // The reader takes the set before the vertex, the reverse of this method's own parameter
    // order.
    const core::vector2d<f32>& getTCoords(u32 i, u32 set) const override { return Reader.tcoords(Vertices, set, i); }
    core::vector2d<f32>& getTCoords(u32 i, u32 set) override
    {
        return const_cast<core::vector2d<f32>&>(Reader.tcoords(Vertices, set, i));
    }
    // Nothing is copied, as the storage is borrowed; the unchanged vertex count is the answer.
    u32 append(const void*, u32, const u16*, u32) override { return getVertexCount(); }
    u32 append(const IMeshBuffer*) override { return getVertexCount(); }
    E_HARDWARE_MAPPING getHardwareMappingHint_Vertex() const override { return MappingHint_Vertex; }
    E_HARDWARE_MAPPING getHardwareMappingHint_Index() const override { return MappingHint_Index; }
    void setHardwareMappingHint(E_HARDWARE_MAPPING hint, E_BUFFER_TYPE buffer) override;
    void setDirty(E_BUFFER_TYPE buffer) override;
    u32 getChangedID_Vertex() const override { return ChangedID_Vertex; }
    u32 getChangedID_Index() const override { return ChangedID_Index; }

private:
    video::SMaterial* Material;
    video::S3DVertexComponentArrays Vertices;
    u32 VertexStart;
    u32 VertexEnd;
    u16* Indices;
    u32 IndexCount;
    core::aabbox3d<f32>* BoundingBox;
    // Both counters start at 1, so a reader whose remembered value is still 0 sees a difference
    // the first time.
    u32 ChangedID_Vertex = 1;
    u32 ChangedID_Index = 1;
    E_HARDWARE_MAPPING MappingHint_Vertex = EHM_NEVER;
    E_HARDWARE_MAPPING MappingHint_Index = EHM_NEVER;
    CComponentStreamReader Reader;
};

} // namespace scene

namespace collada
{

//! Forwards material, indices, ranges, hints and change counters to its
//! target; its vertex streams and box are its creator's.
class CMeshBufferProxy : public scene::IMeshBuffer
{
public:
    // Leaves Target and BoundingBox null. The creator must set both before use, since the
    // forwarding methods and getBoundingBox dereference them without a check.
    CMeshBufferProxy() = default;

    scene::E_PRIMITIVE_TYPE getPrimitiveType() const override { return scene::EPT_TRIANGLES; }
    video::SMaterial& getMaterial() override { return Target->getMaterial(); }
    const video::SMaterial& getMaterial() const override { return Target->getMaterial(); }
    video::E_VERTEX_TYPE getVertexType() const override { return video::EVT_COMPONENT_ARRAYS; }
    // The streams are the proxy's own while the indices are the target's, so these streams must
    // hold their vertices under the same numbers as the target does.
    const void* getVertices() const override { return &Vertices; }
    void* getVertices() override { return &Vertices; }
    u32 getVertexCount() const override { return Target->getVertexCount(); }
    u32 getVertexIndexStart() const override { return Target->getVertexIndexStart(); }
    u32 getVertexIndexEnd() const override { return Target->getVertexIndexEnd(); }
    video::E_INDEX_TYPE getIndexType() const override { return Target->getIndexType(); }
    const void* getIndices() const override { return Target->getIndices(); }
    void* getIndices() override { return Target->getIndices(); }
    u32 getIndexCount() const override { return Target->getIndexCount(); }
    const core::aabbox3d<f32>& getBoundingBox() const override { return *BoundingBox; }
    void setBoundingBox(const core::aabbox3d<f32>&) override {}
    void recalculateBoundingBox() override {}
    const core::vector3d<f32>& getPosition(u32 i) const override { return Reader.position(Vertices, i); }
    core::vector3d<f32>& getPosition(u32 i) override
    {
        return const_cast<core::vector3d<f32>&>(Reader.position(Vertices, i));
    }
    const core::vector3d<f32>& getNormal(u32 i) const override { return Reader.normal(Vertices, i); }
    core::vector3d<f32>& getNormal(u32 i) override { return const_cast<core::vector3d<f32>&>(Reader.normal(Vertices, i)); }
    const core::vector2d<f32>& getTCoords(u32 i, u32 set) const override { return Reader.tcoords(Vertices, set, i); }
    core::vector2d<f32>& getTCoords(u32 i, u32 set) override
    {
        return const_cast<core::vector2d<f32>&>(Reader.tcoords(Vertices, set, i));
    }
    u32 append(const void*, u32, const u16*, u32) override { return getVertexCount(); }
    u32 append(const IMeshBuffer*) override { return getVertexCount(); }
    scene::E_HARDWARE_MAPPING getHardwareMappingHint_Vertex() const override
    {
        return Target->getHardwareMappingHint_Vertex();
    }
    scene::E_HARDWARE_MAPPING getHardwareMappingHint_Index() const override
    {
        return Target->getHardwareMappingHint_Index();
    }
    // The hint lands on the target, so it also holds for others that use the target directly or
    // through another proxy.
    void setHardwareMappingHint(scene::E_HARDWARE_MAPPING hint, scene::E_BUFFER_TYPE buffer) override
    {
        Target->setHardwareMappingHint(hint, buffer);
    }
    void setDirty(scene::E_BUFFER_TYPE buffer) override { Target->setDirty(buffer); }
    // The proxy has no counters of its own. Assigning new stream pointers to Vertices therefore
    // raises nothing; setDirty must be called for that, and it marks the target.
    u32 getChangedID_Vertex() const override { return Target->getChangedID_Vertex(); }
    u32 getChangedID_Index() const override { return Target->getChangedID_Index(); }

    //! Not owned.
    scene::IMeshBuffer* Target = nullptr;
    // Public so that the creator can redirect the streams directly, for example to memory it
    // obtained for one frame.
    video::S3DVertexComponentArrays Vertices;
    //! Owned by the creator.
    core::aabbox3d<f32>* BoundingBox = nullptr;

private:
    scene::CComponentStreamReader Reader;
};

} // namespace collada
} // namespace duz

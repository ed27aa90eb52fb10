// A growable mesh buffer that many draws are merged into: one material, one
// interleaved block of vertices described as component streams (vertex type
// 3) and a 16-bit triangle-list index array.
//
// Draws append to it: their indices are rebased onto the vertices already
// present and turned into a triangle list, their vertices are converted into
// the buffer's layout and moved into world space by the driver's current
// world and texture matrices on the way. The GL driver keeps one as its
// dynamic batch (on storage it lends); batch meshes keep owning copies,
// which they may compact (quantizeComponents) and move into a hardware
// buffer (transferToHardwareBuffer).
//
// Storage may be owned or lent. The buffer frees only what it owns; the
// appends never check the free space: the caller makes room first.
#pragma once

#include "core/aabbox3d.h"
#include "scene/IMeshBuffer.h"
#include "video/S3DVertexComponentArrays.h"
#include "video/SMaterial.h"

namespace duz
{
namespace video
{
class IVideoDriver;
}

namespace scene
{

class CBatchBuffer : public IMeshBuffer
{
public:
    //! Vertex-attribute bits of a layout.
    enum E_COMPONENT_FLAG
    {
        ECF_POSITION = 0x01,
        ECF_NORMAL = 0x02,
        ECF_COLOR = 0x04,
        ECF_TEXCOORD_0 = 0x10,
        ECF_TEXCOORD_1 = 0x20
    };

    //! The vertex and index storage: each a begin, a used end and a capacity
    //! end. A lent block (owns flag false) is never freed by the buffer.
    //! Without a block, begin is null and the ends are byte offsets from 0.
    struct CBuffers
    {
        CBuffers() = default;
        CBuffers(const CBuffers&) = delete;
        CBuffers& operator=(const CBuffers&) = delete;
        //! Frees the owned blocks.
        ~CBuffers();

        u8* VertexBegin = nullptr;
        u8* VertexEnd = nullptr;
        u8* VertexCapacityEnd = nullptr;
        u16* IndexBegin = nullptr;
        u16* IndexEnd = nullptr;
        u16* IndexCapacityEnd = nullptr;
        bool OwnsVertices = false;
        bool OwnsIndices = false;
    };

    //! An empty buffer for the driver (not grabbed): default material,
    //! positions only, no storage.
    explicit CBatchBuffer(video::IVideoDriver* driver);

    //! An owning copy of other's used vertices and indices in tight blocks,
    //! laid out for other's material.
    explicit CBatchBuffer(const CBatchBuffer* other);

    ~CBatchBuffer() override;

    // ---- the mesh-buffer interface ----

    E_PRIMITIVE_TYPE getPrimitiveType() const override { return EPT_TRIANGLES; }
    video::SMaterial& getMaterial() override { return Material; }
    const video::SMaterial& getMaterial() const override { return Material; }
    video::E_VERTEX_TYPE getVertexType() const override { return video::EVT_COMPONENT_ARRAYS; }
    //! The component arrays.
    const void* getVertices() const override { return &Components; }
    void* getVertices() override { return &Components; }
    u32 getVertexCount() const override;
    video::E_INDEX_TYPE getIndexType() const override { return video::EIT_16BIT; }
    const void* getIndices() const override { return Buffers.IndexBegin; }
    void* getIndices() override { return Buffers.IndexBegin; }
    u32 getIndexCount() const override;
    const core::aabbox3d<f32>& getBoundingBox() const override { return BoundingBox; }
    void setBoundingBox(const core::aabbox3d<f32>& box) override { BoundingBox = box; }
    void recalculateBoundingBox() override;
    const core::vector3d<f32>& getPosition(u32 i) const override;
    core::vector3d<f32>& getPosition(u32 i) override;
    const core::vector3d<f32>& getNormal(u32 i) const override;
    core::vector3d<f32>& getNormal(u32 i) override;
    const core::vector2d<f32>& getTCoords(u32 i, u32 set) const override;
    core::vector2d<f32>& getTCoords(u32 i, u32 set) override;
    //! vertices is an S3DVertexComponentArrays; the indices (a triangle list
    //! from vertex 0) go first, then the vertices. Answers the number of the
    //! first appended vertex.
    u32 append(const void* vertices, u32 vertexCount, const u16* indices, u32 indexCount) override;
    //! Another buffer's indices (as a triangle list) and all its vertices;
    //! answers the number of the first appended vertex.
    u32 append(const IMeshBuffer* other) override;
    E_HARDWARE_MAPPING getHardwareMappingHint_Vertex() const override { return MappingHint_Vertex; }
    E_HARDWARE_MAPPING getHardwareMappingHint_Index() const override { return EHM_NEVER; }
    //! Only the vertex hint is kept.
    void setHardwareMappingHint(E_HARDWARE_MAPPING mapping, E_BUFFER_TYPE buffer) override;
    void setDirty(E_BUFFER_TYPE buffer) override;
    u32 getChangedID_Vertex() const override { return ChangedID_Vertex; }
    u32 getChangedID_Index() const override { return 0; }

    // ---- stream addresses (null when the stream is not float) ----

    core::vector3d<f32>* getPositionPointer(u32 i) const;
    core::vector3d<f32>* getNormalPointer(u32 i) const;
    core::vector2d<f32>* getTCoordsPointer(u32 i, u32 set) const;

    // ---- layout and storage ----

    //! Stores the flags and lays the float layout out from the start of the
    //! vertex storage. Vertices already present are not moved.
    void commitMaterialChanges(u32 flags);

    //! Replaces the vertex storage. data null with own set allocates (or
    //! keeps an owned block of exactly that size); keep holds on to the used
    //! part and moves the streams with it, otherwise the buffer is emptied
    //! and laid out anew.
    void setVertexBuffer(void* data, u32 bytes, bool own, bool keep);
    //! The same for the index storage, in whole indices ((bytes + 1) / 2).
    void setIndexBuffer(void* data, u32 bytes, bool own, bool keep);
    //! Exchanges the index array, its used size (rounded down to even) and
    //! its ownership with the caller's; the capacity stays the buffer's.
    void swapIndexBuffer(void*& data, u32& bytes, bool& own);

    // ---- appending ----

    //! Writes 3 x primitiveCount triangle-list indices for a run of the given
    //! type (list, strip or fan) whose indices count from firstVertex, rebased
    //! onto the vertices present. Returns where the run starts. Other
    //! primitive types write nothing.
    u32 append(const u16* indices, u16 firstVertex, u32 primitiveCount, E_PRIMITIVE_TYPE type);
    //! Converts the source vertices first to last - 1 into the layout, through
    //! the driver's world and texture matrices. Returns the first new vertex's number.
    u32 append(const video::S3DVertexComponentArrays& source, u16 first, u16 last);

    // ---- compaction and transfer ----

    //! Rewrites the vertices into 16-bit texture coordinates, 16- or 8-bit
    //! normals and optionally 16-bit positions, in an owned tight block.
    void quantizeComponents(bool normals16, bool positions16);
    //! Stores the hint and, unless it is "never", has the driver draw the
    //! buffer once into a hardware buffer and lets the memory block go.
    void transferToHardwareBuffer(E_HARDWARE_MAPPING mapping);
    //! The box of the positions of vertices first to last - 1; unchanged when
    //! the vertices live only in a hardware buffer.
    void getBoundingBox(u32 first, u32 last, core::aabbox3d<f32>& box) const;

    // ---- what the driver reads ----

    u32 getComponentFlags() const { return ComponentFlags; }
    //! Bytes per vertex.
    u32 getVertexStride() const { return static_cast<u32>(Components.Position.Stride); }
    const video::S3DVertexComponentArrays& getComponents() const { return Components; }
    CBuffers& getBuffers() { return Buffers; }
    const CBuffers& getBuffers() const { return Buffers; }
    //! Bytes of vertex storage, and of it in use.
    u32 getVertexCapacityBytes() const;
    u32 getVertexUsedBytes() const;
    //! Whole indices of index storage, and of it in use.
    u32 getIndexCapacity() const;
    //! Forgets the contents, keeping storage and layout.
    void clear()
    {
        Buffers.VertexEnd = Buffers.VertexBegin;
        Buffers.IndexEnd = Buffers.IndexBegin;
    }
    video::IVideoDriver* getDriver() const { return Driver; }

    //! The layout a driver gives a batch for a material: what the material's
    //! renderer asks for, with normals for lit materials (and no colours when
    //! the diffuse colour cannot travel in them), and without the coordinates
    //! of texture layers that hold no texture.
    static u32 getComponentFlagsForMaterial(video::IVideoDriver* driver, const video::SMaterial& material);

private:
    void resetStreams();
    void freeVertexBlock();
    void freeIndexBlock();

    video::IVideoDriver* Driver;
    video::SMaterial Material;
    video::S3DVertexComponentArrays Components;
    u32 ComponentFlags;
    core::aabbox3d<f32> BoundingBox;
    CBuffers Buffers;
    u32 ChangedID_Vertex;
    E_HARDWARE_MAPPING MappingHint_Vertex;
};

} // namespace scene
} // namespace duz

// A static COLLADA mesh: one buffer per sub-mesh record, every buffer
// pointing straight into the loaded image (nothing is copied). Streams may
// stay quantised; the driver applies their scale and offset.
#pragma once

#include "collada/IColladaMesh.h"
#include "scene/IMeshBuffer.h"
#include "video/S3DVertexComponentArrays.h"

#include <vector>

namespace duz
{
namespace scene
{

//! Copies of stream elements for CPU reads: interleaved strides may leave
//! floats unaligned, so elements are copied out byte-wise. Quantised
//! components are decoded with the stream's scale and offset. False (out
//! untouched) for an absent stream or a type the stream cannot decode.
bool readComponentVector3(const video::S3DVertexComponentArrays::SStream& stream, const core::vector3df& scale,
                          const core::vector3df& offset, u32 i, core::vector3df& out);
bool readComponentVector2(const video::S3DVertexComponentArrays::STexCoordStream& set, u32 i, core::vector2df& out);

//! The reference forms of the mesh-buffer interface over component
//! streams: a float element in place when it is aligned, else a copy in
//! the scratch (zero for a stream without floats).
class CComponentStreamReader
{
public:
    const core::vector3df& position(const video::S3DVertexComponentArrays& v, u32 i) const;
    const core::vector3df& normal(const video::S3DVertexComponentArrays& v, u32 i) const;
    const core::vector2df& tcoords(const video::S3DVertexComponentArrays& v, u32 set, u32 i) const;

private:
    mutable core::vector3df ScratchPosition;
    mutable core::vector3df ScratchNormal;
    mutable core::vector2df ScratchTCoords;
};

//! Element size in bytes of a stream of the component type with n
//! components; 0 for an unknown type.
u32 componentElementSize(s32 type, u32 components);

class CColladaMeshBuffer : public IMeshBuffer
{
public:
    //! The buffer of a sub-mesh, or null (logged) when its primitive code,
    //! source numbers, streams or indices do not lie in the image: a driver
    //! must never read past the block.
    static CColladaMeshBuffer* create(const collada::SMeshBuffer& record, const collada::SMesh& mesh);

    E_PRIMITIVE_TYPE getPrimitiveType() const override;
    video::SMaterial& getMaterial() override { return Material; }
    const video::SMaterial& getMaterial() const override { return Material; }
    video::E_VERTEX_TYPE getVertexType() const override { return video::EVT_COMPONENT_ARRAYS; }
    const void* getVertices() const override { return &Vertices; }
    void* getVertices() override { return &Vertices; }
    u32 getVertexCount() const override { return VertexCount; }
    u32 getVertexIndexStart() const override { return MeshBufferRecord.getMinIndex(); }
    u32 getVertexIndexEnd() const override { return static_cast<u32>(MeshBufferRecord.getMaxIndex()) + 1; }
    video::E_INDEX_TYPE getIndexType() const override { return video::EIT_16BIT; }
    const void* getIndices() const override { return Indices; }
    void* getIndices() override { return Indices; }
    u32 getIndexCount() const override { return MeshBufferRecord.getIndexCount(); }
    const core::aabbox3d<f32>& getBoundingBox() const override { return BoundingBox; }
    // The image is read-only.
    void setBoundingBox(const core::aabbox3d<f32>&) override {}
    void recalculateBoundingBox() override {}
    const core::vector3d<f32>& getPosition(u32 i) const override { return Reader.position(Vertices, i); }
    core::vector3d<f32>& getPosition(u32 i) override
    {
        return const_cast<core::vector3d<f32>&>(Reader.position(Vertices, i));
    }
    const core::vector3d<f32>& getNormal(u32 i) const override { return Reader.normal(Vertices, i); }
    core::vector3d<f32>& getNormal(u32 i) override { return const_cast<core::vector3d<f32>&>(Reader.normal(Vertices, i)); }
    // The first set whatever set asks for.
    const core::vector2d<f32>& getTCoords(u32 i, u32) const override { return Reader.tcoords(Vertices, 0, i); }
    core::vector2d<f32>& getTCoords(u32 i, u32) override
    {
        return const_cast<core::vector2d<f32>&>(Reader.tcoords(Vertices, 0, i));
    }
    u32 append(const void*, u32, const u16*, u32) override { return getVertexCount(); }
    u32 append(const IMeshBuffer*) override { return getVertexCount(); }
    E_HARDWARE_MAPPING getHardwareMappingHint_Vertex() const override { return MappingHint_Vertex; }
    E_HARDWARE_MAPPING getHardwareMappingHint_Index() const override { return MappingHint_Index; }
    void setHardwareMappingHint(E_HARDWARE_MAPPING hint, E_BUFFER_TYPE buffer) override;
    void setDirty(E_BUFFER_TYPE buffer) override;
    u32 getChangedID_Vertex() const override { return ChangedID_Vertex; }
    u32 getChangedID_Index() const override { return ChangedID_Index; }

    //! Address of position i: const, only for float positions (else null);
    //! non-const, whatever the type.
    const void* getPositionAddress(u32 i) const;
    void* getPositionAddress(u32 i);
    //! Colour i of the first colour stream, opaque white without one.
    video::SColor getColor(u32 i) const;

    const collada::SMeshBuffer& getMeshBufferRecord() const { return MeshBufferRecord; }
    const collada::SMesh& getMeshRecord() const { return MeshRecord; }

private:
    CColladaMeshBuffer(const collada::SMeshBuffer& record, const collada::SMesh& mesh);

    video::SMaterial Material;
    video::S3DVertexComponentArrays Vertices;
    collada::SMeshBuffer MeshBufferRecord;
    collada::SMesh MeshRecord;
    u16* Indices = nullptr;
    u32 VertexCount = 0;
    core::aabbox3d<f32> BoundingBox;
    u32 ChangedID_Vertex = 1;
    u32 ChangedID_Index = 1;
    E_HARDWARE_MAPPING MappingHint_Vertex = EHM_NEVER;
    E_HARDWARE_MAPPING MappingHint_Index = EHM_NEVER;
    CComponentStreamReader Reader;
};

class CColladaMesh : public IColladaMesh
{
public:
    CColladaMesh(const collada::CColladaDatabase& database, const collada::SGeometry& geometry);
    ~CColladaMesh() override;

    E_TYPE getType() const override { return ET_STATIC; }
    u32 getMeshBufferCount() const override { return static_cast<u32>(MeshBuffers.size()); }
    //! Null for a sub-mesh that was refused, and outside the buffers.
    IMeshBuffer* getMeshBuffer(u32 i) const override { return i < MeshBuffers.size() ? MeshBuffers[i] : nullptr; }
    IMeshBuffer* getMeshBuffer(const video::SMaterial&) const override { return nullptr; }
    const core::aabbox3d<f32>& getBoundingBox() const override { return BoundingBox; }
    void setBoundingBox(const core::aabbox3d<f32>& box) override { BoundingBox = box; }
    void setMaterialFlag(video::E_MATERIAL_FLAG, bool) override {}

    const collada::SGeometry& getGeometry() const { return Geometry; }

private:
    collada::SGeometry Geometry;
    core::aabbox3d<f32> BoundingBox;
    std::vector<CColladaMeshBuffer*> MeshBuffers;
};

//! A box of six floats (minimum, then maximum) at a block offset.
core::aabbox3d<f32> readImageBox(const res::File* image, u32 at);

} // namespace scene
} // namespace duz

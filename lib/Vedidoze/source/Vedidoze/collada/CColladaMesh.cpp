/*
 * Builds the buffers of a static mesh directly over the loaded image and reads single elements
 * back for the CPU. The mesh constructor hands each sub-mesh record to CColladaMeshBuffer::create,
 * which finds the sources, checks types, extents and indices, and only then stores pointers into
 * the image. Later element reads do no range check of their own: they rely on what create
 * established, on a valid element number, and on the image staying in place while the buffer
 * lives. The reference getters answer with a place in the image or with a scratch vector of the
 * reader.
 */
#include "collada/CColladaMesh.h"

#include "core/DuzAlloc.h"
#include "core/byteOrder.h"
#include "os/os.h"

#include <cstdint>
#include <cstring>

namespace duz
{
namespace scene
{

namespace
{

// Sub-mesh primitive codes 0-4 to the engine's primitive types.
const E_PRIMITIVE_TYPE PrimitiveMap[] = {EPT_TRIANGLES, EPT_TRIANGLE_STRIP, EPT_LINES, EPT_LINE_STRIP, EPT_LINE_LOOP};
// Derived from the table, so the range checks in create and getPrimitiveType follow when an entry
// is added.
const u32 PrimitiveMapSize = sizeof(PrimitiveMap) / sizeof(PrimitiveMap[0]);

// Where one source lies: its component type, the block offset of its first
// element, the stride, and (interleaved) its quantisation record.
struct SColladaStreamSource
{
    u32 Type = 0;
    // Held in 64 bits because the interleaved case adds two 32-bit offsets, which could wrap
    // before the range check sees them.
    u64 Data = 0;
    u32 Stride = 0;
    // Stays empty for the separate layout and for sources without a quantisation entry; create
    // tests this before it accepts a quantised stream.
    collada::SQuantization Quantization;
    // Separate layout: the source's scalar count.
    s32 Count = 0;
};

// Returns false only so that callers can write the log and their null result in one return
// statement through the comma operator.
bool colladaMeshRefuse(const collada::SMesh& mesh, const c8* why)
{
    (void)mesh;
    os::Printer::log("COLLADA sub-mesh refused", why, ELL_ERROR);
    return false;
}

// Looks source k up; false when its entries do not lie in the block.
bool colladaFindSource(const collada::SMesh& mesh, s8 k, u32 fixedStride, SColladaStreamSource& out)
{
    const res::File* image = mesh.getImage();
    // Create skips -1 as an absent source before it calls this, so a negative number arriving here
    // is an invalid one.
    if (k < 0)
        return false;
    const u32 index = static_cast<u32>(k);
    if (!mesh.getInterleaved())
    {
        // Separate layout: 12-byte entries of type, scalar count and data offset. Source 2 starts
        // 24 bytes into the table, with its type at 24, its count at 28 and its data offset at 32.
        const u64 at = static_cast<u64>(mesh.getSourcesOffset()) + 12u * index;
        if (mesh.getSourcesOffset() == 0 || !image->contains(at, 12))
            return false;
        out.Type = image->readU32(static_cast<u32>(at));
        out.Count = image->readS32(static_cast<u32>(at + 4));
        out.Data = image->readU32(static_cast<u32>(at + 8));
        // The entry holds no stride, so the caller's tightly packed one is used.
        out.Stride = fixedStride;
        return true;
    }
    const collada::SInterleavedVertices block = mesh.getInterleavedVertices();
    if (!block)
        return false;
    // Interleaved layout: types and offsets are two parallel tables of 4-byte entries, and source
    // k needs its entry in both to lie inside the block.
    const u32 offsets = block.getOffsetsOffset();
    const u32 types = block.getTypesOffset();
    if (offsets == 0 || types == 0 || !image->contains(static_cast<u64>(offsets) + 4u * index, 4) ||
        !image->contains(static_cast<u64>(types) + 4u * index, 4))
        return false;
    out.Type = image->readU32(types + 4 * index);
    // Entries are relative to the vertex data: with data at 1000 and an entry of 12, the first
    // element lies at 1012. Whether the elements themselves fit is checked later in create, once
    // the vertex count is known.
    out.Data = static_cast<u64>(block.getDataOffset()) + image->readU32(offsets + 4 * index);
    out.Stride = block.getStride();
    // A missing quantisation entry is no failure here, because float streams do without one. The
    // record then stays empty and create refuses the sub-mesh only if a stream needs it.
    const u32 quantizations = block.getQuantizationsOffset();
    if (quantizations && image->contains(static_cast<u64>(quantizations) + 4u * index, 4))
        out.Quantization = collada::SQuantization(const_cast<res::File*>(image), image->readU32(quantizations + 4 * index));
    return true;
}

// Interleaved strides can put a float at any byte address; only a multiple of 4 may be handed out
// as a reference to a float vector.
bool colladaIsFloatAligned(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 3u) == 0; }

} // namespace

// Three shorts take 6 bytes, four unsigned bytes take 4. The 0 for an unknown type doubles as the
// validity test in create, so a new type has to be added here before such streams are accepted.
u32 componentElementSize(s32 type, u32 components)
{
    switch (type)
    {
    case video::S3DVertexComponentArrays::ECT_BYTE:
    case video::S3DVertexComponentArrays::ECT_UNSIGNED_BYTE:
        return components;
    case video::S3DVertexComponentArrays::ECT_SHORT:
    case video::S3DVertexComponentArrays::ECT_UNSIGNED_SHORT:
        return 2 * components;
    case video::S3DVertexComponentArrays::ECT_INT:
    case video::S3DVertexComponentArrays::ECT_UNSIGNED_INT:
    case video::S3DVertexComponentArrays::ECT_FLOAT:
        return 4 * components;
    default:
        return 0;
    }
}

namespace
{

// Component c of element i of a stream, decoded as a float.
bool colladaReadComponents(const video::S3DVertexComponentArrays::SStream& stream, u32 i, u32 n, f32* out)
{
    if (!stream.Data)
        return false;
    // The product is formed in 64 bits so that a large element number cannot overflow it.
    const u8* p = static_cast<const u8*>(stream.Data) + static_cast<s64>(i) * stream.Stride;
    for (u32 c = 0; c < n; ++c)
    {
        switch (stream.Type)
        {
        case video::S3DVertexComponentArrays::ECT_FLOAT:
            // Copied byte-wise because the address may be unaligned; the short case does the same.
            std::memcpy(&out[c], p + 4 * c, 4);
            break;
        case video::S3DVertexComponentArrays::ECT_SHORT:
        {
            s16 v;
            std::memcpy(&v, p + 2 * c, 2);
            out[c] = static_cast<f32>(v);
            break;
        }
        case video::S3DVertexComponentArrays::ECT_BYTE:
            out[c] = static_cast<f32>(static_cast<s8>(p[c]));
            break;
        // Types accepted by componentElementSize but not decoded here, such as unsigned bytes, end
        // up as a plain false.
        default:
            return false;
        }
    }
    return true;
}

} // namespace

// Floats are taken as they are and ignore scale and offset. Other types are scaled per axis: a
// short of 100 with scale 0.5 and offset 10 gives 60.
bool readComponentVector3(const video::S3DVertexComponentArrays::SStream& stream, const core::vector3df& scale,
                          const core::vector3df& offset, u32 i, core::vector3df& out)
{
    // Decoding into a local array first is what leaves the output untouched on failure.
    f32 v[3];
    if (!colladaReadComponents(stream, i, 3, v))
        return false;
    if (stream.Type == video::S3DVertexComponentArrays::ECT_FLOAT)
        out.set(v[0], v[1], v[2]);
    else
        out.set(v[0] * scale.X + offset.X, v[1] * scale.Y + offset.Y, v[2] * scale.Z + offset.Z);
    return true;
}

// Works like readComponentVector3, except that scale and offset come from the texture set itself.
bool readComponentVector2(const video::S3DVertexComponentArrays::STexCoordStream& set, u32 i, core::vector2df& out)
{
    f32 v[2];
    if (!colladaReadComponents(set.Stream, i, 2, v))
        return false;
    if (set.Stream.Type == video::S3DVertexComponentArrays::ECT_FLOAT)
        out.set(v[0], v[1]);
    else
        out.set(v[0] * set.Scale.X + set.Offset.X, v[1] * set.Scale.Y + set.Offset.Y);
    return true;
}

// An aligned float gives a reference into the stream itself, so a write through the non-const
// getter reaches the image. Otherwise the result is the scratch vector, which the next position
// call on the same reader may overwrite; copy it before asking for another.
const core::vector3df& CComponentStreamReader::position(const video::S3DVertexComponentArrays& v, u32 i) const
{
    const video::S3DVertexComponentArrays::SStream& s = v.Position;
    if (s.Data && s.Type == video::S3DVertexComponentArrays::ECT_FLOAT)
    {
        u8* p = static_cast<u8*>(s.Data) + static_cast<s64>(i) * s.Stride;
        if (colladaIsFloatAligned(p))
            return *reinterpret_cast<core::vector3df*>(p);
        readComponentVector3(s, v.PositionScale, v.PositionOffset, i, ScratchPosition);
        return ScratchPosition;
    }
    // Positions that are not floats read as zero here; readComponentVector3 is the call that
    // decodes quantised ones.
    ScratchPosition.set(0, 0, 0);
    return ScratchPosition;
}

const core::vector3df& CComponentStreamReader::normal(const video::S3DVertexComponentArrays& v, u32 i) const
{
    const video::S3DVertexComponentArrays::SStream& s = v.Normal;
    if (s.Data && s.Type == video::S3DVertexComponentArrays::ECT_FLOAT)
    {
        u8* p = static_cast<u8*>(s.Data) + static_cast<s64>(i) * s.Stride;
        if (colladaIsFloatAligned(p))
            return *reinterpret_cast<core::vector3df*>(p);
        // Unit scale and zero offset, as normals carry no quantisation of their own in the vertex
        // arrays. They would change nothing for floats anyway.
        readComponentVector3(s, core::vector3df(1, 1, 1), core::vector3df(0, 0, 0), i, ScratchNormal);
        return ScratchNormal;
    }
    ScratchNormal.set(0, 0, 0);
    return ScratchNormal;
}

const core::vector2df& CComponentStreamReader::tcoords(const video::S3DVertexComponentArrays& v, u32 set, u32 i) const
{
    // Set numbers above 1 fall back to set 0, which keeps the array access in range.
    const video::S3DVertexComponentArrays::STexCoordStream& t = v.TexCoord[set < 2 ? set : 0];
    if (t.Stream.Data && t.Stream.Type == video::S3DVertexComponentArrays::ECT_FLOAT)
    {
        u8* p = static_cast<u8*>(t.Stream.Data) + static_cast<s64>(i) * t.Stream.Stride;
        if (colladaIsFloatAligned(p))
            return *reinterpret_cast<core::vector2df*>(p);
        readComponentVector2(t, i, ScratchTCoords);
        return ScratchTCoords;
    }
    ScratchTCoords.set(0, 0);
    return ScratchTCoords;
}

// 24 bytes are six floats. When they do not fit in the image, or there is no image, the answer is
// a box from -1 to 1 on each axis instead of a failure.
core::aabbox3d<f32> readImageBox(const res::File* image, u32 at)
{
    if (!image || !image->contains(at, 24))
        return core::aabbox3d<f32>(-1, -1, -1, 1, 1, 1);
    f32 v[6];
    for (u32 k = 0; k < 6; ++k)
        v[k] = image->readF32(at + 4 * k);
    core::aabbox3d<f32> box;
    box.MinEdge.set(v[0], v[1], v[2]);
    box.MaxEdge.set(v[3], v[4], v[5]);
    return box;
}

// Sets the strides of the separate layout: 12 bytes for three floats, 8 for two, 4 for a colour.
// Create overwrites them only for interleaved meshes, so they must agree with the fixed strides in
// its table.
CColladaMeshBuffer::CColladaMeshBuffer(const collada::SMeshBuffer& record, const collada::SMesh& mesh)
    : MeshBufferRecord(record), MeshRecord(mesh)
{
    using A = video::S3DVertexComponentArrays;
    Vertices.Position.Stride = 12;
    Vertices.Normal.Stride = 12;
    Vertices.TexCoord[0].Stream.Stride = 8;
    Vertices.TexCoord[1].Stream.Stride = 8;
    Vertices.Color0.Type = A::ECT_UNSIGNED_BYTE;
    Vertices.Color0.Stride = 4;
    Vertices.Color1.Type = A::ECT_UNSIGNED_BYTE;
    Vertices.Color1.Stride = 4;
    BoundingBox = readImageBox(record.getImage(), record.getOffset() + collada::SMeshBuffer::BoundingBoxField);
}

// Everything is checked before the buffer is allocated, so a refusal has nothing to release. The
// order matters: sources are looked up first, the vertex count comes from them, and the extents
// need both that count and the index range.
CColladaMeshBuffer* CColladaMeshBuffer::create(const collada::SMeshBuffer& record, const collada::SMesh& mesh)
{
    using A = video::S3DVertexComponentArrays;
    if (!record || !mesh)
        return nullptr;
    res::File* image = record.getImage();
    if (record.getPrimitiveType() >= PrimitiveMapSize)
        return colladaMeshRefuse(mesh, "primitive type"), nullptr;

    const bool interleaved = mesh.getInterleaved() != 0;
    struct Wanted
    {
        s8 Source;
        u32 Components;
        u32 FixedStride;
    };
    // Position, normal, colour 0, texture set 0, texture set 1.
    const Wanted wanted[5] = {{record.getPositionSource(), 3, 12},
                              {record.getNormalSource(), 3, 12},
                              {record.getColorSource(), 4, 4},
                              {record.getTexCoord0Source(), 2, 8},
                              {record.getTexCoord1Source(), 2, 8}};
    SColladaStreamSource found[5];
    for (u32 s = 0; s < 5; ++s)
    {
        // Absent streams are skipped here and in the later loops, so they keep the null data
        // pointer by which readers recognise them.
        if (wanted[s].Source == -1)
            continue;
        if (!colladaFindSource(mesh, wanted[s].Source, wanted[s].FixedStride, found[s]))
            return colladaMeshRefuse(mesh, "source number outside the sources"), nullptr;
        if (componentElementSize(static_cast<s32>(found[s].Type), wanted[s].Components) == 0)
            return colladaMeshRefuse(mesh, "unknown component type"), nullptr;
    }
    if (wanted[0].Source == -1)
        return colladaMeshRefuse(mesh, "no positions"), nullptr;

    // Quantised streams need a scale and offset, which only the
    // interleaved layout carries, and a stride that suits them.
    const bool positionQuantized = found[0].Type == A::ECT_SHORT;
    // The source test comes first because an absent set leaves its lookup result at the default
    // type, which says nothing about the mesh.
    const bool texQuantized =
        wanted[3].Source != -1 && (found[3].Type == A::ECT_BYTE || found[3].Type == A::ECT_SHORT);
    if (positionQuantized && !(interleaved && found[0].Quantization))
        return colladaMeshRefuse(mesh, "quantised positions without a quantisation record"), nullptr;
    if (texQuantized && !(interleaved && found[3].Quantization))
        return colladaMeshRefuse(mesh, "quantised texture coordinates without a quantisation record"), nullptr;

    u64 vertexCount = 0;
    // Without interleaving the count is in scalars, three to a position: 300 scalars make 100
    // vertices.
    if (interleaved)
        vertexCount = mesh.getVertexCount();
    else if (found[0].Count >= 0)
        vertexCount = static_cast<u64>(found[0].Count / 3);
    else
        return colladaMeshRefuse(mesh, "negative position count"), nullptr;

    // Indices: in the block, 2-aligned, inside [MinIndex, MaxIndex].
    const u32 indexCount = record.getIndexCount();
    const u32 indexAt = record.getIndicesOffset();
    const u16 minIndex = record.getMinIndex();
    const u16 maxIndex = record.getMaxIndex();
    if (indexCount > 0)
    {
        // The offset must be even because the indices are later used in place as 16-bit values.
        // The 2ull makes the byte length 64-bit, so a huge count cannot wrap into a small one.
        if (indexAt == 0 || (indexAt & 1u) || !image->contains(indexAt, 2ull * indexCount))
            return colladaMeshRefuse(mesh, "indices outside the block"), nullptr;
        if (minIndex > maxIndex)
            return colladaMeshRefuse(mesh, "index range"), nullptr;
        // Each index is compared with the recorded range, because the extent check below relies on
        // the largest index alone.
        for (u32 k = 0; k < indexCount; ++k)
        {
            const u16 v = image->readU16(indexAt + 2 * k);
            if (v < minIndex || v > maxIndex)
                return colladaMeshRefuse(mesh, "index outside its range"), nullptr;
        }
    }
    // Every stream must hold each vertex the driver may read.
    const u64 needed = vertexCount > static_cast<u64>(maxIndex) + 1 ? vertexCount : static_cast<u64>(maxIndex) + 1;
    for (u32 s = 0; s < 5; ++s)
    {
        if (wanted[s].Source == -1 || needed == 0)
            continue;
        // The last element needs only its own size, not a full stride. For 100 vertices of three
        // floats at stride 32 that is 99 * 32 + 12 = 3180 bytes.
        const u32 stride = interleaved ? found[s].Stride : wanted[s].FixedStride;
        const u64 size = componentElementSize(static_cast<s32>(found[s].Type), wanted[s].Components);
        // In the separate layout the scalar count must suffice as well: 300 position scalars with
        // a largest index of 149 need 150 * 3 = 450, so the sub-mesh is refused.
        if (found[s].Data == 0 || !image->contains(found[s].Data, (needed - 1) * stride + size))
            return colladaMeshRefuse(mesh, "vertex stream outside the block"), nullptr;
        // A separate source also says how many components it holds.
        if (!interleaved && static_cast<u64>(found[s].Count < 0 ? 0 : found[s].Count) < needed * wanted[s].Components)
            return colladaMeshRefuse(mesh, "vertex stream shorter than its indices"), nullptr;
    }

    CColladaMeshBuffer* b = DUZ_NEW CColladaMeshBuffer(record, mesh);
    if (!b)
        return nullptr;
    b->VertexCount = static_cast<u32>(vertexCount);
    // Points into the image and is not owned by the buffer, as are the stream pointers below.
    b->Indices = indexCount ? reinterpret_cast<u16*>(image->Data + indexAt) : nullptr;
    A::SStream* streams[5] = {&b->Vertices.Position, &b->Vertices.Normal, &b->Vertices.Color0,
                              &b->Vertices.TexCoord[0].Stream, &b->Vertices.TexCoord[1].Stream};
    for (u32 s = 0; s < 5; ++s)
    {
        if (wanted[s].Source == -1)
            continue;
        streams[s]->Type = static_cast<s32>(found[s].Type);
        streams[s]->Data = image->Data + found[s].Data;
        if (interleaved)
            streams[s]->Stride = static_cast<s32>(found[s].Stride);
    }
    // The scale and offset travel with the vertex arrays, since the stream data itself stays
    // quantised.
    if (positionQuantized)
    {
        b->Vertices.PositionScale = found[0].Quantization.getScale();
        b->Vertices.PositionOffset = found[0].Quantization.getOffset();
    }
    if (texQuantized)
    {
        b->Vertices.TexCoord[0].Scale = found[3].Quantization.getScale();
        b->Vertices.TexCoord[0].Offset = found[3].Quantization.getOffset();
    }
    return b;
}

// The code is read from the record on each call, so the table access is bounded again here
// although create has already refused codes past the table.
E_PRIMITIVE_TYPE CColladaMeshBuffer::getPrimitiveType() const
{
    const u32 code = MeshBufferRecord.getPrimitiveType();
    return code < PrimitiveMapSize ? PrimitiveMap[code] : EPT_TRIANGLES;
}

// The combined buffer type sets both hints; a value naming neither buffer changes nothing.
void CColladaMeshBuffer::setHardwareMappingHint(E_HARDWARE_MAPPING hint, E_BUFFER_TYPE buffer)
{
    if (buffer == EBT_VERTEX || buffer == EBT_VERTEX_AND_INDEX)
        MappingHint_Vertex = hint;
    if (buffer == EBT_INDEX || buffer == EBT_VERTEX_AND_INDEX)
        MappingHint_Index = hint;
}

// Vertices and indices have separate change counters, so a change to one does not mark the other.
// The counters only move forward, and a user detects a change by comparing with the value it saw
// last.
void CColladaMeshBuffer::setDirty(E_BUFFER_TYPE buffer)
{
    if (buffer == EBT_VERTEX || buffer == EBT_VERTEX_AND_INDEX)
        ++ChangedID_Vertex;
    if (buffer == EBT_INDEX || buffer == EBT_VERTEX_AND_INDEX)
        ++ChangedID_Index;
}

// Null for quantised positions keeps a caller from reading shorts as floats.
const void* CColladaMeshBuffer::getPositionAddress(u32 i) const
{
    const auto& s = Vertices.Position;
    if (!s.Data || s.Type != video::S3DVertexComponentArrays::ECT_FLOAT)
        return nullptr;
    return static_cast<const u8*>(s.Data) + static_cast<s64>(i) * s.Stride;
}

// Gives the address even for quantised positions, so the caller has to check the component type
// before it interprets the bytes.
void* CColladaMeshBuffer::getPositionAddress(u32 i)
{
    const auto& s = Vertices.Position;
    return s.Data ? static_cast<u8*>(s.Data) + static_cast<s64>(i) * s.Stride : nullptr;
}

video::SColor CColladaMeshBuffer::getColor(u32 i) const
{
    const auto& s = Vertices.Color0;
    if (!s.Data || s.Type != video::S3DVertexComponentArrays::ECT_UNSIGNED_BYTE)
        return video::SColor(255, 255, 255, 255);
    u32 bytes;
    // Copied out first since a colour may be unaligned, then decoded as a little-endian word so
    // that the result does not depend on the platform's byte order.
    std::memcpy(&bytes, static_cast<const u8*>(s.Data) + static_cast<s64>(i) * s.Stride, 4);
    return video::SColor(core::le32(reinterpret_cast<const u8*>(&bytes)));
}

// A geometry without a mesh record leaves the object with its id, no buffers and the box from -1
// to 1.
CColladaMesh::CColladaMesh(const collada::CColladaDatabase& database, const collada::SGeometry& geometry)
    : IColladaMesh(database), Geometry(geometry), BoundingBox(-1, -1, -1, 1, 1, 1)
{
    setId(geometry.getId());
    const collada::SMesh mesh = geometry.getMesh();
    if (!mesh)
        return;
    u32 n = mesh.getMeshBufferCount();
    // The count is unsigned: checked in 64 bits against the block.
    if (n && (mesh.getMeshBuffersOffset() == 0 ||
              !mesh.getImage()->contains(mesh.getMeshBuffersOffset(), static_cast<u64>(n) * collada::SMeshBuffer::Size)))
    {
        os::Printer::log("COLLADA mesh buffers lie outside the file", getId(), ELL_ERROR);
        // With the record table out of range no record can be read, so the mesh continues with
        // zero buffers and still gets its box.
        n = 0;
    }
    MeshBuffers.reserve(n);
    BufferMaterials.reallocate(n);
    for (u32 i = 0; i < n; ++i)
    {
        // A refused sub-mesh keeps its slot empty, so buffer indices and
        // material bindings stay aligned.
        MeshBuffers.push_back(CColladaMeshBuffer::create(mesh.getMeshBuffer(i), mesh));
        // Pushed in step with the buffers, so entry i belongs to sub-mesh i even when its buffer
        // was refused.
        BufferMaterials.push_back(collada::SMaterial());
    }
    BoundingBox = readImageBox(mesh.getImage(), mesh.getOffset() + collada::SMesh::BoundingBoxField);
}

CColladaMesh::~CColladaMesh()
{
    for (CColladaMeshBuffer*& b : MeshBuffers)
    {
        // Refused sub-meshes left null slots. For the others this gives up the reference obtained
        // from create, and a buffer that someone else still holds lives on.
        if (b)
            b->drop();
        b = nullptr;
    }
}

} // namespace scene
} // namespace duz

/*
 * Collects the geometry of several meshes into one interleaved vertex block and one 16-bit
 * triangle list. The material's component flags fix the vertex layout, commitMaterialChanges turns
 * them into stream addresses, and the append methods write behind VertexEnd and IndexEnd. Storage
 * must be set before anything is appended, and a mesh's indices go in before its vertices, because
 * they are shifted by the vertex count of that moment. Vertices are stored already transformed by
 * the driver's world and texture matrices. Appending comes before quantizeComponents, which packs
 * the float streams, and before transferToHardwareBuffer, which gives up the vertex block.
 */
#include "scene/CBatchBuffer.h"

#include "core/DuzAlloc.h"
#include "video/EMaterialFlags.h"
#include "video/IMaterialRenderer.h"
#include "video/IVideoDriver.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace duz
{
namespace scene
{

namespace
{

typedef video::S3DVertexComponentArrays SArrays;

// Storage addresses are computed as integers: without a block the stream
// pointers are plain byte offsets from 0 (the form in which vertices are read
// from a bound hardware buffer), and pointer arithmetic on null is undefined.
inline u8* at(const void* base, s64 bytes)
{
    // Unsigned arithmetic wraps instead of overflowing, so a null base with 12 bytes is simply the
    // address 12.
    return reinterpret_cast<u8*>(reinterpret_cast<std::uintptr_t>(base) + static_cast<std::uintptr_t>(bytes));
}

// The counterpart of at: at(from, distance(from, to)) leads back to the second address. From a
// null base it yields the plain offset, so counts and capacities still come out right when no
// block is held.
inline s64 distance(const void* from, const void* to)
{
    return static_cast<s64>(reinterpret_cast<std::uintptr_t>(to) - reinterpret_cast<std::uintptr_t>(from));
}

// Null means either that nothing was asked for or that there was no memory; callers tell the two
// apart by the size they passed.
u8* allocateBytes(u32 bytes)
{
    return bytes ? DUZ_NEW u8[bytes] : nullptr;
}

// The affine part of m applied to (x, y, z), with or without the translation.
inline void transformPoint(const core::matrix4& m, f32 x, f32 y, f32 z, f32* out)
{
    out[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
    out[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
    out[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

// Elements 12 to 14 are left out because a direction must not shift with the object's position.
inline void rotateVector(const core::matrix4& m, f32 x, f32 y, f32 z, f32* out)
{
    out[0] = m[0] * x + m[4] * y + m[8] * z;
    out[1] = m[1] * x + m[5] * y + m[9] * z;
    out[2] = m[2] * x + m[6] * y + m[10] * z;
}

// Folds the dequantisation of a 16-bit position (q * scale + offset) into an
// affine matrix, so that each vertex costs one transform.
core::matrix4 foldPositionQuantisation(const core::matrix4& w, const core::vector3df& scale,
                                       const core::vector3df& offset)
{
    // The result applies scale first, then offset, then w. With w a uniform scale by 2, scale 0.5
    // and offset 10, element 0 becomes 1 and element 12 becomes 20, so q = 4 gives 24, the same as
    // 2 * (4 * 0.5 + 10).
    core::matrix4 m(w);
    // The offset is taken through the unscaled columns of w: it is already in model units, and the
    // scaled columns of m would multiply it by the scale as well.
    const f32 tx = w[0] * offset.X + w[4] * offset.Y + w[8] * offset.Z;
    const f32 ty = w[1] * offset.X + w[5] * offset.Y + w[9] * offset.Z;
    const f32 tz = w[2] * offset.X + w[6] * offset.Y + w[10] * offset.Z;
    m[12] += tx;
    m[13] += ty;
    m[14] += tz;
    for (u32 r = 0; r < 3; ++r)
    {
        m[r] *= scale.X;
        m[4 + r] *= scale.Y;
        m[8 + r] *= scale.Z;
    }
    return m;
}

// The same for 16-bit texture coordinates under a texture matrix, whose
// translation lies in elements 8 and 9.
core::matrix4 foldTexCoordQuantisation(const core::matrix4& t, const core::vector3df& scale,
                                       const core::vector3df& offset)
{
    // With t the identity, scale 0.01 and offset 0.5, a stored 25 becomes 25 * 0.01 + 0.5 = 0.75.
    // Elements that the coordinate formula in append does not read stay as they are in t.
    core::matrix4 m(t);
    const f32 tu = t[0] * offset.X + t[4] * offset.Y;
    const f32 tv = t[1] * offset.X + t[5] * offset.Y;
    m[8] += tu;
    m[9] += tv;
    m[0] *= scale.X;
    m[1] *= scale.X;
    m[4] *= scale.Y;
    m[5] *= scale.Y;
    return m;
}

// Float to a 16-bit or 8-bit integer, truncated toward zero; values outside
// the range are held at its ends (a plain conversion would be undefined).
template <class T>
inline T truncateTo(f32 v)
{
    // For s16, 40000 gives 32767, -40000 gives -32768 and -3.7 gives -3.
    const f32 lo = static_cast<f32>(std::numeric_limits<T>::min());
    const f32 hi = static_cast<f32>(std::numeric_limits<T>::max());
    // Written as a negated comparison so that NaN, for which v > lo is false, ends up here too and
    // becomes 0.
    if (!(v > lo))
        return v != v ? T(0) : std::numeric_limits<T>::min();
    if (v >= hi)
        return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// 1/65535 as the nearest float.
const f32 kPositionQuantum = 1.5259022e-05f;

} // namespace

// Deletes only blocks marked as owned; borrowed ones stay with whoever supplied them.
CBatchBuffer::CBuffers::~CBuffers()
{
    if (OwnsVertices)
        delete[] VertexBegin;
    if (OwnsIndices)
        delete[] IndexBegin;
    VertexBegin = VertexEnd = VertexCapacityEnd = nullptr;
    IndexBegin = IndexEnd = IndexCapacityEnd = nullptr;
}

// Starts with positions only and allocates nothing, so setVertexBuffer and setIndexBuffer have to
// provide room before the first append.
CBatchBuffer::CBatchBuffer(video::IVideoDriver* driver)
    : Driver(driver), ComponentFlags(ECF_POSITION), ChangedID_Vertex(0), MappingHint_Vertex(EHM_NEVER)
{
    resetStreams();
}

CBatchBuffer::CBatchBuffer(const CBatchBuffer* other)
    : Driver(other->Driver), Material(other->Material), ComponentFlags(ECF_POSITION),
      BoundingBox(other->BoundingBox), ChangedID_Vertex(0), MappingHint_Vertex(EHM_NEVER)
{
    resetStreams();

    // The layout the driver gives the material, which is the one the other
    // buffer's bytes are in.
    const u32 flags = getComponentFlagsForMaterial(Driver, Material);
    // Only the layout is settled here, as there is no block yet; setVertexBuffer below runs the
    // same step again with the real base address.
    if (flags != ComponentFlags)
        commitMaterialChanges(flags);

    // Vertices that live only in a hardware buffer have no bytes to copy.
    const u32 vertexBytes = other->Buffers.VertexBegin ? other->getVertexUsedBytes() : 0;
    // The block is exactly as large as the other buffer's used part, so the copy has no spare room
    // for further appends.
    setVertexBuffer(nullptr, vertexBytes, true, false);
    // Read back instead of reusing vertexBytes: after a failed allocation the capacity is 0 and
    // nothing is copied.
    const u32 copied = getVertexCapacityBytes();
    if (copied)
        std::memcpy(Buffers.VertexBegin, other->Buffers.VertexBegin, copied);
    // With equal layouts this is exactly the bytes copied; it never passes them.
    s64 used = static_cast<s64>(other->getVertexCount()) * getVertexStride();
    if (used > copied)
        used = copied;
    Buffers.VertexEnd = at(Buffers.VertexBegin, used);

    const u32 indexBytes = other->Buffers.IndexBegin ? (other->getIndexCount() * 2u) & ~1u : 0;
    setIndexBuffer(nullptr, indexBytes, true, false);
    // Null when the other buffer had no indices in memory or when the allocation failed; the copy
    // then has an index count of 0.
    if (Buffers.IndexBegin)
    {
        std::memcpy(Buffers.IndexBegin, other->Buffers.IndexBegin, indexBytes);
        Buffers.IndexEnd = Buffers.IndexBegin + indexBytes / 2;
    }
}

CBatchBuffer::~CBatchBuffer()
{
    // The blocks go with Buffers, before the material and the mesh-buffer base.
    freeVertexBlock();
    // Both calls clear the owner flags, so the CBuffers destructor that runs afterwards finds
    // nothing left to delete.
    freeIndexBlock();
}

void CBatchBuffer::resetStreams()
{
    // Gives each stream the stride of a tightly packed array of its own until
    // commitMaterialChanges sets a common one. The position stride must not stay 0, since
    // getVertexCount divides by it and append refuses to work without it.
    Components = SArrays();
    Components.Position.Type = SArrays::ECT_FLOAT;
    Components.Position.Stride = 12;
    Components.Normal.Type = SArrays::ECT_FLOAT;
    Components.Normal.Stride = 12;
    for (u32 i = 0; i < 2; ++i)
    {
        Components.TexCoord[i].Stream.Type = SArrays::ECT_FLOAT;
        Components.TexCoord[i].Stream.Stride = 8;
        Components.TexCoord[i].Scale = core::vector3df(0.0f, 0.0f, 0.0f);
        Components.TexCoord[i].Offset = core::vector3df(0.0f, 0.0f, 0.0f);
    }
    Components.Color0.Type = SArrays::ECT_UNSIGNED_BYTE;
    Components.Color0.Stride = 4;
    Components.Color1.Type = SArrays::ECT_UNSIGNED_BYTE;
    Components.Color1.Stride = 4;
    Components.PositionScale = core::vector3df(0.0f, 0.0f, 0.0f);
    Components.PositionOffset = core::vector3df(0.0f, 0.0f, 0.0f);
}

// A borrowed block is merely forgotten. Pointers and owner flag are cleared together, so calling
// this twice, or destroying the buffer afterwards, does not delete the block again.
void CBatchBuffer::freeVertexBlock()
{
    if (Buffers.OwnsVertices)
        delete[] Buffers.VertexBegin;
    Buffers.VertexBegin = Buffers.VertexEnd = Buffers.VertexCapacityEnd = nullptr;
    Buffers.OwnsVertices = false;
}

void CBatchBuffer::freeIndexBlock()
{
    if (Buffers.OwnsIndices)
        delete[] Buffers.IndexBegin;
    Buffers.IndexBegin = Buffers.IndexEnd = Buffers.IndexCapacityEnd = nullptr;
    Buffers.OwnsIndices = false;
}

// Starts from the attributes the material's renderer asks for, or from none without a driver or
// renderer, and then adjusts them for lighting and for the textures really set. The copy
// constructor relies on equal materials giving equal layouts, so the result should depend on
// nothing but the driver and the material.
u32 CBatchBuffer::getComponentFlagsForMaterial(video::IVideoDriver* driver, const video::SMaterial& material)
{
    u32 mask = 0;
    if (driver)
    {
        video::IMaterialRenderer* renderer = driver->getMaterialRenderer(material.getMaterialType());
        if (renderer)
            mask = renderer->getVertexAttributeMask();
    }
    if (material.getFlags() & video::EMF_LIGHTING)
    {
        // A lit material needs normals either way. If its diffuse colour can be batched, a colour
        // component the renderer asked for is kept, and append can store the diffuse colour there
        // per vertex; otherwise the colour component is dropped.
        if (material.isDiffuseBatchable())
            mask |= ECF_NORMAL;
        else
            mask = (mask & ~static_cast<u32>(ECF_NORMAL | ECF_COLOR)) | ECF_NORMAL;
    }
    // Four texture layers at most; a layer without a texture needs no coordinates.
    mask &= 0xFFu;
    // Clears one coordinate bit per empty layer: if the renderer wants sets 0 and 1 but only
    // texture 0 is present, set 0 remains and each vertex is 8 bytes smaller.
    for (u32 i = 0; i < video::MATERIAL_MAX_TEXTURES; ++i)
        if (!material.getTexture(i))
            mask &= ~(static_cast<u32>(ECF_TEXCOORD_0) << i);
    return mask;
}

// ---- sizes ----

u32 CBatchBuffer::getVertexCount() const
{
    // The stride is the size of a whole interleaved vertex, so 360 used bytes at a stride of 36
    // are 10 vertices. The count is derived and not stored: changing the layout over the same
    // bytes changes it too.
    const s32 stride = Components.Position.Stride;
    if (stride <= 0)
        return 0;
    return static_cast<u32>(distance(Buffers.VertexBegin, Buffers.VertexEnd) / stride);
}

u32 CBatchBuffer::getIndexCount() const
{
    return static_cast<u32>(distance(Buffers.IndexBegin, Buffers.IndexEnd) / 2);
}

// Capacity minus used bytes is the room that append may still fill.
u32 CBatchBuffer::getVertexCapacityBytes() const
{
    return static_cast<u32>(distance(Buffers.VertexBegin, Buffers.VertexCapacityEnd));
}

u32 CBatchBuffer::getVertexUsedBytes() const
{
    return static_cast<u32>(distance(Buffers.VertexBegin, Buffers.VertexEnd));
}

u32 CBatchBuffer::getIndexCapacity() const
{
    return static_cast<u32>(distance(Buffers.IndexBegin, Buffers.IndexCapacityEnd) / 2);
}

// ---- layout and storage ----

void CBatchBuffer::commitMaterialChanges(u32 flags)
{
    // Packs the components in the fixed order position, normal, colour, texture set 0, texture set
    // 1. With normal, colour and set 0 the offsets are 12, 24 and 28 and the stride is 36. Only
    // the stream descriptions change; vertex bytes already in the block are not converted, so a
    // new layout belongs on an empty buffer.
    ComponentFlags = flags;
    u8* base = Buffers.VertexBegin;
    // Positions take the first 12 bytes whether or not their flag is set, because counts, boxes
    // and offsets are all measured from them.
    s32 offset = 12;

    Components.Position.Type = SArrays::ECT_FLOAT;
    Components.Position.Data = base;
    if (flags & ECF_NORMAL)
    {
        Components.Normal.Type = SArrays::ECT_FLOAT;
        Components.Normal.Data = at(base, offset);
        offset += 12;
    }
    if (flags & ECF_COLOR)
    {
        Components.Color0.Type = SArrays::ECT_UNSIGNED_BYTE;
        Components.Color0.Data = at(base, offset);
        offset += 4;
    }
    else
    {
        Components.Color0.Data = nullptr;
    }
    for (u32 i = 0; i < 2; ++i)
    {
        SArrays::SStream& s = Components.TexCoord[i].Stream;
        if (flags & (ECF_TEXCOORD_0 << i))
        {
            s.Type = SArrays::ECT_FLOAT;
            s.Data = at(base, offset);
            offset += 8;
        }
    }

    // The vertex size is known only after the last component is placed. All streams share it
    // because they are interleaved in one block.
    Components.Position.Stride = offset;
    Components.Normal.Stride = offset;
    Components.Color0.Stride = offset;
    Components.TexCoord[0].Stream.Stride = offset;
    Components.TexCoord[1].Stream.Stride = offset;
}

// Given data is used in place; own without data allocates; neither leaves no block, and the ends
// become offsets from 0. With keep, the used length and the layout carry over; without it the
// buffer becomes empty and is laid out again from its component flags.
void CBatchBuffer::setVertexBuffer(void* data, u32 bytes, bool own, bool keep)
{
    u8* old = Buffers.VertexBegin;
    u8* block = nullptr;
    if (data)
    {
        block = static_cast<u8*>(data);
    }
    else if (own && bytes)
    {
        // An owned block of the same size is used again, which spares a delete and an allocation
        // when a batch is refilled at constant size. A borrowed block is not reused here, since it
        // would then be marked as owned.
        if (Buffers.OwnsVertices && old && getVertexCapacityBytes() == bytes)
        {
            block = old;
        }
        else
        {
            block = allocateBytes(bytes);
            // Without memory there is no room: nothing may be written.
            if (!block)
                bytes = 0;
        }
    }

    // Has to be read before the pointers are replaced below. It is cut to the new size so that
    // VertexEnd cannot lie beyond VertexCapacityEnd.
    u32 kept = getVertexUsedBytes();
    if (kept > bytes)
        kept = bytes;

    // Only the address is needed later, as the origin for measuring stream offsets; the block it
    // points to may be deleted by then.
    const void* oldPosition = Components.Position.Data;
    // The comparison with block covers both the reuse above and a caller who passes in the pointer
    // already held; deleting it would free the storage about to be installed.
    if (Buffers.OwnsVertices && old && old != block)
        delete[] old;

    Buffers.VertexBegin = block;
    Buffers.VertexCapacityEnd = at(block, bytes);
    Buffers.OwnsVertices = own;

    if (keep)
    {
        Buffers.VertexEnd = at(block, kept);
        // Every stream moves with the positions.
        SArrays::SStream* streams[] = {&Components.Normal, &Components.Color0, &Components.TexCoord[0].Stream,
                                       &Components.TexCoord[1].Stream};
        // A normal stream 12 bytes behind the old positions ends up 12 bytes behind the new block,
        // or at the plain offset 12 when there is none. Null streams stay null.
        for (SArrays::SStream* s : streams)
            if (s->Data)
                s->Data = at(block, distance(oldPosition, s->Data));
        Components.Position.Data = block;
    }
    else
    {
        Buffers.VertexEnd = block;
        // Must follow the assignment of VertexBegin, which is the base for the new stream
        // addresses.
        commitMaterialChanges(ComponentFlags);
    }
}

// Follows the same three storage forms as setVertexBuffer, but counts in whole indices and has no
// layout to maintain.
void CBatchBuffer::setIndexBuffer(void* data, u32 bytes, bool own, bool keep)
{
    // Rounds up to whole indices, so 7 bytes count as 4. The sum is made in 64 bits because adding
    // 1 to the largest u32 would wrap to 0.
    const u32 count = static_cast<u32>((static_cast<u64>(bytes) + 1) / 2);
    u16* old = Buffers.IndexBegin;
    u16* block = nullptr;
    u32 capacity = count;
    if (data)
    {
        block = static_cast<u16*>(data);
    }
    else if (own && count)
    {
        if (Buffers.OwnsIndices && old && getIndexCapacity() == count)
        {
            block = old;
        }
        else
        {
            block = DUZ_NEW u16[count];
            // The capacity drops to 0 with the block, which also forces the used count to 0 below.
            if (!block)
                capacity = 0;
        }
    }
    // Without a block the ends are offsets from 0.

    u32 used = keep ? getIndexCount() : 0;
    // The used part never reaches past the new capacity.
    if (used > capacity)
        used = capacity;

    if (Buffers.OwnsIndices && old && old != block)
        delete[] old;

    Buffers.IndexBegin = block;
    Buffers.IndexEnd = reinterpret_cast<u16*>(at(block, static_cast<s64>(used) * 2));
    Buffers.IndexCapacityEnd = reinterpret_cast<u16*>(at(block, static_cast<s64>(capacity) * 2));
    Buffers.OwnsIndices = own;
}

// Exchanges blocks without copying or freeing: the caller receives the previous block with its
// used bytes and its ownership, and from then on must delete it if own comes back true.
void CBatchBuffer::swapIndexBuffer(void*& data, u32& bytes, bool& own)
{
    // The incoming block's size is not passed, so the present capacity is applied to it. A block
    // handed in must therefore be at least as large as the one it replaces.
    const u32 capacityBytes = getIndexCapacity() * 2;
    void* previous = Buffers.IndexBegin;
    const u32 previousBytes = (getIndexCount() * 2) & ~1u;
    const bool previousOwn = Buffers.OwnsIndices;

    Buffers.IndexBegin = static_cast<u16*>(data);
    Buffers.IndexEnd = reinterpret_cast<u16*>(at(data, bytes & ~1u));
    Buffers.IndexCapacityEnd = reinterpret_cast<u16*>(at(data, capacityBytes));
    Buffers.OwnsIndices = own;

    data = previous;
    bytes = previousBytes;
    own = previousOwn;
}

// ---- appending ----

u32 CBatchBuffer::append(const u16* indices, u16 firstVertex, u32 primitiveCount, E_PRIMITIVE_TYPE type)
{
    // Returned as the position of the first new index, which is where a draw of just this piece
    // begins. It is also the result when nothing is added.
    const u32 start = getIndexCount();
    // Whatever the source type, each primitive becomes three list indices. The block must already
    // have room for all of them behind IndexEnd.
    const u32 n = 3 * primitiveCount;
    if (n == 0 || !indices)
        return start;

    // Moves indices from the source's numbering to the place its vertices will take. With 100
    // vertices present and firstVertex 20, d is 80 and index 23 becomes 103. A negative difference
    // works through 16-bit wrapping: with 10 present, d is 65526 and 23 becomes 13. The vertices
    // must not have been appended yet, or d would be too large by their number.
    const u16 d = static_cast<u16>(getVertexCount() - firstVertex);
    u16* out = Buffers.IndexEnd;
    switch (type)
    {
    case EPT_TRIANGLES:
        // Without a shift the indices can be copied as one run, and memmove permits the source to
        // overlap the destination.
        if (d == 0)
        {
            std::memmove(out, indices, n * sizeof(u16));
        }
        else
        {
            for (u32 i = 0; i < n; ++i)
                out[i] = static_cast<u16>(indices[i] + d);
        }
        break;
    case EPT_TRIANGLE_FAN:
        // Each triangle shares the first index: indices 0 to 4 with three primitives give (0,1,2),
        // (0,2,3) and (0,3,4).
        for (u32 k = 0; k < primitiveCount; ++k)
        {
            out[3 * k] = static_cast<u16>(indices[0] + d);
            out[3 * k + 1] = static_cast<u16>(indices[k + 1] + d);
            out[3 * k + 2] = static_cast<u16>(indices[k + 2] + d);
        }
        break;
    case EPT_TRIANGLE_STRIP:
        // Odd triangles swap their first two corners to keep the strip's facing.
        for (u32 k = 0; k < primitiveCount; ++k)
        {
            // Indices 0 to 3 with two primitives give (0,1,2) and then (2,1,3).
            const u32 a = (k & 1) ? k + 1 : k;
            const u32 b = (k & 1) ? k : k + 1;
            out[3 * k] = static_cast<u16>(indices[a] + d);
            out[3 * k + 1] = static_cast<u16>(indices[b] + d);
            out[3 * k + 2] = static_cast<u16>(indices[k + 2] + d);
        }
        break;
    default:
        // Only triangle runs can become a triangle list; their indices would
        // be read past their end.
        return start;
    }
    // Moved only after a type that was really expanded, so an unsupported one leaves the count as
    // it was.
    Buffers.IndexEnd = out + n;
    return start;
}

// Converts vertices first to last - 1 of the source into this buffer's layout and returns the
// index of the first new one. Positions, normals and texture coordinates are written as floats,
// the form commitMaterialChanges lays out. The caller must have reserved count * stride bytes
// behind VertexEnd.
u32 CBatchBuffer::append(const video::S3DVertexComponentArrays& source, u16 first, u16 last)
{
    const u32 start = getVertexCount();
    // Held to 16 bits like the indices that refer to the vertices; equal bounds append nothing.
    const u32 count = static_cast<u16>(last - first);
    const s32 stride = Components.Position.Stride;
    if (count == 0 || stride <= 0)
        return start;

    u8* base = Buffers.VertexEnd;
    // Offsets within a vertex are measured from the position stream, so they hold for any block
    // and can be added to the address of each new vertex.
    const s64 normalOffset = distance(Components.Position.Data, Components.Normal.Data);
    const s64 colorOffset = distance(Components.Position.Data, Components.Color0.Data);

    // Positions, through the world matrix.
    const core::matrix4 world = Driver ? Driver->getTransform(video::ETS_WORLD) : core::matrix4();
    // With an identity matrix the values are copied or merely dequantised, which skips the matrix
    // arithmetic for each vertex.
    const bool worldIdentity = world.getDefinitelyIdentityMatrix();
    const SArrays::SStream& pos = source.Position;
    if (pos.Data && pos.Type == SArrays::ECT_FLOAT)
    {
        for (u32 j = 0; j < count; ++j)
        {
            const f32* p = reinterpret_cast<const f32*>(at(pos.Data, static_cast<s64>(pos.Stride) * (first + j)));
            f32* o = reinterpret_cast<f32*>(at(base, static_cast<s64>(stride) * j));
            if (worldIdentity)
            {
                o[0] = p[0];
                o[1] = p[1];
                o[2] = p[2];
            }
            else
            {
                transformPoint(world, p[0], p[1], p[2], o);
            }
        }
    }
    else if (pos.Data && pos.Type == SArrays::ECT_SHORT)
    {
        const core::vector3df& s = source.PositionScale;
        const core::vector3df& off = source.PositionOffset;
        // Built once ahead of the loop; the identity branch below does without it and applies
        // scale and offset directly.
        const core::matrix4 m = foldPositionQuantisation(world, s, off);
        for (u32 j = 0; j < count; ++j)
        {
            const s16* q = reinterpret_cast<const s16*>(at(pos.Data, static_cast<s64>(pos.Stride) * (first + j)));
            f32* o = reinterpret_cast<f32*>(at(base, static_cast<s64>(stride) * j));
            if (worldIdentity)
            {
                o[0] = off.X + q[0] * s.X;
                o[1] = off.Y + q[1] * s.Y;
                o[2] = off.Z + q[2] * s.Z;
            }
            else
            {
                transformPoint(m, q[0], q[1], q[2], o);
            }
        }
    }

    // Normals, through the rotation part only, not renormalised.
    const SArrays::SStream& nrm = source.Normal;
    // Both sides count: the layout must have room for normals and the source must supply them.
    if ((ComponentFlags & ECF_NORMAL) && nrm.Data)
    {
        core::matrix4 n(world);
        // Puts the division into the matrix: a stored 32767 in 16 bits, or 127 in 8 bits, comes
        // out as length 1 along its axis. Float normals use the world matrix unchanged.
        if (nrm.Type == SArrays::ECT_SHORT)
            n.postScale(core::vector3df(1.0f / 32767.0f, 1.0f / 32767.0f, 1.0f / 32767.0f));
        else if (nrm.Type == SArrays::ECT_BYTE)
            n.postScale(core::vector3df(1.0f / 127.0f, 1.0f / 127.0f, 1.0f / 127.0f));
        for (u32 j = 0; j < count; ++j)
        {
            const u8* src = at(nrm.Data, static_cast<s64>(nrm.Stride) * (first + j));
            f32* o = reinterpret_cast<f32*>(at(base, static_cast<s64>(stride) * j + normalOffset));
            if (nrm.Type == SArrays::ECT_FLOAT)
            {
                const f32* v = reinterpret_cast<const f32*>(src);
                // Only float normals can take this shortcut; integer ones need the matrix even
                // under an identity world because it carries their scale.
                if (worldIdentity)
                {
                    o[0] = v[0];
                    o[1] = v[1];
                    o[2] = v[2];
                }
                else
                {
                    rotateVector(n, v[0], v[1], v[2], o);
                }
            }
            else if (nrm.Type == SArrays::ECT_SHORT)
            {
                const s16* v = reinterpret_cast<const s16*>(src);
                rotateVector(n, v[0], v[1], v[2], o);
            }
            else if (nrm.Type == SArrays::ECT_BYTE)
            {
                const s8* v = reinterpret_cast<const s8*>(src);
                rotateVector(n, v[0], v[1], v[2], o);
            }
        }
    }

    // Colours: the vertices' own, or the material's diffuse colour, which
    // then travels in the vertex colours.
    if (ComponentFlags & ECF_COLOR)
    {
        const SArrays::SStream& col = source.Color0;
        const bool lit = (Material.getFlags() & video::EMF_LIGHTING) != 0;
        const bool keyBit = Material.getFlag(video::EMF_DIFFUSE_FROM_VERTEX);
        // Source colours are used when they are what would be shown: without lighting, or with
        // lighting that reads its diffuse colour from the vertices. In the other cases, including
        // a source without colours, the material's diffuse colour is written instead.
        if (col.Data && (!lit || keyBit))
        {
            for (u32 j = 0; j < count; ++j)
                std::memcpy(at(base, static_cast<s64>(stride) * j + colorOffset),
                            at(col.Data, static_cast<s64>(col.Stride) * (first + j)), 4);
        }
        else
        {
            // Without this flag a lit material would go on using its own single diffuse colour and
            // ignore the one just stored in each vertex.
            if (!keyBit)
                Material.setFlag(video::EMF_DIFFUSE_FROM_VERTEX, true);
            const video::SColor diffuse = Material.getDiffuseColor();
            for (u32 j = 0; j < count; ++j)
                std::memcpy(at(base, static_cast<s64>(stride) * j + colorOffset), &diffuse, 4);
        }
    }

    // Texture coordinates, through the texture matrix of their layer.
    for (u32 i = 0; i < 2; ++i)
    {
        const SArrays::STexCoordStream& tc = source.TexCoord[i];
        if (!(ComponentFlags & (ECF_TEXCOORD_0 << i)) || !tc.Stream.Data)
            continue;
        // Each set has its own offset and its own texture matrix, so layers can be scaled or
        // scrolled independently before they are baked in.
        const s64 tcOffset = distance(Components.Position.Data, Components.TexCoord[i].Stream.Data);
        const core::matrix4 t = Driver ? Driver->getTransform(static_cast<video::E_TRANSFORMATION_STATE>(
                                             video::ETS_TEXTURE_0 + i))
                                       : core::matrix4();
        const bool tIdentity = t.getDefinitelyIdentityMatrix();
        if (tc.Stream.Type == SArrays::ECT_FLOAT)
        {
            for (u32 j = 0; j < count; ++j)
            {
                const f32* uv = reinterpret_cast<const f32*>(
                    at(tc.Stream.Data, static_cast<s64>(tc.Stream.Stride) * (first + j)));
                f32* o = reinterpret_cast<f32*>(at(base, static_cast<s64>(stride) * j + tcOffset));
                if (tIdentity)
                {
                    o[0] = uv[0];
                    o[1] = uv[1];
                }
                else
                {
                    o[0] = t[0] * uv[0] + t[4] * uv[1] + t[8];
                    o[1] = t[1] * uv[0] + t[5] * uv[1] + t[9];
                }
            }
        }
        else if (tc.Stream.Type == SArrays::ECT_SHORT)
        {
            const core::matrix4 m = foldTexCoordQuantisation(t, tc.Scale, tc.Offset);
            for (u32 j = 0; j < count; ++j)
            {
                const s16* q = reinterpret_cast<const s16*>(
                    at(tc.Stream.Data, static_cast<s64>(tc.Stream.Stride) * (first + j)));
                f32* o = reinterpret_cast<f32*>(at(base, static_cast<s64>(stride) * j + tcOffset));
                if (tIdentity)
                {
                    o[0] = tc.Offset.X + q[0] * tc.Scale.X;
                    o[1] = tc.Offset.Y + q[1] * tc.Scale.Y;
                }
                else
                {
                    o[0] = m[0] * q[0] + m[4] * q[1] + m[8];
                    o[1] = m[1] * q[0] + m[5] * q[1] + m[9];
                }
            }
        }
    }

    // Advanced once, after all components are written, because every loop above addresses its
    // output from the old end.
    Buffers.VertexEnd = at(base, static_cast<s64>(stride) * count);
    return start;
}

// Despite its type, vertices must point to a component-array description and not to raw vertex
// data. The result is the index of the first new vertex.
u32 CBatchBuffer::append(const void* vertices, u32 vertexCount, const u16* indices, u32 indexCount)
{
    if (!vertices)
        return getVertexCount();
    // Goes before the vertices so that the shift equals the vertex count they will start at.
    // Incomplete triangles are dropped: 7 indices give 2 triangles.
    if (indices)
        append(indices, 0, indexCount / 3, EPT_TRIANGLES);
    return append(*static_cast<const SArrays*>(vertices), 0, static_cast<u16>(vertexCount));
}

// Describes the other buffer's vertices as component streams according to their vertex type and
// then appends them like any other source. Its indices are read as a plain triangle list.
u32 CBatchBuffer::append(const IMeshBuffer* other)
{
    if (!other)
        return getVertexCount();
    SArrays arrays;
    arrays.assign(other->getVertices(), other->getVertexType());
    const void* indices = other->getIndices();
    // Only 16-bit indices can be read through the u16 pointer; for the same reason as above they
    // are added ahead of the vertices.
    if (indices && other->getIndexType() == video::EIT_16BIT)
        append(static_cast<const u16*>(indices), 0, other->getIndexCount() / 3, EPT_TRIANGLES);
    return append(arrays, 0, static_cast<u16>(other->getVertexCount()));
}

// ---- stream addresses ----

core::vector3d<f32>* CBatchBuffer::getPositionPointer(u32 i) const
{
    // Null once the positions are packed to shorts or the block has gone to hardware. The index is
    // not checked against the vertex count.
    const SArrays::SStream& s = Components.Position;
    if (s.Type != SArrays::ECT_FLOAT || !Buffers.VertexBegin)
        return nullptr;
    return reinterpret_cast<core::vector3d<f32>*>(at(s.Data, static_cast<s64>(s.Stride) * i));
}

core::vector3d<f32>* CBatchBuffer::getNormalPointer(u32 i) const
{
    // The component flag is tested as well as the type, because resetStreams marks the normal
    // stream as float even when the layout has no normals.
    const SArrays::SStream& s = Components.Normal;
    if (s.Type != SArrays::ECT_FLOAT || !(ComponentFlags & ECF_NORMAL) || !Buffers.VertexBegin)
        return nullptr;
    return reinterpret_cast<core::vector3d<f32>*>(at(s.Data, static_cast<s64>(s.Stride) * i));
}

core::vector2d<f32>* CBatchBuffer::getTCoordsPointer(u32 i, u32 set) const
{
    // There are two coordinate sets; a higher number would index past the stream array.
    if (set > 1)
        return nullptr;
    const SArrays::SStream& s = Components.TexCoord[set].Stream;
    if (s.Type != SArrays::ECT_FLOAT || !(ComponentFlags & (ECF_TEXCOORD_0 << set)) || !Buffers.VertexBegin)
        return nullptr;
    return reinterpret_cast<core::vector2d<f32>*>(at(s.Data, static_cast<s64>(s.Stride) * i));
}

namespace
{
// What the reference forms of the mesh-buffer interface hand out for a
// stream that holds no floats: a zero value of the buffer's own.
template <class V>
V& absent(V& scratch)
{
    // The scratch value is a static of the calling accessor and so shared between buffers. Zeroing
    // it on each miss discards whatever an earlier caller wrote through the reference; such writes
    // reach no vertex.
    scratch = V();
    return scratch;
}
} // namespace

const core::vector3d<f32>& CBatchBuffer::getPosition(u32 i) const
{
    static core::vector3d<f32> none;
    core::vector3d<f32>* p = getPositionPointer(i);
    return p ? *p : absent(none);
}

core::vector3d<f32>& CBatchBuffer::getPosition(u32 i)
{
    static core::vector3d<f32> none;
    core::vector3d<f32>* p = getPositionPointer(i);
    return p ? *p : absent(none);
}

const core::vector3d<f32>& CBatchBuffer::getNormal(u32 i) const
{
    static core::vector3d<f32> none;
    core::vector3d<f32>* p = getNormalPointer(i);
    return p ? *p : absent(none);
}

core::vector3d<f32>& CBatchBuffer::getNormal(u32 i)
{
    static core::vector3d<f32> none;
    core::vector3d<f32>* p = getNormalPointer(i);
    return p ? *p : absent(none);
}

const core::vector2d<f32>& CBatchBuffer::getTCoords(u32 i, u32 set) const
{
    static core::vector2d<f32> none;
    core::vector2d<f32>* p = getTCoordsPointer(i, set);
    return p ? *p : absent(none);
}

core::vector2d<f32>& CBatchBuffer::getTCoords(u32 i, u32 set)
{
    static core::vector2d<f32> none;
    core::vector2d<f32>* p = getTCoordsPointer(i, set);
    return p ? *p : absent(none);
}

// ---- hints ----

void CBatchBuffer::setHardwareMappingHint(E_HARDWARE_MAPPING mapping, E_BUFFER_TYPE buffer)
{
    // The hint is kept for vertices only; a request for indices alone changes nothing.
    if (buffer == EBT_VERTEX || buffer == EBT_VERTEX_AND_INDEX)
        MappingHint_Vertex = mapping;
}

void CBatchBuffer::setDirty(E_BUFFER_TYPE buffer)
{
    // Has to be called after vertex data is changed in place, since the accessors and append do
    // not raise the id themselves.
    if (buffer == EBT_VERTEX || buffer == EBT_VERTEX_AND_INDEX)
        ++ChangedID_Vertex;
}

// ---- boxes ----

void CBatchBuffer::recalculateBoundingBox()
{
    // Without a vertex block the stored box stays as it was, so compute it before the vertices go
    // to hardware.
    getBoundingBox(0, getVertexCount(), BoundingBox);
}

void CBatchBuffer::getBoundingBox(u32 first, u32 last, core::aabbox3d<f32>& box) const
{
    if (!Buffers.VertexBegin)
        return;
    // Never read past the vertices present.
    const u32 count = getVertexCount();
    if (last > count)
        last = count;
    // An inverted range becomes an empty one: with 10 vertices, asking for 15 to 20 first gives
    // last = 10 and then first = 10.
    if (first > last)
        first = last;

    const SArrays::SStream& s = Components.Position;
    if (s.Type == SArrays::ECT_FLOAT)
    {
        // An empty range yields a box of zero size at the origin instead of whatever the caller's
        // box held.
        if (first == last)
        {
            box.reset(0.0f, 0.0f, 0.0f);
            return;
        }
        const f32* p = reinterpret_cast<const f32*>(at(s.Data, static_cast<s64>(s.Stride) * first));
        box.reset(p[0], p[1], p[2]);
        for (u32 i = first + 1; i < last; ++i)
        {
            p = reinterpret_cast<const f32*>(at(s.Data, static_cast<s64>(s.Stride) * i));
            box.addInternalPoint(p[0], p[1], p[2]);
        }
    }
    else if (s.Type == SArrays::ECT_SHORT)
    {
        // The extremes are found on the raw integers and only the two corners are dequantised.
        // This needs scales that are not negative, which holds for those made by
        // quantizeComponents, as they are ranges divided by 65535. An empty range leaves zeros, so
        // the box shrinks to the position offset.
        s32 lo[3] = {0, 0, 0};
        s32 hi[3] = {0, 0, 0};
        for (u32 i = first; i < last; ++i)
        {
            const s16* q = reinterpret_cast<const s16*>(at(s.Data, static_cast<s64>(s.Stride) * i));
            for (u32 a = 0; a < 3; ++a)
            {
                if (i == first || q[a] < lo[a])
                    lo[a] = q[a];
                if (i == first || q[a] > hi[a])
                    hi[a] = q[a];
            }
        }
        const core::vector3df& sc = Components.PositionScale;
        const core::vector3df& of = Components.PositionOffset;
        box.MinEdge.set(lo[0] * sc.X + of.X, lo[1] * sc.Y + of.Y, lo[2] * sc.Z + of.Z);
        box.MaxEdge.set(hi[0] * sc.X + of.X, hi[1] * sc.Y + of.Y, hi[2] * sc.Z + of.Z);
    }
}

// ---- compaction and transfer ----

void CBatchBuffer::quantizeComponents(bool normals16, bool positions16)
{
    // Vertices moved into a hardware buffer cannot be read any more.
    if (!Buffers.VertexBegin && getVertexUsedBytes() != 0)
        return;
    // Reads only float positions, normals and texture coordinates, so it is meant to run once, on
    // the layout commitMaterialChanges makes. The new block is filled completely before the old
    // one is released.
    const u32 count = getVertexCount();
    const SArrays old = Components;

    // The new packed layout.
    s32 stride = positions16 ? 6 : 12;
    const s32 normalOffset = stride;
    const bool hasNormal = (ComponentFlags & ECF_NORMAL) != 0;
    // An 8-bit normal takes three bytes plus one of padding, which keeps the following components
    // at the same alignment. With both options on and all components present a vertex shrinks from
    // 44 to 24 bytes: 6 + 6 + 4 + 4 + 4.
    if (hasNormal)
        stride += normals16 ? 6 : 4;
    const s32 colorOffset = stride;
    const bool hasColor = (ComponentFlags & ECF_COLOR) != 0 && old.Color0.Data != nullptr;
    if (hasColor)
        stride += 4;
    s32 tcOffset[2] = {0, 0};
    bool hasTc[2] = {false, false};
    for (u32 i = 0; i < 2; ++i)
    {
        if (ComponentFlags & (ECF_TEXCOORD_0 << i))
        {
            hasTc[i] = true;
            tcOffset[i] = stride;
            stride += 4;
        }
    }

    const u64 total = static_cast<u64>(count) * static_cast<u64>(stride);
    u8* block = total ? allocateBytes(static_cast<u32>(total)) : nullptr;
    if (total && !block)
        return; // nothing changes without memory
    // Gives the padding byte behind 8-bit normals, and any component the loops below skip, a
    // defined value of 0.
    if (total)
        std::memset(block, 0, static_cast<size_t>(total));

    // Reads a float component of vertex v from the old streams.
    auto oldFloat = [](const SArrays::SStream& s, u32 v) {
        return reinterpret_cast<const f32*>(at(s.Data, static_cast<s64>(s.Stride) * v));
    };
    const bool floatPositions = old.Position.Type == SArrays::ECT_FLOAT;

    // Positions.
    core::vector3df posScale(0.0f, 0.0f, 0.0f);
    core::vector3df posOffset(0.0f, 0.0f, 0.0f);
    // The range must be known before the first vertex is written, hence a separate pass over all
    // positions.
    if (positions16 && floatPositions && count)
    {
        f32 lo[3], hi[3];
        const f32* p0 = oldFloat(old.Position, 0);
        for (u32 a = 0; a < 3; ++a)
            lo[a] = hi[a] = p0[a];
        for (u32 v = 1; v < count; ++v)
        {
            const f32* p = oldFloat(old.Position, v);
            for (u32 a = 0; a < 3; ++a)
            {
                if (p[a] < lo[a])
                    lo[a] = p[a];
                if (p[a] > hi[a])
                    hi[a] = p[a];
            }
        }
        // Spreads the range of each axis over 65535 steps around its middle. For x from -2 to 2
        // the scale is about 0.000061 and the offset 0; 1.0 becomes 16383.75, is stored as 16383
        // and reads back as about 0.99995.
        posScale.set((hi[0] - lo[0]) * kPositionQuantum, (hi[1] - lo[1]) * kPositionQuantum,
                     (hi[2] - lo[2]) * kPositionQuantum);
        posOffset.set((hi[0] + lo[0]) * 0.5f, (hi[1] + lo[1]) * 0.5f, (hi[2] + lo[2]) * 0.5f);
    }
    const f32 scaleAxes[3] = {posScale.X, posScale.Y, posScale.Z};
    const f32 offsetAxes[3] = {posOffset.X, posOffset.Y, posOffset.Z};
    for (u32 v = 0; v < count; ++v)
    {
        u8* out = block + static_cast<u64>(stride) * v;
        if (floatPositions && old.Position.Data)
        {
            const f32* p = oldFloat(old.Position, v);
            if (positions16)
            {
                s16 q[3];
                // An axis on which all vertices agree has a scale of 0. Storing 0 avoids the
                // division and reads back as the offset, which is that common value.
                for (u32 a = 0; a < 3; ++a)
                    q[a] = scaleAxes[a] != 0.0f ? truncateTo<s16>((p[a] - offsetAxes[a]) / scaleAxes[a]) : 0;
                std::memcpy(out, q, 6);
            }
            else
            {
                std::memcpy(out, p, 12);
            }
        }
        if (hasNormal && old.Normal.Data && old.Normal.Type == SArrays::ECT_FLOAT)
        {
            const f32* n = oldFloat(old.Normal, v);
            if (normals16)
            {
                s16 q[3];
                // A component of 1 is stored as 32767 and one slightly above 1 is held there, so
                // unnormalised input cannot flip its sign. The factors match those append divides
                // by.
                for (u32 a = 0; a < 3; ++a)
                    q[a] = truncateTo<s16>(n[a] * 32767.0f);
                std::memcpy(out + normalOffset, q, 6);
            }
            else
            {
                s8 q[3];
                for (u32 a = 0; a < 3; ++a)
                    q[a] = truncateTo<s8>(n[a] * 127.0f);
                std::memcpy(out + normalOffset, q, 3);
            }
        }
        if (hasColor)
            std::memcpy(out + colorOffset, at(old.Color0.Data, static_cast<s64>(old.Color0.Stride) * v), 4);
    }

    // Texture coordinates: each set with its own range.
    core::vector3df tcScale[2];
    core::vector3df tcOffsetValue[2];
    for (u32 i = 0; i < 2; ++i)
    {
        tcScale[i].set(0.0f, 0.0f, 0.0f);
        tcOffsetValue[i].set(0.0f, 0.0f, 0.0f);
        // A separate range per set keeps the precision of one that spans 0 to 1 even if the other
        // repeats many times.
        const SArrays::SStream& s = old.TexCoord[i].Stream;
        if (!hasTc[i] || !s.Data || s.Type != SArrays::ECT_FLOAT || !count)
            continue;
        f32 lo[2], hi[2];
        const f32* t0 = oldFloat(s, 0);
        lo[0] = hi[0] = t0[0];
        lo[1] = hi[1] = t0[1];
        for (u32 v = 1; v < count; ++v)
        {
            const f32* t = oldFloat(s, v);
            for (u32 a = 0; a < 2; ++a)
            {
                if (t[a] < lo[a])
                    lo[a] = t[a];
                if (t[a] > hi[a])
                    hi[a] = t[a];
            }
        }
        const f32 sc[2] = {static_cast<f32>((hi[0] - lo[0]) / 65535.0), static_cast<f32>((hi[1] - lo[1]) / 65535.0)};
        const f32 of[2] = {(hi[0] + lo[0]) * 0.5f, (hi[1] + lo[1]) * 0.5f};
        tcScale[i].set(sc[0], sc[1], 0.0f);
        tcOffsetValue[i].set(of[0], of[1], 0.0f);
        for (u32 v = 0; v < count; ++v)
        {
            const f32* t = oldFloat(s, v);
            s16 q[2];
            // As with positions, a constant coordinate is stored as 0 and carried by the offset
            // alone.
            for (u32 a = 0; a < 2; ++a)
                q[a] = sc[a] != 0.0f ? truncateTo<s16>((t[a] - of[a]) / sc[a]) : 0;
            std::memcpy(block + static_cast<u64>(stride) * v + tcOffset[i], q, 4);
        }
    }

    // The streams take the new layout.
    Components.Position.Type = positions16 ? SArrays::ECT_SHORT : SArrays::ECT_FLOAT;
    Components.Position.Data = block;
    Components.Position.Stride = stride;
    // Float positions need no dequantisation, so both values go back to zero, as resetStreams
    // leaves them.
    Components.PositionScale = positions16 ? posScale : core::vector3df(0.0f, 0.0f, 0.0f);
    Components.PositionOffset = positions16 ? posOffset : core::vector3df(0.0f, 0.0f, 0.0f);
    if (hasNormal)
    {
        Components.Normal.Type = normals16 ? SArrays::ECT_SHORT : SArrays::ECT_BYTE;
        Components.Normal.Data = at(block, normalOffset);
        Components.Normal.Stride = stride;
    }
    if (hasColor)
    {
        Components.Color0.Type = SArrays::ECT_UNSIGNED_BYTE;
        Components.Color0.Data = at(block, colorOffset);
        Components.Color0.Stride = stride;
    }
    for (u32 i = 0; i < 2; ++i)
    {
        if (!hasTc[i])
            continue;
        // Scale and offset belong to the stored shorts and must change together with them; a
        // reader needs both to get the coordinates back.
        Components.TexCoord[i].Stream.Type = SArrays::ECT_SHORT;
        Components.TexCoord[i].Stream.Data = at(block, tcOffset[i]);
        Components.TexCoord[i].Stream.Stride = stride;
        Components.TexCoord[i].Scale = tcScale[i];
        Components.TexCoord[i].Offset = tcOffsetValue[i];
    }
    Components.Color1.Data = nullptr;

    // A borrowed block is left to its owner. The packed one is this buffer's in either case, hence
    // the flag set below.
    if (Buffers.OwnsVertices)
        delete[] Buffers.VertexBegin;
    Buffers.VertexBegin = block;
    Buffers.VertexEnd = at(block, static_cast<s64>(total));
    // The packed block is exactly full; to add vertices, new storage has to be set first.
    Buffers.VertexCapacityEnd = Buffers.VertexEnd;
    Buffers.OwnsVertices = true;
}

void CBatchBuffer::transferToHardwareBuffer(E_HARDWARE_MAPPING mapping)
{
    // Stored before the draw, so that the driver can find the wish when it handles this buffer,
    // and also for EHM_NEVER, which otherwise changes nothing.
    setHardwareMappingHint(mapping, EBT_VERTEX);
    if (mapping == EHM_NEVER)
        return;

    if (Driver)
    {
        // Drawn on its own so that the driver makes the hardware buffer for
        // this buffer instead of collecting the draw into its batch.
        const bool batching = Driver->getOption(video::EVDO_BATCHING);
        // Switched off only if it was on, and switched back on the same condition, so the driver's
        // setting is the same afterwards.
        if (batching)
            Driver->setOption(video::EVDO_BATCHING, false);
        Driver->setMaterial(Material);
        Driver->drawMeshBuffer(this);
        if (batching)
            Driver->setOption(video::EVDO_BATCHING, true);
    }

    // Must come after the draw, which still needs the vertices in memory. An owned block is
    // deleted, the used length stays for getVertexCount, and the streams become offsets: normals
    // at block + 12 are now at 12. From here on the pointer getters return null. The indices are
    // not touched.
    setVertexBuffer(nullptr, getVertexUsedBytes(), false, true);
}

} // namespace scene
} // namespace duz

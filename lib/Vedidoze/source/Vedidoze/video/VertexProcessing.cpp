/*
 * Lays out interleaved vertex records and computes sphere-map texture coordinates on the CPU. The
 * layout takes two steps that share the caller's S3DVertexComponentArrays: getStrides adds up the
 * record size and leaves byte offsets in the Data fields, then assignPointers adds the buffer's
 * address to them. Both steps need the same mask, and the second may run only once per layout,
 * since it adds to what the fields hold. The sphere-map functions stand apart from this: they walk
 * strided input, turn vectors by the matrix and pass the result to writeOriented.
 */
#include "video/VertexProcessing.h"

#include <cmath>
#include <cstdint>

namespace duz
{
namespace video
{

namespace detail
{

namespace
{
const u32 PositionSize = 12;
const u32 NormalSize = 12;
const u32 ColorSize = 4;
const u32 TexCoordSize = 8;

// Until assignPointers runs, a pointer field carries a byte offset.
void* offsetAsPointer(u32 offset)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(offset));
}

// The field goes in as an offset and comes out as an address: base 0x1000 and offset 24 give
// 0x1018. A second call on the same field would add the base again.
void addBase(void*& field, u8* base)
{
    field = base + reinterpret_cast<std::uintptr_t>(field);
}
} // namespace

u32 getStrides(u32 attributeMask, S3DVertexComponentArrays& arrays)
{
    if (attributeMask == EVA_POSITION)
    {
        arrays.Position.Stride = (s32)PositionSize;
        return PositionSize;
    }

    // No offset is stored for the normal here, because assignPointers has the same special case
    // and adds PositionSize itself. The two functions must keep matching branches.
    if (attributeMask == (EVA_POSITION | EVA_NORMAL))
    {
        arrays.Position.Stride = (s32)(PositionSize + NormalSize);
        arrays.Normal.Stride = (s32)(PositionSize + NormalSize);
        return PositionSize + NormalSize;
    }

    // For position, colour and the first texture set (mask 0x15) the colour lands at 12, the
    // texture coordinates at 16, and the record size is 24.
    u32 offset = 0;
    if (attributeMask & EVA_POSITION)
        offset += PositionSize;
    if (attributeMask & EVA_NORMAL)
    {
        arrays.Normal.Data = offsetAsPointer(offset);
        offset += NormalSize;
    }
    if (attributeMask & EVA_COLOR)
    {
        arrays.Color0.Data = offsetAsPointer(offset);
        offset += ColorSize;
    }
    if (attributeMask & EVA_TCOORD0)
    {
        arrays.TexCoord[0].Stream.Data = offsetAsPointer(offset);
        offset += TexCoordSize;
    }
    if (attributeMask & EVA_TCOORD1)
    {
        arrays.TexCoord[1].Stream.Data = offsetAsPointer(offset);
        offset += TexCoordSize;
    }
    return offset;
}

void assignPointers(void* base, u32 recordSize, u32 attributeMask, S3DVertexComponentArrays& arrays)
{
    u8* b = static_cast<u8*>(base);

    if (attributeMask == EVA_POSITION)
    {
        arrays.Position.Data = b;
        return;
    }

    if (attributeMask == (EVA_POSITION | EVA_NORMAL))
    {
        arrays.Position.Data = b;
        arrays.Normal.Data = b + PositionSize;
        return;
    }

    // Only this general path uses recordSize; for the two masks above, the strides are those
    // getStrides has set.
    const s32 stride = (s32)recordSize;
    if (attributeMask & EVA_POSITION)
    {
        // Assigned rather than added to: getStrides stores no offset for the position, which
        // starts the record whenever it is present.
        arrays.Position.Data = b;
        arrays.Position.Stride = stride;
    }
    if (attributeMask & EVA_NORMAL)
    {
        addBase(arrays.Normal.Data, b);
        arrays.Normal.Stride = stride;
    }
    if (attributeMask & EVA_COLOR)
    {
        addBase(arrays.Color0.Data, b);
        arrays.Color0.Stride = stride;
    }
    if (attributeMask & EVA_TCOORD0)
    {
        addBase(arrays.TexCoord[0].Stream.Data, b);
        arrays.TexCoord[0].Stream.Stride = stride;
    }
    if (attributeMask & EVA_TCOORD1)
    {
        addBase(arrays.TexCoord[1].Stream.Data, b);
        arrays.TexCoord[1].Stream.Stride = stride;
    }
}

} // namespace detail

namespace
{

// Writes (u, v) turned by the orientation code; false for an unknown code.
inline bool writeOriented(core::vector2d<f32>* out, f32 s, f32 t, s32 orientation)
{
    // Every known code keeps the centre (0.5, 0.5) in place. The pair (0.25, 0.75) becomes (0.25,
    // 0.75) for code 0, (0.75, 0.75) for 1, (0.25, 0.25) for 2 and (0.75, 0.25) for 3.
    switch (orientation)
    {
    case 0:
        out->X = s;
        out->Y = t;
        return true;
    case 1:
        out->X = t;
        out->Y = 1.0f - s;
        return true;
    case 2:
        out->X = s;
        out->Y = 1.0f - t;
        return true;
    case 3:
        out->X = t;
        out->Y = s;
        return true;
    default:
        // The sphere-map functions ignore this result, so under an unknown code their loops still
        // run and the output keeps its old contents.
        return false;
    }
}

inline const f32* at(const void* base, s64 offset)
{
    return reinterpret_cast<const f32*>(static_cast<const u8*>(base) + offset);
}

// The vector v turned by the rotation part of m (no translation).
inline void rotate(const core::CMatrix4<f32>& m, const f32* v, f32& x, f32& y, f32& z)
{
    // The vector is multiplied as a row, so x gathers elements 0, 4 and 8; the translation sits in
    // elements 12 to 14, which callers add themselves when they need it.
    x = v[0] * m[0] + v[1] * m[4] + v[2] * m[8];
    y = v[0] * m[1] + v[1] * m[5] + v[2] * m[9];
    z = v[0] * m[2] + v[1] * m[6] + v[2] * m[10];
}

} // namespace

void computeSphereMapTexCoords(const core::CMatrix4<f32>& modelView, const core::CMatrix4<f32>* normalMatrix,
                               u32 begin, u32 end, const void* positions, s32 positionStride, const void* normals,
                               s32 normalStride, core::vector2d<f32>* out, s32 outStride, s32 orientation)
{
    // The count below is an unsigned difference, which would wrap to a huge number if end were
    // less than begin.
    if (end <= begin)
        return;

    const core::CMatrix4<f32>& m = modelView;
    const u32 count = end - begin;
    u8* o = reinterpret_cast<u8*>(out);

    for (u32 i = 0; i < count; ++i)
    {
        // Strides are in bytes. Widening i to s64 keeps the product signed and stops it from
        // wrapping at 32 bits.
        const f32* p = at(positions, (s64)i * positionStride);
        const f32* n = at(normals, (s64)i * normalStride);

        // The eye vector: the position in eye space, normalised.
        f32 ex;
        f32 ey;
        f32 ez;
        rotate(m, p, ex, ey, ez);
        ex += m[12];
        ey += m[13];
        ez += m[14];
        f32 len = std::sqrt(ex * ex + ey * ey + ez * ez);
        // A vertex exactly at the eye has length 0; it keeps the zero vector instead of being
        // divided into NaNs.
        if (len != 0.0f)
        {
            ex /= len;
            ey /= len;
            ez /= len;
        }

        f32 nx;
        f32 ny;
        f32 nz;
        // A separate normal matrix may change the normal's length, so its result is normalised
        // again; the model-view path uses the turned normal as it comes.
        if (normalMatrix)
        {
            rotate(*normalMatrix, n, nx, ny, nz);
            len = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (len != 0.0f)
            {
                nx /= len;
                ny /= len;
                nz /= len;
            }
        }
        else
        {
            rotate(m, n, nx, ny, nz);
        }

        // Reflect the eye vector about the normal.
        const f32 d = 2.0f * (nx * ex + ny * ey + nz * ez);
        const f32 rx = ex - d * nx;
        const f32 ry = ey - d * ny;
        const f32 rz = ez - d * nz;

        // This is the scale of OpenGL's sphere mapping. With eye vector (0, 0, -1) and normal
        // (0.6, 0, 0.8), d is -1.6, the reflection is (0.96, 0, 0.28), the root is 1.6 and k is
        // 0.3125, which gives the pair (0.8, 0.5).
        const f32 k = 0.5f / std::sqrt(rx * rx + ry * ry + (rz + 1.0f) * (rz + 1.0f));
        writeOriented(reinterpret_cast<core::vector2d<f32>*>(o + (s64)i * outStride), 0.5f + k * rx, 0.5f + k * ry,
                      orientation);
    }
}

// Works as if the eye vector ran straight along the z axis, so no positions are needed: the turned
// normal's x and y are mapped from -1..1 to 0..1. An x of 0.6 gives 0.8, as the full computation
// does for that eye vector.
void computeSimpleSphereMapTexCoords(const core::CMatrix4<f32>& modelView, u32 begin, u32 end,
                                     const void* normals, s32 normalStride, core::vector2d<f32>* out,
                                     s32 outStride, bool normalize, s32 orientation)
{
    if (end <= begin)
        return;

    const core::CMatrix4<f32>& m = modelView;
    const u32 count = end - begin;
    u8* o = reinterpret_cast<u8*>(out);

    for (u32 i = 0; i < count; ++i)
    {
        const f32* n = at(normals, (s64)i * normalStride);

        f32 x;
        f32 y;
        f32 z;
        rotate(m, n, x, y, z);
        if (normalize)
        {
            // z counts towards the length but is not divided, since only x and y reach the output.
            const f32 len2 = x * x + y * y + z * z;
            if (len2 != 0.0f)
            {
                const f32 len = std::sqrt(len2);
                x /= len;
                y /= len;
            }
        }

        writeOriented(reinterpret_cast<core::vector2d<f32>*>(o + (s64)i * outStride), 0.5f + 0.5f * x,
                      0.5f + 0.5f * y, orientation);
    }
}

} // namespace video
} // namespace duz

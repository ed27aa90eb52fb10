// What the mesh manipulator's operations share: reading a buffer's index
// list whatever its width, walking it as triangles that name only vertices
// the buffer has, face normals, corner angles, and vertices by layout.
#pragma once

#include "core/duzMath.h"
#include "scene/IMeshBuffer.h"
#include "video/S3DVertex.h"

#include <cmath>

namespace duz
{
namespace scene
{
namespace meshtri
{

//! Index k of the buffer's list, 16- or 32-bit.
inline u32 indexAt(const IMeshBuffer* mb, u32 k)
{
    if (mb->getIndexType() == video::EIT_32BIT)
        return static_cast<const u32*>(mb->getIndices())[k];
    return static_cast<const u16*>(mb->getIndices())[k];
}

inline void setIndexAt(IMeshBuffer* mb, u32 k, u32 value)
{
    if (mb->getIndexType() == video::EIT_32BIT)
        static_cast<u32*>(mb->getIndices())[k] = value;
    else
        static_cast<u16*>(mb->getIndices())[k] = static_cast<u16>(value);
}

//! Calls f(i0, i1, i2) for every complete triple whose indices are all
//! below the vertex count; others would read or write past the vertices.
template <class F>
void forEachTriangle(const IMeshBuffer* mb, F f)
{
    if (!mb->getIndices())
        return;
    const u32 n = mb->getIndexCount();
    const u32 vertexCount = mb->getVertexCount();
    for (u32 k = 0; k + 2 < n; k += 3)
    {
        const u32 i0 = indexAt(mb, k), i1 = indexAt(mb, k + 1), i2 = indexAt(mb, k + 2);
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        f(i0, i1, i2);
    }
}

//! Calls f(first, count) for the index list cut into groups of three (the
//! last one may be shorter), skipping any group that names a vertex the
//! buffer lacks. The copies keep every index of the groups they take.
template <class F>
void forEachIndexGroup(const IMeshBuffer* mb, F f)
{
    if (!mb->getIndices())
        return;
    const u32 n = mb->getIndexCount();
    const u32 vertexCount = mb->getVertexCount();
    for (u32 k = 0; k < n; k += 3)
    {
        const u32 count = (n - k < 3) ? n - k : 3;
        bool valid = true;
        for (u32 j = 0; j < count; ++j)
            valid = valid && indexAt(mb, k + j) < vertexCount;
        if (valid)
            f(k, count);
    }
}

//! normalize((p1 - p0) x (p2 - p0)): out of the side from which the
//! triangle turns clockwise, its front face in this left-handed world; a
//! zero product stays zero.
inline core::vector3df faceNormal(const core::vector3df& p0, const core::vector3df& p1, const core::vector3df& p2)
{
    return (p1 - p0).crossProduct(p2 - p0).normalize();
}

//! The interior angle between two edges of lengths b and c meeting at a
//! corner, across from an edge of length a. A corner at a zero-length edge
//! has no angle: weight 0. Rounding may push the cosine just past 1 in
//! magnitude; it is clamped so that acos never gives NaN.
inline f32 cornerAngle(f32 a, f32 b, f32 c)
{
    if (b == 0.0f || c == 0.0f)
        return 0.0f;
    f32 q = (b * b + c * c - a * a) / (2.0f * b * c);
    if (!(q >= -1.0f))
        q = -1.0f;
    if (q > 1.0f)
        q = 1.0f;
    return std::acos(q);
}

//! The three corner angles of the triangle (p0, p1, p2).
inline core::vector3df cornerAngles(const core::vector3df& p0, const core::vector3df& p1, const core::vector3df& p2)
{
    const f32 a = (p1 - p2).getLength();
    const f32 b = (p0 - p2).getLength();
    const f32 c = (p0 - p1).getLength();
    return core::vector3df(cornerAngle(a, b, c), cornerAngle(b, a, c), cornerAngle(c, a, b));
}

inline bool hasLayout(video::E_VERTEX_TYPE type)
{
    return type == video::EVT_STANDARD || type == video::EVT_2TCOORDS || type == video::EVT_TANGENTS;
}

//! The standard part of vertex i of an interleaved array of the given layout.
inline video::S3DVertex& vertexAt(void* vertices, video::E_VERTEX_TYPE type, u32 i)
{
    return *reinterpret_cast<video::S3DVertex*>(static_cast<u8*>(vertices) +
                                                static_cast<size_t>(i) * video::getVertexPitchFromType(type));
}

} // namespace meshtri
} // namespace scene
} // namespace duz

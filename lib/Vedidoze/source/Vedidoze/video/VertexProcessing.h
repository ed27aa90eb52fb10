// Helpers of the driver's vertex processing: the layout of the interleaved
// scratch vertex buffers (process buffers) that vertex data is converted
// into, and software sphere-map texture coordinates, which stand in for the
// texture-coordinate generation that OpenGL ES 1.x lacks.
#pragma once

#include "core/CMatrix4.h"
#include "core/duzTypes.h"
#include "core/vector2d.h"
#include "video/S3DVertexComponentArrays.h"

namespace duz
{
namespace video
{

// Bits of a vertex attribute mask: which components a draw supplies. Only
// the two texture-coordinate sets of S3DVertexComponentArrays exist, so 0x40
// and 0x80 are never part of a mask.
enum E_VERTEX_ATTRIBUTE
{
    EVA_POSITION = 0x1,
    EVA_NORMAL = 0x2,
    EVA_COLOR = 0x4,
    EVA_TCOORD0 = 0x10,
    EVA_TCOORD1 = 0x20
};

namespace detail
{

// Writes the interleaved layout of the mask into the arrays and returns the
// record size in bytes. Records hold, when present and in this order: the
// position (12 bytes), the normal (12), the colour (4) and each texture
// coordinate set (8). For masks other than position alone and position with
// normal, the pointer fields of the components after the position receive
// their byte offsets and the strides are left for assignPointers.
u32 getStrides(u32 attributeMask, S3DVertexComponentArrays& arrays);

// Turns the layout prepared by getStrides into pointers into the buffer at
// base, and sets the strides.
void assignPointers(void* base, u32 recordSize, u32 attributeMask, S3DVertexComponentArrays& arrays);

} // namespace detail

// Sphere-map coordinates from positions and normals. The arrays point at the
// first vertex to process; begin and end give only the count. The
// orientation code (0-3) turns the result with the screen; other codes write
// nothing.
void computeSphereMapTexCoords(const core::CMatrix4<f32>& modelView, const core::CMatrix4<f32>* normalMatrix,
                               u32 begin, u32 end, const void* positions, s32 positionStride, const void* normals,
                               s32 normalStride, core::vector2d<f32>* out, s32 outStride, s32 orientation);

// Sphere-map coordinates from the normals alone.
void computeSimpleSphereMapTexCoords(const core::CMatrix4<f32>& modelView, u32 begin, u32 end,
                                     const void* normals, s32 normalStride, core::vector2d<f32>* out,
                                     s32 outStride, bool normalize, s32 orientation);

} // namespace video
} // namespace duz

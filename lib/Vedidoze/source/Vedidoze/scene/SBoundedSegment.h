// A segment of a batch that carries its own box, so that segments can be
// culled one by one. A static segment's box is an entry the batch node keeps;
// a dynamic segment (drawn from a mesh buffer that a skinned or morphing mesh
// rewrites every frame) uses its source buffer's own box.
#pragma once

#include "core/aabbox3d.h"
#include "core/duzTypes.h"

namespace duz
{
namespace scene
{

class IMeshBuffer;

struct SBoundedSegment
{
    //! The segment's vertices in its batch buffer: VertexStart to VertexEnd - 1.
    u16 VertexStart = 0;
    u16 VertexEnd = 0;
    //! Its indices: IndexStart to IndexEnd - 1.
    u32 IndexStart = 0;
    u32 IndexEnd = 0;
    //! Null for a static segment; for a dynamic one the mesh buffer whose draw
    //! produced it, held by the mesh with one reference.
    IMeshBuffer* Source = nullptr;
    //! The box to cull the segment by; null until set.
    const core::aabbox3d<f32>* Box = nullptr;
    //! The timer's tick count when the segment was last listed visible.
    u32 LastListedTick = 0;
    //! A disabled segment is never listed.
    bool Enabled = true;
};

} // namespace scene
} // namespace duz

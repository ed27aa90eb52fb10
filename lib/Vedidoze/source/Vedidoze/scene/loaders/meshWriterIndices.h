// Index access shared by the mesh writers: a buffer's indices in whatever
// width it holds them.
#pragma once

#include "scene/IMeshBuffer.h"

namespace duz
{
namespace scene
{

inline u32 meshWriterIndexAt(const IMeshBuffer* buffer, u32 position)
{
    if (buffer->getIndexType() == video::EIT_32BIT)
        return static_cast<const u32*>(buffer->getIndices())[position];
    return static_cast<const u16*>(buffer->getIndices())[position];
}

//! Whether every index of the buffer addresses one of its vertices.
inline bool meshWriterIndicesInRange(const IMeshBuffer* buffer)
{
    const u32 vertexCount = buffer->getVertexCount();
    for (u32 k = 0; k < buffer->getIndexCount(); ++k)
        if (meshWriterIndexAt(buffer, k) >= vertexCount)
            return false;
    return true;
}

} // namespace scene
} // namespace duz

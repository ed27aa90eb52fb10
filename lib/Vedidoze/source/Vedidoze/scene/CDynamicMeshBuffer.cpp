/*
 * Pairs a vertex buffer with an index buffer, both of types chosen at construction, and holds one
 * reference to each. Replacing the vertex buffer leaves the bounding box as it was, so
 * recalculateBoundingBox has to be called afterwards.
 */
#include "scene/CDynamicMeshBuffer.h"

#include "core/DuzAlloc.h"
#include "scene/CIndexBuffer.h"
#include "scene/CVertexBuffer.h"

namespace duz
{
namespace scene
{

CDynamicMeshBuffer::CDynamicMeshBuffer(video::E_VERTEX_TYPE vertexType, video::E_INDEX_TYPE indexType)
{
    VertexBuffer = DUZ_NEW CVertexBuffer(vertexType);
    IndexBuffer = DUZ_NEW CIndexBuffer(indexType);
}

CDynamicMeshBuffer::~CDynamicMeshBuffer()
{
    if (VertexBuffer)
        VertexBuffer->drop();
    if (IndexBuffer)
        IndexBuffer->drop();
}

void CDynamicMeshBuffer::recalculateBoundingBox()
{
    const u32 n = VertexBuffer->size();
    if (n == 0)
    {
        BoundingBox.reset(0, 0, 0);
        return;
    }
    // Starting at a vertex, not the origin, keeps the box tight: x values 5 and 8 give 5 to 8, not
    // 0 to 8.
    BoundingBox.reset((*VertexBuffer)[0].Pos);
    for (u32 i = 1; i < n; ++i)
        BoundingBox.addInternalPoint((*VertexBuffer)[i].Pos);
}

void CDynamicMeshBuffer::setVertexBuffer(IVertexBuffer* vertexBuffer)
{
    if (!vertexBuffer)
        return;
    // Grabbing before dropping keeps the buffer alive when the one already held is set again.
    vertexBuffer->grab();
    if (VertexBuffer)
        VertexBuffer->drop();
    VertexBuffer = vertexBuffer;
}

void CDynamicMeshBuffer::setIndexBuffer(IIndexBuffer* indexBuffer)
{
    if (!indexBuffer)
        return;
    // Same order as in setVertexBuffer, for the same reason.
    indexBuffer->grab();
    if (IndexBuffer)
        IndexBuffer->drop();
    IndexBuffer = indexBuffer;
}

} // namespace scene
} // namespace duz

/*
 * Keeps a mesh buffer that points at someone else's material, indices and box, with its own copy
 * of the stream descriptors. Re-pointing and setDirty raise separate vertex and index counters, so
 * a reader that remembers the last values can tell which part has changed.
 */
#include "collada/CColladaMeshBufferRef.h"

namespace duz
{
namespace scene
{

CColladaMeshBufferRef::CColladaMeshBufferRef(video::SMaterial& material, const video::S3DVertexComponentArrays& vertices,
                                             u32 vertexStart, u32 vertexEnd, u16* indices, u32 indexCount,
                                             core::aabbox3d<f32>* box)
    : Material(&material), Vertices(vertices), VertexStart(vertexStart), VertexEnd(vertexEnd), Indices(indices),
      IndexCount(indexCount), BoundingBox(box)
{
}

void CColladaMeshBufferRef::setReferences(video::SMaterial& material, const video::S3DVertexComponentArrays& vertices,
                                          u32 vertexStart, u32 vertexEnd, u16* indices, u32 indexCount,
                                          core::aabbox3d<f32>* box)
{
    Material = &material;
    Vertices = vertices;
    VertexStart = vertexStart;
    VertexEnd = vertexEnd;
    Indices = indices;
    IndexCount = indexCount;
    BoundingBox = box;
    // Both counters move even if a single argument differs, since old and new values are not
    // compared.
    ++ChangedID_Vertex;
    ++ChangedID_Index;
}

void CColladaMeshBufferRef::setHardwareMappingHint(E_HARDWARE_MAPPING hint, E_BUFFER_TYPE buffer)
{
    if (buffer == EBT_VERTEX || buffer == EBT_VERTEX_AND_INDEX)
        MappingHint_Vertex = hint;
    if (buffer == EBT_INDEX || buffer == EBT_VERTEX_AND_INDEX)
        MappingHint_Index = hint;
}

void CColladaMeshBufferRef::setDirty(E_BUFFER_TYPE buffer)
{
    // EBT_VERTEX_AND_INDEX passes both tests and so raises both counters; EBT_INDEX alone leaves
    // the vertex counter as it was.
    if (buffer == EBT_VERTEX || buffer == EBT_VERTEX_AND_INDEX)
        ++ChangedID_Vertex;
    if (buffer == EBT_INDEX || buffer == EBT_VERTEX_AND_INDEX)
        ++ChangedID_Index;
}

} // namespace scene
} // namespace duz

// Vertex layouts of a draw call.
#pragma once

namespace duz
{
namespace video
{

enum E_VERTEX_TYPE
{
    // S3DVertex, 36 bytes.
    EVT_STANDARD = 0,
    // S3DVertex2TCoords, 44 bytes.
    EVT_2TCOORDS = 1,
    // S3DVertexTangents, 60 bytes.
    EVT_TANGENTS = 2,
    // The data is described by an S3DVertexComponentArrays.
    EVT_COMPONENT_ARRAYS = 3
};

// Names of the interleaved layouts, as files of the engine's mesh format
// carry them; indexed by E_VERTEX_TYPE, null-terminated.
inline constexpr const char* sBuiltInVertexTypeNames[] = {"standard", "2tcoords", "tangents", nullptr};

} // namespace video
} // namespace duz

// Switches of a material's flag word (see SMaterial).
#pragma once

namespace duz
{
namespace video
{

enum E_MATERIAL_FLAG
{
    EMF_GOURAUD_SHADING = 1,
    EMF_LIGHTING = 2,
    // Given to setFlag: the diffuse colour comes from the vertex colours
    // (kept in sort-key bit 0). As a bit of the flag word: the derived
    // diffuse-batchable state.
    EMF_DIFFUSE_FROM_VERTEX = 4,
    EMF_NORMALIZE_NORMALS = 8,
    EMF_FOG_ENABLE = 16,
    EMF_WIREFRAME = 32,
    EMF_POINTCLOUD = 64,
    EMF_ZBUFFER = 128,
    EMF_ZWRITE_ENABLE = 256,
    EMF_BACK_FACE_CULLING = 512,
    EMF_FRONT_FACE_CULLING = 1024,
    EMF_2D_USE_VERTEX_ALPHA = 2048,
    EMF_2D_USE_TEXTURE_ALPHA = 4096
};

} // namespace video
} // namespace duz

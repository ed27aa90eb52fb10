// Reads Milkshape 3D models (".ms3d", versions 3 and 4) into a skinned
// mesh: one buffer per material with its vertices shared where corners
// agree, joints with rotation and translation keys, and vertex weights (one
// bone per vertex, or up to four from the version-4 extension block). Every
// record is held against the bytes left before it is read, and every index
// against what it names.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "scene/IMeshLoader.h"

namespace duz
{
namespace video
{
class IVideoDriver;
}
namespace scene
{

class CSkinnedMesh;

//! A group of the file: triangles of one material.
struct SGroup
{
    core::stringc Name;
    //! The triangles the group lists.
    core::array<u16> VertexIds;
    u16 MaterialIdx = 0;
};

//! The version-4 weight record of one vertex: three further bones and the
//! percentages of the vertex's own bone and the first two of them.
struct MS3DVertexWeights
{
    s8 boneIds[3] = {-1, -1, -1};
    u8 weights[3] = {0, 0, 0};
};

class CMS3DMeshFileLoader : public IMeshLoader
{
public:
    //! The driver loads the textures; it is not grabbed.
    explicit CMS3DMeshFileLoader(video::IVideoDriver* driver);

    //! Names containing ".ms3d" anywhere (case-sensitive).
    bool isALoadableFileExtension(const c8* filename) const override;
    IAnimatedMesh* createMesh(io::IReadFile* file) override;

    //! The part of s after its last slash or backslash, or (returnPath) the
    //! part up to and including it; without either, s or an empty string.
    core::stringc stripPathFromString(const core::stringc& s, bool returnPath) const;

    //! Vertices one 16-bit buffer addresses.
    static const u32 kMaxBufferVertices = 65536;

private:
    bool load(io::IReadFile* file);

    video::IVideoDriver* Driver;
    CSkinnedMesh* AnimatedMesh = nullptr;
};

} // namespace scene
} // namespace duz

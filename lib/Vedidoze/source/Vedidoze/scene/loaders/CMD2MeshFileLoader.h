// Reads Quake 2 models (".md2") into a CAnimatedMeshMD2. The loader keeps
// no state: everything of a load lives in the mesh it makes.
#pragma once

#include "scene/IMeshLoader.h"

namespace duz
{
namespace scene
{

class CMD2MeshFileLoader : public IMeshLoader
{
public:
    CMD2MeshFileLoader() = default;

    //! Names containing ".md2" anywhere (case-sensitive).
    bool isALoadableFileExtension(const c8* filename) const override;
    IAnimatedMesh* createMesh(io::IReadFile* file) override;
};

} // namespace scene
} // namespace duz

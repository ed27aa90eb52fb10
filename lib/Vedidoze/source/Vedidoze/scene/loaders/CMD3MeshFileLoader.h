// Reads Quake 3 models (".md3") into a CAnimatedMeshMD3. The loader keeps
// no state.
#pragma once

#include "scene/IMeshLoader.h"

namespace duz
{
namespace scene
{

class CMD3MeshFileLoader : public IMeshLoader
{
public:
    CMD3MeshFileLoader() = default;

    //! Names containing ".md3" anywhere (case-sensitive).
    bool isALoadableFileExtension(const c8* filename) const override;
    IAnimatedMesh* createMesh(io::IReadFile* file) override;
};

} // namespace scene
} // namespace duz

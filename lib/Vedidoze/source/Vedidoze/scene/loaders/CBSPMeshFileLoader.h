// Reads Quake 3 levels (".bsp") into level meshes, and lone shader scripts
// (".shader") into level meshes that carry only their shaders.
#pragma once

#include "scene/IMeshLoader.h"

namespace duz
{
namespace io
{
class IFileSystem;
}
namespace scene
{

class ISceneManager;

class CBSPMeshFileLoader : public IMeshLoader
{
public:
    //! The file system is grabbed, the scene manager (which owns the loader) is not.
    CBSPMeshFileLoader(ISceneManager* smgr, io::IFileSystem* fs);
    ~CBSPMeshFileLoader() override;

    //! Names containing ".bsp" or ".shader".
    bool isALoadableFileExtension(const c8* filename) const override;
    IAnimatedMesh* createMesh(io::IReadFile* file) override;

private:
    io::IFileSystem* FileSystem;
    ISceneManager* SceneManager;
};

} // namespace scene
} // namespace duz

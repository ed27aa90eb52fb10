// Makes ".bcol" resource files reachable through getMesh: the file's scene
// and its animator are built and hung under the scene manager's root, and
// no mesh is returned (the scene is not a mesh).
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
class ISceneNode;

class CColladaBinaryFileLoader : public IMeshLoader
{
public:
    //! Neither is grabbed.
    CColladaBinaryFileLoader(ISceneManager* manager, io::IFileSystem* fs);

    //! ".bcol" anywhere in the (lower-case) name.
    bool isALoadableFileExtension(const c8* filename) const override;
    //! Attaches the file's scene under the manager's root; always null.
    IAnimatedMesh* createMesh(io::IReadFile* file) override;
    //! Does nothing.
    virtual ISceneNode* createScene(io::IReadFile* file);

private:
    ISceneManager* SceneManager;
    // Kept as the loaders keep it; the resource manager opens nothing here.
    [[maybe_unused]] io::IFileSystem* FileSystem;
};

} // namespace scene
} // namespace duz

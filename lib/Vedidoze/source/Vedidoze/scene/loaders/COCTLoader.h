// Reads ".oct" levels: vertices, polygon faces, texture names, 128 x 128
// lightmaps and point lights, into one mesh of light-mapped buffers, one per
// pair of texture and lightmap that its faces use.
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

class COCTLoader : public IMeshLoader
{
public:
    //! The file system is grabbed, the scene manager (which owns the loader) is not.
    COCTLoader(ISceneManager* smgr, io::IFileSystem* fs);
    ~COCTLoader() override;

    //! Names containing ".oct" (case-sensitive).
    bool isALoadableFileExtension(const c8* filename) const override;
    //! Null (with a log line) for a null file or one whose sections, ids or
    //! face ranges do not fit.
    IAnimatedMesh* createMesh(io::IReadFile* file) override;

    //! Adds one light scene node under parent per light record of the
    //! file, at the mesh's axes. A damaged file adds none.
    void OCTLoadLights(io::IReadFile* file, ISceneNode* parent, f32 radius, f32 intensityScale, bool rewind);

private:
    ISceneManager* SceneManager;
    io::IFileSystem* FileSystem;
};

} // namespace scene
} // namespace duz

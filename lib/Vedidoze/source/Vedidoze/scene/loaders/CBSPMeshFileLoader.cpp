/*
 * Picks between two ways of filling a CQ3LevelMesh by searching the file's name for a substring.
 * For a level, two shared shader scripts are requested before the level is loaded; for a shader
 * script, getShader is the whole load. A null file or a name matching neither gives null.
 */
#include "scene/loaders/CBSPMeshFileLoader.h"

#include "core/DuzAlloc.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "scene/loaders/CQ3LevelMesh.h"

#include <cstring>

namespace duz
{
namespace scene
{

CBSPMeshFileLoader::CBSPMeshFileLoader(ISceneManager* smgr, io::IFileSystem* fs) : FileSystem(fs), SceneManager(smgr)
{
    if (FileSystem)
        FileSystem->grab();
}

CBSPMeshFileLoader::~CBSPMeshFileLoader()
{
    if (FileSystem)
        FileSystem->drop();
}

bool CBSPMeshFileLoader::isALoadableFileExtension(const c8* filename) const
{
    return filename && (std::strstr(filename, ".bsp") || std::strstr(filename, ".shader"));
}

IAnimatedMesh* CBSPMeshFileLoader::createMesh(io::IReadFile* file)
{
    if (!file)
        return nullptr;
    const c8* name = file->getFileName();
    if (std::strstr(name, ".bsp"))
    {
        CQ3LevelMesh* q = DUZ_NEW CQ3LevelMesh(FileSystem, SceneManager);
        q->getShader("scripts/models.shader", true);
        q->getShader("scripts/liquid.shader", true);
        if (q->loadFile(file))
            return q;
        // Control then goes on to the shader test, which a name such as "a.bsp.shader" also
        // passes.
        q->drop();
    }
    if (std::strstr(name, ".shader"))
    {
        CQ3LevelMesh* q = DUZ_NEW CQ3LevelMesh(FileSystem, SceneManager);
        q->getShader(name, true);
        return q;
    }
    return nullptr;
}

} // namespace scene
} // namespace duz

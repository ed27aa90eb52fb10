/*
 * Picks files by a name test, then has a fresh mesh parse the file itself, giving null if that
 * fails.
 */
#include "scene/loaders/CMD3MeshFileLoader.h"

#include "core/DuzAlloc.h"
#include "scene/loaders/CAnimatedMeshMD3.h"

#include <cstring>

namespace duz
{
namespace scene
{

bool CMD3MeshFileLoader::isALoadableFileExtension(const c8* filename) const
{
    return filename && std::strstr(filename, ".md3");
}

IAnimatedMesh* CMD3MeshFileLoader::createMesh(io::IReadFile* file)
{
    CAnimatedMeshMD3* mesh = DUZ_NEW CAnimatedMeshMD3();
    if (mesh->loadModelFile(0, file))
        return mesh;
    // The failed mesh is never returned, so its reference is released here.
    mesh->drop();
    return nullptr;
}

} // namespace scene
} // namespace duz

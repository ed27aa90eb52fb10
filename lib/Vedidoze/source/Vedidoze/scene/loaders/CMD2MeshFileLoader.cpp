/*
 * Accepts candidate files by name and leaves the parsing to a new mesh, returned only when its
 * load succeeds.
 */
#include "scene/loaders/CMD2MeshFileLoader.h"

#include "core/DuzAlloc.h"
#include "scene/loaders/CAnimatedMeshMD2.h"

#include <cstring>

namespace duz
{
namespace scene
{

bool CMD2MeshFileLoader::isALoadableFileExtension(const c8* filename) const
{
    // strstr needs a non-null string, so null is rejected first.
    return filename && std::strstr(filename, ".md2");
}

IAnimatedMesh* CMD2MeshFileLoader::createMesh(io::IReadFile* file)
{
    CAnimatedMeshMD2* mesh = DUZ_NEW CAnimatedMeshMD2();
    if (mesh->loadFile(file))
        return mesh;
    mesh->drop();
    return nullptr;
}

} // namespace scene
} // namespace duz

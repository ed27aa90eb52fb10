/*
 * Holds one reference to each mesh it stores, taken in addMesh and given back when the entry is
 * removed or cleared. Lookups by name use a binary search over the entries, while lookups by mesh
 * walk the array and give the first match. Indices are positions in that array, so renaming or
 * removing an entry can change which mesh an index names.
 */
#include "scene/CMeshCache.h"

#include "core/heapsort.h"
#include "os/os.h"
#include "scene/IAnimatedMesh.h"

namespace duz
{
namespace scene
{

CMeshCache::~CMeshCache()
{
    clear();
}

void CMeshCache::addMesh(const c8* filename, IAnimatedMesh* mesh)
{
    // An entry without a mesh would answer lookups with null and could not
    // be dropped.
    if (!mesh)
    {
        os::Printer::log("Mesh cache: no mesh given to cache", filename ? filename : "", ELL_WARNING);
        return;
    }
    mesh->grab();

    MeshEntry e;
    e.Name = filename;
    e.Name.make_lower();
    e.Mesh = mesh;
    // Duplicates are not looked for: the same mesh added twice makes two entries, each with its
    // own reference.
    Meshes.push_back(e);
}

void CMeshCache::removeMesh(const IAnimatedMesh* mesh)
{
    if (!mesh)
        return;
    const s32 i = getMeshIndex(mesh);
    if (i < 0)
        return;
    Meshes[(u32)i].Mesh->drop();
    Meshes.erase((u32)i);
}

void CMeshCache::removeMesh(const IMesh* mesh)
{
    // Without this test a null would match the first entry whose getMesh returns null.
    if (!mesh)
        return;
    const s32 i = findEntry(mesh);
    if (i < 0)
        return;
    Meshes[(u32)i].Mesh->drop();
    Meshes.erase((u32)i);
}

u32 CMeshCache::getMeshCount() const
{
    return Meshes.size();
}

s32 CMeshCache::getMeshIndex(const IAnimatedMesh* mesh) const
{
    for (u32 i = 0; i < Meshes.size(); ++i)
    {
        if (Meshes[i].Mesh == mesh)
            return (s32)i;
    }
    return -1;
}

// The first entry whose first frame is the given static mesh.
s32 CMeshCache::findEntry(const IMesh* mesh) const
{
    for (u32 i = 0; i < Meshes.size(); ++i)
    {
        if (Meshes[i].Mesh && Meshes[i].Mesh->getMesh(0, 255, -1, -1) == mesh)
            return (s32)i;
    }
    return -1;
}

s32 CMeshCache::getMeshIndex(const IMesh* mesh) const
{
    return findEntry(mesh);
}

IAnimatedMesh* CMeshCache::getMeshByIndex(u32 index)
{
    if (index >= Meshes.size())
        return nullptr;
    return Meshes[index].Mesh;
}

IAnimatedMesh* CMeshCache::getMeshByFilename(const c8* filename)
{
    // A probe entry with just a name is enough, since MeshEntry compares by Name alone.
    MeshEntry e;
    e.Name = filename;
    e.Name.make_lower();
    const s32 id = Meshes.binary_search(e);
    return (id != -1) ? Meshes[(u32)id].Mesh : nullptr;
}

const c8* CMeshCache::getMeshFilename(u32 index) const
{
    if (index >= Meshes.size())
        return nullptr;
    return Meshes[index].Name.c_str();
}

const c8* CMeshCache::getMeshFilename(const IAnimatedMesh* mesh) const
{
    const s32 i = getMeshIndex(mesh);
    return (i < 0) ? nullptr : Meshes[(u32)i].Name.c_str();
}

const c8* CMeshCache::getMeshFilename(const IMesh* mesh) const
{
    const s32 i = findEntry(mesh);
    return (i < 0) ? nullptr : Meshes[(u32)i].Name.c_str();
}

// The sort moves entries, so the index may name another mesh afterwards: with a, b and c stored,
// renaming index 0 to d gives b, c, d.
bool CMeshCache::setMeshFilename(u32 index, const c8* filename)
{
    if (index >= Meshes.size())
        return false;
    // Stored as given, not lower-cased.
    Meshes[index].Name = filename;
    // The array still counts as sorted, so its own sort would do nothing.
    core::heapsort(Meshes.pointer(), (s32)Meshes.size());
    return true;
}

bool CMeshCache::setMeshFilename(const IAnimatedMesh* mesh, const c8* filename)
{
    const s32 i = getMeshIndex(mesh);
    return (i < 0) ? false : setMeshFilename((u32)i, filename);
}

bool CMeshCache::setMeshFilename(const IMesh* mesh, const c8* filename)
{
    const s32 i = findEntry(mesh);
    return (i < 0) ? false : setMeshFilename((u32)i, filename);
}

bool CMeshCache::isMeshLoaded(const c8* filename)
{
    return getMeshByFilename(filename) != nullptr;
}

void CMeshCache::clear()
{
    for (u32 i = 0; i < Meshes.size(); ++i)
        Meshes[i].Mesh->drop();
    Meshes.clear();
}

void CMeshCache::clearUnusedMeshes()
{
    for (u32 i = 0; i < Meshes.size(); ++i)
    {
        // A count of 1 means the cache is the sole holder; a mesh cached twice counts 2 and stays.
        if (Meshes[i].Mesh->getReferenceCount() == 1)
        {
            Meshes[i].Mesh->drop();
            Meshes.erase(i);
            // The next entry has moved into slot i and must be visited too; at i = 0 the unsigned
            // value wraps and ++i brings it back to 0.
            --i;
        }
    }
}

} // namespace scene
} // namespace duz

// The scene manager's cache of loaded meshes, keyed by lower-cased file name.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "scene/IMeshCache.h"

namespace duz
{
namespace scene
{

// Each entry owns one reference to its mesh. The getters return borrowed pointers, so a caller
// that keeps a mesh past its removal must grab it.
class CMeshCache : public IMeshCache
{
public:
    ~CMeshCache() override;

    void addMesh(const c8* filename, IAnimatedMesh* mesh) override;
    void removeMesh(const IAnimatedMesh* mesh) override;
    void removeMesh(const IMesh* mesh) override;
    u32 getMeshCount() const override;
    s32 getMeshIndex(const IAnimatedMesh* mesh) const override;
    s32 getMeshIndex(const IMesh* mesh) const override;
    IAnimatedMesh* getMeshByIndex(u32 index) override;
    IAnimatedMesh* getMeshByFilename(const c8* filename) override;
    // Null for an index or mesh that is not in the cache. The text belongs to the entry, so it
    // should not be kept across changes to the cache.
    const c8* getMeshFilename(u32 index) const override;
    const c8* getMeshFilename(const IAnimatedMesh* mesh) const override;
    const c8* getMeshFilename(const IMesh* mesh) const override;
    bool setMeshFilename(u32 index, const c8* filename) override;
    bool setMeshFilename(const IAnimatedMesh* mesh, const c8* filename) override;
    bool setMeshFilename(const IMesh* mesh, const c8* filename) override;
    bool isMeshLoaded(const c8* filename) override;
    void clear() override;
    void clearUnusedMeshes() override;

    struct MeshEntry
    {
        core::string<c8> Name;
        IAnimatedMesh* Mesh = nullptr;

        // Ignores Mesh, so sorting and searching go by name alone.
        bool operator<(const MeshEntry& other) const { return Name < other.Name; }
    };

private:
    s32 findEntry(const IMesh* mesh) const;

    // Holds no null Mesh, as addMesh refuses one, so clear can drop each without a test.
    core::array<MeshEntry> Meshes;
};

} // namespace scene
} // namespace duz

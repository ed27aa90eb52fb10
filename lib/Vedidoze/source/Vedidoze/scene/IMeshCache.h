// Meshes loaded from files, kept under their file names so that a file is
// read only once.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/duzTypes.h"

namespace duz
{
namespace scene
{

class IMesh;
class IAnimatedMesh;

class IMeshCache : public virtual IReferenceCounted
{
public:
    ~IMeshCache() override = default;

    virtual void addMesh(const c8* filename, IAnimatedMesh* mesh) = 0;
    // The overloads differ only in pointer type, so a bare nullptr is ambiguous here and needs a
    // cast to one of the two.
    virtual void removeMesh(const IAnimatedMesh* mesh) = 0;
    virtual void removeMesh(const IMesh* mesh) = 0;
    virtual u32 getMeshCount() const = 0;
    // Meshes are passed by exact pointer type, since with both classes only declared here the
    // compiler knows no conversion between them.
    virtual s32 getMeshIndex(const IAnimatedMesh* mesh) const = 0;
    virtual s32 getMeshIndex(const IMesh* mesh) const = 0;
    virtual IAnimatedMesh* getMeshByIndex(u32 index) = 0;
    virtual IAnimatedMesh* getMeshByFilename(const c8* filename) = 0;
    // A literal 0 fits the index and both pointer overloads equally well and does not compile;
    // write 0u for the first entry.
    virtual const c8* getMeshFilename(u32 index) const = 0;
    virtual const c8* getMeshFilename(const IAnimatedMesh* mesh) const = 0;
    virtual const c8* getMeshFilename(const IMesh* mesh) const = 0;
    virtual bool setMeshFilename(u32 index, const c8* filename) = 0;
    virtual bool setMeshFilename(const IAnimatedMesh* mesh, const c8* filename) = 0;
    virtual bool setMeshFilename(const IMesh* mesh, const c8* filename) = 0;
    virtual bool isMeshLoaded(const c8* filename) = 0;
    virtual void clear() = 0;
    virtual void clearUnusedMeshes() = 0;
};

} // namespace scene
} // namespace duz

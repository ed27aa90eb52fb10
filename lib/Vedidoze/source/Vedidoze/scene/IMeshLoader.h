// Turns a mesh file into an animated mesh. The scene manager keeps a list of
// loaders and asks them in turn which one takes a file.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/duzTypes.h"

namespace duz
{
namespace io
{
class IReadFile;
}

namespace scene
{

class IAnimatedMesh;

class IMeshLoader : public virtual IReferenceCounted
{
public:
    ~IMeshLoader() override = default;

    //! True when this loader takes files of the given name (by its extension).
    virtual bool isALoadableFileExtension(const c8* filename) const = 0;

    //! The loaded mesh, which belongs to the caller, or null.
    virtual IAnimatedMesh* createMesh(io::IReadFile* file) = 0;
};

} // namespace scene
} // namespace duz

// Reads STL files, text or binary, into a static mesh: three vertices per
// facet carrying the facet's normal and (binary) its colour.
#pragma once

#include "core/string.h"
#include "core/vector3d.h"
#include "scene/IMeshLoader.h"

namespace duz
{
namespace scene
{

class CSTLMeshFileLoader : public IMeshLoader
{
public:
    //! Names containing ".stl".
    bool isALoadableFileExtension(const c8* filename) const override;
    IAnimatedMesh* createMesh(io::IReadFile* file) override;

    //! One buffer holds at most this many vertices; a longer file goes on
    //! in a new buffer, since the indices are 16 bits wide.
    static const u32 MaxVerticesPerBuffer = 65536;
};

} // namespace scene
} // namespace duz

// One loaded COLLADA resource image: the relocated block and the textures
// its images hold. The manager's registry holds one reference; every
// database handle over the file holds another.
#pragma once

#include "collada/resFile.h"
#include "core/IReferenceCounted.h"
#include "core/string.h"

namespace duz
{
namespace io
{
class IReadFile;
}

namespace collada
{

class CResFile : public IReferenceCounted
{
public:
    //! Loads the image of file: in place when inPlace is set and the file
    //! is all in memory (the file is kept), else as a copy read through it.
    //! Image.Ok tells whether a sound image resulted.
    CResFile(const c8* name, io::IReadFile* file, bool inPlace);
    ~CResFile() override;

    //! Drops the reference taken on every loaded texture; with the
    //! manager's AutoUnload set, a texture only the driver still holds
    //! leaves the driver too.
    void releaseTextures();

    //! Set only in place: the block lives in this file's memory.
    io::IReadFile* File;
    //! The absolute path, the registry's key.
    core::stringc Name;
    res::File Image;
};

} // namespace collada
} // namespace duz

// Reads a resource image for copy-mode loading from an engine file.
#pragma once

#include "collada/resFile.h"
#include "io/IReadFile.h"

namespace duz
{
namespace collada
{

class CResFileReader : public res::FileReader
{
public:
    //! The file is not grabbed: it must outlive the reader.
    explicit CResFileReader(io::IReadFile* file) : File(file) {}

    s32 read(void* buffer, u32 size) override { return File->read(buffer, size); }
    bool seek(long offset, bool relative) override { return File->seek(static_cast<s32>(offset), relative); }
    s32 getSize() override { return File->getSize(); }

private:
    io::IReadFile* File;
};

} // namespace collada
} // namespace duz

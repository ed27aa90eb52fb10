// A file on disk opened for writing, truncated or appended to.
#pragma once

#include "core/string.h"
#include "io/IWriteFile.h"

#include <cstdio>

namespace duz
{
namespace io
{

class CWriteFile : public IWriteFile
{
public:
    CWriteFile(const c8* fileName, bool append);
    ~CWriteFile() override;

    s32 write(const void* buffer, u32 sizeToWrite) override;
    bool seek(s32 finalPos, bool relativeMovement = false) override;
    s32 getPos() const override;
    const c8* getFileName() const override;

    bool isOpen() const { return File != nullptr; }

private:
    void openFile(bool append);

    core::stringc Filename;
    FILE* File = nullptr;
    // The length the file had right after opening; kept, not offered.
    s32 FileSize = 0;
};

} // namespace io
} // namespace duz

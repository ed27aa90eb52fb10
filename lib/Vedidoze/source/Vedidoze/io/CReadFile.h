// A file on disk opened for reading.
#pragma once

#include "core/string.h"
#include "io/IReadFile.h"

#include <cstdio>

namespace duz
{
namespace io
{

class CReadFile : public IReadFile
{
public:
    explicit CReadFile(const c8* fileName);
    ~CReadFile() override;

    s32 read(void* buffer, u32 sizeToRead) override;
    bool seek(s32 finalPos, bool relativeMovement = false) override;
    s32 getSize() const override;
    s32 getPos() const override;
    const c8* getFileName() const override;

    // True while the stream is open; a file that could not be opened stays
    // closed for good.
    virtual bool isOpen() const;

private:
    void openFile();

    FILE* File = nullptr;
    // Measured once, at opening.
    s32 FileSize = 0;
    core::stringc Filename;
};

} // namespace io
} // namespace duz

// A read file over a block of memory that the caller supplies. The block is
// never copied; the file may own it and free it when it is destroyed.
#pragma once

#include "core/string.h"
#include "io/IReadFile.h"

namespace duz
{
namespace io
{

class CMemoryReadFile : public IReadFile
{
public:
    CMemoryReadFile();
    CMemoryReadFile(void* memory, s32 len, const c8* fileName, bool deleteMemoryWhenDropped);
    ~CMemoryReadFile() override;

    s32 read(void* buffer, u32 sizeToRead) override;
    bool seek(s32 finalPos, bool relativeMovement = false) override;
    s32 getSize() const override;
    s32 getPos() const override;
    const c8* getFileName() const override;
    void* getBuffer(s32* pos = nullptr) override;
    bool isAllInMemory() const override;

    // Points the file at another block, at position 0; ownership of blocks
    // stays as it was set at construction.
    void set(void* memory, s32 len, const c8* fileName);

    bool isValid() const;

private:
    void* Buffer = nullptr;
    s32 Len = 0;
    s32 Pos = 0;
    core::stringc Filename;
    bool deleteMemoryWhenDropped = false;
};

} // namespace io
} // namespace duz

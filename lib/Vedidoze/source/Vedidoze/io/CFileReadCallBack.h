// Byte source over a C library file, for the readers that are not reference
// counted.
#pragma once

#include "io/IDuzXMLReader.h"

#include <cstdio>

namespace duz
{
namespace io
{

class CFileReadCallBack : public IFileReadCallBack
{
public:
    // Opens the file by name (through the file system's single open, no
    // archive search) and closes it again when destroyed.
    explicit CFileReadCallBack(const c8* filename);

    // Reads the given file (which may be null) from its start; the file
    // stays open and stays the caller's.
    explicit CFileReadCallBack(FILE* file);

    ~CFileReadCallBack() override;

    s32 read(void* buffer, s32 sizeToRead) override;

    // -1 without a file, or for a file that cannot be measured.
    s32 getSize() override;

private:
    void getFileSize();

    FILE* File;
    s32 Size;
    bool Close;
};

} // namespace io
} // namespace duz

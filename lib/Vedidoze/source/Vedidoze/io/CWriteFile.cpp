/*
 * Writes bytes to a disk file through a C library stream. The file is opened once, during
 * construction; if that fails, File stays null and write, seek and getPos return 0 or false.
 * createWriteFile hands out only objects whose file did open.
 */
#include "io/CWriteFile.h"

#include "core/DuzAlloc.h"
#include "io/CFileSystem.h"

namespace duz
{
namespace io
{

CWriteFile::CWriteFile(const c8* fileName, bool append) : Filename(fileName)
{
    openFile(append);
}

CWriteFile::~CWriteFile()
{
    if (File)
        std::fclose(File);
}

void CWriteFile::openFile(bool append)
{
    if (Filename.size() == 0)
        return;

    File = CFileSystem::open(Filename.c_str(), append ? "ab" : "wb");
    if (!File)
        return;

    // In append mode the reported position starts at 0 while every write
    // still lands at the end of the file.
    std::fseek(File, 0, SEEK_END);
    // Taken while the position is at the end, so it equals the length; after the next seek it
    // would be 0.
    FileSize = getPos();
    std::fseek(File, 0, SEEK_SET);
}

s32 CWriteFile::write(const void* buffer, u32 sizeToWrite)
{
    if (!File)
        return 0;
    // With an item size of 1 the result counts bytes, so a partial write shows as a smaller
    // number.
    return static_cast<s32>(std::fwrite(buffer, 1, sizeToWrite, File));
}

bool CWriteFile::seek(s32 finalPos, bool relativeMovement)
{
    if (!File)
        return false;
    return std::fseek(File, finalPos, relativeMovement ? SEEK_CUR : SEEK_SET) == 0;
}

s32 CWriteFile::getPos() const
{
    if (!File)
        return 0;
    return static_cast<s32>(std::ftell(File));
}

const c8* CWriteFile::getFileName() const
{
    return Filename.c_str();
}

IWriteFile* createWriteFile(const c8* fileName, bool append)
{
    CWriteFile* file = DUZ_NEW CWriteFile(fileName, append);
    if (file && file->isOpen())
        return file;
    if (file)
        file->drop();
    return nullptr;
}

} // namespace io
} // namespace duz

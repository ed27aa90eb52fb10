#include "io/CReadFile.h"

#include "core/DuzAlloc.h"
#include "io/CFileSystem.h"

#include <climits>

namespace duz
{
namespace io
{

CReadFile::CReadFile(const c8* fileName) : Filename(fileName)
{
    openFile();
}

CReadFile::~CReadFile()
{
    if (File)
        std::fclose(File);
}

void CReadFile::openFile()
{
    if (Filename.size() == 0)
        return;

    File = CFileSystem::open(Filename.c_str(), "rb");
    if (!File)
        return;

    // Sizes and positions are 32-bit signed throughout the engine. A file
    // that does not fit (or a directory, whose end reads as a huge offset)
    // stays closed rather than reporting a wrapped, negative size.
    long end = -1;
    if (std::fseek(File, 0, SEEK_END) == 0)
        end = std::ftell(File);
    if (end < 0 || end > INT_MAX)
    {
        std::fclose(File);
        File = nullptr;
        return;
    }
    FileSize = getPos();
    std::fseek(File, 0, SEEK_SET);
}

bool CReadFile::isOpen() const
{
    return File != nullptr;
}

s32 CReadFile::read(void* buffer, u32 sizeToRead)
{
    if (!isOpen())
        return 0;
    return static_cast<s32>(std::fread(buffer, 1, sizeToRead, File));
}

bool CReadFile::seek(s32 finalPos, bool relativeMovement)
{
    if (!isOpen())
        return false;
    return std::fseek(File, finalPos, relativeMovement ? SEEK_CUR : SEEK_SET) == 0;
}

s32 CReadFile::getSize() const
{
    return FileSize;
}

s32 CReadFile::getPos() const
{
    if (!File)
        return 0;
    return static_cast<s32>(std::ftell(File));
}

const c8* CReadFile::getFileName() const
{
    return Filename.c_str();
}

IReadFile* createReadFile(const c8* fileName)
{
    CReadFile* file = DUZ_NEW CReadFile(fileName);
    if (file && file->isOpen())
        return file;
    if (file)
        file->drop();
    return nullptr;
}

} // namespace io
} // namespace duz

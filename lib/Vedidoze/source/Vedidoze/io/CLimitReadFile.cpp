/*
 * Presents a stretch of another read file as a file of its own, starting where the inner file
 * stood at construction. Seeking changes only the window's own position; read adds the start to
 * it, moves the inner file there and reads, leaving the inner file wherever that read ended. The
 * window holds a reference to the inner file until it is destroyed.
 */
#include "io/CLimitReadFile.h"

#include "core/DuzAlloc.h"

#include <climits>

namespace duz
{
namespace io
{

CLimitReadFile::CLimitReadFile(IReadFile* alreadyOpenedFile, s32 areaSize, const c8* name)
    : Filename(name), AreaSize(areaSize), File(alreadyOpenedFile)
{
    if (File)
    {
        File->grab();
        init();
    }
}

CLimitReadFile::~CLimitReadFile()
{
    if (File)
        File->drop();
}

void CLimitReadFile::init()
{
    if (!File)
        return;
    AreaStart = File->getPos();
    const s64 end = static_cast<s64>(AreaStart) + AreaSize;
    AreaEnd = end > INT_MAX ? INT_MAX : static_cast<s32>(end);
    Pos = 0;
}

s32 CLimitReadFile::read(void* buffer, u32 sizeToRead)
{
    if (!File || Pos >= AreaSize)
        return 0;

    // 64 bits keep a request above INT_MAX from turning negative. At position 90 of a 100-byte
    // window, a request for 20 bytes is cut to 10.
    s64 count = sizeToRead;
    if (count > static_cast<s64>(AreaSize) - Pos)
        count = static_cast<s64>(AreaSize) - Pos;

    const s64 at = static_cast<s64>(AreaStart) + Pos;
    if (at > INT_MAX || !File->seek(static_cast<s32>(at)))
        return 0;

    const s32 got = File->read(buffer, static_cast<u32>(count));
    if (got > 0)
        Pos += got;
    return got;
}

bool CLimitReadFile::seek(s32 finalPos, bool relativeMovement)
{
    // A failed seek leaves Pos alone. With 100 bytes and Pos at 90, a relative 20 ends at 100,
    // while an absolute 110 is refused.
    s64 target = relativeMovement ? static_cast<s64>(Pos) + finalPos : static_cast<s64>(finalPos);
    if (relativeMovement)
    {
        // A relative move stops at the end of the window.
        if (target > AreaSize)
            target = AreaSize;
    }
    else if (target > AreaSize)
    {
        return false;
    }
    // Bytes before the window belong to someone else.
    if (target < 0)
        return false;
    Pos = static_cast<s32>(target);
    return true;
}

s32 CLimitReadFile::getSize() const
{
    return AreaSize;
}

s32 CLimitReadFile::getPos() const
{
    return Pos;
}

const c8* CLimitReadFile::getFileName() const
{
    return Filename.c_str();
}

IReadFile* createLimitReadFile(const c8* fileName, IReadFile* alreadyOpenedFile, s32 areaSize)
{
    return DUZ_NEW CLimitReadFile(alreadyOpenedFile, areaSize, fileName);
}

} // namespace io
} // namespace duz

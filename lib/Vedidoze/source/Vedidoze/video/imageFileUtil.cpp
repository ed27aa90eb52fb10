/*
 * Gives image loaders and writers exact reads and writes, size limits and pixel buffers. A loader
 * can pass its header's sizes to checkImageSize, fill a buffer from allocPixels and hand that to
 * adoptPixels. Both size checks read the one cap in gMaxImageBytes, so a change to it takes effect
 * at the next check.
 */
#include "video/imageFileUtil.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "video/CColorConverter.h"
#include "video/CImage.h"

#include <cstdio>

namespace duz
{
namespace video
{
namespace imagefile
{

bool readExact(io::IReadFile* file, void* buffer, u64 count)
{
    if (count == 0)
        return true;
    // The file's read reports its result as a signed 32-bit number, so a larger count could not be
    // compared with it.
    if (count > 0x7FFFFFFFu)
        return false;
    return file->read(buffer, static_cast<u32>(count)) == static_cast<s32>(count);
}

s64 remaining(io::IReadFile* file)
{
    const s64 left = static_cast<s64>(file->getSize()) - static_cast<s64>(file->getPos());
    return left > 0 ? left : 0;
}

bool skip(io::IReadFile* file, s64 count)
{
    if (count < 0 || count > remaining(file))
        return false;
    if (count == 0)
        return true;
    return file->seek(static_cast<s32>(count), true);
}

namespace
{
u64 gMaxImageBytes = DefaultMaxImageBytes;
}

u64 maxImageBytes()
{
    return gMaxImageBytes;
}

void setMaxImageBytes(u64 bytes)
{
    gMaxImageBytes = bytes;
}

bool checkImageSize(s64 width, s64 height, u32 bytesPerPixel, const c8* format, io::IReadFile* file)
{
    // The sides are tested first, which bounds their product at 2^30, so multiplying by any 32-bit
    // bytesPerPixel still fits in 64 bits.
    if (width > 0 && height > 0 && width <= MaxImageSide && height <= MaxImageSide &&
        static_cast<u64>(width) * static_cast<u64>(height) * bytesPerPixel <= maxImageBytes())
        return true;
    char text[96];
    snprintf(text, sizeof(text), "%s: image size out of range", format);
    logFileError(text, file);
    return false;
}

u8* allocPixels(u64 count)
{
    if (count == 0 || count > maxImageBytes())
        return nullptr;
    return DUZ_NEW u8[static_cast<size_t>(count)];
}

IImage* adoptPixels(ECOLOR_FORMAT format, s32 width, s32 height, u8* pixels)
{
    if (!pixels)
        return nullptr;
    IImage* image = DUZ_NEW CImage(format, core::dimension2d<s32>(width, height), pixels, true, true);
    // No image exists to take over the pixels, so they are freed here; the caller gives up the
    // buffer whether or not this succeeds.
    if (!image)
        delete[] pixels;
    return image;
}

void logFileError(const c8* message, io::IReadFile* file)
{
    os::Printer::log(message, file ? file->getFileName() : "", ELL_ERROR);
}

bool writeExact(io::IWriteFile* file, const void* buffer, u32 count)
{
    if (count == 0)
        return true;
    return file->write(buffer, count) == static_cast<s32>(count);
}

void convertRowToBlueFirst(const void* src, int count, void* dst)
{
    CColorConverter::convert24BitTo24Bit(static_cast<const unsigned char*>(src), static_cast<unsigned char*>(dst),
                                         count, 1, 0, false, true);
}

} // namespace imagefile
} // namespace video
} // namespace duz

/*
 * Writes an image as a 24-bit bitmap: a 54-byte header, then one converted row at a time, so just
 * a single row is buffered. writeImage picks the row converter from the colour format and refuses
 * unknown formats and bad sizes before any byte is written. The image stays locked while its rows
 * are converted, and param has no effect.
 */
#include "video/CImageWriterBMP.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "video/CColorConverter.h"
#include "video/IImage.h"
#include "video/imageFileUtil.h"

#include <cstring>

namespace duz
{
namespace video
{

namespace
{
// 14 bytes of file header and 40 of information header.
const u32 BmpWriteHeaderSize = 54;
} // namespace

bool CImageWriterBMP::isAWriteableFileExtension(const c8* fileName) const
{
    return fileName && (std::strstr(fileName, ".bmp") || std::strstr(fileName, ".BMP"));
}

bool CImageWriterBMP::writeImage(io::IWriteFile* file, IImage* image, u32 param) const
{
    (void)param;
    if (!file || !image)
        return false;

    // Every format becomes 24-bit rows stored blue, green, red.
    void (*convertRow)(const void*, int, void*) = nullptr;
    switch (image->getColorFormat())
    {
    case ECF_A1R5G5B5:
        convertRow = CColorConverter::convert_A1R5G5B5toB8G8R8;
        break;
    case ECF_R5G6B5:
        convertRow = CColorConverter::convert_R5G6B5toB8G8R8;
        break;
    case ECF_R8G8B8:
        convertRow = imagefile::convertRowToBlueFirst;
        break;
    case ECF_A8R8G8B8:
        convertRow = CColorConverter::convert_A8R8G8B8toB8G8R8;
        break;
    default:
        return false;
    }

    const core::dimension2d<s32> size = image->getDimension();
    // Rows are padded to a multiple of four bytes: a width of 5 gives (15 + 3) & ~3 = 16.
    const u64 rowSize = (static_cast<u64>(size.Width > 0 ? size.Width : 0) * 3 + 3) & ~u64(3);
    const u64 dataSize = rowSize * static_cast<u64>(size.Height > 0 ? size.Height : 0);
    // The header stores the file size in 32 bits, so a larger total is refused.
    if (size.Width <= 0 || size.Height <= 0 || BmpWriteHeaderSize + dataSize > 0xFFFFFFFFu)
    {
        os::Printer::log("BMP writer: image size out of range", file->getFileName(), ELL_ERROR);
        return false;
    }

    // Zeroed first, since fields not set below, such as the compression type, must read 0.
    u8 header[BmpWriteHeaderSize] = {};
    header[0] = 'B';
    header[1] = 'M';
    imagefile::putLe32(header + 2, static_cast<u32>(BmpWriteHeaderSize + dataSize));
    imagefile::putLe32(header + 10, BmpWriteHeaderSize);
    imagefile::putLe32(header + 14, 40);
    imagefile::putLe32(header + 18, static_cast<u32>(size.Width));
    // A positive height declares the bottom row first, matching the loop below.
    imagefile::putLe32(header + 22, static_cast<u32>(size.Height));
    imagefile::putLe16(header + 26, 1);
    imagefile::putLe16(header + 28, 24);
    imagefile::putLe32(header + 34, static_cast<u32>(dataSize));
    if (!imagefile::writeExact(file, header, BmpWriteHeaderSize))
        return false;

    // The header is already out here, so a failed lock leaves a file with no pixels.
    const u8* pixels = static_cast<const u8*>(image->lock());
    if (!pixels)
        return false;
    u8* row = DUZ_NEW u8[static_cast<size_t>(rowSize)];
    // A failed allocation skips the loop but still reaches unlock.
    bool written = row != nullptr;
    const u32 pitch = image->getPitch();
    // Bottom-up: the image's last row goes first.
    for (s32 y = size.Height - 1; written && y >= 0; --y)
    {
        // Clears the padding bytes, which the converter is not asked to fill.
        std::memset(row, 0, static_cast<size_t>(rowSize));
        convertRow(pixels + static_cast<u64>(y) * pitch, size.Width, row);
        written = imagefile::writeExact(file, row, static_cast<u32>(rowSize));
    }
    delete[] row;
    image->unlock();
    return written;
}

IImageWriter* createImageWriterBMP()
{
    return DUZ_NEW CImageWriterBMP();
}

} // namespace video
} // namespace duz

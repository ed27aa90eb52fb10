/*
 * Writes an image as an uncompressed TGA file: an 18-byte header, the pixel rows and a 26-byte
 * footer. The colour format selects the bit depth, the number of alpha bits and a row converter;
 * writeImage then locks the image and converts and writes one row at a time through a single row
 * buffer.
 */
#include "video/CImageWriterTGA.h"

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
const u32 TgaWriteHeaderSize = 18;
const u32 TgaWriteFooterSize = 26;
} // namespace

bool CImageWriterTGA::isAWriteableFileExtension(const c8* fileName) const
{
    return fileName && (std::strstr(fileName, ".tga") || std::strstr(fileName, ".TGA"));
}

bool CImageWriterTGA::writeImage(io::IWriteFile* file, IImage* image, u32 param) const
{
    (void)param;
    if (!file || !image)
        return false;

    u32 depth = 0;
    u32 alphaBits = 0;
    void (*convertRow)(const void*, int, void*) = nullptr;
    switch (image->getColorFormat())
    {
    case ECF_A1R5G5B5:
        depth = 16;
        alphaBits = 1;
        convertRow = CColorConverter::convert_A1R5G5B5toA1R5G5B5;
        break;
    // A 16-bit TGA pixel holds five bits per colour, so the sixth green bit is given up in the
    // conversion.
    case ECF_R5G6B5:
        depth = 16;
        alphaBits = 1;
        convertRow = CColorConverter::convert_R5G6B5toA1R5G5B5;
        break;
    case ECF_R8G8B8:
        depth = 24;
        convertRow = imagefile::convertRowToBlueFirst;
        break;
    case ECF_A8R8G8B8:
        // The word's bytes in memory are blue, green, red, alpha: the file's order.
        depth = 32;
        alphaBits = 8;
        convertRow = CColorConverter::convert_A8R8G8B8toA8R8G8B8;
        break;
    default:
        return false;
    }

    const core::dimension2d<s32> size = image->getDimension();
    // The header stores width and height in 16 bits each, hence the limit of 65535.
    if (size.Width <= 0 || size.Height <= 0 || size.Width > 0xFFFF || size.Height > 0xFFFF)
    {
        os::Printer::log("TGA writer: image size out of range", file->getFileName(), ELL_ERROR);
        return false;
    }

    u8 header[TgaWriteHeaderSize] = {};
    header[2] = 2;
    imagefile::putLe16(header + 12, static_cast<u32>(size.Width));
    imagefile::putLe16(header + 14, static_cast<u32>(size.Height));
    header[16] = static_cast<u8>(depth);
    // Bit 0x20 marks the first row as the top one, and the low bits give the alpha depth: 0x28 for
    // A8R8G8B8.
    header[17] = static_cast<u8>(0x20 | alphaBits);
    if (!imagefile::writeExact(file, header, TgaWriteHeaderSize))
        return false;

    const u8* pixels = static_cast<const u8*>(image->lock());
    if (!pixels)
        return false;
    const u32 rowSize = static_cast<u32>(size.Width) * depth / 8;
    u8* row = DUZ_NEW u8[rowSize];
    // A failed allocation skips the loop instead of returning, so that the unlock below is still
    // reached.
    bool rowsWritten = row != nullptr;
    const u32 pitch = image->getPitch();
    for (s32 y = 0; rowsWritten && y < size.Height; ++y)
    {
        // Source rows are found by the image's pitch, which may exceed the packed rowSize written
        // to the file.
        convertRow(pixels + static_cast<u64>(y) * pitch, size.Width, row);
        rowsWritten = imagefile::writeExact(file, row, rowSize);
    }
    delete[] row;
    image->unlock();

    u8 footer[TgaWriteFooterSize] = {};
    // The 17 characters and their terminating zero fill bytes 8 to 25. The eight zero bytes before
    // them say that there is no extension or developer area.
    std::memcpy(footer + 8, "TRUEVISION-XFILE.", 18);
    const bool footerWritten = imagefile::writeExact(file, footer, TgaWriteFooterSize);
    return rowsWritten && footerWritten;
}

IImageWriter* createImageWriterTGA()
{
    return DUZ_NEW CImageWriterTGA();
}

} // namespace video
} // namespace duz

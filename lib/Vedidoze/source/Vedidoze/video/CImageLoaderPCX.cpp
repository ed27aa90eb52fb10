/*
 * Turns a run-length packed image into an engine image, A1R5G5B5 for 8 bits per pixel and R8G8B8
 * for 24. Loading settles the header fields and all sizes first, and only then allocates. The
 * palette, when there is one, is fetched from the end of the file before the pixel data is read.
 * The whole picture is unpacked into one buffer, row padding included, and a colour converter then
 * writes the rows out without the padding.
 */
#include "video/CImageLoaderPCX.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "video/CColorConverter.h"
#include "video/CImage.h"
#include "video/imageFileUtil.h"

#include <cstring>

namespace duz
{
namespace video
{

namespace
{

const u32 HeaderSize = 128;
// 256 entries of three bytes: red, green, blue.
const u32 PaletteSize = 768;

// Unpacks run-length data until out holds outSize bytes; a run is cut at the
// end of the buffer. False when the packed data ends first.
bool unpackRunLength(const u8* in, u64 inSize, u8* out, u64 outSize)
{
    // The input is one stream for the whole picture, so a run may cross from one row into the
    // next. Bytes C3 41 give 41 41 41; a plain value of C0 or more has to be packed as a run of
    // one, such as C1 FF. A count of zero (C0) uses up its two bytes and writes nothing.
    u64 ip = 0;
    u64 op = 0;
    while (op < outSize)
    {
        if (ip >= inSize)
            return false;
        const u8 b = in[ip++];
        if (b < 0xC0)
        {
            out[op++] = b;
            continue;
        }
        if (ip >= inSize)
            return false;
        u64 count = b & 0x3F;
        if (count > outSize - op)
            count = outSize - op;
        std::memset(out + op, in[ip++], static_cast<size_t>(count));
        op += count;
    }
    return true;
}

} // namespace

bool CImageLoaderPCX::isALoadableFileExtension(const c8* fileName) const
{
    return fileName && (std::strstr(fileName, ".PCX") || std::strstr(fileName, ".pcx"));
}

// The check moves the file on by one byte, while loadImage expects the header at the current
// position, so the file must be rewound in between.
bool CImageLoaderPCX::isALoadableFileFormat(io::IReadFile* file) const
{
    if (!file)
        return false;
    u8 manufacturer = 0;
    return imagefile::readExact(file, &manufacturer, 1) && manufacturer == 10;
}

IImage* CImageLoaderPCX::loadImage(io::IReadFile* file) const
{
    if (!file)
        return nullptr;

    u8 header[HeaderSize];
    if (!imagefile::readExact(file, header, HeaderSize))
    {
        imagefile::logFileError("PCX header is truncated", file);
        return nullptr;
    }
    // Byte 2 is the encoding, 1 meaning run-length. A mismatch here returns null without a log
    // entry.
    if (header[0] != 10 || header[2] != 1)
        return nullptr;
    const u32 bitsPerPixel = header[3];
    if (bitsPerPixel != 8 && bitsPerPixel != 24)
    {
        os::Printer::log("Unsupported bits per pixel in PCX file.", file->getFileName(), ELL_WARNING);
        return nullptr;
    }
    // The header stores inclusive corners: 0 to 319 is 320 pixels. Signed 64-bit arithmetic makes
    // swapped corners come out zero or negative instead of wrapping to a huge size.
    const s64 width = static_cast<s64>(imagefile::le16(header + 8)) - imagefile::le16(header + 4) + 1;
    const s64 height = static_cast<s64>(imagefile::le16(header + 10)) - imagefile::le16(header + 6) + 1;
    const u32 planes = header[65];
    const u32 bytesPerLine = imagefile::le16(header + 66);
    const u32 bytesPerPixel = bitsPerPixel / 8;

    if (!imagefile::checkImageSize(width, height, bytesPerPixel, "PCX", file))
        return nullptr;

    // A decoded scan line holds bytes per line for each plane; the pixels of
    // a row must fit in it, or the conversion would walk past the buffer.
    const u64 stride = static_cast<u64>(bytesPerLine) * planes;
    const u64 rowPixelsBytes = static_cast<u64>(width) * bytesPerPixel;
    if (stride < rowPixelsBytes)
    {
        imagefile::logFileError("PCX bytes per line are too few for the image width", file);
        return nullptr;
    }
    // The stride comes from header fields of its own and can far exceed the pixels of a row, so
    // the unpacked size needs its own limit besides the image size check.
    const u64 dataSize = stride * static_cast<u64>(height);
    if (dataSize > imagefile::maxImageBytes())
    {
        imagefile::logFileError("PCX: image size out of range", file);
        return nullptr;
    }

    int palette[256];
    if (bitsPerPixel == 8)
    {
        // The palette is the last 768 bytes of the file.
        const s32 here = file->getPos();
        u8 rgb[PaletteSize];
        // The size test keeps the palette from overlapping the header. The last seek goes back to
        // the pixel data, which the reads below take from the current position.
        if (file->getSize() < static_cast<s32>(HeaderSize + PaletteSize) ||
            !file->seek(file->getSize() - static_cast<s32>(PaletteSize)) ||
            !imagefile::readExact(file, rgb, PaletteSize) || !file->seek(here))
        {
            imagefile::logFileError("PCX palette is missing", file);
            return nullptr;
        }
        for (u32 i = 0; i < 256; ++i)
            palette[i] = static_cast<int>((u32(rgb[i * 3]) << 16) | (u32(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2]);
    }

    // A run of two bytes gives at most 63 bytes.
    u64 packedSize = static_cast<u64>(imagefile::remaining(file));
    // Refuses a hopeless file before the buffers are allocated. For 307200 unpacked bytes at least
    // 9753 packed ones are needed; the added 1 makes up for the division rounding down.
    if (packedSize * 63 / 2 + 1 < dataSize)
    {
        imagefile::logFileError("PCX pixel data is truncated", file);
        return nullptr;
    }
    if (packedSize > imagefile::maxImageBytes())
        packedSize = imagefile::maxImageBytes();
    imagefile::ScopedBytes packed(imagefile::allocPixels(packedSize));
    imagefile::ScopedBytes data(imagefile::allocPixels(dataSize));
    if (!data.get() || (packedSize > 0 && !packed.get()))
    {
        imagefile::logFileError("PCX: out of memory", file);
        return nullptr;
    }
    if (!imagefile::readExact(file, packed.get(), packedSize) ||
        !unpackRunLength(packed.get(), packedSize, data.get(), dataSize))
    {
        imagefile::logFileError("PCX pixel data is truncated", file);
        return nullptr;
    }

    const s32 w = static_cast<s32>(width);
    const s32 h = static_cast<s32>(height);
    // Unused bytes at the end of each unpacked row, which the converters skip: a width of 5 at 8
    // bits with a stride of 6 gives 1.
    const int pad = static_cast<int>(stride - rowPixelsBytes);
    if (bitsPerPixel == 8)
    {
        u8* out = imagefile::allocPixels(static_cast<u64>(width) * static_cast<u64>(height) * 2);
        if (!out)
            return nullptr;
        CColorConverter::convert8BitTo16Bit(data.get(), reinterpret_cast<short*>(out), w, h, palette, pad, false);
        return imagefile::adoptPixels(ECF_A1R5G5B5, w, h, out);
    }
    u8* out = imagefile::allocPixels(static_cast<u64>(width) * static_cast<u64>(height) * 3);
    if (!out)
        return nullptr;
    CColorConverter::convert24BitTo24Bit(data.get(), out, w, h, pad, false, false);
    return imagefile::adoptPixels(ECF_R8G8B8, w, h, out);
}

IImageLoader* createImageLoaderPCX()
{
    return DUZ_NEW CImageLoaderPCX();
}

} // namespace video
} // namespace duz

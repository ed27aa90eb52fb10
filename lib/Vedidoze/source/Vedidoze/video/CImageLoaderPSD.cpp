#include "video/CImageLoaderPSD.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "video/CImage.h"
#include "video/imageFileUtil.h"

#include <cstring>

namespace duz
{
namespace video
{

namespace
{

const u32 PsdHeaderSize = 26;

// Where channel c of the file goes in the A8R8G8B8 word, or -1 when it is
// decoded and dropped. The fourth channel is alpha only in a file of exactly
// four channels; a fifth channel is alpha always.
int channelShift(u32 channel, u32 channels)
{
    switch (channel)
    {
    case 0:
        return 16;
    case 1:
        return 8;
    case 2:
        return 0;
    case 3:
        return channels == 4 ? 24 : -1;
    case 4:
        return 24;
    default:
        return -1;
    }
}

// Puts a plane of width × height bytes into the bits of every pixel that the
// shift names, clearing them first.
void placePlane(u32* pixels, const u8* plane, u64 count, int shift)
{
    const u32 keep = ~(0xFFu << shift);
    for (u64 i = 0; i < count; ++i)
        pixels[i] = (pixels[i] & keep) | (static_cast<u32>(plane[i]) << shift);
}

// Sets count pixels to opaque black: one pixel, then the filled part copied
// onto what follows it, doubling each time. A few block copies instead of a
// store per pixel, which matters for the largest images a header may claim.
void fillOpaqueBlack(u32* pixels, u64 count)
{
    if (count == 0)
        return;
    pixels[0] = 0xFF000000u;
    u64 filled = 1;
    while (filled < count)
    {
        const u64 n = filled < count - filled ? filled : count - filled;
        std::memcpy(pixels + filled, pixels, static_cast<size_t>(n) * sizeof(u32));
        filled += n;
    }
}

// Unpacks one row of PackBits data from exactly its counted bytes into width
// bytes; never writes past the row nor reads past the packed bytes.
void unpackRow(const u8* in, u32 inSize, u8* out, u32 width)
{
    u32 ip = 0;
    u32 op = 0;
    while (ip < inSize && op < width)
    {
        const s8 control = static_cast<s8>(in[ip++]);
        if (control >= 0)
        {
            u32 n = static_cast<u32>(control) + 1;
            if (n > inSize - ip)
                n = inSize - ip;
            if (n > width - op)
                n = width - op;
            std::memcpy(out + op, in + ip, n);
            ip += static_cast<u32>(control) + 1;
            op += n;
        }
        else if (control != -128)
        {
            if (ip >= inSize)
                break;
            u32 n = static_cast<u32>(1 - control);
            if (n > width - op)
                n = width - op;
            std::memset(out + op, in[ip++], n);
            op += n;
        }
    }
}

} // namespace

bool CImageLoaderPSD::isALoadableFileExtension(const c8* fileName) const
{
    return fileName && (std::strstr(fileName, ".psd") || std::strstr(fileName, ".PSD"));
}

bool CImageLoaderPSD::isALoadableFileFormat(io::IReadFile* file) const
{
    if (!file)
        return false;
    u8 signature[4];
    return imagefile::readExact(file, signature, 4) && std::memcmp(signature, "8BPS", 4) == 0;
}

IImage* CImageLoaderPSD::loadImage(io::IReadFile* file) const
{
    if (!file)
        return nullptr;

    u8 header[PsdHeaderSize];
    if (!imagefile::readExact(file, header, PsdHeaderSize))
    {
        imagefile::logFileError("PSD header is truncated", file);
        return nullptr;
    }
    if (std::memcmp(header, "8BPS", 4) != 0)
        return nullptr;
    if (imagefile::be16(header + 4) != 1)
    {
        imagefile::logFileError("Unsupported PSD file version", file);
        return nullptr;
    }
    const u32 channels = imagefile::be16(header + 12);
    const s64 height = imagefile::be32(header + 14);
    const s64 width = imagefile::be32(header + 18);
    const u32 depth = imagefile::be16(header + 22);
    const u32 mode = imagefile::be16(header + 24);
    if (mode != 3 || depth != 8)
    {
        imagefile::logFileError("Unsupported PSD color mode or depth.\n", file);
        return nullptr;
    }

    // Colour-mode data, image resources, layer and mask information: each a
    // 4-byte length and that many bytes, all skipped.
    const c8* const seekErrors[3] = {"Error seeking file pos to image resources.\n",
                                     "Error seeking file pos to layer and mask.\n",
                                     "Error seeking file pos to image data section.\n"};
    for (const c8* seekError : seekErrors)
    {
        u8 length[4];
        if (!imagefile::readExact(file, length, 4) || !imagefile::skip(file, imagefile::be32(length)))
        {
            imagefile::logFileError(seekError, file);
            return nullptr;
        }
    }

    u8 compressionField[2];
    if (!imagefile::readExact(file, compressionField, 2))
    {
        imagefile::logFileError("PSD image data is truncated", file);
        return nullptr;
    }
    const u32 compression = imagefile::be16(compressionField);
    if (compression != 0 && compression != 1)
    {
        imagefile::logFileError("Unsupported psd compression mode.\n", file);
        return nullptr;
    }

    if (!imagefile::checkImageSize(width, height, 4, "PSD", file))
        return nullptr;
    const u64 count = static_cast<u64>(width) * static_cast<u64>(height);

    // Run-length data: the row byte counts of every channel's rows, then the
    // packed rows. Both are read (and checked against what the file holds)
    // before the image is allocated, so a header claiming a large image over
    // a few bytes costs nothing.
    imagefile::ScopedBytes countBytes;
    imagefile::ScopedBytes packed;
    if (compression == 1)
    {
        const u64 rows = static_cast<u64>(height) * channels;
        if (rows * 2 > static_cast<u64>(imagefile::remaining(file)))
        {
            imagefile::logFileError("Error reading rle rows\n", file);
            return nullptr;
        }
        countBytes.reset(imagefile::allocPixels(rows * 2));
        if (rows > 0 && (!countBytes.get() || !imagefile::readExact(file, countBytes.get(), rows * 2)))
        {
            imagefile::logFileError("Error reading rle rows\n", file);
            return nullptr;
        }
        u64 packedSize = 0;
        for (u64 r = 0; r < rows; ++r)
            packedSize += imagefile::be16(countBytes.get() + r * 2);
        if (packedSize > static_cast<u64>(imagefile::remaining(file)))
        {
            imagefile::logFileError("Error reading rle rows\n", file);
            return nullptr;
        }
        packed.reset(imagefile::allocPixels(packedSize));
        if (packedSize > 0 && (!packed.get() || !imagefile::readExact(file, packed.get(), packedSize)))
        {
            imagefile::logFileError("Error reading rle rows\n", file);
            return nullptr;
        }
    }

    imagefile::ScopedBytes pixelBytes(imagefile::allocPixels(count * 4));
    imagefile::ScopedBytes plane(imagefile::allocPixels(count));
    if (!pixelBytes.get() || !plane.get())
    {
        imagefile::logFileError("PSD: out of memory", file);
        return nullptr;
    }
    u32* pixels = reinterpret_cast<u32*>(pixelBytes.get());
    // Channels the file does not give stay black and opaque.
    fillOpaqueBlack(pixels, count);

    if (compression == 0)
    {
        // Raw planes follow one another; red, green and blue are read.
        const u32 planes = channels < 3 ? channels : 3;
        for (u32 c = 0; c < planes; ++c)
        {
            if (!imagefile::readExact(file, plane.get(), count))
            {
                imagefile::logFileError("Error reading color channel\n", file);
                break;
            }
            placePlane(pixels, plane.get(), count, channelShift(c, channels));
        }
    }
    else
    {
        // Channels past the fifth land nowhere, so they are not unpacked.
        const u32 used = channels < 5 ? channels : 5;
        u64 offset = 0;
        for (u32 c = 0; c < used; ++c)
        {
            std::memset(plane.get(), 0, static_cast<size_t>(count));
            for (s64 y = 0; y < height; ++y)
            {
                const u32 rowSize = imagefile::be16(countBytes.get() + (c * static_cast<u64>(height) + y) * 2);
                unpackRow(packed.get() + offset, rowSize, plane.get() + y * width, static_cast<u32>(width));
                offset += rowSize;
            }
            const int shift = channelShift(c, channels);
            if (shift >= 0)
                placePlane(pixels, plane.get(), count, shift);
        }
    }

    return imagefile::adoptPixels(ECF_A8R8G8B8, static_cast<s32>(width), static_cast<s32>(height),
                                  pixelBytes.release());
}

IImageLoader* createImageLoaderPSD()
{
    return DUZ_NEW CImageLoaderPSD();
}

} // namespace video
} // namespace duz

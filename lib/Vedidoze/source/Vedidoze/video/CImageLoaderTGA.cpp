/*
 * Decodes true-colour TGA data, raw (type 2) or run-length (type 10), into A1R5G5B5, R8G8B8 or
 * A8R8G8B8 according to depth. loadImage reads the header at the current position, skips the image
 * ID and colour map, and compares the remaining length with the smallest possible encoding before
 * allocating. The pixels first land in file order in a scoped buffer, through unpackRunLength when
 * packed. A CColorConverter call then copies them to a second buffer, turning the rows over when
 * needed, and that one goes to imagefile::adoptPixels.
 */
#include "video/CImageLoaderTGA.h"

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

const u32 TgaHeaderSize = 18;
const u32 TgaFooterSize = 26;
// The footer's signature, compared with its terminating zero.
const c8 FooterSignature[18] = "TRUEVISION-XFILE.";

// Unpacks run-length packets of bpp-byte pixels until out holds outSize bytes.
// A packet reaching past the end of the image is cut there. False when the
// packed data ends first.
bool unpackRunLength(const u8* in, u64 inSize, u8* out, u64 outSize, u32 bpp)
{
    u64 ip = 0;
    u64 op = 0;
    while (op < outSize)
    {
        if (ip >= inSize)
            return false;
        const u8 packet = in[ip++];
        // The low seven bits hold the pixel count less one, the top bit tells a run from raw
        // pixels: 0x02 is three raw pixels, 0x82 one pixel repeated three times.
        const u64 count = (packet & 0x7F) + 1u;
        u64 bytes = count * bpp;
        // outSize and op are multiples of bpp, so a cut packet still ends on a whole pixel and the
        // run loop below cannot write past out.
        if (bytes > outSize - op)
            bytes = outSize - op;
        if (packet < 128)
        {
            if (inSize - ip < bytes)
                return false;
            std::memcpy(out + op, in + ip, static_cast<size_t>(bytes));
            // This can carry ip past inSize just when the packet was cut. In that case op reaches
            // outSize and the loop ends before inSize - ip is computed again.
            ip += count * bpp;
        }
        else
        {
            if (inSize - ip < bpp)
                return false;
            for (u64 done = 0; done < bytes; done += bpp)
                std::memcpy(out + op + done, in + ip, bpp);
            ip += bpp;
        }
        op += bytes;
    }
    return true;
}

} // namespace

bool CImageLoaderTGA::isALoadableFileExtension(const c8* fileName) const
{
    return fileName && (std::strstr(fileName, ".tga") || std::strstr(fileName, ".TGA"));
}

bool CImageLoaderTGA::isALoadableFileFormat(io::IReadFile* file) const
{
    if (!file || file->getSize() < static_cast<s32>(TgaFooterSize))
        return false;
    // The position is left at the end of the file after the footer is read, so a caller must seek
    // back to the start before loadImage.
    if (!file->seek(file->getSize() - static_cast<s32>(TgaFooterSize)))
        return false;
    u8 footer[TgaFooterSize];
    if (!imagefile::readExact(file, footer, TgaFooterSize))
        return false;
    // The signature fills the last 18 of the 26 footer bytes, hence offset 8.
    return std::memcmp(footer + 8, FooterSignature, sizeof(FooterSignature)) == 0;
}

IImage* CImageLoaderTGA::loadImage(io::IReadFile* file) const
{
    if (!file)
        return nullptr;

    u8 header[TgaHeaderSize];
    if (!imagefile::readExact(file, header, TgaHeaderSize))
    {
        imagefile::logFileError("TGA header is truncated", file);
        return nullptr;
    }
    const u32 idLength = header[0];
    const u32 colourMapType = header[1];
    const u32 imageType = header[2];
    const u32 colourMapLength = imagefile::le16(header + 5);
    const u32 colourMapEntryBits = header[7];
    // Sixteen-bit fields fit s32 without a sign problem, but their product with bpp can exceed 32
    // bits, which is why dataSize is u64.
    const s32 width = imagefile::le16(header + 12);
    const s32 height = imagefile::le16(header + 14);
    const u32 depth = header[16];
    const u32 descriptor = header[17];

    // ID and colour map lie between header and pixels in this order. Both are passed over even
    // though the map is not used, or the pixels would be read from the wrong place.
    if (!imagefile::skip(file, idLength))
    {
        imagefile::logFileError("TGA image ID is truncated", file);
        return nullptr;
    }
    if (colourMapType != 0)
    {
        // Entries of 15 bits take two bytes, as the format stores them.
        const s64 mapBytes = static_cast<s64>((colourMapEntryBits + 7) / 8) * colourMapLength;
        // A map of 256 entries of 15 bits takes 2 * 256 = 512 bytes.
        if (!imagefile::skip(file, mapBytes))
        {
            imagefile::logFileError("TGA colour map is truncated", file);
            return nullptr;
        }
    }

    if (imageType != 2 && imageType != 10)
    {
        imagefile::logFileError("Unsupported TGA file type", file);
        return nullptr;
    }
    if (depth != 16 && depth != 24 && depth != 32)
    {
        imagefile::logFileError("Unsupported TGA format", file);
        return nullptr;
    }
    const u32 bpp = depth / 8;
    if (!imagefile::checkImageSize(width, height, bpp, "TGA", file))
        return nullptr;
    const u64 dataSize = static_cast<u64>(width) * static_cast<u64>(height) * bpp;

    // The file must hold at least the smallest encoding of that many pixels:
    // all of them raw, or one run packet for every 128.
    const u64 pixelCount = dataSize / bpp;
    // For 300 run-length pixels of 24 bits this is (300 + 127) / 128 = 3 packets of 4 bytes, 12 in
    // all.
    const u64 leastData = imageType == 2 ? dataSize : (pixelCount + 127) / 128 * (1 + bpp);
    // Done before allocating, so a short file with a large size in its header is refused without
    // reserving dataSize bytes.
    if (static_cast<u64>(imagefile::remaining(file)) < leastData)
    {
        imagefile::logFileError(imageType == 2 ? "TGA pixel data is truncated" : "TGA run-length data is truncated",
                                file);
        return nullptr;
    }

    imagefile::ScopedBytes data(imagefile::allocPixels(dataSize));
    if (!data.get())
    {
        imagefile::logFileError("TGA: out of memory", file);
        return nullptr;
    }
    if (imageType == 2)
    {
        if (!imagefile::readExact(file, data.get(), dataSize))
        {
            imagefile::logFileError("TGA pixel data is truncated", file);
            return nullptr;
        }
    }
    else
    {
        // A packet holds at least one pixel for each 1 + bpp bytes, so more
        // packed bytes than that can never be needed.
        u64 packedSize = static_cast<u64>(imagefile::remaining(file));
        // The worst case is a packet byte for each pixel: 100 pixels of 24 bits need at most 300 +
        // 100 bytes. Whatever follows the pixels, such as a footer, may be read in below this cap;
        // unpacking stops once the image is full.
        const u64 mostNeeded = dataSize + dataSize / bpp;
        if (packedSize > mostNeeded)
            packedSize = mostNeeded;
        imagefile::ScopedBytes packed(imagefile::allocPixels(packedSize));
        if (!packed.get() || !imagefile::readExact(file, packed.get(), packedSize) ||
            !unpackRunLength(packed.get(), packedSize, data.get(), dataSize, bpp))
        {
            imagefile::logFileError("TGA run-length data is truncated", file);
            return nullptr;
        }
    }

    // Descriptor bit 0x20 marks the top row as stored first; when it is clear the rows run bottom
    // up and have to be reversed.
    const bool flip = (descriptor & 0x20) == 0;
    ECOLOR_FORMAT format = depth == 16 ? ECF_A1R5G5B5 : (depth == 24 ? ECF_R8G8B8 : ECF_A8R8G8B8);
    // A plain pointer: no path returns between the null test and adoptPixels, and a new early
    // return there would have to delete it.
    u8* pixels = imagefile::allocPixels(dataSize);
    if (!pixels)
    {
        imagefile::logFileError("TGA: out of memory", file);
        return nullptr;
    }
    switch (depth)
    {
    case 16:
        CColorConverter::convert16BitTo16Bit(reinterpret_cast<const short*>(data.get()),
                                             reinterpret_cast<short*>(pixels), width, height, 0, flip);
        break;
    case 24:
        // The file stores blue first.
        CColorConverter::convert24BitTo24Bit(data.get(), pixels, width, height, 0, flip, true);
        break;
    default:
        // Blue, green, red, alpha in the file is already the A8R8G8B8 word.
        CColorConverter::convert32BitTo32Bit(reinterpret_cast<const int*>(data.get()),
                                             reinterpret_cast<int*>(pixels), width, height, 0, flip);
        break;
    }
    return imagefile::adoptPixels(format, width, height, pixels);
}

IImageLoader* createImageLoaderTGA()
{
    return DUZ_NEW CImageLoaderTGA();
}

} // namespace video
} // namespace duz

/*
 * Reads BMP files of 1 to 32 bits per pixel, plain or run-length coded, into a new image.
 * loadImage checks the header, reads the palette and the pixel bytes, unpacks coded data into rows
 * with the same padding as plain ones, and lets CColorConverter write the final pixels. Depths up
 * to 16 bits become A1R5G5B5, 24 bits R8G8B8 and 32 bits A8R8G8B8. Sizes from the header are
 * compared with the file's real length before they are used for reading.
 */
#include "video/CImageLoaderBMP.h"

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

// This is the 14-byte file header plus the 40-byte info header that follows it.
const u32 BmpHeaderSize = 54;

// Reads the next byte of run-length data into b; false at the end.
struct ByteSource
{
    const u8* data;
    u64 size;
    u64 pos;
    bool next(u8& b)
    {
        // Skipping a padding byte can move pos beyond size, so the test is >= and not ==.
        if (pos >= size)
            return false;
        b = data[pos++];
        return true;
    }
};

} // namespace

void CImageLoaderBMP::decompress8BitRLE(const u8* in, u64 inSize, u8* out, u64 rowBytes, u64 height)
{
    const u64 outSize = rowBytes * height;
    // Escapes can jump over pixels and the data can end early; whatever is not written keeps the
    // index 0. The caller provides rowBytes * height bytes, where rowBytes includes the row
    // padding.
    std::memset(out, 0, static_cast<size_t>(outSize));
    ByteSource src{in, inSize, 0};
    u64 p = 0;
    u64 lineStart = 0;
    u8 n, v;
    // Codes come in pairs of bytes. A jump may carry p past the end of the buffer, and this test
    // then ends the loop before anything is written.
    while (p < outSize && src.next(n) && src.next(v))
    {
        if (n > 0)
        {
            // A run is limited by the end of the buffer, not by the end of the row, so an overlong
            // one goes on into the next row.
            for (u32 i = 0; i < n && p < outSize; ++i)
                out[p++] = v;
            continue;
        }
        if (v == 0)
        {
            // The next row is counted from the start of the current one, not from p, so a row may
            // end early: with rows of 8 bytes and p at 3, p moves to 8.
            lineStart += rowBytes;
            p = lineStart;
        }
        else if (v == 1)
        {
            break;
        }
        else if (v == 2)
        {
            u8 dx, dy;
            if (!src.next(dx) || !src.next(dy))
                break;
            // The two bytes move the position right and along by whole rows. With rows of 8 bytes,
            // dx = 2 and dy = 1 add 10 to p, while lineStart moves by 8 and stays at the start of
            // a row.
            p += dx + static_cast<u64>(dy) * rowBytes;
            lineStart += static_cast<u64>(dy) * rowBytes;
        }
        else
        {
            // Values from 3 up announce that many literal bytes, one for each pixel.
            for (u32 i = 0; i < v && p < outSize; ++i)
            {
                u8 b;
                if (!src.next(b))
                    return;
                out[p++] = b;
            }
            // Absolute data takes an even number of bytes.
            if (v & 1)
                src.pos++;
        }
    }
}

void CImageLoaderBMP::decompress4BitRLE(const u8* in, u64 inSize, u8* out, u64 rowBytes, u64 height)
{
    const u64 outSize = rowBytes * height;
    std::memset(out, 0, static_cast<size_t>(outSize));
    ByteSource src{in, inSize, 0};
    u64 p = 0;
    bool high = true;
    u64 lineStart = 0;
    // Writes one 4-bit pixel, the high half of a byte first, and keeps the other half. p advances
    // only after the low half. The lambda has no bounds test, so callers check p < outSize before
    // each call.
    auto put = [&](u8 nibble) {
        if (high)
        {
            out[p] = static_cast<u8>((out[p] & 0x0F) | (nibble << 4));
            high = false;
        }
        else
        {
            out[p] = static_cast<u8>((out[p] & 0xF0) | nibble);
            ++p;
            high = true;
        }
    };
    u8 n, v;
    while (p < outSize && src.next(n) && src.next(v))
    {
        if (n > 0)
        {
            // n counts pixels, not bytes, and the two halves of v take turns: n = 3 with v = 0x5A
            // writes 5, A, 5.
            for (u32 i = 0; i < n && p < outSize; ++i)
                put(static_cast<u8>((i & 1) ? (v & 0x0F) : (v >> 4)));
            continue;
        }
        if (v == 0)
        {
            lineStart += rowBytes;
            p = lineStart;
            // A row starts on a whole byte, even when the one before stopped in the middle of one.
            high = true;
        }
        else if (v == 1)
        {
            break;
        }
        else if (v == 2)
        {
            u8 dx, dy;
            if (!src.next(dx) || !src.next(dy))
                break;
            p += dx / 2 + static_cast<u64>(dy) * rowBytes;
            lineStart += static_cast<u64>(dy) * rowBytes;
            high = (dx & 1) == 0;
        }
        else
        {
            u8 b = 0;
            for (u32 i = 0; i < v && p < outSize; ++i)
            {
                // One byte serves two pixels, so a new one is fetched only for even i.
                if ((i & 1) == 0 && !src.next(b))
                    return;
                put(static_cast<u8>((i & 1) ? (b & 0x0F) : (b >> 4)));
            }
            // Absolute data takes an even number of bytes.
            const u32 bytes = (v + 1u) / 2;
            // Five pixels take 3 bytes, so one padding byte is skipped; four pixels take 2 and
            // none is skipped.
            if (bytes & 1)
                src.pos++;
        }
    }
}

bool CImageLoaderBMP::isALoadableFileExtension(const c8* fileName) const
{
    // The text is looked for anywhere in the name, in all lower or all upper case.
    return fileName && (std::strstr(fileName, ".bmp") || std::strstr(fileName, ".BMP"));
}

bool CImageLoaderBMP::isALoadableFileFormat(io::IReadFile* file) const
{
    if (!file)
        return false;
    u8 id[2];
    // The bytes 'B' and 'M' read as a little-endian word give 0x4D42. Reading them moves the file
    // position, and loadImage expects to begin at the start of the file.
    return imagefile::readExact(file, id, 2) && imagefile::le16(id) == 0x4D42;
}

IImage* CImageLoaderBMP::loadImage(io::IReadFile* file) const
{
    if (!file)
        return nullptr;

    u8 header[BmpHeaderSize];
    if (!imagefile::readExact(file, header, BmpHeaderSize))
    {
        imagefile::logFileError("BMP header is truncated", file);
        return nullptr;
    }
    if (imagefile::le16(header) != 0x4D42)
        return nullptr;
    // Fields are picked from the raw bytes by offset, so neither structure packing nor the byte
    // order of the machine matters. Here 0 means plain rows, 1 run-length coding with 8 bits and 2
    // with 4 bits.
    const u32 compression = imagefile::le32(header + 30);
    if (compression > 2)
    {
        os::Printer::log("Compression mode not supported.", ELL_ERROR);
        return nullptr;
    }
    const u64 dataOffset = imagefile::le32(header + 10);
    const u64 headerSize = imagefile::le32(header + 14);
    // The cast to s32 keeps the sign, and the wider type lets even the lowest 32-bit height be
    // negated below without overflow.
    const s64 width = static_cast<s32>(imagefile::le32(header + 18));
    s64 height = static_cast<s32>(imagefile::le32(header + 22));
    const u32 bpp = imagefile::le16(header + 28);
    u64 dataSize = imagefile::le32(header + 34);

    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return nullptr;
    if ((compression == 1 && bpp != 8) || (compression == 2 && bpp != 4))
    {
        imagefile::logFileError("BMP run-length compression does not match the bits per pixel", file);
        return nullptr;
    }
    // A negative height marks rows stored top first.
    const bool flip = height > 0;
    if (height < 0)
        height = -height;
    if (!imagefile::checkImageSize(width, height, 4, "BMP", file))
        return nullptr;

    const u64 fileSize = static_cast<u64>(file->getSize());
    // This test must come before the subtractions below, which are unsigned and would wrap for an
    // offset past the end.
    if (dataOffset > fileSize)
    {
        imagefile::logFileError("BMP pixel data offset lies past the end of the file", file);
        return nullptr;
    }
    // The size is rounded up to a multiple of 4, so 5 becomes 8. A stated size of 0 means that
    // everything from the offset to the end of the file is taken.
    dataSize = (dataSize + 3) & ~u64(3);
    if (dataSize == 0)
        dataSize = fileSize - dataOffset;
    // The header may say more than the file holds; only what is there is read.
    if (dataSize > fileSize - dataOffset)
        dataSize = fileSize - dataOffset;

    // The palette lies between the end of the info header (which may be
    // longer than 40 bytes) and the pixel data.
    u64 paletteStart = 14 + headerSize;
    if (paletteStart < BmpHeaderSize)
        paletteStart = BmpHeaderSize;
    // The count follows from the gap before the pixels: with an offset of 1078 and a 40-byte info
    // header it is (1078 - 54) / 4 = 256. The limit below keeps it within the two arrays.
    u64 paletteCount = dataOffset > paletteStart ? (dataOffset - paletteStart) / 4 : 0;
    if (paletteCount > 256)
        paletteCount = 256;
    int palette[256];
    std::memset(palette, 0, sizeof(palette));
    if (paletteCount > 0)
    {
        u8 entries[256 * 4];
        if (!file->seek(static_cast<s32>(paletteStart)) || !imagefile::readExact(file, entries, paletteCount * 4))
        {
            imagefile::logFileError("BMP palette is truncated", file);
            return nullptr;
        }
        // Entries are blue, green, red, reserved: the word 0x00RRGGBB.
        for (u64 i = 0; i < paletteCount; ++i)
            palette[i] = static_cast<int>(imagefile::le32(entries + i * 4) & 0x00FFFFFF);
    }
    // A pixel value past a short palette takes the palette's last colour.
    for (u64 i = paletteCount; i < 256 && paletteCount > 0; ++i)
        palette[i] = palette[paletteCount - 1];

    if (!file->seek(static_cast<s32>(dataOffset)))
    {
        imagefile::logFileError("BMP pixel data offset lies past the end of the file", file);
        return nullptr;
    }
    // The scoped holder frees the bytes on each of the early returns that follow.
    imagefile::ScopedBytes data(dataSize > 0 ? imagefile::allocPixels(dataSize) : nullptr);
    if (dataSize > 0 && (!data.get() || !imagefile::readExact(file, data.get(), dataSize)))
    {
        imagefile::logFileError("BMP pixel data could not be read", file);
        return nullptr;
    }

    const u64 w = static_cast<u64>(width);
    const u64 h = static_cast<u64>(height);
    // Bits are rounded up to whole bytes and rows to multiples of 4. Three pixels of 24 bits take
    // 9 bytes and 3 of padding; the outer % 4 turns a padding of 4 into 0.
    const u64 rowBytes = (w * bpp + 7) / 8;
    const u64 pad = (4 - rowBytes % 4) % 4;
    const u8* pixelsIn = data.get();
    u64 available = dataSize;

    imagefile::ScopedBytes unpacked;
    if (compression != 0)
    {
        // Unpacked rows include the padding, so the converters below handle plain and unpacked
        // data alike.
        const u64 outRow = rowBytes + pad;
        unpacked.reset(imagefile::allocPixels(outRow * h));
        if (!unpacked.get())
        {
            imagefile::logFileError("BMP: out of memory", file);
            return nullptr;
        }
        if (compression == 1)
            decompress8BitRLE(data.get(), dataSize, unpacked.get(), outRow, h);
        else
            decompress4BitRLE(data.get(), dataSize, unpacked.get(), outRow, h);
        pixelsIn = unpacked.get();
        available = outRow * h;
    }

    // The rows must all be there: the last row may go without its padding.
    const u64 needed = (h - 1) * (rowBytes + pad) + rowBytes;
    // A 3 x 2 image of 24 bits needs 12 + 9 = 21 bytes. Without this test the converters, which
    // are not told the length, would read past the buffer.
    if (available < needed)
    {
        imagefile::logFileError("BMP pixel data is shorter than the image", file);
        return nullptr;
    }

    const s32 iw = static_cast<s32>(width);
    const s32 ih = static_cast<s32>(height);
    const int linePad = static_cast<int>(pad);
    ECOLOR_FORMAT format = ECF_A1R5G5B5;
    u32 outBpp = 2;
    if (bpp == 24)
    {
        format = ECF_R8G8B8;
        outBpp = 3;
    }
    else if (bpp == 32)
    {
        format = ECF_A8R8G8B8;
        outBpp = 4;
    }
    // The output has no row padding, as CImage expects of a buffer it adopts.
    u8* out = imagefile::allocPixels(w * h * outBpp);
    if (!out)
    {
        imagefile::logFileError("BMP: out of memory", file);
        return nullptr;
    }
    short* out16 = reinterpret_cast<short*>(out);
    switch (bpp)
    {
    case 1:
        CColorConverter::convert1BitTo16Bit(pixelsIn, out16, iw, ih, linePad, flip);
        break;
    case 4:
        CColorConverter::convert4BitTo16Bit(pixelsIn, out16, iw, ih, palette, linePad, flip);
        break;
    case 8:
        CColorConverter::convert8BitTo16Bit(pixelsIn, out16, iw, ih, palette, linePad, flip);
        break;
    case 16:
        CColorConverter::convert16BitTo16Bit(reinterpret_cast<const short*>(pixelsIn), out16, iw, ih, linePad, flip);
        break;
    case 24:
        // The file stores blue first.
        CColorConverter::convert24BitTo24Bit(pixelsIn, out, iw, ih, linePad, flip, true);
        break;
    // Only 32 bits can arrive here, since other depths were refused above. Rows of 4-byte pixels
    // need no padding, so linePad is 0.
    default:
        // Blue, green, red, alpha in the file is already the A8R8G8B8 word.
        CColorConverter::convert32BitTo32Bit(reinterpret_cast<const int*>(pixelsIn), reinterpret_cast<int*>(out), iw,
                                             ih, linePad / 4, flip);
        break;
    }
    // The buffer is handed over here. No return lies between its allocation check and this line,
    // so it needs no scoped holder.
    return imagefile::adoptPixels(format, iw, ih, out);
}

IImageLoader* createImageLoaderBMP()
{
    return DUZ_NEW CImageLoaderBMP();
}

} // namespace video
} // namespace duz

/*
 * Turns a netpbm file held whole in memory into an image: A1R5G5B5 for the bitmap forms 1 and 4,
 * opaque A8R8G8B8 for the others. loadImage reads the rest of the file, takes the form from the
 * digit after "P", and lets one TokenReader walk the header fields. The reader's position then
 * marks where the pixels begin: binary forms index the bytes from there, while text forms go on
 * asking the same reader for tokens. Size and length tests come before the pixel buffers are
 * allocated. A finished buffer is handed to imagefile::adoptPixels.
 */
#include "video/CImageLoaderPPM.h"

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

bool isBlank(u8 c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool isLineBreak(u8 c) { return c == '\r' || c == '\n'; }

// Reads the text of a netpbm file: tokens separated by blanks, with "#"
// comments that run to the next line break, also inside a token (the token
// then goes on after the comment).
class TokenReader
{
public:
    // Keeps the pointer without copying, so the buffer must outlive the reader.
    TokenReader(const u8* data, u64 size, u64 pos) : Data(data), Size(size), Pos(pos) {}

    // Skips blanks and comments up to the next byte of a token (or data).
    void skipSeparators()
    {
        while (Pos < Size)
        {
            if (isBlank(Data[Pos]))
                ++Pos;
            else if (Data[Pos] == '#')
                skipComment();
            else
                break;
        }
    }

    // The next token's value by its leading decimal digits (0 when it has
    // none), and whether the token is exactly "1". The value saturates far
    // above any valid field; low8 keeps the value's low 8 bits all the same.
    struct Token
    {
        u64 value = 0;
        u8 low8 = 0;
        bool isOne = false;
    };
    // At the end of the data this gives an empty token (value 0, isOne false) instead of an error,
    // so a caller that must notice missing text has to check lengths itself.
    Token next()
    {
        skipSeparators();
        Token t;
        bool inDigits = true;
        u32 length = 0;
        while (Pos < Size && !isBlank(Data[Pos]))
        {
            const u8 c = Data[Pos];
            if (c == '#')
            {
                // The skip also takes the line break, so "1#x", a line feed and "2" read as 12. Of
                // a CR LF pair just the CR is taken, and the LF then ends the token as a blank.
                skipComment();
                continue;
            }
            ++Pos;
            ++length;
            // Judged afresh at each byte: "1" sets it, and a second byte, as in "10" or "1x",
            // clears it again.
            t.isOne = (length == 1 && c == '1');
            if (inDigits && c >= '0' && c <= '9')
            {
                // Growth stops once the value reaches 2^40, so the last multiplication stays far
                // below the u64 limit however many digits follow.
                if (t.value < (u64(1) << 40))
                    t.value = t.value * 10 + (c - '0');
                // Wraps modulo 256: "300" goes 3, 30, 44 while value becomes 300.
                t.low8 = static_cast<u8>(t.low8 * 10 + (c - '0'));
            }
            else
            {
                inDigits = false;
            }
        }
        if (length != 1)
            t.isOne = false;
        return t;
    }

    u64 position() const { return Pos; }

private:
    void skipComment()
    {
        while (Pos < Size && !isLineBreak(Data[Pos]))
            ++Pos;
        if (Pos < Size)
            ++Pos;
    }

    const u8* Data;
    u64 Size;
    u64 Pos;
};

} // namespace

bool CImageLoaderPPM::isALoadableFileExtension(const c8* fileName) const
{
    return fileName &&
           (std::strstr(fileName, ".ppm") || std::strstr(fileName, ".pgm") || std::strstr(fileName, ".pbm"));
}

bool CImageLoaderPPM::isALoadableFileFormat(io::IReadFile* file) const
{
    if (!file)
        return false;
    u8 magic[2];
    return imagefile::readExact(file, magic, 2) && magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '6';
}

IImage* CImageLoaderPPM::loadImage(io::IReadFile* file) const
{
    if (!file || file->getSize() < 12)
        return nullptr;

    const u64 size = static_cast<u64>(imagefile::remaining(file));
    imagefile::ScopedBytes text(imagefile::allocPixels(size));
    if (!text.get() || !imagefile::readExact(file, text.get(), size))
    {
        imagefile::logFileError("PPM file could not be read", file);
        return nullptr;
    }
    const u8* data = text.get();
    // The 12-byte test above is on the whole file, while size counts from the current position, so
    // the length is tested again before the magic is read.
    if (size < 2 || data[0] != 'P' || data[1] < '1' || data[1] > '6')
        return nullptr;
    const int form = data[1] - '0';
    const bool bitmap = form == 1 || form == 4;

    TokenReader reader(data, size, 2);
    const u64 width = reader.next().value;
    const u64 height = reader.next().value;
    // Bitmap files have no maximum field. The short circuit keeps next() from being called for
    // them, which would swallow the first pixels.
    if (!bitmap && reader.next().value > 255)
    {
        imagefile::logFileError("PPM maximum value above 255 is not supported", file);
        return nullptr;
    }
    reader.skipSeparators();

    if (!imagefile::checkImageSize(static_cast<s64>(width), static_cast<s64>(height), bitmap ? 2 : 4, "PPM", file))
        return nullptr;
    const u64 pixels = width * height;
    // Bitmap rows are padded to whole bytes: a width of 10 takes 2.
    const u64 rowBytes = (width + 7) / 8;
    const u64 left = size - reader.position();
    // Indexed by form, entry 0 being unused. A text sample counts as two bytes, a digit and the
    // byte after it: 8 pixels need 48 bytes in form 3 and 24 in form 6.
    const u64 needed[7] = {0, 2 * pixels, 2 * pixels, 6 * pixels, height * rowBytes, pixels, 3 * pixels};
    if (left < needed[form])
    {
        imagefile::logFileError("PPM pixel data is truncated", file);
        return nullptr;
    }
    const s32 w = static_cast<s32>(width);
    const s32 h = static_cast<s32>(height);
    const u8* in = data + reader.position();

    if (bitmap)
    {
        // The 1-bit conversion shows a set bit as white; a bitmap file means
        // 1 as black, so the bits are turned over on the way.
        imagefile::ScopedBytes bits(imagefile::allocPixels(height * rowBytes));
        u8* out = imagefile::allocPixels(pixels * 2);
        if (!bits.get() || !out)
        {
            // out is a plain pointer until adoptPixels takes it, so this path must delete it; bits
            // is released by its own scope.
            delete[] out;
            imagefile::logFileError("PPM: out of memory", file);
            return nullptr;
        }
        if (form == 4)
        {
            for (u64 i = 0; i < height * rowBytes; ++i)
                bits.get()[i] = static_cast<u8>(~in[i]);
        }
        else
        {
            // Bits start at 0 and are set for each token other than "1", so a missing token also
            // gives white. Pixel x = 10 lands in byte 1 with mask 0x20.
            std::memset(bits.get(), 0, static_cast<size_t>(height * rowBytes));
            for (u64 y = 0; y < height; ++y)
                for (u64 x = 0; x < width; ++x)
                    if (!reader.next().isOne)
                        bits.get()[y * rowBytes + x / 8] |= static_cast<u8>(0x80 >> (x % 8));
        }
        CColorConverter::convert1BitTo16Bit(bits.get(), reinterpret_cast<short*>(out), w, h, 0, false);
        return imagefile::adoptPixels(ECF_A1R5G5B5, w, h, out);
    }

    u8* out = imagefile::allocPixels(pixels * 4);
    if (!out)
    {
        imagefile::logFileError("PPM: out of memory", file);
        return nullptr;
    }
    u32* words = reinterpret_cast<u32*>(out);
    for (u64 i = 0; i < pixels; ++i)
    {
        u32 r, g, b;
        switch (form)
        {
        case 2:
            r = g = b = reader.next().low8;
            break;
        case 5:
            r = g = b = in[i];
            break;
        case 3:
            // Three separate statements fix the reading order as red, green, blue; calls inside
            // one expression would not.
            r = reader.next().low8;
            g = reader.next().low8;
            b = reader.next().low8;
            break;
        default:
            r = in[i * 3];
            g = in[i * 3 + 1];
            b = in[i * 3 + 2];
            break;
        }
        // Alpha is forced to 255: 0x12, 0x34, 0x56 give 0xFF123456.
        words[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
    return imagefile::adoptPixels(ECF_A8R8G8B8, w, h, out);
}

IImageLoader* createImageLoaderPPM()
{
    return DUZ_NEW CImageLoaderPPM();
}

} // namespace video
} // namespace duz

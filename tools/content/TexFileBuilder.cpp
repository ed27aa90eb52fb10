/*
 * Keeps an image as one four-channel texel per pixel and packs it into file bytes only in build(),
 * so the setters may be called in any order. The header's code and size start as copies of the
 * real ones and can then be changed apart from them: rows follow the real values, the header the
 * stated ones. build() is const and leaves the builder as it was.
 */
#include "content/TexFileBuilder.h"

namespace content
{

TexFileBuilder::TexFileBuilder(int formatCode, int width, int height)
    : Code(formatCode), Width(width), Height(height), HeaderCode(formatCode), HeaderWidth(width),
      HeaderHeight(height)
{
    // With a width or height of zero or less no texels exist, and build() writes just the header
    // and trailer.
    if (width > 0 && height > 0)
        Texels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

TexFileBuilder& TexFileBuilder::pixel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    // Pixels outside the image are ignored; without the check, x equal to Width would land on the
    // first pixel of the next row.
    if (x >= 0 && y >= 0 && x < Width && y < Height)
        Texels[static_cast<std::size_t>(y) * Width + x] = Texel{r, g, b, a};
    return *this;
}

TexFileBuilder& TexFileBuilder::fill(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    for (Texel& t : Texels)
        t = Texel{r, g, b, a};
    return *this;
}

TexFileBuilder& TexFileBuilder::padding(std::uint8_t value)
{
    Padding = value;
    return *this;
}

TexFileBuilder& TexFileBuilder::headerCode(int code)
{
    HeaderCode = code;
    return *this;
}

TexFileBuilder& TexFileBuilder::headerSize(int width, int height)
{
    HeaderWidth = width;
    HeaderHeight = height;
    return *this;
}

TexFileBuilder& TexFileBuilder::trailer(const std::string& bytes)
{
    Trailer = bytes;
    return *this;
}

TexFileBuilder& TexFileBuilder::truncate(std::size_t bytes)
{
    Truncate = bytes;
    return *this;
}

std::size_t TexFileBuilder::bytesPerPixel(int formatCode)
{
    return formatCode == RGB565 || formatCode == RGBA5551 ? 2 : 4;
}

std::size_t TexFileBuilder::rowBytes(int formatCode, int width)
{
    // Adding 3 and clearing the low two bits rounds up to a multiple of 4: three RGB565 pixels
    // take 6 bytes, 9 masked gives 8.
    return (static_cast<std::size_t>(width) * bytesPerPixel(formatCode) + 3) & ~static_cast<std::size_t>(3);
}

std::uint16_t TexFileBuilder::pack565(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

std::uint16_t TexFileBuilder::pack5551(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    // Alpha keeps just its top bit, so 127 is stored as 0 and 128 as 1.
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7));
}

std::string TexFileBuilder::build() const
{
    std::string out;
    out.push_back(static_cast<char>(static_cast<std::int8_t>(HeaderCode)));
    const auto put16 = [&out](int v) {
        const std::uint16_t w = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
        out.push_back(static_cast<char>(w & 0xFF));
        out.push_back(static_cast<char>(w >> 8));
    };
    put16(HeaderWidth);
    put16(HeaderHeight);

    const std::size_t bpp = bytesPerPixel(Code);
    for (int y = 0; y < Height && Width > 0; ++y)
    {
        for (int x = 0; x < Width; ++x)
        {
            const Texel& t = Texels[static_cast<std::size_t>(y) * Width + x];
            if (bpp == 4)
            {
                out.push_back(static_cast<char>(t.r));
                out.push_back(static_cast<char>(t.g));
                out.push_back(static_cast<char>(t.b));
                out.push_back(static_cast<char>(t.a));
            }
            else
            {
                const std::uint16_t w = Code == RGB565 ? pack565(t.r, t.g, t.b) : pack5551(t.r, t.g, t.b, t.a);
                out.push_back(static_cast<char>(w & 0xFF));
                out.push_back(static_cast<char>(w >> 8));
            }
        }
        // Starts where the pixels end: a row of three 16-bit pixels gets bytes 6 and 7, a row of
        // 4-byte pixels none.
        for (std::size_t i = static_cast<std::size_t>(Width) * bpp; i < rowBytes(Code, Width); ++i)
            out.push_back(static_cast<char>(Padding));
    }
    out += Trailer;
    // The cut comes last, so it counts header and trailer too. It can just shorten; the default,
    // the largest size_t, never applies.
    if (Truncate < out.size())
        out.resize(Truncate);
    return out;
}

} // namespace content

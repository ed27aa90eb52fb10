// Writes raw texture files (".tex"): the 5-byte header (format
// code, width, height; little-endian 16-bit sizes) and level 0 as rows padded
// to a multiple of 4 bytes. Pixels are given as colour channels and packed
// for the format; the padding bytes get a value of their own so a reader that
// takes them for pixels shows it. Header fields can lie and the file can be
// cut short on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace content
{

class TexFileBuilder
{
public:
    // Format codes of the raw texture format.
    static const int RGBA8888 = 16;
    static const int RGB565 = 8;
    static const int RGBA5551 = 4;

    struct Texel
    {
        std::uint8_t r = 0, g = 0, b = 0, a = 255;
    };

    // A file of that format and size with every pixel black and opaque.
    // Codes other than 16, 8 and 4 write pixels of 4 bytes.
    TexFileBuilder(int formatCode, int width, int height);

    TexFileBuilder& pixel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);
    TexFileBuilder& fill(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);
    // Value of every padding byte at the ends of rows (default 0xEE).
    TexFileBuilder& padding(std::uint8_t value);
    // Header fields written in place of the real ones (the pixel rows keep
    // the real size).
    TexFileBuilder& headerCode(int code);
    TexFileBuilder& headerSize(int width, int height);
    // Bytes appended after the last row.
    TexFileBuilder& trailer(const std::string& bytes);
    // The file is cut to this many bytes.
    TexFileBuilder& truncate(std::size_t bytes);

    std::string build() const;

    // Bytes of one stored row (padded to 4).
    static std::size_t rowBytes(int formatCode, int width);
    static std::size_t bytesPerPixel(int formatCode);
    // 16-bit words of the two 16-bit formats: red in the top bits; the
    // 5551 word keeps alpha in bit 0.
    static std::uint16_t pack565(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    static std::uint16_t pack5551(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

private:
    int Code;
    int Width;
    int Height;
    std::vector<Texel> Texels;
    std::uint8_t Padding = 0xEE;
    int HeaderCode;
    int HeaderWidth;
    int HeaderHeight;
    std::string Trailer;
    std::size_t Truncate = static_cast<std::size_t>(-1);
};

} // namespace content

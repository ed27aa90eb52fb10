// Writers of image files (TGA, PSD, PCX, BMP, WAL, PNG, JPEG) field by field:
// the generators' pictures, and the loader tests' files, so that each test
// shows exactly which bytes it feeds the engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content
{

using Bytes = std::vector<std::uint8_t>;

struct Pixel
{
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Little- and big-endian field writers.
void putLE16(Bytes& out, unsigned v);
void putLE32(Bytes& out, std::uint32_t v);
void putBE16(Bytes& out, unsigned v);
void putBE32(Bytes& out, std::uint32_t v);

// ---- TGA ----
struct TgaDesc
{
    int width = 0;
    int height = 0;
    int depth = 32;         // bits per pixel: 16, 24 or 32 (others for error cases)
    bool topOrigin = true;  // descriptor bit 5
    bool rle = false;       // image type 10 rather than 2
    int imageType = -1;     // overrides the type when not -1
    std::string id;         // the ID field
    int colourMapLength = 0;
    int colourMapEntryBits = 24;
    bool footer = true;
    std::vector<Pixel> pixels; // top row first
    Bytes rawData;             // when not empty, the pixel data as written
};
Bytes buildTGA(const TgaDesc& desc);
// The file pixel of a TGA (or BMP) of the given depth: blue first; the 16-bit
// word is A1R5G5B5.
void putBlueFirstPixel(Bytes& out, const Pixel& p, int depth);
// Run-length packets of a TGA over already encoded pixels of bpp bytes.
Bytes tgaRunLength(const Bytes& pixels, int bytesPerPixel);

// ---- PSD ----
struct PsdDesc
{
    int width = 0;
    int height = 0;
    int channels = 3;
    int version = 1;
    int depth = 8;
    int mode = 3;
    int compression = 0; // 0 raw, 1 run-length
    std::vector<Bytes> planes; // one plane of width × height bytes per channel
    Bytes colourModeData, imageResources, layerInfo;
    Bytes rawData; // when not empty, replaces everything after the compression code
};
Bytes buildPSD(const PsdDesc& desc);
Bytes packBits(const Bytes& row);

// ---- PCX ----
struct PcxDesc
{
    int manufacturer = 10;
    int encoding = 1;
    int bitsPerPixel = 8;
    int planes = 1;
    int xMin = 0, yMin = 0;
    int width = 0, height = 0;
    int bytesPerLine = 0;
    std::vector<Bytes> lines; // decoded scan lines (bytesPerLine × planes bytes each)
    std::vector<Pixel> palette; // 256 entries appended after a 12 byte when not empty
    Bytes rawData;              // when not empty, the packed data as written
};
Bytes buildPCX(const PcxDesc& desc);
Bytes pcxRunLength(const Bytes& line);

// ---- BMP ----
struct BmpDesc
{
    int width = 0;
    int height = 0; // negative: rows stored top first
    int bpp = 24;
    int compression = 0;
    int headerSize = 40;
    std::vector<std::uint32_t> palette; // 0x00RRGGBB
    Bytes pixelData;                    // as stored in the file
    long dataSizeField = -1;            // -1: the size of pixelData
    long dataOffsetField = -1;          // -1: right after the palette
};
Bytes buildBMP(const BmpDesc& desc);
// Packs rows of values (palette indices, 16-bit words, or 0xAARRGGBB colours
// for 24 and 32 bits) into BMP rows with their 4-byte padding, in the order given.
Bytes bmpRows(int width, int bpp, const std::vector<std::vector<std::uint32_t>>& rows);

// ---- WAL ----
Bytes buildWAL(int width, int height, const Bytes& indices, std::uint32_t firstMipOffset = 100);

// ---- PNG and JPEG, through the libraries ----
struct PngDesc
{
    int width = 0;
    int height = 0;
    int colorType = 2; // PNG colour type
    int bitDepth = 8;
    std::vector<Bytes> rows; // packed scan lines as the format stores them
    std::vector<Pixel> palette;
    Bytes paletteAlpha;        // tRNS of a palette image
    int greyTransparent = -1;  // tRNS of a grey image
    bool interlaced = false;   // Adam7
};
Bytes buildPNG(const PngDesc& desc);
// PNG files byte by byte: the 8-byte signature, and one chunk (length, type,
// data, CRC over type and data). A claimedLength of 0 or more is written in
// place of the data's size; without the CRC only what is given is written,
// so a file can end inside a chunk.
Bytes pngSignature();
Bytes pngChunk(const std::string& type, const Bytes& data, long claimedLength = -1, bool withCrc = true);
// The IHDR chunk of a width × height image of that depth and colour type.
Bytes pngHeaderChunk(std::uint32_t width, std::uint32_t height, int bitDepth = 8, int colorType = 2);

struct JpegDesc
{
    int width = 0;
    int height = 0;
    int components = 3; // 1 grey or 3 RGB
    Bytes samples;      // width × height × components, top row first
    int quality = 95;
    bool jfif = true;   // write the JFIF marker
    bool exif = false;  // write an Exif APP1 marker
    bool progressive = false; // several scans (the decoder keeps every coefficient)
    // When not 0, written into the frame header in place of the real size
    // (the scans keep the real one).
    int frameWidth = 0;
    int frameHeight = 0;
};
Bytes buildJPEG(const JpegDesc& desc);

} // namespace content

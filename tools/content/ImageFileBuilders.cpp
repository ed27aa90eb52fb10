/*
 * Builds image files in memory from description structs: TGA, PSD, PCX, BMP and WAL byte by byte,
 * PNG and JPEG through libpng and libjpeg. The hand-written builders append a header, then pixel
 * data, to one growing vector, so the order of the put calls is the file layout. Several header
 * fields can be set apart from the real data, and rawData, where a struct has it, replaces the
 * encoded pixels. The PNG chunk helpers at the end assemble a file piece by piece without libpng.
 * No state is kept between calls.
 */
#include "content/ImageFileBuilders.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

// jpeglib.h needs the standard types declared first.
#include <jpeglib.h>

namespace content
{

// Only the low 16 bits are kept, so 0x1234 gives 34 12, and a negative int cast to unsigned by a
// builder is stored as its two's complement low half.
void putLE16(Bytes& out, unsigned v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void putLE32(Bytes& out, std::uint32_t v)
{
    putLE16(out, v & 0xFFFF);
    putLE16(out, v >> 16);
}

void putBE16(Bytes& out, unsigned v)
{
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// High half first, the mirror of putLE32: 0x01020304 gives 01 02 03 04.
void putBE32(Bytes& out, std::uint32_t v)
{
    putBE16(out, v >> 16);
    putBE16(out, v & 0xFFFF);
}

// ---- TGA ----

void putBlueFirstPixel(Bytes& out, const Pixel& p, int depth)
{
    if (depth == 16)
    {
        // One alpha bit, then five bits each of red, green and blue; the low three bits of each
        // colour are lost. Opaque pure red becomes 0x8000 | 31 << 10 = 0xFC00, stored as 00 FC.
        const unsigned w = ((p.a >= 128 ? 1u : 0u) << 15) | ((p.r >> 3u) << 10) | ((p.g >> 3u) << 5) | (p.b >> 3u);
        putLE16(out, w);
        return;
    }
    out.push_back(p.b);
    out.push_back(p.g);
    out.push_back(p.r);
    if (depth == 32)
        out.push_back(p.a);
}

// Packs whole pixels of bpp bytes, not single bytes, into packets of at most 128 pixels. For
// pixels A A A B C it writes 130 A, then 1 B C. Bytes left over after the last whole pixel are
// dropped.
Bytes tgaRunLength(const Bytes& pixels, int bpp)
{
    Bytes out;
    const size_t count = pixels.size() / bpp;
    auto same = [&](size_t i, size_t j) { return std::memcmp(&pixels[i * bpp], &pixels[j * bpp], bpp) == 0; };
    size_t i = 0;
    while (i < count)
    {
        size_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run >= 2)
        {
            // The top bit marks a run and the low seven bits hold run - 1: a run of 2 gives 129,
            // the longest, 128, gives 255, which still fits the byte.
            out.push_back(static_cast<std::uint8_t>(127 + run));
            out.insert(out.end(), pixels.begin() + i * bpp, pixels.begin() + (i + 1) * bpp);
            i += run;
            continue;
        }
        // Raw packet up to the next run of two or the packet limit.
        size_t n = 1;
        // Stops before a pixel that equals its successor, so that the pair starts a run packet of
        // its own. For A B B the raw packet holds A alone.
        while (i + n < count && n < 128 && !(i + n + 1 < count && same(i + n, i + n + 1)))
            ++n;
        out.push_back(static_cast<std::uint8_t>(n - 1));
        out.insert(out.end(), pixels.begin() + i * bpp, pixels.begin() + (i + n) * bpp);
        i += n;
    }
    return out;
}

Bytes buildTGA(const TgaDesc& s)
{
    Bytes out;
    out.push_back(static_cast<std::uint8_t>(s.id.size()));
    out.push_back(s.colourMapLength > 0 ? 1 : 0);
    // Type 10 is run-length true colour and 2 is plain true colour. An explicit imageType changes
    // this byte only; the pixels below still follow rle and depth.
    out.push_back(static_cast<std::uint8_t>(s.imageType != -1 ? s.imageType : (s.rle ? 10 : 2)));
    putLE16(out, 0);
    putLE16(out, static_cast<unsigned>(s.colourMapLength));
    out.push_back(static_cast<std::uint8_t>(s.colourMapLength > 0 ? s.colourMapEntryBits : 0));
    putLE16(out, 0);
    putLE16(out, 0);
    putLE16(out, static_cast<unsigned>(s.width));
    putLE16(out, static_cast<unsigned>(s.height));
    out.push_back(static_cast<std::uint8_t>(s.depth));
    // Bit 5 says that the first stored row is the top one; the low bits give the number of alpha
    // bits per pixel. A 32-bit picture with its origin at the top gets 0x28.
    out.push_back(static_cast<std::uint8_t>((s.topOrigin ? 0x20 : 0) | (s.depth == 32 ? 8 : (s.depth == 16 ? 1 : 0))));
    out.insert(out.end(), s.id.begin(), s.id.end());
    if (s.colourMapLength > 0)
    {
        // Rounds up to whole bytes, so 15-bit entries take 2. The entries are filler that a reader
        // of true-colour pixels has to skip to find the picture.
        const int entryBytes = (s.colourMapEntryBits + 7) / 8;
        for (int i = 0; i < s.colourMapLength * entryBytes; ++i)
            out.push_back(0xEE);
    }
    if (!s.rawData.empty())
    {
        out.insert(out.end(), s.rawData.begin(), s.rawData.end());
    }
    else
    {
        Bytes px;
        for (int fy = 0; fy < s.height; ++fy)
        {
            // s.pixels is held top row first. With a bottom origin the file starts with the last
            // row: for height 3 the rows go out as 2, 1, 0.
            const int y = s.topOrigin ? fy : s.height - 1 - fy;
            for (int x = 0; x < s.width; ++x)
                putBlueFirstPixel(px, s.pixels[static_cast<size_t>(y * s.width + x)], s.depth);
        }
        // The whole picture is packed as one stream, so a packet may run over the end of a row.
        if (s.rle)
            px = tgaRunLength(px, s.depth / 8);
        out.insert(out.end(), px.begin(), px.end());
    }
    if (s.footer)
    {
        // The two zeros are the offsets of the extension and developer areas, meaning that there
        // are none. With the 18 signature bytes the footer is 26 bytes, and it has to be the last
        // thing in the file.
        putLE32(out, 0);
        putLE32(out, 0);
        const char sig[] = "TRUEVISION-XFILE.";
        out.insert(out.end(), sig, sig + sizeof(sig)); // with its zero byte
    }
    return out;
}

// ---- PSD ----

Bytes packBits(const Bytes& row)
{
    // Like tgaRunLength, but on single bytes and with the run count stored as a negative number.
    Bytes out;
    size_t i = 0;
    while (i < row.size())
    {
        size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 2)
        {
            // A run of n is stored as 1 - n in a signed byte: 3 gives -2 (0xFE) and 128 gives -127
            // (0x81). The limit of 128 also keeps clear of -128, which PackBits readers treat as
            // no operation.
            out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(1 - static_cast<int>(run))));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        size_t n = 1;
        // Ends the literal where two equal bytes follow, leaving them to the run branch. Its count
        // byte is n - 1, thus 0 to 127, and can't be mistaken for a run.
        while (i + n < row.size() && n < 128 && !(i + n + 1 < row.size() && row[i + n] == row[i + n + 1]))
            ++n;
        out.push_back(static_cast<std::uint8_t>(n - 1));
        out.insert(out.end(), row.begin() + i, row.begin() + i + n);
        i += n;
    }
    return out;
}

Bytes buildPSD(const PsdDesc& s)
{
    Bytes out = {'8', 'B', 'P', 'S'};
    putBE16(out, static_cast<unsigned>(s.version));
    for (int i = 0; i < 6; ++i)
        out.push_back(0);
    putBE16(out, static_cast<unsigned>(s.channels));
    // Height comes before width in this header.
    putBE32(out, static_cast<std::uint32_t>(s.height));
    putBE32(out, static_cast<std::uint32_t>(s.width));
    putBE16(out, static_cast<unsigned>(s.depth));
    putBE16(out, static_cast<unsigned>(s.mode));
    // Each section carries its own length, so an empty one still takes four zero bytes; without
    // them a reader would lose its place.
    for (const Bytes* section : {&s.colourModeData, &s.imageResources, &s.layerInfo})
    {
        putBE32(out, static_cast<std::uint32_t>(section->size()));
        out.insert(out.end(), section->begin(), section->end());
    }
    putBE16(out, static_cast<unsigned>(s.compression));
    // rawData takes the place of everything after the compression field, the row length table
    // included.
    if (!s.rawData.empty())
    {
        out.insert(out.end(), s.rawData.begin(), s.rawData.end());
        return out;
    }
    if (s.compression == 0)
    {
        for (const Bytes& plane : s.planes)
            out.insert(out.end(), plane.begin(), plane.end());
        return out;
    }
    // Any compression other than 0 comes here. Rows are packed one by one, as each needs its own
    // length, and are cut at width bytes, so a plane must hold at least width * height bytes, one
    // per sample.
    std::vector<Bytes> packed;
    for (const Bytes& plane : s.planes)
        for (int y = 0; y < s.height; ++y)
            packed.push_back(packBits(Bytes(plane.begin() + y * s.width, plane.begin() + (y + 1) * s.width)));
    // The lengths of all rows of all planes come before the first packed byte: 3 planes of 2 rows
    // give six 16-bit lengths, 12 bytes, and then the data.
    for (const Bytes& row : packed)
        putBE16(out, static_cast<unsigned>(row.size()));
    for (const Bytes& row : packed)
        out.insert(out.end(), row.begin(), row.end());
    return out;
}

// ---- PCX ----

Bytes pcxRunLength(const Bytes& line)
{
    Bytes out;
    size_t i = 0;
    while (i < line.size())
    {
        size_t run = 1;
        while (i + run < line.size() && run < 63 && line[i + run] == line[i])
            ++run;
        // A byte with both top bits set is read as a run count, so a lone value of 0xC0 or more
        // must go out as a run of one: 0xC5 becomes C1 C5. Smaller lone values stand for
        // themselves. The count has six bits, hence the limit of 63 above.
        if (run >= 2 || line[i] >= 0xC0)
        {
            out.push_back(static_cast<std::uint8_t>(0xC0 | run));
            out.push_back(line[i]);
        }
        else
        {
            out.push_back(line[i]);
        }
        i += run;
    }
    return out;
}

Bytes buildPCX(const PcxDesc& s)
{
    Bytes out;
    out.push_back(static_cast<std::uint8_t>(s.manufacturer));
    out.push_back(5);
    out.push_back(static_cast<std::uint8_t>(s.encoding));
    out.push_back(static_cast<std::uint8_t>(s.bitsPerPixel));
    putLE16(out, static_cast<unsigned>(s.xMin));
    putLE16(out, static_cast<unsigned>(s.yMin));
    // The maxima are inclusive: xMin 0 and width 10 store 9.
    putLE16(out, static_cast<unsigned>(s.xMin + s.width - 1));
    putLE16(out, static_cast<unsigned>(s.yMin + s.height - 1));
    putLE16(out, 72);
    putLE16(out, 72);
    for (int i = 0; i < 48; ++i)
        out.push_back(0);
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(s.planes));
    putLE16(out, static_cast<unsigned>(s.bytesPerLine));
    putLE16(out, 1);
    putLE16(out, 0);
    putLE16(out, 0);
    // The header has a fixed size of 128 bytes, and pixel data starts right after it.
    while (out.size() < 128)
        out.push_back(0);
    if (!s.rawData.empty())
    {
        out.insert(out.end(), s.rawData.begin(), s.rawData.end());
    }
    else
    {
        for (const Bytes& line : s.lines)
        {
            // Each line is packed alone, so that no run crosses into the next one.
            Bytes packed = pcxRunLength(line);
            out.insert(out.end(), packed.begin(), packed.end());
        }
    }
    if (!s.palette.empty())
    {
        // Readers look for this marker byte 769 bytes before the end of the file, so exactly 256
        // entries must follow it, with nothing after them. A short palette is filled up with
        // default pixels and a longer one is cut.
        out.push_back(12);
        for (int i = 0; i < 256; ++i)
        {
            Pixel p = i < static_cast<int>(s.palette.size()) ? s.palette[static_cast<size_t>(i)] : Pixel{};
            out.push_back(p.r);
            out.push_back(p.g);
            out.push_back(p.b);
        }
    }
    return out;
}

// ---- BMP ----

Bytes bmpRows(int width, int bpp, const std::vector<std::vector<std::uint32_t>>& rows)
{
    // Rows are written in the order given; nothing is flipped here, so the caller's order must
    // suit the sign of the height in the header.
    Bytes out;
    for (const auto& row : rows)
    {
        Bytes line;
        if (bpp < 8)
        {
            unsigned acc = 0;
            int bits = 0;
            for (int x = 0; x < width; ++x)
            {
                // The leftmost pixel ends up in the highest bits. At 4 bits per pixel, values 1, 2
                // and 3 make the byte 0x12 and leave 3 waiting.
                acc = (acc << bpp) | (row[static_cast<size_t>(x)] & ((1u << bpp) - 1));
                bits += bpp;
                if (bits == 8)
                {
                    line.push_back(static_cast<std::uint8_t>(acc));
                    acc = 0;
                    bits = 0;
                }
            }
            // Moves a part-filled byte up to the high bits, where a reader expects its first
            // pixel: the 3 left over above becomes 0x30.
            if (bits > 0)
                line.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
        }
        else
        {
            for (int x = 0; x < width; ++x)
            {
                const std::uint32_t v = row[static_cast<size_t>(x)];
                if (bpp == 8)
                    line.push_back(static_cast<std::uint8_t>(v));
                else if (bpp == 16)
                    putLE16(line, v & 0xFFFF);
                else
                {
                    line.push_back(static_cast<std::uint8_t>(v & 0xFF));
                    line.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
                    line.push_back(static_cast<std::uint8_t>((v >> 16) & 0xFF));
                    if (bpp == 32)
                        line.push_back(static_cast<std::uint8_t>(v >> 24));
                }
            }
        }
        // BMP rows take a multiple of 4 bytes: three 24-bit pixels are 9 bytes and get 3 of
        // padding.
        while (line.size() % 4 != 0)
            line.push_back(0);
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

Bytes buildBMP(const BmpDesc& s)
{
    const std::uint32_t headerEnd = 14 + static_cast<std::uint32_t>(s.headerSize);
    // Unless overridden, the pixels follow the palette: a 40-byte header and 2 colours give 14 +
    // 40 + 4 * 2 = 62.
    const std::uint32_t offset = s.dataOffsetField >= 0
                                     ? static_cast<std::uint32_t>(s.dataOffsetField)
                                     : headerEnd + 4 * static_cast<std::uint32_t>(s.palette.size());
    Bytes out = {'B', 'M'};
    putLE32(out, static_cast<std::uint32_t>(offset + s.pixelData.size()));
    putLE32(out, 0);
    putLE32(out, offset);
    putLE32(out, static_cast<std::uint32_t>(s.headerSize));
    putLE32(out, static_cast<std::uint32_t>(s.width));
    putLE32(out, static_cast<std::uint32_t>(s.height));
    putLE16(out, 1);
    putLE16(out, static_cast<unsigned>(s.bpp));
    putLE32(out, static_cast<std::uint32_t>(s.compression));
    putLE32(out, static_cast<std::uint32_t>(s.dataSizeField >= 0 ? s.dataSizeField : static_cast<long>(s.pixelData.size())));
    putLE32(out, 2835);
    putLE32(out, 2835);
    putLE32(out, static_cast<std::uint32_t>(s.palette.size()));
    putLE32(out, 0);
    // The fields above fill a 40-byte info header; a larger headerSize is made up with zeros, so
    // that the palette starts where the header says it ends.
    while (out.size() < headerEnd)
        out.push_back(0);
    for (std::uint32_t c : s.palette)
        putLE32(out, c);
    // Leaves a gap when the stored offset lies past the palette. An offset smaller than what is
    // already written adds nothing, and the pixels then start later than the header claims.
    while (out.size() < offset)
        out.push_back(0);
    out.insert(out.end(), s.pixelData.begin(), s.pixelData.end());
    return out;
}

// ---- WAL ----

Bytes buildWAL(int width, int height, const Bytes& indices, std::uint32_t firstMipOffset)
{
    Bytes out;
    // The initializer sets the rest of the 32 bytes to zero, which fills the fixed-size name
    // field.
    const char name[32] = "walls/brick";
    out.insert(out.end(), name, name + 32);
    putLE32(out, static_cast<std::uint32_t>(width));
    putLE32(out, static_cast<std::uint32_t>(height));
    // Each mip level has a quarter of the pixels of the one before. For 16 x 16 the sizes are 256,
    // 64 and 16, so the four offsets are firstMipOffset plus 0, 256, 320 and 336.
    const std::uint32_t size0 = static_cast<std::uint32_t>(static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height));
    putLE32(out, firstMipOffset);
    putLE32(out, firstMipOffset + size0);
    putLE32(out, firstMipOffset + size0 + size0 / 4);
    putLE32(out, firstMipOffset + size0 + size0 / 4 + size0 / 16);
    for (int i = 0; i < 32 + 12; ++i)
        out.push_back(0);
    // The header ends at byte 100. A larger firstMipOffset is reached with zeros; a smaller one is
    // stored as given while the indices still start at 100.
    while (out.size() < firstMipOffset)
        out.push_back(0);
    // Appended as they are: the smaller mip levels are present only if the caller put them in
    // indices.
    out.insert(out.end(), indices.begin(), indices.end());
    return out;
}

// ---- PNG ----

namespace
{
void pngWriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// A null flush function would make libpng use its stdio one, which takes the io pointer for a
// FILE*; here it points to a vector.
void pngFlushNothing(png_structp) {}
} // namespace

Bytes buildPNG(const PngDesc& s)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so a description it rejects gives an empty
    // result instead of a half-written file.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return Bytes();
    }
    png_set_write_fn(png, &out, pngWriteToVector, pngFlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), s.bitDepth,
                 s.colorType, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> pal;
    for (const Pixel& p : s.palette)
        pal.push_back(png_color{p.r, p.g, p.b});
    // The palette has to be set before the transparency, and both before png_write_info, which
    // writes them out.
    if (!pal.empty())
        png_set_PLTE(png, info, pal.data(), static_cast<int>(pal.size()));
    Bytes alpha = s.paletteAlpha;
    if (!alpha.empty())
        png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    // A negative value means no transparent grey. Zero is a valid one and makes black clear.
    if (s.greyTransparent >= 0)
    {
        png_color_16 grey{};
        grey.gray = static_cast<png_uint_16>(s.greyTransparent);
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // libpng wants non-const pointers but only reads the rows. It trusts the header for their
    // size, so there must be s.height rows, each long enough for the width, colour type and bit
    // depth.
    for (const Bytes& row : s.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    // Writes every interlace pass when there are passes.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- JPEG ----

Bytes buildJPEG(const JpegDesc& s)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The standard handler ends the process on a fatal error, so bad settings don't come back as
    // an empty result.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    // With mem null, libjpeg allocates the buffer and sets mem and memSize once compression
    // finishes; freeing it is left to this function.
    jpeg_mem_dest(&c, &mem, &memSize);
    c.image_width = static_cast<JDIMENSION>(s.width);
    c.image_height = static_cast<JDIMENSION>(s.height);
    c.input_components = s.components;
    c.in_color_space = s.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Needs the input colour space set above, and resets the JFIF flag, sampling factors and scan
    // script, so the lines that change those must come after it.
    jpeg_set_defaults(&c);
    c.write_JFIF_header = s.jfif ? TRUE : FALSE;
    jpeg_set_quality(&c, s.quality, TRUE);
    // Full-resolution chroma keeps small synthetic colours exact enough to test.
    for (int i = 0; i < c.num_components; ++i)
    {
        c.comp_info[i].h_samp_factor = 1;
        c.comp_info[i].v_samp_factor = 1;
    }
    if (s.progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    // Extra markers are allowed only between jpeg_start_compress and the first scanline. The
    // payload is the Exif tag, a little-endian TIFF header and a directory with no entries.
    if (s.exif)
    {
        const unsigned char exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        jpeg_write_marker(&c, JPEG_APP0 + 1, exif, sizeof(exif));
    }
    const size_t span = static_cast<size_t>(s.width) * static_cast<size_t>(s.components);
    while (c.next_scanline < c.image_height)
    {
        // jpeg_write_scanlines advances next_scanline, which both ends the loop and picks the row.
        // The samples must be tightly packed, with no padding between rows.
        JSAMPROW row = const_cast<JSAMPROW>(&s.samples[c.next_scanline * span]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes out(mem, mem + memSize);
    std::free(mem);
    // Changes only the size stated in the finished file; the compressed data still describes
    // s.width x s.height.
    if (s.frameWidth || s.frameHeight)
    {
        // The first start-of-frame marker (baseline, extended or progressive):
        // marker, length, precision, then height and width.
        for (size_t i = 0; i + 9 <= out.size(); ++i)
            if (out[i] == 0xFF && out[i + 1] >= 0xC0 && out[i + 1] <= 0xC2)
            {
                // A side left at 0 keeps its real size. A frameHeight of 300 is stored high byte
                // first, as 01 2C.
                const unsigned h = static_cast<unsigned>(s.frameHeight ? s.frameHeight : s.height);
                const unsigned w = static_cast<unsigned>(s.frameWidth ? s.frameWidth : s.width);
                out[i + 5] = static_cast<std::uint8_t>(h >> 8);
                out[i + 6] = static_cast<std::uint8_t>(h);
                out[i + 7] = static_cast<std::uint8_t>(w >> 8);
                out[i + 8] = static_cast<std::uint8_t>(w);
                break;
            }
    }
    return out;
}

Bytes pngSignature()
{
    return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}

// A claimedLength of zero or more is stored in place of the real size, while the data and the
// checksum stay those of the real bytes. The default path for a negative value stores data.size().
Bytes pngChunk(const std::string& type, const Bytes& data, long claimedLength, bool withCrc)
{
    Bytes out;
    putBE32(out, static_cast<std::uint32_t>(claimedLength >= 0 ? claimedLength : static_cast<long>(data.size())));
    Bytes typed(type.begin(), type.end());
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    // The checksum covers the type and the data but not the length, which is why those two are
    // joined first.
    if (withCrc)
        putBE32(out, static_cast<std::uint32_t>(crc32(0L, typed.data(), static_cast<uInt>(typed.size()))));
    return out;
}

// The data is 13 bytes, 4 + 4 for the size and five single ones. Width, height, depth and colour
// type are stored unchecked, so combinations that libpng would refuse can be written.
Bytes pngHeaderChunk(std::uint32_t width, std::uint32_t height, int bitDepth, int colorType)
{
    Bytes data;
    putBE32(data, width);
    putBE32(data, height);
    data.push_back(static_cast<std::uint8_t>(bitDepth));
    data.push_back(static_cast<std::uint8_t>(colorType));
    data.push_back(0); // deflate
    data.push_back(0); // adaptive filtering
    data.push_back(0); // not interlaced
    return pngChunk("IHDR", data);
}

} // namespace content

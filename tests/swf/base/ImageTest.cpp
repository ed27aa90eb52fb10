// The player's in-memory images.
#include "base/image.h"

#include "base/ev_file.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

// Covers the image types from allocation to file output: row pitches and refused sizes, halving in
// place, comparing and hashing alpha images, writing TGA, and the JPEG entry points. Expected
// values are computed by hand or, for TGA, by an outside decoder, so that the writer is not judged
// by its own reading of the format. The JPEG readers return null here, except that
// read_swf_jpeg2_with_tables fills an image from whatever jpeg::input it is handed; a fake input
// supplies its rows.
TEST(SwfImage, PitchesAndSizes)
{
    const struct
    {
        // RGB rows are rounded up to a multiple of four bytes: width 5 needs 15 and gets 16, width
        // 1 needs 3 and gets 4. Width 0 still gives an image, with pitch 0.
        int width;
        int rgb_pitch;
    } cases[] = {{5, 16}, {4, 12}, {1, 4}, {3, 12}, {0, 0}};
    for (const auto& c : cases)
    {
        std::unique_ptr<swf::image_rgb> rgb(swf::create_rgb(c.width, 2));
        ASSERT_NE(rgb, nullptr);
        EXPECT_EQ(rgb->pitch, c.rgb_pitch) << c.width;
        EXPECT_EQ(rgb->type, swf::image_base::RGB);
    }
    std::unique_ptr<swf::image_rgba> rgba(swf::create_rgba(5, 3));
    // Four-byte pixels need no padding, and alpha rows get none: 5 pixels are 5 bytes, so row 2
    // starts at byte 10.
    EXPECT_EQ(rgba->pitch, 20);
    std::unique_ptr<swf::image_alpha> alpha(swf::create_alpha(5, 3));
    EXPECT_EQ(alpha->pitch, 5);
    EXPECT_EQ(swf::scanline(alpha.get(), 2), alpha->data + 10);

    // Sizes that wrap 32 bits or pass the limit are refused, not allocated.
    EXPECT_EQ(swf::create_rgba(65536, 65536), nullptr);
    // 300000 bytes a row times 30000 rows is 9000000000, which cut to 32 bits would look like a
    // plausible 410065408.
    EXPECT_EQ(swf::create_rgb(100000, 30000), nullptr);
    EXPECT_EQ(swf::create_alpha(-1, 10), nullptr);
    EXPECT_EQ(swf::create_alpha(10, -1), nullptr);
    // A constructor cannot return null, so a refused size leaves an empty image: no data and width
    // 0.
    swf::image_rgba refused(70000, 70000);
    EXPECT_EQ(refused.data, nullptr);
    EXPECT_EQ(refused.width, 0);
}

TEST(SwfImage, MipHalving)
{
    swf::image_rgba four(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            four.set_pixel(x, y, static_cast<std::uint8_t>(x * 10 + y), static_cast<std::uint8_t>(255 - x),
                           static_cast<std::uint8_t>(y * 60), static_cast<std::uint8_t>(x + y));
    swf::make_next_miplevel(&four);
    EXPECT_EQ(four.width, 2);
    EXPECT_EQ(four.height, 2);
    EXPECT_EQ(four.pitch, 8);
    // Block (1, 1): x 2..3, y 2..3.
    const std::uint8_t* p = swf::scanline(&four, 1) + 4;
    // Each channel is the sum of the 2 by 2 block divided by four, rounded down: 110 / 4 gives 27.
    EXPECT_EQ(p[0], (22 + 32 + 23 + 33) / 4);
    EXPECT_EQ(p[1], (253 + 252 + 253 + 252) / 4);
    EXPECT_EQ(p[2], (120 + 120 + 180 + 180) / 4);
    EXPECT_EQ(p[3], (4 + 5 + 5 + 6) / 4);
    const std::uint8_t* q = swf::scanline(&four, 0);
    EXPECT_EQ(q[0], (0 + 10 + 1 + 11) / 4);

    // With an odd side only the size fields change and no averaging is done. Byte 0 stays 0, where
    // averaging the block would have given (0 + 21 + 84 + 105) / 4 = 52.
    swf::image_rgb odd(3, 2);
    for (int i = 0; i < odd.pitch * 2; ++i)
        odd.data[i] = static_cast<std::uint8_t>(i * 7);
    swf::make_next_miplevel(&odd);
    EXPECT_EQ(odd.width, 1);
    EXPECT_EQ(odd.height, 1);
    EXPECT_EQ(odd.pitch, 4);
    // The buffer keeps its old length of two 12-byte rows, so all 24 bytes can still be read after
    // the image has become 1 by 1.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(odd.data[i], static_cast<std::uint8_t>(i * 7)) << "untouched";

    // A side of 1 stays 1 rather than halving to 0.
    swf::image_rgba one(1, 1);
    one.set_pixel(0, 0, 1, 2, 3, 4);
    swf::make_next_miplevel(&one);
    EXPECT_EQ(one.width, 1);
    EXPECT_EQ(one.height, 1);
    EXPECT_EQ(one.data[3], 4);
}

TEST(SwfImage, AlphaImagesCompareAndHashOverTheirWidthOnly)
{
    swf::image_alpha a(3, 2);
    swf::image_alpha b(3, 2);
    // b gets a wider pitch with other bytes past the width.
    delete[] b.data;
    b.data = new (swf::MEM_HINT_DEFAULT) std::uint8_t[16];
    // Pitch and data must change together, as rows are found by stepping the pitch. Each row now
    // has 3 pixel bytes and 5 filler bytes.
    b.pitch = 8;
    for (int i = 0; i < 16; ++i)
        b.data[i] = 0xEE;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            a.set_pixel(x, y, static_cast<std::uint8_t>(x + 3 * y));
            b.set_pixel(x, y, static_cast<std::uint8_t>(x + 3 * y));
        }
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.compute_hash(), b.compute_hash());
    b.set_pixel(2, 1, 99);
    EXPECT_FALSE(a == b);
    // This cannot fail by a chance collision: xor with a byte and multiplying by the odd number 33
    // can both be undone modulo 2^32, so one changed byte always changes the result.
    EXPECT_NE(a.compute_hash(), b.compute_hash());
    // Six pixels as well, but in another shape, so the sizes alone must tell them apart.
    swf::image_alpha c(2, 3);
    EXPECT_FALSE(a == c);

    // The hash as defined: sizes' bytes last first, then each row backwards.
    swf::image_alpha tiny(1, 1);
    tiny.set_pixel(0, 0, 7);
    std::uint32_t h = 5381;
    // Both sides are 1, each fed as four bytes with the most significant first.
    const unsigned char sizes[] = {0, 0, 0, 1, 0, 0, 0, 1};
    for (unsigned char s : sizes)
        h = (h * 33u) ^ s;
    h = (h * 33u) ^ 7u;
    EXPECT_EQ(tiny.compute_hash(), h);
}

TEST(SwfImage, TgaFilesDecodeToThePixelsWritten)
{
    testsupport::TempDir dir;
    swf::image_rgba image(3, 2);
    const std::uint8_t pixels[2][3][4] = {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},
                                          {{255, 255, 255, 128}, {10, 20, 30, 0}, {200, 100, 50, 255}}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.set_pixel(x, y, pixels[y][x][0], pixels[y][x][1], pixels[y][x][2], pixels[y][x][3]);
    const std::string path = dir.file("out.tga");
    {
        // The inner block ends the file object before the file is read back, so that nothing is
        // left in a buffer.
        swf::ev_file out(path.c_str(), "wb");
        ASSERT_EQ(out.get_error(), 0);
        EXPECT_TRUE(swf::write_tga(&out, &image));
    }
    const std::string file = testsupport::readFile(path);
    ASSERT_EQ(file.size(), 18u + 24u);
    // In the TGA header, byte 2 is the image type (2 is uncompressed true colour), 12 and 14 are
    // the low bytes of width and height, 16 is the bits per pixel, and 17 at 0 puts the origin at
    // the bottom left.
    EXPECT_EQ(static_cast<unsigned char>(file[2]), 2);
    EXPECT_EQ(static_cast<unsigned char>(file[12]), 3);
    EXPECT_EQ(static_cast<unsigned char>(file[14]), 2);
    EXPECT_EQ(static_cast<unsigned char>(file[16]), 32);
    EXPECT_EQ(static_cast<unsigned char>(file[17]), 0);
    // The bottom row first, blue first.
    EXPECT_EQ(static_cast<unsigned char>(file[18]), 255);
    // Alpha 128 belongs to pixel (0, 1), which shows that the bottom row leads; pixel (0, 0) has
    // alpha 255.
    EXPECT_EQ(static_cast<unsigned char>(file[21]), 128);

    // An independent decoder reads the file back as the pixels written (it
    // keeps the file's row order unless asked to orient the picture).
    const std::string command = "convert '" + path + "' -auto-orient -depth 8 rgba:- 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string decoded;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        decoded.append(buffer, n);
    const int status = pclose(pipe);
    // Skips only when the command failed and gave no bytes. Partial output goes on to the size
    // check and fails there.
    if (status != 0 && decoded.empty())
        GTEST_SKIP() << "no image decoder available";
    ASSERT_EQ(decoded.size(), 24u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(static_cast<unsigned char>(decoded[static_cast<size_t>((y * 3 + x) * 4 + c)]), pixels[y][x][c])
                    << x << "," << y << " channel " << c;
}

TEST(SwfImage, TgaRefusesSidesBeyondItsFields)
{
    swf::image_rgba wide(70000, 1);
    wide.width = 70000; // as a file could claim
    swf::ev_file out(swf::ev_file::memory_buffer);
    // TGA stores each side in 16 bits, where 70000 would turn into 4464. The refusal comes before
    // any byte is written, hence position 0 below.
    EXPECT_FALSE(swf::write_tga(&out, &wide));
    EXPECT_EQ(out.tell(), 0);
}

TEST(SwfImage, NoJpegCodecAndPlainMemoryHelpers)
{
    testsupport::TempDir dir;
    const std::string path = dir.write("a.jpg", std::string("\xFF\xD8\xFF"));
    EXPECT_EQ(swf::read_jpeg(path.c_str()), nullptr);
    swf::ev_file in(swf::ev_file::memory_buffer);
    EXPECT_EQ(swf::read_jpeg(&in), nullptr);
    EXPECT_EQ(swf::read_swf_jpeg2(&in), nullptr);
    EXPECT_EQ(swf::read_swf_jpeg3(&in), nullptr);
    EXPECT_EQ(swf::jpeg::input::create(&in), nullptr);
    EXPECT_EQ(swf::jpeg::input::create_swf_jpeg2_header_only(&in), nullptr);
    EXPECT_EQ(swf::jpeg::output::create(&in, 1, 1, 90), nullptr);
    EXPECT_EQ(swf::read_swf_jpeg2_with_tables(nullptr), nullptr);

    char a[8] = "abcdefg";
    char b[8];
    EXPECT_EQ(png_memset(b, 'x', 7), b);
    // The fill covered only seven bytes, so the terminator has to be set before b is read as a
    // string.
    b[7] = 0;
    EXPECT_STREQ(b, "xxxxxxx");
    EXPECT_EQ(png_memcpy(b, a, 8), b);
    EXPECT_EQ(png_memcmp(a, b, 8), 0);
    EXPECT_EQ(png_strlen(a), 7ul);
}

// A reader that hands out rows of a known picture.
class FakeJpegRows : public swf::jpeg::input
{
public:
    void start_image() override { ++started; }
    void finish_image() override { ++finished; }
    int get_width() const override { return 2; }
    int get_height() const override { return 3; }
    void read_scanline(std::uint8_t* row) override
    {
        // Writes exactly one row of two RGB pixels, each byte being ten times the row number plus
        // its index.
        for (int i = 0; i < 6; ++i)
            row[i] = static_cast<std::uint8_t>(next_row * 10 + i);
        ++next_row;
    }
    int started = 0, finished = 0, next_row = 0;
};

TEST(SwfImage, JpegRowsIntoAnRgbImage)
{
    FakeJpegRows rows;
    // The reader is a local object whose counters are read afterwards, so the call must not take
    // ownership of it.
    std::unique_ptr<swf::image_rgb> image(swf::read_swf_jpeg2_with_tables(&rows));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 3);
    EXPECT_EQ(rows.started, 1);
    EXPECT_EQ(rows.finished, 1);
    // The last byte of the third row is 2 * 10 + 5 = 25, which holds only if the rows were read
    // once each and in order.
    EXPECT_EQ(swf::scanline(image.get(), 2)[5], 25);
}

} // namespace

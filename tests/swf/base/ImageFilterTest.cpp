// Resampling filters, resample and zoom.
#include "base/image_filters.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace
{

// Checks the filter functions at a few known points, then runs resample and zoom over small images
// whose results can be worked out by hand, and ends with the pixel, row and column helpers. Inputs
// are random, flat or marked at one corner, so a wrong weight, a shifted window or a pixel left
// unwritten shows up as a changed byte. resample is given no filter: a test chooses one through
// the global default_type, which the tests share and expect to find at 1.
TEST(SwfImageFilters, ValuesAtZeroAndAtTheSupport)
{
    const struct
    {
        int type;
        float at_zero;
    } cases[] = {{0, 1.0f}, {1, 1.0f}, {2, 0.75f}, {3, 0.6666667f}, {4, 1.0f}, {5, 1.0f}, {6, 8.0f / 9.0f}};
    for (const auto& c : cases)
    {
        const swf::filter_entry& f = swf::filter_table[c.type];
        EXPECT_NEAR(f.function(0), c.at_zero, 1e-6f) << c.type;
        // Type 0 has no check exactly at its support because a box need not fall to zero there.
        // The box filter counts one edge and not the other: 1 at 0.5 but 0 at -0.5, as checked
        // after the loop.
        if (c.type != 0)
        {
            EXPECT_EQ(f.function(f.support), 0.0f) << c.type;
            EXPECT_EQ(f.function(-f.support), 0.0f) << c.type;
        }
        EXPECT_EQ(f.function(f.support + 0.25f), 0.0f) << c.type;
        EXPECT_EQ(f.function(-f.support - 0.25f), 0.0f) << c.type;
        // Symmetric.
        EXPECT_EQ(f.function(0.3f), f.function(-0.3f)) << c.type;
    }
    EXPECT_EQ(swf::box_filter(0.5f), 1.0f);
    EXPECT_EQ(swf::box_filter(-0.5f), 0.0f);
    EXPECT_EQ(swf::filter_table[1].support, 1.0f);
    EXPECT_EQ(swf::filter_table[5].support, 3.0f);
    EXPECT_EQ(swf::default_type, 1);
    EXPECT_NEAR(swf::Lanczos3_filter(1.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(swf::bell_filter(1.0f), 0.125f, 1e-6f);
}

// Gives a reproducible picture for one seed. The four random draws are arguments of one call,
// whose order C++ leaves open, so which channel gets which draw may vary by compiler; compare
// against this image, not against fixed bytes.
std::unique_ptr<swf::image_rgba> filterTestImage(int w, int h, unsigned seed)
{
    std::unique_ptr<swf::image_rgba> image(swf::create_rgba(w, h));
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->set_pixel(x, y, static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                             static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()));
    return image;
}

TEST(SwfImageFilters, SameSizeWithTheTriangleFilterCopies)
{
    std::unique_ptr<swf::image_rgba> in = filterTestImage(9, 7, 1);
    std::unique_ptr<swf::image_rgba> out(swf::create_rgba(9, 7));
    // The corners are inclusive, so 0 to 8 covers nine columns. With equal sizes each output pixel
    // falls exactly on an input pixel, where the triangle weighs 1, and its neighbours at distance
    // 1 weigh 0.
    swf::resample(out.get(), 0, 0, 8, 6, in.get(), 0, 0, 8, 6);
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(0, std::memcmp(swf::scanline(out.get(), y), swf::scanline(in.get(), y), 36)) << y;

    std::unique_ptr<swf::image_rgb> in3(swf::create_rgb(5, 3));
    // Fills the padding too: five pixels take 15 bytes, but a row is 16. The comparison below
    // stops at 15, as the padding is no part of the picture.
    for (int i = 0; i < in3->pitch * 3; ++i)
        in3->data[i] = static_cast<std::uint8_t>(i * 13);
    std::unique_ptr<swf::image_rgb> out3(swf::create_rgb(5, 3));
    swf::resample(out3.get(), 0, 0, 4, 2, in3.get(), 0, 0, 4, 2);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(0, std::memcmp(swf::scanline(out3.get(), y), swf::scanline(in3.get(), y), 15)) << y;
}

void filterFillFlat(swf::image_rgba* image, std::uint8_t v)
{
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            image->set_pixel(x, y, v, v, v, 255);
}

TEST(SwfImageFilters, FlatImagesStayFlat)
{
    const struct
    {
        int in_w, in_h, out_w, out_h, type;
    } cases[] = {
        {4, 4, 13, 9, 1}, {3, 5, 20, 20, 1}, {10, 10, 7, 7, 1}, // the shrink that striped before
        {10, 3, 3, 2, 1},  {10, 10, 7, 7, 2}, {10, 10, 7, 7, 3}, {6, 6, 17, 4, 6},
    };
    for (const auto& c : cases)
    {
        // Has to be set before resample is called, since the call itself does not name a filter.
        swf::default_type = c.type;
        std::unique_ptr<swf::image_rgba> in(swf::create_rgba(c.in_w, c.in_h));
        filterFillFlat(in.get(), 200);
        std::unique_ptr<swf::image_rgba> out(swf::create_rgba(c.out_w, c.out_h));
        // Starts the output at 0, so a pixel that resample skips reads 0 instead of 200.
        filterFillFlat(out.get(), 0);
        swf::resample(out.get(), 0, 0, c.out_w - 1, c.out_h - 1, in.get(), 0, 0, static_cast<float>(c.in_w - 1),
                      static_cast<float>(c.in_h - 1));
        // The weights of each output pixel must add up to one, or a flat 200 would come out darker
        // or lighter. Red stands for all three colours, which were filled alike.
        for (int y = 0; y < c.out_h; ++y)
            for (int x = 0; x < c.out_w; ++x)
                ASSERT_EQ(swf::scanline(out.get(), y)[4 * x], 200)
                    << c.in_w << "->" << c.out_w << " type " << c.type << " at " << x << "," << y;
    }
    // Puts the shared setting back to the value the other tests count on.
    swf::default_type = 1;
}

TEST(SwfImageFilters, OnePixelOutputAndWindowsPastTheEdges)
{
    std::unique_ptr<swf::image_rgba> in(swf::create_rgba(4, 4));
    filterFillFlat(in.get(), 90);
    // The one dark corner tells sampling from averaging: row 0 averaged over its four columns
    // would give (10 + 3 * 90) / 4 = 70, not 10.
    in->set_pixel(0, 0, 10, 10, 10, 255);
    std::unique_ptr<swf::image_rgba> out(swf::create_rgba(3, 3));
    filterFillFlat(out.get(), 0);
    // One pixel wide: scale 1 on that axis, so the column is sampled, not
    // averaged over the whole input.
    swf::resample(out.get(), 1, 0, 1, 2, in.get(), 0, 0, 3, 2);
    EXPECT_EQ(swf::scanline(out.get(), 0)[4], 10);
    EXPECT_EQ(swf::scanline(out.get(), 0)[0], 0) << "outside the output rectangle";

    // A window left of and above the image repeats its first column and row.
    swf::resample(out.get(), 0, 0, 2, 2, in.get(), -2, -2, 0, 0);
    // Input positions -2 to 0 all clamp to pixel (0, 0), so the first and the last output pixel
    // both read the dark corner.
    EXPECT_EQ(swf::scanline(out.get(), 0)[0], 10);
    EXPECT_EQ(swf::scanline(out.get(), 2)[8], 10);
    // Output rectangles reaching past the image are clipped.
    swf::resample(out.get(), -5, -5, 10, 10, in.get(), 0, 0, 3, 3);
}

TEST(SwfImageFilters, ZoomSamplesAndClampsItsNeighbours)
{
    // The two-pixel example: the second pixel mixes half of the first's
    // neighbour in.
    swf::image_rgba two(2, 1);
    two.set_pixel(0, 0, 0, 100, 255, 10);
    two.set_pixel(1, 0, 200, 50, 0, 10);
    swf::image_rgba out(2, 1);
    swf::zoom(&two, &out);
    const std::uint8_t* p = swf::scanline(&out, 0);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 100);
    // 32768 is one half in 16.16 fixed point. Red gives 0 + 100 = 100 and green 100 - 25 = 75.
    // Blue gives 255 - 128 = 127, because shifting -127.5 right rounds it down.
    EXPECT_EQ(p[4], 0 + (((200 - 0) * 32768) >> 16));
    EXPECT_EQ(p[5], (100 + (((50 - 100) * 32768) >> 16)) & 0xFF);
    EXPECT_EQ(p[6], (255 + (((0 - 255) * 32768) >> 16)) & 0xFF);

    // One pixel wide and high: every output pixel is that pixel.
    swf::image_rgba one(1, 1);
    one.set_pixel(0, 0, 1, 2, 3, 4);
    swf::image_rgba big(5, 3);
    swf::zoom(&one, &big);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(swf::scanline(&big, y)[4 * x + 2], 3);

    // Shrinking and growing flat images keeps them flat.
    swf::image_rgba flat(7, 5);
    filterFillFlat(&flat, 77);
    swf::image_rgba grown(20, 11);
    swf::zoom(&flat, &grown);
    swf::image_rgba shrunk(3, 2);
    swf::zoom(&flat, &shrunk);
    // The last column of the last row is where a source position would first run past the input.
    EXPECT_EQ(swf::scanline(&grown, 10)[4 * 19], 77);
    EXPECT_EQ(swf::scanline(&shrunk, 1)[4 * 2], 77);

    // No destination pixels: nothing happens.
    swf::image_rgba empty(0, 0);
    swf::zoom(&flat, &empty);
}

TEST(SwfImageFilters, PixelHelpers)
{
    swf::image_rgb img(2, 2);
    swf::put_pixel(&img, 1, 1, 300.0f, -4.0f, 12.5f);
    swf::put_pixel(&img, 2, 0, 1, 1, 1);
    swf::put_pixel(&img, -1, 0, 1, 1, 1);
    const std::uint8_t* p = swf::scanline(&img, 1) + 3;
    // Values are clamped to 0..255 and rounded: 300 becomes 255, -4 becomes 0 and 12.5 becomes 13.
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 13);
    swf::put_pixel(&img, 0, 1, 7, 8, 9);
    std::uint8_t row[3 * 5];
    // Asks for columns -1 to 3 of row 7 in a 2 by 2 image. Row 7 clamps to row 1, and the columns
    // read are 0, 0, 1, 1, 1.
    swf::get_row(row, &img, -1, 5, 7);
    EXPECT_EQ(row[0], 7) << "left of column 0 repeats it";
    EXPECT_EQ(row[3], 7);
    EXPECT_EQ(row[6], 255);
    EXPECT_EQ(row[12], 255) << "right of the last column repeats it";
    std::uint8_t column[6];
    // Column 9 clamps to column 1. The buffer holds three bytes for each of the two rows, so index
    // 3 is the red of pixel (1, 1).
    swf::get_column(column, &img, 9);
    EXPECT_EQ(column[3], 255);
}

} // namespace

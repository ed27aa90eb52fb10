// The render handler's bitmaps over engine textures: pixels kept in an
// engine image until the first layout, in the engine's word layouts (red
// and blue trade places), textures made through the driver's list with
// nearest sampling, texture bitmaps held by reference.
#include "base/image.h"
#include "base/membuf.h"
#include "render/bitmap_info_ogl.h"
#include "support/FakeTexture.h"
#include "support/FakeVideoDriver.h"
#include "support/ImageFileBuilders.h"
#include "video/IImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

using swf::bitmap_info_ogl;

// Copies the first count bytes of the image waiting for layout, or returns nothing when there is
// none. The bytes are read straight through without a row pitch, so count must stay within the
// image and the rows must be tightly packed for the result to be pixels only.
std::vector<duz::u8> pendingBytes(const bitmap_info_ogl& b, int count)
{
    duz::video::IImage* image = b.get_pending_image();
    if (!image)
        return {};
    const duz::u8* p = static_cast<const duz::u8*>(image->lock());
    std::vector<duz::u8> out(p, p + count);
    image->unlock();
    return out;
}

TEST(EngineBitmaps, ColourImagesBecomeEngineWordsBlueFirst)
{
    testsupport::FakeVideoDriver driver;
    swf::image_rgba* rgba = swf::create_rgba(2, 1);
    rgba->set_pixel(0, 0, 10, 20, 30, 40);
    rgba->set_pixel(1, 0, 1, 2, 3, 4);
    bitmap_info_ogl fromRgba(&driver, rgba);
    // The source image is deleted before the bitmap is read, so the bitmap must have converted the
    // pixels into storage of its own.
    delete rgba;
    EXPECT_EQ(fromRgba.get_pending_image()->getColorFormat(), duz::video::ECF_A8R8G8B8);
    // Red 10, green 20, blue 30 and alpha 40 make the word 0x280A141E, which a little-endian
    // machine stores as 30, 20, 10, 40.
    EXPECT_EQ(pendingBytes(fromRgba, 8), (std::vector<duz::u8>{30, 20, 10, 40, 3, 2, 1, 4}));

    // RGB rows are padded to four bytes: the row pitch is followed.
    swf::image_rgb* rgb = swf::create_rgb(1, 2);
    swf::scanline(rgb, 0)[0] = 10;
    swf::scanline(rgb, 0)[1] = 20;
    swf::scanline(rgb, 0)[2] = 30;
    swf::scanline(rgb, 1)[0] = 7;
    swf::scanline(rgb, 1)[1] = 8;
    swf::scanline(rgb, 1)[2] = 9;
    bitmap_info_ogl fromRgb(&driver, rgb);
    delete rgb;
    // Each source row has three colour bytes and one of padding. Stepping by three would start the
    // second row on the padding byte instead of on 7. RGB carries no alpha, so every pixel comes
    // out opaque with 255.
    EXPECT_EQ(pendingBytes(fromRgb, 8), (std::vector<duz::u8>{30, 20, 10, 255, 9, 8, 7, 255}));
    EXPECT_EQ(fromRgb.get_width(), 1);
    EXPECT_EQ(fromRgb.get_height(), 2);
}

TEST(EngineBitmaps, AlphaBitmapsCopyTheirRowsOrNothing)
{
    testsupport::FakeVideoDriver driver;
    unsigned char data[6] = {1, 2, 3, 4, 5, 6};
    // One byte per pixel: 3 x 2 gives six bytes, kept in their order with no channel swap.
    bitmap_info_ogl alpha(&driver, 3, 2, data);
    EXPECT_EQ(alpha.get_pending_image()->getColorFormat(), duz::video::ECF_A8);
    EXPECT_EQ(pendingBytes(alpha, 6), (std::vector<duz::u8>(data, data + 6)));
    // Null data still gives an image of the requested size; its contents are not checked here.
    bitmap_info_ogl blank(&driver, 3, 2, nullptr);
    EXPECT_NE(nullptr, blank.get_pending_image());
    EXPECT_EQ(blank.get_width(), 3);

    // Without a driver there is nothing to lay out or lock.
    bitmap_info_ogl orphan(nullptr, 4, 4, nullptr);
    EXPECT_EQ(nullptr, orphan.lock());
    EXPECT_EQ(nullptr, orphan.get_texture());
}

TEST(EngineBitmaps, LayoutMakesOneNearestSampledTexturePerBitmap)
{
    testsupport::FakeVideoDriver driver;
    driver.makeTexturesFromImages(true);
    int destroyed = 0;
    driver.countDestructionsIn(&destroyed);
    {
        // The inner scope ends the bitmaps while the driver is still alive, so the destructions
        // counted after it come from the bitmaps and not from the driver's own teardown.
        bitmap_info_ogl a(&driver, 5, 3, nullptr);
        bitmap_info_ogl b(&driver, 5, 3, nullptr);
        EXPECT_EQ(nullptr, a.get_texture()) << "no texture before it is needed";
        a.layout();
        b.layout();
        ASSERT_NE(nullptr, a.get_texture());
        ASSERT_NE(nullptr, b.get_texture());
        EXPECT_NE(a.get_texture(), b.get_texture());
        // Both textures carry the same name yet are distinct objects, so layout must create a
        // texture each time and not look one up by name.
        EXPECT_EQ(driver.imageTextureNames(), (std::vector<std::string>{"image", "image"}));
        EXPECT_EQ(a.get_texture()->getMinFilter(), duz::video::ETF_NEAREST);
        EXPECT_EQ(a.get_texture()->getMagFilter(), duz::video::ETF_NEAREST);
        EXPECT_TRUE(a.is_owned_by_driver());
        // Layout uses up the pending image, so pixels wait there only until the texture exists.
        EXPECT_EQ(nullptr, a.get_pending_image());
        // The size stays the image's.
        EXPECT_EQ(a.get_width(), 5);
        a.layout();
        EXPECT_EQ(driver.imageTextureNames().size(), 2u) << "laid out once";
        // The qualified call bypasses any override in the fake and asks the base driver for its
        // own texture count.
        EXPECT_EQ(driver.CNullDriver::getTextureCount(), 2u);
    }
    EXPECT_EQ(destroyed, 2) << "the driver's textures go with their bitmaps";
    EXPECT_EQ(driver.CNullDriver::getTextureCount(), 0u);
}

TEST(EngineBitmaps, TextureBitmapsHoldTheirTextureByReference)
{
    testsupport::FakeVideoDriver driver;
    int destroyed = 0;
    auto* texture = new testsupport::FakeTexture("menu", duz::core::dimension2d<duz::s32>(64, 32), &destroyed);
    {
        bitmap_info_ogl b(&driver, texture);
        // This gives up the test's own reference from new. The texture survives only because the
        // bitmap took one for itself.
        texture->drop();
        EXPECT_EQ(destroyed, 0) << "the bitmap holds it";
        EXPECT_EQ(b.get_texture(), texture);
        EXPECT_EQ(b.get_width(), 64);
        EXPECT_EQ(b.get_height(), 32);
        // A texture handed in is merely shared, while one made by layout is reported as owned by
        // the driver.
        EXPECT_FALSE(b.is_owned_by_driver());

        // set_texture lets the old one go and takes the new one's size.
        auto* other = new testsupport::FakeTexture("other", duz::core::dimension2d<duz::s32>(8, 4), &destroyed);
        // The bitmap held the last reference to the first texture, so replacing it destroys that
        // texture and the count becomes 1. The new one then lives on the bitmap's reference until
        // the scope ends, which makes 2.
        b.set_texture(other);
        other->drop();
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(b.get_width(), 8);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(EngineBitmaps, NativeBitmapsDecodeUnderNamesOfTheirOwn)
{
    testsupport::FakeVideoDriver driver;
    driver.makeTexturesFromImages(true);
    imgfix::PngDesc d;
    d.width = 1;
    d.height = 1;
    d.rows.push_back({10, 20, 30});
    const std::vector<std::uint8_t> png = imgfix::buildPNG(d);
    {
        // Identical bytes, two bitmaps alive at once: two textures, never
        // one found again by a shared name.
        std::unique_ptr<bitmap_info_ogl> a(
            bitmap_info_ogl::create_native(&driver, 1, 1, new swf::membuf(png.data(), static_cast<int>(png.size()))));
        // Each bitmap gets a separate membuf and takes ownership of it, so the two share no bytes
        // even though the contents match.
        std::unique_ptr<bitmap_info_ogl> b(
            bitmap_info_ogl::create_native(&driver, 1, 1, new swf::membuf(png.data(), static_cast<int>(png.size()))));
        EXPECT_EQ(nullptr, a->get_texture()) << "decoded when first drawn";
        // The width comes from the arguments to create_native, so it is known before anything is
        // decoded.
        EXPECT_EQ(1, a->get_width());
        a->layout();
        b->layout();
        ASSERT_NE(nullptr, a->get_texture());
        ASSERT_NE(nullptr, b->get_texture());
        EXPECT_NE(a->get_texture(), b->get_texture());
        ASSERT_EQ(2u, driver.imageTextureNames().size());
        // Bitmaps laid out from pixels can share the name "image", but decoded ones need distinct
        // names to stay apart.
        EXPECT_NE(driver.imageTextureNames()[0], driver.imageTextureNames()[1]);
        EXPECT_TRUE(a->is_owned_by_driver());
    }
    EXPECT_EQ(driver.CNullDriver::getTextureCount(), 0u);

    // Bytes no loader reads: no texture, drawn untextured; a bitmap without
    // texture locks to null and unlocks to nothing.
    const unsigned char junk[3] = {1, 2, 3};
    std::unique_ptr<bitmap_info_ogl> broken(
        bitmap_info_ogl::create_native(&driver, 2, 2, new swf::membuf(junk, 3)));
    EXPECT_EQ(nullptr, broken->lock());
    broken->unlock();
    EXPECT_EQ(nullptr, broken->get_texture());
    // This bitmap has a driver but neither an image nor bytes, so there is nothing to make a
    // texture from.
    bitmap_info_ogl empty(&driver);
    EXPECT_EQ(nullptr, empty.lock());
    empty.unlock();
    // Never laid out, the bytes go with the bitmap (the leak check sees it).
    bitmap_info_ogl* unused =
        bitmap_info_ogl::create_native(&driver, 1, 1, new swf::membuf(png.data(), static_cast<int>(png.size())));
    delete unused;
}

TEST(EngineBitmaps, PowerOfTwoRoundingAndVectorHelpers)
{
    // This is neither plain rounding up nor rounding to the nearest power: 9 drops to 8 and 129 to
    // 128, yet 160 goes up to 256 although 128 is closer. Zero and negative sizes give 0.
    const int cases[][2] = {{0, 0}, {-3, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {9, 8}, {100, 128}, {129, 128}, {160, 256}};
    for (const auto& c : cases)
        EXPECT_EQ(bitmap_info_ogl::p2(c[0]), c[1]) << c[0];

    float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3];
    // The x axis crossed with the y axis gives +z, which fixes the operand order; swapping the
    // inputs would give -1.
    swf::cross(x, y, z);
    EXPECT_EQ(z[0], 0);
    EXPECT_EQ(z[1], 0);
    EXPECT_EQ(z[2], 1);
    // A vector crossed with itself is zero, so the 1 held in x[0] has to be overwritten.
    swf::cross(x, x, x);
    EXPECT_EQ(x[0], 0) << "the output may be an input";
    float v[3] = {3, 0, 4};
    // The length is 5, from 9 + 16 = 25, so the components become 3 / 5 and 4 / 5.
    swf::normalize(v);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    float zero[3] = {0, 0, 0};
    // Dividing by a length of zero would give NaN, so a zero vector has to come back as zeros.
    swf::normalize(zero);
    EXPECT_EQ(zero[0], 0);
    EXPECT_FALSE(std::isnan(zero[1]));
}

} // namespace

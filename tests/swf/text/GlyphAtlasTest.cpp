// The glyph atlas, locked in memory (the recording handler's alpha bitmap):
// every region holds FreeType's bitmap byte for byte, live regions never
// overlap and stay inside the atlas; keys keep size and face whole; what can
// never fit is refused without touching the atlas; a full atlas flushes and
// reuses the region filled longest ago, else starts again; glowing and
// blurred glyphs; the flush's unlock.
#include "TextTestSupport.h"

#include "render/filter_engine.h"
#include "support/TempDir.h"
#include "support/TrueTypeBuilder.h"
#include "text/glyph_provider.h"
#include "text/glyph_texture_cache.h"

namespace
{

using swf::glyph_texture_cache;
using texttest::FreeTypeGlyph;

class GlyphAtlas : public texttest::FontTest
{
protected:
    void SetUp() override
    {
        texttest::FontTest::SetUp();
        ASSERT_TRUE(m_sans.ok()) << "the test font (scripts/install-deps.sh) is needed";
        m_context = new swf::player_context();
    }
    void TearDown() override
    {
        m_context = nullptr;
        texttest::FontTest::TearDown();
    }
    glyph_texture_cache* atlasOf(int size)
    {
        delete m_context->m_glyph_provider;
        m_context->m_glyph_provider = new swf::glyph_provider(size, size, true);
        return m_context->m_glyph_provider->get_texture_cache();
    }
    swf::face_entity* face(const char* name = "Test Sans", bool bold = false)
    {
        return m_context->m_glyph_provider->get_face_entity(name, bold, false);
    }
    testsupport::RecordedBitmap* bitmapOf(glyph_texture_cache* atlas)
    {
        return static_cast<testsupport::RecordedBitmap*>(atlas->get_bitmap());
    }
    swf::rect regionOf(glyph_texture_cache* atlas, std::uint16_t code, swf::face_entity* fe, int size,
                       const glyph_texture_cache::filter_info& fi = glyph_texture_cache::filter_info())
    {
        swf::rect r(-1, -1, -1, -1);
        atlas->get_glyph_region(code, fe, size, fi, r);
        return r;
    }
    // The atlas bytes of the region's top-left w x h pixels.
    std::vector<std::uint8_t> atlasBytes(glyph_texture_cache* atlas, const swf::rect& r, int w, int h)
    {
        std::vector<std::uint8_t> out;
        const std::vector<std::uint8_t>& pixels = bitmapOf(atlas)->pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(pixels[static_cast<size_t>((static_cast<int>(r.y_min) + y) * atlas->get_width() +
                                                         static_cast<int>(r.x_min) + x)]);
        return out;
    }
    // The region holds the glyph at its top-left and nothing else.
    void expectRegionHolds(glyph_texture_cache* atlas, const swf::rect& r, const FreeTypeGlyph& g)
    {
        const int w = static_cast<int>(r.x_max - r.x_min), h = static_cast<int>(r.y_max - r.y_min);
        ASSERT_GE(w, g.pitch + 1);
        ASSERT_GE(h, g.rows + 1);
        const std::vector<std::uint8_t> bytes = atlasBytes(atlas, r, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(bytes[static_cast<size_t>(y * w + x)], g.at(x, y)) << x << ", " << y;
    }

    texttest::FreeTypeReference m_sans{testsupport::kSansFontFile};
    swf::smart_ptr<swf::player_context> m_context;
};

TEST_F(GlyphAtlas, EveryRegionHoldsFreeTypesBitmapAndRegionsNeverOverlap)
{
    glyph_texture_cache* atlas = atlasOf(512);
    texttest::FreeTypeReference bold(testsupport::kSansBoldFontFile);
    struct Placed
    {
        swf::rect region;
        FreeTypeGlyph glyph;
    };
    std::vector<Placed> placed;
    for (int size : {12, 16, 24, 33})
        for (bool isBold : {false, true})
            for (char c : std::string("Hg&@W.jy"))
            {
                SCOPED_TRACE(testing::Message() << c << " at " << size << (isBold ? " bold" : ""));
                const swf::rect r = regionOf(atlas, static_cast<std::uint16_t>(c), face("Test Sans", isBold), size);
                ASSERT_NE(nullptr, atlas->get_locked_pixels()) << "locked in memory";
                EXPECT_EQ(atlas->get_locked_pixels(), bitmapOf(atlas)->pixels.data());
                const FreeTypeGlyph g = (isBold ? bold : m_sans).render(static_cast<std::uint32_t>(c), size);
                ASSERT_NO_FATAL_FAILURE(expectRegionHolds(atlas, r, g));
                EXPECT_GE(r.x_min, 0);
                EXPECT_GE(r.y_min, 0);
                EXPECT_LE(r.x_max, 512);
                EXPECT_LE(r.y_max, 512);
                ASSERT_TRUE(atlas->verify_integrity());
                placed.push_back({r, g});
                // Found again, not added again.
                const int regions = atlas->get_used().size();
                const swf::rect again = regionOf(atlas, static_cast<std::uint16_t>(c), face("Test Sans", isBold), size);
                EXPECT_EQ(again.x_min, r.x_min);
                EXPECT_EQ(again.y_min, r.y_min);
                EXPECT_EQ(atlas->get_used().size(), regions);
            }
    // Later glyphs wrote nothing over earlier ones.
    for (const Placed& p : placed)
        ASSERT_NO_FATAL_FAILURE(expectRegionHolds(atlas, p.region, p.glyph));
    EXPECT_EQ(m_renderer.flushes, 0);
}

// Sizes 12 and 268, and one code of two faces, are four glyphs.
TEST_F(GlyphAtlas, KeysKeepThePixelSizeAndTheFaceWhole)
{
    glyph_texture_cache* atlas = atlasOf(512);
    const swf::rect small = regionOf(atlas, 'H', face(), 12);
    const swf::rect large = regionOf(atlas, 'H', face(), 12 + 256);
    EXPECT_NE(small.x_min + 1000 * small.y_min, large.x_min + 1000 * large.y_min);
    EXPECT_GT(large.x_max - large.x_min, 100);
    ASSERT_NO_FATAL_FAILURE(expectRegionHolds(atlas, small, m_sans.render('H', 12)));

    const swf::rect plain = regionOf(atlas, 'g', face(), 16);
    const swf::rect bold = regionOf(atlas, 'g', face("Test Sans", true), 16);
    EXPECT_NE(plain.x_min + 1000 * plain.y_min, bold.x_min + 1000 * bold.y_min);
    texttest::FreeTypeReference boldRef(testsupport::kSansBoldFontFile);
    ASSERT_NO_FATAL_FAILURE(expectRegionHolds(atlas, bold, boldRef.render('g', 16)));
    EXPECT_EQ(atlas->get_used().size(), 4);
    EXPECT_FALSE(glyph_texture_cache::make_key('H', face(), 12, {}) == glyph_texture_cache::make_key('H', face(), 268, {}));
}

// A glyph no region of the atlas can hold gets an empty rectangle; the
// atlas keeps what it had and nothing is flushed.
TEST_F(GlyphAtlas, AGlyphLargerThanTheAtlasIsRefused)
{
    glyph_texture_cache* atlas = atlasOf(64);
    const swf::rect h = regionOf(atlas, 'H', face(), 12);
    for (int i = 0; i < 2; ++i)
    {
        const swf::rect big = regionOf(atlas, 'W', face(), 100);
        EXPECT_EQ(big.x_min, 0);
        EXPECT_EQ(big.x_max, 0);
        EXPECT_EQ(big.y_min, 0);
        EXPECT_EQ(big.y_max, 0);
    }
    EXPECT_EQ(m_renderer.flushes, 0);
    EXPECT_EQ(atlas->get_used().size(), 1);
    ASSERT_NO_FATAL_FAILURE(expectRegionHolds(atlas, h, m_sans.render('H', 12)));
    // No face: nothing to draw, nothing touched.
    const swf::rect none = regionOf(atlas, 'H', nullptr, 12);
    EXPECT_EQ(none.x_max, 0);
    EXPECT_EQ(atlas->get_used().size(), 1);
}

// Sixteen one-cell glyphs fill a 64 x 64 atlas. The next one flushes the
// handler and takes the region filled first; one needing two cells, when
// every region is a single cell, empties the atlas and starts at its corner.
TEST_F(GlyphAtlas, AFullAtlasReusesTheOldestRegionThenStartsAgain)
{
    glyph_texture_cache* atlas = atlasOf(64);
    std::vector<swf::rect> regions;
    for (char c = 'a'; c < 'a' + 16; ++c)
    {
        regions.push_back(regionOf(atlas, static_cast<std::uint16_t>(c), face(), 8));
        ASSERT_EQ(regions.back().x_max - regions.back().x_min, 16) << c;
        ASSERT_EQ(regions.back().y_max - regions.back().y_min, 16) << c;
    }
    EXPECT_EQ(atlas->get_used().size(), 16);
    EXPECT_EQ(m_renderer.flushes, 0);

    const swf::rect q = regionOf(atlas, 'q', face(), 8);
    EXPECT_EQ(m_renderer.flushes, 1);
    EXPECT_EQ(q.x_min, regions[0].x_min);
    EXPECT_EQ(q.y_min, regions[0].y_min);
    EXPECT_FALSE(atlas->get_used().get(glyph_texture_cache::make_key('a', face(), 8, {}), nullptr));
    EXPECT_EQ(atlas->get_used().size(), 16);
    ASSERT_NO_FATAL_FAILURE(expectRegionHolds(atlas, q, m_sans.render('q', 8)));
    // The next reuse takes 'b's region, filled second.
    const swf::rect r = regionOf(atlas, 'r', face(), 8);
    EXPECT_EQ(r.x_min, regions[1].x_min);
    EXPECT_EQ(m_renderer.flushes, 2);

    const swf::rect w = regionOf(atlas, 'W', face(), 16);
    EXPECT_EQ(m_renderer.flushes, 3);
    EXPECT_EQ(w.x_min, 0);
    EXPECT_EQ(w.y_min, 0);
    EXPECT_EQ(atlas->get_used().size(), 1) << "every earlier region forgotten";
    ASSERT_NO_FATAL_FAILURE(expectRegionHolds(atlas, w, m_sans.render('W', 16)));
    EXPECT_TRUE(atlas->verify_integrity());
}

// The pixels stay locked from the first glyph until the flush's unlock
// hands them to the texture; the next glyph locks them again and keeps
// what the atlas holds.
TEST_F(GlyphAtlas, UnlockAllHandsThePixelsOverAndTheNextGlyphLocksAgain)
{
    glyph_texture_cache* atlas = atlasOf(128);
    testsupport::RecordedBitmap* bitmap = bitmapOf(atlas);
    EXPECT_EQ(bitmap->locks, 0);
    const swf::rect h = regionOf(atlas, 'H', face(), 16);
    regionOf(atlas, 'i', face(), 16);
    EXPECT_EQ(bitmap->locks, 1);
    swf::texture_cache::unlock_all(m_context.get_ptr());
    EXPECT_EQ(bitmap->unlocks, 1);
    EXPECT_EQ(nullptr, atlas->get_locked_pixels());
    swf::texture_cache::unlock_all(m_context.get_ptr());
    EXPECT_EQ(bitmap->unlocks, 1) << "nothing locked, nothing unlocked";
    regionOf(atlas, 'j', face(), 16);
    EXPECT_EQ(bitmap->locks, 2);
    ASSERT_NO_FATAL_FAILURE(expectRegionHolds(atlas, h, m_sans.render('H', 16)));
    swf::texture_cache::unlock_all(nullptr);
}

// A glow of radius 2 stamps the glyph at the 25 offsets (0..4, 0..4),
// weighted by sqrt_table[sqrt_table[level]] / 255 with level falling from
// 255 at the centre (2, 2) to 0 at distance 4. A glyph of one full pixel
// shows the weights themselves.
TEST_F(GlyphAtlas, GlowStampsTheWeightsAroundTheGlyph)
{
    testsupport::TrueTypeBuilder builder(1000);
    builder.addBox('x', 0, 0, 100, 100, 200);
    testsupport::TempDir dir;
    testsupport::setTestFontFile("Dot", false, false, dir.write("dot.ttf", builder.build()));
    glyph_texture_cache* atlas = atlasOf(128);
    texttest::FreeTypeReference dotRef(dir.file("dot.ttf").c_str());
    ASSERT_TRUE(dotRef.ok());
    const FreeTypeGlyph dot = dotRef.render('x', 10);
    ASSERT_EQ(dot.width, 1);
    ASSERT_EQ(dot.rows, 1);
    ASSERT_EQ(dot.at(0, 0), 255);

    const swf::rect r = regionOf(atlas, 'x', face("Dot"), 10, glyph_texture_cache::filter_info(2, 0, 0));
    const std::vector<std::uint8_t> bytes = atlasBytes(atlas, r, 16, 16);
    int stamped = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const int v = bytes[static_cast<size_t>(y * 16 + x)];
            const int d = std::abs(x - 2) + std::abs(y - 2);
            if (x > 4 || y > 4 || d >= 4)
            {
                EXPECT_EQ(v, 0) << x << ", " << y;
                continue;
            }
            const int level = static_cast<int>((4 - d) / 4.0f * 255.0f);
            EXPECT_EQ(v, static_cast<int>(255 * (swf::sqrt_table[swf::sqrt_table[level]] / 255.0f))) << x << ", " << y;
            stamped += v > 0;
        }
    EXPECT_EQ(bytes[2 * 16 + 2], 255) << "the centre weighs 1";
    // Offsets run from 0 to 2g, so the diamond of distances below 4 loses
    // its four tips, one on each side: 25 - 4, and the glow is as heavy
    // on every side of the glyph.
    EXPECT_EQ(stamped, 21) << "every offset nearer than 4 leaves ink";
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
        {
            EXPECT_EQ(bytes[static_cast<size_t>(y * 16 + x)], bytes[static_cast<size_t>(y * 16 + 4 - x)]) << x << ", " << y;
            EXPECT_EQ(bytes[static_cast<size_t>(y * 16 + x)], bytes[static_cast<size_t>((4 - y) * 16 + x)]) << x << ", " << y;
        }
    // The plain glyph is a glyph of its own.
    const swf::rect plain = regionOf(atlas, 'x', face("Dot"), 10);
    EXPECT_NE(plain.x_min + 1000 * plain.y_min, r.x_min + 1000 * r.y_min);
    EXPECT_EQ(atlasBytes(atlas, plain, 2, 1), (std::vector<std::uint8_t>{255, 0}));
}

// A blurred glyph is the glyph placed blur x, blur y into its region and
// run through the horizontal pass, then the vertical one.
TEST_F(GlyphAtlas, BlurredGlyphsAreThePassesOverThePlacedGlyph)
{
    glyph_texture_cache* atlas = atlasOf(256);
    struct Blur
    {
        int x, y;
    } blurs[] = {{2, 3}, {2, 0}, {0, 4}};
    for (const Blur& b : blurs)
    {
        SCOPED_TRACE(testing::Message() << b.x << " x " << b.y);
        const FreeTypeGlyph g = m_sans.render('g', 16);
        int rw = g.pitch + 1 + 2 * b.x, rh = g.rows + 1 + 2 * b.y;
        swf::texture_cache::get_region_size_requirement(rw, rh);
        std::vector<std::uint8_t> placed(static_cast<size_t>(rw * rh), 0), passed(placed.size(), 0);
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                placed[static_cast<size_t>((y + b.y) * rw + x + b.x)] = g.at(x, y);
        swf::filter f;
        f.m_kind = swf::filter::BLUR;
        f.m_blur_x = static_cast<float>(b.x);
        f.m_blur_y = static_cast<float>(b.y);
        swf::filter_engine::params p;
        p.m_filter = &f;
        p.m_source = {placed.data(), 0, 0, rw - 1, rh - 1, rw, 1};
        p.m_destination = {passed.data(), 0, 0, rw - 1, rh - 1, rw, 1};
        std::vector<std::uint8_t>* result = &placed;
        if (b.x)
        {
            swf::filter_engine::apply_blur_h(p);
            std::swap(p.m_source, p.m_destination);
            result = &passed;
        }
        if (b.y)
        {
            swf::filter_engine::apply_blur_v(p);
            result = result == &passed ? &placed : &passed;
        }

        const swf::rect r =
            regionOf(atlas, 'g', face(), 16,
                     glyph_texture_cache::filter_info(0, static_cast<std::uint8_t>(b.x), static_cast<std::uint8_t>(b.y)));
        ASSERT_EQ(r.x_max - r.x_min, rw);
        ASSERT_EQ(r.y_max - r.y_min, rh);
        const std::vector<std::uint8_t> got = atlasBytes(atlas, r, rw, rh);
        for (int y = 0; y < rh; ++y)
            for (int x = 0; x < rw; ++x)
            {
                const int want = x < rw - 1 && y < rh - 1 ? (*result)[static_cast<size_t>(y * rw + x)] : 0;
                ASSERT_EQ(got[static_cast<size_t>(y * rw + x)], want) << x << ", " << y;
            }
    }
}

} // namespace

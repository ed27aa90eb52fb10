// The FreeType provider: faces found by name and style through the game's
// lookup and shared by file, the failures it logs once or every time, the
// metrics and bounds it takes from FreeType, bitmaps of their own without an
// atlas; and the font's glyph lookup over it and its embedded outlines.
#include "TextTestSupport.h"

#include "base/image.h"
#include "support/TempDir.h"
#include "text/glyph.h"
#include "text/glyph_provider.h"
#include "text/glyph_texture_cache.h"

#include <ft2build.h>
#include FT_BITMAP_H

#include <memory>

namespace
{

using testsupport::SwfWriter;
using texttest::countTextLog;

class GlyphProviderTest : public texttest::FontTest
{
protected:
    void SetUp() override
    {
        texttest::FontTest::SetUp();
        ASSERT_TRUE(m_sans.ok()) << "the test font (scripts/install-deps.sh) is needed: " << testsupport::kSansFontFile;
        m_context = new swf::player_context();
        m_player = new swf::player(m_context.get_ptr());
    }
    void TearDown() override
    {
        m_player = nullptr;
        m_context = nullptr;
        texttest::FontTest::TearDown();
    }
    swf::glyph_provider* provide(int atlas = 512, bool loadIntoMemory = true)
    {
        delete m_context->m_glyph_provider;
        m_context->m_glyph_provider = new swf::glyph_provider(atlas, atlas, loadIntoMemory);
        return m_context->m_glyph_provider;
    }
    // A font of a movie read for the player: squares for 'A' and 'B', with
    // a layout of advances 333 and 444 when asked.
    swf::font* fontNamed(const char* name, int tagType = 48, bool zones = false, bool layout = false)
    {
        SwfWriter::Font2 f;
        f.tagType = tagType;
        f.name = name;
        f.shapes = {SwfWriter::squareGlyph(0, -500, 400), SwfWriter::squareGlyph(0, -500, 400)};
        f.codes = {'A', 'B'};
        f.hasLayout = layout;
        f.advances = {333, 444};
        SwfWriter w;
        w.defineFont2(f);
        if (zones)
            w.defineFontAlignZones(1, 0, {{}, {}});
        m_movie = loadFontMovie(w.bytes(), m_player.get_ptr());
        m_movie->drop_ref(); // the smart pointer holds it
        return m_movie->get_font(1);
    }

    texttest::FreeTypeReference m_sans{testsupport::kSansFontFile};
    swf::smart_ptr<swf::player_context> m_context;
    swf::smart_ptr<swf::player> m_player;
    swf::smart_ptr<swf::movie_def_impl> m_movie;
};

TEST_F(GlyphProviderTest, FacesByNameAndStyleAreSharedByFile)
{
    swf::glyph_provider* provider = provide();
    swf::face_entity* plain = provider->get_face_entity("Test Sans", false, false);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(plain->m_filename, testsupport::kSansFontFile);
    EXPECT_NE(nullptr, plain->m_fontdata) << "read into memory";
    EXPECT_EQ(plain, provider->get_face_entity("Test Sans", false, false));
    // Italic maps to the same file: the same face, the same glyph cache.
    EXPECT_EQ(plain, provider->get_face_entity("Test Sans", false, true));
    swf::face_entity* bold = provider->get_face_entity("Test Sans", true, false);
    ASSERT_NE(nullptr, bold);
    EXPECT_NE(plain, bold);
    EXPECT_EQ(bold->m_filename, testsupport::kSansBoldFontFile);
    // Another name for the same file.
    testsupport::setTestFontFile("Menu", false, false, testsupport::kSansFontFile);
    EXPECT_EQ(plain, provider->get_face_entity("Menu", false, false));
    EXPECT_EQ(provider->get_face_cache().size(), 4);

    // Opened by path, the face keeps no copy of the file.
    const std::uint32_t boldSerial = bold->m_serial;
    swf::glyph_provider* byPath = provide(512, false);
    swf::face_entity* opened = byPath->get_face_entity("Test Sans", false, false);
    ASSERT_NE(nullptr, opened);
    EXPECT_EQ(nullptr, opened->m_fontdata);
    EXPECT_NE(opened->m_serial, boldSerial);
}

TEST_F(GlyphProviderTest, MissingNamesAreLoggedOnceAndBadFilesEveryTime)
{
    testsupport::TempDir dir;
    const std::string garbage = dir.write("garbage.ttf", std::string(4000, '\x5A'));
    testsupport::setTestFontFile("Garbage", false, false, garbage);
    testsupport::setTestFontFile("Gone", false, false, dir.file("gone.ttf"));
    for (bool intoMemory : {true, false})
    {
        SCOPED_TRACE(intoMemory);
        texttest::textLog().clear();
        testsupport::resetTestFontFiles();
        testsupport::setTestFontFile("Garbage", false, false, garbage);
        testsupport::setTestFontFile("Gone", false, false, dir.file("gone.ttf"));
        swf::glyph_provider* provider = provide(512, intoMemory);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(nullptr, provider->get_face_entity("Nowhere", false, false));
            EXPECT_EQ(nullptr, provider->get_face_entity("Garbage", false, false));
            EXPECT_EQ(nullptr, provider->get_face_entity("Gone", false, false));
        }
        EXPECT_EQ(countTextLog("E:can't find font file 'Nowhere'\n"), 1);
        EXPECT_EQ(countTextLog("E:some error opening font '" + garbage + "'\n"), 3);
        EXPECT_EQ(countTextLog("E:some error opening font '" + dir.file("gone.ttf") + "'\n"), 3);
        // The game was asked once for the missing name, every time for the others.
        EXPECT_EQ(testsupport::testFontFileLookups(), 1 + 3 + 3);
        {
            swf::rect bounds(1, 2, 3, 4);
            float advance = 7;
            EXPECT_EQ(nullptr, provider->get_char_image('A', "Garbage", false, false, 16, &bounds, &advance));
            EXPECT_EQ(bounds.x_min, 1.0f);
            EXPECT_EQ(advance, 7.0f);
        }
    }
}

// The advance is horiAdvance x 16 / pixel size in floating point (in a
// 1024-unit em: 64 units a pixel, 1024 / size); 'H' of the test sans is 768
// at 12, 16 and 24 pixels. Bounds are the shares of the region the bitmap
// covers with the bearings' ratios folded in.
TEST_F(GlyphProviderTest, MetricsAndBoundsComeFromFreeType)
{
    swf::glyph_provider* provider = provide();
    for (int size : {12, 16, 24})
        for (std::uint16_t code : {'H', 'g', 'j', ' '})
        {
            SCOPED_TRACE(testing::Message() << "'" << static_cast<char>(code) << "' at " << size);
            const texttest::FreeTypeGlyph ref = m_sans.render(code, size);
            swf::rect bounds;
            float advance = 0;
            swf::bitmap_info* image = provider->get_char_image(code, "Test Sans", false, false, size, &bounds, &advance);
            EXPECT_EQ(image, provider->get_texture_cache()->get_bitmap()) << "the atlas";
            EXPECT_EQ(advance, static_cast<float>(ref.horiAdvance) * 16.0f / static_cast<float>(size));
            if (code == 'H')
            {
                EXPECT_EQ(advance, 768.0f);
            }
            int w = ref.pitch + 1, h = ref.rows + 1;
            swf::texture_cache::get_region_size_requirement(w, h);
            const float xMax = static_cast<float>(ref.width) / static_cast<float>(w);
            const float yMax = static_cast<float>(ref.rows) / static_cast<float>(h);
            EXPECT_EQ(bounds.x_max, xMax);
            EXPECT_EQ(bounds.y_max, yMax);
            if (code == ' ')
            {
                EXPECT_EQ(bounds.x_min, 0.0f) << "no width, no bearing ratio";
            }
            else
            {
                EXPECT_FLOAT_EQ(bounds.x_min, -(xMax * (static_cast<float>(ref.horiBearingX) /
                                                       static_cast<float>(ref.metricsWidth))));
            }
            if (ref.metricsHeight > 0)
            {
                EXPECT_FLOAT_EQ(bounds.y_min, yMax * (static_cast<float>(ref.horiBearingY) /
                                                      static_cast<float>(ref.metricsHeight)));
            }
        }
    // A size below 1 is asked of FreeType as 1, never 0.
    float advance = 0;
    swf::rect bounds;
    ASSERT_NE(nullptr, provider->get_char_image('H', "Test Sans", false, false, 0, &bounds, &advance));
    EXPECT_EQ(advance, static_cast<float>(m_sans.render('H', 1).horiAdvance) * 16.0f);
}

// Without an atlas each glyph gets an alpha bitmap of its own, a power of
// two at least 4 wide, holding FreeType's rows.
TEST_F(GlyphProviderTest, WithoutAtlasGlyphsGetPowerOfTwoBitmaps)
{
    swf::glyph_provider* provider = provide(0);
    EXPECT_EQ(nullptr, provider->get_texture_cache());
    const texttest::FreeTypeGlyph ref = m_sans.render('g', 16);
    swf::rect bounds;
    float advance = 0;
    swf::bitmap_info* image = provider->get_char_image('g', "Test Sans", false, false, 16, &bounds, &advance);
    ASSERT_NE(nullptr, image);
    auto* recorded = static_cast<testsupport::RecordedBitmap*>(image);
    EXPECT_EQ(recorded->kind, "alpha");
    int pw = 4;
    while (pw < ref.pitch)
        pw *= 2;
    int ph = 1;
    while (ph < ref.rows)
        ph *= 2;
    ASSERT_EQ(image->get_width(), pw);
    ASSERT_EQ(image->get_height(), ph);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            ASSERT_EQ(recorded->pixels[static_cast<size_t>(y * pw + x)], ref.at(x, y)) << x << ", " << y;
    EXPECT_EQ(bounds.x_max, static_cast<float>(ref.width) / static_cast<float>(pw));
    EXPECT_EQ(image, provider->get_char_image('g', "Test Sans", false, false, 16, &bounds, &advance))
        << "made once";

    // A 3 x 5 bitmap of pitch 3 gives 4 x 8; a single row keeps height 1.
    unsigned char rows[15];
    for (int i = 0; i < 15; ++i)
        rows[i] = static_cast<unsigned char>(10 + i);
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    bitmap.width = 3;
    bitmap.rows = 5;
    bitmap.pitch = 3;
    bitmap.buffer = rows;
    std::unique_ptr<swf::image_alpha> drawn(provider->draw_bitmap(bitmap));
    ASSERT_NE(nullptr, drawn);
    EXPECT_EQ(drawn->width, 4);
    EXPECT_EQ(drawn->height, 8);
    EXPECT_EQ(swf::scanline(drawn.get(), 4)[2], 24);
    EXPECT_EQ(swf::scanline(drawn.get(), 4)[3], 0);
    EXPECT_EQ(swf::scanline(drawn.get(), 6)[0], 0);
    bitmap.rows = 1;
    drawn.reset(provider->draw_bitmap(bitmap));
    EXPECT_EQ(drawn->height, 1);
}

TEST_F(GlyphProviderTest, FontMetricsAndGlyphsThroughTheContextsProvider)
{
    swf::font* sans = fontNamed("Test Sans");
    ASSERT_NE(nullptr, sans);
    // Without a provider: no metrics.
    EXPECT_EQ(sans->get_units_per_em(), 1.0f);
    EXPECT_EQ(sans->get_height(), 0.0f);
    swf::glyph_provider* provider = provide();
    EXPECT_EQ(sans->get_units_per_em(), static_cast<float>(m_sans.face()->units_per_EM));
    EXPECT_EQ(sans->get_height(), static_cast<float>(m_sans.face()->ascender - m_sans.face()->descender));

    swf::glyph g;
    ASSERT_TRUE(sans->get_glyph(&g, 'H', 16));
    EXPECT_EQ(g.m_image.get_ptr(), provider->get_texture_cache()->get_bitmap());
    EXPECT_EQ(g.m_face_entity, provider->get_face_entity("Test Sans", false, false));
    EXPECT_EQ(g.m_glyph_index, -1);
    EXPECT_EQ(g.m_kind, swf::glyph::KIND_GLYPH);
    EXPECT_EQ(g.m_glyph_advance, 768.0f);
}

// Provider advances and the default advance are multiplied by 20 for fonts
// whose units are the 20,480-unit square: those with align zones and every
// DefineFont3. Embedded advances are taken as they are.
TEST_F(GlyphProviderTest, AdvancesAsTheTableSays)
{
    provide();
    testsupport::setTestFontFile("Outlines", false, false, "");
    struct Case
    {
        const char* name;
        const char* font;
        int tagType;
        bool zones, layout;
        std::uint16_t code;
        bool found;
        int index;
        float advance;
        bool image;
    } cases[] = {
        {"provider, no zones", "Test Sans", 48, false, false, 'H', true, -1, 768, true},
        {"provider, zones", "Test Sans", 48, true, false, 'H', true, -1, 768 * 20, true},
        {"provider, DefineFont3 without zones", "Test Sans", 75, false, false, 'H', true, -1, 768 * 20, true},
        {"embedded without entry", "Outlines", 48, false, false, 'B', true, 1, 512, false},
        {"embedded without entry, zones", "Outlines", 48, true, false, 'B', true, 1, 10240, false},
        {"embedded without entry, DefineFont3", "Outlines", 75, false, false, 'B', true, 1, 10240, false},
        {"embedded with its entry, zones", "Outlines", 48, true, true, 'A', true, 0, 333, false},
        {"embedded, missing code", "Outlines", 48, true, false, 'Z', false, -1, 512, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        swf::font* f = fontNamed(c.font, c.tagType, c.zones, c.layout);
        ASSERT_NE(nullptr, f);
        swf::glyph g;
        g.m_glyph_advance = 1;
        EXPECT_EQ(f->get_glyph(&g, c.code, 16), c.found);
        EXPECT_EQ(g.m_glyph_index, c.index);
        EXPECT_EQ(g.m_glyph_advance, c.advance);
        EXPECT_EQ(g.m_image != nullptr, c.image);
        if (c.found && !c.image)
        {
            EXPECT_EQ(g.m_shape_glyph.get_ptr(), f->get_glyph_by_index(c.index));
        }
    }
}

TEST_F(GlyphProviderTest, WithThePlayerGoneOnlyEmbeddedGlyphsAnswer)
{
    provide();
    swf::font* f = fontNamed("Test Sans");
    ASSERT_NE(nullptr, f);
    swf::smart_ptr<swf::font> held = f;
    m_movie = nullptr;
    m_player = nullptr;
    swf::glyph g;
    ASSERT_TRUE(f->get_glyph(&g, 'A', 16));
    EXPECT_EQ(g.m_image, nullptr);
    EXPECT_EQ(g.m_glyph_index, 0);
    EXPECT_EQ(g.m_glyph_advance, 512.0f);
    EXPECT_FALSE(f->get_glyph(&g, 'H', 16));
    EXPECT_EQ(f->get_units_per_em(), 1.0f);
}

} // namespace

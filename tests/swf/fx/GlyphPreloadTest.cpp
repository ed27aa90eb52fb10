// ZevezeRO's glyph preloading and font caches: glyphs rendered into the
// FreeType and bitmap atlases ahead of display, the atlas key's filter bytes,
// every field of a movie preloaded, and the caches emptied.
#include "FxTestSupport.h"

#include "render/filter.h"
#include "support/FntWriter.h"
#include "support/SwfWriter.h"
#include "support/TempDir.h"
#include "support/TestFontFiles.h"
#include "text/bitmap_font.h"
#include "text/bitmap_glyph_texture_cache.h"
#include "text/edit_text.h"
#include "text/glyph_provider.h"
#include "text/glyph_texture_cache.h"

#include <limits>

namespace
{

using namespace fxtest;
using testsupport::SwfWriter;
using swf::glyph_texture_cache;

// Tests that glyphs can be rasterised into a context's two atlases before a movie is drawn, and
// that the caches can be emptied again. The fixture makes a context with a FreeType atlas and a
// bitmap atlas, loads a small movie of text fields into it and drops the context after the movies
// are unloaded. The tests compare two readings of an atlas: the number of regions held, and a
// timestamp that rises by one for a glyph rasterised but not for one found. Tests that read exact
// counts reset the atlas after loading, so that they start from zero.
swf::filter makeFilter(int kind, float blurX, float blurY)
{
    swf::filter f;
    f.m_kind = kind;
    f.m_blur_x = blurX;
    f.m_blur_y = blurY;
    return f;
}

// Writes a list of one filter in the order SWF lays it out: the count, the filter's id, then
// colour, horizontal and vertical blur and strength. Both blurs get the same value, so the larger
// of them is the value passed in.
std::vector<std::uint8_t> glowList(double blur)
{
    SwfWriter w;
    w.u8(1).u8(2).rgba(255, 0, 0, 255).fixed16_16(blur).fixed16_16(blur).fixed8_8(1).u8(0x81);
    return w.bytes();
}

// Fields in the test sans: "Hg" at 16 px with a glow of 3, "ab" at 24 px,
// and one without text.
std::vector<std::uint8_t> fieldsMovie()
{
    SwfWriter w;
    SwfWriter::Font2 font;
    font.id = 1;
    font.name = "Test Sans";
    w.defineFont2(font);
    // Heights are in twips, 20 to a pixel: 320 gives the 16 px and 480 the 24 px that the tests
    // look up. A changed height needs the sizes passed to inAtlas changed too.
    const struct
    {
        std::uint16_t id;
        std::uint16_t height;
        const char* text;
        const char* name;
    } fields[] = {{2, 320, "Hg", "glowing"}, {3, 480, "ab", "plain"}, {4, 320, "", "empty"}};
    std::uint16_t depth = 1;
    for (const auto& f : fields)
    {
        SwfWriter::EditText e;
        e.id = f.id;
        e.bounds[1] = 4000;
        e.bounds[3] = 1000;
        e.font = std::make_pair(static_cast<std::uint16_t>(1), f.height);
        e.text = std::string(f.text);
        w.defineEditText(e);
        SwfWriter::Placement p;
        // Tag 70 is PlaceObject3, the placement tag that can carry a filter list.
        p.tagType = 70;
        // Depths run 1, 2, 3, since a display list holds one character at a depth.
        p.depth = depth++;
        p.characterId = f.id;
        p.name = std::string(f.name);
        if (f.id == 2)
            p.filterList = glowList(3);
        w.placeObject(p);
    }
    w.showFrame().end();
    return SwfWriter::movie(w.bytes());
}

// The player layer with a context of its own holding both atlases.
class GlyphPreloadTest : public FxTest
{
protected:
    void SetUp() override
    {
        FxTest::SetUp();
        m_driver.makeTexturesFromImages(true);
        m_driver.makeLockableTextures(true);
        testsupport::resetTestFontFiles();
        ZevezeRO::InitializationParameters p;
        // The context draws on the fixture's driver, so the driver is set up first and has to
        // outlive the context.
        p.videoDriver = &m_driver;
        p.glyphTextureWidth = 256;
        p.glyphTextureHeight = 256;
        p.bitmapGlyphTextureWidth = 256;
        p.bitmapGlyphTextureHeight = 256;
        m_context = ZevezeRO::CreateContext(p);
    }
    void TearDown() override
    {
        // z is a member and is destroyed only after TearDown, so the movies are unloaded here,
        // while the context they were loaded into still exists.
        for (ZevezeRO* i : m_instances)
            i->Unload();
        ZevezeRO::DestroyContext(m_context);
        testsupport::resetTestFontFiles();
        FxTest::TearDown();
    }

    // The counter gives every load a file name of its own, so bytes registered earlier are not met
    // again. A failed ASSERT leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void loadInto(ZevezeRO& into, const std::vector<std::uint8_t>& bytes, swf::player_context* context)
    {
        const std::string name = "glyphs" + std::to_string(++m_loads) + ".swf";
        testsupport::MemoryMovieFiles::add(name, bytes);
        watch(into);
        into.Load(name.c_str(), context);
        ASSERT_NE(nullptr, into.GetRoot());
        into.SetViewport(0, 0, 550, 400);
    }

    glyph_texture_cache* atlas() { return m_context->m_glyph_provider->get_texture_cache(); }
    swf::bitmap_glyph_texture_cache* bitmapAtlas() { return m_context->m_bitmap_glyph_provider->get_texture_cache(); }
    swf::face_entity* sans() { return m_context->m_glyph_provider->get_face_entity("Test Sans", false, false); }
    // Looks for one exact key: code, face, size and filter together. The default filter_info
    // stands for the plain glyph, so a glowing "H" does not answer for a plain one. The face is
    // asked for anew on each call, as a pointer kept from before ClearFonts would be stale.
    bool inAtlas(std::uint16_t code, int size, const glyph_texture_cache::filter_info& fi = {})
    {
        swf::texture_cache::region* r = nullptr;
        return atlas()->get_used().get(glyph_texture_cache::make_key(code, sans(), size, fi), &r);
    }
    // Gives null for an unknown name as well as for a character of another kind; assert on it
    // before use.
    swf::edit_text_character* field(const char* name)
    {
        swf::character* ch = z.Find(name);
        return ch && ch->is(30) ? static_cast<swf::edit_text_character*>(ch) : nullptr;
    }
    void draw()
    {
        z.BeginDisplay();
        z.Render();
        z.EndDisplay();
    }

    swf::player_context* m_context = nullptr;
    ZevezeRO z;
};

// Amounts lose their fraction and are held to 0..255: a glow of 3.9 by 7.5 takes the larger and
// becomes 7, a shadow of 4.9 by 2 becomes 4 and 2, and 256 becomes 255. A glow fills only
// glowSize, the blur and the shadow only the width and height.
TEST_F(GlyphPreloadTest, FilterBytesPerKind)
{
    const float huge = 32767.0f;
    struct Case
    {
        const char* what;
        swf::filter f;
        int glow, blurWidth, blurHeight;
    };
    const Case cases[] = {
        {"glow: the larger blur", makeFilter(swf::filter::GLOW, 3.9f, 7.5f), 7, 0, 0},
        {"glow held to a byte", makeFilter(swf::filter::GLOW, huge, 2), 255, 0, 0},
        {"drop shadow: x and y", makeFilter(swf::filter::DROP_SHADOW, 4.9f, 2), 0, 4, 2},
        {"blur: x and y", makeFilter(swf::filter::BLUR, 1, 6), 0, 1, 6},
        {"blur amounts held to a byte", makeFilter(swf::filter::BLUR, huge, 256), 0, 255, 255},
        {"negative and NaN amounts", makeFilter(swf::filter::BLUR, -3, std::numeric_limits<float>::quiet_NaN()), 0,
         0, 0},
        {"another kind", makeFilter(7, 5, 5), 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ZevezeRO::GlyphFilter g = ZevezeRO::GlyphFilterOf(&c.f);
        EXPECT_EQ(c.glow, g.glowSize);
        EXPECT_EQ(c.blurWidth, g.blurWidth);
        EXPECT_EQ(c.blurHeight, g.blurHeight);
    }
    const ZevezeRO::GlyphFilter none = ZevezeRO::GlyphFilterOf(nullptr);
    EXPECT_EQ(0, none.glowSize + none.blurWidth + none.blurHeight);
}

TEST_F(GlyphPreloadTest, FreeTypeCodesLandInTheGlyphAtlasOnce)
{
    ASSERT_NO_FATAL_FAILURE(loadInto(z, fieldsMovie(), m_context));
    atlas()->reset();
    const unsigned short codes[] = {'H', 'g', 'H'};
    // The result counts the codes handed in, repeats included: 3 here, while the atlas gains 2
    // regions because the second 'H' is found.
    EXPECT_EQ(3, z.PreloadGlyphs(codes, 3, "Test Sans", 16, false, false, nullptr));
    EXPECT_EQ(2, atlas()->get_used().size());
    EXPECT_EQ(2u, atlas()->get_timestamp());
    EXPECT_TRUE(inAtlas('H', 16));
    EXPECT_TRUE(inAtlas('g', 16));
    EXPECT_EQ(0, bitmapAtlas()->get_used().size());

    // Again, and as text: every region is found, nothing rasterised.
    EXPECT_EQ(2, z.PreloadGlyphs("Hg", "Test Sans", 16, false, false, nullptr));
    EXPECT_EQ(2u, atlas()->get_timestamp());

    // A glow is a region of its own, kept under the glow's size.
    const swf::filter glow = makeFilter(swf::filter::GLOW, 2, 3);
    z.PreloadGlyphs("H", "Test Sans", 16, false, false, &glow);
    EXPECT_TRUE(inAtlas('H', 16, glyph_texture_cache::filter_info(3, 0, 0)));
    EXPECT_EQ(3, atlas()->get_used().size());

    // An empty text, or codes given as nothing, do nothing.
    EXPECT_EQ(0, z.PreloadGlyphs("", "Test Sans", 16, false, false, nullptr));
    EXPECT_EQ(0, z.PreloadGlyphs(static_cast<const char*>(nullptr), "Test Sans", 16, false, false, nullptr));
    // Two plain glyphs and one glowing "H" make 3; the empty calls added nothing.
    EXPECT_EQ(3u, atlas()->get_timestamp());
}

TEST_F(GlyphPreloadTest, BitmapFontCodesLandInTheBitmapAtlas)
{
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    testsupport::FntWriter fnt;
    // Three glyphs from 'A' on cover A, B and C, which leaves 'Z' without one.
    fnt.firstCode = 'A';
    for (int i = 0; i < 3; ++i)
    {
        testsupport::FntWriter::Glyph g;
        g.pixels.assign(1, 0xFF112233u);
        fnt.glyphs.push_back(g);
    }
    testsupport::setTestFontFile("Pixel", false, false, dir.write("pixel.fnt", fnt.bytes()));
    ASSERT_NO_FATAL_FAILURE(loadInto(z, fieldsMovie(), m_context));
    atlas()->reset();
    bitmapAtlas()->reset();
    // 'Z' is in no font of that name: skipped, still counted.
    EXPECT_EQ(4, z.PreloadGlyphs("ABZA", "Pixel", 16, false, false, nullptr));
    EXPECT_EQ(2, bitmapAtlas()->get_used().size());
    EXPECT_EQ(2u, bitmapAtlas()->get_timestamp());
    EXPECT_EQ(0, atlas()->get_used().size());
    z.PreloadGlyphs("AB", "Pixel", 16, false, false, nullptr);
    EXPECT_EQ(2u, bitmapAtlas()->get_timestamp());
}

TEST_F(GlyphPreloadTest, EveryFieldWithItsFiltersAndPlain)
{
    ASSERT_NO_FATAL_FAILURE(loadInto(z, fieldsMovie(), m_context));
    atlas()->reset();
    // Without arguments the movie's own fields say which text, size and filters to preload.
    EXPECT_TRUE(z.PreloadGlyphs());
    const glyph_texture_cache::filter_info glow(3, 0, 0);
    for (std::uint16_t code : {'H', 'g'})
    {
        EXPECT_TRUE(inAtlas(code, 16)) << code;
        EXPECT_TRUE(inAtlas(code, 16, glow)) << code;
    }
    for (std::uint16_t code : {'a', 'b'})
    {
        EXPECT_TRUE(inAtlas(code, 24)) << code;
        EXPECT_FALSE(inAtlas(code, 24, glow)) << code;
    }
    // H and g, plain and glowing, make 4; a and b, plain only, make 2; the empty field adds none.
    EXPECT_EQ(6, atlas()->get_used().size());

    // Drawing the movie now rasterises nothing new.
    const std::uint64_t filled = atlas()->get_timestamp();
    draw();
    EXPECT_EQ(filled, atlas()->get_timestamp());
}

TEST_F(GlyphPreloadTest, ClearFontsEmptiesFieldsFacesAndAtlases)
{
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    testsupport::FntWriter fnt;
    fnt.firstCode = 'A';
    testsupport::FntWriter::Glyph g;
    g.pixels.assign(1, 0xFF112233u);
    fnt.glyphs.push_back(g);
    testsupport::setTestFontFile("Pixel", false, false, dir.write("pixel.fnt", fnt.bytes()));
    ASSERT_NO_FATAL_FAILURE(loadInto(z, fieldsMovie(), m_context));
    z.PreloadGlyphs();
    z.PreloadGlyphs("A", "Pixel", 16, false, false, nullptr);
    // Both atlases must hold something first, or the checks for emptiness below would pass without
    // any clearing.
    ASSERT_GT(atlas()->get_used().size(), 0);
    ASSERT_EQ(1, bitmapAtlas()->get_used().size());

    // The caches only: faces, fonts and texts stay.
    ZevezeRO::ClearGlyphTextureCaches(m_context);
    EXPECT_EQ(0, atlas()->get_used().size());
    EXPECT_EQ(0, bitmapAtlas()->get_used().size());
    EXPECT_GT(m_context->m_glyph_provider->get_face_cache().size(), 0);
    EXPECT_GT(m_context->m_bitmap_glyph_provider->get_font_cache().size(), 0);
    EXPECT_STREQ("Hg", z.GetText("glowing"));

    // Fills the atlases again, so that ClearFonts has regions to remove as well as faces and
    // fonts.
    z.PreloadGlyphs();
    z.PreloadGlyphs("A", "Pixel", 16, false, false, nullptr);
    ZevezeRO::ClearFonts(m_context);
    EXPECT_EQ(0, m_context->m_glyph_provider->get_face_cache().size());
    EXPECT_EQ(0, m_context->m_bitmap_glyph_provider->get_font_cache().size());
    EXPECT_EQ(0, atlas()->get_used().size());
    EXPECT_EQ(0, bitmapAtlas()->get_used().size());
    for (const char* name : {"glowing", "plain", "empty"})
    {
        EXPECT_STREQ("", z.GetText(name)) << name;
        // The loop below dereferences the field, so a missing one has to end the test here.
        ASSERT_NE(nullptr, field(name));
        for (int r = 0; r < field(name)->get_records().size(); ++r)
        {
            EXPECT_EQ(0, field(name)->get_records()[r].m_glyphs.size()) << name;
        }
    }

    // The next text drawn rasterises its glyphs again.
    z.SetText("plain", "ab", false);
    draw();
    EXPECT_TRUE(inAtlas('a', 24));
    EXPECT_TRUE(inAtlas('b', 24));
}

TEST_F(GlyphPreloadTest, AContextWithoutAtlasesDoesNothing)
{
    // The default context of this layer has neither atlas.
    swf::player_context* plain = ZevezeRO::GetDefaultContext();
    ASSERT_NE(nullptr, plain);
    ASSERT_EQ(nullptr, plain->m_glyph_provider->get_texture_cache());
    ASSERT_EQ(nullptr, plain->m_bitmap_glyph_provider->get_texture_cache());
    ASSERT_NO_FATAL_FAILURE(load(z, fieldsMovie()));
    // Drops faces already cached, so that the zero checked after preloading shows that it fetched
    // none.
    plain->m_glyph_provider->get_face_cache().clear();
    // The codes are still counted, so a result of 2 does not mean that two glyphs were rendered.
    EXPECT_EQ(2, z.PreloadGlyphs("Hg", "Test Sans", 16, false, false, nullptr));
    EXPECT_TRUE(z.PreloadGlyphs());
    EXPECT_EQ(0, plain->m_glyph_provider->get_face_cache().size());
    ZevezeRO::ClearGlyphTextureCaches();
    ZevezeRO::ClearFonts();
    // The text is gone although no context was passed: the call without one reaches the default
    // context's movie.
    EXPECT_STREQ("", z.GetText("glowing"));

    // Without a movie nothing happens either.
    ZevezeRO none;
    EXPECT_EQ(1, none.PreloadGlyphs("H", "Test Sans", 16, false, false, nullptr));
    EXPECT_TRUE(none.PreloadGlyphs());
}

TEST_F(GlyphPreloadTest, InitializeGlyphTextureCacheOnlyLogs)
{
    ZevezeRO::InitializeGlyphTextureCache(512, 512);
    const std::string expected = "M:ZevezeRO::InitializeGlyphTextureCache(int width, int height) deprecated. Use "
                                 "ZevezeRO::Initialize(InitializationParameters& parameters) instead.\n";
    // The whole line has to match, prefix and newline included; other lines may stand in the log
    // beside it.
    EXPECT_NE(fxLog().end(), std::find(fxLog().begin(), fxLog().end(), expected));
}

} // namespace

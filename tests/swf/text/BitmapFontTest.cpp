// Bitmap fonts: .fnt files read whole or kept on file, glyphs decoded from
// both kinds of run packets, metrics and advances, the provider's sharing by
// path, the RGBA atlas (regions, reset when full, colours kept), hostile
// files refused, and fonts of a movie drawn from them.
#include "TextFieldSupport.h"

#include "fx/default_bitmap_glyph_provider.h"
#include "support/FntWriter.h"
#include "support/TempDir.h"
#include "text/bitmap_font.h"
#include "text/bitmap_glyph_texture_cache.h"
#include "text/glyph.h"

#include <functional>

namespace
{

using testsupport::FntWriter;

// A cell of w x h pixels, all of one colour.
FntWriter::Glyph solidGlyph(int w, int h, std::uint32_t argb, std::uint16_t left = 0, std::uint16_t right = 0)
{
    FntWriter::Glyph g;
    // The glyph's left and right columns decide its advance, not its pixels: see
    // MetricsAndAdvance, where 2 and 9 span 9 - 2 + 1 = 8 columns.
    g.left = left;
    g.right = right;
    g.pixels.assign(static_cast<std::size_t>(w * h), argb);
    return g;
}

// Tests install a font file, call provider() and then ask entity() for the font. entity() reads
// m_context, which provider() creates, so that order matters; a font has to be installed before
// the first request for its name, because misses are remembered.
class BitmapFonts : public texttest::FontTest
{
protected:
    void SetUp() override
    {
        texttest::FontTest::SetUp();
        ASSERT_FALSE(m_dir.path().empty());
    }
    void TearDown() override
    {
        // The context is released here rather than with the fixture's members, so that its
        // provider and atlas go while the base fixture is still set up.
        m_context = nullptr;
        texttest::FontTest::TearDown();
    }

    // The font written to a file that the lookup names for (name, style).
    std::string install(const FntWriter& f, const std::string& name = "Pixel", bool bold = false,
                        bool italic = false, const std::string& file = "pixel.fnt")
    {
        // Writing the same file name twice in one test replaces the earlier font, so a second font
        // needs a file name of its own, as big.fnt in FullAtlasStartsAgain.
        const std::string path = m_dir.write(file, f.bytes());
        testsupport::setTestFontFile(name, bold, italic, path);
        return path;
    }
    // Gives the context a new provider with a square atlas of the given side, where 0 means no
    // atlas at all. inMemory picks between fonts read whole and fonts kept on file. A test may
    // call it repeatedly; it then has to fetch its entity and atlas anew, since those it held came
    // from the deleted provider.
    swf::default_bitmap_glyph_provider* provider(int atlas = 256, bool inMemory = true)
    {
        if (!m_context)
            m_context = new swf::player_context();
        delete m_context->m_bitmap_glyph_provider;
        swf::default_bitmap_glyph_provider* p = new swf::default_bitmap_glyph_provider(atlas, atlas, inMemory);
        m_context->m_bitmap_glyph_provider = p;
        return p;
    }
    swf::default_bitmap_font_entity* entity(const std::string& name = "Pixel", bool bold = false)
    {
        // The cast is unchecked and holds because provider() installs the default provider. A null
        // result stays null through it, so tests can compare with nullptr.
        return static_cast<swf::default_bitmap_font_entity*>(
            m_context->m_bitmap_glyph_provider->get_font_entity(name.c_str(), bold, false));
    }
    // Decoded pixels of the code.
    static std::vector<std::uint32_t> decoded(swf::bitmap_font_entity* fe, std::uint16_t code)
    {
        // A refused glyph yields an empty vector, which differs from every pixel list the tests
        // expect. The pixels are copied out because data ends with this call.
        swf::bitmap_glyph_data data;
        if (!fe->get_char_image(&data, code, 16, nullptr))
            return {};
        return std::vector<std::uint32_t>(data.m_pixels, data.m_pixels + data.m_width * data.m_height);
    }
    static swf::rect regionOf(swf::bitmap_glyph_texture_cache* atlas, std::uint16_t code, void* fe, int size = 16)
    {
        // The rectangle starts at -1, which is no atlas position, so a request that places nothing
        // can be told from a region at (0, 0).
        swf::rect r(-1, -1, -1, -1);
        atlas->get_glyph_region(code, fe, size, r);
        return r;
    }

    testsupport::TempDir m_dir;
    swf::smart_ptr<swf::player_context> m_context;
};

TEST_F(BitmapFonts, CodesFromTheFirstCodeOnly)
{
    // Each glyph's single pixel carries its index in the low byte. With 95 glyphs from code 32 the
    // last code is 126, whose index 94 is 0x5E, so a lookup shifted by one shows as a wrong pixel.
    FntWriter f;
    f.firstCode = 32;
    for (int i = 0; i < 95; ++i)
        f.glyphs.push_back(solidGlyph(1, 1, 0xFF000000u + static_cast<std::uint32_t>(i)));
    install(f);
    provider();
    swf::default_bitmap_font_entity* fe = entity();
    ASSERT_NE(nullptr, fe);
    EXPECT_EQ(95u, fe->get_glyph_count());
    // The codes just before the first glyph and just after the last.
    for (int code : {31, 127})
    {
        EXPECT_FALSE(fe->get_char_image(nullptr, static_cast<std::uint16_t>(code), 16, nullptr)) << code;
    }
    EXPECT_EQ(std::vector<std::uint32_t>{0xFF00005Eu}, decoded(fe, 126));
    EXPECT_EQ(std::vector<std::uint32_t>{0xFF000000u}, decoded(fe, 32));
}

TEST_F(BitmapFonts, BothKindsOfRunPacket)
{
    FntWriter f;
    // The seven columns take exactly the two packets, a run of four and three literal pixels, in
    // one row.
    f.width = 7;
    FntWriter::Glyph g;
    std::vector<std::uint8_t> body = FntWriter::packet(true, {0x11223344u}, 4);
    const std::vector<std::uint8_t> literal = FntWriter::packet(false, {0xA0000001u, 0xA0000002u, 0xA0000003u}, 3);
    body.insert(body.end(), literal.begin(), literal.end());
    // A packet's first byte has its top bit set for a run, and its low seven bits hold the count
    // less one: a run of 4 is 0x83, 3 literals are 0x02. The run takes one byte and one pixel of
    // four bytes, so the second packet starts at index 5.
    ASSERT_EQ(0x83, body[0]);
    ASSERT_EQ(0x02, body[5]);
    g.body = body;
    f.glyphs.push_back(g);
    install(f);
    // Both ways of holding the file have to decode to the same pixels. Each round replaces the
    // provider, so the font is opened afresh in the mode under test.
    for (bool inMemory : {true, false})
    {
        provider(256, inMemory);
        swf::default_bitmap_font_entity* fe = entity();
        ASSERT_NE(nullptr, fe);
        EXPECT_EQ(inMemory, fe->is_in_memory());
        EXPECT_EQ(!inMemory, fe->is_on_file());
        EXPECT_EQ((std::vector<std::uint32_t>{0x11223344u, 0x11223344u, 0x11223344u, 0x11223344u, 0xA0000001u,
                                              0xA0000002u, 0xA0000003u}),
                  decoded(fe, 32))
            << (inMemory ? "in memory" : "on file");
    }
}

TEST_F(BitmapFonts, MetricsAndAdvance)
{
    FntWriter f;
    f.width = 12;
    f.height = 14;
    f.baseline = 11;
    f.spacing = 1;
    f.size = 24;
    f.glyphs.push_back(solidGlyph(12, 14, 0xFFFFFFFFu, 2, 9));
    install(f);
    provider();
    swf::default_bitmap_font_entity* fe = entity();
    swf::bitmap_glyph_metrics m;
    // With no glyph data asked for, the call fills in the metrics alone; they come from the
    // glyph's columns and the header.
    ASSERT_TRUE(fe->get_char_image(nullptr, 32, 16, &m));
    EXPECT_EQ(2, m.m_left);
    EXPECT_EQ(11, m.m_baseline);
    EXPECT_EQ(12, m.m_width);
    EXPECT_EQ(14, m.m_height);
    // (1 + 9 - 2 + 1) x 1024 / (16 x 20) = 28.8, truncated.
    EXPECT_EQ(28, m.m_advance);
    EXPECT_FLOAT_EQ(51.2f, fe->get_height());

    swf::rect bounds;
    float advance = 0;
    // This overload goes through the atlas: it returns the atlas bitmap, and gives the advance in
    // twips, so the truncated 28 becomes 28 x 20 = 560.
    swf::bitmap_info* image = fe->get_char_image(32, 16, &bounds, &advance);
    EXPECT_EQ(m_context->m_bitmap_glyph_provider->get_texture_cache()->get_bitmap(), image);
    EXPECT_FLOAT_EQ(560.0f, advance);
    // A 13 x 15 region rounds up to 16 x 16.
    EXPECT_FLOAT_EQ(12.0f / 16, bounds.x_max);
    EXPECT_FLOAT_EQ(14.0f / 16, bounds.y_max);
    // The lower bounds hold the glyph's origin, not a corner: column 2 of 16 is 0.125, and
    // baseline row 11 of 16 is 0.6875. The upper ones hold the cell's extent as a share of the
    // region.
    EXPECT_FLOAT_EQ(12.0f / 16 * 2 / 12, bounds.x_min);
    EXPECT_FLOAT_EQ(14.0f / 16 * 11 / 14, bounds.y_min);
    EXPECT_EQ(1, fe->get_cached_glyph_count());
}

TEST_F(BitmapFonts, StylesOfOnePathShareOneFont)
{
    FntWriter f;
    f.glyphs.push_back(solidGlyph(1, 1, 0xFFFFFFFFu));
    const std::string path = install(f);
    // Two styles of one name lead to one path, and a second name to a TrueType file. The provider
    // must return the same entity for the styles, and also for the name in capitals.
    testsupport::setTestFontFile("Pixel", true, false, path);
    testsupport::setTestFontFile("Vector", false, false, testsupport::kSansFontFile);
    provider();
    swf::bitmap_font_entity* plain = entity();
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(plain, entity("Pixel", true));
    EXPECT_EQ(plain, entity("PIXEL"));
    // A TrueType path is no bitmap font, and the miss is remembered.
    const int lookups = testsupport::testFontFileLookups();
    EXPECT_EQ(nullptr, entity("Vector"));
    EXPECT_EQ(nullptr, entity("Vector"));
    // Two requests for the TrueType name cost one lookup, so the second was answered from the
    // remembered miss.
    EXPECT_EQ(lookups + 1, testsupport::testFontFileLookups());
}

TEST_F(BitmapFonts, AtlasRegionsAndColours)
{
    FntWriter f;
    f.width = 10;
    f.height = 20;
    f.firstCode = 65;
    f.glyphs.push_back(solidGlyph(10, 20, 0xFFFF0000u));
    f.glyphs.push_back(solidGlyph(10, 20, 0x80102030u));
    install(f);
    // A small atlas of 64 x 64 pixels; the sums x + 64 * y below turn a position into one number
    // for this width.
    provider(64);
    swf::bitmap_font_entity* fe = entity();
    swf::bitmap_glyph_texture_cache* atlas = m_context->m_bitmap_glyph_provider->get_texture_cache();
    ASSERT_NE(nullptr, atlas);
    ASSERT_EQ(4, atlas->get_bytes_per_pixel());
    const swf::rect a = regionOf(atlas, 65, fe);
    // A cell takes one clear column and one clear row more than its pixels, and each side is then
    // rounded up to a power of two: 11 x 21 becomes 16 x 32.
    EXPECT_FLOAT_EQ(16.0f, a.x_max - a.x_min);
    EXPECT_FLOAT_EQ(32.0f, a.y_max - a.y_min);
    const swf::rect b = regionOf(atlas, 66, fe);
    // Two regions at different positions give different sums, so this fails if the second glyph
    // were put on top of the first.
    EXPECT_NE(a.x_min + 64 * a.y_min, b.x_min + 64 * b.y_min);
    // Found again, not added again.
    const swf::rect again = regionOf(atlas, 65, fe);
    EXPECT_FLOAT_EQ(a.x_min, again.x_min);
    EXPECT_FLOAT_EQ(a.y_min, again.y_min);
    EXPECT_EQ(2, atlas->get_used().size());
    EXPECT_TRUE(atlas->verify_integrity());

    // The pixels land as r, g, b, a bytes: red stays red; the cell's right
    // column and bottom row stay clear.
    const std::uint8_t* pixels = atlas->get_locked_pixels();
    ASSERT_NE(nullptr, pixels);
    auto at = [&](const swf::rect& r, int x, int y) {
        const std::uint8_t* p = pixels + 4 * (static_cast<int>(r.x_min) + x + (static_cast<int>(r.y_min) + y) * 64);
        return std::vector<std::uint8_t>(p, p + 4);
    };
    // Font pixels are 0xAARRGGBB numbers, so 0xFFFF0000 becomes the bytes FF 00 00 FF, and
    // 0x80102030 becomes 10 20 30 80 with its alpha last.
    EXPECT_EQ((std::vector<std::uint8_t>{0xFF, 0x00, 0x00, 0xFF}), at(a, 0, 0));
    EXPECT_EQ((std::vector<std::uint8_t>{0xFF, 0x00, 0x00, 0xFF}), at(a, 9, 19));
    EXPECT_EQ((std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0x80}), at(b, 3, 4));
    // Column 10 and row 20 are the first past the 10 x 20 cell.
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 0}), at(a, 10, 0));
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 0}), at(a, 0, 20));

    // The render handler's flush hands the pixels to the texture.
    swf::texture_cache::unlock_all(m_context.get_ptr());
    EXPECT_EQ(nullptr, atlas->get_locked_pixels());
}

TEST_F(BitmapFonts, FullAtlasStartsAgain)
{
    FntWriter f;
    f.width = 10;
    f.height = 10;
    for (int i = 0; i < 5; ++i)
        f.glyphs.push_back(solidGlyph(10, 10, 0xFF000000u + static_cast<std::uint32_t>(i)));
    // A glyph the atlas can never hold.
    install(f);
    // A 10 x 10 cell with its clear column and row is 11 x 11, rounded up to 16 x 16, so an atlas
    // of 32 x 32 holds exactly four.
    provider(32);
    swf::bitmap_font_entity* fe = entity();
    swf::bitmap_glyph_texture_cache* atlas = m_context->m_bitmap_glyph_provider->get_texture_cache();
    for (int code = 32; code < 36; ++code)
    {
        regionOf(atlas, static_cast<std::uint16_t>(code), fe);
    }
    EXPECT_EQ(4, atlas->get_used().size());
    const int flushes = m_renderer.flushes;
    // The fifth glyph finds no room: the atlas flushes the renderer once, forgets the four it held
    // and starts again at its origin. Regions fetched before this point no longer name their
    // glyphs.
    const swf::rect fifth = regionOf(atlas, 36, fe);
    EXPECT_EQ(flushes + 1, m_renderer.flushes);
    EXPECT_EQ(1, atlas->get_used().size());
    EXPECT_FLOAT_EQ(0.0f, fifth.x_min);
    EXPECT_FLOAT_EQ(0.0f, fifth.y_min);
    EXPECT_TRUE(atlas->verify_integrity());

    FntWriter big;
    big.width = 40;
    big.height = 4;
    big.glyphs.push_back(solidGlyph(40, 4, 0xFFFFFFFFu));
    install(big, "Big", false, false, "big.fnt");
    // At 40 pixels wide the glyph is larger than the whole atlas, so emptying it would not help.
    // The region stays unset and the fifth glyph keeps its place.
    const swf::rect none = regionOf(atlas, 32, entity("Big"));
    EXPECT_FLOAT_EQ(-1.0f, none.x_min);
    EXPECT_EQ(1, atlas->get_used().size());
}

TEST_F(BitmapFonts, WithoutAtlasEachRequestIsLogged)
{
    FntWriter f;
    f.glyphs.push_back(solidGlyph(1, 1, 0xFFFFFFFFu));
    install(f);
    provider(0);
    EXPECT_EQ(nullptr, m_context->m_bitmap_glyph_provider->get_texture_cache());
    swf::bitmap_font_entity* fe = entity();
    ASSERT_NE(nullptr, fe);
    for (int i = 0; i < 3; ++i)
    {
        // The glyph exists, but this overload needs an atlas to return. The message is logged for
        // each of the three requests, not once per font.
        EXPECT_EQ(nullptr, fe->get_char_image(32, 16, nullptr, nullptr));
    }
    EXPECT_EQ(3, texttest::countTextLog("bitmap texture cache not initialized"));
}

// Files that lie about their counts, cells or offsets are fonts without
// glyphs; each says why in the log.
TEST_F(BitmapFonts, HostileFilesHaveNoGlyphs)
{
    // bytes builds the file when its row runs, from a fresh good() font with one thing spoiled;
    // logged is a piece of the message that row must produce.
    struct Case
    {
        const char* what;
        std::function<std::vector<std::uint8_t>()> bytes;
        const char* logged;
    };
    auto good = [] {
        FntWriter f;
        f.width = 2;
        f.height = 2;
        f.glyphs.push_back(solidGlyph(2, 2, 0xFFFFFFFFu));
        f.glyphs.push_back(solidGlyph(2, 2, 0xFF00FF00u));
        return f;
    };
    const std::vector<Case> cases = {
        {"a count whose table overflows 32 bits",
         [&] {
             FntWriter f = good();
             // Offsets take four bytes each: 0xFFFFFFF6 x 4 is 0xFFFFFFD8 in 32 bits, and adding
             // the 40 bytes before the table wraps to 0, a size that would seem to fit any file.
             f.glyphCount = 0xFFFFFFF6u;
             return f.bytes();
         },
         "claims"},
        {"a count larger than the file",
         [&] {
             FntWriter f = good();
             // A thousand offsets alone would need 4000 bytes, far more than two glyphs of 2 x 2
             // pixels fill.
             f.glyphCount = 1000;
             return f.bytes();
         },
         "claims"},
        {"offsets running backwards",
         [&] {
             FntWriter f = good();
             // The table has one entry more than there are glyphs, as each glyph ends where the
             // next begins. Here glyph 0 would run from 52 to 40, a negative length.
             f.offsets = std::vector<std::uint32_t>{52, 40, 80};
             return f.bytes();
         },
         "lies outside"},
        {"an offset past the end",
         [&] {
             FntWriter f = good();
             f.offsets = std::vector<std::uint32_t>{52, 70, 100000};
             return f.bytes();
         },
         "lies outside"},
        {"a cell of zero width",
         [&] {
             FntWriter f = good();
             f.width = 0;
             return f.bytes();
         },
         "cell"},
        {"a cell of a billion pixels",
         [&] {
             FntWriter f = good();
             // 2^15 x 2^15 is 2^30 pixels, and at four bytes each 2^32 bytes, which is 0 in 32-bit
             // arithmetic.
             f.width = 1 << 15;
             f.height = 1 << 15;
             return f.bytes();
         },
         "cell"},
        {"a header cut short",
         [&] {
             std::vector<std::uint8_t> b = good().bytes();
             b.resize(30);
             return b;
         },
         "no header"},
    };
    for (const Case& c : cases)
    {
        // The log is emptied for each row, so the count at the end of the row covers only its own
        // two fonts.
        texttest::textLog().clear();
        const std::string path = m_dir.write("bad.fnt", c.bytes());
        for (bool inMemory : {true, false})
        {
            provider(64, inMemory);
            // The entity is built from the path directly, without the provider's lookup and
            // sharing, so each round reads the file just written.
            swf::default_bitmap_font_entity fe(m_context->m_bitmap_glyph_provider, path.c_str());
            EXPECT_FALSE(fe.has_header()) << c.what;
            EXPECT_FALSE(fe.get_char_image(nullptr, 32, 16, nullptr)) << c.what;
            EXPECT_FALSE(fe.get_char_image(nullptr, 33, 16, nullptr)) << c.what;
        }
        // One message per mode, in memory and on file, although two glyphs were asked for each
        // time.
        EXPECT_EQ(2, texttest::countTextLog(c.logged)) << c.what;
    }
}

TEST_F(BitmapFonts, CutGlyphsAndOddSizes)
{
    // A run packet cut by the record's end: the pixels it did not give stay clear.
    FntWriter f;
    f.width = 4;
    f.size = 0;
    FntWriter::Glyph cut;
    // 0x03 announces four literal pixels, but six bytes follow. The first four, lowest byte first,
    // make 0xFF0000FF; the two left over are half a pixel and give nothing.
    cut.body = std::vector<std::uint8_t>{0x03, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00};
    f.glyphs.push_back(cut);
    // A run longer than the cell stops at its end.
    FntWriter::Glyph longRun;
    // The run claims 100 pixels for a cell of 4. Decoding has to end with the cell, or it would
    // write past the pixel buffer.
    longRun.body = FntWriter::packet(true, {0xFF0000FFu}, 100);
    f.glyphs.push_back(longRun);
    // Columns and no pixels: a clear cell.
    FntWriter::Glyph stub;
    stub.body = std::vector<std::uint8_t>{};
    f.glyphs.push_back(stub);
    const std::string path = m_dir.write("cut.fnt", f.bytes());
    provider();
    swf::default_bitmap_font_entity fe(m_context->m_bitmap_glyph_provider, path.c_str());
    ASSERT_TRUE(fe.has_header());
    // Size 0 would give no number: the height stays 1.
    EXPECT_FLOAT_EQ(1.0f, fe.get_height());
    EXPECT_EQ((std::vector<std::uint32_t>{0xFF0000FFu, 0, 0, 0}), decoded(&fe, 32));
    EXPECT_EQ(std::vector<std::uint32_t>(4, 0xFF0000FFu), decoded(&fe, 33));
    EXPECT_EQ(std::vector<std::uint32_t>(4, 0u), decoded(&fe, 34));
    // A path that does not open: no glyphs, height 1.
    swf::default_bitmap_font_entity missing(m_context->m_bitmap_glyph_provider, m_dir.file("none.fnt").c_str());
    EXPECT_FALSE(missing.has_header());
    EXPECT_FLOAT_EQ(1.0f, missing.get_height());
}

// A movie's font whose name the lookup maps to a .fnt file takes its glyphs,
// units and height from the bitmap font, and draws from the bitmap atlas.
TEST_F(BitmapFonts, MovieFontsDrawFromTheBitmapAtlas)
{
    FntWriter f;
    f.width = 8;
    f.height = 8;
    f.firstCode = 65;
    f.glyphs.push_back(solidGlyph(8, 8, 0xFFFF0000u, 0, 7));
    install(f);
    provider();
    swf::player* p = new swf::player(m_context.get_ptr());
    p->add_ref();
    swf::font* fnt = new swf::font(p);
    fnt->add_ref();
    // The name is what the lookup goes by, so it has to be set before units, height or glyphs are
    // asked for.
    fnt->set_name("Pixel");
    EXPECT_FLOAT_EQ(1024.0f, fnt->get_units_per_em());
    EXPECT_FLOAT_EQ(1024.0f, fnt->get_height());
    swf::glyph g;
    ASSERT_TRUE(fnt->get_glyph(&g, 65, 16));
    EXPECT_EQ(m_context->m_bitmap_glyph_provider->get_texture_cache()->get_bitmap(), g.m_image.get_ptr());
    // The glyph names the very entity the provider returns, so the movie's font shares the bitmap
    // font rather than loading its own.
    EXPECT_EQ(entity(), g.m_face_entity);
    // (0 + 7 - 0 + 1) x 3.2 = 25.6 -> 25, times 20.
    EXPECT_FLOAT_EQ(500.0f, g.m_glyph_advance);
    // A code the bitmap font lacks falls through to the other sources.
    EXPECT_FALSE(fnt->get_glyph(&g, 66, 16));
    // Both objects are counted by hand here; the font was made with the player and so goes first.
    fnt->drop_ref();
    p->drop_ref();
}

} // namespace

namespace
{

// A text field whose font the lookup maps to a .fnt file lays its text out
// in the bitmap font and draws it from the bitmap atlas.
TEST_F(BitmapFonts, TextFieldsDrawFromTheBitmapAtlas)
{
    FntWriter f;
    f.width = 8;
    f.height = 8;
    f.baseline = 6;
    f.firstCode = 65;
    f.glyphs.push_back(solidGlyph(8, 8, 0xFFFF0000u, 0, 7));
    // The file is installed under the name of the font the test movie's field uses; that match is
    // what sends the field to the bitmap font.
    install(f, texttest::kFixedFontName);
    provider(64);
    testsupport::MemoryMovieFiles::clear();
    // The opener is a global callback, as the memory files are global, so both are reset at the
    // end to leave later tests unaffected.
    swf::register_file_opener_callback(testsupport::MemoryMovieFiles::open);
    testsupport::MemoryMovieFiles::add("bitmap.swf", texttest::fieldMovie({{texttest::fixedField(2, 4000, "AA")}}));
    {
        // The inner block drops the player and the root before the opener and the memory files are
        // taken away.
        swf::smart_ptr<swf::player> p = new swf::player(m_context.get_ptr());
        swf::smart_ptr<swf::root> r = p->load_file("bitmap.swf");
        ASSERT_TRUE(r);
        swf::sprite_instance* clip = static_cast<swf::sprite_instance*>(r->get_root_movie());
        swf::character* ch = clip->get_display_list().get_character_by_name("f1");
        // The type check comes before the unchecked cast on the next line.
        ASSERT_TRUE(ch && ch->is(30));
        swf::edit_text_character* field = static_cast<swf::edit_text_character*>(ch);
        ASSERT_EQ(1, field->get_records().size());
        // Both letters land in one record, which means the text was laid out as a single run on
        // one line.
        ASSERT_EQ(2, field->get_records()[0].m_glyphs.size());
        swf::bitmap_glyph_texture_cache* atlas = m_context->m_bitmap_glyph_provider->get_texture_cache();
        EXPECT_EQ(atlas->get_bitmap(), field->get_records()[0].m_glyphs[0].m_image.get_ptr());
        // Calls recorded while the movie loaded are thrown away, so that only those of display()
        // are counted.
        m_renderer.calls.clear();
        field->display();
        int drawn = 0;
        for (const testsupport::RenderCall& c : m_renderer.calls)
        {
            // Draws of other kinds or from other bitmaps may occur and are passed over.
            if (c.op != "draw_bitmap" || c.bitmap != atlas->get_bitmap())
                continue;
            ++drawn;
            // The glyph's 8 x 8 pixels of its 16 x 16 region, in a 64-pixel atlas.
            EXPECT_FLOAT_EQ(8.0f / 64, c.uv.x_max - c.uv.x_min);
            EXPECT_FLOAT_EQ(8.0f / 64, c.uv.y_max - c.uv.y_min);
        }
        EXPECT_EQ(2, drawn);
        // Two letters drawn, one region used: the second A finds the first one's glyph in the
        // atlas.
        EXPECT_EQ(1, atlas->get_used().size());
    }
    swf::register_file_opener_callback(nullptr);
    testsupport::MemoryMovieFiles::clear();
}

} // namespace

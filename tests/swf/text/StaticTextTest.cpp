// Static text: DefineText and DefineText2 read into glyph records (any bit
// widths, colours with and without alpha, hostile widths), and the drawing
// of glyph records into the recording render handler: pens, empty boxes,
// underlines, colours, unknown fonts, outlines, and atlas quads with and
// without filters.
#include "TextFieldSupport.h"

#include "display/generic_character.h"
#include "text/glyph_provider.h"
#include "text/glyph_texture_cache.h"

#include <cmath>

namespace
{

using swf::glyph;
using swf::text_glyph_record;
using testsupport::RenderCall;
using testsupport::SwfWriter;
using texttest::FontTest;

class StaticText : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        m_context = new swf::player_context();
        m_player = new swf::player(m_context.get_ptr());
    }
    void TearDown() override
    {
        m_instance = nullptr;
        if (m_movie)
            m_movie->drop_ref();
        m_movie = nullptr;
        m_player = nullptr;
        m_context = nullptr;
        FontTest::TearDown();
    }

    // The fixed font and the records given, read for the player.
    swf::movie_def_impl* read(const std::vector<std::uint8_t>& records)
    {
        SwfWriter w;
        w.defineFont2(texttest::fixedFont()).raw(records);
        m_movie = loadFontMovie(w.bytes(), m_player.get_ptr());
        return m_movie;
    }

    swf::text_character_def* text(int id)
    {
        swf::character_def* def = m_movie->get_character_def(id);
        return def ? static_cast<swf::text_character_def*>(def) : nullptr;
    }

    // An instance on no parent, drawn with identity placement.
    swf::character* instance(swf::character_def* def)
    {
        m_instance = new swf::generic_character(m_player.get_ptr(), nullptr, 1, def);
        return m_instance.get_ptr();
    }

    std::vector<RenderCall> calls(const std::string& op) const
    {
        std::vector<RenderCall> out;
        for (const RenderCall& c : m_renderer.calls)
            if (c.op == op)
                out.push_back(c);
        return out;
    }

    swf::smart_ptr<swf::player_context> m_context;
    swf::smart_ptr<swf::player> m_player;
    swf::movie_def_impl* m_movie = nullptr;
    swf::smart_ptr<swf::character> m_instance;
};

TEST_F(StaticText, DefineTextAndDefineText2Records)
{
    SwfWriter::Text plain;
    plain.id = 10;
    plain.matrix = SwfWriter::Matrix::translation(100, 200);
    SwfWriter::TextRecord first;
    first.fontId = texttest::kFixedFontId;
    first.color = std::array<std::uint8_t, 4>{10, 20, 30, 40};
    first.x = 15;
    first.y = -25;
    first.height = 300;
    first.glyphs = {{1, 120}, {2, -7}};
    SwfWriter::TextRecord second;
    second.glyphs = {{70000, 1}};
    plain.records = {first, second};
    plain.glyphBits = 17;
    plain.advanceBits = 9;
    SwfWriter::Text withAlpha = plain;
    withAlpha.tagType = 33;
    withAlpha.id = 11;
    withAlpha.glyphBits = 32;
    withAlpha.advanceBits = 32;
    read(SwfWriter().defineText(plain).defineText(withAlpha).bytes());

    for (int id : {10, 11})
    {
        SCOPED_TRACE(id);
        swf::text_character_def* def = text(id);
        ASSERT_NE(nullptr, def);
        EXPECT_FLOAT_EQ(100.0f, def->m_matrix.m_[0][2]);
        EXPECT_FLOAT_EQ(2000.0f, def->m_rect.x_max);
        ASSERT_EQ(2, def->m_text_glyph_records.size());
        const text_glyph_record& a = def->m_text_glyph_records[0];
        EXPECT_EQ(1, a.m_font_id);
        EXPECT_EQ(nullptr, a.m_font.get_ptr());
        EXPECT_TRUE(a.m_font_by_id);
        // DefineText's colour is opaque; DefineText2 keeps its alpha.
        EXPECT_EQ(swf::rgba(10, 20, 30, id == 10 ? 255 : 40), a.m_color);
        EXPECT_TRUE(a.m_has_x_offset && a.m_has_y_offset);
        EXPECT_FLOAT_EQ(15.0f, a.m_x_offset);
        EXPECT_FLOAT_EQ(-25.0f, a.m_y_offset);
        EXPECT_FLOAT_EQ(300.0f, a.m_text_height);
        ASSERT_EQ(2, a.m_glyphs.size());
        EXPECT_EQ(1, a.m_glyphs[0].m_glyph_index);
        EXPECT_FLOAT_EQ(120.0f, a.m_glyphs[0].m_glyph_advance);
        EXPECT_FLOAT_EQ(-7.0f, a.m_glyphs[1].m_glyph_advance);
        // The second record keeps the running style but has no offsets.
        const text_glyph_record& b = def->m_text_glyph_records[1];
        EXPECT_EQ(1, b.m_font_id);
        EXPECT_FALSE(b.m_has_x_offset || b.m_has_y_offset);
        EXPECT_FLOAT_EQ(300.0f, b.m_text_height);
        ASSERT_EQ(1, b.m_glyphs.size());
        EXPECT_EQ(70000, b.m_glyphs[0].m_glyph_index);
    }
}

TEST_F(StaticText, HostileRecordsEndTheList)
{
    SwfWriter::TextRecord r;
    r.fontId = 1;
    r.glyphs = {{1, 100}};
    SwfWriter::Text wide;
    wide.id = 10;
    wide.records = {r};
    wide.glyphBits = 33;
    wide.advanceBits = 8;
    // A record claiming 200 glyphs of 16 bits that holds two, before
    // another record: the list ends with the two.
    SwfWriter cut;
    cut.u16(11).rect(0, 100, 0, 100).matrix(SwfWriter::Matrix()).u8(8).u8(8);
    cut.u8(0x88).u16(1).u16(240).u8(200).u8(3).u8(4).u8(5).u8(6);
    read(SwfWriter().defineText(wide).record(11, cut.bytes()).setBackgroundColor(1, 2, 3).bytes());
    ASSERT_NE(nullptr, text(10));
    EXPECT_EQ(0, text(10)->m_text_glyph_records.size());
    EXPECT_EQ(1, texttest::countTextLog("glyph bits 33, advance bits 8"));
    ASSERT_NE(nullptr, text(11));
    ASSERT_EQ(1, text(11)->m_text_glyph_records.size());
    const swf::array<glyph>& glyphs = text(11)->m_text_glyph_records[0].m_glyphs;
    ASSERT_EQ(2, glyphs.size());
    EXPECT_EQ(5, glyphs[1].m_glyph_index);
    EXPECT_FLOAT_EQ(6.0f, glyphs[1].m_glyph_advance);
    EXPECT_EQ(1, texttest::countTextLog("200 glyphs claimed, 2 present"));
}

TEST_F(StaticText, CsmSettingsReachTheTextDefinition)
{
    SwfWriter::Text t;
    t.id = 10;
    read(SwfWriter().defineText(t).csmTextSettings(10, 1, 2, 0x40000000u, 7).csmTextSettings(99, 0, 0, 0, 0).bytes());
    EXPECT_TRUE(text(10)->m_use_flashtype);
    EXPECT_EQ(2, text(10)->m_grid_fit);
    EXPECT_EQ(0x40000000u, text(10)->m_thickness);
    EXPECT_EQ(7u, text(10)->m_sharpness);
    EXPECT_EQ(1, texttest::countTextLog("can't find text w/ id 99"));
}

// A record of glyphs by index (fixed font) with the given advances.
text_glyph_record record(int fontId, std::vector<std::pair<int, float>> glyphs, float height = 240)
{
    text_glyph_record r;
    r.m_font_id = fontId;
    r.m_text_height = height;
    for (const auto& g : glyphs)
    {
        glyph gl;
        gl.m_glyph_index = g.first;
        gl.m_glyph_advance = g.second;
        r.m_glyphs.push_back(gl);
    }
    return r;
}

TEST_F(StaticText, PensEmptyBoxesUnderlinesAndColours)
{
    read({});
    swf::character* inst = instance(new swf::text_character_def(m_player.get_ptr(), m_movie));
    swf::array<text_glyph_record> records;
    text_glyph_record a = record(1, {{-1, 100}, {-1, 50}});
    a.m_x_offset = 1000;
    a.m_y_offset = 500;
    a.m_has_x_offset = a.m_has_y_offset = true;
    a.m_color = swf::rgba(200, 100, 50, 100);
    text_glyph_record b = record(1, {{-1, 240}});
    b.m_underline = true;
    records.push_back(a);
    records.push_back(b);

    // An override of alpha 128 over a record alpha of 100 draws alpha 50.
    const swf::rgba over(1, 2, 3, 128);
    swf::display_glyph_records(swf::matrix::identity, inst, records, m_movie, &over, 0, 0, 0);
    const std::vector<RenderCall> matrices = calls("set_matrix");
    const std::vector<RenderCall> strips = calls("draw_line_strip");
    const std::vector<RenderCall> colors = calls("line_style_color");
    // Three empty boxes; the box glyph has no underline.
    ASSERT_EQ(3u, strips.size());
    EXPECT_EQ((std::vector<std::int16_t>{32, 32, 480, 32, 480, -656, 32, -656, 32, 32}), strips[0].coords);
    EXPECT_EQ(swf::rgba(1, 2, 3, 50), colors[0].color);
    // The second record has no x offset: its pen continues at 1150.
    ASSERT_EQ(3u, matrices.size());
    EXPECT_FLOAT_EQ(1000.0f, matrices[0].matrix.m_[0][2]);
    EXPECT_FLOAT_EQ(1100.0f, matrices[1].matrix.m_[0][2]);
    EXPECT_FLOAT_EQ(1150.0f, matrices[2].matrix.m_[0][2]);
    EXPECT_FLOAT_EQ(500.0f, matrices[2].matrix.m_[1][2]);
    EXPECT_FLOAT_EQ(240.0f / 1024.0f, matrices[2].matrix.m_[0][0]);

    // An underlined outline glyph of advance 240 at height 240: 0 to 1024
    // glyph units, 60 below the baseline; then the glyph's outline.
    m_renderer.calls.clear();
    swf::array<text_glyph_record> underlined;
    text_glyph_record u = record(1, {{0, 240}});
    u.m_underline = true;
    u.m_color = swf::rgba(9, 8, 7, 255);
    underlined.push_back(u);
    swf::display_glyph_records(swf::matrix::identity, inst, underlined, m_movie, nullptr, 0, 0, 0);
    ASSERT_EQ(1u, calls("draw_line_strip").size());
    EXPECT_EQ((std::vector<std::int16_t>{0, 60, 1024, 60}), calls("draw_line_strip")[0].coords);
    EXPECT_EQ(swf::rgba(9, 8, 7, 255), calls("line_style_color")[0].color);
    EXPECT_FALSE(calls("draw_mesh_strip").empty() && calls("draw_triangle_list").empty()) << "the outline";
    EXPECT_FALSE(calls("fill_style_color").empty());
    EXPECT_EQ(swf::rgba(9, 8, 7, 255), calls("fill_style_color")[0].color);

    // Text height 0 has no glyph units for an underline: none is drawn.
    m_renderer.calls.clear();
    underlined[0].m_text_height = 0;
    swf::display_glyph_records(swf::matrix::identity, inst, underlined, m_movie, nullptr, 0, 0, 0);
    EXPECT_TRUE(calls("draw_line_strip").empty());

    // A fully transparent instance issues nothing at all.
    m_renderer.calls.clear();
    inst->m_cxform.m_[3][0] = 0;
    inst->m_world_cxform_dirty = true;
    swf::display_glyph_records(swf::matrix::identity, inst, records, m_movie, nullptr, 0, 0, 0);
    EXPECT_TRUE(m_renderer.calls.empty());
    // An alpha offset alone still draws.
    inst->m_cxform.m_[3][1] = 255;
    inst->m_world_cxform_dirty = true;
    swf::display_glyph_records(swf::matrix::identity, inst, records, m_movie, nullptr, 0, 0, 0);
    EXPECT_FALSE(m_renderer.calls.empty());
}

TEST_F(StaticText, UnknownFontLoggedAtEveryDrawing)
{
    SwfWriter::Text t;
    t.id = 10;
    SwfWriter::TextRecord bad;
    bad.fontId = 99;
    bad.glyphs = {{0, 100}};
    SwfWriter::TextRecord good;
    good.fontId = texttest::kFixedFontId;
    good.x = 0;
    good.glyphs = {{0, 100}};
    t.records = {bad, good};
    read(SwfWriter().defineText(t).bytes());
    swf::character* inst = instance(text(10));
    inst->display();
    inst->display();
    EXPECT_EQ(2, texttest::countTextLog("error: text style with undefined font; font_id = 99"));
    // The other record is drawn, its font resolved and kept.
    EXPECT_FALSE(calls("draw_mesh_strip").empty() && calls("draw_triangle_list").empty());
    EXPECT_EQ(m_movie->get_font(1), text(10)->m_text_glyph_records[1].m_font.get_ptr());
}

// Atlas glyphs of the test sans at 16 pixels.
class AtlasText : public StaticText
{
protected:
    void SetUp() override
    {
        StaticText::SetUp();
        m_context->m_glyph_provider = new swf::glyph_provider(512, 512, true);
    }

    // The record of one glyph of the font (DefineFont2, or DefineFont3 with
    // its 20,480-unit square), as the layout makes it.
    swf::array<text_glyph_record> glyphRecord(int fontTag, std::uint16_t code)
    {
        if (!m_movie)
        {
            SwfWriter w;
            for (int tag : {48, 75})
            {
                SwfWriter::Font2 font;
                font.tagType = tag;
                font.id = static_cast<std::uint16_t>(tag);
                font.name = "Test Sans";
                w.defineFont2(font);
            }
            read(w.bytes());
        }
        swf::font* f = m_movie->get_font(fontTag);
        swf::array<text_glyph_record> records;
        text_glyph_record r;
        r.m_font = f;
        r.m_text_height = 320;
        r.m_has_x_offset = r.m_has_y_offset = true;
        glyph g;
        EXPECT_TRUE(f->get_glyph(&g, code, 16));
        g.m_code = code;
        g.m_pixel_size = 16;
        r.m_glyphs.push_back(g);
        records.push_back(r);
        return records;
    }

    RenderCall drawOnce(swf::array<text_glyph_record>& records, std::uint8_t glow, std::uint8_t bx, std::uint8_t by)
    {
        m_renderer.calls.clear();
        swf::display_glyph_records(swf::matrix::identity, m_instance.get_ptr(), records, m_movie, nullptr, glow, bx, by);
        const std::vector<RenderCall> quads = calls("draw_bitmap");
        EXPECT_EQ(1u, quads.size());
        return quads.empty() ? RenderCall() : quads[0];
    }
};

TEST_F(AtlasText, QuadsFromTheGlyphsRegion)
{
    texttest::FreeTypeReference sans(testsupport::kSansFontFile);
    ASSERT_TRUE(sans.ok());
    const texttest::FreeTypeGlyph want = sans.render('H', 16);
    swf::array<text_glyph_record> records = glyphRecord(48, 'H');
    instance(new swf::text_character_def(m_player.get_ptr(), m_movie));
    swf::glyph_texture_cache* atlas = m_context->m_glyph_provider->get_texture_cache();
    swf::face_entity* face = m_context->m_glyph_provider->get_face_entity("Test Sans", false, false);

    const RenderCall plain = drawOnce(records, 0, 0, 0);
    EXPECT_EQ(atlas->get_bitmap(), plain.bitmap);
    swf::rect region;
    atlas->get_glyph_region('H', face, 16, {}, region);
    // The texture rectangle is the part of the region the glyph covers.
    EXPECT_FLOAT_EQ(region.x_min / 512, plain.uv.x_min);
    EXPECT_FLOAT_EQ(region.y_min / 512, plain.uv.y_min);
    EXPECT_NEAR(want.width, (plain.uv.x_max - plain.uv.x_min) * 512, 1e-3);
    EXPECT_NEAR(want.rows, (plain.uv.y_max - plain.uv.y_min) * 512, 1e-3);
    // The quad, in glyph units of 1/1024 of the 320-twip height, is the
    // bitmap's size, from the bearing left and up.
    const float pixel = 1024.0f / 16.0f;
    EXPECT_NEAR(want.width * pixel, plain.rect.x_max - plain.rect.x_min, 1e-2);
    EXPECT_NEAR(want.rows * pixel, plain.rect.y_max - plain.rect.y_min, 1e-2);
    EXPECT_NEAR(want.horiBearingX / 64.0 * pixel, plain.rect.x_min, 0.5 * pixel);
    EXPECT_NEAR(-want.horiBearingY / 64.0 * pixel, plain.rect.y_min, 0.5 * pixel);

    // A blur of 2 by 3 draws the blurred image, 2 blur widths larger.
    const RenderCall blurred = drawOnce(records, 0, 2, 3);
    swf::rect blurRegion;
    atlas->get_glyph_region('H', face, 16, {0, 2, 3}, blurRegion);
    EXPECT_FLOAT_EQ(blurRegion.x_min / 512, blurred.uv.x_min);
    EXPECT_NEAR(want.width + 4, (blurred.uv.x_max - blurred.uv.x_min) * 512, 1e-3);
    EXPECT_NEAR(want.rows + 6, (blurred.uv.y_max - blurred.uv.y_min) * 512, 1e-3);
    EXPECT_NEAR((want.width + 4) * pixel, blurred.rect.x_max - blurred.rect.x_min, 1e-2);
    EXPECT_FLOAT_EQ(plain.rect.x_min, blurred.rect.x_min);

    // A glow of 3 the dilated one, 3 on every side.
    const RenderCall glowing = drawOnce(records, 3, 0, 0);
    swf::rect glowRegion;
    atlas->get_glyph_region('H', face, 16, {3, 0, 0}, glowRegion);
    EXPECT_FLOAT_EQ(glowRegion.y_min / 512, glowing.uv.y_min);
    EXPECT_NEAR(want.width + 6, (glowing.uv.x_max - glowing.uv.x_min) * 512, 1e-3);
    EXPECT_NEAR((want.rows + 6) * pixel, glowing.rect.y_max - glowing.rect.y_min, 1e-2);
}

TEST_F(AtlasText, ZonedFontsDrawAtTheirOwnScale)
{
    swf::array<text_glyph_record> plainFont = glyphRecord(48, 'g');
    swf::array<text_glyph_record> zoned = glyphRecord(75, 'g');
    instance(new swf::text_character_def(m_player.get_ptr(), m_movie));
    const RenderCall a = drawOnce(plainFont, 0, 0, 0);
    const RenderCall b = drawOnce(zoned, 0, 0, 0);
    // The 20,480-unit square: the glyph matrix a twentieth, the quad 20
    // times larger, the same twips on screen.
    EXPECT_FLOAT_EQ(a.matrix.m_[0][0] / 20, b.matrix.m_[0][0]);
    EXPECT_FLOAT_EQ(a.rect.x_max * 20, b.rect.x_max);
    EXPECT_FLOAT_EQ(a.rect.y_min * 20, b.rect.y_min);
    EXPECT_EQ(a.uv.x_min, b.uv.x_min);
}

TEST_F(AtlasText, EmptyImagesDrawNothingButAdvance)
{
    swf::array<text_glyph_record> records = glyphRecord(48, ' ');
    glyph h;
    ASSERT_TRUE(records[0].m_font->get_glyph(&h, 'H', 16));
    h.m_code = 'H';
    h.m_pixel_size = 16;
    records[0].m_glyphs.push_back(h);
    instance(new swf::text_character_def(m_player.get_ptr(), m_movie));
    const RenderCall quad = drawOnce(records, 0, 0, 0);
    // The space's advance moved the pen for the H.
    EXPECT_FLOAT_EQ(records[0].m_glyphs[0].m_glyph_advance, quad.matrix.m_[0][2]);
}

} // namespace

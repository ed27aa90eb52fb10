// Font records read into fonts through the loader table: DefineFont with
// DefineFontInfo(2), DefineFont2 and DefineFont3 with their code tables,
// layouts and kerning, align zones, and hostile offsets and counts.
#include "TextTestSupport.h"

#include "movie/shape.h"
#include "movie/stream.h"
#include "text/glyph.h"

#include <functional>

namespace
{

using testsupport::SwfWriter;
using texttest::countTextLog;

typedef std::vector<std::uint8_t> FontRecords;

const std::vector<std::uint8_t> kSquare = SwfWriter::squareGlyph(0, -600, 500);

// Runs write on a fresh writer and returns the bytes, so that a test can state its records in
// place, as one expression.
FontRecords records(const std::function<void(SwfWriter&)>& write)
{
    SwfWriter w;
    write(w);
    return w.bytes();
}

// The common starting point: font 1 with two outlines, for A and B, which the tests then bend in
// one respect. Tag type 48 is DefineFont2, and 75 is DefineFont3, which shares its layout.
SwfWriter::Font2 twoSquares(int tagType = 48)
{
    SwfWriter::Font2 f;
    f.tagType = tagType;
    f.id = 1;
    f.name = "Squares";
    f.shapes = {kSquare, SwfWriter::squareGlyph(100, -300, 200)};
    f.codes = {'A', 'B'};
    return f;
}

// One row of the table: the records are loaded with or without glyph outlines, and check then
// looks at font 1.
struct FontReadingCase
{
    const char* name;
    FontRecords records;
    bool loadShapes;
    std::function<void(swf::font*)> check;
};

class FontReading : public texttest::FontTest
{
};

TEST_F(FontReading, EdgeCasesOfTheRecords)
{
    SwfWriter::Font2 noShapesPastEnd = twoSquares();
    noShapesPastEnd.hasLayout = true;
    noShapesPastEnd.advances = {300, 400};
    SwfWriter::Font2 lyingCodeTable = twoSquares();
    lyingCodeTable.hasLayout = true;
    // The glyph area starts with two offsets of two bytes and the code table's own offset, 6 bytes
    // in all, followed by the outlines. That sum is where the code table really starts; the 1
    // added makes the offset disagree with the end of the outlines.
    lyingCodeTable.codeTableOffset =
        6 + static_cast<std::uint32_t>(lyingCodeTable.shapes[0].size() + lyingCodeTable.shapes[1].size()) + 1;
    SwfWriter::Font2 repeated;
    // 'A' stands at indexes 2 and 5; the check expects 5.
    repeated.shapes.assign(6, kSquare);
    repeated.codes = {'a', 'b', 'A', 'c', 'd', 'A'};
    SwfWriter::Font2 kerned = twoSquares();
    kerned.codes = {'A', 'V'};
    kerned.hasLayout = true;
    kerned.ascent = 900;
    kerned.descent = 200;
    kerned.leading = -20;
    kerned.advances = {600, 700};
    // The same pair twice: the table must end up with one entry, holding -80.
    kerned.kerning = {{'A', 'V', -100}, {'A', 'V', -80}};
    SwfWriter::Font2 wide = twoSquares(75);
    wide.wideOffsets = true;
    wide.wideCodes = true;
    wide.codes = {0x263A, 'B'};
    wide.hasLayout = true;
    wide.advances = {1000, 2000};
    wide.kerning = {{0x263A, 'B', 5}};
    wide.bold = true;
    wide.italic = true;

    const FontReadingCase cases[] = {
        {"DefineFont with first offset 0, then FontInfo", records([](SwfWriter& w) {
             // The first offset doubles as the table's length in bytes, so half of it is the
             // number of glyphs. 0 gives none, and the info record's codes then map to nothing,
             // though its name is still taken. The next row's offset of 1 also halves to 0.
             w.defineFont(1, {}, std::vector<std::uint16_t>{0});
             w.defineFontInfo(13, 1, "Info", 0, {'A', 'B'});
         }),
         true,
         [](swf::font* f) {
             EXPECT_EQ(f->get_glyph_count(), 0);
             EXPECT_EQ(f->get_glyph_index('A'), -1);
             EXPECT_EQ(f->get_name(), "Info");
         }},
        {"DefineFont with first offset 1", records([](SwfWriter& w) {
             w.defineFont(1, {}, std::vector<std::uint16_t>{1});
         }),
         true, [](swf::font* f) { EXPECT_EQ(f->get_glyph_count(), 0); }},
        {"DefineFont, then FontInfo of 8-bit codes and its flags", records([](SwfWriter& w) {
             w.defineFont(1, {kSquare, kSquare});
             // The four flags are small text, Shift-JIS, italic and bold, in that order. Neither
             // 0x08, ANSI, nor 0x01, wide codes, is set, so the codes are one byte each and both
             // getters must be false.
             w.defineFontInfo(13, 1, "Plain", 0x20 | 0x10 | 0x04 | 0x02, {'X', 'Y'});
         }),
         true,
         [](swf::font* f) {
             EXPECT_EQ(f->get_glyph_count(), 2);
             EXPECT_EQ(f->get_glyph_index('X'), 0);
             EXPECT_EQ(f->get_glyph_index('Y'), 1);
             EXPECT_NE(nullptr, f->get_glyph_by_index(0));
             EXPECT_NE(nullptr, f->get_glyph_by_index(1));
             EXPECT_TRUE(f->is_small_text() && f->is_shift_jis() && f->is_italic() && f->is_bold());
             EXPECT_FALSE(f->is_ansi() || f->has_wide_codes());
             EXPECT_FALSE(f->has_zones());
         }},
        {"FontInfo2 reads its language byte before the codes", records([](SwfWriter& w) {
             w.defineFont(1, {kSquare, kSquare});
             // The language byte 'Q' lies between flags and codes. Read as part of the codes, it
             // would shift each 16-bit code by a byte, and 0x4E2D would not be found.
             w.defineFontInfo(62, 1, "Second", 0x01, {0x4E2D, 'Y'}, 'Q');
         }),
         true,
         [](swf::font* f) {
             EXPECT_EQ(f->get_glyph_index(0x4E2D), 0);
             EXPECT_EQ(f->get_glyph_index('Y'), 1);
             EXPECT_EQ(f->get_glyph_index('Q'), -1);
             EXPECT_TRUE(f->has_wide_codes());
         }},
        {"DefineFont2 without shapes finds its code table and layout", records([&](SwfWriter& w) {
             // With outlines not loaded, the reader can't arrive at the code table by reading
             // through them; it has to jump there by the table's offset. The advances behind the
             // codes show that it landed right.
             w.defineFont2(noShapesPastEnd);
         }),
         false,
         [](swf::font* f) {
             EXPECT_EQ(f->get_glyph_count(), 2);
             EXPECT_EQ(nullptr, f->get_glyph_by_index(0));
             EXPECT_EQ(f->get_glyph_index('B'), 1);
             EXPECT_EQ(f->get_advance_table().size(), 2);
         }},
        {"DefineFont2 without shapes, code table at the record's end", records([&](SwfWriter& w) {
             SwfWriter::Font2 f = noShapesPastEnd;
             f.codes.clear();
             f.hasLayout = false;
             // Here the offset is honest but nothing follows the outlines: the glyphs still count,
             // with neither codes nor advances.
             f.codeTableOffset = 6 + static_cast<std::uint32_t>(f.shapes[0].size() + f.shapes[1].size());
             w.defineFont2(f);
         }),
         false,
         [](swf::font* f) {
             EXPECT_EQ(f->get_glyph_count(), 2);
             EXPECT_EQ(f->get_glyph_index('A'), -1);
             EXPECT_EQ(f->get_advance_table().size(), 0);
         }},
        {"DefineFont2 whose glyphs do not end at the code table", records([&](SwfWriter& w) {
             w.defineFont2(lyingCodeTable);
         }),
         true,
         [](swf::font* f) {
             // The outlines are kept, but a code table that isn't where they end is not read, nor
             // is the layout behind it.
             EXPECT_NE(nullptr, f->get_glyph_by_index(0));
             EXPECT_NE(nullptr, f->get_glyph_by_index(1));
             EXPECT_EQ(f->get_glyph_index('A'), -1);
             EXPECT_EQ(f->get_advance_table().size(), 0);
         }},
        {"a glyph count beyond the record is cut to the offsets the record holds", records([&](SwfWriter& w) {
             SwfWriter::Font2 lying = twoSquares();
             // Two outlines make a record far too small for 65,535 offsets. The check sets a bound
             // rather than an exact count, as that depends on how many bytes the record has.
             lying.glyphCount = 65535;
             w.defineFont2(lying);
         }),
         false, [](swf::font* f) { EXPECT_LT(f->get_glyph_count(), 64); }},
        {"a repeated 8-bit code maps to the later glyph", records([&](SwfWriter& w) { w.defineFont2(repeated); }),
         true, [](swf::font* f) { EXPECT_EQ(f->get_glyph_index('A'), 5); }},
        {"layout and kerning: a repeated pair keeps the later adjustment", records([&](SwfWriter& w) {
             w.defineFont2(kerned);
         }),
         true,
         [](swf::font* f) {
             EXPECT_EQ(f->get_kerning_adjustment('A', 'V'), -80.0f);
             EXPECT_EQ(f->get_kerning_adjustment('V', 'A'), 0.0f);
             // Only the low 16 bits of each code count: 0x10041 and 0x41 are both 'A'.
             EXPECT_EQ(f->get_kerning_adjustment('A' + 0x10000, 'V' - 0x10000), -80.0f) << "codes as 16 bits";
             EXPECT_EQ(f->get_kerning_count(), 1);
             EXPECT_EQ(f->get_ascent(), 900.0f);
             EXPECT_EQ(f->get_descent(), 200.0f);
             EXPECT_EQ(f->get_leading(), -20.0f);
             ASSERT_EQ(f->get_advance_table().size(), 2);
             EXPECT_EQ(f->get_advance_table()[1], 700.0f);
         }},
        {"DefineFont3 of 32-bit offsets and 16-bit codes", records([&](SwfWriter& w) { w.defineFont2(wide); }), true,
         [](swf::font* f) {
             EXPECT_TRUE(f->is_define_font3());
             // No align zone record was loaded; being a DefineFont3 is enough for has_zones to be
             // true.
             EXPECT_TRUE(f->has_zones()) << "its outlines are in the 20,480-unit square";
             EXPECT_NE(nullptr, f->get_glyph_by_index(1));
             EXPECT_EQ(f->get_glyph_index(0x263A), 0);
             EXPECT_EQ(f->get_kerning_adjustment(0x263A, 'B'), 5.0f);
             EXPECT_TRUE(f->is_bold() && f->is_italic());
             EXPECT_EQ(f->get_name(), "Squares");
         }},
        {"align zones, one record per glyph", records([&](SwfWriter& w) {
             w.defineFont2(twoSquares());
             // Zone numbers are 16-bit floats with an exponent bias of 16: 0x4000 has exponent 16
             // and is 1.0, 0x3C00 has 15 and is 0.5, 0x4200 adds half a mantissa to exponent 16
             // and is 1.5. The two booleans after the zones are the y mask, then the x mask.
             w.defineFontAlignZones(1, 2, {{{{0x4000, 0x3C00}, {0x4200, 0x4000}}, true, false}, {{}, false, true}});
         }),
         true,
         [](swf::font* f) {
             EXPECT_TRUE(f->has_zones());
             EXPECT_EQ(f->get_table_hint(), 2);
             ASSERT_EQ(f->get_zone_table().size(), 2);
             const swf::font::zone_record& first = f->get_zone_table()[0];
             ASSERT_EQ(first.m_zone_data.size(), 2);
             EXPECT_EQ(first.m_zone_data[0].m_alignment_coordinate, 1.0f);
             EXPECT_EQ(first.m_zone_data[0].m_range, 0.5f);
             EXPECT_EQ(first.m_zone_data[1].m_alignment_coordinate, 1.5f);
             EXPECT_TRUE(first.m_zone_mask_y);
             EXPECT_FALSE(first.m_zone_mask_x);
             EXPECT_EQ(f->get_zone_table()[1].m_zone_data.size(), 0);
             EXPECT_TRUE(f->get_zone_table()[1].m_zone_mask_x);
         }},
    };
    for (const FontReadingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        texttest::textLog().clear();
        // The loaded movie comes with a reference that the test drops. The font is the movie's, so
        // check has to run before that.
        swf::movie_def_impl* m = loadFontMovie(c.records, nullptr, c.loadShapes);
        swf::font* f = m->get_font(1);
        ASSERT_NE(nullptr, f);
        c.check(f);
        // None of these rows may log a font message, odd as some of their counts and offsets are.
        EXPECT_EQ(countTextLog("font:"), 0);
        m->drop_ref();
    }
}

// Offsets that leave the record give their glyph no outline (logged),
// never the bytes of other records; outlines that overlap stop being read
// once they have taken the record's worth of bytes.
TEST_F(FontReading, HostileOffsetsLeaveGlyphsWithoutOutline)
{
    // Glyph 1's offset points far past the record; glyph 0 is whole.
    swf::movie_def_impl* m = loadFontMovie(records([](SwfWriter& w) {
        // Two offsets of two bytes make the table 4 bytes long, so 4 both states the glyph count
        // and points at the first outline. Only the second offset lies.
        w.defineFont(1, {kSquare, kSquare}, std::vector<std::uint16_t>{4, 4000});
        // A shape record after the font that the lying offset would reach.
        const std::int32_t bounds[4] = {0, 100, 0, 100};
        w.defineShape(2, 7, bounds, SwfWriter().styleArrays({}, {}, 2).shapeBitWidths(0, 0).shapeEnd().bytes());
    }));
    swf::font* f = m->get_font(1);
    ASSERT_NE(nullptr, f);
    EXPECT_NE(nullptr, f->get_glyph_by_index(0));
    EXPECT_EQ(nullptr, f->get_glyph_by_index(1));
    EXPECT_EQ(countTextLog("font: 1 glyph outline offsets lie outside the record"), 1);
    EXPECT_NE(nullptr, m->get_character_def(7)) << "the next record is read as its own";
    m->drop_ref();

    SwfWriter::Font2 wild = twoSquares();
    wild.wideOffsets = true;
    // Two 32-bit offsets and the code table's offset take 8 + 4 bytes, where glyph 0 starts. The
    // other value, added to a 32-bit position, would wrap to 16 bytes before the table, so a check
    // made after the addition could miss it.
    wild.offsets = std::vector<std::uint32_t>{8 + 4, 0xFFFFFFF0u};
    texttest::textLog().clear();
    m = loadFontMovie(records([&](SwfWriter& w) { w.defineFont2(wild); }));
    f = m->get_font(1);
    ASSERT_NE(nullptr, f);
    EXPECT_NE(nullptr, f->get_glyph_by_index(0));
    EXPECT_EQ(nullptr, f->get_glyph_by_index(1));
    EXPECT_EQ(countTextLog("font: 1 glyph outline offsets lie outside the record"), 1);
    m->drop_ref();

    // 400 glyphs all naming one outline: the outlines soon outweigh the record.
    std::vector<std::uint16_t> same(400, 800);
    // Each of the 400 offsets is 800, the table's length of 400 x 2 bytes, so the count holds and
    // every glyph points at the one outline behind the table. Ten points make that outline long
    // enough for the readings to exceed the record early.
    const std::vector<std::uint8_t> longOutline = SwfWriter::glyphShape(
        {{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 5}, {50, 0}, {60, 5}, {70, 0}, {70, 70}, {0, 70}});
    texttest::textLog().clear();
    m = loadFontMovie(records([&](SwfWriter& w) { w.defineFont(1, {longOutline}, same); }));
    f = m->get_font(1);
    ASSERT_NE(nullptr, f);
    // Stopping keeps the glyph count: the glyphs not reached have no outline, and the message
    // comes once, not per glyph.
    EXPECT_EQ(f->get_glyph_count(), 400);
    EXPECT_NE(nullptr, f->get_glyph_by_index(0));
    EXPECT_EQ(nullptr, f->get_glyph_by_index(399));
    EXPECT_EQ(countTextLog("glyph outlines overlap"), 1);
    m->drop_ref();

    // A record that claims megabytes more than the file holds, whose 20,000
    // glyphs name its last outline: each reading of it runs to the end of
    // the data, and the readings stop once they have taken the bytes
    // present (the offset table's and the outlines') over again.
    SwfWriter::Font2 many = twoSquares();
    many.glyphCount = 20000;
    many.codes.clear();
    // 20,000 offsets and the code table's offset take 20,001 x 2 bytes; past them and the first
    // outline lies the second. The sum stays below 65,536, so it fits a 16-bit offset.
    const std::uint32_t last = 20001 * 2 + static_cast<std::uint32_t>(many.shapes[0].size());
    many.offsets = std::vector<std::uint32_t>(20000, last);
    SwfWriter body;
    body.defineFont2(many);
    const std::vector<std::uint8_t> record = body.bytes();
    SwfWriter lying;
    // The record's own long header, two bytes of tag and four of length, is cut off and replaced
    // by one that claims 4,000,000 bytes.
    lying.recordHeader(48, 4000000, true).raw(std::vector<std::uint8_t>(record.begin() + 6, record.end()));
    const std::vector<std::uint8_t> bytes = SwfWriter::movie(lying.bytes());
    texttest::textLog().clear();
    m = new swf::movie_def_impl(nullptr, swf::DO_LOAD_BITMAPS, swf::DO_LOAD_FONT_SHAPES);
    m->add_ref();
    // The memory file is given a writable copy of the bytes, which stays alive until reading is
    // done.
    std::vector<std::uint8_t> copy(bytes);
    m->read(new swf::ev_file(swf::ev_file::memory_buffer, static_cast<int>(copy.size()), copy.data()));
    f = m->get_font(1);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(f->get_glyph_count(), 20000);
    int outlines = 0;
    for (int i = 0; i < f->get_glyph_count(); ++i)
        outlines += f->get_glyph_by_index(i) != nullptr;
    // The bytes present from the start of the offset table to the end of the last outline.
    const int present = static_cast<int>(last + many.shapes[1].size());
    EXPECT_GE(outlines, 1);
    // Each reading takes at least the outline's own size, so present divided by that size limits
    // how many fit; the 2 is slack for the first and the last reading.
    EXPECT_LE(outlines, present / static_cast<int>(many.shapes[1].size()) + 2);
    EXPECT_EQ(countTextLog("glyph outlines overlap"), 1);
    m->drop_ref();
}

// A DefineFont's first offset, which gives its table's length, may claim
// 32,767 glyphs in a record of a few bytes: the table holds what the record
// does (found by fuzzing: many such records took seconds).
TEST_F(FontReading, ADefineFontTableHoldsWhatItsRecordDoes)
{
    // Each row starts with a two-byte font id. In the first, 0xFFFE claims 32,767 glyphs, but the
    // 6 bytes left hold 3 offsets; in the second, 2 bytes hold 1. The third is honest: an offset
    // of 4 means 2 glyphs, and the nines are its outline bytes.
    const std::vector<std::pair<std::vector<std::uint8_t>, int>> rows = {
        {{1, 0, 0xFE, 0xFF, 6, 0, 6, 0}, 3},
        {{1, 0, 0xFE, 0xFF}, 1},
        {{1, 0, 4, 0, 4, 0, 9, 9, 9, 9}, 2},
    };
    for (const auto& row : rows)
    {
        swf::movie_def_impl* m = loadFontMovie(records([&](SwfWriter& w) { w.record(10, row.first); }));
        swf::font* f = m->get_font(1);
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(f->get_glyph_count(), row.second) << row.first.size() << " bytes";
        m->drop_ref();
    }
}

TEST_F(FontReading, AmendingRecordsForAbsentFontsAreLogged)
{
    // The movie has no font at all. Both info tags report through the same message, hence 2, and
    // the align zones through their own.
    swf::movie_def_impl* m = loadFontMovie(records([](SwfWriter& w) {
        w.defineFontInfo(13, 9, "Nobody", 0, {});
        w.defineFontInfo(62, 9, "Nobody", 0, {});
        w.defineFontAlignZones(9, 0, {});
    }));
    EXPECT_EQ(countTextLog("define_font_info_loader: can't find font w/ id 9\n"), 2);
    EXPECT_EQ(countTextLog("define_font_alignzones: can't find font w/ id 9\n"), 1);
    m->drop_ref();
}

// Counts that claim more entries than the record holds stop at its end
// instead of reading the next records as codes and zones.
TEST_F(FontReading, TablesStopAtTheirRecordsEnd)
{
    swf::movie_def_impl* m = loadFontMovie(records([](SwfWriter& w) {
        w.defineFont(1, {kSquare, kSquare, kSquare});
        // Codes for two of three glyphs; zones for one of three. The next
        // record's header begins with 0x43, a 'C'; the end record's with
        // 0x40, a count of 64 zones.
        w.defineFontInfo(13, 1, "Short", 0, {'A', 'B'});
        // A tag number is shifted left by six and joined with the length, so tag 9 with 3 bytes is
        // 0x0243, stored low byte first: 0x43. A code table read past its end would give the third
        // glyph the code 'C'.
        w.record(9, {0x43, 0x43, 0x43});
        w.defineFontAlignZones(1, 1, {{{{0x4000, 0x4000}}, false, false}});
    }));
    swf::font* f = m->get_font(1);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(f->get_glyph_index('B'), 1);
    EXPECT_EQ(f->get_glyph_index('C'), -1);
    // The zone table still has an entry for each of the three glyphs; those the record doesn't
    // reach are empty.
    ASSERT_EQ(f->get_zone_table().size(), 3);
    EXPECT_EQ(f->get_zone_table()[0].m_zone_data.size(), 1);
    EXPECT_EQ(f->get_zone_table()[1].m_zone_data.size(), 0);
    m->drop_ref();
}

TEST_F(FontReading, IdentityIndexesAndCopies)
{
    swf::movie_def_impl* m = loadFontMovie(records([](SwfWriter& w) {
        SwfWriter::Font2 f = twoSquares();
        f.hasLayout = true;
        f.ascent = 800;
        f.shiftJis = true;
        f.bold = true;
        w.defineFont2(f);
    }));
    swf::font* f = m->get_font(1);
    ASSERT_NE(nullptr, f);
    EXPECT_TRUE(f->is(18));
    EXPECT_TRUE(f->is(9));
    EXPECT_FALSE(f->is(1));
    // Two glyphs have indexes 0 and 1, so 2 is just past the end; both it and -1 give null rather
    // than a read outside the table.
    EXPECT_EQ(nullptr, f->get_glyph_by_index(2));
    EXPECT_EQ(nullptr, f->get_glyph_by_index(-1));
    EXPECT_EQ(f->get_owning_movie(), m);

    swf::smart_ptr<swf::font> copy = new swf::font(nullptr);
    // The copy takes name, style flags and layout metrics. It gets neither outlines nor the code
    // table, so 'A' finds no glyph in it.
    copy->copy_from(f);
    EXPECT_EQ(copy->get_name(), "Squares");
    EXPECT_TRUE(copy->is_bold() && copy->is_shift_jis());
    EXPECT_EQ(copy->get_ascent(), 800.0f);
    EXPECT_EQ(copy->get_glyph_count(), 0) << "glyphs are not copied";
    EXPECT_EQ(copy->get_glyph_index('A'), -1);
    m->drop_ref();
}

} // namespace

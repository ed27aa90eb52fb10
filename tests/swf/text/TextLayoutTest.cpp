// The layout of text fields: with the fixed test font, text and box give
// records (pen positions, line baselines, codes) by the break, alignment
// and adjustment rules; against FreeType, a the test sans paragraph's pen
// positions are the sums of FreeType's own advances.
#include "TextFieldSupport.h"

#include "movie/definition_loaders.h"
#include "support/FakeTexture.h"

#include <cmath>
#include <map>

namespace
{

using texttest::FieldTest;
using texttest::describeRecords;
using texttest::fixedField;
using texttest::fieldMovie;
using testsupport::SwfWriter;

struct LayoutRow
{
    const char* name;
    std::string text;
    std::int32_t width;
    std::string want;
    bool multiline = true;
    int align = -1;
    bool password = false;
};

TEST_F(FieldTest, TextAndBoxGiveRecords)
{
    const LayoutRow rows[] = {
        {"one line", "ab", 1000, "0,240:a@0 b@120"},
        {"a break after the space drops it", "ab cd", 580, "0,240:a@0 b@120 | 0,480:c@0 d@120"},
        {"a long word breaks per character", "abcdefg", 450,
         "0,240:a@0 b@120 c@240 | 0,480:d@0 e@120 f@240 | 0,720:g@0"},
        // Where a line breaks between characters, a closing mark takes the
        // character before it down ("\xe3\x80\x82" the full stop, "\xe3\x80\x8c" an
        // opening quote), and an opening mark goes down with what follows.
        {"a closing mark does not start a line", "abc\xe3\x80\x82" "d", 450,
         "0,240:a@0 b@120 | 0,480:c@0 ?@120 d@240"},
        {"an opening mark does not end a line", "ab\xe3\x80\x8c" "cd", 450,
         "0,240:a@0 b@120 | 0,480:?@0 c@120 d@240"},
        {"a line of marks still breaks", "\xe3\x80\x82\xe3\x80\x82\xe3\x80\x82\xe3\x80\x82", 450,
         "0,240:?@0 | 0,480:?@0 ?@120 ?@240"},
        {"a box narrower than one character", "abc", 100, "0,240: | 0,480:a@0 | 0,720:b@0 | 0,960:c@0"},
        {"CR LF breaks twice", "ab\r\ncd", 1000, "0,240:a@0 b@120 | 0,480: | 0,720:c@0 d@120"},
        {"backspace pulls the next character back", "ab\bc", 1000, "0,240:a@0 b@120 c@120"},
        {"code 17 is a break of no width", "ab\x11" "cd", 1000, "0,240:a@0 b@120 _@240 c@240 d@360"},
        {"and the line may break there", "ab\x11" "cd", 400, "0,240:a@0 b@120 | 0,480:c@0 d@120"},
        {"kerning", "AVA", 1000, "0,240:A@0 V@90 A@210"},
        {"right alignment keeps the gutter", "ab", 1000, "680,240:a@680 b@800", true, 1},
        {"centre alignment halves the space", "ab", 1000, "340,240:a@340 b@460", true, 2},
        {"justify moves nothing", "ab", 1000, "0,240:a@0 b@120", true, 3},
        {"right alignment of broken lines", "ab cd", 580, "260,240:a@260 b@380 | 260,480:c@260 d@380", true, 1},
        {"non-multiline shift", "ab cd", 580, "0,120:a@0 b@120 | 0,360:c@0 d@120", false},
        {"a single line is not shifted", "ab", 580, "0,240:a@0 b@120", false},
        {"password asterisks per character", "a\xc3\xa9" "b", 1000, "0,240:*@0 *@120 *@240", true, -1, true},
        {"a missing glyph is half an em", "a#b", 1000, "0,240:a@0 #@120 b@240"},
        {"the empty text makes one empty record", "", 1000, ""},
    };
    std::vector<texttest::PlacedField> fields;
    std::uint16_t id = 2;
    for (const LayoutRow& row : rows)
    {
        texttest::PlacedField f;
        f.field = fixedField(id++, row.width, row.text);
        f.field.multiline = row.multiline;
        f.field.password = row.password;
        if (row.align >= 0)
        {
            f.field.layout = SwfWriter::EditText::Layout();
            f.field.layout->align = static_cast<std::uint8_t>(row.align);
        }
        fields.push_back(f);
    }
    load(fieldMovie(fields));
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
    {
        SCOPED_TRACE(rows[i].name);
        swf::edit_text_character* f = field(("f" + std::to_string(i + 1)).c_str());
        ASSERT_NE(nullptr, f);
        // The missing glyph shows a '#' whose code is the one laid out.
        EXPECT_EQ(rows[i].want, describeRecords(f->get_records()));
    }
}

TEST_F(FieldTest, MarginsIndentAndLeadingPlaceLines)
{
    texttest::PlacedField f;
    f.field = fixedField(2, 680, "ab cd");
    f.field.layout = SwfWriter::EditText::Layout();
    f.field.layout->leftMargin = 40;
    f.field.layout->rightMargin = 20;
    f.field.layout->indent = 60;
    f.field.layout->leading = 30;
    load(fieldMovie({f}));
    // Limit 680 - 20 - 80 = 580: "ab cd" from 100 ends at 640, so "cd"
    // breaks to the left margin, without the indent, 240 + 30 lower.
    EXPECT_EQ("100,240:a@100 b@220 | 40,510:c@40 d@160", describeRecords(field()->get_records()));
}

// With a left margin and indent the last line is aligned by where it ends,
// as the lines broken before it are: its end lands on the box's limit
// (right) or the free space is shared equally (centre).
TEST_F(FieldTest, AlignedLinesAfterAMarginEndInsideTheBox)
{
    struct Row
    {
        const char* name;
        int align;
        std::string text;
        std::string want;
    } rows[] = {
        // Limit 1000 - 20 - 80 = 900; "ab" is 240 wide.
        {"right, one line", 1, "ab", "660,240:a@660 b@780"},
        {"centre, one line", 2, "ab", "380,240:a@380 b@500"},
        {"right, after a line break", 1, "ab\ncd", "660,240:a@660 b@780 | 660,480:c@660 d@780"},
    };
    std::vector<texttest::PlacedField> fields;
    std::uint16_t id = 2;
    for (const Row& row : rows)
    {
        texttest::PlacedField f;
        f.field = fixedField(id++, 1000, row.text);
        f.field.layout = SwfWriter::EditText::Layout();
        f.field.layout->align = static_cast<std::uint8_t>(row.align);
        f.field.layout->leftMargin = 40;
        f.field.layout->rightMargin = 20;
        f.field.layout->indent = 60;
        fields.push_back(f);
    }
    load(fieldMovie(fields));
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
    {
        SCOPED_TRACE(rows[i].name);
        swf::edit_text_character* f = field(("f" + std::to_string(i + 1)).c_str());
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(rows[i].want, describeRecords(f->get_records()));
    }
}

TEST_F(FieldTest, ALargerRunLowersItsLine)
{
    load(fieldMovie({{fixedField(2, 4000, "ab")}}));
    swf::edit_text_character* f = field();
    swf::edit_text_character::text_attributes big;
    big.m_font = f->m_font;
    big.m_size = 480;
    f->append_text("cd", big, false);
    EXPECT_EQ("0,480:a@0 b@120 | 240,480:c@240 d@480", describeRecords(f->get_records()));
    // A smaller run after it stays on the lowered baseline.
    swf::edit_text_character::text_attributes small = big;
    small.m_size = 240;
    f->append_text("e", small, false);
    EXPECT_EQ("0,480:a@0 b@120 | 240,480:c@240 d@480 | 720,480:e@720", describeRecords(f->get_records()));
}

TEST_F(FieldTest, NonBreakingSpaceOnlyInHtmlRuns)
{
    load(fieldMovie({{fixedField(2, 4000)}}));
    swf::edit_text_character* f = field();
    swf::edit_text_character::text_attributes a;
    a.m_font = f->m_font;
    f->format_text(false);
    f->append_text("a&nbsp;b&amp;", a, true);
    // The non-breaking space is a full space that marks no break; other
    // entities are laid out literally (the '&' has no glyph here).
    EXPECT_EQ("0,240: | 0,240:a@0 _@120 b@180 &@300 a@420 m@540 p@660 ;@780",
              describeRecords(f->get_records()));
    f->format_text(false);
    f->append_text("a&nbsp;", a, false);
    EXPECT_EQ("0,240: | 0,240:a@0 &@120 n@240 b@360 s@480 p@600 ;@720", describeRecords(f->get_records()));
}

TEST_F(FieldTest, MissingGlyphLogIsCappedAtTen)
{
    load(fieldMovie({{fixedField(2, 20000, "############")}}));
    const char* message = "missing glyph for char 35 -- make sure character shapes for font Fixed";
    EXPECT_EQ(10, texttest::countTextLog(message));
    field()->set_text("##", false);
    EXPECT_EQ(10, texttest::countTextLog(message));
    swf::reset_missing_glyph_log_count();
    field()->set_text("###", false);
    EXPECT_EQ(13, texttest::countTextLog(message));
}

TEST_F(FieldTest, TextWidthHeightAndTheCursor)
{
    load(fieldMovie({{fixedField(2, 4000, "a\xc3\xa9" "b")}, {fixedField(3, 4000)}}));
    swf::edit_text_character* f = field();
    EXPECT_EQ(18.0, member(f, "textWidth").to_number());
    EXPECT_EQ(12.0, member(f, "textHeight").to_number());
    // After two characters (three bytes): the cursor's line top.
    f->set_cursor_index(3);
    f->format_text(false);
    EXPECT_FLOAT_EQ(240.0f, f->get_cursor_x());
    EXPECT_FLOAT_EQ(0.0f, f->get_cursor_y());
    f->set_cursor_index(0);
    f->format_text(false);
    EXPECT_FLOAT_EQ(0.0f, f->get_cursor_x());
    EXPECT_EQ(0.0, member(field("f2"), "textWidth").to_number());
}

TEST_F(FieldTest, AFieldWithoutAFontLaysOutNothing)
{
    texttest::PlacedField f;
    f.field = fixedField(2, 4000, "abc");
    f.field.font = std::make_pair(static_cast<std::uint16_t>(77), static_cast<std::uint16_t>(240));
    load(fieldMovie({f}));
    EXPECT_EQ(1, texttest::countTextLog("text style with undefined font; font_id = 77"));
    EXPECT_EQ(0, field()->get_records().size());
    EXPECT_EQ(0.0, member(field(), "textWidth").to_number());
    EXPECT_STREQ("abc", member(field(), "text").to_string());
}

// Texture answers of the image tests.
std::map<std::string, testsupport::FakeTexture*>& imageTextures()
{
    static std::map<std::string, testsupport::FakeTexture*> textures;
    return textures;
}

std::vector<std::string>& imageRequests()
{
    static std::vector<std::string> requests;
    return requests;
}

duz::video::ITexture* answerImage(const char* name, int width, int height)
{
    imageRequests().push_back(std::string(name) + " " + std::to_string(width) + "x" + std::to_string(height));
    auto it = imageTextures().find(name);
    return it == imageTextures().end() ? nullptr : it->second;
}

TEST_F(FieldTest, InlineImagesFromExportsAndTheTextureCallback)
{
    load(fieldMovie({{fixedField(2, 20000, "ab")}}));
    swf::edit_text_character* f = field();

    // An exported bitmap of the movie.
    swf::smart_ptr<swf::bitmap_info> pixels =
        new testsupport::RecordedBitmap("rgba", 16, 8, std::vector<std::uint8_t>(16 * 8 * 4));
    swf::smart_ptr<swf::bitmap_character> exported = new swf::bitmap_character(m_player.get_ptr(), pixels.get_ptr());
    m_root->get_movie_def()->export_resource("pic", exported.get_ptr());
    f->append_image("pic", 0, 20);
    // Width below 1 takes the bitmap's; the image's baseline is its height.
    EXPECT_EQ("0,400:a@0 b@120 | 240,400:#@240", describeRecords(f->get_records()));
    const swf::text_glyph_record& image = f->get_records()[1];
    EXPECT_EQ(pixels.get_ptr(), image.m_glyphs[0].m_image.get_ptr());
    EXPECT_FLOAT_EQ(320.0f, image.m_glyphs[0].m_bounds.x_max);
    EXPECT_FLOAT_EQ(400.0f, image.m_glyphs[0].m_bounds.y_max);
    EXPECT_FLOAT_EQ(1024.0f, image.m_text_height);
    EXPECT_FALSE(image.m_font_by_id);
    EXPECT_EQ(nullptr, image.m_font.get_ptr());
    EXPECT_EQ(0xFFFF, image.m_glyphs[0].m_code);

    // Through the menu layer's texture callback; a null answer lays out nothing.
    testsupport::FakeTexture texture("icon.tga", duz::core::dimension2d<duz::s32>(32, 16));
    imageTextures().clear();
    imageRequests().clear();
    imageTextures()["icon"] = &texture;
    swf::register_texture_loader_callback(answerImage);
    f->append_image("icon", 10, 0);
    f->append_image("nothing", 10, 10);
    swf::register_texture_loader_callback(nullptr);
    EXPECT_EQ((std::vector<std::string>{"icon 10x0", "nothing 10x10"}), imageRequests());
    ASSERT_EQ(3, f->get_records().size());
    const swf::glyph& icon = f->get_records()[2].m_glyphs[0];
    ASSERT_TRUE(icon.m_image);
    EXPECT_EQ("texture", static_cast<testsupport::RecordedBitmap*>(icon.m_image.get_ptr())->kind);
    EXPECT_FLOAT_EQ(200.0f, icon.m_glyph_advance);
    EXPECT_FLOAT_EQ(320.0f, icon.m_bounds.y_max);

    // Drawn as a whole bitmap standing on the baseline.
    m_renderer.calls.clear();
    m_root->display();
    int images = 0;
    for (const testsupport::RenderCall& call : m_renderer.calls)
    {
        if (call.op != "draw_bitmap" || call.bitmap != pixels.get_ptr())
            continue;
        ++images;
        EXPECT_FLOAT_EQ(0.0f, call.rect.x_min);
        EXPECT_FLOAT_EQ(320.0f, call.rect.x_max);
        EXPECT_FLOAT_EQ(-400.0f, call.rect.y_min);
        EXPECT_FLOAT_EQ(0.0f, call.rect.y_max);
        EXPECT_FLOAT_EQ(240.0f, call.matrix.m_[0][2]);
        EXPECT_FLOAT_EQ(400.0f, call.matrix.m_[1][2]);
    }
    EXPECT_EQ(1, images);
    // The records hold the texture's bitmap: let them go before the texture.
    m_root = nullptr;
}

// The layout against FreeType: a the test sans paragraph, every glyph's pen
// x the sum of FreeType's advances, lines broken by the rule.
class FreeTypeLayout : public FieldTest
{
protected:
    void SetUp() override
    {
        FieldTest::SetUp();
        m_context = new swf::player_context();
        m_context->m_glyph_provider = new swf::glyph_provider(0, 0, true);
        m_player = new swf::player(m_context.get_ptr());
    }
    void TearDown() override
    {
        m_root = nullptr;
        m_player = nullptr;
        m_context = nullptr;
        FieldTest::TearDown();
    }
    swf::smart_ptr<swf::player_context> m_context;
};

// The lines a box of that limit holds, by the rule: a character that does
// not fit ends the line at the last space before it (the space dropped),
// else it starts the next line alone. Each line lists (code, pen x).
std::vector<std::vector<std::pair<char, double>>> referenceLines(const std::string& text,
                                                                 const std::map<char, double>& advance, double limit)
{
    std::vector<std::vector<std::pair<char, double>>> lines(1);
    double pen = 0;
    int space = -1;
    for (char c : text)
    {
        auto& line = lines.back();
        const double a = advance.at(c);
        if (c == ' ')
            space = static_cast<int>(line.size());
        line.push_back({c, pen});
        if (pen + a < limit)
        {
            pen += a;
            continue;
        }
        std::vector<std::pair<char, double>> carried;
        if (space >= 0)
        {
            carried.assign(line.begin() + space + 1, line.end());
            line.resize(static_cast<size_t>(space));
        }
        else
        {
            carried.push_back(line.back());
            line.pop_back();
        }
        pen = 0;
        for (auto& g : carried)
        {
            g.second = pen;
            pen += advance.at(g.first);
        }
        lines.push_back(carried);
        space = -1;
    }
    return lines;
}

TEST_F(FreeTypeLayout, PenPositionsAreFreeTypesAdvances)
{
    texttest::FreeTypeReference sans(testsupport::kSansFontFile);
    ASSERT_TRUE(sans.ok());
    const std::string text = "The quick brown fox jumps over the lazy dog while Wavy Avenue sleeps";
    for (int pixels : {10, 16, 33})
    {
        std::map<char, double> advance;
        for (char c : text)
            advance[c] = static_cast<double>(sans.render(static_cast<std::uint8_t>(c), pixels).horiAdvance) * 20.0 / 64.0;
        for (int box : {60, 150, 333, 600})
        {
            SCOPED_TRACE(std::to_string(pixels) + " px in " + std::to_string(box) + " px");
            SwfWriter::Font2 font;
            font.id = 1;
            font.name = "Test Sans";
            SwfWriter::EditText e;
            e.id = 2;
            e.bounds[1] = box * 20;
            e.bounds[3] = 20000;
            e.multiline = true;
            e.font = std::make_pair(static_cast<std::uint16_t>(1), static_cast<std::uint16_t>(pixels * 20));
            e.text = text;
            SwfWriter w;
            w.defineFont2(font).defineEditText(e);
            SwfWriter::Placement p;
            p.characterId = 2;
            p.name = "f1";
            w.placeObject(p).showFrame().end();
            load(SwfWriter::movie(w.bytes()));
            const swf::array<swf::text_glyph_record>& records = field()->get_records();

            const auto lines = referenceLines(text, advance, box * 20.0 - 80.0);
            ASSERT_EQ(static_cast<int>(lines.size()), records.size());
            for (int r = 0; r < records.size(); ++r)
            {
                const swf::text_glyph_record& rec = records[r];
                ASSERT_EQ(static_cast<int>(lines[static_cast<size_t>(r)].size()), rec.m_glyphs.size()) << r;
                double pen = rec.m_x_offset;
                for (int g = 0; g < rec.m_glyphs.size(); ++g)
                {
                    const auto& want = lines[static_cast<size_t>(r)][static_cast<size_t>(g)];
                    EXPECT_EQ(static_cast<std::uint16_t>(static_cast<std::uint8_t>(want.first)), rec.m_glyphs[g].m_code);
                    // A thousandth of a twip, and the float sums' rounding.
                    EXPECT_NEAR(want.second, pen, 1e-3 + 1e-6 * std::fabs(want.second)) << r << "/" << g;
                    pen += rec.m_glyphs[g].m_glyph_advance;
                }
            }
            m_root = nullptr;
        }
    }
}

} // namespace

// The HTML subset of text fields: a text gives runs, each shown with its
// line, size, colour, underline and font (name and style), from the
// records the layout made of it.
#include "TextFieldSupport.h"

#include "as/event_id.h"
#include "text/html_reader.h"

#include <cstdio>

namespace
{

using texttest::FieldTest;
using texttest::fixedField;
using texttest::fieldMovie;

// Each record holding glyphs: "text@baseline size rrggbbaa [u] font[+b][+i]";
// an inline image shows as "[img W x H]" in twips.
std::string describeRuns(const swf::array<swf::text_glyph_record>& records)
{
    std::string out;
    for (int i = 0; i < records.size(); ++i)
    {
        const swf::text_glyph_record& r = records[i];
        // A record without glyphs prints nothing, so a style change that lays out no text does not
        // show up in the expected strings.
        if (r.m_glyphs.size() == 0)
            continue;
        std::string text;
        for (int g = 0; g < r.m_glyphs.size(); ++g)
        {
            const swf::glyph& gl = r.m_glyphs[g];
            if (gl.m_kind == swf::glyph::KIND_IMAGE)
            {
                char image[64];
                // Only the far corner of the box is printed, which equals the image's size as long
                // as the box starts at 0,0.
                std::snprintf(image, sizeof image, "[img %g x %g]", static_cast<double>(gl.m_bounds.x_max),
                              static_cast<double>(gl.m_bounds.y_max));
                text += image;
            }
            else
            {
                // The cast is kept to ASCII codes. A no-break space left as code 160 would print
                // as '?', so the entities row, which expects a plain space, also proves that
                // conversion.
                text += gl.m_code < 128 ? static_cast<char>(gl.m_code) : '?';
            }
        }
        char style[64];
        std::snprintf(style, sizeof style, "@%g %g %02x%02x%02x%02x", static_cast<double>(r.m_y_offset),
                      static_cast<double>(r.m_text_height), r.m_color.r, r.m_color.g, r.m_color.b, r.m_color.a);
        // Image records carry no font, so the null check is needed here and before both style
        // tests below.
        std::string font = r.m_font ? r.m_font->get_name().c_str() : "none";
        if (r.m_font && r.m_font->is_bold())
            font += "+b";
        if (r.m_font && r.m_font->is_italic())
            font += "+i";
        // The separator depends on what has been written, not on the index: if record 0 is skipped
        // for having no glyphs, the output still starts without a " | ".
        out += (out.empty() ? "" : " | ") + text + style + (r.m_underline ? " u " : " ") + font;
    }
    return out;
}

// Each row sets its HTML on a field of its own, so neither text nor style can carry over from the
// row before.
TEST_F(FieldTest, HtmlTextGivesRuns)
{
    // Long enough to show that neither the tag nor the face name is cut: the whole name has to
    // come back from the font.
    const std::string longFace(2000, 'F');
    // Sizes in the tags are points of 20 twips, and the field starts at 240. So "+2" gives 240 + 2
    // * 20 = 280, "10" gives 10 * 20 = 200 and "50%" gives 120. A decimal colour is the same
    // number as the hex one: 255 is 0000ff. In the unquoted row the colour takes the 12 meant for
    // size, giving 00000c, and the size stays 240.
    const struct
    {
        const char* name;
        std::string html;
        std::string want;
    } rows[] = {
        {"no tags", "plain text", "plain text@240 240 000000ff Fixed"},
        {"the second paragraph breaks the line", "<p>one</p><p>two</p>",
         "one@240 240 000000ff Fixed | two@480 240 000000ff Fixed"},
        {"br adds nothing", "a<br>b", "a@240 240 000000ff Fixed | b@240 240 000000ff Fixed"},
        {"a hex colour", "<font color=\"#ff0000\">r</font>k", "r@240 240 ff0000ff Fixed | k@240 240 000000ff Fixed"},
        {"a decimal colour", "<font color='255'>b</font>", "b@240 240 0000ffff Fixed"},
        {"a lone hash is black", "<font color=\"#\">k</font>", "k@240 240 000000ff Fixed"},
        {"other characters count as 0", "<font color=\"#xyz\">k</font>", "k@240 240 000000ff Fixed"},
        {"an empty colour keeps the colour", "<font color=\"\">k</font>", "k@240 240 000000ff Fixed"},
        {"size +2", "<font size=\"+2\">s</font>", "s@280 280 000000ff Fixed"},
        {"size 50%", "<font size=\"50%\">s</font>", "s@120 120 000000ff Fixed"},
        {"size 10", "<font size=\"10\">s</font>", "s@200 200 000000ff Fixed"},
        {"size -2", "<font size=\"-2\">s</font>", "s@200 200 000000ff Fixed"},
        {"size -20 stops at 0", "<font size=\"-20\">s</font>", "s@0 0 000000ff Fixed"},
        {"size 0% stops at 0", "<font size=\"0%\">s</font>", "s@0 0 000000ff Fixed"},
        {"size 0 keeps the size", "<font size=\"0\">s</font>", "s@240 240 000000ff Fixed"},
        {"a face is a copied font of that name", "<font face=\"Other\">f</font>", "f@240 240 000000ff Other"},
        {"b, i and u", "<b>x</b><i>y</i><u>z</u>",
         "x@240 240 000000ff Fixed+b | y@240 240 000000ff Fixed+i | z@240 240 000000ff u Fixed"},
        {"nested styles", "<b><i>x</i></b>", "x@240 240 000000ff Fixed+b+i"},
        {"upper-case B is no tag, yet its closing tag pops", "<b><B>x</B>y</b>z",
         "x@240 240 000000ff Fixed+b | y@240 240 000000ff Fixed | z@240 240 000000ff Fixed"},
        {"closings with nothing pushed", "</p></b>x", "x@240 240 000000ff Fixed"},
        {"an unquoted attribute takes a later one's value", "<font color=red size=\"12\">x</font>",
         "x@240 240 00000cff Fixed"},
        {"a '<' without '>' ends the text", "ab<cd", "ab@240 240 000000ff Fixed"},
        {"a '<' at the end ends the text", "ab<", "ab@240 240 000000ff Fixed"},
        {"entities", "a&nbsp;b&amp;c", "a b&amp;c@240 240 000000ff Fixed"},
        {"a 2,000-character tag", "<font face=\"" + longFace + "\">x</font>",
         "x@240 240 000000ff " + longFace},
    };
    std::vector<texttest::PlacedField> fields;
    // The fixed font already holds id 1 in the movie, so the fields start at 2.
    std::uint16_t id = 2;
    // A box 20,000 twips wide keeps word wrap out of the results; where a row shows two runs, the
    // markup caused it.
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        fields.push_back({fixedField(id++, 20000)});
    load(fieldMovie(fields));
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
    {
        SCOPED_TRACE(rows[i].name);
        // fieldMovie names the fields by depth, counting from 1, so row 0 is "f1".
        swf::edit_text_character* f = field(("f" + std::to_string(i + 1)).c_str());
        ASSERT_NE(nullptr, f);
        f->set_text_value(rows[i].html.c_str(), true);
        EXPECT_EQ(rows[i].want, describeRuns(f->get_records()));
        // The HTML source is what the members read.
        EXPECT_EQ(rows[i].html, member(f, "htmlText").to_string());
    }
}

TEST_F(FieldTest, HtmlImagesAndTheHtmlTextMember)
{
    load(fieldMovie({{fixedField(2, 20000)}}));
    // Four bytes for each of the 16 by 8 pixels. The size matters later: an img without width and
    // height takes it, 16 * 20 = 320 by 8 * 20 = 160 twips.
    swf::smart_ptr<swf::bitmap_info> pixels =
        new testsupport::RecordedBitmap("rgba", 16, 8, std::vector<std::uint8_t>(16 * 8 * 4));
    swf::smart_ptr<swf::bitmap_character> exported = new swf::bitmap_character(m_player.get_ptr(), pixels.get_ptr());
    // The src of an img is looked up among the movie's exports, so the bitmap has to be there
    // before the HTML is set.
    m_root->get_movie_def()->export_resource("pic", exported.get_ptr());
    swf::edit_text_character* f = field();
    // This goes through the script member, where the test above calls set_text_value directly;
    // both have to parse the tags.
    f->set_member("htmlText", swf::as_value("a<img src=\"pic\" width=\"4\" height=\"2\">b<img src='pic'>"));
    // The width of 4 and height of 2 are pixels, giving 80 by 40 twips. An image's text height is
    // 1024 because glyph units are 1/1024 of that height, which makes one unit one twip. The text
    // after the image returns to the field's own font and colour.
    EXPECT_EQ("a@240 240 000000ff Fixed | [img 80 x 40]@240 1024 ffffffff none | b@240 240 000000ff Fixed | "
              "[img 320 x 160]@240 1024 ffffffff none",
              describeRuns(f->get_records()));
    // An image that is nowhere lays out nothing.
    f->set_text_value("<img src=\"nowhere\">x", true);
    EXPECT_EQ("x@240 240 000000ff Fixed", describeRuns(f->get_records()));
}

TEST_F(FieldTest, MemberChangesLayOutHtmlAsHtml)
{
    load(fieldMovie({{fixedField(2, 20000)}}));
    swf::edit_text_character* f = field();
    f->set_text_value("<b>x</b>", true);
    // A colour change, focus and a cursor key lay the text out again in
    // its own form: the tags stay tags.
    f->set_member("textColor", swf::as_value(0xFF));
    // Laid out as plain text, the source would show all eight characters of "<b>x</b>" and no
    // "+b". The colour 0xFF is blue, and the alpha stays ff.
    EXPECT_EQ("x@240 240 0000ffff Fixed+b", describeRuns(f->get_records()));
    ASSERT_TRUE(f->on_event(swf::event_id(swf::event_id::SETFOCUS)));
    swf::event_id home(swf::event_id::KEY_PRESS);
    home.m_key_code = 36;
    // The return value is not checked, since only the layout left by the key matters here.
    f->on_event(home);
    EXPECT_EQ("x@240 240 0000ffff Fixed+b", describeRuns(f->get_records()));
}

TEST_F(FieldTest, ParseTagFillsTheAttributes)
{
    swf::stringi_hash<swf::ev_string> a;
    // The tag is passed without its angle brackets, and either kind of quote may enclose a value.
    EXPECT_TRUE(swf::html_reader::parse_tag(a, "font face='Sans' SIZE=\"12\""));
    swf::ev_string v;
    // The tag's own name is stored in the same hash as its attributes, under the key "name".
    ASSERT_TRUE(a.get("name", &v));
    EXPECT_STREQ("font", v.c_str());
    ASSERT_TRUE(a.get("face", &v));
    EXPECT_STREQ("Sans", v.c_str());
    // The source spells it SIZE; the hash ignores case, so the lower-case key finds it.
    ASSERT_TRUE(a.get("size", &v));
    EXPECT_STREQ("12", v.c_str());

    swf::stringi_hash<swf::ev_string> b;
    // A closing tag gives false and stores no name, unlike the unquoted tag further down, which
    // also gives false but does store one. The result alone therefore does not tell whether the
    // hash was filled.
    EXPECT_FALSE(swf::html_reader::parse_tag(b, "/font"));
    EXPECT_FALSE(b.get("name", &v));

    swf::stringi_hash<swf::ev_string> c;
    EXPECT_TRUE(swf::html_reader::parse_tag(c, "br/"));
    // The slash that closes the tag is not part of the name.
    ASSERT_TRUE(c.get("name", &v));
    EXPECT_STREQ("br", v.c_str());

    // No quote: false, with the name kept; a space before '=' gives an
    // empty attribute name.
    swf::stringi_hash<swf::ev_string> d;
    EXPECT_FALSE(swf::html_reader::parse_tag(d, "font size=3"));
    EXPECT_TRUE(d.get("name", &v));
    swf::stringi_hash<swf::ev_string> e;
    EXPECT_TRUE(swf::html_reader::parse_tag(e, "font size =\"3\""));
    ASSERT_TRUE(e.get("", &v));
    EXPECT_STREQ("3", v.c_str());
}

} // namespace

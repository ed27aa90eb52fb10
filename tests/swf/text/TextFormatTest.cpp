// A text field's format through its getTextFormat and setTextFormat
// methods: the field's settings in pixels, colours as 0xRRGGBB, the
// alignment's names, fonts and styles (an exported font copied, not
// restyled for every field), and calls that change nothing.
#include "TextFieldSupport.h"

#include "as/as_environment.h"
#include "as/as_function.h"
#include "as/as_textformat.h"
#include "text/font.h"

namespace
{

using swf::as_value;
using testsupport::SwfWriter;

class TextFormats : public texttest::FieldTest
{
protected:
    // obj.name(args...) as a script calls it, in the root clip's environment.
    as_value call(swf::as_object* obj, const char* name, const std::vector<as_value>& args)
    {
        swf::as_environment* env = clip()->get_environment();
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            env->push(*it);
        const int first = env->get_top_index();
        as_value self;
        self.set_as_object(obj);
        const as_value result =
            swf::call_method(member(obj, name), env, self, static_cast<int>(args.size()), first);
        env->drop(static_cast<int>(args.size()));
        return result;
    }
    // A new TextFormat with the members given.
    swf::smart_ptr<swf::as_object> format(const std::vector<std::pair<const char*, as_value>>& members)
    {
        as_value made;
        swf::as_global_textformat_ctor(swf::fn_call(&made, nullptr, nullptr, clip()->get_environment(), 0, 0));
        swf::smart_ptr<swf::as_object> f = made.to_object();
        for (const auto& m : members)
            f->set_member(m.first, m.second);
        return f;
    }
    as_value setFormat(swf::edit_text_character* f, swf::as_object* fmt)
    {
        as_value v;
        v.set_as_object(fmt);
        return call(f, "setTextFormat", {v});
    }
    static as_value boolean(bool b)
    {
        as_value v;
        v.set_bool(b);
        return v;
    }
};

TEST_F(TextFormats, GetTextFormatDescribesTheField)
{
    const char* aligns[4] = {"left", "right", "center", "justify"};
    for (std::uint8_t align = 0; align < 5; ++align)
    {
        SwfWriter::EditText e = texttest::fixedField(2, 4000, "ab");
        e.layout = SwfWriter::EditText::Layout();
        e.layout->align = align;
        e.layout->leftMargin = 100;
        e.layout->rightMargin = 60;
        e.layout->indent = 40;
        e.layout->leading = -20;
        e.color = std::array<std::uint8_t, 4>{0x12, 0x34, 0x56, 0xFF};
        load(texttest::fieldMovie({{e}}));
        swf::edit_text_character* f = field();
        ASSERT_NE(nullptr, f);
        const as_value got = call(f, "getTextFormat", {as_value(3.0), as_value(7.0)});
        swf::as_object* fmt = got.to_object();
        ASSERT_NE(nullptr, fmt);
        EXPECT_TRUE(fmt->is(33));
        EXPECT_EQ(5.0, member(fmt, "leftMargin").to_number());
        EXPECT_EQ(3.0, member(fmt, "rightMargin").to_number());
        EXPECT_EQ(2.0, member(fmt, "indent").to_number());
        EXPECT_EQ(-1.0, member(fmt, "leading").to_number());
        EXPECT_EQ(12.0, member(fmt, "size").to_number());
        // 0xRRGGBB, never the alpha in the top byte.
        EXPECT_EQ(double(0x123456), member(fmt, "color").to_number());
        if (align < 4)
        {
            EXPECT_STREQ(aligns[align], member(fmt, "align").to_string());
        }
        else
        {
            EXPECT_TRUE(member(fmt, "align").is_undefined());
        }
        EXPECT_STREQ(texttest::kFixedFontName, member(fmt, "font").to_string());
        EXPECT_FALSE(member(fmt, "bold").to_bool());
        EXPECT_TRUE(member(fmt, "italic").is_bool());
        // The call's arguments do not reach the constructor.
        EXPECT_TRUE(member(fmt, "underline").is_undefined());
    }
}

TEST_F(TextFormats, SetTextFormatTakesWhatIsPresent)
{
    load(texttest::fieldMovie({{texttest::fixedField(2, 4000, "ab")}}));
    swf::edit_text_character* f = field();
    ASSERT_NE(nullptr, f);
    const float height = f->m_text_height;
    swf::font* before = f->m_font.get_ptr();
    const int layouts = f->get_layout_count();

    // Only "color" 255: opaque blue, all else kept, laid out again.
    setFormat(f, format({{"color", as_value(255.0)}}).get_ptr());
    EXPECT_EQ(0, f->m_color.r);
    EXPECT_EQ(0, f->m_color.g);
    EXPECT_EQ(255, f->m_color.b);
    EXPECT_EQ(255, f->m_color.a);
    EXPECT_FLOAT_EQ(height, f->m_text_height);
    EXPECT_EQ(before, f->m_font.get_ptr());
    EXPECT_EQ(0, f->m_alignment);
    EXPECT_EQ(layouts + 1, f->get_layout_count());
    ASSERT_GT(f->get_records().size(), 0);
    EXPECT_EQ(255, f->get_records()[0].m_color.b);

    // Sizes and margins in pixels; alignment words exact, in lower case.
    setFormat(f, format({{"size", as_value(20.0)},
                         {"leftMargin", as_value(3.0)},
                         {"indent", as_value(1.5)},
                         {"rightMargin", as_value(2.0)},
                         {"leading", as_value(4.0)},
                         {"align", as_value("CENTER")}})
                     .get_ptr());
    EXPECT_FLOAT_EQ(400.0f, f->m_text_height);
    EXPECT_FLOAT_EQ(60.0f, f->m_left_margin);
    EXPECT_FLOAT_EQ(30.0f, f->m_indent);
    EXPECT_FLOAT_EQ(40.0f, f->m_right_margin);
    EXPECT_FLOAT_EQ(80.0f, f->m_leading);
    EXPECT_EQ(0, f->m_alignment);
    EXPECT_FLOAT_EQ(400.0f, f->get_records()[0].m_text_height);
    setFormat(f, format({{"align", as_value("justify")}, {"color", as_value(-1.0)}}).get_ptr());
    EXPECT_EQ(3, f->m_alignment);
    EXPECT_EQ(255, f->m_color.r);

    // Two arguments, a plain object, or no TextFormat at all: nothing.
    const int settled = f->get_layout_count();
    swf::smart_ptr<swf::as_object> blue = format({{"color", as_value(0xFF0000 * 1.0)}});
    as_value v;
    v.set_as_object(blue.get_ptr());
    call(f, "setTextFormat", {v, v});
    swf::smart_ptr<swf::as_object> plain = new swf::as_object(m_player.get_ptr());
    plain->set_member("color", as_value(0xFF0000 * 1.0));
    setFormat(f, plain.get_ptr());
    call(f, "setTextFormat", {as_value(5.0)});
    EXPECT_EQ(255, f->m_color.b);
    EXPECT_EQ(settled, f->get_layout_count());
}

TEST_F(TextFormats, FontsAndStyles)
{
    // The fixed font exported under its own name, used by two fields.
    SwfWriter exports;
    exports.u16(1).u16(texttest::kFixedFontId).stringz(texttest::kFixedFontName);
    const std::vector<std::uint8_t> exportRecord = SwfWriter().record(56, exports.bytes()).bytes();
    load(texttest::fieldMovie({{texttest::fixedField(2, 4000, "ab")}, {texttest::fixedField(3, 4000, "cd")}}, {},
                              exportRecord));
    swf::edit_text_character* a = field("f1");
    swf::edit_text_character* b = field("f2");
    ASSERT_TRUE(a && b);
    swf::font* shared = b->m_font.get_ptr();
    ASSERT_EQ(shared, a->m_font.get_ptr());
    ASSERT_EQ(shared, clip()->find_exported_resource(texttest::kFixedFontName));

    // Bold on one field: that field gets a bold copy; the exported font,
    // and the other field with it, stay plain.
    setFormat(a, format({{"bold", boolean(true)}}).get_ptr());
    ASSERT_NE(shared, a->m_font.get_ptr());
    EXPECT_TRUE(a->m_font->is_bold());
    EXPECT_STREQ(texttest::kFixedFontName, a->m_font->get_name().c_str());
    EXPECT_FALSE(shared->is_bold());
    EXPECT_EQ(shared, b->m_font.get_ptr());
    EXPECT_FALSE(member(call(b, "getTextFormat", {}).to_object(), "bold").to_bool());
    EXPECT_TRUE(member(call(a, "getTextFormat", {}).to_object(), "bold").to_bool());

    // Back to the exported name and style: the field shares the font again.
    setFormat(a, format({{"bold", boolean(false)}}).get_ptr());
    EXPECT_EQ(shared, a->m_font.get_ptr());

    // A name no movie exports: a font of the field's own by that name.
    setFormat(b, format({{"font", as_value("Test Sans")}, {"italic", boolean(true)}}).get_ptr());
    ASSERT_NE(shared, b->m_font.get_ptr());
    EXPECT_STREQ("Test Sans", b->m_font->get_name().c_str());
    EXPECT_TRUE(b->m_font->is_italic());
    EXPECT_FALSE(b->m_font->is_bold());
}

} // namespace

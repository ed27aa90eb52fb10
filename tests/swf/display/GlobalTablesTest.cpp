// The global object's built-in members and the property numbers of the
// GetProperty and SetProperty actions, on a character and a plain object.
#include "DisplayTestSupport.h"

#include "as/as_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

using displaytest::DisplayTest;
using displaytest::displayLog;
using swf::as_value;

// A value as the tests compare it: numbers to six significant digits.
std::string shown(const as_value& v)
{
    // Strings come back inside single quotes, so the text '2' can't pass for the number 2 and an
    // empty string still shows as ''. Types not listed, functions included, all read as "object".
    switch (v.get_type())
    {
    case as_value::UNDEFINED:
        return "undefined";
    case as_value::BOOLEAN:
        return v.to_bool() ? "true" : "false";
    case as_value::NUMBER:
    {
        // Six significant digits with sign, point and exponent, as in -1.23457e-308, need 13
        // characters, so 32 leave ample room.
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", v.to_number());
        return text;
    }
    case as_value::STRING:
        return std::string("'") + v.to_string() + "'";
    default:
        return "object";
    }
}

TEST_F(DisplayTest, GlobalObjectHoldsTheBuiltInsUnenumerated)
{
    swf::as_object* global = m_player->get_global();
    EXPECT_TRUE(member(global, "OBJECT").is_function());
    EXPECT_NE(member(global, "asbroadcaster").to_object(), nullptr);
    EXPECT_STREQ(member(global, "$Version").to_string(), "swfplayer");
    // Reached in the current pass from the start.
    EXPECT_FALSE(m_player->is_garbage(global));

    swf::as_environment env(m_player.get_ptr());
    // Enumerating pushes member names onto the environment's stack. The built-ins push nothing and
    // no end marker is left, so the single entry after the next pass must be "mine".
    global->enumerate(&env);
    EXPECT_EQ(env.get_stack_size(), 0);
    global->set_member("mine", as_value(1));
    global->enumerate(&env);
    ASSERT_EQ(env.get_stack_size(), 1);
    EXPECT_STREQ(env.top(0).to_string(), "mine");
}

TEST_F(DisplayTest, PropertyNumbersOnACharacterAndAPlainObject)
{
    // Each row gives a property number, the value written, and what shown() returns before and
    // after the write. Equal texts mean the write has no effect: number 16 is given false and
    // still reads true.
    const struct
    {
        int n;
        as_value set;
        const char* character_before;
        const char* character_after;
    } rows[] = {
        {0, as_value(12.5), "0", "12.5"},
        {1, as_value(-3), "0", "-3"},
        {2, as_value(50), "100", "50"},
        {3, as_value(200), "100", "200"},
        {4, as_value(7), "undefined", "7"},
        {5, as_value(3), "undefined", "3"},
        {6, as_value(30), "100", "30"},
        {7, as_value(false), "true", "false"},
        // Without a definition there is no extent to scale.
        {8, as_value(10), "0", "0"},
        {9, as_value(10), "0", "0"},
        {10, as_value(90), "0", "90"},
        {11, as_value("x"), "'/'", "'/'"},
        {12, as_value(2), "undefined", "2"},
        {13, as_value("clip"), "''", "'clip'"},
        {14, as_value("x"), "'/_root'", "'/_root'"},
        {15, as_value("x"), "'swfplayer'", "'swfplayer'"},
        {16, as_value(false), "true", "true"},
        {17, as_value(true), "false", "false"},
        {18, as_value(5), "0", "0"},
        {19, as_value("v"), "undefined", "'v'"},
        {20, as_value(5), "0", "0"},
        {21, as_value(5), "0", "0"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.n);
        // A new character for each row keeps one write out of the next row's starting values.
        swf::smart_ptr<swf::character> ch = new swf::character(m_player.get_ptr(), nullptr, 1);
        EXPECT_EQ(shown(swf::get_property(ch.get_ptr(), row.n)), row.character_before);
        swf::set_property(ch.get_ptr(), row.n, row.set);
        EXPECT_EQ(shown(swf::get_property(ch.get_ptr(), row.n)), row.character_after);

        // Any other object keeps the value as a member of that name.
        swf::smart_ptr<swf::as_object> obj = new swf::as_object(m_player.get_ptr());
        EXPECT_EQ(shown(swf::get_property(obj.get_ptr(), row.n)), "undefined");
        swf::set_property(obj.get_ptr(), row.n, row.set);
        // The expected text comes from the value written, not from the character's column: number
        // 8 reads back 10 here but stays 0 on the character.
        EXPECT_EQ(shown(swf::get_property(obj.get_ptr(), row.n)), shown(row.set));
    }
    // 19 is the member "@@ mystery".
    swf::smart_ptr<swf::as_object> obj = new swf::as_object(m_player.get_ptr());
    swf::set_property(obj.get_ptr(), 19, as_value(4));
    // Reading the name in capitals also shows that member lookup ignores case.
    EXPECT_EQ(member(obj.get_ptr(), "@@ MYSTERY").to_number(), 4);
    // The log was last cleared in SetUp, so this covers every read and write above, numbers 0 to
    // 21 on both kinds of object.
    EXPECT_EQ(countLog("invalid"), 0);
}

TEST_F(DisplayTest, PropertyNumbersOutsideTheTableAreLogged)
{
    swf::smart_ptr<swf::as_object> obj = new swf::as_object(m_player.get_ptr());
    for (int n : {22, -1, 1000})
    {
        SCOPED_TRACE(n);
        // Clearing for each number lets the size and both positions below refer to this number
        // alone, the read's line first and the write's second.
        displayLog().clear();
        EXPECT_TRUE(swf::get_property(obj.get_ptr(), n).is_undefined());
        swf::set_property(obj.get_ptr(), n, as_value(1));
        ASSERT_EQ(displayLog().size(), 2u);
        // The "E:" is added by recordDisplayLog for errors; the newline belongs to the message
        // itself.
        EXPECT_EQ(displayLog()[0], "E:error: invalid property query, property number " + std::to_string(n) + "\n");
        EXPECT_EQ(displayLog()[1], "E:error: invalid set_property, property number " + std::to_string(n) + "\n");
    }
    swf::as_environment env(m_player.get_ptr());
    obj->enumerate(&env);
    // The three refused writes left no enumerable member behind.
    EXPECT_EQ(env.get_stack_size(), 0);
}

} // namespace

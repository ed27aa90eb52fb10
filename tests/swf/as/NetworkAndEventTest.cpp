// NetConnection, NetStream and the MouseEvent constants object.
#include "BuiltinTestSupport.h"

#include "as/as_event.h"
#include "as/as_netconnection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using testsupport::ActionAssembler;
namespace act = testsupport::act;

// Scripts create the network objects and call them in the fixture's clip, while the event objects
// are made directly in C++. The tests then compare three things: what a call returns, what it
// logs, and which members an enumeration would show.
class NetworkAndEvents : public astest::BuiltinTest
{
};

TEST_F(NetworkAndEvents, ConnectAcceptsOnlyTheNullConnection)
{
    ActionAssembler make;
    // The variable name is pushed first and waits at the bottom. NewObject takes the class name
    // and the argument count and leaves the object, so SetVariable finds the value above its name.
    make.push({"nc", 0, "NetConnection"}).op(act::NewObject).op(act::SetVariable);
    run(make);
    swf::as_value nc;
    m_clip->get_member("nc", &nc);
    ASSERT_TRUE(nc.to_object() && nc.to_object()->is(27) && nc.to_object()->is(0));
    EXPECT_FALSE(nc.to_object()->is(37));

    // Exactly one argument is accepted, and it must be the null value itself: the text "null",
    // undefined and a second null all give false.
    const struct
    {
        const char* label;
        std::vector<ActionAssembler::Item> args;
        const char* expected;
    } rows[] = {
        {"null", {ActionAssembler::null()}, "true"},
        {"undefined", {ActionAssembler::undefined()}, "false"},
        {"an address", {"rtmp://example.invalid/app"}, "false"},
        {"the text null", {"null"}, "false"},
        {"no argument", {}, "false"},
        {"two arguments", {ActionAssembler::null(), ActionAssembler::null()}, "false"},
        {"a boolean", {true}, "false"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(describe(callOnVariable("nc", "connect", row.args)), row.expected);
    }

    // Enumerable, unlike the members of the other built-in classes; and
    // the same on any receiver.
    swf::array<swf::ev_stringi> names;
    nc.to_object()->get_enumerable_member_names(&names);
    ASSERT_EQ(names.size(), 1);
    EXPECT_STREQ(names[0].c_str(), "connect");
    ActionAssembler moved;
    moved.push({"o", 0, "Object"}).op(act::NewObject).op(act::SetVariable);
    // SetMember needs the object, the name and the value in this order, so o and "c" are pushed
    // before nc.connect is read. The method then sits on a plain object and still answers true.
    moved.push({"o"}).op(act::GetVariable).push({"c", "nc"}).op(act::GetVariable).push({"connect"});
    moved.op(act::GetMember).op(act::SetMember);
    run(moved);
    EXPECT_EQ(describe(callOnVariable("o", "c", {ActionAssembler::null()})), "true");
}

TEST_F(NetworkAndEvents, NetStreamIsNeverMade)
{
    astest::scriptLog().clear();
    ActionAssembler a;
    a.push({0, "NetStream"}).op(act::NewObject);
    // The argument is the text "nc", not a connection. With or without an argument the result is
    // undefined, and each attempt logs the error once.
    a.push({"nc", 1, "NetStream"}).op(act::NewObject);
    run(a);
    EXPECT_EQ(stack(), (std::vector<std::string>{"undefined", "undefined"}));
    EXPECT_EQ(astest::countScriptLog("E:video requires FFMPEG library\n"), 2);
}

TEST_F(NetworkAndEvents, MouseEventClickIsHidden)
{
    swf::smart_ptr<swf::as_mouse_event> events = swf::mouse_event_init(m_player.get_ptr());
    EXPECT_TRUE(events->is(38));
    EXPECT_TRUE(events->is(0));
    EXPECT_FALSE(events->is(37));
    // Both spellings find the same member, whose value is the lower-case text.
    EXPECT_STREQ(member(events.get_ptr(), "CLICK").to_string(), "click");
    EXPECT_STREQ(member(events.get_ptr(), "click").to_string(), "click");
    EXPECT_EQ(events->count_enumerable_members(), 0);

    swf::smart_ptr<swf::as_event> base = new swf::as_event(m_player.get_ptr());
    EXPECT_TRUE(base->is(37) && base->is(0));
    EXPECT_FALSE(base->is(38));
    EXPECT_EQ(base->count_enumerable_members(), 0);
}

TEST_F(NetworkAndEvents, TheGlobalObjectHoldsTheNewNamesHidden)
{
    swf::as_object* global = m_player->get_global();
    for (const char* name : {"String", "Number", "Boolean", "Date", "NetStream", "NetConnection", "math", "parseFloat",
                             "parseInt", "isNaN"})
    {
        SCOPED_TRACE(name);
        swf::as_value v;
        // Looked up as an own member, so a name inherited from elsewhere would not pass.
        ASSERT_TRUE(global->get_own_member(name, &v));
        EXPECT_TRUE(v.to_object() != nullptr);
        EXPECT_NE(v.get_flags() & swf::AS_DONT_ENUM, 0u);
    }
    // Wider than the list above: a visible member under any other name would fail here too.
    EXPECT_EQ(global->count_enumerable_members(), 0);
}

} // namespace

// The script Array: construction forms, length and text form over the
// enumerable members, push and pop, the array literal, and the bounds on
// what one array may make.
#include "ActionTestSupport.h"

#include "as/as_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using swf::as_value;
using testsupport::ActionAssembler;
namespace act = testsupport::act;

// Arrays are made either by a script, as construct does, or directly as swf::as_array. Both ways
// are read back through the same size, members and text form, so script and native behaviour can
// be compared.
class ScriptArrays : public astest::ActionTest
{
protected:
    // new Array(args...) run as a script; the array is left in "a".
    swf::as_array* construct(std::initializer_list<ActionAssembler::Item> args)
    {
        ActionAssembler a;
        // The name "a" goes in first and waits under the call for SetVariable. The arguments
        // follow in reverse, since NewObject takes the first one from the top: (1, 2) is pushed as
        // "a", 2, 1, 2, "Array".
        a.push({"a"});
        std::vector<ActionAssembler::Item> reversed(args.begin(), args.end());
        for (auto it = reversed.rbegin(); it != reversed.rend(); ++it)
            a.push({*it});
        a.push({static_cast<int>(args.size()), "Array"}).op(act::NewObject).op(act::SetVariable);
        run(a);
        swf::as_object* obj = member(m_clip.get_ptr(), "a").to_object();
        // The kind is tested before the cast, and anything that is not an array gives null. The
        // returned pointer owns nothing; the clip's member "a" refers to the array.
        return obj && obj->is(15) ? static_cast<swf::as_array*>(obj) : nullptr;
    }

    std::string text(swf::as_object* obj) { return obj->to_string(); }
};

TEST_F(ScriptArrays, ConstructionForms)
{
    // A sole number is a length, even when given as text, and a negative one makes an empty array.
    // From two arguments on they are the elements.
    const struct
    {
        const char* label;
        std::vector<ActionAssembler::Item> args;
        int length;
        const char* text;
    } rows[] = {
        {"no arguments", {}, 0, ""},
        {"one number: that many undefined", {3}, 3, "undefined,undefined,undefined"},
        {"one negative number", {-2}, 0, ""},
        {"one text counts as its number", {"2"}, 2, "undefined,undefined"},
        {"two arguments are the elements", {1, 2}, 2, "1,2"},
        {"three arguments", {"a", true, ActionAssembler::null()}, 3, "a,true,null"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        ActionAssembler a;
        a.push({"a"});
        // The rows hold vectors, which construct's initializer_list cannot take, so the same
        // pushes are made here.
        for (auto it = row.args.rbegin(); it != row.args.rend(); ++it)
            a.push({*it});
        a.push({static_cast<int>(row.args.size()), "Array"}).op(act::NewObject).op(act::SetVariable);
        run(a);
        swf::as_object* obj = member(m_clip.get_ptr(), "a").to_object();
        ASSERT_TRUE(obj && obj->is(15) && obj->is(0));
        EXPECT_FALSE(obj->is(3));
        swf::as_array* array = static_cast<swf::as_array*>(obj);
        EXPECT_EQ(array->size(), row.length);
        EXPECT_EQ(member(array, "length").to_number(), row.length);
        EXPECT_EQ(text(array), row.text);
    }
}

TEST_F(ScriptArrays, TheLiteralTakesItsElementsFirstOnTop)
{
    // The count 3 is on top, then "a", which becomes element 0. storeRegister copies without
    // popping, so ToString replaces only the stack's value and register 0 still holds the array.
    run(ActionAssembler().push({"c", "b", "a", 3}).op(act::InitArray).storeRegister(0).op(act::ToString));
    EXPECT_EQ(stack(), (std::vector<std::string>{"a,b,c"}));
    EXPECT_STREQ(member(m_env->global_register(0)->to_object(), "0").to_string(), "a");
}

TEST_F(ScriptArrays, ElementsPrintInTheOrderOfTheirNamesAsText)
{
    swf::smart_ptr<swf::as_array> a = new swf::as_array(m_player.get_ptr());
    // Eleven elements are needed to tell text order from number order: "10" sorts between "1" and
    // "2".
    for (int i = 0; i <= 10; ++i)
        a->push(as_value(i));
    EXPECT_EQ(a->size(), 11);
    EXPECT_EQ(text(a.get_ptr()), "0,1,10,2,3,4,5,6,7,8,9");

    // Any enumerable member counts and prints among the index names; the
    // built-in members neither count nor print.
    a->set_member("foo", as_value("F"));
    // The name "7" exists already, so this replaces its value, and only "foo" raises the size from
    // 11 to 12.
    a->set_member("7", as_value("seven"));
    EXPECT_EQ(a->size(), 12);
    EXPECT_EQ(member(a.get_ptr(), "length").to_number(), 12);
    EXPECT_EQ(text(a.get_ptr()), "0,1,10,2,3,4,5,6,seven,8,9,F");
    a->builtin_member("hidden", as_value(1));
    EXPECT_EQ(a->size(), 12);
}

TEST_F(ScriptArrays, PushAndPop)
{
    ActionAssembler a;
    // Register 0 keeps the array between the calls. Each result stays on the stack, so the final
    // check reads the whole sequence, bottom first.
    a.push({0, "Array"}).op(act::NewObject).storeRegister(0).op(act::Pop);
    // push(1, 2) adds only 1 and answers the new length.
    a.push({2, 1, 2, ActionAssembler::reg(0), "push"}).op(act::CallMethod);
    a.push({"x", 1, ActionAssembler::reg(0), "push"}).op(act::CallMethod);
    a.push({0, ActionAssembler::reg(0), "pop"}).op(act::CallMethod);
    a.push({"y", 1, ActionAssembler::reg(0), "push"}).op(act::CallMethod);
    a.push({ActionAssembler::reg(0)}).op(act::ToString);
    a.push({0, ActionAssembler::reg(0), "pop"}).op(act::CallMethod);
    a.push({0, ActionAssembler::reg(0), "pop"}).op(act::CallMethod);
    // The array is empty by now, so pop answers undefined, and TypeOf shows that as a type name.
    a.push({0, ActionAssembler::reg(0), "pop"}).op(act::CallMethod).op(act::TypeOf);
    a.push({ActionAssembler::reg(0), "length"}).op(act::GetMember);
    run(a);
    EXPECT_EQ(stack(), (std::vector<std::string>{"1", "2", "x", "2", "1,y", "y", "1", "undefined", "0"}));
}

TEST_F(ScriptArrays, PopTakesTheMemberNamedBySizeLessOne)
{
    swf::smart_ptr<swf::as_array> a = new swf::as_array(m_player.get_ptr());
    a->set_member("0", as_value("zero"));
    a->set_member("1", as_value("one"));
    as_value out;
    // With members "0" and "1" the size is 2, so pop removes "1".
    a->pop(&out);
    EXPECT_STREQ(out.to_string(), "one");
    EXPECT_EQ(a->size(), 1);
    EXPECT_EQ(text(a.get_ptr()), "zero");
    // Two members again, so pop looks for "1", which is missing: "7" stays.
    a->set_member("7", as_value("seven"));
    // The variable still holds "one". It is reset so that a pop which finds no member cannot be
    // confused with one that returned a value.
    out.set_undefined();
    a->pop(&out);
    EXPECT_TRUE(out.is_undefined());
    EXPECT_EQ(a->size(), 2);
    // The next push takes the index pop freed.
    swf::smart_ptr<swf::as_array> b = new swf::as_array(m_player.get_ptr());
    b->push(as_value("p"));
    b->pop(&out);
    EXPECT_STREQ(out.to_string(), "p");
    out.set_undefined();
    // Popping an empty array must not move the next index below 0: the push of "q" still lands at
    // "0".
    b->pop(&out);
    EXPECT_TRUE(out.is_undefined());
    b->push(as_value("q"));
    EXPECT_TRUE(b->get_own_member("0", &out));
    EXPECT_STREQ(out.to_string(), "q");
}

TEST_F(ScriptArrays, NativesCalledOnOtherObjectsDoNothing)
{
    swf::smart_ptr<swf::as_object> plain = newObject();
    m_player->get_global()->set_member("plain", as_value(plain.get_ptr()));
    ActionAssembler a;
    // Takes the native push from a throwaway array. The next line installs it on `plain`, so the
    // call after that reaches array code with a `this` that is no array.
    a.push({0, "Array"}).op(act::NewObject).push({"push"}).op(act::GetMember).storeRegister(0).op(act::Pop);
    a.push({"plain"}).op(act::GetVariable).push({"push"}).push({ActionAssembler::reg(0)}).op(act::SetMember);
    a.push({"v", 1, "plain"}).op(act::GetVariable).push({"push"}).op(act::CallMethod);
    run(a);
    EXPECT_EQ(stack(), (std::vector<std::string>{"undefined"}));
    EXPECT_FALSE(plain->get_own_member("0", nullptr));
}

TEST_F(ScriptArrays, AnArrayHoldingItselfPrintsEmptyWhereItRecurs)
{
    swf::smart_ptr<swf::as_array> a = new swf::as_array(m_player.get_ptr());
    swf::smart_ptr<swf::as_array> b = new swf::as_array(m_player.get_ptr());
    // This builds a as [1, b] and b as [a, 2]. Printing a gives "1,", then b's text, in which a
    // recurs as empty: ",2". Printing b starts with a's text "1,", in which b is empty, and adds
    // ",2".
    a->push(as_value(1));
    a->push(as_value(b.get_ptr()));
    b->push(as_value(a.get_ptr()));
    b->push(as_value(2));
    EXPECT_EQ(text(a.get_ptr()), "1,,2");
    EXPECT_EQ(text(b.get_ptr()), "1,,2");
}

TEST_F(ScriptArrays, WhatOneArrayMakesIsBounded)
{
    swf::script_limits limits;
    // TearDown puts the default limits back, so the lowered ones need no undoing here.
    limits.max_array_length = 100;
    limits.max_text_length = 50;
    swf::set_script_limits(limits);
    astest::scriptLog().clear();
    swf::as_array* a = construct({1000});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->size(), 100);
    EXPECT_EQ(astest::countScriptLog("error: Array(1000) makes only 100 elements"), 1);

    // Nested arrays whose text would double at each level stop at the cut.
    swf::smart_ptr<swf::as_array> level = new swf::as_array(m_player.get_ptr());
    level->push(as_value("leaf"));
    // Each level holds the one below twice, so 40 levels need only 40 more arrays, while the uncut
    // text would hold 2^40 leaves.
    for (int i = 0; i < 40; ++i)
    {
        swf::smart_ptr<swf::as_array> up = new swf::as_array(m_player.get_ptr());
        up->push(as_value(level.get_ptr()));
        up->push(as_value(level.get_ptr()));
        level = up;
    }
    const std::string cut = text(level.get_ptr());
    // The text may run slightly past the limit of 50, and the check allows ten bytes for that. The
    // cut is logged once, not once for each nested level.
    EXPECT_LE(cut.size(), 60u);
    EXPECT_EQ(cut.compare(0, 14, "leaf,leaf,leaf"), 0);
    EXPECT_EQ(astest::countScriptLog("error: array text cut at 50 bytes"), 1);
}

} // namespace

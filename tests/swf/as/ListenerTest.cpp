// Calls from native code, event handler names, listener lists and the
// AsBroadcaster members.
#include "ScriptTestSupport.h"

#include "as/as_listener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using swf::as_value;

// Counts the advances it is given.
class AdvanceCounter : public swf::as_object
{
public:
    // The player may be null; the test below makes the counter that way, so that its smart pointer
    // alone keeps it alive.
    explicit AdvanceCounter(swf::player* p) : swf::as_object(p) {}
    void advance(float delta) override { total += delta; }
    float total = 0;
};

// Fixture that calls script functions from native code. It keeps objects of two kinds: those made
// by newObject(), which belong to the player, and loose ones whose lifetime the test controls, as
// the tests of weak entries need.
class ScriptCalls : public astest::ScriptTest
{
protected:
    // Calls func with this_value and the arguments (argument 0 first).
    as_value call(const as_value& func, const as_value& this_value, const std::vector<as_value>& args)
    {
        swf::as_environment env(m_player.get_ptr());
        // The arguments are pushed last first, so argument 0 ends up on top and get_top_index() is
        // its index, the place from which call_method reads downward. With no arguments that index
        // goes unused, as the count is 0.
        for (int i = static_cast<int>(args.size()) - 1; i >= 0; --i)
            env.push(args[i]);
        return swf::call_method(func, &env, this_value, static_cast<int>(args.size()), env.get_top_index());
    }

    // An object outside any player's heap: it dies with its last holder.
    swf::smart_ptr<swf::as_object> looseObject(const char* id)
    {
        swf::smart_ptr<swf::as_object> obj = new swf::as_object(nullptr);
        obj->set_member("id", as_value(id));
        return obj;
    }

    // Joins the "id" of the live listeners into one text, such as "abcd", so that content and
    // order are compared together. The loop has no count to stop it: it relies on the list
    // answering null at the first position past its live entries.
    std::string ids(swf::listener& list)
    {
        std::string text;
        for (int i = 0; list[i]; ++i)
            text += member(list[i], "id").to_string();
        return text;
    }
};

TEST_F(ScriptCalls, CallMethodReadsArgumentsDownFromTheFirst)
{
    std::vector<std::string> args;
    swf::as_object* seen_this = nullptr;
    std::string seen_this_value;
    swf::smart_ptr<swf::as_function> fn = newFunction([&](const swf::fn_call& c) {
        args = astest::argTexts(c);
        seen_this = c.this_ptr;
        seen_this_value = c.this_value->to_string();
        *c.result = as_value("result");
    });
    swf::smart_ptr<swf::as_object> obj = newObject();

    swf::as_environment env(m_player.get_ptr());
    // An extra value lies under the arguments. A call that read one too many would pick up
    // "below".
    env.push(as_value("below"));
    env.push(as_value("c"));
    env.push(as_value("b"));
    env.push(as_value("a"));
    // The first 3 is the argument count and the second the stack index of argument 0. The stack is
    // below, c, b, a at the indices 0 to 3, so reading down from 3 gives a, b, c.
    const as_value result = swf::call_method(as_value(fn.get_ptr()), &env, as_value(obj.get_ptr()), 3, 3);
    EXPECT_STREQ(result.to_string(), "result");
    EXPECT_EQ(args, std::vector<std::string>({"a", "b", "c"}));
    EXPECT_EQ(seen_this, obj.get_ptr());
    // All four values are still there: call_method does not pop the arguments, so that is left to
    // the caller.
    EXPECT_EQ(env.get_stack_size(), 4);

    // A primitive this: no this object, the value itself as this value.
    call(as_value(fn.get_ptr()), as_value(7), {});
    EXPECT_EQ(seen_this, nullptr);
    EXPECT_EQ(seen_this_value, "7");

    // Undefined, a number, a text, an object that is no function and a null object: a call on any
    // of them answers undefined.
    const as_value not_functions[] = {as_value(), as_value(1), as_value("f"), as_value(obj.get_ptr()),
                                      as_value(static_cast<swf::as_object*>(nullptr))};
    for (const as_value& v : not_functions)
    {
        SCOPED_TRACE(v.to_string());
        EXPECT_TRUE(call(v, as_value(), {as_value(1)}).is_undefined());
    }
}

TEST_F(ScriptCalls, HandlerNames)
{
    // The names follow their own pattern and cannot be derived from the codes: onRelease_Outside
    // keeps an underscore, onLoadStart has none, and INVALID has no "on" before it.
    const struct
    {
        swf::event_id::id_code id;
        const char* name;
    } rows[] = {
        {swf::event_id::INVALID, "INVALID"},
        {swf::event_id::RELEASE_OUTSIDE, "onRelease_Outside"},
        {swf::event_id::ROLL_OVER, "onRoll_Over"},
        {swf::event_id::DRAG_OUT, "onDrag_Out"},
        {swf::event_id::KEY_PRESS, "onKeyPress"},
        {swf::event_id::ENTER_FRAME, "onEnterFrame"},
        {swf::event_id::SETFOCUS, "onSetFocus"},
        {swf::event_id::ON_LOAD_START, "onLoadStart"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(swf::event_id(row.id).get_function_name().c_str(), row.name);
    }
    // Built again after being freed.
    swf::clear_standard_fnames();
    // The table of names was freed just before, so this lookup has to build it again instead of
    // reading what was released.
    EXPECT_STREQ(swf::event_id(swf::event_id::PRESS).get_function_name().c_str(), "onPress");
    // A code beyond the table names nothing, and so handles nothing.
    swf::event_id beyond;
    beyond.m_id = 200;
    EXPECT_EQ(beyond.get_function_name().length(), 0);
    swf::smart_ptr<swf::as_object> obj = newObject();
    EXPECT_FALSE(obj->on_event(beyond));
}

TEST_F(ScriptCalls, ListenerEntriesAreWeakAndReused)
{
    swf::listener list;
    swf::smart_ptr<swf::as_object> a = looseObject("a");
    swf::smart_ptr<swf::as_object> b = looseObject("b");
    swf::smart_ptr<swf::as_object> c = looseObject("c");
    swf::smart_ptr<swf::as_object> d = looseObject("d");
    // Adding the same object twice lists it once, and null is ignored, hence the size of 1.
    list.add(a.get_ptr());
    list.add(a.get_ptr());
    list.add(nullptr);
    EXPECT_EQ(list.size(), 1);
    list.add(b.get_ptr());
    list.add(c.get_ptr());
    list.add(d.get_ptr());
    EXPECT_EQ(ids(list), "abcd");

    // b dies, c is removed: two free entries; the later one is reused first.
    b = nullptr;
    // size() counts live listeners and entry_count() the places, free ones included. With b dead
    // and c removed, 2 of the 4 places are still in use.
    list.remove(c.get_ptr());
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(list.entry_count(), 4);
    EXPECT_EQ(ids(list), "ad");
    swf::smart_ptr<swf::as_object> e = looseObject("e");
    swf::smart_ptr<swf::as_object> f = looseObject("f");
    // The places now hold a, free, free, d. The new listener takes the later free one, which gives
    // a, free, e, d and reads as "aed".
    list.add(e.get_ptr());
    EXPECT_EQ(ids(list), "aed");
    // The last free place, between a and e, is filled next. A new listener can thus come before
    // older ones: the order of the list is not the order of adding.
    list.add(f.get_ptr());
    EXPECT_EQ(ids(list), "afed");
    EXPECT_EQ(list.entry_count(), 4);

    // Positions count live entries only; outside: null.
    EXPECT_EQ(list[3], d.get_ptr());
    EXPECT_EQ(list[4], nullptr);
    EXPECT_EQ(list[-1], nullptr);
    // A text position is read as a number, so "2" is the third live listener, e. One that is no
    // number counts as 0 and gives the first.
    EXPECT_EQ(list["2"], e.get_ptr());
    EXPECT_EQ(list["x"], a.get_ptr());
    swf::as_environment env(m_player.get_ptr());
    // The death of a leaves three live listeners. enumerate() pushes one value for each, and the
    // positions are renumbered without a gap, so the value at index 2 is 2.
    a = nullptr;
    list.enumerate(&env);
    ASSERT_EQ(env.get_stack_size(), 3);
    EXPECT_EQ(env.bottom(2).to_number(), 2);
}

TEST_F(ScriptCalls, NotificationsCallEveryoneListedWhenTheyStart)
{
    swf::listener list;
    std::string calls;
    swf::smart_ptr<swf::as_object> late = looseObject("late");
    swf::smart_ptr<swf::as_object> first = looseObject("first");
    swf::smart_ptr<swf::as_object> second = looseObject("second");
    swf::smart_ptr<swf::as_object> third = looseObject("third");
    // The first listener removes itself and the second and adds another;
    // all three listed still hear this notification, the added one not.
    first->set_member("onEnterFrame", as_value(newFunction([&](const swf::fn_call& fn) {
                                                   // The function changes the very list that is being
                                                   // notified. Walking the entries directly would skip
                                                   // the second listener or reach the late one; the
                                                   // expected text below rules out both.
                                                   calls += "first ";
                                                   list.remove(fn.this_ptr);
                                                   list.remove(second.get_ptr());
                                                   list.add(late.get_ptr());
                                               }).get_ptr()));
    for (swf::as_object* obj : {second.get_ptr(), third.get_ptr(), late.get_ptr()})
    {
        // One function body serves three listeners: it takes the id from the object it was called
        // on, so the text shows who was called and in what order.
        obj->set_member("onEnterFrame", as_value(newFunction([&calls](const swf::fn_call& fn) {
                                                     as_value id;
                                                     fn.this_ptr->get_member("id", &id);
                                                     calls += std::string(id.to_string()) + " ";
                                                 }).get_ptr()));
    }
    list.add(first.get_ptr());
    list.add(second.get_ptr());
    list.add(third.get_ptr());
    list.notify(swf::event_id(swf::event_id::ENTER_FRAME));
    EXPECT_EQ(calls, "first second third ");
    calls.clear();
    list.notify(swf::event_id(swf::event_id::ENTER_FRAME));
    // The changes made during the first round take effect now. The late listener sits in one of
    // the freed places, ahead of the third, so it is called first although it was added last.
    EXPECT_EQ(calls, "late third ");

    // Advances reach every live listener.
    swf::listener timers;
    swf::smart_ptr<AdvanceCounter> counter = new AdvanceCounter(nullptr);
    timers.add(counter.get_ptr());
    // An ordinary object shares the list with the counter; it has to accept the advance without
    // disturbing it.
    timers.add(first.get_ptr());
    timers.advance(0.25f);
    timers.advance(0.5f);
    // Exact comparison of the floats is fine here because 0.25, 0.5 and their sum 0.75 are all
    // exact in binary.
    EXPECT_EQ(counter->total, 0.75f);
}

TEST_F(ScriptCalls, ListenerListObjectAnswersPositionsAndLength)
{
    swf::smart_ptr<swf::as_listener> list = new swf::as_listener(m_player.get_ptr());
    swf::smart_ptr<swf::as_object> a = looseObject("a");
    swf::smart_ptr<swf::as_object> b = looseObject("b");
    list->add(a.get_ptr());
    list->add(b.get_ptr());
    EXPECT_TRUE(list->is(28));
    EXPECT_TRUE(list->is(0));
    EXPECT_FALSE(list->is(3));

    // Names that are no number give position 0, even "watch", so on this object a name is read as
    // a position first. Positions outside the list give a null object.
    const struct
    {
        const char* name;
        swf::as_object* object;
    } positions[] = {{"0", a.get_ptr()}, {"1", b.get_ptr()}, {"x", a.get_ptr()}, {"watch", a.get_ptr()},
                     {"5", nullptr},     {"-1", nullptr}};
    for (const auto& row : positions)
    {
        SCOPED_TRACE(row.name);
        // The value starts as the number 1 so that a lookup that left it untouched would fail the
        // is_object() check.
        as_value v(1);
        // The lookup succeeds even for "5" and "-1"; a caller has to test the object for null
        // instead of relying on the return value.
        EXPECT_TRUE(list->get_member(row.name, &v));
        EXPECT_TRUE(v.is_object());
        EXPECT_EQ(v.to_object(), row.object);
    }
    EXPECT_EQ(member(list.get_ptr(), "LENGTH").to_number(), 2);
    // Once b's last holder lets go, the length drops without any call to remove.
    b = nullptr;
    EXPECT_EQ(member(list.get_ptr(), "length").to_number(), 1);
    swf::as_environment env(m_player.get_ptr());
    list->enumerate(&env);
    // Only a is still alive, so enumeration pushes a single value.
    EXPECT_EQ(env.get_stack_size(), 1);
}

TEST_F(ScriptCalls, BroadcasterGivesItsMembersAndBroadcastsNothing)
{
    const as_value broadcaster = member(m_player->get_global(), "asbroadcaster");
    ASSERT_NE(broadcaster.to_object(), nullptr);
    const as_value initialize = member(broadcaster.to_object(), "initialize");
    ASSERT_TRUE(initialize.is_function());

    swf::smart_ptr<swf::as_object> source = newObject();
    // Called as AsBroadcaster.initialize(source) would be. It adds its members to the argument,
    // not to the receiver.
    call(initialize, broadcaster, {as_value(source.get_ptr())});
    const as_value listeners = member(source.get_ptr(), "_listeners");
    ASSERT_NE(listeners.to_object(), nullptr);
    EXPECT_TRUE(listeners.to_object()->is(28));
    swf::as_listener* list = static_cast<swf::as_listener*>(listeners.to_object());
    // Ordinary members: enumerable.
    swf::as_environment env(m_player.get_ptr());
    source->enumerate(&env);
    // The four are _listeners, addListener, removeListener and broadcastMessage, the same ones
    // this test uses.
    EXPECT_EQ(env.get_stack_size(), 4);

    int heard = 0;
    swf::smart_ptr<swf::as_object> listener = newObject();
    // The listener has a working onChange that counts its calls, so a count of 0 later cannot be
    // blamed on a missing handler.
    listener->set_member("onChange", as_value(constantFunction(as_value(), &heard).get_ptr()));
    const as_value this_source(source.get_ptr());
    call(member(source.get_ptr(), "addListener"), this_source, {as_value(listener.get_ptr())});
    // A number is no object and is not added, so the size stays at 1.
    call(member(source.get_ptr(), "addListener"), this_source, {as_value(3)});
    EXPECT_EQ(list->size(), 1);
    call(member(source.get_ptr(), "broadcastMessage"), this_source, {as_value("onChange")});
    // The listener is listed and has the handler, yet broadcastMessage does not call it.
    EXPECT_EQ(heard, 0);
    call(member(source.get_ptr(), "removeListener"), this_source, {as_value(listener.get_ptr())});
    EXPECT_EQ(list->size(), 0);

    // Any other argument count, or no object: nothing.
    swf::smart_ptr<swf::as_object> untouched = newObject();
    // Two arguments are refused even though the first is a valid object, and a text is refused for
    // not being one. In neither case does untouched receive a list.
    call(initialize, broadcaster, {as_value(untouched.get_ptr()), as_value(1)});
    call(initialize, broadcaster, {as_value("text")});
    EXPECT_FALSE(untouched->get_member("_listeners", nullptr));
    // Without a list the members do nothing.
    call(member(source.get_ptr(), "addListener"), as_value(untouched.get_ptr()), {as_value(listener.get_ptr())});
    // addListener was taken from source but called on untouched, which has no list. That source's
    // list is still empty shows that the function works on its receiver, not on the object it was
    // read from.
    EXPECT_EQ(list->size(), 0);
}

} // namespace

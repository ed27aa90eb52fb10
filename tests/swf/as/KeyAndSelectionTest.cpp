// The Key object (key states, the last key, constants, listeners) and the
// Selection object's setFocus.
#include "BuiltinTestSupport.h"
#include "MovieScriptSupport.h"

#include "as/as_key.h"
#include "as/as_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using testsupport::ActionAssembler;
namespace act = testsupport::act;

// Fixture for the Key object. Keys are pressed natively through key(), while the scripts ask their
// questions on the same object through the global variable "Key", so each test checks that both
// sides share one state.
class KeyObject : public astest::BuiltinTest
{
protected:
    swf::as_key* key()
    {
        swf::as_value v;
        m_player->get_global()->get_member("Key", &v);
        swf::as_object* obj = v.to_object();
        // The kind is checked before the cast, so a global that is missing or of another kind
        // comes back as null.
        return obj && obj->is(14) ? static_cast<swf::as_key*>(obj) : nullptr;
    }
};

TEST_F(KeyObject, DownUpAndTheLastKey)
{
    ASSERT_TRUE(key());
    // Before the first key the two questions differ: the character is undefined, but the code is
    // already the number 0.
    EXPECT_EQ(describe(callOnVariable("Key", "getAscii", {})), "undefined") << "before any key";
    EXPECT_EQ(describe(callOnVariable("Key", "getCode", {})), "0");

    // Code 65 is the character code of "A", so getAscii answers with the character while getCode
    // keeps the number. isToggled stays false even though the key is down.
    key()->set_key_down(65);
    EXPECT_EQ(describe(callOnVariable("Key", "isDown", {65})), "true");
    EXPECT_EQ(describe(callOnVariable("Key", "getCode", {})), "65");
    EXPECT_EQ(describe(callOnVariable("Key", "getAscii", {})), "\"A\"");
    EXPECT_EQ(describe(callOnVariable("Key", "isToggled", {})), "false");
    key()->set_key_up(65);
    EXPECT_EQ(describe(callOnVariable("Key", "isDown", {65})), "false");
    // Releasing a key clears its down state but not the memory of it: the last code remains 65.
    EXPECT_EQ(describe(callOnVariable("Key", "getCode", {})), "65");

    // Codes beyond 222 (negative ones too) change nothing.
    key()->set_key_down(222);
    EXPECT_EQ(describe(callOnVariable("Key", "isDown", {222})), "true");
    // 222 is the highest code accepted. getCode still answering 222 shows that a refused code is
    // not merely reported as up but is also not remembered as the last key.
    for (int code : {223, 300, -1})
    {
        SCOPED_TRACE(code);
        key()->set_key_down(code);
        EXPECT_EQ(describe(callOnVariable("Key", "isDown", {code})), "false");
        EXPECT_EQ(describe(callOnVariable("Key", "getCode", {})), "222");
    }
    // The argument as an integer; the key's own letter is not translated.
    EXPECT_EQ(describe(callOnVariable("Key", "isDown", {222.9})), "true");
    // A text is converted to a number first. The 222.9 above is cut to 222; rounding would make it
    // 223, which is out of range and would answer false.
    EXPECT_EQ(describe(callOnVariable("Key", "isDown", {"222"})), "true");
    // LEFT has the code 37, and 37 is the character code of "%". getAscii turns the code straight
    // into a character, so it answers even for a key that types nothing.
    key()->set_key_down(swf::key::LEFT);
    EXPECT_EQ(describe(callOnVariable("Key", "getAscii", {})), "\"%\"");

    // A missing argument gives undefined, not false, and writes one line to the log.
    EXPECT_EQ(describe(callOnVariable("Key", "isDown", {})), "undefined");
    EXPECT_EQ(astest::countScriptLog("E:key_is_down needs one argument (the key code)\n"), 1);
}

TEST_F(KeyObject, ConstantsAreHiddenNumbers)
{
    // These numbers are what scripts compare getCode and isDown against, so each has to equal the
    // code that set_key_down is given for that key.
    const struct
    {
        const char* name;
        int code;
    } constants[] = {{"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46}, {"DOWN", 40},
                     {"END", 35},      {"ENTER", 13},    {"ESCAPE", 27},  {"HOME", 36},       {"INSERT", 45},
                     {"LEFT", 37},     {"PGDN", 33},     {"PGUP", 34},    {"RIGHT", 39},      {"SHIFT", 16},
                     {"SPACE", 32},    {"TAB", 9},       {"UP", 38}};
    for (const auto& c : constants)
    {
        SCOPED_TRACE(c.name);
        const swf::as_value v = member(key(), c.name);
        // The type is checked apart from the value because to_number() alone could also succeed on
        // a text such as "8".
        EXPECT_TRUE(v.is_number());
        EXPECT_EQ(v.to_number(), c.code);
    }
    // All of the constants resolve by name, yet none is enumerable, so a script looping over Key
    // meets none of them.
    EXPECT_EQ(key()->count_enumerable_members(), 0);
    EXPECT_FALSE(key()->is(15));
}

TEST_F(KeyObject, ListenersHearEachDownAndUpOnce)
{
    int downs = 0;
    int ups = 0;
    swf::smart_ptr<swf::as_object> listener = newObject();
    // The handlers count through references to the two locals, so the counters must outlive every
    // key event sent in this test.
    listener->set_member("onKeyDown", swf::as_value(newFunction([&](const swf::fn_call&) { ++downs; }).get_ptr()));
    listener->set_member("onKeyUp", swf::as_value(newFunction([&](const swf::fn_call&) { ++ups; }).get_ptr()));
    m_clip->set_member("l", swf::as_value(listener.get_ptr()));

    ActionAssembler add;
    // A method call is pushed as arguments, count, object, method name. The listener therefore
    // comes first and "addListener" last.
    add.push({"l"}).op(act::GetVariable).push({1, "Key"}).op(act::GetVariable).push({"addListener"});
    add.op(act::CallMethod).op(act::Pop);
    run(add);
    // The same script runs twice on purpose: the second add finds the listener already listed, so
    // the size stays 1 and each key event is heard once.
    run(add);
    EXPECT_EQ(key()->get_listeners().size(), 1);
    key()->set_key_down(65);
    key()->set_key_up(65);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    key()->set_key_down(223);
    EXPECT_EQ(downs, 1) << "an ignored code notifies nobody";

    ActionAssembler remove;
    remove.push({"l"}).op(act::GetVariable).push({1, "Key"}).op(act::GetVariable).push({"removeListener"});
    remove.op(act::CallMethod).op(act::Pop);
    run(remove);
    // After the removal another valid key goes down. The count staying at 1 shows that the
    // listener is really off the list, since 66 is a code that would notify.
    key()->set_key_down(66);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(key()->get_listeners().size(), 0);

    // Null, nothing and a text are refused with their lines.
    callOnVariable("Key", "addListener", {ActionAssembler::null()});
    // The argument is the text "l", not the variable of that name, so no object is passed.
    // Together with the null above it makes the two lines counted for a NULL object; the call with
    // no argument has a message of its own.
    callOnVariable("Key", "addListener", {"l"});
    callOnVariable("Key", "addListener", {});
    callOnVariable("Key", "removeListener", {});
    EXPECT_EQ(key()->get_listeners().size(), 0);
    EXPECT_EQ(astest::countScriptLog("E:key_add_listener passed a NULL object; ignored\n"), 2);
    EXPECT_EQ(astest::countScriptLog("E:key_add_listener needs one argument (the listener object)\n"), 1);
    EXPECT_EQ(astest::countScriptLog("E:key_remove_listener needs one argument (the listener object)\n"), 1);
}

TEST_F(KeyObject, MethodsOnAnotherReceiverDoNothing)
{
    // The key is held down first, so a method that ignored its receiver would answer true, 65 or
    // "A" below instead of undefined.
    key()->set_key_down(65);
    ActionAssembler copy;
    copy.push({"o", 0, "Object"}).op(act::NewObject).op(act::SetVariable);
    for (const char* method : {"isDown", "getCode", "getAscii", "isToggled", "addListener"})
    {
        // Each round builds o.method = Key.method: the target object and the member name are
        // pushed first and wait there while GetMember fetches the function for SetMember to store.
        copy.push({"o"}).op(act::GetVariable).push({method, "Key"}).op(act::GetVariable).push({method});
        copy.op(act::GetMember).op(act::SetMember);
    }
    run(copy);
    for (const char* method : {"isDown", "getCode", "getAscii", "isToggled"})
    {
        SCOPED_TRACE(method);
        EXPECT_EQ(describe(callOnVariable("o", method, {65})), "undefined");
    }
    // On Key this call would log the missing argument. Here no error is counted, so the receiver
    // is checked before the arguments are.
    callOnVariable("o", "addListener", {});
    EXPECT_EQ(errorCount(), 0);
}

// Fixture with a loaded movie that has one named clip, "a". The clip's onSetFocus handler writes a
// trace line, so the tests can tell a focus change that sent the event from one that only answered
// true.
class SelectionObject : public astest::MovieScriptTest
{
protected:
    void SetUp() override
    {
        // The base has to be set up before anything is loaded, and advance() has to place the clip
        // before the handler can be attached to it.
        MovieScriptTest::SetUp();
        testsupport::TimelineBuilder t;
        t.square(1, 200).sprite(2, {testsupport::TimelineBuilder::Frame().place(1, 1, "sq")});
        load(t.movie({testsupport::TimelineBuilder::Frame().place(1, 2, "a")}));
        advance();
        // a.onSetFocus = function () { trace("t:focus " + this._name) }
        ActionAssembler body;
        // The "t:" marks the line for takeTraces(), which hands it back without the mark: for clip
        // a it reads "focus a". Using this._name also shows which object the handler ran on.
        body.push({"t:focus "}).push({"this"}).op(act::GetVariable).push({"_name"}).op(act::GetMember);
        body.op(act::StringAdd).op(act::Trace);
        ActionAssembler handler;
        // The clip and the member name wait on the stack while the function is defined, and
        // SetMember then joins the three.
        handler.push({"a"}).op(act::GetVariable).push({"onSetFocus"}).defineFunction("", {}, body);
        handler.op(act::SetMember);
        evaluate(handler);
    }

    std::string setFocus(const std::vector<ActionAssembler::Item>& args)
    {
        return describe(callOnVariable("Selection", "setFocus", args));
    }
};

TEST_F(SelectionObject, SetFocusSendsOnSetFocusToAClip)
{
    swf::as_value selection;
    m_player->get_global()->get_member("Selection", &selection);
    ASSERT_TRUE(selection.to_object() && selection.to_object()->is(22) && selection.to_object()->is(0));
    EXPECT_EQ(selection.to_object()->count_enumerable_members(), 0);

    // The same clip is named in three ways, by a plain name, a slash path and a dot path. Each
    // must send its own event, even though the clip already has the focus from the second call on.
    EXPECT_EQ(setFocus({"a"}), "true");
    EXPECT_EQ(setFocus({"/a"}), "true");
    EXPECT_EQ(setFocus({"_root.a"}), "true");
    EXPECT_EQ(takeTraces(), (std::vector<std::string>{"focus a", "focus a", "focus a"}));
    // The clip itself; the root movie clip, which has no handler.
    ActionAssembler object;
    // Here the clip itself is the argument, so no path has to be looked up.
    object.push({"a"}).op(act::GetVariable).push({1, "Selection"}).op(act::GetVariable).push({"setFocus"});
    object.op(act::CallMethod);
    EXPECT_EQ(describe(evaluate(object)), "true");
    // "/" names the root. The answer is true without a handler, which shows that the result tells
    // whether a clip was found, not whether a handler ran.
    EXPECT_EQ(setFocus({"/"}), "true");
    EXPECT_EQ(takeTraces(), (std::vector<std::string>{"focus a"}));

    // A path to nothing, no argument, a number and a plain object all answer false. The empty
    // trace list afterwards shows that none of them sent an event to a.
    EXPECT_EQ(setFocus({"nothing"}), "false");
    EXPECT_EQ(setFocus({"/a/nothing"}), "false");
    EXPECT_EQ(setFocus({}), "false");
    EXPECT_EQ(setFocus({5}), "false");
    ActionAssembler plain;
    plain.push({0, "Object"}).op(act::NewObject).push({1, "Selection"}).op(act::GetVariable);
    plain.push({"setFocus"}).op(act::CallMethod);
    EXPECT_EQ(describe(evaluate(plain)), "false") << "an object that is no clip";
    EXPECT_TRUE(takeTraces().empty());

    // On another receiver: false, and no event.
    ActionAssembler moved;
    moved.push({"o", 0, "Object"}).op(act::NewObject).op(act::SetVariable);
    moved.push({"o"}).op(act::GetVariable).push({"f", "Selection"}).op(act::GetVariable).push({"setFocus"});
    moved.op(act::GetMember).op(act::SetMember);
    evaluate(moved);
    // The argument would be valid on Selection itself, so only the receiver can be the reason for
    // the false.
    EXPECT_EQ(describe(callOnVariable("o", "f", {"a"})), "false");
    EXPECT_TRUE(takeTraces().empty());
}

} // namespace

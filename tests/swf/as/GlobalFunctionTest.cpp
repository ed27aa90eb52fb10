// The global functions (getVersion, trace, ASSetPropFlags, setInterval,
// clearInterval), the flash packages and the TextFormat constructor, called
// as scripts call them; the root-dependent ones in a loaded movie.
#include "BuiltinTestSupport.h"

#include "as/as_textformat.h"
#include "as/as_timer.h"
#include "swf/display/MovieTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{

using testsupport::ActionAssembler;
namespace act = testsupport::act;

// var = new Object() with plain (enumerable) members set one by one;
// InitObject would make them hidden.
ActionAssembler& plainObject(ActionAssembler& a, const char* var,
                             const std::vector<std::pair<const char*, ActionAssembler::Item>>& members)
{
    // The assembler writes stack code, so the order of the pushes is the contract: the variable
    // name goes in first and waits at the bottom, then the argument count 0 and the class name.
    // NewObject consumes the last two and leaves the object, and SetVariable then takes object and
    // name together.
    a.push({var, 0, "Object"}).op(act::NewObject).op(act::SetVariable);
    // The variable is fetched again for every member because SetMember uses up the object
    // reference along with the name and the value.
    for (const auto& m : members)
        a.push({var}).op(act::GetVariable).push({m.first, m.second}).op(act::SetMember);
    return a;
}

// Fixture for calls made with no movie loaded. Scripts run against the test clip, so what they
// assign can be read back from native code through variable(). Whatever depends on a root shows
// its rootless behaviour here; the second fixture below covers the same functions inside a movie.
class GlobalFunctions : public astest::BuiltinTest
{
protected:
    // The object a variable of the test clip holds.
    swf::as_object* variable(const char* name)
    {
        // A variable that was never set leaves v undefined, which is why the tests check the
        // returned pointer before they use it.
        swf::as_value v;
        m_clip->get_member(name, &v);
        return v.to_object();
    }

    // Enumerable own members, sorted.
    static std::vector<std::string> enumerableNames(swf::as_object* obj)
    {
        // The sort makes the expected lists independent of the order in which members are stored;
        // only the set of names is compared.
        swf::array<swf::ev_stringi> names;
        obj->get_enumerable_member_names(&names);
        std::vector<std::string> out;
        for (int i = 0; i < names.size(); ++i)
            out.push_back(names[i].c_str());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Flags travel with the value that get_own_member fills in. Only own members count, so a name
    // found just on the prototype fails the check. That check does not stop the test: the flags of
    // a fresh value are returned and the row's later comparisons still run.
    static std::uint32_t flagsOf(swf::as_object* obj, const char* name)
    {
        swf::as_value v;
        EXPECT_TRUE(obj->get_own_member(name, &v)) << name;
        return v.get_flags();
    }
};

TEST_F(GlobalFunctions, VersionAndTrace)
{
    // The name is found in any case, and surplus arguments do not change the answer.
    EXPECT_EQ(describe(callGlobal("getVersion", {})), "\"LINUX\"");
    EXPECT_EQ(describe(callGlobal("getversion", {1, 2})), "\"LINUX\"");

    // Six calls must give exactly six lines. A call with no argument writes the same line as one
    // with undefined, and of two arguments only the first is written, so "b" must not appear.
    callGlobal("trace", {ActionAssembler::undefined()});
    callGlobal("trace", {});
    callGlobal("trace", {2.5});
    callGlobal("trace", {-0.1});
    callGlobal("trace", {ActionAssembler::null()});
    callGlobal("trace", {"a", "b"});
    EXPECT_EQ(traces(), (std::vector<std::string>{"undefined", "undefined", "2.5", "-0.1", "null", "a"}));
    // No answer: the call leaves undefined.
    EXPECT_EQ(describe(callGlobal("trace", {1})), "undefined");
}

TEST_F(GlobalFunctions, PackagesResolveInAnyCase)
{
    // The script walks flash.Events.MouseEvent.CLICK one GetMember at a time, so each level of the
    // packages has to resolve on its own. The second script repeats the walk in lower case and
    // must reach the same constant.
    ActionAssembler click;
    click.push({"flash"}).op(act::GetVariable).push({"Events"}).op(act::GetMember);
    click.push({"MouseEvent"}).op(act::GetMember).push({"CLICK"}).op(act::GetMember);
    EXPECT_EQ(describe(runForTop(click)), "\"click\"");
    ActionAssembler lower;
    lower.push({"flash"}).op(act::GetVariable).push({"events"}).op(act::GetMember);
    lower.push({"mouseevent"}).op(act::GetMember).push({"click"}).op(act::GetMember);
    EXPECT_EQ(describe(runForTop(lower)), "\"click\"");

    // new flash.geom.Point(1, 2), new flash.geom.Matrix().
    ActionAssembler make;
    // Constructor arguments are pushed last first: 2, then 1, then the count 2. NewMethod
    // therefore sees 1 as the first argument, and the checks below expect x = 1 and y = 2. The
    // name "p" lies under all of this until SetVariable takes it.
    make.push({"p", 2, 1, 2, "flash"}).op(act::GetVariable).push({"geom"}).op(act::GetMember);
    make.push({"Point"}).op(act::NewMethod).op(act::SetVariable);
    make.push({"m", 0, "flash"}).op(act::GetVariable).push({"geom"}).op(act::GetMember);
    make.push({"Matrix"}).op(act::NewMethod).op(act::SetVariable);
    run(make);
    swf::as_object* p = variable("p");
    // The is() check shows that the constructor made its native kind of object, not a plain one
    // that merely has x and y members.
    ASSERT_TRUE(p && p->is(23));
    EXPECT_EQ(member(p, "x").to_number(), 1);
    EXPECT_EQ(member(p, "y").to_number(), 2);
    ASSERT_TRUE(variable("m") && variable("m")->is(24));

    // The packages: hidden members, the Events package an event object.
    swf::as_object* flash = member(m_player->get_global(), "flash").to_object();
    ASSERT_TRUE(flash);
    // The members resolve by name, as the scripts above proved, and yet none is counted: they are
    // hidden, not missing.
    EXPECT_EQ(flash->count_enumerable_members(), 0);
    swf::as_object* events = member(flash, "Events").to_object();
    ASSERT_TRUE(events && events->is(37));
    swf::as_object* geom = member(flash, "geom").to_object();
    ASSERT_TRUE(geom);
    EXPECT_EQ(geom->count_enumerable_members(), 0);
    EXPECT_TRUE(member(geom, "Transform").is_function());
    EXPECT_TRUE(member(geom, "ColorTransform").is_function());
}

TEST_F(GlobalFunctions, TextFormatTakesItsArgumentsByPosition)
{
    ActionAssembler three;
    // Read from the right this is new TextFormat("Signpost", 12, 16711680): the count 3 comes
    // after the arguments, and the arguments are pushed in reverse.
    three.push({"tf", 16711680, 12, "Signpost", 3, "TextFormat"}).op(act::NewObject).op(act::SetVariable);
    run(three);
    swf::as_object* tf = variable("tf");
    // The object answers to its own kind and to the base kind 0, but not to the unrelated kind 1.
    ASSERT_TRUE(tf && tf->is(33) && tf->is(0));
    EXPECT_FALSE(tf->is(1));
    EXPECT_EQ(enumerableNames(tf), (std::vector<std::string>{"color", "font", "size"}));
    EXPECT_EQ(describe(member(tf, "font")), "\"Signpost\"");
    EXPECT_EQ(describe(member(tf, "size")), "12");
    EXPECT_EQ(describe(member(tf, "color")), "16711680");

    // Unconverted: a text stays a text, a boolean a boolean.
    ActionAssembler kinds;
    // Four arguments in call order: undefined, "12", undefined, true. They land on font, size,
    // color and bold.
    kinds.push({"k", true, ActionAssembler::undefined(), "12", ActionAssembler::undefined(), 4, "TextFormat"}).op(act::NewObject);
    kinds.op(act::SetVariable);
    run(kinds);
    EXPECT_EQ(describe(member(variable("k"), "size")), "\"12\"");
    EXPECT_EQ(describe(member(variable("k"), "bold")), "true");
    // The two undefined arguments still create font and color, so it is the number of arguments
    // passed that decides which members exist, not their values.
    EXPECT_EQ(enumerableNames(variable("k")), (std::vector<std::string>{"bold", "color", "font", "size"}));

    ActionAssembler none;
    // With no arguments the constructor adds no members at all, so a bare format enumerates as
    // empty.
    none.push({"e", 0, "TextFormat"}).op(act::NewObject).op(act::SetVariable);
    run(none);
    EXPECT_TRUE(enumerableNames(variable("e")).empty());

    // Pushing 15 down to 1 puts 1 on top, so the argument at position i, counted from 0, has the
    // value i + 1. Fifteen is deliberately more than the constructor has parameters for: the
    // surplus must create no member, which the list of thirteen names below confirms.
    ActionAssembler fifteen;
    fifteen.push({"f"});
    for (int i = 15; i >= 1; --i)
        fifteen.push({i});
    fifteen.push({15, "TextFormat"}).op(act::NewObject).op(act::SetVariable);
    run(fifteen);
    swf::as_object* f = variable("f");
    EXPECT_EQ(enumerableNames(f),
              (std::vector<std::string>{"align", "bold", "color", "font", "indent", "italic", "leading", "leftMargin",
                                        "rightMargin", "size", "target", "underline", "url"}));
    // Walking the constructor's own name table ties each name to its position: entry 0 must hold
    // 1, entry 1 must hold 2, and so on. Reordering the table alone would still pass here, but the
    // font, size and color checks above would fail.
    for (int i = 0; i < swf::k_textformat_param_count; ++i)
    {
        SCOPED_TRACE(swf::as_global_textformat_ctor_paramnames[i].c_str());
        EXPECT_EQ(member(f, swf::as_global_textformat_ctor_paramnames[i].c_str()).to_number(), i + 1);
    }
}

TEST_F(GlobalFunctions, AssetPropFlagsOutsideAMovie)
{
    // Members a, b, c, each made anew for every row; names lists of their
    // own. Without a root the version is no SWF 5, so three arguments clear
    // nothing.
    enum Names
    {
        NULL_NAMES,
        NAMES_OBJECT,
        TEXT_NAMES
    };
    // One call and its outcome. flags holds the third and, if given, the fourth argument of the
    // call; a, b and c are the flags expected on those members afterwards.
    struct Row
    {
        const char* label;
        Names names;
        std::vector<ActionAssembler::Item> flags; // set, clear
        std::uint32_t a, b, c;
    };
    // Clearing comes before setting and only bits 0 to 2 count. For {1, 7} all three bits are
    // cleared and then bit 1 is set, leaving 1; for {9, 8} the 9 is cut to 9 & 7 = 1. The {0, 0}
    // row is a special case that also ignores the names: b ends with flag 1 although the names
    // object lists only a and c.
    const Row rows[] = {
        {"null names, set 1", NULL_NAMES, {1}, 1, 1, 1},
        {"null names, set 2, clear 0", NULL_NAMES, {2, 0}, 2, 2, 2},
        {"both 0: flag 1 everywhere", NAMES_OBJECT, {0, 0}, 1, 1, 1},
        {"three arguments with 0", NULL_NAMES, {0}, 1, 1, 1},
        {"names object: a and c", NAMES_OBJECT, {4}, 4, 0, 4},
        {"only the low 3 bits", NULL_NAMES, {9, 8}, 1, 1, 1},
        {"a text is no names object", TEXT_NAMES, {2}, 2, 2, 2},
        {"set wins over clear", NULL_NAMES, {1, 7}, 1, 1, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        ActionAssembler make;
        // Building the object again for each row keeps flags of an earlier row from leaking into
        // the next one's result.
        plainObject(make, "o", {{"a", 1}, {"b", 2}, {"c", 3}});
        // names = {x: "a", y: "C", z: 5, w: "missing"}
        make.push({"names", "x", "a", "y", "C", "z", 5, "w", "missing", 4}).op(act::InitObject);
        // The values of the names object are the member names, not its keys. "C" must match c in
        // any case, while the number 5 and the unknown name must be passed over without harm to
        // the others.
        make.op(act::SetVariable);
        // Only a second name for the same assembler: the setup and the call form one script and
        // run together.
        ActionAssembler& call = make;
        // The flags go in backwards because the last argument has to be pushed first. For {1, 7}
        // the pushes are 7, 1, null and the object.
        for (auto it = row.flags.rbegin(); it != row.flags.rend(); ++it)
            call.push({*it});
        if (row.names == NAMES_OBJECT)
            call.push({"names"}).op(act::GetVariable);
        else if (row.names == TEXT_NAMES)
            call.push({"a"});
        else
            call.push({ActionAssembler::null()});
        call.push({"o"}).op(act::GetVariable);
        // The count covers the object and the names as well as the flags, so {1} gives 3 and {2,
        // 0} gives 4. Pop removes the call's result, which no row looks at.
        call.push({static_cast<int>(row.flags.size() + 2), "ASSetPropFlags"}).op(act::CallFunction).op(act::Pop);
        run(call);
        swf::as_object* o = variable("o");
        ASSERT_TRUE(o);
        EXPECT_EQ(flagsOf(o, "a"), row.a);
        EXPECT_EQ(flagsOf(o, "b"), row.b);
        EXPECT_EQ(flagsOf(o, "c"), row.c);
    }

    // Flags come off again; hidden ones leave enumeration.
    ActionAssembler make;
    plainObject(make, "o", {{"a", 1}, {"b", 2}});
    // In call order this is (o, null, 1, 0): set flag 1 on every member and clear nothing.
    make.push({0, 1, ActionAssembler::null(), "o"}).op(act::GetVariable);
    make.push({4, "ASSetPropFlags"}).op(act::CallFunction).op(act::Pop);
    run(make);
    EXPECT_TRUE(enumerableNames(variable("o")).empty());
    ActionAssembler clear;
    // Now (o, null, 0, 1). A set of 0 together with a nonzero clear really clears; only when both
    // are 0 does the call fall back to setting flag 1, as the table above shows.
    clear.push({1, 0, ActionAssembler::null(), "o"}).op(act::GetVariable);
    clear.push({4, "ASSetPropFlags"}).op(act::CallFunction).op(act::Pop);
    run(clear);
    EXPECT_EQ(enumerableNames(variable("o")), (std::vector<std::string>{"a", "b"}));

    // An undefined member keeps the flags given to it (a copy of an
    // undefined value would not).
    ActionAssembler undef;
    plainObject(undef, "u", {{"v", ActionAssembler::undefined()}});
    undef.push({1, ActionAssembler::null(), "u"}).op(act::GetVariable);
    undef.push({3, "ASSetPropFlags"}).op(act::CallFunction).op(act::Pop);
    run(undef);
    EXPECT_TRUE(enumerableNames(variable("u")).empty());

    // Members inherited through the prototype chain are not touched.
    swf::smart_ptr<swf::as_object> base = newObject();
    // The base holds one member and the derived object another, so the flags show afterwards which
    // of the two objects the call reached.
    base->set_member("inherited", swf::as_value(1));
    swf::smart_ptr<swf::as_object> derived = newObject();
    derived->set_proto(base.get_ptr());
    derived->set_member("own", swf::as_value(2));
    // The object was made in native code; storing it in the clip gives the script a name to fetch
    // it by.
    m_clip->set_member("d", swf::as_value(derived.get_ptr()));
    ActionAssembler hide;
    hide.push({0, 7, ActionAssembler::null(), "d"}).op(act::GetVariable);
    hide.push({4, "ASSetPropFlags"}).op(act::CallFunction).op(act::Pop);
    run(hide);
    // The call sets all three bits, 7, on the own member. The base member stays at 0, and the last
    // check makes sure that the call did not get round this by creating a copy of it on the
    // derived object.
    EXPECT_EQ(flagsOf(derived.get_ptr(), "own"), 7u);
    EXPECT_EQ(flagsOf(base.get_ptr(), "inherited"), 0u);
    EXPECT_FALSE(derived->get_own_member("inherited", nullptr));

    // A non-object is logged.
    EXPECT_EQ(astest::countScriptLog("assetpropflags for NULL object"), 0);
    // A text as the first argument and a call without arguments each write the line once, which
    // makes the two counted below. The count of 0 before them shows that none of the earlier calls
    // wrote it.
    callGlobal("ASSetPropFlags", {"text", ActionAssembler::null(), 1});
    callGlobal("ASSetPropFlags", {});
    EXPECT_EQ(astest::countScriptLog("E:error: assetpropflags for NULL object\n"), 2);
}

TEST_F(GlobalFunctions, SetIntervalWithoutARootMakesATimerOnNoList)
{
    ActionAssembler def;
    // The function leaves a visible mark, the variable "called", so that the last check of the
    // test can tell that it never ran.
    def.defineFunction("f", {}, ActionAssembler().push({"called", 1}).op(act::SetVariable));
    run(def);
    // One argument is too few to make a timer, and the answer is null rather than undefined.
    EXPECT_EQ(describe(callGlobal("setInterval", {"f"})), "null");
    ActionAssembler make;
    // In call order this is setInterval(f, 100, 7). The interval is read from the third argument
    // and turned from milliseconds into seconds: 7 / 1000 = 0.007. The 100 plays no part in it.
    make.push({"t", 7, 100, "f"}).op(act::GetVariable).push({3, "setInterval"}).op(act::CallFunction);
    make.op(act::SetVariable);
    run(make);
    swf::as_object* t = variable("t");
    // The kind is checked first because the static_cast below is valid only for a timer object.
    ASSERT_TRUE(t && t->is(35) && t->is(0));
    EXPECT_FLOAT_EQ(static_cast<swf::as_timer*>(t)->get_interval(), 0.007f);
    // With no argument there is nothing to take off, and the call has to return without trouble.
    callGlobal("clearInterval", {});
    EXPECT_EQ(describe(member(m_clip.get_ptr(), "called")), "undefined");
}

// The root-dependent ones: the SWF version and the root's advance list.
class GlobalFunctionsInAMovie : public displaytest::MovieTest
{
protected:
    // Loads a one-frame movie of the version and runs its frame's code.
    void loadRunning(const ActionAssembler& code, int version)
    {
        // The version in the header is what the script functions see as the movie's SWF version,
        // so one script can be run under several.
        testsupport::SwfWriter::Movie header;
        header.version = version;
        // The end action goes onto a copy, so the caller's assembler is left as it was. The
        // frame's code runs in advance(), not in load(), hence the variables can be read only
        // after this method returns.
        ActionAssembler ended = code;
        ended.end();
        load(testsupport::TimelineBuilder().movie({testsupport::TimelineBuilder::Frame().action(ended.bytes())},
                                                  header));
        advance();
    }

    swf::as_object* rootVariable(const char* name)
    {
        swf::as_value v;
        clip()->get_member(name, &v);
        return v.to_object();
    }

    static std::uint32_t flags(swf::as_object* obj, const char* name)
    {
        swf::as_value v;
        EXPECT_TRUE(obj->get_own_member(name, &v)) << name;
        return v.get_flags();
    }
};

TEST_F(GlobalFunctionsInAMovie, ThreeArgumentAssetPropFlagsClearsInSwf5Only)
{
    // A new movie is loaded for every version, and o is built afresh by its frame code, so the
    // rows do not affect one another.
    for (int version : {5, 6, 7})
    {
        SCOPED_TRACE(version);
        ActionAssembler code;
        plainObject(code, "o", {{"a", 1}, {"b", 2}});
        // b read-only and not deletable first, then (o, null, 1).
        code.push({0, 6, "b", 1}).op(act::InitArray).push({"o"}).op(act::GetVariable);
        code.push({4, "ASSetPropFlags"}).op(act::CallFunction).op(act::Pop);
        // The second call has three arguments, (o, null, 1), and leaves out what to clear. That
        // gap is what the versions treat differently.
        code.push({1, ActionAssembler::null(), "o"}).op(act::GetVariable);
        code.push({3, "ASSetPropFlags"}).op(act::CallFunction).op(act::Pop);
        loadRunning(code, version);
        swf::as_object* o = rootVariable("o");
        ASSERT_TRUE(o);
        EXPECT_EQ(flags(o, "a"), 1u);
        // The first call left b at 6. In SWF 5 the missing argument clears all three bits before 1
        // is set, which gives 1; in versions 6 and 7 nothing is cleared, so 6 | 1 = 7.
        EXPECT_EQ(flags(o, "b"), version == 5 ? 1u : 7u);
        // Flag 1 is set on both members in each version, so neither is counted as enumerable
        // whatever else was cleared.
        EXPECT_EQ(o->count_enumerable_members(), 0);
    }
}

TEST_F(GlobalFunctionsInAMovie, IntervalTimersJoinTheRootAndNeverFire)
{
    ActionAssembler code;
    // The function writes a trace line when called; that line's absence is later the proof that no
    // timer fired.
    code.defineFunction("f", {}, ActionAssembler().push({"t:f called"}).op(act::Trace));
    // setInterval(f, 100): two arguments are too few, even with a real function, so the variable
    // receives null.
    code.push({"none", 100, "f"}).op(act::GetVariable).push({2, "setInterval"}).op(act::CallFunction);
    code.op(act::SetVariable);
    // In call order this is setInterval(f, 100, 7, "y", "x"). What follows the interval is kept as
    // the arguments for the function, in call order.
    code.push({"t", "x", "y", 7, 100, "f"}).op(act::GetVariable).push({5, "setInterval"}).op(act::CallFunction);
    code.op(act::SetVariable);
    // The object form: (object, method name, interval).
    code.push({"o", "m", "f"}).op(act::GetVariable).push({1}).op(act::InitObject).op(act::SetVariable);
    // setInterval(o, "M", 250). The member was made as "m", so the method name must match in any
    // case.
    code.push({"u", 250, "M", "o"}).op(act::GetVariable).push({3, "setInterval"}).op(act::CallFunction);
    code.op(act::SetVariable);
    // The object is valid but has no member of this name, so there is no function to call and the
    // result is null.
    code.push({"nofunc", 250, "nothing", "o"}).op(act::GetVariable).push({3, "setInterval"});
    code.op(act::CallFunction).op(act::SetVariable);
    // setInterval(5, 5, 5) has enough arguments, but the first is neither a function nor an
    // object.
    code.push({"notafunction", 5, 5, 5, 3, "setInterval"}).op(act::CallFunction).op(act::SetVariable);
    loadRunning(code, 6);

    swf::as_value v;
    clip()->get_member("none", &v);
    EXPECT_TRUE(v.is_null());
    clip()->get_member("nofunc", &v);
    EXPECT_TRUE(v.is_null());
    clip()->get_member("notafunction", &v);
    EXPECT_TRUE(v.is_null());

    swf::as_object* t = rootVariable("t");
    swf::as_object* u = rootVariable("u");
    // Both kinds are asserted before the casts below; a null or foreign object would otherwise be
    // read as a timer.
    ASSERT_TRUE(t && t->is(35));
    ASSERT_TRUE(u && u->is(35));
    swf::as_timer* timer = static_cast<swf::as_timer*>(t);
    // Argument 2 is the interval in both forms.
    EXPECT_FLOAT_EQ(timer->get_interval(), 0.007f);
    EXPECT_FLOAT_EQ(static_cast<swf::as_timer*>(u)->get_interval(), 0.25f);
    // "y" was pushed after "x" and therefore comes first, as it does in the call.
    ASSERT_EQ(timer->get_arguments().size(), 2);
    EXPECT_STREQ(timer->get_arguments()[0].to_string(), "y");
    EXPECT_STREQ(timer->get_arguments()[1].to_string(), "x");
    // The object form keeps the function it found under the method name, not just the name.
    EXPECT_TRUE(static_cast<swf::as_timer*>(u)->get_function().is_function());

    // This is a reference to the root's own list, so the size checks after clearInterval below see
    // the change without fetching it again.
    swf::listener& list = m_root->get_advance_listeners();
    // Two entries, in the order of creation: the calls that answered null left nothing on the
    // list.
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], t);
    EXPECT_EQ(list[1], u);
    advance(40);
    EXPECT_TRUE(takeTraces().empty());

    // clearInterval takes it off; again, or on anything else, nothing.
    const ActionAssembler clearT =
        ActionAssembler().push({"t"}).op(act::GetVariable).push({1, "clearInterval"}).op(act::CallFunction);
    swf::as_environment* env = clip()->get_environment();
    for (int i = 0; i < 2; ++i)
    {
        std::vector<std::uint8_t> bytes = clearT.bytes();
        // The byte 0 is the action that ends a script. It is added to a copy of the bytes because
        // clearT is const and is used for both rounds.
        bytes.push_back(0);
        astest::readActions(bytes)->execute(env);
    }
    // The first round takes t off; the second passes the same, now unlisted timer and must leave u
    // where it is.
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(list[0], u);
    ActionAssembler others;
    others.push({"o"}).op(act::GetVariable).push({1, "clearInterval"}).op(act::CallFunction);
    // Passing u twice makes two arguments. The timer stays listed, so clearInterval acts only when
    // it gets exactly one.
    others.push({"u"}).op(act::GetVariable).push({"u"}).op(act::GetVariable);
    others.push({2, "clearInterval"}).op(act::CallFunction).end();
    astest::readActions(others.bytes())->execute(env);
    EXPECT_EQ(list.size(), 1);
}

} // namespace

// Script functions and the object actions: DefineFunction2 preloads and
// suppressions, argument binding, the caller's stack after a call,
// `f.call`, construction with NewObject, NewMethod, Extends and the super
// constructor, object literals, enumeration, deletion and __resolve.
#include "ActionTestSupport.h"

#include "as/as_array.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

using swf::as_value;
using testsupport::ActionAssembler;
namespace act = testsupport::act;

// Each test assembles bytecode, runs it in the fixture's environment and compares what comes out:
// the values left on the stack, the traced lines and the script log. Function bodies are assembled
// separately and handed to a define action in the outer program, so a body runs only when that
// program calls it. Call operands go on in reverse, last argument first, then the count, then the
// name or the object and method name. Stack and log outlive a run, so tests with several runs
// reset whichever of them the next check depends on.
class ScriptFunctions : public astest::ActionTest
{
protected:
    // The global member lets a script find the object by name, while the returned pointer lets the
    // test add members natively before the run or inspect them after it.
    swf::smart_ptr<swf::as_object> global(const char* name)
    {
        swf::smart_ptr<swf::as_object> o = newObject();
        m_player->get_global()->set_member(name, as_value(o.get_ptr()));
        return o;
    }

    // Pushes `name.member` and traces it.
    static ActionAssembler& traceMember(ActionAssembler& a, ActionAssembler::Item object, const char* member)
    {
        return a.push({object, member}).op(act::GetMember).op(act::Trace);
    }
};

// Preloads fill registers from 1 upwards in a fixed order: this, arguments, super, root, parent,
// global. One that is not asked for leaves no gap, so _global sits in register 6 of the first row
// but in register 2 of the second.
TEST_F(ScriptFunctions, DefineFunction2PreloadsTakeRegistersFromOne)
{
    swf::smart_ptr<swf::as_object> o = global("o");
    o->set_member("name", as_value("o"));
    swf::smart_ptr<swf::as_object> proto = newObject();
    proto->set_member("tag", as_value("proto"));
    o->set_proto(proto.get_ptr());
    // The prototype and this clip share the member name but hold different values, so a swap of
    // the super and parent registers would show in the trace.
    m_clip->set_member("tag", as_value("parent clip"));
    m_player->get_global()->set_member("gtag", as_value("global"));
    // The function is defined in a child clip, whose parent is the fixture's.
    swf::smart_ptr<swf::character> child = new swf::character(m_player.get_ptr(), m_clip.get_ptr(), 2);
    m_env->set_target(child.get_ptr());

    const struct
    {
        const char* label;
        std::uint16_t flags;
        // Equal to the highest register the body reads: with 6 registers, index 6 must still be
        // usable.
        std::uint8_t registers;
        std::vector<std::string> traced;
    } rows[] = {
        // No root here: the root movie's register holds null.
        {"every preload", 0x001 | 0x004 | 0x010 | 0x040 | 0x080 | 0x100, 6,
         {"o", "2", "proto", "null", "parent clip", "global"}},
        {"arguments and _global only", 0x004 | 0x100, 2, {"2", "global"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        astest::scriptLog().clear();
        ActionAssembler body;
        // The body has to match the flags, because the same value moves to another register when a
        // preload before it is left out.
        if (row.flags & 0x001)
        {
            traceMember(body, ActionAssembler::reg(1), "name");
            traceMember(body, ActionAssembler::reg(2), "length");
            traceMember(body, ActionAssembler::reg(3), "tag");
            // Traces the type rather than a member, since this register holds null and has no
            // member to tell it by.
            body.push({ActionAssembler::reg(4)}).op(act::TypeOf).op(act::Trace);
            traceMember(body, ActionAssembler::reg(5), "tag");
            traceMember(body, ActionAssembler::reg(6), "gtag");
        }
        else
        {
            traceMember(body, ActionAssembler::reg(1), "length");
            traceMember(body, ActionAssembler::reg(2), "gtag");
        }
        ActionAssembler a;
        // An empty name leaves the function on the stack instead of binding it, so SetMember finds
        // object, name and value in place and stores it as o.f.
        a.push({"o"}).op(act::GetVariable).push({"f"}).defineFunction2("", row.registers, row.flags, {}, body);
        a.op(act::SetMember);
        // This is o.f(10, 20), which gives the "2" traced as the arguments' length. The Pop drops
        // the result, so that the stack check below can expect 0.
        a.push({20, 10, 2, "o"}).op(act::GetVariable).push({"f"}).op(act::CallMethod).op(act::Pop);
        run(a);
        EXPECT_EQ(traces(), row.traced);
        EXPECT_EQ(errorCount(), 0);
        EXPECT_EQ(m_env->get_stack_size(), 0);
    }
}

TEST_F(ScriptFunctions, SuppressedThisArgumentsAndSuperAreNotMade)
{
    std::vector<std::string> locals;
    // The probe is called from within the body under test, so the environment it searches holds
    // that call's locals. It writes to the test's vector by reference, which therefore has to be
    // emptied before each row.
    m_player->get_global()->set_member("probe", as_value(newFunction([&](const swf::fn_call& fn) {
                                                     for (const char* name : {"this", "arguments", "super"})
                                                         if (fn.env->find_local(name, true) >= 0)
                                                             locals.push_back(name);
                                                 }).get_ptr()));
    const struct
    {
        // The first row sets the three suppress bits (this, arguments, super). The last preloads
        // arguments and suppresses only its local.
        std::uint16_t flags;
        std::vector<std::string> locals;
        int objectsMade;
    } rows[] = {
        // An arguments object is 9 heap objects: the array and its four
        // native methods (length's getter among them), each with its
        // prototype.
        {0x002 | 0x008 | 0x020, {}, 0},
        {0x000, {"this", "arguments", "super"}, 9},
        // Preloaded into a register only: an arguments object, no local.
        {0x004 | 0x008, {"this", "super"}, 9},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.flags);
        locals.clear();
        ActionAssembler body;
        body.push({0, "probe"}).op(act::CallFunction).op(act::Pop);
        run(ActionAssembler().defineFunction2("g", 1, row.flags, {}, body));
        // Measured after g is defined, so the objects made for the function itself stay out of the
        // difference and only those made by the call are counted.
        const int heap = m_player->get_heap_size();
        run(ActionAssembler().push({1, 1, "g"}).op(act::CallFunction).op(act::Pop));
        EXPECT_EQ(locals, row.locals);
        EXPECT_EQ(m_player->get_heap_size() - heap, row.objectsMade);
    }
}

// Missing arguments read as undefined and surplus ones are dropped, though the arguments object
// still counts what was really passed.
TEST_F(ScriptFunctions, ArgumentsBindToParametersInOrder)
{
    // Register 1 takes the preloaded arguments; parameter a has register 2.
    ActionAssembler body2;
    body2.push({ActionAssembler::reg(2)}).op(act::Trace);
    body2.push({"b"}).op(act::GetVariable).op(act::Trace);
    traceMember(body2, ActionAssembler::reg(1), "length");
    body2.push({"c"}).op(act::GetVariable).op(act::Trace);
    ActionAssembler body1;
    body1.push({"p"}).op(act::GetVariable).op(act::Trace);
    body1.push({"q"}).op(act::GetVariable).op(act::Trace);
    ActionAssembler a;
    // A parameter with a register number is read from that register, one with register 0 by name
    // as a local variable. With arguments preloaded into register 1, the first one free for a
    // parameter is 2.
    a.defineFunction2("f2", 2, 0x004, {{2, "a"}, {0, "b"}, {0, "c"}}, body2);
    a.defineFunction("f1", {"p", "q"}, body1);
    // f2("x", "y", "z") and f2("only"); f1(1) and f1(1, 2, 3).
    a.push({"z", "y", "x", 3, "f2"}).op(act::CallFunction).op(act::Pop);
    a.push({"only", 1, "f2"}).op(act::CallFunction).op(act::Pop);
    a.push({1, 1, "f1"}).op(act::CallFunction).op(act::Pop);
    a.push({3, 2, 1, 3, "f1"}).op(act::CallFunction).op(act::Pop);
    run(a);
    // The first four texts are f2("x", "y", "z") in the body's order a, b, length, c. The next
    // four are f2("only") with length 1, then come two for f1(1) and two for f1(1, 2, 3), whose 3
    // has no parameter.
    EXPECT_EQ(traces(), (std::vector<std::string>{"x", "y", "3", "z", "only", "undefined", "1", "undefined", "1",
                                                   "undefined", "1", "2"}));
    EXPECT_EQ(errorCount(), 0);
}

// The inner function has one register and is called by one that has three. Register 3 would exist
// in the caller's set, so the test shows that a call cannot reach past its own registers into
// those of its caller.
TEST_F(ScriptFunctions, RegistersBeyondTheCallsOwnAreRefused)
{
    ActionAssembler inner;
    inner.push({"inner"}).storeRegister(3).op(act::Pop).push({ActionAssembler::reg(3)}).op(act::Trace);
    ActionAssembler outer;
    // Storing into a register leaves the value on the stack, hence the Pop after it.
    outer.push({"outer"}).storeRegister(1).op(act::Pop);
    outer.push({0, "inner"}).op(act::CallFunction).op(act::Pop);
    outer.push({ActionAssembler::reg(1)}).op(act::Trace);
    ActionAssembler a;
    a.defineFunction2("inner", 1, 0, {}, inner).defineFunction2("outer", 3, 0, {}, outer);
    a.push({0, "outer"}).op(act::CallFunction).op(act::Pop);
    run(a);
    // The refused store keeps nothing, so inner traces undefined. The caller's register 1 still
    // holds its text after the call.
    EXPECT_EQ(traces(), (std::vector<std::string>{"undefined", "outer"}));
    // One message comes from the store and one from the read.
    EXPECT_EQ(astest::countScriptLog("register 3 is outside"), 2);
}

// A call leaves exactly one value for the caller, whatever the body leaves behind or takes away.
TEST_F(ScriptFunctions, TheCallersStackSurvivesWhatTheBodyDoes)
{
    ActionAssembler pusher;
    pusher.push({1, 2, 3});
    ActionAssembler popper;
    // Two pops on a stack to which this body has pushed nothing; they must not eat the caller's
    // "keep".
    popper.op(act::Pop).op(act::Pop);
    ActionAssembler returner;
    // Return hands over the top value, discards the "junk" below it and ends the body, so the
    // trace after it does not run.
    returner.push({"junk", "result"}).op(act::Return).push({"never"}).op(act::Trace);
    ActionAssembler a;
    a.defineFunction("pusher", {}, pusher).defineFunction("popper", {}, popper);
    a.defineFunction("returner", {}, returner);
    a.push({"keep"});
    a.push({0, "pusher"}).op(act::CallFunction);
    a.push({0, "popper"}).op(act::CallFunction);
    a.push({0, "returner"}).op(act::CallFunction);
    run(a);
    EXPECT_EQ(stack(), (std::vector<std::string>{"keep", "undefined", "undefined", "result"}));
    EXPECT_TRUE(traces().empty());
}

TEST_F(ScriptFunctions, CallRunsWithTheGivenThisAndOneArgument)
{
    swf::smart_ptr<swf::as_object> o = global("o");
    o->set_member("name", as_value("o"));
    ActionAssembler body;
    body.push({"this"}).op(act::GetVariable).push({"name"}).op(act::GetMember).op(act::Trace);
    traceMember(body, ActionAssembler::reg(1), "length");
    traceMember(body, ActionAssembler::reg(1), "0");
    body.push({"answer"}).op(act::Return);
    ActionAssembler a;
    a.defineFunction2("f", 1, 0x004, {}, body);
    // This is f.call(o, 1, 2) with a count of 3. Only the first argument after the object is
    // passed on, so the body sees length 1 and element 0 equal to 1, and the 2 is lost.
    a.push({2, 1, "o"}).op(act::GetVariable).push({3, "f"}).op(act::GetVariable).push({"call"}).op(act::CallMethod);
    run(a);
    EXPECT_EQ(traces(), (std::vector<std::string>{"o", "1", "1"}));
    EXPECT_EQ(stack(), (std::vector<std::string>{"answer"}));

    // A function defined by name becomes a member of the clip that runs the definition.
    swf::as_value f = member(m_clip.get_ptr(), "f");
    EXPECT_STREQ(f._typeof(), "function");
    EXPECT_EQ(std::string(f.to_string()), "<function " + std::string(swf::address_text(f.to_object()).c_str()) + ">");
}

TEST_F(ScriptFunctions, NewObjectOfAScriptClassAndInstanceTests)
{
    ActionAssembler ctor;
    // This is this.v = v: the first "v" stays as the member name, while GetVariable turns the
    // second into the parameter's value.
    ctor.push({"this"}).op(act::GetVariable).push({"v", "v"}).op(act::GetVariable).op(act::SetMember);
    ActionAssembler a;
    a.defineFunction("F", {"v"}, ctor);
    a.push({"F"}).op(act::GetVariable).push({"prototype"}).op(act::GetMember).push({"greet", "hi"}).op(act::SetMember);
    // The name "obj" waits below the constructor call's operands until SetVariable pairs it with
    // the new object.
    a.push({"obj", 5, 1, "F"}).op(act::NewObject).op(act::SetVariable);
    a.push({"obj"}).op(act::GetVariable).push({"F"}).op(act::GetVariable).op(act::InstanceOf);
    a.push({"obj"}).op(act::GetVariable).push({"Object"}).op(act::GetVariable).op(act::InstanceOf);
    // The cast takes the constructor first and the value on top. A matching object comes back as
    // itself, so its type is "object"; the number 1 cast to Object on the next line gives null.
    a.push({"F"}).op(act::GetVariable).push({"obj"}).op(act::GetVariable).op(act::CastOp).op(act::TypeOf);
    a.push({"Object"}).op(act::GetVariable).push({1}).op(act::CastOp);
    run(a);
    // An object whose constructor chain ends without one counts as made by Object.
    EXPECT_EQ(stack(), (std::vector<std::string>{"true", "true", "object", "null"}));
    const as_value obj = member(m_clip.get_ptr(), "obj");
    ASSERT_TRUE(obj.to_object());
    EXPECT_EQ(member(obj.to_object(), "v").to_number(), 5);
    EXPECT_STREQ(member(obj.to_object(), "greet").to_string(), "hi");
    as_value ctorValue;
    // The instance keeps a reference to its constructor, and it must be the very function stored
    // in the clip rather than an equal one.
    ASSERT_TRUE(obj.to_object()->get_ctor(&ctorValue));
    EXPECT_EQ(ctorValue.to_object(), member(m_clip.get_ptr(), "F").to_object());

    // Natives construct too; a name naming nothing is logged.
    m_env->set_stack_size(0);
    // Cleared so that the count of 1 below covers only the run that follows.
    astest::scriptLog().clear();
    testing::internal::CaptureStdout();
    // The failed construction still pushes one value, undefined, which keeps the stack balanced
    // for the code after it.
    run(ActionAssembler().push({0, "Array"}).op(act::NewObject).op(act::TypeOf).push({0, "NoSuchClass"}).op(
        act::NewObject));
    testing::internal::GetCapturedStdout();
    swf::clear_shared_libs();
    EXPECT_EQ(stack(), (std::vector<std::string>{"object", "undefined"}));
    EXPECT_EQ(astest::countScriptLog("can't create object with unknown class 'NoSuchClass'"), 1);
}

TEST_F(ScriptFunctions, ExtendsAndTheSuperConstructor)
{
    ActionAssembler ctorA;
    ctorA.push({"this"}).op(act::GetVariable).push({"fromA", "x"}).op(act::GetVariable).op(act::SetMember);
    ActionAssembler ctorB;
    // super(x): an empty method name on `super`.
    ctorB.push({"x"}).op(act::GetVariable).push({1, "super"}).op(act::GetVariable).push({""}).op(act::CallMethod);
    ctorB.op(act::Pop);
    ActionAssembler a;
    // The value 7 passes through both constructors: B gets it as x, hands it to A through
    // super(x), and A stores it as fromA on the same instance.
    a.defineFunction("A", {"x"}, ctorA).defineFunction("B", {"x"}, ctorB);
    a.push({"A"}).op(act::GetVariable).push({"prototype"}).op(act::GetMember).push({"shared", "sa"}).op(act::SetMember);
    // The subclass goes on first and the superclass on top. Extends sets up the prototype that the
    // new instance receives, so it has to run before NewObject.
    a.push({"B"}).op(act::GetVariable).push({"A"}).op(act::GetVariable).op(act::Extends);
    // Member names ignore case: the instance is not called "b".
    a.push({"instance", 7, 1, "B"}).op(act::NewObject).op(act::SetVariable);
    run(a);
    EXPECT_EQ(errorCount(), 0);
    swf::as_object* b = member(m_clip.get_ptr(), "instance").to_object();
    ASSERT_TRUE(b);
    EXPECT_EQ(member(b, "fromA").to_number(), 7);
    // Found two steps up: neither the instance nor B's prototype has a member "shared", A's
    // prototype does.
    EXPECT_STREQ(member(b, "shared").to_string(), "sa");
    swf::as_object* A = member(m_clip.get_ptr(), "A").to_object();
    swf::as_object* B = member(m_clip.get_ptr(), "B").to_object();
    EXPECT_TRUE(b->is_instance_of(static_cast<swf::as_function*>(A)));
    EXPECT_TRUE(b->is_instance_of(static_cast<swf::as_function*>(B)));
    // B's prototype inherits A's and names A as its constructor.
    swf::as_object* link = member(B, "prototype").to_object();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->get_proto(), member(A, "prototype").to_object());
    as_value linkCtor;
    ASSERT_TRUE(link->get_ctor(&linkCtor));
    EXPECT_EQ(linkCtor.to_object(), A);

    // A super call on an object without a live instance is logged.
    m_env->set_stack_size(0);
    astest::scriptLog().clear();
    global("plain");
    run(ActionAssembler().push({0, "plain"}).op(act::GetVariable).push({""}).op(act::CallMethod));
    // The message goes on with an address that differs from run to run, so the match stops at
    // "0x".
    EXPECT_EQ(astest::countScriptLog("error: call_method can't call constructor 0x"), 1);
    EXPECT_EQ(stack(), (std::vector<std::string>{"undefined"}));
}

TEST_F(ScriptFunctions, CallMethodOnMissingMembersAndPrimitives)
{
    global("o");
    astest::scriptLog().clear();
    run(ActionAssembler().push({0, "o"}).op(act::GetVariable).push({"nothing"}).op(act::CallMethod));
    EXPECT_EQ(astest::countScriptLog("error: can't find method nothing"), 1);
    // Object methods are found on any object: o.hasOwnProperty("o") is false.
    m_env->set_stack_size(0);
    // The first "o" is the argument, the second names the variable that holds the object.
    run(ActionAssembler().push({"o", 1, "o"}).op(act::GetVariable).push({"hasOwnProperty"}).op(act::CallMethod));
    EXPECT_EQ(stack(), (std::vector<std::string>{"false"}));
}

TEST_F(ScriptFunctions, NewMethodConstructsWithAFunctionOrAMember)
{
    swf::smart_ptr<swf::as_object> o = global("o");
    ActionAssembler ctor;
    ctor.push({"this"}).op(act::GetVariable).push({"made", 1}).op(act::SetMember);
    ActionAssembler a;
    // Stores the anonymous constructor as o.M, the member that the first construction looks up by
    // name.
    a.push({"o"}).op(act::GetVariable).push({"M"}).defineFunction("", {}, ctor).op(act::SetMember);
    // new o.M(), then the function itself as the method operand.
    a.push({0, "o"}).op(act::GetVariable).push({"M"}).op(act::NewMethod).push({"made"}).op(act::GetMember);
    // The argument count comes first, then undefined where the object would stand, then the
    // function where the method name would. A function there is constructed directly, so no object
    // is needed to look it up.
    a.push({0}).push({ActionAssembler::undefined(), "o"}).op(act::GetVariable).push({"M"}).op(act::GetMember);
    a.op(act::NewMethod).push({"made"}).op(act::GetMember);
    // A member that does not exist gives null, unlike NewObject, which gives undefined for an
    // unknown class.
    a.push({0, "o"}).op(act::GetVariable).push({"absent"}).op(act::NewMethod);
    run(a);
    EXPECT_EQ(stack(), (std::vector<std::string>{"1", "1", "null"}));
}

// With a repeated name the pair pushed first wins, because it is added last and overwrites the
// other.
TEST_F(ScriptFunctions, ObjectLiteralsAddThePairNearestTheTopFirst)
{
    ActionAssembler a;
    // The final 3 is the number of pairs. Taken from the top they are y=3, x=2 and x=1, so x ends
    // as 1. Register 0 keeps the object for the later reads, as GetMember consumes the copy on the
    // stack.
    a.push({"x", 1, "x", 2, "y", 3, 3}).op(act::InitObject).storeRegister(0);
    a.push({"x"}).op(act::GetMember).push({ActionAssembler::reg(0), "y"}).op(act::GetMember);
    a.push({ActionAssembler::reg(0)}).op(act::Enumerate2);
    run(a);
    // Built-in members: the literal's members are not enumerable.
    EXPECT_EQ(stack(), (std::vector<std::string>{"1", "3", "null"}));
}

TEST_F(ScriptFunctions, EnumerateLeavesTheMarkerAndTheNames)
{
    swf::smart_ptr<swf::as_object> e = global("e");
    e->set_member("x", as_value(1));
    e->set_member("y", as_value(2));
    // A built-in member is skipped by enumeration, so only x and y may appear.
    e->builtin_member("hidden", as_value(3));
    run(ActionAssembler().push({"e"}).op(act::Enumerate));
    // Must hold before the reads below, which index the three slots directly.
    ASSERT_EQ(m_env->get_stack_size(), 3);
    EXPECT_TRUE(m_env->bottom(0).is_null());
    // Compared as sets, so the test does not depend on the order in which the names come out.
    EXPECT_EQ((std::set<std::string>{m_env->bottom(1).to_string(), m_env->bottom(2).to_string()}),
              (std::set<std::string>{"x", "y"}));

    m_env->set_stack_size(0);
    // Enumerate takes a variable name and Enumerate2 the value itself. With nothing to enumerate,
    // each pushes just the null marker, so a loop that pops until null ends at once.
    run(ActionAssembler().push({"nothing"}).op(act::Enumerate).push({5}).op(act::Enumerate2));
    EXPECT_EQ(stack(), (std::vector<std::string>{"null", "null"}));
}

TEST_F(ScriptFunctions, DeleteLeavesMembersUndefined)
{
    swf::smart_ptr<swf::as_object> o = global("o");
    o->set_member("a", as_value(1));
    m_clip->set_member("tm", as_value(5));
    ActionAssembler body;
    body.push({"loc", 1}).op(act::DefineLocal);
    // Delete2 pushes whether it deleted, and that is traced first; the type of the local read
    // afterwards is then "undefined".
    body.push({"loc"}).op(act::Delete2).op(act::Trace).push({"loc"}).op(act::GetVariable).op(act::TypeOf);
    body.op(act::Trace);
    ActionAssembler a;
    a.push({"o"}).op(act::GetVariable).push({"a"}).op(act::Delete);
    a.push({"o"}).op(act::GetVariable).push({"b"}).op(act::Delete);
    a.push({"tm"}).op(act::Delete2).push({"missing"}).op(act::Delete2);
    a.push({"Object"}).op(act::Delete2);
    a.defineFunction("f", {}, body).push({0, "f"}).op(act::CallFunction).op(act::Pop);
    run(a);
    // In order: o.a, the absent o.b, the clip's tm, an unknown name, and Object, which cannot be
    // deleted by its bare name here.
    EXPECT_EQ(stack(), (std::vector<std::string>{"true", "false", "true", "false", "false"}));
    EXPECT_EQ(traces(), (std::vector<std::string>{"true", "undefined"}));
    as_value v;
    // Deleting does not remove the entry: it is still found as an own member, with its value
    // replaced by undefined. Code that tests for presence therefore still sees it.
    EXPECT_TRUE(o->get_own_member("a", &v));
    EXPECT_TRUE(v.is_undefined());
    EXPECT_TRUE(m_clip->get_own_member("tm", &v));
    EXPECT_TRUE(v.is_undefined());
}

TEST_F(ScriptFunctions, ResolveAnswersMissingMembers)
{
    global("o");
    ActionAssembler resolver;
    // Answers "r:" followed by the name asked for, so the result shows which name reached the
    // resolver.
    resolver.push({"r:", "n"}).op(act::GetVariable).op(act::Add2).op(act::Return);
    ActionAssembler a;
    a.push({"o"}).op(act::GetVariable).push({"__resolve"}).defineFunction("", {"n"}, resolver).op(act::SetMember);
    a.push({"o"}).op(act::GetVariable).push({"present", 1}).op(act::SetMember);
    a.push({"o"}).op(act::GetVariable).push({"missing"}).op(act::GetMember);
    // A member that exists is read directly and the resolver is not asked, so this gives 1 and not
    // "r:present".
    a.push({"o"}).op(act::GetVariable).push({"present"}).op(act::GetMember);
    run(a);
    EXPECT_EQ(stack(), (std::vector<std::string>{"r:missing", "1"}));
}

// Members of primitives come from their kind's method table; a property
// met there reads with the primitive as `this`.
TEST_F(ScriptFunctions, GetMemberOfAPrimitiveReadsItsKindsTable)
{
    swf::new_standard_method_map(swf::BUILTIN_STRING_METHOD);
    // Neither name is known for its kind of primitive. A miss pushes undefined, one value per
    // read.
    run(ActionAssembler().push({"abc", "nothing"}).op(act::GetMember).push({5, "x"}).op(act::GetMember));
    EXPECT_EQ(stack(), (std::vector<std::string>{"undefined", "undefined"}));
}

} // namespace

// The interpreter's run: branches and their bounds, with-scopes, pushes and
// the constant pool, registers, records that lie about their length, and
// the limits that stop scripts which would never end.
#include "ActionTestSupport.h"

#include "core/DuzAlloc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using swf::as_value;
using testsupport::ActionAssembler;
namespace act = testsupport::act;

class ScriptRun : public astest::ActionTest
{
};

TEST_F(ScriptRun, IfToTheEndEndsQuietlyAndOneFurtherLogs)
{
    // After the If: a push of "after" (10 bytes), a Trace and the End.
    const struct
    {
        const char* label;
        bool condition;
        std::int16_t offset;
        std::vector<std::string> traced;
        int branchLines;
    } rows[] = {
        {"not taken", false, 12, {"after"}, 0},
        {"to the end", true, 12, {}, 0},
        {"one byte further", true, 13, {}, 1},
        {"onto the End action", true, 11, {}, 0},
        {"before the start", true, -40, {}, 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        astest::scriptLog().clear();
        ActionAssembler a;
        a.push({row.condition}).branchIfTrueBy(row.offset).push({"after"}).op(act::Trace).end();
        run(a);
        EXPECT_EQ(traces(), row.traced);
        EXPECT_EQ(astest::countScriptLog("branch to offset"), row.branchLines);
        EXPECT_EQ(errorCount(), row.branchLines);
    }
}

TEST_F(ScriptRun, BackwardJumpsLoop)
{
    ActionAssembler a;
    a.push({"i", 0}).op(act::SetVariable);
    a.label("loop").push({"i", "i"}).op(act::GetVariable).op(act::Increment).op(act::SetVariable);
    a.push({"i"}).op(act::GetVariable).push({5}).op(act::Less2).branchIfTrue("loop");
    a.push({"i"}).op(act::GetVariable).op(act::Trace);
    run(a);
    EXPECT_EQ(traces(), (std::vector<std::string>{"5"}));
    EXPECT_EQ(member(m_clip.get_ptr(), "i").to_number(), 5);
}

TEST_F(ScriptRun, ANinthWithEntersNoScope)
{
    for (int k = 1; k <= 9; ++k)
    {
        swf::smart_ptr<swf::as_object> o = newObject();
        o->set_member("depth", as_value(k));
        o->set_member(("only" + std::to_string(k)).c_str(), as_value(k));
        m_player->get_global()->set_member(("o" + std::to_string(k)).c_str(), as_value(o.get_ptr()));
    }
    ActionAssembler inner;
    inner.push({"only9"}).op(act::GetVariable).op(act::Trace);
    inner.push({"depth"}).op(act::GetVariable).op(act::Trace);
    inner.push({"only1"}).op(act::GetVariable).op(act::Trace);
    for (int k = 9; k >= 1; --k)
    {
        ActionAssembler outer;
        outer.push({("o" + std::to_string(k)).c_str()}).op(act::GetVariable).with(inner);
        inner = outer;
    }
    // After every block, no scope is left.
    inner.push({"depth"}).op(act::GetVariable).op(act::Trace);
    run(inner);
    EXPECT_EQ(traces(), (std::vector<std::string>{"undefined", "8", "1", "undefined"}));
    EXPECT_EQ(m_env->get_stack_size(), 0);
}

TEST_F(ScriptRun, TryIsSkippedByItsLengthAndThrowOnlyLogs)
{
    ActionAssembler a;
    a.record(act::Try, {0, 5, 0, 0, 0, 0, 0, 'e', 0});
    a.push({"in try"}).op(act::Trace);
    a.push({"thrown"}).op(act::Throw);
    a.push({"after"}).op(act::Trace);
    run(a);
    EXPECT_EQ(traces(), (std::vector<std::string>{"in try", "after"}));
    EXPECT_EQ(astest::countScriptLog("todo opcode: 2A"), 1);
    EXPECT_EQ(stack(), (std::vector<std::string>{"thrown"}));
}

TEST_F(ScriptRun, CodesWithoutActionsAreSkipped)
{
    ActionAssembler a;
    a.op(0x01).op(0x16).op(0x36).op(0x7F).record(0x80, {1, 2, 3}).record(0xC0, {}).record(0xFF, {9});
    a.push({"still running"}).op(act::Trace);
    run(a);
    EXPECT_EQ(traces(), (std::vector<std::string>{"still running"}));
    EXPECT_EQ(errorCount(), 0);
    for (std::uint8_t code : {act::ToggleQuality, act::ImplementsOp, act::MBStringLength, act::MBStringExtract,
                              act::MBAsciiToChar, act::TargetPath})
    {
        astest::scriptLog().clear();
        run(ActionAssembler().op(code));
        char expected[32];
        std::snprintf(expected, sizeof expected, "todo opcode: %02X", code);
        EXPECT_EQ(astest::countScriptLog(expected), 1) << expected;
    }
}

TEST_F(ScriptRun, ARunDefiningAFunctionAgainKeepsTheFirst)
{
    ActionAssembler body;
    body.push({"called"}).op(act::Trace);
    ActionAssembler a;
    a.defineFunction("f", {}, body);
    std::unique_ptr<swf::action_buffer> buffer = astest::readActions(a.bytes());
    buffer->execute(m_env.get());
    const as_value first = member(m_clip.get_ptr(), "f");
    ASSERT_TRUE(first.to_object() && first.to_object()->is(5));
    first.to_object()->set_member("mark", as_value(1));

    buffer->execute(m_env.get());
    const as_value again = member(m_clip.get_ptr(), "f");
    EXPECT_EQ(again.to_object(), first.to_object());
    EXPECT_EQ(member(again.to_object(), "mark").to_number(), 1);

    // The same code in another buffer is another definition.
    run(a);
    EXPECT_NE(member(m_clip.get_ptr(), "f").to_object(), first.to_object());
    EXPECT_TRUE(traces().empty());
}

TEST_F(ScriptRun, PushesEveryItemType)
{
    ActionAssembler a;
    a.constantPool({"pool zero", "pool one"});
    a.push({7}).storeRegister(2).op(act::Pop);
    a.push({"text", ActionAssembler::f32(1.5f), ActionAssembler::null(), ActionAssembler::undefined(),
            ActionAssembler::reg(2), true, false, 2.25, -5, ActionAssembler::pool8(1), ActionAssembler::pool16(0),
            ActionAssembler::Item(12, {}), "last"});
    run(a);
    EXPECT_EQ(stack(), (std::vector<std::string>{"text", "1.5", "null", "undefined", "7", "true", "false", "2.25",
                                                  "-5", "pool one", "pool zero", "last"}));
    EXPECT_STREQ(m_env->bottom(2)._typeof(), "null");
    EXPECT_STREQ(m_env->bottom(9)._typeof(), "string");
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(ScriptRun, ConstantPoolLookupsAndSecondPools)
{
    astest::scriptLog().clear();
    ActionAssembler a;
    a.constantPool({"a", "b"}).push({ActionAssembler::pool8(200)});
    swf::action_buffer& first = run(a);
    EXPECT_EQ(stack(), (std::vector<std::string>{"0"}));
    EXPECT_EQ(astest::countScriptLog("error: dict_lookup(200) is out of bounds!"), 1);
    EXPECT_EQ(first.get_decl_dict_processed_at(), 0);

    // A second pool at another offset: logged each time it runs, the first
    // stays; the first pool running again changes nothing.
    m_env->set_stack_size(0);
    astest::scriptLog().clear();
    ActionAssembler twice;
    twice.constantPool({"first"}).constantPool({"second"}).push({ActionAssembler::pool8(0)});
    std::unique_ptr<swf::action_buffer> buffer = astest::readActions(twice.bytes());
    buffer->execute(m_env.get());
    buffer->execute(m_env.get());
    EXPECT_EQ(stack(), (std::vector<std::string>{"first", "first"}));
    EXPECT_EQ(astest::countScriptLog("decl_dict was already processed at 0"), 2);
    EXPECT_EQ(errorCount(), 2);

    // A pool promising three strings while holding two.
    m_env->set_stack_size(0);
    astest::scriptLog().clear();
    ActionAssembler shortPool;
    shortPool.constantPool({"x", "y"}, 3).push({ActionAssembler::pool8(1), ActionAssembler::pool8(2)});
    swf::action_buffer& shortBuffer = run(shortPool);
    EXPECT_EQ(stack(), (std::vector<std::string>{"y", "<invalid>"}));
    EXPECT_EQ(astest::countScriptLog("error: action buffer dict length exceeded"), 1);
    ASSERT_EQ(shortBuffer.get_dictionary().size(), 3);

    // A pool record too short for its count holds nothing.
    m_env->set_stack_size(0);
    run(ActionAssembler().record(act::ConstantPool, {1}).push({ActionAssembler::pool8(0)}));
    EXPECT_EQ(stack(), (std::vector<std::string>{"0"}));
}

TEST_F(ScriptRun, GlobalRegistersOutsideFunctions)
{
    astest::scriptLog().clear();
    ActionAssembler a;
    a.push({"kept"}).storeRegister(3).push({ActionAssembler::reg(3), ActionAssembler::reg(4)});
    a.push({"lost"}).storeRegister(4);
    run(a);
    EXPECT_EQ(stack(), (std::vector<std::string>{"kept", "kept", "undefined", "lost"}));
    EXPECT_EQ(astest::countScriptLog("push register[4] -- register out of bounds!"), 1);
    EXPECT_EQ(astest::countScriptLog("store_register[4] -- register out of bounds!"), 1);
    EXPECT_STREQ(m_env->global_register(3)->to_string(), "kept");
}

// A record, an item or a definition that runs past where it may ends the
// run with a log line; what ran before it stays done.
TEST_F(ScriptRun, RecordsThatRunPastTheirBoundsEndTheRun)
{
    const struct
    {
        const char* label;
        ActionAssembler tail;
        const char* logged;
    } rows[] = {
        {"a record longer than the buffer", ActionAssembler().recordDeclaring(act::Push, 500, {0, 'x', 0}),
         "this section only runs to"},
        {"a text without its end", ActionAssembler().push({ActionAssembler::unterminated("abc")}), "runs past its record"},
        {"a double cut short", ActionAssembler().record(act::Push, {6, 1, 2, 3}), "runs past its record"},
        {"a pool index cut short", ActionAssembler().record(act::Push, {9, 1}), "runs past its record"},
        {"a jump beyond the end", ActionAssembler().jumpBy(300), "branch to offset"},
        {"a jump without its offset", ActionAssembler().record(act::Jump, {1}), "has no offset"},
        {"a register number missing", ActionAssembler().record(act::StoreRegister, {}), "no register number"},
        {"a with without its size", ActionAssembler().record(act::With, {}), "no block size"},
        {"a definition cut in its name", ActionAssembler().record(act::DefineFunction, {'f'}),
         "function definition at"},
        {"a definition without its body size", ActionAssembler().record(act::DefineFunction2, {'f', 0, 0, 0, 1, 0, 0}),
         "function definition at"},
        {"a function body beyond the end",
         ActionAssembler().record(act::DefineFunction, {'g', 0, 0, 0, 0xFF, 0x7F}), "branch to offset"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        m_env->set_stack_size(0);
        astest::scriptLog().clear();
        ActionAssembler a;
        a.push({"before"}).op(act::Trace).raw(row.tail.bytes()).push({"after"}).op(act::Trace);
        run(a);
        EXPECT_EQ(traces(), (std::vector<std::string>{"before"}));
        EXPECT_EQ(astest::countScriptLog(row.logged), 1);
    }
}

TEST_F(ScriptRun, AnEndlessLoopStopsAtTheActionLimit)
{
    swf::script_limits limits;
    limits.max_actions = 1000;
    swf::set_script_limits(limits);
    astest::scriptLog().clear();
    ActionAssembler a;
    a.push({"x", 0}).op(act::SetVariable).label("again").push({"x", "x"}).op(act::GetVariable).op(act::Increment);
    a.op(act::SetVariable).jump("again");
    run(a);
    EXPECT_EQ(astest::countScriptLog("error: script ran 1000 actions without ending -- stopped"), 1);
    // 3 actions before the loop (a push of two items counts twice), 6 a turn.
    EXPECT_EQ(member(m_clip.get_ptr(), "x").to_number(), 166);

    // The next run starts with the whole allowance again.
    run(ActionAssembler().push({"fresh"}).op(act::Trace));
    EXPECT_EQ(traces(), (std::vector<std::string>{"fresh"}));
}

// Actions that handle many values at once count as that many: pushes of
// many items, calls with many arguments, long texts joined (which are also
// cut at their limit).
TEST_F(ScriptRun, BulkWorkCountsAgainstTheActionLimit)
{
    swf::script_limits limits;
    limits.max_actions = 100;
    limits.max_text_length = 4096;
    swf::set_script_limits(limits);
    const std::vector<ActionAssembler::Item> many(60, ActionAssembler::Item(1));
    ActionAssembler pushes;
    for (int i = 0; i < 2; ++i)
    {
        std::vector<std::uint8_t> body;
        for (const ActionAssembler::Item& item : many)
            body.insert(body.end(), item.bytes.begin(), item.bytes.end());
        pushes.record(act::Push, body);
    }
    pushes.push({"after"}).op(act::Trace);
    astest::scriptLog().clear();
    run(pushes);
    // The second push spends what is left and more: the run ends after it.
    EXPECT_EQ(m_env->get_stack_size(), 120);
    EXPECT_TRUE(traces().empty());
    EXPECT_EQ(astest::countScriptLog("without ending -- stopped"), 1);

    // A text doubled again and again stops at the limit, and each join of
    // a long text counts by the bytes it copies.
    limits.max_actions = 2000;
    swf::set_script_limits(limits);
    m_env->set_stack_size(0);
    astest::scriptLog().clear();
    ActionAssembler doubling;
    doubling.push({"abcdefgh"}).label("again").op(act::PushDuplicate).op(act::StringAdd).jump("again");
    run(doubling);
    // The allowance may run out between the duplicate and the join.
    ASSERT_GE(m_env->get_stack_size(), 1);
    EXPECT_EQ(m_env->bottom(0).to_ev_string().length(), 4096);
    EXPECT_GE(astest::countScriptLog("is cut to 4096"), 1);
    EXPECT_EQ(astest::countScriptLog("without ending -- stopped"), 1);
}

// A loop that only pushes (Push "x"; Jump back: 12 bytes) would fill
// memory long before the action allowance ran out: the stack's depth is
// bounded, and passing the bound ends every open run, logged once, with
// what the run pushed dropped.
TEST_F(ScriptRun, AStackThatGrowsPastItsBoundEndsTheRuns)
{
    ActionAssembler pusher;
    pusher.label("again").push({"x"}).jump("again");
    for (int depth : {1000, swf::script_limits().max_stack_depth})
    {
        SCOPED_TRACE(depth);
        swf::script_limits limits;
        limits.max_stack_depth = depth;
        swf::set_script_limits(limits);
        astest::scriptLog().clear();
        m_env->set_stack_size(0);
        m_env->push(as_value("kept"));
        run(pusher);
        EXPECT_EQ(astest::countScriptLog("stack grew past"), 1);
        EXPECT_EQ(astest::countScriptLog("without ending"), 0);
        EXPECT_EQ(stack(), (std::vector<std::string>{"kept"}));
    }

    // Inside a call the calling runs end too; the next run starts afresh.
    swf::set_script_limits(swf::script_limits());
    astest::scriptLog().clear();
    m_env->set_stack_size(0);
    ActionAssembler a;
    a.defineFunction("f", {}, pusher).push({0, "f"}).op(act::CallFunction).push({"after"}).op(act::Trace);
    run(a);
    EXPECT_EQ(astest::countScriptLog("stack grew past"), 1);
    EXPECT_TRUE(traces().empty());
    run(ActionAssembler().push({"fresh"}).op(act::Trace));
    EXPECT_EQ(traces(), (std::vector<std::string>{"fresh"}));
}

// The largest block the player allocates while a script runs.
unsigned int s_largestBlock = 0;
void noteBlock(unsigned int size)
{
    if (size > s_largestBlock)
        s_largestBlock = size;
}

// Enumerate pushes every enumerable name of an object in one action: the
// names must stay within the stack's bound while they are pushed (an object
// a script built can hold millions), so an object with more names than the
// stack has room for ends the runs as a pushing loop does, having pushed
// none beyond the bound. One name fewer fits whole.
TEST_F(ScriptRun, EnumeratingPastTheStacksBoundEndsTheRuns)
{
    const int depth = 1000;
    swf::script_limits limits;
    limits.max_stack_depth = depth;
    const struct
    {
        int members;
        bool fits;
    } rows[] = {{depth - 2, true}, {depth - 1, false}, {100000, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.members);
        swf::set_script_limits(swf::script_limits());
        swf::smart_ptr<swf::as_object> o = new swf::as_object(m_player.get_ptr());
        for (int i = 0; i < row.members; ++i)
            o->set_member(swf::ev_stringi(("m" + std::to_string(i)).c_str()), as_value(i));
        m_player->get_global()->set_member("o", as_value(o.get_ptr()));
        swf::set_script_limits(limits);
        astest::scriptLog().clear();
        m_env->set_stack_size(0);
        m_env->push(as_value("kept"));
        for (const std::uint8_t code : {std::uint8_t(act::Enumerate), std::uint8_t(act::Enumerate2)})
        {
            SCOPED_TRACE(static_cast<int>(code));
            ActionAssembler a;
            if (code == act::Enumerate)
                a.push({"o"});
            else
                a.push({"o"}).op(act::GetVariable);
            a.op(code);
            m_env->set_stack_size(1);
            s_largestBlock = 0;
            SetSwfAllocObserver(noteBlock);
            run(a);
            SetSwfAllocObserver(nullptr);
            if (row.fits)
            {
                // The marker and every name, up to the bound exactly.
                EXPECT_EQ(m_env->get_stack_size(), depth);
                continue;
            }
            EXPECT_EQ(stack(), (std::vector<std::string>{"kept"}));
            // The stack never held more than its bound (it grows by half).
            EXPECT_LE(s_largestBlock, 2 * depth * sizeof(as_value));
        }
        EXPECT_EQ(astest::countScriptLog("stack grew past"), row.fits ? 0 : 2);
        m_player->get_global()->set_member("o", as_value());
    }
}

// Text work counts by the bytes copied and walked: a loop over a 64 KB
// text pays for each turn's copies, comparisons, counts and conversions as
// for many actions, where each used to count as one (a script of a few
// hundred bytes ran six times as long as a plain loop at the limit).
TEST_F(ScriptRun, TextWorkCountsByTheBytesCopiedAndWalked)
{
    const struct
    {
        const char* label;
        ActionAssembler body; // takes the text from the stack's top, leaves nothing
    } rows[] = {
        {"copy from a variable", ActionAssembler().op(act::Pop)},
        {"duplicate", ActionAssembler().op(act::PushDuplicate).op(act::Pop).op(act::Pop)},
        {"length", ActionAssembler().op(act::StringLength).op(act::Pop)},
        {"comparison", ActionAssembler().push({"s"}).op(act::GetVariable).op(act::StringEquals).op(act::Pop)},
        {"equality", ActionAssembler().push({"s"}).op(act::GetVariable).op(act::Equals2).op(act::Pop)},
        {"order", ActionAssembler().push({"s"}).op(act::GetVariable).op(act::Less2).op(act::Pop)},
        {"number", ActionAssembler().op(act::ToNumber).op(act::Pop)},
        {"trace", ActionAssembler().op(act::Trace)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        swf::script_limits limits;
        limits.max_actions = 100000;
        swf::set_script_limits(limits);
        astest::scriptLog().clear();
        m_env->set_stack_size(0);
        ActionAssembler a;
        // s: "1" doubled 16 times (65,536 digits); n counts the turns.
        a.push({"n", 0}).op(act::SetVariable).push({"s", "1"});
        for (int i = 0; i < 16; ++i)
            a.op(act::PushDuplicate).op(act::StringAdd);
        a.op(act::SetVariable);
        a.label("again").push({"s"}).op(act::GetVariable).raw(row.body.bytes());
        a.push({"n", "n"}).op(act::GetVariable).op(act::Increment).op(act::SetVariable).jump("again");
        run(a);
        EXPECT_EQ(astest::countScriptLog("without ending -- stopped"), 1);
        EXPECT_EQ(member(m_clip.get_ptr(), "s").to_ev_string().length(), 65536);
        // Each turn handles at least 64 KB: 2,048 actions' worth.
        const double turns = member(m_clip.get_ptr(), "n").to_number();
        EXPECT_GE(turns, 1);
        EXPECT_LE(turns, 100000 / 2048);
    }
}

TEST_F(ScriptRun, EndlessRecursionStopsAtTheCallLimit)
{
    for (int limit : {20, 256})
    {
        SCOPED_TRACE(limit);
        swf::script_limits limits;
        limits.max_call_depth = limit;
        swf::set_script_limits(limits);
        astest::scriptLog().clear();
        ActionAssembler body;
        body.push({"in f"}).op(act::Trace).push({0, "f"}).op(act::CallFunction).op(act::Pop);
        ActionAssembler a;
        a.defineFunction("f", {}, body).push({0, "f"}).op(act::CallFunction);
        run(a);
        // The outermost run and limit - 1 calls inside it.
        EXPECT_EQ(static_cast<int>(traces().size()), limit - 1);
        EXPECT_EQ(astest::countScriptLog("deep -- the next one is not run"), 1);
        EXPECT_EQ(stack(), (std::vector<std::string>{"undefined"}));
        m_env->set_stack_size(0);
    }
}

// A target changed during a run lasts until the run ends, in a frame
// script and in a function body alike.
TEST_F(ScriptRun, ATargetSetInARunLastsToItsEndAtMost)
{
    swf::smart_ptr<swf::character> other = new swf::character(m_player.get_ptr(), nullptr, 2);
    other->set_member("where", as_value("other"));
    m_clip->set_member("where", as_value("clip"));
    m_player->get_global()->set_member("retarget", as_value(newFunction([&](const swf::fn_call& fn) {
                                                        fn.env->set_target(other.get_ptr());
                                                    }).get_ptr()));
    ActionAssembler body;
    body.push({0, "retarget"}).op(act::CallFunction).op(act::Pop).push({"where"}).op(act::GetVariable);
    body.op(act::Return);
    ActionAssembler a;
    a.defineFunction("f", {}, body);
    a.push({0, "f"}).op(act::CallFunction).op(act::Trace);
    a.push({"where"}).op(act::GetVariable).op(act::Trace);
    a.push({0, "retarget"}).op(act::CallFunction).op(act::Pop);
    a.push({"where"}).op(act::GetVariable).op(act::Trace).end();
    run(a);
    EXPECT_EQ(traces(), (std::vector<std::string>{"other", "clip", "other"}));
    EXPECT_EQ(m_env->get_target(), m_clip.get_ptr());
}

// Movie-control actions, Call, GetProperty and SetProperty still take
// their operands from the stack, so the code after them finds it as
// written.
TEST_F(ScriptRun, ClipActionsKeepTheStackInStep)
{
    ActionAssembler a;
    a.push({"bottom"});
    a.gotoFrame(3).op(act::NextFrame).op(act::PrevFrame).op(act::Play).op(act::Stop).op(act::StopSounds);
    a.gotoLabel("label").setTarget("child").getUrl("u", "t").op(act::EndDrag);
    a.push({2}).gotoFrame2(1).push({"t"}).op(act::SetTarget2).push({"t"}).op(act::RemoveSprite);
    a.push({1}).op(act::Call).push({"u", "t"}).getUrl2(0).push({"s", "n", 1}).op(act::CloneSprite);
    a.push({"t", 0, 5}).op(act::SetProperty).push({"t", 0}).op(act::GetProperty).op(act::Pop);
    // Constrain, lock-centre, target; bounded drags have four bounds below.
    a.push({false, 0, "t"}).op(act::StartDrag);
    a.push({1, 2, 3, 4, true, 0, "t"}).op(act::StartDrag);
    a.push({1}).waitForFrame2(0);
    run(a);
    EXPECT_EQ(stack(), (std::vector<std::string>{"bottom"}));
    // The only complaints: the names that find no clip.
    for (const std::string& line : astest::scriptLog())
    {
        if (line.compare(0, 2, "E:") == 0)
        {
            EXPECT_TRUE(line.find("can't find target") != std::string::npos ||
                        line.find("start_drag of invalid target 't'") != std::string::npos)
                << line;
        }
    }
}

} // namespace

// The interpreter's hot loop: two script functions of 1M iterations each,
// run through the interpreter, beside the same loops written in C++ over
// as_values in the same run:
//   - arithmetic in DefineFunction2 registers (sum += i * 2 while i < 1M),
//     11 actions a turn;
//   - GetMember and SetMember on an object (o.x = o.x + 1), 10 actions a
//     turn.
// Reports actions per second and prints each interpreted loop's time over
// its C++ twin's. A loop of 1M turns carries out more actions than a
// script may by default, so the benchmark lifts the action limit.
#include "as/as_environment.h"
#include "as/as_function.h"
#include "as/as_object.h"
#include "as/as_value.h"
#include "display/character.h"
#include "display/player.h"

#include "support/ActionAssembler.h"
#include "support/BenchTimes.h"
#include "support/ScriptBenchFixture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using testsupport::ActionAssembler;
namespace act = testsupport::act;

// Shared by the bytecode and the C++ loops, so both sides of a ratio do the same number of turns.
const int kTurns = 1000000;
// Counted from the loop label: push, Multiply, Add2, store and Pop, then push, Increment and
// store, then push, Less2 and the branch. A push of three values is one action.
const int kArithmeticActionsPerTurn = 11;
// Push, GetMember, Increment and SetMember, then push, Increment and store, then push, Less2 and
// the branch.
const int kMemberActionsPerTurn = 10;

// The script fixture with the two functions defined, and the object the
// member loop updates.
struct script_fixture : testsupport::ScriptBenchFixture
{
    script_fixture()
    {
        // The DefineFunction2 flags that suppress this, arguments and super, so nothing is
        // preloaded into registers 1 and 2, which the bodies use for themselves.
        const std::uint16_t noLocals = 0x002 | 0x008 | 0x020;
        ActionAssembler arithmetic;
        // Register 1 holds the sum and register 2 the counter. Storing leaves the value on the
        // stack, hence the Pop after each store.
        arithmetic.push({0}).storeRegister(1).op(act::Pop).push({0}).storeRegister(2).op(act::Pop);
        arithmetic.label("loop");
        // Multiply takes the counter and the 2 and leaves the product above the sum for Add2: at i
        // = 3 the sum is 6, and 6 + 3 * 2 gives 12.
        arithmetic.push({ActionAssembler::reg(1), ActionAssembler::reg(2), 2}).op(act::Multiply).op(act::Add2);
        arithmetic.storeRegister(1).op(act::Pop);
        // No Pop here: the raised counter stays on the stack as the left operand of Less2, and the
        // branch starts the next turn with nothing left over.
        arithmetic.push({ActionAssembler::reg(2)}).op(act::Increment).storeRegister(2);
        arithmetic.push({kTurns}).op(act::Less2).branchIfTrue("loop");
        arithmetic.push({ActionAssembler::reg(1)}).op(act::Return);

        ActionAssembler members;
        members.push({0}).storeRegister(2).op(act::Pop);
        members.label("loop");
        // The object and name go on twice. GetMember uses up the upper pair, and SetMember then
        // finds object, name and raised value in the order it takes them.
        members.push({ActionAssembler::reg(1), "x", ActionAssembler::reg(1), "x"}).op(act::GetMember);
        members.op(act::Increment).op(act::SetMember);
        members.push({ActionAssembler::reg(2)}).op(act::Increment).storeRegister(2);
        members.push({kTurns}).op(act::Less2).branchIfTrue("loop");
        members.push({ActionAssembler::reg(1), "x"}).op(act::GetMember).op(act::Return);

        ActionAssembler definitions;
        definitions.defineFunction2("arithmetic", 2, noLocals, {}, arithmetic);
        definitions.defineFunction2("members", 2, noLocals, {{1, "o"}}, members);
        definitions.end();

        define(definitions);

        object = new swf::as_object(p.get_ptr());
        // The member x starts at 0; the other seven give the lookups a table of eight names to
        // search.
        for (const char* name : {"x", "y", "width", "height", "name", "visible", "alpha", "rotation"})
            object->set_member(name, swf::as_value(0));
    }

    ~script_fixture() { object = nullptr; }

    swf::as_value function(const char* name) { return member(name); }

    swf::smart_ptr<swf::as_object> object;
};

void BM_InterpretedRegisterArithmetic(benchmark::State& state)
{
    script_fixture s;
    const swf::as_value f = s.function("arithmetic");
    double sum = 0;
    // Each call returns the sum of i * 2 for i from 0 to 999,999, which is 999,999,000,000 and
    // exact in a double.
    for (auto _ : state)
        sum += swf::call_method(f, s.env.get(), swf::as_value(), 0, 0).to_number();
    benchmark::DoNotOptimize(sum);
    state.counters["actions/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kTurns * kArithmeticActionsPerTurn, benchmark::Counter::kIsRate);
}

void BM_NativeRegisterArithmetic(benchmark::State& state)
{
    double sum = 0;
    for (auto _ : state)
    {
        swf::as_value r1(0), r2(0);
        for (;;)
        {
            swf::as_value product(r2.to_number() * 2.0);
            // Stands in for Add2's choice between joining strings and adding numbers. Both values
            // are numbers throughout, so the test is paid for but the addition is what runs.
            if (r1.is_string() || product.is_string())
                r1.set_string("");
            else
                r1.set_double(r1.to_number() + product.to_number());
            r2.set_double(r2.to_number() + 1);
            // Makes the compiler produce the counter at each turn instead of folding the loop
            // away.
            benchmark::DoNotOptimize(r2);
            if (!(r2.to_number() < kTurns))
                break;
        }
        sum += r1.to_number();
    }
    benchmark::DoNotOptimize(sum);
}

void BM_InterpretedMemberUpdates(benchmark::State& state)
{
    script_fixture s;
    const swf::as_value f = s.function("members");
    double sum = 0;
    for (auto _ : state)
    {
        // The object is the call's single argument, found at the stack's top index, and reaches
        // the function in register 1. Since x is not reset between iterations, the calls return
        // 1,000,000, then 2,000,000 and so on.
        s.env->push(swf::as_value(s.object.get_ptr()));
        sum += swf::call_method(f, s.env.get(), swf::as_value(), 1, s.env->get_top_index()).to_number();
        // Drops the argument, so the stack does not grow from one iteration to the next.
        s.env->set_stack_size(0);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["actions/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kTurns * kMemberActionsPerTurn, benchmark::Counter::kIsRate);
}

void BM_NativeMemberUpdates(benchmark::State& state)
{
    // Only the fixture's object is used here; its script functions are defined but not called.
    script_fixture s;
    swf::as_object* o = s.object.get_ptr();
    // Built once outside the loop, so the timing leaves out making the name.
    const swf::ev_stringi x("x");
    double sum = 0;
    for (auto _ : state)
    {
        swf::as_value counter(0);
        for (;;)
        {
            swf::as_value v;
            o->get_member(x, &v);
            o->set_member(x, swf::as_value(v.to_number() + 1));
            counter.set_double(counter.to_number() + 1);
            if (!(counter.to_number() < kTurns))
                break;
        }
        swf::as_value v;
        o->get_member(x, &v);
        sum += v.to_number();
    }
    benchmark::DoNotOptimize(sum);
}

BENCHMARK(BM_InterpretedRegisterArithmetic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeRegisterArithmetic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpretedMemberUpdates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeMemberUpdates)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return testsupport::runWithRatios(
        argc, argv,
        {{"BM_InterpretedRegisterArithmetic", "BM_NativeRegisterArithmetic",
          "register arithmetic: interpreted / C++ over as_values"},
         {"BM_InterpretedMemberUpdates", "BM_NativeMemberUpdates", "member updates: interpreted / C++ over as_values"}});
}

// What the script limits let one short script cost, and what the player's
// end and its collector cost on the object graphs scripts build.
//
// Limits: each script below (at most a few hundred bytes) runs under the
// default limits until they stop it, beside a plain loop (x = x + 1) that
// runs until the action allowance is spent. Text work is charged by the
// bytes copied and walked, so no text script may take much longer than
// the plain loop; a loop that only pushes stops at the stack's bound. Each
// script prints its time over the plain loop's.
//   - copies: a 1 MB text read from a variable and dropped, again and again;
//   - duplicate: the same text duplicated on the stack and dropped;
//   - length, compare, number, upper: StringLength, StringEquals,
//     ToNumber and toUpperCase of the 1 MB text;
//   - join: the text joined to itself (cut at the text limit);
//   - char codes: String.fromCharCode of 60,000 codes pushed by a loop;
//   - concat: "".concat of 60,000 texts of 16 bytes pushed by a loop;
//   - pushes: Push "x"; Jump back (12 bytes).
//
// Texts: the player's string against the standard one on the same work,
// 1 MB built by appends of one byte, 1 MB by appends of 16 bytes, and the
// URL encoding of 350 KB (every fourth byte escaped) against the same
// encoding written into a standard string.
//
// Collector: 100,000 objects linked as scripts link them (each holding the
// next, or each the one before, or a ring), reached from the global object;
// the time of the player's end (all freed), and of a collection that finds
// them unreached.
#include "as/action_buffer.h"
#include "as/as_environment.h"
#include "as/as_loadvars.h"
#include "as/as_object.h"
#include "as/as_value.h"
#include "base/ev_file.h"
#include "display/character.h"
#include "display/player.h"
#include "movie/stream.h"

#include "support/ActionAssembler.h"
#include "support/BenchTimes.h"
#include "support/ScriptBenchFixture.h"
#include "support/SwfWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using testsupport::ActionAssembler;
namespace act = testsupport::act;

// Pushes "1" doubled 20 times (1 MB of digits) and stores it in s.
ActionAssembler withMegabyteText()
{
    ActionAssembler a;
    a.push({"s", "1"});
    for (int i = 0; i < 20; ++i)
        a.op(act::PushDuplicate).op(act::StringAdd);
    a.op(act::SetVariable);
    return a;
}

// The prelude, then the body run in an endless loop.
ActionAssembler endless(ActionAssembler prelude, const ActionAssembler& body)
{
    prelude.label("again");
    prelude.raw(body.bytes());
    prelude.jump("again");
    return prelude;
}

ActionAssembler script(const char* name)
{
    const std::string which(name);
    ActionAssembler body;
    if (which == "plain")
        return endless(ActionAssembler(),
                       body.push({"x", "x"}).op(act::GetVariable).op(act::Increment).op(act::SetVariable));
    if (which == "pushes")
        return endless(ActionAssembler(), body.push({"x"}));
    if (which == "charcodes")
    {
        body.push({"i", 0}).op(act::SetVariable);
        body.label("fill").push({65, "i", "i"}).op(act::GetVariable).op(act::Increment).op(act::SetVariable);
        body.push({"i"}).op(act::GetVariable).push({60000}).op(act::Less2).branchIfTrue("fill");
        body.push({60000, "String"}).op(act::GetVariable).push({"fromCharCode"}).op(act::CallMethod).op(act::Pop);
        return endless(ActionAssembler(), body);
    }
    if (which == "concat")
    {
        body.push({"i", 0}).op(act::SetVariable);
        body.label("fill").push({"sixteen bytes..."});
        body.push({"i", "i"}).op(act::GetVariable).op(act::Increment).op(act::SetVariable);
        body.push({"i"}).op(act::GetVariable).push({60000}).op(act::Less2).branchIfTrue("fill");
        body.push({60000, ""}).push({"concat"}).op(act::CallMethod).op(act::Pop);
        return endless(ActionAssembler(), body);
    }
    if (which == "copies")
        body.push({"s"}).op(act::GetVariable).op(act::Pop);
    else if (which == "duplicate")
    {
        ActionAssembler prelude = withMegabyteText();
        prelude.push({"s"}).op(act::GetVariable);
        return endless(prelude, body.op(act::PushDuplicate).op(act::Pop));
    }
    else if (which == "length")
        body.push({"s"}).op(act::GetVariable).op(act::StringLength).op(act::Pop);
    else if (which == "compare")
        body.push({"s"}).op(act::GetVariable).push({"s"}).op(act::GetVariable).op(act::StringEquals).op(act::Pop);
    else if (which == "number")
        body.push({"s"}).op(act::GetVariable).op(act::ToNumber).op(act::Pop);
    else if (which == "upper")
        body.push({0, "s"}).op(act::GetVariable).push({"toUpperCase"}).op(act::CallMethod).op(act::Pop);
    else if (which == "join")
        body.push({"s"}).op(act::GetVariable).push({"s"}).op(act::GetVariable).op(act::StringAdd).op(act::Pop);
    return endless(withMegabyteText(), body);
}

// One run of the script under the default limits, in a fresh buffer.
void runUnderDefaultLimits(testsupport::ScriptBenchFixture& f, const ActionAssembler& a)
{
    swf::set_script_limits(swf::script_limits());
    std::vector<std::uint8_t> record = testsupport::SwfWriter().doAction(a.bytes()).bytes();
    swf::ev_file file(swf::ev_file::memory_buffer, static_cast<int>(record.size()), record.data());
    swf::stream in(&file);
    in.open_tag();
    swf::action_buffer buffer;
    buffer.read(&in);
    buffer.execute(f.env.get());
    f.env->set_stack_size(0);
}

void BM_ScriptUntilStopped(benchmark::State& state, const char* name)
{
    testsupport::ScriptBenchFixture f;
    const ActionAssembler a = script(name);
    state.counters["bytes"] = static_cast<double>(a.bytes().size());
    for (auto _ : state)
        runUnderDefaultLimits(f, a);
}

BENCHMARK_CAPTURE(BM_ScriptUntilStopped, plain, "plain")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ScriptUntilStopped, pushes, "pushes")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ScriptUntilStopped, copies, "copies")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ScriptUntilStopped, duplicate, "duplicate")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ScriptUntilStopped, length, "length")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ScriptUntilStopped, compare, "compare")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ScriptUntilStopped, number, "number")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ScriptUntilStopped, upper, "upper")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ScriptUntilStopped, join, "join")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ScriptUntilStopped, charcodes, "charcodes")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ScriptUntilStopped, concat, "concat")->Unit(benchmark::kMillisecond)->Iterations(3);

// Texts built by appends, the player's string and the standard one.
template <class Text>
void BM_Appends(benchmark::State& state)
{
    const int total = 1 << 20;
    const int piece = static_cast<int>(state.range(0));
    const std::string bytes(static_cast<std::size_t>(piece), 'x');
    for (auto _ : state)
    {
        Text text;
        for (int n = 0; n < total; n += piece)
            text += bytes.c_str();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * total);
}

BENCHMARK_TEMPLATE(BM_Appends, swf::ev_string)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Appends, std::string)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

// 350 KB of a form's values: letters with a space or a special character
// every fourth byte.
std::string formText()
{
    std::string text;
    const char specials[] = " &=%/";
    for (int i = 0; text.size() < 350u * 1024u; ++i)
        text += i % 4 == 3 ? specials[i / 4 % 5] : static_cast<char>('a' + i % 26);
    return text;
}

void BM_UrlEncode(benchmark::State& state)
{
    const std::string text = formText();
    for (auto _ : state)
    {
        swf::ev_string s(text.c_str());
        swf::url_encode(&s);
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}

// The same encoding into a standard string, appended byte by byte (the
// copy in, as above, too), with the escaped bytes looked up in a table.
void BM_UrlEncodeStd(benchmark::State& state)
{
    static const char digits[] = "0123456789abcdef";
    const std::string text = formText();
    bool escaped[256];
    for (int c = 0; c < 256; ++c)
        escaped[c] = c >= 0x80 || swf::is_special_character(c);
    for (auto _ : state)
    {
        std::string in(text.c_str());
        std::string out;
        for (const char ch : in)
        {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (escaped[c])
            {
                out += '%';
                out += digits[c >> 4];
                out += digits[c & 15];
            }
            else
                out += static_cast<char>(c);
        }
        in = out;
        benchmark::DoNotOptimize(in);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}

BENCHMARK(BM_UrlEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UrlEncodeStd)->Unit(benchmark::kMillisecond);

// Objects linked as scripts link them, reached from the global object.
enum class shape
{
    forward,  // each node holds the one made after it
    backward, // each node holds the one made before it
    ring      // forward, the last holding the first
};

void link(swf::player* p, int count, shape how)
{
    swf::as_object* first = new swf::as_object(p);
    swf::as_object* last = first;
    for (int i = 1; i < count; ++i)
    {
        swf::as_object* node = new swf::as_object(p);
        if (how == shape::backward)
            node->set_member("next", swf::as_value(last));
        else
            last->set_member("next", swf::as_value(node));
        last = node;
    }
    if (how == shape::ring)
        last->set_member("next", swf::as_value(first));
    p->get_global()->set_member("list", swf::as_value(how == shape::backward ? last : first));
}

void BM_PlayerEnd(benchmark::State& state, shape how)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        swf::smart_ptr<swf::player> p = new swf::player(nullptr);
        link(p.get_ptr(), static_cast<int>(state.range(0)), how);
        state.ResumeTiming();
        p = nullptr;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CollectionOfUnreached(benchmark::State& state, shape how)
{
    swf::smart_ptr<swf::player> p = new swf::player(nullptr);
    for (auto _ : state)
    {
        state.PauseTiming();
        link(p.get_ptr(), static_cast<int>(state.range(0)), how);
        p->get_global()->set_member("list", swf::as_value());
        state.ResumeTiming();
        p->set_as_garbage();
        p->clear_garbage();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Sizes of 2,000 and 10,000 show how the cost grows; the passes were
// quadratic in them.
void chainSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(2000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_PlayerEnd, forward, shape::forward)->Apply(chainSizes);
BENCHMARK_CAPTURE(BM_PlayerEnd, backward, shape::backward)->Apply(chainSizes);
BENCHMARK_CAPTURE(BM_PlayerEnd, ring, shape::ring)->Apply(chainSizes);
BENCHMARK_CAPTURE(BM_CollectionOfUnreached, forward, shape::forward)->Apply(chainSizes);
BENCHMARK_CAPTURE(BM_CollectionOfUnreached, ring, shape::ring)->Apply(chainSizes);

} // namespace

int main(int argc, char** argv)
{
    const char* plain = "BM_ScriptUntilStopped/plain/iterations:3";
    return testsupport::runWithRatios(
        argc, argv,
        {{"BM_ScriptUntilStopped/pushes/iterations:3", plain, "pushes until stopped / plain loop"},
         {"BM_ScriptUntilStopped/copies/iterations:3", plain, "copies until stopped / plain loop"},
         {"BM_ScriptUntilStopped/duplicate/iterations:3", plain, "duplicate until stopped / plain loop"},
         {"BM_ScriptUntilStopped/length/iterations:3", plain, "length until stopped / plain loop"},
         {"BM_ScriptUntilStopped/compare/iterations:3", plain, "compare until stopped / plain loop"},
         {"BM_ScriptUntilStopped/number/iterations:3", plain, "number until stopped / plain loop"},
         {"BM_ScriptUntilStopped/upper/iterations:3", plain, "upper until stopped / plain loop"},
         {"BM_ScriptUntilStopped/join/iterations:3", plain, "join until stopped / plain loop"},
         {"BM_ScriptUntilStopped/charcodes/iterations:3", plain, "char codes until stopped / plain loop"},
         {"BM_ScriptUntilStopped/concat/iterations:3", plain, "concat until stopped / plain loop"},
         {"BM_Appends<swf::ev_string>/1", "BM_Appends<std::string>/1", "1 MB of 1-byte appends / std::string"},
         {"BM_Appends<swf::ev_string>/16", "BM_Appends<std::string>/16", "1 MB of 16-byte appends / std::string"},
         {"BM_UrlEncode", "BM_UrlEncodeStd", "url_encode of 350 KB / std::string"}});
}

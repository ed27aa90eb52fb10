// String methods through the interpreter: 100,000 calls each of indexOf,
// substr and split on a 1 KB UTF-8 text, made by a script loop of
// CallMethod actions, beside the same operations on ev_string in C++ in the
// same run:
//   - indexOf("zq"): the needle at the text's end, so the whole text is
//     searched and its characters before the match counted;
//   - substr(500, 10): ten characters cut 500 characters in;
//   - split(","): 64 pieces into a new Array (a list of ev_strings in C++).
// The split loop runs 1,000 calls at a time with a collection of the
// player's object heap after each, as the movie root collects while it
// plays; the collection is part of what the interpreted split costs.
// Prints each interpreted loop's time over its C++ twin's.
#include "as/as_environment.h"
#include "as/as_function.h"
#include "as/as_value.h"
#include "base/container.h"
#include "base/ev_string.h"
#include "display/character.h"
#include "display/player.h"

#include "support/ActionAssembler.h"
#include "support/BenchTimes.h"
#include "support/ScriptBenchFixture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using testsupport::ActionAssembler;
namespace act = testsupport::act;

const int kCalls = 100000;
const int kSplitCallsPerRun = 1000;

// 1,024 bytes: 64 pieces of 16 bytes ("café naïve xy" and a comma), the
// last piece holding the needle "zq" just before its end.
std::string stringsBenchText()
{
    std::string piece = "caf\xC3\xA9 na\xC3\xAFve xy,";
    std::string text;
    for (int i = 0; i < 63; ++i)
        text += piece;
    text += "caf\xC3\xA9 na\xC3\xAFve zq.";
    return text;
}

// A script loop of turns calls of one method on the text in register 1,
// with the method's arguments pushed before the count.
ActionAssembler stringsBenchLoop(const std::vector<ActionAssembler::Item>& argsLastFirst, const char* method,
                                 int turns)
{
    ActionAssembler loop;
    loop.push({0}).storeRegister(2).op(act::Pop);
    loop.label("loop");
    for (const auto& arg : argsLastFirst)
        loop.push({arg});
    loop.push({static_cast<int>(argsLastFirst.size()), ActionAssembler::reg(1), method}).op(act::CallMethod);
    loop.op(act::Pop);
    loop.push({ActionAssembler::reg(2)}).op(act::Increment).storeRegister(2);
    loop.push({turns}).op(act::Less2).branchIfTrue("loop");
    loop.push({ActionAssembler::reg(2)}).op(act::Return);
    return loop;
}

// The script fixture with the three loops defined, and the text.
struct strings_fixture : testsupport::ScriptBenchFixture
{
    strings_fixture() : text(stringsBenchText())
    {
        const std::uint16_t noLocals = 0x002 | 0x008 | 0x020;
        ActionAssembler definitions;
        definitions.defineFunction2("indexOf", 2, noLocals, {{1, "s"}}, stringsBenchLoop({"zq"}, "indexOf", kCalls));
        definitions.defineFunction2("substr", 2, noLocals, {{1, "s"}},
                                    stringsBenchLoop({10, 500}, "substr", kCalls));
        definitions.defineFunction2("split", 2, noLocals, {{1, "s"}},
                                    stringsBenchLoop({","}, "split", kSplitCallsPerRun));
        definitions.end();
        define(definitions);
    }

    // The script function called with the text as its one argument.
    double call(const char* name)
    {
        env->push(swf::as_value(text.c_str()));
        const double turns =
            swf::call_method(member(name), env.get(), swf::as_value(), 1, env->get_top_index()).to_number();
        env->set_stack_size(0);
        return turns;
    }

    std::string text;
};

void BM_InterpretedIndexOf(benchmark::State& state)
{
    strings_fixture s;
    double turns = 0;
    for (auto _ : state)
        turns += s.call("indexOf");
    benchmark::DoNotOptimize(turns);
}

void BM_EvStringIndexOf(benchmark::State& state)
{
    const swf::ev_string text(stringsBenchText().c_str());
    const swf::ev_string needle("zq");
    long long sum = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            const char* found = std::strstr(text.c_str(), needle.c_str());
            sum += found ? swf::ev_string::utf8_char_count(text.c_str(), static_cast<int>(found - text.c_str())) : -1;
        }
    }
    benchmark::DoNotOptimize(sum);
    if (sum != static_cast<long long>(state.iterations()) * kCalls * 893)
        state.SkipWithError("indexOf found the needle elsewhere");
}

void BM_InterpretedSubstr(benchmark::State& state)
{
    strings_fixture s;
    double turns = 0;
    for (auto _ : state)
        turns += s.call("substr");
    benchmark::DoNotOptimize(turns);
}

void BM_EvStringSubstr(benchmark::State& state)
{
    const swf::ev_string text(stringsBenchText().c_str());
    long long bytes = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            const int n = text.utf8_length();
            const int end = 500 + 10 < n ? 500 + 10 : n;
            const swf::ev_string cut = text.utf8_substring(500, end);
            bytes += cut.length();
        }
    }
    benchmark::DoNotOptimize(bytes);
    if (bytes != static_cast<long long>(state.iterations()) * kCalls * text.utf8_substring(500, 510).length())
        state.SkipWithError("substr cut another range");
}

void BM_InterpretedSplit(benchmark::State& state)
{
    strings_fixture s;
    double turns = 0;
    for (auto _ : state)
    {
        for (int run = 0; run < kCalls / kSplitCallsPerRun; ++run)
        {
            turns += s.call("split");
            s.p->set_as_garbage();
            s.p->clear_garbage();
        }
    }
    benchmark::DoNotOptimize(turns);
}

void BM_EvStringSplit(benchmark::State& state)
{
    const swf::ev_string text(stringsBenchText().c_str());
    long long pieces = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            swf::array<swf::ev_string> parts;
            const char* begin = text.c_str();
            const char* end = begin + text.length();
            const char* cursor = begin;
            while (cursor < end)
            {
                if (*cursor == ',')
                {
                    swf::ev_string piece;
                    piece.resize(static_cast<int>(cursor - begin));
                    if (cursor > begin)
                        std::memcpy(&piece[0], begin, static_cast<size_t>(cursor - begin));
                    parts.push_back(piece);
                    begin = cursor + 1;
                }
                const char* before = cursor;
                if (swf::decode_next_unicode_character(&cursor) == 0)
                    cursor = before + 1;
            }
            if (begin < end)
                parts.push_back(swf::ev_string(begin));
            pieces += parts.size();
        }
    }
    benchmark::DoNotOptimize(pieces);
    if (pieces != static_cast<long long>(state.iterations()) * kCalls * 64)
        state.SkipWithError("split made another number of pieces");
}

BENCHMARK(BM_InterpretedIndexOf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvStringIndexOf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpretedSubstr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvStringSubstr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpretedSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvStringSplit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return testsupport::runWithRatios(
        argc, argv,
        {{"BM_InterpretedIndexOf", "BM_EvStringIndexOf", "indexOf: interpreted / ev_string in C++"},
         {"BM_InterpretedSubstr", "BM_EvStringSubstr", "substr: interpreted / ev_string in C++"},
         {"BM_InterpretedSplit", "BM_EvStringSplit", "split: interpreted / ev_string in C++"}});
}

// Filling a movie's character dictionary with 500 to 16,000 definitions (the
// ids a movie's DefineShape records give, 1 upwards) and looking each one up
// again, as the tag loop and the display tree do. The cost per character
// should not depend on how many the movie holds: the ratio of the largest
// to the smallest dictionary is printed after the table.
#include "movie/character_def.h"
#include "movie/movie_def_impl.h"
#include "support/BenchTimes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <string>
#include <vector>

namespace
{

const int kDictionarySizes[] = {500, 2000, 16000};

const std::vector<swf::smart_ptr<swf::character_def>>& definitions()
{
    static const std::vector<swf::smart_ptr<swf::character_def>> defs = [] {
        std::vector<swf::smart_ptr<swf::character_def>> d;
        for (int i = 0; i < 16000; ++i)
            d.push_back(new swf::character_def(nullptr));
        return d;
    }();
    return defs;
}

void BM_DictionaryInsert(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<swf::smart_ptr<swf::character_def>>& defs = definitions();
    for (auto _ : state)
    {
        swf::movie_def_impl* m = new swf::movie_def_impl(nullptr, swf::DO_NOT_LOAD_BITMAPS, swf::DO_NOT_LOAD_FONT_SHAPES);
        m->add_ref();
        for (int id = 1; id <= count; ++id)
            m->add_character(id, defs[id - 1].get_ptr());
        int found = 0;
        for (int id = 1; id <= count; ++id)
            found += m->get_character_def(id) != nullptr;
        if (found != count)
            state.SkipWithError("a definition went missing");
        m->drop_ref();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

BENCHMARK(BM_DictionaryInsert)->Arg(500)->Arg(2000)->Arg(16000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Every iteration builds a movie and frees it again. Left to its
    // defaults the C library hands a freed table of 64 KiB or more back to
    // the system and faults it in anew at the next iteration, and that cost,
    // which depends on where a table's size falls against the library's
    // thresholds, would swamp the dictionary's own.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    testsupport::TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Times are in microseconds per fill of the whole dictionary.
    const int smallest = kDictionarySizes[0];
    auto small = reporter.Times.find("BM_DictionaryInsert/" + std::to_string(smallest));
    if (small != reporter.Times.end())
        for (int n : kDictionarySizes)
        {
            auto it = reporter.Times.find("BM_DictionaryInsert/" + std::to_string(n));
            if (it == reporter.Times.end())
                continue;
            const double per = it->second / n;
            std::printf("dictionary of %d: %.1f ns per character, %.2f x the cost per character at %d\n", n,
                        per * 1000.0, per / (small->second / smallest), smallest);
        }
    benchmark::Shutdown();
    return 0;
}

// The polygon clipper on the masks' work: 10,000 random triangle pairs
// intersected as triangle strips (the heap reset before each pair, as the
// masks do), beside a convex clip of the same pairs in doubles, and the
// time per pair of each.
#include "render/pclip.h"

#include "support/BenchTimes.h"
#include "support/PlaneRegions.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

namespace
{

// Builds one fixed set of triangle pairs on first use and feeds it to two benchmarks, so both clip
// the same input. Each run goes through the whole set and sums the vertices of the results, which
// keeps the clipping from being optimised away. main() runs both through a reporter that keeps
// their times, then prints how many times slower the strip clipper was.
const int kPclipBenchPairs = 10000;

struct PclipBenchPair
{
    swf::pclip_vertex a[3];
    swf::pclip_vertex b[3];
};

// The generator's seed is a constant, so the coordinates are the same from run to run and times
// can be compared. The static local is filled by the first caller; later callers get the same
// vector.
const std::vector<PclipBenchPair>& pclipBenchPairs()
{
    static const std::vector<PclipBenchPair> pairs = [] {
        std::mt19937 rng(10000);
        std::uniform_real_distribution<float> anywhere(0, 100);
        std::vector<PclipBenchPair> p(kPclipBenchPairs);
        for (PclipBenchPair& pair : p)
            for (int k = 0; k < 3; ++k)
            {
                pair.a[k] = swf::pclip_vertex{anywhere(rng), anywhere(rng)};
                pair.b[k] = swf::pclip_vertex{anywhere(rng), anywhere(rng)};
            }
        return p;
    }();
    return pairs;
}

void BM_PclipTrianglePairsToStrips(benchmark::State& state)
{
    // A copy, because the vertex lists below take non-const pointers into the pairs while the
    // shared set is const.
    std::vector<PclipBenchPair> pairs = pclipBenchPairs();
    for (auto _ : state)
    {
        double vertices = 0;
        for (PclipBenchPair& pair : pairs)
        {
            swf::pclip_vertex_list la = {3, pair.a}, lb = {3, pair.b};
            // One contour per polygon, so a single zero flag serves both operands.
            int external = 0;
            swf::pclip_polygon a = {1, &external, &la}, b = {1, &external, &lb};
            swf::pclip_tristrip strips;
            // The reset comes before the strips are made, and their counts are read before the
            // next pair's reset.
            swf::pclip_reset();
            swf::pclip_tristrip_clip(swf::PCLIP_INT, &a, &b, &strips);
            for (int s = 0; s < strips.count; ++s)
                vertices += strips.strips[s].count;
        }
        benchmark::DoNotOptimize(vertices);
    }
    // kIsRate divides the pairs clipped by the measured time and kInvert turns that into time per
    // pair: 10 iterations in 0.2 s are 100,000 pairs, or 2e-6 s each.
    state.counters["us_per_pair"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPclipBenchPairs,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

void BM_ConvexClipTrianglePairs(benchmark::State& state)
{
    // Converted to contours before the timed loop, so only the clip itself is measured.
    std::vector<std::pair<testsupport::PlaneContour, testsupport::PlaneContour>> pairs;
    for (const PclipBenchPair& pair : pclipBenchPairs())
    {
        testsupport::PlaneContour a, b;
        for (int k = 0; k < 3; ++k)
        {
            a.push_back({pair.a[k].x, pair.a[k].y});
            b.push_back({pair.b[k].x, pair.b[k].y});
        }
        pairs.emplace_back(a, b);
    }
    for (auto _ : state)
    {
        double vertices = 0;
        for (const auto& pair : pairs)
            vertices += static_cast<double>(testsupport::planeConvexClip(pair.first, pair.second).size());
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["us_per_pair"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPclipBenchPairs,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

BENCHMARK(BM_PclipTrianglePairsToStrips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvexClipTrianglePairs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    testsupport::TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0;
    // The names must match the registered functions; when ratio() returns false no line is
    // printed.
    if (reporter.ratio("BM_PclipTrianglePairsToStrips", "BM_ConvexClipTrianglePairs", ratio))
        std::printf("clipping %d triangle pairs to strips takes %.2f times the convex clip in doubles\n",
                    kPclipBenchPairs, ratio);
    benchmark::Shutdown();
    return 0;
}

// The collector's pass over script objects, at 10,000 and at 100,000
// objects, in three shapes: forward chains held from the global object
// (each node holds the one made after it: all reached, marked and kept),
// rings of eight unreached objects (their cycles cut, then freed) and lone
// unreached objects (freed). The objects are made outside the time; a pass
// (mark, cut, sweep and the frees it causes) is timed, beside a walk that
// reads each of the same objects once (its mark and count), which shows
// what the memory alone costs at each size. After the table: the cost per
// object at 100,000 over that at 10,000 of each shape, which stays near 1
// for a pass whose work is in proportion to the objects, and the same for
// the walk. Those ratios are then measured again with the two sizes taking
// turns, the least time of each over several rounds, since a machine whose
// load changes between the table's rows moves a ratio of two rows.
#include "as/as_object.h"
#include "as/as_value.h"
#include "display/player.h"

#include "support/BenchTimes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

enum Shape
{
    kForwardChains,
    kRings,
    kUnreached
};

const char* const kShapeNames[] = {"forward_chains", "rings", "unreached"};
const int kChainLength = 1000;
const int kRingLength = 8;

// count objects of the shape in p's heap; the chains hung from the global
// object. Each object made is listed in made (when given).
void makeObjects(swf::player* p, Shape shape, int count, std::vector<swf::as_object*>* list = nullptr)
{
    swf::as_object* global = p->get_global();
    int made = 0;
    int chain = 0;
    while (made < count)
    {
        const auto make = [p, list]() {
            swf::as_object* obj = new swf::as_object(p);
            if (list)
                list->push_back(obj);
            return obj;
        };
        if (shape == kUnreached)
        {
            make();
            ++made;
            continue;
        }
        const int length = shape == kForwardChains ? kChainLength : kRingLength;
        swf::smart_ptr<swf::as_object> first = make();
        swf::as_object* last = first.get_ptr();
        for (int i = 1; i < length; ++i)
        {
            swf::as_object* next = make();
            last->set_member("next", swf::as_value(next));
            last = next;
        }
        if (shape == kRings)
            last->set_member("next", swf::as_value(first.get_ptr()));
        else
            global->set_member(("chain" + std::to_string(chain++)).c_str(), swf::as_value(first.get_ptr()));
        made += length;
    }
}

void BM_CollectorPass(benchmark::State& state)
{
    swf::standard_method_map_init();
    const Shape shape = static_cast<Shape>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    swf::smart_ptr<swf::player> p = new swf::player(nullptr);
    for (auto _ : state)
    {
        state.PauseTiming();
        if (shape == kForwardChains)
        {
            // A new player each time: the chains it keeps are made afresh.
            p = new swf::player(nullptr);
        }
        makeObjects(p.get_ptr(), shape, count);
        state.ResumeTiming();
        p->set_as_garbage();
        p->clear_garbage();
    }
    state.SetLabel(kShapeNames[shape]);
}

// The same objects read once each, in the order they were made.
void BM_TouchEach(benchmark::State& state)
{
    swf::standard_method_map_init();
    const Shape shape = static_cast<Shape>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    std::vector<swf::as_object*> objects;
    std::uint64_t sum = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        swf::smart_ptr<swf::player> p = new swf::player(nullptr);
        objects.clear();
        makeObjects(p.get_ptr(), shape, count, &objects);
        state.ResumeTiming();
        for (swf::as_object* obj : objects)
            sum += obj->get_mark() + static_cast<std::uint64_t>(obj->get_ref_count());
        state.PauseTiming();
        p = nullptr;
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sum);
    state.SetLabel(kShapeNames[shape]);
}

BENCHMARK(BM_CollectorPass)
    ->ArgsProduct({{kForwardChains, kRings, kUnreached}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TouchEach)
    ->ArgsProduct({{kForwardChains, kRings, kUnreached}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond);

double nowNs()
{
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The time of one collector pass (touch: one read of each object instead)
// over count fresh objects of the shape, their making not counted.
double timedPass(Shape shape, int count, bool touch)
{
    swf::smart_ptr<swf::player> p = new swf::player(nullptr);
    std::vector<swf::as_object*> objects;
    makeObjects(p.get_ptr(), shape, count, &objects);
    std::uint64_t sum = 0;
    const double start = nowNs();
    if (touch)
    {
        for (swf::as_object* obj : objects)
            sum += obj->get_mark() + static_cast<std::uint64_t>(obj->get_ref_count());
    }
    else
    {
        p->set_as_garbage();
        p->clear_garbage();
    }
    const double ns = nowNs() - start;
    benchmark::DoNotOptimize(sum);
    return ns;
}

// The cost per object at 100,000 over that at 10,000: ten passes of 10,000
// against one of 100,000, in turns, the least of each over the rounds; the
// costs per object in ns, when asked for.
double interleavedGrowth(Shape shape, bool touch, double* small_ns = nullptr, double* large_ns = nullptr)
{
    const int rounds = 9;
    double small = 0;
    double large = 0;
    for (int r = 0; r < rounds; ++r)
    {
        double tenSmall = 0;
        for (int i = 0; i < 10; ++i)
            tenSmall += timedPass(shape, 10000, touch);
        const double oneLarge = timedPass(shape, 100000, touch);
        small = r == 0 || tenSmall < small ? tenSmall : small;
        large = r == 0 || oneLarge < large ? oneLarge : large;
    }
    if (small_ns)
        *small_ns = small / 100000.0;
    if (large_ns)
        *large_ns = large / 100000.0;
    return large / small;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    testsupport::TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int shape = 0; shape < 3; ++shape)
        for (const char* pass : {"BM_CollectorPass", "BM_TouchEach"})
        {
            const std::string small = std::string(pass) + "/" + std::to_string(shape) + "/10000";
            const std::string large = std::string(pass) + "/" + std::to_string(shape) + "/100000";
            double ratio = 0;
            if (reporter.ratio(large, small, ratio))
                std::printf("%s, %s: cost per object at 100,000 / at 10,000 = %.2f\n",
                            std::string(pass) == "BM_TouchEach" ? "one read of each object" : "collector",
                            kShapeNames[shape], ratio / 10.0);
        }
    std::printf("taking turns, the least of 9 rounds:\n");
    for (int shape = 0; shape < 3; ++shape)
    {
        double small_ns = 0;
        double large_ns = 0;
        const double pass = interleavedGrowth(static_cast<Shape>(shape), false, &small_ns, &large_ns);
        std::printf("%s: cost per object at 100,000 / at 10,000: collector %.2f (%.0f ns / %.0f ns), one read of each "
                    "object %.2f\n",
                    kShapeNames[shape], pass, large_ns, small_ns, interleavedGrowth(static_cast<Shape>(shape), true));
    }
    benchmark::Shutdown();
    return 0;
}

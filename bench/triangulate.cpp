// Triangulating the same 1,000-vertex polygon with holes by the ear-clip
// triangulator and by the polygon triangulator, side by side.
#include "base/ear_clip_triangulate.h"
#include "base/triangulate.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace
{

// An outer star of 800 corners and four holes of 50, integer coordinates,
// boundaries counter-clockwise and holes clockwise.
const std::vector<swf::array<float>>& benchPolygon()
{
    // Built on the first call and kept, so both benchmarks read the same points, and each fetches
    // them before its timed loop.
    static const std::vector<swf::array<float>> paths = [] {
        std::vector<swf::array<float>> p(5);
        std::uint32_t noise = 99;
        auto next = [&]() {
            // The unsigned product wraps modulo 2^32, and the fixed seed makes every run draw the
            // same shape. The low bits of such a generator repeat quickly, so the value is taken
            // from bits 16 to 25, giving 0 to 1 inclusive.
            noise = noise * 1103515245u + 12345u;
            return static_cast<double>((noise >> 16) & 1023) / 1023.0;
        };
        for (int i = 0; i < 800; ++i)
        {
            const double a = 2 * M_PI * i / 800;
            const double r = 8000 + 2000 * next();
            p[0].push_back(static_cast<float>(std::round(r * std::cos(a))));
            p[0].push_back(static_cast<float>(std::round(r * std::sin(a))));
        }
        // Hole corners lie at most 1500 from their centre, so at most about 5000 from the origin,
        // well inside the outer radius of 8000 to 10000. Neighbouring centres are about 4950
        // apart, more than two radii, so the holes never meet.
        const double centers[4][2] = {{-3500, 0}, {3500, 0}, {0, -3500}, {0, 3500}};
        for (int h = 0; h < 4; ++h)
            for (int i = 0; i < 50; ++i)
            {
                const double a = -2 * M_PI * i / 50;
                const double r = 1000 + 500 * next();
                // Path 0 is the outer boundary, so hole h goes to path h + 1.
                p[static_cast<size_t>(h + 1)].push_back(static_cast<float>(std::round(centers[h][0] + r * std::cos(a))));
                p[static_cast<size_t>(h + 1)].push_back(static_cast<float>(std::round(centers[h][1] + r * std::sin(a))));
            }
        return p;
    }();
    return paths;
}

void BM_EarClipTriangulator(benchmark::State& state)
{
    const std::vector<swf::array<float>>& paths = benchPolygon();
    for (auto _ : state)
    {
        // A fresh array each iteration, so growing and freeing it is part of the measured time.
        swf::array<float> result;
        swf::ear_clip_triangulate::compute(&result, static_cast<int>(paths.size()), paths.data());
        benchmark::DoNotOptimize(result.data());
        if (result.size() == 0)
            state.SkipWithError("no triangles");
    }
}

void BM_PolygonTriangulator(benchmark::State& state)
{
    const std::vector<swf::array<float>>& paths = benchPolygon();
    // The triangulator prints its timing lines on every call; they would
    // drown the table.
    std::fflush(stderr);
    // Keeps a second descriptor on the real stderr, since the dup2 below replaces descriptor 2.
    const int saved = dup(2);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 2);
    for (auto _ : state)
    {
        swf::array<float> result;
        swf::triangulate::compute(&result, static_cast<int>(paths.size()), paths.data());
        benchmark::DoNotOptimize(result.data());
    }
    // Flushed while descriptor 2 still points at /dev/null, or leftover text would reach the
    // restored stderr.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(null_fd);
}

BENCHMARK(BM_EarClipTriangulator)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PolygonTriangulator)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// Inflating the same 8 MB zlib stream through the player's inflating stream
// (in 4096- and 64-byte reads and in the 1-, 2- and 4-byte reads the SWF
// reader makes, through the stream and through a cursor over its read
// window) and straight through zlib's uncompress, in the same run. The ratios
// are the stream's own overhead over zlib's. Then each is run once in a
// fresh process, as a program inflates a movie once, the two taking turns,
// and the medians' ratios printed.
#include "base/zlib_adapter.h"

#include "support/BenchTimes.h"
#include "support/FreshProcess.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{

const int kInflateBenchSize = 8 * 1024 * 1024;

// Movie-like data: runs, small numbers and some noise, compressing about
// as well as real SWF bodies do.
const std::vector<std::uint8_t>& plainData()
{
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> d;
        d.reserve(kInflateBenchSize);
        std::uint32_t noise = 2026;
        while (d.size() < static_cast<size_t>(kInflateBenchSize))
        {
            noise = noise * 1103515245u + 12345u;
            const int kind = static_cast<int>((noise >> 16) & 3);
            if (kind == 0)
                d.insert(d.end(), 16 + ((noise >> 8) & 31), static_cast<std::uint8_t>(noise >> 24));
            else
                for (int i = 0; i < 24; ++i)
                {
                    noise = noise * 1103515245u + 12345u;
                    d.push_back(static_cast<std::uint8_t>(kind == 1 ? (noise >> 24) : (i * 3 + kind)));
                }
        }
        d.resize(kInflateBenchSize);
        return d;
    }();
    return data;
}

const std::vector<std::uint8_t>& packedData()
{
    static const std::vector<std::uint8_t> packed = [] {
        const std::vector<std::uint8_t>& d = plainData();
        uLongf size = compressBound(static_cast<uLong>(d.size()));
        std::vector<std::uint8_t> p(size);
        compress2(p.data(), &size, d.data(), static_cast<uLong>(d.size()), 6);
        p.resize(size);
        return p;
    }();
    return packed;
}

void BM_InflateZlibUncompress(benchmark::State& state)
{
    const std::vector<std::uint8_t>& packed = packedData();
    std::vector<std::uint8_t> out(kInflateBenchSize);
    for (auto _ : state)
    {
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK)
        {
            state.SkipWithError("zlib failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kInflateBenchSize);
}

// Reads from the reader (a stream or a cursor) into out, chunk bytes at a
// time, until kInflateBenchSize bytes or the end; the bytes it gave. A
// loop of its own for single bytes, whose size is a constant as in the
// SWF reader's reads, not a number the loop must look at every time.
template <typename Reader>
int readAll(Reader& reader, std::uint8_t* out, int chunk)
{
    int pos = 0;
    if (chunk == 1)
    {
        while (pos < kInflateBenchSize)
        {
            if (reader.read_bytes(out + pos, 1) != 1)
                break;
            ++pos;
        }
        return pos;
    }
    while (pos < kInflateBenchSize)
    {
        const int n = reader.read_bytes(out + pos, chunk);
        if (n <= 0)
            break;
        pos += n;
    }
    return pos;
}

// Inflates size packed bytes through the player's inflating stream, read
// chunk bytes at a time, into out; the bytes it gave, at most
// kInflateBenchSize.
int inflateThroughStream(std::uint8_t* packed, int size, std::uint8_t* out, int chunk)
{
    swf::ev_file source(swf::ev_file::memory_buffer, size, packed);
    swf::ev_file* in = swf::zlib_adapter::make_inflater(&source);
    const int pos = readAll(*in, out, chunk);
    delete in;
    return pos;
}

// The same through a cursor over the stream's read window, as a caller's
// loop of small reads takes one: the window's position in the loop's
// locals instead of in the stream.
int inflateThroughCursor(std::uint8_t* packed, int size, std::uint8_t* out, int chunk)
{
    swf::ev_file source(swf::ev_file::memory_buffer, size, packed);
    swf::ev_file* in = swf::zlib_adapter::make_inflater(&source);
    int pos = 0;
    {
        swf::ev_file::window_cursor cursor(in);
        pos = readAll(cursor, out, chunk);
    }
    delete in;
    return pos;
}

void BM_InflateStream(benchmark::State& state)
{
    const int chunk = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> packed = packedData();
    std::vector<std::uint8_t> out(kInflateBenchSize);
    for (auto _ : state)
    {
        if (inflateThroughStream(packed.data(), static_cast<int>(packed.size()), out.data(), chunk) != kInflateBenchSize)
        {
            state.SkipWithError("short inflation");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kInflateBenchSize);
}

void BM_InflateCursor(benchmark::State& state)
{
    const int chunk = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> packed = packedData();
    std::vector<std::uint8_t> out(kInflateBenchSize);
    for (auto _ : state)
    {
        if (inflateThroughCursor(packed.data(), static_cast<int>(packed.size()), out.data(), chunk) !=
            kInflateBenchSize)
        {
            state.SkipWithError("short inflation");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kInflateBenchSize);
}

// The same 1-byte reads from a stream whose read window already holds
// every inflated byte: no inflation at all, only the stream's own cost of a
// read, whose cursor lives in the stream (a store and a load per byte that
// no caller's loop can keep in a register). The inflating stream's 1-byte
// reads cost at least zlib's time plus this.
void BM_WindowReadsOnly(benchmark::State& state)
{
    const std::vector<std::uint8_t>& plain = plainData();
    std::vector<std::uint8_t> out(kInflateBenchSize);
    for (auto _ : state)
    {
        swf::ev_file in(swf::ev_file::memory_buffer);
        swf::ev_file::read_window* window = in.get_read_window();
        window->next = plain.data();
        window->end = plain.data() + plain.size();
        int pos = 0;
        while (pos < kInflateBenchSize)
        {
            const int n = in.read_bytes(out.data() + pos, 1);
            if (n <= 0)
                break;
            pos += n;
        }
        window->next = window->end = nullptr;
        if (pos != kInflateBenchSize)
        {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kInflateBenchSize);
}

// One inflation in a fresh process: "zlib", the stream's read size, or
// "cN": N-byte reads through a cursor.
int freshInflation(const char* const* work)
{
    if (!work[0])
        return 1;
    const std::vector<std::uint8_t>& packed = packedData();
    std::vector<std::uint8_t> out(kInflateBenchSize);
    const std::string kind = work[0];
    const long faults = testsupport::freshFaults();
    const double start = testsupport::freshClockNs();
    if (kind == "zlib")
    {
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
            size != out.size())
            return 1;
    }
    else
    {
        const bool cursor = kind[0] == 'c';
        const int chunk = std::atoi(kind.c_str() + (cursor ? 1 : 0));
        if (chunk <= 0)
            return 1;
        std::vector<std::uint8_t> source = packed;
        const int got = cursor ? inflateThroughCursor(source.data(), static_cast<int>(source.size()), out.data(), chunk)
                               : inflateThroughStream(source.data(), static_cast<int>(source.size()), out.data(), chunk);
        if (got != kInflateBenchSize)
            return 1;
    }
    const double ns = testsupport::freshClockNs() - start;
    benchmark::DoNotOptimize(out.data());
    testsupport::printFreshTime(ns, testsupport::freshFaults() - faults);
    return 0;
}

BENCHMARK(BM_InflateZlibUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateStream)->Arg(4096)->Arg(64)->Arg(4)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateCursor)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowReadsOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (const char* const* work = testsupport::freshChildWork(argc, argv))
        return freshInflation(work);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    testsupport::TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* reads : {"4096", "64", "4", "2", "1"})
    {
        double ratio = 0;
        if (reporter.ratio(std::string("BM_InflateStream/") + reads, "BM_InflateZlibUncompress", ratio))
            std::printf("inflating stream in %s-byte reads / zlib uncompress = %.3f\n", reads, ratio);
    }
    for (const char* reads : {"4", "1"})
    {
        double ratio = 0;
        if (reporter.ratio(std::string("BM_InflateCursor/") + reads, "BM_InflateZlibUncompress", ratio))
            std::printf("inflating stream in %s-byte reads through a cursor / zlib uncompress = %.3f\n", reads, ratio);
    }
    double floor = 0;
    if (reporter.ratio("BM_WindowReadsOnly", "BM_InflateZlibUncompress", floor))
        std::printf("1-byte reads with nothing to inflate / zlib uncompress = %.3f (the reads' own cost)\n", floor);
    // Once in a fresh process each (the data made before the time starts),
    // the reads taking turns with zlib.
    const int runs = 11;
    for (const char* reads : {"4096", "1", "c1"})
    {
        const std::vector<testsupport::FreshMedian> m = testsupport::freshMedians({{reads}, {"zlib"}}, runs);
        if (m[0].ns < 0 || m[1].ns < 0)
            std::printf("fresh process, %s-byte reads: a run failed\n", reads);
        else
            std::printf("fresh process, inflating stream in %s-byte reads%s / zlib uncompress = %.3f (%.1f ms / %.1f "
                        "ms, medians of %d)\n",
                        reads + (reads[0] == 'c' ? 1 : 0), reads[0] == 'c' ? " through a cursor" : "",
                        m[0].ns / m[1].ns, m[0].ns / 1e6, m[1].ns / 1e6, runs);
    }
    benchmark::Shutdown();
    return 0;
}

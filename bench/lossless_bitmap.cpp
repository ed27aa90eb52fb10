// Decoding one 1024 x 1024 DefineBitsLossless2 bitmap through the movie's
// loader, which feeds zlib the record's bytes in chunks up to the record's
// end, against zlib's uncompress of the same data in the same run. The
// ratio is the loader's cost over a plain inflation.
#include "base/ev_file.h"
#include "movie/log.h"
#include "movie/movie_def_impl.h"
#include "movie/tag_loader.h"
#include "support/BenchTimes.h"
#include "support/SwfWriter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{

// One picture passes through three stages, each built on first use and kept in a function-local
// static: raw pixels, their zlib stream, then a whole movie wrapped around that stream. Both
// benchmarks inflate the very same packed bytes, one directly and one by reading the movie, so
// their times can be divided.
const int kLosslessSide = 1024;

// Premultiplied ARGB with gradients, flat areas and some noise.
const std::vector<std::uint8_t>& losslessPixels()
{
    static const std::vector<std::uint8_t> pixels = [] {
        std::vector<std::uint8_t> p;
        p.reserve(kLosslessSide * kLosslessSide * 4);
        // A fixed seed gives the same pixels, and so the same work, in every run.
        std::uint32_t noise = 99;
        for (int y = 0; y < kLosslessSide; ++y)
            for (int x = 0; x < kLosslessSide; ++x)
            {
                noise = noise * 1103515245u + 12345u;
                // Alpha is chosen per 64-pixel tile: at x = 70, y = 0 the sum is 1, so alpha is
                // 128 + 70 = 198; at x = 10, y = 0 it is 0, so 255.
                const std::uint8_t a = (x / 64 + y / 64) % 3 == 0 ? 255 : static_cast<std::uint8_t>(128 + (x & 127));
                p.push_back(a);
                // Since x stays below 1024, the shift by 10 keeps the colour below alpha, as
                // premultiplied pixels need: x = 1023 with alpha 255 gives 254.
                p.push_back(static_cast<std::uint8_t>((x * a) >> 10));
                p.push_back(static_cast<std::uint8_t>((y * a) >> 10));
                p.push_back(static_cast<std::uint8_t>(((noise >> 24) & 15) * a >> 8));
            }
        return p;
    }();
    return pixels;
}

const std::vector<std::uint8_t>& packedPixels()
{
    static const std::vector<std::uint8_t> packed = [] {
        const std::vector<std::uint8_t>& d = losslessPixels();
        // The buffer starts at zlib's worst-case size; compress2 then overwrites size with the
        // length written, to which the vector is cut.
        uLongf size = compressBound(static_cast<uLong>(d.size()));
        std::vector<std::uint8_t> out(size);
        compress2(out.data(), &size, d.data(), static_cast<uLong>(d.size()), 6);
        out.resize(size);
        return out;
    }();
    return packed;
}

const std::vector<std::uint8_t>& losslessMovie()
{
    static const std::vector<std::uint8_t> movie = [] {
        testsupport::SwfWriter body;
        // The leading 1 is the character id that the loader benchmark looks up after reading.
        body.u16(1).u8(5).u16(kLosslessSide).u16(kLosslessSide).raw(packedPixels());
        testsupport::SwfWriter records;
        // The body is finished first because the record header carries its length.
        records.recordHeader(36, static_cast<std::int64_t>(body.size()), true).raw(body.bytes());
        records.showFrame().end();
        return testsupport::SwfWriter::movie(records.bytes());
    }();
    return movie;
}

void BM_LosslessZlibUncompress(benchmark::State& state)
{
    const std::vector<std::uint8_t>& packed = packedPixels();
    std::vector<std::uint8_t> out(losslessPixels().size());
    for (auto _ : state)
    {
        // uncompress takes the capacity in size and leaves the output length there, so it is set
        // anew each time.
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK)
        {
            state.SkipWithError("zlib failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_LosslessLoader(benchmark::State& state)
{
    swf::register_log_callback(nullptr);
    swf::ensure_loaders_registered();
    // Copying, and on first use building, the movie happens before the timed loop.
    std::vector<std::uint8_t> movie = losslessMovie();
    for (auto _ : state)
    {
        // A new definition per iteration makes each one load the bitmap again.
        swf::movie_def_impl* m = new swf::movie_def_impl(nullptr, swf::DO_LOAD_BITMAPS, swf::DO_LOAD_FONT_SHAPES);
        m->add_ref();
        m->read(new swf::ev_file(swf::ev_file::memory_buffer, static_cast<int>(movie.size()), movie.data()));
        if (!m->get_bitmap_character(1))
            state.SkipWithError("no bitmap");
        m->drop_ref();
    }
}

BENCHMARK(BM_LosslessZlibUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LosslessLoader)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // These strings must match the registered function names.
    return testsupport::runWithRatios(argc, argv, {{"BM_LosslessLoader", "BM_LosslessZlibUncompress", "lossless loader / zlib uncompress"}});
}

// Decoding the same PNG and JPEG files through the engine's loaders and,
// in the same run, straight through libpng and libjpeg. The ratio of the two
// is the loaders' own overhead (reading through the engine's file, the image
// object, the row set-up).
#include "io/IReadFile.h"
#include "support/BenchTimes.h"
#include "support/ImageFileBuilders.h"
#include "video/CImageLoaderJPG.h"
#include "video/CImageLoaderPNG.h"
#include "video/IImage.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace
{

// Width and height of the test picture. As RGB it decodes to 512 * 512 * 3 = 786,432 bytes, the
// size of the pixel buffers below.
const int Side = 512;

// A picture with smooth areas and detail, so both codecs have real work.
std::vector<std::uint8_t> picture(int components)
{
    std::vector<std::uint8_t> p;
    std::uint32_t noise = 12345;
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
        {
            // A generator with a fixed seed, so every run encodes the same picture. The unsigned
            // product wraps by definition, and bits 16 to 19 give noise from 0 to 15, shared by
            // the channels of a pixel.
            noise = noise * 1103515245u + 12345u;
            const int n = static_cast<int>((noise >> 16) & 15);
            // The mask wraps the ramp back to dark: x = 250 with noise 10 gives 260, stored as 4.
            p.push_back(static_cast<std::uint8_t>((x + n) & 255));
            if (components == 3)
            {
                p.push_back(static_cast<std::uint8_t>((y * 2 + n) & 255));
                p.push_back(static_cast<std::uint8_t>(((x ^ y) + n) & 255));
            }
        }
    return p;
}

const imgfix::Bytes& pngFile()
{
    // Encoded once, on the first call, and kept afterwards. The benchmarks ask for it before their
    // timed loops, so encoding is not measured and both ways decode identical bytes.
    static const imgfix::Bytes file = [] {
        imgfix::PngDesc s;
        s.width = Side;
        s.height = Side;
        s.colorType = PNG_COLOR_TYPE_RGB;
        s.bitDepth = 8;
        const std::vector<std::uint8_t> pixels = picture(3);
        // One row is 512 * 3 = 1,536 bytes, so row y covers bytes y * 1536 up to (y + 1) * 1536.
        for (int y = 0; y < Side; ++y)
            s.rows.emplace_back(pixels.begin() + y * Side * 3, pixels.begin() + (y + 1) * Side * 3);
        return imgfix::buildPNG(s);
    }();
    return file;
}

const imgfix::Bytes& jpegFile()
{
    static const imgfix::Bytes file = [] {
        imgfix::JpegDesc s;
        s.width = Side;
        s.height = Side;
        s.samples = picture(3);
        s.quality = 85;
        return imgfix::buildJPEG(s);
    }();
    return file;
}

// Takes over the caller's reference to the loader and drops it at the end, also after a failed
// load, since that leaves the loop by break and not by return.
void engineLoad(benchmark::State& state, duz::video::IImageLoader* loader, const imgfix::Bytes& bytes)
{
    // The memory file gets a writable copy, as the shared bytes are const. The vector keeps
    // ownership, hence the false passed as the last argument below.
    std::vector<duz::u8> block(bytes.begin(), bytes.end());
    for (auto _ : state)
    {
        // A new file object each round starts reading at the beginning. Creating and dropping it
        // is timed on purpose as part of the engine's overhead.
        duz::io::IReadFile* file =
            duz::io::createMemoryReadFile(block.data(), static_cast<duz::s32>(block.size()), "bench", false);
        duz::video::IImage* image = loader->loadImage(file);
        if (!image)
        {
            state.SkipWithError("the loader gave no image");
            file->drop();
            break;
        }
        benchmark::DoNotOptimize(image->lock());
        image->drop();
        file->drop();
    }
    loader->drop();
    // Counts decoded bytes, not compressed ones. All four benchmarks use the same formula, so
    // their throughputs can be compared.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Side * Side * 3);
}

void BM_PngEngineLoader(benchmark::State& state)
{
    engineLoad(state, duz::video::createImageLoaderPNG(), pngFile());
}

void BM_JpegEngineLoader(benchmark::State& state)
{
    engineLoad(state, duz::video::createImageLoaderJPG(), jpegFile());
}

// The read position for libpng's callback. pos never passes size, because it moves only after the
// length check, so size - pos cannot wrap below zero.
struct MemoryReader
{
    const std::uint8_t* data;
    size_t size;
    size_t pos;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    MemoryReader* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // png_error does not return; it jumps to the setjmp point in the benchmark, so the copy below
    // is never reached with too few bytes.
    if (r->size - r->pos < length)
        png_error(png, "short");
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
}

void BM_PngLibpngDirect(benchmark::State& state)
{
    const imgfix::Bytes& bytes = pngFile();
    std::vector<std::uint8_t> pixels(static_cast<size_t>(Side) * Side * 3);
    // libpng writes through a table of row pointers. They all point into one buffer that is reused
    // every round, so its allocation is not timed.
    std::vector<png_bytep> rows(Side);
    for (int y = 0; y < Side; ++y)
        rows[static_cast<size_t>(y)] = pixels.data() + static_cast<size_t>(y) * Side * 3;
    for (auto _ : state)
    {
        MemoryReader reader{bytes.data(), bytes.size(), 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // setjmp returns 0 at first and non-zero when libpng reports an error later. It has to be
        // set before the first read call, and the error path frees both structs before leaving the
        // loop.
        if (setjmp(png_jmpbuf(png)))
        {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_read_fn(png, &reader, readFromMemory);
        png_read_info(png, info);
        // No conversions are requested, so 8-bit RGB rows stay 1,536 bytes wide and fit the row
        // table exactly.
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        // Reads the chunks after the pixel data up to the end of the file, so the whole file is
        // processed.
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Side * Side * 3);
}

void BM_JpegLibjpegDirect(benchmark::State& state)
{
    const imgfix::Bytes& bytes = jpegFile();
    std::vector<std::uint8_t> pixels(static_cast<size_t>(Side) * Side * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        // The error manager must be in place before jpeg_create_decompress, which may already
        // report through it.
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        // Reading the header fills in default decoding settings, so the choices below must come
        // after it, and before jpeg_start_decompress, which fixes them.
        jpeg_read_header(&cinfo, TRUE);
        // The same decoding choices as the engine's loader.
        cinfo.out_color_space = JCS_RGB;
        // Plain pixel repetition for reduced colour channels. With the smoother method on one side
        // only, the ratio would compare different amounts of work.
        cinfo.do_fancy_upsampling = FALSE;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height)
        {
            JSAMPROW row = pixels.data() + static_cast<size_t>(cinfo.output_scanline) * Side * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Side * Side * 3);
}

BENCHMARK(BM_PngEngineLoader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLibpngDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEngineLoader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLibjpegDirect)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Initialize removes the flags it knows from argv, so whatever is left is a mistake and ends
    // the program with 1 before anything runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The reporter keeps the times while it prints them, so the ratios can be worked out after all
    // benchmarks have run.
    testsupport::TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct
    {
        const char* what;
        const char* engine;
        const char* library;
    } pairs[] = {{"PNG", "BM_PngEngineLoader", "BM_PngLibpngDirect"},
                 {"JPEG", "BM_JpegEngineLoader", "BM_JpegLibjpegDirect"}};
    for (const auto& p : pairs)
    {
        double ratio = 0;
        // A pair is printed only if ratio() succeeds. A value of 1.25 means the engine's loader
        // takes a quarter longer than the library alone.
        if (reporter.ratio(p.engine, p.library, ratio))
            std::printf("%s: engine loader / library alone = %.3f\n", p.what, ratio);
    }
    benchmark::Shutdown();
    return 0;
}

// A compressed movie of 2,000 shapes (DefineShape3: a gradient fill, a
// solid fill and a stroke, straight and curved edges): loading it beside
// zlib's own uncompress of its body (the ratio is the loader's cost over
// inflating alone), and building the shapes' first mesh sets (time per
// shape). Then the mesh set of a damaged morph's outline (the swf_movie
// fuzz target found it): a curve whose control point lies 5e8 twips out,
// across six ordinary rectangles, against one of the ordinary shapes.
#include "base/ev_file.h"
#include "base/tesselate.h"
#include "movie/log.h"
#include "movie/mesh_set.h"
#include "movie/movie_def_impl.h"
#include "movie/shape.h"
#include "movie/tag_loader.h"
#include "support/BenchTimes.h"
#include "support/SwfWriter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{

// Writes a movie of generated shapes once, compresses it and shares the bytes between the
// benchmarks that inflate it, load it and build meshes from it. Loading goes through a helper that
// returns a movie holding one reference, which the caller must drop. The far curve's benchmark
// needs no movie and feeds its outline straight to a mesh set. main() registers the tag loaders
// before any movie is read, clears them after the runs, and derives its printed figures from the
// reporter's stored times.
const int kBenchShapeCount = 2000;

using testsupport::SwfWriter;

std::vector<std::uint8_t> shapesMovieBody()
{
    SwfWriter w;
    for (int i = 0; i < kBenchShapeCount; ++i)
    {
        // From 400 to 1840 twips in steps of 40, so the halves and quarters taken below are exact
        // and the outlines close.
        const std::int32_t size = 400 + (i % 37) * 40;
        SwfWriter::FillStyle gradient;
        gradient.type = 0x10;
        // The blue value is i cut to a byte, so shape 300 gets 44; it varies the colours between
        // shapes.
        gradient.stops = {{0, 255, 0, 0, 255}, {255, 0, 0, static_cast<std::uint8_t>(i), 255}};
        SwfWriter::LineStyle line;
        line.width = 40;
        SwfWriter body;
        body.styleArrays({gradient, SwfWriter::FillStyle::solid(0, 128, static_cast<std::uint8_t>(i), 255)}, {line}, 32);
        // Two bits for fill indices, as fill 2 needs both, and one for the line index. The style
        // changes below must pass the same widths or the records would be misread.
        body.shapeBitWidths(2, 1);
        SwfWriter::StyleChange c;
        c.moveTo = std::make_pair(0, 0);
        c.fill0 = 1;
        c.line = 1;
        body.shapeStyleChange(c, 2, 1);
        // Edges are offsets from the current point. With size 400 the outline runs (0,0), (400,0),
        // curve to (600,200), (600,400), curve to (400,600), (0,600) and back to (0,0).
        body.shapeStraightEdge(size, 0).shapeCurvedEdge(size / 2, 0, 0, size / 2);
        body.shapeStraightEdge(0, size / 2).shapeCurvedEdge(0, size / 2, -size / 2, 0);
        body.shapeStraightEdge(-size, 0).shapeStraightEdge(0, -size - size / 2);
        SwfWriter::StyleChange inner;
        // A square of half the size, inside the outline: from 100 to 300 on both axes when size is
        // 400.
        inner.moveTo = std::make_pair(size / 4, size / 4);
        inner.fill0 = 2;
        body.shapeStyleChange(inner, 2, 1);
        body.shapeStraightEdge(size / 2, 0).shapeStraightEdge(0, size / 2).shapeStraightEdge(-size / 2, 0);
        body.shapeStraightEdge(0, -size / 2);
        // The outline reaches one and a half sizes, and the 40-twip stroke adds half its width on
        // each side: -20 to 620 for size 400.
        const std::int32_t bounds[4] = {-20, size + size / 2 + 20, -20, size + size / 2 + 20};
        // Ids run from 1 to kBenchShapeCount, as the lookups by id expect. 32 is the DefineShape3
        // tag, the same value given to styleArrays().
        w.defineShape(32, static_cast<std::uint16_t>(i + 1), bounds, body.shapeEnd().bytes());
    }
    return w.showFrame().end().bytes();
}

const std::vector<std::uint8_t>& compressedMovie()
{
    static const std::vector<std::uint8_t> movie = [] {
        SwfWriter::Movie header;
        // CWS marks a movie whose body is zlib-compressed after an 8-byte plain header.
        header.signature = "CWS";
        return SwfWriter::movie(shapesMovieBody(), header);
    }();
    return movie;
}

swf::movie_def_impl* loadShapesMovie()
{
    std::vector<std::uint8_t> bytes(compressedMovie());
    swf::movie_def_impl* m = new swf::movie_def_impl(nullptr, swf::DO_LOAD_BITMAPS, swf::DO_LOAD_FONT_SHAPES);
    // This reference is the caller's, to be released with drop_ref().
    m->add_ref();
    m->read(new swf::ev_file(swf::ev_file::memory_buffer, static_cast<int>(bytes.size()), bytes.data()));
    return m;
}

void BM_SwfShapesZlibUncompress(benchmark::State& state)
{
    const std::vector<std::uint8_t>& movie = compressedMovie();
    // The header stores the unpacked length, low byte first, and counts its own 8 bytes, so the
    // buffer is slightly larger than the body. The top byte is widened before the shift to keep it
    // out of the sign bit.
    const std::uint32_t plainSize =
        movie[4] | (movie[5] << 8) | (movie[6] << 16) | (static_cast<std::uint32_t>(movie[7]) << 24);
    std::vector<std::uint8_t> out(plainSize);
    for (auto _ : state)
    {
        // uncompress() takes the capacity here and overwrites it with the length written, so it is
        // set again each pass.
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &size, movie.data() + 8, static_cast<uLong>(movie.size() - 8)) != Z_OK)
        {
            state.SkipWithError("zlib failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_SwfShapesLoad(benchmark::State& state)
{
    for (auto _ : state)
    {
        swf::movie_def_impl* m = loadShapesMovie();
        // The shapes are written in id order, so finding the last one shows that reading got
        // through them all.
        if (!m->get_character_def(kBenchShapeCount))
        {
            state.SkipWithError("shapes missing");
            m->drop_ref();
            break;
        }
        m->drop_ref();
    }
}

void BM_SwfShapesFirstMeshSets(benchmark::State& state)
{
    swf::movie_def_impl* m = loadShapesMovie();
    // Plain pointers into the movie, so its reference is dropped only after the loop. The cast
    // below holds because the movie defines nothing but shapes.
    std::vector<swf::shape_character_def*> shapes;
    for (int id = 1; id <= kBenchShapeCount; ++id)
        shapes.push_back(static_cast<swf::shape_character_def*>(m->get_character_def(id)));
    const swf::matrix identity;
    const swf::cxform cx;
    for (auto _ : state)
    {
        for (swf::shape_character_def* s : shapes)
        {
            // Drops the meshes of the pass before, so that display() has to build them again.
            s->flush_cache();
            s->display(identity, cx, 1.0f, s->get_fill_styles(), s->get_line_styles());
        }
        benchmark::DoNotOptimize(shapes.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBenchShapeCount);
    m->drop_ref();
}

// Rectangles from y -1500 to 300 (each a band's worth of segments) and a
// region closed by the far curve, as in the damaged morph.
class FarCurveShape : public swf::tesselate::tesselating_shape
{
public:
    void tesselate(float error_tolerance, swf::tesselate::trapezoid_accepter* accepter) const override
    {
        namespace tess = swf::tesselate;
        tess::begin_shape(accepter, error_tolerance);
        // The rectangles overlap and widen from x 0..900 to -1000..1400. Two edges slant by 10 x i
        // twips, so their corners fall at different heights.
        for (int i = 0; i < 6; ++i)
        {
            const float x0 = -200.0f * i, x1 = 900.0f + 100.0f * i;
            tess::begin_path(i % 3, -1, -1, x0, -1500);
            tess::add_line_segment(x1, -1500 + 10.0f * i);
            tess::add_line_segment(x1, 300);
            tess::add_line_segment(x0, 300 - 10.0f * i);
            tess::add_line_segment(x0, -1500);
            tess::end_path();
        }
        tess::begin_path(0, -1, 0, 441, 209.5f);
        // Both the control point and the end lie far out. Floats of this size are 32 apart, so x
        // has lost single-twip detail there; the line after it returns to the start and closes the
        // region.
        tess::add_curve_segment(-5.36863e8f, -1436, -5.36863e8f, -1449);
        tess::add_line_segment(441, 209.5f);
        tess::end_path();
        tess::end_shape();
    }
    void tesselate_new(float, swf::tesselate_new::mesh_accepter*) const override {}
};

void BM_SwfShapesFarCurveMeshSet(benchmark::State& state)
{
    const FarCurveShape shape;
    for (auto _ : state)
    {
        // Building and destroying the set are both timed; the shape itself holds no state and is
        // shared by the passes.
        swf::mesh_set set(&shape, 15.0f);
        benchmark::DoNotOptimize(set.get_layer_count());
    }
}

BENCHMARK(BM_SwfShapesZlibUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwfShapesLoad)->Unit(benchmark::kMillisecond);
// main() converts the stored times by these units, so changing one here means changing the
// arithmetic there.
BENCHMARK(BM_SwfShapesFirstMeshSets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwfShapesFarCurveMeshSet)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    swf::register_log_callback(nullptr);
    swf::ensure_loaders_registered();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    testsupport::TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0;
    if (reporter.ratio("BM_SwfShapesLoad", "BM_SwfShapesZlibUncompress", ratio))
        std::printf("loading the movie of %d shapes / zlib uncompress of its body = %.3f\n", kBenchShapeCount, ratio);
    auto meshes = reporter.Times.find("BM_SwfShapesFirstMeshSets");
    // Milliseconds for all shapes to microseconds for one: 50 ms x 1000 / 2000 is 25 us.
    if (meshes != reporter.Times.end())
        std::printf("first mesh set per shape = %.2f us\n", meshes->second * 1e3 / kBenchShapeCount);
    auto far = reporter.Times.find("BM_SwfShapesFarCurveMeshSet");
    // Both times must be present, and the divisor above zero. The far curve's is in microseconds
    // and is brought to milliseconds first: 500 us is 0.5 ms, and over 50 / 2000 = 0.025 ms that
    // gives 20.
    if (meshes != reporter.Times.end() && far != reporter.Times.end() && meshes->second > 0)
        std::printf("mesh set of the far curve's outline / an ordinary shape's = %.1f\n",
                    far->second * 1e-3 / (meshes->second / kBenchShapeCount));
    swf::clears_tag_loaders();
    benchmark::Shutdown();
    return 0;
}

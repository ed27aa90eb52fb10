// SWF cache files: the bytes are read as the cache file of a fixed movie
// (shapes, a morph shape, a sprite) into a fresh copy of it; then every
// shape is drawn through a recording renderer (every cached coordinate is
// touched) and hit-tested, and the cache is written out again.
#include "FuzzTargets.h"

#include "base/ev_file.h"
#include "movie/log.h"
#include "movie/morph2.h"
#include "movie/movie_def_impl.h"
#include "movie/shape.h"
#include "movie/tag_loader.h"
#include "render/render_handler.h"
#include "support/RecordingRenderHandler.h"
#include "support/SwfWriter.h"

#include <cstring>
#include <memory>

namespace rookfuzz
{

namespace
{

// Prints nothing, but walks the line to its terminating zero, so a text without one shows up as a
// bad read. A null text is accepted.
void quietSwfCacheLog(bool, const char* text)
{
    while (text && *text)
        ++text;
}

// Each edge is an offset from the point before it, and the outline closes on its start: with size
// 1000 it runs from (0,0) to (1000,0), curves by the control point (1000,1000) to (0,1000), then
// goes straight back.
std::vector<std::uint8_t> swfCacheShapeBody(int size)
{
    using testsupport::SwfWriter;
    SwfWriter body;
    SwfWriter::FillStyle linear;
    linear.type = 0x10;
    linear.stops = {{0, 255, 0, 0, 255}, {255, 0, 0, 255, 255}};
    body.styleArrays({SwfWriter::FillStyle::solid(1, 2, 3), linear}, {SwfWriter::LineStyle()}, 22);
    // Fill index 2 needs two bits and line index 1 needs one. The style change below is written
    // with the same widths, or a reader would lose its place in the bits.
    body.shapeBitWidths(2, 1);
    SwfWriter::StyleChange c;
    c.moveTo = std::make_pair(0, 0);
    c.fill0 = 1;
    c.fill1 = 2;
    c.line = 1;
    body.shapeStyleChange(c, 2, 1).shapeStraightEdge(size, 0).shapeCurvedEdge(0, size, -size, 0);
    return body.shapeStraightEdge(0, -size).shapeEnd().bytes();
}

} // namespace

std::vector<std::uint8_t> swfCacheFuzzMovie()
{
    using testsupport::SwfWriter;
    SwfWriter w;
    const std::int32_t bounds[4] = {0, 2000, 0, 2000};
    w.defineShape(22, 1, bounds, swfCacheShapeBody(1000));
    // An id above 0x7FFF turns negative if it is ever held in a signed 16-bit value.
    w.defineShape(22, 0x8002, bounds, swfCacheShapeBody(2000));
    SwfWriter::MorphFill fill;
    fill.startColor = {0, 255, 0, 0, 255};
    SwfWriter start;
    start.shapeBitWidths(1, 0);
    SwfWriter::StyleChange c;
    c.moveTo = std::make_pair(0, 0);
    c.fill0 = 1;
    start.shapeStyleChange(c, 1, 0).shapeStraightEdge(500, 0).shapeStraightEdge(0, 500).shapeStraightEdge(-500, -500);
    w.defineMorphShape(46, 3, bounds, bounds, {fill}, {}, start.shapeEnd().bytes(), start.bytes());
    w.defineSprite(4, 1, SwfWriter().showFrame().end().bytes());
    return SwfWriter::movie(w.showFrame().end().bytes());
}

int fuzzSwfCache(const std::uint8_t* data, std::size_t size)
{
    // Runs once per process; the loaders have to be registered before the first movie is read.
    static const std::vector<std::uint8_t> movieBytes = [] {
        swf::register_log_callback(quietSwfCacheLog);
        swf::ensure_loaders_registered();
        return swfCacheFuzzMovie();
    }();
    static testsupport::RecordingRenderHandler renderer;

    // The reader gets a writable buffer, so each input has its own copy and the static bytes stay
    // as built.
    std::vector<std::uint8_t> copy(movieBytes);
    swf::movie_def_impl* movie = new swf::movie_def_impl(nullptr, swf::DO_LOAD_BITMAPS, swf::DO_LOAD_FONT_SHAPES);
    // Held before the read, so a passing reference released during it cannot delete the movie; the
    // drop_ref at the end balances it.
    movie->add_ref();
    movie->read(new swf::ev_file(swf::ev_file::memory_buffer, static_cast<int>(copy.size()), copy.data()));

    // An exactly sized copy, so a read past the end is caught.
    const int usable = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(block.get(), data, size);
    {
        swf::ev_file in(swf::ev_file::memory_buffer, usable, block.get());
        movie->input_cached_data(&in);
    }

    swf::set_render_handler(&renderer);
    unsigned sum = 0;
    for (int id : {1, 3, 0x8002})
    {
        swf::shape_character_def* shape = dynamic_cast<swf::shape_character_def*>(movie->get_character_def(id));
        if (!shape)
            continue;
        for (float scale : {1.0f, 3.0f})
        {
            swf::matrix m;
            m.m_[0][0] = m.m_[1][1] = scale;
            // A morph also passes the cast to a plain shape above, so it is picked out first and
            // drawn at 0.5.
            if (swf::morph2_character_def* morph = dynamic_cast<swf::morph2_character_def*>(shape))
                morph->display(0.5f, m, swf::cxform(), 1.0f);
            else
                shape->display(m, swf::cxform(), 1.0f, shape->get_fill_styles(), shape->get_line_styles());
        }
        // Inside the outline of size 1000, whose curve passes (750,750) at its middle.
        sum += shape->point_test_local(500, 500);
    }
    for (const testsupport::RenderCall& call : renderer.calls)
        for (std::int16_t v : call.coords)
            sum += static_cast<unsigned>(v);
    // The renderer is static, so calls left here would pile up from input to input.
    renderer.calls.clear();
    swf::set_render_handler(nullptr);

    swf::ev_file out(swf::ev_file::memory_buffer);
    movie->output_cached_data(&out, swf::cache_options());
    (void)sum;
    movie->drop_ref();
    return 0;
}

} // namespace rookfuzz

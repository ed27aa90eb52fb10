// Fill and line styles, shape records, mesh sets, drawing and hit tests of
// DefineShape 1 to 4, through whole movies and a recording renderer.
#include "MovieTestSupport.h"

#include "base/ev_file.h"
#include "movie/mesh_set.h"
#include "movie/shape.h"
#include "movie/sprite_definition.h"
#include "movie/styles.h"
#include "support/RecordingRenderHandler.h"
#include "support/StarShapes.h"
#include "support/SwfWriter.h"

#include <array>
#include <cmath>
#include <random>

using movietest::countLogLines;
using testsupport::RecordedBitmap;
using testsupport::RenderCall;
using testsupport::SwfWriter;

namespace
{

// Builds DefineShape records field by field with SwfWriter, wraps them in a small movie, loads
// that with the player, and checks the styles, paths, meshes and hit tests that come out. The
// fixture holds the loaded movie and a recording renderer. A drawing test loads a shape, clears
// the recorded calls where earlier ones would count, calls display and then reads the calls back.
// Loading a second shape gives up the first movie, so shape pointers are good until the next load.
// The later tests need no movie and work directly on paths, the triangle stripper, mesh sets and
// the curve error setting.
typedef std::vector<std::uint8_t> ShapeBytes;
typedef SwfWriter::FillStyle Fill;
typedef SwfWriter::LineStyle Line;
typedef SwfWriter::StyleChange Change;

// Order is x min, x max, y min, y max. loadShape writes these bounds whatever outline the body
// draws, so an outline may reach beyond them; the hit tests make use of that.
const std::int32_t kShapeBounds[4] = {0, 2000, 0, 1000};

class ShapeDefinitions : public movietest::MovieLoadingTest
{
protected:
    // The curve error is set for each test because mesh tolerances follow from it: MeshCacheBands
    // expects 15 at scale 1 with an error of 1. The movie pointer starts as null, since both
    // loadShape and TearDown drop whatever it holds.
    void SetUp() override
    {
        movietest::MovieLoadingTest::SetUp();
        swf::ensure_loaders_registered();
        swf::set_render_handler(&m_renderer);
        swf::set_curve_max_pixel_error(1.0f);
        m_movie = nullptr;
    }
    // The movie goes first, while the render handler is still set. The handler is then cleared
    // because it points at a member of this fixture, which dies with the test, while the setting
    // itself is global.
    void TearDown() override
    {
        if (m_movie)
            m_movie->drop_ref();
        swf::set_render_handler(nullptr);
        movietest::MovieLoadingTest::TearDown();
    }

    // The shape of one DefineShape record (id 1) after the given records.
    swf::shape_character_def* loadShape(int tagType, const ShapeBytes& body, const ShapeBytes& before = {},
                                        std::uint8_t shape4Flags = 0)
    {
        // The fixture keeps one movie at a time. A test that loads twice must not use the first
        // shape after the second call, because this gives up the reference that kept its movie.
        if (m_movie)
            m_movie->drop_ref();
        SwfWriter w;
        // The extra records come before the shape, so a definition it refers to, such as the
        // bitmap of a fill, is already in the dictionary when its styles are read.
        w.raw(before).defineShape(tagType, 1, kShapeBounds, body, shape4Flags).showFrame().end();
        m_movie = load(SwfWriter::movie(w.bytes()));
        // The cast gives null when id 1 is missing or is not a shape, so callers assert on the
        // result before using it.
        return dynamic_cast<swf::shape_character_def*>(m_movie->get_character_def(1));
    }

    testsupport::RecordingRenderHandler m_renderer;
    // Holds the reference that load returned. A test that calls load itself stores the movie here
    // too, and TearDown then drops it.
    swf::movie_def_impl* m_movie;
};

// Styles, then records drawing a closed outline of (dx, dy) steps from the
// move-to point with fill 0 = 1 and line = the given index.
ShapeBytes outlineBody(int tagType, const std::vector<Fill>& fills, const std::vector<Line>& lines,
                       std::pair<int, int> start, const std::vector<std::pair<int, int>>& steps, int line = 0,
                       int fill0 = 1)
{
    // The same widths, 4 and 4, go into the bit width byte and into the style change, because the
    // reader takes the index sizes of a record from the widths announced before it. Four bits
    // allow indices up to 15, enough for tests that select a style beyond the arrays. The tag type
    // decides how the styles are written, so it must match the one given to loadShape.
    SwfWriter w;
    w.styleArrays(fills, lines, tagType).shapeBitWidths(4, 4);
    Change c;
    c.moveTo = start;
    c.fill0 = static_cast<std::uint32_t>(fill0);
    // A line of 0 leaves the field out of the record, whereas fill 0 is written even when it is 0.
    // An outline without a fill therefore carries an explicit "no fill".
    if (line)
        c.line = static_cast<std::uint32_t>(line);
    w.shapeStyleChange(c, 4, 4);
    for (const auto& s : steps)
        w.shapeStraightEdge(s.first, s.second);
    return w.shapeEnd().bytes();
}

// From (0, 0) the steps visit (2000, 0), (2000, 1000) and (0, 1000) and come back to the start, so
// the outline is closed and fills kShapeBounds exactly: area 2,000,000 and perimeter 6000.
const std::vector<std::pair<int, int>> kRectangleSteps = {{2000, 0}, {0, 1000}, {-2000, 0}, {0, -1000}};

TEST_F(ShapeDefinitions, ColourBytesFollowTheShapeVersion)
{
    // Every colour below is written with alpha 128. DefineShape and DefineShape2 (tags 2 and 22)
    // store three bytes a colour, so the alpha is lost and reads as 255; DefineShape3 and 4 (32
    // and 83) store four and give 128 back.
    struct ColourCase
    {
        int tagType;
        std::uint8_t alpha;
    };
    const ColourCase cases[] = {{2, 255}, {22, 255}, {32, 128}, {83, 128}};
    for (const ColourCase& c : cases)
    {
        SCOPED_TRACE(c.tagType);
        Line line;
        line.r = 4;
        line.g = 5;
        line.b = 6;
        line.a = 128;
        // The gradient stands between two solid fills on purpose: if its stops were read with the
        // wrong number of colour bytes, the third fill and the line style after it would come out
        // shifted.
        Fill gradient;
        gradient.type = 0x10;
        gradient.stops = {{0, 7, 8, 9, 128}, {255, 1, 1, 1, 128}};
        swf::shape_character_def* s = loadShape(
            c.tagType,
            outlineBody(c.tagType, {Fill::solid(1, 2, 3, 128), gradient, Fill::solid(10, 11, 12, 128)}, {line},
                        {0, 0}, kRectangleSteps));
        ASSERT_NE(nullptr, s);
        ASSERT_EQ(3, s->get_fill_styles().size());
        EXPECT_TRUE(s->get_fill_styles()[0].m_color == swf::rgba(1, 2, 3, c.alpha));
        EXPECT_TRUE(s->get_fill_styles()[1].m_gradients[0].m_color == swf::rgba(7, 8, 9, c.alpha));
        EXPECT_TRUE(s->get_fill_styles()[2].m_color == swf::rgba(10, 11, 12, c.alpha));
        ASSERT_EQ(1, s->get_line_styles().size());
        EXPECT_TRUE(s->get_line_styles()[0].m_color == swf::rgba(4, 5, 6, c.alpha));
        EXPECT_EQ(20, s->get_line_styles()[0].m_width);
        EXPECT_EQ(1, s->get_paths().size());
    }
}

TEST_F(ShapeDefinitions, GradientStopsFocalGradientsAndLineStyle2)
{
    Fill three;
    three.type = 0x12;
    // Fills the upper four bits of the byte that holds the stop count. The reader has to mask them
    // off: three stops must read as 3, not as 0xF3 = 243.
    three.countHighBits = 0xF;
    three.stops = {{0, 255, 0, 0, 255}, {128, 0, 255, 0, 255}, {255, 0, 0, 255, 255}};
    Fill focal;
    focal.type = 0x13;
    focal.stops = {{0, 1, 1, 1, 1}, {255, 2, 2, 2, 2}};
    focal.focalPoint = 0x0180;
    // A line style with a fill stores that fill in place of a colour, and a miter join (2) adds a
    // limit field. Both change the length of the style, so the plain style after it also shows
    // that the reader stopped at the right byte.
    Line miterWithFill;
    miterWithFill.join = 2;
    miterWithFill.miterLimit = 0x0280;
    miterWithFill.hasFill = true;
    miterWithFill.fill = Fill::solid(9, 8, 7);
    miterWithFill.startCap = 1;
    miterWithFill.endCap = 2;
    miterWithFill.noClose = true;
    Line plain;
    plain.r = 50;
    plain.a = 60;
    plain.noVScale = true;
    swf::shape_character_def* s = loadShape(
        83, outlineBody(83, {three, focal, Fill::solid(30, 31, 32, 33)}, {miterWithFill, plain}, {0, 0}, kRectangleSteps));
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(3, s->get_fill_styles().size());
    EXPECT_EQ(3, s->get_fill_styles()[0].m_gradients.size());
    // A gradient fill takes the colour of its first stop, here red, as its plain colour.
    EXPECT_TRUE(s->get_fill_styles()[0].m_color == swf::rgba(255, 0, 0, 255));
    EXPECT_EQ(0x13, s->get_fill_styles()[1].m_type);
    // The stops of a focal gradient are read past but not kept, so the style has the type 0x13 and
    // no gradient entries.
    EXPECT_EQ(0, s->get_fill_styles()[1].m_gradients.size());
    // The focal gradient left the reader at the next style.
    EXPECT_TRUE(s->get_fill_styles()[2].m_color == swf::rgba(30, 31, 32, 33));
    const swf::line_style& first = s->get_line_styles()[0];
    EXPECT_EQ(2, first.m_join);
    // The limit is kept as stored, in 8.8 fixed point: 0x0280 is 2.5.
    EXPECT_EQ(0x0280, first.m_miter_limit);
    EXPECT_TRUE(first.m_has_fill);
    // With a fill there is no colour in the record, so the line's own colour is opaque white and
    // the real one sits in the nested fill style.
    EXPECT_TRUE(first.m_color == swf::rgba(255, 255, 255, 255));
    EXPECT_TRUE(first.m_fill_style.m_color == swf::rgba(9, 8, 7, 255));
    EXPECT_EQ(1, first.m_start_cap);
    EXPECT_EQ(2, first.m_end_cap);
    EXPECT_TRUE(first.m_no_close);
    const swf::line_style& second = s->get_line_styles()[1];
    EXPECT_TRUE(second.m_color == swf::rgba(50, 0, 0, 60));
    EXPECT_TRUE(second.m_no_vscale);
    // This join is not a miter, so the record has no limit field and the value stays 0.
    EXPECT_EQ(0, second.m_miter_limit);
}

TEST_F(ShapeDefinitions, BitmapFillsRepeatOnlyFor0x42)
{
    // A DefineBits record gives bitmap 9.
    const ShapeBytes bits = SwfWriter().record(6, {9, 0}).bytes();
    // The bitmap record's body is just the id, 9 in little-endian order, with no image data. That
    // is enough for the fills to find a bitmap character under that id.
    std::vector<Fill> fills;
    for (std::uint8_t type : {0x40, 0x41, 0x42, 0x43})
    {
        Fill f;
        f.type = type;
        f.bitmapId = 9;
        f.matrix.hasScale = true;
        // The scale is 16.16 fixed point: 20 twips to a bitmap pixel. The loaded style keeps the
        // opposite mapping, from shape space to bitmap space, so the test expects 1/20 = 0.05 in
        // its matrix.
        f.matrix.scaleX = f.matrix.scaleY = 20 << 16;
        fills.push_back(f);
    }
    // No record defines bitmap 99. The style must still load, with a null bitmap, and applying it
    // must make no render call at all.
    Fill missing;
    missing.type = 0x40;
    missing.bitmapId = 99;
    fills.push_back(missing);
    swf::shape_character_def* s = loadShape(32, outlineBody(32, fills, {}, {0, 0}, kRectangleSteps), bits);
    ASSERT_NE(nullptr, s);
    // Wrap values in the order of the types 0x40 to 0x43: 0 is the repeating mode and 1 the other.
    const int expectedWrap[] = {1, 1, 0, 1};
    for (int i = 0; i < 4; ++i)
    {
        m_renderer.calls.clear();
        const swf::fill_style& f = s->get_fill_styles()[i];
        ASSERT_NE(nullptr, f.m_bitmap_character.get_ptr());
        EXPECT_NEAR(1.0f / 20.0f, f.m_bitmap_matrix.m_[0][0], 1e-6);
        f.apply(0, 1.0f);
        ASSERT_EQ(1u, m_renderer.calls.size());
        EXPECT_EQ("fill_style_bitmap", m_renderer.calls[0].op);
        EXPECT_EQ(expectedWrap[i], m_renderer.calls[0].wrap);
    }
    m_renderer.calls.clear();
    EXPECT_EQ(nullptr, s->get_fill_styles()[4].m_bitmap_character.get_ptr());
    s->get_fill_styles()[4].apply(0, 1.0f);
    EXPECT_TRUE(m_renderer.calls.empty());
}

// Makes a gradient style without the loader, so sampling can be tested on stops a test picks
// freely. Ratios are narrowed to a byte and must lie in 0 to 255; the callers list them in rising
// order.
swf::fill_style gradientOf(int type, const std::vector<std::pair<int, swf::rgba>>& stops)
{
    swf::fill_style f;
    f.m_type = type;
    f.m_gradients.resize(static_cast<int>(stops.size()));
    for (std::size_t i = 0; i < stops.size(); ++i)
    {
        f.m_gradients[static_cast<int>(i)].m_ratio = static_cast<std::uint8_t>(stops[i].first);
        f.m_gradients[static_cast<int>(i)].m_color = stops[i].second;
    }
    return f;
}

swf::rgba pixelOf(const RecordedBitmap* b, int x, int y)
{
    // Pixels are four bytes each, row after row without padding. In a 64 pixel wide bitmap (31,
    // 31) starts at byte (31 * 64 + 31) * 4 = 8060. Nothing checks the range, so x and y must lie
    // inside the bitmap.
    const std::uint8_t* p = &b->pixels[static_cast<std::size_t>((y * b->get_width() + x) * 4)];
    return swf::rgba(p[0], p[1], p[2], p[3]);
}

TEST_F(ShapeDefinitions, GradientBitmaps)
{
    swf::fill_style linear =
        gradientOf(0x10, {{0, swf::rgba(255, 0, 0, 255)}, {255, swf::rgba(0, 0, 255, 255)}});
    swf::smart_ptr<swf::bitmap_info> bitmap = linear.create_gradient_bitmap();
    // The smart pointer holds a reference of its own, so the one that came with the new bitmap is
    // given back here. The bitmap then lives until the smart pointer is assigned again, which is
    // why b is fetched anew after the second bitmap is made.
    bitmap->drop_ref();
    RecordedBitmap* b = static_cast<RecordedBitmap*>(bitmap.get_ptr());
    ASSERT_EQ(256, b->get_width());
    ASSERT_EQ(1, b->get_height());
    EXPECT_TRUE(pixelOf(b, 0, 0) == swf::rgba(255, 0, 0, 255));
    // One pixel per ratio: at 128 the blue share is 128/255, which gives red 255 - 128 = 127 and
    // blue 128.
    EXPECT_TRUE(pixelOf(b, 128, 0) == swf::rgba(127, 0, 128, 255));
    EXPECT_TRUE(pixelOf(b, 255, 0) == swf::rgba(0, 0, 255, 255));

    // Black to white: each pixel's red is its ratio.
    swf::fill_style radial = gradientOf(0x12, {{0, swf::rgba(0, 0, 0, 255)}, {255, swf::rgba(255, 255, 255, 255)}});
    bitmap = radial.create_gradient_bitmap();
    bitmap->drop_ref();
    b = static_cast<RecordedBitmap*>(bitmap.get_ptr());
    ASSERT_EQ(64, b->get_width());
    ASSERT_EQ(64, b->get_height());
    // The centre lies between pixels, at (31.5, 31.5), so this pixel is 0.707 away from it. Over a
    // radius of about 32 pixels that is 0.707 / 32 * 255 = 5.6, cut to 5. The corners are some
    // 44.5 pixels out, beyond the radius, and hold the last stop's colour.
    EXPECT_EQ(5, pixelOf(b, 31, 31).r);
    EXPECT_EQ(255, pixelOf(b, 0, 0).r);
    EXPECT_EQ(255, pixelOf(b, 63, 0).r);
    EXPECT_EQ(255, pixelOf(b, 0, 63).r);
    EXPECT_EQ(255, pixelOf(b, 63, 63).r);

    swf::fill_style solid;
    // A style that is not a gradient has no bitmap to make, and says so with null.
    EXPECT_EQ(nullptr, solid.create_gradient_bitmap());
}

TEST_F(ShapeDefinitions, SampleGradient)
{
    const swf::rgba red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);
    // Two stops share the ratio 100, a span of no width. Sampling there must give the first of
    // them, green, and must not divide by the zero width.
    swf::fill_style f = gradientOf(0x10, {{50, red}, {100, green}, {100, blue}, {200, red}});
    EXPECT_TRUE(f.sample_gradient(0) == red);   // below the first stop
    EXPECT_TRUE(f.sample_gradient(255) == red); // above the last
    EXPECT_TRUE(f.sample_gradient(100) == green);
    // 75 is halfway from 50 to 100, so red and green are both 127.5, which rounds up to 128.
    EXPECT_TRUE(f.sample_gradient(75) == swf::rgba(128, 128, 0, 255));
    // No stops: the style's own colour, never a stop that is not there.
    swf::fill_style none;
    none.m_type = 0x10;
    none.m_color = swf::rgba(1, 2, 3, 4);
    EXPECT_TRUE(none.sample_gradient(10) == swf::rgba(1, 2, 3, 4));
}

TEST_F(ShapeDefinitions, FillCountExtensions)
{
    // DefineShape: 0xFF means 255 fills and no 16-bit count follows.
    SwfWriter w;
    w.u8(0xFF);
    for (int i = 0; i < 255; ++i)
        w.fillStyle(Fill::solid(static_cast<std::uint8_t>(i), 0, 0), 2);
    // Unlike the fill count, the line count of a plain DefineShape does have the long form: 0xFF
    // is followed by a 16-bit 2, and two styles are read. Had the reader taken a 16-bit count
    // after the fills' 0xFF as well, everything up to here would be out of step.
    w.u8(0xFF).u16(2).lineStyle(Line(), 2).lineStyle(Line(), 2).shapeBitWidths(0, 0).shapeEnd();
    swf::shape_character_def* s = loadShape(2, w.bytes());
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(255, s->get_fill_styles().size());
    // Each fill's red is its own index, so 254 in the last one shows that the whole list was read
    // in step.
    EXPECT_EQ(254, s->get_fill_styles()[254].m_color.r);
    EXPECT_EQ(2, s->get_line_styles().size());

    // DefineShape2: 0xFF and a 16-bit count.
    SwfWriter w2;
    // The last argument asks for the long count form although three fills would fit the short one,
    // so the test needs no list of 255.
    w2.styleArrays({Fill::solid(1, 1, 1), Fill::solid(2, 2, 2), Fill::solid(3, 3, 3)}, {Line()}, 22, true);
    w2.shapeBitWidths(0, 0).shapeEnd();
    s = loadShape(22, w2.bytes());
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(3, s->get_fill_styles().size());
    EXPECT_EQ(1, s->get_line_styles().size());
    EXPECT_EQ(0, s->get_paths().size());
}

TEST_F(ShapeDefinitions, EdgeRecords)
{
    SwfWriter w;
    w.styleArrays({Fill::solid(1, 1, 1)}, {}, 22).shapeBitWidths(1, 0);
    Change c;
    c.moveTo = std::make_pair(-300, 400);
    c.fill1 = 1;
    w.shapeStyleChange(c, 1, 0);
    // Two edges along the axes, one slanted edge and a curve, which a record stores in different
    // forms. Deltas add up from the move-to point: x goes -300, -200, -200, -193, and the curve
    // puts its control point at -183 and its end at -173.
    w.shapeStraightEdge(100, 0).shapeStraightEdge(0, -50).shapeStraightEdge(7, 9, 10).shapeCurvedEdge(10, 0, 10, 0);
    swf::shape_character_def* s = loadShape(22, w.shapeEnd().bytes());
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(1, s->get_paths().size());
    const swf::path& p = s->get_paths()[0];
    EXPECT_EQ(0, p.m_fill0);
    EXPECT_EQ(1, p.m_fill1);
    EXPECT_FLOAT_EQ(-300.0f, p.m_ax);
    EXPECT_FLOAT_EQ(400.0f, p.m_ay);
    ASSERT_EQ(4, p.m_edges.size());
    struct EdgeWant
    {
        float cx, cy, ax, ay;
        bool straight;
    };
    // The points are absolute, not deltas. A straight edge has its control point equal to its end
    // point, which is how it is told from a curve.
    const EdgeWant want[] = {{-200, 400, -200, 400, true},
                             {-200, 350, -200, 350, true},
                             {-193, 359, -193, 359, true},
                             {-183, 359, -173, 359, false}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(want[i].cx, p.m_edges[i].m_cx);
        EXPECT_FLOAT_EQ(want[i].cy, p.m_edges[i].m_cy);
        EXPECT_FLOAT_EQ(want[i].ax, p.m_edges[i].m_ax);
        EXPECT_FLOAT_EQ(want[i].ay, p.m_edges[i].m_ay);
        EXPECT_EQ(want[i].straight, p.m_edges[i].is_straight());
    }
}

TEST_F(ShapeDefinitions, CurveFromOrigin)
{
    SwfWriter w;
    w.styleArrays({}, {Line()}, 22).shapeBitWidths(0, 1);
    Change c;
    c.line = 1;
    // No move-to comes before the curve, so the pen must start at (0, 0). The end point counts
    // from the control point, not from the start: 10 + 10 = 20.
    w.shapeStyleChange(c, 0, 1).shapeCurvedEdge(10, 0, 10, 0);
    swf::shape_character_def* s = loadShape(22, w.shapeEnd().bytes());
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(1, s->get_paths().size());
    const swf::edge& e = s->get_paths()[0].m_edges[0];
    EXPECT_FLOAT_EQ(10.0f, e.m_cx);
    EXPECT_FLOAT_EQ(0.0f, e.m_cy);
    EXPECT_FLOAT_EQ(20.0f, e.m_ax);
    EXPECT_FLOAT_EQ(0.0f, e.m_ay);
}

TEST_F(ShapeDefinitions, NewStyleListsRebaseAndMarkNewShapes)
{
    SwfWriter w;
    w.styleArrays({Fill::solid(1, 0, 0), Fill::solid(2, 0, 0), Fill::solid(3, 0, 0)}, {Line()}, 32).shapeBitWidths(2, 1);
    Change first;
    first.moveTo = std::make_pair(0, 0);
    first.fill0 = 1;
    // Leaves the pen at (100, 100). The edge after the new style list moves it to (0, 100), which
    // is where the last path of this shape must start.
    w.shapeStyleChange(first, 2, 1).shapeStraightEdge(100, 0).shapeStraightEdge(0, 100);
    // A new list of two fills and one line: its selections come after it.
    Change fresh;
    fresh.newStyles = SwfWriter().styleArrays({Fill::solid(4, 0, 0), Fill::solid(5, 0, 0)}, {Line()}, 32).bytes();
    fresh.newFillBits = 2;
    fresh.newLineBits = 1;
    // This record is still written with the old widths, 2 and 1; the ones it carries take effect
    // from the next record on. Here both pairs are equal.
    w.shapeStyleChange(fresh, 2, 1);
    // Edges straight after: a path with styles -1.
    w.shapeStraightEdge(-100, 0);
    Change select;
    select.fill0 = 2;
    select.fill1 = 0;
    select.line = 1;
    w.shapeStyleChange(select, 2, 1).shapeStraightEdge(0, -100);
    // A style change right before the end adds no path.
    Change last;
    last.fill0 = 1;
    w.shapeStyleChange(last, 2, 1);
    swf::shape_character_def* s = loadShape(32, w.shapeEnd().bytes());
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(5, s->get_fill_styles().size());
    EXPECT_EQ(2, s->get_line_styles().size());
    // The four paths are the first outline, the empty marker of the new shape, the edge drawn with
    // no style selected, and the edge with the new selections.
    ASSERT_EQ(4, s->get_paths().size());
    const swf::array<swf::path>& paths = s->get_paths();
    EXPECT_EQ(1, paths[0].m_fill0);
    EXPECT_EQ(2, paths[0].m_edges.size());
    EXPECT_FALSE(paths[0].m_new_shape);
    EXPECT_TRUE(paths[1].m_new_shape);
    EXPECT_TRUE(paths[1].is_empty());
    EXPECT_EQ(-1, paths[2].m_fill0);
    EXPECT_EQ(-1, paths[2].m_fill1);
    EXPECT_EQ(-1, paths[2].m_line);
    EXPECT_FLOAT_EQ(0.0f, paths[2].m_ax);
    EXPECT_EQ(5, paths[3].m_fill0);
    EXPECT_EQ(0, paths[3].m_fill1);
    EXPECT_EQ(2, paths[3].m_line);
    EXPECT_FLOAT_EQ(0.0f, paths[3].m_ax);
    EXPECT_FLOAT_EQ(100.0f, paths[3].m_ay);
    // The -1 path is never hit.
    EXPECT_FALSE(paths[2].point_test(50, 50));
}

TEST_F(ShapeDefinitions, DefineShape4BoundsAndFlags)
{
    // The flags 0x03 set the two lowest bits of the DefineShape4 flag byte, which the shape
    // reports as scaling and non-scaling strokes.
    swf::shape_character_def* s = loadShape(83, outlineBody(83, {Fill::solid(1, 1, 1)}, {}, {0, 0}, kRectangleSteps),
                                            {}, 0x03);
    ASSERT_NE(nullptr, s);
    EXPECT_TRUE(s->get_uses_scaling_strokes());
    EXPECT_TRUE(s->get_uses_nonscaling_strokes());
    EXPECT_FLOAT_EQ(2000.0f, s->get_edge_bounds().x_max);
    swf::rect r;
    s->get_bound(&r);
    EXPECT_FLOAT_EQ(1000.0f, r.y_max);
    s->compute_bound(&r);
    EXPECT_FLOAT_EQ(2000.0f, r.x_max);
    EXPECT_FLOAT_EQ(0.0f, r.y_min);
}

TEST_F(ShapeDefinitions, DefineShapeInsideASpriteIsRefused)
{
    SwfWriter inner;
    inner.defineShape(2, 4, kShapeBounds, outlineBody(2, {Fill::solid(1, 1, 1)}, {}, {0, 0}, kRectangleSteps));
    inner.showFrame().end();
    SwfWriter w;
    w.defineSprite(5, 1, inner.bytes()).showFrame().end();
    // Loads without loadShape, since the shape sits in a sprite. The fixture's movie is still null
    // at this point, so nothing is overwritten. The refusal must cost one log line and the shape
    // alone: the sprite around it is still defined.
    m_movie = load(SwfWriter::movie(w.bytes()));
    EXPECT_EQ(1, countLogLines("add_character tag appears in sprite tags!\n"));
    EXPECT_EQ(nullptr, m_movie->get_character_def(4));
    EXPECT_NE(nullptr, m_movie->get_character_def(5));
}

// ---- mesh sets and drawing ----

double stripArea(const std::vector<std::int16_t>& c)
{
    // Takes the coordinates as one triangle strip: each three points in a row form a triangle. The
    // winding flips from one to the next, hence the absolute value. The square (0, 0), (10, 0),
    // (0, 10), (10, 10) gives 50 + 50 = 100. Triangles with a repeated point add 0, so joined
    // strips do no harm, while overlapping ones count twice. Fewer than three points give 0.
    double area = 0;
    for (std::size_t i = 0; i + 5 < c.size(); i += 2)
    {
        const double ax = c[i], ay = c[i + 1], bx = c[i + 2], by = c[i + 3], cx = c[i + 4], cy = c[i + 5];
        area += std::fabs((bx - ax) * (cy - ay) - (cx - ax) * (by - ay)) / 2;
    }
    return area;
}

std::vector<const RenderCall*> callsNamed(const testsupport::RecordingRenderHandler& r, const std::string& op)
{
    // The pointers go into the renderer's own list of calls. They are good until that list is
    // cleared or another drawing adds to it.
    std::vector<const RenderCall*> out;
    for (const RenderCall& c : r.calls)
        if (c.op == op)
            out.push_back(&c);
    return out;
}

swf::matrix scaled(float s)
{
    swf::matrix m;
    m.m_[0][0] = s;
    m.m_[1][1] = s;
    return m;
}

std::vector<float> tolerancesOf(const swf::shape_character_def* s)
{
    std::vector<float> out;
    for (int i = 0; i < s->get_cached_meshes().size(); ++i)
        out.push_back(s->get_cached_meshes()[i]->get_error_tolerance());
    return out;
}

TEST_F(ShapeDefinitions, MeshCacheBands)
{
    swf::shape_character_def* s = loadShape(22, outlineBody(22, {Fill::solid(1, 1, 1)}, {}, {0, 0}, kRectangleSteps));
    ASSERT_NE(nullptr, s);
    const swf::cxform cx;
    // With a pixel scale and a curve error of 1, a new mesh gets the tolerance 15 / scale: 15 at
    // scale 1, then 7.5 at scale 2, kept beside the first.
    s->display(scaled(1), cx, 1.0f, s->get_fill_styles(), s->get_line_styles());
    EXPECT_EQ(std::vector<float>({15.0f}), tolerancesOf(s));
    s->display(scaled(2), cx, 1.0f, s->get_fill_styles(), s->get_line_styles());
    EXPECT_EQ(std::vector<float>({15.0f, 7.5f}), tolerancesOf(s));
    m_renderer.calls.clear();
    // A mesh made for this scale would have the tolerance 15 / 1.5 = 10. The one of 15 is too
    // coarse, but the one of 7.5 is finer than needed and close enough, so it is drawn again and
    // the cache does not grow.
    s->display(scaled(1.5f), cx, 1.0f, s->get_fill_styles(), s->get_line_styles());
    EXPECT_EQ(std::vector<float>({15.0f, 7.5f}), tolerancesOf(s));
    EXPECT_EQ(1u, callsNamed(m_renderer, "draw_mesh_strip").size());
    // 15 / 0.2 = 75. The cached meshes are far finer than this scale needs, so a coarser one is
    // built. It goes to the front: the list runs from coarse to fine.
    s->display(scaled(0.2f), cx, 1.0f, s->get_fill_styles(), s->get_line_styles());
    ASSERT_EQ(3u, tolerancesOf(s).size());
    EXPECT_NEAR(75.0f, tolerancesOf(s)[0], 1e-3);
    EXPECT_EQ(15.0f, tolerancesOf(s)[1]);
    // A vanishing scale draws and builds nothing.
    m_renderer.calls.clear();
    s->display(scaled(1e-7f), cx, 1.0f, s->get_fill_styles(), s->get_line_styles());
    EXPECT_TRUE(m_renderer.calls.empty());
    EXPECT_EQ(3u, tolerancesOf(s).size());
    // Copying a shape over it keeps its meshes; flushing drops them.
    swf::smart_ptr<swf::shape_character_def> other = new swf::shape_character_def(nullptr);
    *s = *other;
    EXPECT_EQ(3u, tolerancesOf(s).size());
    EXPECT_EQ(0, s->get_paths().size());
    s->flush_cache();
    EXPECT_TRUE(tolerancesOf(s).empty());
}

TEST_F(ShapeDefinitions, FillsInStyleOrderThenStrokes)
{
    // Two rectangles side by side, fill 2 left and fill 1 right, stroked
    // with line 1.
    SwfWriter w;
    Line red;
    red.r = 255;
    red.width = 40;
    // The left rectangle comes first in the records but uses fill 2. The drawing must follow the
    // order of the styles instead, so blue (fill 1, right) is expected before green (fill 2,
    // left).
    w.styleArrays({Fill::solid(0, 0, 255), Fill::solid(0, 255, 0)}, {red}, 22).shapeBitWidths(2, 1);
    Change left;
    left.moveTo = std::make_pair(0, 0);
    left.fill0 = 2;
    left.line = 1;
    w.shapeStyleChange(left, 2, 1);
    for (const auto& step : std::vector<std::pair<int, int>>{{1000, 0}, {0, 1000}, {-1000, 0}, {0, -1000}})
        w.shapeStraightEdge(step.first, step.second);
    Change right;
    // Only the start and fill 0 change here. The line selected for the left rectangle stays in
    // force, so the right one is stroked with it too.
    right.moveTo = std::make_pair(1000, 0);
    right.fill0 = 1;
    w.shapeStyleChange(right, 2, 1);
    for (const auto& step : std::vector<std::pair<int, int>>{{1000, 0}, {0, 1000}, {-1000, 0}, {0, -1000}})
        w.shapeStraightEdge(step.first, step.second);
    swf::shape_character_def* s = loadShape(22, w.shapeEnd().bytes());
    ASSERT_NE(nullptr, s);
    swf::matrix at;
    // The translation has to reach the renderer in set_matrix. The mesh coordinates stay in shape
    // space, so one cached mesh can serve any placement.
    at.m_[0][2] = 100;
    s->display(at, swf::cxform(), 1.0f, s->get_fill_styles(), s->get_line_styles());
    const std::vector<std::string> ops = m_renderer.ops();
    ASSERT_GE(ops.size(), 8u);
    EXPECT_EQ("set_matrix", ops[0]);
    EXPECT_FLOAT_EQ(100.0f, m_renderer.calls[0].matrix.m_[0][2]);
    EXPECT_EQ("set_cxform", ops[1]);
    EXPECT_EQ("fill_style_color", ops[2]);
    EXPECT_TRUE(m_renderer.calls[2].color == swf::rgba(0, 0, 255, 255));
    EXPECT_EQ("draw_mesh_strip", ops[3]);
    EXPECT_NEAR(1e6, stripArea(m_renderer.calls[3].coords), 1);
    EXPECT_EQ("fill_style_color", ops[4]);
    EXPECT_TRUE(m_renderer.calls[4].color == swf::rgba(0, 255, 0, 255));
    EXPECT_EQ("draw_mesh_strip", ops[5]);
    EXPECT_NEAR(1e6, stripArea(m_renderer.calls[5].coords), 1);
    // Each stroke is a group of three calls: colour, width, strip. The first six calls are the
    // matrix, the colour transform and the two pairs of fill and mesh.
    for (std::size_t i = 6; i < ops.size(); i += 3)
    {
        EXPECT_EQ("line_style_color", ops[i]);
        EXPECT_TRUE(m_renderer.calls[i].color == swf::rgba(255, 0, 0, 255));
        EXPECT_EQ("line_style_width", ops[i + 1]);
        EXPECT_FLOAT_EQ(40.0f, m_renderer.calls[i + 1].width);
        EXPECT_EQ("draw_line_strip", ops[i + 2]);
    }
    EXPECT_FALSE(callsNamed(m_renderer, "draw_line_strip").empty());
}

TEST_F(ShapeDefinitions, StyleIndicesBeyondTheArraysDrawNothing)
{
    // Fill 3 and line 2 of a shape with one of each.
    swf::shape_character_def* s =
        loadShape(22, outlineBody(22, {Fill::solid(1, 1, 1)}, {Line()}, {0, 0}, kRectangleSteps, 2, 3));
    ASSERT_NE(nullptr, s);
    s->display(scaled(1), swf::cxform(), 1.0f, s->get_fill_styles(), s->get_line_styles());
    EXPECT_EQ(std::vector<std::string>({"set_matrix", "set_cxform"}), m_renderer.ops());
    // Drawn with larger arrays, the same meshes are used.
    swf::array<swf::fill_style> fills = s->get_fill_styles();
    fills.resize(3);
    swf::array<swf::line_style> lines = s->get_line_styles();
    lines.resize(2);
    m_renderer.calls.clear();
    s->display(scaled(1), swf::cxform(), 1.0f, fills, lines);
    EXPECT_EQ(1u, callsNamed(m_renderer, "draw_mesh_strip").size());
    EXPECT_FALSE(callsNamed(m_renderer, "draw_line_strip").empty());
}

TEST_F(ShapeDefinitions, FarCoordinatesSaturate)
{
    SwfWriter w;
    w.styleArrays({Fill::solid(1, 1, 1)}, {}, 22).shapeBitWidths(1, 0);
    Change c;
    // Mesh coordinates are 16-bit, and this outline runs from -60000 to 60000. Out-of-range values
    // must stop at -32768 and 32767; wrapped round, -60000 would turn into 5536.
    c.moveTo = std::make_pair(-60000, 0);
    c.fill0 = 1;
    w.shapeStyleChange(c, 1, 0);
    // Edge deltas hold 17 bits at most: two steps each way.
    w.shapeStraightEdge(60000, 0).shapeStraightEdge(60000, 0).shapeStraightEdge(0, 1000);
    w.shapeStraightEdge(-60000, 0).shapeStraightEdge(-60000, 0).shapeStraightEdge(0, -1000);
    swf::shape_character_def* s = loadShape(22, w.shapeEnd().bytes());
    ASSERT_NE(nullptr, s);
    s->display(scaled(1), swf::cxform(), 1.0f, s->get_fill_styles(), s->get_line_styles());
    std::vector<const RenderCall*> strips = callsNamed(m_renderer, "draw_mesh_strip");
    ASSERT_EQ(1u, strips.size());
    std::int16_t lo = 0, hi = 0;
    for (std::size_t i = 0; i < strips[0]->coords.size(); i += 2)
    {
        lo = std::min(lo, strips[0]->coords[i]);
        hi = std::max(hi, strips[0]->coords[i]);
    }
    EXPECT_EQ(-32768, lo);
    EXPECT_EQ(32767, hi);
    // A value that is not a number becomes 0, and fractions are cut towards zero, not rounded
    // down: -5.9 gives -5.
    EXPECT_EQ(0, swf::mesh_coord(std::nanf("")));
    EXPECT_EQ(-5, swf::mesh_coord(-5.9f));
}

// The perimeter sets the allowed error: moving an outline by d along its whole length changes its
// area by about d times that length. For a shape with a hole it counts both outlines.
struct OutlineCase
{
    const char* name;
    ShapeBytes body;
    double area;
    double perimeter;
};

TEST_F(ShapeDefinitions, TrianglesCoverTheOutline)
{
    std::vector<OutlineCase> cases;
    cases.push_back({"rectangle", outlineBody(22, {Fill::solid(1, 1, 1)}, {}, {0, 0}, kRectangleSteps), 2e6, 6000});
    {
        // A 2000 square with a 1000 square hole, both with fill 1 on the
        // same side of their direction of travel.
        SwfWriter w;
        w.styleArrays({Fill::solid(1, 1, 1)}, {}, 22).shapeBitWidths(1, 0);
        Change outer;
        outer.moveTo = std::make_pair(0, 0);
        outer.fill0 = 1;
        w.shapeStyleChange(outer, 1, 0);
        for (const auto& s : std::vector<std::pair<int, int>>{{2000, 0}, {0, 2000}, {-2000, 0}, {0, -2000}})
            w.shapeStraightEdge(s.first, s.second);
        // Sets no fill, so fill 1 stays selected. The hole runs the other way round than the outer
        // square, which puts the fill on its outside; run the same way, the fill would lie within
        // it.
        Change inner;
        inner.moveTo = std::make_pair(500, 500);
        w.shapeStyleChange(inner, 1, 0);
        for (const auto& s : std::vector<std::pair<int, int>>{{0, 1000}, {1000, 0}, {0, -1000}, {-1000, 0}})
            w.shapeStraightEdge(s.first, s.second);
        cases.push_back({"ring", w.shapeEnd().bytes(), 4e6 - 1e6, 12000});
    }
    {
        // Four quadratic arcs round (0, 0), radius 1000, control points on
        // the square's corners.
        SwfWriter w;
        w.styleArrays({Fill::solid(1, 1, 1)}, {}, 22).shapeBitWidths(1, 0);
        Change c;
        c.moveTo = std::make_pair(1000, 0);
        c.fill0 = 1;
        w.shapeStyleChange(c, 1, 0);
        // The first arc goes from (1000, 0) by control point (1000, 1000) to (0, 1000), and the
        // others follow round. The 8000 given as perimeter is that of the enclosing square, which
        // is longer than the curve and so a generous bound.
        w.shapeCurvedEdge(0, 1000, -1000, 0).shapeCurvedEdge(-1000, 0, 0, -1000);
        w.shapeCurvedEdge(0, -1000, 1000, 0).shapeCurvedEdge(1000, 0, 0, 1000);
        // Each arc (P0, K, P2) adds (2 P0xK + 2 KxP2 + P0xP2) / 6 = 5e6 / 6.
        cases.push_back({"curved blob", w.shapeEnd().bytes(), 20e6 / 6, 8000});
    }
    for (const OutlineCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        swf::shape_character_def* s = loadShape(22, c.body);
        ASSERT_NE(nullptr, s);
        m_renderer.calls.clear();
        s->display(scaled(1), swf::cxform(), 1.0f, s->get_fill_styles(), s->get_line_styles());
        std::vector<const RenderCall*> strips = callsNamed(m_renderer, "draw_mesh_strip");
        ASSERT_EQ(1u, strips.size());
        // At scale 1 the tolerance is 15, so the rectangle may be off by 16 * 6000 = 96,000 of its
        // 2,000,000.
        const double tolerance = s->get_cached_meshes()[0]->get_error_tolerance();
        // Flattening and truncation to whole twips move the outline by at
        // most the tolerance (plus a twip) along its length.
        EXPECT_NEAR(c.area, stripArea(strips[0]->coords), (tolerance + 1) * c.perimeter);
    }
}

// A DefineShape4 whose last line style is filled with a bitmap: that
// fill's matrix ends inside a byte, and the shape's bit widths start on the
// next one (the bits between are padding). Read from the padding, the widths
// were garbage and so was the outline (one edge of three). The record is 45
// bytes: one solid fill, one such line style, a triangle. The same holds
// after a new style list inside the records.
ShapeBytes bitmapLineStyles()
{
    Line line;
    line.hasFill = true;
    line.fill.type = 0x41;
    line.fill.bitmapId = 7; // no such bitmap: the style reads all the same
    // An identity placement without translation: 7 bits, one of padding.
    SwfWriter w;
    w.styleArrays({Fill::solid(10, 20, 30)}, {line}, 83);
    return w.bytes();
}

TEST_F(ShapeDefinitions, BitWidthsStartOnAByteAfterABitmapLineFill)
{
    const int side = 250;
    const std::vector<std::pair<int, int>> triangle = {{side, 0}, {0, side}, {-side, -side}};
    // The styles of the record's head, then the records.
    SwfWriter head;
    head.raw(bitmapLineStyles()).shapeBitWidths(1, 1);
    Change start;
    start.moveTo = std::make_pair(0, 0);
    start.fill0 = 1;
    start.line = 1;
    head.shapeStyleChange(start, 1, 1);
    for (const auto& s : triangle)
        head.shapeStraightEdge(s.first, s.second);
    const ShapeBytes body = head.shapeEnd().bytes();
    // Pins the size of the whole record, so that a change in the writer that does away with the
    // padding does not go unnoticed.
    EXPECT_EQ(45u, SwfWriter().defineShape(83, 1, kShapeBounds, body).bytes().size());

    // A second sub-shape whose new style list ends the same way.
    SwfWriter twice;
    twice.raw(bitmapLineStyles()).shapeBitWidths(1, 1);
    twice.shapeStyleChange(start, 1, 1);
    for (const auto& s : triangle)
        twice.shapeStraightEdge(s.first, s.second);
    Change restyle;
    restyle.newStyles = bitmapLineStyles();
    restyle.newFillBits = 2;
    restyle.newLineBits = 2;
    // Written with the old widths, 1 and 1, because the new ones hold from the next record on; the
    // change after it is therefore written with 2 and 2. A mismatch here would shift every later
    // bit.
    twice.shapeStyleChange(restyle, 1, 1);
    Change second = start;
    second.moveTo = std::make_pair(1000, 0);
    twice.shapeStyleChange(second, 2, 2);
    for (const auto& s : triangle)
        twice.shapeStraightEdge(s.first, s.second);

    struct Case
    {
        const char* name;
        ShapeBytes body;
        // Counts the empty path that marks the start of a new shape as well: outline, marker,
        // outline makes 3.
        int paths;
    };
    const Case cases[] = {{"one style list", body, 1}, {"a new style list", twice.shapeEnd().bytes(), 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        swf::shape_character_def* s = loadShape(83, c.body);
        ASSERT_NE(nullptr, s);
        ASSERT_EQ(c.paths, s->get_paths().size());
        for (int i = 0; i < s->get_paths().size(); ++i)
        {
            const swf::path& p = s->get_paths()[i];
            if (p.m_new_shape)
                continue;
            ASSERT_EQ(3, p.m_edges.size());
            // From a start at x = 1000 the edges end at (1250, 0), (1250, 250) and (1000, 0). The
            // last one comes back to the start, and both triangles start at y = 0.
            EXPECT_FLOAT_EQ(p.m_ax + side, p.m_edges[0].m_ax);
            EXPECT_FLOAT_EQ(p.m_ax, p.m_edges[2].m_ax);
            EXPECT_FLOAT_EQ(0, p.m_edges[2].m_ay);
            EXPECT_EQ(i == 0 ? 1 : 2, p.m_fill0);
            EXPECT_EQ(i == 0 ? 1 : 2, p.m_line);
        }
        ASSERT_EQ(c.paths == 1 ? 1 : 2, s->get_line_styles().size());
        EXPECT_TRUE(s->get_line_styles()[0].m_has_fill);
    }
}

// The triangles a recorded drawing's strips hold (those with area), and
// their area.
struct DrawnCorner
{
    // Wider than the 16-bit coordinates it holds, because the tests multiply differences: two of
    // them can reach 65535 * 65535, more than 32 bits hold.
    long long x, y;
};
typedef std::array<DrawnCorner, 3> DrawnTriangle;

std::vector<DrawnTriangle> drawnTriangles(const testsupport::RecordingRenderHandler& renderer, double* area)
{
    std::vector<DrawnTriangle> triangles;
    *area = 0;
    for (const RenderCall* strip : callsNamed(renderer, "draw_mesh_strip"))
    {
        const std::vector<std::int16_t>& c = strip->coords;
        for (std::size_t i = 0; i + 5 < c.size(); i += 2)
        {
            const DrawnTriangle t = {DrawnCorner{c[i], c[i + 1]}, DrawnCorner{c[i + 2], c[i + 3]},
                                     DrawnCorner{c[i + 4], c[i + 5]}};
            // Twice the signed area by the cross product, in whole numbers, so the test for 0 is
            // exact. The triangles dropped here are flat ones, such as those that bridge two
            // strips; they paint nothing, and their corners would count as junctions wrongly.
            const long long twice = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
            if (twice == 0)
                continue;
            triangles.push_back(t);
            *area += std::fabs(static_cast<double>(twice)) / 2;
        }
    }
    return triangles;
}

// Corners of triangles that lie inside a side of another (T-junctions);
// the first three are reported.
int tJunctions(const std::vector<DrawnTriangle>& triangles)
{
    int junctions = 0;
    for (const DrawnTriangle& t : triangles)
        for (int e = 0; e < 3; ++e)
        {
            const DrawnCorner a = t[e], b = t[(e + 1) % 3];
            const long long dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
            for (const DrawnTriangle& u : triangles)
                for (const DrawnCorner& v : u)
                {
                    // The dot product tells how far along the side the corner lies, scaled so that
                    // 0 is one end and length2 the other; both ends are allowed. The cross
                    // products are equal when it lies on the line. For the side (0, 0) to (0, 10)
                    // and the corner (0, 5), along is 50 of 100 and both products are 0: a
                    // junction.
                    const long long along = (v.x - a.x) * dx + (v.y - a.y) * dy;
                    if (along <= 0 || along >= length2 || (v.x - a.x) * dy != (v.y - a.y) * dx)
                        continue;
                    // The count goes on after three reports. A corner shared by several triangles
                    // counts once for each, so the result is meant to be compared with 0 and is no
                    // number of distinct places.
                    if (++junctions <= 3)
                        ADD_FAILURE() << "corner " << v.x << ", " << v.y << " inside the side " << a.x << ", " << a.y
                                      << " to " << b.x << ", " << b.y;
                }
        }
    return junctions;
}

// The triangles of a shape meet corner to corner: no corner of one lies
// inside a side of another (a T-junction, which leaves a pixel uncovered
// once the shape is turned on screen), across all of its fill styles; and
// together they cover its outline once. Seeded random star outlines cut
// into wedges of three fills, whose peaks and notches lie inside sides of
// the bands above and below them.
TEST_F(ShapeDefinitions, TrianglesMeetCornerToCorner)
{
    // The fixed seed gives the same sequence on every run, so a failing star can be found again by
    // its number. The rounds share the generator: a star depends on the draws of those before it,
    // and a round run alone needs them too.
    std::mt19937 random(145114);
    const std::vector<Fill> fills = {Fill::solid(1, 1, 1), Fill::solid(2, 2, 2), Fill::solid(3, 3, 3)};
    for (int round = 0; round < 25; ++round)
    {
        SCOPED_TRACE("star " + std::to_string(round));
        const testsupport::Star star = testsupport::randomStar(random, 3);
        swf::shape_character_def* s = loadShape(22, testsupport::starShapeBody(star, fills, 22));
        ASSERT_NE(nullptr, s);
        m_renderer.calls.clear();
        s->display(scaled(1), swf::cxform(), 1.0f, s->get_fill_styles(), s->get_line_styles());
        double area = 0;
        const std::vector<DrawnTriangle> triangles = drawnTriangles(m_renderer, &area);
        double outline = 0, perimeter = 0;
        for (std::size_t i = 0; i < star.corners.size(); ++i)
        {
            const auto& a = star.corners[i];
            const auto& b = star.corners[(i + 1) % star.corners.size()];
            // The shoelace formula, keeping its sign: the corners must run clockwise on screen (y
            // downwards) for the result to be positive and comparable with the drawn area.
            outline += (static_cast<double>(a.first) * b.second - static_cast<double>(b.first) * a.second) / 2;
            perimeter += std::hypot(b.first - a.first, b.second - a.second);
        }
        // Truncation to whole twips moves the outline by a twip at most.
        EXPECT_NEAR(outline, area, perimeter);
        EXPECT_EQ(0, tJunctions(triangles));
    }
}

// The same across the sub-shapes of one shape (each new style list starts
// one, tessellated on its own): outlines of two sub-shapes that meet along
// a side, where a corner of one lies inside the other's side, upright,
// level or slanted. The two together cover both outlines once.
TEST_F(ShapeDefinitions, SubShapesMeetCornerToCorner)
{
    typedef std::vector<std::pair<int, int>> Outline; // corners, clockwise on screen
    // In the first case the second outline has its peak at y = 500, which cuts it into two bands
    // with a corner at (1000, 500), the middle of the square's right side. The square's own
    // triangles must then have a corner there as well, although it is tessellated apart.
    const struct
    {
        const char* name;
        Outline first, second;
    } cases[] = {
        {"a corner on an upright side", {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}},
         {{1000, 0}, {2000, 500}, {1000, 1000}}},
        {"corners on a level side", {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}},
         {{-500, 1000}, {1500, 1000}, {1500, 2000}, {-500, 2000}}},
        {"a corner on a slanted side", {{0, 0}, {1000, 1000}, {0, 1000}},
         {{0, 0}, {1000, 0}, {1000, 1000}, {500, 500}}},
        {"peaks into the other's band", {{0, 0}, {600, 300}, {1200, 0}, {1200, 900}, {0, 900}},
         {{0, -700}, {1200, -700}, {1200, 0}, {600, 300}, {0, 0}}},
    };
    // Starts at the first corner and walks round. The modulo adds the closing step from the last
    // corner back, so the tables need not repeat the first one.
    auto outlineRecords = [](SwfWriter& w, const Outline& corners, int fillBits, int lineBits) {
        Change c;
        c.moveTo = corners[0];
        c.fill0 = 1;
        w.shapeStyleChange(c, fillBits, lineBits);
        for (std::size_t i = 0; i < corners.size(); ++i)
        {
            const auto& a = corners[i];
            const auto& b = corners[(i + 1) % corners.size()];
            w.shapeStraightEdge(b.first - a.first, b.second - a.second);
        }
    };
    auto twiceArea = [](const Outline& corners) {
        double twice = 0;
        for (std::size_t i = 0; i < corners.size(); ++i)
        {
            const auto& a = corners[i];
            const auto& b = corners[(i + 1) % corners.size()];
            twice += static_cast<double>(a.first) * b.second - static_cast<double>(b.first) * a.second;
        }
        return std::fabs(twice);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SwfWriter w;
        w.styleArrays({Fill::solid(1, 1, 1)}, {}, 22).shapeBitWidths(4, 4);
        outlineRecords(w, c.first, 4, 4);
        Change restyle;
        restyle.newStyles = SwfWriter().styleArrays({Fill::solid(2, 2, 2)}, {}, 22).bytes();
        w.shapeStyleChange(restyle, 4, 4);
        // Selects fill 1 once more, but after the new style list that is the second fill of the
        // whole shape, so the two outlines are drawn as two strips.
        outlineRecords(w, c.second, 4, 4);
        swf::shape_character_def* s = loadShape(22, w.shapeEnd().bytes());
        ASSERT_NE(nullptr, s);
        ASSERT_EQ(2, s->get_fill_styles().size());
        m_renderer.calls.clear();
        s->display(scaled(1), swf::cxform(), 1.0f, s->get_fill_styles(), s->get_line_styles());
        // One strip a fill: the second sub-shape's path keeps the other side
        // reset by its new style list (-1), which is no fill like 0.
        ASSERT_EQ(2u, callsNamed(m_renderer, "draw_mesh_strip").size());
        double area = 0;
        const std::vector<DrawnTriangle> triangles = drawnTriangles(m_renderer, &area);
        // For the first case, (2,000,000 + 1,000,000) / 2 = 1,500,000. The corners are whole twips
        // and nothing is curved, so one square twip is allowed here instead of a perimeter's
        // worth.
        EXPECT_NEAR((twiceArea(c.first) + twiceArea(c.second)) / 2, area, 1.0);
        EXPECT_EQ(0, tJunctions(triangles));
    }
}

TEST_F(ShapeDefinitions, HitTests)
{
    swf::shape_character_def* rectangle =
        loadShape(22, outlineBody(22, {Fill::solid(1, 1, 1)}, {}, {0, 0}, kRectangleSteps));
    ASSERT_NE(nullptr, rectangle);
    EXPECT_TRUE(rectangle->point_test_local(1000, 500));
    EXPECT_FALSE(rectangle->point_test_local(2000.5f, 500));
    EXPECT_FALSE(rectangle->point_test_local(-1, 500));
    EXPECT_TRUE(rectangle->point_test_local(1999.5f, 999.5f));

    // The blob's bounds are the rectangle (0..2000, 0..1000); the blob sits
    // round (0, 0), so only its quarter inside the bounds can be hit.
    SwfWriter w;
    w.styleArrays({Fill::solid(1, 1, 1)}, {}, 22).shapeBitWidths(1, 0);
    Change c;
    c.moveTo = std::make_pair(1000, 0);
    c.fill0 = 1;
    w.shapeStyleChange(c, 1, 0);
    // The first arc's midpoint is (1000 + 2 * 1000 + 0) / 4 = 750 on both axes. Of the probes on
    // the diagonal, 600 is therefore inside the curve and 800 outside it.
    w.shapeCurvedEdge(0, 1000, -1000, 0).shapeCurvedEdge(-1000, 0, 0, -1000);
    w.shapeCurvedEdge(0, -1000, 1000, 0).shapeCurvedEdge(1000, 0, 0, 1000);
    swf::shape_character_def* blob = loadShape(22, w.shapeEnd().bytes());
    ASSERT_NE(nullptr, blob);
    EXPECT_TRUE(blob->point_test_local(0, 0));       // on the bounds' corner, inside the blob
    EXPECT_TRUE(blob->point_test_local(600, 600));   // inside the curve (its midpoint is at 750, 750)
    EXPECT_FALSE(blob->point_test_local(800, 800));  // beyond it, still inside the bounds
    EXPECT_TRUE(blob->point_test_local(999, 10));
    EXPECT_FALSE(blob->point_test_local(1001, 0));
    // Path-level: only a fill on either side makes a path hit; -1 (after a
    // new style list) is no fill, like 0.
    swf::path p(0, 0, -1, 1, 0);
    p.m_edges.push_back(swf::edge(10, 0, 10, 0));
    p.m_edges.push_back(swf::edge(10, 10, 10, 10));
    p.m_edges.push_back(swf::edge(0, 0, 0, 0));
    EXPECT_TRUE(p.point_test(8, 2));
    EXPECT_FALSE(p.point_test(2, 8));
    p.m_fill0 = 0;
    EXPECT_TRUE(p.point_test(8, 2));
    p.m_fill1 = -1;
    EXPECT_FALSE(p.point_test(8, 2));
    p.m_fill0 = 2;
    EXPECT_TRUE(p.point_test(8, 2));
}

TEST_F(ShapeDefinitions, AnOutlineWithoutFillIsNeverHit)
{
    swf::shape_character_def* outline =
        loadShape(22, outlineBody(22, {}, {Line()}, {0, 0}, kRectangleSteps, 1, 0));
    ASSERT_NE(nullptr, outline);
    ASSERT_EQ(1, outline->get_paths().size());
    EXPECT_EQ(0, outline->get_paths()[0].m_fill0);
    EXPECT_EQ(1, outline->get_paths()[0].m_line);
    for (const auto& at : std::vector<std::pair<float, float>>{{1000, 500}, {1, 1}, {1999, 999}, {0, 500}})
        EXPECT_FALSE(outline->point_test_local(at.first, at.second)) << at.first << ", " << at.second;
}

// Every edge, straight or curved, counts the ray over [lower, upper) of
// each rising or falling piece, so points level with a vertex read right
// whatever kinds of edge meet there.
TEST(ShapeHitTest, PointsLevelWithVertices)
{
    // Control point and end point in absolute coordinates, not as deltas. Giving the same point
    // twice makes the edge straight.
    struct Step
    {
        float cx, cy, ax, ay;
    };
    auto make = [](float x, float y, const std::vector<Step>& steps) {
        swf::path p(x, y, 1, 0, 0);
        for (const Step& s : steps)
            p.m_edges.push_back(swf::edge(s.cx, s.cy, s.ax, s.ay));
        return p;
    };
    struct Probe
    {
        float x, y;
        bool inside;
    };
    struct Case
    {
        const char* name;
        swf::path path;
        std::vector<Probe> probes;
    };
    // Each piece counts its lower end and not its upper one. In the triangle, a probe at y = 10 is
    // level with the apex: neither slanted side counts there, so even (5, 10) is outside. At y = 0
    // both count, and (5, 0) lies between them, inside. The curve by (30, 5) reaches x = (20 + 2 *
    // 30 + 20) / 4 = 25 at y = 5, so 22 is inside and 26 is not.
    const std::vector<Case> cases = {
        {"triangle (0, 0) (10, 0) (5, 10)",
         make(0, 0, {{10, 0, 10, 0}, {5, 10, 5, 10}, {0, 0, 0, 0}}),
         {{0, 10, false}, {5, 10, false}, {-5, 10, false}, {-20, 0, false}, {20, 0, false}, {5, 0, true},
          {5, 5, true}, {-1, 5, false}}},
        // Right side: a curve bulging out to (20, 10), then a straight edge.
        {"square with a curve meeting a straight edge at (20, 10)",
         make(0, 0, {{20, 0, 20, 0}, {30, 5, 20, 10}, {20, 20, 20, 20}, {0, 20, 0, 20}, {0, 0, 0, 0}}),
         {{10, 10, true}, {-5, 10, false}, {30, 10, false}, {10, 0, true}, {-5, 0, false}, {10, 20, false},
          {22, 5, true}, {26, 5, false}}},
        // A straight edge meeting a curve: the curve starts the right side.
        {"square with a straight edge meeting a curve at (20, 10)",
         make(0, 0, {{20, 0, 20, 0}, {20, 10, 20, 10}, {30, 15, 20, 20}, {0, 20, 0, 20}, {0, 0, 0, 0}}),
         {{10, 10, true}, {-5, 10, false}, {30, 10, false}, {22, 15, true}, {10, 20, false}}},
        // A curve whose top (10, 10) is a peak level with probes.
        {"arch over (0, 0)-(20, 0)",
         make(0, 0, {{10, 20, 20, 0}, {0, 0, 0, 0}}),
         {{0, 10, false}, {10, 10, false}, {5, 5, true}, {-5, 0, false}, {10, 0, true}, {25, 0, false}}},
        // A curve whose bottom (10, 10) is a valley level with probes.
        {"bowl under (0, 20)-(20, 20)",
         make(0, 20, {{10, 0, 20, 20}, {0, 20, 0, 20}}),
         {{-5, 10, false}, {15, 10, false}, {10, 15, true}, {-5, 20, false}, {25, 20, false}}},
    };
    for (const Case& c : cases)
        for (const Probe& p : c.probes)
            EXPECT_EQ(p.inside, c.path.point_test(p.x, p.y)) << c.name << ": (" << p.x << ", " << p.y << ")";
}

TEST(TriStripper, StripsStartContinueAndJoin)
{
    const swf::point a(0, 0), b(10, 0), c(0, 10), d(10, 10), e(0, 20), f(10, 20);
    swf::tri_stripper continued;
    // A trapezoid is given as top left, top right, bottom left, bottom right. The second starts
    // with c and d, the last two points of the first, so the strip goes on with just e and f: six
    // points instead of eight.
    continued.add_trapezoid(a, b, c, d);
    continued.add_trapezoid(c, d, e, f);
    EXPECT_EQ(1, continued.get_strip_count());
    swf::array<swf::point> out;
    continued.flush(&out);
    ASSERT_EQ(6, out.size());
    EXPECT_TRUE(out[4] == e && out[5] == f);

    // Equal top corners always begin a strip, even where one would fit.
    swf::tri_stripper pointed;
    pointed.add_trapezoid(a, b, c, d);
    pointed.add_trapezoid(d, d, e, f);
    EXPECT_EQ(2, pointed.get_strip_count());

    // Unrelated strips are bridged by doubled points.
    const swf::point x(50, 50), y(60, 50), z(50, 60), w(60, 60);
    swf::tri_stripper apart;
    apart.add_trapezoid(a, b, c, d);
    apart.add_trapezoid(x, y, z, w);
    apart.flush(&out);
    // The end of the first strip and the start of the second are each doubled. The triangles
    // across the gap then have a repeated point and no area, and the second strip starts at an
    // even position (6), which keeps its winding.
    const swf::point want[] = {a, b, c, d, d, x, x, y, z, w};
    ASSERT_EQ(10, out.size());
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(out[i] == want[i]) << i;

    // Of several strips ending where a trapezoid starts, the first after the
    // strip used last takes it, wrapping round to the first.
    swf::tri_stripper shared;
    // All three strips end in c and d, and the last one used is strip 2, so the next three
    // trapezoids go to strips 0, 1 and 2 in turn. The search for the final one starts after strip
    // 2 again and wraps to strip 0, whose points come first in the output.
    for (int i = 0; i < 3; ++i)
        shared.add_trapezoid(a, b, c, d);
    for (int i = 0; i < 3; ++i)
        shared.add_trapezoid(c, d, e, f);
    shared.add_trapezoid(e, f, x, y);
    EXPECT_EQ(3, shared.get_strip_count());
    shared.flush(&out);
    ASSERT_GE(out.size(), 8);
    EXPECT_TRUE(out[6] == x && out[7] == y) << "strip 0, after strip 2";

    // A strip starting with the last two points swapped repeats one.
    swf::tri_stripper swapped;
    swapped.add_trapezoid(a, b, c, d);
    swapped.add_trapezoid(d, c, e, f);
    swapped.flush(&out);
    // Adding c again makes the last two points d and c, the order the second trapezoid starts
    // with. The triangle c, d, c has no area, so the price is one extra point and not a new strip.
    const swf::point want2[] = {a, b, c, d, c, e, f};
    ASSERT_EQ(7, out.size());
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(out[i] == want2[i]) << i;
}

std::vector<std::uint8_t> writtenMeshSet(const swf::mesh_set& set)
{
    swf::ev_file out(swf::ev_file::memory_buffer);
    set.output_cached_data(&out);
    const swf::membuf* buffer = out.get_memory_buffer();
    // Copies the bytes out, since the buffer belongs to the memory file, which ends with this
    // function.
    return std::vector<std::uint8_t>(buffer->data(), buffer->data() + buffer->size());
}

TEST(MeshSetRecord, OneLineStripByteForByte)
{
    swf::mesh_set set;
    set.new_layer();
    const swf::point pts[] = {swf::point(0, 0), swf::point(20, 0)};
    set.add_line_strip(0, pts, 2);
    const std::vector<std::uint8_t> bytes = writtenMeshSet(set);
    SwfWriter want;
    // After a first word of 0 come one layer, no meshes and one line strip, then that strip's
    // style 0 and its 4 coordinates (two points), written as 16-bit x and y. The format is pinned
    // byte for byte, so a change to the layout shows here even when reader and writer still agree.
    want.u32(0).u32(1).u32(0).u32(1).u32(0).u32(4).u16(0).u16(0).u16(20).u16(0);
    EXPECT_EQ(want.bytes(), bytes);

    // Read back, it writes the same bytes.
    std::vector<std::uint8_t> copy(bytes);
    swf::ev_file in(swf::ev_file::memory_buffer, static_cast<int>(copy.size()), copy.data());
    swf::mesh_set back;
    EXPECT_TRUE(back.input_cached_data(&in));
    EXPECT_EQ(bytes, writtenMeshSet(back));
}

TEST(MeshSetRecord, RoundTripOfATessellatedShape)
{
    swf::smart_ptr<swf::shape_character_def> s = new swf::shape_character_def(nullptr);
    // A shape built by hand: a filled and stroked triangle.
    swf::path p(0, 0, 1, 0, 1);
    p.m_edges.push_back(swf::edge(1000, 0, 1000, 0));
    p.m_edges.push_back(swf::edge(500, 800, 0, 800));
    p.m_edges.push_back(swf::edge(0, 0, 0, 0));
    swf::array<swf::path>& paths = const_cast<swf::array<swf::path>&>(s->get_paths());
    paths.push_back(p);
    swf::mesh_set set(s.get_ptr(), 5.0f);
    const std::vector<std::uint8_t> bytes = writtenMeshSet(set);
    std::vector<std::uint8_t> copy(bytes);
    swf::ev_file in(swf::ev_file::memory_buffer, static_cast<int>(copy.size()), copy.data());
    swf::mesh_set back;
    EXPECT_TRUE(back.input_cached_data(&in));
    EXPECT_EQ(bytes, writtenMeshSet(back));
    ASSERT_EQ(1, back.get_layer_count());
    EXPECT_EQ(1, back.get_layer(0).m_meshes.size());
    EXPECT_FALSE(back.get_layer(0).m_line_strips.size() == 0);

    // Every shorter prefix, and counts no input could hold, fail cleanly.
    for (std::size_t n = 0; n < bytes.size(); ++n)
    {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        // The extra byte gives the vector storage even when n is 0. It is not part of the input:
        // the file is opened with the length n.
        cut.push_back(0);
        swf::ev_file shortIn(swf::ev_file::memory_buffer, static_cast<int>(n), cut.data());
        swf::mesh_set partial;
        EXPECT_FALSE(partial.input_cached_data(&shortIn)) << n;
    }
    // Twelve bytes that announce over two thousand million layers. The reader must refuse such a
    // count before it makes room for it, and leave the set without layers.
    std::vector<std::uint8_t> lying = SwfWriter().u32(0).u32(0x7FFFFFFF).u32(0x7FFFFFFF).bytes();
    swf::ev_file lyingIn(swf::ev_file::memory_buffer, static_cast<int>(lying.size()), lying.data());
    swf::mesh_set none;
    EXPECT_FALSE(none.input_cached_data(&lyingIn));
    EXPECT_EQ(0, none.get_layer_count());
}

TEST(CurveError, ClampedSetting)
{
    // Values are held between 1e-6 and 1e6, so a 0 cannot ask for endless subdivision. The setting
    // is global, and the test ends by putting it at 1, the value the fixture above uses.
    swf::set_curve_max_pixel_error(0.0f);
    EXPECT_FLOAT_EQ(1e-6f, swf::get_curve_max_pixel_error());
    swf::set_curve_max_pixel_error(1e9f);
    EXPECT_FLOAT_EQ(1e6f, swf::get_curve_max_pixel_error());
    swf::set_curve_max_pixel_error(1.0f);
    EXPECT_FLOAT_EQ(1.0f, swf::get_curve_max_pixel_error());
}

} // namespace

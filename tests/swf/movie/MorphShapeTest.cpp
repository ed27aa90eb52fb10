// Morph shapes: reading both outlines with paired styles, blending them at
// a ratio and drawing the blend through a mesh set rebuilt per ratio.
#include "MovieTestSupport.h"

#include "movie/mesh_set.h"
#include "movie/morph2.h"
#include "support/RecordingRenderHandler.h"
#include "support/SwfWriter.h"

using movietest::countLogLines;
using testsupport::SwfWriter;

namespace
{

typedef std::vector<std::uint8_t> MorphBytes;
typedef SwfWriter::MorphFill MorphFill;
typedef SwfWriter::MorphLine MorphLine;

// The order is x min, x max, y min, y max, in twips. The end rectangle is deliberately wider than
// the end outline, whose points stay within 100 to 2100 across and 0 to 2000 down, so a bound of
// 3000 or -500 can only have come from the tag.
const std::int32_t kMorphStartBounds[4] = {0, 1000, 0, 1000};
const std::int32_t kMorphEndBounds[4] = {0, 3000, -500, 2000};

// Outline records: bit widths, then per path a move-to (with fill 1 =
// `fill1` and line 1 on the first) and its steps, then the end record.
MorphBytes morphOutline(const std::vector<std::pair<std::pair<int, int>, std::vector<std::pair<int, int>>>>& paths,
                        int fill1 = 1)
{
    SwfWriter w;
    // One bit each for fill and line indices, so an index can only be 0 or 1. The same widths must
    // go to each shapeStyleChange call below, or the bits written would not match the widths
    // announced here.
    w.shapeBitWidths(1, 1);
    bool first = true;
    for (const auto& p : paths)
    {
        SwfWriter::StyleChange c;
        c.moveTo = p.first;
        // Only the first path names a fill and a line. Later paths write a bare move-to, so the
        // styles chosen first stay in force for them.
        if (first)
        {
            c.fill1 = static_cast<std::uint32_t>(fill1);
            c.line = 1;
            first = false;
        }
        w.shapeStyleChange(c, 1, 1);
        for (const auto& s : p.second)
            w.shapeStraightEdge(s.first, s.second);
    }
    return w.shapeEnd().bytes();
}

// Element 0 of these colours is the ratio slot that gradient stops use, so red sits at index 1.
// Line colours have no such slot and begin with red at index 0. The alpha runs from 255 to 128,
// which lets a test tell the two ends apart by alpha as well as by red.
MorphFill solidMorph(std::uint8_t r0, std::uint8_t r1)
{
    MorphFill f;
    f.startColor = {0, r0, 0, 0, 255};
    f.endColor = {0, r1, 0, 0, 128};
    return f;
}

class MorphShapes : public movietest::MovieLoadingTest
{
protected:
    void SetUp() override
    {
        movietest::MovieLoadingTest::SetUp();
        // These tests need the real tag loaders, since they read a complete morph shape tag and
        // not marker records.
        swf::ensure_loaders_registered();
        swf::set_render_handler(&m_renderer);
        m_movie = nullptr;
    }
    void TearDown() override
    {
        // The movie goes first, while the render handler is still set, so whatever is released
        // along with it can still reach the renderer.
        if (m_movie)
            m_movie->drop_ref();
        swf::set_render_handler(nullptr);
        movietest::MovieLoadingTest::TearDown();
    }

    // Writes a movie holding one morph shape as character 3, loads it and looks that character up
    // again. The result belongs to the movie and is not counted here, so it is good only until the
    // next loadMorph or TearDown. It is null when character 3 is missing or is not a morph shape,
    // which is why each caller asserts on it before use.
    swf::morph2_character_def* loadMorph(int tagType, const std::vector<MorphFill>& fills,
                                         const std::vector<MorphLine>& lines, const MorphBytes& start,
                                         const MorphBytes& end, std::uint8_t flags = 0)
    {
        // The fixture owns the one reference that load returns, so an earlier movie has to be
        // dropped before its pointer is overwritten.
        if (m_movie)
            m_movie->drop_ref();
        SwfWriter w;
        w.defineMorphShape(tagType, 3, kMorphStartBounds, kMorphEndBounds, fills, lines, start, end, flags);
        m_movie = load(SwfWriter::movie(w.showFrame().end().bytes()));
        return dynamic_cast<swf::morph2_character_def*>(m_movie->get_character_def(3));
    }

    testsupport::RecordingRenderHandler m_renderer;
    swf::movie_def_impl* m_movie;
};

// Steps are relative to the point before. The start visits (1000,0), (1000,1000), (0,1000) and
// returns to (0,0). The end leaves (100,0) for (2100,0), (2100,2000), (100,2000) and returns, so
// it differs from the start in both position and size.
const std::vector<std::pair<std::pair<int, int>, std::vector<std::pair<int, int>>>> kSquareStart = {
    {{0, 0}, {{1000, 0}, {0, 1000}, {-1000, 0}, {0, -1000}}}};
const std::vector<std::pair<std::pair<int, int>, std::vector<std::pair<int, int>>>> kSquareEnd = {
    {{100, 0}, {{2000, 0}, {0, 2000}, {-2000, 0}, {0, -2000}}}};

TEST_F(MorphShapes, ReadingBothShapes)
{
    MorphFill gradient;
    gradient.type = 0x10;
    // Start and end differ in each stop: ratio i x 10 with the index in red against ratio i x 12
    // with the index in green. Stop 19 has ratios 190 and 228, which still fit a byte, and a
    // mix-up of the two sides would show in either field.
    for (int i = 0; i < 20; ++i)
        gradient.stops.push_back({{static_cast<std::uint8_t>(i * 10), static_cast<std::uint8_t>(i), 0, 0, 255},
                                  {static_cast<std::uint8_t>(i * 12), 0, static_cast<std::uint8_t>(i), 0, 255}});
    MorphLine line;
    line.startWidth = 20;
    line.endWidth = 60;
    line.startColor[0] = 10;
    line.endColor[3] = 7;
    swf::morph2_character_def* m =
        loadMorph(46, {solidMorph(10, 250), gradient}, {line}, morphOutline(kSquareStart), morphOutline(kSquareEnd));
    ASSERT_NE(nullptr, m);
    const swf::shape_character_def* a = m->get_shape1();
    const swf::shape_character_def* b = m->get_shape2();
    ASSERT_EQ(2, a->get_fill_styles().size());
    ASSERT_EQ(2, b->get_fill_styles().size());
    // Colours take four bytes even in DefineMorphShape.
    EXPECT_TRUE(a->get_fill_styles()[0].m_color == swf::rgba(10, 0, 0, 255));
    EXPECT_TRUE(b->get_fill_styles()[0].m_color == swf::rgba(250, 0, 0, 128));
    // More than 15 stops, all read.
    ASSERT_EQ(20, a->get_fill_styles()[1].m_gradients.size());
    EXPECT_EQ(19 * 12, b->get_fill_styles()[1].m_gradients[19].m_ratio);
    EXPECT_EQ(19, b->get_fill_styles()[1].m_gradients[19].m_color.g);
    EXPECT_EQ(20, a->get_line_styles()[0].m_width);
    EXPECT_EQ(60, b->get_line_styles()[0].m_width);
    EXPECT_EQ(7, b->get_line_styles()[0].m_color.a);
    EXPECT_EQ(2, m->get_fill_style_count());
    EXPECT_EQ(1, m->get_line_style_count());
    EXPECT_EQ(1, a->get_paths().size());
    EXPECT_EQ(4, b->get_paths()[0].m_edges.size());
    // Own arrays shaped after the start.
    EXPECT_EQ(2, m->get_fill_styles().size());
    EXPECT_EQ(20, m->get_fill_styles()[1].m_gradients.size());
    EXPECT_EQ(1, m->get_line_styles().size());
    ASSERT_EQ(1, m->get_paths().size());
    EXPECT_EQ(4, m->get_paths()[0].m_edges.size());
    swf::rect bound;
    // get_shape1 and get_shape2 hand out const pointers, and the cast is needed to call get_bound
    // on them.
    const_cast<swf::shape_character_def*>(a)->get_bound(&bound);
    EXPECT_FLOAT_EQ(1000.0f, bound.x_max);
    const_cast<swf::shape_character_def*>(b)->get_bound(&bound);
    EXPECT_FLOAT_EQ(-500.0f, bound.y_min);
}

TEST_F(MorphShapes, DefineMorphShape2FlagsMitersAndFilledLines)
{
    MorphLine miter;
    // Join 2 adds a miter limit to the record and hasFill puts a whole fill style where the
    // colours would be, so this line style is longer than a plain one. The plain style behind it
    // is read correctly only if all those extra bytes were consumed.
    miter.join = 2;
    miter.miterLimit = 0x0300;
    miter.hasFill = true;
    miter.fill = solidMorph(1, 2);
    MorphLine plain;
    plain.startColor[1] = 99;
    plain.endColor[2] = 77;
    // Flag value 3 sets both low bits, and the two stroke getters below must then both answer
    // true.
    swf::morph2_character_def* m = loadMorph(84, {solidMorph(5, 6)}, {miter, plain}, morphOutline(kSquareStart),
                                             morphOutline(kSquareEnd), 0x03);
    ASSERT_NE(nullptr, m);
    EXPECT_TRUE(m->get_uses_nonscaling_strokes());
    EXPECT_TRUE(m->get_uses_scaling_strokes());
    const swf::shape_character_def* a = m->get_shape1();
    const swf::shape_character_def* b = m->get_shape2();
    ASSERT_EQ(2, a->get_line_styles().size());
    // A line drawn with a fill has no colour of its own in the file and reports opaque white.
    EXPECT_TRUE(a->get_line_styles()[0].m_color == swf::rgba(255, 255, 255, 255));
    EXPECT_EQ(99, a->get_line_styles()[1].m_color.g);
    EXPECT_EQ(77, b->get_line_styles()[1].m_color.b);
    // The outlines were found after all of that.
    EXPECT_EQ(4, a->get_paths()[0].m_edges.size());
    EXPECT_FLOAT_EQ(100.0f, b->get_paths()[0].m_ax);
}

// A last line style filled with a bitmap ends inside a byte with its end
// matrix; the start outline begins on the next byte.
TEST_F(MorphShapes, StartOutlineBeginsOnAByteAfterABitmapLineFill)
{
    MorphLine bitmapLine;
    bitmapLine.hasFill = true;
    // The movie defines no character 7. The test needs only the bytes of the bitmap fill with its
    // two matrices, not an image.
    bitmapLine.fill.type = 0x41;
    bitmapLine.fill.bitmapId = 7;
    swf::morph2_character_def* m = loadMorph(84, {solidMorph(5, 6)}, {bitmapLine}, morphOutline(kSquareStart),
                                             morphOutline(kSquareEnd));
    ASSERT_NE(nullptr, m);
    const swf::shape_character_def* a = m->get_shape1();
    const swf::shape_character_def* b = m->get_shape2();
    ASSERT_EQ(1, a->get_paths().size());
    ASSERT_EQ(4, a->get_paths()[0].m_edges.size());
    // In the shapes as read, the fill stays on the side the file gives. Only the blended paths
    // have their sides exchanged. Reading from the wrong bit would upset these indices and the
    // edge count.
    EXPECT_EQ(1, a->get_paths()[0].m_fill1);
    EXPECT_EQ(1, a->get_paths()[0].m_line);
    EXPECT_FLOAT_EQ(1000.0f, a->get_paths()[0].m_edges[0].m_ax);
    ASSERT_EQ(1, b->get_paths().size());
    EXPECT_EQ(4, b->get_paths()[0].m_edges.size());
    EXPECT_FLOAT_EQ(100.0f, b->get_paths()[0].m_ax);
}

TEST_F(MorphShapes, RatiosZeroAndOneGiveStartAndEnd)
{
    MorphLine line;
    line.startWidth = 20;
    // An odd width puts the midpoint at 40.5, so the halfway check below can tell rounding, which
    // gives 41, from plain truncation, which gives 40.
    line.endWidth = 61;
    line.endColor[0] = 200;
    swf::morph2_character_def* m =
        loadMorph(46, {solidMorph(10, 250)}, {line}, morphOutline(kSquareStart), morphOutline(kSquareEnd));
    ASSERT_NE(nullptr, m);
    for (float t : {0.0f, 1.0f})
    {
        SCOPED_TRACE(t);
        // Each blend overwrites the shape's own styles, paths and bound, while the two outlines it
        // was read from stay as they are and serve as the expected values.
        m->blend(t);
        const swf::shape_character_def* want = t == 0.0f ? m->get_shape1() : m->get_shape2();
        swf::rect got, expected;
        m->get_bound(&got);
        // The bound is blended too: x max goes from 1000 to 3000 and y min from 0 to -500.
        const_cast<swf::shape_character_def*>(want)->get_bound(&expected);
        EXPECT_FLOAT_EQ(expected.x_max, got.x_max);
        EXPECT_FLOAT_EQ(expected.y_min, got.y_min);
        EXPECT_TRUE(m->get_fill_styles()[0].m_color == want->get_fill_styles()[0].m_color);
        EXPECT_EQ(want->get_line_styles()[0].m_width, m->get_line_styles()[0].m_width);
        EXPECT_TRUE(m->get_line_styles()[0].m_color == want->get_line_styles()[0].m_color);
        const swf::path& p = m->get_paths()[0];
        const swf::path& w = want->get_paths()[0];
        EXPECT_FLOAT_EQ(w.m_ax, p.m_ax);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(w.m_edges[k].m_ax, p.m_edges[k].m_ax);
            EXPECT_FLOAT_EQ(w.m_edges[k].m_ay, p.m_edges[k].m_ay);
        }
    }
    m->blend(0.5f);
    EXPECT_EQ(41, m->get_line_styles()[0].m_width); // 20 + 0.5 x 41 + 0.5, truncated
    // Red goes from 10 to 250, so halfway is 10 + 0.5 x 240 = 130.
    EXPECT_EQ(130, m->get_fill_styles()[0].m_color.r);
    // Fill sides exchanged: the start path's fill 1 is the blend's fill 0.
    EXPECT_EQ(1, m->get_paths()[0].m_fill0);
    EXPECT_EQ(0, m->get_paths()[0].m_fill1);
    EXPECT_EQ(1, m->get_paths()[0].m_line);
}

TEST_F(MorphShapes, EndEdgesPairInFileOrderAcrossPaths)
{
    // Start: two paths of two edges; end: one path of four.
    const MorphBytes start = morphOutline({{{0, 0}, {{100, 0}, {0, 100}}}, {{500, 500}, {{100, 0}, {0, 100}}}});
    // The end path runs (1000,1000), (1010,1000), (1010,1020), (1040,1020), (1040,1060). The first
    // start path takes the first two edges and the second start path takes the last two.
    const MorphBytes end = morphOutline({{{1000, 1000}, {{10, 0}, {0, 20}, {30, 0}, {0, 40}}}});
    swf::morph2_character_def* m = loadMorph(46, {solidMorph(1, 2)}, {MorphLine()}, start, end);
    ASSERT_NE(nullptr, m);
    m->blend(1.0f);
    ASSERT_EQ(2, m->get_paths().size());
    const swf::path& second = m->get_paths()[1];
    // Its start point is the end path's start; its edges are the end's 3 and 4.
    EXPECT_FLOAT_EQ(1000.0f, second.m_ax);
    EXPECT_FLOAT_EQ(1000.0f, second.m_ay);
    EXPECT_FLOAT_EQ(1040.0f, second.m_edges[0].m_ax);
    EXPECT_FLOAT_EQ(1020.0f, second.m_edges[0].m_ay);
    EXPECT_FLOAT_EQ(1040.0f, second.m_edges[1].m_ax);
    EXPECT_FLOAT_EQ(1060.0f, second.m_edges[1].m_ay);
    // Both sides have four edges in total. A different number of paths alone is no reason to warn.
    EXPECT_EQ(0, countLogLines("fewer edges"));
}

TEST_F(MorphShapes, ShortOrEmptyEndOutlinesKeepTheStartWhereTheyRunOut)
{
    // End: an empty path (a move-to only), then two edges for four.
    SwfWriter end;
    end.shapeBitWidths(1, 1);
    SwfWriter::StyleChange first;
    // This point must not turn up in the blend. A 7 in the result would mean that the empty path
    // had been used as a partner.
    first.moveTo = std::make_pair(7, 7);
    first.line = 1;
    end.shapeStyleChange(first, 1, 1);
    SwfWriter::StyleChange second;
    second.moveTo = std::make_pair(50, 0);
    end.shapeStyleChange(second, 1, 1).shapeStraightEdge(10, 0).shapeStraightEdge(0, 10).shapeEnd();
    swf::morph2_character_def* m =
        loadMorph(46, {solidMorph(1, 2)}, {MorphLine()}, morphOutline(kSquareStart), end.bytes());
    ASSERT_NE(nullptr, m);
    m->blend(1.0f);
    const swf::path& p = m->get_paths()[0];
    // The start point is that of the second end path, so a path without edges is passed over when
    // partners are chosen. Its first edge then ends at 50 + 10 = 60.
    EXPECT_FLOAT_EQ(50.0f, p.m_ax);
    EXPECT_FLOAT_EQ(60.0f, p.m_edges[0].m_ax);
    EXPECT_FLOAT_EQ(10.0f, p.m_edges[1].m_ay);
    // Edges 3 and 4 had no partner: they stay where the start has them.
    EXPECT_FLOAT_EQ(0.0f, p.m_edges[2].m_ax);
    EXPECT_FLOAT_EQ(1000.0f, p.m_edges[2].m_ay);
    EXPECT_FLOAT_EQ(0.0f, p.m_edges[3].m_ay);
    m->blend(0.5f);
    // Two blends have run by now, yet the warning stands in the log once.
    EXPECT_EQ(1, countLogLines("fewer edges"));
    // Nothing is checked after this call. It has to get through blending, meshing and drawing with
    // edges that lack a partner.
    m->display(0.25f, swf::matrix(), swf::cxform(), 1.0f);
}

TEST_F(MorphShapes, MeshSetPerRatio)
{
    MorphFill gradient;
    gradient.type = 0x10;
    gradient.stops.push_back({{0, 255, 0, 0, 255}, {0, 0, 255, 0, 255}});
    gradient.stops.push_back({{255, 0, 0, 255, 255}, {255, 0, 0, 0, 255}});
    swf::morph2_character_def* m =
        loadMorph(46, {gradient}, {MorphLine()}, morphOutline(kSquareStart), morphOutline(kSquareEnd));
    ASSERT_NE(nullptr, m);
    // No mesh exists before the first display. The last ratio starts at -1, outside the range from
    // 0 to 1, so even a first display at ratio 0 counts as a change and builds a set.
    EXPECT_EQ(nullptr, m->get_mesh());
    EXPECT_FLOAT_EQ(-1.0f, m->get_last_ratio());
    // Anything created while loading is left out, so the counts below belong to display alone.
    m_renderer.created = 0;
    m->display(0.0f, swf::matrix(), swf::cxform(), 1.0f);
    const swf::mesh_set* first = m->get_mesh();
    ASSERT_NE(nullptr, first);
    EXPECT_FLOAT_EQ(15.0f, first->get_error_tolerance());
    EXPECT_EQ(1, m_renderer.created); // the blended gradient's bitmap
    // The same ratio after a zoom keeps the set; the gradient is rebuilt.
    swf::matrix zoomed;
    // Only the scale matters here. The tolerance falls in step with it: 15 at scale 1 and 15 / 4 =
    // 3.75 at scale 4, as the set built at ratio 0.5 shows.
    zoomed.m_[0][0] = zoomed.m_[1][1] = 4.0f;
    m->display(0.0f, zoomed, swf::cxform(), 1.0f);
    EXPECT_EQ(first, m->get_mesh());
    EXPECT_EQ(2, m_renderer.created);
    m->display(0.5f, zoomed, swf::cxform(), 1.0f);
    // The new set is not compared with the first one. That one may be gone by now, and a new set
    // could be given the same address.
    EXPECT_NE(nullptr, m->get_mesh());
    EXPECT_FLOAT_EQ(3.75f, m->get_mesh()->get_error_tolerance());
    EXPECT_FLOAT_EQ(0.5f, m->get_last_ratio());
    // The shape's own scale cache stays empty.
    EXPECT_EQ(0, m->get_cached_meshes().size());
    // Drawn: the blended colour at ratio 0.5 of a two-stop gradient pair.
    EXPECT_FALSE(m_renderer.calls.empty());
    // Green of the first stop goes from 0 to 255, so halfway is 127.5, rounded to 128.
    EXPECT_EQ(128, m->get_fill_styles()[0].m_gradients[0].m_color.g);
}

} // namespace

// The drawing canvas: drawing calls give styles, paths (fills, line, edges,
// new-shape flags) and the pen's state; drawn through the recording render
// handler, a filled outline's triangles cover its area; and the canvas's
// bound grows with what is drawn, so hit tests find it.
#include "DisplayTestSupport.h"

#include "display/canvas.h"
#include "display/generic_character.h"

#include <cmath>
#include <cstdio>
#include <functional>

namespace
{

using displaytest::DisplayTest;

// "fills N lines N | path: (x,y) f0 f1 l [new] -> (x,y) (cx,cy:ax,ay) ... |
// pen (x,y) fill F line L current C".
std::string describeCanvas(const swf::canvas& c)
{
    // One buffer serves for each piece of text, so a piece is added to out before the next is
    // written. snprintf cuts a longer piece at 160 bytes instead of running over.
    char text[160];
    std::string out = "fills " + std::to_string(c.get_fill_styles().size()) + " lines " +
                      std::to_string(c.get_line_styles().size());
    for (int i = 0; i < c.get_paths().size(); ++i)
    {
        const swf::path& p = c.get_paths()[i];
        std::snprintf(text, sizeof text, " | (%g,%g) %d %d %d%s", static_cast<double>(p.m_ax),
                      static_cast<double>(p.m_ay), p.m_fill0, p.m_fill1, p.m_line, p.m_new_shape ? " new" : "");
        out += text;
        for (int e = 0; e < p.m_edges.size(); ++e)
        {
            const swf::edge& g = p.m_edges[e];
            // A straight edge is written as its anchor only; a curve puts its control point first,
            // then a colon and the anchor.
            if (g.is_straight())
                std::snprintf(text, sizeof text, " (%g,%g)", static_cast<double>(g.m_ax), static_cast<double>(g.m_ay));
            else
                std::snprintf(text, sizeof text, " (%g,%g:%g,%g)", static_cast<double>(g.m_cx),
                              static_cast<double>(g.m_cy), static_cast<double>(g.m_ax), static_cast<double>(g.m_ay));
            out += text;
        }
    }
    std::snprintf(text, sizeof text, " | pen (%g,%g) fill %d line %d current %d", static_cast<double>(c.m_pen_x),
                  static_cast<double>(c.m_pen_y), c.m_current_fill, c.m_current_line, c.m_current_path);
    return out + text;
}

// Each row draws on a fresh canvas and compares the whole description, so an extra path, a missing
// closing edge or a moved pen shows up at once. Fill and line numbers count from 1, with 0 for
// none, and a current path of -1 means that none is open.
TEST_F(DisplayTest, DrawingCallsBuildTheShape)
{
    const swf::rgba red(255, 0, 0, 255);
    const struct
    {
        const char* name;
        std::function<void(swf::canvas&)> draw;
        std::string want;
    } rows[] = {
        {"a filled triangle",
         [&](swf::canvas& c) {
             // begin_fill opens a path at the pen, (0,0), which stays in the list without edges
             // once move_to starts another. end_fill adds the edge back to (100,100) but leaves
             // the pen at (200,200).
             c.begin_fill(red);
             c.move_to(100, 100);
             c.line_to(200, 100);
             c.line_to(200, 200);
             c.end_fill();
         },
         "fills 1 lines 0 | (0,0) 1 0 0 new | (100,100) 1 0 0 (200,100) (200,200) (100,100) | pen (200,200) fill 0 "
         "line 0 current -1"},
        {"begin_fill then lines draw from the pen",
         [&](swf::canvas& c) {
             // The path from move_to has no fill, so begin_fill starts its own at the pen, marked
             // as a new shape.
             c.move_to(10, 10);
             c.begin_fill(red);
             c.line_to(50, 10);
             c.line_to(50, 50);
         },
         "fills 1 lines 0 | (10,10) 0 0 0 | (10,10) 1 0 0 new (50,10) (50,50) | pen (50,50) fill 1 line 0 current 1"},
        {"move_to the pen's own place starts nothing",
         [&](swf::canvas& c) {
             c.move_to(0, 0);
             c.line_to(5, 0);
             c.move_to(5, 0);
         },
         "fills 0 lines 0 | (0,0) 0 0 0 new (5,0) | pen (5,0) fill 0 line 0 current 0"},
        {"a line style closes the filled path and starts one at the pen",
         [&](swf::canvas& c) {
             // The change of line style puts in the closing edge to (0,0), since a fill needs a
             // closed outline. The path after it keeps fill 1 and starts at (100,100), where the
             // pen was.
             c.begin_fill(red);
             c.line_to(100, 0);
             c.line_to(100, 100);
             c.set_line_style(40, swf::rgba(0, 0, 255, 255));
             c.line_to(0, 100);
         },
         "fills 1 lines 1 | (0,0) 1 0 0 new (100,0) (100,100) (0,0) | (100,100) 1 0 1 (0,100) | pen (0,100) fill 1 "
         "line 1 current 1"},
        {"end_fill on a closed path adds no edge",
         [&](swf::canvas& c) {
             // The last line already ends at the start, so a closing edge would have no length.
             c.begin_fill(red);
             c.line_to(100, 0);
             c.line_to(0, 0);
             c.end_fill();
         },
         "fills 1 lines 0 | (0,0) 1 0 0 new (100,0) (0,0) | pen (0,0) fill 0 line 0 current -1"},
        {"line_to with no path and no fill only strokes",
         [&](swf::canvas& c) {
             // end_fill leaves the line style set but closes the current path, so line_to has to
             // open a second one.
             c.set_line_style(20, red);
             c.end_fill();
             c.line_to(30, 40);
         },
         "fills 0 lines 1 | (0,0) 0 0 1 | (0,0) 0 0 1 new (30,40) | pen (30,40) fill 0 line 1 current 1"},
        {"curves keep their control point",
         [&](swf::canvas& c) { c.curve_to(50, -50, 100, 0); },
         "fills 0 lines 0 | (0,0) 0 0 0 new (50,-50:100,0) | pen (100,0) fill 0 line 0 current 0"},
        {"edges that are not finite are stored as 0, the pen keeps them",
         [&](swf::canvas& c) { c.line_to(INFINITY, 7); },
         "fills 0 lines 0 | (0,0) 0 0 0 new (0,7) | pen (inf,7) fill 0 line 0 current 0"},
        {"close_path returns to the start",
         [&](swf::canvas& c) {
             // Like end_fill, close_path does not move the pen with the edge it adds, but the path
             // stays current.
             c.move_to(10, 0);
             c.line_to(20, 0);
             c.line_to(20, 20);
             c.close_path();
         },
         "fills 0 lines 0 | (10,0) 0 0 0 (20,0) (20,20) (10,0) | pen (20,20) fill 0 line 0 current 0"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        swf::smart_ptr<swf::canvas> c = new swf::canvas(m_player.get_ptr());
        row.draw(*c);
        EXPECT_EQ(row.want, describeCanvas(*c));
        // Drawing calls only record the shape; meshes are made later, when it is displayed.
        EXPECT_EQ(0, c->get_cached_meshes().size());
    }
    swf::smart_ptr<swf::canvas> c = new swf::canvas(m_player.get_ptr());
    EXPECT_TRUE(c->is(19));
    EXPECT_TRUE(c->is(9));
    EXPECT_FALSE(c->is(1));
}

// The area the recorded triangles cover (twips squared).
double drawnArea(const testsupport::RecordingRenderHandler& r)
{
    // Half the cross product of two sides: (0,0), (2,0), (0,2) gives |2 * 2 - 0 * 0| / 2 = 2. fabs
    // makes the winding irrelevant, and the casts keep large 16-bit differences from overflowing
    // an int product.
    const auto area = [](const std::int16_t* v) {
        return std::fabs((static_cast<double>(v[2]) - v[0]) * (static_cast<double>(v[5]) - v[1]) -
                         (static_cast<double>(v[4]) - v[0]) * (static_cast<double>(v[3]) - v[1])) /
               2.0;
    };
    double total = 0;
    for (const testsupport::RenderCall& call : r.calls)
    {
        const std::vector<std::int16_t>& v = call.coords;
        // A list has six numbers to a triangle and moves on by all six. A strip shares two corners
        // with the next triangle and moves on by one vertex, so four vertices give two triangles.
        // Overlapping triangles count twice in the sum.
        if (call.op == "draw_triangle_list")
            for (size_t i = 0; i + 6 <= v.size(); i += 6)
                total += area(&v[i]);
        if (call.op == "draw_mesh_strip")
            for (size_t i = 0; i + 6 <= v.size(); i += 2)
                total += area(&v[i]);
    }
    return total;
}

// The sum of the triangles has to equal the outline's area, so a gap or an overlap both show. The
// square covers 4,000,000 square twips and the arrow 3,000,000; filling in the arrow's notch would
// give the square's figure.
TEST_F(DisplayTest, FilledOutlinesCoverTheirArea)
{
    const struct
    {
        const char* name;
        // The corners in order; the edge from the last back to the first is left for end_fill to
        // add.
        std::vector<std::pair<float, float>> outline;
    } rows[] = {
        {"a square", {{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}}},
        {"a concave arrow", {{0, 0}, {2000, 0}, {2000, 2000}, {1000, 1000}, {0, 2000}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        swf::smart_ptr<swf::canvas> c = new swf::canvas(m_player.get_ptr());
        c->begin_fill(swf::rgba(0, 200, 0, 255));
        c->move_to(row.outline[0].first, row.outline[0].second);
        for (size_t i = 1; i < row.outline.size(); ++i)
            c->line_to(row.outline[i].first, row.outline[i].second);
        c->end_fill();
        double shoelace = 0;
        for (size_t i = 0; i < row.outline.size(); ++i)
        {
            const auto& a = row.outline[i];
            // The modulo pairs the last corner with the first, which closes the outline.
            const auto& b = row.outline[(i + 1) % row.outline.size()];
            shoelace += static_cast<double>(a.first) * b.second - static_cast<double>(b.first) * a.second;
        }
        shoelace = std::fabs(shoelace) / 2;

        swf::smart_ptr<swf::character> shown = new swf::generic_character(m_player.get_ptr(), nullptr, 1, c.get_ptr());
        // Only the triangles of the display below may be counted.
        m_renderer.calls.clear();
        shown->display();
        EXPECT_NEAR(shoelace, drawnArea(m_renderer), shoelace * 1e-3);
        // Displaying has filled the cache, so the check for 0 after the next drawing call means
        // something.
        EXPECT_GT(c->get_cached_meshes().size(), 0);
        // The next drawing call empties the cache again.
        c->line_to(5, 5);
        EXPECT_EQ(0, c->get_cached_meshes().size());
    }
}

TEST_F(DisplayTest, ACanvasIsHitWhereItIsDrawn)
{
    swf::smart_ptr<swf::canvas> c = new swf::canvas(m_player.get_ptr());
    swf::rect bound(1, 2, 3, 4);
    c->get_bound(&bound);
    // With nothing drawn the preset rectangle is replaced by one of no width.
    EXPECT_EQ(0.0f, bound.x_max - bound.x_min) << "nothing drawn, no extent";
    EXPECT_FALSE(c->point_test_local(0, 0));

    c->begin_fill(swf::rgba(255, 0, 0, 255));
    c->move_to(100, 100);
    c->line_to(300, 100);
    c->curve_to(400, 200, 300, 300);
    c->line_to(100, 300);
    c->end_fill();
    c->get_bound(&bound);
    // The path starts, anchors and control point.
    EXPECT_EQ(0.0f, bound.x_min);
    // The control point counts in full, though the curve itself only reaches x = 350. The minimum
    // of 0 comes from the path begin_fill opened at the pen, before move_to.
    EXPECT_EQ(400.0f, bound.x_max);
    EXPECT_EQ(0.0f, bound.y_min);
    EXPECT_EQ(300.0f, bound.y_max);
    EXPECT_TRUE(c->point_test_local(200, 200));
    EXPECT_FALSE(c->point_test_local(50, 50)) << "inside the bound, outside the outline";
    EXPECT_FALSE(c->point_test_local(500, 200));

    swf::smart_ptr<swf::generic_character> shown =
        new swf::generic_character(m_player.get_ptr(), nullptr, 1, c.get_ptr());
    // The point is taken back through the character's shift: 1200 becomes 200, inside the outline,
    // while 200 becomes -800, outside. The hit is reported as the character that shows the canvas.
    shown->m_matrix.concatenate_translation(1000, 0);
    EXPECT_EQ(shown.get_ptr(), shown->get_topmost_mouse_entity(1200, 200));
    EXPECT_EQ(nullptr, shown->get_topmost_mouse_entity(200, 200));
}

} // namespace

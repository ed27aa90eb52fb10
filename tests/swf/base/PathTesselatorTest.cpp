// The path tesselator that feeds the ear-clip triangulator.
#include "base/tesselate_new.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

namespace tn = swf::tesselate_new;

// Records what the tesselator sends out, so the tests can check styles, counts and areas instead
// of exact triangles. Each test opens a shape with an accepter, adds paths of line or curve
// segments, and closes the shape before looking at the records. The tesselator's functions take no
// shape handle, so the calls belong to whichever shape was begun last and their order matters.
// Filled regions arrive as triangle batches and lines as strips.
class RecordingMeshAccepter : public tn::mesh_accepter
{
public:
    struct Batch
    {
        int style;
        // For a strip this holds the number of points, not of triangles.
        int triangles;
        std::vector<swf::point> points;
    };

    void begin_triangles(int style, int triangle_count) override
    {
        batches.push_back({style, triangle_count, {}});
        open = true;
    }
    void accept_triangles(const swf::point* coords, int count) override
    {
        // A failed ASSERT leaves only this callback; the test itself runs on with the failure
        // recorded.
        ASSERT_TRUE(open);
        // Copies the points, replacing any the batch already had, so a batch is expected to get
        // its triangles in one call.
        batches.back().points.assign(coords, coords + count);
    }
    void end_triangles() override { open = false; }
    void accept_line_strip(int style, const swf::point* coords, int count) override
    {
        strips.push_back({style, count, std::vector<swf::point>(coords, coords + count)});
    }
    void finish_shape() override { ++finished; }

    // Sums signed triangle areas, three points at a time. Triangles wound the other way would
    // subtract, so a correct total also speaks for a consistent winding.
    double area(size_t batch) const
    {
        double sum = 0;
        const std::vector<swf::point>& p = batches[batch].points;
        for (size_t i = 0; i + 2 < p.size(); i += 3)
            sum += ((p[i + 1].x - p[i].x) * (p[i + 2].y - p[i].y) - (p[i + 1].y - p[i].y) * (p[i + 2].x - p[i].x)) / 2.0;
        return sum;
    }

    std::vector<Batch> batches;
    std::vector<Batch> strips;
    bool open = false;
    int finished = 0;
};

// Draws back to the starting corner, so the outline is closed. A style of -1 means no fill on that
// side, or no line.
void pathSquare(float x0, float y0, float side, int left, int right, int line = -1)
{
    tn::begin_path(left, right, line, x0, y0);
    tn::add_line_segment(x0 + side, y0);
    tn::add_line_segment(x0 + side, y0 + side);
    tn::add_line_segment(x0, y0 + side);
    tn::add_line_segment(x0, y0);
    tn::end_path();
}

TEST(SwfPathTesselator, PiecesOfOneOutlineAreJoinedAndTriangulatedOnce)
{
    RecordingMeshAccepter acc;
    tn::begin_shape(&acc, 1);
    tn::begin_path(-1, 0, -1, 0, 0);
    tn::add_line_segment(10, 0);
    tn::add_line_segment(10, 10);
    tn::end_path();
    // Starts where the first piece stopped and ends where it began, so the two close a square only
    // when joined.
    tn::begin_path(-1, 0, -1, 10, 10);
    tn::add_line_segment(0, 10);
    tn::add_line_segment(0, 0);
    tn::end_path();
    tn::end_shape();
    ASSERT_EQ(acc.batches.size(), 1u);
    EXPECT_EQ(acc.batches[0].style, 0);
    // Four corners give two triangles, hence six points. Style 0 is a real style and is filled.
    EXPECT_EQ(acc.batches[0].triangles, 2);
    EXPECT_EQ(acc.batches[0].points.size(), 6u);
    EXPECT_EQ(acc.area(0), 100.0);
    EXPECT_EQ(acc.finished, 1);
    EXPECT_TRUE(acc.strips.empty());
}

TEST(SwfPathTesselator, FillsOnBothSidesGiveTwoStyles)
{
    RecordingMeshAccepter acc;
    tn::begin_shape(&acc, 1);
    // The shared square carries style 2 on its left and 5 on its right; a
    // larger square around it closes style 2's region.
    pathSquare(0, 0, 10, 2, 5);
    tn::begin_path(-1, 2, -1, -5, -5);
    tn::add_line_segment(15, -5);
    tn::add_line_segment(15, 15);
    tn::add_line_segment(-5, 15);
    tn::add_line_segment(-5, -5);
    tn::end_path();
    tn::end_shape();
    ASSERT_EQ(acc.batches.size(), 2u);
    double area5 = 0, area2 = 0;
    // Sums by style because the order of the batches is not part of the check.
    for (size_t i = 0; i < acc.batches.size(); ++i)
        (acc.batches[i].style == 5 ? area5 : area2) += acc.area(i);
    EXPECT_EQ(area5, 100.0);
    EXPECT_EQ(area2, 400.0 - 100.0) << "the ring between the squares";
}

TEST(SwfPathTesselator, OpenOutlinesGiveStripsButNoTriangles)
{
    RecordingMeshAccepter acc;
    tn::begin_shape(&acc, 0); // tolerance 0 acts as 1
    // Starts at (0, 0) and ends at (10, 10). The outline never closes, so fill style 0 gives no
    // triangles while line style 3 still gives its strip.
    tn::begin_path(-1, 0, 3, 0, 0);
    tn::add_line_segment(10, 0);
    tn::add_curve_segment(20, 5, 10, 10);
    tn::end_path();
    tn::end_shape();
    EXPECT_TRUE(acc.batches.empty());
    ASSERT_EQ(acc.strips.size(), 1u);
    EXPECT_EQ(acc.strips[0].style, 3);
    // The start, the corner and the curve's end make three points; more than that shows the curve
    // was split.
    EXPECT_GT(acc.strips[0].points.size(), 3u);
    EXPECT_EQ(acc.strips[0].points.back(), swf::point(10, 10));
}

TEST(SwfPathTesselator, ClosedOutlinesOfOneStyleGoTogether)
{
    RecordingMeshAccepter acc;
    tn::begin_shape(&acc, 1);
    pathSquare(0, 0, 4, -1, 1);
    // A hole: the same style on the other side, so it runs the other way.
    pathSquare(1, 1, 2, 1, -1);
    pathSquare(10, 0, 2, -1, 1); // an island
    tn::end_shape();
    ASSERT_EQ(acc.batches.size(), 1u) << "one call for the style";
    EXPECT_EQ(acc.batches[0].style, 1);
    // 16 for the square, less 4 for the hole, plus 4 for the island. Filling over the hole would
    // give at least 20.
    EXPECT_EQ(acc.area(0), 16.0 - 4.0 + 4.0);
    EXPECT_EQ(acc.batches[0].triangles * 3, static_cast<int>(acc.batches[0].points.size()));
}

TEST(SwfPathTesselator, CopyPointsLeavesOutTheClosingPoint)
{
    swf::array<swf::point> pts;
    pts.push_back(swf::point(1, 2));
    pts.push_back(swf::point(3, 4));
    pts.push_back(swf::point(1, 2));
    swf::array<float> out;
    tn::copy_points_into_array(&out, pts);
    // Two points remain, as x and y each: 1, 2, 3, 4.
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out[3], 4.0f);
    swf::array<swf::point> none;
    tn::copy_points_into_array(&out, none);
    EXPECT_EQ(out.size(), 4) << "an empty list changes nothing";
}

} // namespace

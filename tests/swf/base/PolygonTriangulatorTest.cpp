// The polygon triangulator, both coordinate instances.
#include "base/triangulate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{

// Feeds polygon sets to swf::triangulate::compute with float and with 32-bit integer coordinates
// and checks the flat triangle list it gives back, six numbers to a triangle. polyTriRun converts
// the input, captures what the call prints and returns everything as doubles, so the same checks
// serve both coordinate types. The judging rests on signed area: each triangle must be positive,
// and their sum must equal the outline less its holes. The table uses exact areas worked out by
// hand, while the generated shapes are measured with polyTriShoelace and the smaller ones are also
// tested for overlapping triangles.
typedef std::vector<std::vector<double>> PolyTriPaths;

struct PolyTriOutcome
{
    bool complete;
    std::vector<double> triangles;
    std::vector<double> debug;
    std::string stderr_text;
};

template <class coord_t>
PolyTriOutcome polyTriRun(const PolyTriPaths& input, int halt = -1, bool with_debug = false)
{
    // One contiguous array of paths, because compute takes a pointer to the first and a count.
    std::vector<swf::array<coord_t>> paths(input.size());
    // The cast drops fractions for the integer instance, so inputs keep to whole numbers and both
    // instances see the same polygon.
    for (size_t i = 0; i < input.size(); ++i)
        for (double v : input[i])
            paths[i].push_back(static_cast<coord_t>(v));
    swf::array<coord_t> result, debug;
    // The capture starts just before the call and is read straight after it, so the text holds
    // this run's messages alone; googletest allows one stderr capture at a time.
    testing::internal::CaptureStderr();
    PolyTriOutcome out;
    out.complete = swf::triangulate::compute(&result, static_cast<int>(paths.size()), paths.data(), halt,
                                             with_debug ? &debug : nullptr);
    out.stderr_text = testing::internal::GetCapturedStderr();
    for (int i = 0; i < result.size(); ++i)
        out.triangles.push_back(result[i]);
    for (int i = 0; i < debug.size(); ++i)
        out.debug.push_back(debug[i]);
    return out;
}

// Half the cross product of the two edges leaving the first corner, positive when the corners run
// counterclockwise. For (0,0), (1,0), (0,1) it is (1 * 1 - 0 * 0) / 2 = 0.5. The index i is that
// of the triangle's first number, a multiple of six.
double polyTriArea(const std::vector<double>& t, size_t i)
{
    return ((t[i + 2] - t[i]) * (t[i + 5] - t[i + 1]) - (t[i + 3] - t[i + 1]) * (t[i + 4] - t[i])) / 2;
}

double polyTriTotal(const std::vector<double>& t)
{
    double sum = 0;
    // The bound keeps all six reads inside the list; an empty list sums to 0.
    for (size_t i = 0; i + 5 < t.size(); i += 6)
        sum += polyTriArea(t, i);
    return sum;
}

// Counts matches anywhere in the text, not just at line starts. The start must not be empty, or
// the position would never advance.
int polyTriCountLines(const std::string& text, const std::string& start)
{
    int n = 0;
    size_t at = 0;
    while ((at = text.find(start, at)) != std::string::npos)
    {
        ++n;
        at += start.size();
    }
    return n;
}

template <class coord_t>
void checkPolyTriTable()
{
    // A triangle count of -1 means the count is not checked. Holes run clockwise, against the
    // boundary. The area is boundary less holes: 16 - 4 = 12 for the square with a hole, 16 - 1.5
    // = 14.5 for the hole at the corner. Collinear and repeated points must add no triangles, so
    // the square with two extra points on its sides still gives 2.
    const struct
    {
        const char* name;
        PolyTriPaths paths;
        int triangles;
        double area;
    } cases[] = {
        {"ccw triangle", {{0, 0, 1, 0, 0, 1}}, 1, 0.5},
        {"square", {{0, 0, 2, 0, 2, 2, 0, 2}}, 2, 4},
        {"closing point repeated", {{0, 0, 2, 0, 2, 2, 0, 2, 0, 0}}, 2, 4},
        {"consecutive duplicates", {{0, 0, 2, 0, 2, 0, 2, 2, 2, 2, 0, 2}}, 2, 4},
        {"L shape", {{0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2}}, 4, 3},
        {"collinear points on the sides", {{0, 0, 1, 0, 2, 0, 2, 1, 2, 2, 0, 2}}, 2, 4},
        {"three collinear points", {{0, 0, 1, 0, 2, 0}}, 0, 0},
        {"square with a hole", {{0, 0, 4, 0, 4, 4, 0, 4}, {1, 1, 1, 3, 3, 3, 3, 1}}, -1, 12},
        {"two holes", {{0, 0, 10, 0, 10, 4, 0, 4}, {1, 1, 1, 3, 3, 3, 3, 1}, {6, 1, 6, 3, 8, 3, 8, 1}}, -1, 32},
        {"two islands", {{0, 0, 2, 0, 2, 2, 0, 2}, {5, 0, 7, 0, 7, 2, 5, 2}}, -1, 8},
        {"short paths are ignored", {{0, 0}, {}, {0, 0, 2, 0, 2, 2, 0, 2}}, 2, 4},
        {"hole touching a boundary corner", {{0, 0, 4, 0, 4, 4, 0, 4}, {0, 0, 1, 2, 2, 1}}, -1, 14.5},
        {"hole touching a boundary edge", {{0, 0, 4, 0, 4, 4, 0, 4}, {2, 0, 1, 1, 3, 1}}, -1, 15},
        // The second hole's leftmost vertex sees only the two copies of the
        // first hole's bridge end.
        {"second hole bridged to the first's bridge",
         {{-1495, 2559, -319, -2544, 3338, -1476}, {153, -1015, -15, -654, 327, -560}, {-57, -115, -40, 317, 248, 183}},
         -1,
         9825845.5},
    };
    for (const auto& c : cases)
    {
        const PolyTriOutcome out = polyTriRun<coord_t>(c.paths);
        EXPECT_TRUE(out.complete) << c.name;
        // Stops the case here, since the loop below reads six numbers at a time and a partial
        // triangle would take it past the end.
        ASSERT_EQ(out.triangles.size() % 6, 0u) << c.name;
        if (c.triangles >= 0)
        {
            EXPECT_EQ(static_cast<int>(out.triangles.size() / 6), c.triangles) << c.name;
        }
        // Exact comparison works because whole coordinates of this size give products and halves
        // that a double holds exactly.
        EXPECT_EQ(polyTriTotal(out.triangles), c.area) << c.name;
        for (size_t i = 0; i < out.triangles.size(); i += 6)
            EXPECT_GT(polyTriArea(out.triangles, i), 0) << c.name << ": no zero-area triangles are emitted";
        // Each progress message comes once per run, however many paths there are and even when no
        // triangle results.
        EXPECT_EQ(polyTriCountLines(out.stderr_text, "join poly = "), 1) << c.name;
        EXPECT_EQ(polyTriCountLines(out.stderr_text, "clip poly = "), 1) << c.name;
        EXPECT_EQ(polyTriCountLines(out.stderr_text, "total for poly = "), 1) << c.name;
        EXPECT_EQ(polyTriCountLines(out.stderr_text, "vert count = "), 1) << c.name;
        EXPECT_EQ(out.stderr_text.find("can't find bridge"), std::string::npos) << c.name;
    }
}

TEST(SwfPolygonTriangulator, TableForFloats)
{
    checkPolyTriTable<float>();
}

TEST(SwfPolygonTriangulator, TableFor32BitIntegers)
{
    checkPolyTriTable<std::int32_t>();
}

TEST(SwfPolygonTriangulator, MessagesAndNothingForNoPaths)
{
    const PolyTriOutcome none = polyTriRun<float>({});
    EXPECT_TRUE(none.stderr_text.empty());
    EXPECT_TRUE(none.triangles.empty());

    // The 9 is dropped, which leaves a single point and so no triangle.
    const PolyTriOutcome odd = polyTriRun<float>({{5, 5, 9}});
    EXPECT_NE(odd.stderr_text.find("path[0] has odd number of coords (3), dropping last value\n"), std::string::npos);
    EXPECT_TRUE(odd.triangles.empty());

    const PolyTriOutcome odd_square = polyTriRun<std::int32_t>({{0, 0, 2, 0, 2, 2, 0, 2, 99}});
    EXPECT_EQ(polyTriTotal(odd_square.triangles), 4.0);
    // Searching backwards from position 0 can match only at the start, so the warning must be the
    // first thing printed.
    EXPECT_EQ(odd_square.stderr_text.rfind("path[0] has odd number of coords (9), dropping last value\n", 0), 0u);
    EXPECT_NE(odd_square.stderr_text.find("vert count = 4, verts clipped / sec = "), std::string::npos);
}

TEST(SwfPolygonTriangulator, DebugHaltLeavesTheLoop)
{
    // Five corners would take three triangles; a halt of 1 stops after the first, which gives six
    // numbers.
    const PolyTriOutcome out = polyTriRun<float>({{0, 0, 4, 0, 4, 4, 0, 4, -1, 2}}, 1, true);
    EXPECT_EQ(out.triangles.size(), 6u);
    // Four vertices left: four segments, then padding to a multiple of six.
    ASSERT_EQ(out.debug.size(), 18u);
    EXPECT_EQ(out.debug.size() % 6, 0u);
}

TEST(SwfPolygonTriangulator, AStuckLoopKeepsItsTrianglesAndReportsFailure)
{
    // A clockwise loop has no ear at all.
    const PolyTriOutcome out = polyTriRun<float>({{0, 0, 0, 4, 4, 4, 4, 0}}, -1, true);
    EXPECT_FALSE(out.complete);
    EXPECT_TRUE(out.triangles.empty()) << "no outline passed off as triangles";
    // Four segments of four numbers make 16, padded to 18.
    EXPECT_EQ(out.debug.size(), 18u) << "the outline goes to the debug edges";
    EXPECT_NE(out.stderr_text.find("no ear found"), std::string::npos);
}

// Looks for a line along an edge of either triangle that has the other triangle wholly on its
// outer side. Both must run counterclockwise, since the right of an edge is taken as outside.
bool polyTrisOverlap(const double* a, const double* b)
{
    auto separated = [](const double* t, const double* o) {
        for (int e = 0; e < 3; ++e)
        {
            const double x0 = t[2 * e], y0 = t[2 * e + 1];
            // The remainder wraps the third edge back to the first corner: for e = 2 the indexes 6
            // and 7 become 0 and 1.
            const double x1 = t[(2 * e + 2) % 6], y1 = t[(2 * e + 3) % 6];
            bool outside = true;
            // A corner exactly on the line counts as outside, so triangles that share an edge or a
            // corner do not overlap.
            for (int k = 0; k < 3 && outside; ++k)
                outside = (x1 - x0) * (o[2 * k + 1] - y0) - (y1 - y0) * (o[2 * k] - x0) <= 0;
            if (outside)
                return true;
        }
        return false;
    };
    return !separated(a, b) && !separated(b, a);
}

// Places corners at even angles round a centre with random radii, so the outline goes round once.
// Reversed negates the angles, which makes it clockwise, as a hole must be.
std::vector<double> polyTriStar(std::mt19937& random, double cx, double cy, double r_min, double r_max, int count,
                                bool reversed, bool collinear)
{
    std::uniform_real_distribution<double> radius(r_min, r_max);
    std::vector<double> pts;
    for (int i = 0; i < count; ++i)
    {
        const double angle = 2 * M_PI * i / count * (reversed ? -1 : 1);
        const double r = radius(random);
        const double x = std::round(cx + r * std::cos(angle)), y = std::round(cy + r * std::sin(angle));
        // The first corner is left out because the block reads the previous point from the list.
        if (collinear && i > 0 && i % 4 == 0)
        {
            // A midpoint on the edge from the previous corner (exactly
            // collinear when the sums are even), and a coincident repeat.
            const double px = pts[pts.size() - 2], py = pts.back();
            // Even sums keep the midpoint whole: 3 and 7 give 5, but 3 and 6 would give 4.5, which
            // the integer instance would cut to 4 and move off the line.
            if ((static_cast<long>(px + x) % 2 == 0) && (static_cast<long>(py + y) % 2 == 0))
            {
                pts.push_back((px + x) / 2);
                pts.push_back((py + y) / 2);
            }
            // Added even when no midpoint fits; the push after the block makes the repeat.
            pts.push_back(x);
            pts.push_back(y);
        }
        pts.push_back(x);
        pts.push_back(y);
    }
    return pts;
}

// Signed area from the corners, with the last joined to the first. Clockwise outlines come out
// negative; midpoints and repeated corners change nothing.
double polyTriShoelace(const std::vector<double>& p)
{
    double sum = 0;
    const size_t n = p.size() / 2;
    for (size_t i = 0; i < n; ++i)
    {
        const size_t j = (i + 1) % n;
        sum += p[2 * i] * p[2 * j + 1] - p[2 * j] * p[2 * i + 1];
    }
    return sum / 2;
}

TEST(SwfPolygonTriangulator, GeneratedPolygonsWithHoles)
{
    // The fixed seed makes a failing shape number reproducible.
    std::mt19937 random(777);
    for (int shape = 0; shape < 60; ++shape)
    {
        SCOPED_TRACE(shape);
        const bool small = shape < 30;
        PolyTriPaths paths;
        paths.push_back(polyTriStar(random, 0, 0, small ? 300 : 600, 1000, small ? 8 + shape % 5 : 40 + shape, false,
                                    shape % 2 == 1));
        double area = polyTriShoelace(paths[0]);
        // Up to four holes in distinct cells of a 3 x 3 grid well inside the
        // boundary, so holes sit beside, above and diagonal to each other
        // and later ones must bridge past earlier bridges.
        std::vector<int> cells = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        // Taking cells from the front of a shuffled list gives each hole its own cell.
        std::shuffle(cells.begin(), cells.end(), random);
        for (int h = 0; h < shape % 5; ++h)
        {
            // Cell 7 has column 1 and row 2, so its centre is (0, 120). Centres are at least 120
            // apart and radii at most 55, which keeps holes from touching.
            const double cx = 120.0 * (cells[h] % 3 - 1), cy = 120.0 * (cells[h] / 3 - 1);
            paths.push_back(polyTriStar(random, cx, cy, 25, 55, 3 + (shape + h) % 5, true, false));
            // The hole's area is negative, so adding it subtracts.
            area += polyTriShoelace(paths.back());
        }
        for (int instance = 0; instance < 2; ++instance)
        {
            const PolyTriOutcome out = instance == 0 ? polyTriRun<float>(paths) : polyTriRun<std::int32_t>(paths);
            EXPECT_TRUE(out.complete) << "instance " << instance;
            EXPECT_EQ(out.stderr_text.find("can't find bridge"), std::string::npos) << "instance " << instance;
            const std::vector<double>& t = out.triangles;
            EXPECT_NEAR(polyTriTotal(t), area, 1e-6 * std::fabs(area)) << "instance " << instance;
            for (size_t i = 0; i < t.size(); i += 6)
                ASSERT_GT(polyTriArea(t, i), 0);
            // Every pair is compared, so the work grows with the square of the triangle count and
            // the large shapes skip it.
            if (!small)
                continue;
            // Area alone would miss an overlap matched by an equal gap elsewhere.
            for (size_t i = 0; i < t.size(); i += 6)
                for (size_t j = i + 6; j < t.size(); j += 6)
                {
                    ASSERT_FALSE(polyTrisOverlap(&t[i], &t[j])) << "triangles " << i / 6 << " and " << j / 6;
                }
        }
    }
}

} // namespace

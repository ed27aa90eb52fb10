// The ear-clip triangulator, both coordinate instances.
#include "base/ear_clip_triangulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{

// Each inner vector is one closed loop written flat as x, y, x, y. In the test data outer loops
// run counter-clockwise and holes clockwise, so signed areas of a shape and its holes can simply
// be added.
typedef std::vector<std::vector<double>> EarClipPaths;

// Runs one coordinate instance and widens its output to double, so the float and 16-bit results
// can be checked against the same numbers. Input values are cast to coord_t, so for std::int16_t
// they have to be whole and in range to survive unchanged. A halt of -1 triangulates to the end,
// while 1 stops after one ear. Values are appended to *debug, which is not cleared first.
template <class coord_t>
std::vector<double> earClipRun(const EarClipPaths& input, int halt = -1, std::vector<double>* debug = nullptr)
{
    std::vector<swf::array<coord_t>> paths(input.size());
    for (size_t i = 0; i < input.size(); ++i)
        for (double v : input[i])
            paths[i].push_back(static_cast<coord_t>(v));
    swf::array<coord_t> result;
    swf::array<coord_t> debug_edges;
    // With no input paths the count is 0 and paths.data() may be null, which the "no paths" case
    // exercises.
    swf::ear_clip_triangulate::compute(&result, static_cast<int>(paths.size()), paths.data(), halt,
                                       debug ? &debug_edges : nullptr);
    if (debug)
        for (int i = 0; i < debug_edges.size(); ++i)
            debug->push_back(debug_edges[i]);
    std::vector<double> out;
    for (int i = 0; i < result.size(); ++i)
        out.push_back(result[i]);
    return out;
}

// Half the cross product of the two edges leaving the first corner, so a counter-clockwise
// triangle is positive. For (0,1), (0,0), (1,0) it is (0 · -1 - -1 · 1) / 2 = 0.5. The index i
// must be the start of a group of six values.
double earClipTriangleArea(const std::vector<double>& t, size_t i)
{
    return ((t[i + 2] - t[i]) * (t[i + 5] - t[i + 1]) - (t[i + 3] - t[i + 1]) * (t[i + 4] - t[i])) / 2;
}

double earClipTotalArea(const std::vector<double>& t)
{
    double sum = 0;
    // Adding 5 to i, rather than subtracting 5 from the unsigned size, keeps the condition false
    // for an empty result.
    for (size_t i = 0; i + 5 < t.size(); i += 6)
        sum += earClipTriangleArea(t, i);
    return sum;
}

// The expected counts follow from the corners: a simple loop of n corners gives n - 2 triangles,
// and a separate hole adds its own corners plus 2 for the bridge that joins it. The square with a
// hole therefore gives 4 + 4 + 2 - 2 = 8.
struct EarClipCase
{
    const char* name;
    EarClipPaths paths;
    int triangles;
    double area;
};

std::vector<EarClipCase> earClipCases()
{
    // The clockwise outer triangle yields nothing. The hole that touches the boundary corner needs
    // no bridge corners, so 4 + 3 - 2 = 5 triangles cover 16 - 1.5 = 14.5.
    return {
        {"ccw triangle", {{0, 0, 1, 0, 0, 1}}, 1, 0.5},
        {"cw triangle", {{0, 0, 0, 1, 1, 0}}, 0, 0},
        {"square", {{0, 0, 2, 0, 2, 2, 0, 2}}, 2, 4},
        {"L shape", {{0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2}}, 4, 3},
        {"square with a hole", {{0, 0, 4, 0, 4, 4, 0, 4}, {1, 1, 1, 3, 3, 3, 3, 1}}, 8, 12},
        {"two holes",
         {{0, 0, 10, 0, 10, 4, 0, 4}, {1, 1, 1, 3, 3, 3, 3, 1}, {6, 1, 6, 3, 8, 3, 8, 1}},
         14,
         32},
        {"repeated point", {{0, 0, 2, 0, 2, 0, 2, 2, 0, 2}}, 3, 4},
        {"no paths", {}, 0, 0},
        {"empty paths", {{}, {}}, 0, 0},
        {"odd count ignores the last value", {{0, 0, 2, 0, 2, 2, 0, 2, 77}}, 2, 4},
        {"empty path before a square", {{}, {0, 0, 2, 0, 2, 2, 0, 2}}, 2, 4},
        {"hole touching a boundary corner", {{0, 0, 4, 0, 4, 4, 0, 4}, {0, 0, 1, 2, 2, 1}}, 5, 14.5},
    };
}

template <class coord_t>
void checkEarClipTable()
{
    for (const EarClipCase& c : earClipCases())
    {
        const std::vector<double> t = earClipRun<coord_t>(c.paths);
        // The loops below index six values at a time and would run past the end of a partial
        // triangle, so this has to stop the test.
        ASSERT_EQ(t.size() % 6, 0u) << c.name;
        EXPECT_EQ(static_cast<int>(t.size() / 6), c.triangles) << c.name;
        // Exact comparison works because the corners are small whole numbers, whose half-products
        // a double holds exactly.
        EXPECT_EQ(earClipTotalArea(t), c.area) << c.name;
        // A reversed triangle could be cancelled out in the total, so the sign is checked one by
        // one. Zero is allowed because a repeated point produces a flat triangle.
        for (size_t i = 0; i < t.size(); i += 6)
            EXPECT_GE(earClipTriangleArea(t, i), 0) << c.name << " triangle " << i / 6;
    }
    // The single triangle comes out as (predecessor, ear, successor).
    EXPECT_EQ(earClipRun<coord_t>({{0, 0, 1, 0, 0, 1}}), (std::vector<double>{0, 1, 0, 0, 1, 0}));
    // The repeated point is removed by a zero-area triangle repeating it.
    const std::vector<double> rep = earClipRun<coord_t>({{0, 0, 2, 0, 2, 0, 2, 2, 0, 2}});
    // The flat triangle may stand at any place in the output, so the search goes through it in
    // groups of six.
    bool found = false;
    for (size_t i = 0; i < rep.size(); i += 6)
        found = found || std::vector<double>(rep.begin() + static_cast<long>(i), rep.begin() + static_cast<long>(i) + 6) ==
                             std::vector<double>{2, 0, 2, 0, 2, 2};
    EXPECT_TRUE(found);
}

TEST(SwfEarClip, TableForFloats)
{
    checkEarClipTable<float>();
}

TEST(SwfEarClip, TableFor16BitIntegers)
{
    checkEarClipTable<std::int16_t>();
}

TEST(SwfEarClip, ResultKeepsWhatItHeld)
{
    swf::array<float> result;
    result.push_back(42);
    swf::array<float> path;
    const float square[] = {0, 0, 2, 0, 2, 2, 0, 2};
    path.append(square, 8);
    // The call appends: the 42 stays at index 0 and the square's two triangles add 12 values,
    // which makes 13.
    swf::ear_clip_triangulate::compute(&result, 1, &path);
    EXPECT_EQ(result.size(), 13);
    EXPECT_EQ(result[0], 42.0f);
}

TEST(SwfEarClip, DebugHaltAfterOneEar)
{
    std::vector<double> debug;
    const std::vector<double> t = earClipRun<float>({{0, 0, 4, 0, 4, 4, 0, 4, -1, 2}}, 1, &debug);
    EXPECT_EQ(t.size(), 6u);
    // Four vertices remain: two segments (four values each) for every one.
    EXPECT_EQ(debug.size(), 4u * 2u * 4u);
    std::vector<double> debug16;
    earClipRun<std::int16_t>({{0, 0, 4, 0, 4, 4, 0, 4, -1, 2}}, 1, &debug16);
    // Equal debug edges show that both instances clipped the same ear and kept the other vertices
    // in the same order.
    EXPECT_EQ(debug16, debug);
}

// Whether two counter-clockwise triangles share interior: no edge of
// either separates them (all of the other's corners on or right of it).
bool earClipTrianglesOverlap(const double* a, const double* b)
{
    // Tests the edges of t alone, which is why the caller asks in both orders: two convex shapes
    // without common interior are separated along an edge of one or the other.
    auto separated = [](const double* t, const double* o) {
        for (int e = 0; e < 3; ++e)
        {
            const double x0 = t[2 * e], y0 = t[2 * e + 1];
            const double x1 = t[(2 * e + 2) % 6], y1 = t[(2 * e + 3) % 6];
            bool all_outside = true;
            for (int k = 0; k < 3; ++k)
            {
                // Positive when the corner lies strictly left of the edge, the inner side of a
                // counter-clockwise triangle. For the edge (0,0) to (2,0) and the corner (1,1) it
                // is 2 · 1 - 0 · 1 = 2. A corner on the edge gives 0 and counts as outside, so
                // neighbours sharing an edge do not overlap.
                const double c = (x1 - x0) * (o[2 * k + 1] - y0) - (y1 - y0) * (o[2 * k] - x0);
                if (c > 0)
                {
                    all_outside = false;
                    break;
                }
            }
            if (all_outside)
                return true;
        }
        return false;
    };
    return !separated(a, b) && !separated(b, a);
}

// A star-shaped loop with integer corners (positive area, or negative when
// reversed), and the polygon's area by the earClipShoelace rule.
std::vector<double> earClipStar(std::mt19937& random, double cx, double cy, double r_min, double r_max, int count,
                                bool reversed)
{
    std::uniform_real_distribution<double> radius(r_min, r_max);
    std::vector<double> pts;
    for (int i = 0; i < count; ++i)
    {
        // Negating the angle walks the circle the other way, which turns the loop clockwise and
        // its area negative, as a hole needs.
        const double angle = 2 * M_PI * i / count * (reversed ? -1 : 1);
        const double r = radius(random);
        // Rounding gives whole coordinates, which both float and std::int16_t hold exactly at
        // these radii, so the two instances receive the same polygon.
        pts.push_back(std::round(cx + r * std::cos(angle)));
        pts.push_back(std::round(cy + r * std::sin(angle)));
    }
    return pts;
}

// Sums the cross products of neighbouring corners, with j wrapping to 0 to close the loop. The 2
// by 2 square gives (0 + 4 + 4 + 0) / 2 = 4, and an empty list gives 0.
double earClipShoelace(const std::vector<double>& p)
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

TEST(SwfEarClip, GeneratedPolygonsWithHoles)
{
    std::mt19937 random(424242);
    for (int shape = 0; shape < 60; ++shape)
    {
        SCOPED_TRACE(shape);
        const bool small = shape < 30;
        EarClipPaths paths;
        // Small shapes have 8 to 12 corners, the others 70 to 99.
        paths.push_back(earClipStar(random, 0, 0, small ? 300 : 600, 1000, small ? 8 + shape % 5 : 40 + shape, false));
        double area = earClipShoelace(paths[0]);
        const int holes = shape % 3;
        for (int h = 0; h < holes; ++h)
        {
            // Centres at -130 and 130 with radii up to 100 keep the holes at least 60 apart and
            // within 230 of the origin, inside even an eight-cornered outline of radius 300. A
            // wider hole could cross the outline and make the expected area wrong.
            paths.push_back(earClipStar(random, h == 0 ? -130 : 130, 0, 50, 100, 4 + shape % 5, true));
            // The hole's area is negative, so adding it subtracts the hole.
            area += earClipShoelace(paths.back());
        }
        for (int instance = 0; instance < 2; ++instance)
        {
            const std::vector<double> t = instance == 0 ? earClipRun<float>(paths) : earClipRun<std::int16_t>(paths);
            EXPECT_NEAR(earClipTotalArea(t), area, 1e-6 * std::fabs(area)) << "instance " << instance;
            for (size_t i = 0; i < t.size(); i += 6)
                ASSERT_GE(earClipTriangleArea(t, i), 0);
            // Comparing every pair grows with the square of the triangle count, so it is kept to
            // the small shapes. Flat triangles are skipped, having no interior to share.
            if (small)
                for (size_t i = 0; i < t.size(); i += 6)
                    for (size_t j = i + 6; j < t.size(); j += 6)
                        if (earClipTriangleArea(t, i) > 0 && earClipTriangleArea(t, j) > 0)
                        {
                            ASSERT_FALSE(earClipTrianglesOverlap(&t[i], &t[j])) << "triangles " << i / 6 << " and " << j / 6;
                        }
        }
    }
}

} // namespace

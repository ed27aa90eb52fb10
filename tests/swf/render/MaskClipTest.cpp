// Nested masks' triangles cut to the mask around them.
#include "render/mask_clip.h"

#include "support/PlaneRegions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Checks swf::clip_mask_triangles by area instead of by exact vertices, so the way a shared region
// is cut into triangles does not matter. Each case is written as plain float triangles, which
// maskList flattens into the point lists the clipper takes and maskContours turns into contours
// for an independent intersection routine. The summed area of the clipper's output must then match
// the sum over every nested and enclosing pair. lattice and fan build the inputs too large to
// write out by hand.
typedef std::vector<std::vector<float>> MaskTriangles; // x, y, x, y, x, y each

// The extra points are appended after the last triangle, so an extra of 1 or 2 leaves an
// incomplete triple at the end of the list.
duz::core::array<swf::mask_point> maskList(const MaskTriangles& triangles, int extra = 0)
{
    duz::core::array<swf::mask_point> list;
    for (const std::vector<float>& t : triangles)
        for (size_t i = 0; i + 1 < t.size(); i += 2)
            list.push_back(swf::mask_point(t[i], t[i + 1]));
    for (int i = 0; i < extra; ++i)
        list.push_back(swf::mask_point(1000, 1000));
    return list;
}

// Sums absolute areas, so winding is irrelevant and overlapping triangles count once each.
// Starting at from skips entries that precede the triangles.
double maskListArea(const duz::core::array<swf::mask_point>& list, duz::u32 from = 0)
{
    double area = 0;
    // Adding to i, not subtracting from the unsigned size, keeps the test right for lists shorter
    // than three points; leftover points at the end are ignored.
    for (duz::u32 i = from; i + 2 < list.size(); i += 3)
        area += std::fabs(((list[i + 1].X - list[i].X) * static_cast<double>(list[i + 2].Y - list[i].Y) -
                           (list[i + 1].Y - list[i].Y) * static_cast<double>(list[i + 2].X - list[i].X)) /
                          2);
    return area;
}

std::vector<testsupport::PlaneContour> maskContours(const MaskTriangles& triangles)
{
    std::vector<testsupport::PlaneContour> out;
    // Reads six floats unconditionally, so a triangle must have all three of its points.
    for (const std::vector<float>& t : triangles)
        out.push_back({{t[0], t[1]}, {t[2], t[3]}, {t[4], t[5]}});
    return out;
}

// n by n squares of the given side from the origin, two triangles each.
MaskTriangles lattice(int n, float side)
{
    MaskTriangles out;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const float x0 = x * side, y0 = y * side, x1 = x0 + side, y1 = y0 + side;
            // Both halves of a square share the diagonal from (x1, y0) to (x0, y1), so they tile
            // it without overlap.
            out.push_back({x0, y0, x1, y0, x0, y1});
            out.push_back({x1, y0, x1, y1, x0, y1});
        }
    return out;
}

// A polygon of n sides around (cx, cy) as a fan from its centre, and one
// triangle far away.
MaskTriangles fan(float cx, float cy, float r, int n)
{
    MaskTriangles out;
    for (int i = 0; i < n; ++i)
    {
        const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
        out.push_back({cx, cy, static_cast<float>(cx + r * std::cos(a0)), static_cast<float>(cy + r * std::sin(a0)),
                       static_cast<float>(cx + r * std::cos(a1)), static_cast<float>(cy + r * std::sin(a1))});
    }
    // Lies beyond both lattices used below, so it adds no area to the expected sum but widens the
    // fan's bounds greatly.
    out.push_back({500, 500, 510, 500, 500, 510});
    return out;
}

TEST(MaskClip, NestedTrianglesKeepAllOfTheirIntersection)
{
    const struct
    {
        const char* name;
        MaskTriangles nested;
        MaskTriangles enclosing;
    } cases[] = {
        // Edges of both on the line x = 34: two strips, both kept.
        {"triangles sharing a line", {{34, 22, 34, 23, 11, 9}}, {{26, 23, 34, 33, 34, 1}}},
        {"two squares of two triangles each",
         {{0, 0, 20, 0, 0, 20}, {20, 0, 20, 20, 0, 20}},
         {{10, 10, 30, 10, 10, 30}, {30, 10, 30, 30, 10, 30}}},
        {"a nested mask wholly inside", {{5, 5, 8, 5, 5, 8}}, {{0, 0, 40, 0, 0, 40}}},
        {"disjoint", {{0, 0, 1, 0, 0, 1}}, {{5, 5, 6, 5, 5, 6}}},
        {"boxes overlapping, triangles apart", {{0, 0, 10, 0, 0, 10}}, {{10, 10, 10, 4, 4, 10}}},
        {"touching along an edge", {{0, 0, 10, 0, 0, 10}}, {{10, 0, 10, 10, 0, 10}}},
        {"many small triangles, some far away",
         {{0, 0, 4, 0, 0, 4}, {100, 100, 104, 100, 100, 104}, {2, 2, 6, 2, 2, 6}},
         {{1, 1, 30, 1, 1, 30}, {-50, -50, -40, -50, -50, -40}}},
        {"a nested triangle without area", {{0, 0, 5, 5, 10, 10}}, {{0, 0, 40, 0, 0, 40}}},
        {"an enclosing triangle wholly inside", {{0, 0, 40, 0, 0, 40}}, {{5, 5, 8, 5, 5, 8}}},
        {"clockwise and counter-clockwise", {{5, 5, 5, 8, 8, 5}}, {{0, 0, 0, 40, 40, 0}}},
        // Many triangles: the grid must find every pair that meets.
        {"a lattice over a fan", lattice(20, 2.0f), fan(20, 20, 15, 12)},
        {"a fan over a lattice", fan(10, 10, 9, 16), lattice(12, 1.5f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Whatever the list held before stays; a stray entry after the
        // last whole triangle is no triangle.
        duz::core::array<swf::mask_point> out;
        out.push_back(swf::mask_point(-1, -1));
        swf::clip_mask_triangles(maskList(c.nested, 2), maskList(c.enclosing, 1), out);
        // One earlier entry plus whole triangles leaves a remainder of 1; a copied stray point
        // would change it.
        ASSERT_EQ(1u, out.size() % 3);
        EXPECT_EQ(swf::mask_point(-1, -1), out[0]);
        double expected = 0;
        // In the case of many small triangles, the first nested one keeps a corner with legs of 2
        // (area 2), the third lies wholly inside (area 8), and the far ones add nothing, giving
        // 10.
        for (const testsupport::PlaneContour& a : maskContours(c.nested))
            for (const testsupport::PlaneContour& b : maskContours(c.enclosing))
                expected += testsupport::planeTriangleIntersectionArea(a, b);
        EXPECT_NEAR(expected, maskListArea(out, 1), 1e-3);
    }

    // Shared by both calls without clearing, so output from either one would show in the final
    // size.
    duz::core::array<swf::mask_point> out;
    swf::clip_mask_triangles(duz::core::array<swf::mask_point>(), maskList({{0, 0, 40, 0, 0, 40}}), out);
    swf::clip_mask_triangles(maskList({{0, 0, 40, 0, 0, 40}}), duz::core::array<swf::mask_point>(), out);
    EXPECT_EQ(0u, out.size());
}

} // namespace

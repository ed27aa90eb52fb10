// The trapezoid tesselator with a recording accepter.
#include "base/tesselate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{

namespace tess = swf::tesselate;

struct RecordedTrapezoid
{
    int style;
    tess::trapezoid t;
};

struct RecordedStrip
{
    int style;
    std::vector<swf::point> points;
};

class RecordingTrapezoidAccepter : public tess::trapezoid_accepter
{
public:
    void accept_trapezoid(int style, const tess::trapezoid& t) override { trapezoids.push_back({style, t}); }
    void accept_line_strip(int style, const swf::point coords[], int count) override
    {
        strips.push_back({style, std::vector<swf::point>(coords, coords + count)});
    }

    double area(int style = -2) const
    {
        double sum = 0;
        for (const RecordedTrapezoid& r : trapezoids)
            if (style == -2 || r.style == style)
                sum += (r.t.y1 - r.t.y0) * ((r.t.rx0 - r.t.lx0) + (r.t.rx1 - r.t.lx1)) / 2.0;
        return sum;
    }

    std::vector<RecordedTrapezoid> trapezoids;
    std::vector<RecordedStrip> strips;
};

// One closed path of straight edges.
void trapezoidPolygonPath(const std::vector<swf::point>& pts, int left, int right, int line = -1)
{
    tess::begin_path(left, right, line, pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); ++i)
        tess::add_line_segment(pts[i].x, pts[i].y);
    tess::add_line_segment(pts[0].x, pts[0].y);
    tess::end_path();
}

TEST(SwfTrapezoidTesselator, SquareGivesOneTrapezoid)
{
    RecordingTrapezoidAccepter acc;
    tess::begin_shape(&acc, 1);
    trapezoidPolygonPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, -1);
    tess::end_shape();
    ASSERT_EQ(acc.trapezoids.size(), 1u);
    const tess::trapezoid& t = acc.trapezoids[0].t;
    EXPECT_EQ(acc.trapezoids[0].style, 0);
    EXPECT_EQ(t.y0, 0.0f);
    EXPECT_EQ(t.y1, 10.0f);
    EXPECT_EQ(t.lx0, 0.0f);
    EXPECT_EQ(t.lx1, 0.0f);
    EXPECT_EQ(t.rx0, 10.0f);
    EXPECT_EQ(t.rx1, 10.0f);
    EXPECT_TRUE(acc.strips.empty());

    // The other orientation with the fill on the other side: the same.
    RecordingTrapezoidAccepter other;
    tess::begin_shape(&other, 1);
    trapezoidPolygonPath({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, -1, 3);
    tess::end_shape();
    ASSERT_EQ(other.trapezoids.size(), 1u);
    EXPECT_EQ(other.trapezoids[0].style, 3);
    EXPECT_EQ(other.area(), 100.0);
}

TEST(SwfTrapezoidTesselator, CoincidentEdgesWithSwappedStylesCancel)
{
    RecordingTrapezoidAccepter acc;
    tess::begin_shape(&acc, 1);
    trapezoidPolygonPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, -1);
    // The same inner edge down and back up, styles 1 and 2 on its sides.
    tess::begin_path(1, 2, -1, 5, 0);
    tess::add_line_segment(5, 10);
    tess::add_line_segment(5, 0);
    tess::end_path();
    tess::end_shape();
    ASSERT_EQ(acc.trapezoids.size(), 1u) << "the band runs through";
    EXPECT_EQ(acc.trapezoids[0].style, 0);
    EXPECT_EQ(acc.trapezoids[0].t.lx0, 0.0f);
    EXPECT_EQ(acc.trapezoids[0].t.rx0, 10.0f);
}

TEST(SwfTrapezoidTesselator, CrossingEdgesAreStraightened)
{
    RecordingTrapezoidAccepter acc;
    tess::begin_shape(&acc, 1);
    // A bow tie: its two diagonals cross inside the one band.
    trapezoidPolygonPath({{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 0, -1);
    tess::end_shape();
    ASSERT_FALSE(acc.trapezoids.empty());
    for (const RecordedTrapezoid& r : acc.trapezoids)
    {
        EXPECT_LE(r.t.lx0, r.t.rx0);
        EXPECT_LE(r.t.lx1, r.t.rx1);
        EXPECT_LT(r.t.y0, r.t.y1);
    }
}

TEST(SwfTrapezoidTesselator, LineStylesOnlyGiveStripsOnly)
{
    RecordingTrapezoidAccepter acc;
    tess::begin_shape(&acc, 1);
    trapezoidPolygonPath({{0, 0}, {10, 0}, {10, 10}}, -1, -1, 4);
    tess::begin_path(-1, -1, 2, 0, 0);
    tess::end_path(); // a single point: no strip
    tess::end_shape();
    EXPECT_TRUE(acc.trapezoids.empty());
    ASSERT_EQ(acc.strips.size(), 1u);
    EXPECT_EQ(acc.strips[0].style, 4);
    EXPECT_EQ(acc.strips[0].points.size(), 4u);
    EXPECT_EQ(acc.strips[0].points[3], swf::point(0, 0));
}

int curvePointCount(float tolerance)
{
    RecordingTrapezoidAccepter acc;
    tess::begin_shape(&acc, tolerance);
    tess::begin_path(-1, -1, 0, 0, 0);
    tess::add_curve_segment(500, 1000, 1000, 0);
    tess::end_path();
    tess::end_shape();
    return acc.strips.empty() ? 0 : static_cast<int>(acc.strips[0].points.size());
}

TEST(SwfTrapezoidTesselator, CurveFlattening)
{
    const int at_one = curvePointCount(1);
    EXPECT_GT(at_one, 8);
    EXPECT_EQ(curvePointCount(0), at_one) << "tolerance 0 acts as 1";
    EXPECT_EQ(curvePointCount(-5), at_one);
    EXPECT_LT(curvePointCount(50), at_one);
    // A tiny tolerance is bounded by the depth limit.
    EXPECT_LE(curvePointCount(1e-30f), (1 << tess::MAX_CURVE_SUBDIVISION_DEPTH) + 1);

    RecordingTrapezoidAccepter acc;
    tess::begin_shape(&acc, 1);
    tess::begin_path(-1, -1, 0, 0, 0);
    tess::add_curve_segment(7, 7, 7, 7); // control on the anchor: one edge
    tess::end_path();
    tess::end_shape();
    ASSERT_EQ(acc.strips.size(), 1u);
    EXPECT_EQ(acc.strips[0].points.size(), 2u);

    // Every flattened point lies on the curve within the tolerance.
    RecordingTrapezoidAccepter fine;
    tess::begin_shape(&fine, 2);
    tess::begin_path(-1, -1, 0, 0, 0);
    tess::add_curve_segment(500, 1000, 1000, 0);
    tess::end_path();
    tess::end_shape();
    for (const swf::point& p : fine.strips[0].points)
    {
        // x runs linearly in t for this curve: t = x / 1000, y = 2 t (1 − t) 1000.
        const double t = p.x / 1000.0;
        EXPECT_NEAR(p.y, 2 * t * (1 - t) * 1000, 0.5) << p.x;
    }
}

// The curve halved to the tolerance alone, as the tesselator did before it
// stopped at the kept coordinates: the reference its points must match.
void trapezoidPlainHalving(std::vector<swf::point>* out, swf::point p0, swf::point c, swf::point a, float tolerance, int depth = 0)
{
    const swf::point m((p0.x + a.x) * 0.5f, (p0.y + a.y) * 0.5f);
    const swf::point q((m.x + c.x) * 0.5f, (m.y + c.y) * 0.5f);
    if (std::fabs(m.x - q.x) + std::fabs(m.y - q.y) < tolerance || depth >= tess::MAX_CURVE_SUBDIVISION_DEPTH)
    {
        out->push_back(a);
        return;
    }
    trapezoidPlainHalving(out, p0, swf::point((p0.x + c.x) * 0.5f, (p0.y + c.y) * 0.5f), q, tolerance, depth + 1);
    trapezoidPlainHalving(out, q, swf::point((c.x + a.x) * 0.5f, (c.y + a.y) * 0.5f), a, tolerance, depth + 1);
}

std::vector<swf::point> trapezoidStrokedCurve(swf::point p0, swf::point c, swf::point a, float tolerance)
{
    RecordingTrapezoidAccepter acc;
    tess::begin_shape(&acc, tolerance);
    tess::begin_path(-1, -1, 0, p0.x, p0.y);
    tess::add_curve_segment(c.x, c.y, a.x, a.y);
    tess::end_path();
    tess::end_shape();
    return acc.strips.empty() ? std::vector<swf::point>() : acc.strips[0].points;
}

TEST(SwfTrapezoidTesselator, CurvesWithinTheKeptCoordinatesFlattenAsBefore)
{
    // Random curves inside the 16-bit range (some reaching its edges) give
    // exactly the points of plain halving.
    std::mt19937 random(89);
    std::uniform_real_distribution<float> coord(-32768, 32767);
    for (int i = 0; i < 300; ++i)
    {
        const float scale = (i % 3 == 0) ? 1.0f : (i % 3 == 1) ? 0.05f : 0.001f;
        const swf::point p0(std::round(coord(random) * scale), std::round(coord(random) * scale));
        const swf::point c(i % 10 == 0 ? -32768.0f : std::round(coord(random) * scale), std::round(coord(random) * scale));
        const swf::point a(std::round(coord(random) * scale), i % 7 == 0 ? 32767.0f : std::round(coord(random) * scale));
        const float tolerance = (i % 4 == 0) ? 0.5f : 15.0f;
        std::vector<swf::point> want{p0};
        trapezoidPlainHalving(&want, p0, c, a, tolerance);
        EXPECT_EQ(want, trapezoidStrokedCurve(p0, c, a, tolerance)) << i;
    }
}

// Trapezoid areas after the corners are saturated into the 16-bit range,
// as a mesh stores them: what is drawn.
class SaturatingAreaAccepter : public tess::trapezoid_accepter
{
public:
    static double kept(float v) { return std::min(32767.0, std::max(-32768.0, static_cast<double>(v))); }
    void accept_trapezoid(int, const tess::trapezoid& t) override
    {
        ++count;
        area += (kept(t.y1) - kept(t.y0)) * ((kept(t.rx0) - kept(t.lx0)) + (kept(t.rx1) - kept(t.lx1))) / 2.0;
    }
    void accept_line_strip(int, const swf::point[], int) override {}
    int count = 0;
    double area = 0;
};

TEST(SwfTrapezoidTesselator, FarCurvesStopAtTheKeptCoordinates)
{
    // A damaged morph's curve: its control point 5e8 twips out. Halved to
    // the tolerance it made 4,807 edges (each a band of trapezoids); only
    // the pieces reaching into the 16-bit range are halved now.
    const swf::point p0(441, 209.5f), c(-5.36863e8f, -1436), a(-5.36863e8f, -1449);
    std::vector<swf::point> plain{p0};
    trapezoidPlainHalving(&plain, p0, c, a, 15);
    EXPECT_GT(plain.size(), 4000u);
    const std::vector<swf::point> kept = trapezoidStrokedCurve(p0, c, a, 15);
    EXPECT_LT(kept.size(), 40u);
    ASSERT_GE(kept.size(), 2u);
    EXPECT_EQ(p0, kept.front());
    EXPECT_EQ(a, kept.back());
    // Each point is one of plain halving's: a piece's ends stay.
    for (const swf::point& p : kept)
        EXPECT_NE(std::find(plain.begin(), plain.end(), p), plain.end()) << p.x << ", " << p.y;

    // A region between a straight edge and a curve bulging 2.5e8 twips out
    // on either side (and one out above): what is drawn covers the same
    // area as from plain halving, from far fewer trapezoids.
    struct FarCase
    {
        const char* name;
        swf::point p0, c, a;
    };
    const FarCase cases[] = {
        {"left", {0, 0}, {-5e8f, 500}, {0, 1000}},
        {"right", {0, 0}, {5e8f, 500}, {0, 1000}},
        {"below", {0, 0}, {500, 5e8f}, {1000, 0}},
    };
    for (const FarCase& fc : cases)
    {
        SCOPED_TRACE(fc.name);
        std::vector<swf::point> halved{fc.p0};
        trapezoidPlainHalving(&halved, fc.p0, fc.c, fc.a, 15);
        SaturatingAreaAccepter before;
        tess::begin_shape(&before, 15);
        tess::begin_path(0, -1, -1, fc.p0.x, fc.p0.y);
        for (size_t i = 1; i < halved.size(); ++i)
            tess::add_line_segment(halved[i].x, halved[i].y);
        tess::add_line_segment(fc.p0.x, fc.p0.y);
        tess::end_path();
        tess::end_shape();

        SaturatingAreaAccepter now;
        tess::begin_shape(&now, 15);
        tess::begin_path(0, -1, -1, fc.p0.x, fc.p0.y);
        tess::add_curve_segment(fc.c.x, fc.c.y, fc.a.x, fc.a.y);
        tess::add_line_segment(fc.p0.x, fc.p0.y);
        tess::end_path();
        tess::end_shape();

        EXPECT_GT(before.area, 30000.0 * 900);
        EXPECT_NEAR(now.area, before.area, before.area * 1e-6);
        EXPECT_LT(now.count * 20, before.count);
    }
}

TEST(SwfTrapezoidTesselator, HorizontalEdgesMakeNoBand)
{
    RecordingTrapezoidAccepter acc;
    tess::begin_shape(&acc, 1);
    trapezoidPolygonPath({{0, 0}, {20, 0}, {20, 0}, {20, 5}, {0, 5}}, 0, -1);
    tess::begin_path(1, -1, -1, 0, 3);
    tess::add_line_segment(30, 3);
    tess::end_path();
    tess::end_shape();
    for (const RecordedTrapezoid& r : acc.trapezoids)
        EXPECT_LT(r.t.y0, r.t.y1);
    EXPECT_EQ(acc.area(0), 100.0);
}

// The exact area of a closed outline of quadratic curves given as
// (anchor, control) pairs: the chords' polygon plus two thirds of each
// control triangle.
struct TrapezoidCurvedOutline
{
    std::vector<swf::point> anchors;
    std::vector<swf::point> controls; // controls[i] between anchors[i] and anchors[i + 1]

    double area() const
    {
        double sum = 0;
        const size_t n = anchors.size();
        for (size_t i = 0; i < n; ++i)
        {
            const swf::point& a = anchors[i];
            const swf::point& b = anchors[(i + 1) % n];
            const swf::point& c = controls[i];
            sum += (static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y) / 2;
            const double tri = ((c.x - a.x) * static_cast<double>(b.y - a.y) - (c.y - a.y) * static_cast<double>(b.x - a.x)) / 2;
            sum += 2.0 / 3.0 * tri;
        }
        return sum;
    }

    double perimeter() const
    {
        double sum = 0;
        for (size_t i = 0; i < anchors.size(); ++i)
        {
            const swf::point& a = anchors[i];
            const swf::point& c = controls[i];
            const swf::point& b = anchors[(i + 1) % anchors.size()];
            sum += std::hypot(c.x - a.x, c.y - a.y) + std::hypot(b.x - c.x, b.y - c.y);
        }
        return sum;
    }

    void draw(int left, int right) const
    {
        tess::begin_path(left, right, -1, anchors[0].x, anchors[0].y);
        for (size_t i = 0; i < anchors.size(); ++i)
        {
            const swf::point& b = anchors[(i + 1) % anchors.size()];
            tess::add_curve_segment(controls[i].x, controls[i].y, b.x, b.y);
        }
        tess::end_path();
    }
};

// A star-shaped loop around (cx, cy), counter-clockwise in x-right, y-up
// terms (positive area) unless reversed, with gently bulging edges.
TrapezoidCurvedOutline trapezoidStarLoop(std::mt19937& random, float cx, float cy, float r_min, float r_max, int count, bool reversed)
{
    std::uniform_real_distribution<float> radius(r_min, r_max);
    std::uniform_real_distribution<float> bulge(-0.15f, 0.15f);
    TrapezoidCurvedOutline loop;
    for (int i = 0; i < count; ++i)
    {
        const double angle = 2 * M_PI * i / count * (reversed ? -1 : 1);
        const float r = radius(random);
        loop.anchors.push_back(swf::point(std::round(cx + r * static_cast<float>(std::cos(angle))),
                                          std::round(cy + r * static_cast<float>(std::sin(angle)))));
    }
    for (int i = 0; i < count; ++i)
    {
        const swf::point& a = loop.anchors[static_cast<size_t>(i)];
        const swf::point& b = loop.anchors[static_cast<size_t>((i + 1) % count)];
        const float k = (i % 3 == 0) ? 0.0f : bulge(random); // some straight edges
        loop.controls.push_back(swf::point((a.x + b.x) / 2 - (b.y - a.y) * k, (a.y + b.y) / 2 + (b.x - a.x) * k));
    }
    return loop;
}

TEST(SwfTrapezoidTesselator, AreaOfGeneratedShapesWithHoles)
{
    std::mt19937 random(1216);
    for (int shape = 0; shape < 40; ++shape)
    {
        SCOPED_TRACE(shape);
        const float tolerance = (shape % 2) ? 0.5f : 2.0f;
        const TrapezoidCurvedOutline outer = trapezoidStarLoop(random, 0, 0, 700, 1000, 12 + shape % 7, false);
        std::vector<TrapezoidCurvedOutline> holes;
        const int hole_count = shape % 3;
        for (int h = 0; h < hole_count; ++h)
            holes.push_back(trapezoidStarLoop(random, h == 0 ? -250.0f : 250.0f, 0, 120, 200, 5 + shape % 4, true));

        RecordingTrapezoidAccepter acc;
        tess::begin_shape(&acc, tolerance);
        outer.draw(0, -1);
        double expected = outer.area();
        double slack = outer.perimeter() * tolerance;
        for (const TrapezoidCurvedOutline& hole : holes)
        {
            hole.draw(0, -1);
            expected += hole.area(); // negative
            slack += hole.perimeter() * tolerance;
        }
        tess::end_shape();

        EXPECT_GT(expected, 0);
        EXPECT_NEAR(acc.area(0), expected, slack);
        for (const RecordedTrapezoid& r : acc.trapezoids)
        {
            ASSERT_EQ(r.style, 0);
            ASSERT_LT(r.t.y0, r.t.y1);
            ASSERT_LE(r.t.lx0, r.t.rx0 + 1e-3f);
            ASSERT_LE(r.t.lx1, r.t.rx1 + 1e-3f);
        }
    }
}

} // namespace

// The polygon clipper: its results as contours and as triangle strips, the
// clip heap, and the text form of polygons.
#include "render/pclip.h"

#include "movie/log.h"
#include "support/PlaneRegions.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{

using testsupport::PlaneContour;
using testsupport::PlanePoint;

typedef std::vector<std::pair<float, float>> ClipperPoints;

// A polygon whose arrays live in the test, for handing to the clipper.
struct ClipperPolygon
{
    std::vector<ClipperPoints> contours;
    std::vector<int> holes;
    std::vector<std::vector<swf::pclip_vertex>> storage;
    std::vector<swf::pclip_vertex_list> lists;
    swf::pclip_polygon polygon = {0, nullptr, nullptr};

    ClipperPolygon() {}
    explicit ClipperPolygon(std::vector<ClipperPoints> c, std::vector<int> h = {})
        : contours(std::move(c)), holes(std::move(h))
    {
        holes.resize(contours.size(), 0);
    }

    swf::pclip_polygon* get()
    {
        storage.assign(contours.size(), {});
        lists.assign(contours.size(), {});
        for (size_t i = 0; i < contours.size(); ++i)
        {
            for (const auto& p : contours[i])
                storage[i].push_back(swf::pclip_vertex{p.first, p.second});
            lists[i].count = static_cast<int>(storage[i].size());
            lists[i].vertices = storage[i].empty() ? nullptr : storage[i].data();
        }
        polygon.count = static_cast<int>(contours.size());
        polygon.hole = contours.empty() ? nullptr : holes.data();
        polygon.contours = contours.empty() ? nullptr : lists.data();
        return &polygon;
    }
};

ClipperPoints clipperBox(float x0, float y0, float x1, float y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

std::vector<ClipperPoints> clipperContoursOf(const swf::pclip_polygon& p)
{
    std::vector<ClipperPoints> out;
    for (int c = 0; c < p.count; ++c)
    {
        ClipperPoints points;
        for (int v = 0; v < p.contours[c].count; ++v)
            points.emplace_back(p.contours[c].vertices[v].x, p.contours[c].vertices[v].y);
        out.push_back(points);
    }
    return out;
}

std::vector<int> clipperHolesOf(const swf::pclip_polygon& p)
{
    return p.count ? std::vector<int>(p.hole, p.hole + p.count) : std::vector<int>();
}

std::vector<ClipperPoints> clipperStripsOf(const swf::pclip_tristrip& t)
{
    std::vector<ClipperPoints> out;
    for (int s = 0; s < t.count; ++s)
    {
        ClipperPoints points;
        for (int v = 0; v < t.strips[s].count; ++v)
            points.emplace_back(t.strips[s].vertices[v].x, t.strips[s].vertices[v].y);
        out.push_back(points);
    }
    return out;
}

// Area of a contour result: external contours add, holes subtract.
double clipperPolygonArea(const swf::pclip_polygon& p)
{
    double area = 0;
    for (int c = 0; c < p.count; ++c)
    {
        PlaneContour contour;
        for (int v = 0; v < p.contours[c].count; ++v)
            contour.push_back(PlanePoint{p.contours[c].vertices[v].x, p.contours[c].vertices[v].y});
        const double a = std::fabs(testsupport::planeSignedArea(contour));
        area += p.hole[c] ? -a : a;
    }
    return area;
}

// Area the strips cover, counting every triangle whole: strips that overlap
// each other or fold over themselves count twice.
double clipperStripArea(const swf::pclip_tristrip& t)
{
    double area = 0;
    for (int s = 0; s < t.count; ++s)
        for (int v = 0; v + 2 < t.strips[s].count; ++v)
        {
            const swf::pclip_vertex* p = t.strips[s].vertices + v;
            area += std::fabs(((p[1].x - p[0].x) * static_cast<double>(p[2].y - p[0].y) -
                               (p[1].y - p[0].y) * static_cast<double>(p[2].x - p[0].x)) /
                              2);
        }
    return area;
}

std::vector<PlaneContour> clipperPlaneContours(const std::vector<ClipperPoints>& contours)
{
    std::vector<PlaneContour> out;
    for (const ClipperPoints& c : contours)
    {
        PlaneContour p;
        for (const auto& v : c)
            p.push_back(PlanePoint{v.first, v.second});
        out.push_back(p);
    }
    return out;
}

std::vector<std::string> g_clipperLog;

void clipperLogCapture(bool, const char* text)
{
    g_clipperLog.push_back(text);
}

class PolygonClipper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        swf::pclip_reset();
        g_clipperLog.clear();
        swf::register_log_callback(clipperLogCapture);
    }
    void TearDown() override
    {
        swf::pclip_reset();
        swf::reset_log();
    }
};

const char* const kClipperOpNames[] = {"difference", "intersection", "exclusive-or", "union"};

// ---- contour results ----

struct ClipperCase
{
    const char* name;
    swf::pclip_op op;
    std::vector<ClipperPoints> subject;
    std::vector<ClipperPoints> clip;
    std::vector<ClipperPoints> contours;
    std::vector<int> holes;
};

TEST_F(PolygonClipper, ContourResultsOfTheSquaresAndOfEmptyOperands)
{
    const std::vector<ClipperCase> cases = {
        {"overlapping squares' intersection",
         swf::PCLIP_INT,
         {clipperBox(0, 0, 2, 2)},
         {clipperBox(1, 1, 3, 3)},
         {{{2, 1}, {1, 1}, {1, 2}, {2, 2}}},
         {0}},
        {"a square with a square hole cut out, the hole first",
         swf::PCLIP_DIFF,
         {clipperBox(0, 0, 4, 4)},
         {clipperBox(1, 1, 3, 3)},
         {{{3, 3}, {1, 3}, {1, 1}, {3, 1}}, {{4, 0}, {0, 0}, {0, 4}, {4, 4}}},
         {1, 0}},
        {"overlapping squares' exclusive-or: two six-cornered contours",
         swf::PCLIP_XOR,
         {clipperBox(0, 0, 2, 2)},
         {clipperBox(1, 1, 3, 3)},
         {{{3, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 3}, {3, 3}}, {{1, 1}, {2, 1}, {2, 0}, {0, 0}, {0, 2}, {1, 2}}},
         {0, 0}},
        {"squares sharing an edge unite into one contour",
         swf::PCLIP_UNION,
         {clipperBox(0, 0, 1, 1)},
         {clipperBox(1, 0, 2, 1)},
         {{{2, 0}, {0, 0}, {0, 1}, {2, 1}}},
         {0}},
        {"intersection with an empty clip", swf::PCLIP_INT, {clipperBox(0, 0, 2, 2)}, {}, {}, {}},
        {"difference of an empty subject", swf::PCLIP_DIFF, {}, {clipperBox(0, 0, 2, 2)}, {}, {}},
        {"union of nothing", swf::PCLIP_UNION, {}, {}, {}, {}},
        {"difference with an empty clip rebuilds the subject",
         swf::PCLIP_DIFF,
         {clipperBox(0, 0, 2, 2)},
         {},
         {{{2, 0}, {0, 0}, {0, 2}, {2, 2}}},
         {0}},
        // The contour of the higher minimum is made later and comes first;
        // the run's inner vertices on y = 0 are gone.
        {"union with an empty operand: newest contour first, horizontal runs cut to their ends",
         swf::PCLIP_UNION,
         {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 2}, {0, 2}}, clipperBox(0, 5, 1, 6)},
         {},
         {{{1, 5}, {0, 5}, {0, 6}, {1, 6}}, {{3, 0}, {0, 0}, {0, 2}, {3, 2}}},
         {0, 0}},
        {"exclusive-or with an empty subject gives the clip",
         swf::PCLIP_XOR,
         {},
         {{{0, 0}, {4, 0}, {2, 3}}},
         {{{4, 0}, {0, 0}, {2, 3}}},
         {0}},
        {"disjoint boxes intersect in nothing",
         swf::PCLIP_INT,
         {clipperBox(0, 0, 1, 1)},
         {clipperBox(5, 5, 6, 6)},
         {},
         {}},
        // The far subject contour's box meets no clip box: it takes no part.
        {"intersection leaves out the subject contour far from every clip contour",
         swf::PCLIP_INT,
         {clipperBox(0, 0, 2, 2), clipperBox(10, 10, 12, 12)},
         {clipperBox(1, 1, 3, 3)},
         {{{2, 1}, {1, 1}, {1, 2}, {2, 2}}},
         {0}},
        {"difference keeps the subject contour a far clip contour misses",
         swf::PCLIP_DIFF,
         {clipperBox(0, 0, 2, 2)},
         {clipperBox(10, 10, 12, 12)},
         {{{2, 0}, {0, 0}, {0, 2}, {2, 2}}},
         {0}},
    };
    for (const ClipperCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        swf::pclip_reset();
        ClipperPolygon subject(c.subject), clip(c.clip);
        swf::pclip_polygon result = {-1, nullptr, nullptr};
        swf::pclip_polygon_clip(c.op, subject.get(), clip.get(), &result);
        EXPECT_EQ(c.contours, clipperContoursOf(result));
        EXPECT_EQ(c.holes, clipperHolesOf(result));
        if (result.count == 0)
        {
            EXPECT_EQ(nullptr, result.hole);
            EXPECT_EQ(nullptr, result.contours);
        }
        // The operands' vertex counts are as given, whatever the overlap
        // test marked.
        for (size_t i = 0; i < c.subject.size(); ++i)
            EXPECT_EQ(static_cast<int>(c.subject[i].size()), subject.polygon.contours[i].count);
        for (size_t i = 0; i < c.clip.size(); ++i)
            EXPECT_EQ(static_cast<int>(c.clip[i].size()), clip.polygon.contours[i].count);
    }
    EXPECT_TRUE(g_clipperLog.empty());
}

TEST_F(PolygonClipper, ResultMayReplaceAnOperand)
{
    for (int which = 0; which < 2; ++which)
    {
        swf::pclip_reset();
        ClipperPolygon subject({clipperBox(0, 0, 2, 2)}), clip({clipperBox(1, 1, 3, 3)});
        swf::pclip_polygon* s = subject.get();
        swf::pclip_polygon* c = clip.get();
        swf::pclip_polygon* target = which ? c : s;
        const swf::pclip_vertex_list* old = target->contours;
        swf::pclip_polygon_clip(swf::PCLIP_UNION, s, c, target);
        EXPECT_EQ((std::vector<ClipperPoints>{{{3, 1}, {2, 1}, {2, 0}, {0, 0}, {0, 2}, {1, 2}, {1, 3}, {3, 3}}}),
                  clipperContoursOf(*target));
        EXPECT_NE(old, target->contours);
        EXPECT_EQ(std::vector<int>{0}, clipperHolesOf(*target));
    }
}

// ---- strip results ----

struct StripCase
{
    const char* name;
    std::vector<ClipperPoints> subject;
    std::vector<ClipperPoints> clip; // none: the subject alone, as strips
    std::vector<ClipperPoints> strips;
};

TEST_F(PolygonClipper, StripResults)
{
    const ClipperPoints triangle = {{0, 0}, {4, 2}, {1, 5}};
    const std::vector<StripCase> cases = {
        // Lowest vertex, then the right and left sides at the middle height,
        // then the highest.
        {"a triangle with itself", {triangle}, {triangle}, {{{0, 0}, {4, 2}, {0.4f, 2}, {1, 5}}}},
        {"a square alone", {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}, {}, {{{0, 0}, {2, 0}, {0, 2}, {2, 2}}}},
        // Three vertices found on the left side and one on the right (the
        // straight side's point at the middle height) come out interleaved
        // while both last: left, right, left, then the rest of the left.
        {"a triangle with a straight right side", {{{4, 1}, {1, 2}, {4, 3}}}, {}, {{{4, 1}, {4, 2}, {1, 2}, {4, 3}}}},
        {"the squares' intersection", {clipperBox(0, 0, 2, 2)}, {clipperBox(1, 1, 3, 3)},
         {{{1, 1}, {2, 1}, {1, 2}, {2, 2}}}},
        {"disjoint triangles", {{{0, 0}, {1, 0}, {0, 1}}}, {{{5, 5}, {6, 5}, {5, 6}}}, {}},
        {"a triangle without area", {{{0, 0}, {1, 1}, {2, 2}}}, {triangle}, {}},
    };
    for (const StripCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        swf::pclip_reset();
        ClipperPolygon subject(c.subject), clip(c.clip);
        swf::pclip_tristrip result = {-1, nullptr};
        if (c.clip.empty())
            swf::pclip_polygon_to_tristrip(subject.get(), &result);
        else
            swf::pclip_tristrip_clip(swf::PCLIP_INT, subject.get(), clip.get(), &result);
        EXPECT_EQ(c.strips, clipperStripsOf(result));
        if (result.count == 0)
        {
            EXPECT_EQ(nullptr, result.strips);
        }
        for (size_t i = 0; i < c.subject.size(); ++i)
            EXPECT_EQ(static_cast<int>(c.subject[i].size()), subject.polygon.contours[i].count);
        for (size_t i = 0; i < c.clip.size(); ++i)
            EXPECT_EQ(static_cast<int>(c.clip[i].size()), clip.polygon.contours[i].count);
    }
}

// Two triangles with edges on the line x = 34: the intersection comes back
// as two strips, and only both together cover it.
TEST_F(PolygonClipper, TrianglesSharingALineGiveTwoStrips)
{
    const ClipperPoints a = {{34, 22}, {34, 23}, {11, 9}};
    const ClipperPoints b = {{26, 23}, {34, 33}, {34, 1}};
    ClipperPolygon subject({a}), clip({b});
    swf::pclip_tristrip result;
    swf::pclip_tristrip_clip(swf::PCLIP_INT, subject.get(), clip.get(), &result);
    const std::vector<ClipperPoints> strips = clipperStripsOf(result);
    ASSERT_EQ(2u, strips.size());
    EXPECT_EQ(5u, strips[0].size());
    for (const auto& v : strips[0])
        EXPECT_LE(v.second, 22.0f);
    ASSERT_EQ(3u, strips[1].size());
    EXPECT_EQ((std::pair<float, float>(34, 22)), strips[1][1]);
    EXPECT_EQ((std::pair<float, float>(34, 23)), strips[1][2]);
    const double exact = testsupport::planeTriangleIntersectionArea(clipperPlaneContours({a})[0],
                                                                   clipperPlaneContours({b})[0]);
    EXPECT_NEAR(exact, clipperStripArea(result), 1e-3);
}


// ---- areas of random polygons ----

// A contour of up to 40 corners around (cx, cy): a star with radii in
// [rmin, rmax], or, when `wild`, corners anywhere in that ring so that its
// edges cross each other.
ClipperPoints clipperRandomContour(std::mt19937& rng, float cx, float cy, float rmin, float rmax, bool wild)
{
    std::uniform_int_distribution<int> corners(3, 40);
    std::uniform_real_distribution<float> unit(0, 1);
    const int n = corners(rng);
    ClipperPoints points;
    for (int i = 0; i < n; ++i)
    {
        const float angle = wild ? unit(rng) * 6.2831853f : (i + unit(rng) * 0.9f) * 6.2831853f / n;
        const float r = rmin + (rmax - rmin) * unit(rng);
        points.emplace_back(cx + r * std::cos(angle), cy + r * std::sin(angle));
    }
    return points;
}

// An outer contour with up to three holes inside it (the clipper reads all
// contours by the even-odd rule; the flags only describe them).
ClipperPolygon clipperRandomPolygon(std::mt19937& rng, bool wild)
{
    std::uniform_real_distribution<float> centre(30, 70);
    std::uniform_int_distribution<int> holes(0, 3);
    const float cx = centre(rng), cy = centre(rng);
    std::vector<ClipperPoints> contours = {clipperRandomContour(rng, cx, cy, 15, 30, wild)};
    const int h = holes(rng);
    for (int i = 0; i < h; ++i)
    {
        std::uniform_real_distribution<float> offset(-10, 10);
        contours.push_back(clipperRandomContour(rng, cx + offset(rng), cy + offset(rng), 1, 5, wild));
    }
    std::vector<int> flags(contours.size(), 1);
    flags[0] = 0;
    return ClipperPolygon(contours, flags);
}

// The result's area (contours, holes subtracted; and strips) equals the area
// of subject op clip found independently, for star-shaped and self-crossing
// polygons under all four operations.
TEST_F(PolygonClipper, RandomPolygonsWithHolesKeepTheirAreas)
{
    std::mt19937 rng(20240117);
    for (int round = 0; round < 60; ++round)
    {
        const bool wild = round % 3 == 2;
        ClipperPolygon subject = clipperRandomPolygon(rng, wild);
        ClipperPolygon clip = clipperRandomPolygon(rng, wild);
        const std::array<double, 4> areas = testsupport::planeBooleanAreas(clipperPlaneContours(subject.contours),
                                                                           clipperPlaneContours(clip.contours));
        for (int op = 0; op < 4; ++op)
        {
            SCOPED_TRACE(std::string(kClipperOpNames[op]) + " round " + std::to_string(round));
            const double expected = areas[op];
            // Results are narrowed to float: about 1e-5 of a unit on each
            // coordinate of a 100-unit scene.
            const double tolerance = 1e-6 * 100 * 100 + 1e-3;
            swf::pclip_reset();
            swf::pclip_polygon result;
            swf::pclip_polygon_clip(static_cast<swf::pclip_op>(op), subject.get(), clip.get(), &result);
            EXPECT_NEAR(expected, clipperPolygonArea(result), tolerance);
            swf::pclip_reset();
            swf::pclip_tristrip strips;
            swf::pclip_tristrip_clip(static_cast<swf::pclip_op>(op), subject.get(), clip.get(), &strips);
            EXPECT_NEAR(expected, clipperStripArea(strips), tolerance);
        }
    }
    EXPECT_TRUE(g_clipperLog.empty());
}

// No contour of a result is without area: crossings that meet in one point
// once closed a hole of three copies of it. Every operation on seeded
// random polygons with corners on a small grid, where edges often cross at
// a corner or at one point together.
TEST_F(PolygonClipper, NoResultContourIsWithoutArea)
{
    std::mt19937 rng(1450016);
    auto gridPolygon = [&rng]() {
        std::vector<ClipperPoints> contours(1 + rng() % 2);
        for (ClipperPoints& c : contours)
        {
            const int n = 3 + static_cast<int>(rng() % 6);
            for (int i = 0; i < n; ++i)
                c.emplace_back(static_cast<float>(rng() % 9), static_cast<float>(rng() % 9));
        }
        return ClipperPolygon(contours);
    };
    int contours = 0, failures = 0;
    for (int round = 0; round < 600; ++round)
    {
        ClipperPolygon subject = gridPolygon();
        ClipperPolygon clip = gridPolygon();
        for (int op = 0; op < 4; ++op)
        {
            swf::pclip_reset();
            swf::pclip_polygon result;
            swf::pclip_polygon_clip(static_cast<swf::pclip_op>(op), subject.get(), clip.get(), &result);
            for (int c = 0; c < result.count; ++c)
            {
                ++contours;
                PlaneContour contour;
                for (int v = 0; v < result.contours[c].count; ++v)
                    contour.push_back(PlanePoint{result.contours[c].vertices[v].x, result.contours[c].vertices[v].y});
                if (testsupport::planeSignedArea(contour) == 0 && ++failures <= 5)
                    ADD_FAILURE() << kClipperOpNames[op] << " round " << round << ": contour " << c << " of "
                                  << result.contours[c].count << " vertices, hole " << result.hole[c] << ", at "
                                  << result.contours[c].vertices[0].x << ", " << result.contours[c].vertices[0].y;
            }
        }
    }
    EXPECT_EQ(0, failures);
    EXPECT_GT(contours, 1000);
    EXPECT_TRUE(g_clipperLog.empty());
}

// ---- triangle pairs ----

struct ClipperTrianglePair
{
    std::string kind;
    ClipperPoints a;
    ClipperPoints b;
};

// The pairs the masks clip, ordinary and degenerate: random; sharing an
// edge; with edges on one line; a vertex on the other's edge; identical;
// without area; and the six-crossing star. Degenerate ones on a whole-number
// grid, so that what lies on a line lies on it exactly.
std::vector<ClipperTrianglePair> clipperTrianglePairs(std::mt19937& rng, int each)
{
    std::uniform_real_distribution<float> anywhere(0, 100);
    std::uniform_int_distribution<int> grid(0, 32);
    auto randomTriangle = [&]() {
        return ClipperPoints{{anywhere(rng), anywhere(rng)}, {anywhere(rng), anywhere(rng)},
                             {anywhere(rng), anywhere(rng)}};
    };
    auto gridPoint = [&]() { return std::pair<float, float>(static_cast<float>(grid(rng) * 2), static_cast<float>(grid(rng) * 2)); };
    std::vector<ClipperTrianglePair> pairs;
    for (int i = 0; i < each; ++i)
    {
        pairs.push_back({"random", randomTriangle(), randomTriangle()});
        const auto p = gridPoint(), q = gridPoint(), r = gridPoint(), s = gridPoint();
        pairs.push_back({"sharing an edge", {p, q, r}, {q, p, s}});
        // Points on the line through p and q at whole multiples of a step.
        const float dx = (q.first - p.first) / 2, dy = (q.second - p.second) / 2;
        const int t0 = grid(rng) % 5 - 2, t1 = t0 + 1 + grid(rng) % 4;
        pairs.push_back({"edges on one line",
                         {p, q, r},
                         {{p.first + t0 * dx, p.second + t0 * dy}, {p.first + t1 * dx, p.second + t1 * dy}, s}});
        pairs.push_back({"a vertex on an edge", {p, q, r}, {{p.first + dx, p.second + dy}, r, s}});
        pairs.push_back({"identical", {p, q, r}, {p, q, r}});
        pairs.push_back({"without area", {p, q, {p.first + 2 * dx * 3, p.second + 2 * dy * 3}}, {p, r, s}});
        pairs.push_back({"random against one without area", randomTriangle(),
                         {{anywhere(rng), 10}, {anywhere(rng), 10}, {anywhere(rng), 10}}});
    }
    // Pairs whose clips meet actions naming an output that does not exist:
    // zero-area triangles along the other's edge or through its vertex.
    const ClipperTrianglePair missingOutputs[] = {
        {"no area, along a shared edge", {{0, 0}, {4, 10}, {20, 18}}, {{4, 10}, {0, 0}, {8, 20}}},
        {"no area, through a vertex on its line", {{22, 30}, {14, 20}, {6, 10}}, {{18, 25}, {6, 2}, {0, 14}}},
        {"no area, vertex inside", {{0, 26}, {20, 2}, {18, 28}}, {{10, 14}, {2, 24}, {18, 4}}},
        {"sharing an edge, the other without area", {{12, 22}, {14, 32}, {32, 30}}, {{14, 32}, {12, 22}, {10, 12}}},
        {"no area, ending on an edge", {{20, 28}, {14, 32}, {2, 30}}, {{17, 30}, {22, 24}, {32, 12}}},
    };
    pairs.insert(pairs.end(), std::begin(missingOutputs), std::end(missingOutputs));
    pairs.push_back({"six crossings at six heights", {{50, 0}, {95, 74}, {5, 76}}, {{50, 100}, {96, 26}, {4, 24}}});
    pairs.push_back({"the x = 34 pair", {{34, 22}, {34, 23}, {11, 9}}, {{26, 23}, {34, 33}, {34, 1}}});
    return pairs;
}

// Whether a strip has a triangle of some area: a strip of flat triangles
// only (crossings meeting in one point, edges along one line) covers
// nothing and must not come back.
bool stripHasArea(const swf::pclip_vertex_list& strip)
{
    const swf::pclip_vertex* v = strip.vertices;
    for (int i = 0; i + 2 < strip.count; ++i)
    {
        const double ax = double(v[i + 1].x) - v[i].x, ay = double(v[i + 1].y) - v[i].y;
        const double bx = double(v[i + 2].x) - v[i].x, by = double(v[i + 2].y) - v[i].y;
        if (ax * by - bx * ay != 0)
            return true;
    }
    return false;
}

// Polygons of points on a small grid whose exclusive-or and union met in
// a strip of copies of two points on one line (found by a search over such
// grids): every strip that comes back has area, and the strips that do
// still cover the result.
TEST_F(PolygonClipper, StripsWithoutAreaAreLeftOut)
{
    const struct
    {
        ClipperPoints a, b;
    } pairs[] = {
        {{{1, 0}, {1, 2}, {3, 4}, {3, 1}}, {{1, 1}, {0, 4}, {4, 4}, {1, 4}}},
        {{{0, 4}, {0, 1}, {0, 2}, {1, 0}, {4, 1}}, {{3, 1}, {4, 4}, {2, 1}}},
        {{{1, 2}, {0, 2}, {1, 4}, {0, 1}}, {{0, 3}, {0, 2}, {1, 2}, {1, 4}, {2, 1}}},
    };
    for (const auto& pair : pairs)
        for (const swf::pclip_op op : {swf::PCLIP_XOR, swf::PCLIP_UNION})
        {
            SCOPED_TRACE(kClipperOpNames[op]);
            ClipperPolygon a({pair.a}), b({pair.b});
            swf::pclip_reset();
            swf::pclip_tristrip t;
            swf::pclip_tristrip_clip(op, a.get(), b.get(), &t);
            EXPECT_GT(t.count, 0);
            EXPECT_GT(clipperStripArea(t), 0);
            for (int k = 0; k < t.count; ++k)
                EXPECT_TRUE(stripHasArea(t.strips[k])) << "strip " << k << " of " << t.count;
        }
}

// The strips of a pair's intersection cover exactly the area a convex clip
// in doubles finds, degenerate pairs included, and every pair's clip fits
// in the clip heap's first block. Every strip of every operation has area.
TEST_F(PolygonClipper, TrianglePairsAsStripsMatchAConvexClip)
{
    std::mt19937 rng(117);
    size_t largest = 0;
    for (const ClipperTrianglePair& pair : clipperTrianglePairs(rng, 300))
    {
        SCOPED_TRACE(pair.kind);
        ClipperPolygon a({pair.a}), b({pair.b});
        const PlaneContour pa = clipperPlaneContours({pair.a})[0], pb = clipperPlaneContours({pair.b})[0];
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (const PlaneContour* t : {&pa, &pb})
            for (const PlanePoint& v : *t)
            {
                x0 = std::min(x0, v.x), y0 = std::min(y0, v.y);
                x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
            }
        swf::pclip_reset();
        swf::pclip_tristrip strips;
        swf::pclip_tristrip_clip(swf::PCLIP_INT, a.get(), b.get(), &strips);
        const swf::pclip_heap_state heap = swf::pclip_heap();
        EXPECT_EQ(1u, heap.blocks);
        largest = std::max(largest, heap.used);
        EXPECT_NEAR(testsupport::planeTriangleIntersectionArea(pa, pb), clipperStripArea(strips),
                    1e-4 * (x1 - x0) * (y1 - y0) + 1e-9)
            << pair.a[0].first << "," << pair.a[0].second << " " << pair.a[1].first << "," << pair.a[1].second << " "
            << pair.a[2].first << "," << pair.a[2].second << " / " << pair.b[0].first << "," << pair.b[0].second
            << " " << pair.b[1].first << "," << pair.b[1].second << " " << pair.b[2].first << ","
            << pair.b[2].second;
        EXPECT_EQ(3, a.polygon.contours[0].count);
        EXPECT_EQ(3, b.polygon.contours[0].count);

        // Every other operation, both ways: degenerate pairs name outputs
        // that do not exist, and those steps are left out. What comes back
        // is still made of whole contours and strips inside the pair's box.
        auto inBox = [&](const swf::pclip_vertex& v) {
            return v.x >= x0 - 1e-3 && v.x <= x1 + 1e-3 && v.y >= y0 - 1e-3 && v.y <= y1 + 1e-3;
        };
        for (int op = 0; op < 4; ++op)
        {
            swf::pclip_reset();
            swf::pclip_polygon result;
            swf::pclip_polygon_clip(static_cast<swf::pclip_op>(op), a.get(), b.get(), &result);
            for (int c = 0; c < result.count; ++c)
            {
                EXPECT_GE(result.contours[c].count, 3);
                EXPECT_TRUE(result.hole[c] == 0 || result.hole[c] == 1);
                for (int v = 0; v < result.contours[c].count; ++v)
                    EXPECT_TRUE(inBox(result.contours[c].vertices[v])) << kClipperOpNames[op];
            }
            swf::pclip_reset();
            swf::pclip_tristrip t;
            swf::pclip_tristrip_clip(static_cast<swf::pclip_op>(op), a.get(), b.get(), &t);
            for (int k = 0; k < t.count; ++k)
            {
                EXPECT_GE(t.strips[k].count, 3);
                EXPECT_TRUE(stripHasArea(t.strips[k])) << kClipperOpNames[op] << " strip " << k;
                for (int v = 0; v < t.strips[k].count; ++v)
                    EXPECT_TRUE(inBox(t.strips[k].vertices[v])) << kClipperOpNames[op];
            }
        }
    }
    RecordProperty("largest_pair_heap_bytes", static_cast<int>(largest));
    std::printf("largest triangle-pair clip: %zu bytes of the clip heap\n", largest);
}

// ---- the clip heap ----

TEST_F(PolygonClipper, HeapGrowsForLargeClipsAndGivesUpPastItsLimit)
{
    std::mt19937 rng(5);
    auto wildContour = [&](int n) {
        std::uniform_real_distribution<float> anywhere(0, 100);
        ClipperPoints points;
        for (int i = 0; i < n; ++i)
            points.emplace_back(anywhere(rng), anywhere(rng));
        return points;
    };

    // A clip larger than the first block chains further blocks, and is
    // still right.
    ClipperPolygon subject({wildContour(60)}), clip({wildContour(60)});
    swf::pclip_polygon result;
    swf::pclip_polygon_clip(swf::PCLIP_XOR, subject.get(), clip.get(), &result);
    EXPECT_GT(swf::pclip_heap().blocks, 1u);
    EXPECT_GT(swf::pclip_heap().used, swf::pclip_heap().first_block);
    EXPECT_NEAR(testsupport::planeBooleanArea(testsupport::PLANE_XOR, clipperPlaneContours(subject.contours),
                                              clipperPlaneContours(clip.contours)),
                clipperPolygonArea(result), 1e-2);
    EXPECT_TRUE(g_clipperLog.empty());

    // The reset keeps only the first block.
    swf::pclip_reset();
    EXPECT_EQ(1u, swf::pclip_heap().blocks);
    EXPECT_EQ(0u, swf::pclip_heap().used);

    // One that would need more than the limit ends empty, with one line.
    ClipperPolygon huge({wildContour(1500)}), other({wildContour(1500)});
    for (int strips = 0; strips < 2; ++strips)
    {
        swf::pclip_reset();
        g_clipperLog.clear();
        if (strips)
        {
            swf::pclip_tristrip t = {-1, nullptr};
            swf::pclip_tristrip_clip(swf::PCLIP_UNION, huge.get(), other.get(), &t);
            EXPECT_EQ(0, t.count);
            EXPECT_EQ(nullptr, t.strips);
        }
        else
        {
            swf::pclip_polygon_clip(swf::PCLIP_UNION, huge.get(), other.get(), &result);
            EXPECT_EQ(0, result.count);
            EXPECT_EQ(nullptr, result.contours);
        }
        EXPECT_LE(swf::pclip_heap().used, swf::pclip_heap().limit);
        ASSERT_EQ(1u, g_clipperLog.size());
        EXPECT_NE(std::string::npos, g_clipperLog[0].find("16 MiB"));
        EXPECT_EQ(1500, huge.polygon.contours[0].count);
    }

    // And the heap serves again after a reset.
    swf::pclip_reset();
    ClipperPolygon a({clipperBox(0, 0, 2, 2)}), b({clipperBox(1, 1, 3, 3)});
    swf::pclip_polygon_clip(swf::PCLIP_INT, a.get(), b.get(), &result);
    EXPECT_EQ(1, result.count);
}

TEST_F(PolygonClipper, AddContourAppendsACopy)
{
    swf::pclip_polygon p = {0, nullptr, nullptr};
    swf::pclip_vertex triangle[3] = {{0, 0}, {4, 0}, {2, 3}};
    swf::pclip_vertex_list list = {3, triangle};
    swf::pclip_add_contour(&p, &list, 0);
    const swf::pclip_vertex_list* first = p.contours;
    triangle[0].x = 9; // the polygon holds its own copy
    swf::pclip_vertex_list empty = {0, nullptr};
    swf::pclip_add_contour(&p, &empty, 1);
    ASSERT_EQ(2, p.count);
    EXPECT_NE(first, p.contours);
    EXPECT_EQ(first[0].vertices, p.contours[0].vertices); // the old records still name their vertices
    EXPECT_EQ((std::vector<ClipperPoints>{{{0, 0}, {4, 0}, {2, 3}}, {}}), clipperContoursOf(p));
    EXPECT_EQ((std::vector<int>{0, 1}), clipperHolesOf(p));
    EXPECT_EQ(nullptr, p.contours[1].vertices);

    swf::pclip_free_polygon(&p);
    EXPECT_EQ(0, p.count);
    EXPECT_EQ(nullptr, p.contours);
    EXPECT_EQ(nullptr, p.hole);
}

// ---- the text form ----

std::string clipperWritten(const swf::pclip_polygon& p, int holeFlags)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    swf::pclip_write_polygon(out, holeFlags, &p);
    std::fclose(out);
    std::string s(text, size);
    std::free(text);
    return s;
}

swf::pclip_polygon clipperRead(const std::string& text, int holeFlags)
{
    std::string copy = text;
    std::FILE* in = fmemopen(copy.empty() ? nullptr : &copy[0], copy.size(), "r");
    swf::pclip_polygon p = {-1, nullptr, nullptr};
    swf::pclip_read_polygon(in, holeFlags, &p);
    std::fclose(in);
    return p;
}

TEST_F(PolygonClipper, TextFormBothWaysWithAndWithoutHoleFlags)
{
    ClipperPolygon polygon({{{0, 0}, {1.5f, -2}, {0, 2}}, clipperBox(0.25f, 0.25f, 0.5f, 0.5f)}, {0, 1});
    const std::string withFlags = clipperWritten(*polygon.get(), 1);
    EXPECT_EQ("2\n3\n0\n"
              " 0.000000000000000  0.000000000000000\n"
              " 1.500000000000000 -2.000000000000000\n"
              " 0.000000000000000  2.000000000000000\n"
              "4\n1\n"
              " 0.250000000000000  0.250000000000000\n"
              " 0.500000000000000  0.250000000000000\n"
              " 0.500000000000000  0.500000000000000\n"
              " 0.250000000000000  0.500000000000000\n",
              withFlags);
    swf::pclip_polygon back = clipperRead(withFlags, 1);
    EXPECT_EQ(polygon.contours, clipperContoursOf(back));
    EXPECT_EQ((std::vector<int>{0, 1}), clipperHolesOf(back));

    // Without flags no flag line is written, and reading without them makes
    // every contour external.
    const std::string plain = clipperWritten(*polygon.get(), 0);
    EXPECT_EQ(std::string::npos, plain.find("\n0\n"));
    EXPECT_EQ(withFlags.size() - 4, plain.size());
    back = clipperRead(plain, 0);
    EXPECT_EQ(polygon.contours, clipperContoursOf(back));
    EXPECT_EQ((std::vector<int>{0, 0}), clipperHolesOf(back));

    // Hand-written text: any whitespace, the digits a person types, an empty
    // contour; a value needing more than float precision is narrowed.
    back = clipperRead("2 3 1\t0 0  4 0\n\n2 0.1\n 0 1\n", 1);
    EXPECT_EQ((std::vector<ClipperPoints>{{{0, 0}, {4, 0}, {2, 0.1f}}, {}}), clipperContoursOf(back));
    EXPECT_EQ((std::vector<int>{1, 1}), clipperHolesOf(back));
    EXPECT_EQ(nullptr, back.contours[1].vertices);

    // Two polygons one after the other in one text.
    std::string two = "1\n3\n0 0\n1 0\n0 1\n1\n3\n5 5\n6 5\n5 6\n";
    std::FILE* in = fmemopen(&two[0], two.size(), "r");
    swf::pclip_polygon first, second;
    swf::pclip_read_polygon(in, 0, &first);
    swf::pclip_read_polygon(in, 0, &second);
    std::fclose(in);
    EXPECT_EQ((std::vector<ClipperPoints>{{{0, 0}, {1, 0}, {0, 1}}}), clipperContoursOf(first));
    EXPECT_EQ((std::vector<ClipperPoints>{{{5, 5}, {6, 5}, {5, 6}}}), clipperContoursOf(second));

    back = clipperRead("0\n", 1);
    EXPECT_EQ(0, back.count);
    EXPECT_EQ(nullptr, back.contours);
    EXPECT_TRUE(g_clipperLog.empty());
}

TEST_F(PolygonClipper, MalformedTextReadsAsAnEmptyPolygon)
{
    const struct
    {
        const char* name;
        std::string text;
        int holeFlags;
    } cases[] = {
        {"nothing", "", 0},
        {"only whitespace", " \n\t", 0},
        {"a word for a count", "two\n", 0},
        {"a negative contour count", "-1\n", 0},
        {"a negative vertex count", "1\n-3\n", 0},
        {"a count past int", "1\n4294967299\n0 0\n", 0},
        {"a fractional count", "1\n3.5\n", 0},
        {"ends inside the vertices", "1\n3\n0 0\n1 1\n", 0},
        {"ends before the hole flag", "1\n3", 1},
        {"a malformed hole flag", "1\n3\nyes\n0 0\n1 0\n0 1\n", 1},
        {"half a vertex", "1\n1\n0\n", 0},
        {"a word for a coordinate", "1\n1\n0 x\n", 0},
        {"digits run into letters", "1\n1\n0 1abc\n", 0},
        {"not a number", "1\n1\nnan 0\n", 0},
        {"infinity", "1\n1\n0 inf\n", 0},
        {"beyond float", "1\n1\n1e39 0\n", 0},
        {"a count the text does not hold", "2000000000\n3\n0 0\n1 0\n0 1\n", 0},
        {"a word too long for a number", "1\n1\n" + std::string(200, '1') + " 0\n", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_clipperLog.clear();
        swf::pclip_polygon p = clipperRead(c.text, c.holeFlags);
        EXPECT_EQ(0, p.count);
        EXPECT_EQ(nullptr, p.hole);
        EXPECT_EQ(nullptr, p.contours);
        EXPECT_EQ(1u, g_clipperLog.size());
    }
}

} // namespace

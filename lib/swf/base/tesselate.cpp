#include "base/tesselate.h"

#include "base/container.h"

#include <algorithm>
#include <cmath>

namespace swf
{
namespace tesselate
{

static trapezoid_accepter* s_accepter = nullptr;
static float s_tolerance = 1.0f;
static array<fill_segment> s_current_segments;
static array<point> s_current_path;
static point s_last_point;
static int s_current_left_style = -1;
static int s_current_right_style = -1;
static int s_current_line_style = -1;
static bool s_shape_has_fill = false;
static bool s_shape_has_line = false;
// The segments of one band, reused from band to band and shape to shape so
// that emitting a shape allocates nothing once the buffer has grown.
static array<fill_segment> s_slab;

static bool compare_segment_y(const fill_segment& a, const fill_segment& b)
{
    if (a.begin.y != b.begin.y)
        return a.begin.y < b.begin.y;
    return (a.end.y - a.begin.y) < (b.end.y - b.begin.y);
}

static bool compare_segment_x(const fill_segment& a, const fill_segment& b)
{
    if (a.begin.x != b.begin.x)
        return a.begin.x < b.begin.x;
    return a.end.x < b.end.x;
}

static void sortSegments(array<fill_segment>& segments, int from, int to, bool (*less)(const fill_segment&, const fill_segment&))
{
    if (to - from > 1)
        std::sort(segments.data() + from, segments.data() + to, less);
}

void begin_shape(trapezoid_accepter* accepter, float curve_error_tolerance)
{
    s_accepter = accepter;
    s_current_segments.resize(0);
    s_current_path.resize(0);
    s_tolerance = curve_error_tolerance > 0 ? curve_error_tolerance : 1.0f;
    s_shape_has_fill = false;
    s_shape_has_line = false;
    s_current_left_style = -1;
    s_current_right_style = -1;
    s_current_line_style = -1;
}

void begin_path(int style_left, int style_right, int line_style, float ax, float ay)
{
    // Every negative index is none, and none is -1 from here on: a shape's
    // path whose styles a new style list reset (-1, so -2 here) would
    // otherwise count as a style, and the side choice, which looks for -1,
    // took the wrong side and dropped the path's fill.
    s_current_left_style = style_left < 0 ? -1 : style_left;
    s_current_right_style = style_right < 0 ? -1 : style_right;
    s_current_line_style = line_style < 0 ? -1 : line_style;
    style_left = s_current_left_style;
    style_right = s_current_right_style;
    line_style = s_current_line_style;
    s_last_point = point(ax, ay);
    s_current_path.resize(0);
    s_current_path.push_back(s_last_point);
    if (style_left != -1 || style_right != -1)
        s_shape_has_fill = true;
    if (line_style != -1)
        s_shape_has_line = true;
}

void add_line_segment(float ax, float ay)
{
    // An edge with a coordinate that is not a number would break the
    // ordering the bands rely on.
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(s_last_point.x) || !std::isfinite(s_last_point.y))
    {
        s_last_point = point(ax, ay);
        return;
    }
    fill_segment seg;
    seg.line_style = s_current_line_style;
    if (ay < s_last_point.y)
    {
        seg.begin = point(ax, ay);
        seg.end = s_last_point;
        seg.left_style = s_current_right_style;
        seg.right_style = s_current_left_style;
    }
    else
    {
        seg.begin = s_last_point;
        seg.end = point(ax, ay);
        seg.left_style = s_current_left_style;
        seg.right_style = s_current_right_style;
    }
    s_current_segments.push_back(seg);
    s_last_point = point(ax, ay);
    s_current_path.push_back(s_last_point);
}

// True when the three points lie all at or beyond one edge of the kept
// coordinates: a piece of curve stays inside its control points' hull, so
// every point of it is there too.
static bool beyondKeptCoordinates(const point& p0, const point& c, const point& a)
{
    const float lo = -KEPT_COORDINATE_LIMIT;
    const float hi = KEPT_COORDINATE_LIMIT - 1;
    return (p0.x <= lo && c.x <= lo && a.x <= lo) || (p0.x >= hi && c.x >= hi && a.x >= hi) ||
           (p0.y <= lo && c.y <= lo && a.y <= lo) || (p0.y >= hi && c.y >= hi && a.y >= hi);
}

static void flattenCurve(const point& p0, const point& c, const point& a, int depth)
{
    const point m((p0.x + a.x) * 0.5f, (p0.y + a.y) * 0.5f);
    const point q((m.x + c.x) * 0.5f, (m.y + c.y) * 0.5f);
    // A piece beyond the kept coordinates is not halved: its every point
    // lands on that edge, and a far curve (a control point 5e8 twips out)
    // would otherwise become thousands of edges, each a band of trapezoids.
    if (std::fabs(m.x - q.x) + std::fabs(m.y - q.y) < s_tolerance || depth >= MAX_CURVE_SUBDIVISION_DEPTH ||
        beyondKeptCoordinates(p0, c, a))
    {
        add_line_segment(a.x, a.y);
        return;
    }
    flattenCurve(p0, point((p0.x + c.x) * 0.5f, (p0.y + c.y) * 0.5f), q, depth + 1);
    flattenCurve(q, point((c.x + a.x) * 0.5f, (c.y + a.y) * 0.5f), a, depth + 1);
}

void add_curve_segment(float cx, float cy, float ax, float ay)
{
    if (cx == ax && cy == ay)
    {
        add_line_segment(ax, ay);
        return;
    }
    flattenCurve(s_last_point, point(cx, cy), point(ax, ay), 0);
}

void end_path()
{
    if (s_current_line_style >= 0 && s_current_path.size() > 1 && s_accepter)
        s_accepter->accept_line_strip(s_current_line_style, s_current_path.data(), s_current_path.size());
    s_current_path.resize(0);
}

static void peel_off_and_emit(int i0, int i1, float y0, float y1)
{
    if (y0 == y1)
        return;
    array<fill_segment>& slab = s_slab;
    slab.resize(0);
    for (int i = i0; i < i1; ++i)
    {
        fill_segment& seg = s_current_segments[i];
        const float height = seg.end.y - seg.begin.y;
        const float t = height > 0 ? (y1 - seg.begin.y) / height : 1.0f;
        const float x = seg.begin.x + (seg.end.x - seg.begin.x) * t;
        fill_segment upper = seg;
        upper.end = point(x, y1);
        slab.push_back(upper);
        seg.begin = point(x, y1);
    }
    sortSegments(slab, 0, slab.size(), compare_segment_x);

    int k = 0;
    while (k + 1 < slab.size())
    {
        fill_segment& a = slab[k];
        fill_segment& b = slab[k + 1];
        if (b.end.x < a.end.x)
        {
            // The pair crosses inside the band: straighten it.
            if (std::fabs(a.begin.x - b.begin.x) >= std::fabs(a.end.x - b.end.x))
            {
                std::swap(a.end.x, b.end.x);
            }
            else
            {
                std::swap(a.begin.x, b.begin.x);
                std::swap(a, b);
            }
            ++k;
        }
        else if (a.begin.x == b.begin.x && a.end.x == b.end.x && a.left_style == b.right_style &&
                 a.right_style == b.left_style)
        {
            // The same edge drawn twice in opposite directions: no boundary.
            slab.remove(k + 1);
            slab.remove(k);
        }
        else
        {
            ++k;
        }
    }

    const bool use_right = slab.size() > 0 && slab[0].left_style == -1 && slab[0].right_style >= 0;
    for (int j = 0; j + 1 < slab.size(); ++j)
    {
        const fill_segment& left = slab[j];
        const fill_segment& right = slab[j + 1];
        const int style = use_right ? left.right_style : left.left_style;
        if (style < 0 || !s_accepter)
            continue;
        trapezoid tr;
        tr.y0 = left.begin.y;
        tr.y1 = left.end.y;
        tr.lx0 = left.begin.x;
        tr.lx1 = left.end.x;
        tr.rx0 = right.begin.x;
        tr.rx1 = right.end.x;
        s_accepter->accept_trapezoid(style, tr);
    }
}

static void output_current_segments()
{
    if (s_shape_has_fill && s_current_segments.size() > 0)
    {
        const int count = s_current_segments.size();
        sortSegments(s_current_segments, 0, count, compare_segment_y);
        int base = 0;
        while (base < count)
        {
            const float y0 = s_current_segments[base].begin.y;
            int group_end = base + 1;
            while (group_end < count && !(s_current_segments[group_end].begin.y > y0))
                ++group_end;
            sortSegments(s_current_segments, base, group_end, compare_segment_y);
            const float y1 = s_current_segments[base].end.y;
            if (group_end < count && s_current_segments[group_end].begin.y < y1)
            {
                peel_off_and_emit(base, group_end, y0, s_current_segments[group_end].begin.y);
                continue;
            }
            peel_off_and_emit(base, group_end, y0, y1);
            while (base < count && s_current_segments[base].end.y <= y1)
                ++base;
        }
    }
    s_current_segments.clear();
}

void end_shape()
{
    output_current_segments();
    s_current_path.clear();
    s_accepter = nullptr;
}

} // namespace tesselate
} // namespace swf

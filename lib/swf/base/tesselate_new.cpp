/*
 * Collects the paths of one shape as lists of points, with curves flattened to straight edges, and
 * turns them into triangles per fill style. The calls run begin_shape, then begin_path, edges and
 * end_path for each path, then end_shape; all of them work on the same module state, so shapes
 * cannot overlap. Line strips go out at end_path, while fills wait for end_shape, which turns
 * every fill to one side, joins the parts into closed loops and triangulates the loops of each
 * style together.
 */
#include "base/tesselate_new.h"

#include "base/ear_clip_triangulate.h"
#include "base/tesselate.h"

#include <cmath>

namespace swf
{
namespace tesselate_new
{

static mesh_accepter* s_accepter = nullptr;
static float s_tolerance = 1.0f;
static array<path_part> s_path_parts;
static point s_last_point;

void begin_shape(mesh_accepter* accepter, float curve_error_tolerance)
{
    // The list of parts is not emptied here; end_shape leaves it empty for the next shape.
    s_accepter = accepter;
    s_tolerance = curve_error_tolerance > 0 ? curve_error_tolerance : 1.0f;
}

void begin_path(int style_left, int style_right, int line_style, float ax, float ay)
{
    path_part part;
    part.left_style = style_left;
    part.right_style = style_right;
    part.line_style = line_style;
    s_path_parts.push_back(part);
    s_last_point = point(ax, ay);
    s_path_parts.back().points.push_back(s_last_point);
}

void add_line_segment(float ax, float ay)
{
    s_last_point = point(ax, ay);
    if (s_path_parts.size() > 0)
        s_path_parts.back().points.push_back(s_last_point);
}

static void pathFlattenCurve(const point& p0, const point& c, const point& a, int depth)
{
    // m is the middle of the chord and q the curve's own middle point; their distance is the
    // error, and each halving quarters it. From (0, 0) over (10, 20) to (20, 0) it is 10, then
    // 2.5, then 0.625, so a tolerance of 1 gives four edges.
    const point m((p0.x + a.x) * 0.5f, (p0.y + a.y) * 0.5f);
    const point q((m.x + c.x) * 0.5f, (m.y + c.y) * 0.5f);
    // The same depth limit as the trapezoid tesselator's.
    if (std::fabs(m.x - q.x) + std::fabs(m.y - q.y) < s_tolerance || depth >= tesselate::MAX_CURVE_SUBDIVISION_DEPTH)
    {
        add_line_segment(a.x, a.y);
        return;
    }
    // The first half must come first, as edges are appended in order. At the top level p0 refers
    // to s_last_point, which these calls overwrite, so p0 must not be read after this one.
    pathFlattenCurve(p0, point((p0.x + c.x) * 0.5f, (p0.y + c.y) * 0.5f), q, depth + 1);
    pathFlattenCurve(q, point((c.x + a.x) * 0.5f, (c.y + a.y) * 0.5f), a, depth + 1);
}

void add_curve_segment(float cx, float cy, float ax, float ay)
{
    if (cx == ax && cy == ay)
    {
        add_line_segment(ax, ay);
        return;
    }
    pathFlattenCurve(s_last_point, point(cx, cy), point(ax, ay), 0);
}

void end_path()
{
    if (s_path_parts.size() == 0 || !s_accepter)
        return;
    // The part stays in the list for its fill. The strip goes out now, in drawing order, before
    // end_shape may reverse or join the points.
    const path_part& part = s_path_parts.back();
    if (part.line_style >= 0 && part.points.size() > 1)
        s_accepter->accept_line_strip(part.line_style, part.points.data(), part.points.size());
}

// Expects a closed loop and drops its last point, which repeats the first: a square of five points
// becomes eight floats.
void copy_points_into_array(array<float>* out, const array<point>& in)
{
    if (in.size() == 0)
        return;
    out->resize(2 * (in.size() - 1));
    for (int i = 0; i + 1 < in.size(); ++i)
    {
        (*out)[2 * i] = in[i].x;
        (*out)[2 * i + 1] = in[i].y;
    }
}

static void pathReversePoints(array<point>* points)
{
    for (int i = 0, j = points->size() - 1; i < j; ++i, --j)
    {
        const point t = (*points)[i];
        (*points)[i] = (*points)[j];
        (*points)[j] = t;
    }
}

// Makes one change at most, closing part i or joining it head to tail with another of the same
// fill, and returns whether it did. Points must match exactly. A, B, C and C, D, A become A, B, C,
// D, A, which a later call marks closed.
static bool try_to_combine_path(int i)
{
    path_part& p = s_path_parts[i];
    if (p.closed || p.right_style == -1 || p.points.size() == 0)
        return false;
    if (p.points[0] == p.points.back())
    {
        p.closed = true;
        return true;
    }
    for (int k = 0; k < s_path_parts.size(); ++k)
    {
        if (k == i)
            continue;
        path_part& q = s_path_parts[k];
        if (q.closed || q.right_style != p.right_style || q.points.size() == 0)
            continue;
        if (p.points.back() == q.points[0])
        {
            for (int n = 1; n < q.points.size(); ++n)
                p.points.push_back(q.points[n]);
            // A right style of -1 retires the part whose points were taken over, so no later step
            // uses it.
            q.right_style = -1;
            return true;
        }
        if (p.points[0] == q.points.back())
        {
            for (int n = 1; n < p.points.size(); ++n)
                q.points.push_back(p.points[n]);
            p.right_style = -1;
            return true;
        }
    }
    return false;
}

void end_shape()
{
    // Orientation: every fill ends up on the right of its part.
    const int original = s_path_parts.size();
    for (int i = 0; i < original; ++i)
    {
        if (s_path_parts[i].left_style < 0)
            continue;
        if (s_path_parts[i].right_style == -1)
        {
            s_path_parts[i].right_style = s_path_parts[i].left_style;
            s_path_parts[i].left_style = -1;
            pathReversePoints(&s_path_parts[i].points);
        }
        else
        {
            // With fills on both sides, left 3 and right 5, the part keeps 5 and a reversed twin
            // carries 3. Twins are appended beyond the original count, so this loop does not visit
            // them.
            path_part twin;
            twin.right_style = s_path_parts[i].left_style;
            twin.points = s_path_parts[i].points;
            pathReversePoints(&twin.points);
            s_path_parts[i].left_style = -1;
            s_path_parts.push_back(twin);
        }
    }

    // Joining, a pass at a time until a pass joins nothing.
    bool joined = true;
    // This ends because each successful pass closes or retires one part, and neither is undone.
    while (joined)
    {
        joined = false;
        for (int i = 0; i < s_path_parts.size() && !joined; ++i)
            joined = try_to_combine_path(i);
    }

    for (int i = 0; i < s_path_parts.size(); ++i)
    {
        path_part& part = s_path_parts[i];
        if (part.processed || part.right_style == -1 || !part.closed || part.points.size() == 0)
            continue;
        const int style = part.right_style;
        part.processed = true;
        array<array<float>> polygons;
        polygons.resize(1);
        copy_points_into_array(&polygons[0], part.points);
        // Loops of one style go in together, since a ring's outer and inner outlines are separate
        // loops with the same fill.
        for (int k = i + 1; k < s_path_parts.size(); ++k)
        {
            path_part& other = s_path_parts[k];
            if (other.processed || other.right_style != style || !other.closed || other.points.size() == 0)
                continue;
            polygons.resize(polygons.size() + 1);
            copy_points_into_array(&polygons.back(), other.points);
            other.processed = true;
        }
        array<float> coords;
        ear_clip_triangulate::compute(&coords, polygons.size(), polygons.data(), -1, nullptr);
        if (coords.size() > 0 && s_accepter)
        {
            array<point> points;
            points.resize(coords.size() / 2);
            for (int k = 0; k < points.size(); ++k)
                points[k] = point(coords[2 * k], coords[2 * k + 1]);
            // Six floats make a triangle: 12 coordinates give 6 points and 2 triangles.
            s_accepter->begin_triangles(style, coords.size() / 6);
            s_accepter->accept_triangles(points.data(), points.size());
            s_accepter->end_triangles();
        }
    }

    if (s_accepter)
        s_accepter->finish_shape();
    s_accepter = nullptr;
    for (int i = 0; i < s_path_parts.size(); ++i)
        s_path_parts[i].points.clear();
    s_path_parts.resize(0);
}

} // namespace tesselate_new
} // namespace swf

/*
 * Computes polygon areas in two independent ways. Clipping cuts a contour by one edge of a convex
 * polygon after another and measures what is left with the shoelace sum. The Boolean areas instead
 * gather the edges and heights of both contour sets, add the heights where edges cross, and sum
 * the covered width over the slabs between neighbouring heights. Contours are closed implicitly,
 * so the first point need not be repeated.
 */
#include "support/PlaneRegions.h"

#include <algorithm>
#include <cmath>

namespace testsupport
{

double planeSignedArea(const PlaneContour& c)
{
    double twice = 0;
    for (size_t i = 0; i < c.size(); ++i)
    {
        const PlanePoint& a = c[i];
        const PlanePoint& b = c[(i + 1) % c.size()];
        // For (0,0), (2,0), (0,2) the terms are 0, 4 and 0, which gives an area of 2. An empty
        // contour gives 0.
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

PlaneContour planeConvexClip(const PlaneContour& subject, const PlaneContour& convex)
{
    const double orientation = planeSignedArea(convex);
    if (orientation == 0)
        return PlaneContour();
    // Flips the side test for a clockwise clip polygon, so that inside comes out positive for
    // either winding.
    const double sign = orientation > 0 ? 1 : -1;
    PlaneContour out = subject;
    for (size_t i = 0; i < convex.size() && !out.empty(); ++i)
    {
        const PlanePoint& a = convex[i];
        const PlanePoint& b = convex[(i + 1) % convex.size()];
        // Positive on the inner side of the edge a-b.
        auto side = [&](const PlanePoint& p) { return sign * ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)); };
        PlaneContour in;
        // Each edge cuts the result of the one before, so out has to start empty again.
        in.swap(out);
        for (size_t j = 0; j < in.size(); ++j)
        {
            const PlanePoint& p = in[j];
            const PlanePoint& q = in[(j + 1) % in.size()];
            const double sp = side(p), sq = side(q);
            // Points exactly on the edge count as inside, so shapes that share a border keep it.
            if (sp >= 0)
                out.push_back(p);
            if ((sp >= 0) != (sq >= 0))
            {
                // The signs differ here, so the divisor can't be zero. With sp = 1 and sq = -3, t
                // is 1/4 of the way from p to q.
                const double t = sp / (sp - sq);
                out.push_back(PlanePoint{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
            }
        }
    }
    return out;
}

double planeTriangleIntersectionArea(const PlaneContour& a, const PlaneContour& b)
{
    // The clipped contour keeps the winding of a, so a clockwise triangle would give a negative
    // area.
    return std::fabs(planeSignedArea(planeConvexClip(a, b)));
}

namespace
{

struct PlaneEdge
{
    double x0, y0, x1, y1;
    int polygon; // 0 subject, 1 clip
};

void planeEdgesOf(const std::vector<PlaneContour>& contours, int polygon, std::vector<PlaneEdge>& edges,
                  std::vector<double>& heights)
{
    for (const PlaneContour& c : contours)
        for (size_t i = 0; i < c.size(); ++i)
        {
            const PlanePoint& a = c[i];
            const PlanePoint& b = c[(i + 1) % c.size()];
            // Recorded before the horizontal test, because the ends of a flat edge still bound
            // slabs. The edge itself is dropped: it never crosses the middle of a slab and would
            // divide by zero in the crossing formula.
            heights.push_back(a.y);
            if (a.y != b.y)
                edges.push_back(PlaneEdge{a.x, a.y, b.x, b.y, polygon});
        }
}

bool planeInside(PlaneBooleanOp op, bool s, bool c)
{
    switch (op)
    {
    case PLANE_DIFF:
        return s && !c;
    case PLANE_INT:
        return s && c;
    case PLANE_XOR:
        return s != c;
    default:
        return s || c;
    }
}

} // namespace

double planeBooleanArea(PlaneBooleanOp op, const std::vector<PlaneContour>& subject,
                        const std::vector<PlaneContour>& clip)
{
    // The enum value is the index into the result, so the enum's order and the array's must stay
    // the same.
    return planeBooleanAreas(subject, clip)[op];
}

std::array<double, 4> planeBooleanAreas(const std::vector<PlaneContour>& subject,
                                        const std::vector<PlaneContour>& clip)
{
    std::vector<PlaneEdge> edges;
    std::vector<double> heights;
    planeEdgesOf(subject, 0, edges, heights);
    planeEdgesOf(clip, 1, edges, heights);
    // Every height where two edges cross, so no slab holds a crossing.
    for (size_t i = 0; i < edges.size(); ++i)
        for (size_t j = i + 1; j < edges.size(); ++j)
        {
            const PlaneEdge& e = edges[i];
            const PlaneEdge& f = edges[j];
            const double rx = e.x1 - e.x0, ry = e.y1 - e.y0;
            const double sx = f.x1 - f.x0, sy = f.y1 - f.y0;
            const double den = rx * sy - ry * sx;
            // Parallel edges have no single crossing; where they overlap, the overlap ends at
            // vertices whose heights are already listed.
            if (den == 0)
                continue;
            const double t = ((f.x0 - e.x0) * sy - (f.y0 - e.y0) * sx) / den;
            const double u = ((f.x0 - e.x0) * ry - (f.y0 - e.y0) * rx) / den;
            // Strict bounds suffice, since a meeting at an edge's end is at a vertex height. Edges
            // (0,0)-(2,2) and (0,2)-(2,0) give t = u = 0.5 and add height 1.
            if (t > 0 && t < 1 && u > 0 && u < 1)
                heights.push_back(e.y0 + t * ry);
        }
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());

    std::array<double, 4> area = {0, 0, 0, 0};
    std::vector<std::pair<double, int>> crossings;
    for (size_t k = 0; k + 1 < heights.size(); ++k)
    {
        // Widths change linearly within a slab, so the width at mid-height times the slab's height
        // is its area.
        const double y = (heights[k] + heights[k + 1]) / 2;
        crossings.clear();
        for (const PlaneEdge& e : edges)
            if ((e.y0 <= y) != (e.y1 <= y))
                crossings.emplace_back(e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.polygon);
        std::sort(crossings.begin(), crossings.end());
        bool in[2] = {false, false};
        double width[4] = {0, 0, 0, 0};
        for (size_t i = 0; i + 1 < crossings.size(); ++i)
        {
            // Passing an edge flips inside and outside for its polygon alone, which is the
            // even-odd rule. For squares spanning x 0 to 2 (subject) and 1 to 3 (clip), the
            // crossings 0, 1, 2, 3 give widths of 1 for difference, 1 for intersection, 2 for xor
            // and 3 for union.
            in[crossings[i].second] = !in[crossings[i].second];
            for (int op = 0; op < 4; ++op)
                if (planeInside(static_cast<PlaneBooleanOp>(op), in[0], in[1]))
                    width[op] += crossings[i + 1].first - crossings[i].first;
        }
        for (int op = 0; op < 4; ++op)
            area[op] += width[op] * (heights[k + 1] - heights[k]);
    }
    return area;
}

} // namespace testsupport

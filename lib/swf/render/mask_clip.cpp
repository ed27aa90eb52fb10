#include "render/mask_clip.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace swf
{

namespace
{

struct mask_box
{
    float min_x, min_y, max_x, max_y;
};

mask_box triangle_box(const duz::core::array<mask_point>& list, duz::u32 triangle)
{
    const mask_point& a = list[3 * triangle];
    const mask_point& b = list[3 * triangle + 1];
    const mask_point& c = list[3 * triangle + 2];
    const auto least = [](float x, float y, float z) { return x < y ? (x < z ? x : z) : (y < z ? y : z); };
    const auto most = [](float x, float y, float z) { return x > y ? (x > z ? x : z) : (y > z ? y : z); };
    return {least(a.X, b.X, c.X), least(a.Y, b.Y, c.Y), most(a.X, b.X, c.X), most(a.Y, b.Y, c.Y)};
}

// Strictly apart: boxes that touch still go to the clipper, and so does
// any box with a NaN in it (every comparison with NaN is false).
bool boxes_apart(const mask_box& a, const mask_box& b)
{
    return a.max_x < b.min_x || b.max_x < a.min_x || a.max_y < b.min_y || b.max_y < a.min_y;
}

// Twice the signed area of (a, b, c): positive counter-clockwise.
double orientation(const mask_point& a, const mask_point& b, const mask_point& c)
{
    return (static_cast<double>(b.X) - a.X) * (static_cast<double>(c.Y) - a.Y) -
           (static_cast<double>(b.Y) - a.Y) * (static_cast<double>(c.X) - a.X);
}

// The part of triangle i of `nested` inside triangle j of `enclosing`,
// appended as a fan of triangles. Both are convex, so cutting the nested
// triangle by each edge's half-plane in turn leaves their intersection: a
// convex polygon of at most six corners. A triangle without area holds
// nothing, and a corner that is not a number makes the pair meet nowhere.
void clip_pair(const duz::core::array<mask_point>& nested, duz::u32 i, const duz::core::array<mask_point>& enclosing,
               duz::u32 j, duz::core::array<mask_point>& out)
{
    const mask_point* outer = &enclosing[3 * j];
    const double turn = orientation(outer[0], outer[1], outer[2]);
    if (!(turn > 0) && !(turn < 0))
        return;
    const double sign = turn > 0 ? 1.0 : -1.0;
    enum
    {
        MAX_CORNERS = 9
    };
    double xs[MAX_CORNERS], ys[MAX_CORNERS], next_xs[MAX_CORNERS], next_ys[MAX_CORNERS];
    int n = 3;
    for (int k = 0; k < 3; ++k)
    {
        xs[k] = nested[3 * i + k].X;
        ys[k] = nested[3 * i + k].Y;
        if (!std::isfinite(xs[k]) || !std::isfinite(ys[k]))
            return;
    }
    for (int e = 0; e < 3 && n > 0; ++e)
    {
        const double px = outer[e].X, py = outer[e].Y;
        const double qx = outer[(e + 1) % 3].X, qy = outer[(e + 1) % 3].Y;
        const auto side = [&](double x, double y) { return sign * ((qx - px) * (y - py) - (qy - py) * (x - px)); };
        int m = 0;
        for (int k = 0; k < n; ++k)
        {
            const int prev = (k + n - 1) % n;
            const double d_cur = side(xs[k], ys[k]);
            const double d_prev = side(xs[prev], ys[prev]);
            if ((d_cur >= 0) != (d_prev >= 0) && m < MAX_CORNERS)
            {
                // The edge from the previous corner crosses the line.
                const double t = d_prev / (d_prev - d_cur);
                next_xs[m] = xs[prev] + t * (xs[k] - xs[prev]);
                next_ys[m] = ys[prev] + t * (ys[k] - ys[prev]);
                ++m;
            }
            if (d_cur >= 0 && m < MAX_CORNERS)
            {
                next_xs[m] = xs[k];
                next_ys[m] = ys[k];
                ++m;
            }
        }
        n = m;
        for (int k = 0; k < n; ++k)
        {
            xs[k] = next_xs[k];
            ys[k] = next_ys[k];
        }
    }
    for (int k = 2; k < n; ++k)
    {
        out.push_back(mask_point(static_cast<float>(xs[0]), static_cast<float>(ys[0])));
        out.push_back(mask_point(static_cast<float>(xs[k - 1]), static_cast<float>(ys[k - 1])));
        out.push_back(mask_point(static_cast<float>(xs[k]), static_cast<float>(ys[k])));
    }
}

bool box_finite(const mask_box& b)
{
    return std::isfinite(b.min_x) && std::isfinite(b.min_y) && std::isfinite(b.max_x) && std::isfinite(b.max_y);
}

// The enclosing triangles filed by the cells of a square grid over their
// bounds. Triangles whose box is not finite, or spans many cells, are kept
// on one list every query visits, so the grid stays linear in size.
class enclosing_grid
{
public:
    enclosing_grid(const duz::core::array<mask_point>& list, duz::u32 triangles)
    {
        m_boxes.reallocate(triangles);
        for (duz::u32 j = 0; j < triangles; ++j)
        {
            m_boxes.push_back(triangle_box(list, j));
            const mask_box& b = m_boxes[j];
            if (!box_finite(b))
                continue;
            if (!m_bounded)
            {
                m_bounds = b;
                m_bounded = true;
                continue;
            }
            m_bounds.min_x = std::min(m_bounds.min_x, b.min_x);
            m_bounds.min_y = std::min(m_bounds.min_y, b.min_y);
            m_bounds.max_x = std::max(m_bounds.max_x, b.max_x);
            m_bounds.max_y = std::max(m_bounds.max_y, b.max_y);
        }
        m_side = 1;
        while (m_side < 64 && m_side * m_side < triangles)
            ++m_side;
        const double w = static_cast<double>(m_bounds.max_x) - m_bounds.min_x;
        const double h = static_cast<double>(m_bounds.max_y) - m_bounds.min_y;
        m_cell_w = w > 0 ? w / m_side : 1.0;
        m_cell_h = h > 0 ? h / m_side : 1.0;
        if (!std::isfinite(m_cell_w) || !std::isfinite(m_cell_h))
            m_bounded = false;
        m_cells.resize(static_cast<size_t>(m_side) * m_side);
        const duz::u32 wide = m_side * m_side / 4 + 1;
        for (duz::u32 j = 0; j < triangles; ++j)
        {
            int x0, y0, x1, y1;
            if (!cells_of(m_boxes[j], x0, y0, x1, y1) ||
                static_cast<duz::u32>((x1 - x0 + 1) * (y1 - y0 + 1)) > wide)
            {
                m_everywhere.push_back(j);
                continue;
            }
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    m_cells[static_cast<size_t>(y) * m_side + x].push_back(j);
        }
    }

    const mask_box& box(duz::u32 j) const { return m_boxes[j]; }

    // Calls f with every triangle that may meet the box (some more than
    // once), every triangle for a box that is not finite.
    template <class F> void visit(const mask_box& b, F&& f) const
    {
        for (duz::u32 j : m_everywhere)
            f(j);
        int x0, y0, x1, y1;
        if (!box_finite(b))
        {
            for (const std::vector<duz::u32>& cell : m_cells)
                for (duz::u32 j : cell)
                    f(j);
            return;
        }
        if (!cells_of(b, x0, y0, x1, y1))
            return;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (duz::u32 j : m_cells[static_cast<size_t>(y) * m_side + x])
                    f(j);
    }

private:
    // The cells a finite box covers, clamped to the grid; false when the
    // box is not finite, lies off the grid or there is no grid.
    bool cells_of(const mask_box& b, int& x0, int& y0, int& x1, int& y1) const
    {
        if (!m_bounded || !box_finite(b))
            return false;
        if (b.max_x < m_bounds.min_x || b.min_x > m_bounds.max_x || b.max_y < m_bounds.min_y ||
            b.min_y > m_bounds.max_y)
            return false;
        x0 = cell(b.min_x, m_bounds.min_x, m_cell_w);
        x1 = cell(b.max_x, m_bounds.min_x, m_cell_w);
        y0 = cell(b.min_y, m_bounds.min_y, m_cell_h);
        y1 = cell(b.max_y, m_bounds.min_y, m_cell_h);
        return true;
    }

    int cell(float v, float origin, double size) const
    {
        const double k = std::floor((static_cast<double>(v) - origin) / size);
        if (k < 0)
            return 0;
        if (k >= m_side)
            return static_cast<int>(m_side) - 1;
        return static_cast<int>(k);
    }

    duz::core::array<mask_box> m_boxes;
    std::vector<std::vector<duz::u32>> m_cells;
    std::vector<duz::u32> m_everywhere;
    mask_box m_bounds = {0, 0, 0, 0};
    bool m_bounded = false;
    duz::u32 m_side = 1;
    double m_cell_w = 1, m_cell_h = 1;
};

} // namespace

void clip_mask_triangles(const duz::core::array<mask_point>& nested, const duz::core::array<mask_point>& enclosing,
                         duz::core::array<mask_point>& out)
{
    const duz::u32 nested_triangles = nested.size() / 3;
    const duz::u32 enclosing_triangles = enclosing.size() / 3;
    if (nested_triangles == 0 || enclosing_triangles == 0)
        return;
    // Tesselated shapes run to thousands of triangles: the enclosing
    // triangles are filed in a grid so that each nested triangle looks only
    // at those near it, not at every pair.
    const enclosing_grid grid(enclosing, enclosing_triangles);
    duz::core::array<duz::u32> seen;
    seen.set_used(enclosing_triangles);
    for (duz::u32 j = 0; j < enclosing_triangles; ++j)
        seen[j] = 0;
    for (duz::u32 i = 0; i < nested_triangles; ++i)
    {
        const mask_box inner_box = triangle_box(nested, i);
        const duz::u32 stamp = i + 1;
        grid.visit(inner_box, [&](duz::u32 j) {
            if (seen[j] == stamp)
                return;
            seen[j] = stamp;
            if (boxes_apart(inner_box, grid.box(j)))
                return;
            clip_pair(nested, i, enclosing, j, out);
        });
    }
}

} // namespace swf

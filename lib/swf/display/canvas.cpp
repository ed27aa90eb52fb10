/*
 * Turns pen movements into the paths and edges of a shape, widening its bound as points arrive.
 * Setting a fill or line style, or moving the pen, opens a new path at the pen; lines and curves
 * append to the current path and open one first when there is none. Styles and the current path
 * are held as indices into the shape's arrays, so entries must keep their positions while drawing
 * goes on.
 */
#include "display/canvas.h"

namespace swf
{

canvas::canvas(player* p)
    : shape_character_def(p), m_pen_x(0), m_pen_y(0), m_current_fill(0), m_current_line(0), m_current_path(-1)
{
    // Empty until the first path: hit tests find nothing inside.
    m_bound = rect(1.0e10f, -1.0e10f, 1.0e10f, -1.0e10f);
}

canvas::~canvas() {}

void canvas::get_bound(rect* r)
{
    // Testing x alone is enough: grow_bound widens both axes together, so an untouched bound is
    // still inverted in both.
    if (!r)
        return;
    *r = m_bound.x_min <= m_bound.x_max ? m_bound : rect();
}

void canvas::grow_bound(float x, float y)
{
    // The bound the hit test and get_bound read: every path start and edge
    // point (a curve lies inside its control triangle).
    if (x == x && y == y)
        m_bound.expand_to_point(x, y);
}

void canvas::close_path()
{
    if (m_current_path < 0 || m_current_path >= m_paths.size())
        return;
    path& p = m_paths[m_current_path];
    // Moving the pen several times in a row leaves paths without edges; they have nothing to
    // close.
    if (p.m_edges.size() == 0)
        return;
    const edge& last = p.m_edges[p.m_edges.size() - 1];
    if (last.m_ax != p.m_ax || last.m_ay != p.m_ay)
        p.m_edges.push_back(edge(p.m_ax, p.m_ay, p.m_ax, p.m_ay));
}

void canvas::add_path(bool new_shape)
{
    if (m_current_path >= 0 && m_current_fill > 0)
        close_path();
    path p(m_pen_x, m_pen_y, m_current_fill, 0, m_current_line);
    p.m_new_shape = new_shape;
    m_paths.push_back(p);
    m_current_path = m_paths.size() - 1;
    grow_bound(m_pen_x, m_pen_y);
    flush_cache();
}

void canvas::begin_fill(const rgba& color)
{
    fill_style fill;
    fill.m_type = fill_style::SOLID;
    fill.set_color(color);
    m_fill_styles.push_back(fill);
    // The size after the push is the 1-based index of the new style: the first fill is 1.
    m_current_fill = m_fill_styles.size();
    add_path(true);
}

void canvas::set_line_style(unsigned short width, const rgba& color)
{
    line_style line;
    line.m_width = width;
    line.m_color = color;
    m_line_styles.push_back(line);
    m_current_line = m_line_styles.size();
    add_path(false);
}

void canvas::end_fill()
{
    if (m_current_path >= 0)
        close_path();
    m_current_path = -1;
    m_current_fill = 0;
    flush_cache();
}

void canvas::move_to(float x, float y)
{
    if (x == m_pen_x && y == m_pen_y)
        return;
    m_pen_x = x;
    m_pen_y = y;
    add_path(false);
}

void canvas::line_to(float x, float y)
{
    // The path must open before the pen moves, since add_path starts it at the pen's old position.
    if (m_current_path < 0)
        add_path(true);
    m_pen_x = x;
    m_pen_y = y;
    const edge e(x, y, x, y);
    m_paths[m_current_path].m_edges.push_back(e);
    grow_bound(e.m_ax, e.m_ay);
    flush_cache();
}

void canvas::curve_to(float cx, float cy, float ax, float ay)
{
    if (m_current_path < 0)
        add_path(true);
    m_pen_x = ax;
    m_pen_y = ay;
    const edge e(cx, cy, ax, ay);
    m_paths[m_current_path].m_edges.push_back(e);
    grow_bound(e.m_cx, e.m_cy);
    grow_bound(e.m_ax, e.m_ay);
    flush_cache();
}

void canvas::copy_drawing_state(const canvas& other)
{
    // The copied indices mean something only against the styles and paths of the same canvas, so
    // the base is assigned along with them.
    shape_character_def::operator=(other);
    m_pen_x = other.m_pen_x;
    m_pen_y = other.m_pen_y;
    m_current_fill = other.m_current_fill;
    m_current_line = other.m_current_line;
    m_current_path = other.m_current_path;
    flush_cache();
}

} // namespace swf

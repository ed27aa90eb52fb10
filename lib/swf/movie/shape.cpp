#include "movie/shape.h"

#include "base/ev_file.h"
#include "base/tesselate_new.h"
#include "display/character.h"
#include "movie/mesh_set.h"
#include "movie/movie_definition.h"
#include "movie/stream.h"

#include <algorithm>
#include <cmath>

namespace swf
{

namespace
{

float shape_finite_or_zero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

bool shape_mesh_set_coarser(const mesh_set* a, const mesh_set* b)
{
    return a->get_error_tolerance() > b->get_error_tolerance();
}

// Every edge of the crossing count, straight or curved, counts the ray from
// (x, y) toward +x over the heights [lower end, upper end) of each piece
// along which its y only rises or only falls. A vertex where the outline
// passes on up or down is then counted once, a peak or a valley twice or
// not at all, whichever kinds of edge meet there; horizontal pieces never
// count.
bool shape_straight_crosses(float px, float py, float ax, float ay, float x, float y)
{
    if (py == ay || y < std::min(py, ay) || y >= std::max(py, ay))
        return false;
    // x < the edge's x at height y, compared without dividing.
    const double lhs = (static_cast<double>(x) - px) * (static_cast<double>(ay) - py);
    const double rhs = (static_cast<double>(ax) - px) * (static_cast<double>(y) - py);
    return ay > py ? lhs < rhs : lhs > rhs;
}

// Crossings of the quadratic from p through control k to a: y(t) = py +
// b t + c t^2 with b = 2 (ky - py), c = py - 2 ky + ay.
int shape_curve_crossings(float px, float py, float kx, float ky, float ax, float ay, float x, float y)
{
    if ((py < y && ky < y && ay < y) || (py > y && ky > y && ay > y) || (px <= x && kx <= x && ax <= x))
        return 0;
    const double b = 2.0 * (static_cast<double>(ky) - py);
    const double c = static_cast<double>(py) - 2.0 * ky + ay;
    auto x_at = [&](double t) {
        return px + 2.0 * t * (static_cast<double>(kx) - px) + t * t * (static_cast<double>(px) - 2.0 * kx + ax);
    };
    auto y_at = [&](double t) { return py + t * (b + t * c); };
    // Split where y turns (0 < t < 1), so that each piece is monotonic.
    double bounds[3] = {0.0, 1.0, 1.0};
    int pieces = 1;
    if (c != 0)
    {
        const double turn = -b / (2.0 * c);
        if (turn > 0 && turn < 1)
        {
            bounds[1] = turn;
            pieces = 2;
        }
    }
    int crossings = 0;
    for (int i = 0; i < pieces; ++i)
    {
        const double t0 = bounds[i], t1 = bounds[i + 1];
        // The ends as read (not recomputed) so that heights level with a
        // vertex compare exactly.
        const double y0 = t0 == 0 ? py : y_at(t0);
        const double y1 = t1 == 1 ? static_cast<double>(ay) : y_at(t1);
        if (y0 == y1 || y < std::min(y0, y1) || y >= std::max(y0, y1))
            continue;
        double t;
        if (y == y0 || y == y1)
        {
            t = y == y0 ? t0 : t1;
        }
        else if (c == 0)
        {
            t = (y - py) / b;
        }
        else
        {
            // Of the roots of c t^2 + b t + (py - y), the one nearer the
            // middle of this piece (the other lies beyond the turn).
            const double disc = std::max(0.0, b * b - 4.0 * c * (py - y));
            const double root = std::sqrt(disc);
            const double q = b < 0 ? -0.5 * (b - root) : -0.5 * (b + root);
            const double r0 = q / c;
            const double r1 = q != 0 ? (py - y) / q : r0;
            const double mid = 0.5 * (t0 + t1);
            t = std::fabs(r0 - mid) <= std::fabs(r1 - mid) ? r0 : r1;
        }
        t = std::min(std::max(t, t0), t1);
        if (x < x_at(t))
            ++crossings;
    }
    return crossings;
}

} // namespace

edge::edge(float cx, float cy, float ax, float ay)
    : m_cx(shape_finite_or_zero(cx)), m_cy(shape_finite_or_zero(cy)), m_ax(shape_finite_or_zero(ax)),
      m_ay(shape_finite_or_zero(ay))
{
}

void edge::tesselate_curve() const
{
    tesselate::add_curve_segment(m_cx, m_cy, m_ax, m_ay);
}

void edge::tesselate_curve_new() const
{
    tesselate_new::add_curve_segment(m_cx, m_cy, m_ax, m_ay);
}

void path::reset(float ax, float ay, int fill0, int fill1, int line)
{
    m_ax = ax;
    m_ay = ay;
    m_fill0 = fill0;
    m_fill1 = fill1;
    m_line = line;
    m_edges.resize(0);
}

void path::tesselate() const
{
    tesselate::begin_path(m_fill0 - 1, m_fill1 - 1, m_line - 1, m_ax, m_ay);
    for (int i = 0; i < m_edges.size(); ++i)
        m_edges[i].tesselate_curve();
    tesselate::end_path();
}

void path::tesselate_new() const
{
    tesselate_new::begin_path(m_fill0 - 1, m_fill1 - 1, m_line - 1, m_ax, m_ay);
    for (int i = 0; i < m_edges.size(); ++i)
        m_edges[i].tesselate_curve_new();
    tesselate_new::end_path();
}

bool path::point_test(float x, float y) const
{
    // An outline with no fill on either side encloses nothing: its inside
    // must not take touches meant for what lies under it.
    if (m_edges.size() == 0 || (m_fill0 <= 0 && m_fill1 <= 0))
        return false;
    int crossings = 0;
    float px = m_ax;
    float py = m_ay;
    for (int i = 0; i < m_edges.size(); ++i)
    {
        const edge& e = m_edges[i];
        if (e.is_straight())
        {
            if (shape_straight_crosses(px, py, e.m_ax, e.m_ay, x, y))
                ++crossings;
        }
        else
        {
            crossings += shape_curve_crossings(px, py, e.m_cx, e.m_cy, e.m_ax, e.m_ay, x, y);
        }
        px = e.m_ax;
        py = e.m_ay;
    }
    return (crossings & 1) != 0;
}

shape_character_def::shape_character_def(player* p)
    : character_def(p), m_uses_nonscaling_strokes(false), m_uses_scaling_strokes(false)
{
}

shape_character_def::~shape_character_def()
{
    flush_cache();
}

bool shape_styles_left(stream* in)
{
    // Every style takes at least a byte: a count that runs past the record
    // (or the data) is a lie, and thousands of styles made from nothing
    // would cost megabytes.
    if (in->get_tag_depth() > 0 && in->get_position() >= in->get_tag_end_position())
        return false;
    return !in->get_input()->get_eof();
}

void shape_character_def::read_styles(stream* in, int tag_type, movie_definition_sub* m)
{
    int fill_count = in->read_u8();
    if (fill_count == 0xFF && tag_type > 2)
        fill_count = in->read_u16();
    for (int i = 0; i < fill_count && shape_styles_left(in); ++i)
    {
        m_fill_styles.resize(m_fill_styles.size() + 1);
        m_fill_styles[m_fill_styles.size() - 1].read(in, tag_type, m);
    }
    int line_count = in->read_u8();
    if (line_count == 0xFF)
        line_count = in->read_u16();
    for (int i = 0; i < line_count && shape_styles_left(in); ++i)
    {
        m_line_styles.resize(m_line_styles.size() + 1);
        m_line_styles[m_line_styles.size() - 1].read(in, tag_type, m);
    }
}

void shape_character_def::read(stream* in, int tag_type, bool with_style, movie_definition_sub* m)
{
    if (with_style)
    {
        m_bound.read(in);
        if (tag_type == 83)
        {
            m_edge_bounds.read(in);
            const int flags = in->read_u8();
            m_uses_scaling_strokes = (flags & 1) != 0;
            m_uses_nonscaling_strokes = (flags & 2) != 0;
        }
        read_styles(in, tag_type, m);
    }

    // The bit widths start on a byte boundary, as the shape's records do:
    // a style array whose last style is a bitmap fill (a line's fill in a
    // DefineShape4) ends inside a byte with its matrix, and the bits left in
    // that byte are padding. A morph's outlines and a font's glyphs begin
    // here too, each on its own byte.
    in->align();
    int fill_bits = in->read_uint(4);
    int line_bits = in->read_uint(4);
    path current;
    float x = 0.0f;
    float y = 0.0f;
    int fill_base = 0;
    int line_base = 0;
    // Records never read past the record that holds the shape: a hostile
    // one would otherwise take the rest of the file for edges.
    const int end = in->get_tag_depth() > 0 ? in->get_tag_end_position() : -1;

    auto store_current = [&]() -> bool {
        if (current.m_edges.size() == 0)
            return false;
        m_paths.push_back(current);
        current.m_edges.resize(0);
        return true;
    };

    for (;;)
    {
        if (end >= 0 && in->get_position() > end)
        {
            store_current();
            break;
        }
        if (in->read_uint(1) == 0)
        {
            const int flags = in->read_uint(5);
            if (flags == 0)
            {
                store_current();
                break;
            }
            if (flags & 0x01)
            {
                store_current();
                const int bits = in->read_uint(5);
                x = static_cast<float>(in->read_sint(bits));
                y = static_cast<float>(in->read_sint(bits));
                current.m_ax = x;
                current.m_ay = y;
            }
            if ((flags & 0x02) && fill_bits > 0)
            {
                if (store_current())
                {
                    current.m_ax = x;
                    current.m_ay = y;
                }
                const int style = in->read_uint(fill_bits);
                current.m_fill0 = style > 0 ? style + fill_base : style;
            }
            if ((flags & 0x04) && fill_bits > 0)
            {
                if (store_current())
                {
                    current.m_ax = x;
                    current.m_ay = y;
                }
                const int style = in->read_uint(fill_bits);
                current.m_fill1 = style > 0 ? style + fill_base : style;
            }
            if ((flags & 0x08) && line_bits > 0)
            {
                if (store_current())
                {
                    current.m_ax = x;
                    current.m_ay = y;
                }
                const int style = in->read_uint(line_bits);
                current.m_line = style > 0 ? style + line_base : style;
            }
            if (flags & 0x10)
            {
                if (store_current())
                {
                    current.m_fill0 = -1;
                    current.m_fill1 = -1;
                    current.m_line = -1;
                }
                path marker;
                marker.m_new_shape = true;
                m_paths.push_back(marker);
                fill_base = m_fill_styles.size();
                line_base = m_line_styles.size();
                read_styles(in, tag_type, m);
                // As at the start: the widths follow the styles on a byte
                // boundary.
                in->align();
                fill_bits = in->read_uint(4);
                line_bits = in->read_uint(4);
            }
        }
        else
        {
            const bool straight = in->read_uint(1) != 0;
            const int bits = in->read_uint(4) + 2;
            if (straight)
            {
                float dx = 0.0f;
                float dy = 0.0f;
                if (in->read_uint(1))
                {
                    dx = static_cast<float>(in->read_sint(bits));
                    dy = static_cast<float>(in->read_sint(bits));
                }
                else if (in->read_uint(1))
                {
                    dy = static_cast<float>(in->read_sint(bits));
                }
                else
                {
                    dx = static_cast<float>(in->read_sint(bits));
                }
                x += dx;
                y += dy;
                current.m_edges.push_back(edge(x, y, x, y));
            }
            else
            {
                const float cx = x + static_cast<float>(in->read_sint(bits));
                const float cy = y + static_cast<float>(in->read_sint(bits));
                const float ax = cx + static_cast<float>(in->read_sint(bits));
                const float ay = cy + static_cast<float>(in->read_sint(bits));
                current.m_edges.push_back(edge(cx, cy, ax, ay));
                x = ax;
                y = ay;
            }
        }
    }
}

float instance_pixel_scale(character* instance)
{
    // Instances are drawn through their parent's display list, so there is
    // a parent; a lone instance is drawn at the scale of a top-level node.
    character* parent = instance->get_parent();
    return parent ? parent->get_pixel_scale() : 1.0f;
}

void shape_character_def::display(character* instance)
{
    if (!instance)
        return;
    const matrix m = instance->get_world_matrix();
    const cxform cx = instance->get_world_cxform();
    display(m, cx, instance_pixel_scale(instance), m_fill_styles, m_line_styles);
}

void shape_character_def::display(const matrix& m, const cxform& cx, float pixel_scale,
                                  const array<fill_style>& fills, const array<line_style>& lines)
{
    const float scale = m.get_max_scale();
    if (std::fabs(scale) < 1e-6f)
        return;
    const float wanted = 20.0f / scale / pixel_scale * get_curve_max_pixel_error();
    // A pixel scale of 0 (or a broken matrix) asks for no sensible band.
    if (!(wanted > 0.0f) || !std::isfinite(wanted))
        return;

    for (int i = 0; i < m_cached_meshes.size(); ++i)
    {
        const float tolerance = m_cached_meshes[i]->get_error_tolerance();
        if (wanted > 3.0f * tolerance)
            break;
        if (wanted > tolerance)
        {
            m_cached_meshes[i]->display(m, cx, fills, lines);
            return;
        }
    }

    mesh_set* set = new mesh_set(this, wanted * 0.75f);
    m_cached_meshes.push_back(set);
    set->display(m, cx, fills, lines);
    sort_and_clean_meshes();
}

bool shape_character_def::point_test_local(float x, float y)
{
    if (!m_bound.point_test(x, y))
        return false;
    for (int i = 0; i < m_paths.size(); ++i)
    {
        if (m_paths[i].point_test(x, y))
            return true;
    }
    return false;
}

void shape_character_def::compute_bound(rect* r) const
{
    r->x_min = r->y_min = 1.0e10f;
    r->x_max = r->y_max = -1.0e10f;
    for (int i = 0; i < m_paths.size(); ++i)
    {
        const path& p = m_paths[i];
        r->expand_to_point(p.m_ax, p.m_ay);
        for (int j = 0; j < p.m_edges.size(); ++j)
            r->expand_to_point(p.m_edges[j].m_ax, p.m_edges[j].m_ay);
    }
}

void shape_character_def::tesselate(float error_tolerance, tesselate::trapezoid_accepter* accepter) const
{
    tesselate::begin_shape(accepter, error_tolerance);
    for (int i = 0; i < m_paths.size(); ++i)
    {
        if (m_paths[i].m_new_shape)
        {
            tesselate::end_shape();
            tesselate::begin_shape(accepter, error_tolerance);
        }
        m_paths[i].tesselate();
    }
    tesselate::end_shape();
}

void shape_character_def::tesselate_new(float error_tolerance, tesselate_new::mesh_accepter* accepter) const
{
    tesselate_new::begin_shape(accepter, error_tolerance);
    for (int i = 0; i < m_paths.size(); ++i)
    {
        if (m_paths[i].m_new_shape)
        {
            tesselate_new::end_shape();
            tesselate_new::begin_shape(accepter, error_tolerance);
        }
        m_paths[i].tesselate_new();
    }
    tesselate_new::end_shape();
}

void shape_character_def::flush_cache()
{
    for (int i = 0; i < m_cached_meshes.size(); ++i)
        delete m_cached_meshes[i];
    m_cached_meshes.clear();
}

void shape_character_def::sort_and_clean_meshes() const
{
    if (m_cached_meshes.size() > 1)
        std::sort(m_cached_meshes.data(), m_cached_meshes.data() + m_cached_meshes.size(), shape_mesh_set_coarser);
}

shape_character_def& shape_character_def::operator=(const shape_character_def& other)
{
    if (this == &other)
        return *this;
    m_fill_styles = other.m_fill_styles;
    m_line_styles = other.m_line_styles;
    m_paths = other.m_paths;
    m_bound = other.m_bound;
    m_edge_bounds = other.m_edge_bounds;
    m_uses_nonscaling_strokes = other.m_uses_nonscaling_strokes;
    m_uses_scaling_strokes = other.m_uses_scaling_strokes;
    return *this;
}

void shape_character_def::output_cached_data(ev_file* out, const cache_options& /*options*/)
{
    out->write_le32(static_cast<std::uint32_t>(m_cached_meshes.size()));
    for (int i = 0; i < m_cached_meshes.size(); ++i)
        m_cached_meshes[i]->output_cached_data(out);
}

void shape_character_def::input_cached_data(ev_file* in)
{
    flush_cache();
    unsigned char b[4];
    if (in->read_bytes(b, 4) != 4)
        return;
    const std::int32_t count =
        static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
    for (int i = 0; i < count; ++i)
    {
        mesh_set* set = new mesh_set();
        const bool whole = set->input_cached_data(in);
        m_cached_meshes.push_back(set);
        if (!whole)
            break;
    }
}

void define_shape_loader(stream* in, int tag_type, movie_definition_sub* m)
{
    const int id = in->read_u16();
    // Held while offered: a sprite refuses it, and then it is freed here.
    smart_ptr<shape_character_def> def = new shape_character_def(m->get_player());
    def->read(in, tag_type, true, m);
    m->add_character(id, def.get_ptr());
}

} // namespace swf

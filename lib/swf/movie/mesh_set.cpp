#include "movie/mesh_set.h"

#include "base/ev_file.h"
#include "movie/styles.h"
#include "render/render_handler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace swf
{

namespace
{

float s_curve_max_pixel_error = 1.0f;

void mesh_points_to_coords(array<std::int16_t>* out, const point pts[], int count)
{
    out->resize(count > 0 ? count * 2 : 0);
    for (int i = 0; i < count; ++i)
    {
        (*out)[2 * i] = mesh_coord(pts[i].x);
        (*out)[2 * i + 1] = mesh_coord(pts[i].y);
    }
}

// Gathers the tesselator's output into one mesh set: trapezoids per fill
// style into strip builders, line strips as they come.
//
// The tesselator cuts the shape into bands at the height of every corner,
// so a corner where edges start or end (a peak or a notch of the outline)
// lies inside the top or bottom side of the trapezoid across from it in
// the next band, of whatever style. Drawn as two triangles, that
// trapezoid would leave a T-junction: once the shape is turned on screen,
// the corner and the side it lies on round apart and a pixel can fall
// between them. So the trapezoids are kept until the shape ends, and each
// one with corners of the band above inside its top side, or of the band
// below inside its bottom side, is laid down through those corners too.
//
// A shape with new style lists is tessellated one sub-shape after another,
// each cut into bands at its own corners' heights only. Where two sub-shapes
// meet, their bands do not line up: a corner of one lies inside a side of
// the other's trapezoid, a slanted or upright side as well as a level one.
// So before the mending every trapezoid is cut at each height where a
// trapezoid of the shape begins or ends, inside its own: then all the
// sub-shapes share one set of bands, and the mending sees across them.
class collect_traps : public tesselate::trapezoid_accepter
{
public:
    explicit collect_traps(mesh_set* set) : m_set(set), m_new_layer(true) { s_trapezoids.clear(); }
    ~collect_traps() override
    {
        for (auto it = m_strippers.begin(); it != m_strippers.end(); ++it)
            delete it->value;
    }

    void accept_trapezoid(int style, const tesselate::trapezoid& t) override
    {
        s_trapezoids.push_back(kept_trapezoid{style, t});
    }

    void accept_line_strip(int style, const point coords[], int coord_count) override
    {
        if (m_new_layer)
        {
            m_set->new_layer();
            m_new_layer = false;
        }
        m_set->add_line_strip(style, coords, coord_count);
    }

    void flush()
    {
        if (m_new_layer)
        {
            m_set->new_layer();
            m_new_layer = false;
        }
        strip_trapezoids();
        for (auto it = m_strippers.begin(); it != m_strippers.end(); ++it)
        {
            array<point> strip;
            it->value->flush(&strip);
            m_set->set_tri_strip(it->key, strip.data(), strip.size());
            delete it->value;
        }
        m_strippers.clear();
    }

private:
    struct kept_trapezoid
    {
        int style;
        tesselate::trapezoid t;
    };
    // One band's trapezoids (they come band by band, top down) and, when
    // it meets a neighbour other than by going on from it, the corners on
    // its top and bottom sides, ascending, in s_corner_xs.
    struct band
    {
        int first, end;
        float y0, y1;
        int top_at, top_count, bottom_at, bottom_count;
        bool meets_above, meets_below;
    };

    tri_stripper* stripper_of(int style)
    {
        tri_stripper* stripper = nullptr;
        if (!m_strippers.get(style, &stripper))
        {
            stripper = new tri_stripper();
            m_strippers.add(style, stripper);
        }
        return stripper;
    }

    // Appends the finite values among two per trapezoid, ascending and
    // without repeats; returns how many. The trapezoids of a band come left
    // to right, each often starting where the last ended, so a value is
    // mostly the last one again or goes at the end.
    static int add_sorted_corners(const kept_trapezoid* from, const kept_trapezoid* to, bool top)
    {
        std::vector<float>& xs = s_corner_xs;
        const std::size_t at = xs.size();
        for (const kept_trapezoid* k = from; k != to; ++k)
        {
            const float pair[2] = {top ? k->t.lx0 : k->t.lx1, top ? k->t.rx0 : k->t.rx1};
            for (float x : pair)
            {
                if (xs.size() > at && !(xs.back() < x))
                {
                    if (xs.back() == x || !std::isfinite(x))
                        continue;
                    // Out of order: into its place, unless it is there.
                    auto place = std::lower_bound(xs.begin() + static_cast<std::ptrdiff_t>(at), xs.end(), x);
                    if (*place != x)
                        xs.insert(place, x);
                    continue;
                }
                if (std::isfinite(x))
                    xs.push_back(x);
            }
        }
        return static_cast<int>(xs.size() - at);
    }

    // The corners strictly between a side's ends, from `from` toward `to`,
    // with the ends themselves; false (and nothing written) when there are
    // none.
    static bool side_with_corners(float y, float from, float to, const float* xs, int count, array<point>* side)
    {
        const float lo = from < to ? from : to;
        const float hi = from < to ? to : from;
        const float* first = std::upper_bound(xs, xs + count, lo);
        const float* last = first;
        while (last != xs + count && *last < hi)
            ++last;
        if (first == last)
            return false;
        side->resize(0);
        side->push_back(point(from, y));
        if (from < to)
        {
            for (const float* x = first; x != last; ++x)
                side->push_back(point(*x, y));
        }
        else
        {
            for (const float* x = last; x != first; --x)
                side->push_back(point(x[-1], y));
        }
        side->push_back(point(to, y));
        return true;
    }

    // Whether the band below goes on from the one above exactly: as many
    // trapezoids, each starting where one above ended (the edges just go
    // on), so that no corner of either lies inside a side of the other.
    static bool sides_continue(const kept_trapezoid* all, const band& above, const band& below)
    {
        if (above.end - above.first != below.end - below.first)
            return false;
        for (int i = 0; i < above.end - above.first; ++i)
        {
            const tesselate::trapezoid& a = all[above.first + i].t;
            const tesselate::trapezoid& b = all[below.first + i].t;
            if (!(a.lx1 == b.lx0 && a.rx1 == b.rx0))
                return false;
        }
        return true;
    }

    static void gather_corners(const kept_trapezoid* all, band& b)
    {
        if (b.top_at >= 0)
            return;
        b.top_at = static_cast<int>(s_corner_xs.size());
        b.top_count = add_sorted_corners(all + b.first, all + b.end, true);
        b.bottom_at = static_cast<int>(s_corner_xs.size());
        b.bottom_count = add_sorted_corners(all + b.first, all + b.end, false);
    }

    // The height a trapezoid sorts by: heights that are no number last.
    static float sort_height(float y) { return y == y ? y : std::numeric_limits<float>::infinity(); }

    // Cuts the trapezoids at the heights of the others (see above). Nothing
    // changes for a shape whose trapezoids come in one run of bands (a
    // shape of one sub-shape): none has another's height inside it.
    static void share_bands()
    {
        std::vector<kept_trapezoid>& all = s_trapezoids;
        std::vector<float>& heights = s_heights;
        heights.clear();
        for (const kept_trapezoid& k : all)
        {
            if (std::isfinite(k.t.y0) && std::isfinite(k.t.y1))
            {
                heights.push_back(k.t.y0);
                heights.push_back(k.t.y1);
            }
        }
        std::sort(heights.begin(), heights.end());
        heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
        // The first height strictly inside a trapezoid, if any.
        auto first_inside = [&](const tesselate::trapezoid& t) {
            return std::upper_bound(heights.begin(), heights.end(), t.y0);
        };
        auto cuts = [&](const tesselate::trapezoid& t) {
            if (!(std::isfinite(t.y0) && std::isfinite(t.y1) && t.y0 < t.y1))
                return false;
            const auto h = first_inside(t);
            return h != heights.end() && *h < t.y1;
        };
        bool in_order = true;
        bool cut = false;
        for (std::size_t i = 0; i < all.size() && !cut; ++i)
        {
            cut = cuts(all[i].t);
            if (i > 0 && sort_height(all[i].t.y0) < sort_height(all[i - 1].t.y0))
                in_order = false;
        }
        if (!cut && in_order)
            return;

        std::vector<kept_trapezoid>& pieces = s_pieces;
        pieces.clear();
        for (const kept_trapezoid& k : all)
        {
            if (!cuts(k.t))
            {
                pieces.push_back(k);
                continue;
            }
            const tesselate::trapezoid& t = k.t;
            const float height = t.y1 - t.y0;
            kept_trapezoid piece = k;
            for (auto h = first_inside(t); h != heights.end() && *h < t.y1; ++h)
            {
                const float along = (*h - t.y0) / height;
                piece.t.y1 = *h;
                piece.t.lx1 = t.lx0 + (t.lx1 - t.lx0) * along;
                piece.t.rx1 = t.rx0 + (t.rx1 - t.rx0) * along;
                pieces.push_back(piece);
                piece.t.y0 = piece.t.y1;
                piece.t.lx0 = piece.t.lx1;
                piece.t.rx0 = piece.t.rx1;
            }
            piece.t.y1 = t.y1;
            piece.t.lx1 = t.lx1;
            piece.t.rx1 = t.rx1;
            pieces.push_back(piece);
        }
        // Band by band, top down; within a band the sub-shapes in the order
        // they came (each left to right).
        std::stable_sort(pieces.begin(), pieces.end(), [](const kept_trapezoid& a, const kept_trapezoid& b) {
            return sort_height(a.t.y0) < sort_height(b.t.y0);
        });
        all.swap(pieces);
    }

    void strip_trapezoids()
    {
        share_bands();
        std::vector<band>& bands = s_bands;
        bands.clear();
        s_corner_xs.clear();
        const int count = static_cast<int>(s_trapezoids.size());
        const kept_trapezoid* all = s_trapezoids.data();
        for (int i = 0; i < count;)
        {
            band b;
            b.first = i;
            b.y0 = all[i].t.y0;
            b.y1 = all[i].t.y1;
            while (i < count && all[i].t.y0 == b.y0 && all[i].t.y1 == b.y1)
                ++i;
            // A band whose heights are not numbers meets no other.
            if (i == b.first)
                ++i;
            b.end = i;
            b.top_at = b.bottom_at = -1;
            b.top_count = b.bottom_count = 0;
            b.meets_above = b.meets_below = false;
            bands.push_back(b);
        }
        for (std::size_t n = 1; n < bands.size(); ++n)
        {
            band& above = bands[n - 1];
            band& below = bands[n];
            if (above.y1 != below.y0 || sides_continue(all, above, below))
                continue;
            gather_corners(all, above);
            gather_corners(all, below);
            above.meets_below = below.meets_above = true;
        }

        array<point>& top = s_top;
        array<point>& bottom = s_bottom;
        const float* xs = s_corner_xs.data();
        int last_style = -1;
        tri_stripper* stripper = nullptr;
        for (std::size_t n = 0; n < bands.size(); ++n)
        {
            const band& b = bands[n];
            // The corners of the band above that may lie on this band's top
            // side, and of the band below on its bottom side.
            const band* above = b.meets_above ? &bands[n - 1] : nullptr;
            const band* below = b.meets_below ? &bands[n + 1] : nullptr;
            for (int i = b.first; i < b.end; ++i)
            {
                const tesselate::trapezoid& t = all[i].t;
                if (!stripper || all[i].style != last_style)
                {
                    last_style = all[i].style;
                    stripper = stripper_of(last_style);
                }
                const bool top_corners =
                    above && side_with_corners(t.y0, t.lx0, t.rx0, xs + above->bottom_at, above->bottom_count, &top);
                const bool bottom_corners =
                    below && side_with_corners(t.y1, t.lx1, t.rx1, xs + below->top_at, below->top_count, &bottom);
                if (!top_corners && !bottom_corners)
                {
                    stripper->add_trapezoid(point(t.lx0, t.y0), point(t.rx0, t.y0), point(t.lx1, t.y1),
                                            point(t.rx1, t.y1));
                    continue;
                }
                if (!top_corners)
                {
                    top.resize(0);
                    top.push_back(point(t.lx0, t.y0));
                    top.push_back(point(t.rx0, t.y0));
                }
                if (!bottom_corners)
                {
                    bottom.resize(0);
                    bottom.push_back(point(t.lx1, t.y1));
                    bottom.push_back(point(t.rx1, t.y1));
                }
                stripper->add_band_polygon(top.data(), top.size(), bottom.data(), bottom.size());
            }
        }
        s_trapezoids.clear();
    }

    mesh_set* m_set;
    bool m_new_layer;
    hash<int, tri_stripper*> m_strippers;

    // Scratch kept from shape to shape (mesh sets are built on the player
    // thread, one at a time, as the tesselator they come from is), so
    // that a shape allocates nothing here once the buffers have grown.
    static std::vector<kept_trapezoid> s_trapezoids;
    static std::vector<kept_trapezoid> s_pieces;
    static std::vector<float> s_heights;
    static std::vector<band> s_bands;
    static std::vector<float> s_corner_xs;
    static array<point> s_top, s_bottom;
};

std::vector<collect_traps::kept_trapezoid> collect_traps::s_trapezoids;
std::vector<collect_traps::kept_trapezoid> collect_traps::s_pieces;
std::vector<float> collect_traps::s_heights;
std::vector<collect_traps::band> collect_traps::s_bands;
std::vector<float> collect_traps::s_corner_xs;
array<point> collect_traps::s_top, collect_traps::s_bottom;

// Record counts are checked against what the input still holds: each
// counted value takes at least `bytes_each` bytes.
bool mesh_count_fits(ev_file* in, std::int32_t count, int bytes_each)
{
    if (count < 0)
        return false;
    const int at = in->tell();
    const int end = in->go_to_end() == 0 ? in->tell() : at;
    in->set_position(at);
    return static_cast<long long>(count) * bytes_each <= static_cast<long long>(end - at);
}

bool mesh_read_i32(ev_file* in, std::int32_t* out)
{
    unsigned char b[4];
    if (in->read_bytes(b, 4) != 4)
        return false;
    *out = static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
    return true;
}

bool mesh_read_values(ev_file* in, array<std::int16_t>* out)
{
    std::int32_t count = 0;
    if (!mesh_read_i32(in, &count) || !mesh_count_fits(in, count, 2))
        return false;
    out->resize(count);
    for (int i = 0; i < count; ++i)
    {
        unsigned char b[2];
        if (in->read_bytes(b, 2) != 2)
            return false;
        (*out)[i] = static_cast<std::int16_t>(b[0] | (b[1] << 8));
    }
    return true;
}

void mesh_write_values(ev_file* out, const array<std::int16_t>& values)
{
    out->write_le32(static_cast<std::uint32_t>(values.size()));
    for (int i = 0; i < values.size(); ++i)
        out->write_le16(static_cast<std::uint16_t>(values[i]));
}

} // namespace

float get_curve_max_pixel_error()
{
    return s_curve_max_pixel_error;
}

void set_curve_max_pixel_error(float pixel_error)
{
    double v = pixel_error;
    if (!(v >= 1e-6))
        v = 1e-6;
    if (v > 1e6)
        v = 1e6;
    s_curve_max_pixel_error = static_cast<float>(v);
}

std::int16_t mesh_coord(float twips)
{
    if (!(twips > -32768.0f))
        return twips != twips ? 0 : -32768;
    if (twips >= 32767.0f)
        return 32767;
    return static_cast<std::int16_t>(static_cast<int>(twips));
}

void mesh::set_tri_strip(const point pts[], int count)
{
    mesh_points_to_coords(&m_triangle_strip, pts, count);
}

void mesh::add_triangle(const std::int16_t coords[6])
{
    for (int i = 0; i < 6; ++i)
        m_triangle_list.push_back(coords[i]);
}

void mesh::display(const base_fill_style& style, float ratio) const
{
    if (m_triangle_strip.size() > 0)
    {
        style.apply(0, ratio);
        render::draw_mesh_strip(m_triangle_strip.data(), m_triangle_strip.size() / 2);
    }
    if (m_triangle_list.size() > 0)
    {
        style.apply(0, ratio);
        render::draw_triangle_list(m_triangle_list.data(), m_triangle_list.size() / 2);
    }
}

line_strip::line_strip(int style, const point coords[], int coord_count) : m_style(style)
{
    mesh_points_to_coords(&m_coords, coords, coord_count);
}

void line_strip::display(const base_line_style& style, float ratio) const
{
    style.apply(ratio);
    render::draw_line_strip(m_coords.data(), m_coords.size() / 2);
}

mesh_set::layer::~layer()
{
    for (int i = 0; i < m_meshes.size(); ++i)
        delete m_meshes[i];
    for (int i = 0; i < m_line_strips.size(); ++i)
        delete m_line_strips[i];
}

mesh_set::mesh_set() : m_error_tolerance(0.0f) {}

mesh_set::mesh_set(const tesselate::tesselating_shape* shape, float error_tolerance)
    : m_error_tolerance(error_tolerance)
{
    collect_traps collector(this);
    shape->tesselate(error_tolerance, &collector);
    collector.flush();
}

mesh_set::~mesh_set()
{
    for (int i = 0; i < m_layers.size(); ++i)
        delete m_layers[i];
}

void mesh_set::display(const matrix& m, const cxform& cx, const array<fill_style>& fills,
                       const array<line_style>& lines) const
{
    render::set_matrix(m);
    render::set_cxform(cx);
    for (int l = 0; l < m_layers.size(); ++l)
    {
        const layer& lay = *m_layers[l];
        // Style indices come from the file: one beyond the arrays draws
        // nothing rather than reading past them.
        for (int j = 0; j < lay.m_meshes.size() && j < fills.size(); ++j)
        {
            if (lay.m_meshes[j])
                lay.m_meshes[j]->display(fills[j], 1.0f);
        }
        for (int i = 0; i < lay.m_line_strips.size(); ++i)
        {
            const line_strip* strip = lay.m_line_strips[i];
            if (strip->m_style >= 0 && strip->m_style < lines.size())
                strip->display(lines[strip->m_style], 1.0f);
        }
    }
}

void mesh_set::new_layer()
{
    m_layers.push_back(new layer());
}

void mesh_set::add_line_strip(int style, const point coords[], int coord_count)
{
    if (m_layers.size() == 0)
        new_layer();
    m_layers.back()->m_line_strips.push_back(new line_strip(style, coords, coord_count));
}

void mesh_set::expand_styles_to_include(int style)
{
    if (m_layers.size() == 0)
        new_layer();
    array<mesh*>& meshes = m_layers.back()->m_meshes;
    const int old_size = meshes.size();
    if (style >= old_size)
    {
        meshes.resize(style + 1);
        for (int i = old_size; i <= style; ++i)
            meshes[i] = nullptr;
    }
}

mesh* mesh_set::get_mutable_mesh(int style)
{
    if (style < 0)
        return nullptr;
    expand_styles_to_include(style);
    array<mesh*>& meshes = m_layers.back()->m_meshes;
    if (!meshes[style])
        meshes[style] = new mesh();
    return meshes[style];
}

void mesh_set::set_tri_strip(int style, const point pts[], int count)
{
    if (mesh* m = get_mutable_mesh(style))
        m->set_tri_strip(pts, count);
}

void mesh_set::output_cached_data(ev_file* out) const
{
    std::uint32_t tolerance_bits = 0;
    std::memcpy(&tolerance_bits, &m_error_tolerance, sizeof tolerance_bits);
    out->write_le32(tolerance_bits);
    out->write_le32(static_cast<std::uint32_t>(m_layers.size()));
    for (int l = 0; l < m_layers.size(); ++l)
    {
        const layer& lay = *m_layers[l];
        out->write_le32(static_cast<std::uint32_t>(lay.m_meshes.size()));
        for (int j = 0; j < lay.m_meshes.size(); ++j)
        {
            const mesh* m = lay.m_meshes[j];
            out->write_byte(m ? 1 : 0);
            if (!m)
                continue;
            mesh_write_values(out, m->m_triangle_strip);
            mesh_write_values(out, m->m_triangle_list);
        }
        out->write_le32(static_cast<std::uint32_t>(lay.m_line_strips.size()));
        for (int i = 0; i < lay.m_line_strips.size(); ++i)
        {
            const line_strip* strip = lay.m_line_strips[i];
            out->write_le32(static_cast<std::uint32_t>(strip->m_style));
            mesh_write_values(out, strip->m_coords);
        }
    }
}

bool mesh_set::input_cached_data(ev_file* in)
{
    std::int32_t tolerance_bits = 0;
    if (!mesh_read_i32(in, &tolerance_bits))
        return false;
    std::memcpy(&m_error_tolerance, &tolerance_bits, sizeof m_error_tolerance);
    std::int32_t layer_count = 0;
    // A layer takes at least its two counts.
    if (!mesh_read_i32(in, &layer_count) || !mesh_count_fits(in, layer_count, 8))
        return false;
    for (int l = 0; l < layer_count; ++l)
    {
        new_layer();
        layer& lay = *m_layers.back();
        std::int32_t slots = 0;
        if (!mesh_read_i32(in, &slots) || !mesh_count_fits(in, slots, 1))
            return false;
        lay.m_meshes.resize(slots);
        for (int j = 0; j < slots; ++j)
            lay.m_meshes[j] = nullptr;
        for (int j = 0; j < slots; ++j)
        {
            unsigned char present = 0;
            if (in->read_bytes(&present, 1) != 1)
                return false;
            if (!present)
                continue;
            mesh* m = new mesh();
            lay.m_meshes[j] = m;
            if (!mesh_read_values(in, &m->m_triangle_strip) || !mesh_read_values(in, &m->m_triangle_list))
                return false;
        }
        std::int32_t strips = 0;
        if (!mesh_read_i32(in, &strips) || !mesh_count_fits(in, strips, 8))
            return false;
        for (int i = 0; i < strips; ++i)
        {
            line_strip* strip = new line_strip();
            lay.m_line_strips.push_back(strip);
            std::int32_t style = 0;
            if (!mesh_read_i32(in, &style))
                return false;
            strip->m_style = style;
            if (!mesh_read_values(in, &strip->m_coords))
                return false;
        }
    }
    return true;
}

bool tri_stripper::edge_key::operator==(const edge_key& o) const
{
    return std::memcmp(bits, o.bits, sizeof(bits)) == 0;
}

std::size_t tri_stripper::edge_key_hash::operator()(const edge_key& k) const
{
    std::size_t h = 1469598103934665603ull;
    for (std::uint32_t b : k.bits)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

tri_stripper::edge_key tri_stripper::key_of(const point& l, const point& r)
{
    edge_key k;
    std::memcpy(&k.bits[0], &l.x, 4);
    std::memcpy(&k.bits[1], &l.y, 4);
    std::memcpy(&k.bits[2], &r.x, 4);
    std::memcpy(&k.bits[3], &r.y, 4);
    return k;
}

void tri_stripper::add_trapezoid(const point& l0, const point& r0, const point& l1, const point& r1)
{
    const int i = take_strip_ending(l0, r0);
    if (i >= 0)
    {
        array<point>& strip = m_strips[i];
        strip.push_back(l1);
        strip.push_back(r1);
        m_ends[key_of(l1, r1)].insert(i);
        return;
    }
    m_strips.resize(m_strips.size() + 1);
    array<point>& strip = m_strips.back();
    strip.push_back(l0);
    strip.push_back(r0);
    strip.push_back(l1);
    strip.push_back(r1);
    m_ends[key_of(l1, r1)].insert(m_strips.size() - 1);
}

int tri_stripper::take_strip_ending(const point& l, const point& r)
{
    if (l.bitwise_equal(r))
        return -1;
    // Of the strips ending in l, r, the first from the strip after the last
    // one used, round to it.
    const auto found = m_ends.find(key_of(l, r));
    if (found == m_ends.end() || found->second.empty())
        return -1;
    std::set<int>& ending = found->second;
    auto next = ending.upper_bound(m_last_strip_used);
    const int i = next != ending.end() ? *next : *ending.begin();
    ending.erase(i);
    if (ending.empty())
        m_ends.erase(found);
    m_last_strip_used = i;
    return i;
}

void tri_stripper::add_band_polygon(const point top[], int top_count, const point bottom[], int bottom_count)
{
    if (top_count < 1 || bottom_count < 1)
        return;
    // A ladder from the left side to the right: each step takes the next
    // corner of the top or of the bottom side, whichever lies less far
    // along its own side, so the triangles stay as wide as they can. Two
    // steps on one side repeat the other side's corner between them (a
    // triangle without area), so that every triangle spans both sides.
    const float top_width = top[top_count - 1].x - top[0].x;
    const float bottom_width = bottom[bottom_count - 1].x - bottom[0].x;
    const auto along = [](const point side[], int count, float width, int i) {
        return width != 0 ? (side[i].x - side[0].x) / width : static_cast<float>(i) / static_cast<float>(count - 1);
    };
    int i = 0, j = 0;
    bool last_on_top = false;
    array<point>* strip = nullptr;
    // A plain top side may go on from the strip ending in it: the first
    // triangle takes the whole top side and the bottom's first corner, and
    // the ladder goes on along the bottom from there.
    const int continued = top_count == 2 ? take_strip_ending(top[0], top[1]) : -1;
    if (continued >= 0)
    {
        strip = &m_strips[continued];
        strip->push_back(bottom[0]);
        i = 1;
    }
    else
    {
        m_strips.resize(m_strips.size() + 1);
        strip = &m_strips.back();
        strip->push_back(top[0]);
        strip->push_back(bottom[0]);
    }
    while (i + 1 < top_count || j + 1 < bottom_count)
    {
        const bool step_top =
            j + 1 >= bottom_count || (i + 1 < top_count && along(top, top_count, top_width, i + 1) <=
                                                               along(bottom, bottom_count, bottom_width, j + 1));
        if (step_top == last_on_top)
            strip->push_back(step_top ? bottom[j] : top[i]);
        if (step_top)
            strip->push_back(top[++i]);
        else
            strip->push_back(bottom[++j]);
        last_on_top = step_top;
    }
}

void tri_stripper::flush(array<point>* out) const
{
    out->resize(0);
    if (m_strips.size() == 0)
        return;
    *out = m_strips[0];
    for (int s = 1; s < m_strips.size(); ++s)
    {
        const array<point>& strip = m_strips[s];
        if (strip.size() < 2)
            continue;
        const point q = (*out)[out->size() - 1];
        const point p = (*out)[out->size() - 2];
        if (q == strip[1] && p == strip[0])
        {
            for (int i = 2; i < strip.size(); ++i)
                out->push_back(strip[i]);
        }
        else if (q == strip[0] && p == strip[1])
        {
            out->push_back(p);
            for (int i = 2; i < strip.size(); ++i)
                out->push_back(strip[i]);
        }
        else
        {
            out->push_back(q);
            out->push_back(strip[0]);
            for (int i = 0; i < strip.size(); ++i)
                out->push_back(strip[i]);
        }
    }
}

} // namespace swf

// A shape's tessellation at one curve tolerance: per layer, one triangle
// strip (or triangle list) per fill style and the stroked outlines as line
// strips, in signed 16-bit twips. Shapes keep several, one per band of
// on-screen scale; cache files store them.
#pragma once

#include "base/container.h"
#include "base/geometry.h"
#include "base/tesselate.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>

namespace swf
{

class base_fill_style;
class base_line_style;
class ev_file;
class fill_style;
class line_style;

// The largest curve error allowed on screen, in pixels (1 at start);
// clamped into 1e-6 .. 1e6.
float get_curve_max_pixel_error();
void set_curve_max_pixel_error(float pixel_error);

// Twips from the tesselator to mesh coordinates: truncated toward zero and
// saturated into the 16-bit range (so a far point stays on its side
// instead of wrapping round).
std::int16_t mesh_coord(float twips);

class mesh
{
public:
    mesh() {}

    void set_tri_strip(const point pts[], int count);
    void add_triangle(const std::int16_t coords[6]);
    void reserve_triangles(int n) { m_triangle_list.reserve(6 * n); }
    void display(const base_fill_style& style, float ratio) const;

    // (x, y) pairs.
    array<std::int16_t> m_triangle_strip;
    // (x, y) pairs, three points a triangle.
    array<std::int16_t> m_triangle_list;
};

class line_strip
{
public:
    line_strip() : m_style(-1) {}
    line_strip(int style, const point coords[], int coord_count);

    void display(const base_line_style& style, float ratio) const;
    int get_style() const { return m_style; }

    // 0-based line style index.
    int m_style;
    // (x, y) pairs.
    array<std::int16_t> m_coords;
};

class mesh_set
{
public:
    struct layer
    {
        layer() {}
        layer(const layer&) = delete;
        layer& operator=(const layer&) = delete;
        ~layer();

        // By 0-based fill style; null where the style has no triangles.
        array<mesh*> m_meshes;
        array<line_strip*> m_line_strips;
    };

    mesh_set();
    // Tessellates `shape` at `error_tolerance` (twips).
    mesh_set(const tesselate::tesselating_shape* shape, float error_tolerance);
    ~mesh_set();

    float get_error_tolerance() const { return m_error_tolerance; }
    int get_layer_count() const { return m_layers.size(); }
    const layer& get_layer(int i) const { return *m_layers[i]; }

    // Draws every layer: its fills in style order, then its strokes. A
    // mesh or strip whose style lies outside the arrays is skipped.
    void display(const matrix& m, const cxform& cx, const array<fill_style>& fills,
                 const array<line_style>& lines) const;

    void new_layer();
    void add_line_strip(int style, const point coords[], int coord_count);
    // Grows the last layer's meshes to include `style`, making the mesh.
    mesh* get_mutable_mesh(int style);
    void expand_styles_to_include(int style);
    void set_tri_strip(int style, const point pts[], int count);

    // The cache-file record of this set.
    void output_cached_data(ev_file* out) const;
    // False when the data ends before the record does, or a count is more
    // than the bytes left could hold; what was read by then is kept.
    bool input_cached_data(ev_file* in);

private:
    mesh_set(const mesh_set&) = delete;
    mesh_set& operator=(const mesh_set&) = delete;

    float m_error_tolerance;
    array<layer*> m_layers;
};

// Builds the single strip of one fill style from the tesselator's
// trapezoids.
class tri_stripper
{
public:
    tri_stripper() : m_last_strip_used(-1) {}

    void add_trapezoid(const point& l0, const point& r0, const point& l1, const point& r1);
    // A band's piece with corners of its neighbours on its top or bottom
    // side: the top side's corners from left to right (its two ends
    // included), the bottom side's the same. Laid down as a strip of its
    // own through every corner, so no corner lies on a triangle's side.
    void add_band_polygon(const point top[], int top_count, const point bottom[], int bottom_count);
    // All strips as one, joined by degenerate triangles where they do not
    // continue each other.
    void flush(array<point>* out) const;
    int get_strip_count() const { return m_strips.size(); }

private:
    // A strip's end edge, by the bits of its two points.
    struct edge_key
    {
        std::uint32_t bits[4];
        bool operator==(const edge_key& o) const;
    };
    struct edge_key_hash
    {
        std::size_t operator()(const edge_key& k) const;
    };
    static edge_key key_of(const point& l, const point& r);
    // The strip ending in l, r (which no longer counts as ending there),
    // now the last one used; -1 when there is none or l equals r.
    int take_strip_ending(const point& l, const point& r);

    array<array<point>> m_strips;
    int m_last_strip_used;
    // The strips by their end edge, so a trapezoid finds the strip it
    // continues without looking at every strip (thousands in a damaged
    // shape made this quadratic).
    std::unordered_map<edge_key, std::set<int>, edge_key_hash> m_ends;
};

} // namespace swf

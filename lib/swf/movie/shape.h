// Vector shapes: fill and line styles and an outline of paths made of
// straight and quadratic edges, read from DefineShape 1 to 4 (and, without
// styles, from glyphs and morph outlines), drawn through cached mesh sets
// and hit-tested in their own coordinates.
#pragma once

#include "base/container.h"
#include "base/geometry.h"
#include "base/tesselate.h"
#include "movie/character_def.h"
#include "movie/styles.h"

namespace swf
{

class mesh_set;
class movie_definition_sub;
class stream;

struct edge
{
    edge() : m_cx(0), m_cy(0), m_ax(0), m_ay(0) {}
    // A value that is not finite is kept as 0.
    edge(float cx, float cy, float ax, float ay);

    bool is_straight() const { return m_cx == m_ax && m_cy == m_ay; }
    // Feeds this edge to the trapezoid (or ear-clip) tesselator.
    void tesselate_curve() const;
    void tesselate_curve_new() const;

    // Control point and anchor (end point), twips.
    float m_cx, m_cy;
    float m_ax, m_ay;
};

struct path
{
    path() : m_fill0(0), m_fill1(0), m_line(0), m_ax(0), m_ay(0), m_new_shape(false) {}
    path(float ax, float ay, int fill0, int fill1, int line)
        : m_fill0(fill0), m_fill1(fill1), m_line(line), m_ax(ax), m_ay(ay), m_new_shape(false)
    {
    }

    void reset(float ax, float ay, int fill0, int fill1, int line);
    bool is_empty() const { return m_edges.size() == 0; }
    // Crossing-number test of this path alone; never inside when it has no
    // edges or no fill on either side (a bare outline encloses nothing).
    bool point_test(float x, float y) const;
    void tesselate() const;
    void tesselate_new() const;

    // 1-based style indices; 0 none, -1 after a new style list.
    int m_fill0;
    int m_fill1;
    int m_line;
    float m_ax, m_ay;
    array<edge> m_edges;
    bool m_new_shape;
};

class shape_character_def : public character_def, public tesselate::tesselating_shape
{
public:
    explicit shape_character_def(player* p);
    ~shape_character_def() override;

    // SHAPE or SHAPEWITHSTYLE of a record of `tag_type` (2, 22, 32, 83, or
    // the morph records 46, 84); appends to the styles and paths.
    void read(stream* in, int tag_type, bool with_style, movie_definition_sub* m);

    // Draws with the instance's world matrix and colour transform and its
    // parent's pixel scale.
    void display(character* instance) override;
    // Draws with the given transform and styles, through the mesh set that
    // fits the on-screen scale (built when none does).
    void display(const matrix& m, const cxform& cx, float pixel_scale, const array<fill_style>& fills,
                 const array<line_style>& lines);
    // In the shape's twips: inside the bounds (edges included) and inside
    // one of the paths.
    bool point_test_local(float x, float y) override;
    void get_bound(rect* r) override { *r = m_bound; }
    // Path starts and edge anchors; inverted when there are no paths.
    void compute_bound(rect* r) const;

    void tesselate(float error_tolerance, tesselate::trapezoid_accepter* accepter) const override;
    void tesselate_new(float error_tolerance, tesselate_new::mesh_accepter* accepter) const override;

    void flush_cache();
    // The cache by decreasing tolerance.
    void sort_and_clean_meshes() const;

    // Styles, paths, bounds and flags; the mesh cache stays as it was.
    shape_character_def& operator=(const shape_character_def& other);

    const array<fill_style>& get_fill_styles() const { return m_fill_styles; }
    const array<line_style>& get_line_styles() const { return m_line_styles; }
    const array<path>& get_paths() const { return m_paths; }
    const rect& get_edge_bounds() const { return m_edge_bounds; }
    bool get_uses_nonscaling_strokes() const { return m_uses_nonscaling_strokes; }
    bool get_uses_scaling_strokes() const { return m_uses_scaling_strokes; }
    const array<mesh_set*>& get_cached_meshes() const { return m_cached_meshes; }

    // The cached mesh sets, as cache files hold them.
    void output_cached_data(ev_file* out, const cache_options& options) override;
    // Stops at a short read or a count the file cannot hold; the sets read
    // by then are kept.
    void input_cached_data(ev_file* in) override;

protected:
    // A morph reads and blends its two outlines' fields.
    friend class morph2_character_def;

    array<fill_style> m_fill_styles;
    array<line_style> m_line_styles;
    array<path> m_paths;
    rect m_bound;
    rect m_edge_bounds;
    bool m_uses_nonscaling_strokes;
    bool m_uses_scaling_strokes;
    // Owned; the cache is reordered by the const sort.
    mutable array<mesh_set*> m_cached_meshes;

private:
    void read_styles(stream* in, int tag_type, movie_definition_sub* m);
};

// The pixel scale an instance is drawn at: its parent's.
float instance_pixel_scale(character* instance);

// Whether a style record can still follow in the record being read.
bool shape_styles_left(stream* in);

// DefineShape, 2, 3 and 4: the id, then the shape with its styles.
void define_shape_loader(stream* in, int tag_type, movie_definition_sub* m);

} // namespace swf

// The second shape tesselator: collects a shape's paths as point lists,
// joins the pieces of each fill style into closed outlines, and has the
// float ear-clip triangulator cut every style's outlines into triangles.
// Module state: one shape at a time, player thread only.
#pragma once

#include "base/container.h"
#include "base/geometry.h"

namespace swf
{
namespace tesselate_new
{

struct mesh_accepter
{
    virtual ~mesh_accepter() {}
    virtual void begin_triangles(int style, int triangle_count) = 0;
    // Three points a triangle.
    virtual void accept_triangles(const point* coords, int point_count) = 0;
    virtual void end_triangles() = 0;
    virtual void accept_line_strip(int style, const point* coords, int point_count) = 0;
    virtual void finish_shape() = 0;
};

// One path of the shape: fill style 0 on the left of its direction, fill
// style 1 on its right.
struct path_part
{
    path_part() : left_style(-1), right_style(-1), line_style(-1), closed(false), processed(false) {}

    int left_style;
    int right_style;
    int line_style;
    bool closed;
    bool processed;
    array<point> points;
};

void begin_shape(mesh_accepter* accepter, float curve_error_tolerance);
void begin_path(int style_left, int style_right, int line_style, float ax, float ay);
void add_line_segment(float ax, float ay);
void add_curve_segment(float cx, float cy, float ax, float ay);
void end_path();
void end_shape();

// x, y of every point but the last (which repeats the first of a closed
// outline).
void copy_points_into_array(array<float>* out, const array<point>& in);

} // namespace tesselate_new
} // namespace swf

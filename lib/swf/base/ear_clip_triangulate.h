// Ear-clip triangulation of a set of closed paths (boundaries
// counter-clockwise with y up, holes clockwise): all loops are joined into
// one by bridges, the vertices sorted by position, and ears clipped in one
// forward scan that steps back after every ear. Triangles come out
// counter-clockwise as x0, y0, x1, y1, x2, y2 (predecessor, ear, successor).
#pragma once

#include "base/container.h"

#include <cstdint>

namespace swf
{
namespace ear_clip_triangulate
{

// The paths a triangulation reads and the array it appends to.
template <class coord_t>
struct ear_clip_array_io
{
    array<coord_t>* result;
    int path_count;
    const array<coord_t>* paths;
    int next_path;
};

// Appends triangles to result (what it holds stays). Each path holds x, y
// pairs; a trailing odd value is ignored. debug_halt_step > 0 stops after
// that many ears and leaves the remaining loop's edges in debug_edges.
void compute(array<float>* result, int path_count, const array<float> paths[], int debug_halt_step = -1,
             array<float>* debug_edges = nullptr);
void compute(array<std::int16_t>* result, int path_count, const array<std::int16_t> paths[],
             int debug_halt_step = -1, array<std::int16_t>* debug_edges = nullptr);

} // namespace ear_clip_triangulate

// The orientation determinant (b − a) × (c − a): positive when c lies left
// of a→b. In double precision: exact for 16-bit coordinates.
template <class vec_t>
inline double ear_clip_cross(const vec_t& a, const vec_t& b, const vec_t& c)
{
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

inline int ear_clip_sign(double v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Whether p lies in the cone of the corner a-b-c (convex: inside both edge
// lines; reflex: inside either).
template <class vec_t>
inline bool vertex_in_cone(const vec_t& p, const vec_t& a, const vec_t& b, const vec_t& c)
{
    const bool s1 = ear_clip_cross(a, b, p) >= 0;
    const bool s2 = ear_clip_cross(b, c, p) >= 0;
    if (ear_clip_cross(a, b, c) > 0)
        return s1 && s2;
    return s1 || s2;
}

} // namespace swf

// The polygon triangulator: each path becomes a loop in one environment of
// sorted vertices; holes and islands are bridged into the first loop with
// an edge index kept up to date; ears are then clipped from a locally
// updated ear list, collinear and coincident vertices removed as degenerate
// chains. Boundaries run counter-clockwise with y up, holes clockwise;
// triangles come out counter-clockwise. Timing lines go to standard error.
#pragma once

#include "base/container.h"

#include <cstdint>

namespace swf
{
namespace triangulate
{

// Appends triangles (x0, y0, x1, y1, x2, y2: predecessor, ear, successor)
// to result. A trailing odd coordinate of a path is dropped with a message.
// debug_halt_step > 0 stops after that many ears and leaves the loop's
// outline in debug_edges. False when a loop had no ear left: the triangles
// clipped so far stay, the loop is reported on standard error and its
// outline goes to debug_edges when given.
bool compute(array<float>* result, int path_count, const array<float> paths[], int debug_halt_step = -1,
             array<float>* debug_edges = nullptr);
bool compute(array<std::int32_t>* result, int path_count, const array<std::int32_t> paths[],
             int debug_halt_step = -1, array<std::int32_t>* debug_edges = nullptr);

} // namespace triangulate
} // namespace swf

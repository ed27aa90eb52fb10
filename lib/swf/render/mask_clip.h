// Nested masks: what a mask inside another may uncover is its own shape cut
// to the mask around it. Both shapes are kept as separate triangles, three
// entries each; every triangle of the nested shape is intersected with
// every triangle of the enclosing one that it may meet, and the
// intersections' triangles make the result. Pairs whose bounding boxes lie
// strictly apart meet nowhere and are passed over (a grid over the
// enclosing triangles finds the rest without trying every pair). Two
// triangles meet in a convex polygon, which is cut from one by the other's
// three edges and laid down as a fan: a general polygon clipper would give
// the same region at a hundred times the cost, and a hostile movie's masks
// run to tens of thousands of pairs a frame.
#pragma once

#include "core/array.h"
#include "core/vector2d.h"

namespace swf
{

typedef duz::core::vector2d<float> mask_point;

// Appends the intersection's triangles to `out`. Entries after the last
// whole triangle of either list are ignored; so are triangles without area
// in the enclosing list and triangles with a corner that is not a number.
void clip_mask_triangles(const duz::core::array<mask_point>& nested, const duz::core::array<mask_point>& enclosing,
                         duz::core::array<mask_point>& out);

} // namespace swf

// Nested masks: what a mask inside another may uncover is its own shape cut
// to the mask around it. Both shapes are kept as separate triangles, three
// entries each; every triangle of the nested shape is intersected with
// every triangle of the enclosing one by the polygon clipper, and every
// strip of every intersection is cut into triangles. (Where edges of the
// two triangles lie on one line the intersection comes back as several
// strips; keeping only the first would lose part of it.) Pairs whose
// bounding boxes lie strictly apart meet nowhere and skip the clipper.
#pragma once

#include "core/array.h"
#include "core/vector2d.h"

namespace swf
{

typedef duz::core::vector2d<float> mask_point;

// Appends the intersection's triangles to `out`. Entries after the last
// whole triangle of either list are ignored. When both lists hold a
// triangle the clip heap is reset, and again before each pair clipped, so
// whatever the clipper handed out before is gone.
void clip_mask_triangles(const duz::core::array<mask_point>& nested, const duz::core::array<mask_point>& enclosing,
                         duz::core::array<mask_point>& out);

} // namespace swf

#include "render/mask_clip.h"

#include "render/pclip.h"

namespace swf
{

namespace
{

struct mask_box
{
    float min_x, min_y, max_x, max_y;
};

mask_box triangle_box(const duz::core::array<mask_point>& list, duz::u32 triangle)
{
    const mask_point& a = list[3 * triangle];
    const mask_point& b = list[3 * triangle + 1];
    const mask_point& c = list[3 * triangle + 2];
    const auto least = [](float x, float y, float z) { return x < y ? (x < z ? x : z) : (y < z ? y : z); };
    const auto most = [](float x, float y, float z) { return x > y ? (x > z ? x : z) : (y > z ? y : z); };
    return {least(a.X, b.X, c.X), least(a.Y, b.Y, c.Y), most(a.X, b.X, c.X), most(a.Y, b.Y, c.Y)};
}

// Strictly apart: boxes that touch still go to the clipper, and so does
// any box with a NaN in it (every comparison with NaN is false).
bool boxes_apart(const mask_box& a, const mask_box& b)
{
    return a.max_x < b.min_x || b.max_x < a.min_x || a.max_y < b.min_y || b.max_y < a.min_y;
}

} // namespace

void clip_mask_triangles(const duz::core::array<mask_point>& nested, const duz::core::array<mask_point>& enclosing,
                         duz::core::array<mask_point>& out)
{
    const duz::u32 nested_triangles = nested.size() / 3;
    const duz::u32 enclosing_triangles = enclosing.size() / 3;
    if (nested_triangles == 0 || enclosing_triangles == 0)
        return;
    pclip_reset();
    // Every pair is a clipper run, so two shapes of a few hundred triangles
    // each cost seconds; a pair whose boxes lie apart has no intersection
    // and is passed over.
    duz::core::array<mask_box> enclosing_boxes;
    enclosing_boxes.reallocate(enclosing_triangles);
    for (duz::u32 j = 0; j < enclosing_triangles; ++j)
        enclosing_boxes.push_back(triangle_box(enclosing, j));
    for (duz::u32 i = 0; i < nested_triangles; ++i)
    {
        const mask_box inner_box = triangle_box(nested, i);
        pclip_vertex inner[3];
        for (int k = 0; k < 3; ++k)
            inner[k] = pclip_vertex{nested[3 * i + k].X, nested[3 * i + k].Y};
        for (duz::u32 j = 0; j < enclosing_triangles; ++j)
        {
            if (boxes_apart(inner_box, enclosing_boxes[j]))
                continue;
            pclip_vertex outer[3];
            for (int k = 0; k < 3; ++k)
                outer[k] = pclip_vertex{enclosing[3 * j + k].X, enclosing[3 * j + k].Y};
            pclip_vertex_list inner_contour = {3, inner};
            pclip_vertex_list outer_contour = {3, outer};
            int external = 0;
            pclip_polygon subject = {1, &external, &inner_contour};
            pclip_polygon clip = {1, &external, &outer_contour};
            pclip_tristrip strips;
            pclip_reset();
            pclip_tristrip_clip(PCLIP_INT, &subject, &clip, &strips);
            for (int s = 0; s < strips.count; ++s)
            {
                const pclip_vertex_list& w = strips.strips[s];
                for (int v = 2; v < w.count; ++v)
                    for (int k = v - 2; k <= v; ++k)
                        out.push_back(mask_point(w.vertices[k].x, w.vertices[k].y));
            }
            pclip_free_tristrip(&strips);
        }
    }
}

} // namespace swf

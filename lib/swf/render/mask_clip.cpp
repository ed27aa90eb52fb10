#include "render/mask_clip.h"

#include "render/pclip.h"

namespace swf
{

void clip_mask_triangles(const duz::core::array<mask_point>& nested, const duz::core::array<mask_point>& enclosing,
                         duz::core::array<mask_point>& out)
{
    const duz::u32 nested_triangles = nested.size() / 3;
    const duz::u32 enclosing_triangles = enclosing.size() / 3;
    for (duz::u32 i = 0; i < nested_triangles; ++i)
    {
        pclip_vertex inner[3];
        for (int k = 0; k < 3; ++k)
            inner[k] = pclip_vertex{nested[3 * i + k].X, nested[3 * i + k].Y};
        for (duz::u32 j = 0; j < enclosing_triangles; ++j)
        {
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

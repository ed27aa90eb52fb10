/*
 * Loads a morph record into two child shapes, one for each end, and draws the blend between them.
 * read() fills both children in step, so style i of one pairs with style i of the other, and then
 * sizes the morph's own inherited arrays after the start shape. blend() writes interpolated
 * bounds, styles and paths into those fields, and display() tessellates the morph itself from
 * them. So read() has to come before the first display, and blend() before the mesh is built.
 */
#include "movie/morph2.h"

#include "display/character.h"

#include "movie/log.h"
#include "movie/mesh_set.h"
#include "movie/movie_definition.h"
#include "base/ev_file.h"
#include "movie/stream.h"

#include <cmath>

namespace swf
{

morph2_character_def::morph2_character_def(player* p)
    : shape_character_def(p), m_shape1(new shape_character_def(p)), m_shape2(new shape_character_def(p)),
      m_offset(0), m_fill_style_count(0), m_line_style_count(0), m_last_ratio(-1.0f), m_mesh(nullptr),
      m_logged_short_end(false)
{
    // The children are held through raw pointers, so their references are counted by hand; the
    // destructor drops both.
    m_shape1->add_ref();
    m_shape2->add_ref();
}

morph2_character_def::~morph2_character_def()
{
    m_shape2->drop_ref();
    m_shape1->drop_ref();
    delete m_mesh;
}

// Start and end values alternate in the record, so both styles are filled in one pass. For a type
// outside the three groups below, just the type byte is consumed.
void morph2_character_def::read_morph_fill_style(stream* in, movie_definition_sub* m, fill_style* start,
                                                 fill_style* end)
{
    const int type = in->read_u8();
    start->m_type = type;
    end->m_type = type;
    if (type == fill_style::SOLID)
    {
        start->m_color.read_rgba(in);
        end->m_color.read_rgba(in);
    }
    else if (type == fill_style::LINEAR_GRADIENT || type == fill_style::RADIAL_GRADIENT)
    {
        matrix start_input;
        start_input.read(in);
        matrix end_input;
        end_input.read(in);
        start->set_gradient_placement(start_input);
        end->set_gradient_placement(end_input);
        // All eight bits count here: morph gradients hold up to 255 stops.
        const int count = in->read_u8();
        start->m_gradients.resize(count);
        end->m_gradients.resize(count);
        for (int i = 0; i < count; ++i)
        {
            start->m_gradients[i].read(in, 46);
            end->m_gradients[i].read(in, 46);
        }
        // A gradient's plain colour is that of its first stop; with no stops there is no element 0
        // to take it from, and the colour stays as constructed.
        if (count > 0)
        {
            start->m_color = start->m_gradients[0].m_color;
            end->m_color = end->m_gradients[0].m_color;
        }
    }
    else if (type >= fill_style::BITMAP_REPEAT && type <= fill_style::BITMAP_CLIP_HARD)
    {
        const int id = in->read_u16();
        start->m_bitmap_character = m->get_bitmap_character(id);
        end->m_bitmap_character = start->m_bitmap_character;
        matrix start_input;
        start_input.read(in);
        matrix end_input;
        end_input.read(in);
        start->m_bitmap_matrix.set_inverse(start_input);
        end->m_bitmap_matrix.set_inverse(end_input);
    }
}

void morph2_character_def::read(stream* in, int tag_type, bool /*with_style*/, movie_definition_sub* m)
{
    m_shape1->m_bound.read(in);
    m_shape2->m_bound.read(in);
    if (tag_type == 84)
    {
        rect start_edges;
        start_edges.read(in);
        rect end_edges;
        end_edges.read(in);
        // The flags are a byte of their own after the rectangles.
        in->align();
        in->read_uint(6);
        m_uses_nonscaling_strokes = in->read_bool();
        m_uses_scaling_strokes = in->read_bool();
    }
    // Kept for get_offset(); the end outline is reached by reading the start outline through, not
    // by seeking.
    m_offset = static_cast<std::uint32_t>(in->read_u32());

    m_fill_style_count = in->read_u8();
    // A count byte of 0xFF announces a 16-bit count: byte 12 means 12 styles, while 0xFF followed
    // by 300 means 300.
    if (m_fill_style_count == 0xFF)
        m_fill_style_count = in->read_u16();
    // shape_styles_left() can end the loop before the count is reached, so the arrays may be
    // shorter than m_fill_style_count; the code below goes by their sizes.
    for (int i = 0; i < m_fill_style_count && shape_styles_left(in); ++i)
    {
        fill_style start;
        fill_style end;
        read_morph_fill_style(in, m, &start, &end);
        m_shape1->m_fill_styles.push_back(start);
        m_shape2->m_fill_styles.push_back(end);
    }

    m_line_style_count = in->read_u8();
    if (m_line_style_count == 0xFF)
        m_line_style_count = in->read_u16();
    for (int i = 0; i < m_line_style_count && shape_styles_left(in); ++i)
    {
        line_style start;
        line_style end;
        start.m_width = static_cast<std::uint16_t>(in->read_u16());
        end.m_width = static_cast<std::uint16_t>(in->read_u16());
        bool has_fill = false;
        if (tag_type == 84)
        {
            // Cap, join, fill flag and the other 11 bits add up to 16, so all are consumed
            // although just the join and the fill flag matter here.
            in->read_uint(2); // start cap
            const int join = in->read_uint(2);
            has_fill = in->read_bool();
            in->read_uint(11);
            if (join == 2)
                in->read_u16();
            if (has_fill)
            {
                // A stroke's fill is parsed to keep the stream in step and then let go; such a
                // line keeps the colours it was constructed with.
                fill_style dropped_start;
                fill_style dropped_end;
                read_morph_fill_style(in, m, &dropped_start, &dropped_end);
            }
        }
        if (!has_fill)
        {
            start.m_color.read_rgba(in);
            end.m_color.read_rgba(in);
        }
        m_shape1->m_line_styles.push_back(start);
        m_shape2->m_line_styles.push_back(end);
    }

    // The styles were read above as pairs, hence the false for with_style. The end outline begins
    // on a byte boundary, so align() has to stand between the two reads.
    m_shape1->read(in, tag_type, false, m);
    in->align();
    m_shape2->read(in, tag_type, false, m);

    // The blend is computed into arrays shaped after the start.
    m_fill_styles.resize(m_shape1->m_fill_styles.size());
    for (int i = 0; i < m_fill_styles.size(); ++i)
        m_fill_styles[i].m_gradients.resize(m_shape1->m_fill_styles[i].m_gradients.size());
    m_line_styles.resize(m_shape1->m_line_styles.size());
    m_paths.resize(m_shape1->m_paths.size());
    for (int i = 0; i < m_paths.size(); ++i)
        m_paths[i].m_edges.resize(m_shape1->m_paths[i].m_edges.size());
}

void morph2_character_def::blend(float t)
{
    m_bound.set_lerp(m_shape1->m_bound, m_shape2->m_bound, t);

    for (int i = 0; i < m_fill_styles.size(); ++i)
    {
        if (i < m_shape2->m_fill_styles.size())
            m_fill_styles[i].set_lerp(m_shape1->m_fill_styles[i], m_shape2->m_fill_styles[i], t);
    }
    for (int i = 0; i < m_line_styles.size(); ++i)
    {
        if (i >= m_shape2->m_line_styles.size())
            continue;
        const line_style& a = m_shape1->m_line_styles[i];
        const line_style& b = m_shape2->m_line_styles[i];
        // The half added before truncation rounds to the nearest twip: widths 20 and 45 at t =
        // 0.25 give 26.25, then 26.75, stored as 26.
        m_line_styles[i].m_width = static_cast<std::uint16_t>(
            static_cast<int>(a.m_width + t * (static_cast<float>(b.m_width) - a.m_width) + 0.5f));
        m_line_styles[i].m_color.set_lerp(a.m_color, b.m_color, t);
    }

    // The end outline is one run of edges in file order, whatever its
    // division into paths. Empty end paths are stepped over; where the end
    // outline has run out, a start edge is blended with itself.
    const array<path>& ends = m_shape2->m_paths;
    // The end path and the edge in it that the next start edge pairs with; both run on across
    // start paths. With start paths of 3 and 2 edges and end paths of 2 and 3, the third start
    // edge takes edge 0 of end path 1, and the second start path takes its edges 1 and 2.
    int n = 0;
    int e = 0;
    auto skip_empty_end_paths = [&]() {
        // A loop, because several empty paths may follow one another. Afterwards either n is past
        // the last path or e is a valid index into path n.
        while (n < ends.size() && e >= ends[n].m_edges.size())
        {
            ++n;
            e = 0;
        }
    };
    bool ran_out = false;
    for (int i = 0; i < m_paths.size(); ++i)
    {
        const path& s = m_shape1->m_paths[i];
        path& own = m_paths[i];
        own.m_fill0 = s.m_fill1;
        own.m_fill1 = s.m_fill0;
        own.m_line = s.m_line;
        own.m_new_shape = false;

        skip_empty_end_paths();
        const bool has_end = n < ends.size();
        const float end_ax = has_end ? ends[n].m_ax : s.m_ax;
        const float end_ay = has_end ? ends[n].m_ay : s.m_ay;
        own.m_ax = s.m_ax + t * (end_ax - s.m_ax);
        own.m_ay = s.m_ay + t * (end_ay - s.m_ay);

        own.m_edges.resize(s.m_edges.size());
        for (int k = 0; k < s.m_edges.size(); ++k)
        {
            const edge& a = s.m_edges[k];
            skip_empty_end_paths();
            const edge* b = &a;
            if (n < ends.size())
            {
                b = &ends[n].m_edges[e];
                ++e;
            }
            else
            {
                ran_out = true;
            }
            // Control and anchor points move alike, so a straight edge can pass into a curve.
            own.m_edges[k] = edge(a.m_cx + t * (b->m_cx - a.m_cx), a.m_cy + t * (b->m_cy - a.m_cy),
                                  a.m_ax + t * (b->m_ax - a.m_ax), a.m_ay + t * (b->m_ay - a.m_ay));
        }
    }
    // blend() runs at each display, so the flag holds the message to one per definition.
    if (ran_out && !m_logged_short_end)
    {
        log_error("morph2_character_def: the end outline has fewer edges than the start; the rest stay put\n");
        m_logged_short_end = true;
    }
}

void morph2_character_def::display(character* instance)
{
    if (!instance)
        return;
    const matrix world = instance->get_world_matrix();
    const cxform cx = instance->get_world_cxform();
    display(instance->m_ratio, world, cx, instance_pixel_scale(instance));
}

void morph2_character_def::display(float ratio, const matrix& world, const cxform& cx, float pixel_scale)
{
    blend(ratio);
    const float scale = world.get_max_scale();
    // In twips, 20 to a pixel: at a world scale of 2 and a pixel scale of 1 this is 20 / 2 * 0.75
    // = 7.5. A scale of zero gives infinity, which the test below rejects.
    const float tolerance = 20.0f / scale / pixel_scale * 0.75f;
    if (ratio != m_last_ratio || !m_mesh)
    {
        // A vanishing scale (or pixel scale) asks for no sensible tolerance:
        // nothing is built or drawn until a real one comes.
        if (!(tolerance > 0.0f) || !std::isfinite(tolerance))
            return;
        // The return above leaves the old mesh and m_last_ratio alone, so the next display at this
        // ratio tries again.
        delete m_mesh;
        m_last_ratio = ratio;
        m_mesh = new mesh_set(this, tolerance);
    }
    m_mesh->display(world, cx, m_fill_styles, m_line_styles);
}

void define_shape_morph_loader(stream* in, int tag_type, movie_definition_sub* m)
{
    const int id = in->read_u16();
    // Held while offered: a sprite refuses it, and then it is freed here.
    smart_ptr<morph2_character_def> def = new morph2_character_def(m->get_player());
    def->read(in, tag_type, true, m);
    m->add_character(id, def.get_ptr());
}

} // namespace swf

/*
 * Reads fill and line styles, blends pairs of them and sets them on the renderer. A gradient is
 * drawn as a bitmap: its stops are sampled into a 256 by 1 strip or a 64 by 64 square, and a
 * matrix maps shape coordinates onto it. Reading a style makes that bitmap at once if the movie
 * wants bitmaps; applying it makes one that is still missing, as after a blend or when there was
 * no renderer at read time. A line style can hold a fill style, which is read by the same code.
 */
#include "movie/styles.h"

#include "base/image.h"
#include "movie/character_def.h"
#include "movie/movie_definition.h"
#include "movie/stream.h"
#include "render/render_handler.h"

#include <cmath>

namespace swf
{

void gradient_record::read(stream* in, int tag_type)
{
    m_ratio = static_cast<std::uint8_t>(in->read_u8());
    m_color.read(in, tag_type);
}

fill_style::fill_style() : m_type(SOLID), m_color(255, 255, 255, 255) {}

// Assigns over default members, so the list of what is copied stands in one place, the assignment
// operator.
fill_style::fill_style(const fill_style& other) : base_fill_style()
{
    *this = other;
}

fill_style& fill_style::operator=(const fill_style& other)
{
    if (this == &other)
        return *this;
    m_type = other.m_type;
    m_color = other.m_color;
    m_gradient_matrix = other.m_gradient_matrix;
    m_gradients = other.m_gradients;
    // The copy shares the bitmap already made instead of sampling the gradient again.
    m_gradient_bitmap_info = other.m_gradient_bitmap_info;
    m_bitmap_character = other.m_bitmap_character;
    m_bitmap_matrix = other.m_bitmap_matrix;
    return *this;
}

fill_style::~fill_style() {}

// Each branch must consume its fields in file order and in full, since whatever follows the style
// is read from where this stops. Gradients and bitmaps also need m, for its settings and its
// dictionary.
void fill_style::read(stream* in, int tag_type, movie_definition_sub* m)
{
    m_type = in->read_u8();
    if (m_type == SOLID)
    {
        m_color.read(in, tag_type);
    }
    else if (m_type == LINEAR_GRADIENT || m_type == RADIAL_GRADIENT)
    {
        matrix input;
        input.read(in);
        // Depends on m_type, which must be set by now: the linear and radial bitmaps differ in
        // size.
        set_gradient_placement(input);

        // Only the low four bits count stops, so 0x43 means three and 15 is the most.
        const int count = in->read_u8() & 0x0F;
        m_gradients.resize(count);
        for (int i = 0; i < count; ++i)
            m_gradients[i].read(in, tag_type);
        // Without stops m_color keeps its earlier value, and sample_gradient returns that.
        if (count > 0)
            m_color = m_gradients[0].m_color;

        if (m->get_create_bitmaps() != DO_LOAD_BITMAPS)
        {
            m_gradient_bitmap_info = render::create_bitmap_info_empty();
        }
        else
        {
            bitmap_info* bi = create_gradient_bitmap();
            m_gradient_bitmap_info = bi;
            // The reference handed over now belongs to the pointer.
            if (bi)
                bi->drop_ref();
        }
        m->add_bitmap_info(m_gradient_bitmap_info.get_ptr());
    }
    else if (m_type == FOCAL_GRADIENT)
    {
        // The matrix, the stops and the closing 16-bit value are read without being kept, so that
        // the stream still ends up behind this style.
        matrix dropped;
        dropped.read(in);
        const int count = in->read_u8() & 0x0F;
        for (int i = 0; i < count; ++i)
        {
            in->read_u8();
            rgba color;
            color.read_rgba(in);
        }
        in->read_u16();
    }
    else if (m_type >= BITMAP_REPEAT && m_type <= BITMAP_CLIP_HARD)
    {
        const int id = in->read_u16();
        m_bitmap_character = m->get_bitmap_character(id);
        matrix input;
        input.read(in);
        // Inverted as for gradients: the renderer is given the way from the shape to the bitmap,
        // while the record holds the way from the bitmap to the shape.
        m_bitmap_matrix.set_inverse(input);
    }
}

void fill_style::set_gradient_placement(const matrix& input)
{
    // The square's own space is -16384 .. 16384 twips on each axis: onto
    // 0 .. 256 along x of the linear bitmap, 0 .. 64 of the radial one.
    m_gradient_matrix.set_identity();
    // The step added last acts on a point first: the inverse of the record's matrix, then the
    // scale, then the translation. Linear x = -16384 gives -128 + 128 = 0 and 16384 gives 256;
    // radial -16384 gives -32 + 32 = 0 and 16384 gives 64.
    if (m_type == LINEAR_GRADIENT)
    {
        m_gradient_matrix.concatenate_translation(128.0f, 0.0f);
        m_gradient_matrix.concatenate_scale(1.0f / 128.0f);
    }
    else
    {
        m_gradient_matrix.concatenate_translation(32.0f, 32.0f);
        m_gradient_matrix.concatenate_scale(1.0f / 512.0f);
    }
    matrix inverse;
    inverse.set_inverse(input);
    m_gradient_matrix.concatenate(inverse);
}

void fill_style::apply(int fill_side, float /*ratio*/) const
{
    if (m_type == SOLID)
    {
        render::fill_style_color(fill_side, m_color);
    }
    else if (m_type == LINEAR_GRADIENT || m_type == RADIAL_GRADIENT)
    {
        // Empty after set_lerp, or when no renderer was installed while reading. The bitmap is
        // kept for later calls, with the same handing over of the reference as in read().
        if (!m_gradient_bitmap_info)
        {
            bitmap_info* bi = create_gradient_bitmap();
            m_gradient_bitmap_info = bi;
            if (bi)
                bi->drop_ref();
        }
        if (m_gradient_bitmap_info)
            render::fill_style_bitmap(fill_side, m_gradient_bitmap_info.get_ptr(), m_gradient_matrix,
                                      render_handler::WRAP_CLAMP);
    }
    else if (m_bitmap_character)
    {
        if (bitmap_info* bi = m_bitmap_character->get_bitmap_info())
            render::fill_style_bitmap(fill_side, bi, m_bitmap_matrix,
                                      m_type == BITMAP_REPEAT_HARD ? render_handler::WRAP_REPEAT
                                                                   : render_handler::WRAP_CLAMP);
    }
}

// Ratios before the first stop take its colour and those after the last stop take the last one's.
// Between stops at 0 and 255, ratio 51 gives t = 0.2. Because earlier pairs have already been
// ruled out, ratio is never below a.m_ratio when a pair matches, so t stays within 0 to 1 even if
// the stops are out of order.
rgba fill_style::sample_gradient(int ratio) const
{
    const int n = m_gradients.size();
    // A gradient without stops has nothing to sample: its colour stands in.
    if (n == 0)
        return m_color;
    if (ratio < m_gradients[0].m_ratio)
        return m_gradients[0].m_color;
    for (int i = 1; i < n; ++i)
    {
        const gradient_record& a = m_gradients[i - 1];
        const gradient_record& b = m_gradients[i];
        if (ratio <= b.m_ratio)
        {
            const int span = b.m_ratio - a.m_ratio;
            // The span is 0 when the first two stops share a ratio; the first one's colour is then
            // used, and the division by zero avoided.
            const float t = span != 0 ? static_cast<float>(ratio - a.m_ratio) / static_cast<float>(span) : 0.0f;
            rgba out;
            out.set_lerp(a.m_color, b.m_color, t);
            return out;
        }
    }
    return m_gradients[n - 1].m_color;
}

bitmap_info* fill_style::create_gradient_bitmap() const
{
    // Without a renderer no bitmap comes of it: the image is not worth
    // sampling (a hostile shape may hold thousands of gradients).
    if (!get_render_handler())
        return nullptr;
    image_rgba* image = nullptr;
    if (m_type == LINEAR_GRADIENT)
    {
        image = create_rgba(256, 1);
        for (int x = 0; x < 256; ++x)
        {
            const rgba c = sample_gradient(x);
            image->set_pixel(x, 0, c.r, c.g, c.b, c.a);
        }
    }
    else if (m_type == RADIAL_GRADIENT)
    {
        image = create_rgba(64, 64);
        // 31.5 for 64 pixels, so that columns 0 and 63 fall at -1 and 1.
        const float radius = (image->height - 1) / 2.0f;
        for (int j = 0; j < image->height; ++j)
        {
            for (int i = 0; i < image->width; ++i)
            {
                const float y = (j - radius) / radius;
                const float x = (i - radius) / radius;
                const double distance = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
                // The four middle pixels lie about 0.022 from the centre and sample ratio 5. The
                // corners lie about 1.41 away, which gives 361 and is cut to 255, so the area
                // outside the circle takes the outermost colour.
                int ratio = static_cast<int>(static_cast<float>(distance * 255.5));
                if (ratio > 255)
                    ratio = 255;
                const rgba c = sample_gradient(ratio);
                image->set_pixel(i, j, c.r, c.g, c.b, c.a);
            }
        }
    }
    if (!image)
        return nullptr;
    // The image is deleted right after this call, so the bitmap must not depend on it afterwards.
    bitmap_info* bi = render::create_bitmap_info_rgba(image);
    delete image;
    // The caller takes this reference.
    if (bi)
        bi->add_ref();
    return bi;
}

// The kind of fill comes from a alone, so a and b should be of the same kind. The gradient list is
// not resized here: this style must already hold as many stops as are to be blended.
void fill_style::set_lerp(const fill_style& a, const fill_style& b, float t)
{
    m_type = a.m_type;
    m_color.set_lerp(a.m_color, b.m_color, t);
    m_gradient_matrix.set_lerp(a.m_gradient_matrix, b.m_gradient_matrix, t);
    for (int i = 0; i < m_gradients.size(); ++i)
    {
        // The blend partners are sized alike; a shorter one lends nothing.
        if (i >= a.m_gradients.size() || i >= b.m_gradients.size())
            break;
        const gradient_record& ga = a.m_gradients[i];
        const gradient_record& gb = b.m_gradients[i];
        // Adding 0.5 before the cut rounds to the nearest: 100 and 201 at t = 0.5 give 150.5,
        // stored as 151.
        m_gradients[i].m_ratio =
            static_cast<std::uint8_t>(static_cast<int>(ga.m_ratio + t * (gb.m_ratio - ga.m_ratio) + 0.5f));
        m_gradients[i].m_color.set_lerp(ga.m_color, gb.m_color, t);
    }
    // A bitmap from an earlier blend would show the old stops; clearing it makes the next apply()
    // sample the new ones.
    m_gradient_bitmap_info = nullptr;
    m_bitmap_character = a.m_bitmap_character;
    m_bitmap_matrix.set_lerp(a.m_bitmap_matrix, b.m_bitmap_matrix, t);
}

line_style::line_style()
    : m_width(0), m_color(255, 255, 255, 255), m_start_cap(0), m_join(0), m_has_fill(false), m_no_hscale(false),
      m_no_vscale(false), m_pixel_hinting(false), m_no_close(false), m_end_cap(0), m_miter_limit(0)
{
}

void line_style::read(stream* in, int tag_type, movie_definition_sub* m)
{
    m_width = static_cast<std::uint16_t>(in->read_u16());
    if (tag_type != 83)
    {
        m_color.read(in, tag_type);
        return;
    }
    // From here to the end cap the fields take 16 bits, the five skipped ones included. They fill
    // two whole bytes, so the byte reads that follow lose nothing when they align.
    m_start_cap = static_cast<std::uint8_t>(in->read_uint(2));
    m_join = static_cast<std::uint8_t>(in->read_uint(2));
    m_has_fill = in->read_bool();
    m_no_hscale = in->read_bool();
    m_no_vscale = in->read_bool();
    m_pixel_hinting = in->read_bool();
    in->read_uint(5);
    m_no_close = in->read_bool();
    m_end_cap = static_cast<std::uint8_t>(in->read_uint(2));
    // The limit is present in the record only for join 2; reading it for another join would shift
    // the colour or fill after it.
    if (m_join == 2)
        m_miter_limit = static_cast<std::uint16_t>(in->read_u16());
    // The record holds either a fill style or a colour, never both.
    if (m_has_fill)
        m_fill_style.read(in, 83, m);
    else
        m_color.read_rgba(in);
}

void line_style::apply(float /*ratio*/) const
{
    render::line_style_color(m_color);
    render::line_style_width(static_cast<float>(m_width));
}

} // namespace swf

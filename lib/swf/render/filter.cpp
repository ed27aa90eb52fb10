#include "render/filter.h"

#include "display/effect.h"
#include "movie/stream.h"

namespace swf
{

namespace
{

// RGBA in the file, stored blue, green, red, alpha.
void read_filter_color(stream* in, filter* f)
{
    const int r = in->read_u8();
    const int g = in->read_u8();
    const int b = in->read_u8();
    const int a = in->read_u8();
    f->m_color[0] = static_cast<unsigned char>(b);
    f->m_color[1] = static_cast<unsigned char>(g);
    f->m_color[2] = static_cast<unsigned char>(r);
    f->m_color[3] = static_cast<unsigned char>(a);
}

float read_filter_fixed8(stream* in)
{
    return static_cast<float>(in->read_s16()) / 256.0f;
}

// Steps over `bytes` of a kind the player does not keep. False when the
// record (or the data) ends first: the stream is then left at that end.
bool skip_filter_bytes(stream* in, long long bytes)
{
    const long long at = in->get_position();
    long long limit = in->get_tag_depth() > 0 ? in->get_tag_end_position() : at + bytes;
    if (at + bytes <= limit)
        limit = at + bytes;
    in->set_position(static_cast<int>(limit));
    return in->get_position() == at + bytes;
}

} // namespace

void read_filter_list(stream* in, effect* e)
{
    if (!in || !e)
        return;
    in->align();
    const int count = in->read_u8();
    for (int i = 0; i < count; ++i)
    {
        const int kind = in->read_u8();
        filter f;
        f.m_kind = kind;
        switch (kind)
        {
        case filter::DROP_SHADOW:
            read_filter_color(in, &f);
            f.m_blur_x = in->read_fixed();
            f.m_blur_y = in->read_fixed();
            f.m_angle = in->read_fixed();
            f.m_distance = in->read_fixed();
            f.m_strength = read_filter_fixed8(in);
            f.m_inner = static_cast<unsigned char>(in->read_uint(1));
            f.m_knockout = static_cast<unsigned char>(in->read_uint(1));
            f.m_composite_source = static_cast<unsigned char>(in->read_uint(1));
            f.m_passes = in->read_uint(5);
            e->m_filters.push_back(f);
            break;
        case filter::BLUR:
            f.m_blur_x = in->read_fixed();
            f.m_blur_y = in->read_fixed();
            f.m_blur_passes = in->read_uint(5);
            in->read_uint(3);
            e->m_filters.push_back(f);
            break;
        case filter::GLOW:
            read_filter_color(in, &f);
            f.m_blur_x = in->read_fixed();
            f.m_blur_y = in->read_fixed();
            f.m_strength = read_filter_fixed8(in);
            f.m_inner = static_cast<unsigned char>(in->read_uint(1));
            f.m_knockout = static_cast<unsigned char>(in->read_uint(1));
            f.m_composite_source = static_cast<unsigned char>(in->read_uint(1));
            f.m_passes = in->read_uint(5);
            f.m_blur_passes = 1;
            e->m_filters.push_back(f);
            break;
        case 3: // bevel: two colours, four FIXED, FIXED8, one flag byte
            if (!skip_filter_bytes(in, 8 + 16 + 2 + 1))
                return;
            break;
        case 4: // gradient glow
        case 7: // gradient bevel
        {
            const int colors = in->read_u8();
            if (!skip_filter_bytes(in, colors * 5LL + 16 + 2 + 1))
                return;
            break;
        }
        case 5: // convolution
        {
            const int columns = in->read_u8();
            const int rows = in->read_u8();
            if (!skip_filter_bytes(in, 4 + 4 + columns * rows * 4LL + 4 + 1))
                return;
            break;
        }
        case 6: // colour matrix
            if (!skip_filter_bytes(in, 20 * 4))
                return;
            break;
        default:
            // Only the kind byte: the next byte is the next filter's kind.
            break;
        }
    }
}

} // namespace swf

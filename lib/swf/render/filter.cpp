/*
 * Reads filter lists out of a movie into an effect, and runs the blur and the per-kind step of a
 * filter over a pair of rasters. Parsing appends to the effect and touches no pixels; the raster
 * half works on the params handed to it. A pass reads m_source and writes m_destination, and
 * exchanging the two descriptors turns one pass's result into the next one's input. Horizontal and
 * vertical blurs are separate passes, each building its Gaussian weights anew.
 */
#include "render/filter_engine.h"

#include "display/effect.h"
#include "movie/stream.h"

#include <cmath>
#include <cstring>

namespace swf
{

namespace
{

// RGBA in the file, stored blue, green, red, alpha.
void read_filter_color(stream* in, filter* f)
{
    // Each byte has its own statement so that the stream order holds while the store order
    // differs: file bytes 10, 20, 30, 40 end up as 30, 20, 10, 40.
    const int r = in->read_u8();
    const int g = in->read_u8();
    const int b = in->read_u8();
    const int a = in->read_u8();
    f->m_color[0] = static_cast<unsigned char>(b);
    f->m_color[1] = static_cast<unsigned char>(g);
    f->m_color[2] = static_cast<unsigned char>(r);
    f->m_color[3] = static_cast<unsigned char>(a);
}

// Signed 8.8 fixed point: a stored 384 gives 1.5, a stored -128 gives -0.5.
float read_filter_fixed8(stream* in)
{
    return static_cast<float>(in->read_s16()) / 256.0f;
}

// Steps over `bytes` of a kind the player does not keep. False when the
// record (or the data) ends first: the stream is then left at that end.
bool skip_filter_bytes(stream* in, long long bytes)
{
    const long long at = in->get_position();
    // Outside any tag there is no record end to respect, so the limit is simply the end of the
    // skip.
    long long limit = in->get_tag_depth() > 0 ? in->get_tag_end_position() : at + bytes;
    if (at + bytes <= limit)
        limit = at + bytes;
    in->set_position(static_cast<int>(limit));
    // Compares the position really reached, so a skip cut short by the record's end reports false.
    return in->get_position() == at + bytes;
}

} // namespace

// Filters are added behind those the effect already holds. When a skip fails the whole list ends,
// but the filters read before it stay.
void read_filter_list(stream* in, effect* e)
{
    if (!in || !e)
        return;
    in->align();
    const int count = in->read_u8();
    for (int i = 0; i < count; ++i)
    {
        const int kind = in->read_u8();
        // Made anew for each entry, so fields its kind does not read stay zero.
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
            // Three single bits and five bits of passes make exactly one byte, which leaves the
            // stream on a byte boundary for the next kind.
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
            // The three bits left in the byte after the passes; unread, they would shift
            // everything that follows.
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
            // Five bytes for each colour, then a fixed 19: two colours make 29 bytes.
            const int colors = in->read_u8();
            if (!skip_filter_bytes(in, colors * 5LL + 16 + 2 + 1))
                return;
            break;
        }
        case 5: // convolution
        {
            const int columns = in->read_u8();
            const int rows = in->read_u8();
            // Four bytes for each matrix cell beside 13 fixed ones: a 3 by 3 matrix makes 49
            // bytes.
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

namespace swf
{

// Entry 0 is 0, so code that divides by an entry has to deal with alpha 0 first, as
// read_frame_buffer does.
const unsigned char sqrt_table[256] = {
    0, 15, 22, 27, 31, 35, 39, 42, 45, 47, 50, 52, 55, 57, 59, 61,
    63, 65, 67, 69, 71, 73, 74, 76, 78, 79, 81, 82, 84, 85, 87, 88,
    90, 91, 93, 94, 95, 97, 98, 99, 100, 102, 103, 104, 105, 107, 108, 109,
    110, 111, 112, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126,
    127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 141,
    142, 143, 144, 145, 146, 147, 148, 148, 149, 150, 151, 152, 153, 153, 154, 155,
    156, 157, 158, 158, 159, 160, 161, 162, 162, 163, 164, 165, 165, 166, 167, 168,
    168, 169, 170, 171, 171, 172, 173, 174, 174, 175, 176, 177, 177, 178, 179, 179,
    180, 181, 182, 182, 183, 184, 184, 185, 186, 186, 187, 188, 188, 189, 190, 190,
    191, 192, 192, 193, 194, 194, 195, 196, 196, 197, 198, 198, 199, 200, 200, 201,
    201, 202, 203, 203, 204, 205, 205, 206, 206, 207, 208, 208, 209, 210, 210, 211,
    211, 212, 213, 213, 214, 214, 215, 216, 216, 217, 217, 218, 218, 219, 220, 220,
    221, 221, 222, 222, 223, 224, 224, 225, 225, 226, 226, 227, 228, 228, 229, 229,
    230, 230, 231, 231, 232, 233, 233, 234, 234, 235, 235, 236, 236, 237, 237, 238,
    238, 239, 240, 240, 241, 241, 242, 242, 243, 243, 244, 244, 245, 245, 246, 246,
    247, 247, 248, 248, 249, 249, 250, 250, 251, 251, 252, 252, 253, 253, 254, 255,
};

namespace
{

// The blur amount as a radius: truncated, at most k_max_blur_radius, and 0
// (no pass) below 1.
int blur_radius(float amount)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(amount >= 1.0f))
        return 0;
    // Tested before the cast, since converting a float too large for an int is undefined.
    if (amount >= static_cast<float>(k_max_blur_radius))
        return k_max_blur_radius;
    return static_cast<int>(amount);
}

// Clamps, then truncates: 254.9 gives 254.
unsigned char to_byte(float v)
{
    if (v >= 255.0f)
        return 255;
    if (v <= 0.0f)
        return 0;
    return static_cast<unsigned char>(v);
}

unsigned char* pixel_at(const filter_engine::raster& r, int px, int py)
{
    const int bpp = r.bpp == 4 ? 4 : 1;
    return r.data + r.x + static_cast<long>(r.y + py) * r.pitch + static_cast<long>(px) * bpp;
}

// One pass along rows (step_x) or columns: out(i) = sum of w(k) src(i + k).
void blur_pass(filter_engine::params& p, int radius, bool horizontal)
{
    const filter_engine::raster& src = p.m_source;
    const filter_engine::raster& dst = p.m_destination;
    // A pass that stops here leaves the destination as it was. The destination's size is not
    // checked: it must hold the source's width and height, in memory of its own, or later taps
    // would read pixels already blurred.
    if (radius < 1 || !src.data || !dst.data || src.width <= 0 || src.height <= 0)
        return;
    float weights[2 * k_max_blur_radius + 1];
    gaussian_kernel(weights, radius);
    // Points at the middle weight, so w takes indices from -radius to radius.
    const float* w = weights + radius;
    const bool four = src.bpp == 4;
    const int bpp = four ? 4 : 1;
    // Bytes from one tap to the next: a pixel along a row, a whole pitch down a column.
    const long tap_step = horizontal ? bpp : src.pitch;
    const int length = horizontal ? src.width : src.height;
    for (int py = 0; py < src.height; ++py)
        for (int px = 0; px < src.width; ++px)
        {
            const int at = horizontal ? px : py;
            // Keeps the taps inside the row or column. With radius 3 and length 10, position 1
            // uses k from -1 to 3 and position 8 from -3 to 1. The weights cut off are not made up
            // for, so edges fade as if zeros lay outside.
            const int k0 = -radius > -at ? -radius : -at;
            const int k1 = radius < length - 1 - at ? radius : length - 1 - at;
            const unsigned char* centre = pixel_at(src, px, py);
            unsigned char* out = pixel_at(dst, px, py);
            if (!four)
            {
                float sum = 0;
                for (int k = k0; k <= k1; ++k)
                    sum += w[k] * centre[k * tap_step];
                out[0] = to_byte(sum);
                continue;
            }
            float sum[4] = {0, 0, 0, 0};
            for (int k = k0; k <= k1; ++k)
            {
                const unsigned char* tap = centre + k * tap_step;
                // Colour is weighted by the tap's alpha too, so a fully transparent tap adds no
                // colour: with w 0.5 and alpha 51, wa is 0.1 and a value of 200 adds 20.
                const float wa = w[k] * tap[3] / 255.0f;
                sum[0] += tap[0] * wa;
                sum[1] += tap[1] * wa;
                sum[2] += tap[2] * wa;
                sum[3] += w[k] * tap[3];
            }
            for (int c = 0; c < 4; ++c)
                out[c] = to_byte(sum[c]);
        }
}

// Exchanges the descriptors (pointer, size, offsets), not the pixels.
void swap_rasters(filter_engine::params& p)
{
    const filter_engine::raster t = p.m_source;
    p.m_source = p.m_destination;
    p.m_destination = t;
}

} // namespace

// The array must hold the weights of the clamped radius: even radius 0 writes three.
void gaussian_kernel(float* weights, int radius)
{
    if (radius < 1)
        radius = 1;
    if (radius > k_max_blur_radius)
        radius = k_max_blur_radius;
    // The kernel ends two sigmas out: for radius 2, sigma is 1 and the end weight is e^-2, about
    // 0.135 of the middle one.
    const float sigma = static_cast<float>(radius) * 0.5f;
    const float two_sigma_sq = sigma * 2.0f * sigma;
    const float scale = 1.0f / (sigma * 2.5066283f);
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
    {
        const float exponent = static_cast<float>(-(i * i)) / two_sigma_sq;
        const float w = static_cast<float>(scale * std::exp(static_cast<double>(exponent)));
        weights[i + radius] = w;
        sum += w;
    }
    // Makes the sum 1, so an even area keeps its brightness. Radius 2 gives about 0.054, 0.244,
    // 0.403, 0.244, 0.054.
    for (int i = 0; i < 2 * radius + 1; ++i)
        weights[i] /= sum;
}

// Does not swap: the result lies in m_destination, and the caller must swap before another pass
// can read it.
void filter_engine::apply_blur_h(params& p)
{
    if (p.m_filter)
        blur_pass(p, blur_radius(p.m_filter->m_blur_x), true);
}

void filter_engine::apply_blur_v(params& p)
{
    if (p.m_filter)
        blur_pass(p, blur_radius(p.m_filter->m_blur_y), false);
}

void filter_engine::apply(params& p)
{
    if (!p.m_filter)
        return;
    switch (p.m_filter->m_kind)
    {
    case filter::BLUR:
        // Tested here as well as in the pass, because a skipped pass writes nothing and swapping
        // after it would make stale pixels the next source.
        if (blur_radius(p.m_filter->m_blur_x) >= 1)
        {
            apply_blur_h(p);
            swap_rasters(p);
        }
        if (blur_radius(p.m_filter->m_blur_y) >= 1)
        {
            apply_blur_v(p);
            swap_rasters(p);
        }
        // Brings the result back to m_destination whatever ran. From source A and destination B,
        // two passes end in A, one pass ends in B, and no pass leaves the untouched picture in A;
        // each time this swap makes that one the destination.
        swap_rasters(p);
        break;
    case filter::GLOW:
        // Swapped before the clear, so the memory zeroed is the former source's and the former
        // destination's pixels become the source.
        swap_rasters(p);
        if (p.m_destination.data && p.m_destination.height > 0 && p.m_destination.pitch > 0)
            std::memset(p.m_destination.data, 0,
                        static_cast<size_t>(p.m_destination.height) * static_cast<size_t>(p.m_destination.pitch));
        break;
    case filter::DROP_SHADOW:
        // Only the picture is carried over; offset and colour are the work of apply_shadow.
        copy(p.m_source, p.m_destination);
        break;
    default:
        break;
    }
}

void filter_engine::copy(const raster& source, raster& destination)
{
    if (!source.data || !destination.data)
        return;
    // Row length comes from the source's pixel size, so both rasters must have the same one.
    const int bpp = source.bpp == 4 ? 4 : 1;
    const int width = source.width < destination.width ? source.width : destination.width;
    const int height = source.height < destination.height ? source.height : destination.height;
    // The width test keeps a negative width from becoming a huge size_t.
    for (int row = 0; row < height && width > 0; ++row)
        std::memcpy(pixel_at(destination, 0, row), pixel_at(source, 0, row), static_cast<size_t>(width) * bpp);
}

} // namespace swf

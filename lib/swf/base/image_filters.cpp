/*
 * Rescales images in two ways. The resample path turns a filter from the table into weighted pixel
 * lists, applies them across each row into a temporary image, then applies new lists down each
 * column into the output. The table entry is picked by the global default_type at each call, and
 * pixel reads and writes are clamped or skipped at the image edges. The zoom path uses none of
 * this: it walks the source in 16.16 fixed point and blends four neighbours for each output pixel.
 */
#include "base/image_filters.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace swf
{

static const float kFilterPi = 3.1415927f;

// Only one end of the interval is closed, so a point midway between two pixels takes one of them,
// not both: 0.5 gives 1 and -0.5 gives 0.
float box_filter(float t)
{
    return (t > -0.5f && t <= 0.5f) ? 1.0f : 0.0f;
}

// This amounts to linear interpolation: a pixel 0.25 away weighs 0.75, and its neighbour on the
// other side 0.25.
float triangle_filter(float t)
{
    const float a = std::fabs(t);
    return a < 1.0f ? 1.0f - a : 0.0f;
}

// The two pieces meet at 0.5, where both give 0.5.
float bell_filter(float t)
{
    const float a = std::fabs(t);
    if (a < 0.5f)
        return 0.75f - a * a;
    if (a < 1.5f)
    {
        const float d = a - 1.5f;
        return 0.5f * d * d;
    }
    return 0.0f;
}

// The pieces meet at 1 with 1/6. The centre weighs only 2/3, so neighbours contribute and the
// image is softened even at scale 1.
float B_spline_filter(float t)
{
    const float a = std::fabs(t);
    if (a < 1.0f)
        return 0.5f * a * a * a - a * a + 0.6666667f;
    if (a < 2.0f)
    {
        const float d = 2.0f - a;
        return d * d * d * 0.16666667f;
    }
    return 0.0f;
}

// Falls smoothly from 1 at the centre through 0.5 at distance 0.5 to 0 at distance 1.
float cubic_filter(float t)
{
    const float a = std::fabs(t);
    return a < 1.0f ? (2.0f * a - 3.0f) * a * a + 1.0f : 0.0f;
}

static float filterSinc(float x)
{
    // The limit at 0 is 1; the division below would be 0 / 0.
    if (x == 0.0f)
        return 1.0f;
    x *= kFilterPi;
    return std::sin(x) / x;
}

// The wider sinc fades the narrower one out towards distance 3. Weights between 1 and 2 are
// negative, about -0.135 at 1.5, so weighted sums can leave 0..255.
float Lanczos3_filter(float t)
{
    const float a = std::fabs(t);
    return a < 3.0f ? filterSinc(a) * filterSinc(a / 3.0f) : 0.0f;
}

// At whole distances the weights are 8/9 at 0, 1/18 at 1 and 0 at 2, which sum to 1 over both
// sides. Between 1 and 2 the curve dips below zero.
float Mitchell_filter(float t)
{
    const float a = std::fabs(t);
    const float a2 = a * a;
    if (a < 1.0f)
        return (7.0f * a * a2 - 12.0f * a2 + 16.0f / 3.0f) / 6.0f;
    if (a < 2.0f)
        return (-(7.0f / 3.0f) * a * a2 + 12.0f * a2 - 20.0f * a + 32.0f / 3.0f) / 6.0f;
    return 0.0f;
}

// The support is the distance past which the function gives 0. It bounds the pixels gathered for a
// list, so it must change together with its function.
const filter_entry filter_table[7] = {
    {box_filter, 0.5f},    {triangle_filter, 1.0f}, {bell_filter, 1.5f},     {B_spline_filter, 2.0f},
    {cubic_filter, 1.0f},  {Lanczos3_filter, 3.0f}, {Mitchell_filter, 2.0f},
};

// Used as an index into filter_table without a check, so it must stay within 0 to 6. It is shared
// by all callers of resample.
int default_type = 1;

static int filterBytesPerPixel(const image_base* image)
{
    return image->type == image_base::RGB ? 3 : (image->type == image_base::RGBA ? 4 : 1);
}

// Rounds to nearest, so 99.5 becomes 100. The negated comparison also sends NaN to 0, and both
// limits come before the cast, which is undefined for values a byte cannot hold.
static unsigned char filterChannel(float v)
{
    v += 0.5f;
    if (!(v > 0.0f))
        return 0;
    if (v > 255.0f)
        return 255;
    return static_cast<unsigned char>(v);
}

// On an RGBA image the alpha byte keeps its old value.
void put_pixel(image_base* image, int x, int y, float r, float g, float b)
{
    if (x < 0 || y < 0 || x >= image->width || y >= image->height)
        return;
    unsigned char* p = scanline(image, y) + filterBytesPerPixel(image) * x;
    p[0] = filterChannel(r);
    p[1] = filterChannel(g);
    p[2] = filterChannel(b);
}

void put_pixel(image_base* image, int x, int y, float r, float g, float b, float a)
{
    if (x < 0 || y < 0 || x >= image->width || y >= image->height)
        return;
    unsigned char* p = scanline(image, y) + filterBytesPerPixel(image) * x;
    p[0] = filterChannel(r);
    p[1] = filterChannel(g);
    p[2] = filterChannel(b);
    // RGB pixels have no fourth byte; writing one would spill into the next pixel.
    if (filterBytesPerPixel(image) == 4)
        p[3] = filterChannel(a);
}

// The buffer must hold count pixels. With width 4, x = -1 and count 6, the columns copied are 0,
// 0, 1, 2, 3, 3. An image without pixels leaves the buffer as it was.
void get_row(unsigned char* buffer, const image_base* image, int x, int count, int y)
{
    const int bpp = filterBytesPerPixel(image);
    if (image->width <= 0 || image->height <= 0)
        return;
    if (y < 0)
        y = 0;
    if (y >= image->height)
        y = image->height - 1;
    const unsigned char* row = scanline(image, y);
    for (int i = 0; i < count; ++i)
    {
        int column = x + i;
        // Both edges repeat their pixel: the window may reach past either.
        if (column < 0)
            column = 0;
        if (column >= image->width)
            column = image->width - 1;
        std::memcpy(buffer + i * bpp, row + column * bpp, static_cast<size_t>(bpp));
    }
}

// The buffer must hold one pixel for each row of the image.
void get_column(unsigned char* buffer, const image_base* image, int x)
{
    const int bpp = filterBytesPerPixel(image);
    if (image->width <= 0)
        return;
    if (x < 0)
        x = 0;
    if (x >= image->width)
        x = image->width - 1;
    for (int y = 0; y < image->height; ++y)
        std::memcpy(buffer + y * bpp, scanline(image, y) + x * bpp, static_cast<size_t>(bpp));
}

// One contribution list per destination line. Each list is divided by the
// sum of its weights, so a flat image stays flat whatever the scale (the
// raw weights of a shrink by a factor that is not whole do not sum to 1).
static void filterBuildContributions(array<array<CONTRIB>>* lists, int count, float scale, int limit,
                                     const filter_entry& filter)
{
    // Both passes of a resample use the same lists, and entries are appended below, so those of
    // the first pass must go first.
    lists->clear();
    lists->resize(count);
    for (int i = 0; i < count; ++i)
    {
        array<CONTRIB>& list = (*lists)[i];
        // The position of destination line i, counted in source pixels from the start of the
        // window.
        const float center = i / scale;
        float sum = 0;
        if (scale < 1.0f)
        {
            const float width = filter.support / scale;
            const int lo = static_cast<int>(std::ceil(center - width));
            const int hi = static_cast<int>(std::floor(center + width));
            for (int j = lo; j <= hi; ++j)
            {
                CONTRIB c;
                c.weight = filter.function((center - j) * scale) * scale;
                // Positions outside the window go to its end pixel, which may therefore appear
                // several times in a list. The caller ensures that limit is at least 1.
                c.pixel = j < 0 ? 0 : (j >= limit ? limit - 1 : j);
                list.push_back(c);
                sum += c.weight;
            }
        }
        else
        {
            const int lo = static_cast<int>(std::ceil(center - filter.support));
            const int hi = static_cast<int>(std::floor(center + filter.support));
            for (int j = lo; j <= hi; ++j)
            {
                CONTRIB c;
                c.weight = filter.function(center - j);
                c.pixel = j < 0 ? 0 : (j >= limit ? limit - 1 : j);
                list.push_back(c);
                sum += c.weight;
            }
        }
        if (sum != 0.0f && sum != 1.0f)
            for (int k = 0; k < list.size(); ++k)
                list[k].weight /= sum;
    }
}

// An output one pixel wide has span 0, and an empty input span gives infinity or NaN. Both fall
// back to 1 because the scale is later a divisor.
static float filterScale(float out_span, float in_span)
{
    const float scale = out_span / in_span;
    return (scale == 0.0f || !std::isfinite(scale)) ? 1.0f : scale;
}

// The type parameter lets the temporary image come from the create function for the same pixel
// format as the input and output.
template <class image_t>
static void filterResample(image_t* out, int out_x0, int out_y0, int out_x1, int out_y1, image_t* in, float in_x0,
                           float in_y0, float in_x1, float in_y1, image_t* (*create)(int, int))
{
    const filter_entry& filter = filter_table[default_type];
    const int bpp = filterBytesPerPixel(in);
    // The window covers whole pixels around the input range: 1.5 to 4.2 becomes columns 1 to 5, so
    // window_w is 5.
    const int fx = static_cast<int>(std::floor(in_x0));
    const int fy = static_cast<int>(std::floor(in_y0));
    const int window_w = static_cast<int>(std::ceil(in_x1)) - fx + 1;
    const int window_h = static_cast<int>(std::ceil(in_y1)) - fy + 1;
    const int tmp_w = out_x1 - out_x0 + 1;
    const int out_h = out_y1 - out_y0 + 1;
    if (window_w <= 0 || window_h <= 0 || tmp_w <= 0 || out_h <= 0 || in->width <= 0 || in->height <= 0)
        return;
    // Already as wide as the output but still as high as the input window. If it cannot be made,
    // the output stays untouched.
    std::unique_ptr<image_t> tmp(create(tmp_w, window_h));
    if (!tmp || !tmp->data)
        return;

    const float xscale = filterScale(static_cast<float>(out_x1 - out_x0), in_x1 - in_x0);
    const float yscale = filterScale(static_cast<float>(out_y1 - out_y0), in_y1 - in_y0);

    array<array<CONTRIB>> contrib;
    filterBuildContributions(&contrib, tmp_w, xscale, window_w, filter);
    array<unsigned char> line;
    line.resize(window_w * bpp);
    for (int k = 0; k < window_h; ++k)
    {
        // The row may lie outside the image; get_row clamps it, so list indices from 0 to window_w
        // - 1 find filled bytes.
        get_row(line.data(), in, fx, window_w, fy + k);
        for (int i = 0; i < tmp_w; ++i)
        {
            float sum[4] = {0, 0, 0, 0};
            const array<CONTRIB>& list = contrib[i];
            for (int c = 0; c < list.size(); ++c)
                for (int ch = 0; ch < bpp; ++ch)
                    sum[ch] += list[c].weight * line[list[c].pixel * bpp + ch];
            // Sums are rounded and limited to bytes here, between the passes. For RGB, sum[3]
            // stays 0 and is ignored.
            put_pixel(tmp.get(), i, k, sum[0], sum[1], sum[2], sum[3]);
        }
    }

    filterBuildContributions(&contrib, out_h, yscale, window_h, filter);
    // The line now holds a column of the temporary image, which is window_h pixels high.
    line.resize(window_h * bpp);
    for (int i = 0; i < tmp_w; ++i)
    {
        get_column(line.data(), tmp.get(), i);
        for (int m = 0; m < out_h; ++m)
        {
            float sum[4] = {0, 0, 0, 0};
            const array<CONTRIB>& list = contrib[m];
            for (int c = 0; c < list.size(); ++c)
                for (int ch = 0; ch < bpp; ++ch)
                    sum[ch] += list[c].weight * line[list[c].pixel * bpp + ch];
            put_pixel(out, out_x0 + i, out_y0 + m, sum[0], sum[1], sum[2], sum[3]);
        }
    }
}

void resample(image_rgb* out, int out_x0, int out_y0, int out_x1, int out_y1, image_rgb* in, float in_x0,
              float in_y0, float in_x1, float in_y1)
{
    filterResample(out, out_x0, out_y0, out_x1, out_y1, in, in_x0, in_y0, in_x1, in_y1, create_rgb);
}

void resample(image_rgba* out, int out_x0, int out_y0, int out_x1, int out_y1, image_rgba* in, float in_x0,
              float in_y0, float in_x1, float in_y1)
{
    filterResample(out, out_x0, out_y0, out_x1, out_y1, in, in_x0, in_y0, in_x1, in_y1, create_rgba);
}

void zoom(image_base* src, image_base* dst)
{
    const int dw = dst->width;
    const int dh = dst->height;
    const int sw = src->width;
    const int sh = src->height;
    // A destination without pixels has nothing to fill (its step would
    // divide by zero).
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !src->data || !dst->data)
        return;
    // The step in 1/65536 pixel: from 4 pixels to 8 it is 3 × 65536 / 8 = 24576, or 0.375 pixel.
    // Taking sw - 1 keeps the last position, 2.625 here, short of the last column. The double
    // avoids overflowing int for wide sources.
    const int sx = static_cast<int>((static_cast<double>(sw) - 1) * 65536.0 / dw);
    const int sy = static_cast<int>((static_cast<double>(sh) - 1) * 65536.0 / dh);
    int* xtab = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(dw + 1)));
    int* ytab = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(dh + 1)));
    if (!xtab || !ytab)
    {
        std::free(xtab);
        std::free(ytab);
        return;
    }
    xtab[0] = 0;
    // Each entry is the step plus the fraction left by the one before: the high bits say how many
    // pixels to advance, the low 16 bits how far into the pixel. A step of 24576 gives 0, 24576,
    // 49152, 73728; the last advances by 1 and leaves 8192.
    for (int i = 0; i < dw; ++i)
        xtab[i + 1] = sx + (xtab[i] & 0xFFFF);
    ytab[0] = 0;
    for (int i = 0; i < dh; ++i)
        ytab[i + 1] = sy + (ytab[i] & 0xFFFF);

    int source_row = 0;
    for (int y = 0; y < dh; ++y)
    {
        const int ey = ytab[y] & 0xFFFF;
        // A source one pixel high or wide has no lower or right neighbour:
        // the last row and column stand in.
        const int row0 = source_row < sh ? source_row : sh - 1;
        const int row1 = row0 + 1 < sh ? row0 + 1 : sh - 1;
        const unsigned char* r0 = scanline(src, row0);
        const unsigned char* r1 = scanline(src, row1);
        unsigned char* out = scanline(dst, y);
        int column = 0;
        int ex = 0;
        for (int x = 0; x < dw; ++x)
        {
            const int c0 = column < sw ? column : sw - 1;
            const int c1 = c0 + 1 < sw ? c0 + 1 : sw - 1;
            for (int ch = 0; ch < 4; ++ch)
            {
                const int c00 = r0[c0 * 4 + ch];
                const int c01 = r0[c1 * 4 + ch];
                const int c10 = r1[c0 * 4 + ch];
                const int c11 = r1[c1 * 4 + ch];
                // Blends along the upper row, then the lower, then between them by ey. From 100 to
                // 200 with ex 32768 gives 150. The products stay below 255 × 65536 and fit an int.
                const int t1 = (c00 + (((c01 - c00) * ex) >> 16)) & 0xFF;
                const int t2 = (c10 + (((c11 - c10) * ex) >> 16)) & 0xFF;
                out[x * 4 + ch] = static_cast<unsigned char>(t1 + (((t2 - t1) * ey) >> 16));
            }
            column += xtab[x + 1] >> 16;
            ex = xtab[x + 1] & 0xFFFF;
        }
        source_row += ytab[y + 1] >> 16;
    }
    std::free(xtab);
    std::free(ytab);
}

} // namespace swf

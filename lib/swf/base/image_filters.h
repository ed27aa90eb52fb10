// Rescaling a rectangle of an image onto a rectangle of another with a
// reconstruction filter (two separable passes over precomputed contribution
// lists), and bilinear zooming of whole 32-bit images in fixed point.
#pragma once

#include "base/container.h"
#include "base/image.h"

namespace swf
{

typedef float (*filter_function)(float t);

struct filter_entry
{
    filter_function function;
    float support;
};

float box_filter(float t);
float triangle_filter(float t);
float bell_filter(float t);
float B_spline_filter(float t);
float cubic_filter(float t);
float Lanczos3_filter(float t);
float Mitchell_filter(float t);

// Indexed by filter type 0 to 6, in the order above.
extern const filter_entry filter_table[7];
// The filter resample uses: 1, the triangle filter.
extern int default_type;

struct CONTRIB
{
    int pixel;
    float weight;
};

// Rescales [in_x0, in_x1] × [in_y0, in_y1] of in onto the inclusive output
// rectangle [out_x0, out_x1] × [out_y0, out_y1] of out. Pixels outside out
// are skipped; the input window repeats the image's edge pixels where it
// reaches past them.
void resample(image_rgb* out, int out_x0, int out_y0, int out_x1, int out_y1, image_rgb* in, float in_x0,
              float in_y0, float in_x1, float in_y1);
void resample(image_rgba* out, int out_x0, int out_y0, int out_x1, int out_y1, image_rgba* in, float in_x0,
              float in_y0, float in_x1, float in_y1);

// Fills all of dst (four bytes a pixel) from all of src by bilinear
// interpolation with 16 fraction bits.
void zoom(image_base* src, image_base* dst);

// Channels rounded and limited to 0..255; nothing outside the image.
void put_pixel(image_base* image, int x, int y, float r, float g, float b);
void put_pixel(image_base* image, int x, int y, float r, float g, float b, float a);
// count pixels of row y (limited to the image) from column x; columns past
// either edge repeat the edge pixel.
void get_row(unsigned char* buffer, const image_base* image, int x, int count, int y);
// Column x (limited to the image), top to bottom.
void get_column(unsigned char* buffer, const image_base* image, int x);

} // namespace swf

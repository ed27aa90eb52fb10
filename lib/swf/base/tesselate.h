// The trapezoid tesselator: turns the outline of a filled shape (paths of
// straight and quadratic edges with a fill style on either side) into
// horizontal trapezoids of one style each, and every stroked path into a
// line strip. Module state: one shape at a time, player thread only.
#pragma once

#include "base/geometry.h"

namespace swf
{

namespace tesselate_new
{
struct mesh_accepter;
}

namespace tesselate
{

struct trapezoid
{
    float y0, y1; // top and bottom of the band, y0 < y1
    float lx0, lx1; // left edge at y0 and at y1
    float rx0, rx1; // right edge at y0 and at y1
};

struct trapezoid_accepter
{
    virtual ~trapezoid_accepter() {}
    virtual void accept_trapezoid(int style, const trapezoid& t) = 0;
    virtual void accept_line_strip(int style, const point coords[], int coord_count) = 0;
};

struct tesselating_shape
{
    virtual ~tesselating_shape() {}
    virtual void tesselate(float error_tolerance, trapezoid_accepter* accepter) const = 0;
    virtual void tesselate_new(float error_tolerance, tesselate_new::mesh_accepter* accepter) const = 0;
};

// A straight edge stored top to bottom; -1 is no style.
struct fill_segment
{
    point begin;
    point end;
    int left_style;
    int right_style;
    int line_style;
};

// Curves are halved at most this often, so a tiny tolerance cannot ask for
// an unbounded number of segments (2^16 per curve at most).
const int MAX_CURVE_SUBDIVISION_DEPTH = 16;

// What is drawn holds signed 16-bit coordinates (twips), saturated:
// -KEPT_COORDINATE_LIMIT .. KEPT_COORDINATE_LIMIT - 1. A piece of curve
// lying wholly beyond one of those edges collapses onto it, so it is
// flattened to its chord instead of to the tolerance.
const float KEPT_COORDINATE_LIMIT = 32768.0f;

void begin_shape(trapezoid_accepter* accepter, float curve_error_tolerance);
void begin_path(int style_left, int style_right, int line_style, float ax, float ay);
void add_line_segment(float ax, float ay);
void add_curve_segment(float cx, float cy, float ax, float ay);
void end_path();
void end_shape();

} // namespace tesselate
} // namespace swf

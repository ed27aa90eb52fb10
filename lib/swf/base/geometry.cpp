/*
 * Applies 2x3 affine matrices to points and rectangles, and multiplier-and-offset transforms to
 * colours. Both kinds of concatenate put the argument first: the result applies the argument, then
 * what the object held before. Computed values stored in a matrix or cxform pass through
 * geometryFiniteOrZero, while points and rects keep whatever the arithmetic gives. Inverse
 * transforms build a fresh inverse on each call, and rectangles are transformed by boxing their
 * four moved corners.
 */
#include "base/geometry.h"

#include <cmath>
#include <cstring>

namespace swf
{

// The rule for every value stored into a matrix or a colour transform.
static inline float geometryFiniteOrZero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

static inline float geometryFiniteOrZero(double v)
{
    return geometryFiniteOrZero(static_cast<float>(v));
}

// ---- point ----

bool point::bitwise_equal(const point& o) const
{
    // Compares bytes, so 0.0 and -0.0 differ here although operator== calls them equal, and a NaN
    // matches a NaN of the same bits.
    return std::memcmp(this, &o, sizeof(point)) == 0;
}

float point::get_length() const
{
    return std::sqrt(x * x + y * y);
}

void point::twips_to_pixels()
{
    x /= 20.0f;
    y /= 20.0f;
}

void point::pixels_to_twips()
{
    x *= 20.0f;
    y *= 20.0f;
}

// ---- matrix ----

const matrix matrix::identity;

void matrix::set_identity()
{
    m_[0][0] = 1;
    m_[0][1] = 0;
    m_[0][2] = 0;
    m_[1][0] = 0;
    m_[1][1] = 1;
    m_[1][2] = 0;
}

// The product is this × o, so o acts on a point first. With a scale of 2 here and a translation of
// 10 in o, the new x translation is 2 * 10 + 0 = 20.
void matrix::concatenate(const matrix& o)
{
    // Built aside because later products still read the old elements; it also lets o be this same
    // matrix.
    matrix t;
    t.m_[0][0] = geometryFiniteOrZero(m_[0][0] * o.m_[0][0] + m_[0][1] * o.m_[1][0]);
    t.m_[1][0] = geometryFiniteOrZero(m_[1][0] * o.m_[0][0] + m_[1][1] * o.m_[1][0]);
    t.m_[0][1] = geometryFiniteOrZero(m_[0][0] * o.m_[0][1] + m_[0][1] * o.m_[1][1]);
    t.m_[1][1] = geometryFiniteOrZero(m_[1][0] * o.m_[0][1] + m_[1][1] * o.m_[1][1]);
    t.m_[0][2] = geometryFiniteOrZero(m_[0][0] * o.m_[0][2] + m_[0][1] * o.m_[1][2] + m_[0][2]);
    t.m_[1][2] = geometryFiniteOrZero(m_[1][0] * o.m_[0][2] + m_[1][1] * o.m_[1][2] + m_[1][2]);
    *this = t;
}

// The offset goes through the linear part before it is added: with x scale 2 and x translation 5,
// a tx of 10 gives 5 + 2 * 10 = 25.
void matrix::concatenate_translation(float tx, float ty)
{
    m_[0][2] = geometryFiniteOrZero(m_[0][2] + m_[0][0] * tx + m_[0][1] * ty);
    m_[1][2] = geometryFiniteOrZero(m_[1][2] + m_[1][0] * tx + m_[1][1] * ty);
}

// The scale acts before the matrix, and scaling leaves the origin in place, so the translation
// column is untouched.
void matrix::concatenate_scale(float s)
{
    m_[0][0] = geometryFiniteOrZero(m_[0][0] * s);
    m_[0][1] = geometryFiniteOrZero(m_[0][1] * s);
    m_[1][0] = geometryFiniteOrZero(m_[1][0] * s);
    m_[1][1] = geometryFiniteOrZero(m_[1][1] * s);
}

// Each element is blended on its own and reads only its own counterparts, so a or b may be this
// matrix. A t outside 0 to 1 extrapolates.
void matrix::set_lerp(const matrix& a, const matrix& b, float t)
{
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            m_[r][c] = geometryFiniteOrZero(a.m_[r][c] + (b.m_[r][c] - a.m_[r][c]) * t);
}

// o must be another object, because elements here are overwritten while those of o are still being
// read.
void matrix::set_inverse(const matrix& o)
{
    const float d = o.m_[0][0] * o.m_[1][1] - o.m_[0][1] * o.m_[1][0];
    // A zero determinant means the linear part flattens the plane and has no inverse. Only the
    // translation is undone then, which also avoids the division by zero.
    if (d == 0)
    {
        m_[0][0] = 1;
        m_[0][1] = 0;
        m_[1][0] = 0;
        m_[1][1] = 1;
        m_[0][2] = geometryFiniteOrZero(-o.m_[0][2]);
        m_[1][2] = geometryFiniteOrZero(-o.m_[1][2]);
        return;
    }
    const float k = 1.0f / d;
    m_[0][0] = geometryFiniteOrZero(o.m_[1][1] * k);
    m_[1][1] = geometryFiniteOrZero(o.m_[0][0] * k);
    m_[0][1] = geometryFiniteOrZero(-o.m_[0][1] * k);
    m_[1][0] = geometryFiniteOrZero(-o.m_[1][0] * k);
    // Uses the inverse linear part just stored, so it must follow those four assignments. For
    // scale 2 and x translation 10, d is 4, m_[0][0] becomes 2 * 0.25 = 0.5 and the translation
    // -(0.5 * 10) = -5.
    m_[0][2] = geometryFiniteOrZero(-(m_[0][0] * o.m_[0][2] + m_[0][1] * o.m_[1][2]));
    m_[1][2] = geometryFiniteOrZero(-(m_[1][0] * o.m_[0][2] + m_[1][1] * o.m_[1][2]));
}

// Scales first, then rotates by angle in radians. The translation column keeps its old values.
void matrix::set_scale_rotation(float x_scale, float y_scale, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m_[0][0] = geometryFiniteOrZero(x_scale * c);
    m_[0][1] = geometryFiniteOrZero(-y_scale * s);
    m_[1][0] = geometryFiniteOrZero(x_scale * s);
    m_[1][1] = geometryFiniteOrZero(y_scale * c);
}

// out and in must be different points, since out->x is written before in.x is read for y.
void matrix::transform(point* out, const point& in) const
{
    out->x = m_[0][0] * in.x + m_[0][1] * in.y + m_[0][2];
    out->y = m_[1][0] * in.x + m_[1][1] * in.y + m_[1][2];
}

// Leaves the translation out, for offsets and directions rather than positions.
void matrix::transform_vector(point* out, const point& in) const
{
    out->x = m_[0][0] * in.x + m_[0][1] * in.y;
    out->y = m_[1][0] * in.x + m_[1][1] * in.y;
}

void matrix::transform_by_inverse(point* out, const point& in) const
{
    matrix inverse;
    inverse.set_inverse(*this);
    inverse.transform(out, in);
}

void matrix::transform(rect* r) const
{
    // The copy is needed because r is rewritten while the corners are still being read.
    const rect source = *r;
    r->enclose_transformed_rect(*this, source);
}

void matrix::transform_by_inverse(rect* r) const
{
    matrix inverse;
    inverse.set_inverse(*this);
    inverse.transform(r);
}

float matrix::get_determinant() const
{
    return m_[0][0] * m_[1][1] - m_[1][0] * m_[0][1];
}

// The length of row 0, with a mirror always charged to x: scales 2 and -3 give a determinant of -6
// and read back as -2 and 3.
float matrix::get_x_scale() const
{
    const float s = std::sqrt(m_[0][0] * m_[0][0] + m_[0][1] * m_[0][1]);
    return does_flip() ? -s : s;
}

float matrix::get_y_scale() const
{
    return std::sqrt(m_[1][0] * m_[1][0] + m_[1][1] * m_[1][1]);
}

// Compares the squared row lengths so that one square root is enough.
float matrix::get_max_scale() const
{
    const float a = m_[0][0] * m_[0][0] + m_[0][1] * m_[0][1];
    const float b = m_[1][0] * m_[1][0] + m_[1][1] * m_[1][1];
    return std::sqrt(a > b ? a : b);
}

float matrix::get_rotation() const
{
    // Negating the x element makes a plain horizontal mirror read as rotation 0 rather than pi.
    if (does_flip())
        return std::atan2(m_[1][0], -m_[0][0]);
    return std::atan2(m_[1][0], m_[0][0]);
}

bool matrix::operator==(const matrix& o) const
{
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            if (m_[r][c] != o.m_[r][c])
                return false;
    return true;
}

// ---- rgba ----

static unsigned char rgbaLerpChannel(unsigned char a, unsigned char b, float t)
{
    // Adding 0.5 before the cut to int rounds to nearest: 10 to 20 at t 0.25 gives 12.5 + 0.5 =
    // 13. t must stay in 0 to 1, or the result can wrap modulo 256.
    return static_cast<unsigned char>(static_cast<int>(a + (b - a) * t + 0.5f));
}

void rgba::set_lerp(const rgba& from, const rgba& to, float t)
{
    r = rgbaLerpChannel(from.r, to.r, t);
    g = rgbaLerpChannel(from.g, to.g, t);
    b = rgbaLerpChannel(from.b, to.b, t);
    a = rgbaLerpChannel(from.a, to.a, t);
}

// ---- cxform ----

const cxform cxform::identity;

cxform::cxform()
{
    for (int i = 0; i < 4; ++i)
    {
        m_[i][0] = 1;
        m_[i][1] = 0;
    }
}

void cxform::concatenate(const cxform& c)
{
    for (int i = 0; i < 4; ++i)
    {
        // The offset comes first because it needs the old multiplier. With multiplier 0.5 and
        // offset 10 here, an offset of 20 in c gives 10 + 0.5 * 20 = 20.
        m_[i][1] = geometryFiniteOrZero(m_[i][1] + m_[i][0] * c.m_[i][1]);
        m_[i][0] = geometryFiniteOrZero(m_[i][0] * c.m_[i][0]);
    }
}

static unsigned char cxformChannel(unsigned char value, const float* term)
{
    float v = value * term[0] + term[1];
    // Written as a negated test so that a NaN also becomes 0 before the cast.
    if (!(v >= 0))
        v = 0;
    if (v > 255)
        v = 255;
    // Drops the fraction: 255 at multiplier 0.5 is 127.5 and gives 127.
    return static_cast<unsigned char>(v);
}

rgba cxform::transform(const rgba& in) const
{
    return rgba(cxformChannel(in.r, m_[0]), cxformChannel(in.g, m_[1]), cxformChannel(in.b, m_[2]),
                cxformChannel(in.a, m_[3]));
}

void cxform::clamp()
{
    for (int i = 0; i < 4; ++i)
    {
        m_[i][0] = geometryFiniteOrZero(std::fmax(0.0f, std::fmin(1.0f, m_[i][0])));
        m_[i][1] = geometryFiniteOrZero(std::fmax(-255.0f, std::fmin(255.0f, m_[i][1])));
    }
}

bool cxform::operator==(const cxform& o) const
{
    for (int i = 0; i < 4; ++i)
        if (m_[i][0] != o.m_[i][0] || m_[i][1] != o.m_[i][1])
            return false;
    return true;
}

// ---- rect ----

bool rect::point_test(float x, float y) const
{
    // All four edges count as inside.
    return x >= x_min && x <= x_max && y >= y_min && y <= y_max;
}

bool rect::bound_test(const rect& o) const
{
    // Two boxes miss only if one lies wholly past the other on some axis, so boxes that merely
    // share an edge still overlap.
    return !(x_max < o.x_min || x_min > o.x_max || y_min > o.y_max || y_max < o.y_min);
}

void rect::set_to_point(float x, float y)
{
    x_min = x_max = x;
    y_min = y_max = y;
}

// Only ever grows the rectangle, so begin with set_to_point; a default rect already holds the
// origin and would keep it. fmin and fmax pass over a NaN coordinate.
void rect::expand_to_point(float x, float y)
{
    x_min = std::fmin(x_min, x);
    y_min = std::fmin(y_min, y);
    x_max = std::fmax(x_max, x);
    y_max = std::fmax(y_max, y);
}

void rect::expand_to_rect(const rect& o)
{
    expand_to_point(o.x_min, o.y_min);
    expand_to_point(o.x_max, o.y_max);
}

// All four corners are needed, as a rotation can make any of them extreme: a quarter turn takes x
// 0..10, y 0..4 to x -4..0, y 0..10. The first corner discards the old extent.
void rect::enclose_transformed_rect(const matrix& m, const rect& o)
{
    point p;
    m.transform(&p, o.get_corner(0));
    set_to_point(p);
    for (int i = 1; i < 4; ++i)
    {
        m.transform(&p, o.get_corner(i));
        expand_to_point(p);
    }
}

// Corners run around the outline, and the mask wraps the index, so 4 is corner 0 and -1 is corner
// 3.
point rect::get_corner(int i) const
{
    switch (i & 3)
    {
    case 0:
        return point(x_min, y_min);
    case 1:
        return point(x_max, y_min);
    case 2:
        return point(x_max, y_max);
    default:
        return point(x_min, y_max);
    }
}

void rect::set_lerp(const rect& a, const rect& b, float t)
{
    x_min = a.x_min + (b.x_min - a.x_min) * t;
    x_max = a.x_max + (b.x_max - a.x_max) * t;
    y_min = a.y_min + (b.y_min - a.y_min) * t;
    y_max = a.y_max + (b.y_max - a.y_max) * t;
}

void rect::twips_to_pixels()
{
    x_min /= 20.0f;
    x_max /= 20.0f;
    y_min /= 20.0f;
    y_max /= 20.0f;
}

void rect::pixels_to_twips()
{
    x_min *= 20.0f;
    x_max *= 20.0f;
    y_min *= 20.0f;
    y_max *= 20.0f;
}

} // namespace swf

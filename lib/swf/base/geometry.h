// Geometry and colour values of the player, in twips (20 to a pixel), with
// the readers of the SWF MATRIX, CXFORM, CXFORMWITHALPHA, RGB, RGBA and RECT
// records (defined beside the stream they read, in movie/geometry_records.cpp).
// Every computed value stored into a matrix or a colour transform that is not
// a finite float becomes 0.
#pragma once

namespace swf
{

class stream;

struct point
{
    point() : x(0), y(0) {}
    point(float px, float py) : x(px), y(py) {}

    bool operator==(const point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const point& o) const { return !(*this == o); }
    bool bitwise_equal(const point& o) const;
    float get_length() const;
    void twips_to_pixels();
    void pixels_to_twips();

    float x;
    float y;
};

struct rect;

struct matrix
{
    matrix() { set_identity(); }

    static const matrix identity;

    void set_identity();
    void read(stream* in);
    void concatenate(const matrix& m);
    void concatenate_translation(float tx, float ty);
    void concatenate_scale(float s);
    void set_lerp(const matrix& a, const matrix& b, float t);
    void set_inverse(const matrix& m);
    void set_scale_rotation(float x_scale, float y_scale, float angle);

    void transform(point* out, const point& in) const;
    void transform_vector(point* out, const point& in) const;
    void transform_by_inverse(point* out, const point& in) const;
    void transform(rect* r) const;
    void transform_by_inverse(rect* r) const;

    float get_determinant() const;
    bool does_flip() const { return get_determinant() < 0; }
    float get_x_scale() const;
    float get_y_scale() const;
    float get_max_scale() const;
    float get_rotation() const;
    void print() const;

    bool operator==(const matrix& o) const;
    bool operator!=(const matrix& o) const { return !(*this == o); }

    // Row 0: x scale, rotate/skew 1, x translation; row 1: rotate/skew 0,
    // y scale, y translation.
    float m_[2][3];
};

struct rgba
{
    rgba() : r(255), g(255), b(255), a(255) {}
    rgba(unsigned char pr, unsigned char pg, unsigned char pb, unsigned char pa) : r(pr), g(pg), b(pb), a(pa) {}

    // RGB for the tag types below 23 (the first two shape records), else RGBA.
    void read(stream* in, int tag_type);
    void read_rgb(stream* in);
    void read_rgba(stream* in);
    void set(unsigned char pr, unsigned char pg, unsigned char pb, unsigned char pa)
    {
        r = pr;
        g = pg;
        b = pb;
        a = pa;
    }
    void set_lerp(const rgba& a, const rgba& b, float t);
    void print() const;

    bool operator==(const rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const rgba& o) const { return !(*this == o); }

    unsigned char r, g, b, a;
};

struct cxform
{
    cxform();

    static const cxform identity;

    void read_rgb(stream* in);
    void read_rgba(stream* in);
    void concatenate(const cxform& c);
    rgba transform(const rgba& in) const;
    void clamp();
    void print() const;

    bool operator==(const cxform& o) const;
    bool operator!=(const cxform& o) const { return !(*this == o); }

    // [channel r, g, b, a][0 multiplier, 1 offset]
    float m_[4][2];
};

struct rect
{
    rect() : x_min(0), x_max(0), y_min(0), y_max(0) {}
    rect(float x0, float x1, float y0, float y1) : x_min(x0), x_max(x1), y_min(y0), y_max(y1) {}

    void read(stream* in);
    bool point_test(float x, float y) const;
    bool bound_test(const rect& other) const;
    void set_to_point(float x, float y);
    void set_to_point(const point& p) { set_to_point(p.x, p.y); }
    void expand_to_point(float x, float y);
    void expand_to_point(const point& p) { expand_to_point(p.x, p.y); }
    void expand_to_rect(const rect& other);
    void enclose_transformed_rect(const matrix& m, const rect& other);
    point get_corner(int i) const;
    void set_lerp(const rect& a, const rect& b, float t);
    void twips_to_pixels();
    void pixels_to_twips();
    float width() const { return x_max - x_min; }
    float height() const { return y_max - y_min; }
    void print() const;

    float x_min, x_max, y_min, y_max;
};

} // namespace swf

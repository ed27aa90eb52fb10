// Fill and line styles of shapes: how a region is painted (a colour, a
// linear or radial gradient, a bitmap) and how an outline is stroked. They
// are read from the shape records, handed to the renderer just before a
// mesh or line strip is drawn, and blended for morph shapes.
#pragma once

#include "base/container.h"
#include "base/geometry.h"
#include "base/smart_ptr.h"
#include "render/bitmap_info.h"

#include <cstdint>

namespace swf
{

class bitmap_character_def;
class movie_definition_sub;
class stream;

class base_fill_style
{
public:
    virtual ~base_fill_style() {}
    virtual void apply(int fill_side, float ratio) const = 0;
};

struct gradient_record
{
    gradient_record() : m_ratio(0), m_color(255, 255, 255, 255) {}

    // The ratio byte, then the colour (three bytes up to DefineShape2).
    void read(stream* in, int tag_type);

    std::uint8_t m_ratio;
    rgba m_color;
};

class fill_style : public base_fill_style
{
public:
    enum fill_type
    {
        SOLID = 0x00,
        LINEAR_GRADIENT = 0x10,
        RADIAL_GRADIENT = 0x12,
        FOCAL_GRADIENT = 0x13,
        BITMAP_REPEAT = 0x40,
        BITMAP_CLIP = 0x41,
        BITMAP_REPEAT_HARD = 0x42,
        BITMAP_CLIP_HARD = 0x43
    };

    fill_style();
    fill_style(const fill_style& other);
    fill_style& operator=(const fill_style& other);
    ~fill_style() override;

    // One FILLSTYLE record of a shape of `tag_type`; the movie gives
    // bitmaps and keeps the gradient bitmap.
    void read(stream* in, int tag_type, movie_definition_sub* m);
    // Sets the renderer's fill for the next mesh; the ratio plays no part.
    void apply(int fill_side, float ratio) const override;
    // The gradient's colour at 0 .. 255; the style's colour without stops.
    rgba sample_gradient(int ratio) const;
    // 256 x 1 for a linear gradient, 64 x 64 for a radial one; the caller
    // takes the reference. Null for other types or without a renderer.
    bitmap_info* create_gradient_bitmap() const;
    // The gradient matrix of a gradient square placed by `input` (its type
    // already set): shape coordinates to gradient bitmap pixels.
    void set_gradient_placement(const matrix& input);
    // The blend of two styles of one type at t; the gradient bitmap is made
    // again on the next apply.
    void set_lerp(const fill_style& a, const fill_style& b, float t);

    int get_type() const { return m_type; }
    const rgba& get_color() const { return m_color; }
    void set_color(const rgba& color) { m_color = color; }

    int m_type;
    rgba m_color;
    matrix m_gradient_matrix;
    array<gradient_record> m_gradients;
    // Built when first needed; apply() may build it, so it is mutable.
    mutable smart_ptr<bitmap_info> m_gradient_bitmap_info;
    smart_ptr<bitmap_character_def> m_bitmap_character;
    matrix m_bitmap_matrix;
};

class base_line_style
{
public:
    virtual ~base_line_style() {}
    virtual void apply(float ratio) const = 0;
};

class line_style : public base_line_style
{
public:
    line_style();

    // LINESTYLE, or LINESTYLE2 in a DefineShape4 (tag type 83).
    void read(stream* in, int tag_type, movie_definition_sub* m);
    // Colour and width only; the ratio plays no part.
    void apply(float ratio) const override;

    std::uint16_t get_width() const { return m_width; }
    const rgba& get_color() const { return m_color; }

    std::uint16_t m_width;
    rgba m_color;
    // A DefineShape4 stroke described by a fill; stored, never drawn.
    fill_style m_fill_style;
    std::uint8_t m_start_cap;
    std::uint8_t m_join;
    bool m_has_fill;
    bool m_no_hscale;
    bool m_no_vscale;
    bool m_pixel_hinting;
    bool m_no_close;
    std::uint8_t m_end_cap;
    // 8.8 fixed point as stored; 0 unless the join is a miter (2).
    std::uint16_t m_miter_limit;
};

} // namespace swf

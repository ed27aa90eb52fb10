// One glyph of laid-out or static text: an outline from the font's table, or
// an image from a glyph atlas (or a whole bitmap), with its pen advance.
// Glyphs are values inside their records: a copy shares shape and image.
#pragma once

#include "base/geometry.h"
#include "base/ref_counted.h"
#include "base/smart_ptr.h"
#include "movie/shape.h"
#include "render/bitmap_info.h"

#include <cstdint>

namespace swf
{

struct glyph : public ref_counted
{
    enum kind_type
    {
        // An atlas glyph or an outline.
        KIND_GLYPH = 0,
        // The image is a whole bitmap (an inline image).
        KIND_IMAGE = 2
    };

    glyph()
        : m_glyph_index(-1), m_glyph_advance(512.0f), m_pixel_size(0), m_face_entity(nullptr), m_code(0),
          m_kind(KIND_GLYPH)
    {
    }
    glyph(const glyph& other) : ref_counted() { copy_fields(other); }
    glyph& operator=(const glyph& other)
    {
        if (this != &other)
            copy_fields(other);
        return *this;
    }
    ~glyph() override
    {
        m_image = nullptr;
        m_shape_glyph = nullptr;
    }

    // In the font's outline table; -1: no outline glyph.
    int m_glyph_index;
    // The pen advance; in twips once laid out or read.
    float m_glyph_advance;
    smart_ptr<shape_character_def> m_shape_glyph;
    // The atlas texture, or the glyph's own bitmap.
    smart_ptr<bitmap_info> m_image;
    // Atlas glyphs: fractions of the atlas region (x_max, y_max: the share
    // the image covers; x_min, y_min: the glyph origin). Whole bitmaps: the
    // size in twips.
    rect m_bounds;
    // The size the image was made at.
    int m_pixel_size;
    // The provider's font entity the image came from (not owned).
    void* m_face_entity;
    std::uint16_t m_code;
    int m_kind;

private:
    void copy_fields(const glyph& other)
    {
        m_glyph_index = other.m_glyph_index;
        m_glyph_advance = other.m_glyph_advance;
        m_shape_glyph = other.m_shape_glyph;
        m_image = other.m_image;
        m_bounds = other.m_bounds;
        m_pixel_size = other.m_pixel_size;
        m_face_entity = other.m_face_entity;
        m_code = other.m_code;
        m_kind = other.m_kind;
    }
};

} // namespace swf

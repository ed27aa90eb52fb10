// Glyph records, the form all text of the player takes (static text read
// from DefineText and DefineText2, text fields laid out by the field), the
// static text definition, and display_glyph_records, the one routine that
// draws any list of records: atlas and bitmap glyphs as textured quads,
// outline glyphs as shapes, a missing glyph as an empty box.
#pragma once

#include "base/container.h"
#include "base/geometry.h"
#include "base/smart_ptr.h"
#include "movie/character_def.h"
#include "text/font.h"
#include "text/glyph.h"

#include <cstdint>

namespace swf
{

class character;
class movie_definition_sub;
class stream;

// A style and the glyphs drawn with it.
struct text_glyph_record
{
    text_glyph_record()
        : m_font_id(-1), m_color(255, 255, 255, 255), m_underline(false), m_x_offset(0), m_y_offset(0),
          m_text_height(1.0f), m_has_x_offset(false), m_has_y_offset(false), m_font_by_id(true)
    {
    }

    // The style fields only (the glyphs stay as they are).
    void copy_style(const text_glyph_record& other)
    {
        m_font_id = other.m_font_id;
        m_font = other.m_font;
        m_color = other.m_color;
        m_underline = other.m_underline;
        m_x_offset = other.m_x_offset;
        m_y_offset = other.m_y_offset;
        m_text_height = other.m_text_height;
        m_has_x_offset = other.m_has_x_offset;
        m_has_y_offset = other.m_has_y_offset;
        m_font_by_id = other.m_font_by_id;
    }

    int m_font_id;
    smart_ptr<font> m_font;
    rgba m_color;
    bool m_underline;
    // The pen position of the first glyph (twips).
    float m_x_offset;
    float m_y_offset;
    // Glyph units are 1/1024 of it.
    float m_text_height;
    // When clear, the pen continues from the previous record.
    bool m_has_x_offset;
    bool m_has_y_offset;
    // When set and the font is null, drawing looks the font up by id.
    bool m_font_by_id;
    array<glyph> m_glyphs;
};

class text_character_def : public character_def
{
public:
    text_character_def(player* p, movie_definition_sub* root_def);
    ~text_character_def() override;

    // The DefineText (11) or DefineText2 (33) body after the character id.
    // Records end at a zero byte, at the end of the record, or at a glyph
    // or advance width the stream cannot read (above 32 bits, logged).
    void read(stream* in, int tag_type, movie_definition_sub* m);
    void display(character* instance) override;
    void get_bound(rect* r) override { *r = m_rect; }
    void csm_textsetting(stream* in, int tag_type) override;

    movie_definition_sub* m_root_def;
    rect m_rect;
    matrix m_matrix;
    array<text_glyph_record> m_text_glyph_records;
    bool m_use_flashtype;
    int m_grid_fit;
    std::uint32_t m_thickness;
    std::uint32_t m_sharpness;
};

// Draws the records placed by mat under the instance's world matrix, in the
// instance's world colour transform. Fonts looked up by id on the way are
// stored back into the records. With an override colour, its red, green and
// blue replace the records' and its alpha scales theirs. A glow size or a
// blur asks the glyph atlas for the filtered images.
void display_glyph_records(const matrix& mat, character* inst, array<text_glyph_record>& records,
                           movie_definition_sub* root_def, const rgba* override_color, std::uint8_t glow_size,
                           std::uint8_t blur_x, std::uint8_t blur_y);

// A coordinate for the render handler's signed 16-bit vertices: truncated,
// saturating at the ends of the range; not a number gives 0.
std::int16_t to_vertex_coordinate(float v);

// DefineText (11) and DefineText2 (33).
void define_text_loader(stream* in, int tag_type, movie_definition_sub* m);

} // namespace swf

// Morph shapes (DefineMorphShape, DefineMorphShape2): a start and an end
// outline with paired styles; an instance shows their blend at its ratio,
// computed into the morph's own shape fields and tessellated whenever the
// ratio changes.
#pragma once

#include "movie/shape.h"

#include <cstdint>

namespace swf
{

class morph2_character_def : public shape_character_def
{
public:
    explicit morph2_character_def(player* p);
    ~morph2_character_def() override;

    // The record body after the character id; `with_style` plays no part.
    void read(stream* in, int tag_type, bool with_style, movie_definition_sub* m);

    using shape_character_def::display;
    // Draws at the instance's ratio, as below.
    void display(character* instance) override;
    // Blends at `ratio` (0 start, 1 end) and draws with the instance's
    // world matrix and colour transform and its parent's pixel scale. The
    // mesh set is rebuilt only when the ratio differs from the last one.
    void display(float ratio, const matrix& world, const cxform& cx, float pixel_scale);
    // Steps 1 to 4 of a display: bound, styles and paths at `ratio`.
    void blend(float ratio);

    const shape_character_def* get_shape1() const { return m_shape1; }
    const shape_character_def* get_shape2() const { return m_shape2; }
    std::uint32_t get_offset() const { return m_offset; }
    int get_fill_style_count() const { return m_fill_style_count; }
    int get_line_style_count() const { return m_line_style_count; }
    float get_last_ratio() const { return m_last_ratio; }
    const mesh_set* get_mesh() const { return m_mesh; }

private:
    // One morph fill style into a start and an end style.
    void read_morph_fill_style(stream* in, movie_definition_sub* m, fill_style* start, fill_style* end);

    shape_character_def* m_shape1;
    shape_character_def* m_shape2;
    std::uint32_t m_offset;
    int m_fill_style_count;
    int m_line_style_count;
    float m_last_ratio;
    mesh_set* m_mesh;
    bool m_logged_short_end;
};

// DefineMorphShape and DefineMorphShape2: the id, then the morph.
void define_shape_morph_loader(stream* in, int tag_type, movie_definition_sub* m);

} // namespace swf

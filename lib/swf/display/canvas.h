// The drawing canvas of a movie clip: a shape definition built edge by edge
// by the script drawing methods (lineStyle, beginFill, endFill, moveTo,
// lineTo, curveTo), shown through an ordinary shape instance in the clip's
// display list. Each change empties the mesh cache, so the next drawing
// tessellates the new outline. Coordinates are twips.
#pragma once

#include "movie/shape.h"

namespace swf
{

class canvas : public shape_character_def
{
public:
    explicit canvas(player* p);
    ~canvas() override;

    bool is(int class_id) const override { return class_id == 19 || class_id == 9; }
    // The extent of what is drawn; a canvas without paths has none (0).
    void get_bound(rect* r) override;

    // A solid fill of the colour becomes current; a new path begins a new
    // sub-shape at the pen.
    void begin_fill(const rgba& color);
    // Closes the current path and ends filling (the line style stays).
    void end_fill();
    // A line style of the width (twips) and colour becomes current; a new
    // path begins at the pen.
    void set_line_style(unsigned short width, const rgba& color);
    // Moves the pen and begins a new path there; nothing when the pen is
    // already there.
    void move_to(float x, float y);
    void line_to(float x, float y);
    void curve_to(float cx, float cy, float ax, float ay);
    // Closes a filled current path and begins a new one at the pen.
    void add_path(bool new_shape);
    // A straight edge back to the current path's start, when it ends
    // elsewhere.
    void close_path();

    // The drawing state a duplicated clip's canvas takes over.
    void copy_drawing_state(const canvas& other);

    float m_pen_x;
    float m_pen_y;
    // 1-based; 0: none.
    int m_current_fill;
    int m_current_line;
    // Index into the paths; -1: none.
    int m_current_path;

private:
    void grow_bound(float x, float y);
};

} // namespace swf

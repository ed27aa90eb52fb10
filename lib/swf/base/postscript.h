// Writes simple vector drawings as a PostScript document, for looking at
// geometry while debugging. The stream is borrowed, never closed.
#pragma once

#include "base/ev_file.h"

namespace swf
{

class postscript
{
public:
    postscript(ev_file* out, const char* title, bool encapsulated);
    // Finishes the last page and writes the trailer with the page count and
    // the bounding box of everything drawn.
    ~postscript();

    // Finishes the page when something was drawn on it.
    void clear();
    void update(float x, float y);
    void comment(const char* text);
    void rgbcolor(float r, float g, float b);
    void black() { rgbcolor(0, 0, 0); }
    void gray(float level);
    void fill();
    void linewidth(float w);
    void font(const char* name, float size);
    void moveto(float x, float y);
    void lineto(float x, float y);
    void line(float x0, float y0, float x1, float y1);
    void rectangle(float x0, float x1, float y0, float y1);
    void box(float x0, float x1, float y0, float y1);
    void dot(float x, float y);
    void circle(float x, float y, float radius);
    void disk(float x, float y, float radius);
    // The text goes into a PostScript string with (, ) and \ escaped.
    void printf(float x, float y, const char* format, ...) __attribute__((format(printf, 4, 5)));

    int get_page_count() const { return m_page_count; }

private:
    postscript(const postscript&) = delete;
    postscript& operator=(const postscript&) = delete;

    ev_file* m_out;
    int m_page_count;
    float m_x0, m_x1, m_y0, m_y1;
    bool m_empty;
};

} // namespace swf

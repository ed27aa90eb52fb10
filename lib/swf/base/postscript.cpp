/*
 * Turns drawing calls into PostScript text, written to a borrowed stream as each call arrives. The
 * constructor writes the header and the short operators the later calls rely on, and the
 * destructor writes the trailer, so the stream must outlive the object. Calls that place something
 * on the page also pass coordinates to update(), which grows the bounding box and marks the page
 * as used; clear() reads that mark to decide whether to start another page.
 */
#include "base/postscript.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace swf
{

// The box starts inverted, low edges at 1000 and high edges at 0, so a first point at (100, 200)
// pulls all four edges to itself.
postscript::postscript(ev_file* out, const char* title, bool encapsulated)
    : m_out(out), m_page_count(0), m_x0(1000), m_x1(0), m_y0(1000), m_y1(0), m_empty(true)
{
    if (encapsulated)
        m_out->printf("%%!PS-Adobe-2.0 EPSF-1.2\n");
    else
        m_out->printf("%%!PS-Adobe 3.0\n");
    m_out->printf("%%%%Title: %s\n", title ? title : "no title");
    m_out->printf("%%%%Creator: swf::postscript debug writer\n");
    m_out->printf("%%%%CreationDate: 1 1 2001\n");
    // The page count and the box are known only after the last drawing call, so the header defers
    // both to the trailer.
    m_out->printf("%%%%Pages: (atend)\n");
    m_out->printf("%%%%BoundingBox: (atend)\n");
    m_out->printf("%%%%EndComments\n");
    m_out->printf("%%%%BeginProcSet: postscript\n");
    m_out->printf("/s {stroke} bind def\n");
    m_out->printf("/f {fill} bind def\n");
    m_out->printf("/m {moveto} bind def\n");
    m_out->printf("/l {lineto} bind def\n");
    m_out->printf("/L {moveto lineto stroke} bind def\n");
    m_out->printf("/t {show} bind def\n");
    m_out->printf("/o {0 360 arc stroke} bind def\n");
    m_out->printf("/O {0 360 arc fill} bind def\n");
    m_out->printf("/p {3 0 360 arc fill} bind def\n");
    // Called with the size, then /name: findfont replaces the name by the font, and exch puts the
    // size on top for scalefont.
    m_out->printf("/F {findfont exch scalefont setfont} bind def\n");
    m_out->printf("/LS {0 setdash} bind def\n");
    m_out->printf("/LW {setlinewidth} bind def\n");
    m_out->printf("%%%%EndProcSet: postscript\n");
    m_out->printf("%%%%EndProlog\n");
    m_out->printf("%%%%BeginSetup\n");
    m_out->printf("0 setlinewidth\n");
    m_out->printf("1 setlinejoin\n");
    m_out->printf("1 setlinecap\n");
    m_out->printf("10 /Times-Roman F\n");
    m_out->printf("%%%%EndSetup\n");
    m_out->printf("\n");
    m_out->printf("%%%%Page: 1 1\n");
}

postscript::~postscript()
{
    const int pages = m_page_count + 1;
    // Paints a path that moveto() and lineto() built but nothing has painted yet.
    m_out->printf("stroke\n");
    m_out->printf("showpage\n");
    m_out->printf("%%%%Trailer\n");
    m_out->printf("%%%%Pages: %d %d\n", pages, pages);
    m_out->printf("%%%%BoundingBox: %d %d %d %d\n", static_cast<int>(m_x0), static_cast<int>(m_y0),
                  static_cast<int>(m_x1), static_cast<int>(m_y1));
    m_out->printf("%%%%EOF\n");
}

void postscript::clear()
{
    if (m_empty)
        return;
    // After the first used page the count is 1 and the next header reads 2 2. The box is kept,
    // since it covers the whole document.
    ++m_page_count;
    m_out->printf("showpage\n");
    m_out->printf("%%%%Page: %d %d\n", m_page_count + 1, m_page_count + 1);
    m_empty = true;
}

void postscript::update(float x, float y)
{
    // Both edges are tested because one point can move both: a first x of 10.4 gives 10 and 11,
    // rounded outwards.
    if (x < m_x0)
        m_x0 = std::floor(x);
    if (x > m_x1)
        m_x1 = std::ceil(x);
    if (y < m_y0)
        m_y0 = std::floor(y);
    if (y > m_y1)
        m_y1 = std::ceil(y);
    m_empty = false;
}

void postscript::comment(const char* text)
{
    m_out->printf("%% %s\n", text);
}

void postscript::rgbcolor(float r, float g, float b)
{
    m_out->printf("%f %f %f setrgbcolor\n", r, g, b);
}

void postscript::gray(float level)
{
    m_out->printf("%f setgray\n", level);
}

void postscript::fill()
{
    m_out->printf("f\n");
}

void postscript::linewidth(float w)
{
    m_out->printf("%f LW\n", w);
}

void postscript::font(const char* name, float size)
{
    m_out->printf("%f /%s F\n", size, name);
}

void postscript::moveto(float x, float y)
{
    m_out->printf("%f %f m\n", x, y);
    update(x, y);
}

void postscript::lineto(float x, float y)
{
    m_out->printf("%f %f l\n", x, y);
    update(x, y);
}

void postscript::line(float x0, float y0, float x1, float y1)
{
    // The end point is written first, because L runs moveto on the pair on top of the stack and
    // lineto on the pair below.
    m_out->printf("%f %f %f %f L\n", x1, y1, x0, y0);
    update(x0, y0);
    update(x1, y1);
}

void postscript::rectangle(float x0, float x1, float y0, float y1)
{
    m_out->printf("%f %f m %f %f l %f %f l %f %f l %f %f l s\n", x0, y0, x1, y0, x1, y1, x0, y1, x0, y0);
    update(x0, y0);
    update(x1, y1);
}

void postscript::box(float x0, float x1, float y0, float y1)
{
    // The fourth side is left out because fill closes an open path itself; the stroke in
    // rectangle() needs it drawn.
    m_out->printf("%f %f m %f %f l %f %f l %f %f l f\n", x0, y0, x1, y0, x1, y1, x0, y1);
    update(x0, y0);
    update(x1, y1);
}

void postscript::dot(float x, float y)
{
    m_out->printf("%f %f p\n", x, y);
    update(x, y);
}

void postscript::circle(float x, float y, float radius)
{
    m_out->printf("%f %f %f o\n", x, y, radius);
    update(x - radius, y - radius);
    update(x + radius, y + radius);
}

void postscript::disk(float x, float y, float radius)
{
    m_out->printf("%f %f %f O\n", x, y, radius);
    update(x - radius, y - radius);
    update(x + radius, y + radius);
}

void postscript::printf(float x, float y, const char* format, ...)
{
    char text[1000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    // Parentheses and backslashes would end or break the PostScript string.
    char escaped[2000];
    // At most 999 characters arrive here, so even if each one needs a backslash, the 1998
    // characters and the final zero fit.
    int n = 0;
    for (const char* p = text; *p; ++p)
    {
        if (*p == '(' || *p == ')' || *p == '\\')
            escaped[n++] = '\\';
        escaped[n++] = *p;
    }
    escaped[n] = 0;
    // Written in three pieces: the stream's printf cuts at 999 characters,
    // which would drop the string's closing parenthesis of a long text.
    m_out->printf("%f %f m (", x, y);
    m_out->write_bytes(escaped, n);
    m_out->printf(") t\n");
    update(x, y);
}

} // namespace swf

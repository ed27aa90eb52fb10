// The geometry and colour values' SWF records (MATRIX, CXFORM,
// CXFORMWITHALPHA, RGB, RGBA, RECT) read from the player's stream, and their
// debug listings through the player's log. They live with the stream rather
// than with the values, so the base library needs nothing of the movie layer.
#include "base/geometry.h"

#include "movie/log.h"
#include "movie/stream.h"

#include <cmath>

namespace swf
{

// A record's fixed-point terms are finite, but the rule for every value
// stored into a matrix or a colour transform holds here too.
static inline float geometryRecordFinite(double v)
{
    const float f = static_cast<float>(v);
    return std::isfinite(f) ? f : 0.0f;
}

// ---- matrix ----

void matrix::read(stream* in)
{
    in->align();
    set_identity();
    if (in->read_uint(1))
    {
        const int bits = in->read_uint(5);
        m_[0][0] = geometryRecordFinite(in->read_sint(bits) / 65536.0);
        m_[1][1] = geometryRecordFinite(in->read_sint(bits) / 65536.0);
    }
    if (in->read_uint(1))
    {
        const int bits = in->read_uint(5);
        m_[1][0] = geometryRecordFinite(in->read_sint(bits) / 65536.0);
        m_[0][1] = geometryRecordFinite(in->read_sint(bits) / 65536.0);
    }
    const int bits = in->read_uint(5);
    if (bits > 0)
    {
        m_[0][2] = static_cast<float>(in->read_sint(bits));
        m_[1][2] = static_cast<float>(in->read_sint(bits));
    }
}

void matrix::print() const
{
    log_msg("| %4.4f %4.4f %4.4f |\n", m_[0][0], m_[0][1], m_[0][2] / 20.0f);
    log_msg("| %4.4f %4.4f %4.4f |\n", m_[1][0], m_[1][1], m_[1][2] / 20.0f);
}

// ---- rgba ----

void rgba::read(stream* in, int tag_type)
{
    if (tag_type <= 22)
        read_rgb(in);
    else
        read_rgba(in);
}

void rgba::read_rgb(stream* in)
{
    r = static_cast<unsigned char>(in->read_u8());
    g = static_cast<unsigned char>(in->read_u8());
    b = static_cast<unsigned char>(in->read_u8());
    a = 255;
}

void rgba::read_rgba(stream* in)
{
    read_rgb(in);
    a = static_cast<unsigned char>(in->read_u8());
}

void rgba::print() const
{
    log_msg("rgba: %d %d %d %d\n", r, g, b, a);
}

// ---- cxform ----

static void cxformReadTerms(cxform* c, stream* in, int channels)
{
    in->align();
    const bool has_add = in->read_uint(1) != 0;
    const bool has_mult = in->read_uint(1) != 0;
    const int bits = in->read_uint(4);
    *c = cxform();
    if (has_mult)
        for (int i = 0; i < channels; ++i)
            c->m_[i][0] = geometryRecordFinite(in->read_sint(bits) / 256.0);
    if (has_add)
        for (int i = 0; i < channels; ++i)
            c->m_[i][1] = geometryRecordFinite(static_cast<float>(in->read_sint(bits)));
}

void cxform::read_rgb(stream* in)
{
    cxformReadTerms(this, in, 3);
}

void cxform::read_rgba(stream* in)
{
    cxformReadTerms(this, in, 4);
}

void cxform::print() const
{
    log_msg("    *         +\n");
    for (int i = 0; i < 4; ++i)
        log_msg("| %4.4f %4.4f|\n", m_[i][0], m_[i][1]);
}

// ---- rect ----

void rect::read(stream* in)
{
    in->align();
    const int bits = in->read_uint(5);
    x_min = static_cast<float>(in->read_sint(bits));
    x_max = static_cast<float>(in->read_sint(bits));
    y_min = static_cast<float>(in->read_sint(bits));
    y_max = static_cast<float>(in->read_sint(bits));
}

void rect::print() const
{
    log_msg("xmin = %g, ymin = %g, xmax = %g, ymax = %g\n", x_min / 20.0, y_min / 20.0, x_max / 20.0, y_max / 20.0);
}

} // namespace swf

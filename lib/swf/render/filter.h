// The bitmap filters of a display object as the player keeps them, and the
// reader of the filter lists that PlaceObject3 and version-2 button records
// carry. Only drop shadows, blurs and glows are kept; the other kinds are
// stepped over.
#pragma once

namespace swf
{

class stream;
struct effect;

struct filter
{
    enum kind_type
    {
        DROP_SHADOW = 0,
        BLUR = 1,
        GLOW = 2
    };

    filter()
        : m_kind(0), m_color{0, 0, 0, 0}, m_angle(0), m_distance(0), m_strength(0), m_inner(0), m_knockout(0),
          m_composite_source(0), m_passes(0), m_blur_x(0), m_blur_y(0), m_blur_passes(0)
    {
    }

    int m_kind;
    // Blue, green, red, alpha: the byte order the raster passes use.
    unsigned char m_color[4];
    // Drop shadow: angle (radians) and distance; both unused by glows and blurs.
    float m_angle;
    float m_distance;
    // Drop shadow and glow.
    float m_strength;
    unsigned char m_inner;
    unsigned char m_knockout;
    unsigned char m_composite_source;
    int m_passes;
    // Blur amounts in pixels.
    float m_blur_x;
    float m_blur_y;
    // A blur's passes; 1 for a glow.
    int m_blur_passes;
};

// Appends the kept filters of one list to the effect's filters. Kinds the
// player does not keep are stepped over; nothing is read past the end of the
// record being read (a list that claims more stops there).
void read_filter_list(stream* in, effect* e);

// floor(sqrt(255 x a)): the curve that the glyph glow and the filters'
// read-back lay over alpha.
extern const unsigned char sqrt_table[256];

// The blurs are Gaussian of sigma = radius / 2; a radius is a blur amount
// truncated, at most this.
const int k_max_blur_radius = 128;

// The 2 x radius + 1 normalised weights of a blur of that radius (1 to
// k_max_blur_radius; others are clamped).
void gaussian_kernel(float* weights, int radius);

} // namespace swf

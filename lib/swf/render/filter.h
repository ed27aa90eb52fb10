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

// The raster operations of the filters.
class filter_engine
{
public:
    // A rectangle of pixels inside a caller's buffer: pixel (px, py) lies at
    // data + x + (y + py) x pitch + px x bpp. bpp 4: bytes 0-2 colour, byte
    // 3 alpha; any other bpp is one byte a pixel.
    struct raster
    {
        unsigned char* data;
        int x;
        int y;
        int width;
        int height;
        int pitch;
        int bpp;
    };

    struct params
    {
        params() : m_filter(nullptr), m_source{nullptr, 0, 0, 0, 0, 0, 1}, m_destination{nullptr, 0, 0, 0, 0, 0, 1} {}
        const filter* m_filter;
        raster m_source;
        raster m_destination;
    };

    // Applies the filter from the source; afterwards the destination
    // describes the buffer holding the result (the two may have changed
    // places). A blur runs a horizontal pass for a radius x of at least 1,
    // then a vertical one for a radius y of at least 1; with neither, the
    // result is the untouched source. A glow clears the other buffer and
    // leaves the source as the result; a drop shadow copies the source.
    static void apply(params& p);
    // One pass from source to destination over the source's rectangle; taps
    // past the row or column are left out (the edges fade). Four-byte
    // pixels come out multiplied by their alpha. Nothing is written for a
    // radius below 1.
    static void apply_blur_h(params& p);
    static void apply_blur_v(params& p);
    // The source rectangle into the destination's, row by row, as much of
    // it as the destination holds.
    static void copy(const raster& source, raster& destination);
};

} // namespace swf

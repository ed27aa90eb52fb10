// The filters' raster operations, and the filter engine: an off-screen cache
// that renders each display object carrying filters once into a 256 x 256
// atlas and afterwards draws it from there in place of its display list.
// Nothing in the program makes an engine; ZevezeRO::PreRender runs one when
// it exists, and the sprite display asks it to draw filtered sprites.
#pragma once

#include "base/container.h"
#include "base/geometry.h"
#include "base/smart_ptr.h"
#include "render/filter.h"
#include "render/texture_cache.h"

#include <cstdint>

namespace swf
{

class character;
class root;

// One cached display object. The character is held weakly: a character
// made where a freed one lived is not drawn with the old picture.
struct filter_cache_infos
{
    filter_cache_infos() : m_region(nullptr), m_needs_rendering(0), m_serial(0), m_logged(false) {}
    weak_ptr<character> m_character;
    // The character's bound in its parent's space (twips).
    rect m_bound;
    // Null when the atlas has no room for it.
    texture_cache::region* m_region;
    unsigned char m_needs_rendering;
    // The region's key in the atlas: never the same for two entries.
    std::uint32_t m_serial;
    // Whether its allocation failure was logged.
    bool m_logged;
};

// The engine's atlas: 4 bytes a pixel, written through lock.
class filter_texture_cache : public texture_cache
{
public:
    filter_texture_cache(int width, int height) : texture_cache(width, height, 4, false) {}
};

class filter_engine : public filter_texture_cache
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

    // The destination rectangle of the filter from the source's size: a
    // drop shadow widens it by its shift, a glow by 2, and the blurs by
    // their amounts, the blurs moving it left and up by half of them.
    static void prepare(params& p);
    // Every source pixel with some alpha writes the shadow colour, shifted
    // by the filter's distance along its angle, with the shadow's alpha
    // scaled by the pixel's; then, with composite source set, the source is
    // blended over the result. Only pixels inside the destination raster are
    // written.
    static void apply_shadow(params& p);
    static void apply_glow(params&) {}
    // The source (rows of width x 4 bytes) over the destination (rows of its
    // pitch), both from their buffers' starts, inside the destination's
    // width and height.
    static void blend(const raster& source, raster& destination);
    // height rows of pitch bytes from the buffer's start set to 0.
    static void clear(raster& r);

    static filter_engine* s_instance;

    filter_engine();
    ~filter_engine() override;

    // Brings the atlas up to date for the root's movie: the filtered
    // characters collected, places found for the new ones (the atlas reset
    // when one is missing), and every entry needing it rendered and copied.
    void run(root* r);
    // Draws the character from the atlas; false when it has no picture
    // there or is the one being rendered.
    bool display_cached(character* ch);
    // Visible characters carrying filters below ch (ch included), in
    // display-list order.
    void collect_filtered_characters(character* ch);
    // The frame buffer's rectangle into the read-back buffer, as the atlas
    // keeps pixels: red and blue swapped and alpha taken off through
    // sqrt_table.
    void read_frame_buffer(int x, int y, int width, int height);

    const array<character*>& get_characters() const { return m_characters; }
    const array<unsigned char>& get_read_back() const { return m_read_back; }
    const hash<character*, filter_cache_infos>& get_entries() const { return m_entries; }
    character* get_rendering() const { return m_rendering; }
    // The entry of a live character; null when none.
    const filter_cache_infos* find_entry(character* ch);

private:
    // A region of the bound's size, its key added; null when none fits.
    region* allocate(filter_cache_infos& entry);
    // Entries whose characters died, with their regions.
    void drop_dead_entries();
    void render_entry(filter_cache_infos& entry, root* r);

    array<character*> m_characters;
    array<unsigned char> m_read_back;
    hash<character*, filter_cache_infos> m_entries;
    character* m_rendering;
    std::uint32_t m_next_serial;
};

// Makes the one engine when none exists.
void create_filter_engine();
// Frees the engine and everything it holds.
void close_filter_engine();

} // namespace swf

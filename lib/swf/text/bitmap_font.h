// Bitmap fonts: ".fnt" files holding one pre-rendered colour image per
// character, all of one cell size. The provider finds and shares them by
// font name and style through the game's font-file lookup (a name is served
// only when the lookup names a ".fnt" file); a font entity reads one file
// and decodes its glyphs; the glyphs are drawn from the provider's 32-bit
// atlas (text/bitmap_glyph_texture_cache.h).
//
// The file, big-endian throughout: a 40-byte header (12 bytes skipped,
// glyph count N, cell width W, cell height H, baseline, font size, spacing,
// first code), N + 1 absolute offsets, then per glyph its left and right
// columns (16 bits each) and its W x H ARGB pixels, run-length coded: a
// control byte c covers (c & 0x7F) + 1 pixels, one repeated pixel when bit 7
// is set, else that many pixels.
#pragma once

#include "base/container.h"
#include "base/ev_string.h"
#include "base/geometry.h"
#include "base/membuf.h"
#include "base/ref_counted.h"
#include "base/smart_ptr.h"
#include "render/bitmap_info.h"

#include <cstdint>

namespace swf
{

class bitmap_glyph_provider;
class bitmap_glyph_texture_cache;
class ev_file;
struct glyph_entity;

// A decoded glyph: W x H pixels, ARGB in the machine's order.
struct bitmap_glyph_data
{
    bitmap_glyph_data() : m_pitch(0), m_width(0), m_height(0), m_pixels(nullptr) {}
    int m_pitch;
    int m_width;
    int m_height;
    const std::uint32_t* m_pixels;
};

struct bitmap_glyph_metrics
{
    bitmap_glyph_metrics() : m_left(0), m_baseline(0), m_width(0), m_height(0), m_advance(0) {}
    int m_left;
    int m_baseline;
    int m_width;
    int m_height;
    // In a 1024-unit em of the requested pixel size.
    int m_advance;
};

class bitmap_font_entity : public ref_counted
{
public:
    bitmap_font_entity(bitmap_glyph_provider* provider, const ev_string& name);
    ~bitmap_font_entity() override;

    // Decodes the glyph of the code into data and metrics (either may be
    // null). False when the font has no glyph for the code.
    virtual bool get_char_image(bitmap_glyph_data* data, std::uint16_t code, int pixel_size,
                                bitmap_glyph_metrics* metrics) = 0;

    // The glyph's bounds (fractions of its atlas region) and advance (1024
    // units an em, times 20), cached per code and size; the atlas bitmap.
    // Null when there is no glyph, or no atlas (logged each time).
    bitmap_info* get_char_image(std::uint16_t code, int pixel_size, rect* bounds, float* advance);

    // Copies rows of row_bytes from source + 4x + y x pitch into a packed
    // destination.
    static void copy_argb(const std::uint8_t* source, int x, int y, int source_pitch, std::uint8_t* destination,
                          int row_bytes, int row_count);

    bitmap_glyph_provider* get_provider() const { return m_provider; }
    const ev_string& get_name() const { return m_name; }
    // 1 until a file is read.
    float get_height() const { return m_height; }
    // Never the same for two fonts of this process: the atlas keys name the
    // font by it, so a font made where a freed one lived finds none of the
    // old one's regions.
    std::uint32_t get_serial() const { return m_serial; }
    int get_cached_glyph_count() const { return m_ge.size(); }

protected:
    bitmap_glyph_provider* m_provider;
    ev_string m_name;
    // Key: code in the low 16 bits, pixel size from bit 16.
    hash<int, glyph_entity*> m_ge;
    float m_height;
    std::uint32_t m_serial;

private:
    bitmap_font_entity(const bitmap_font_entity&) = delete;
    bitmap_font_entity& operator=(const bitmap_font_entity&) = delete;
};

// One ".fnt" file, read whole when the provider loads fonts into memory,
// else kept open and read a glyph at a time. A file that does not open, or
// whose header, counts or offsets do not fit the file, is a font without
// glyphs (logged).
class default_bitmap_font_entity : public bitmap_font_entity
{
public:
    enum
    {
        HEADER_SIZE = 40,
        // Cells larger than this many pixels (256 x 256) are refused: every
        // glyph decoded fills a whole cell, so a file of a few bytes a glyph
        // claiming huge cells would cost far more than its size to draw.
        MAX_CELL_PIXELS = 1 << 16
    };

    // Opens the path with mode "rb" and reads it.
    default_bitmap_font_entity(bitmap_glyph_provider* provider, const ev_string& path);
    // Reads an opened file (null: none), which it owns from now on.
    default_bitmap_font_entity(bitmap_glyph_provider* provider, const ev_string& name, ev_file* file);
    ~default_bitmap_font_entity() override;

    bool get_char_image(bitmap_glyph_data* data, std::uint16_t code, int pixel_size,
                        bitmap_glyph_metrics* metrics) override;
    using bitmap_font_entity::get_char_image;

    // Whether a header and offset table were read and accepted.
    bool has_header() const { return m_header.size() > 0; }
    std::uint32_t get_glyph_count() const { return m_glyph_count; }
    int get_cell_width() const { return m_cell_width; }
    int get_cell_height() const { return m_cell_height; }
    int get_first_code() const { return m_first_code; }
    bool is_in_memory() const { return m_file_data != nullptr; }
    bool is_on_file() const { return m_file != nullptr; }

private:
    void load(ev_file* file);
    // Checks the header and offset table against the file's size; logs and
    // answers false for a file that lies.
    bool accept_header(int file_size);
    std::uint32_t offset(std::uint32_t index) const;

    array<std::uint32_t> m_pixels;
    membuf m_glyph_buffer;
    membuf m_header;
    membuf* m_file_data;
    ev_file* m_file;
    // The header's fields, once accepted.
    std::uint32_t m_glyph_count;
    int m_cell_width;
    int m_cell_height;
    int m_baseline;
    int m_spacing;
    int m_first_code;
};

class bitmap_glyph_provider
{
public:
    // An atlas of that size when both sizes are positive.
    bitmap_glyph_provider(int texture_width, int texture_height, bool load_into_memory);
    // Releases the fonts, then resets and deletes the atlas.
    virtual ~bitmap_glyph_provider();

    // The font entity for a font file path.
    virtual bitmap_font_entity* get_font_entity_impl(const ev_string& path) = 0;

    // The font for the name and style: found by key (name, "B" when bold,
    // "I" when italic, any letter case), shared with another key of the
    // same ".fnt" path, or loaded. Null (remembered) when the game's lookup
    // names no ".fnt" file. The table keeps the reference.
    bitmap_font_entity* get_font_entity(const ev_string& font_name, bool is_bold, bool is_italic);

    bitmap_glyph_texture_cache* get_texture_cache() const { return m_texture_cache; }
    bool get_load_into_memory() const { return m_load_into_memory; }
    void set_load_into_memory(bool on) { m_load_into_memory = on; }
    // The menu layer empties it to clear fonts.
    stringi_hash<smart_ptr<bitmap_font_entity>>& get_font_cache() { return m_font_entity; }

private:
    bitmap_glyph_provider(const bitmap_glyph_provider&) = delete;
    bitmap_glyph_provider& operator=(const bitmap_glyph_provider&) = delete;

    stringi_hash<smart_ptr<bitmap_font_entity>> m_font_entity;
    bool m_load_into_memory;
    bitmap_glyph_texture_cache* m_texture_cache;
};

} // namespace swf

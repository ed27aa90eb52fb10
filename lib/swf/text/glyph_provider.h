// Device-font glyphs through FreeType: faces opened by font name and style
// (the font file comes from the game's lookup), glyph metrics cached per
// code and pixel size, and the rendered glyphs kept in the glyph atlas (or,
// without an atlas, each in a bitmap of its own).
#pragma once

#include "base/container.h"
#include "base/ev_string.h"
#include "base/geometry.h"
#include "base/ref_counted.h"
#include "base/smart_ptr.h"
#include "render/bitmap_info.h"

#include <cstdint>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_Bitmap_;

namespace swf
{

// The host's font-file lookup: writes the path of the file for the font
// into buffer (size bytes) and answers 1; 0 when it has none. The player
// has none of its own: the program that shows device text installs one
// (the game, its menus' chooser; a test, its table of files).
typedef int (*fontfile_lookup)(const char* name, bool bold, bool italic, char* buffer, int size);
//! Installs the lookup (null: none) and answers the one it replaces.
fontfile_lookup set_fontfile_lookup(fontfile_lookup lookup);

class image_alpha;
class glyph_texture_cache;
class membuf;
class shape_character_def;

// One glyph of one face at one size.
struct glyph_entity
{
    glyph_entity() : m_advance(0) {}
    // The glyph's own bitmap; null when the provider has an atlas.
    smart_ptr<bitmap_info> m_bi;
    // In a 1024-unit em.
    float m_advance;
    // Fractions of the image or atlas region: x_max, y_max the share the
    // glyph covers, x_min, y_min the origin's place.
    rect m_bounds;
};

// One opened font file; styles that map to one file share it.
class face_entity : public ref_counted
{
public:
    // Takes the face and the font data (null for a face read by path).
    face_entity(const ev_string& file_name, membuf* font_data, FT_FaceRec_* face);
    ~face_entity() override;

    ev_string m_filename;
    membuf* m_fontdata;
    FT_FaceRec_* m_face;
    // Key: code in the low 16 bits, pixel size from bit 16.
    hash<int, glyph_entity*> m_ge;
    // Never the same for two faces of this process, so atlas keys made from
    // it cannot meet a later face made at a freed one's address.
    std::uint32_t m_serial;
};

class glyph_provider
{
public:
    // Starts FreeType; an atlas of that size when both sizes are positive.
    glyph_provider(int texture_width, int texture_height, bool load_into_memory);
    ~glyph_provider();

    // The face for the name and style, found, shared by file or opened; the
    // cache keeps the reference. Null when the game's lookup has no file
    // (logged once) or the file does not open as a font (logged each time).
    face_entity* get_face_entity(const ev_string& font_name, bool is_bold, bool is_italic);

    // The glyph's bounds and advance; the atlas bitmap when there is an
    // atlas, else the glyph's own bitmap. Null when there is no face or
    // FreeType has no glyph for the code (nothing cached then).
    bitmap_info* get_char_image(std::uint16_t code, const ev_string& font_name, bool is_bold, bool is_italic,
                                int pixel_size, rect* bounds, float* advance);
    // Outline glyphs are not served by this provider.
    shape_character_def* get_char_def(std::uint16_t, const ev_string&, bool, bool, int, rect*, float*)
    {
        return nullptr;
    }

    // A rendered glyph copied into a cleared image whose width is the
    // smallest power of two at least the pitch and 4, and whose height is 1
    // for one row, else the smallest power of two at least the rows. The
    // caller deletes it; null for an image too large to make.
    image_alpha* draw_bitmap(const FT_Bitmap_& bitmap);

    glyph_texture_cache* get_texture_cache() const { return m_texture_cache; }
    // True: font files are read whole and opened from memory; false: by
    // path. The game's lookup sets it for every new face.
    bool get_load_into_memory() const { return m_load_into_memory; }
    void set_load_into_memory(bool on) { m_load_into_memory = on; }
    // By name plus "B" when bold and "I" when italic; a null value records
    // a name without a font file. The menu layer empties it to clear fonts.
    string_hash<smart_ptr<face_entity>>& get_face_cache() { return m_face_entity; }
    bool is_freetype_running() const { return m_lib != nullptr; }

private:
    glyph_provider(const glyph_provider&) = delete;
    glyph_provider& operator=(const glyph_provider&) = delete;

    FT_LibraryRec_* m_lib;
    bool m_load_into_memory;
    string_hash<smart_ptr<face_entity>> m_face_entity;
    glyph_texture_cache* m_texture_cache;
};

// The font file for a name, through the installed lookup; without one, names
// of "Times New Roman" get the system's Times files. False otherwise.
bool get_fontfile(const char* font_name, ev_string& file_name, bool is_bold, bool is_italic);

} // namespace swf

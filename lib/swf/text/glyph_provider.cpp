/*
 * Serves device-font glyphs by turning a font name, style, code and pixel size into metrics and a
 * bitmap. A request first resolves its face: the name and style form a cache key, the key leads to
 * a file path, and styles with the same path share one opened face. The glyph is then rendered
 * once per code and size, and its metrics stay with the face. With an atlas only the metrics are
 * kept here, since the atlas renders the pixels itself; without one each glyph gets its own
 * bitmap. Faces depend on the FreeType library object, so they must be released before it.
 */
#include "text/glyph_provider.h"

#include "base/ev_file.h"
#include "base/image.h"
#include "base/membuf.h"
#include "movie/log.h"
#include "render/render_handler.h"
#include "text/glyph_texture_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>

namespace swf
{

namespace
{

// Font files past this size are refused rather than read into memory.
const int k_max_font_file_bytes = 64 << 20;

// Counting starts at 1, which leaves 0 free for the atlas key of a null face.
std::uint32_t next_face_serial()
{
    static std::uint32_t serial = 0;
    return ++serial;
}

// Code 65 at 12 pixels gives 65 + 12 * 65536 = 786497. The shift is done unsigned so that a large
// size cannot overflow a signed int.
int glyph_key(std::uint16_t code, int pixel_size)
{
    return static_cast<int>(static_cast<std::uint32_t>(code) | (static_cast<std::uint32_t>(pixel_size) << 16));
}

// Doubles from 1, so 5 gives 8, 8 stays 8, and 0 or less gives 1. The bound at 2^30 keeps the
// shift from overflowing; a larger n gets 2^30.
int smallest_power_of_two_at_least(int n)
{
    int p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

} // namespace

// The entity keeps the font data because FreeType reads a memory face from the caller's buffer
// without copying it.
face_entity::face_entity(const ev_string& file_name, membuf* font_data, FT_FaceRec_* face)
    : m_filename(file_name), m_fontdata(font_data), m_face(face), m_serial(next_face_serial())
{
}

face_entity::~face_entity()
{
    // The face reads the font data: it goes first.
    if (m_face)
        FT_Done_Face(m_face);
    m_face = nullptr;
    // The table holds bare pointers, so the entries made by get_char_image are freed here.
    for (hash<int, glyph_entity*>::const_iterator it = m_ge.begin(); it != m_ge.end(); ++it)
        delete it->value;
    m_ge.clear();
    delete m_fontdata;
    m_fontdata = nullptr;
}

glyph_provider::glyph_provider(int texture_width, int texture_height, bool load_into_memory)
    : m_lib(nullptr), m_load_into_memory(load_into_memory), m_texture_cache(nullptr)
{
    // A failed start leaves m_lib null, and get_face_entity then opens no face.
    FT_Library lib = nullptr;
    const FT_Error error = FT_Init_FreeType(&lib);
    if (error)
    {
        // Without FreeType the text falls back on the movie's own outlines.
        std::fprintf(stderr, "can't init FreeType!  error = %d\n", error);
        lib = nullptr;
    }
    m_lib = lib;
    if (texture_width > 0 && texture_height > 0)
        m_texture_cache = new glyph_texture_cache(texture_width, texture_height);
}

glyph_provider::~glyph_provider()
{
    // Drops the cached faces while the library still exists: FT_Done_FreeType destroys faces left
    // open, and a later FT_Done_Face on one of them would touch freed memory.
    m_face_entity.clear();
    if (m_texture_cache)
    {
        m_texture_cache->reset();
        delete m_texture_cache;
        m_texture_cache = nullptr;
    }
    if (m_lib)
    {
        const FT_Error error = FT_Done_FreeType(m_lib);
        if (error)
            std::fprintf(stderr, "can't close FreeType!  error = %d\n", error);
        m_lib = nullptr;
    }
}

namespace
{
// One lookup for the whole process, shared by all providers.
fontfile_lookup s_fontfile_lookup = nullptr;
} // namespace

// The previous lookup is returned so that a caller can put it back afterwards.
fontfile_lookup set_fontfile_lookup(fontfile_lookup lookup)
{
    fontfile_lookup previous = s_fontfile_lookup;
    s_fontfile_lookup = lookup;
    return previous;
}

// The installed lookup is asked first. If it is null or answers 0, a name containing "Times New
// Roman" still gets a path, for example timesbi.ttf for bold italic. On false, file_name is left
// unchanged.
bool get_fontfile(const char* font_name, ev_string& file_name, bool is_bold, bool is_italic)
{
    if (!font_name)
        return false;
    char buffer[256];
    std::memset(buffer, 0, sizeof buffer);
    if (s_fontfile_lookup &&
        s_fontfile_lookup(font_name, is_bold, is_italic, buffer, static_cast<int>(sizeof buffer)))
    {
        // The lookup's text ends inside the buffer whatever it wrote.
        buffer[sizeof buffer - 1] = 0;
        file_name = buffer;
        return true;
    }
    if (std::strstr(font_name, "Times New Roman"))
    {
        file_name = "/usr/share/fonts/truetype/times";
        if (is_bold && is_italic)
            file_name += "bi";
        else if (is_bold)
            file_name += "b";
        else if (is_italic)
            file_name += "i";
        file_name += ".ttf";
        return true;
    }
    return false;
}

face_entity* glyph_provider::get_face_entity(const ev_string& font_name, bool is_bold, bool is_italic)
{
    ev_string key = font_name;
    if (is_bold)
        key += "B";
    if (is_italic)
        key += "I";
    // A null entry counts as a hit too: it returns null at once, without another lookup or log
    // line.
    smart_ptr<face_entity> found;
    if (m_face_entity.get(key, &found))
        return found.get_ptr();

    ev_string path;
    if (!swf::get_fontfile(font_name.c_str(), path, is_bold, is_italic))
    {
        log_error("can't find font file '%s'\n", font_name.c_str());
        // Remembers the failure under this key until the cache is emptied.
        m_face_entity.set(key, smart_ptr<face_entity>());
        return nullptr;
    }

    // Another name or style may already have opened this file. Sharing its entity also shares its
    // cached glyphs and its serial, hence its atlas regions.
    for (string_hash<smart_ptr<face_entity>>::const_iterator it = m_face_entity.begin(); it != m_face_entity.end();
         ++it)
    {
        face_entity* fe = it->value.get_ptr();
        if (fe && fe->m_filename == path)
        {
            m_face_entity.set(key, it->value);
            return fe;
        }
    }

    FT_Face face = nullptr;
    membuf* data = nullptr;
    if (m_lib && m_load_into_memory)
    {
        ev_file in(path.c_str(), "rb");
        if (in.get_error() == ev_file::NO_ERROR)
        {
            in.go_to_end();
            const int size = in.tell();
            in.set_position(0);
            // An empty or oversized file leaves the face null and ends in the error path below.
            if (size > 0 && size <= k_max_font_file_bytes)
            {
                data = new membuf();
                data->resize(size);
                // The read is checked first, so a short read never reaches FreeType. The buffer
                // must stay in place as long as the face does.
                if (in.read_bytes(data->data(), size) != size ||
                    FT_New_Memory_Face(m_lib, data->data(), size, 0, &face) != 0)
                    face = nullptr;
            }
        }
        if (!face)
        {
            delete data;
            data = nullptr;
        }
    }
    else if (m_lib)
    {
        if (FT_New_Face(m_lib, path.c_str(), 0, &face) != 0)
            face = nullptr;
    }
    // Unlike a missing path, a failed open records nothing under the key, so the next request
    // tries the file again.
    if (!face)
    {
        log_error("some error opening font '%s'\n", path.c_str());
        return nullptr;
    }
    // The cache holds the reference; the returned pointer is borrowed from it.
    face_entity* fe = new face_entity(path, data, face);
    m_face_entity.set(key, smart_ptr<face_entity>(fe));
    return fe;
}

// Metrics are computed on the first request for a code and size, then read from the face's table.
// An advance of 10 pixels at size 20 is 640 in 26.6 units, and 640 * 16 / 20 = 512, half an em.
bitmap_info* glyph_provider::get_char_image(std::uint16_t code, const ev_string& font_name, bool is_bold,
                                            bool is_italic, int pixel_size, rect* bounds, float* advance)
{
    face_entity* fe = get_face_entity(font_name, is_bold, is_italic);
    if (!fe)
        return nullptr;
    // FreeType has no size 0, and the advance divides by the size.
    if (pixel_size < 1)
        pixel_size = 1;
    const int key = glyph_key(code, pixel_size);
    glyph_entity* ge = nullptr;
    if (!fe->m_ge.get(key, &ge))
    {
        FT_Face face = fe->m_face;
        // The size is set before each load because the face is shared by all sizes and by the
        // atlas. Width 0 means the same as the height.
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0 ||
            FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
            return nullptr;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // Rows stored bottom up come from no renderer of FreeType's own.
        if (bitmap.pitch < 0)
            return nullptr;
        ge = new glyph_entity();
        if (m_texture_cache)
        {
            // Must match the unfiltered region size in glyph_texture_cache::try_add, or the
            // fractions would not fit the region.
            int w = bitmap.pitch + 1;
            int h = static_cast<int>(bitmap.rows) + 1;
            texture_cache::get_region_size_requirement(w, h);
            ge->m_bounds.x_max = static_cast<float>(bitmap.width) / static_cast<float>(w);
            ge->m_bounds.y_max = static_cast<float>(bitmap.rows) / static_cast<float>(h);
        }
        else
        {
            // A glyph 10 wide and 12 high with a pitch of 10 lands in a 16 by 16 image, so x_max
            // is 0.625 and y_max 0.75.
            image_alpha* image = draw_bitmap(bitmap);
            if (image)
            {
                ge->m_bi = render::create_bitmap_info_alpha(image->width, image->height, image->data);
                ge->m_bounds.x_max = static_cast<float>(bitmap.width) / static_cast<float>(image->width);
                ge->m_bounds.y_max = static_cast<float>(bitmap.rows) / static_cast<float>(image->height);
                delete image;
            }
        }
        // Blank glyphs such as a space have no width or height; the ratio is then 0 instead of a
        // division by zero.
        const float x_ratio = slot->metrics.width > 0
                                  ? static_cast<float>(slot->metrics.horiBearingX) / static_cast<float>(slot->metrics.width)
                                  : 0.0f;
        const float y_ratio = slot->metrics.height > 0
                                  ? static_cast<float>(slot->metrics.horiBearingY) / static_cast<float>(slot->metrics.height)
                                  : 0.0f;
        // Scales the bearings to the same fractions. With x_max 0.625, a left bearing of 2 on a
        // width of 10 gives x_min -0.125.
        ge->m_bounds.x_min = -(ge->m_bounds.x_max * x_ratio);
        ge->m_bounds.y_min = ge->m_bounds.y_max * y_ratio;
        // 26.6 pixels to a 1024-unit em: x 64 per pixel, x 1024 / size.
        ge->m_advance = static_cast<float>(slot->metrics.horiAdvance) * 16.0f / static_cast<float>(pixel_size);
        fe->m_ge.add(key, ge);
    }
    // Either output pointer may be null when the caller does not need it.
    if (bounds)
        *bounds = ge->m_bounds;
    if (advance)
        *advance = ge->m_advance;
    // This is the whole atlas, the same for every glyph; the glyph's place in it comes from
    // get_glyph_region.
    if (m_texture_cache)
        return m_texture_cache->get_bitmap();
    return ge->m_bi.get_ptr();
}

image_alpha* glyph_provider::draw_bitmap(const FT_Bitmap_& bitmap)
{
    if (bitmap.pitch < 0)
        return nullptr;
    int width = smallest_power_of_two_at_least(bitmap.pitch);
    if (width < 4)
        width = 4;
    const int rows = static_cast<int>(bitmap.rows);
    const int height = rows <= 1 ? 1 : smallest_power_of_two_at_least(rows);
    image_alpha* image = create_alpha(width, height);
    if (!image)
        return nullptr;
    // The glyph may cover only part of the image, so the rest has to be zero.
    std::memset(image->data, 0, static_cast<size_t>(image->pitch) * static_cast<size_t>(image->height));
    const int row_bytes = static_cast<int>(bitmap.width) < width ? static_cast<int>(bitmap.width) : width;
    // Source and image have different pitches, so rows are copied one by one. A null buffer copies
    // nothing and leaves the image blank.
    for (int y = 0; y < rows && y < height && bitmap.buffer; ++y)
        std::memcpy(image->data + static_cast<long>(y) * image->pitch, bitmap.buffer + static_cast<long>(y) * bitmap.pitch,
                    static_cast<size_t>(row_bytes));
    return image;
}

} // namespace swf

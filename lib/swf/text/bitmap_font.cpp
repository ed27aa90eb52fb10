/*
 * Turns big-endian font files into glyph pixels and metrics, and hands out one shared font object
 * per file. A request by name and style goes through the provider's table, then the font-file
 * lookup, then get_font_entity_impl; load has checked the file's offsets before a glyph is
 * decoded. The decoding get_char_image serves two callers: the atlas, which copies the pixels, and
 * the caching overload here, which keeps scaled bounds and advance per code and size. Decoded
 * pixels sit in one buffer per font, so a new decode overwrites the last one.
 */
#include "text/bitmap_font.h"

#include "base/ev_file.h"
#include "movie/log.h"
#include "render/texture_cache.h"
#include "text/bitmap_glyph_texture_cache.h"
#include "text/glyph_provider.h"

#include <climits>
#include <cstring>

namespace swf
{

namespace
{

// The increment comes first, so the first font gets 1 and 0 stays free for the atlas key of a null
// font.
std::uint32_t next_bitmap_font_serial()
{
    static std::uint32_t serial = 0;
    return ++serial;
}

// Each byte is widened to unsigned before its shift; as a plain int, a first byte of 0x80 or more
// shifted by 24 would not fit. The bytes 00 00 01 2C give 300.
std::uint32_t fnt_be32(const unsigned char* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// The result is never negative: FF FF gives 65535, not -1.
int fnt_be16(const unsigned char* p)
{
    return (p[0] << 8) | p[1];
}

// Code 65 at size 12 gives 12 x 65536 + 65 = 786497. The shift is done unsigned, and keeps the low
// 16 bits of the size.
int bitmap_glyph_key(std::uint16_t code, int pixel_size)
{
    return static_cast<int>(static_cast<std::uint32_t>(code) | (static_cast<std::uint32_t>(pixel_size) << 16));
}

} // namespace

bitmap_font_entity::bitmap_font_entity(bitmap_glyph_provider* provider, const ev_string& name)
    : m_provider(provider), m_name(name), m_height(1.0f), m_serial(next_bitmap_font_serial())
{
}

bitmap_font_entity::~bitmap_font_entity()
{
    // The table holds plain pointers to entries made with new in get_char_image, so they are
    // deleted here before it is cleared.
    for (hash<int, glyph_entity*>::const_iterator it = m_ge.begin(); it != m_ge.end(); ++it)
        delete it->value;
    m_ge.clear();
}

// Serves repeated requests from m_ge and decodes on a miss. A failure stores nothing, so the same
// code is tried again at the next call, which lets a provider without an atlas log each time.
bitmap_info* bitmap_font_entity::get_char_image(std::uint16_t code, int pixel_size, rect* bounds, float* advance)
{
    const int key = bitmap_glyph_key(code, pixel_size);
    glyph_entity* ge = nullptr;
    if (!m_ge.get(key, &ge))
    {
        bitmap_glyph_data data;
        bitmap_glyph_metrics metrics;
        if (!get_char_image(&data, code, pixel_size, &metrics))
            return nullptr;
        bitmap_glyph_texture_cache* atlas = m_provider ? m_provider->get_texture_cache() : nullptr;
        if (!atlas)
        {
            log_error("bitmap texture cache not initialized\n");
            return nullptr;
        }
        ge = new glyph_entity();
        // The extra column and row are a blank border. These steps must stay the same as in
        // add_glyph_region: the fractions below are of the region size worked out here, and would
        // point at the wrong pixels if the atlas used another.
        int region_width = metrics.m_width + 1;
        int region_height = metrics.m_height + 1;
        texture_cache::get_region_size_requirement(region_width, region_height);
        // A cell 24 pixels wide in a region of 32 gives x_max = 0.75.
        ge->m_bounds.x_max = static_cast<float>(metrics.m_width) / static_cast<float>(region_width);
        ge->m_bounds.y_max = static_cast<float>(metrics.m_height) / static_cast<float>(region_height);
        // Comes down to left / region width: with left = 6 in the case above, 0.75 x 6 / 24 =
        // 0.1875, which is 6 / 32. The test on the width avoids a division by zero.
        ge->m_bounds.x_min = metrics.m_width > 0 ? ge->m_bounds.x_max * static_cast<float>(metrics.m_left) /
                                                       static_cast<float>(metrics.m_width)
                                                 : 0.0f;
        ge->m_bounds.y_min = metrics.m_height > 0 ? ge->m_bounds.y_max * static_cast<float>(metrics.m_baseline) /
                                                        static_cast<float>(metrics.m_height)
                                                  : 0.0f;
        ge->m_advance = static_cast<float>(metrics.m_advance) * 20.0f;
        // Added once it is complete, with the failing returns behind it; from here on the
        // destructor frees it.
        m_ge.add(key, ge);
    }
    if (bounds)
        *bounds = ge->m_bounds;
    if (advance)
        *advance = ge->m_advance;
    // Asked for again because a cache hit skips the block above. On a hit without an atlas, bounds
    // and advance are still filled in although the answer is null.
    bitmap_glyph_texture_cache* atlas = m_provider ? m_provider->get_texture_cache() : nullptr;
    return atlas ? atlas->get_bitmap() : nullptr;
}

// The sizes are not checked against the buffers: the caller must supply row_count full rows on
// both sides. A row_count of 0 or less copies nothing.
void bitmap_font_entity::copy_argb(const std::uint8_t* source, int x, int y, int source_pitch,
                                   std::uint8_t* destination, int row_bytes, int row_count)
{
    if (!source || !destination || row_bytes <= 0)
        return;
    // The pitch counts bytes and x counts pixels of 4 bytes: x = 2, y = 3 with a pitch of 64
    // starts at byte 8 + 192 = 200.
    const std::uint8_t* from = source + 4L * x + static_cast<long>(y) * source_pitch;
    for (int row = 0; row < row_count; ++row)
    {
        std::memcpy(destination, from, static_cast<size_t>(row_bytes));
        destination += row_bytes;
        from += source_pitch;
    }
}

default_bitmap_font_entity::default_bitmap_font_entity(bitmap_glyph_provider* provider, const ev_string& path)
    : bitmap_font_entity(provider, path), m_file_data(nullptr), m_file(nullptr), m_glyph_count(0), m_cell_width(0),
      m_cell_height(0), m_baseline(0), m_spacing(0), m_first_code(0)
{
    // An open that failed is noticed in load, through get_error. The path doubles as the font's
    // name, by which get_font_entity recognises a file already loaded.
    load(new ev_file(path.c_str(), "rb"));
}

default_bitmap_font_entity::default_bitmap_font_entity(bitmap_glyph_provider* provider, const ev_string& name,
                                                       ev_file* file)
    : bitmap_font_entity(provider, name), m_file_data(nullptr), m_file(nullptr), m_glyph_count(0), m_cell_width(0),
      m_cell_height(0), m_baseline(0), m_spacing(0), m_first_code(0)
{
    load(file);
}

default_bitmap_font_entity::~default_bitmap_font_entity()
{
    // At most one of the two is set, depending on how load ended; deleting the null one does
    // nothing.
    delete m_file_data;
    m_file_data = nullptr;
    delete m_file;
    m_file = nullptr;
}

// Takes ownership of the file: it is deleted on each way out except the last, which keeps it in
// m_file. The header is read twice, first 40 bytes to learn the glyph count, then together with
// the offset table that count sizes. A refused file leaves m_header empty, and has_header and
// get_char_image go by that.
void default_bitmap_font_entity::load(ev_file* file)
{
    if (!file)
        return;
    if (file->get_error() != ev_file::NO_ERROR)
    {
        delete file;
        return;
    }
    // The size is measured by going to the end, so the position must return to 0 before the header
    // is read.
    file->go_to_end();
    const int file_size = file->tell();
    file->set_position(0);
    m_header.resize(HEADER_SIZE);
    if (file_size < HEADER_SIZE || file->read_bytes(m_header.data(), HEADER_SIZE) != HEADER_SIZE)
    {
        log_error("bitmap font '%s' has no header\n", m_name.c_str());
        m_header.resize(0);
        delete file;
        return;
    }
    // Height = size x 1024 / (size x 20): 51.2 for every size but 0, where
    // the division would give no number at all.
    const float size = static_cast<float>(fnt_be32(m_header.data() + 28));
    // Set before the header is accepted, so a font refused below reports this height too.
    if (size != 0.0f)
        m_height = size * (1024.0f / (size * 20.0f));

    // Must pass before the count is used: it proves that the table fits the file, and so that the
    // table size below fits an int.
    if (!accept_header(file_size))
    {
        m_header.resize(0);
        delete file;
        return;
    }
    // The header and the offset table, read again whole.
    const int table_size = static_cast<int>((static_cast<std::uint64_t>(m_glyph_count) + 11) * 4);
    m_header.resize(table_size);
    file->set_position(0);
    if (file->read_bytes(m_header.data(), table_size) != table_size)
    {
        log_error("bitmap font '%s' is cut short in its offset table\n", m_name.c_str());
        m_header.resize(0);
        delete file;
        return;
    }
    // The offsets only now in hand: each inside the file, none before the
    // table's end, none running backwards.
    std::uint32_t previous = static_cast<std::uint32_t>(table_size);
    // Runs to N inclusive, because the last offset is the end of the last glyph.
    for (std::uint32_t i = 0; i <= m_glyph_count; ++i)
    {
        const std::uint32_t at = offset(i);
        // Equal neighbours pass: they mark a code without a glyph. This check is what lets
        // get_char_image subtract offsets and index the data without testing them again.
        if (at < previous || at > static_cast<std::uint32_t>(file_size))
        {
            log_error("bitmap font '%s': offset %u of glyph %u lies outside the file\n", m_name.c_str(), at, i);
            m_header.resize(0);
            delete file;
            return;
        }
        previous = at;
    }

    if (m_provider && m_provider->get_load_into_memory())
    {
        // The block starts right after the offset table, so get_char_image has to subtract the
        // table's size from a file offset. It may be 0 bytes long, when no code has a glyph.
        const int rest = file_size - table_size;
        m_file_data = new membuf();
        m_file_data->resize(rest);
        if (rest > 0 && file->read_bytes(m_file_data->data(), rest) != rest)
        {
            log_error("bitmap font '%s' is cut short\n", m_name.c_str());
            delete m_file_data;
            m_file_data = nullptr;
            m_header.resize(0);
        }
        delete file;
        return;
    }
    // The file stays open for reading glyphs on demand. The choice is made once: a later
    // set_load_into_memory does not change a font already loaded.
    m_file = file;
}

// Assigns the fields after both checks, so a refused font keeps a glyph count of 0.
bool default_bitmap_font_entity::accept_header(int file_size)
{
    const unsigned char* h = m_header.data();
    const std::uint32_t count = fnt_be32(h + 12);
    const std::int32_t width = static_cast<std::int32_t>(fnt_be32(h + 16));
    const std::int32_t height = static_cast<std::int32_t>(fnt_be32(h + 20));
    // (N + 11) x 4 in 64 bits: the offset table must fit the file.
    const std::uint64_t table_size = (static_cast<std::uint64_t>(count) + 11) * 4;
    if (table_size > static_cast<std::uint64_t>(file_size))
    {
        log_error("bitmap font '%s' claims %u glyphs, more than its %d bytes hold\n", m_name.c_str(), count,
                  file_size);
        return false;
    }
    // The product is taken in 64 bits for the same reason. With at most 65536 pixels accepted, W x
    // H and W x 4 later fit an int.
    if (width < 1 || height < 1 || static_cast<std::int64_t>(width) * height > MAX_CELL_PIXELS)
    {
        log_error("bitmap font '%s' has a cell of %d x %d pixels\n", m_name.c_str(), width, height);
        return false;
    }
    m_glyph_count = count;
    m_cell_width = width;
    m_cell_height = height;
    // These three are signed and may be negative; the index and advance sums in get_char_image are
    // done in wider types to allow for it.
    m_baseline = static_cast<std::int32_t>(fnt_be32(h + 24));
    m_spacing = static_cast<std::int32_t>(fnt_be32(h + 32));
    m_first_code = static_cast<std::int32_t>(fnt_be32(h + 36));
    return true;
}

// The index must be at most m_glyph_count, with the whole table in m_header. Offset 2 is read at
// byte 40 + 8 = 48.
std::uint32_t default_bitmap_font_entity::offset(std::uint32_t index) const
{
    return fnt_be32(m_header.data() + HEADER_SIZE + 4 * static_cast<std::size_t>(index));
}

// The pixels are the same at every size; pixel_size acts on the advance alone. data->m_pixels
// points into m_pixels, so it holds until this font decodes another glyph or is destroyed.
bool default_bitmap_font_entity::get_char_image(bitmap_glyph_data* data, std::uint16_t code, int pixel_size,
                                                bitmap_glyph_metrics* metrics)
{
    if (!has_header())
        return false;
    // With a first code of 32, code 65 is glyph 33. Codes below the first give a negative index
    // and are refused.
    const std::int64_t index = static_cast<std::int64_t>(code) - m_first_code;
    if (index < 0 || index >= static_cast<std::int64_t>(m_glyph_count))
        return false;
    const std::uint32_t start = offset(static_cast<std::uint32_t>(index));
    const std::uint32_t end = offset(static_cast<std::uint32_t>(index) + 1);
    // Both checked against the file when it was read.
    if (start == end)
        return false;
    const int length = static_cast<int>(end - start);
    const unsigned char* record = nullptr;
    if (m_file_data)
    {
        // With a table of 424 bytes, a glyph at file offset 1000 lies at byte 576 of the block.
        record = m_file_data->data() + (start - static_cast<std::uint32_t>(m_header.size()));
    }
    else if (m_file)
    {
        // The buffer grows and never shrinks, so after a long glyph its size says nothing about
        // this one; length is the limit below.
        if (m_glyph_buffer.size() < length)
            m_glyph_buffer.resize(length);
        // A failed seek or short read costs this call its glyph, not the font: the next call reads
        // again.
        if (m_file->set_position(static_cast<int>(start)) != 0 ||
            m_file->read_bytes(m_glyph_buffer.data(), length) != length)
            return false;
        record = m_glyph_buffer.data();
    }
    // Left and right columns at least.
    if (!record || length < 4)
        return false;
    const int left = fnt_be16(record);
    const int right = fnt_be16(record + 2);

    if (data)
    {
        const int count = m_cell_width * m_cell_height;
        if (m_pixels.size() < count)
            m_pixels.resize(count);
        std::uint32_t* out = m_pixels.data();
        int produced = 0;
        int at = 4;
        // A packet that would run past the record ends the glyph; what it
        // did not fill stays clear.
        while (produced < count && at < length)
        {
            // Control byte 0x83 means one pixel word repeated 4 times; 0x02 means 3 separate pixel
            // words, 12 bytes.
            const int control = record[at++];
            int run = (control & 0x7F) + 1;
            // Clipped so that a run cannot write past the cell.
            if (run > count - produced)
                run = count - produced;
            if (control & 0x80)
            {
                if (length - at < 4)
                    break;
                const std::uint32_t pixel = fnt_be32(record + at);
                at += 4;
                for (int i = 0; i < run; ++i)
                    out[produced++] = pixel;
            }
            else
            {
                // Whole pixels still in the record; these are copied before a short packet ends
                // the glyph.
                const int available = (length - at) / 4;
                const int n = run < available ? run : available;
                for (int i = 0; i < n; ++i, at += 4)
                    out[produced++] = fnt_be32(record + at);
                if (n < run)
                    break;
            }
        }
        // The buffer is reused, so without this the tail of an earlier glyph would show.
        for (int i = produced; i < count; ++i)
            out[i] = 0;
        data->m_pitch = m_cell_width * 4;
        data->m_width = m_cell_width;
        data->m_height = m_cell_height;
        data->m_pixels = out;
    }
    if (metrics)
    {
        // Avoids dividing by zero just below.
        if (pixel_size < 1)
            pixel_size = 1;
        metrics->m_left = left;
        metrics->m_baseline = m_baseline;
        metrics->m_width = m_cell_width;
        metrics->m_height = m_cell_height;
        // Both columns belong to the glyph, hence the + 1. With spacing 2, left 3 and right 12 the
        // sum is 12 pixels; at size 32 the scale is 1024 / 640 = 1.6, giving 19.2, cut to 19.
        const double advance = (static_cast<double>(m_spacing) + right - left + 1) *
                               static_cast<double>(1024.0f / (static_cast<float>(pixel_size) * 20.0f));
        // Converting a double outside int's range is undefined, so extreme spacings are clamped
        // first.
        metrics->m_advance = advance >= INT_MAX ? INT_MAX : advance <= INT_MIN ? INT_MIN : static_cast<int>(advance);
    }
    return true;
}

bitmap_glyph_provider::bitmap_glyph_provider(int texture_width, int texture_height, bool load_into_memory)
    : m_load_into_memory(load_into_memory), m_texture_cache(nullptr)
{
    // Without positive sizes there is no atlas, and the caching get_char_image then answers null.
    if (texture_width > 0 && texture_height > 0)
        m_texture_cache = new bitmap_glyph_texture_cache(texture_width, texture_height);
}

bitmap_glyph_provider::~bitmap_glyph_provider()
{
    // The fonts hold a plain pointer back to this provider, so one that is referenced elsewhere
    // must not be asked for glyphs after this.
    m_font_entity.clear();
    if (m_texture_cache)
    {
        m_texture_cache->reset();
        delete m_texture_cache;
        m_texture_cache = nullptr;
    }
}

bitmap_font_entity* bitmap_glyph_provider::get_font_entity(const ev_string& font_name, bool is_bold, bool is_italic)
{
    ev_string name = font_name;
    if (is_bold)
        name += "B";
    if (is_italic)
        name += "I";
    const ev_stringi key(name);
    smart_ptr<bitmap_font_entity> found;
    // A stored null counts as found, so a name without a bitmap font does not repeat the file
    // lookup.
    if (m_font_entity.get(key, &found))
        return found.get_ptr();

    ev_string path;
    smart_ptr<bitmap_font_entity> font;
    if (swf::get_fontfile(font_name.c_str(), path, is_bold, is_italic) &&
        (std::strstr(path.c_str(), ".fnt") || std::strstr(path.c_str(), ".FNT")))
    {
        // Another name or style may have led to the same path; sharing the entity shares its glyph
        // cache and atlas serial. This works as long as get_font_entity_impl names the font by its
        // path.
        for (stringi_hash<smart_ptr<bitmap_font_entity>>::const_iterator it = m_font_entity.begin();
             it != m_font_entity.end(); ++it)
        {
            if (it->value && it->value->get_name() == path)
            {
                font = it->value;
                break;
            }
        }
        if (!font)
            font = get_font_entity_impl(path);
    }
    // Stored even when null. The caller gets a plain pointer that the table keeps alive, so
    // emptying get_font_cache can free the font under it.
    m_font_entity.set(key, font);
    return font.get_ptr();
}

} // namespace swf

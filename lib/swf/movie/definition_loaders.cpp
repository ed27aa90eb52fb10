#include "movie/definition_loaders.h"

#include "base/ev_file.h"
#include "base/ev_string.h"
#include "base/image.h"
#include "base/membuf.h"
#include "base/zlib_data.h"
#include "display/player.h"
#include "movie/movie_def_impl.h"
#include "movie/log.h"
#include "movie/movie_definition.h"
#include "movie/sound_sample.h"
#include "movie/stream.h"
#include "render/render_handler.h"
#include "text/font.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace swf
{

namespace
{

texture_loader_callback s_texture_loader_callback = nullptr;

// The largest unpacked native image a record may announce.
const std::int64_t NATIVE_IMAGE_MAX_BYTES = IMAGE_MAX_BYTES;

// Packed bytes handed to zlib at a time within a record: zlib decodes the
// last few bytes of every piece on its slow path, so the pieces are large.
const int kInflateChunkSize = 65536;

// Whether `packed` bytes of zlib data could unpack to `unpacked` bytes:
// deflate expands at most 1032 to 1. Sizes beyond that come from a lying
// record and would only allocate memory that is never filled.
bool zlib_can_deliver(std::int64_t unpacked, std::int64_t packed)
{
    return unpacked <= (packed > 0 ? packed : 0) * 1032 + 64;
}

// The bytes left in the record that the file really holds: a record may
// claim more than the file has, and only bytes present can inflate.
std::int64_t bytes_present_in_record(stream* in)
{
    const int here = in->get_position();
    const std::int64_t claimed = static_cast<std::int64_t>(in->get_tag_end_position()) - here;
    ev_file* file = in->get_input();
    if (!file || file->go_to_end() != 0)
        return claimed;
    const std::int64_t present = static_cast<std::int64_t>(file->tell()) - here;
    file->set_position(here);
    return present < claimed ? present : claimed;
}

void add_loaded_bitmap_character(movie_definition_sub* m, int id, bitmap_info* bi)
{
    // Held while offered: a sprite refuses definitions, and one nobody keeps
    // is freed here.
    smart_ptr<bitmap_character_def> def = new bitmap_character(m->get_player(), bi);
    m->add_bitmap_character(id, def.get_ptr());
}

// Premultiplied colour back to straight colour; a colour above its alpha
// (which a premultiplied pixel cannot hold) saturates. c * 255 / alpha is
// taken as (c * 255 * m) >> 24 with m = ceil(2^24 / alpha): for numerators
// up to 255 * 255 the error stays below the smallest gap to the next whole
// number, so the quotient is exact, and a million-pixel bitmap does not
// pay three divisions a pixel.
struct unpremultiplier
{
    explicit unpremultiplier(int alpha) : m(multipliers()[alpha]) {}
    std::uint8_t operator()(int c) const
    {
        const std::uint64_t straight = (static_cast<std::uint64_t>(c) * 255u * m) >> 24;
        return static_cast<std::uint8_t>(straight > 255 ? 255 : straight);
    }
    // m for every alpha from 1 to 255 (entry 0 is unused).
    static const std::uint32_t* multipliers()
    {
        static const struct table
        {
            table()
            {
                m[0] = 0;
                for (std::uint32_t a = 1; a < 256; ++a)
                    m[a] = ((1u << 24) + a - 1) / a;
            }
            std::uint32_t m[256];
        } t;
        return t.m;
    }
    std::uint64_t m;
};

// A record's zlib data inflated piece by piece: the pieces together get
// what one inflation into a buffer of their total size gets, through the
// same reads of the input and with the same log lines. Within a record
// whose end is known, zlib is fed as much of the record as a chunk holds:
// what follows the zlib data inside the record is skipped by the record's
// close anyway. Without a known end the data is fed a byte at a time, so
// that nothing after it is consumed.
class record_inflater
{
public:
    record_inflater(ev_file* in, int end_position)
        : m_in(in), m_end(end_position), m_done(false), m_chunk(new std::uint8_t[kInflateChunkSize])
    {
        const int err = m_inflater.init_result();
        if (err != Z_OK)
        {
            log_error("error: inflate_wrapper() inflateInit() returned %d\n", err);
            m_done = true;
        }
    }

    // Up to size more inflated bytes into dst; the bytes written.
    int read(std::uint8_t* dst, int size)
    {
        z_stream& z = m_inflater.stream;
        z.next_out = dst;
        z.avail_out = static_cast<uInt>(size > 0 ? size : 0);
        while (!m_done && z.avail_out > 0)
            step();
        return (size > 0 ? size : 0) - static_cast<int>(z.avail_out);
    }

    // As read, with what the data does not reach set to zero.
    void read_or_zero(std::uint8_t* dst, int size)
    {
        const int written = read(dst, size);
        if (size > written)
            std::memset(dst + written, 0, static_cast<size_t>(size - written));
    }

    // After the last read: the rest of the data is taken in (without room
    // for output) until it ends or fails, as a single inflation would.
    void finish()
    {
        z_stream& z = m_inflater.stream;
        // zlib wants somewhere to write even when it has no room.
        z.next_out = &m_no_room;
        z.avail_out = 0;
        while (!m_done)
            step();
    }

    int total_out() const { return static_cast<int>(m_inflater.stream.total_out); }

private:
    // One call of inflate, after more input when it has none left.
    void step()
    {
        z_stream& z = m_inflater.stream;
        if (z.avail_in == 0)
        {
            int want = 1;
            if (m_end >= 0)
            {
                const int left = m_end - m_in->tell();
                if (left <= 0)
                {
                    m_done = true;
                    return;
                }
                want = left < kInflateChunkSize ? left : kInflateChunkSize;
            }
            const int got = m_in->read_bytes(m_chunk.get(), want);
            if (got <= 0)
            {
                m_done = true;
                return;
            }
            z.next_in = m_chunk.get();
            z.avail_in = static_cast<uInt>(got);
        }
        const int err = m_inflater.inflate(Z_SYNC_FLUSH);
        if (err == Z_STREAM_END)
            m_done = true;
        else if (err != Z_OK)
        {
            log_error("error: inflate_wrapper() inflate() returned %d\n", err);
            m_done = true;
        }
    }

    ev_file* m_in;
    int m_end;
    bool m_done;
    zlib_data_inflater m_inflater;
    std::unique_ptr<std::uint8_t[]> m_chunk;
    std::uint8_t m_no_room = 0;
};

// Rows inflated at a time: about this many bytes, so that they are still in
// the cache when they are converted.
const int kRowBatchBytes = 32768;

// Hands each of height rows of pitch inflated bytes to convert(row, y), a
// batch of rows inflated at a time; rows the data does not reach are zero.
template <class Convert>
void convert_rows(record_inflater& data, int height, std::int64_t pitch, Convert convert)
{
    const std::int64_t batch = pitch >= kRowBatchBytes ? 1 : kRowBatchBytes / (pitch > 0 ? pitch : 1);
    std::unique_ptr<std::uint8_t[]> rows(new std::uint8_t[batch * pitch > 0 ? batch * pitch : 1]);
    for (int first = 0; first < height; first += static_cast<int>(batch))
    {
        const int count = height - first < batch ? height - first : static_cast<int>(batch);
        data.read_or_zero(rows.get(), static_cast<int>(count * pitch));
        for (int r = 0; r < count; ++r)
            convert(rows.get() + r * pitch, first + r);
    }
}

void decode_lossless_pixels(stream* in, int tag_type, int format, int width, int height, int table_size,
                            image_base* image)
{
    ev_file* file = in->get_input();
    const int end = in->get_tag_end_position();
    const int channels = tag_type == 36 ? 4 : 3;
    if (format != 3 && format != 4 && format != 5)
        return;
    record_inflater data(file, end);
    if (format == 3)
    {
        const int colours = table_size + 1;
        const std::int64_t pitch = (static_cast<std::int64_t>(width) + 3) & ~3;
        std::uint8_t table[256 * 4];
        data.read_or_zero(table, colours * channels);
        convert_rows(data, height, pitch, [&](const std::uint8_t* indices, int y) {
            std::uint8_t* out = scanline(image, y);
            for (int x = 0; x < width; ++x)
            {
                const int index = indices[x];
                for (int c = 0; c < channels; ++c)
                    // An index past the table is transparent black.
                    out[x * channels + c] = index < colours ? table[index * channels + c] : 0;
            }
        });
    }
    else if (format == 4)
    {
        const std::int64_t pitch = (static_cast<std::int64_t>(width) * 2 + 3) & ~3;
        convert_rows(data, height, pitch, [&](const std::uint8_t* row, int y) {
            std::uint8_t* out = scanline(image, y);
            for (int x = 0; x < width; ++x)
            {
                // 15-bit pixels, first byte high: 0RRRRRGG GGGBBBBB.
                const int v = (row[x * 2] << 8) | row[x * 2 + 1];
                out[x * channels + 0] = static_cast<std::uint8_t>(((v >> 10) & 0x1F) << 3);
                out[x * channels + 1] = static_cast<std::uint8_t>(((v >> 5) & 0x1F) << 3);
                out[x * channels + 2] = static_cast<std::uint8_t>((v & 0x1F) << 3);
                if (channels == 4)
                    out[x * 4 + 3] = 255;
            }
        });
    }
    else if (format == 5)
    {
        convert_rows(data, height, static_cast<std::int64_t>(width) * 4, [&](const std::uint8_t* row, int y) {
            std::uint8_t* out = scanline(image, y);
            for (int x = 0; x < width; ++x)
            {
                const std::uint8_t* p = row + x * 4;
                if (channels == 3)
                {
                    out[x * 3 + 0] = p[1];
                    out[x * 3 + 1] = p[2];
                    out[x * 3 + 2] = p[3];
                }
                else if (p[0] == 0)
                {
                    out[x * 4 + 0] = out[x * 4 + 1] = out[x * 4 + 2] = out[x * 4 + 3] = 0;
                }
                else if (p[0] == 255)
                {
                    // Opaque: premultiplied and straight colour agree.
                    out[x * 4 + 0] = p[1];
                    out[x * 4 + 1] = p[2];
                    out[x * 4 + 2] = p[3];
                    out[x * 4 + 3] = 255;
                }
                else
                {
                    const unpremultiplier straight(p[0]);
                    out[x * 4 + 0] = straight(p[1]);
                    out[x * 4 + 1] = straight(p[2]);
                    out[x * 4 + 2] = straight(p[3]);
                    out[x * 4 + 3] = p[0];
                }
            }
        });
    }
    data.finish();
}

} // namespace

void register_texture_loader_callback(texture_loader_callback cb)
{
    s_texture_loader_callback = cb;
}

texture_loader_callback get_texture_loader_callback()
{
    return s_texture_loader_callback;
}

int inflate_wrapper(ev_file* in, void* buffer, int size, int end_position)
{
    record_inflater data(in, end_position);
    data.read(static_cast<std::uint8_t*>(buffer), size);
    data.finish();
    return data.total_out();
}

void define_bits_jpeg_loader(stream* in, int, movie_definition_sub* m)
{
    const int id = in->read_u16();
    if (m->get_create_bitmaps() == DO_LOAD_BITMAPS)
        log_error("the SWF player is not linked to jpeglib -- can't load jpeg image data!\n");
    add_loaded_bitmap_character(m, id, render::create_bitmap_info_empty());
}

void define_bits_jpeg2_loader(stream* in, int tag_type, movie_definition_sub* m)
{
    define_bits_jpeg_loader(in, tag_type, m);
}

void define_bits_jpeg3_loader(stream* in, int, movie_definition_sub* m)
{
    const int id = in->read_u16();
    in->read_u32(); // where the alpha data starts
    if (m->get_create_bitmaps() == DO_LOAD_BITMAPS)
        log_error("the SWF player is not linked to jpeglib/zlib -- can't load jpeg/zipped image data!\n");
    add_loaded_bitmap_character(m, id, render::create_bitmap_info_empty());
}

void jpeg_tables_loader(stream*, int, movie_definition_sub*) {}

void define_bits_lossless_2_loader(stream* in, int tag_type, movie_definition_sub* m)
{
    const int id = in->read_u16();
    const int format = in->read_u8();
    const int width = in->read_u16();
    const int height = in->read_u16();
    const int table_size = format == 3 ? in->read_u8() : 0;

    bitmap_info* bi = nullptr;
    if (m->get_create_bitmaps() == DO_LOAD_BITMAPS && in->get_position() < in->get_tag_end_position())
    {
        const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
        const std::int64_t packed = bytes_present_in_record(in);
        image_base* image = nullptr;
        if (!zlib_can_deliver(pixels, packed))
            image = nullptr;
        else if (tag_type == 36)
            image = create_rgba(width, height);
        else
            image = create_rgb(width, height);
        if (!image)
        {
            log_error("define_bits_lossless_2_loader: a %d x %d bitmap (id %d) is too large; left empty\n", width,
                      height, id);
        }
        else
        {
            // Formats without a decoder leave a cleared image (the decoders
            // write every pixel).
            if (format != 3 && format != 4 && format != 5)
                for (int y = 0; y < height; ++y)
                    std::fill(scanline(image, y), scanline(image, y) + width * (tag_type == 36 ? 4 : 3), 0);
            decode_lossless_pixels(in, tag_type, format, width, height, table_size, image);
            bi = tag_type == 36 ? render::create_bitmap_info_rgba(static_cast<image_rgba*>(image))
                                : render::create_bitmap_info_rgb(static_cast<image_rgb*>(image));
            delete image;
        }
    }
    if (!bi)
        bi = render::create_bitmap_info_empty();
    add_loaded_bitmap_character(m, id, bi);
}

void define_native_image_loader(stream* in, int, movie_definition_sub* m)
{
    const int id = in->read_u16();
    const int width = in->read_u16();
    const int height = in->read_u16();
    const bool packed = in->read_u8() != 0;
    const std::uint32_t size = static_cast<std::uint32_t>(in->read_u32());

    // The size comes from the file: raw data must lie within the record,
    // packed data may not unpack to more than an image can hold.
    const std::int64_t available = static_cast<std::int64_t>(in->get_tag_end_position()) - in->get_position();
    if ((!packed && static_cast<std::int64_t>(size) > available) ||
        (packed && (static_cast<std::int64_t>(size) > NATIVE_IMAGE_MAX_BYTES || !zlib_can_deliver(size, available))))
    {
        log_error("define_native_image_loader: image %d claims %u bytes; refused\n", id, size);
        add_loaded_bitmap_character(m, id, render::create_bitmap_info_empty());
        return;
    }
    membuf* buffer = new membuf();
    if (packed && size > 0)
    {
        buffer->resize(static_cast<int>(size));
        std::memset(buffer->data(), 0, size);
        inflate_wrapper(in->get_input(), buffer->data(), static_cast<int>(size), in->get_tag_end_position());
    }
    else if (size > 0)
    {
        // A record may claim to run past the end of the file: raw bytes are
        // taken in pieces as they arrive, so memory follows what the file
        // holds, not what it claims.
        unsigned char piece[65536];
        std::uint32_t left = size;
        while (left > 0)
        {
            const int want = static_cast<int>(left < sizeof(piece) ? left : sizeof(piece));
            const int got = in->get_input()->read_bytes(piece, want);
            if (got > 0)
                buffer->append(piece, got);
            if (got < want)
                break;
            left -= static_cast<std::uint32_t>(got);
        }
        if (buffer->size() != static_cast<int>(size))
        {
            log_error("define_native_image_loader: image %d claims %u bytes; the file holds %d; refused\n", id, size,
                      buffer->size());
            delete buffer;
            add_loaded_bitmap_character(m, id, render::create_bitmap_info_empty());
            return;
        }
    }
    add_loaded_bitmap_character(m, id, render::create_bitmap_info_native(width, height, buffer));
}

void frame_label_loader(stream* in, int, movie_definition_sub* m)
{
    ev_string label;
    in->read_string(&label);
    m->add_frame_name(label.c_str());
}

void substitute_bitmap_character(ev_string& name, bitmap_character_def* def, movie_definition_sub*)
{
    if (!s_texture_loader_callback || !def)
        return;
    bitmap_info* bi = def->get_bitmap_info();
    if (!bi)
        return;
    duz::video::ITexture* texture = s_texture_loader_callback(name.c_str(), bi->get_width(), bi->get_height());
    if (texture)
        bi->set_texture(texture);
}

void export_loader(stream* in, int, movie_definition_sub* m)
{
    const int count = in->read_u16();
    for (int i = 0; i < count; ++i)
    {
        const int start = in->get_position();
        if (start >= in->get_tag_end_position())
            break;
        const int id = in->read_u16();
        ev_string name;
        in->read_string(&name);
        // A record whose length runs past the data's end reads nothing
        // more: the loop ends there instead of looking up and logging up to
        // 65,535 empty entries.
        if (in->get_position() == start)
            break;
        if (font* f = m->get_font(id))
            m->export_resource(name, f);
        else if (character_def* def = m->get_character_def(id))
            m->export_resource(name, def);
        else if (bitmap_character_def* bitmap = m->get_bitmap_character(id))
        {
            m->export_resource(name, bitmap);
            substitute_bitmap_character(name, bitmap, m);
        }
        else if (sound_sample* sound = m->get_sound_sample(id))
            m->export_resource(name, sound);
        else
            log_error("export error: don't know how to export resource '%s'\n", name.c_str());
    }
}

// Imports and scripts name files beside the movie: nothing absolute,
// nothing above.
bool movie_url_is_safe(const char* url)
{
    if (!url[0] || url[0] == '/' || url[0] == '\\' || (url[0] && url[1] == ':'))
        return false;
    const char* part = url;
    for (;;)
    {
        const char* end = part;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        if (end - part == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (!*end)
            return true;
        part = end + 1;
    }
}

void import_loader(stream* in, int, movie_definition_sub* m)
{
    ev_string source_url;
    in->read_string(&source_url);
    const int count = in->read_u16();

    player* p = m->get_player();
    if (!p)
        return;
    movie_def_impl* source = nullptr;
    if (movie_url_is_safe(source_url.c_str()))
    {
        source = p->create_movie(source_url.c_str());
        if (!source && p->get_workdir()[0])
            source = p->create_movie((ev_string(p->get_workdir()) + source_url).c_str());
    }
    if (!source)
    {
        log_error("can't import movie from url %s\n", source_url.c_str());
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const int start = in->get_position();
        if (start >= in->get_tag_end_position())
            break;
        const int id = in->read_u16();
        ev_string symbol;
        in->read_string(&symbol);
        if (in->get_position() == start)
            break;
        character_def* def = source->get_exported_resource(symbol);
        if (!def)
            continue;
        if (def->is(18))
            m->add_font(id, static_cast<font*>(def));
        else if (def->is(9))
            m->add_character(id, def);
    }
}

void define_abc_loader(stream* in, int, movie_definition_sub* m)
{
    in->read_u32(); // flags
    ev_string name;
    in->read_string(&name);
    const smart_ptr<abc_def> abc = new abc_def(m->get_player());
    if (abc->read(in, m))
        m->add_abc(name, abc.get_ptr());
}

void symbol_class_loader(stream* in, int, movie_definition_sub* m)
{
    const int count = in->read_u16();
    for (int i = 0; i < count; ++i)
    {
        const int start = in->get_position();
        if (start >= in->get_tag_end_position())
            break;
        const int id = in->read_u16();
        ev_string class_name;
        in->read_string(&class_name);
        // A record whose length runs past the file's end reads nothing
        // more: the loop ends there instead of counting on through zeros.
        if (in->get_position() == start)
            break;
        m->add_symbol_class(id, class_name);
    }
}

void define_scene_loader(stream* in, int, movie_definition_sub* m)
{
    const int scenes = in->read_vu32();
    for (int i = 0; i < scenes && in->get_position() < in->get_tag_end_position(); ++i)
    {
        const int start = in->get_position();
        const int frame = in->read_vu32();
        ev_string name;
        in->read_string(&name);
        if (in->get_position() == start)
            break;
        m->add_scene(frame, name);
    }
    const int labels = in->read_vu32();
    for (int i = 0; i < labels && in->get_position() < in->get_tag_end_position(); ++i)
    {
        const int start = in->get_position();
        const int frame = in->read_vu32();
        ev_string label;
        in->read_string(&label);
        if (in->get_position() == start)
            break;
        m->add_frame_label(frame, label);
    }
}

void define_font_name(stream* in, int, movie_definition_sub* m)
{
    const int id = in->read_u16();
    ev_string name;
    ev_string copyright;
    in->read_string(&name);
    in->read_string(&copyright);
    if (font* f = m->get_font(id))
        f->set_font_name(name);
}

void define_csm_textsetting_loader(stream* in, int tag_type, movie_definition_sub* m)
{
    const int id = in->read_u16();
    if (character_def* def = m->get_character_def(id))
        def->csm_textsetting(in, tag_type);
    else
        log_error("define_csm_textsetting_loader: can't find text w/ id %d\n", id);
}

void define_enable_debugger_loader(stream* in, int tag_type, movie_definition_sub*)
{
    if (tag_type == 64)
        in->read_u16();
    ev_string digest;
    in->read_string(&digest);
}

void define_metadata_loader(stream* in, int, movie_definition_sub*)
{
    ev_string metadata;
    in->read_string(&metadata);
}

void define_tabindex_loader(stream* in, int, movie_definition_sub*)
{
    in->read_u16();
    in->read_u16();
}

void define_video_loader(stream* in, int, movie_definition_sub*)
{
    in->read_u16();
}

void video_loader(stream* in, int, movie_definition_sub* m)
{
    m->get_character_def(in->read_u16());
}

void define_file_attribute_loader(stream* in, int, movie_definition_sub* m)
{
    const int flags = in->read_u8();
    in->read_uint(24);
    m->m_attributes[0] = (flags & 0x08) != 0; // ActionScript 3
    m->m_attributes[1] = (flags & 0x10) != 0; // has metadata
}

} // namespace swf

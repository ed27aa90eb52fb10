/*
 * Parses a SWF file into the tables a movie plays from and hands out its instances. read() checks
 * the header, sets up inflation for a compressed body and runs read_tags(), which passes records
 * to their loaders; these call back into the add_ methods, which file the results by id, name or
 * frame. m_loading_frame ties the per-frame records together. create_instance() then builds a root
 * over the tables. The cache methods work on characters that are already loaded, since they add
 * data to them and create none.
 */
#include "movie/movie_def_impl.h"

#include "as/swf_avm2.h"
#include "base/ev_file.h"
#include "base/zlib_adapter.h"
#include "display/root.h"
#include "display/sprite_instance.h"
#include "movie/execute_tag.h"
#include "movie/log.h"
#include "movie/sound_sample.h"
#include "movie/stream.h"
#include "movie/tag_loader.h"
#include "text/font.h"

#include <cmath>

namespace swf
{

namespace
{

// The lists own their tags through raw pointers. Clearing each list after the deletes leaves no
// pointer behind for a later pass.
void delete_execute_tags(array<execute_tag_list>& frames)
{
    for (int f = 0; f < frames.size(); ++f)
    {
        execute_tag_list& tags = frames[f];
        for (int i = 0; i < tags.size(); ++i)
            delete tags[i];
        tags.clear();
    }
}

} // namespace

movie_def_impl::movie_def_impl(player* p, create_bitmaps_flag cb, create_font_shapes_flag cfs)
    : movie_definition_sub(p), m_create_bitmaps(cb), m_create_font_shapes(cfs), m_frame_rate(30.0f), m_version(0),
      m_loaded_bytes(0), m_jpeg_in(nullptr), m_str(nullptr), m_file_bytes(0), m_zlib_in(nullptr),
      m_origin_in(nullptr), m_logged_extra_frames(false)
{
}

movie_def_impl::~movie_def_impl()
{
    m_stop_loading = true;
    delete_execute_tags(m_playlist);
    delete_execute_tags(m_init_action_list);
    m_frame_labels.clear();
    m_scenes.clear();
    m_symbol_classes.clear();
    m_abc = nullptr;
    m_abc_name = "";
    m_bitmap_list.clear();
    m_imports.clear();
    m_exports.clear();
    m_named_frames.clear();
    m_init_action_list.clear();
    m_playlist.clear();
    m_sound_samples.clear();
    m_bitmap_characters.clear();
    m_fonts.clear();
    m_characters.clear();
    // Only when read() was left half way (it always finishes on one thread).
    delete m_jpeg_in;
    // Each reader goes before the one it reads from: the stream, then the inflater, then the file.
    delete m_str;
    delete m_zlib_in;
    delete m_origin_in;
}

// Takes over `in`: it is closed and deleted at the end of read_tags(), or deleted here when the
// header is refused. With a null file nothing is read.
void movie_def_impl::read(ev_file* in)
{
    m_origin_in = in;
    if (!in)
        return;
    const int start = in->tell();
    std::uint8_t header_bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // A file shorter than the header is no movie at all (its zero-filled
    // fields would otherwise pass for an empty one).
    const bool whole_header = in->read_bytes(header_bytes, 8) == 8;
    // Both fields are little-endian. The top byte is widened before its shift, since a byte of
    // 0x80 or more shifted by 24 would not fit a signed int.
    const std::uint32_t header = header_bytes[0] | (header_bytes[1] << 8) | (header_bytes[2] << 16) |
                                 (static_cast<std::uint32_t>(header_bytes[3]) << 24);
    const std::uint32_t file_length = header_bytes[4] | (header_bytes[5] << 8) | (header_bytes[6] << 16) |
                                      (static_cast<std::uint32_t>(header_bytes[7]) << 24);
    m_version = static_cast<int>(header >> 24);
    m_file_bytes = static_cast<int>(static_cast<std::uint32_t>(start) + file_length);

    const std::uint32_t signature = header & 0x00FFFFFF;
    const std::uint32_t plain = 'F' | ('W' << 8) | ('S' << 16);
    const std::uint32_t compressed = 'C' | ('W' << 8) | ('S' << 16);
    if (!whole_header || (signature != plain && signature != compressed))
    {
        log_error("swf::movie_def_impl::read() -- file does not start with a SWF header!\n");
        delete m_origin_in;
        m_origin_in = nullptr;
        return;
    }

    ev_file* body = in;
    // The eight header bytes are stored plain in this form too, so the inflater takes over from
    // the current position. A stated length of 1000 makes m_file_bytes 992.
    if (signature == compressed)
    {
        m_zlib_in = zlib_adapter::make_inflater(in);
        body = m_zlib_in;
        // Inflated positions count from the body; the length counts the
        // eight header bytes too.
        m_file_bytes = static_cast<int>(file_length - 8);
    }

    m_str = new stream(body);
    m_frame_size.read(m_str);
    // An 8.8 fixed-point number: 0x1800 is 6144, and 6144 / 256 gives 24 frames a second.
    m_frame_rate = static_cast<float>(m_str->read_u16()) / 256.0f;
    m_frame_count = m_str->read_u16();
    if (m_frame_count == 0)
        m_frame_count = 1;

    // The frame lists grow as records reach their frames: a header may
    // announce 65,535 frames over a file that holds two.
    read_tags();
}

// Ends by releasing the stream and the files, so a second call finds m_str null and returns at
// once. That is what movie_def_loader() meets after a finished read().
void movie_def_impl::read_tags()
{
    if (!m_str)
        return;
    // Compared as unsigned, so that a stated length of 2 GB or more, negative as an int, does not
    // end the loop before the first tag.
    while (static_cast<std::uint32_t>(m_str->get_position()) < static_cast<std::uint32_t>(m_file_bytes) &&
           !m_stop_loading)
    {
        const int tag_type = m_str->open_tag();
        if (tag_type == 1)
        {
            // Show-frame: the records that follow belong to the next frame. It is counted here and
            // goes to no loader.
            ++m_loading_frame;
        }
        else
        {
            tag_loader_function lf = nullptr;
            if (get_tag_loader(tag_type, &lf) && lf)
                lf(m_str, tag_type, this);
            else
                log_msg("*** no tag loader for type %d\n", tag_type);
        }
        m_str->close_tag();

        // An end tag that closes exactly at the stated length ends the loop by its condition;
        // anywhere else the loop is left here, before m_loaded_bytes is updated.
        if (tag_type == 0 && m_str->get_position() != m_file_bytes)
        {
            log_msg("warning: hit stream-end tag, but not at the end of the file yet; stopping for safety\n");
            break;
        }
        m_loaded_bytes = m_str->get_position();
    }

    delete m_jpeg_in;
    m_jpeg_in = nullptr;
    if (m_zlib_in)
    {
        m_zlib_in->close();
        delete m_zlib_in;
        m_zlib_in = nullptr;
    }
    delete m_str;
    m_str = nullptr;
    if (m_origin_in)
    {
        m_origin_in->close();
        delete m_origin_in;
        m_origin_in = nullptr;
    }
}

int movie_def_loader(void* definition)
{
    static_cast<movie_def_impl*>(definition)->read_tags();
    return 0;
}

float movie_def_impl::get_width_pixels() const
{
    // Twips to whole pixels, rounded up: a width of 11001 twips is 550.05 pixels and comes out as
    // 551.
    return std::ceil((m_frame_size.x_max - m_frame_size.x_min) / 20.0f);
}

float movie_def_impl::get_height_pixels() const
{
    return std::ceil((m_frame_size.y_max - m_frame_size.y_min) / 20.0f);
}

// Takes ownership of the decoder. Setting the one already held must do nothing, or it would be
// freed and then kept.
void movie_def_impl::set_jpeg_loader(jpeg_input* decoder)
{
    if (decoder == m_jpeg_in)
        return;
    delete m_jpeg_in;
    m_jpeg_in = decoder;
}

void movie_def_impl::add_character(int id, character_def* def)
{
    m_characters.add(id, def);
}

// A pending import is logged, but the lookup still runs. The returned pointer carries no reference
// for the caller: the table's own keeps the character alive.
character_def* movie_def_impl::get_character_def(int id)
{
    if (in_import_table(id))
        log_error("get_character_def(): character_id %d is still waiting to be imported\n", id);
    smart_ptr<character_def> def;
    m_characters.get(id, &def);
    return def.get_ptr();
}

void movie_def_impl::add_font(int id, font* f)
{
    m_fonts.add(id, f);
}

font* movie_def_impl::get_font(int id)
{
    if (in_import_table(id))
        log_error("get_font(): font_id %d is still waiting to be imported\n", id);
    smart_ptr<font> f;
    m_fonts.get(id, &f);
    return f.get_ptr();
}

void movie_def_impl::add_bitmap_character(int id, bitmap_character_def* def)
{
    m_bitmap_characters.add(id, def);
    if (def)
        add_bitmap_info(def->get_bitmap_info());
}

bitmap_character_def* movie_def_impl::get_bitmap_character(int id)
{
    smart_ptr<bitmap_character_def> def;
    m_bitmap_characters.get(id, &def);
    return def.get_ptr();
}

void movie_def_impl::add_sound_sample(int id, sound_sample* s)
{
    m_sound_samples.add(id, s);
}

sound_sample* movie_def_impl::get_sound_sample(int id)
{
    smart_ptr<sound_sample> s;
    m_sound_samples.get(id, &s);
    return s.get_ptr();
}

void movie_def_impl::add_bitmap_info(bitmap_info* bi)
{
    // A bitmap the renderer did not make (no render handler) is no entry:
    // whoever walks the list would draw through it.
    if (bi)
        m_bitmap_list.push_back(bi);
}

bitmap_info* movie_def_impl::get_bitmap_info(int i) const
{
    if (i < 0 || i >= m_bitmap_list.size())
        return nullptr;
    return m_bitmap_list[i].get_ptr();
}

void movie_def_impl::export_resource(const ev_string& name, character_def* def)
{
    m_exports.set(ev_stringi(name), def);
}

character_def* movie_def_impl::get_exported_resource(const ev_string& name)
{
    smart_ptr<character_def> def;
    m_exports.get(ev_stringi(name), &def);
    return def.get_ptr();
}

void movie_def_impl::add_import(const ev_string& source_url, int id, const ev_string& symbol)
{
    m_imports.push_back(import_info(source_url, id, symbol));
}

bool movie_def_impl::in_import_table(int id) const
{
    for (int i = 0; i < m_imports.size(); ++i)
    {
        if (m_imports[i].m_character_id == id)
            return true;
    }
    return false;
}

// Each source url is visited once, at its first import, however many symbols come from it.
void movie_def_impl::visit_imported_movies(import_visitor* visitor)
{
    stringi_hash<bool> visited;
    for (int i = 0; i < m_imports.size(); ++i)
    {
        const ev_stringi url(m_imports[i].m_source_url);
        if (visited.find_index(url) >= 0)
            continue;
        if (visitor)
            visitor->visit(m_imports[i].m_source_url.c_str());
        visited.add(url, true);
    }
}

// Says whether records of the frame being loaded are kept, and makes room for them. Both lists
// grow together, so one size test serves the two: with 2 entries and frame index 4 loading, both
// become 5 long. Frames past the announced count are refused, and logged once.
bool movie_def_impl::loading_frame_is_announced()
{
    if (m_loading_frame >= 0 && m_loading_frame < m_frame_count)
    {
        if (m_loading_frame >= m_playlist.size())
        {
            m_playlist.resize(m_loading_frame + 1);
            m_init_action_list.resize(m_loading_frame + 1);
        }
        return true;
    }
    if (!m_logged_extra_frames)
    {
        log_error("swf::movie_def_impl: records of frame %d beyond the %d frames the header announces are dropped\n",
                  m_loading_frame + 1, m_frame_count);
        m_logged_extra_frames = true;
    }
    return false;
}

// Owns `t` from the call on: a kept tag is freed with the playlist, a dropped one here.
void movie_def_impl::add_execute_tag(execute_tag* t)
{
    if (!loading_frame_is_announced())
    {
        delete t;
        return;
    }
    m_playlist[m_loading_frame].push_back(t);
}

void movie_def_impl::add_init_action(int /*sprite_id*/, execute_tag* t)
{
    if (!loading_frame_is_announced())
    {
        delete t;
        return;
    }
    m_init_action_list[m_loading_frame].push_back(t);
}

// The name goes to the 0-based frame being loaded, which is the one the next show-frame tag
// closes.
void movie_def_impl::add_frame_name(const char* name)
{
    if (!name || !loading_frame_is_announced())
        return;
    m_named_frames.add(ev_stringi(name), m_loading_frame);
}

// With cached instances on, the first root is kept and later calls get the same one. The clip
// needs the root to be built, so the root is made first and given its clip afterwards.
root* movie_def_impl::create_root()
{
    if (get_use_cached_movie_instances() && m_cached_root)
        return m_cached_root.get_ptr();
    player* p = get_player();
    root* r = new root(p, this);
    if (get_use_cached_movie_instances())
        m_cached_root = r;
    const smart_ptr<sprite_instance> clip = new sprite_instance(p, this, r, nullptr, -1);
    clip->set_member("$version", as_value(get_swf_version()));
    r->set_root_movie(clip.get_ptr());
    return r;
}

root* movie_def_impl::create_instance()
{
    root* r = create_root();
    // The caller's reference, taken before frame 0 runs: its scripts may
    // reach the root and must not be the ones to free it.
    r->add_ref();
    if (character* clip = r->get_root_movie())
        clip->execute_frame_tags(0, false);
    return r;
}

// Null means a frame outside the announced range; a frame within it that has no records gives an
// empty list.
execute_tag_list* movie_def_impl::get_playlist(int frame)
{
    if (frame < 0 || frame >= m_frame_count)
        return nullptr;
    if (frame >= m_playlist.size())
    {
        // Frames no record reached share one empty list.
        m_unreached_playlist.resize(0);
        return &m_unreached_playlist;
    }
    return &m_playlist[frame];
}

execute_tag_list* movie_def_impl::get_init_actions(int frame)
{
    if (frame < 0 || frame >= m_frame_count)
        return nullptr;
    if (frame >= m_init_action_list.size())
    {
        // Emptied at each use, so nothing a former caller put in shows up; get_playlist() hands
        // out this same list.
        m_unreached_playlist.resize(0);
        return &m_unreached_playlist;
    }
    return &m_init_action_list[frame];
}

// `frame` may be null for a mere test of the label, and is left untouched when the label is
// unknown.
bool movie_def_impl::get_labeled_frame(const char* label, int* frame)
{
    if (!label)
        return false;
    int found = 0;
    if (!m_named_frames.get(ev_stringi(label), &found))
        return false;
    if (frame)
        *frame = found;
    return true;
}

void movie_def_impl::add_frame_label(int frame, const ev_string& label)
{
    m_frame_labels.add(frame, label);
}

void movie_def_impl::add_scene(int frame, const ev_string& name)
{
    m_scenes.add(frame, name);
}

void movie_def_impl::add_symbol_class(int id, const ev_string& class_name)
{
    m_symbol_classes.add(id, class_name);
}

void movie_def_impl::add_abc(const ev_string& name, abc_def* abc)
{
    m_abc = abc;
    m_abc_name = name;
}

// Sets the traits of the class bound to the character's id as members of the character, then
// returns the class constructor. The result is null when no class is bound to the id or no abc is
// loaded, and no member is set then.
as_function* movie_def_impl::instanciate_class(character* ch) const
{
    if (!ch)
        return nullptr;
    // An id of -1 is looked up under 0, the id by which a SWF binds the class of the main movie.
    const int id = ch->get_id() == -1 ? 0 : ch->get_id();
    ev_string class_name;
    if (!m_symbol_classes.get(id, &class_name))
        return nullptr;
    abc_def* abc = m_abc.get_ptr();
    if (!abc)
        return nullptr;
    if (const instance_info* ii = abc->find_instance(class_name))
    {
        for (int i = 0; i < ii->m_trait.size(); ++i)
        {
            const traits_info* trait = ii->m_trait[i].get_ptr();
            const char* name = trait ? abc->get_multiname_name(trait->m_name) : nullptr;
            // A trait naming nothing the pools hold sets nothing.
            if (!name)
                continue;
            as_value value;
            switch (trait->m_kind)
            {
            case traits_info::SLOT:
            case traits_info::CONST:
                value.set_double(0);
                break;
            case traits_info::METHOD:
            case traits_info::GETTER:
            case traits_info::SETTER:
                // A method index outside the table gives undefined.
                if (as_3_function* method = abc->get_method(trait->m_index))
                    value = as_value(method);
                break;
            default:
                break;
            }
            ch->set_member(ev_stringi(name), value);
        }
    }
    return abc->get_class_constructor(class_name);
}

// Writes four header bytes, then for each character its 16-bit id and its own record, then 0xFFFF
// as the end mark. The 6 is the format version and has to match the one tested in
// input_cached_data().
void movie_def_impl::output_cached_data(ev_file* out, const cache_options& options)
{
    const unsigned char header[4] = {'g', 's', 'c', 6};
    out->write_bytes(header, 4);
    for (auto it = m_characters.begin(); it != m_characters.end(); ++it)
    {
        out->write_le16(static_cast<std::uint16_t>(it->key & 0xFFFF));
        if (character_def* def = it->value.get_ptr())
            def->output_cached_data(out, options);
    }
    out->write_le16(0xFFFF);
}

// Feeds the records to characters already in the table, so the same movie has to be read first. A
// failure is logged and ends the call; characters filled by then keep their data.
void movie_def_impl::input_cached_data(ev_file* in)
{
    unsigned char header[4] = {0, 0, 0, 0};
    in->read_bytes(header, 4);
    if (header[0] != 'g' || header[1] != 's' || header[2] != 'c')
    {
        log_error("cache file does not have the correct format; skipping\n");
        return;
    }
    if (header[3] != 6)
    {
        log_error("cached data is version %d, but we require version %d; skipping\n", header[3], 6);
        return;
    }
    for (;;)
    {
        if (in->get_error() != 0)
        {
            log_error("error reading cache file (characters); skipping\n");
            return;
        }
        if (in->get_eof())
        {
            log_error("unexpected eof reading cache file (characters); skipping\n");
            return;
        }
        const int id = in->read_le16();
        if (id == 0xFFFF)
            return;
        smart_ptr<character_def> def;
        // Records carry no length here, so one for an unknown id cannot be stepped over and the
        // rest of the file is given up.
        if (!m_characters.get(id, &def) || !def)
        {
            log_error("sync error in cache file (reading characters)!  Skipping rest of cache data.\n");
            return;
        }
        def->input_cached_data(in);
    }
}

// Replaces the contents of `out` with the fonts this movie owns, in ascending order of id, so the
// result does not depend on how the font table is walked. Fonts that belong to another movie are
// left out.
void movie_def_impl::get_owned_fonts(array<font*>* out)
{
    if (!out)
        return;
    out->resize(0);
    array<int> ids;
    for (auto it = m_fonts.begin(); it != m_fonts.end(); ++it)
    {
        font* f = it->value.get_ptr();
        if (!f || f->get_owning_movie() != this)
            continue;
        const int id = it->key;
        int at = 0;
        while (at < ids.size() && ids[at] <= id)
            ++at;
        // One insertion step, made on both arrays alike so that equal indexes stay the same font.
        // With ids 3 and 9, a new 5 gets at = 1: both arrays grow to three, 9 moves to index 2 and
        // 5 lands at index 1.
        ids.push_back(0);
        out->push_back(nullptr);
        for (int i = ids.size() - 1; i > at; --i)
        {
            ids[i] = ids[i - 1];
            (*out)[i] = (*out)[i - 1];
        }
        ids[at] = id;
        (*out)[at] = f;
    }
}

} // namespace swf

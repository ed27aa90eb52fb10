#include "movie/sprite_definition.h"

#include "display/player.h"
#include "display/sprite_instance.h"

#include "base/smart_ptr.h"
#include "movie/execute_tag.h"
#include "movie/log.h"
#include "movie/stream.h"
#include "movie/tag_loader.h"

namespace swf
{

character* sprite_definition::create_character_instance(character* parent, int id)
{
    root* r = nullptr;
    if (parent && parent->is(2))
        r = static_cast<sprite_instance*>(parent)->get_root();
    else if (player* p = get_player())
        r = p->get_root();
    return new sprite_instance(get_player(), this, r, parent, id);
}

namespace
{
// Records open around a DefineSprite's body, its own included.
const int k_sprite_nesting_limit = 8;
} // namespace

sprite_definition::sprite_definition(player* p, movie_definition_sub* movie)
    : movie_definition_sub(p), m_movie(movie), m_logged_extra_frames(false)
{
    if (!movie)
    {
        m_frame_count = 1;
        m_loading_frame = 1;
        m_playlist.resize(1);
        m_playlist[0].push_back(new execute_tag());
    }
}

sprite_definition::~sprite_definition()
{
    m_stop_loading = true;
    for (int f = 0; f < m_playlist.size(); ++f)
    {
        execute_tag_list& tags = m_playlist[f];
        for (int i = 0; i < tags.size(); ++i)
            delete tags[i];
        tags.clear();
    }
    m_named_frames.clear();
    m_playlist.clear();
}

void sprite_definition::read(stream* in)
{
    const int end = in->get_tag_end_position();
    m_frame_count = in->read_u16();
    if (m_frame_count == 0)
        m_frame_count = 1;
    // Only frames that ShowFrame records (two bytes each) within this record
    // can reach get a list of their own; the rest share the empty one. A
    // file of many tiny sprites each claiming 65535 frames would otherwise
    // take a megabyte per sprite.
    const int reachable = (end - in->get_position()) / 2 + 1;
    m_playlist.resize(m_frame_count < reachable ? m_frame_count : (reachable > 0 ? reachable : 1));

    while (in->get_position() < end && !m_stop_loading)
    {
        const int at = in->get_position();
        const int tag_type = in->open_tag();
        if (tag_type == 1)
        {
            ++m_loading_frame;
        }
        else
        {
            tag_loader_function lf = nullptr;
            if (get_tag_loader(tag_type, &lf) && lf)
                lf(in, tag_type, this);
            else
                log_msg("*** no tag loader for type %d\n", tag_type);
        }
        in->close_tag();
        // Data that ends inside the record reads no further; without this
        // the loop would open empty records at that end for ever.
        if (in->get_position() <= at)
            break;
    }
}

int sprite_definition::get_version() const
{
    return m_movie ? m_movie->get_version() : 0;
}

float sprite_definition::get_frame_rate() const
{
    return m_movie ? m_movie->get_frame_rate() : 0.0f;
}

character_def* sprite_definition::get_character_def(int id)
{
    return m_movie ? m_movie->get_character_def(id) : nullptr;
}

font* sprite_definition::get_font(int id)
{
    return m_movie ? m_movie->get_font(id) : nullptr;
}

bitmap_character_def* sprite_definition::get_bitmap_character(int id)
{
    return m_movie ? m_movie->get_bitmap_character(id) : nullptr;
}

sound_sample* sprite_definition::get_sound_sample(int id)
{
    return m_movie ? m_movie->get_sound_sample(id) : nullptr;
}

character_def* sprite_definition::get_exported_resource(const ev_string& name)
{
    return m_movie ? m_movie->get_exported_resource(name) : nullptr;
}

void sprite_definition::add_character(int, character_def*)
{
    log_error("add_character tag appears in sprite tags!\n");
}

void sprite_definition::add_font(int, font*)
{
    log_error("add_font tag appears in sprite tags!\n");
}

void sprite_definition::add_bitmap_character(int, bitmap_character_def*)
{
    log_error("add_bc appears in sprite tags!\n");
}

void sprite_definition::add_sound_sample(int, sound_sample*)
{
    log_error("add sam appears in sprite tags!\n");
}

void sprite_definition::add_init_action(int, execute_tag* t)
{
    log_error("sprite_definition::add_init_action called!  Ignored.\n");
    // The definition owns what it is handed, kept or not.
    delete t;
}

void sprite_definition::export_resource(const ev_string&, character_def*)
{
    log_error("can't export from sprite\n");
}

bool sprite_definition::loading_frame_is_declared()
{
    if (m_loading_frame >= 0 && m_loading_frame < m_playlist.size())
        return true;
    // Beyond the lists but within the declared frames cannot happen: the
    // lists cover every frame the record's ShowFrames reach.
    if (!m_logged_extra_frames)
    {
        log_error("sprite_definition: records after the last of its %d frames are dropped\n", m_frame_count);
        m_logged_extra_frames = true;
    }
    return false;
}

void sprite_definition::add_execute_tag(execute_tag* t)
{
    if (!loading_frame_is_declared())
    {
        delete t;
        return;
    }
    m_playlist[m_loading_frame].push_back(t);
}

void sprite_definition::add_frame_name(const char* name)
{
    if (!name || !loading_frame_is_declared())
        return;
    const ev_stringi key(name);
    int earlier = 0;
    if (m_named_frames.get(key, &earlier))
        log_error("add_frame_name(%d, '%s') -- frame name already assigned to frame %d; overriding\n", m_loading_frame,
                  name, earlier);
    m_named_frames.set(key, m_loading_frame);
}

execute_tag_list* sprite_definition::get_playlist(int frame)
{
    if (frame < 0 || frame >= m_frame_count)
        return nullptr;
    if (frame >= m_playlist.size())
    {
        // Frames no record could reach: empty, whatever a caller did to it.
        m_unreachable_playlist.resize(0);
        return &m_unreachable_playlist;
    }
    return &m_playlist[frame];
}

bool sprite_definition::get_labeled_frame(const char* label, int* frame)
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

void sprite_loader(stream* in, int /*tag_type*/, movie_definition_sub* m)
{
    const int id = in->read_u16();
    // Sprites inside sprites are refused anyway; a file nesting them
    // without end must not take the stack with it.
    if (in->get_tag_depth() > k_sprite_nesting_limit)
    {
        log_error("sprite_loader: DefineSprite %d nested more than %d deep; skipped\n", id, k_sprite_nesting_limit);
        return;
    }
    // Held while it is offered: a definition nobody keeps is freed here.
    smart_ptr<sprite_definition> def = new sprite_definition(m->get_player(), m);
    def->read(in);
    m->add_character(id, def.get_ptr());
}

as_function* sprite_definition::instanciate_class(character* instance) const
{
    return m_movie ? m_movie->instanciate_class(instance) : nullptr;
}

} // namespace swf

/*
 * Turns button tags into a definition that button instances are later built from. The definition
 * loader makes a button_character_definition, whose read fills m_records until a record read
 * answers false and then fills m_actions. A later sound tag finds the same object by its id and
 * calls read again, which then touches only m_sounds. create_character_instance looks up each
 * record's character on first use, caches it in the record and puts the new child in the slot with
 * the record's index, an index the instance relies on afterwards.
 */
#include "display/button_character_def.h"

#include "as/action_buffer.h"
#include "display/button_character_instance.h"
#include "movie/log.h"
#include "movie/movie_definition.h"
#include "movie/sound_sample.h"
#include "movie/stream.h"
#include "render/filter.h"

namespace swf
{

namespace
{

// Where the record being read ends; nothing bounds a stream outside one.
int button_record_end(stream* in)
{
    return in->get_tag_depth() > 0 ? in->get_tag_end_position() : 0x7FFFFFFF;
}

} // namespace

button_record::button_record()
    : m_has_blend_mode(false), m_has_filters(false), m_hit_test(false), m_down(false), m_over(false), m_up(false),
      m_character_id(0), m_character_def(nullptr), m_depth(0), m_blend_mode(0)
{
}

bool button_record::read(stream* in, int tag_type, movie_definition_sub* /*m*/)
{
    // A list that runs to the record's end without its end marker ends there.
    if (in->get_position() >= button_record_end(in))
        return false;
    const int flags = in->read_u8();
    if (flags == 0)
        return false;
    m_has_blend_mode = (flags & 0x20) != 0;
    m_has_filters = (flags & 0x10) != 0;
    m_hit_test = (flags & 0x08) != 0;
    m_down = (flags & 0x04) != 0;
    m_over = (flags & 0x02) != 0;
    m_up = (flags & 0x01) != 0;
    m_character_id = in->read_u16();
    // Only the id is known here; create_character_instance does the lookup, so the character need
    // not be defined yet when the button is read.
    m_character_def = nullptr;
    m_depth = in->read_u16();
    m_matrix.read(in);
    // Type 7 records end after the matrix. The flag bits for filters and blend mode are stored for
    // them too, but no bytes are consumed, as reading any would misalign the next record.
    if (tag_type == 34)
    {
        m_cxform.read_rgba(in);
        if (m_has_filters)
            read_filter_list(in, &m_filters);
        if (m_has_blend_mode)
            m_blend_mode = in->read_u8();
    }
    return true;
}

button_action::~button_action()
{
    // read allocates these buffers and nothing else deletes them; a bytewise copy with its own
    // destructor call would free them twice.
    for (int i = 0; i < m_buffers.size(); ++i)
        delete m_buffers[i];
    m_buffers.clear();
}

void button_action::read(stream* in, int tag_type)
{
    // DefineButton stores no condition word, so its one list gets the condition that the
    // instance's on_event matches for RELEASE.
    if (tag_type == 7)
        m_conditions = OVER_DOWN_TO_OVER_UP;
    else
        m_conditions = in->read_u16();
    action_buffer* buffer = new action_buffer();
    buffer->read(in);
    m_buffers.push_back(buffer);
}

button_character_definition::sound_info::sound_info()
    : m_no_multiple(false), m_stop_playback(false), m_has_envelope(false), m_has_loops(false),
      m_has_out_point(false), m_has_in_point(false), m_in_point(0), m_out_point(0), m_loop_count(0)
{
}

void button_character_definition::sound_info::read(stream* in)
{
    // A field whose flag is clear has no bytes in the stream, so it must be zeroed here; a zero
    // loop count is what on_event then passes to the sound handler.
    m_in_point = 0;
    m_out_point = 0;
    m_loop_count = 0;
    // These two unused bits and the six flags fill one byte, high bit first. A byte of 0x05 sets
    // m_has_loops and m_has_in_point, so a 32-bit in point and then a 16-bit loop count follow.
    in->read_uint(2);
    m_stop_playback = in->read_bool();
    m_no_multiple = in->read_bool();
    m_has_envelope = in->read_bool();
    m_has_loops = in->read_bool();
    m_has_out_point = in->read_bool();
    m_has_in_point = in->read_bool();
    if (m_has_in_point)
        m_in_point = static_cast<std::uint32_t>(in->read_u32());
    if (m_has_out_point)
        m_out_point = static_cast<std::uint32_t>(in->read_u32());
    if (m_has_loops)
        m_loop_count = static_cast<std::uint16_t>(in->read_u16());
    if (m_has_envelope)
    {
        const int count = in->read_u8();
        m_envelopes.resize(count);
        for (int i = 0; i < count; ++i)
        {
            m_envelopes[i].m_mark44 = static_cast<std::uint32_t>(in->read_u32());
            m_envelopes[i].m_level0 = static_cast<std::uint16_t>(in->read_u16());
            m_envelopes[i].m_level1 = static_cast<std::uint16_t>(in->read_u16());
        }
    }
    else
    {
        m_envelopes.resize(0);
    }
}

button_character_definition::button_character_definition(player* p)
    : character_def(p), m_track_as_menu(false), m_sounds(nullptr)
{
}

button_character_definition::~button_character_definition()
{
    delete[] m_sounds;
    m_sounds = nullptr;
    m_actions.clear();
    m_records.clear();
}

void button_character_definition::read(stream* in, int tag_type, movie_definition_sub* m)
{
    if (tag_type == 7)
    {
        for (;;)
        {
            button_record r;
            if (!r.read(in, tag_type, m))
                break;
            m_records.push_back(r);
        }
        // The element is added empty and then read in place, because button_action cannot be
        // copied.
        m_actions.resize(m_actions.size() + 1);
        m_actions[m_actions.size() - 1].read(in, tag_type);
    }
    else if (tag_type == 34)
    {
        m_track_as_menu = in->read_u8() != 0;
        // The offset counts from the start of its own two bytes, while after_offset lies just past
        // them, hence the - 2 below. With the field at position 100, after_offset is 102 and an
        // offset of 30 gives next = 130.
        const int action_offset = in->read_u16();
        const int after_offset = in->get_position();
        for (;;)
        {
            button_record r;
            if (!r.read(in, tag_type, m))
                break;
            m_records.push_back(r);
        }
        // Zero means that no action records follow the button records.
        if (action_offset == 0)
            return;
        const int end = button_record_end(in);
        int next = after_offset + action_offset - 2;
        // Action records lie inside the record, each one after the last: an
        // offset or size that points back (sizes 1 and 2 do) or out would
        // read the same bytes for ever or another record's.
        while (next < end && next >= after_offset)
        {
            // Seeking makes the start independent of where the record list, or the previous
            // action's list, stopped reading.
            in->set_position(next);
            const int size = in->read_u16();
            const int after_size = in->get_position();
            m_actions.resize(m_actions.size() + 1);
            m_actions[m_actions.size() - 1].read(in, tag_type);
            // Size 0 marks the last action record, so the test comes after the read: that record
            // still has its actions.
            if (size == 0 || in->get_position() >= end)
                break;
            if (size <= 2)
            {
                log_error("button action record of size %d; the rest is skipped\n", size);
                break;
            }
            // The size also counts from its own field: at position 130 a size of 20 gives
            // after_size 132 and next 150.
            next = after_size + size - 2;
        }
    }
    else if (tag_type == 17)
    {
        // A second DefineButtonSound replaces the first, which goes at once.
        delete[] m_sounds;
        // The index order is the one on_event uses to pick a sound: roll out, roll over, press,
        // release.
        m_sounds = new button_sound_info[4];
        for (int i = 0; i < 4; ++i)
        {
            button_sound_info& bs = m_sounds[i];
            bs.m_sound_id = static_cast<std::uint16_t>(in->read_u16());
            // An entry with id 0 is just these two bytes; reading a sound info for it would eat
            // the next entry.
            if (bs.m_sound_id == 0)
                continue;
            // The info is read even when no sample is found, which keeps the following entries
            // aligned.
            bs.m_sample = m ? m->get_sound_sample(bs.m_sound_id) : nullptr;
            bs.m_info.read(in);
        }
    }
}

character* button_character_definition::create_character_instance(character* parent, int id)
{
    button_character_instance* button = new button_character_instance(get_player(), this, parent, id);
    // Held while its records are made (their instances may hold and let go
    // of their parent); the caller takes the first reference of its own.
    button->add_ref();
    movie_definition* md = button->get_movie_definition();
    // The cast is made only after the type test. Without a movie, only records resolved by an
    // earlier instance get a child.
    movie_definition_sub* m = md && md->is(8) ? static_cast<movie_definition_sub*>(md) : nullptr;
    array<smart_ptr<character>>& slots = button->get_record_instances();
    for (int i = 0; i < m_records.size(); ++i)
    {
        button_record& r = m_records[i];
        // r refers to the shared definition's record, so the result also serves later instances;
        // an id not found is looked up again next time.
        if (!r.m_character_def && m)
            r.m_character_def = m->get_character_def(r.m_character_id);
        if (!r.m_character_def)
            continue;
        // A record showing this button, or a clip the new button sits in,
        // would make instances inside instances without end.
        bool nested = r.m_character_def == this;
        for (character* up = parent; up && !nested; up = up->get_parent())
            nested = up->get_character_def() == r.m_character_def;
        if (nested)
        {
            log_error("button %d: record %d shows character %d, which holds the button; it is left out\n",
                      get_id(), i, r.m_character_id);
            continue;
        }
        smart_ptr<character> ch = r.m_character_def->create_character_instance(button, id);
        // Slots of skipped records stay null rather than being removed, so slot i keeps matching
        // record i.
        slots[i] = ch;
        if (!ch)
            continue;
        ch->m_matrix = r.m_matrix;
        ch->m_cxform = r.m_cxform;
        ch->m_world_matrix_dirty = true;
        ch->m_world_cxform_dirty = true;
    }
    // Undoes the add_ref above without destroying the button, which may have no other reference
    // yet.
    button->drop_ref_without_delete();
    return button;
}

void button_character_loader(stream* in, int tag_type, movie_definition_sub* m)
{
    const int id = in->read_u16();
    // Held while it is offered: a definition nobody keeps is freed here.
    smart_ptr<button_character_definition> def = new button_character_definition(m->get_player());
    def->set_id(id);
    def->read(in, tag_type, m);
    m->add_character(id, def.get_ptr());
}

void button_sound_loader(stream* in, int tag_type, movie_definition_sub* m)
{
    const int id = in->read_u16();
    // This id names the button, not a sound, so the button must have been added earlier. The cast
    // of a null pointer yields null, so one test covers both an unknown id and a character of
    // another kind.
    character_def* def = m->get_character_def(id);
    // Buttons answer the class test as any definition: they are known by type.
    button_character_definition* button = dynamic_cast<button_character_definition*>(def);
    if (!button)
        return;
    button->read(in, tag_type, m);
}

} // namespace swf

/*
 * Turns placement, removal and background-colour records into tags that change a clip when a frame
 * runs, and that can undo placements and removals when the timeline goes backwards. A loader reads
 * one record and hands the tag to the movie definition. Each placement also takes the last matrix
 * and colour transform seen at its depth from the definition and leaves its own there, so records
 * must be read in file order and earlier tags must outlive later ones. Reversing a replacement or
 * a removal asks the clip for the earlier tag at that depth and runs it again.
 */
#include "movie/place_object.h"

#include "as/action_buffer.h"
#include "as/as_function.h"
#include "base/ev_string.h"
#include "display/character.h"
#include "display/effect.h"
#include "movie/log.h"
#include "movie/movie_definition.h"
#include "movie/stream.h"

#include <new>

namespace swf
{

namespace
{

// Every part of a placement block starts on a boundary fit for any of them.
const std::size_t k_place_part_alignment = 8;

// Adds 7 and clears the low three bits, which works because the alignment is a power of two: 13
// becomes 16, while 16 and 0 stay as they are.
std::size_t place_part_round_up(std::size_t n)
{
    return (n + k_place_part_alignment - 1) & ~(k_place_part_alignment - 1);
}

// Offsets inside the block are multiples of 8 and no more, so a part with a stricter alignment
// would be constructed at a misaligned address.
static_assert(alignof(matrix) <= k_place_part_alignment && alignof(cxform) <= k_place_part_alignment &&
                  alignof(ev_string) <= k_place_part_alignment && alignof(effect) <= k_place_part_alignment &&
                  alignof(array<swf_event*>) <= k_place_part_alignment,
              "placement parts need a wider alignment");

// The event of each bit of a clip-action record's flags, bit 0 first.
const event_id::id_code s_clip_event_codes[19] = {
    event_id::LOAD,       event_id::ENTER_FRAME, event_id::UNLOAD,          event_id::MOUSE_MOVE, event_id::MOUSE_DOWN,
    event_id::MOUSE_UP,   event_id::KEY_DOWN,    event_id::KEY_UP,          event_id::DATA,       event_id::INITIALIZE,
    event_id::PRESS,      event_id::RELEASE,     event_id::RELEASE_OUTSIDE, event_id::ROLL_OVER,  event_id::ROLL_OUT,
    event_id::DRAG_OVER,  event_id::DRAG_OUT,    event_id::KEY_PRESS,       event_id::CONSTRUCT};

// This is 1 << 17, the place of KEY_PRESS in the table above. The table index, this mask and the
// test for bit 17 below must change together.
const std::uint32_t k_key_press_event_bit = 0x20000;

// The clip actions that end a PlaceObject2 or PlaceObject3 record: every
// event of every record, each with a script function of its own over the
// record's actions. Reading stops at the record's end.
void read_clip_actions(player* p, stream* in, int version, array<swf_event*>* events)
{
    const int end = in->get_tag_end_position();
    // Two leading values are read just to move past them. The second is 16 bits wide before
    // version 6 and 32 bits from then on, as are the flags of each record below; the wrong width
    // would shift everything after it.
    in->read_u16();
    if (version < 6)
        in->read_u16();
    else
        in->read_u32();
    for (;;)
    {
        in->align();
        if (in->get_position() >= end)
            break;
        const std::uint32_t flags =
            version < 6 ? static_cast<std::uint32_t>(in->read_u16()) : static_cast<std::uint32_t>(in->read_u32());
        if (flags == 0)
            break;
        // The length covers what follows it in the record, including the key code byte when there
        // is one. With a key press and a length of 21, the actions must therefore take 20 bytes.
        int length = in->read_u32();
        int key_code = 0;
        if (flags & k_key_press_event_bit)
        {
            key_code = in->read_u8();
            --length;
        }
        action_buffer actions;
        actions.read(in);
        // The action buffer finds its own end. If that disagrees with the announced length, the
        // start of the next record is unknown, so reading stops; this record adds no events, but
        // those of earlier records stay.
        if (actions.get_length() != length)
        {
            log_error("swf_event::read(), event_length = %d, but read %d\n", length, actions.get_length());
            break;
        }
        if (flags > 0x80000)
            log_error("swf_event::read() -- unknown event type received, flags = 0x%x\n", flags);
        const array<with_stack_entry> empty_with_stack;
        // One record can name several events: flags of 0x3 give a LOAD and an ENTER_FRAME event,
        // each with a separate function built from the same actions.
        for (int bit = 0; bit < 19; ++bit)
        {
            if ((flags & (1u << bit)) == 0)
                continue;
            swf_event* e = new swf_event();
            e->m_event.m_id = static_cast<std::uint8_t>(s_clip_event_codes[bit]);
            if (bit == 17)
                e->m_event.m_key_code = static_cast<std::uint8_t>(key_code);
            // The local reference keeps the new function alive until the event's value has been
            // given it.
            const smart_ptr<as_s_function> handler = new as_s_function(p, &actions, 0, empty_with_stack);
            handler->set_length(actions.get_length());
            e->m_method.set_as_object(handler.get_ptr());
            events->push_back(e);
        }
    }
}

} // namespace

// Works in two passes: the fields go into locals in record order, then a single block is allocated
// and the present parts are constructed in it. The caller owns the returned tag. Since the
// definition's per-depth memory keeps pointers into the block, the tag must not be deleted while
// that memory or later tags still use them.
place_object_2* place_object_2::read(player* p, stream* in, int tag_type, int version, movie_definition_sub* m)
{
    if (tag_type != 4 && tag_type != 26 && tag_type != 70)
        return nullptr;

    // The record is read into locals first, so the block can be sized to
    // the parts present.
    bool has_clip_actions = false, has_clip_depth = false, has_name = false, has_ratio = false;
    bool has_cxform = false, has_matrix = false, has_character = false, move = false;
    bool has_filters = false, has_blend_mode = false;
    int depth = 0, character_id = 0, clip_depth = 0;
    float ratio = 0.0f;
    matrix mat;
    cxform cx;
    ev_string name;
    effect eff;

    if (tag_type == 4)
    {
        character_id = in->read_u16();
        depth = in->read_u16();
        mat.read(in);
        // This form has no flag for the colour transform; bytes left in the record show that one
        // follows. Otherwise the default one is stored, and it still counts as given.
        if (in->get_position() < in->get_tag_end_position())
            cx.read_rgb(in);
        has_matrix = true;
        has_cxform = true;
        has_character = true;
    }
    else
    {
        // The flags are read from the top bit down, so the order of these calls is the format. A
        // byte of 0x06 means matrix and character, a plain placement; 0x05 means matrix and move.
        in->align();
        has_clip_actions = in->read_bool();
        has_clip_depth = in->read_bool();
        has_name = in->read_bool();
        has_ratio = in->read_bool();
        has_cxform = in->read_bool();
        has_matrix = in->read_bool();
        has_character = in->read_bool();
        move = in->read_bool();
        bool has_image = false, has_class_name = false, has_cache_as_bitmap = false;
        if (tag_type == 70)
        {
            in->read_uint(3);
            has_image = in->read_bool();
            has_class_name = in->read_bool();
            has_cache_as_bitmap = in->read_bool();
            has_blend_mode = in->read_bool();
            has_filters = in->read_bool();
        }
        depth = in->read_u16();
        // The class name is not kept, but it must be consumed, or the character id and all later
        // fields would be read from the wrong bytes.
        if (tag_type == 70 && (has_class_name || (has_image && has_character)))
        {
            ev_string class_name;
            in->read_string(&class_name);
        }
        if (has_character)
            character_id = in->read_u16();
        if (has_matrix)
            mat.read(in);
        if (has_cxform)
            cx.read_rgba(in);
        // Maps the 16-bit value to the range 0 to 1, so 65535 gives exactly 1.0. Without the flag
        // the ratio stays 0.
        if (has_ratio)
            ratio = static_cast<float>(in->read_u16()) / 65535.0f;
        if (has_name)
            in->read_string(&name);
        if (has_clip_depth)
            clip_depth = in->read_u16();
        if (has_filters)
            read_filter_list(in, &eff);
        if (has_blend_mode)
            eff.m_blend_mode = in->read_u8();
        // The value is ignored, but clip actions may follow, and they must start after this byte.
        if (tag_type == 70 && has_cache_as_bitmap)
            in->read_u8();
    }
    const bool has_effect = has_filters || has_blend_mode;

    // Clip actions come last in the record; they are read before the block
    // is made, which is sized to the parts the record has.
    array<swf_event*> events;
    if (has_clip_actions)
        read_clip_actions(p, in, version, &events);

    // Each offset is noted before its part is added, so an absent part takes no room and its
    // offset is never used. If the object took 120 bytes and the matrix 24, with a name but no
    // colour transform, the matrix would sit at 120 and the name at 144.
    std::size_t size = place_part_round_up(sizeof(place_object_2));
    const std::size_t matrix_at = size;
    if (has_matrix)
        size += place_part_round_up(sizeof(matrix));
    const std::size_t cxform_at = size;
    if (has_cxform)
        size += place_part_round_up(sizeof(cxform));
    const std::size_t name_at = size;
    if (has_name)
        size += place_part_round_up(sizeof(ev_string));
    const std::size_t effect_at = size;
    if (has_effect)
        size += place_part_round_up(sizeof(effect));
    const std::size_t events_at = size;
    if (has_clip_actions)
        size += place_part_round_up(sizeof(array<swf_event*>));

    // The parts are constructed in place and must never be deleted one by one: the destructor ends
    // them by explicit calls, and the class's operator delete frees the whole block.
    char* block = static_cast<char*>(::operator new(size));
    place_object_2* t = new (block) place_object_2();
    t->m_block_size = size;
    t->m_tag_type = tag_type;
    t->m_depth = static_cast<std::uint16_t>(depth);
    t->m_character_id = static_cast<std::uint16_t>(character_id);
    t->m_clip_depth = static_cast<std::uint16_t>(clip_depth);
    t->m_ratio = ratio;
    if (has_matrix)
        t->m_matrix = new (block + matrix_at) matrix(mat);
    if (has_cxform)
        t->m_color_transform = new (block + cxform_at) cxform(cx);
    if (has_name)
        t->m_name = new (block + name_at) ev_string(name);
    if (has_effect)
        t->m_effect = new (block + effect_at) effect(eff);
    // Copies the event pointers, not the events; from here the tag owns the events and its
    // destructor deletes them.
    if (has_clip_actions)
        t->m_event_handlers = new (block + events_at) array<swf_event*>(events);

    // The lookup must come before the update below, or the tag would record its own matrix as the
    // previous one. The pointers stay null when the depth has no earlier entry.
    matrix* prev_matrix = nullptr;
    cxform* prev_cxform = nullptr;
    m->m_last_matrix_by_depth.get(depth, &prev_matrix);
    m->m_last_cxform_by_depth.get(depth, &prev_cxform);
    t->m_prev_matrix = prev_matrix;
    t->m_prev_cxform = prev_cxform;
    // An entry changes only when the record carries that part. After a move with just a matrix,
    // the depth still remembers the colour transform of an earlier record.
    if (t->m_matrix)
        m->m_last_matrix_by_depth.set(depth, t->m_matrix);
    if (t->m_color_transform)
        m->m_last_cxform_by_depth.set(depth, t->m_color_transform);

    // A record with neither flag also counts as a placement, with character id 0.
    if (has_character && move)
        t->m_place_type = REPLACE;
    else if (move)
        t->m_place_type = MOVE;
    else
        t->m_place_type = PLACE;
    return t;
}

// The events go before the array that lists them. The previous matrix and colour transform belong
// to earlier tags and are left alone.
place_object_2::~place_object_2()
{
    // Matrices and colour transforms need no destruction.
    if (m_name)
        m_name->~ev_string();
    if (m_effect)
        m_effect->~effect();
    if (m_event_handlers)
    {
        for (int i = 0; i < m_event_handlers->size(); ++i)
            delete (*m_event_handlers)[i];
        m_event_handlers->~array<swf_event*>();
    }
}

int place_object_2::get_depth_id_of_replace_or_add_tag() const
{
    if (m_place_type == MOVE)
        return -1;
    // At depth 3, a type 4 record with character 7 gives 0x00030007, and a type 26 record gives
    // 0x0003FFFF. The shift is done unsigned because a depth of 0x8000 or more would reach the
    // sign bit.
    const std::uint32_t id = m_tag_type == 4 ? m_character_id : 0xFFFFu;
    return static_cast<int>((static_cast<std::uint32_t>(m_depth) << 16) | id);
}

namespace
{

// An effect handed on by copy; empty when the record has none.
effect copy_effect(const effect* source)
{
    effect e;
    if (source)
    {
        e.m_blend_mode = source->m_blend_mode;
        e.m_filters = source->m_filters;
    }
    return e;
}

const cxform s_identity_cxform;
const matrix s_identity_matrix;
const array<swf_event*> s_no_handlers;

} // namespace

void place_object_2::execute(character* m)
{
    if (!m)
        return;
    const cxform& cx = m_color_transform ? *m_color_transform : s_identity_cxform;
    const matrix& mat = m_matrix ? *m_matrix : s_identity_matrix;
    const effect eff = copy_effect(m_effect);
    switch (m_place_type)
    {
    case PLACE:
    {
        const ev_string name = m_name ? *m_name : ev_string();
        const array<swf_event*> handlers = m_event_handlers ? *m_event_handlers : s_no_handlers;
        m->add_display_object(m_character_id, name, handlers, m_depth, get_replace_if_occupied(), cx, mat, eff,
                              m_ratio, m_clip_depth);
        break;
    }
    case MOVE:
        m->move_display_object(m_depth, m_color_transform != nullptr, cx, m_matrix != nullptr, mat,
                               m_effect != nullptr, eff, m_ratio, m_clip_depth);
        break;
    case REPLACE:
        m->replace_display_object(m_character_id, m_name ? m_name->c_str() : "", m_depth,
                                  m_color_transform != nullptr, cx, m_matrix != nullptr, mat, m_effect != nullptr,
                                  eff, m_ratio, m_clip_depth);
        break;
    }
}

void place_object_2::execute_state_reverse(character* m, int frame)
{
    if (!m)
        return;
    switch (m_place_type)
    {
    case MOVE:
        // Both parts are passed as given, even if this record changed just one, so that the clip
        // takes back the remembered values. A depth without an earlier value gets the identity.
        m->move_display_object(m_depth, true, m_prev_cxform ? *m_prev_cxform : s_identity_cxform, true,
                               m_prev_matrix ? *m_prev_matrix : s_identity_matrix, true, copy_effect(m_effect),
                               m_ratio, m_clip_depth);
        break;
    case REPLACE:
        // The -1 asks for the earlier tag without naming a character. If none is found, the clip
        // is left as it is and the failure is logged.
        if (execute_tag* t = m->find_previous_replace_or_add_tag(frame, m_depth, -1))
            t->execute_state(m);
        else
            log_error("reverse REPLACE can't find previous replace or add tag(%d, %d)\n", frame, m_depth);
        break;
    case PLACE:
        m->remove_display_object(m_depth, m_tag_type == 4 ? m_character_id : -1);
        break;
    }
}

void remove_object_2::execute(character* m)
{
    if (m)
        m->remove_display_object(m_depth, m_id);
}

void remove_object_2::execute_state_reverse(character* m, int frame)
{
    if (!m)
        return;
    if (execute_tag* t = m->find_previous_replace_or_add_tag(frame, m_depth, m_id))
        t->execute_state(m);
    else
        log_error("reverse REMOVE can't find previous replace or add tag(%d, %d)\n", frame, m_depth);
}

void set_background_color::execute(character* m)
{
    if (!m)
        return;
    // Alpha is taken anew from the clip at each run, while red, green and blue stay as read.
    // Adding 0.5 makes the later truncation round: 0.5 gives 128, and 1.0 gives 255.5, which is
    // capped to 255.
    const float alpha = m->get_background_alpha();
    // Not a number (a script's alpha) is transparent rather than an
    // undefined conversion; the value is clamped to a byte likewise.
    double a = 0.5 + 255.0 * static_cast<double>(alpha);
    if (!(a >= 0.0))
        a = 0.0;
    if (a > 255.0)
        a = 255.0;
    m_color.a = static_cast<std::uint8_t>(static_cast<int>(a));
    m->set_background_color(m_color);
}

void remove_object_2::read(stream* in, int tag_type)
{
    // The id comes before the depth in the record. For other types it keeps the -1 set by the
    // constructor, which then goes to the clip in place of an id.
    if (tag_type == 5)
        m_id = in->read_u16();
    m_depth = in->read_u16();
}

void set_background_color::read(stream* in)
{
    m_color.read_rgb(in);
}

void place_object_2_loader(stream* in, int tag_type, movie_definition_sub* m)
{
    // A record beyond the announced frames has no playlist and is dropped.
    // It is not read either: the per-depth memory would keep pointing into
    // the dropped tag. The plain tag lets the definition log the drop.
    if (m->get_loading_frame() < 0 || m->get_loading_frame() >= m->get_frame_count())
    {
        m->add_execute_tag(new execute_tag());
        return;
    }
    // The reader returns null for a type it doesn't handle, and then nothing is added.
    if (place_object_2* t = place_object_2::read(m->get_player(), in, tag_type, m->get_version(), m))
        m->add_execute_tag(t);
}

// Needs no frame check before reading, unlike placements, because a removal leaves no pointers in
// the per-depth memory.
void remove_object_2_loader(stream* in, int tag_type, movie_definition_sub* m)
{
    remove_object_2* t = new remove_object_2();
    t->read(in, tag_type);
    m->add_execute_tag(t);
}

void set_background_color_loader(stream* in, int /*tag_type*/, movie_definition_sub* m)
{
    set_background_color* t = new set_background_color();
    t->read(in);
    m->add_execute_tag(t);
}

} // namespace swf

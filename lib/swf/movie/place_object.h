// The control tags of a timeline built from placement records: placing,
// moving and replacing characters (PlaceObject, PlaceObject2, PlaceObject3),
// removing them (RemoveObject, RemoveObject2), and the background colour.
// Their loaders append them to the playlist of the frame being loaded.
#pragma once

#include "as/as_value.h"
#include "as/event_id.h"
#include "base/container.h"
#include "base/geometry.h"
#include "movie/execute_tag.h"

#include <cstddef>
#include <cstdint>

namespace swf
{

class ev_string;
class movie_definition_sub;
class player;
class stream;
struct effect;

// One clip action of a placement: the event and the script function that
// handles it.
struct swf_event
{
    event_id m_event;
    as_value m_method;
};

class place_object_2 : public execute_tag
{
public:
    enum place_type
    {
        PLACE = 0,
        MOVE = 1,
        REPLACE = 2
    };

    // One record of type 4, 26 or 70 (null for any other type). `version`
    // is the movie's; the per-depth memory of `m` gives the previous matrix
    // and colour transform and learns this record's.
    static place_object_2* read(player* p, stream* in, int tag_type, int version, movie_definition_sub* m);

    ~place_object_2() override;
    // Place, move or replace on the clip m, by place type; absent parts go
    // as the identity or an empty effect.
    void execute(character* m) override;
    void execute_state(character* m) override { execute(m); }
    // Undoes the tag: a placement removes, a move restores the earlier
    // matrix and colour transform, a replacement runs the earlier tag again.
    void execute_state_reverse(character* m, int frame) override;
    // The tag and its optional parts are one block.
    static void operator delete(void* block) { ::operator delete(block); }

    // -1 for a move; otherwise the depth in the high 16 bits and, in the low
    // ones, the character id for a PlaceObject and 0xFFFF for the later forms.
    int get_depth_id_of_replace_or_add_tag() const override;

    int get_tag_type() const { return m_tag_type; }
    // Null when the record gave none.
    const ev_string* get_name() const { return m_name; }
    float get_ratio() const { return m_ratio; }
    const cxform* get_previous_cxform() const { return m_prev_cxform; }
    const matrix* get_previous_matrix() const { return m_prev_matrix; }
    const cxform* get_cxform() const { return m_color_transform; }
    const matrix* get_matrix() const { return m_matrix; }
    const effect* get_effect() const { return m_effect; }
    int get_depth() const { return m_depth; }
    int get_character_id() const { return m_character_id; }
    int get_clip_depth() const { return m_clip_depth; }
    place_type get_place_type() const { return m_place_type; }
    // A PlaceObject never replaces what is at its depth; the later forms do.
    bool get_replace_if_occupied() const { return m_tag_type != 4; }
    // The clip actions, in record order and each record's events in bit
    // order; null when the record has none.
    const array<swf_event*>* get_event_handlers() const { return m_event_handlers; }
    // Bytes of the block: the fixed fields and the parts the record has.
    std::size_t get_block_size() const { return m_block_size; }

private:
    place_object_2() = default;
    place_object_2(const place_object_2&) = delete;
    place_object_2& operator=(const place_object_2&) = delete;

    int m_tag_type = 0;
    ev_string* m_name = nullptr;
    float m_ratio = 0.0f;
    const cxform* m_prev_cxform = nullptr;
    const matrix* m_prev_matrix = nullptr;
    cxform* m_color_transform = nullptr;
    matrix* m_matrix = nullptr;
    effect* m_effect = nullptr;
    std::uint16_t m_depth = 0;
    std::uint16_t m_character_id = 0;
    std::uint16_t m_clip_depth = 0;
    place_type m_place_type = PLACE;
    array<swf_event*>* m_event_handlers = nullptr;
    std::size_t m_block_size = 0;
};

class remove_object_2 : public execute_tag
{
public:
    remove_object_2() : m_depth(-1), m_id(-1) {}

    bool is_remove_tag() const override { return true; }
    void execute(character* m) override;
    void execute_state(character* m) override { execute(m); }
    // Runs the earlier tag that placed at this depth again.
    void execute_state_reverse(character* m, int frame) override;

    // Character id, then depth, for type 5; only the depth for type 28.
    void read(stream* in, int tag_type);

    int m_depth;
    // -1 for a RemoveObject2.
    int m_id;
};

class set_background_color : public execute_tag
{
public:
    // White and opaque until read.
    set_background_color() : m_color(255, 255, 255, 255) {}

    // Red, green and blue; alpha stays 255.
    void read(stream* in);
    // Takes the clip's background alpha, then sets the colour.
    void execute(character* m) override;
    void execute_state(character* m) override { execute(m); }

    rgba m_color;
};

void place_object_2_loader(stream* in, int tag_type, movie_definition_sub* m);
void remove_object_2_loader(stream* in, int tag_type, movie_definition_sub* m);
void set_background_color_loader(stream* in, int tag_type, movie_definition_sub* m);

} // namespace swf

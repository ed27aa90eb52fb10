// A SWF button as a movie keeps it: DefineButton (7) and DefineButton2 (34)
// read into one definition, and DefineButtonSound (17) adding the four
// transition sounds later. It holds which character to show in which mouse
// state (its records), which scripts to run on which mouse transition or key
// press (its conditional actions) and its sounds. Placed, it makes a
// button_character_instance that owns an instance of every record's
// character and runs the mouse state machine.
#pragma once

#include "base/container.h"
#include "base/geometry.h"
#include "display/effect.h"
#include "movie/character_def.h"
#include "movie/sound.h"

#include <cstdint>

namespace swf
{

class action_buffer;
class movie_definition_sub;
class sound_sample;
class stream;

struct button_record
{
    button_record();

    // Reads one record of a DefineButton (7) or DefineButton2 (34); false
    // at the end marker (a flags byte of 0), or at the record's end.
    bool read(stream* in, int tag_type, movie_definition_sub* m);

    bool m_has_blend_mode;
    bool m_has_filters;
    // Part of the hit-test area.
    bool m_hit_test;
    // Shown in the down, over and up states.
    bool m_down;
    bool m_over;
    bool m_up;
    int m_character_id;
    // Resolved from the dictionary when the first instance is made, then
    // kept; null for an id the movie does not define. Not owned.
    character_def* m_character_def;
    // Stored only: records are shown in file order.
    int m_depth;
    matrix m_matrix;
    cxform m_cxform;
    // Kept with the record; the instances do not receive them.
    effect m_filters;
    int m_blend_mode;
};

// One conditional action: the condition word (transition bits 0-8, the key
// code in bits 9-15) and its action buffer.
struct button_action
{
    enum condition
    {
        IDLE_TO_OVER_UP = 0x0001,
        OVER_UP_TO_IDLE = 0x0002,
        OVER_UP_TO_OVER_DOWN = 0x0004,
        OVER_DOWN_TO_OVER_UP = 0x0008,
        OVER_DOWN_TO_OUT_DOWN = 0x0010,
        OUT_DOWN_TO_OVER_DOWN = 0x0020,
        OUT_DOWN_TO_IDLE = 0x0040,
        IDLE_TO_OVER_DOWN = 0x0080,
        OVER_DOWN_TO_IDLE = 0x0100,
        KEY_MASK = 0xFE00
    };

    button_action() : m_conditions(0) {}
    // Deletes its buffers.
    ~button_action();

    // DefineButton: condition 8, then the action list filling the rest of
    // the record. DefineButton2: the 16-bit condition word, then the list up
    // to its own end action.
    void read(stream* in, int tag_type);
    // The key code of a key-press action, 0 for none.
    int key_code() const { return (m_conditions >> 9) & 0x7F; }

    int m_conditions;
    array<action_buffer*> m_buffers;

private:
    // Held in arrays that move their elements bytewise; never copied.
    button_action(const button_action&) = delete;
    button_action& operator=(const button_action&) = delete;
};

class button_character_definition : public character_def
{
public:
    // The SWF sound-info record as a button keeps it.
    struct sound_info
    {
        sound_info();
        void read(stream* in);

        bool m_no_multiple;
        bool m_stop_playback;
        bool m_has_envelope;
        bool m_has_loops;
        bool m_has_out_point;
        bool m_has_in_point;
        std::uint32_t m_in_point;
        std::uint32_t m_out_point;
        std::uint16_t m_loop_count;
        array<sound_envelope> m_envelopes;
    };

    // The sound of one transition: 0 roll out, 1 roll over, 2 press, 3
    // release.
    struct button_sound_info
    {
        button_sound_info() : m_sound_id(0), m_sample(nullptr) {}
        // 0: no sound for the transition.
        std::uint16_t m_sound_id;
        // Null when the movie holds no such sound. Not owned.
        sound_sample* m_sample;
        sound_info m_info;
    };

    explicit button_character_definition(player* p);
    ~button_character_definition() override;

    // The body of a DefineButton (7), DefineButton2 (34) or DefineButtonSound
    // (17) after its leading id; any other type reads nothing.
    void read(stream* in, int tag_type, movie_definition_sub* m);
    // A new button instance holding an instance of every record's
    // character (a record naming this button, or a clip the new button
    // would sit inside, gets none: logged).
    character* create_character_instance(character* parent, int id) override;

    bool m_track_as_menu;
    array<button_record> m_records;
    array<button_action> m_actions;
    // Four entries, or null before a DefineButtonSound.
    button_sound_info* m_sounds;
};

// The loaders of DefineButton (7) and DefineButton2 (34): the definition
// read and added under its id; and of DefineButtonSound (17): the sounds
// read into the button already defined under the id (skipped otherwise).
void button_character_loader(stream* in, int tag_type, movie_definition_sub* m);
void button_sound_loader(stream* in, int tag_type, movie_definition_sub* m);

} // namespace swf

// The hook through which the player hands sound data to a back end the
// host installs, and the records that define and start sounds.
#pragma once

#include "base/container.h"
#include "movie/execute_tag.h"

#include <cstdint>

namespace swf
{

class movie_definition_sub;
class stream;

class sound_handler
{
public:
    virtual ~sound_handler() {}

    // Must copy what it keeps: the caller frees `data` on return.
    // Format 7: 16-bit samples in the machine's byte order.
    virtual int create_sound(void* data, int data_bytes, int sample_count, int format, int sample_rate,
                             bool stereo) = 0;
    virtual int load_sound(const char* url) = 0;
    virtual void append_sound(int sound_handle, void* data, int data_bytes) = 0;
    virtual void play_sound(int sound_handle, int loop_count) = 0;
    virtual void set_volume(int sound_handle, int volume) = 0;
    virtual void stop_sound(int sound_handle) = 0;
    virtual void stop_all_sounds() = 0;
    virtual void delete_sound(int sound_handle) = 0;
    virtual bool is_open() = 0;
    virtual void pause(int sound_handle, bool paused) = 0;
    virtual int get_position(int sound_handle) = 0;
};

// Not owned; null removes the handler.
void set_sound_handler(sound_handler* handler);
// The stored handler when it is open, else null.
sound_handler* get_sound_handler();
// The stored handler, open or not (what the loaders test).
sound_handler* get_stored_sound_handler();
// Hz for the 2-bit rate field (0 to 3).
int get_sample_rate(int index);

struct sound_envelope
{
    sound_envelope() : m_mark44(0), m_level0(0), m_level1(0) {}
    std::uint32_t m_mark44;
    std::uint16_t m_level0;
    std::uint16_t m_level1;
};

class start_sound_tag : public execute_tag
{
public:
    start_sound_tag() : m_handler_id(-1), m_loop_count(0), m_stop_playback(false) {}

    // The sound-info record after the sound id.
    void read(stream* in);
    void execute(character* m) override;

    int m_handler_id;
    int m_loop_count;
    bool m_stop_playback;
    array<sound_envelope> m_envelopes;
};

void define_sound_loader(stream* in, int tag_type, movie_definition_sub* m);
void start_sound_loader(stream* in, int tag_type, movie_definition_sub* m);
void sound_stream_head_loader(stream* in, int tag_type, movie_definition_sub* m);
void sound_stream_block_loader(stream* in, int tag_type, movie_definition_sub* m);

} // namespace swf

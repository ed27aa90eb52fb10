// A sound back end for tests: keeps a copy of every sound it is handed and
// a journal of the calls made on it.
#pragma once

#include "movie/sound.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

class RecordingSoundHandler : public swf::sound_handler
{
public:
    struct Sound
    {
        std::vector<std::uint8_t> data;
        int sampleCount, format, sampleRate;
        bool stereo;
    };

    int create_sound(void* data, int data_bytes, int sample_count, int format, int sample_rate,
                     bool stereo) override;
    // Recorded as "load <url>"; answers nextLoadHandle (and counts it up),
    // or -1 when failLoads.
    int load_sound(const char* url) override;
    void append_sound(int sound_handle, void* data, int data_bytes) override;
    void play_sound(int sound_handle, int loop_count) override;
    // Recorded as "volume <handle> <volume>".
    void set_volume(int sound_handle, int volume) override;
    void stop_sound(int sound_handle) override;
    void stop_all_sounds() override { calls.push_back("stop all"); }
    void delete_sound(int sound_handle) override;
    bool is_open() override { return open; }
    void pause(int, bool) override {}
    // Recorded as "position <handle>"; answers position.
    int get_position(int sound_handle) override;

    // Handles are indices into sounds, plus firstHandle.
    int firstHandle = 0;
    bool open = true;
    int nextLoadHandle = 100;
    bool failLoads = false;
    int position = 0;
    std::vector<Sound> sounds;
    std::vector<std::string> calls;
};

} // namespace testsupport

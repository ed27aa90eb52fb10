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
    int load_sound(const char*) override { return -1; }
    void append_sound(int sound_handle, void* data, int data_bytes) override;
    void play_sound(int sound_handle, int loop_count) override;
    void set_volume(int, int) override {}
    void stop_sound(int sound_handle) override;
    void stop_all_sounds() override { calls.push_back("stop all"); }
    void delete_sound(int sound_handle) override;
    bool is_open() override { return open; }
    void pause(int, bool) override {}
    int get_position(int) override { return 0; }

    // Handles are indices into sounds, plus firstHandle.
    int firstHandle = 0;
    bool open = true;
    std::vector<Sound> sounds;
    std::vector<std::string> calls;
};

} // namespace testsupport

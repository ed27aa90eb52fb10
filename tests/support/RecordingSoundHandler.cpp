/*
 * Keeps created sounds in a list and writes each call into a text journal, playing nothing. A
 * created sound's handle is its place in that list plus firstHandle, which is how append_sound
 * finds it again. Loaded sounds take handles from a separate counter and get no entry in the list.
 */
#include "support/RecordingSoundHandler.h"

namespace testsupport
{

int RecordingSoundHandler::create_sound(void* data, int data_bytes, int sample_count, int format, int sample_rate,
                                        bool stereo)
{
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
    // Null data is stored as an empty sound, whatever data_bytes says.
    Sound s{std::vector<std::uint8_t>(bytes, bytes + (bytes ? data_bytes : 0)), sample_count, format, sample_rate,
            stereo};
    sounds.push_back(s);
    // Worked out after the push, hence the minus one: with firstHandle 10 the second sound gets
    // 11.
    const int handle = firstHandle + static_cast<int>(sounds.size()) - 1;
    calls.push_back("create " + std::to_string(handle));
    return handle;
}

void RecordingSoundHandler::append_sound(int sound_handle, void* data, int data_bytes)
{
    const int index = sound_handle - firstHandle;
    // An unknown handle or null data changes no sound, yet the call is still journaled below.
    if (index >= 0 && index < static_cast<int>(sounds.size()) && data)
    {
        const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
        sounds[index].data.insert(sounds[index].data.end(), bytes, bytes + data_bytes);
    }
    calls.push_back("append " + std::to_string(sound_handle) + " " + std::to_string(data_bytes));
}

void RecordingSoundHandler::play_sound(int sound_handle, int loop_count)
{
    calls.push_back("play " + std::to_string(sound_handle) + " " + std::to_string(loop_count));
}

int RecordingSoundHandler::load_sound(const char* url)
{
    calls.push_back(std::string("load ") + (url ? url : ""));
    // A failed load does not use up a handle.
    return failLoads ? -1 : nextLoadHandle++;
}

void RecordingSoundHandler::set_volume(int sound_handle, int volume)
{
    calls.push_back("volume " + std::to_string(sound_handle) + " " + std::to_string(volume));
}

int RecordingSoundHandler::get_position(int sound_handle)
{
    calls.push_back("position " + std::to_string(sound_handle));
    return position;
}

void RecordingSoundHandler::stop_sound(int sound_handle)
{
    calls.push_back("stop " + std::to_string(sound_handle));
}

void RecordingSoundHandler::delete_sound(int sound_handle)
{
    // The entry stays in sounds, so the handles of later sounds keep pointing at the right place.
    calls.push_back("delete " + std::to_string(sound_handle));
}

} // namespace testsupport

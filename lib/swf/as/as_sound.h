// The script class Sound: attaches an exported sound of the movie or loads
// a sound file, and starts, stops, sets the volume of and reads the position
// of that sound through the installed sound handler. Without a handler (the
// program installs none) every call that needs one stays silent.
#pragma once

#include "as/as_object.h"
#include "base/smart_ptr.h"

namespace swf
{

class character;
class player;
struct fn_call;

class as_sound : public as_object
{
public:
    // Built-in members attachSound, start, stop, setVolume, loadSound and
    // the read-only property position.
    as_sound(player* p, character* target);
    // Deletes a loaded sound from the handler.
    ~as_sound() override;

    bool is(int class_id) const override { return class_id == 17 || as_object::is(class_id); }

    // The clip given to the constructor while it lives; a dead link is
    // cleared.
    character* get_target() { return m_target.get_ptr(); }

    // The sound handler's id of the sound, -1 without one; owned when it
    // came from loadSound.
    int get_id() const { return m_id; }
    bool owns_sound() const { return m_owns_sound; }
    // Takes the new id, first deleting an owned sound from the handler.
    void replace_sound(int id, bool owned);

private:
    int m_id;
    bool m_owns_sound;
    weak_ptr<character> m_target;
};

// Sound(clip or path): a Sound with no sound; the argument, when it names a
// character, is the clip whose exports attachSound searches.
void as_global_sound_ctor(const fn_call& fn);
// attachSound(export name): the exported sound of the clip (or of the
// running script's clip); logged without an argument or when the export is
// no sound.
void sound_attach(const fn_call& fn);
// start(offset, loops): plays with the loop count (0 without a second
// argument); the offset is not used.
void sound_start(const fn_call& fn);
void sound_stop(const fn_call& fn);
// setVolume(0 to 100); anything outside is dropped, no argument logged.
void sound_volume(const fn_call& fn);
// loadSound(file, streaming): a file beside the movie, through the handler;
// absolute paths, drive letters, ".." and backslashes are refused.
void sound_load(const fn_call& fn);
// The getter of position: the handler's playing position.
void get_position(const fn_call& fn);

} // namespace swf

/*
 * Connects script Sound objects to the sound handler, which does the playing; an object keeps just
 * a handler id, an ownership flag and a weak link to a clip. Attaching or loading chooses the id,
 * and start, stop, volume and position act on whichever id is current. After construction the id
 * changes only through replace_sound, which keeps ownership in step with it. The handler is
 * fetched anew on each call, since there may be none.
 */
#include "as/as_sound.h"

#include "as/as_environment.h"
#include "as/as_native.h"
#include "display/character.h"
#include "display/player.h"
#include "movie/definition_loaders.h"
#include "movie/log.h"
#include "movie/sound.h"
#include "movie/sound_sample.h"

#include <cstring>

namespace swf
{

namespace
{

as_sound* this_sound(const fn_call& fn)
{
    return fn.this_ptr && fn.this_ptr->is(17) ? static_cast<as_sound*>(fn.this_ptr) : nullptr;
}

} // namespace

as_sound::as_sound(player* p, character* target)
    : as_object(p), m_id(-1), m_owns_sound(false), m_target(target)
{
    builtin_member("attachSound", as_value(sound_attach));
    builtin_member("start", as_value(sound_start));
    builtin_member("stop", as_value(sound_stop));
    builtin_member("setVolume", as_value(sound_volume));
    builtin_member("loadSound", as_value(sound_load));
    // A getter and no setter: writes are dropped.
    builtin_member("position", as_value(as_value(get_position), as_value()));
}

as_sound::~as_sound()
{
    // Gives up an owned sound through the same path as a replacement; an attached one stays with
    // the handler.
    replace_sound(-1, false);
    m_target = nullptr;
}

void as_sound::replace_sound(int id, bool owned)
{
    // Must run before m_id is overwritten, or the old id is lost. With a loaded sound 5, attaching
    // sound 2 deletes 5 and stores 2 as not owned, so a later replacement leaves 2 alone.
    if (m_owns_sound && m_id >= 0)
    {
        if (sound_handler* handler = get_sound_handler())
            handler->delete_sound(m_id);
    }
    m_id = id;
    m_owns_sound = owned;
}

void as_global_sound_ctor(const fn_call& fn)
{
    character* target = nullptr;
    if (fn.nargs >= 1 && fn.env)
    {
        as_object* found = fn.env->find_target(native_arg(fn, 0));
        if (found && found->is(1))
            target = static_cast<character*>(found);
    }
    const smart_ptr<as_sound> made = new as_sound(fn.get_player(), target);
    if (fn.result)
        fn.result->set_as_object(made.get_ptr());
}

void sound_attach(const fn_call& fn)
{
    as_sound* sound = this_sound(fn);
    if (!sound)
        return;
    if (fn.nargs < 1)
    {
        log_error("attach sound needs one argument\n");
        return;
    }
    character* clip = sound->get_target();
    // Covers both a Sound made without a clip and one whose clip has since died.
    if (!clip && fn.env)
        clip = fn.env->get_target();
    if (!clip)
        return;
    character_def* def = clip->find_exported_resource(native_arg(fn, 0).to_ev_string());
    if (!def)
        return;
    // Exports can be of other kinds, so the class id has to be confirmed before the cast below.
    if (!def->is(12))
    {
        log_error("sound sample is NULL\n");
        return;
    }
    // Not owned: the id belongs to the movie's sample, which other Sound objects may share.
    sound->replace_sound(static_cast<sound_sample*>(def)->m_sound_handler_id, false);
}

void sound_start(const fn_call& fn)
{
    as_sound* sound = this_sound(fn);
    sound_handler* handler = get_sound_handler();
    if (!sound || !handler)
        return;
    const int loops = fn.nargs >= 2 ? native_int_arg(fn, 1) : 0;
    handler->play_sound(sound->get_id(), loops);
}

void sound_stop(const fn_call& fn)
{
    as_sound* sound = this_sound(fn);
    sound_handler* handler = get_sound_handler();
    if (sound && handler)
        handler->stop_sound(sound->get_id());
}

void sound_volume(const fn_call& fn)
{
    as_sound* sound = this_sound(fn);
    if (!sound)
        return;
    if (fn.nargs < 1)
    {
        log_error("set volume of sound needs one argument\n");
        return;
    }
    const int volume = native_int_arg(fn, 0);
    if (volume < 0 || volume > 100)
        return;
    if (sound_handler* handler = get_sound_handler())
        handler->set_volume(sound->get_id(), volume);
}

void sound_load(const fn_call& fn)
{
    as_sound* sound = this_sound(fn);
    sound_handler* handler = get_sound_handler();
    // The second argument must be present, though its value is not read.
    if (!sound || fn.nargs < 2 || !handler)
        return;
    const ev_string name = native_arg(fn, 0).to_ev_string();
    // A script may name only files beside its movie, as for movies; the
    // handler would open any path it is given.
    if (!movie_url_is_safe(name.c_str()) || std::strchr(name.c_str(), '\\'))
    {
        log_error("can't load sound from url %s\n", name.c_str());
        return;
    }
    player* p = fn.get_player();
    const ev_string full = get_full_url(ev_string(p ? p->get_workdir() : ""), name.c_str());
    const int id = handler->load_sound(full.c_str());
    // A failed load returns before replace_sound, so the earlier sound stays usable.
    if (id < 0)
        return;
    sound->replace_sound(id, true);
}

void get_position(const fn_call& fn)
{
    as_sound* sound = this_sound(fn);
    sound_handler* handler = get_sound_handler();
    if (sound && handler && fn.result)
        fn.result->set_double(handler->get_position(sound->get_id()));
}

} // namespace swf

/*
 * Runs a clip load in two stages joined by the m_pending queue. loadClip resolves and reads the
 * movie, queues an entry and sends the start event, or sends the error event and queues nothing.
 * advance later walks the queue, puts the movie in place of its target, reports init, progress and
 * completion, and removes finished entries. addListener puts the loader on the root's advance
 * list, and advance takes it off when the queue is empty. Listeners are called in the middle of
 * both stages and may change the loader, so the code holds references and works on copies.
 */
#include "as/as_mcloader.h"

#include "as/as_environment.h"
#include "as/as_function.h"
#include "as/as_native.h"
#include "as/event_id.h"
#include "display/character.h"
#include "display/player.h"
#include "display/root.h"
#include "display/sprite_instance.h"
#include "movie/definition_loaders.h"
#include "movie/log.h"
#include "movie/movie_def_impl.h"

#include <cstring>

namespace swf
{

namespace
{

as_mcloader* this_loader(const fn_call& fn)
{
    return fn.this_ptr && fn.this_ptr->is(34) ? static_cast<as_mcloader*>(fn.this_ptr) : nullptr;
}

void set_bool_result(const fn_call& fn, bool v)
{
    if (fn.result)
        fn.result->set_bool(v);
}

} // namespace

as_mcloader::as_mcloader(player* p) : as_object(p)
{
    builtin_member("addListener", as_value(as_mcloader_addlistener));
    builtin_member("removeListener", as_value(as_mcloader_removelistener));
    builtin_member("loadClip", as_value(as_mcloader_loadclip));
    builtin_member("unloadClip", as_value(as_mcloader_unloadclip));
    builtin_member("getProgress", as_value(as_mcloader_getprogress));
}

as_mcloader::~as_mcloader() {}

// The event carries a pointer to the caller's array, which must outlive the call. advance relies
// on this to reuse one array and extend it between events.
void as_mcloader::notify(int id, array<as_value>* args)
{
    m_listeners.notify(event_id(static_cast<event_id::id_code>(id), args));
}

void as_mcloader::advance(float /*delta*/)
{
    // Listeners may drop the last reference to the loader.
    const smart_ptr<as_mcloader> hold(this);
    if (m_pending.size() == 0)
    {
        if (root* r = get_root())
            r->get_advance_listeners().remove(this);
        return;
    }
    // The index moves on only past an unfinished load, because removing a finished one shifts the
    // next entry into its place: two finished loads are both handled at i = 0. The size is read
    // anew each turn, so a load queued by a listener is reached in the same pass.
    for (int i = 0; i < m_pending.size();)
    {
        // Copied: a listener may ask for another load, which moves the
        // entries.
        loadable_movie entry = m_pending[i];
        // The array grows as the events go out: init gets the clip alone, progress and completion
        // get the clip, the loaded bytes and the total.
        array<as_value> args;
        args.push_back(as_value(static_cast<as_object*>(entry.m_clip.get_ptr())));
        // The clip test stops a load that lasts several frames from replacing its target again
        // while the clip made earlier is alive.
        if (entry.m_def && entry.m_def->get_loading_frame() > 0 && !entry.m_clip.get_ptr())
        {
            if (character* target = entry.m_target.get_ptr())
            {
                // The replaced character may lose its last other reference inside replace_me, so
                // it is held until the call returns. The new clip is written to the queue, as
                // entry is only a copy.
                const smart_ptr<character> held(target);
                m_pending[i].m_clip = target->replace_me(entry.m_def.get_ptr());
            }
            else
            {
                m_pending[i].m_target = nullptr;
            }
            notify(event_id::ON_LOAD_INIT, &args);
        }
        const int loaded = entry.m_def ? entry.m_def->get_loaded_bytes() : 0;
        const int total = entry.m_def ? entry.m_def->get_file_bytes() : 0;
        args.push_back(as_value(loaded));
        args.push_back(as_value(total));
        notify(event_id::ON_LOAD_PROGRESS, &args);
        // A load with 500 of 2000 bytes stays queued for the next advance; at 2000 of 2000 it goes
        // on to completion. An entry without a movie counts 0 of 0 and completes too.
        if (loaded < total)
        {
            ++i;
            continue;
        }
        notify(event_id::ON_LOAD_COMPLETE, &args);
        // Listeners have run since the entry was copied, so the index is checked against the
        // present size before removing.
        if (i < m_pending.size())
            m_pending.remove(i);
    }
}

void as_global_mcloader_ctor(const fn_call& fn)
{
    const smart_ptr<as_mcloader> loader = new as_mcloader(fn.get_player());
    if (fn.result)
        fn.result->set_as_object(loader.get_ptr());
}

void as_mcloader_addlistener(const fn_call& fn)
{
    as_mcloader* loader = this_loader(fn);
    if (!loader)
        return;
    if (fn.nargs != 1)
    {
        set_bool_result(fn, false);
        return;
    }
    loader->m_listeners.add(native_arg(fn, 0).to_object());
    // This registration is what gets advance called. Without a root the listener is still added
    // and the answer is still true.
    if (root* r = loader->get_root())
        r->get_advance_listeners().add(loader);
    set_bool_result(fn, true);
}

void as_mcloader_removelistener(const fn_call& fn)
{
    as_mcloader* loader = this_loader(fn);
    if (!loader)
        return;
    if (fn.nargs != 1)
    {
        set_bool_result(fn, false);
        return;
    }
    loader->m_listeners.remove(native_arg(fn, 0).to_object());
    set_bool_result(fn, true);
}

void as_mcloader_loadclip(const fn_call& fn)
{
    as_mcloader* loader = this_loader(fn);
    if (!loader)
        return;
    // Set before the checks so that each early return answers false; true replaces it only after
    // the load is queued.
    set_bool_result(fn, false);
    if (fn.nargs != 2)
        return;
    player* p = fn.get_player();
    if (!p)
        return;
    // The start and error events run listeners that may drop the last other reference to the
    // loader while its members are in use.
    const smart_ptr<as_mcloader> hold(loader);
    array<as_value> args;
    // The clip argument of the start and error events is undefined, since no clip has been made at
    // this point.
    args.push_back(as_value());
    const ev_string& url = native_arg(fn, 0).to_ev_string();
    // Scripts name only files beside their movie.
    movie_def_impl* def = nullptr;
    // The backslash has its own test because it separates directories on Windows. A refused name
    // leaves def null and so shares the error event below with a movie that could not be read.
    if (movie_url_is_safe(url.c_str()) && !std::strchr(url.c_str(), '\\'))
        def = p->create_movie(get_full_url(ev_string(p->get_workdir()), url.c_str()).c_str());
    else
        log_error("can't load movie from url %s\n", url.c_str());
    if (!def)
    {
        args.push_back(as_value("URLNotFound"));
        loader->m_listeners.notify(event_id(event_id::ON_LOAD_ERROR, &args));
        return;
    }
    as_mcloader::loadable_movie entry;
    entry.m_def = def;
    // A target that is not found or is no character leaves m_target null. The load is queued all
    // the same and its events are sent, but no clip is made.
    as_object* target = fn.env ? fn.env->find_target(native_arg(fn, 1)) : nullptr;
    if (target && target->is(1))
        entry.m_target = static_cast<character*>(target);
    loader->m_pending.push_back(entry);
    loader->m_listeners.notify(event_id(event_id::ON_LOAD_START, &args));
    set_bool_result(fn, true);
}

void as_mcloader_unloadclip(const fn_call& fn)
{
    // The receiver is checked but its queue is not touched: unloading a target does not cancel a
    // load still pending for it.
    if (!this_loader(fn))
        return;
    if (fn.nargs != 1)
    {
        set_bool_result(fn, false);
        return;
    }
    if (fn.env)
        fn.env->load_file("", native_arg(fn, 0));
    set_bool_result(fn, true);
}

void as_mcloader_getprogress(const fn_call& fn)
{
    if (!this_loader(fn))
        return;
    // Null is stored first, so a wrong argument count or an object that is no movie clip answers
    // null.
    if (fn.result)
        fn.result->set_as_object(nullptr);
    as_object* obj = fn.nargs == 1 ? native_arg(fn, 0).to_object() : nullptr;
    if (!obj || !obj->is(2))
        return;
    sprite_instance* clip = static_cast<sprite_instance*>(obj);
    const smart_ptr<as_object> progress = new as_object(fn.get_player());
    // The figures come from the clip itself, not from m_pending, so they can be asked for a clip
    // this loader did not load.
    progress->set_member("bytesLoaded", as_value(clip->get_loaded_bytes()));
    progress->set_member("bytesTotal", as_value(clip->get_file_bytes()));
    if (fn.result)
        fn.result->set_as_object(progress.get_ptr());
}

} // namespace swf

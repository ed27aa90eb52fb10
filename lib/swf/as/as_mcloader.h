// MovieClipLoader: loads an SWF file into a clip and tells its listeners
// how the load goes. The file is read at once; the clip is made and the
// later events sent from the loader's advance, which the root calls every
// frame while the loader is in its listener list.
#pragma once

#include "as/as_listener.h"
#include "as/as_object.h"
#include "base/container.h"
#include "base/smart_ptr.h"

namespace swf
{

class character;
class movie_def_impl;
struct fn_call;

class as_mcloader : public as_object
{
public:
    // Built-in members addListener, removeListener, loadClip, unloadClip,
    // getProgress.
    explicit as_mcloader(player* p);
    ~as_mcloader() override;

    bool is(int class_id) const override { return class_id == 34 || as_object::is(class_id); }
    // Makes the clips of loads whose movie has a frame, reports progress
    // and completion, and leaves the root's list once nothing is pending.
    void advance(float delta) override;

    // One load asked for and not yet complete.
    struct loadable_movie
    {
        smart_ptr<movie_def_impl> m_def;
        // The clip the movie replaces; null when none was named.
        weak_ptr<character> m_target;
        // The clip made from the movie. The display tree owns it and may
        // free it while the load is pending: held weakly.
        weak_ptr<character> m_clip;
    };

    listener m_listeners;
    array<loadable_movie> m_pending;

private:
    void notify(int id, array<as_value>* args);

};

// MovieClipLoader(): an empty loader; no arguments read.
void as_global_mcloader_ctor(const fn_call& fn);
// addListener(obj): listens, and the root advances the loader; true for
// exactly one argument.
void as_mcloader_addlistener(const fn_call& fn);
// removeListener(obj): true for exactly one argument.
void as_mcloader_removelistener(const fn_call& fn);
// loadClip(url, target): reads the movie at once; true when it was read,
// else onLoadError (undefined, "URLNotFound") and false.
void as_mcloader_loadclip(const fn_call& fn);
// unloadClip(target): the empty URL loaded into the target; true for
// exactly one argument whatever happened.
void as_mcloader_unloadclip(const fn_call& fn);
// getProgress(clip): { bytesLoaded, bytesTotal } of a movie clip, else null.
void as_mcloader_getprogress(const fn_call& fn);

} // namespace swf

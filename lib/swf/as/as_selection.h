// The script Selection object: setFocus sends a clip its onSetFocus event.
// Nothing records which clip has the focus, and the clip that had it hears
// nothing.
#pragma once

#include "as/as_object.h"

namespace swf
{

class player;
struct fn_call;

class as_selection : public as_object
{
public:
    // The built-in member setFocus.
    explicit as_selection(player* p);
    ~as_selection() override;

    bool is(int class_id) const override { return class_id == 22 || as_object::is(class_id); }
};

// The player's Selection object.
as_selection* selection_init(player* p);

// setFocus(clip or path): true when it names a character, which then gets
// onSetFocus; false otherwise (no argument, another receiver, a path to
// nothing, an object that is no character).
void as_selection_setfocus(const fn_call& fn);

} // namespace swf

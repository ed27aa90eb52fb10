// A control tag of one frame: placements, removals, actions, sounds. Not
// counted: the frame list that holds it owns it outright.
#pragma once

namespace swf
{

class character;

class execute_tag
{
public:
    virtual ~execute_tag() {}

    // m is the movie clip whose timeline holds the tag.
    virtual void execute(character* /*m*/) {}
    // Rebuilds display state silently while a clip jumps.
    virtual void execute_state(character* /*m*/) {}
    // Undoes the tag when a clip steps back out of `frame`.
    virtual void execute_state_reverse(character* m, int /*frame*/) { execute_state(m); }
    virtual bool is_remove_tag() const { return false; }
    virtual bool is_action_tag() const { return false; }
    virtual int get_depth_id_of_replace_or_add_tag() const { return -1; }
};

} // namespace swf

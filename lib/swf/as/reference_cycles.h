// The collector's cycle cutting: every reference that lies on a cycle of
// objects the collector condemns is cut, so that reference counting frees
// the cycle once its other holders let go.
#pragma once

#include "base/container.h"

#include <cstdint>

namespace swf
{

class as_object;

class reference_cycles
{
public:
    // Which objects may lose the references to them: the unreached ones in
    // a collection, every object of the player at its end.
    typedef bool (*condemned_fn)(const as_object* obj, const void* context);

    reference_cycles(condemned_fn condemned, const void* context);

    // Walks the graph the starts reach once, finding its strongly connected
    // groups (Tarjan's algorithm, with work lists of its own so that a long
    // chain costs no stack depth), then steps each object once more, cutting
    // its references to condemned objects of its own group. The work is in
    // proportion to the objects and references reached, whatever the shape
    // of the graph: one visited set for the whole pass.
    void cut(const array<as_object*>& starts);

    // For the second step: true when a reference to obj, held by an object
    // of the group, lies on a cycle and is to be cut.
    bool cuts(const as_object* obj, int group) const;

    // Objects the last pass reached.
    int reached() const { return m_nodes.size(); }

private:
    void walk_from(as_object* start);
    // The object's node in this pass, or -1 when the pass has not reached it.
    int node_of(const as_object* obj) const;

    condemned_fn m_condemned;
    const void* m_context;
    // The pass's number, which the objects it reaches keep beside their
    // node index; each node's object, its group (the index of the group's
    // first node), its lowest reachable index while the walk is on, and
    // whether it is on the walk's stack.
    std::uint32_t m_walk;
    array<as_object*> m_nodes;
    array<int> m_group;
    array<int> m_low;
    array<char> m_on_stack;
};

} // namespace swf

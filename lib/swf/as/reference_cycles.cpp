#include "as/reference_cycles.h"

#include "as/as_object.h"

namespace swf
{

namespace
{
// Numbers of the passes, across every player: an object keeps the number of
// the last pass that reached it (0: none yet).
std::uint32_t s_last_walk = 0;
} // namespace

reference_cycles::reference_cycles(condemned_fn condemned, const void* context)
    : m_condemned(condemned), m_context(context), m_walk(0)
{
}

int reference_cycles::node_of(const as_object* obj) const
{
    return m_walk != 0 && obj->m_cycle_walk == m_walk ? obj->m_cycle_node : -1;
}

void reference_cycles::cut(const array<as_object*>& starts)
{
    if (++s_last_walk == 0)
        ++s_last_walk;
    m_walk = s_last_walk;
    m_nodes.clear();
    m_group.clear();
    m_low.clear();
    m_on_stack.clear();
    for (int i = 0; i < starts.size(); ++i)
    {
        if (starts[i] && node_of(starts[i]) < 0)
            walk_from(starts[i]);
    }
    // Every group is known: cut the references inside groups. A cut only
    // lowers the count of a condemned object, which its player's heap still
    // holds, so nothing reached dies during the cuts.
    array<as_object*> ignored;
    for (int i = 0; i < m_nodes.size(); ++i)
    {
        m_nodes[i]->clear_refs_step(ref_cut(this, m_group[i]), &ignored);
        ignored.clear();
    }
}

bool reference_cycles::cuts(const as_object* obj, int group) const
{
    const int node = node_of(obj);
    if (node < 0)
        return false;
    return m_group[node] == group && m_condemned(obj, m_context);
}

void reference_cycles::walk_from(as_object* start)
{
    // One frame per object being walked: its node and the range of the
    // references it holds in the shared list (a frame's range lies below
    // those of the frames above it, which give theirs back as they end).
    struct frame
    {
        int node;
        int begin;
        int next;
        int end;
    };
    array<frame> frames;
    array<as_object*> held;
    array<int> stack;

    struct enter
    {
        static void node(reference_cycles& self, as_object* obj, array<frame>* frames, array<as_object*>* held,
                         array<int>* stack)
        {
            const int node = self.m_nodes.size();
            obj->m_cycle_node = node;
            obj->m_cycle_walk = self.m_walk;
            self.m_nodes.push_back(obj);
            self.m_group.push_back(-1);
            self.m_low.push_back(node);
            self.m_on_stack.push_back(1);
            stack->push_back(node);
            frame f;
            f.node = node;
            f.begin = held->size();
            obj->clear_refs_step(ref_cut(), held);
            f.next = f.begin;
            f.end = held->size();
            frames->push_back(f);
        }
    };

    enter::node(*this, start, &frames, &held, &stack);
    while (frames.size() > 0)
    {
        frame& f = frames.back();
        if (f.next < f.end)
        {
            as_object* next = held[f.next++];
            const int seen = node_of(next);
            if (seen < 0)
            {
                enter::node(*this, next, &frames, &held, &stack);
            }
            else if (m_on_stack[seen] && seen < m_low[f.node])
            {
                m_low[f.node] = seen;
            }
            continue;
        }
        const int node = f.node;
        held.resize(f.begin);
        frames.resize(frames.size() - 1);
        if (m_low[node] == node)
        {
            // The first node of a group: the group is what lies above it on
            // the stack.
            for (;;)
            {
                const int member = stack.back();
                stack.resize(stack.size() - 1);
                m_on_stack[member] = 0;
                m_group[member] = node;
                if (member == node)
                    break;
            }
        }
        if (frames.size() > 0 && m_low[node] < m_low[frames.back().node])
            m_low[frames.back().node] = m_low[node];
    }
}

} // namespace swf

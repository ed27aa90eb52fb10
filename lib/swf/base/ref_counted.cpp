#include "base/ref_counted.h"

#include <vector>

namespace swf
{

void weak_proxy::drop_ref()
{
    if (--m_ref_count == 0)
        delete this;
}

ref_counted::~ref_counted()
{
    if (m_weak_proxy)
    {
        m_weak_proxy->notify_object_died();
        m_weak_proxy->drop_ref();
    }
}

namespace
{
// Deleting an object drops what it holds, which may delete more: a chain a
// script links a million objects long would nest a million destructors and
// run off the stack. Past this depth the objects left at count 0 wait in a
// list and are deleted once the outermost deletion has returned; shallower
// deletions keep their order exactly.
const int MAX_NESTED_DELETIONS = 256;
int s_deletion_depth = 0;
std::vector<ref_counted*>* s_waiting = nullptr;

__attribute__((noinline)) void delete_nested(ref_counted* object)
{
    ++s_deletion_depth;
    delete object;
    --s_deletion_depth;
}

__attribute__((noinline)) void defer_deletion(ref_counted* object)
{
    if (!s_waiting)
        s_waiting = new std::vector<ref_counted*>();
    s_waiting->push_back(object);
}

__attribute__((noinline)) void delete_waiting()
{
    while (!s_waiting->empty())
    {
        ref_counted* next = s_waiting->back();
        s_waiting->pop_back();
        delete_nested(next);
    }
}
} // namespace

void ref_counted::drop_ref()
{
    if (--m_ref_count != 0)
        return;
    if (s_deletion_depth >= MAX_NESTED_DELETIONS)
    {
        defer_deletion(this);
        return;
    }
    delete_nested(this);
    if (s_deletion_depth == 0 && s_waiting && !s_waiting->empty())
        delete_waiting();
}

weak_proxy* ref_counted::get_weak_proxy() const
{
    if (!m_weak_proxy)
        m_weak_proxy = SWF_NEW weak_proxy();
    return m_weak_proxy;
}

} // namespace swf

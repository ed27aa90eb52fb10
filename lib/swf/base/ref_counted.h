// Intrusive reference counting of the player's shared objects, with a weak
// proxy made on first request that outlives the object for as long as weak
// pointers hold it. Single-threaded: counts are plain integers.
#pragma once

#include "base/ev_types.h"

namespace swf
{

struct weak_proxy
{
    weak_proxy() : m_ref_count(1), m_alive(true) {}

    void add_ref() { ++m_ref_count; }
    // Frees the proxy when the count reaches exactly 0.
    void drop_ref();
    bool is_alive() const { return m_alive; }
    void notify_object_died() { m_alive = false; }
    int get_ref_count() const { return m_ref_count; }

    int m_ref_count;
    bool m_alive;
};

class ref_counted
{
public:
    ref_counted() : m_ref_count(0), m_weak_proxy(nullptr) {}
    virtual ~ref_counted();

    void add_ref() const { ++m_ref_count; }
    // Deletes the object when the count reaches exactly 0.
    void drop_ref();
    // Gives a reference up without deleting at 0: a maker that held its new
    // object while building it hands it to a caller who takes the first
    // reference.
    void drop_ref_without_delete() const { --m_ref_count; }
    int get_ref_count() const { return m_ref_count; }
    weak_proxy* get_weak_proxy() const;
    // The proxy made so far, without making one.
    weak_proxy* peek_weak_proxy() const { return m_weak_proxy; }

private:
    ref_counted(const ref_counted&) = delete;
    ref_counted& operator=(const ref_counted&) = delete;

    mutable int m_ref_count;
    mutable weak_proxy* m_weak_proxy;
};

} // namespace swf

// Strong and weak pointers over swf::ref_counted objects.
#pragma once

#include "base/ref_counted.h"

namespace swf
{

template <class T>
class smart_ptr
{
public:
    smart_ptr() : m_ptr(nullptr) {}
    smart_ptr(T* ptr) : m_ptr(ptr)
    {
        if (m_ptr)
            m_ptr->add_ref();
    }
    smart_ptr(const smart_ptr& other) : smart_ptr(other.m_ptr) {}
    template <class U>
    smart_ptr(const smart_ptr<U>& other) : smart_ptr(other.get_ptr())
    {
    }
    ~smart_ptr()
    {
        if (m_ptr)
            m_ptr->drop_ref();
    }

    smart_ptr& operator=(const smart_ptr& other)
    {
        set_ref(other.m_ptr);
        return *this;
    }
    smart_ptr& operator=(T* ptr)
    {
        set_ref(ptr);
        return *this;
    }

    // The old reference goes first; the equality test keeps a pointer
    // assigned its own object from deleting it.
    void set_ref(T* ptr)
    {
        if (ptr == m_ptr)
            return;
        if (m_ptr)
            m_ptr->drop_ref();
        m_ptr = ptr;
        if (m_ptr)
            m_ptr->add_ref();
    }

    T* get_ptr() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    operator T*() const { return m_ptr; }
    bool operator==(const smart_ptr& other) const { return m_ptr == other.m_ptr; }
    bool operator!=(const smart_ptr& other) const { return m_ptr != other.m_ptr; }
    bool operator==(T* ptr) const { return m_ptr == ptr; }
    bool operator!=(T* ptr) const { return m_ptr != ptr; }

private:
    T* m_ptr;
};

// A counted reference to a weak proxy.
class smart_ptr_proxy
{
public:
    smart_ptr_proxy() : m_proxy(nullptr) {}
    smart_ptr_proxy(weak_proxy* proxy) : m_proxy(nullptr) { *this = proxy; }
    smart_ptr_proxy(const smart_ptr_proxy& other) : m_proxy(nullptr) { *this = other.m_proxy; }
    ~smart_ptr_proxy()
    {
        if (m_proxy)
            m_proxy->drop_ref();
    }

    smart_ptr_proxy& operator=(const smart_ptr_proxy& other) { return *this = other.m_proxy; }
    smart_ptr_proxy& operator=(weak_proxy* proxy)
    {
        if (proxy == m_proxy)
            return *this;
        if (m_proxy)
            m_proxy->drop_ref();
        m_proxy = proxy;
        if (m_proxy)
            m_proxy->add_ref();
        return *this;
    }

    weak_proxy* get_ptr() const { return m_proxy; }
    weak_proxy* operator->() const { return m_proxy; }

private:
    weak_proxy* m_proxy;
};

// Reads as null once its object has been destroyed; holds a reference of
// the object's proxy, never of the object.
template <class T>
class weak_ptr
{
public:
    weak_ptr() : m_ptr(nullptr) {}
    weak_ptr(T* ptr) : m_ptr(nullptr) { *this = ptr; }
    // A copy takes the other's current object, so the proxy it shares is
    // counted once more.
    weak_ptr(const weak_ptr& other) : m_ptr(nullptr) { *this = other.live_ptr(); }

    weak_ptr& operator=(const weak_ptr& other)
    {
        if (this != &other)
            *this = other.live_ptr();
        return *this;
    }

    weak_ptr& operator=(T* ptr)
    {
        m_ptr = ptr;
        if (ptr)
        {
            weak_proxy* proxy = ptr->get_weak_proxy();
            if (proxy != m_proxy.get_ptr())
                m_proxy = proxy;
        }
        else
        {
            m_proxy = nullptr;
        }
        return *this;
    }

    void check_proxy()
    {
        if (m_ptr && !m_proxy->is_alive())
        {
            m_proxy = nullptr;
            m_ptr = nullptr;
        }
    }

    T* get_ptr()
    {
        check_proxy();
        return m_ptr;
    }
    T* operator->()
    {
        check_proxy();
        return m_ptr;
    }
    bool operator==(T* ptr)
    {
        check_proxy();
        return m_ptr == ptr;
    }
    bool operator!=(T* ptr) { return !(*this == ptr); }

    // The proxy held (for tests and diagnostics).
    weak_proxy* get_proxy() const { return m_proxy.get_ptr(); }

private:
    // The object, or null when it has died (without touching this pointer).
    T* live_ptr() const { return m_ptr && m_proxy->is_alive() ? m_ptr : nullptr; }

    smart_ptr_proxy m_proxy;
    T* m_ptr;
};

} // namespace swf

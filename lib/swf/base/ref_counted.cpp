#include "base/ref_counted.h"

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

void ref_counted::drop_ref()
{
    if (--m_ref_count == 0)
        delete this;
}

weak_proxy* ref_counted::get_weak_proxy() const
{
    if (!m_weak_proxy)
        m_weak_proxy = SWF_NEW weak_proxy();
    return m_weak_proxy;
}

} // namespace swf

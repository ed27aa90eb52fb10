#include "Core/EventManager.h"

#include "Core/IEvent.h"

#include <algorithm>

EventManager::~EventManager()
{
    for (const IEvent* e : m_queue)
        delete e;
}

bool EventManager::attach(int id, IEventReceiver* receiver)
{
    m_pending.push_back(Request{true, id, receiver});
    return true;
}

bool EventManager::detach(int id, IEventReceiver* receiver)
{
    m_pending.push_back(Request{false, id, receiver});
    // A receiver detaching during a delivery may be deleted before the walk
    // reaches it (another receiver of the id deleting it): its entry is
    // blanked at once, so the walk skips it; the list keeps its shape until
    // the refresh.
    if (m_depth > 0)
    {
        auto found = m_receivers.find(id);
        if (found != m_receivers.end())
        {
            auto at = std::find(found->second.begin(), found->second.end(), receiver);
            if (at != found->second.end())
                *at = nullptr;
        }
    }
    return true;
}

void EventManager::refresh()
{
    if (m_depth >= 1)
        return;
    // Applied in the order made: an attach followed by a detach leaves the
    // receiver detached, so a receiver that came and went in one frame is
    // never called after its destructor ran.
    std::vector<Request> pending;
    pending.swap(m_pending);
    for (const Request& r : pending)
    {
        if (r.attach)
        {
            std::vector<IEventReceiver*>& list = m_receivers[r.id];
            if (std::find(list.begin(), list.end(), r.receiver) == list.end())
                list.push_back(r.receiver);
            continue;
        }
        auto found = m_receivers.find(r.id);
        if (found == m_receivers.end())
            continue;
        std::vector<IEventReceiver*>& list = found->second;
        auto at = std::find(list.begin(), list.end(), r.receiver);
        if (at != list.end())
            list.erase(at);
        // Entries blanked during a delivery go now.
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
        if (list.empty())
            m_receivers.erase(found);
    }
}

void EventManager::deliver(const IEvent& event)
{
    refresh();
    ++m_depth;
    auto found = m_receivers.find(event.getEventID());
    if (found != m_receivers.end())
    {
        // Requests made during the delivery wait for the next refresh, so
        // this list keeps its length while it is walked (a detach only
        // blanks its entry); a nested raise walks the same list.
        const std::vector<IEventReceiver*>& list = found->second;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i])
                list[i]->onEvent(&event, this);
    }
    --m_depth;
}

void EventManager::raise(const IEvent& event)
{
    if (!m_active)
        return;
    deliver(event);
}

void EventManager::raise(const IEvent* event)
{
    if (event)
        raise(*event);
}

void EventManager::raiseAsync(const IEvent* event) const
{
    m_queue.push_back(event);
}

void EventManager::update(double)
{
    while (!m_queue.empty())
    {
        const IEvent* e = m_queue.front();
        if (m_active && e)
            deliver(*e);
        delete e;
        m_queue.pop_front();
    }
}

std::vector<IEventReceiver*> EventManager::getReceivers(int id) const
{
    auto found = m_receivers.find(id);
    return found == m_receivers.end() ? std::vector<IEventReceiver*>() : found->second;
}

// Delivers events to the receivers of their id: at once (raise) or from a
// queue at the next frame (raiseAsync). Attaches and detaches are queued and
// applied only between deliveries, so a delivery walks a list that does not
// change under it.
#pragma once

#include "Core/IUpdatable.h"

#include <deque>
#include <map>
#include <vector>

class IEvent;
class IEventReceiver;

class EventManager : public IUpdatable
{
public:
    EventManager() = default;
    //! Queued events are dropped undelivered.
    ~EventManager() override;
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    //! Queue a request; always true.
    bool attach(int id, ::IEventReceiver* receiver);
    bool detach(int id, ::IEventReceiver* receiver);
    //! Applies the queued requests, in the order made, when no delivery runs.
    void refresh();

    void raise(const IEvent& event);
    void raise(const IEvent* event);
    //! Ownership of the heap event passes to the manager.
    void raiseAsync(const IEvent* event) const;
    //! Delivers and deletes every queued event, those queued meanwhile too.
    void update(double ms) override;

    void activate() { m_active = true; }
    void deactivate() { m_active = false; }
    bool isActive() const { return m_active; }
    void _trace(const char*) const {}

    //! The receivers of an id, in attach order.
    std::vector<::IEventReceiver*> getReceivers(int id) const;

private:
    struct Request
    {
        bool attach;
        int id;
        ::IEventReceiver* receiver;
    };

    void deliver(const IEvent& event);

    std::map<int, std::vector<::IEventReceiver*>> m_receivers;
    mutable std::deque<const IEvent*> m_queue;
    std::vector<Request> m_pending;
    int m_depth = 0;
    bool m_active = true;
};

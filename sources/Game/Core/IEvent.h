// The game's events, identified by an integer id, and whoever receives them.
// This receiver is the game's own, apart from the engine's
// duz::IEventReceiver.
#pragma once

class EventManager;

class IEvent
{
public:
    explicit IEvent(int id) : m_eventID(id) {}
    virtual ~IEvent() {}
    virtual int getEventID() const { return m_eventID; }

protected:
    int m_eventID;
};

class IEventReceiver
{
public:
    virtual ~IEventReceiver() {}
    //! The manager ignores the result.
    virtual bool onEvent(const IEvent* event, const EventManager* manager) = 0;
};

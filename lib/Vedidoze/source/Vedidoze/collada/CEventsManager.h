// A file's triggered events (named events at key times of its timeline)
// held for an animator with the callback that receives them. The animator
// base fires them as its timeline advances.
#pragma once

#include "collada/SCollada.h"
#include "collada/STriggeredEvent.h"
#include "core/IReferenceCounted.h"

namespace duz
{
namespace collada
{

//! Receives every fired event with the user data given beside it.
typedef void (*EventsCallbackType)(const STriggeredEvent& event, void* userData);

class CEventsManager : public IReferenceCounted
{
public:
    CEventsManager(const SAnimationEvents& events, EventsCallbackType callback, void* userData)
        : Events(events), EventsCallback(callback), EventsUserData(userData)
    {
    }

    const SAnimationEvents& getEvents() const { return Events; }

    //! The file's events (inside the image the animator keeps loaded).
    SAnimationEvents Events;
    EventsCallbackType EventsCallback;
    void* EventsUserData;
};

} // namespace collada
} // namespace duz

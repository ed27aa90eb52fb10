// What the control manager switches between: one handler is active at a
// time, attached to the widget and keyboard events it turns into the
// player's actions. Attaching and detaching go through the event manager's
// queued requests, so a switch takes effect at its next refresh.
#pragma once

#include "Core/IEvent.h"

class IControlHandler : public ::IEventReceiver
{
public:
    //! Every handler's own destructor detaches it from its events.
    ~IControlHandler() override {}
    //! Attaches the handler to its events.
    virtual void activate() = 0;
    //! Detaches it from them.
    virtual void deactivate() = 0;
    //! Forgets the keyboard keys held down (the controls are being locked).
    virtual void releaseKeyboardKeys() = 0;
};

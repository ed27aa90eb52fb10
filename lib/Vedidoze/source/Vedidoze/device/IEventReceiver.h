// The engine's event record and the interface of whoever receives engine
// events (the application, the GUI elements, the camera node, a logger's
// listener).
#pragma once

#include "core/duzTypes.h"
#include "os/ILogger.h"

namespace duz
{

namespace gui
{
class IGUIElement;
}

enum EEVENT_TYPE
{
    EET_GUI_EVENT = 0,
    EET_MOUSE_INPUT_EVENT = 1,
    EET_KEY_INPUT_EVENT = 2,
    EET_LOG_TEXT_EVENT = 3
};

enum EMOUSE_INPUT_EVENT
{
    EMIE_LMOUSE_PRESSED_DOWN = 0,
    EMIE_RMOUSE_PRESSED_DOWN = 1,
    EMIE_MMOUSE_PRESSED_DOWN = 2,
    EMIE_LMOUSE_LEFT_UP = 3,
    EMIE_RMOUSE_LEFT_UP = 4,
    EMIE_MMOUSE_LEFT_UP = 5,
    EMIE_MOUSE_MOVED = 6,
    EMIE_MOUSE_WHEEL = 7
};

struct SEvent
{
    // An element reports a user action; EventType holds a GUI event type.
    struct SGUIEvent
    {
        gui::IGUIElement* Caller;
        gui::IGUIElement* Element;
        s32 EventType;
    };

    struct SMouseInput
    {
        s32 X;
        s32 Y;
        // Positive and negative steps of the wheel.
        f32 Wheel;
        EMOUSE_INPUT_EVENT Event;
    };

    struct SKeyInput
    {
        // 0 for keys without a character.
        wchar_t Char;
        s32 Key;
        bool PressedDown;
        bool Shift;
        bool Control;
    };

    // A message on its way from a logger to its receiver.
    struct SLogEvent
    {
        const c8* Text;
        ELOG_LEVEL Level;
    };

    EEVENT_TYPE EventType;
    union
    {
        SGUIEvent GUIEvent;
        SMouseInput MouseInput;
        SKeyInput KeyInput;
        SLogEvent LogEvent;
    };
};

class IEventReceiver
{
public:
    virtual ~IEventReceiver() {}

    // True when the event was absorbed.
    virtual bool OnEvent(const SEvent& event) = 0;
};

} // namespace duz

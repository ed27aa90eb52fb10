#include "gui/CGUIEnvironment.h"

#include "core/DuzAlloc.h"
#include "gui/CGUIInOutFader.h"
#include "gui/CGUISpriteBank.h"
#include "gui/EGUIEventTypes.h"
#include "io/IFileSystem.h"
#include "os/IOSOperator.h"
#include "os/os.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace gui
{

namespace
{

core::rect<s32> screenRectOf(const video::IVideoDriver* driver)
{
    if (!driver)
        return core::rect<s32>(0, 0, 0, 0);
    const core::dimension2d<s32>& size = driver->getScreenSize();
    return core::rect<s32>(0, 0, size.Width, size.Height);
}

// Holds one reference to an element (null allowed) for as long as the
// environment calls into it, so the element may remove itself meanwhile.
class GUIElementHold
{
public:
    explicit GUIElementHold(IGUIElement* element) : Element(element)
    {
        if (Element)
            Element->grab();
    }
    ~GUIElementHold()
    {
        if (Element)
            Element->drop();
    }
    GUIElementHold(const GUIElementHold&) = delete;
    GUIElementHold& operator=(const GUIElementHold&) = delete;

private:
    IGUIElement* Element;
};

} // namespace

CGUIEnvironment::CGUIEnvironment(io::IFileSystem* fs, video::IVideoDriver* driver, IOSOperator* op)
    : IGUIElement(EGUIET_ELEMENT, nullptr, nullptr, 0, screenRectOf(driver)), Driver(driver), Hovered(nullptr),
      Focus(nullptr), LastHoveredMousePos(0, 0), FileSystem(fs), UserReceiver(nullptr), Operator(op)
{
    if (Driver)
        Driver->grab();
    if (FileSystem)
        FileSystem->grab();
    if (Operator)
        Operator->grab();

    ToolTip.Element = nullptr;
    ToolTip.EnterTime = 0;
    Environment = this;
    ToolTip.LaunchTime = 1000;
    IsTabGroup = true;
}

CGUIEnvironment::~CGUIEnvironment()
{
    releaseHovered();
    if (Driver)
        Driver->drop();
    Driver = nullptr;
    if (Focus)
        Focus->drop();
    Focus = nullptr;
    if (ToolTip.Element)
        ToolTip.Element->drop();
    ToolTip.Element = nullptr;
    if (FileSystem)
        FileSystem->drop();
    FileSystem = nullptr;
    if (Operator)
        Operator->drop();
    Operator = nullptr;

    for (u32 i = 0; i < Banks.size(); ++i)
        if (Banks[i].Bank)
            Banks[i].Bank->drop();

    // The elements of the tree go with the root part; they must not report
    // back to an environment that is half gone.
    Environment = nullptr;
}

void CGUIEnvironment::releaseHovered()
{
    if (Hovered && Hovered != this)
        Hovered->drop();
    Hovered = nullptr;
}

video::IVideoDriver* CGUIEnvironment::getVideoDriver() const
{
    return Driver;
}

io::IFileSystem* CGUIEnvironment::getFileSystem() const
{
    return FileSystem;
}

IOSOperator* CGUIEnvironment::getOSOperator() const
{
    return Operator;
}

void CGUIEnvironment::setUserEventReceiver(IEventReceiver* receiver)
{
    UserReceiver = receiver;
}

bool CGUIEnvironment::sendGUIEvent(IGUIElement* target, EGUI_EVENT_TYPE type, IGUIElement* element)
{
    SEvent event;
    event.EventType = EET_GUI_EVENT;
    event.GUIEvent.Caller = target;
    event.GUIEvent.Element = element;
    event.GUIEvent.EventType = type;
    return target->OnEvent(event);
}

bool CGUIEnvironment::setFocus(IGUIElement* element)
{
    if (element == Focus)
        return false;
    // The root stands for no focus.
    if (element == this)
        element = nullptr;
    if (element == Focus)
        return false;

    if (element)
        element->grab();

    if (Focus)
    {
        IGUIElement* leaving = Focus;
        GUIElementHold hold(leaving);
        if (sendGUIEvent(leaving, FocusLeaving, element))
        {
            if (element)
                element->drop();
            return false;
        }
    }

    if (element)
    {
        IGUIElement* current = Focus;
        GUIElementHold hold(current);
        if (sendGUIEvent(element, FocusArriving, current))
        {
            element->drop();
            return false;
        }
    }

    if (Focus)
        Focus->drop();
    Focus = element;
    return true;
}

bool CGUIEnvironment::removeFocus(IGUIElement* element)
{
    if (!Focus)
        return true;
    // Only the focus itself gives it up: removing it for another element
    // would pass round the focus's veto.
    if (element != Focus)
        return false;
    {
        GUIElementHold hold(element);
        if (sendGUIEvent(element, FocusLeaving, nullptr))
            return false;
    }
    if (Focus)
        Focus->drop();
    Focus = nullptr;
    return true;
}

void CGUIEnvironment::forgetElementsBelow(IGUIElement* leaving)
{
    if (!leaving)
        return;
    const auto isAtOrBelow = [leaving](const IGUIElement* element) {
        for (; element; element = element->getParent())
            if (element == leaving)
                return true;
        return false;
    };
    if (Focus && isAtOrBelow(Focus))
    {
        IGUIElement* old = Focus;
        Focus = nullptr;
        old->drop();
    }
    if (Hovered && Hovered != this && isAtOrBelow(Hovered))
        releaseHovered();
}

void CGUIEnvironment::updateHoveredElement(core::position2d<s32> mousePos)
{
    IGUIElement* previous = Hovered;
    LastHoveredMousePos = mousePos;

    Hovered = getElementFromPoint(mousePos);
    if (!Hovered)
    {
        if (previous && previous != this)
            previous->drop();
        return;
    }
    if (Hovered != this)
        Hovered->grab();
    if (Hovered == previous)
    {
        if (Hovered != this)
            Hovered->drop();
        return;
    }

    // The previous element and the new one stay held while they hear of the
    // change, whatever their handlers do.
    IGUIElement* entered = Hovered;
    GUIElementHold holdEntered(entered);
    const u32 now = os::Timer::getTime();
    if (previous)
        sendGUIEvent(previous, HoverLeft, nullptr);
    // The tool-tip delay counts from EnterTime. After a shown tool tip, or
    // when the mouse moves on before the delay ran out, the start moves
    // 500 ms later, so the next tool tip follows quickly; otherwise the delay
    // starts anew. The start never passes now, so the elapsed time never
    // wraps.
    const u32 elapsed = now - ToolTip.EnterTime;
    const bool keepCounting = ToolTip.Element || elapsed < ToolTip.LaunchTime;
    if (ToolTip.Element)
    {
        ToolTip.Element->remove();
        ToolTip.Element->drop();
        ToolTip.Element = nullptr;
    }
    if (keepCounting && elapsed >= 500)
        ToolTip.EnterTime += 500;
    else
        ToolTip.EnterTime = now;
    sendGUIEvent(entered, HoverEntered, nullptr);

    if (previous && previous != this)
        previous->drop();
}

bool CGUIEnvironment::postEventFromUser(const SEvent& event)
{
    switch (event.EventType)
    {
    case EET_MOUSE_INPUT_EVENT:
    {
        updateHoveredElement(core::position2d<s32>(event.MouseInput.X, event.MouseInput.Y));
        if (event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN)
        {
            if (Hovered && Hovered != Focus)
                setFocus(Hovered);
            else if (!Hovered && !Focus)
                setFocus(nullptr);
        }
        if (Focus)
        {
            IGUIElement* focus = Focus;
            GUIElementHold hold(focus);
            if (focus->OnEvent(event))
                return true;
            if (Focus)
                return false;
        }
        if (Hovered)
        {
            IGUIElement* hovered = Hovered;
            GUIElementHold hold(hovered);
            return hovered->OnEvent(event);
        }
        return false;
    }
    case EET_KEY_INPUT_EVENT:
    {
        if (event.KeyInput.PressedDown && event.KeyInput.Key == 9)
        {
            IGUIElement* next = getNextElement(event.KeyInput.Shift, event.KeyInput.Control);
            if (next && next != Focus && setFocus(next))
                return true;
        }
        if (Focus)
        {
            IGUIElement* focus = Focus;
            GUIElementHold hold(focus);
            return focus->OnEvent(event);
        }
        return false;
    }
    default:
        return false;
    }
}

IGUIElement* CGUIEnvironment::getNextElement(bool reverse, bool group)
{
    IGUIElement* tabGroup = nullptr;
    if (Focus)
        tabGroup = Focus->isTabGroup() ? Focus : Focus->getTabGroup();

    s32 startOrder = -1;
    IGUIElement* searchRoot = this;
    if (group)
    {
        if (tabGroup)
            startOrder = tabGroup->getTabOrder();
    }
    else
    {
        if (Focus && !Focus->isTabGroup())
        {
            for (IGUIElement* e = Focus; e; e = e->getParent())
            {
                if (e->getTabOrder() != -1)
                {
                    startOrder = e->getTabOrder();
                    break;
                }
            }
        }
        if (tabGroup)
            searchRoot = tabGroup;
    }

    IGUIElement* first = nullptr;
    IGUIElement* closest = nullptr;
    searchRoot->getNextElement(startOrder, reverse, group, first, closest, false);
    if (closest)
        return closest;
    if (first)
        return first;
    return group ? this : nullptr;
}

bool CGUIEnvironment::OnEvent(const SEvent& event)
{
    if (!UserReceiver)
        return false;
    if (event.EventType == EET_MOUSE_INPUT_EVENT || event.EventType == EET_KEY_INPUT_EVENT)
        return false;
    if (event.EventType == EET_GUI_EVENT && event.GUIEvent.Caller == this)
        return false;
    return UserReceiver->OnEvent(event);
}

void CGUIEnvironment::OnPostRender(u32 timeMs)
{
    if (IsVisible)
        IGUIElement::OnPostRender(timeMs);
}

void CGUIEnvironment::drawAll()
{
    if (Driver)
    {
        core::dimension2d<s32> area = Driver->getScreenSize();
        const s32 orientation = static_cast<s32>(Driver->getOrthoOrientation());
        if (orientation == 1 || orientation == 3)
            area = core::dimension2d<s32>(area.Height, area.Width);
        if (AbsoluteRect.LowerRightCorner.X != area.Width || AbsoluteRect.LowerRightCorner.Y != area.Height)
        {
            DesiredRect.LowerRightCorner = core::position2d<s32>(area.Width, area.Height);
            AbsoluteRect = DesiredRect;
            AbsoluteClippingRect = DesiredRect;
            updateAbsolutePosition();
        }
    }

    if (ToolTip.Element)
        bringToFront(ToolTip.Element);

    draw();
    OnPostRender(os::Timer::getTime());
}

void CGUIEnvironment::clear()
{
    if (Focus)
    {
        IGUIElement* old = Focus;
        Focus = nullptr;
        old->drop();
    }
    releaseHovered();
    while (!Children.empty())
        (*Children.begin())->remove();
}

IGUISpriteBank* CGUIEnvironment::getSpriteBank(const c8* filename)
{
    SSpriteBank key;
    key.Filename = filename;
    key.Filename.make_lower();
    const s32 index = Banks.binary_search(key);
    if (index != -1)
        return Banks[static_cast<u32>(index)].Bank;
    if (!FileSystem || !FileSystem->existFile(key.Filename.c_str()))
        os::Printer::log("Could not load sprite bank because the file does not exist", filename ? filename : "",
                         ELL_ERROR);
    return nullptr;
}

IGUISpriteBank* CGUIEnvironment::addEmptySpriteBank(const c8* name)
{
    SSpriteBank entry;
    entry.Filename = name;
    if (Banks.binary_search(entry) != -1)
        return nullptr;
    entry.Bank = DUZ_NEW CGUISpriteBank(this);
    Banks.push_back(entry);
    return entry.Bank;
}

IGUIInOutFader* CGUIEnvironment::addInOutFader(const core::rect<s32>* rect, IGUIElement* parent, s32 id)
{
    const core::rect<s32> area = rect ? *rect : screenRectOf(Driver);
    CGUIInOutFader* fader = DUZ_NEW CGUIInOutFader(this, parent ? parent : this, id, area);
    fader->drop();
    return fader;
}

IGUIEnvironment* createGUIEnvironment(io::IFileSystem* fs, video::IVideoDriver* driver, IOSOperator* op)
{
    return DUZ_NEW CGUIEnvironment(fs, driver, op);
}

} // namespace gui
} // namespace duz

// The engine's GUI environment: the root of the element tree (its element
// part), the keeper of focus and hover, the entry of the user's input and the
// owner of the GUI's shared resources.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "gui/EGUIEventTypes.h"
#include "gui/IGUIElement.h"
#include "gui/IGUIEnvironment.h"

namespace duz
{
namespace gui
{

class CGUIEnvironment : public IGUIEnvironment, public IGUIElement
{
public:
    // Keeps the three services, grabbing each one that is not null; the
    // root covers the driver's screen.
    CGUIEnvironment(io::IFileSystem* fs, video::IVideoDriver* driver, IOSOperator* op);
    ~CGUIEnvironment() override;

    void drawAll() override;
    bool setFocus(IGUIElement* element) override;
    IGUIElement* getFocus() const override { return Focus; }
    bool removeFocus(IGUIElement* element) override;
    bool hasFocus(IGUIElement* element) const override { return element == Focus; }

    video::IVideoDriver* getVideoDriver() const override;
    io::IFileSystem* getFileSystem() const override;
    IOSOperator* getOSOperator() const override;

    void clear() override;
    bool postEventFromUser(const SEvent& event) override;
    void setUserEventReceiver(IEventReceiver* receiver) override;

    IGUISpriteBank* getSpriteBank(const c8* filename) override;
    IGUISpriteBank* addEmptySpriteBank(const c8* name) override;

    IGUIElement* getRootGUIElement() override { return this; }
    IGUIInOutFader* addInOutFader(const core::rect<s32>* rect = nullptr, IGUIElement* parent = nullptr,
                                  s32 id = -1) override;

    void forgetElementsBelow(IGUIElement* leaving) override;

    // As the root: passes GUI events of elements and log text to the user's
    // receiver.
    bool OnEvent(const SEvent& event) override;
    // Shows the tool tip when due, then lets the root's children post-render.
    void OnPostRender(u32 timeMs) override;

    // Hover tracking for a mouse position: HoverLeft to the element left,
    // then HoverEntered to the new one.
    void updateHoveredElement(core::position2d<s32> mousePos);
    // The tab stop that tab navigation moves to, or null.
    IGUIElement* getNextElement(bool reverse, bool group);
    using IGUIElement::getNextElement;

    IEventReceiver* getUserEventReceiver() const { return UserReceiver; }
    IGUIElement* getHovered() const { return Hovered; }

private:
    struct SToolTip
    {
        IGUIElement* Element = nullptr;
        u32 LaunchTime = 1000;
        u32 EnterTime = 0;
    };

    struct SSpriteBank
    {
        core::stringc Filename;
        IGUISpriteBank* Bank = nullptr;
        bool operator<(const SSpriteBank& other) const { return Filename < other.Filename; }
    };

    // Sends a GUI event about caller to target and answers its answer.
    static bool sendGUIEvent(IGUIElement* target, EGUI_EVENT_TYPE type, IGUIElement* element);
    // Drops the hovered element (never the root) and forgets it.
    void releaseHovered();

    SToolTip ToolTip;
    core::array<SSpriteBank> Banks;
    video::IVideoDriver* Driver;
    IGUIElement* Hovered;
    IGUIElement* Focus;
    core::position2d<s32> LastHoveredMousePos;
    io::IFileSystem* FileSystem;
    IEventReceiver* UserReceiver;
    IOSOperator* Operator;
};

// A new environment with one reference for the caller.
IGUIEnvironment* createGUIEnvironment(io::IFileSystem* fs, video::IVideoDriver* driver, IOSOperator* op);

} // namespace gui
} // namespace duz

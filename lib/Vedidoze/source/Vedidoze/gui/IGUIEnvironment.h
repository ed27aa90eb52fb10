// The GUI: the element tree, focus and hover, drawing and the GUI's shared
// resources.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/rect.h"

namespace duz
{
struct SEvent;
class IEventReceiver;
class IOSOperator;

namespace io
{
class IFileSystem;
}
namespace video
{
class IVideoDriver;
}

namespace gui
{

class IGUIElement;
class IGUIInOutFader;
class IGUISpriteBank;

class IGUIEnvironment : public virtual IReferenceCounted
{
public:
    ~IGUIEnvironment() override = default;

    // Sizes the root to the screen, draws the tree and shows tool tips.
    virtual void drawAll() = 0;

    // False when the element already has the focus or a veto refused the
    // change; null (or the root) removes the focus.
    virtual bool setFocus(IGUIElement* element) = 0;
    virtual IGUIElement* getFocus() const = 0;
    // Removes the focus from element, which must be the focus; false when it
    // is not, or when it vetoes.
    virtual bool removeFocus(IGUIElement* element) = 0;
    virtual bool hasFocus(IGUIElement* element) const = 0;

    virtual video::IVideoDriver* getVideoDriver() const = 0;
    virtual io::IFileSystem* getFileSystem() const = 0;
    virtual IOSOperator* getOSOperator() const = 0;

    // Empties the tree without focus events; resources stay.
    virtual void clear() = 0;

    // Offers a user input event to the GUI; true when the GUI used it.
    virtual bool postEventFromUser(const SEvent& event) = 0;

    // The receiver of GUI events; not grabbed.
    virtual void setUserEventReceiver(IEventReceiver* receiver) = 0;

    // The cached bank of that name; banks are not loaded from files.
    virtual IGUISpriteBank* getSpriteBank(const c8* filename) = 0;
    // A new empty bank cached under name as given; null when the name is
    // taken. The answer carries no reference for the caller.
    virtual IGUISpriteBank* addEmptySpriteBank(const c8* name) = 0;

    virtual IGUIElement* getRootGUIElement() = 0;

    // A fader over rect, or over the whole screen for null; the parent (the
    // root for null) owns it.
    virtual IGUIInOutFader* addInOutFader(const core::rect<s32>* rect = nullptr, IGUIElement* parent = nullptr,
                                          s32 id = -1) = 0;

    // Told by an element whose child leaves the tree: a focus or hovered
    // element at or below it is forgotten without events, so input never
    // goes to an element no one sees.
    virtual void forgetElementsBelow(IGUIElement* leaving) = 0;
};

} // namespace gui
} // namespace duz

// The base of every GUI element and of the root of the element tree: the
// place in the tree, the rectangles with their edge alignment, size limits
// and clipping, visibility, the texts, the id, tab navigation, the default
// drawing and event behaviour and the attributes every element shares.
#pragma once

#include "core/list.h"
#include "core/rect.h"
#include "core/string.h"
#include "device/IEventReceiver.h"
#include "gui/EGUIElementTypes.h"
#include "io/IAttributeExchangingObject.h"

namespace duz
{
namespace gui
{

class IGUIEnvironment;

class IGUIElement : public IEventReceiver, public virtual io::IAttributeExchangingObject
{
public:
    // Attaches the element to parent (when given) and places it there
    // directly; the size limits and alignments apply from the first
    // recomputation on.
    IGUIElement(EGUI_ELEMENT_TYPE type, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                const core::rect<s32>& rectangle);

    // Drops every child; an attached element is never destroyed, since its
    // parent holds it.
    ~IGUIElement() override;

    // Hands the event on to the parent, so what no element absorbs rises to
    // the root; false without a parent.
    bool OnEvent(const SEvent& event) override;

    // Re-derives the rectangles from the desired one and the parent's, then
    // recomputes the children.
    virtual void updateAbsolutePosition();
    // Inclusive on all four edges of the clipping rectangle.
    virtual bool isPointInside(const core::position2d<s32>& point) const;
    virtual void addChild(IGUIElement* child);
    virtual void removeChild(IGUIElement* child);
    // Leaves the parent, which may destroy this element.
    virtual void remove();
    // The base draws only the children, in list order.
    virtual void draw();
    virtual void OnPostRender(u32 timeMs);
    virtual void move(core::position2d<s32> offset);
    virtual bool isVisible() const { return IsVisible; }
    virtual void setVisible(bool visible) { IsVisible = visible; }
    virtual bool isSubElement() const { return IsSubElement; }
    virtual void setSubElement(bool subElement) { IsSubElement = subElement; }
    virtual bool isEnabled() const { return IsEnabled; }
    virtual void setEnabled(bool enabled) { IsEnabled = enabled; }
    virtual void setText(const wchar_t* text);
    virtual const wchar_t* getText() const { return Text.c_str(); }
    virtual void setToolTipText(const wchar_t* text);
    virtual const core::stringw& getToolTipText() const { return ToolTipText; }
    virtual s32 getID() const { return ID; }
    virtual void setID(s32 id) { ID = id; }
    // Moves the child to the end of the list: drawn last, hit first.
    virtual bool bringToFront(IGUIElement* child);
    virtual const core::list<IGUIElement*>& getChildren() const { return Children; }
    // Searches the children (and, when asked, their subtrees depth-first),
    // never this element itself.
    virtual IGUIElement* getElementFromId(s32 id, bool searchChildren = false) const;
    // Null for a type without a name.
    virtual const c8* getTypeName() const;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    void setRelativePosition(const core::rect<s32>& r);
    // The topmost visible element containing the point, or null.
    IGUIElement* getElementFromPoint(const core::position2d<s32>& point);
    // Searches the descendants for the tab stop following startOrder; true
    // when one with exactly the next order was found (in closest). first
    // holds the wrap-around target.
    bool getNextElement(s32 startOrder, bool reverse, bool group, IGUIElement*& first, IGUIElement*& closest,
                        bool includeInvisible = false) const;

    IGUIElement* getParent() const { return Parent; }
    const core::rect<s32>& getRelativePosition() const { return RelativeRect; }
    const core::rect<s32>& getAbsolutePosition() const { return AbsoluteRect; }
    const core::rect<s32>& getAbsoluteClippingRect() const { return AbsoluteClippingRect; }
    EGUI_ELEMENT_TYPE getType() const { return Type; }
    void setNoClip(bool noClip) { NoClip = noClip; }
    void setIgnoreAllClipping(bool ignore) { IgnoreAllClipping = ignore; }
    void setTabStop(bool enable) { IsTabStop = enable; }
    bool isTabStop() const { return IsTabStop; }
    void setTabGroup(bool isGroup) { IsTabGroup = isGroup; }
    bool isTabGroup() const { return IsTabGroup; }
    s32 getTabOrder() const { return TabOrder; }
    // A negative index numbers the element one past the highest order of its
    // tab group.
    void setTabOrder(s32 index);
    // The nearest ancestor that opens a tab group, or null.
    IGUIElement* getTabGroup();
    void setMaxSize(core::dimension2d<s32> size);
    // A width or height below 1 counts as 1.
    void setMinSize(core::dimension2d<s32> size);
    // Does not recompute; "scale" edges take their fraction from the desired
    // rectangle now.
    void setAlignment(EGUI_ALIGNMENT left, EGUI_ALIGNMENT right, EGUI_ALIGNMENT top, EGUI_ALIGNMENT bottom);

protected:
    // The fractions of the "scale" edges that r asks for under the parent.
    void storeScaleFractions(const core::rect<s32>& r);

    core::list<IGUIElement*> Children;
    IGUIElement* Parent;
    core::rect<s32> RelativeRect;
    core::rect<s32> AbsoluteRect;
    core::rect<s32> AbsoluteClippingRect;
    core::rect<s32> DesiredRect;
    core::rect<s32> LastParentRect;
    core::rect<f32> ScaleRect;
    core::dimension2d<s32> MaxSize;
    core::dimension2d<s32> MinSize;
    bool IsVisible;
    bool IsEnabled;
    bool IsSubElement;
    bool NoClip;
    bool IgnoreAllClipping;
    core::stringw Text;
    core::stringw ToolTipText;
    s32 ID;
    bool IsTabStop;
    s32 TabOrder;
    bool IsTabGroup;
    EGUI_ALIGNMENT AlignLeft;
    EGUI_ALIGNMENT AlignRight;
    EGUI_ALIGNMENT AlignTop;
    EGUI_ALIGNMENT AlignBottom;
    IGUIEnvironment* Environment;
    EGUI_ELEMENT_TYPE Type;

private:
    // Set while addChild moves this element from its former parent, so the
    // environment keeps its focus and hover through the move.
    bool MovingBetweenParents = false;
};

} // namespace gui
} // namespace duz

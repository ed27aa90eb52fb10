/*
 * Carries the GUI tree's shared behaviour. A parent holds a reference to its children, while a
 * child points back at its parent without holding one. Geometry flows down: DesiredRect is the
 * wish, RelativeRect the wish after size limits, AbsoluteRect adds the parent's corner and
 * AbsoluteClippingRect is the part that can be hit. Drawing also runs down, in list order, whereas
 * hit testing walks the list backwards and events rise through the parents. Changes to the
 * parent's size are measured against LastParentRect, so updateAbsolutePosition must run after a
 * change for aligned edges and children to follow.
 */
#include "gui/IGUIElement.h"

#include "gui/GUIConversions.h"
#include "gui/IGUIEnvironment.h"
#include "io/IAttributes.h"

namespace duz
{
namespace gui
{

// Indexed directly by the element type's value, so the order must match the enumeration, with
// "window" belonging to EGUIET_WINDOW, the last value getTypeName accepts.
const char* const GUIElementTypeNames[] = {
    "button",  "checkBox", "comboBox",   "contextMenu", "menu",       "editBox",     "fileOpenDialog",
    "colorSelectDialog",   "inOutFader", "image",       "listBox",    "meshViewer",  "messageBox",
    "modalScreen",         "scrollBar",  "spinBox",     "staticText", "tab",         "tabControl",
    "table",               "toolBar",    "window",      nullptr};

// Indexed by alignment value and used for both writing and reading attributes, so the order must
// match the enumeration. The null ends the list for name lookups.
const char* const GUIAlignmentNames[] = {"upperLeft", "lowerRight", "center", "scale", nullptr};

namespace
{
// Positions and sizes from a GUI file are kept within a screen's reach (far
// beyond any real layout), so the layout's sums of corners, sizes and
// parent offsets cannot overflow.
const s32 GUIElementFileCoordinateLimit = 1 << 20;

// Clamps to the limit on either side: 5000000 becomes 1048576 and -5000000 becomes -1048576, while
// 300 passes unchanged.
s32 guiElementFileCoordinate(s32 value)
{
    if (value > GUIElementFileCoordinateLimit)
        return GUIElementFileCoordinateLimit;
    return value < -GUIElementFileCoordinateLimit ? -GUIElementFileCoordinateLimit : value;
}
} // namespace

IGUIElement::IGUIElement(EGUI_ELEMENT_TYPE type, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                         const core::rect<s32>& rectangle)
    : Parent(nullptr), RelativeRect(rectangle), AbsoluteRect(rectangle), AbsoluteClippingRect(rectangle),
      DesiredRect(rectangle), LastParentRect(0, 0, 0, 0), ScaleRect(0.0f, 0.0f, 0.0f, 0.0f), MaxSize(0, 0),
      MinSize(1, 1), IsVisible(true), IsEnabled(true), IsSubElement(false), NoClip(false), IgnoreAllClipping(false),
      ID(id), IsTabStop(false), TabOrder(-1), IsTabGroup(false), AlignLeft(EGUIA_UPPERLEFT),
      AlignRight(EGUIA_UPPERLEFT), AlignTop(EGUIA_UPPERLEFT), AlignBottom(EGUIA_UPPERLEFT), Environment(environment),
      Type(type)
{
    if (parent)
    {
        // Parent has to be null by now, because addChild calls remove, which follows it.
        parent->addChild(this);
        // Placed directly: limits and alignments wait for the first
        // recomputation.
        AbsoluteRect = RelativeRect + parent->AbsoluteRect.UpperLeftCorner;
        AbsoluteClippingRect = AbsoluteRect;
        AbsoluteClippingRect.clipAgainst(parent->AbsoluteClippingRect);
        LastParentRect = parent->AbsoluteRect;
    }
}

// Parent is cleared before the drop because a child may live on through another reference; its
// events and layout would otherwise follow a pointer to a destroyed element.
IGUIElement::~IGUIElement()
{
    for (core::list<IGUIElement*>::Iterator it = Children.begin(); it != Children.end(); ++it)
    {
        (*it)->Parent = nullptr;
        (*it)->drop();
    }
}

bool IGUIElement::OnEvent(const SEvent& event)
{
    return Parent ? Parent->OnEvent(event) : false;
}

// Aligned edges are moved in DesiredRect itself, so shifts add up over successive parent sizes. If
// the parent grows from 800 to 1000 wide, dw is 200: a "lowerRight" edge moves by 200, a "center"
// edge by 100 and an "upperLeft" edge stays.
void IGUIElement::updateAbsolutePosition()
{
    core::rect<s32> parentAbsolute(0, 0, 0, 0);
    core::rect<s32> clipReference;
    if (Parent)
    {
        parentAbsolute = Parent->AbsoluteRect;
        // Without clipping by the parent, the topmost ancestor's clipping rectangle still bounds
        // the element.
        if (NoClip)
        {
            const IGUIElement* top = Parent;
            while (top->Parent)
                top = top->Parent;
            clipReference = top->AbsoluteClippingRect;
        }
        else
            clipReference = Parent->AbsoluteClippingRect;
    }

    const s32 dw = parentAbsolute.getWidth() - LastParentRect.getWidth();
    const s32 dh = parentAbsolute.getHeight() - LastParentRect.getHeight();
    const f32 parentWidth = static_cast<f32>(parentAbsolute.getWidth());
    const f32 parentHeight = static_cast<f32>(parentAbsolute.getHeight());

    switch (AlignLeft)
    {
    case EGUIA_LOWERRIGHT: DesiredRect.UpperLeftCorner.X += dw; break;
    case EGUIA_CENTER: DesiredRect.UpperLeftCorner.X += dw / 2; break;
    // Scaled edges are set anew from their fraction instead of being shifted, so rounding does not
    // build up: 0.25 of a parent 1000 wide gives 250.
    case EGUIA_SCALE: DesiredRect.UpperLeftCorner.X = saturatingFloatToS32(ScaleRect.UpperLeftCorner.X * parentWidth); break;
    default: break;
    }
    switch (AlignRight)
    {
    case EGUIA_LOWERRIGHT: DesiredRect.LowerRightCorner.X += dw; break;
    case EGUIA_CENTER: DesiredRect.LowerRightCorner.X += dw / 2; break;
    case EGUIA_SCALE: DesiredRect.LowerRightCorner.X = saturatingFloatToS32(ScaleRect.LowerRightCorner.X * parentWidth); break;
    default: break;
    }
    switch (AlignTop)
    {
    case EGUIA_LOWERRIGHT: DesiredRect.UpperLeftCorner.Y += dh; break;
    case EGUIA_CENTER: DesiredRect.UpperLeftCorner.Y += dh / 2; break;
    case EGUIA_SCALE: DesiredRect.UpperLeftCorner.Y = saturatingFloatToS32(ScaleRect.UpperLeftCorner.Y * parentHeight); break;
    default: break;
    }
    switch (AlignBottom)
    {
    case EGUIA_LOWERRIGHT: DesiredRect.LowerRightCorner.Y += dh; break;
    case EGUIA_CENTER: DesiredRect.LowerRightCorner.Y += dh / 2; break;
    case EGUIA_SCALE: DesiredRect.LowerRightCorner.Y = saturatingFloatToS32(ScaleRect.LowerRightCorner.Y * parentHeight); break;
    default: break;
    }

    // The limits act on this copy only. DesiredRect keeps the unlimited wish, so the element
    // regains its size once a limit is loosened.
    RelativeRect = DesiredRect;
    const s32 w = DesiredRect.getWidth();
    const s32 h = DesiredRect.getHeight();
    // Limits move the lower right corner and keep the upper left one. A reversed wish has a
    // negative width and so falls under the minimum: with a minimum of 1, edges 50 and 20 become
    // 50 and 51.
    if (MinSize.Width > w)
        RelativeRect.LowerRightCorner.X = RelativeRect.UpperLeftCorner.X + MinSize.Width;
    if (MinSize.Height > h)
        RelativeRect.LowerRightCorner.Y = RelativeRect.UpperLeftCorner.Y + MinSize.Height;
    // Zero means no maximum in that direction. A wish from 10 to 110 with a maximum of 60 ends at
    // 70.
    if (MaxSize.Width != 0 && MaxSize.Width < w)
        RelativeRect.LowerRightCorner.X = RelativeRect.UpperLeftCorner.X + MaxSize.Width;
    if (MaxSize.Height != 0 && MaxSize.Height < h)
        RelativeRect.LowerRightCorner.Y = RelativeRect.UpperLeftCorner.Y + MaxSize.Height;
    RelativeRect.repair();

    AbsoluteRect = RelativeRect + parentAbsolute.UpperLeftCorner;
    // An element without a parent has nothing to be clipped against but itself; the empty
    // reference would cut it away entirely.
    if (!Parent)
        clipReference = AbsoluteRect;
    AbsoluteClippingRect = AbsoluteRect;
    if (!IgnoreAllClipping)
        AbsoluteClippingRect.clipAgainst(clipReference);

    // Remembered so that the next call sees only new growth; otherwise the same change would be
    // added to the edges again.
    LastParentRect = parentAbsolute;

    // Children come last, since they read this element's finished absolute and clipping
    // rectangles.
    for (core::list<IGUIElement*>::Iterator it = Children.begin(); it != Children.end(); ++it)
        (*it)->updateAbsolutePosition();
}

bool IGUIElement::isPointInside(const core::position2d<s32>& point) const
{
    return AbsoluteClippingRect.isPointInside(point);
}

// Appends the child, so it is drawn last and hit first; adding a present child again moves it to
// the end. Nothing is recomputed here: the child's rectangles stay as they were until its next
// updateAbsolutePosition.
void IGUIElement::addChild(IGUIElement* child)
{
    if (!child)
        return;
    // Taken before remove, because the former parent's drop could release the last reference and
    // destroy the child.
    child->grab();
    // The move keeps the child in the tree, so the environment keeps its
    // focus and hover.
    child->MovingBetweenParents = true;
    child->remove();
    child->MovingBetweenParents = false;
    // The new parent's size becomes the baseline, so a move between parents of different sizes
    // does not count as growth and shift aligned edges.
    child->LastParentRect = AbsoluteRect;
    child->Parent = this;
    Children.push_back(child);
}

// An element that is not a child is ignored without being dereferenced.
void IGUIElement::removeChild(IGUIElement* child)
{
    for (core::list<IGUIElement*>::Iterator it = Children.begin(); it != Children.end(); ++it)
    {
        if (*it != child)
            continue;
        Children.erase(it);
        child->Parent = nullptr;
        // The environment must not keep a focus or hover that left the tree.
        if (Environment && !child->MovingBetweenParents)
            Environment->forgetElementsBelow(child);
        // Must come last, as it may destroy the child. The loop is left right after, because the
        // erased iterator can no longer be advanced.
        child->drop();
        return;
    }
}

void IGUIElement::remove()
{
    if (Parent)
        Parent->removeChild(this);
}

// Returning early hides the whole subtree, whatever the children's own visibility says.
void IGUIElement::draw()
{
    if (!IsVisible)
        return;
    for (core::list<IGUIElement*>::Iterator it = Children.begin(); it != Children.end(); ++it)
        (*it)->draw();
}

void IGUIElement::OnPostRender(u32 timeMs)
{
    if (!IsVisible)
        return;
    for (core::list<IGUIElement*>::Iterator it = Children.begin(); it != Children.end(); ++it)
        (*it)->OnPostRender(timeMs);
}

// Starts from DesiredRect, not RelativeRect, so a size cut or stretched by the limits does not
// become the new wish.
void IGUIElement::move(core::position2d<s32> offset)
{
    setRelativePosition(DesiredRect + offset);
}

void IGUIElement::setText(const wchar_t* text)
{
    // getText hands out this same buffer, so passing its result back arrives here with an equal
    // pointer. Skipping it avoids assigning a string from memory it may be replacing.
    if (text == Text.c_str())
        return;
    Text = text;
}

void IGUIElement::setToolTipText(const wchar_t* text)
{
    if (text == ToolTipText.c_str())
        return;
    ToolTipText = text;
}

// The list keeps its reference throughout, so no grab or drop is needed. Answers false if the
// element is not a direct child.
bool IGUIElement::bringToFront(IGUIElement* child)
{
    for (core::list<IGUIElement*>::Iterator it = Children.begin(); it != Children.end(); ++it)
    {
        if (*it != child)
            continue;
        Children.erase(it);
        Children.push_back(child);
        return true;
    }
    return false;
}

// Each child's subtree is searched before its next sibling, so with duplicate ids a deep match
// under the first child wins over the second child itself.
IGUIElement* IGUIElement::getElementFromId(s32 id, bool searchChildren) const
{
    for (core::list<IGUIElement*>::ConstIterator it = Children.begin(); it != Children.end(); ++it)
    {
        if ((*it)->getID() == id)
            return *it;
        if (searchChildren)
        {
            IGUIElement* found = (*it)->getElementFromId(id, true);
            if (found)
                return found;
        }
    }
    return nullptr;
}

const c8* IGUIElement::getTypeName() const
{
    const s32 type = static_cast<s32>(Type);
    return type >= 0 && type <= static_cast<s32>(EGUIET_WINDOW) ? GUIElementTypeNames[type] : nullptr;
}

void IGUIElement::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* /*options*/) const
{
    out->addInt("Id", ID, false);
    out->addString("Caption", getText(), false);
    // The wish is written, not the limited rectangle, so loading does not fix a limited size in
    // place. Scale fractions are not stored; they are derived again from this rectangle and the
    // parent's size.
    out->addRect("Rect", DesiredRect, false);
    out->addPosition2d("MinSize", core::position2di(MinSize.Width, MinSize.Height), false);
    out->addPosition2d("MaxSize", core::position2di(MaxSize.Width, MaxSize.Height), false);
    out->addBool("NoClip", NoClip, false);
    out->addBool("IgnoreAllClipping", IgnoreAllClipping, false);
    out->addEnum("LeftAlign", AlignLeft, GUIAlignmentNames, false);
    out->addEnum("RightAlign", AlignRight, GUIAlignmentNames, false);
    out->addEnum("TopAlign", AlignTop, GUIAlignmentNames, false);
    out->addEnum("BottomAlign", AlignBottom, GUIAlignmentNames, false);
    out->addBool("Visible", IsVisible, false);
    out->addBool("Enabled", IsEnabled, false);
    out->addBool("TabStop", IsTabStop, false);
    out->addBool("TabGroup", IsTabGroup, false);
    out->addInt("TabOrder", TabOrder, false);
}

void IGUIElement::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* /*options*/)
{
    setID(in->getAttributeAsInt("Id"));
    setText(in->getAttributeAsStringW("Caption").c_str());
    setVisible(in->getAttributeAsBool("Visible"));
    setEnabled(in->getAttributeAsBool("Enabled"));
    IsTabStop = in->getAttributeAsBool("TabStop");
    IsTabGroup = in->getAttributeAsBool("TabGroup");
    TabOrder = in->getAttributeAsInt("TabOrder");

    const core::position2di maxSize = in->getAttributeAsPosition2d("MaxSize");
    setMaxSize(core::dimension2d<s32>(guiElementFileCoordinate(maxSize.X), guiElementFileCoordinate(maxSize.Y)));
    const core::position2di minSize = in->getAttributeAsPosition2d("MinSize");
    setMinSize(core::dimension2d<s32>(guiElementFileCoordinate(minSize.X), guiElementFileCoordinate(minSize.Y)));

    NoClip = in->getAttributeAsBool("NoClip");
    IgnoreAllClipping = in->getAttributeAsBool("IgnoreAllClipping");

    // A missing or unknown literal reads as -1, which behaves as "upperLeft".
    const auto alignment = [in](const c8* name) {
        const s32 value = in->getAttributeAsEnumeration(name, GUIAlignmentNames);
        return value >= EGUIA_UPPERLEFT && value <= EGUIA_SCALE ? static_cast<EGUI_ALIGNMENT>(value)
                                                                  : EGUIA_UPPERLEFT;
    };
    setAlignment(alignment("LeftAlign"), alignment("RightAlign"), alignment("TopAlign"), alignment("BottomAlign"));

    // Read after the alignments, because setRelativePosition stores fractions only for edges
    // already marked "scale", replacing those setAlignment took from the old rectangle.
    const core::rect<s32> r = in->getAttributeAsRect("Rect");
    setRelativePosition(core::rect<s32>(guiElementFileCoordinate(r.UpperLeftCorner.X),
                                        guiElementFileCoordinate(r.UpperLeftCorner.Y),
                                        guiElementFileCoordinate(r.LowerRightCorner.X),
                                        guiElementFileCoordinate(r.LowerRightCorner.Y)));
}

// Touches only edges aligned "scale". An edge at 50 under a parent 200 wide stores 0.25, which
// puts it at 75 once the parent is 300 wide. Without a parent the old fractions stay.
void IGUIElement::storeScaleFractions(const core::rect<s32>& r)
{
    if (!Parent)
        return;
    const f32 w = static_cast<f32>(Parent->AbsoluteRect.getWidth());
    const f32 h = static_cast<f32>(Parent->AbsoluteRect.getHeight());
    // Under a parent without width or height no proportion exists: the
    // fraction is 0 rather than a division by zero.
    const auto fraction = [](s32 edge, f32 extent) { return extent != 0.0f ? static_cast<f32>(edge) / extent : 0.0f; };
    if (AlignLeft == EGUIA_SCALE)
        ScaleRect.UpperLeftCorner.X = fraction(r.UpperLeftCorner.X, w);
    if (AlignRight == EGUIA_SCALE)
        ScaleRect.LowerRightCorner.X = fraction(r.LowerRightCorner.X, w);
    if (AlignTop == EGUIA_SCALE)
        ScaleRect.UpperLeftCorner.Y = fraction(r.UpperLeftCorner.Y, h);
    if (AlignBottom == EGUIA_SCALE)
        ScaleRect.LowerRightCorner.Y = fraction(r.LowerRightCorner.Y, h);
}

// The fractions must be stored before recomputing, since updateAbsolutePosition overwrites scaled
// edges from them and would otherwise bring back the old position.
void IGUIElement::setRelativePosition(const core::rect<s32>& r)
{
    storeScaleFractions(r);
    DesiredRect = r;
    updateAbsolutePosition();
}

// Children are asked before this element's own bounds, so one reaching outside its parent is still
// found. A hidden element rules out its subtree; a disabled one is still returned.
IGUIElement* IGUIElement::getElementFromPoint(const core::position2d<s32>& point)
{
    if (!isVisible())
        return nullptr;
    core::list<IGUIElement*>::Iterator it = Children.getLast();
    // Stepping back from the first child is expected to compare equal to end(), which stops the
    // loop.
    for (; it != Children.end(); --it)
    {
        IGUIElement* found = (*it)->getElementFromPoint(point);
        if (found)
            return found;
    }
    return isPointInside(point) ? this : nullptr;
}

// first and closest gather results across the recursion, so the caller must start both at null.
// With orders 0, 1, 5 and 7, going forward from 2 gives closest 5 and first 0, and going back from
// 5 gives closest 1 and first 7. Both cases return false, so closest must be checked even then.
bool IGUIElement::getNextElement(s32 startOrder, bool reverse, bool group, IGUIElement*& first,
                                 IGUIElement*& closest, bool includeInvisible) const
{
    s32 wanted = startOrder + (reverse ? -1 : 1);
    // Going back from -1 would want -2. The huge number is meant to match nothing, so the search
    // runs on and first ends up with the highest order found, which setTabOrder relies on.
    if (wanted == -2)
        wanted = 0x40000000;

    for (core::list<IGUIElement*>::ConstIterator it = Children.begin(); it != Children.end(); ++it)
    {
        IGUIElement* child = *it;
        if (!child->isVisible() && !includeInvisible)
            continue;
        // A nested tab group keeps its stops to itself, so its whole subtree is passed over unless
        // groups are being sought.
        if (!group && child->isTabGroup())
            continue;
        if (child->isTabStop() && child->isTabGroup() == group)
        {
            const s32 order = child->getTabOrder();
            // Nothing can lie closer than the direct neighbour, so the search ends here; first may
            // then be unset or incomplete.
            if (order == wanted)
            {
                closest = child;
                return true;
            }
            if (reverse)
            {
                if (order < startOrder && (!closest || order > closest->getTabOrder()))
                    closest = child;
                if (!first || order > first->getTabOrder())
                    first = child;
            }
            else
            {
                if (order > startOrder && (!closest || order < closest->getTabOrder()))
                    closest = child;
                if (!first || order < first->getTabOrder())
                    first = child;
            }
        }
        if (child->getNextElement(startOrder, reverse, group, first, closest, false))
            return true;
    }
    return false;
}

void IGUIElement::setTabOrder(s32 index)
{
    if (index >= 0)
    {
        TabOrder = index;
        return;
    }
    // The element may find itself in the search below, so its former order must not count: with 7
    // before and others up to 4, it gets 5, not 8. Zero also remains the result when no group or
    // tab stop is found.
    TabOrder = 0;
    IGUIElement* searchRoot = nullptr;
    // Groups are numbered among the groups of the whole tree, other elements only within their
    // nearest group.
    if (IsTabGroup)
    {
        searchRoot = this;
        while (searchRoot->Parent)
            searchRoot = searchRoot->Parent;
    }
    else
        searchRoot = getTabGroup();
    if (!searchRoot)
        return;
    IGUIElement* first = nullptr;
    IGUIElement* closest = nullptr;
    searchRoot->getNextElement(-1, true, IsTabGroup, first, closest, true);
    if (first)
        TabOrder = first->getTabOrder() + 1;
}

// Starts at the parent, so an element that is itself a group gets the one enclosing it.
IGUIElement* IGUIElement::getTabGroup()
{
    IGUIElement* ret = Parent;
    while (ret && !ret->isTabGroup())
        ret = ret->getParent();
    return ret;
}

void IGUIElement::setMaxSize(core::dimension2d<s32> size)
{
    MaxSize = size;
    updateAbsolutePosition();
}

// The lower bound of 1 also covers zero or negative sizes read from attributes, and keeps the
// recomputation from producing an empty or reversed rectangle.
void IGUIElement::setMinSize(core::dimension2d<s32> size)
{
    MinSize = size;
    if (MinSize.Width < 1)
        MinSize.Width = 1;
    if (MinSize.Height < 1)
        MinSize.Height = 1;
    updateAbsolutePosition();
}

void IGUIElement::setAlignment(EGUI_ALIGNMENT left, EGUI_ALIGNMENT right, EGUI_ALIGNMENT top, EGUI_ALIGNMENT bottom)
{
    AlignLeft = left;
    AlignRight = right;
    AlignTop = top;
    AlignBottom = bottom;
    // Taking the fractions from the current wish lets an edge switched to "scale" stay in place
    // until the parent's size changes.
    storeScaleFractions(DesiredRect);
}

} // namespace gui
} // namespace duz

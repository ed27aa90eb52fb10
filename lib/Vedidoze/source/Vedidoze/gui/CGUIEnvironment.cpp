/*
 * Runs the GUI as the root of its own element tree. Input enters through postEventFromUser, which
 * updates the hovered element and the focus and then offers the event to them; drawAll fits the
 * root to the screen, draws the tree and then lets a due tool tip appear. Objects are reference
 * counted: the sorted caches of fonts, faces and sprite banks keep the creating reference, so
 * callers get borrowed pointers. The add methods likewise leave a new element to its parent's
 * child list. Event handlers may change focus, hover or the tree at any moment, so the code holds
 * elements while it calls them and reads its members again afterwards.
 */
#include "gui/CGUIEnvironment.h"

#include "core/DuzAlloc.h"
#include "gui/BuiltInFont.h"
#include "gui/CDefaultGUIElementFactory.h"
#include "gui/CGUIButton.h"
#include "gui/CGUICheckBox.h"
#include "gui/CGUIColorSelectDialog.h"
#include "gui/CGUIComboBox.h"
#include "gui/CGUIContextMenu.h"
#include "gui/CGUIEditBox.h"
#include "gui/CGUIFileOpenDialog.h"
#include "gui/CGUIFont.h"
#include "gui/CGUITTFont.h"
#include "gui/CGUIImage.h"
#include "gui/CGUIInOutFader.h"
#include "gui/CGUIListBox.h"
#include "gui/CGUIMenu.h"
#include "gui/CGUIMeshViewer.h"
#include "gui/CGUIMessageBox.h"
#include "gui/CGUIModalScreen.h"
#include "gui/CGUIScrollBar.h"
#include "gui/CGUISkin.h"
#include "gui/CGUISpinBox.h"
#include "gui/CGUISpriteBank.h"
#include "gui/CGUIStaticText.h"
#include "gui/CGUITabControl.h"
#include "gui/CGUITable.h"
#include "gui/CGUIToolBar.h"
#include "gui/CGUIWindow.h"
#include "gui/EGUIEventTypes.h"
#include "gui/GUIElementHold.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/IOSOperator.h"
#include "os/os.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace gui
{

namespace
{

// Without a driver the rectangle is empty, so an environment can still be built; a screen of 800
// by 600 gives (0, 0, 800, 600).
core::rect<s32> screenRectOf(const video::IVideoDriver* driver)
{
    if (!driver)
        return core::rect<s32>(0, 0, 0, 0);
    const core::dimension2d<s32>& size = driver->getScreenSize();
    return core::rect<s32>(0, 0, size.Width, size.Height);
}

} // namespace

// The root's rectangle comes from the driver parameter because the base class is built before the
// Driver member is set. All three services may be null; those present are held until the
// destructor runs.
CGUIEnvironment::CGUIEnvironment(io::IFileSystem* fs, video::IVideoDriver* driver, IOSOperator* op)
    : IGUIElement(EGUIET_ELEMENT, nullptr, nullptr, 0, screenRectOf(driver)), BuiltInFont(nullptr), Driver(driver),
      Hovered(nullptr), Focus(nullptr), LastHoveredMousePos(0, 0), CurrentSkin(nullptr), FileSystem(fs),
      UserReceiver(nullptr), Operator(op)
{
    if (Driver)
        Driver->grab();
    if (FileSystem)
        FileSystem->grab();
    if (Operator)
        Operator->grab();

    // The fonts and banks made below reach the environment through this.
    Environment = this;

    // Registering takes its own hold, so dropping the creating reference leaves the list as the
    // holder. Being registered first, this factory is also the first one addGUIElement asks.
    IGUIElementFactory* factory = DUZ_NEW CDefaultGUIElementFactory(this);
    registerGUIElementFactory(factory);
    factory->drop();

    // The font has to be loaded before the skin is made, because createSkin takes both its font
    // and its sprite bank from the built-in font.
    loadBuiltInFont();

    // createSkin returns a reference that belongs to the caller and setSkin takes a second one.
    // The drop leaves CurrentSkin as the holder.
    IGUISkin* skin = createSkin(EGST_WINDOWS_METALLIC);
    setSkin(skin);
    skin->drop();

    // No tip is shown yet. Times are in milliseconds, so the mouse has to rest on an element for
    // one second before its tip appears.
    ToolTip.Element = nullptr;
    ToolTip.EnterTime = 0;
    ToolTip.LaunchTime = 1000;
    IsTabGroup = true;
}

// Gives back each hold the environment took: the services, focus, hover, tool tip, skin, caches
// and factories. Pointers are set to null once released. UserReceiver is left alone because it was
// never grabbed.
CGUIEnvironment::~CGUIEnvironment()
{
    releaseHovered();
    if (Driver)
        Driver->drop();
    Driver = nullptr;
    if (Focus)
        Focus->drop();
    Focus = nullptr;
    // Balances the extra grab OnPostRender takes when it shows a tip; the child list has a hold of
    // its own.
    if (ToolTip.Element)
        ToolTip.Element->drop();
    ToolTip.Element = nullptr;
    if (FileSystem)
        FileSystem->drop();
    FileSystem = nullptr;
    if (Operator)
        Operator->drop();
    Operator = nullptr;
    if (CurrentSkin)
        CurrentSkin->drop();
    CurrentSkin = nullptr;

    for (u32 i = 0; i < Banks.size(); ++i)
        if (Banks[i].Bank)
            Banks[i].Bank->drop();
    for (u32 i = 0; i < Fonts.size(); ++i)
        if (Fonts[i].Font)
            Fonts[i].Font->drop();
    // These drops end the caches' holds only. A font or face that someone else has grabbed lives
    // on until that hold goes too.
    for (u32 i = 0; i < Faces.size(); ++i)
        Faces[i].Face->drop();
    for (u32 i = 0; i < TTFonts.size(); ++i)
        TTFonts[i].Font->drop();
    if (BuiltInFont)
        BuiltInFont->drop();
    BuiltInFont = nullptr;
    for (u32 i = 0; i < GUIElementFactoryList.size(); ++i)
        GUIElementFactoryList[i]->drop();

    // The elements of the tree go with the root part; they must not report
    // back to an environment that is half gone.
    Environment = nullptr;
}

// Hovered may be the root itself, which is stored without a grab, since an environment holding
// itself would never be freed. Every release of the hover has to make this distinction.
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

// The receiver is stored without a hold, so it has to outlive the environment or be replaced with
// null before it goes.
void CGUIEnvironment::setUserEventReceiver(IEventReceiver* receiver)
{
    UserReceiver = receiver;
}

// Delivers the event straight to target, which is also named as its Caller, while element names
// the other party, such as the element gaining the focus. The result is the handler's answer;
// setFocus and removeFocus read true as a veto, while the hover code ignores it.
bool CGUIEnvironment::sendGUIEvent(IGUIElement* target, EGUI_EVENT_TYPE type, IGUIElement* element)
{
    SEvent event;
    event.EventType = EET_GUI_EVENT;
    event.GUIEvent.Caller = target;
    event.GUIEvent.Element = element;
    event.GUIEvent.EventType = type;
    return target->OnEvent(event);
}

// Moves the focus after asking both sides. The old focus hears FocusLeaving and the new one
// FocusArriving, and true from either cancels the change. Returns true only if the focus was
// changed, so asking for the current focus gives false. Null, or the root, clears the focus.
bool CGUIEnvironment::setFocus(IGUIElement* element)
{
    if (element == Focus)
        return false;
    // The root stands for no focus.
    if (element == this)
        element = nullptr;
    // Checked again because the root has just become null: with no focus set, asking for the root
    // changes nothing.
    if (element == Focus)
        return false;

    // Taken before any handler runs, because a handler might remove the element from the tree. On
    // success this grab becomes Focus's own hold; each veto has to drop it.
    if (element)
        element->grab();

    if (Focus)
    {
        // Kept in a local and held, because the handler can clear or replace Focus while this
        // element is still running its own code.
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
        // Focus is read afresh: the leaving handler may have changed it, so the new element is
        // told of the focus as it stands now.
        IGUIElement* current = Focus;
        GUIElementHold hold(current);
        if (sendGUIEvent(element, FocusArriving, current))
        {
            element->drop();
            return false;
        }
    }

    // Drops the hold of whatever Focus names at this point, which need not be the element it named
    // at the start, since both handlers have run in between.
    if (Focus)
        Focus->drop();
    Focus = element;
    return true;
}

// Returns true when no focus is left, also when there was none to begin with. False means that
// element is not the focus or that it refused by answering true to FocusLeaving.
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
    // The handler may already have cleared Focus, and its hold with it, so the pointer is tested
    // again before the drop.
    if (Focus)
        Focus->drop();
    Focus = nullptr;
    return true;
}

// Lets go of focus and hover when they lie in the subtree under leaving, the element itself
// included. No event is sent, so nothing can veto. It has to be called while the parent links are
// still in place, because the test climbs from the element towards the root.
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
        // Focus is cleared before the drop, since the drop may destroy the element and code run
        // from there must not find it as the focus.
        IGUIElement* old = Focus;
        Focus = nullptr;
        old->drop();
    }
    if (Hovered && Hovered != this && isAtOrBelow(Hovered))
        releaseHovered();
}

// Finds the element under the mouse and, if it changed, sends HoverLeft to the old one and
// HoverEntered to the new one. The hold that Hovered had passes to previous for the length of the
// call, so each way out has to settle it.
void CGUIEnvironment::updateHoveredElement(core::position2d<s32> mousePos)
{
    IGUIElement* previous = Hovered;
    LastHoveredMousePos = mousePos;

    Hovered = getElementFromPoint(mousePos);
    // Nothing lies under the mouse: the old element is released without a HoverLeft event, and a
    // tool tip on show is left as it is.
    if (!Hovered)
    {
        if (previous && previous != this)
            previous->drop();
        return;
    }
    // The new hold is taken before the comparison. If the element is the same, it is given back at
    // once and the older hold simply carries on.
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
        // remove takes the tip out of the tree, which ends the tree's hold; the drop ends the one
        // taken when it was shown.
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

// Entry point for mouse and key input; other event types are answered with false. True means that
// an element used the event or that a key moved the focus.
bool CGUIEnvironment::postEventFromUser(const SEvent& event)
{
    switch (event.EventType)
    {
    case EET_MOUSE_INPUT_EVENT:
    {
        // Comes first, so that a press is judged by the element under the mouse now and not by the
        // one from the last event.
        updateHoveredElement(core::position2d<s32>(event.MouseInput.X, event.MouseInput.Y));
        if (event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN)
        {
            // A left press moves the focus to the element under the mouse. If that is the root,
            // setFocus turns it into null, so pressing on bare background clears the focus, unless
            // the focused element vetoes.
            if (Hovered && Hovered != Focus)
                setFocus(Hovered);
            else if (!Hovered && !Focus)
                setFocus(nullptr);
        }
        // The focus is offered mouse events before the hovered element. A focused element
        // therefore goes on receiving moves after the pointer has left it.
        if (Focus)
        {
            IGUIElement* focus = Focus;
            GUIElementHold hold(focus);
            if (focus->OnEvent(event))
                return true;
            // A refused event ends here as long as there is a focus. It goes on to the hovered
            // element only if the handler gave the focus up.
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
        // Key 9 walks the tab order: Shift reverses the direction and Control steps between
        // groups. If there is no other element to go to, or the change is vetoed, the key goes to
        // the focus like any other.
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

// Picks the element the tab key should go to, without moving the focus. Stepping between groups
// searches the whole tree, starting from the current group's order; stepping inside a group
// searches that group, or the whole tree when there is none.
IGUIElement* CGUIEnvironment::getNextElement(bool reverse, bool group)
{
    IGUIElement* tabGroup = nullptr;
    if (Focus)
        tabGroup = Focus->isTabGroup() ? Focus : Focus->getTabGroup();

    // An order of -1 means that there is no starting point. It stays so when a group itself has
    // the focus and the step is inside it.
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
            // The focus may be a part without a tab order of its own, so the nearest ancestor that
            // has one supplies the starting point.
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

    // The search fills in both: closest is preferred, and first serves when no closest was found.
    IGUIElement* first = nullptr;
    IGUIElement* closest = nullptr;
    searchRoot->getNextElement(startOrder, reverse, group, first, closest, false);
    if (closest)
        return closest;
    if (first)
        return first;
    // With no group found the root is returned, which setFocus takes as clearing the focus. Inside
    // a group null means there is nowhere to go.
    return group ? this : nullptr;
}

// Hands events that reach the root on to the user's receiver. Mouse and key input is held back, as
// are GUI events whose Caller is the root, such as the hover events updateHoveredElement sends to
// it.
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

// Shows the tool tip of the hovered element once the delay is over, then passes the call to the
// tree. timeMs has to come from the same clock as EnterTime, as it does in drawAll, because the
// unsigned difference of the two is compared with the delay.
void CGUIEnvironment::OnPostRender(u32 timeMs)
{
    IGUIFont* font = CurrentSkin ? CurrentSkin->getFont(EGDF_TOOLTIP) : nullptr;
    if (timeMs - ToolTip.EnterTime >= ToolTip.LaunchTime && Hovered && Hovered != this && !ToolTip.Element &&
        Hovered->getToolTipText().size() && font)
    {
        const core::stringw& text = Hovered->getToolTipText();
        const core::dimension2d<s32> dim = font->getDimension(text.c_str());
        const s32 dx = CurrentSkin->getSize(EGDS_TEXT_DISTANCE_X);
        const s32 dy = CurrentSkin->getSize(EGDS_TEXT_DISTANCE_Y);
        const s32 mx = LastHoveredMousePos.X;
        const s32 my = LastHoveredMousePos.Y;
        // Above the pointer, its bottom two pixels over the tip.
        core::rect<s32> r(mx, my - dim.Height - 2 * dy - 1, mx + dim.Width + 2 * dx, my - 2);
        // Moved inside the screen, when it fits there at all.
        const core::rect<s32>& root = AbsoluteRect;
        // A right edge at 830 on a root 800 wide moves the box 30 to the left. The size test makes
        // sure that pulling in one edge cannot push the opposite one out.
        if (root.getWidth() >= r.getWidth() && root.getHeight() >= r.getHeight())
        {
            if (r.LowerRightCorner.X > root.LowerRightCorner.X)
                r -= core::position2d<s32>(r.LowerRightCorner.X - root.LowerRightCorner.X, 0);
            if (r.LowerRightCorner.Y > root.LowerRightCorner.Y)
                r -= core::position2d<s32>(0, r.LowerRightCorner.Y - root.LowerRightCorner.Y);
            if (r.UpperLeftCorner.X < root.UpperLeftCorner.X)
                r += core::position2d<s32>(root.UpperLeftCorner.X - r.UpperLeftCorner.X, 0);
            if (r.UpperLeftCorner.Y < root.UpperLeftCorner.Y)
                r += core::position2d<s32>(0, root.UpperLeftCorner.Y - r.UpperLeftCorner.Y);
        }

        IGUIStaticText* tip = addStaticText(text.c_str(), r, true, true, this, -1, true);
        tip->setOverrideColor(CurrentSkin->getColor(EGDC_TOOLTIP));
        tip->setBackgroundColor(CurrentSkin->getColor(EGDC_TOOLTIP_BACKGROUND));
        tip->setOverrideFont(font);
        tip->setSubElement(true);
        // A second hold beside the child list's, so that ToolTip.Element stays valid even if the
        // tip is taken out of the tree by other code.
        tip->grab();
        ToolTip.Element = tip;

        // Its height follows its text; the top stays.
        core::rect<s32> placed = tip->getRelativePosition();
        placed.LowerRightCorner.Y = placed.UpperLeftCorner.Y + tip->getTextHeight();
        tip->setRelativePosition(placed);
    }

    if (IsVisible)
        IGUIElement::OnPostRender(timeMs);
}

// Swaps the held skin; null leaves the environment without one. The early return matters: dropping
// the same skin first could free it before it is grabbed again.
void CGUIEnvironment::setSkin(IGUISkin* skin)
{
    if (skin == CurrentSkin)
        return;
    if (CurrentSkin)
        CurrentSkin->drop();
    CurrentSkin = skin;
    if (CurrentSkin)
        CurrentSkin->grab();
}

// The new skin belongs to the caller, who has to drop it. It starts with the built-in font, and
// with that font's sprite bank when the font is a bitmap one; otherwise the bank is null. The
// current skin is not touched.
IGUISkin* CGUIEnvironment::createSkin(EGUI_SKIN_TYPE type)
{
    IGUISkin* skin = DUZ_NEW CGUISkin(type, Driver);
    IGUIFont* builtIn = getBuiltInFont();
    skin->setFont(builtIn);
    if (builtIn && builtIn->getType() == EGFT_BITMAP)
        skin->setSpriteBank(static_cast<IGUIFontBitmap*>(builtIn)->getSpriteBank());
    else
        skin->setSpriteBank(nullptr);
    return skin;
}

// Builds the default font from data compiled into the program, so it needs no file system. On
// failure BuiltInFont stays null, and the code that uses it tests for that.
void CGUIEnvironment::loadBuiltInFont()
{
    io::IReadFile* file = io::createMemoryReadFile(const_cast<u8*>(BuiltInFontData),
                                                   static_cast<s32>(BuiltInFontDataSize), "#DefaultFont", false);
    CGUIFont* font = DUZ_NEW CGUIFont(this, "#DefaultFont");
    if (!file || !font->load(file))
    {
        os::Printer::log("Error: Could not load built-in Font. Did you compile without the BMP loader?", ELL_ERROR);
        // The font's bank is taken out of the cache before the font goes, so that no entry remains
        // for a font that never loaded.
        removeSpriteBank(font->getSpriteBank());
        font->drop();
    }
    else
    {
        SFont entry;
        entry.Filename = "#DefaultFont";
        // The cache entry takes over the creating reference, and BuiltInFont gets one of its own
        // below. The destructor therefore drops the font twice.
        entry.Font = font;
        Fonts.insert_sorted(entry);
        BuiltInFont = font;
        BuiltInFont->grab();
    }
    if (file)
        file->drop();
}

// Returns the cached font or loads it, first as an XML description and then directly from the
// named file. The cache owns the result, so the caller must not drop it without a grab. A null
// name, a missing file or a failed load gives null, and failures are not cached.
IGUIFont* CGUIEnvironment::getFont(const c8* filename)
{
    SFont key;
    key.Filename = filename ? filename : "";
    // Only the cache key is lower-cased: the file is opened by its own name.
    key.Filename.make_lower();
    const s32 found = Fonts.binary_search(key);
    if (found != -1)
        return Fonts[static_cast<u32>(found)].Font;

    if (!filename || !FileSystem || !FileSystem->existFile(filename))
    {
        os::Printer::log("Could not load font because the file does not exist", key.Filename.c_str(), ELL_ERROR);
        return nullptr;
    }

    IGUIFont* made = nullptr;
    io::IXMLReader* xml = FileSystem->createXMLReader(filename);
    if (xml)
    {
        // Looks for the first font element and stops there whatever its type. A file without one,
        // or with a type that cannot be loaded, leaves made null and falls through to the direct
        // load.
        while (xml->read())
        {
            if (xml->getNodeType() != io::EXNK_ELEMENT || core::stringw(L"font") != xml->getNodeName())
                continue;
            const core::stringw type = xml->getAttributeValue(L"type");
            if (type == L"vector")
                os::Printer::log("Unable to load font, XML vector fonts are not supported yet",
                                 key.Filename.c_str(), ELL_ERROR);
            else if (type == L"bitmap")
            {
                xml->read();
                CGUIFont* font = DUZ_NEW CGUIFont(this, filename);
                if (font->load(xml))
                    made = font;
                else
                {
                    removeSpriteBank(font->getSpriteBank());
                    font->drop();
                }
            }
            break;
        }
        xml->drop();
    }

    if (!made)
    {
        CGUIFont* font = DUZ_NEW CGUIFont(this, key.Filename.c_str());
        if (!font->load(filename))
        {
            removeSpriteBank(font->getSpriteBank());
            font->drop();
            return nullptr;
        }
        made = font;
    }

    key.Font = made;
    // insert_sorted keeps the order that binary_search relies on; a plain append would make later
    // look-ups miss.
    Fonts.insert_sorted(key);
    return made;
}

// ---- TrueType fonts and faces ----

IGUITTFont* CGUIEnvironment::getTTFont(const c8* filename, u32 size)
{
    return getTTFontOf(filename, nullptr, size);
}

// The file's name is the cache key, so two files with the same name, ignoring case, share one
// face.
IGUITTFont* CGUIEnvironment::getTTFont(io::IReadFile* file, u32 size)
{
    if (!file)
        return nullptr;
    return getTTFontOf(file->getFileName(), file, size);
}

// Works with two caches: faces by name, and fonts by name and size. Sizes 12 and 20 of one file
// give two fonts on a single face, so the file is read once. A non-null file is used only when the
// face is not cached yet.
IGUITTFont* CGUIEnvironment::getTTFontOf(const c8* name, io::IReadFile* file, u32 size)
{
    SFace faceKey;
    faceKey.Filename = name ? name : "";
    faceKey.Filename.make_lower();
    s32 faceIndex = Faces.binary_search(faceKey);
    CGUITTFace* face = nullptr;
    if (faceIndex == -1)
    {
        face = DUZ_NEW CGUITTFace();
        const bool loaded = file ? face->load(file) : face->load(name);
        if (!loaded)
        {
            face->drop();
            return nullptr;
        }
        // The creating reference passes to the face cache. The face stays there even if attaching
        // a font below fails, so a later try with another size need not load it again.
        faceKey.Face = face;
        Faces.insert_sorted(faceKey);
    }
    else
        face = Faces[static_cast<u32>(faceIndex)].Face;

    STTFont fontKey;
    fontKey.Filename = faceKey.Filename;
    fontKey.Size = size;
    const s32 fontIndex = TTFonts.binary_search(fontKey);
    if (fontIndex != -1)
        return TTFonts[static_cast<u32>(fontIndex)].Font;

    CGUITTFont* font = DUZ_NEW CGUITTFont(Driver);
    if (!font->attach(face, size, 0, video::SColor(0)))
    {
        font->drop();
        return nullptr;
    }
    fontKey.Font = font;
    TTFonts.insert_sorted(fontKey);
    return font;
}

bool CGUIEnvironment::removeTTFont(const c8* filename, u32 size)
{
    return removeTTFontOf(filename, size);
}

bool CGUIEnvironment::removeTTFont(io::IReadFile* file, u32 size)
{
    return file && removeTTFontOf(file->getFileName(), size);
}

// Takes one size out of the cache and then tries to release its face. The result tells whether the
// font was cached, not whether the face went too. Anyone who grabbed the font keeps it.
bool CGUIEnvironment::removeTTFontOf(const c8* name, u32 size)
{
    SFace faceKey;
    faceKey.Filename = name ? name : "";
    faceKey.Filename.make_lower();
    if (Faces.binary_search(faceKey) == -1)
        return false;
    STTFont fontKey;
    fontKey.Filename = faceKey.Filename;
    fontKey.Size = size;
    const s32 fontIndex = TTFonts.binary_search(fontKey);
    if (fontIndex == -1)
        return false;
    TTFonts[static_cast<u32>(fontIndex)].Font->drop();
    TTFonts.erase(static_cast<u32>(fontIndex));
    // The name goes on in the caller's spelling, because the next method compares that spelling
    // with the font keys. With sizes 12 and 20 of sans.ttf cached, removing 12 leaves the face in
    // place and removing 20 then releases it.
    removeTTFontFaceOf(name);
    return true;
}

bool CGUIEnvironment::removeTTFontFace(const c8* filename)
{
    return removeTTFontFaceOf(filename);
}

bool CGUIEnvironment::removeTTFontFace(io::IReadFile* file)
{
    return file && removeTTFontFaceOf(file->getFileName());
}

bool CGUIEnvironment::removeTTFontFaceOf(const c8* name)
{
    SFace faceKey;
    faceKey.Filename = name ? name : "";
    const core::stringc asPassed = faceKey.Filename;
    faceKey.Filename.make_lower();
    const s32 faceIndex = Faces.binary_search(faceKey);
    if (faceIndex == -1)
        return false;
    // Fonts are keyed in lower case, so a name with capitals never sees
    // them: the face leaves the cache and its fonts keep their own hold.
    for (u32 i = 0; i < TTFonts.size(); ++i)
        if (TTFonts[i].Filename == asPassed)
            return false;
    Faces[static_cast<u32>(faceIndex)].Face->drop();
    Faces.erase(static_cast<u32>(faceIndex));
    return true;
}

// Banks are sorted by name, so finding one by pointer takes a walk through the list. Null and
// unknown banks are ignored.
void CGUIEnvironment::removeSpriteBank(IGUISpriteBank* bank)
{
    if (!bank)
        return;
    for (u32 i = 0; i < Banks.size(); ++i)
    {
        if (Banks[i].Bank != bank)
            continue;
        // The entry goes before the drop, which may destroy the bank. Returning at once avoids
        // walking on over indices that the erase has shifted.
        Banks.erase(i);
        bank->drop();
        return;
    }
}

// Follows the pattern of the other add methods: a null parent means the root, the constructor is
// given the parent, and the drop gives up the creating reference. The returned pointer is valid
// while the tree or another holder keeps the element, and the caller must not drop it without a
// grab.
IGUIStaticText* CGUIEnvironment::addStaticText(const wchar_t* text, const core::rect<s32>& rectangle, bool border,
                                               bool wordWrap, IGUIElement* parent, s32 id, bool fillBackground)
{
    CGUIStaticText* element =
        DUZ_NEW CGUIStaticText(text, border, this, parent ? parent : this, id, rectangle, fillBackground);
    element->setWordWrap(wordWrap);
    element->drop();
    return element;
}

// Factories are asked in the order they were added, so a later one gets a say only on names the
// earlier ones do not make.
void CGUIEnvironment::registerGUIElementFactory(IGUIElementFactory* factoryToAdd)
{
    if (!factoryToAdd)
        return;
    factoryToAdd->grab();
    GUIElementFactoryList.push_back(factoryToAdd);
}

IGUIElementFactory* CGUIEnvironment::getGUIElementFactory(u32 index) const
{
    return index < GUIElementFactoryList.size() ? GUIElementFactoryList[index] : nullptr;
}

// The first factory to return an element wins; null means that none of them knows the name.
IGUIElement* CGUIEnvironment::addGUIElement(const c8* elementName, IGUIElement* parent)
{
    if (!parent)
        parent = this;
    for (u32 i = 0; i < GUIElementFactoryList.size(); ++i)
    {
        IGUIElement* element = GUIElementFactoryList[i]->addGUIElement(elementName, parent);
        if (element)
            return element;
    }
    return nullptr;
}

// Draws one frame. The root is first fitted to the screen, so a resized or turned screen needs no
// separate call. OnPostRender comes after drawing, so a tool tip created there is first drawn in
// the next frame.
void CGUIEnvironment::drawAll()
{
    if (Driver)
    {
        core::dimension2d<s32> area = Driver->getScreenSize();
        // The driver turns 2D output a quarter only onto a portrait screen
        // (the phone's), and the root then lies across it; on a landscape
        // screen (the desktop's window) both stay upright.
        const s32 orientation = static_cast<s32>(Driver->getOrthoOrientation());
        // A portrait screen of 480 by 800 with orientation 1 or 3 gives a root of 800 by 480.
        if ((orientation == 1 || orientation == 3) && area.Height > area.Width)
            area = core::dimension2d<s32>(area.Height, area.Width);
        if (AbsoluteRect.LowerRightCorner.X != area.Width || AbsoluteRect.LowerRightCorner.Y != area.Height)
        {
            // The root's own rectangles are set by hand before updateAbsolutePosition works out
            // the positions from them.
            DesiredRect.LowerRightCorner = core::position2d<s32>(area.Width, area.Height);
            AbsoluteRect = DesiredRect;
            AbsoluteClippingRect = DesiredRect;
            updateAbsolutePosition();
        }
    }

    // Elements added since the tip appeared would otherwise lie over it.
    if (ToolTip.Element)
        bringToFront(ToolTip.Element);

    draw();
    OnPostRender(os::Timer::getTime());
}

// Empties the tree without asking anyone: focus and hover are released first and without events,
// so no veto can interfere and neither pointer keeps a removed element.
void CGUIEnvironment::clear()
{
    if (Focus)
    {
        IGUIElement* old = Focus;
        Focus = nullptr;
        old->drop();
    }
    releaseHovered();
    // Starts from begin each time, because remove takes the element out of the list and an
    // iterator kept across the call would be stale.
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

// Returns null if the name is already taken. The new bank belongs to the cache until
// removeSpriteBank or the destructor releases it, so the caller must not drop it without a grab.
IGUISpriteBank* CGUIEnvironment::addEmptySpriteBank(const c8* name)
{
    SSpriteBank entry;
    entry.Filename = name;
    if (Banks.binary_search(entry) != -1)
        return nullptr;
    entry.Bank = DUZ_NEW CGUISpriteBank(this);
    Banks.insert_sorted(entry);
    return entry.Bank;
}

// A null rect means the whole screen, or an empty area when there is no driver.
IGUIInOutFader* CGUIEnvironment::addInOutFader(const core::rect<s32>* rect, IGUIElement* parent, s32 id)
{
    const core::rect<s32> area = rect ? *rect : screenRectOf(Driver);
    CGUIInOutFader* fader = DUZ_NEW CGUIInOutFader(this, parent ? parent : this, id, area);
    fader->drop();
    return fader;
}

IGUIButton* CGUIEnvironment::addButton(const core::rect<s32>& rectangle, IGUIElement* parent, s32 id,
                                       const wchar_t* text, const wchar_t* tooltiptext)
{
    CGUIButton* button = DUZ_NEW CGUIButton(this, parent ? parent : this, id, rectangle);
    if (text)
        button->setText(text);
    if (tooltiptext)
        button->setToolTipText(tooltiptext);
    button->drop();
    return button;
}

// A modal window gets a modal screen between itself and the parent, so the tree runs from parent
// to screen to window.
IGUIWindow* CGUIEnvironment::addWindow(const core::rect<s32>& rectangle, bool modal, const wchar_t* text,
                                       IGUIElement* parent, s32 id)
{
    parent = parent ? parent : this;
    if (modal)
    {
        // The parent's child list keeps the screen.
        parent = DUZ_NEW CGUIModalScreen(this, parent, -1);
        parent->drop();
    }
    CGUIWindow* window = DUZ_NEW CGUIWindow(this, parent, id, rectangle);
    if (text)
        window->setText(text);
    window->drop();
    return window;
}

IGUIElement* CGUIEnvironment::addModalScreen(IGUIElement* parent)
{
    IGUIElement* screen = DUZ_NEW CGUIModalScreen(this, parent ? parent : this, -1);
    screen->drop();
    return screen;
}

// Needs a skin, which supplies the size of the box, and returns null without one.
IGUIWindow* CGUIEnvironment::addMessageBox(const wchar_t* caption, const wchar_t* text, bool modal, s32 flags,
                                           IGUIElement* parent, s32 id)
{
    if (!CurrentSkin)
        return nullptr;
    parent = parent ? parent : this;
    const s32 w = CurrentSkin->getSize(EGDS_MESSAGE_BOX_WIDTH);
    const s32 h = CurrentSkin->getSize(EGDS_MESSAGE_BOX_HEIGHT);
    const core::rect<s32>& area = parent->getAbsolutePosition();
    // Centres the box using the parent's size alone, because the rectangle is relative to the
    // parent. In a parent of 800 by 600, a box of 300 by 100 starts at (250, 250). If the box is
    // wider than the parent, x1 is negative and it sticks out evenly on both sides.
    const s32 x1 = (area.getWidth() - w) / 2;
    const s32 y1 = (area.getHeight() - h) / 2;
    const core::rect<s32> rectangle(x1, y1, x1 + w, y1 + h);
    if (modal)
    {
        parent = DUZ_NEW CGUIModalScreen(this, parent, -1);
        parent->drop();
    }
    CGUIMessageBox* box = DUZ_NEW CGUIMessageBox(this, caption, text, flags, parent, id, rectangle);
    box->drop();
    return box;
}

// The element takes the image's original size: at (10, 20) an image of 64 by 32 gives (10, 20, 74,
// 52). Without an image it has no extent.
IGUIImage* CGUIEnvironment::addImage(video::ITexture* image, core::position2d<s32> pos, bool useAlphaChannel,
                                     IGUIElement* parent, s32 id, const wchar_t* text)
{
    core::dimension2d<s32> size(0, 0);
    if (image)
        size = image->getOriginalSize();
    CGUIImage* element = DUZ_NEW CGUIImage(this, parent ? parent : this, id,
                                           core::rect<s32>(pos.X, pos.Y, pos.X + size.Width, pos.Y + size.Height));
    if (text)
        element->setText(text);
    if (useAlphaChannel)
        element->setUseAlphaChannel(true);
    if (image)
        element->setImage(image);
    element->drop();
    return element;
}

IGUIImage* CGUIEnvironment::addImage(const core::rect<s32>& rectangle, IGUIElement* parent, s32 id,
                                     const wchar_t* text)
{
    CGUIImage* element = DUZ_NEW CGUIImage(this, parent ? parent : this, id, rectangle);
    if (text)
        element->setText(text);
    element->drop();
    return element;
}

IGUIEditBox* CGUIEnvironment::addEditBox(const wchar_t* text, const core::rect<s32>& rectangle, bool border,
                                         IGUIElement* parent, s32 id)
{
    CGUIEditBox* box = DUZ_NEW CGUIEditBox(text, border, this, parent ? parent : this, id, rectangle);
    box->drop();
    return box;
}

IGUISpinBox* CGUIEnvironment::addSpinBox(const wchar_t* text, const core::rect<s32>& rectangle, IGUIElement* parent,
                                         s32 id)
{
    CGUISpinBox* box = DUZ_NEW CGUISpinBox(text, this, parent ? parent : this, id, rectangle);
    box->drop();
    return box;
}

IGUIContextMenu* CGUIEnvironment::addContextMenu(const core::rect<s32>& rectangle, IGUIElement* parent, s32 id)
{
    CGUIContextMenu* menu = DUZ_NEW CGUIContextMenu(this, parent ? parent : this, id, rectangle, true, true);
    menu->drop();
    return menu;
}

IGUIContextMenu* CGUIEnvironment::addMenu(IGUIElement* parent, s32 id)
{
    parent = parent ? parent : this;
    // The menu is given the parent's full size but starts at (0, 0), since its rectangle is
    // relative to the parent and not to the screen.
    const core::rect<s32>& area = parent->getAbsolutePosition();
    CGUIMenu* menu = DUZ_NEW CGUIMenu(this, parent, id, core::rect<s32>(0, 0, area.getWidth(), area.getHeight()));
    menu->drop();
    return menu;
}

IGUIToolBar* CGUIEnvironment::addToolBar(IGUIElement* parent, s32 id)
{
    CGUIToolBar* bar = DUZ_NEW CGUIToolBar(this, parent ? parent : this, id, core::rect<s32>(0, 0, 10, 10));
    bar->drop();
    return bar;
}

IGUIScrollBar* CGUIEnvironment::addScrollBar(bool horizontal, const core::rect<s32>& rectangle, IGUIElement* parent,
                                             s32 id)
{
    CGUIScrollBar* bar = DUZ_NEW CGUIScrollBar(horizontal, this, parent ? parent : this, id, rectangle, false);
    bar->drop();
    return bar;
}

IGUICheckBox* CGUIEnvironment::addCheckBox(bool checked, const core::rect<s32>& rectangle, IGUIElement* parent,
                                           s32 id, const wchar_t* text)
{
    CGUICheckBox* box = DUZ_NEW CGUICheckBox(checked, this, parent ? parent : this, id, rectangle);
    if (text)
        box->setText(text);
    box->drop();
    return box;
}

IGUIListBox* CGUIEnvironment::addListBox(const core::rect<s32>& rectangle, IGUIElement* parent, s32 id,
                                         bool drawBackground)
{
    CGUIListBox* list = DUZ_NEW CGUIListBox(this, parent ? parent : this, id, rectangle, true, drawBackground, false);
    // The icons come from the skin's sprite bank if it has one, else from the built-in font if
    // that is a bitmap font. With neither, the list box is left without a bank from here.
    if (CurrentSkin && CurrentSkin->getSpriteBank())
        list->setSpriteBank(CurrentSkin->getSpriteBank());
    else if (BuiltInFont && BuiltInFont->getType() == EGFT_BITMAP)
        list->setSpriteBank(static_cast<IGUIFontBitmap*>(BuiltInFont)->getSpriteBank());
    list->drop();
    return list;
}

IGUIComboBox* CGUIEnvironment::addComboBox(const core::rect<s32>& rectangle, IGUIElement* parent, s32 id)
{
    CGUIComboBox* box = DUZ_NEW CGUIComboBox(this, parent ? parent : this, id, rectangle);
    box->drop();
    return box;
}

IGUITable* CGUIEnvironment::addTable(const core::rect<s32>& rectangle, IGUIElement* parent, s32 id,
                                     bool drawBackground)
{
    CGUITable* table = DUZ_NEW CGUITable(this, parent ? parent : this, id, rectangle, true, drawBackground, false);
    table->drop();
    return table;
}

IGUITabControl* CGUIEnvironment::addTabControl(const core::rect<s32>& rectangle, IGUIElement* parent,
                                               bool fillBackground, bool border, s32 id)
{
    CGUITabControl* control =
        DUZ_NEW CGUITabControl(this, parent ? parent : this, rectangle, fillBackground, border, id);
    control->drop();
    return control;
}

IGUITab* CGUIEnvironment::addTab(const core::rect<s32>& rectangle, IGUIElement* parent, s32 id)
{
    CGUITab* tab = DUZ_NEW CGUITab(-1, this, parent ? parent : this, rectangle, id);
    tab->drop();
    return tab;
}

IGUIMeshViewer* CGUIEnvironment::addMeshViewer(const core::rect<s32>& rectangle, IGUIElement* parent, s32 id,
                                               const wchar_t* text)
{
    CGUIMeshViewer* viewer = DUZ_NEW CGUIMeshViewer(this, parent ? parent : this, id, rectangle);
    if (text)
        viewer->setText(text);
    viewer->drop();
    return viewer;
}

IGUIFileOpenDialog* CGUIEnvironment::addFileOpenDialog(const wchar_t* title, bool modal, IGUIElement* parent,
                                                       s32 id)
{
    // As in addWindow, the modal screen becomes the dialog's parent. No rectangle is passed, so
    // the placement is left to the dialog.
    parent = parent ? parent : this;
    if (modal)
    {
        // The parent's child list keeps the screen.
        parent = DUZ_NEW CGUIModalScreen(this, parent, -1);
        parent->drop();
    }
    CGUIFileOpenDialog* dialog = DUZ_NEW CGUIFileOpenDialog(title, this, parent, id);
    dialog->drop();
    return dialog;
}

IGUIColorSelectDialog* CGUIEnvironment::addColorSelectDialog(const wchar_t* title, bool modal, IGUIElement* parent,
                                                             s32 id)
{
    parent = parent ? parent : this;
    if (modal)
    {
        // The parent's child list keeps the screen.
        parent = DUZ_NEW CGUIModalScreen(this, parent, -1);
        parent->drop();
    }
    CGUIColorSelectDialog* dialog = DUZ_NEW CGUIColorSelectDialog(title, this, parent, id);
    dialog->drop();
    return dialog;
}

// The caller owns the returned environment and has to drop it. The constructor takes its own holds
// on the three services, so the caller may release its references afterwards.
IGUIEnvironment* createGUIEnvironment(io::IFileSystem* fs, video::IVideoDriver* driver, IOSOperator* op)
{
    return DUZ_NEW CGUIEnvironment(fs, driver, op);
}

} // namespace gui
} // namespace duz

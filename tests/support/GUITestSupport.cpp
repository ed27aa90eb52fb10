/*
 * Lets GUI tests feed in synthetic input and compare what comes out as plain text. The guiMouse,
 * guiClick and guiKeyStroke helpers build event sequences for a test to post. GUIEventRecorder
 * turns GUI events into lines of its log, and Recording2DDriver turns 2D draw calls into lines of
 * Calls. Both build their lines from the small text helpers here, so a change to one of those
 * formats alters the expected strings of the tests that compare them.
 */
#include "support/GUITestSupport.h"

#include "core/DuzAlloc.h"
#include "gui/EGUIEventTypes.h"
#include "video/CImage.h"
#include "video/ITexture.h"

#include <cstdio>

namespace testsupport
{

using namespace duz;

namespace
{

SEvent makeGUIMouseEvent(s32 x, s32 y, EMOUSE_INPUT_EVENT kind)
{
    SEvent e;
    e.EventType = EET_MOUSE_INPUT_EVENT;
    e.MouseInput.X = x;
    e.MouseInput.Y = y;
    e.MouseInput.Wheel = 0.0f;
    e.MouseInput.Event = kind;
    return e;
}

// Char and Key are set independently, so the caller must pass a character that suits the key;
// neither is derived from the other or from shift.
SEvent makeGUIKeyEvent(s32 key, wchar_t character, bool down, bool shift, bool control)
{
    SEvent e;
    e.EventType = EET_KEY_INPUT_EVENT;
    e.KeyInput.Char = character;
    e.KeyInput.Key = key;
    e.KeyInput.PressedDown = down;
    e.KeyInput.Shift = shift;
    e.KeyInput.Control = control;
    return e;
}

// A texture over a copy of its image: locking gives the copy's pixels.
class ImageBackedTexture : public video::ITexture
{
public:
    // Keeps a CImage of its own, made from the given image, and holds the one reference that the
    // destructor drops. Writes through lock() therefore land in the copy and not in the caller's
    // image.
    ImageBackedTexture(video::IImage* image, const c8* name)
        : ITexture(name), Image(DUZ_NEW video::CImage(image->getColorFormat(), image))
    {
    }
    ~ImageBackedTexture() override { Image->drop(); }

    // Ignores the flag, so a lock gives the same writable pixels whichever way it is asked for.
    void* lock(bool) override { return Image->lock(); }
    void unlock() override { Image->unlock(); }
    const core::dimension2d<s32>& getOriginalSize() const override { return Image->getDimension(); }
    const core::dimension2d<s32>& getSize() const override { return Image->getDimension(); }
    video::E_DRIVER_TYPE getDriverType() const override { return video::EDT_NULL; }
    video::ECOLOR_FORMAT getColorFormat() const override { return Image->getColorFormat(); }
    u32 getPitch() const override { return Image->getPitch(); }
    // The copy has a single level, so there is nothing to rebuild.
    void regenerateMipMapLevels() override {}

private:
    video::IImage* Image;
};

// A null clip means no clipping and is logged as "none", which keeps it distinct from an empty
// rectangle such as "(0,0)-(0,0)".
std::string guiClipText(const core::rect<s32>* clip)
{
    return clip ? guiRectText(*clip) : std::string("none");
}

std::string guiTextureName(const video::ITexture* texture)
{
    return texture ? std::string(texture->getName().c_str()) : std::string("null");
}

} // namespace

SEvent guiMouseMove(s32 x, s32 y)
{
    return makeGUIMouseEvent(x, y, EMIE_MOUSE_MOVED);
}

std::vector<SEvent> guiMousePress(s32 x, s32 y)
{
    // The move comes first so that code following the pointer through move events knows the
    // position before the button goes down.
    return {guiMouseMove(x, y), makeGUIMouseEvent(x, y, EMIE_LMOUSE_PRESSED_DOWN)};
}

std::vector<SEvent> guiMouseRelease(s32 x, s32 y)
{
    return {guiMouseMove(x, y), makeGUIMouseEvent(x, y, EMIE_LMOUSE_LEFT_UP)};
}

std::vector<SEvent> guiClick(s32 x, s32 y)
{
    // Yields four events at the same point: move, press, move, release. The second move is
    // harmless to the position but does reach the receiver, so a test counting moves sees two for
    // a click.
    std::vector<SEvent> events = guiMousePress(x, y);
    for (const SEvent& e : guiMouseRelease(x, y))
        events.push_back(e);
    return events;
}

std::vector<SEvent> guiKeyStroke(s32 key, wchar_t character, bool shift, bool control)
{
    // Press and release carry the same character and modifiers; only PressedDown differs. No
    // separate events are made for the shift or control keys themselves.
    return {makeGUIKeyEvent(key, character, true, shift, control),
            makeGUIKeyEvent(key, character, false, shift, control)};
}

std::string guiEventName(s32 type)
{
    // Indexed by the event's value, so the order must follow the enum in gui/EGUIEventTypes.h from
    // 0 up to TableSelectionRepeated. An event inserted in the enum needs its name at the same
    // place here, and one added at the end also needs the bound below raised.
    static const char* const names[] = {"FocusLeaving",
                                        "FocusArriving",
                                        "HoverEntered",
                                        "HoverLeft",
                                        "CloseRequested",
                                        "ButtonClicked",
                                        "ScrollPositionChanged",
                                        "CheckBoxToggled",
                                        "ListSelectionChanged",
                                        "ListSelectionRepeated",
                                        "DialogConfirmed",
                                        "DialogCancelled",
                                        "MessageBoxYesPressed",
                                        "MessageBoxNoPressed",
                                        "MessageBoxOkayPressed",
                                        "MessageBoxCancelPressed",
                                        "EditBoxReturn",
                                        "TabChanged",
                                        "MenuItemChosen",
                                        "ComboSelectionChanged",
                                        "SpinValueChanged",
                                        "TableSelectionChanged",
                                        "TableColumnChanged",
                                        "TableSelectionRepeated"};
    // Values outside the table get a readable number instead of an out-of-range read: -1 becomes
    // "event-1".
    if (type < 0 || type > gui::TableSelectionRepeated)
        return "event" + std::to_string(type);
    return names[type];
}

std::string GUIEventRecorder::nameOf(const void* element) const
{
    if (!element)
        return "null";
    auto it = Names.find(element);
    // Tells an element the test never named ("?") from no element at all ("null"). Looking up with
    // find leaves Names unchanged.
    return it == Names.end() ? std::string("?") : it->second;
}

bool GUIEventRecorder::OnEvent(const SEvent& event)
{
    // Other kinds of event are not logged, so the recorder can also sit where raw mouse and key
    // input passes through.
    if (event.EventType != EET_GUI_EVENT)
        return false;
    std::string line = guiEventName(event.GUIEvent.EventType) + " " + nameOf(event.GUIEvent.Caller);
    // The second element is added only when there is one. With elements named "ok" and "list", the
    // line reads "FocusLeaving ok" or "FocusLeaving ok from list". Log must point to a list before
    // the first GUI event arrives.
    if (event.GUIEvent.Element)
        line += " from " + nameOf(event.GUIEvent.Element);
    Log->push_back(line);
    // Reports the event as not handled even after logging it, so recording does not claim it from
    // the sender.
    return false;
}

std::string guiRectText(const core::rect<s32>& r)
{
    // Four 32-bit numbers of at most 11 characters, 7 of punctuation and the terminator take 52,
    // so the text is not cut.
    char text[80];
    std::snprintf(text, sizeof(text), "(%d,%d)-(%d,%d)", r.UpperLeftCorner.X, r.UpperLeftCorner.Y,
                  r.LowerRightCorner.X, r.LowerRightCorner.Y);
    return text;
}

std::string guiColorText(video::SColor c)
{
    char text[16];
    // Eight hex digits with alpha first: opaque black, SColor(255, 0, 0, 0), is "0xFF000000".
    std::snprintf(text, sizeof(text), "0x%08X", c.toA8R8G8B8());
    return text;
}

video::ITexture* Recording2DDriver::createDeviceDependentTexture(video::IImage* image, const c8* name)
{
    // Without an image there are no pixels to copy, so the result is null. Otherwise the texture's
    // lock() lets a test inspect what was loaded.
    return image ? DUZ_NEW ImageBackedTexture(image, name) : nullptr;
}

void Recording2DDriver::draw2DImage(const video::ITexture* texture, const core::position2d<s32>& destPos)
{
    // This overload logs the position alone, with no "src" or "clip" part, so a test can tell
    // which of the overloads was called.
    Calls.push_back("image " + guiTextureName(texture) + " (" + std::to_string(destPos.X) + "," +
                    std::to_string(destPos.Y) + ")");
}

void Recording2DDriver::draw2DImage(const video::ITexture* texture, const core::position2d<s32>& destPos,
                                    const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect,
                                    video::SColor color, bool useAlphaChannelOfTexture)
{
    // The " alpha" suffix appears only when the texture's alpha channel is used, so its absence is
    // also part of the expected text.
    Calls.push_back("image " + guiTextureName(texture) + " (" + std::to_string(destPos.X) + "," +
                    std::to_string(destPos.Y) + ") src " + guiRectText(sourceRect) + " clip " +
                    guiClipText(clipRect) + " " + guiColorText(color) + (useAlphaChannelOfTexture ? " alpha" : ""));
}

void Recording2DDriver::draw2DImage(const video::ITexture* texture, const core::rect<s32>& destRect,
                                    const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect,
                                    const video::SColor* /*colors*/, bool useAlphaChannelOfTexture)
{
    // The corner colours are left out of the line, so calls that differ only in them log the same
    // text. The word "stretch" marks a destination rectangle, where "image" marks a position.
    Calls.push_back("stretch " + guiTextureName(texture) + " " + guiRectText(destRect) + " src " +
                    guiRectText(sourceRect) + " clip " + guiClipText(clipRect) +
                    (useAlphaChannelOfTexture ? " alpha" : ""));
}

void Recording2DDriver::draw2DRectangle(video::SColor color, const core::rect<s32>& pos, const core::rect<s32>* clip)
{
    Calls.push_back("rect " + guiColorText(color) + " " + guiRectText(pos) + " clip " + guiClipText(clip));
}

void Recording2DDriver::draw2DRectangle(const core::rect<s32>& pos, video::SColor colorLeftUp,
                                        video::SColor colorRightUp, video::SColor colorLeftDown,
                                        video::SColor colorRightDown, const core::rect<s32>* clip)
{
    // Colours are listed left-up, right-up, left-down, right-down, in the order of the parameters
    // and not round the rectangle.
    Calls.push_back("gradient " + guiColorText(colorLeftUp) + " " + guiColorText(colorRightUp) + " " +
                    guiColorText(colorLeftDown) + " " + guiColorText(colorRightDown) + " " + guiRectText(pos) +
                    " clip " + guiClipText(clip));
}

} // namespace testsupport

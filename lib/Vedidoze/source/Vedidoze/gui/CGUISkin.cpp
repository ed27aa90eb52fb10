/*
 * Holds the look of the GUI in tables of colours, sizes, texts, icons and fonts, and paints panes
 * from them. The constructor picks the tables by skin type, the setters and
 * deserializeAttributes() change them afterwards, and the draw methods read them at the moment of
 * drawing. Borders are built from thin or overlapping rectangles sent to the driver, largely
 * through fill() and fillVertical(). Those two helpers use Driver unchecked, so the public methods
 * that paint rectangles test it first. Right and bottom coordinates are exclusive.
 */
#include "gui/CGUISkin.h"

#include "gui/IGUIFont.h"
#include "gui/IGUISpriteBank.h"
#include "io/IAttributes.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace gui
{

const c8* const GUISkinTypeNames[] = {"windowsClassic", "windowsMetallic", "burning", "unknown", nullptr};

// Attribute names for saving, indexed by EGUI_DEFAULT_COLOR, so the order has to follow that enum.
// A changed string no longer matches skins saved under the old one.
const c8* const GUISkinColorNames[] = {"3DDarkShadow",    "3DShadow",        "3DFace",        "3DHighlight",
                                       "3DLight",         "ActiveBorder",    "ActiveCaption", "AppWorkspace",
                                       "ButtonText",      "GrayText",        "Highlight",     "HighlightText",
                                       "InactiveBorder",  "InactiveCaption", "ToolTip",       "ToolTipBackground",
                                       "ScrollBar",       "Window",          "WindowSymbol",  "Icon",
                                       "IconHighlight",   nullptr};

const c8* const GUISkinSizeNames[] = {"ScrollBarSize",   "MenuHeight",  "WindowButtonWidth", "CheckBoxWidth",
                                      "MessageBoxWidth", "MessageBoxHeight", "ButtonWidth",  "ButtonHeight",
                                      "TextDistanceX",   "TextDistanceY", nullptr};

const c8* const GUISkinTextNames[] = {"MessageBoxOkay",    "MessageBoxCancel",     "MessageBoxYes",
                                      "MessageBoxNo",      "WindowButtonClose",    "WindowButtonMaximize",
                                      "WindowButtonMinimize", "WindowButtonRestore", nullptr};

const c8* const GUISkinIconNames[] = {"windowMaximize",  "windowRestore",   "windowClose",     "windowMinimize",
                                      "windowResize",    "cursorUp",        "cursorDown",      "cursorLeft",
                                      "cursorRight",     "menuMore",        "checkBoxChecked", "dropDown",
                                      "smallCursorUp",   "smallCursorDown", "radioButtonChecked", "moreLeft",
                                      "moreRight",       "moreUp",          "moreDown",        "expand",
                                      "collapse",        "file",            "directory",       nullptr};

namespace
{

// Colour words 0xAARRGGBB of the two tables: the classic and metallic looks,
// then the burning and unknown ones.
const u32 kSkinColorsWindows[EGDC_COUNT] = {
    0x65323232, 0x65828282, 0x65D2D2D2, 0x65FFFFFF, 0x65D2D2D2, 0x65730E10, 0xC8FFFFFF,
    0x65646464, 0xF00A0A0A, 0xF0828282, 0x656B2408, 0xF0FFFFFF, 0x65A5A5A5, 0x65D2D2D2,
    0xC8000000, 0xC8E1FFFF, 0x65E6E6E6, 0x65FFFFFF, 0xC80A0A0A, 0xC8FFFFFF, 0xC86B2408};
// Used for types other than classic and metallic, so an unknown type shares the burning colours
// and sizes but is drawn without gradients.
const u32 kSkinColorsBurning[EGDC_COUNT] = {
    0x60827976, 0x50F1E8E4, 0xC0D9D2CB, 0x40DCCCC7, 0x803A312E, 0x80404040, 0xF0D0D0D0,
    0xC0646464, 0xD0161616, 0x3C141414, 0x6C606060, 0xD0E0E0E0, 0xF0A5A5A5, 0xF0D2D2D2,
    0xF033200F, 0xC0D9D2CB, 0xF0E0E0E0, 0xF0F0F0F0, 0xD0161616, 0xD0161616, 0xD0606060};
const s32 kSkinSizesWindows[EGDS_COUNT] = {14, 30, 15, 18, 500, 200, 80, 30, 2, 0};
const s32 kSkinSizesBurning[EGDS_COUNT] = {14, 48, 15, 18, 500, 200, 80, 30, 3, 2};
const wchar_t* const kSkinTexts[EGDT_COUNT] = {L"OK",    L"Cancel",   L"Yes",      L"No",
                                               L"Close", L"Maximize", L"Minimize", L"Restore"};
// Sprite indices in the sprite bank, in the order of GUISkinIconNames; cursorRight and menuMore
// share 232.
const u32 kSkinIcons[EGDI_COUNT] = {225, 226, 227, 228, 242, 229, 230, 231, 232, 232, 233, 234,
                                    235, 236, 237, 238, 239, 240, 241, 243, 244, 245, 246};

// Blends towards opaque white, so the alpha rises as well: a channel of 240 at t 0.9 becomes 253.
video::SColor lightenedSkinColor(video::SColor c, f32 t)
{
    return CGUISkin::mix(c, video::SColor::fromA8R8G8B8(0xFFFFFFFF), t);
}

} // namespace

// The driver pointer is kept without a reference, so the driver has to live as long as the skin
// draws. Fonts and the sprite bank start null and are set later.
CGUISkin::CGUISkin(EGUI_SKIN_TYPE type, video::IVideoDriver* driver)
    : SpriteBank(nullptr), Driver(driver), UseGradient(type == EGST_WINDOWS_METALLIC || type == EGST_BURNING_SKIN),
      Type(type)
{
    const bool windows = type == EGST_WINDOWS_CLASSIC || type == EGST_WINDOWS_METALLIC;
    for (u32 i = 0; i < EGDC_COUNT; ++i)
        Colors[i] = video::SColor::fromA8R8G8B8(windows ? kSkinColorsWindows[i] : kSkinColorsBurning[i]);
    for (u32 i = 0; i < EGDS_COUNT; ++i)
        Sizes[i] = windows ? kSkinSizesWindows[i] : kSkinSizesBurning[i];
    for (u32 i = 0; i < EGDT_COUNT; ++i)
        Texts[i] = kSkinTexts[i];
    for (u32 i = 0; i < EGDI_COUNT; ++i)
        Icons[i] = kSkinIcons[i];
    for (u32 i = 0; i < EGDF_COUNT; ++i)
        Fonts[i] = nullptr;
}

CGUISkin::~CGUISkin()
{
    for (u32 i = 0; i < EGDF_COUNT; ++i)
        if (Fonts[i])
            Fonts[i]->drop();
    if (SpriteBank)
        SpriteBank->drop();
}

// The cast to unsigned turns a negative value into a huge one, so a single comparison rejects both
// ends. An unknown colour reads as fully transparent black.
video::SColor CGUISkin::getColor(EGUI_DEFAULT_COLOR color) const
{
    const u32 index = static_cast<u32>(color);
    return index < EGDC_COUNT ? Colors[index] : video::SColor::fromA8R8G8B8(0x00000000);
}

void CGUISkin::setColor(EGUI_DEFAULT_COLOR which, video::SColor newColor)
{
    const u32 index = static_cast<u32>(which);
    if (index < EGDC_COUNT)
        Colors[index] = newColor;
}

s32 CGUISkin::getSize(EGUI_DEFAULT_SIZE size) const
{
    const u32 index = static_cast<u32>(size);
    return index < EGDS_COUNT ? Sizes[index] : 0;
}

void CGUISkin::setSize(EGUI_DEFAULT_SIZE which, s32 size)
{
    const u32 index = static_cast<u32>(which);
    if (index < EGDS_COUNT)
        Sizes[index] = size;
}

// An unknown text falls back to the first entry. The pointer leads into the skin's own string, so
// it should not be kept across setDefaultText() or deserializeAttributes().
const wchar_t* CGUISkin::getDefaultText(EGUI_DEFAULT_TEXT text) const
{
    const u32 index = static_cast<u32>(text);
    return index < EGDT_COUNT ? Texts[index].c_str() : Texts[0].c_str();
}

void CGUISkin::setDefaultText(EGUI_DEFAULT_TEXT which, const wchar_t* newText)
{
    const u32 index = static_cast<u32>(which);
    if (index < EGDT_COUNT)
        Texts[index] = newText;
}

// An unset or unknown font falls back to the default one, which is itself null until set; no
// reference is added for the caller.
IGUIFont* CGUISkin::getFont(EGUI_DEFAULT_FONT which) const
{
    const u32 index = static_cast<u32>(which);
    if (index < EGDF_COUNT && Fonts[index])
        return Fonts[index];
    return Fonts[EGDF_DEFAULT];
}

void CGUISkin::setFont(IGUIFont* font, EGUI_DEFAULT_FONT which)
{
    const u32 index = static_cast<u32>(which);
    if (index >= EGDF_COUNT)
        return;
    // Grab before drop: if the same font is set again and the skin holds its last reference,
    // dropping first would destroy it. A null font just clears the slot.
    if (font)
        font->grab();
    if (Fonts[index])
        Fonts[index]->drop();
    Fonts[index] = font;
}

void CGUISkin::setSpriteBank(IGUISpriteBank* bank)
{
    if (bank)
        bank->grab();
    if (SpriteBank)
        SpriteBank->drop();
    SpriteBank = bank;
}

u32 CGUISkin::getIcon(EGUI_DEFAULT_ICON icon) const
{
    const u32 index = static_cast<u32>(icon);
    return index < EGDI_COUNT ? Icons[index] : 0;
}

void CGUISkin::setIcon(EGUI_DEFAULT_ICON icon, u32 index)
{
    const u32 which = static_cast<u32>(icon);
    if (which < EGDI_COUNT)
        Icons[which] = index;
}

// Interpolates the four channels, alpha included: t 0 gives a, t 1 gives b, and 100 towards 200 at
// 0.25 gives 125. Fractions are cut off.
video::SColor CGUISkin::mix(video::SColor a, video::SColor b, f32 t)
{
    const auto channel = [t](u32 c1, u32 c2) -> u32 {
        const f32 v = static_cast<f32>(c1) + (static_cast<f32>(c2) - static_cast<f32>(c1)) * t;
        // The limits are tested before the cast, because converting a float outside the range of
        // u32 is undefined. A t outside 0..1 can overshoot and is held at 0 or 255.
        if (v < 0.0f)
            return 0;
        if (v < 255.0f)
            return static_cast<u32>(v);
        return 255;
    };
    return video::SColor(channel(a.getAlpha(), b.getAlpha()), channel(a.getRed(), b.getRed()),
                         channel(a.getGreen(), b.getGreen()), channel(a.getBlue(), b.getBlue()));
}

void CGUISkin::fill(video::SColor color, const core::rect<s32>& r, const core::rect<s32>* clip)
{
    Driver->draw2DRectangle(color, r, clip);
}

void CGUISkin::fillVertical(video::SColor top, video::SColor bottom, const core::rect<s32>& r,
                            const core::rect<s32>* clip)
{
    // The four colours belong to the upper left, upper right, lower left and lower right corners,
    // so equal pairs give a vertical gradient.
    Driver->draw2DRectangle(r, top, top, bottom, bottom, clip);
}

// With gradients the face darkens downwards, reaching 40 percent of the way to the dark shadow at
// the bottom edge.
void CGUISkin::drawButtonFace(const core::rect<s32>& face, const core::rect<s32>* clip)
{
    if (!UseGradient)
        fill(Colors[EGDC_3D_FACE], face, clip);
    else
        fillVertical(Colors[EGDC_3D_FACE], mix(Colors[EGDC_3D_FACE], Colors[EGDC_3D_DARK_SHADOW], 0.4f), face, clip);
}

// Paints from the outside in, later rectangles leaving one-pixel edges of the earlier ones. For
// (0, 0) to (80, 30) the face ends up at (1, 1) to (78, 28), with highlight at the top and left,
// and shadow then dark shadow at the bottom and right. Reordering the fills would cover the edges.
void CGUISkin::draw3DButtonPaneStandard(IGUIElement* element, const core::rect<s32>& r, const core::rect<s32>* clip)
{
    if (!Driver)
        return;
    const s32 x1 = r.UpperLeftCorner.X, y1 = r.UpperLeftCorner.Y;
    const s32 x2 = r.LowerRightCorner.X, y2 = r.LowerRightCorner.Y;
    if (Type == EGST_BURNING_SKIN)
    {
        // The burning button is a sunken pane one pixel larger on the four sides, so it paints
        // outside r unless clip stops it.
        draw3DSunkenPane(element, lightenedSkinColor(Colors[EGDC_WINDOW], 0.9f), false, true,
                         core::rect<s32>(x1 - 1, y1 - 1, x2 + 1, y2 + 1), clip);
        return;
    }
    fill(Colors[EGDC_3D_DARK_SHADOW], r, clip);
    fill(Colors[EGDC_3D_HIGH_LIGHT], core::rect<s32>(x1, y1, x2 - 1, y2 - 1), clip);
    fill(Colors[EGDC_3D_SHADOW], core::rect<s32>(x1 + 1, y1 + 1, x2 - 1, y2 - 1), clip);
    drawButtonFace(core::rect<s32>(x1 + 1, y1 + 1, x2 - 2, y2 - 2), clip);
}

// Swaps the standard edges, dark at the top and left and highlight at the bottom and right. The
// face starts at (2, 2) instead of (1, 1) from the corner, one pixel further right and down, so
// the button seems to sink.
void CGUISkin::draw3DButtonPanePressed(IGUIElement*, const core::rect<s32>& r, const core::rect<s32>* clip)
{
    if (!Driver)
        return;
    const s32 x1 = r.UpperLeftCorner.X, y1 = r.UpperLeftCorner.Y;
    const s32 x2 = r.LowerRightCorner.X, y2 = r.LowerRightCorner.Y;
    fill(Colors[EGDC_3D_HIGH_LIGHT], r, clip);
    fill(Colors[EGDC_3D_DARK_SHADOW], core::rect<s32>(x1, y1, x2 - 1, y2 - 1), clip);
    fill(Colors[EGDC_3D_SHADOW], core::rect<s32>(x1 + 1, y1 + 1, x2 - 1, y2 - 1), clip);
    drawButtonFace(core::rect<s32>(x1 + 2, y1 + 2, x2 - 1, y2 - 1), clip);
}

void CGUISkin::draw3DSunkenPane(IGUIElement*, video::SColor bgcolor, bool flat, bool fillBackGround,
                                const core::rect<s32>& r, const core::rect<s32>* clip)
{
    if (!Driver)
        return;
    const s32 x1 = r.UpperLeftCorner.X, y1 = r.UpperLeftCorner.Y;
    const s32 x2 = r.LowerRightCorner.X, y2 = r.LowerRightCorner.Y;
    // The flat form draws four separate lines over the background. The highlight lines come last
    // and own the corners they share with the shadow ones.
    if (flat)
    {
        if (fillBackGround)
            fill(bgcolor, r, clip);
        fill(Colors[EGDC_3D_SHADOW], core::rect<s32>(x1, y1, x2, y1 + 1), clip);
        fill(Colors[EGDC_3D_SHADOW], core::rect<s32>(x1, y1, x1 + 1, y2), clip);
        fill(Colors[EGDC_3D_HIGH_LIGHT], core::rect<s32>(x2 - 1, y1, x2, y2), clip);
        fill(Colors[EGDC_3D_HIGH_LIGHT], core::rect<s32>(x1, y2 - 1, x2, y2), clip);
        return;
    }
    // Nested fills give two rings: shadow then dark shadow at the top and left, and the highlight,
    // if asked for, then light at the bottom and right. bgcolor fills what lies two pixels inside.
    if (fillBackGround)
        fill(Colors[EGDC_3D_HIGH_LIGHT], r, clip);
    fill(Colors[EGDC_3D_SHADOW], core::rect<s32>(x1, y1, x2 - 1, y2 - 1), clip);
    fill(Colors[EGDC_3D_LIGHT], core::rect<s32>(x1 + 1, y1 + 1, x2 - 1, y2 - 1), clip);
    fill(Colors[EGDC_3D_DARK_SHADOW], core::rect<s32>(x1 + 1, y1 + 1, x2 - 2, y2 - 2), clip);
    fill(bgcolor, core::rect<s32>(x1 + 2, y1 + 2, x2 - 2, y2 - 2), clip);
}

// Takes one pixel at the top and left and two at the bottom and right, so callers fill from (x1 +
// 1, y1 + 1) to (x2 - 2, y2 - 2). The dark lines are drawn after the highlight and win the shared
// corners.
void CGUISkin::drawWindowFrame(const core::rect<s32>& r, const core::rect<s32>* clip)
{
    const s32 x1 = r.UpperLeftCorner.X, y1 = r.UpperLeftCorner.Y;
    const s32 x2 = r.LowerRightCorner.X, y2 = r.LowerRightCorner.Y;
    fill(Colors[EGDC_3D_HIGH_LIGHT], core::rect<s32>(x1, y1, x2, y1 + 1), clip);
    fill(Colors[EGDC_3D_HIGH_LIGHT], core::rect<s32>(x1, y1, x1 + 1, y2), clip);
    fill(Colors[EGDC_3D_DARK_SHADOW], core::rect<s32>(x2 - 1, y1, x2, y2), clip);
    fill(Colors[EGDC_3D_SHADOW], core::rect<s32>(x2 - 2, y1 + 1, x2 - 1, y2 - 1), clip);
    fill(Colors[EGDC_3D_DARK_SHADOW], core::rect<s32>(x1, y2 - 1, x2, y2), clip);
    fill(Colors[EGDC_3D_SHADOW], core::rect<s32>(x1 + 1, y2 - 2, x2 - 1, y2 - 1), clip);
}

// Returns the title bar rectangle even if drawTitleBar is false, so a caller can lay out by it
// without a bar being painted. Without a driver it returns r.
core::rect<s32> CGUISkin::draw3DWindowBackground(IGUIElement*, bool drawTitleBar, video::SColor titleBarColor,
                                                 const core::rect<s32>& r, const core::rect<s32>* clip)
{
    if (!Driver)
        return r;
    const s32 x1 = r.UpperLeftCorner.X, y1 = r.UpperLeftCorner.Y;
    const s32 x2 = r.LowerRightCorner.X, y2 = r.LowerRightCorner.Y;
    drawWindowFrame(r, clip);

    const core::rect<s32> background(x1 + 1, y1 + 1, x2 - 2, y2 - 2);
    // Without gradients this is one flat fill. Burning fades from top to bottom between two tints
    // of the window colour, and metallic darkens towards the lower right corner alone.
    if (!UseGradient)
        fill(Colors[EGDC_3D_FACE], background, clip);
    else if (Type == EGST_BURNING_SKIN)
        fillVertical(lightenedSkinColor(Colors[EGDC_WINDOW], 0.9f), lightenedSkinColor(Colors[EGDC_WINDOW], 0.8f),
                     background, clip);
    else
        Driver->draw2DRectangle(background, Colors[EGDC_3D_FACE], Colors[EGDC_3D_FACE], Colors[EGDC_3D_FACE],
                                Colors[EGDC_3D_SHADOW], clip);

    // Its height is the window button width plus 2: for 15 it runs from y1 + 2 to y1 + 19, the
    // same 17 pixels that CGUIMessageBox keeps free for the title.
    const core::rect<s32> titleBar(x1 + 2, y1 + 2, x2 - 2, y1 + 4 + Sizes[EGDS_WINDOW_BUTTON_WIDTH]);
    if (drawTitleBar)
    {
        if (Type == EGST_BURNING_SKIN)
            fillVertical(titleBarColor, lightenedSkinColor(titleBarColor, 0.8f), titleBar, clip);
        else
        {
            // Blends towards opaque black, so the right end gets darker and less transparent:
            // alpha 200 becomes 211.
            const video::SColor right = mix(titleBarColor, video::SColor::fromA8R8G8B8(0xFF000000), 0.2f);
            Driver->draw2DRectangle(titleBar, titleBarColor, right, titleBarColor, right, clip);
        }
    }
    return titleBar;
}

void CGUISkin::draw3DMenuPane(IGUIElement* element, const core::rect<s32>& r, const core::rect<s32>* clip)
{
    if (!Driver)
        return;
    const s32 x1 = r.UpperLeftCorner.X, y1 = r.UpperLeftCorner.Y;
    const s32 x2 = r.LowerRightCorner.X, y2 = r.LowerRightCorner.Y;
    if (Type == EGST_BURNING_SKIN)
    {
        // The burning menu is a button pane whose top edge lies 3 pixels higher than r.
        draw3DButtonPaneStandard(element, core::rect<s32>(x1, y1 - 3, x2, y2), clip);
        return;
    }
    drawWindowFrame(r, clip);
    const core::rect<s32> face(x1 + 1, y1 + 1, x2 - 2, y2 - 2);
    if (!UseGradient)
        fill(Colors[EGDC_3D_FACE], face, clip);
    else
        fillVertical(Colors[EGDC_3D_FACE], Colors[EGDC_3D_SHADOW], face, clip);
}

void CGUISkin::draw3DToolBar(IGUIElement*, const core::rect<s32>& r, const core::rect<s32>* clip)
{
    if (!Driver)
        return;
    const s32 x1 = r.UpperLeftCorner.X, y1 = r.UpperLeftCorner.Y;
    const s32 x2 = r.LowerRightCorner.X, y2 = r.LowerRightCorner.Y;
    // One row of shadow closes the bar at the bottom; the fills below stop at y2 - 1 to keep it,
    // except the burning one, which covers the whole of r.
    fill(Colors[EGDC_3D_SHADOW], core::rect<s32>(x1, y2 - 1, x2, y2), clip);
    if (!UseGradient)
        fill(Colors[EGDC_3D_FACE], core::rect<s32>(x1, y1, x2, y2 - 1), clip);
    else if (Type == EGST_BURNING_SKIN)
    {
        video::SColor left = Colors[EGDC_3D_FACE];
        video::SColor right = Colors[EGDC_3D_SHADOW];
        // Setting the upper four alpha bits makes both colours nearly opaque: 0xC0 and 0x50 both
        // become 0xF0.
        left.setAlpha(left.getAlpha() | 0xF0);
        right.setAlpha(right.getAlpha() | 0xF0);
        Driver->draw2DRectangle(r, left, right, left, right, clip);
    }
    else
        fillVertical(Colors[EGDC_3D_FACE], Colors[EGDC_3D_SHADOW], core::rect<s32>(x1, y1, x2, y2 - 1), clip);
}

void CGUISkin::draw3DTabButton(IGUIElement*, bool, const core::rect<s32>& r, const core::rect<s32>* clip,
                               EGUI_ALIGNMENT alignment)
{
    if (!Driver)
        return;
    const s32 x1 = r.UpperLeftCorner.X, y1 = r.UpperLeftCorner.Y;
    const s32 x2 = r.LowerRightCorner.X, y2 = r.LowerRightCorner.Y;
    // Tabs above the body get no line at the bottom, so they run into it. The two corner pixels at
    // the top stay unpainted, which rounds the tab.
    if (alignment == EGUIA_UPPERLEFT)
    {
        fill(Colors[EGDC_3D_HIGH_LIGHT], core::rect<s32>(x1 + 1, y1, x2 - 2, y1 + 1), clip);
        fill(Colors[EGDC_3D_HIGH_LIGHT], core::rect<s32>(x1, y1 + 1, x1 + 1, y2), clip);
        fill(Colors[EGDC_3D_FACE], core::rect<s32>(x1 + 1, y1 + 1, x2 - 2, y2), clip);
        fill(Colors[EGDC_3D_SHADOW], core::rect<s32>(x2 - 2, y1 + 1, x2 - 1, y2), clip);
        fill(Colors[EGDC_3D_DARK_SHADOW], core::rect<s32>(x2 - 1, y1 + 2, x2, y2), clip);
    }
    else
    {
        fill(Colors[EGDC_3D_HIGH_LIGHT], core::rect<s32>(x1 + 1, y2 - 1, x2 - 2, y2), clip);
        fill(Colors[EGDC_3D_HIGH_LIGHT], core::rect<s32>(x1, y1, x1 + 1, y2 - 1), clip);
        fill(Colors[EGDC_3D_FACE], core::rect<s32>(x1 + 1, y1 - 1, x2 - 2, y2 - 1), clip);
        fill(Colors[EGDC_3D_SHADOW], core::rect<s32>(x2 - 2, y1 - 1, x2 - 1, y2 - 1), clip);
        fill(Colors[EGDC_3D_DARK_SHADOW], core::rect<s32>(x2 - 1, y1 - 1, x2, y2 - 2), clip);
    }
}

void CGUISkin::draw3DTabBody(IGUIElement*, bool border, bool background, const core::rect<s32>& r,
                             const core::rect<s32>* clip, s32 tabHeight, EGUI_ALIGNMENT alignment)
{
    if (!Driver)
        return;
    const s32 x1 = r.UpperLeftCorner.X, y1 = r.UpperLeftCorner.Y;
    const s32 x2 = r.LowerRightCorner.X, y2 = r.LowerRightCorner.Y;
    // A tabHeight of -1 asks for the skin's button height. With 30 and tabs above, the body starts
    // at y1 + 32; with tabs below, it ends at y2 - 32.
    const s32 h = tabHeight == -1 ? Sizes[EGDS_BUTTON_HEIGHT] : tabHeight;
    const bool above = alignment == EGUIA_UPPERLEFT;
    if (border)
    {
        if (above)
        {
            fill(Colors[EGDC_3D_HIGH_LIGHT], core::rect<s32>(x1, y1 + h + 2, x1 + 1, y2), clip);
            fill(Colors[EGDC_3D_SHADOW], core::rect<s32>(x2 - 1, y1 + h + 2, x2, y2), clip);
            fill(Colors[EGDC_3D_SHADOW], core::rect<s32>(x1, y2 - 1, x2, y2), clip);
        }
        else
        {
            fill(Colors[EGDC_3D_HIGH_LIGHT], core::rect<s32>(x1, y1, x1 + 1, y2 - h - 2), clip);
            fill(Colors[EGDC_3D_SHADOW], core::rect<s32>(x2 - 1, y1, x2, y2 - h - 2), clip);
            fill(Colors[EGDC_3D_HIGH_LIGHT], core::rect<s32>(x1, y1, x2, y1 + 1), clip);
        }
    }
    if (background)
    {
        const core::rect<s32> area = above ? core::rect<s32>(x1 + 1, y1 + h + 2, x2 - 1, y2 - 1)
                                           : core::rect<s32>(x1 + 1, y1 - 1, x2 - 1, y2 - h - 2);
        if (!UseGradient)
            fill(Colors[EGDC_3D_FACE], area, clip);
        else
            fillVertical(Colors[EGDC_3D_FACE], Colors[EGDC_3D_SHADOW], area, clip);
    }
}

void CGUISkin::drawIcon(IGUIElement*, EGUI_DEFAULT_ICON icon, const core::position2d<s32> position, u32 starttime,
                        u32 currenttime, bool loop, const core::rect<s32>* clip)
{
    // Needs the sprite bank but does not touch Driver. An icon out of range would index past
    // Icons, so nothing is drawn.
    if (!SpriteBank || static_cast<u32>(icon) >= EGDI_COUNT)
        return;
    SpriteBank->draw2DSprite(Icons[icon], position, clip, video::SColor::fromA8R8G8B8(0xFF000000), starttime,
                             currenttime, loop, true);
}

void CGUISkin::draw2DRectangle(IGUIElement*, const video::SColor& color, const core::rect<s32>& pos,
                               const core::rect<s32>* clip)
{
    if (Driver)
        fill(color, pos, clip);
}

// Type, UseGradient, the fonts and the sprite bank are not written here, so a loaded skin keeps
// the ones it already has.
void CGUISkin::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    for (u32 i = 0; i < EGDC_COUNT; ++i)
        out->addColor(GUISkinColorNames[i], Colors[i], false);
    for (u32 i = 0; i < EGDS_COUNT; ++i)
        out->addInt(GUISkinSizeNames[i], Sizes[i], false);
    for (u32 i = 0; i < EGDT_COUNT; ++i)
        out->addString(GUISkinTextNames[i], Texts[i].c_str(), false);
    for (u32 i = 0; i < EGDI_COUNT; ++i)
        out->addInt(GUISkinIconNames[i], static_cast<s32>(Icons[i]), false);
}

void CGUISkin::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    // Entries are overwritten without asking whether the attribute exists, so reading a partial
    // set also replaces the ones it does not name.
    for (u32 i = 0; i < EGDC_COUNT; ++i)
        Colors[i] = in->getAttributeAsColor(GUISkinColorNames[i]);
    for (u32 i = 0; i < EGDS_COUNT; ++i)
    {
        // Sizes from a file are pixels on a screen: beyond that every layout
        // made with them would overflow.
        const s32 size = in->getAttributeAsInt(GUISkinSizeNames[i]);
        Sizes[i] = size < 0 ? 0 : (size > MaxSkinSizeFromFile ? MaxSkinSizeFromFile : size);
    }
    for (u32 i = 0; i < EGDT_COUNT; ++i)
        Texts[i] = in->getAttributeAsStringW(GUISkinTextNames[i]);
    for (u32 i = 0; i < EGDI_COUNT; ++i)
        Icons[i] = static_cast<u32>(in->getAttributeAsInt(GUISkinIconNames[i]));
}

} // namespace gui
} // namespace duz

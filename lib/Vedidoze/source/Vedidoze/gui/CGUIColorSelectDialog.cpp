/*
 * Builds and runs a colour dialog whose rows each pair an edit box with a scroll bar. The scroll
 * bar holds the value: moving it rewrites the edit box, and confirming typed text moves the bar,
 * so getColor reads the bars alone. The hue ring is painted pixel by pixel once and then found
 * again by its texture name. OK, Cancel and close report to the parent first and remove the dialog
 * afterwards. A mouse drag moves the whole dialog while the pointer stays inside the parent.
 */
#include "gui/CGUIColorSelectDialog.h"

#include "gui/EGUIEventTypes.h"
#include "gui/GUIElementHold.h"
#include "gui/IGUIButton.h"
#include "gui/IGUIEditBox.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIImage.h"
#include "gui/IGUIScrollBar.h"
#include "gui/IGUISkin.h"
#include "gui/IGUIStaticText.h"
#include "video/EVideoDriverOptions.h"
#include "video/IImage.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cmath>
#include <cwchar>

namespace duz
{
namespace gui
{

namespace
{

// One value control: its label, initial text, unit, place and range.
struct SColorControlTemplate
{
    const wchar_t* Label;
    const wchar_t* Initial;
    const wchar_t* Unit;
    s32 X;
    s32 Y;
    // A scroll bar counts from 0, so its position is the value minus Lowest; batteryValue adds it
    // back.
    s32 Lowest;
    s32 Highest;
};

// The row order is part of the contract: Battery is filled in this order, batteryValue looks up
// Lowest by the same index, and getColor takes rows 0 to 3 as alpha, red, green and blue.
const SColorControlTemplate ColorControlTemplate[7] = {
    {L"A:", L"0", nullptr, 20, 165, 0, 255},    {L"R:", L"0", nullptr, 20, 205, 0, 255},
    {L"G:", L"0", nullptr, 20, 230, 0, 255},    {L"B:", L"0", nullptr, 20, 255, 0, 255},
    {L"H:", L"0", L"\u00b0", 180, 205, 0, 360}, {L"S:", L"0", L"%", 180, 230, 0, 100},
    {L"L:", L"0", L"%", 180, 255, 0, 100},
};

// The ring's channel for a hue angle t: rising over the first sixth, full
// for the next two, falling over the fourth, off for the rest.
f32 colorRingChannel(f32 t)
{
    const f32 pi = 3.14159265358979f;
    // Callers shift the angle by a third of a turn either way, so it can arrive below zero or
    // above a full turn and is wrapped first.
    while (t < 0.0f)
        t += 2.0f * pi;
    while (t > 2.0f * pi)
        t -= 2.0f * pi;
    // Halfway up the rise, at pi/6, this gives 127.5.
    if (t < pi / 3.0f)
        return t / (pi / 3.0f) * 255.0f;
    if (t < pi)
        return 255.0f;
    // Mirrors the rise: at 7pi/6 half of the sixth is left, which again gives 127.5.
    if (t < 4.0f * pi / 3.0f)
        return (4.0f * pi / 3.0f - t) / (pi / 3.0f) * 255.0f;
    return 0.0f;
}

core::stringw colorDialogNumber(s32 value)
{
    return core::stringw(value);
}

} // namespace

CGUIColorSelectDialog::CGUIColorSelectDialog(const wchar_t* title, IGUIEnvironment* environment,
                                             IGUIElement* parent, s32 id)
    : IGUIColorSelectDialog(environment, parent, id, centredGUIDialogRect(parent, 350, 300)), DragStart(0, 0),
      Dragging(false), ColorRingImage(nullptr), ColorRingTexture(nullptr)
{
    if (title)
        setText(title);
    IGUISkin* skin = Environment->getSkin();
    Buttons = makeGUIDialogButtons(Environment, this, 350);

    video::IVideoDriver* driver = Environment->getVideoDriver();
    // The texture is shared by name, so a later dialog on the same driver reuses the ring instead
    // of painting it again.
    ColorRingTexture = driver ? driver->findTexture("#colorring") : nullptr;
    if (!ColorRingTexture && driver)
        buildColorRing(core::dimension2d<s32>(128, 128), 1,
                       skin ? skin->getColor(EGDC_3D_SHADOW) : video::SColor(255, 0, 0, 0));

    ColorRingImage = Environment->addImage(ColorRingTexture, core::position2d<s32>(20, 20), true, this, -1, nullptr);
    ColorRingImage->setSubElement(true);
    // The dialog keeps its own reference to the image, and below to each edit box and scroll bar,
    // so these pointers stay valid until the destructor drops them.
    ColorRingImage->grab();

    for (const SColorControlTemplate& row : ColorControlTemplate)
    {
        if (row.Label)
            Environment->addStaticText(row.Label, core::rect<s32>(row.X, row.Y, row.X + 15, row.Y + 20), false,
                                       false, this, -1, false)
                ->setSubElement(true);
        if (row.Unit)
            Environment->addStaticText(row.Unit, core::rect<s32>(row.X + 52, row.Y, row.X + 67, row.Y + 20), false,
                                       false, this, -1, false)
                ->setSubElement(true);
        SBatteryItem item;
        // The columns are offsets from X: for X = 20 the label starts at 20, the edit box spans 35
        // to 70 and the bar 90 to 150.
        item.Edit = Environment->addEditBox(row.Initial, core::rect<s32>(row.X + 15, row.Y, row.X + 50, row.Y + 20),
                                            true, this, -1);
        item.Edit->setSubElement(true);
        item.Edit->grab();
        item.ScrollBar =
            Environment->addScrollBar(true, core::rect<s32>(row.X + 70, row.Y + 4, row.X + 130, row.Y + 16), this, -1);
        item.ScrollBar->setSubElement(true);
        item.ScrollBar->grab();
        item.ScrollBar->setMax(row.Highest - row.Lowest);
        item.ScrollBar->setSmallStep(1);
        Battery.push_back(item);
    }

    // Done after the rows are added, since those became children later than the buttons.
    bringToFront(Buttons.Cancel);
    bringToFront(Buttons.Ok);
}

// Releases exactly what the constructor grabbed. The ring texture is left alone because no
// reference to it was taken here.
CGUIColorSelectDialog::~CGUIColorSelectDialog()
{
    dropGUIDialogButtons(Buttons);
    for (u32 i = 0; i < Battery.size(); ++i)
    {
        Battery[i].Edit->drop();
        Battery[i].ScrollBar->drop();
    }
    if (ColorRingImage)
        ColorRingImage->drop();
}

s32 CGUIColorSelectDialog::batteryValue(u32 i) const
{
    return Battery[i].ScrollBar->getPos() + ColorControlTemplate[i].Lowest;
}

// The bars are limited to their row's range, whose lowest value is 0, so the casts to unsigned
// never meet a negative number.
video::SColor CGUIColorSelectDialog::getColor() const
{
    return video::SColor(static_cast<u32>(batteryValue(0)), static_cast<u32>(batteryValue(1)),
                         static_cast<u32>(batteryValue(2)), static_cast<u32>(batteryValue(3)));
}

void CGUIColorSelectDialog::buildColorRing(const core::dimension2d<s32>& size, s32 supersample, video::SColor)
{
    video::IVideoDriver* driver = Environment->getVideoDriver();
    if (!driver)
        return;
    if (supersample < 1)
        supersample = 1;
    // The ring is painted enlarged and shrunk at the end to smooth it: size 128 with supersample 2
    // paints 256 by 256.
    const core::dimension2d<s32> d(size.Width * supersample, size.Height * supersample);
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, d);
    if (!image)
        return;
    // Alpha is zero, so the corners and the hole stay transparent wherever the loop below writes
    // nothing.
    const video::SColor fill = video::SColor::fromA8R8G8B8(0x00808080);
    for (s32 y = 0; y < d.Height; ++y)
        for (s32 x = 0; x < d.Width; ++x)
            image->setPixel(static_cast<u32>(x), static_cast<u32>(y), fill);

    const f32 pi = 3.14159265358979f;
    // Leaves a margin of 4 pixels: a width of 128 gives a centre of 64 and an outer radius of 60.
    const s32 outer = d.Width / 2 - 4;
    const s32 centre = d.Width / 2;
    const f32 outerF = static_cast<f32>(outer);
    for (s32 y = -outer; y <= outer; ++y)
        for (s32 x = -outer; x <= outer; ++x)
        {
            if (x * x + y * y >= outer * outer)
                continue;
            const s32 px = centre + x;
            const s32 py = centre + y;
            if (px < 0 || py < 0 || px >= d.Width || py >= d.Height)
                continue;
            const f32 r = std::sqrt(static_cast<f32>(x * x + y * y));
            const f32 q = r / outerF;
            // Cuts out the hole, and also skips the centre pixel, where r is 0 and the division
            // below would fail.
            if (q < 0.5f)
                continue;
            // acos covers only half a turn: 0 at the left, pi/2 at the top, pi at the right.
            // Pixels below the centre are mirrored to continue from pi to 2pi.
            f32 a = std::acos(-static_cast<f32>(x) / r);
            if (y > 0)
                a = 2.0f * pi - a;
            // Moves zero to the top of the ring. There red gets the angle 2pi/3 and is full, while
            // green and blue are off; a third of a turn clockwise green is the full one.
            const f32 h = a - pi / 2.0f;
            u32 alpha = 255;
            // Fades both rims over a twentieth of the radius: q = 0.525 gives an alpha of 127 at
            // the inner rim, and q = 0.975 gives 128 at the outer.
            if (q <= 0.55f)
                alpha = static_cast<u32>((q - 0.5f) * 5100.0f);
            else if (q >= 0.95f)
                alpha = 255 - static_cast<u32>((q - 0.95f) * 5100.0f);
            image->setPixel(static_cast<u32>(px), static_cast<u32>(py),
                            video::SColor(alpha, static_cast<u32>(colorRingChannel(h + 2.0f * pi / 3.0f)),
                                          static_cast<u32>(colorRingChannel(h)),
                                          static_cast<u32>(colorRingChannel(h - 2.0f * pi / 3.0f))));
        }

    if (supersample > 1)
    {
        video::IImage* scaled = driver->createImage(video::ECF_A8R8G8B8, size);
        // If the smaller image cannot be made, the enlarged one is used as the texture instead.
        if (scaled)
        {
            image->copyToScaling(scaled);
            image->drop();
            image = scaled;
        }
    }

    // The option belongs to the whole driver, so it is saved, switched off for this one texture
    // and then put back.
    const bool mipMaps = driver->getOption(video::EVDO_CREATE_MIP_MAPS);
    driver->setOption(video::EVDO_CREATE_MIP_MAPS, false);
    ColorRingTexture = driver->addTexture("#colorring", image);
    image->drop();
    driver->setOption(video::EVDO_CREATE_MIP_MAPS, mipMaps);
}

void CGUIColorSelectDialog::sendDialogEvent(s32 type)
{
    // Without a parent nobody is told, but the caller still goes on to remove the dialog.
    if (!Parent)
        return;
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent.Caller = this;
    e.GUIEvent.Element = nullptr;
    e.GUIEvent.EventType = static_cast<EGUI_EVENT_TYPE>(type);
    Parent->OnEvent(e);
}

bool CGUIColorSelectDialog::OnEvent(const SEvent& event)
{
    if (!IsEnabled)
        return IGUIElement::OnEvent(event);

    // The dialog may be removed by its own buttons below, or by the parent during the event, and
    // members are still used after that.
    GUIElementHold hold(this);
    switch (event.EventType)
    {
    case EET_GUI_EVENT:
        switch (event.GUIEvent.EventType)
        {
        case FocusLeaving:
            Dragging = false;
            break;
        case ButtonClicked:
            // The close button counts as a cancel.
            if (event.GUIEvent.Caller == Buttons.Close || event.GUIEvent.Caller == Buttons.Cancel)
            {
                sendDialogEvent(DialogCancelled);
                remove();
                return true;
            }
            if (event.GUIEvent.Caller == Buttons.Ok)
            {
                // Sent before remove(), so the parent can still call getColor() on the dialog from
                // its handler.
                sendDialogEvent(DialogConfirmed);
                remove();
                return true;
            }
            break;
        case ScrollPositionChanged:
            for (u32 i = 0; i < Battery.size(); ++i)
                if (Battery[i].ScrollBar == event.GUIEvent.Caller)
                    Battery[i].Edit->setText(colorDialogNumber(batteryValue(i)).c_str());
            return true;
        case EditBoxReturn:
            // A value typed and confirmed moves its bar, within the range;
            // the box then shows the value taken.
            for (u32 i = 0; i < Battery.size(); ++i)
                if (Battery[i].Edit == event.GUIEvent.Caller)
                {
                    const long typed = std::wcstol(Battery[i].Edit->getText(), nullptr, 10);
                    const s32 low = ColorControlTemplate[i].Lowest;
                    const s32 high = ColorControlTemplate[i].Highest;
                    // Compared as long before narrowing, so a huge number cannot wrap into the
                    // range. In the A row 300 becomes 255, and text without digits reads as 0.
                    const s32 value = typed < low ? low : (typed > high ? high : static_cast<s32>(typed));
                    Battery[i].ScrollBar->setPos(value - low);
                    Battery[i].Edit->setText(colorDialogNumber(batteryValue(i)).c_str());
                    return true;
                }
            break;
        default:
            break;
        }
        break;

    case EET_MOUSE_INPUT_EVENT:
    {
        const core::position2d<s32> p(event.MouseInput.X, event.MouseInput.Y);
        switch (event.MouseInput.Event)
        {
        case EMIE_LMOUSE_PRESSED_DOWN:
            DragStart = p;
            Dragging = true;
            Environment->setFocus(this);
            return true;
        case EMIE_LMOUSE_LEFT_UP:
            Dragging = false;
            Environment->removeFocus(this);
            return true;
        case EMIE_MOUSE_MOVED:
            if (!Dragging)
                break;
            if (Parent)
            {
                const core::rect<s32>& area = Parent->getAbsolutePosition();
                // Outside the parent the dialog stays put and DragStart is kept, so it catches up
                // with the pointer once that comes back inside.
                if (!(p.X > area.UpperLeftCorner.X && p.X < area.LowerRightCorner.X &&
                      p.Y > area.UpperLeftCorner.Y && p.Y < area.LowerRightCorner.Y))
                    return true;
            }
            // Moves by the step since the last event: from (100, 100) to (107, 98) is a move of
            // (7, -2). DragStart must then follow, or the same step would be added again.
            move(core::position2d<s32>(p.X - DragStart.X, p.Y - DragStart.Y));
            DragStart = p;
            return true;
        default:
            break;
        }
        break;
    }

    default:
        break;
    }
    return IGUIElement::OnEvent(event);
}

void CGUIColorSelectDialog::draw()
{
    if (!IsVisible)
        return;
    drawGUIDialogFrame(Environment, this, Text.c_str(), AbsoluteRect, AbsoluteClippingRect);
    IGUIElement::draw();
}

} // namespace gui
} // namespace duz

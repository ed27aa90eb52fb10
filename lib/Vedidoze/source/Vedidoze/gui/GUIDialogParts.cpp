/*
 * Gives dialogs their buttons, frame and centred place through free functions that keep no state
 * between calls. makeGUIDialogButtons takes a reference on each button it creates and
 * dropGUIDialogButtons gives them back, so each set made needs one drop.
 */
#include "gui/GUIDialogParts.h"

#include "gui/IGUIButton.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"

#include <initializer_list>

namespace duz
{
namespace gui
{

SGUIDialogButtons makeGUIDialogButtons(IGUIEnvironment* environment, IGUIElement* dialog, s32 width)
{
    // The environment must not be null here, unlike in drawGUIDialogFrame; only the skin may be
    // missing.
    IGUISkin* skin = environment->getSkin();
    const s32 b = skin ? skin->getSize(EGDS_WINDOW_BUTTON_WIDTH) : 15;
    const auto text = [skin](EGUI_DEFAULT_TEXT which, const wchar_t* fallback) {
        return skin ? skin->getDefaultText(which) : fallback;
    };

    SGUIDialogButtons buttons;
    // With a width of 350 and a button of 15, close spans 331 to 346, while OK and Cancel below it
    // span 270 to 340.
    buttons.Close = environment->addButton(core::rect<s32>(width - 4 - b, 3, width - 4, b + 3), dialog, -1, L"",
                                           text(EGDT_WINDOW_CLOSE, L"Close"));
    buttons.Close->setTabStop(false);
    if (skin && skin->getSpriteBank())
    {
        buttons.Close->setSpriteBank(skin->getSpriteBank());
        const s32 icon = static_cast<s32>(skin->getIcon(EGDI_WINDOW_CLOSE));
        const video::SColor symbol = skin->getColor(EGDC_WINDOW_SYMBOL);
        buttons.Close->setSprite(EGBS_BUTTON_UP, icon, symbol);
        buttons.Close->setSprite(EGBS_BUTTON_DOWN, icon, symbol);
    }
    buttons.Ok = environment->addButton(core::rect<s32>(width - 80, 30, width - 10, 50), dialog, -1,
                                        text(EGDT_MSG_BOX_OK, L"OK"));
    buttons.Cancel = environment->addButton(core::rect<s32>(width - 80, 55, width - 10, 75), dialog, -1,
                                            text(EGDT_MSG_BOX_CANCEL, L"Cancel"));
    for (IGUIButton* button : {buttons.Close, buttons.Ok, buttons.Cancel})
    {
        button->setSubElement(true);
        button->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
        button->grab();
    }
    return buttons;
}

void dropGUIDialogButtons(SGUIDialogButtons& buttons)
{
    // The loop goes over the addresses of the members so that it can null them, which makes a
    // second call do nothing.
    for (IGUIButton** button : {&buttons.Close, &buttons.Ok, &buttons.Cancel})
    {
        if (*button)
            (*button)->drop();
        *button = nullptr;
    }
}

void drawGUIDialogFrame(IGUIEnvironment* environment, IGUIElement* dialog, const wchar_t* title,
                        const core::rect<s32>& area, const core::rect<s32>& clip)
{
    IGUISkin* skin = environment ? environment->getSkin() : nullptr;
    if (!skin)
        return;
    core::rect<s32> bar = skin->draw3DWindowBackground(dialog, true, skin->getColor(EGDC_ACTIVE_BORDER), area, &clip);
    if (!title || !*title)
        return;
    bar.UpperLeftCorner.X += 2;
    // Ends the title before the close button, so a long one does not run under it.
    bar.LowerRightCorner.X -= skin->getSize(EGDS_WINDOW_BUTTON_WIDTH) + 5;
    if (IGUIFont* font = skin->getFont(EGDF_WINDOW))
        font->draw(title, bar, skin->getColor(EGDC_ACTIVE_CAPTION), false, true, &clip);
}

core::rect<s32> centredGUIDialogRect(const IGUIElement* parent, s32 width, s32 height)
{
    const core::rect<s32>& area = parent->getAbsolutePosition();
    // The result is relative to the parent, whose own position is not added. A 350 by 200 dialog
    // in an 800 by 600 parent gets 225, 200 to 575, 400; one larger than the parent gets a
    // negative corner and sticks out evenly on both sides.
    const s32 x = (area.getWidth() - width) / 2;
    const s32 y = (area.getHeight() - height) / 2;
    return core::rect<s32>(x, y, x + width, y + height);
}

} // namespace gui
} // namespace duz

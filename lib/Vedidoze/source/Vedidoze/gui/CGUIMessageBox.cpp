/*
 * Builds a dialog whose height follows its message, and turns a button click or a key release into
 * one answer for the parent. The constructor and deserializeAttributes() both end in
 * refreshControls(), which makes, moves or drops the label and buttons to match Flags and
 * MessageText. OnEvent() recognises an answer and hands it to answer(), which tells the parent and
 * then removes the box. The button pointers are null for answers that Flags leaves out.
 */
#include "gui/CGUIMessageBox.h"

#include "gui/GUIElementHold.h"
#include "gui/IGUIButton.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUISkin.h"
#include "gui/IGUIStaticText.h"
#include "io/IAttributes.h"

#include <cmath>
#include <initializer_list>

namespace duz
{
namespace gui
{

CGUIMessageBox::CGUIMessageBox(IGUIEnvironment* environment, const wchar_t* caption, const wchar_t* text, s32 flags,
                               IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
    : CGUIWindow(environment, parent, id, rectangle), OkayButton(nullptr), CancelButton(nullptr), YesButton(nullptr),
      NoButton(nullptr), TextLabel(nullptr), Flags(flags), MessageText(text ? text : L""), KeyPressed(false)
{
    Type = EGUIET_MESSAGE_BOX;
    if (Environment)
        Environment->setFocus(nullptr);

    // A message box is answered, not minimised or restored.
    if (IGUIButton* b = getMaximizeButton())
        b->remove();
    if (IGUIButton* b = getMinimizeButton())
        b->remove();

    if (caption)
        setText(caption);
    // The box needs the focus by now: refreshControls() passes it on to the first button only if
    // the box has it.
    if (Environment)
        Environment->setFocus(this);
    refreshControls();
}

// Gives back the references taken with grab() in refreshControls(); a button that was not made, or
// was dropped there, is null and is skipped.
CGUIMessageBox::~CGUIMessageBox()
{
    if (TextLabel)
        TextLabel->drop();
    if (OkayButton)
        OkayButton->drop();
    if (CancelButton)
        CancelButton->drop();
    if (YesButton)
        YesButton->drop();
    if (NoButton)
        NoButton->drop();
}

void CGUIMessageBox::refreshControls()
{
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    // The layout measures with the skin and centres in the parent: without
    // either there is nothing to lay out.
    if (!skin || !Parent)
        return;

    const s32 bh = skin->getSize(EGDS_BUTTON_HEIGHT);
    const s32 bw = skin->getSize(EGDS_BUTTON_WIDTH);
    const s32 wb = skin->getSize(EGDS_WINDOW_BUTTON_WIDTH);
    // Height kept free for the title bar, two pixels more than a window button: 17 for a button
    // width of 15.
    const s32 th = wb + 2;
    const s32 cw = AbsoluteClippingRect.getWidth();
    const s32 ch = AbsoluteClippingRect.getHeight();

    // Provisional area whose width sets the line wrapping; its bottom is replaced once the text
    // height is known. With bw 80, bh 30, th 17 and a 500 by 200 box it is (40, 32) to (460, 142),
    // half a button width free on either side.
    const core::rect<s32> textRect(bw / 2, th + bh / 2, bw / 2 + cw - bw, th + bh / 2 + ch - 3 * bh);
    if (!TextLabel)
    {
        TextLabel = Environment->addStaticText(MessageText.c_str(), textRect, false, false, this, -1, false);
        TextLabel->setWordWrap(true);
        TextLabel->setSubElement(true);
        TextLabel->grab();
    }
    else
    {
        TextLabel->setRelativePosition(textRect);
        TextLabel->setText(MessageText.c_str());
    }

    const s32 textHeight = TextLabel->getTextHeight();
    core::rect<s32> labelRect = TextLabel->getRelativePosition();
    labelRect.LowerRightCorner.Y = labelRect.UpperLeftCorner.Y + textHeight;
    TextLabel->setRelativePosition(labelRect);

    // Title space, half a button height above the text, another half below it, the buttons, and a
    // last half under them: 17 + 75 + 20 = 112 for bh 30 and text 20 high.
    const s32 height = th + static_cast<s32>(std::floor(2.5f * static_cast<f32>(bh))) + textHeight;
    const s32 top = (Parent->getAbsolutePosition().getHeight() - height) / 2;
    setRelativePosition(core::rect<s32>(RelativeRect.UpperLeftCorner.X, top, RelativeRect.LowerRightCorner.X,
                                        top + height));

    s32 count = 0;
    for (s32 bit = EMBF_OK; bit <= EMBF_NO; bit <<= 1)
        if (Flags & bit)
            ++count;

    core::rect<s32> buttonRect;
    // The width per button includes the gap after it, so two buttons of 80 with gap 15 in a width
    // of 500 start at (500 - 190) / 2 = 155 and at 250.
    buttonRect.UpperLeftCorner.X = (cw - count * (bw + wb)) / 2;
    buttonRect.UpperLeftCorner.Y = th + bh / 2 + bh / 2 + textHeight;
    buttonRect.LowerRightCorner.X = buttonRect.UpperLeftCorner.X + bw;
    buttonRect.LowerRightCorner.Y = buttonRect.UpperLeftCorner.Y + bh;

    // The row order is the order on screen from left to right, and it also decides which button
    // gets the focus.
    const struct
    {
        s32 Bit;
        IGUIButton** Field;
        EGUI_DEFAULT_TEXT Caption;
    } rows[] = {
        {EMBF_OK, &OkayButton, EGDT_MSG_BOX_OK},
        {EMBF_CANCEL, &CancelButton, EGDT_MSG_BOX_CANCEL},
        {EMBF_YES, &YesButton, EGDT_MSG_BOX_YES},
        {EMBF_NO, &NoButton, EGDT_MSG_BOX_NO},
    };
    IGUIButton* first = nullptr;
    for (const auto& row : rows)
    {
        IGUIButton*& button = *row.Field;
        if (Flags & row.Bit)
        {
            if (!button)
            {
                button = Environment->addButton(buttonRect, this, -1, nullptr, nullptr);
                button->setSubElement(true);
                button->grab();
            }
            else
                button->setRelativePosition(buttonRect);
            button->setText(skin->getDefaultText(row.Caption));
            if (!first)
                first = button;
            buttonRect.UpperLeftCorner.X += bw + wb;
            buttonRect.LowerRightCorner.X += bw + wb;
        }
        else if (button)
        {
            // Without the null a later refresh would reuse the dropped button, and OnEvent() could
            // compare against it.
            button->remove();
            button->drop();
            button = nullptr;
        }
    }

    // Moves the focus inward only from the box itself, so a refresh does not take it from an
    // element elsewhere.
    if (first && Environment->hasFocus(this))
        Environment->setFocus(first);
}

bool CGUIMessageBox::answer(EGUI_EVENT_TYPE answerType)
{
    // The receiver of the answer may remove the box or clear the GUI; the
    // box still has to leave its parent afterwards.
    GUIElementHold hold(this);
    if (Parent)
    {
        SEvent e;
        e.EventType = EET_GUI_EVENT;
        e.GUIEvent.Caller = this;
        e.GUIEvent.Element = nullptr;
        e.GUIEvent.EventType = answerType;
        Parent->OnEvent(e);
    }
    remove();
    return true;
}

bool CGUIMessageBox::OnEvent(const SEvent& event)
{
    if (!IsEnabled)
        return CGUIWindow::OnEvent(event);

    GUIElementHold hold(this);
    switch (event.EventType)
    {
    case EET_GUI_EVENT:
        if (event.GUIEvent.EventType == ButtonClicked)
        {
            const IGUIElement* caller = event.GUIEvent.Caller;
            // A missing button is null too, so a null caller would otherwise match the first
            // absent one and answer for it.
            if (!caller)
                break;
            if (caller == OkayButton)
                return answer(MessageBoxOkayPressed);
            if (caller == CancelButton || caller == getCloseButton())
                return answer(MessageBoxCancelPressed);
            if (caller == YesButton)
                return answer(MessageBoxYesPressed);
            if (caller == NoButton)
                return answer(MessageBoxNoPressed);
        }
        break;

    case EET_KEY_INPUT_EVENT:
    {
        const s32 key = event.KeyInput.Key;
        if (event.KeyInput.PressedDown)
        {
            // A key press shows the button down and notes it; the answer waits for the release,
            // which leaves time to call it off with key 27.
            const auto pressDown = [this](IGUIButton* b) {
                b->setPressed(true);
                KeyPressed = true;
            };
            if (key == 13)
            {
                if (OkayButton)
                    pressDown(OkayButton);
            }
            else if (key == 27)
            {
                // Key 27 while an answer key is held calls the answer off: after 13 down and 27
                // down, the release of 13 finds KeyPressed false and does nothing.
                if (KeyPressed)
                {
                    for (IGUIButton* b : {OkayButton, YesButton, NoButton})
                        if (b)
                            b->setPressed(false);
                    KeyPressed = false;
                }
                else if (CancelButton)
                    pressDown(CancelButton);
                else if (getCloseButton() && getCloseButton()->isVisible())
                    pressDown(getCloseButton());
            }
            else if (key == 78)
            {
                if (NoButton)
                    pressDown(NoButton);
            }
            else if (key == 89)
            {
                if (YesButton)
                    pressDown(YesButton);
            }
            break;
        }
        // A release counts only after a press seen here, so a key already down when the box opened
        // does not answer it.
        if (!KeyPressed)
            break;
        if (OkayButton && key == 13)
            return answer(MessageBoxOkayPressed);
        if ((CancelButton || getCloseButton()) && key == 27)
            return answer(MessageBoxCancelPressed);
        if (YesButton && key == 89)
            return answer(MessageBoxYesPressed);
        if (NoButton && key == 78)
            return answer(MessageBoxNoPressed);
        break;
    }

    default:
        break;
    }
    return CGUIWindow::OnEvent(event);
}

// Stores Flags as four separate booleans after the plain element data; the call goes to
// IGUIElement directly, not to CGUIWindow.
void CGUIMessageBox::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addBool("OkayButton", (Flags & EMBF_OK) != 0);
    out->addBool("CancelButton", (Flags & EMBF_CANCEL) != 0);
    out->addBool("YesButton", (Flags & EMBF_YES) != 0);
    out->addBool("NoButton", (Flags & EMBF_NO) != 0);
    out->addString("MessageText", MessageText.c_str());
}

void CGUIMessageBox::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    Flags = (in->getAttributeAsBool("OkayButton") ? EMBF_OK : 0) |
            (in->getAttributeAsBool("CancelButton") ? EMBF_CANCEL : 0) |
            (in->getAttributeAsBool("YesButton") ? EMBF_YES : 0) | (in->getAttributeAsBool("NoButton") ? EMBF_NO : 0);
    MessageText = in->getAttributeAsStringW("MessageText");
    IGUIElement::deserializeAttributes(in, options);
    // Comes last because the buttons and the label are built from the flags and message just read.
    refreshControls();
}

} // namespace gui
} // namespace duz

// A window with a wrapped message and up to four answer buttons; an answer
// goes to the parent as one GUI event and the box removes itself.
#pragma once

#include "gui/CGUIWindow.h"
#include "gui/EGUIEventTypes.h"

namespace duz
{
namespace gui
{

class IGUIStaticText;

// Answer buttons chosen by flags; they may be combined.
enum EMESSAGE_BOX_FLAG
{
    EMBF_OK = 0x1,
    EMBF_CANCEL = 0x2,
    EMBF_YES = 0x4,
    EMBF_NO = 0x8
};

class CGUIMessageBox : public CGUIWindow
{
public:
    CGUIMessageBox(IGUIEnvironment* environment, const wchar_t* caption, const wchar_t* text, s32 flags,
                   IGUIElement* parent, s32 id, const core::rect<s32>& rectangle);
    ~CGUIMessageBox() override;

    bool OnEvent(const SEvent& event) override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    // Makes the label and the buttons the flags ask for, sizes the box to the
    // text and centres it vertically in its parent.
    void refreshControls();

    IGUIButton* getOkayButton() const { return OkayButton; }
    IGUIButton* getCancelButton() const { return CancelButton; }
    IGUIButton* getYesButton() const { return YesButton; }
    IGUIButton* getNoButton() const { return NoButton; }
    IGUIStaticText* getTextLabel() const { return TextLabel; }
    s32 getFlags() const { return Flags; }
    bool isKeyPressed() const { return KeyPressed; }

private:
    // Tells the parent the answer, then leaves it.
    bool answer(EGUI_EVENT_TYPE answerType);

    IGUIButton* OkayButton;
    IGUIButton* CancelButton;
    IGUIButton* YesButton;
    IGUIButton* NoButton;
    IGUIStaticText* TextLabel;
    s32 Flags;
    core::stringw MessageText;
    bool KeyPressed;
};

} // namespace gui
} // namespace duz

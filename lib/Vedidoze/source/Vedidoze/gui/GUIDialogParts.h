// What the file open and colour select dialogs share: their close, OK and
// Cancel buttons, their window frame with the title, and dragging within the
// parent.
#pragma once

#include "core/rect.h"

namespace duz
{
namespace gui
{

class IGUIButton;
class IGUIElement;
class IGUIEnvironment;

struct SGUIDialogButtons
{
    IGUIButton* Close = nullptr;
    IGUIButton* Ok = nullptr;
    IGUIButton* Cancel = nullptr;
};

// The close button in the title bar and the OK and Cancel buttons of a
// dialog width pixels wide: sub-elements, each grabbed once more for the
// dialog. Without a skin they take the texts "Close", "OK", "Cancel" and
// the window's 15-pixel button width.
SGUIDialogButtons makeGUIDialogButtons(IGUIEnvironment* environment, IGUIElement* dialog, s32 width);

// Drops the buttons the dialog holds.
void dropGUIDialogButtons(SGUIDialogButtons& buttons);

// The window background with its title bar and the title, when the
// environment has a skin.
void drawGUIDialogFrame(IGUIEnvironment* environment, IGUIElement* dialog, const wchar_t* title,
                        const core::rect<s32>& area, const core::rect<s32>& clip);

// The rectangle of a dialog of that size centred in the parent.
core::rect<s32> centredGUIDialogRect(const IGUIElement* parent, s32 width, s32 height);

} // namespace gui
} // namespace duz

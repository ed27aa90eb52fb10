// A dialog that browses folders and chooses a file.
#pragma once

#include "gui/IGUIElement.h"

namespace duz
{
namespace gui
{

class IGUIFileOpenDialog : public IGUIElement
{
public:
    IGUIFileOpenDialog(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_FILE_OPEN_DIALOG, environment, parent, id, rectangle)
    {
    }
    ~IGUIFileOpenDialog() override = default;

    // The chosen file's full path; empty while none is chosen.
    virtual const wchar_t* getFileName() const = 0;
};

} // namespace gui
} // namespace duz

// The file open dialog: a list of a folder's entries, directories first, a
// path line, and OK, Cancel and close buttons. It browses a folder of its
// own: the process's working directory changes only while a folder is read
// and is put back at once.
#pragma once

#include "core/string.h"
#include "gui/GUIDialogParts.h"
#include "gui/IGUIFileOpenDialog.h"

namespace duz
{
namespace io
{
class IFileList;
class IFileSystem;
}

namespace gui
{

class IGUIListBox;
class IGUIStaticText;

class CGUIFileOpenDialog : public IGUIFileOpenDialog
{
public:
    // parent is required: the dialog is centred in it.
    CGUIFileOpenDialog(const wchar_t* title, IGUIEnvironment* environment, IGUIElement* parent, s32 id);
    ~CGUIFileOpenDialog() override;

    const wchar_t* getFileName() const override { return FileName.c_str(); }

    bool OnEvent(const SEvent& event) override;
    void draw() override;

    // Lists the dialog's folder into the list box.
    void fillListBox();

    // The folder shown.
    const c8* getFolder() const { return Folder.c_str(); }
    IGUIButton* getCloseButton() const { return Buttons.Close; }
    IGUIButton* getOkButton() const { return Buttons.Ok; }
    IGUIButton* getCancelButton() const { return Buttons.Cancel; }
    IGUIListBox* getFileListBox() const { return FileListBox; }
    IGUIStaticText* getPathText() const { return PathText; }

private:
    void sendSelectedEvent();
    void sendCancelEvent();
    // Makes folder (relative to the dialog's folder or absolute) the
    // dialog's folder; false when it cannot be entered.
    bool enterFolder(const c8* folder);

    core::position2d<s32> DragStart;
    core::stringw FileName;
    bool Dragging;
    SGUIDialogButtons Buttons;
    IGUIListBox* FileListBox;
    IGUIStaticText* PathText;
    io::IFileSystem* FileSystem;
    io::IFileList* FileList;
    core::stringc Folder;
};

} // namespace gui
} // namespace duz

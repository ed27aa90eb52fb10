/*
 * Shows a folder's entries in a list box, lets the user walk through folders and pick a file, and
 * tells the parent of the choice or the cancel before leaving the tree. Folder is the dialog's own
 * place; the process's working directory is pointed there only briefly, to list or to change
 * folders. Row numbers of the list box serve as indexes into FileList, so fillListBox rebuilds
 * both together. OnEvent turns selections into FileName, and Ok has an effect only while that is
 * not empty.
 */
#include "gui/CGUIFileOpenDialog.h"

#include "gui/EGUIEventTypes.h"
#include "gui/GUIElementHold.h"
#include "gui/IGUIButton.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIListBox.h"
#include "gui/IGUISkin.h"
#include "gui/IGUIStaticText.h"
#include "io/IFileList.h"
#include "io/IFileSystem.h"

namespace duz
{
namespace gui
{

namespace
{

// Widens byte by byte without decoding: a character stored as two UTF-8 bytes comes out as two
// wide characters. Null gives an empty string.
core::stringw widenFileDialogText(const c8* text)
{
    core::stringw wide;
    for (const c8* p = text; p && *p; ++p)
        wide += static_cast<wchar_t>(static_cast<u8>(*p));
    return wide;
}

} // namespace

CGUIFileOpenDialog::CGUIFileOpenDialog(const wchar_t* title, IGUIEnvironment* environment, IGUIElement* parent,
                                       s32 id)
    : IGUIFileOpenDialog(environment, parent, id, centredGUIDialogRect(parent, 350, 250)), DragStart(0, 0),
      Dragging(false), FileListBox(nullptr), PathText(nullptr), FileSystem(nullptr), FileList(nullptr)
{
    if (title)
        setText(title);

    // Must match the width given to centredGUIDialogRect above. The list and the path end at 350 -
    // 90 = 260, which leaves a strip of 90 free at the right.
    const s32 w = 350;
    Buttons = makeGUIDialogButtons(Environment, this, w);

    FileListBox = Environment->addListBox(core::rect<s32>(10, 55, w - 90, 230), this, -1, true);
    // Marked as a part of the dialog, so saving a GUI passes over it.
    FileListBox->setSubElement(true);
    // The right and lower edges follow the dialog's lower right corner, so the list grows both
    // ways; the path line below grows in width only.
    FileListBox->setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    // The dialog's own reference, given back in the destructor. It keeps the pointer valid even if
    // the child is taken out of the tree.
    FileListBox->grab();

    PathText = Environment->addStaticText(nullptr, core::rect<s32>(10, 30, w - 90, 50), true, false, this, -1, false);
    PathText->setSubElement(true);
    PathText->setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    PathText->grab();

    FileSystem = Environment->getFileSystem();
    if (FileSystem)
    {
        FileSystem->grab();
        Folder = FileSystem->getWorkingDirectory();
    }
    setTabGroup(true);
    // Comes last because it needs the file system, Folder and both child elements set.
    fillListBox();
}

CGUIFileOpenDialog::~CGUIFileOpenDialog()
{
    dropGUIDialogButtons(Buttons);
    if (FileListBox)
        FileListBox->drop();
    if (PathText)
        PathText->drop();
    if (FileSystem)
        FileSystem->drop();
    if (FileList)
        FileList->drop();
}

// Moves Folder to the given name and reports whether that worked. From /a/b the name ".." leads to
// /a, and the path is read back from the file system rather than put together here. If either
// change fails, Folder keeps its value.
bool CGUIFileOpenDialog::enterFolder(const c8* folder)
{
    const core::stringc previous = FileSystem->getWorkingDirectory();
    // A relative name counts from the dialog's folder.
    bool entered = FileSystem->changeWorkingDirectoryTo(Folder.c_str()) && FileSystem->changeWorkingDirectoryTo(folder);
    if (entered)
        Folder = FileSystem->getWorkingDirectory();
    // Done on failure too, since the first change may have worked before the second one failed.
    FileSystem->changeWorkingDirectoryTo(previous.c_str());
    return entered;
}

void CGUIFileOpenDialog::fillListBox()
{
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    // Returns before anything is cleared, so the old rows and the old FileList still belong
    // together.
    if (!FileSystem || !skin || !FileListBox)
        return;

    if (FileList)
        FileList->drop();
    // Reset at once, so that no dropped list is left behind if no new one can be made. OnEvent
    // checks for null before it uses the list.
    FileList = nullptr;
    FileListBox->clear();

    // The listing reads the process's working directory: it points at the
    // dialog's folder only for as long as the listing takes.
    const core::stringc previous = FileSystem->getWorkingDirectory();
    if (FileSystem->changeWorkingDirectoryTo(Folder.c_str()))
    {
        FileList = FileSystem->createFileList();
        FileSystem->changeWorkingDirectoryTo(previous.c_str());
    }
    else
        FileList = FileSystem->createFileList();

    if (FileList)
        for (u32 i = 0; i < FileList->getFileCount(); ++i)
            FileListBox->addItem(widenFileDialogText(FileList->getFileName(i)).c_str(),
                                 static_cast<s32>(skin->getIcon(FileList->isDirectory(i) ? EGDI_DIRECTORY : EGDI_FILE)));

    if (PathText)
        PathText->setText(widenFileDialogText(Folder.c_str()).c_str());
}

// Uses Parent unchecked, so callers test it first. The event names the dialog as its caller and
// carries no file name.
void CGUIFileOpenDialog::sendSelectedEvent()
{
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent.Caller = this;
    e.GUIEvent.Element = nullptr;
    e.GUIEvent.EventType = DialogConfirmed;
    Parent->OnEvent(e);
}

void CGUIFileOpenDialog::sendCancelEvent()
{
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent.Caller = this;
    e.GUIEvent.Element = nullptr;
    e.GUIEvent.EventType = DialogCancelled;
    Parent->OnEvent(e);
}

bool CGUIFileOpenDialog::OnEvent(const SEvent& event)
{
    if (!IsEnabled)
        return IGUIElement::OnEvent(event);

    // The parent hears of the choice while the dialog still exists; the
    // dialog then leaves it.
    GUIElementHold hold(this);
    switch (event.EventType)
    {
    case EET_GUI_EVENT:
        switch (event.GUIEvent.EventType)
        {
        case FocusLeaving:
            // The release of the button may go to another element once focus is gone, and the
            // dialog would then stick to the mouse.
            Dragging = false;
            break;
        case ButtonClicked:
            if (event.GUIEvent.Caller == Buttons.Close || event.GUIEvent.Caller == Buttons.Cancel)
            {
                // The event goes out before remove(), which takes the dialog away from the parent
                // it has to reach.
                if (Parent)
                    sendCancelEvent();
                remove();
                return true;
            }
            // With a folder selected or nothing chosen yet, FileName is empty and Ok leaves the
            // dialog open.
            if (event.GUIEvent.Caller == Buttons.Ok && FileName.size())
            {
                if (Parent)
                    sendSelectedEvent();
                remove();
                return true;
            }
            break;
        case ListSelectionChanged:
        {
            if (!FileList || !FileSystem)
                break;
            const s32 selected = FileListBox->getSelected();
            if (selected >= 0 && FileList->isDirectory(static_cast<u32>(selected)))
                FileName = L"";
            else
                FileName = widenFileDialogText(FileList->getFullFileName(static_cast<u32>(selected)));
            break;
        }
        case ListSelectionRepeated:
        {
            if (!FileList || !FileSystem)
                break;
            const s32 selected = FileListBox->getSelected();
            if (selected >= 0 && FileList->isDirectory(static_cast<u32>(selected)))
            {
                // The name belongs to FileList, so it must be used before fillListBox drops that
                // list. If the folder can't be entered, the current one is listed again.
                enterFolder(FileList->getFileName(static_cast<u32>(selected)));
                fillListBox();
                FileName = L"";
                break;
            }
            // Choosing a file a second time only records its name; the dialog still waits for Ok.
            FileName = widenFileDialogText(FileList->getFullFileName(static_cast<u32>(selected)));
            return true;
        }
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
            return true;
        case EMIE_MOUSE_MOVED:
            if (!Dragging)
                break;
            if (Parent)
            {
                const core::rect<s32>& area = Parent->getAbsolutePosition();
                // Outside the parent the move is swallowed and DragStart stays, so the dialog
                // catches up in one step when the mouse comes back.
                if (!(p.X > area.UpperLeftCorner.X && p.X < area.LowerRightCorner.X &&
                      p.Y > area.UpperLeftCorner.Y && p.Y < area.LowerRightCorner.Y))
                    return true;
            }
            // Moves by the step since the last event: from 100,100 to 105,98 shifts the dialog by
            // 5,-2, and 105,98 becomes the next start.
            move(core::position2d<s32>(p.X - DragStart.X, p.Y - DragStart.Y));
            DragStart = p;
            return true;
        case EMIE_MOUSE_WHEEL:
            // The wheel scrolls the list wherever over the dialog it is turned.
            return FileListBox->OnEvent(event);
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

void CGUIFileOpenDialog::draw()
{
    if (!IsVisible)
        return;
    // The frame goes first so that the children, drawn by the base class, lie on top of it.
    drawGUIDialogFrame(Environment, this, Text.c_str(), AbsoluteRect, AbsoluteClippingRect);
    IGUIElement::draw();
}

} // namespace gui
} // namespace duz

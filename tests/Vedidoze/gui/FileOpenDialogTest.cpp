// The file open dialog over a temporary folder tree, driven by posted
// clicks: directories first in case-blind order, browsing by repeated
// selection without moving the process's working directory, the chosen
// file's full path, OK and Cancel, dragging within the parent, the wheel.
#include "ListWidgetFixtures.h"

#include "gui/CGUIFileOpenDialog.h"
#include "gui/IGUIButton.h"
#include "gui/IGUIListBox.h"
#include "gui/IGUIScrollBar.h"
#include "gui/IGUIStaticText.h"
#include "gui/CGUIListBox.h"
#include "io/CFileSystem.h"
#include "support/TempDir.h"

#include <unistd.h>

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// Keeps the low byte of each character, which is enough for the ASCII names used here. A null
// pointer gives the same "" as an empty text, so checks for an empty file name compare the wide
// text with EXPECT_STREQ, which tells the two apart.
std::string narrowFileDialogText(const wchar_t* text)
{
    std::string got;
    for (const wchar_t* p = text; p && *p; ++p)
        got += static_cast<char>(*p);
    return got;
}

class FileOpenDialogTest : public ListWidgetTest
{
protected:
    FileOpenDialogTest()
    {
        FileSystem = io::createFileSystem();
        // The environment made by the base fixture is replaced by one over a real file system.
        // Skin, receiver and the root's log name were tied to the old environment, so they are set
        // again on the new one.
        Env->drop();
        Env = DUZ_NEW CGUIEnvironment(FileSystem, Driver, nullptr);
        Env->setSkin(PaneSkin);
        Env->setUserEventReceiver(&Acting);
        Acting.name(Env->getRootGUIElement(), "root");
        // Two different icon numbers let items() tell directories (22) from files (21).
        PaneSkin->setIcon(EGDI_DIRECTORY, 22);
        PaneSkin->setIcon(EGDI_FILE, 21);

        Dir.write("beta.txt", "b");
        Dir.write("Alpha.txt", "a");
        Dir.write(".hidden", "h");
        Dir.write("sub/inner.txt", "i");
        Dir.makeDir("Zed");
        char buffer[4096];
        Start = getcwd(buffer, sizeof(buffer)) ? buffer : "";
        FileSystem->changeWorkingDirectoryTo(Dir.path().c_str());
        // Read back from the file system instead of taken from Dir, so that expected paths are
        // spelled the way the file system reports them.
        Home = FileSystem->getWorkingDirectory();
    }
    ~FileOpenDialogTest() override
    {
        // The member Dir is destroyed after this body, so the process has left the temporary tree
        // by then.
        FileSystem->changeWorkingDirectoryTo(Start.c_str());
        FileSystem->drop();
    }

    // The dialog belongs to the element tree. A test that looks at it after it has closed must
    // grab it first and drop it afterwards.
    CGUIFileOpenDialog* dialog()
    {
        IGUIFileOpenDialog* d = Env->addFileOpenDialog(L"Open", false);
        Acting.name(d, "dialog");
        return static_cast<CGUIFileOpenDialog*>(d);
    }

    // One line per entry, the text and its icon number, such as "sub 22".
    static Lines items(IGUIListBox* list)
    {
        Lines got;
        for (u32 i = 0; i < list->getItemCount(); ++i)
            got.push_back(narrowFileDialogText(list->getListItem(i)) + " " + std::to_string(list->getIcon(i)));
        return got;
    }

    // A click on row r of the list (at 35 + 55 from the top of the screen,
    // the dialog being centred), not scrolled.
    void clickRow(s32 r, u32 time)
    {
        os::Timer::setTime(time);
        // Rows are 14 pixels high and the click lands 5 pixels into one: row 4 gives y = 90 + 1 +
        // 56 + 5 = 152.
        post(testsupport::guiClick(150, 90 + 1 + 14 * r + 5));
    }

    std::string cwd() const { return FileSystem->getWorkingDirectory(); }

    testsupport::TempDir Dir;
    io::IFileSystem* FileSystem = nullptr;
    std::string Start;
    std::string Home;
};

TEST_F(FileOpenDialogTest, ListsDirectoriesFirstInCaseBlindOrder)
{
    CGUIFileOpenDialog* d = dialog();
    // A dialog of 350 by 250 centred on the 480 by 320 screen: (480 - 350) / 2 = 65 and (320 -
    // 250) / 2 = 35.
    EXPECT_EQ(rect<s32>(65, 35, 415, 285), d->getAbsolutePosition());
    // "sub" before "Zed" is the pair that proves the case-blind order, since by character code the
    // capital Z would come first.
    EXPECT_EQ((Lines{".. 22", "sub 22", "Zed 22", ".hidden 21", "Alpha.txt 21", "beta.txt 21"}),
              items(d->getFileListBox()));
    EXPECT_EQ(Home, narrowFileDialogText(d->getPathText()->getText()));
    EXPECT_STREQ(L"", d->getFileName());
    EXPECT_STREQ(L"Open", d->getText());
}

TEST_F(FileOpenDialogTest, BrowsesByRepeatedSelectionAndLeavesTheWorkingDirectory)
{
    CGUIFileOpenDialog* d = dialog();
    // Row 4 is Alpha.txt: the parent entry, two directories and .hidden come before it.
    clickRow(4, 1000);
    EXPECT_EQ(Home + "/Alpha.txt", narrowFileDialogText(d->getFileName()));

    // "sub" once: no file; twice in a row: listed and shown.
    clickRow(1, 3000);
    EXPECT_STREQ(L"", d->getFileName());
    clickRow(1, 3100);
    EXPECT_EQ((Lines{".. 22", "inner.txt 21"}), items(d->getFileListBox()));
    EXPECT_EQ(Home + "/sub", narrowFileDialogText(d->getPathText()->getText()));
    EXPECT_EQ(Home + "/sub", std::string(d->getFolder()));
    EXPECT_STREQ(L"", d->getFileName());
    // The process still works where it did.
    EXPECT_EQ(Home, cwd());

    // The same row number now means inner.txt, because the list was refilled with the contents of
    // "sub".
    clickRow(1, 5000);
    EXPECT_EQ(Home + "/sub/inner.txt", narrowFileDialogText(d->getFileName()));
    // A repeated file selection keeps the dialog open.
    clickRow(1, 5100);
    // Closing takes the dialog out of its parent, so a parent that is not null means it is still
    // open.
    EXPECT_NE(nullptr, d->getParent());

    // Row 0 is "..", which also needs two selections; the six entries of the starting folder are
    // back afterwards.
    clickRow(0, 7000);
    clickRow(0, 7100);
    EXPECT_EQ(Home, narrowFileDialogText(d->getPathText()->getText()));
    EXPECT_EQ(6u, d->getFileListBox()->getItemCount());
    EXPECT_EQ(Home, cwd());
}

TEST_F(FileOpenDialogTest, OkNeedsAFileCancelAndCloseCancel)
{
    CGUIFileOpenDialog* d = dialog();
    // Keeps the object alive once closing has removed it from the tree, so getParent() can still
    // be read. The drop() below balances it.
    d->grab();
    Acting.name(d->getOkButton(), "ok");
    // OK without a file is passed on and the dialog stays.
    post(testsupport::guiClick(65 + 300, 35 + 40));
    EXPECT_NE(nullptr, d->getParent());
    EXPECT_EQ(1, std::count(Log.begin(), Log.end(), std::string("ButtonClicked ok")));

    clickRow(5, 1000);
    std::string chosen;
    Acting.ActOn = DialogConfirmed;
    // The name is read while the confirmation is being delivered, so the check also shows that the
    // choice is already available to a receiver at that moment. Without the event, chosen would
    // stay empty.
    Acting.Action = [&] { chosen = narrowFileDialogText(d->getFileName()); };
    // Clears the earlier clicks from the log, so the count below covers this confirmation alone.
    takeLog();
    post(testsupport::guiClick(65 + 300, 35 + 40));
    EXPECT_EQ(Home + "/beta.txt", chosen);
    EXPECT_EQ(nullptr, d->getParent());
    EXPECT_EQ(1, std::count(Log.begin(), Log.end(), std::string("DialogConfirmed dialog")));
    d->drop();

    for (s32 y : {35 + 65, 35 + 10})
    {
        CGUIFileOpenDialog* other = dialog();
        other->grab();
        takeLog();
        // Cancel, then the close button in the title bar.
        post(testsupport::guiClick(y == 35 + 65 ? 65 + 300 : 65 + 350 - 10, y));
        EXPECT_EQ(nullptr, other->getParent()) << y;
        EXPECT_EQ(1, std::count(Log.begin(), Log.end(), std::string("DialogCancelled dialog")));
        other->drop();
    }
}

TEST_F(FileOpenDialogTest, DraggingStaysWithinTheParentAndTheWheelScrollsTheList)
{
    // With these 20 files the list has 26 entries, 364 pixels of rows, more than the whole dialog
    // is high, so the scroll bar has to show.
    for (int i = 0; i < 20; ++i)
        Dir.write("file" + std::to_string(10 + i), "x");
    CGUIFileOpenDialog* d = dialog();
    post(testsupport::guiMousePress(100, 40));
    post(testsupport::guiMouseMove(120, 50));
    // The pointer moved by (20, 10) since the press, and so did the dialog.
    EXPECT_EQ(rect<s32>(85, 45, 435, 295), d->getAbsolutePosition());
    // x = 500 lies beyond the 480 pixel wide parent, so this move is ignored.
    post(testsupport::guiMouseMove(500, 60));
    EXPECT_EQ(rect<s32>(85, 45, 435, 295), d->getAbsolutePosition());
    post(testsupport::guiMouseMove(130, 60));
    // The offset is measured from the last accepted point (120, 50), giving (10, 10). Had the
    // ignored move been remembered, the dialog would have jumped 370 pixels to the left.
    EXPECT_EQ(rect<s32>(95, 55, 445, 305), d->getAbsolutePosition());
    post(testsupport::guiMouseRelease(130, 60));
    post(testsupport::guiMouseMove(140, 70));
    EXPECT_EQ(rect<s32>(95, 55, 445, 305), d->getAbsolutePosition());

    IGUIScrollBar* bar = static_cast<CGUIListBox*>(d->getFileListBox())->getScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(wheel(400, 150, -1.0f));
    EXPECT_EQ(10, bar->getPos());
}

TEST_F(FileOpenDialogTest, WithoutASkinTakesTheFallbacksAndDrawsOnlyItsChildren)
{
    // Has to come before the dialog is made, because texts, button places and the list are settled
    // while it is being built.
    Env->setSkin(nullptr);
    CGUIFileOpenDialog* d = dialog();
    EXPECT_STREQ(L"OK", d->getOkButton()->getText());
    EXPECT_STREQ(L"Cancel", d->getCancelButton()->getText());
    EXPECT_STREQ(L"Close", d->getCloseButton()->getToolTipText().c_str());
    // A square of 15 pixels, 4 from the right edge of the 350 wide dialog: (331, 3) to (346, 18).
    EXPECT_EQ(rect<s32>(350 - 4 - 15, 3, 350 - 4, 18), d->getCloseButton()->getRelativePosition());
    EXPECT_EQ(0u, d->getFileListBox()->getItemCount());
    takeLog();
    Env->drawAll();
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(FileOpenDialogTest, TheFactoryMakesAModalDialog)
{
    // The returned element is the dialog itself; the modal screen is found above it, as its
    // parent.
    IGUIElement* made = Env->addGUIElement("fileOpenDialog");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(EGUIET_FILE_OPEN_DIALOG, made->getType());
    ASSERT_NE(nullptr, made->getParent());
    EXPECT_EQ(EGUIET_MODAL_SCREEN, made->getParent()->getType());
}

} // namespace
} // namespace guitest

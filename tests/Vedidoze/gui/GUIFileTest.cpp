// GUI files: a tree of every element type saved and loaded into an empty
// environment gives the same tree, attributes and skin; files without a
// skin, with unknown types and unknown XML elements; loading under a given
// parent; failures reported; the file well-formed to xmllint.
#include "ListWidgetFixtures.h"

#include "gui/CGUIComboBox.h"
#include "gui/CGUIListBox.h"
#include "gui/CGUITabControl.h"
#include "gui/CGUITable.h"
#include "gui/CGUIMessageBox.h"
#include "gui/IGUIButton.h"
#include "gui/IGUIContextMenu.h"
#include "gui/IGUIEditBox.h"
#include "gui/IGUISpinBox.h"
#include "gui/IGUIToolBar.h"
#include "gui/IGUICheckBox.h"
#include "gui/IGUIImage.h"
#include "gui/IGUIInOutFader.h"
#include "gui/IGUIMeshViewer.h"
#include "gui/IGUIScrollBar.h"
#include "gui/IGUIStaticText.h"
#include "gui/IGUIWindow.h"
#include "io/CFileSystem.h"
#include "io/IAttributes.h"
#include "io/IReadFile.h"
#include "io/IWriteFile.h"
#include "support/CapturingLogger.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace guitest
{
namespace
{

using core::rect;

// Binary mode keeps each byte as written, including the many zero bytes of the saved files'
// four-byte characters. A file that cannot be opened gives an empty string.
std::string readGUIFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An environment over the recording driver with a real file system.
struct GUIFileEnvironment
{
    // The driver is borrowed from the fixture and must outlive this object; the file system and
    // the environment are owned here and dropped in the destructor.
    explicit GUIFileEnvironment(testsupport::Recording2DDriver* driver)
    {
        FileSystem = io::createFileSystem();
        Env = DUZ_NEW CGUIEnvironment(FileSystem, driver, nullptr);
    }
    ~GUIFileEnvironment()
    {
        Env->drop();
        FileSystem->drop();
    }
    io::IFileSystem* FileSystem;
    CGUIEnvironment* Env;
};

class GUIFileTest : public ::testing::Test
{
protected:
    GUIFileTest()
    {
        os::Timer::reset();
        os::Timer::stopTimer();
        Driver = DUZ_NEW testsupport::Recording2DDriver();
    }
    // Environments are locals of the test bodies, so they are gone before the driver they draw
    // with is dropped.
    ~GUIFileTest() override
    {
        Driver->drop();
        os::Timer::reset();
    }

    // One element of each type but the two dialogs (the factory makes those
    // modal, in a screen of their own), with children and settings away
    // from the defaults.
    static void buildEveryType(IGUIEnvironment* env)
    {
        IGUIWindow* window = env->addWindow(rect<s32>(10, 10, 200, 150), false, L"Window", nullptr, 1);
        env->addButton(rect<s32>(5, 30, 60, 50), window, 2, L"Button", L"a tip");
        env->addCheckBox(true, rect<s32>(5, 60, 90, 75), window, 3, L"Check");
        IGUIListBox* list = env->addListBox(rect<s32>(100, 30, 180, 120), window, 4, true);
        list->addItem(L"one");
        list->addItem(L"two");
        // Only the second item gets a colour of its own, so the saved list holds items both with
        // and without an override.
        list->setItemOverrideColor(1, video::SColor::fromA8R8G8B8(0xFF00FF00));
        IGUIComboBox* combo = env->addComboBox(rect<s32>(5, 90, 90, 110), window, 5);
        combo->addItem(L"x");
        combo->addItem(L"y");
        combo->setSelected(1);
        IGUIScrollBar* bar = env->addScrollBar(true, rect<s32>(210, 10, 300, 25), nullptr, 6);
        bar->setMax(40);
        bar->setPos(12);
        IGUITable* table = env->addTable(rect<s32>(210, 30, 400, 120), nullptr, 7, true);
        table->addColumn(L"Name");
        table->addRow(0);
        table->setCellText(0, 0, L"cell");
        IGUITabControl* tabs = env->addTabControl(rect<s32>(10, 160, 200, 300), nullptr, true, true, 8);
        tabs->addTab(L"First", 9);
        IGUITab* second = tabs->addTab(L"Second", 10);
        // Lies three levels down, in a page of the tab control, so pages have to come back as
        // parents of their contents.
        env->addStaticText(L"on the second page", rect<s32>(5, 5, 100, 20), false, true, second, 11);
        tabs->setActiveTab(1);
        env->addImage(rect<s32>(210, 130, 250, 170), nullptr, 12, L"image");
        env->addMeshViewer(rect<s32>(260, 130, 300, 170), nullptr, 13, L"viewer");
        env->addInOutFader(nullptr, nullptr, 14);
        env->addModalScreen(nullptr);
        env->addEditBox(L"edit me", rect<s32>(310, 130, 400, 150), true, nullptr, 15);
        // The value set, so the box shows it as the box writes values.
        env->addSpinBox(L"", rect<s32>(310, 160, 400, 180), nullptr, 16)->setValue(2.5f);
        IGUIContextMenu* menu = env->addMenu(nullptr, 17);
        menu->addItem(L"File", 1, true, true);
        // The last argument above gave item 0 a submenu; without it there would be nothing here to
        // add to.
        menu->getSubMenu(0)->addItem(L"Open", 2);
        env->addToolBar(nullptr, 18);
        env->addMessageBox(L"Note", L"Saved and loaded", false, EMBF_OK | EMBF_CANCEL, nullptr, 19);
    }

    testsupport::Recording2DDriver* Driver = nullptr;
    testsupport::TempDir Dir;
};

TEST_F(GUIFileTest, ATreeSavedAndLoadedIntoAnEmptyEnvironmentIsTheSame)
{
    const std::string first = Dir.file("first.xml");
    const std::string second = Dir.file("second.xml");
    {
        GUIFileEnvironment a(Driver);
        // A colour set by hand, so that finding it in the second environment shows it came through
        // the file.
        a.Env->getSkin()->setColor(EGDC_WINDOW, video::SColor::fromA8R8G8B8(0xFF123456));
        buildEveryType(a.Env);
        ASSERT_TRUE(a.Env->saveGUI(first.c_str()));
    }
    const std::string saved = readGUIFileText(first);
    // Sub-elements (the window's buttons, the list's scroll bar) are not
    // written: one "element" per element made above.
    size_t elements = 0;
    // The pattern is "elem" in little-endian characters of four bytes. The length 16 must be
    // given, since the literal would otherwise end at its first zero byte. Stepping by one past
    // each match keeps the search moving.
    for (size_t at = 0; (at = saved.find(std::string("e\0\0\0l\0\0\0e\0\0\0m\0\0\0", 16), at)) != std::string::npos;
         ++at)
        ++elements;
    EXPECT_GT(elements, 0u);

    GUIFileEnvironment b(Driver);
    // The loading environment starts with a different skin type from the saved one, so the
    // metallic skin found later can only come from the file. The environment keeps its own
    // reference, and the one from createSkin() is dropped.
    IGUISkin* classic = b.Env->createSkin(EGST_WINDOWS_CLASSIC);
    b.Env->setSkin(classic);
    classic->drop();
    ASSERT_TRUE(b.Env->loadGUI(first.c_str()));
    // Saving the loaded tree again compares everything the format holds at once: whatever was lost
    // or changed in loading and gets written shows up as a difference between the two files.
    ASSERT_TRUE(b.Env->saveGUI(second.c_str()));
    const std::string again = readGUIFileText(second);
    // The form with four iterators stops at the end of the shorter file, so files of different
    // length are handled too. The result is the length of the common beginning.
    const size_t differs = std::mismatch(saved.begin(), saved.end(), again.begin(), again.end()).first - saved.begin();
    // Compared as a bool, so a failure prints the position and not both files in full.
    EXPECT_TRUE(saved == again) << "the files differ from byte " << differs << " of " << saved.size();

    EXPECT_EQ(EGST_WINDOWS_METALLIC, b.Env->getSkin()->getType());
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0xFF123456), b.Env->getSkin()->getColor(EGDC_WINDOW));
    IGUIElement* root = b.Env->getRootGUIElement();
    EXPECT_EQ(rect<s32>(0, 0, 480, 320), root->getAbsolutePosition());
    // The second argument makes the search go below the root's direct children, which is needed
    // because the list sits inside the window.
    IGUIElement* list = root->getElementFromId(4, true);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(EGUIET_LIST_BOX, list->getType());
    EXPECT_EQ(1, list->getParent()->getID());
    EXPECT_EQ(2u, static_cast<IGUIListBox*>(list)->getItemCount());
    IGUIElement* tabs = root->getElementFromId(8, true);
    ASSERT_NE(nullptr, tabs);
    EXPECT_EQ(2, static_cast<IGUITabControl*>(tabs)->getTabCount());
    EXPECT_EQ(1, static_cast<IGUITabControl*>(tabs)->getActiveTab());
    // The button was made with the tip "a tip" and comes back without one: tool tips do not travel
    // through the file.
    EXPECT_STREQ(L"", root->getElementFromId(2, true)->getToolTipText().c_str());
}

TEST_F(GUIFileTest, TheSavedFileIsWellFormedToXmllint)
{
    const std::string path = Dir.file("gui.xml");
    {
        GUIFileEnvironment a(Driver);
        buildEveryType(a.Env);
        ASSERT_TRUE(a.Env->saveGUI(path.c_str()));
    }
    // The saved file is UTF-32, so it is converted to UTF-8 before the checker and the text search
    // below read it.
    const std::string utf8 = Dir.file("gui8.xml");
    // With "&&" a failed conversion skips xmllint and still gives a non-zero status. Its error
    // output is joined to the pipe so that complaints end up in the failure message. Both programs
    // have to be installed.
    const std::string command = "iconv -f UTF-32 -t UTF-8 '" + path + "' > '" + utf8 + "' && xmllint --noout '" +
                                utf8 + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, p);
    char buffer[512];
    std::string out;
    // The pipe is read to its end before pclose() waits for the command, so a long report cannot
    // block it.
    while (fgets(buffer, sizeof(buffer), p))
        out += buffer;
    EXPECT_EQ(0, pclose(p)) << out;
    EXPECT_TRUE(out.empty()) << out;
    EXPECT_NE(std::string::npos, readGUIFileText(utf8).find("<element type=\"table\">"));
}

TEST_F(GUIFileTest, WithoutASkinTheTopElementsStandAlone)
{
    const std::string path = Dir.file("noskin.xml");
    {
        GUIFileEnvironment a(Driver);
        // Removed before saving, so there is no skin to write into the file.
        a.Env->setSkin(nullptr);
        a.Env->addButton(rect<s32>(1, 2, 30, 40), nullptr, 21, L"b");
        a.Env->addScrollBar(false, rect<s32>(50, 2, 70, 90), nullptr, 22);
        ASSERT_TRUE(a.Env->saveGUI(path.c_str()));
    }
    // "duz" in four-byte characters, 12 bytes in all, is the start of the enclosing "duz_gui"
    // element seen in the hand-written files below. Without a skin that wrapper is left out and
    // the elements stand at the top level.
    EXPECT_EQ(std::string::npos, readGUIFileText(path).find(std::string("d\0\0\0u\0\0\0z\0\0\0", 12)));
    GUIFileEnvironment b(Driver);
    const EGUI_SKIN_TYPE before = b.Env->getSkin()->getType();
    ASSERT_TRUE(b.Env->loadGUI(path.c_str()));
    // A file that says nothing about a skin leaves the current one in place.
    EXPECT_EQ(before, b.Env->getSkin()->getType());
    // Searched without descending, so this also shows that the bar became a direct child of the
    // root.
    IGUIElement* bar = b.Env->getRootGUIElement()->getElementFromId(22);
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(rect<s32>(50, 2, 70, 90), bar->getRelativePosition());
}

// A file written by hand: an unknown type with a child, an unknown XML
// element, a skin name no skin has.
const char* const kHandWrittenGUI =
    "<?xml version=\"1.0\"?>\n"
    "<duz_gui>\n"
    " <attributes><enum name=\"Skin\" value=\"shiny\" /><color name=\"Window\" value=\"ff102030\" /></attributes>\n"
    " <element type=\"gadget\">\n"
    "  <attributes><int name=\"Id\" value=\"40\" /></attributes>\n"
    "  <element type=\"button\"><attributes><int name=\"Id\" value=\"41\" /><bool name=\"Visible\" value=\"true\" />"
    "</attributes></element>\n"
    " </element>\n"
    " <surprise><element type=\"checkBox\"><attributes><int name=\"Id\" value=\"42\" /></attributes></element>"
    "</surprise>\n"
    "</duz_gui>\n";

TEST_F(GUIFileTest, UnknownTypesAndElementsAreLoggedAndTheirChildrenPlaced)
{
    const std::string path = Dir.write("hand.xml", kHandWrittenGUI);
    GUIFileEnvironment b(Driver);
    IGUISkin* skin = b.Env->getSkin();
    // Set up after the environment, right before the load whose messages are checked.
    testsupport::CapturingLogger logger;
    ASSERT_TRUE(b.Env->loadGUI(path.c_str()));
    EXPECT_TRUE(logger.contains("Could not create GUI element of unknown type", ELL_INFORMATION));
    EXPECT_TRUE(logger.contains("gadget"));
    EXPECT_TRUE(logger.contains("Found unknown element in vedidoze GUI file", ELL_INFORMATION));
    // The unknown skin name keeps the skin, which reads its attributes.
    EXPECT_EQ(skin, b.Env->getSkin());
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0xFF102030), skin->getColor(EGDC_WINDOW));
    IGUIElement* root = b.Env->getRootGUIElement();
    // The button is found without descending: its parent "gadget" could not be created, so it
    // moved up to where the gadget would have been.
    ASSERT_NE(nullptr, root->getElementFromId(41));
    EXPECT_EQ(root, root->getElementFromId(41)->getParent());
    // The check box below the unknown XML element is placed too; only the wrapper around it is
    // passed over.
    ASSERT_NE(nullptr, root->getElementFromId(42));

    // Read into a parent, the top-level elements and those below an unknown
    // type go under that parent, and the file's skin is left alone.
    IGUIElement* holder = b.Env->addImage(rect<s32>(0, 0, 10, 10), nullptr, 50);
    // Black differs from the file's ff102030, so a load that touched the skin would be noticed.
    skin->setColor(EGDC_WINDOW, video::SColor::fromA8R8G8B8(0xFF000000));
    ASSERT_TRUE(b.Env->loadGUI(path.c_str(), holder));
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0xFF000000), skin->getColor(EGDC_WINDOW));
    // Asked of the holder and not of the root, which already has elements 41 and 42 from the first
    // load.
    ASSERT_NE(nullptr, holder->getElementFromId(41));
    ASSERT_NE(nullptr, holder->getElementFromId(42));
}

TEST_F(GUIFileTest, SkinSizesFromAFileStayOnTheScreen)
{
    GUIFileEnvironment b(Driver);
    io::IAttributes* in = b.FileSystem->createEmptyAttributes();
    // Starts from the skin's complete set of attributes, so the two values replaced below are the
    // only ones that change on reading it back.
    b.Env->getSkin()->serializeAttributes(in);
    // The smallest 32-bit integer, written as a difference because 2147483648 does not fit an int
    // before the minus is applied. It is raised to 0, while the largest integer below is cut to
    // 65536.
    in->setAttribute("ScrollBarSize", -2147483647 - 1);
    in->setAttribute("ButtonHeight", 2147483647);
    b.Env->getSkin()->deserializeAttributes(in);
    EXPECT_EQ(0, b.Env->getSkin()->getSize(EGDS_SCROLLBAR_SIZE));
    EXPECT_EQ(65536, b.Env->getSkin()->getSize(EGDS_BUTTON_HEIGHT));
    in->drop();
}

// Positions and sizes from a file are kept within a screen's reach (a
// fuzzed file had a corner at the largest integer, and the layout's sums
// overflowed); a child's offsets then add up without overflow too.
const char* const kFarPlacedGUI =
    "<?xml version=\"1.0\"?>\n"
    "<duz_gui>\n"
    " <element type=\"button\"><attributes><int name=\"Id\" value=\"60\" />"
    "<rect name=\"Rect\" value=\"1, 2147483647, 20, 0\" /></attributes>\n"
    "  <element type=\"button\"><attributes><int name=\"Id\" value=\"61\" />"
    "<position name=\"MinSize\" value=\"2147483647, 2147483647\" />"
    "<rect name=\"Rect\" value=\"-2147483648, 2147483647, 2147483647, 2147483647\" /></attributes></element>\n"
    " </element>\n"
    "</duz_gui>\n";

TEST_F(GUIFileTest, PositionsAndSizesFromAFileStayWithinReach)
{
    const std::string path = Dir.write("far.xml", kFarPlacedGUI);
    GUIFileEnvironment b(Driver);
    ASSERT_TRUE(b.Env->loadGUI(path.c_str()));
    IGUIElement* outer = b.Env->getRootGUIElement()->getElementFromId(60);
    // This button is nested in the first one, so the search has to descend.
    IGUIElement* inner = b.Env->getRootGUIElement()->getElementFromId(61, true);
    ASSERT_NE(nullptr, outer);
    ASSERT_NE(nullptr, inner);
    // 1048576 pixels, the furthest a coordinate read from a file may lie from zero in either
    // direction.
    const s32 limit = 1 << 20;
    // The upside-down rectangle gets its least height below the limited corner.
    EXPECT_EQ(rect<s32>(1, limit, 20, limit + 1), outer->getRelativePosition());
    // The corners are limited first, which leaves no height: top and bottom are both at the limit.
    // The minimum size, itself cut to the limit, then pushes the bottom to twice the limit. The
    // width is already twice the limit and stays.
    EXPECT_EQ(rect<s32>(-limit, limit, limit, 2 * limit), inner->getRelativePosition());
    // The outer corner (1, limit) is added to each coordinate. The largest sum is three times the
    // limit, 3145728, far below what an s32 can hold.
    EXPECT_EQ(rect<s32>(1 - limit, 2 * limit, 1 + limit, 3 * limit), inner->getAbsolutePosition());
}

TEST_F(GUIFileTest, FailuresAreReported)
{
    GUIFileEnvironment b(Driver);
    testsupport::CapturingLogger logger;
    EXPECT_FALSE(b.Env->loadGUI(Dir.file("missing.xml").c_str()));
    EXPECT_TRUE(logger.contains("Unable to open gui file", ELL_ERROR));
    // The cast picks the overload taking a file, as a bare nullptr would fit the path version as
    // well. The two messages differ in the case of "gui", which tells the overloads apart.
    EXPECT_FALSE(b.Env->loadGUI(static_cast<io::IReadFile*>(nullptr)));
    EXPECT_TRUE(logger.contains("Unable to open GUI file", ELL_ERROR));
    // The folders in this path do not exist, and saving fails instead of creating them.
    EXPECT_FALSE(b.Env->saveGUI(Dir.file("no/such/folder/gui.xml").c_str()));
    EXPECT_FALSE(b.Env->saveGUI(static_cast<io::IWriteFile*>(nullptr)));

    // A file that takes nothing: the writes failed, and saving says so.
    io::IWriteFile* full = b.FileSystem->createAndWriteFile("/dev/full");
    ASSERT_NE(nullptr, full);
    b.Env->addButton(rect<s32>(0, 0, 10, 10));
    EXPECT_FALSE(b.Env->saveGUI(full));
    // saveGUI() does not take over the file passed to it, so the caller still drops it after a
    // failure.
    full->drop();
}

} // namespace
} // namespace guitest

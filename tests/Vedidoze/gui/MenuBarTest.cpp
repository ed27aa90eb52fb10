// The menu bar: its columns and height, the press protocol that opens,
// switches and closes its drop-down menus and chooses at the press, its
// width following the parent, and its drawing.
#include "MenuFixtures.h"

#include "gui/CGUIMenu.h"

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// Puts one known bar under test, so the cases can aim posted mouse events at fixed pixels. The
// menu font makes each character 10 wide: the four letters of "File" give 40, and the column is
// 60, so 20 is added around the text. A longer caption would move each column to its right and
// break the coordinates used below.
class MenuBarTest : public MenuEnvironmentTest
{
protected:
    // On the root, 17 high: "File" (0-60) opening "Open" and a disabled
    // "Save" at (0, 17)-(100, 49), "Edit" (60-120) opening "Cut" at
    // (60, 17), a separator (no width) and "Help" (120-180) without a menu.
    CGUIMenu* standardBar(IGUIElement* parent = nullptr)
    {
        // A null parent puts the bar on the root, which is 480 wide.
        CGUIMenu* bar = static_cast<CGUIMenu*>(Env->addMenu(parent));
        bar->addItem(L"File", 1, true, true);
        bar->addItem(L"Edit", 2, true, true);
        bar->addSeparator();
        bar->addItem(L"Help", 3);
        // Submenus are looked up by item position, counted from 0. Both pointers are borrowed: the
        // fixture never drops them.
        File = asMenu(bar->getSubMenu(0));
        File->addItem(L"Open", 11);
        File->addItem(L"Save", 12, false);
        Edit = asMenu(bar->getSubMenu(1));
        Edit->addItem(L"Cut", 21);
        // These names end up in the event log, so an expected line such as "MenuItemChosen file"
        // also proves that the drop-down menu, not the bar, is the sender.
        Acting.name(bar, "bar");
        Acting.name(File, "file");
        Acting.name(Edit, "edit");
        return bar;
    }

    // Null until standardBar() has run.
    CGUIContextMenu* File = nullptr;
    CGUIContextMenu* Edit = nullptr;
};

TEST_F(MenuBarTest, ColumnsAndHeight)
{
    CGUIMenu* bar = standardBar();
    EXPECT_EQ(EGUIET_MENU, bar->getType());
    EXPECT_FALSE(Env->hasFocus(bar));
    EXPECT_EQ(rect<s32>(0, 0, 480, 17), bar->getAbsolutePosition());
    // An item's size keeps the text height of 12, while the bar and the separator are 17 high.
    EXPECT_EQ(core::dimension2d<s32>(60, 12), bar->getItem(0).Size);
    EXPECT_EQ(60, bar->getItem(1).Offset);
    EXPECT_EQ(core::dimension2d<s32>(0, 17), bar->getItem(2).Size);
    EXPECT_EQ(120, bar->getItem(3).Offset);
    // The highlight rectangle spans the full height of the bar, not the item's 12: offset 60 plus
    // width 60 gives 60 to 120.
    EXPECT_EQ(rect<s32>(60, 0, 120, 17), bar->getHRect(bar->getItem(1), bar->getAbsolutePosition()));
    EXPECT_EQ(rect<s32>(60, 17, 160, 37), Edit->getRelativePosition());
    // Recalculating again must not shift or grow the menus, so the same positions are expected
    // after two more passes.
    bar->recalculateSize();
    bar->recalculateSize();
    EXPECT_EQ(rect<s32>(60, 17, 160, 37), Edit->getRelativePosition());
    EXPECT_EQ(rect<s32>(0, 17, 100, 49), File->getRelativePosition());
}

TEST_F(MenuBarTest, WithoutAMenuFontTheSkinsMenuHeightAndTheParentsWidth)
{
    // Both the menu font and the default font are taken away, so no text height is left to measure
    // and the bar must use the skin's menu height, 30 here.
    Skin->setFont(nullptr, EGDF_MENU);
    Skin->setFont(nullptr);
    ProbeElement* p = probe("p", rect<s32>(100, 50, 500, 300));
    IGUIContextMenu* bar = Env->addMenu(p);
    EXPECT_EQ(rect<s32>(0, 0, 400, 30), bar->getRelativePosition());
    EXPECT_EQ(Skin->getSize(EGDS_MENU_HEIGHT), bar->getRelativePosition().getHeight());

    // The bar follows its parent's width.
    p->setRelativePosition(rect<s32>(100, 50, 600, 300));
    EXPECT_EQ(rect<s32>(100, 50, 600, 80), bar->getAbsolutePosition());
}

TEST_F(MenuBarTest, PressProtocol)
{
    // One bar serves the whole table. Each row starts from the state the row before it left, so
    // rows can't be reordered or removed on their own.
    CGUIMenu* bar = standardBar();
    enum Action
    {
        Move,
        Press,
        Release
    };
    const struct
    {
        const char* what;
        Action action;
        s32 x, y;
        bool focused;
        // Index of the highlighted item, -1 for none. The separator counts as item 2, which is why
        // "Help" is 3.
        s32 highlighted;
        bool fileOpen, editOpen;
        // The one MenuItemChosen line expected from this step, or null when none may be sent.
        const char* event;
    } steps[] = {
        {"hovering before the bar has the focus changes nothing", Move, 10, 8, false, -1, false, false, nullptr},
        {"a press opens the item's menu", Press, 10, 8, true, 0, true, false, nullptr},
        {"the release changes nothing", Release, 10, 8, true, 0, true, false, nullptr},
        {"hovering switches the open menu", Move, 70, 8, true, 1, false, true, nullptr},
        {"a press while one is open closes all", Press, 70, 8, true, 1, false, false, nullptr},
        {"with none open hovering only highlights", Move, 10, 8, true, 0, false, false, nullptr},
        {"a press opens again", Press, 10, 8, true, 0, true, false, nullptr},
        {"a second press on the same item closes", Press, 10, 8, true, 0, false, false, nullptr},
        {"and a third opens", Press, 10, 8, true, 0, true, false, nullptr},
        {"into the open menu the bar keeps its item", Move, 30, 26, true, 0, true, false, nullptr},
        {"a press on an item chooses it at once", Press, 30, 26, false, -1, false, false, "MenuItemChosen file"},
        {"a top-level item without a menu sends nothing", Press, 130, 8, true, 3, false, false, nullptr},
        {"open again", Press, 10, 8, true, 0, true, false, nullptr},
        {"onto a disabled item", Move, 30, 38, true, 0, true, false, nullptr},
        {"a press on it leaves everything open", Press, 30, 38, true, 0, true, false, nullptr},
        {"a press elsewhere closes", Press, 300, 200, false, -1, false, false, nullptr},
    };
    // In the open "File" menu, which starts at y 17, the rows are 12 high: y 26 hits "Open" and y
    // 38, 12 further down, hits the disabled "Save".
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        // Discards what earlier steps logged, so the check sees this step's lines alone.
        takeLog();
        if (step.action == Move)
            post(testsupport::guiMouseMove(step.x, step.y));
        else if (step.action == Press)
            post(testsupport::guiMousePress(step.x, step.y));
        else
            post(testsupport::guiMouseRelease(step.x, step.y));
        // Other events are logged too; only lines that begin with MenuItemChosen are compared.
        Lines chosen;
        for (const std::string& line : takeLog())
            if (line.rfind("MenuItemChosen", 0) == 0)
                chosen.push_back(line);
        EXPECT_EQ(step.event ? Lines{step.event} : Lines{}, chosen);
        EXPECT_EQ(step.focused, Env->hasFocus(bar));
        EXPECT_EQ(step.highlighted, bar->getSelectedItem());
        EXPECT_EQ(step.fileOpen, File->isVisible());
        EXPECT_EQ(step.editOpen, Edit->isVisible());
    }
}

TEST_F(MenuBarTest, APressBringsTheBarToTheFront)
{
    CGUIMenu* bar = standardBar();
    probe("later", rect<s32>(200, 100, 300, 200));
    // Guards the test's premise: the probe was added last, so the bar isn't yet the last child and
    // the press has to move it there.
    ASSERT_NE(static_cast<IGUIElement*>(bar), rootChildren().back());
    post(testsupport::guiMousePress(10, 8));
    EXPECT_EQ(static_cast<IGUIElement*>(bar), rootChildren().back());
}

TEST_F(MenuBarTest, Drawing)
{
    CGUIMenu* bar = standardBar();
    // Item 3 is "Help"; disabling it brings the third text colour into the drawing.
    bar->setItemEnabled(3, false);
    post(testsupport::guiMousePress(10, 8));
    // The press has already been handled by now, so both records are emptied to leave nothing but
    // the output of draw().
    Driver->Calls.clear();
    takeLog();
    bar->draw();
    const Lines log = takeLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ("text 'File' (0,0)-(60,17) " + colour(EGDC_HIGH_LIGHT_TEXT) + " h v", log[0]);
    EXPECT_EQ("text 'Edit' (60,0)-(120,17) " + colour(EGDC_BUTTON_TEXT) + " h v", log[1]);
    EXPECT_EQ("text 'Help' (120,0)-(180,17) " + colour(EGDC_GRAY_TEXT) + " h v", log[2]);
    // The open drop-down menu follows, below the bar.
    EXPECT_EQ("text 'Open' (20,20)-(100,32) " + colour(EGDC_BUTTON_TEXT) + " v", log[3]);
    // The highlighted column sits in a flat pane of "3DDarkShadow".
    bool pane = false;
    // Any matching call will do, since the pane's place among the other driver calls isn't part of
    // the test.
    for (const std::string& call : Driver->Calls)
        pane = pane || call.find(colour(EGDC_3D_DARK_SHADOW) + " (0,0)-(60,17)") != std::string::npos;
    EXPECT_TRUE(pane);
}

} // namespace
} // namespace guitest

// The context menu: its layout on a font of 10 × 12 cells, highlighting and
// sub-menus as the pointer moves, choosing with events posted as the device
// posts them, closing, removing items, drawing and attributes.
#include "MenuFixtures.h"

#include "gui/IGUIElementFactory.h"
#include "io/CAttributes.h"
#include "support/CapturingLogger.h"

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// Most tests start from standardMenu(), whose four rows cover the kinds of item that react
// differently: with a sub-menu, separator, disabled and enabled. The points used throughout follow
// from its layout, for example y 8, 20, 30 and 40 for rows 0 to 3.
class ContextMenuTest : public MenuEnvironmentTest
{
protected:
    // At (0, 0), 100 × 54: "file" (row 3-15, with a sub-menu of "x" and
    // "y" at (95, 3)-(195, 35)), a separator (15-25), "dis" disabled
    // (25-37) and "ok" (37-49).
    CGUIContextMenu* standardMenu(IGUIElement* parent = nullptr)
    {
        // The 10 × 10 rectangle gives little more than the position, because adding items lays the
        // menu out again. The height is 3 above the rows, 12 + 10 + 12 + 12 for them and 5 below,
        // 54 in all.
        CGUIContextMenu* m = asMenu(Env->addContextMenu(rect<s32>(0, 0, 10, 10), parent));
        m->addItem(L"file", 1, true, true);
        m->addSeparator();
        m->addItem(L"dis", 3, false);
        m->addItem(L"ok", 4);
        // The sub-menu was made by addItem, whose last argument here asks for one. It is fetched
        // after the other items have been added and filled separately.
        Sub = asMenu(m->getSubMenu(0));
        Sub->addItem(L"x", 10);
        Sub->addItem(L"y", 11);
        Acting.name(m, "menu");
        Acting.name(Sub, "sub");
        return m;
    }

    // The sub-menu of the latest standardMenu() call. No reference is held, so it is valid as long
    // as its menu keeps it; a test that removes it and looks at it afterwards has to grab it
    // first.
    CGUIContextMenu* Sub = nullptr;
};

TEST_F(ContextMenuTest, Layout)
{
    CGUIContextMenu* empty = asMenu(Env->addContextMenu(rect<s32>(30, 40, 35, 45)));
    // Without items the menu takes the minimum size, 100 × 10, at the position given.
    EXPECT_EQ(rect<s32>(30, 40, 130, 50), empty->getAbsolutePosition());
    EXPECT_EQ(core::position2d<s32>(30, 40), empty->getPosition());

    CGUIContextMenu* one = asMenu(Env->addContextMenu(rect<s32>(0, 0, 10, 10)));
    one->addItem(L"abcde");
    // The width is 10 per character plus 40: "abcde" gives 90 and "abcdefgh" 120. The menu is as
    // wide as its widest item but at least 100, so the first text does not widen it and the second
    // does.
    EXPECT_EQ(core::dimension2d<s32>(90, 12), one->getItem(0).Size);
    EXPECT_EQ(3, one->getItem(0).Offset);
    EXPECT_EQ(rect<s32>(0, 0, 100, 20), one->getRelativePosition());
    one->setItemText(0, L"abcdefgh");
    EXPECT_EQ(120, one->getItem(0).Size.Width);
    EXPECT_EQ(120, one->getRelativePosition().getWidth());

    CGUIContextMenu* separators = asMenu(Env->addContextMenu(rect<s32>(0, 0, 10, 10)));
    separators->addSeparator();
    separators->addSeparator();
    EXPECT_EQ(core::dimension2d<s32>(100, 10), separators->getItem(1).Size);
    // Rows start at 3 and a separator is 10 high, so the second begins at 13. The menu's height is
    // 3 + 10 + 10 + 5 = 28.
    EXPECT_EQ(13, separators->getItem(1).Offset);
    EXPECT_EQ(rect<s32>(0, 0, 100, 28), separators->getRelativePosition());
    EXPECT_EQ(-1, separators->getItemCommandId(0));

    // A sub-menu overlaps the right edge by 5, level with its item, and
    // keeps its size.
    CGUIContextMenu* wide = asMenu(Env->addContextMenu(rect<s32>(10, 10, 20, 20)));
    wide->addItem(L"ab");
    wide->addItem(L"abcdefgh", 7, true, true);
    IGUIContextMenu* sub = wide->getSubMenu(1);
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ(7, sub->getID());
    EXPECT_FALSE(sub->isVisible());
    // The owner is 120 wide, so the sub-menu starts at 120 - 5 = 115. Its item is the second row,
    // at 3 + 12 = 15. Both are relative to the owner, whose own position of (10, 10) does not
    // enter.
    EXPECT_EQ(rect<s32>(115, 15, 215, 25), sub->getRelativePosition());
    sub->addItem(L"z");
    // Laying out the owner again places the sub-menu anew but must not put it back to its empty
    // height: with one item it stays 20 high, from 15 to 35.
    wide->recalculateSize();
    EXPECT_EQ(rect<s32>(115, 15, 215, 35), sub->getRelativePosition());

    // Without a menu font a menu keeps the rectangle it was given.
    Skin->setFont(nullptr, EGDF_MENU);
    Skin->setFont(nullptr);
    CGUIContextMenu* plain = asMenu(Env->addContextMenu(rect<s32>(5, 6, 50, 60)));
    plain->addItem(L"abc");
    EXPECT_EQ(rect<s32>(5, 6, 50, 60), plain->getRelativePosition());
}

TEST_F(ContextMenuTest, OutOfRangeIndices)
{
    CGUIContextMenu* m = standardMenu();
    // The count is the first index past the end. Getters answer it with null, -1 or false, and
    // setters and removeItem ignore it.
    const u32 n = m->getItemCount();
    EXPECT_EQ(4u, n);
    EXPECT_EQ(nullptr, m->getItemText(n));
    EXPECT_EQ(nullptr, m->getSubMenu(n));
    // Index 3 is valid, but "ok" has no sub-menu, and the answer is the same null.
    EXPECT_EQ(nullptr, m->getSubMenu(3));
    EXPECT_EQ(-1, m->getItemCommandId(n));
    EXPECT_FALSE(m->isItemEnabled(n));
    EXPECT_FALSE(m->isItemChecked(n));
    m->setItemText(n, L"q");
    m->setItemEnabled(n, true);
    m->setItemCommandId(n, 9);
    m->removeItem(n);
    EXPECT_EQ(4u, m->getItemCount());
    // A separator has an empty text, while an index out of range gives null.
    EXPECT_STREQ(L"", m->getItemText(1));
    EXPECT_FALSE(m->isItemEnabled(2));
    m->setItemChecked(3, true);
    EXPECT_TRUE(m->isItemChecked(3));
}

TEST_F(ContextMenuTest, HighlightFollowsThePointer)
{
    CGUIContextMenu* m = standardMenu();
    // The moves below are posted to the environment and reach the menu through the focus, also
    // when the pointer is beside it.
    ASSERT_TRUE(Env->hasFocus(m));
    // The rows build on one another, since the same menu is used without a reset. The third, for
    // instance, needs the sub-menu opened by the first, and the last clears the highlight because
    // the row before it has left no sub-menu open.
    const struct
    {
        const char* what;
        s32 x, y;
        s32 menuItem;
        bool subOpen;
        s32 subItem;
    } moves[] = {
        {"onto the item with the sub-menu opens it", 50, 8, 0, true, -1},
        {"into the sub-menu keeps the owner's item", 150, 10, 0, true, 0},
        {"off both keeps the owner's item, clears the sub-menu's", 150, 100, 0, true, -1},
        {"a separator is highlighted and closes the sub-menu", 50, 20, 1, false, -1},
        {"a disabled item is highlighted", 50, 30, 2, false, -1},
        {"the border of two rows belongs to the upper", 50, 15, 0, true, -1},
        {"an enabled item", 50, 40, 3, false, -1},
        {"beside the menu without an open sub-menu clears the highlight", 300, 250, -1, false, -1},
    };
    for (const auto& move : moves)
    {
        SCOPED_TRACE(move.what);
        EXPECT_TRUE(post(testsupport::guiMouseMove(move.x, move.y)));
        EXPECT_EQ(move.menuItem, m->getSelectedItem());
        EXPECT_EQ(move.subOpen, Sub->isVisible());
        EXPECT_EQ(move.subItem, Sub->getSelectedItem());
    }

    // Clicks answer what they land on; the highlight, not the point, names
    // the item.
    EXPECT_EQ(0, m->sendClick(core::position2d<s32>(300, 250)));
    // The highlight is set on the disabled row and the click is made over "ok". The result is 2,
    // so the highlighted item decides and not the one under the point.
    m->highlight(core::position2d<s32>(50, 30), true);
    EXPECT_EQ(2, m->sendClick(core::position2d<s32>(50, 40)));
    m->highlight(core::position2d<s32>(50, 20), true);
    EXPECT_EQ(2, m->sendClick(core::position2d<s32>(50, 20)));
    m->highlight(core::position2d<s32>(50, 8), true);
    EXPECT_EQ(2, m->sendClick(core::position2d<s32>(50, 8)));
    // The sub-menu starts at (95, 3) and its second row covers y 18 to 30, so (150, 22) is on "y".
    // The event comes from the sub-menu, not from its owner.
    m->highlight(core::position2d<s32>(150, 22), true);
    takeLog();
    EXPECT_EQ(1, m->sendClick(core::position2d<s32>(150, 22)));
    EXPECT_EQ((Lines{"MenuItemChosen sub"}), takeLog());
    m->highlight(core::position2d<s32>(50, 40), true);
    EXPECT_EQ(1, m->sendClick(core::position2d<s32>(50, 40)));
    EXPECT_EQ((Lines{"MenuItemChosen menu"}), takeLog());

    // Showing or hiding clears the highlight and closes the sub-menus.
    m->highlight(core::position2d<s32>(50, 8), true);
    // The menu is visible already; the call resets the highlight even when the visibility does not
    // change.
    m->setVisible(true);
    EXPECT_EQ(-1, m->getSelectedItem());
    EXPECT_FALSE(Sub->isVisible());
}

TEST_F(ContextMenuTest, ChoosingSendsOneEventFromTheHoldingMenuAndCloses)
{
    // A parent of the menu's own lets the test see from its empty child list that the menu has
    // gone.
    ProbeElement* p = probe("p", rect<s32>(0, 0, 400, 300));
    standardMenu(p);
    // Starts at -2 because -1 is a real answer of the menu, meaning nothing is highlighted. A
    // value still at -2 would show that the action never ran.
    s32 chosenItem = -2;
    s32 chosenCommand = -2;
    Acting.ActOn = MenuItemChosen;
    // The selection is read while the event is being handled, which is when a receiver needs it.
    // Afterwards the menu is closed and Sub may no longer be valid.
    Acting.Action = [&]() {
        chosenItem = Sub->getSelectedItem();
        chosenCommand = Sub->getItemCommandId(static_cast<u32>(chosenItem));
    };
    // The first move opens the sub-menu and the second highlights "y" in it. Without the first,
    // the second point would lie beside the only visible menu.
    post(testsupport::guiMouseMove(50, 8));
    post(testsupport::guiMouseMove(150, 22));
    takeLog();
    post(testsupport::guiMouseRelease(150, 22));
    const Lines log = takeLog();
    EXPECT_EQ(1, std::count(log.begin(), log.end(), "MenuItemChosen sub"));
    EXPECT_EQ(1, chosenItem);
    EXPECT_EQ(11, chosenCommand);
    EXPECT_TRUE(p->getChildren().empty());
    EXPECT_EQ(nullptr, Env->getFocus());
}

TEST_F(ContextMenuTest, WhatARelease01Or2DoesToTheMenu)
{
    const struct
    {
        const char* what;
        s32 x, y;
        bool stays;
    } releases[] = {
        {"on a disabled item", 50, 30, true},
        {"on a separator", 50, 20, true},
        {"on an item with a sub-menu", 50, 8, true},
        {"beside every menu", 300, 250, false},
        {"on an enabled item", 50, 40, false},
    };
    for (const auto& r : releases)
    {
        SCOPED_TRACE(r.what);
        ProbeElement* p = probe("p", rect<s32>(0, 0, 400, 300));
        CGUIContextMenu* m = standardMenu(p);
        // The release acts on the highlighted item, so the pointer has to move there first, as it
        // would with a real mouse.
        post(testsupport::guiMouseMove(r.x, r.y));
        takeLog();
        post(testsupport::guiMouseRelease(r.x, r.y));
        const Lines log = takeLog();
        EXPECT_EQ(r.stays, isChildOf(m, p));
        // One choice is expected on "ok" alone. The release beside the menus closes the menu too
        // but chooses nothing, and its x of 300 tells it apart.
        EXPECT_EQ(r.stays ? 0 : (r.x == 50 ? 1 : 0), std::count(log.begin(), log.end(), "MenuItemChosen menu"));
        // In some rows the menu stays open, so the focus is taken away and the parent removed to
        // keep it from receiving the next row's events.
        Env->setFocus(nullptr);
        p->remove();
    }
}

TEST_F(ContextMenuTest, PressesOutsideCloseAtOncePressesOnTheSubMenuDoNot)
{
    ProbeElement* p = probe("p", rect<s32>(0, 0, 400, 300));
    CGUIContextMenu* m = standardMenu(p);
    post(testsupport::guiMouseMove(50, 8));
    post(testsupport::guiMousePress(150, 10));
    // Since the sub-menu does not take the focus, a press on it leaves the focus with the
    // outermost menu, which would otherwise close as soon as it lost it.
    EXPECT_TRUE(Env->hasFocus(m));
    EXPECT_TRUE(Sub->isVisible());

    // A sub-menu refuses the focus.
    EXPECT_FALSE(Env->setFocus(Sub));
    EXPECT_FALSE(Sub->acceptsFocus());

    // The next press takes the menu out of the tree; the reference keeps it, and the sub-menu it
    // holds, usable for the checks that follow.
    m->grab();
    post(testsupport::guiMousePress(350, 250));
    EXPECT_FALSE(isChildOf(m, p));
    // The press at (350, 250) lands on the probe, which takes the focus from the menu.
    EXPECT_EQ(p, Env->getFocus());
    // The choice of a closed menu still reaches where it was.
    EXPECT_EQ(p, m->getEventParent());
    EXPECT_EQ(p, Sub->getEventParent());
    m->highlight(core::position2d<s32>(50, 40), true);
    takeLog();
    EXPECT_EQ(1, m->sendClick(core::position2d<s32>(50, 40)));
    EXPECT_EQ((Lines{"MenuItemChosen menu"}), takeLog());
    m->drop();
}

// The receiver may tear the whole GUI down while the menu handles the
// release that chose.
TEST_F(ContextMenuTest, AReceiverClearingTheGUIOnAChoice)
{
    standardMenu();
    Acting.ActOn = MenuItemChosen;
    // Clearing removes the menu from inside its own event handler, so the menu has to stay alive
    // until that handler returns.
    Acting.Action = [this]() { Env->clear(); };
    post(testsupport::guiMouseMove(50, 40));
    post(testsupport::guiMouseRelease(50, 40));
    EXPECT_TRUE(rootChildren().empty());
    EXPECT_EQ(nullptr, Env->getFocus());
}

TEST_F(ContextMenuTest, AMenuThatRefusesTheFocusNeverCloses)
{
    // The last argument decides whether the menu accepts the focus at all; the one before it,
    // whether it asks for it when made.
    CGUIContextMenu* m = DUZ_NEW CGUIContextMenu(Env, Env->getRootGUIElement(), -1, rect<s32>(0, 0, 10, 10), false,
                                                 false);
    // The parent holds its own reference, so the one from creation can be given up at once and the
    // menu still be used.
    m->drop();
    m->addItem(L"ok");
    EXPECT_FALSE(Env->setFocus(m));
    post(testsupport::guiMouseMove(50, 8));
    // Without the focus the menu does not receive the move, so nothing is highlighted. For the
    // same reason the click elsewhere takes no focus from it and does not close it.
    EXPECT_EQ(-1, m->getSelectedItem());
    post(testsupport::guiClick(300, 250));
    EXPECT_EQ(1u, rootChildren().size());
}

TEST_F(ContextMenuTest, RemovingItemsTakesTheirSubMenusAndKeepsTheHighlightOnItsItem)
{
    CGUIContextMenu* m = standardMenu();
    post(testsupport::guiMouseMove(50, 8));
    ASSERT_TRUE(Sub->isVisible());
    Sub->grab();
    m->removeItem(0);
    // Its own sub-menu leaves the tree with the item.
    EXPECT_FALSE(isChildOf(Sub, m));
    // The highlighted item itself was removed, so the highlight is cleared and does not pass to
    // the item that moves up.
    EXPECT_EQ(-1, m->getSelectedItem());
    EXPECT_EQ(3u, m->getItemCount());
    Sub->drop();

    // The highlight follows an item that moves up.
    m->highlight(core::position2d<s32>(50, 30), true);
    const s32 before = m->getSelectedItem();
    ASSERT_EQ(2, before);
    EXPECT_STREQ(L"ok", m->getItemText(2));
    // Removing the separator puts "ok" at index 1 and at y 15 to 27. The highlight index has to
    // drop with it, or the next release would act on the wrong item.
    m->removeItem(0);
    EXPECT_EQ(1, m->getSelectedItem());
    EXPECT_STREQ(L"ok", m->getItemText(1));
    // A release now chooses "ok" or nothing, never its neighbour.
    takeLog();
    EXPECT_EQ(1, m->sendClick(core::position2d<s32>(50, 20)));
    EXPECT_EQ(4, m->getItemCommandId(static_cast<u32>(m->getSelectedItem())));

    // A sub-menu set from elsewhere is only closed.
    CGUIContextMenu* other =
        DUZ_NEW CGUIContextMenu(Env, Env->getRootGUIElement(), -1, rect<s32>(200, 200, 210, 210), false, true);
    m->setSubMenu(0, other);
    // Being set as a sub-menu takes away the focus the menu was created to accept.
    EXPECT_FALSE(other->acceptsFocus());
    // Item 0 is now "dis". A disabled item cannot be chosen, but highlighting it still opens its
    // sub-menu.
    m->highlight(core::position2d<s32>(50, 8), true);
    EXPECT_TRUE(other->isVisible());
    m->removeAllItems();
    EXPECT_EQ(0u, m->getItemCount());
    EXPECT_EQ(-1, m->getSelectedItem());
    EXPECT_FALSE(other->isVisible());
    // Its parent is the root, not this menu, so removing the items must not take it out of the
    // tree.
    EXPECT_TRUE(isChildOf(other, Env->getRootGUIElement()));
    other->drop();

    // Sub-menus made by addItem leave with removeAllItems.
    m->addItem(L"a", 1, true, true);
    IGUIContextMenu* made = m->getSubMenu(0);
    ASSERT_TRUE(isChildOf(made, m));
    m->removeAllItems();
    EXPECT_TRUE(m->getChildren().empty());
}

TEST_F(ContextMenuTest, DrawingItemsBarsSeparatorsAndIcons)
{
    CGUIContextMenu* m = standardMenu();
    m->setItemChecked(3, true);
    // The highlight changes at 100 and the drawing is done at 500, two distinct times that the
    // expected check mark shows as "from 100 at 500".
    os::Timer::setTime(100);
    post(testsupport::guiMouseMove(50, 40));
    os::Timer::setTime(500);
    m->draw();
    takeLog();
    m->draw();
    const std::string arrow = std::to_string(Skin->getIcon(EGDI_CURSOR_RIGHT));
    const std::string check = std::to_string(Skin->getIcon(EGDI_CHECK_BOX_CHECKED));
    // Rows are drawn from top to bottom, the bar of the highlighted item before its text so that
    // the text stays readable. The bar leaves 5 free on both sides and icons are centred on their
    // row: 3 to 15 gives y 9, 37 to 49 gives y 43. The arrow belongs to a row that is not
    // highlighted and stands still at 0.
    EXPECT_EQ((Lines{"text 'file' (20,3)-(100,15) " + colour(EGDC_BUTTON_TEXT) + " v",
                     "sprite " + arrow + " (92,9) " + colour(EGDC_BUTTON_TEXT) + " from 0 at 0 centred",
                     "fill " + colour(EGDC_3D_SHADOW) + " (5,18)-(95,19) no clip",
                     "fill " + colour(EGDC_3D_HIGH_LIGHT) + " (5,19)-(95,20) no clip",
                     "text 'dis' (20,25)-(100,37) " + colour(EGDC_GRAY_TEXT) + " v",
                     "fill " + colour(EGDC_HIGH_LIGHT) + " (5,37)-(95,49) no clip",
                     "text 'ok' (20,37)-(100,49) " + colour(EGDC_HIGH_LIGHT_TEXT) + " v",
                     "sprite " + check + " (12,43) " + colour(EGDC_HIGH_LIGHT_TEXT) + " from 100 at 500 loop centred"}),
              takeLog());

    // A highlighted disabled item gets no bar and stays grey.
    post(testsupport::guiMouseMove(50, 30));
    takeLog();
    m->draw();
    const Lines log = takeLog();
    EXPECT_EQ(0, std::count(log.begin(), log.end(), "fill " + colour(EGDC_HIGH_LIGHT) + " (5,25)-(95,37) no clip"));
    EXPECT_EQ(1, std::count(log.begin(), log.end(), "text 'dis' (20,25)-(100,37) " + colour(EGDC_GRAY_TEXT) + " v"));

    // An open sub-menu is drawn after its owner.
    post(testsupport::guiMouseMove(50, 8));
    takeLog();
    m->draw();
    // The sub-menu starts at x 95 and texts are set in by 20, which gives 115. Its second row is
    // at 3 + 3 + 12 = 18. Being the last line logged, it lies on top.
    EXPECT_EQ("text 'y' (115,18)-(195,30) " + colour(EGDC_BUTTON_TEXT) + " v", takeLog().back());
}

TEST_F(ContextMenuTest, AttributesRoundTrip)
{
    CGUIContextMenu* m = standardMenu();
    // Eight more items make twelve, so the attribute names reach two-digit indices. The remainders
    // by 2 and 3 mix enabled and checked. Item 10 is the one made with i = 6, hence its command
    // 106.
    for (int i = 0; i < 8; ++i)
        m->addItem(L"more", 100 + i, i % 2 == 0, false, i % 3 == 0);
    io::CAttributes* out = DUZ_NEW io::CAttributes();
    m->serializeAttributes(out);
    EXPECT_EQ(12, out->getAttributeAsInt("ItemCount"));
    // The menu hangs under no other menu's item, so it writes no owner.
    EXPECT_FALSE(out->existsAttribute("ParentItem"));
    EXPECT_TRUE(out->getAttributeAsBool("IsSeparator1"));
    EXPECT_FALSE(out->existsAttribute("Text1"));
    EXPECT_STREQ(L"more", out->getAttributeAsStringW("Text10").c_str());
    EXPECT_EQ(106, out->getAttributeAsInt("CommandID10"));

    // Made without the focus, so the first menu stays open.
    CGUIContextMenu* copy =
        DUZ_NEW CGUIContextMenu(Env, Env->getRootGUIElement(), -1, rect<s32>(0, 0, 10, 10), false, true);
    copy->drop();
    copy->deserializeAttributes(out);
    ASSERT_EQ(12u, copy->getItemCount());
    for (u32 i = 0; i < 12; ++i)
    {
        EXPECT_STREQ(m->getItemText(i), copy->getItemText(i)) << i;
        EXPECT_EQ(m->getItemCommandId(i), copy->getItemCommandId(i)) << i;
        EXPECT_EQ(m->isItemEnabled(i), copy->isItemEnabled(i)) << i;
        EXPECT_EQ(m->isItemChecked(i), copy->isItemChecked(i)) << i;
        EXPECT_EQ(m->getItem(i).IsSeparator, copy->getItem(i).IsSeparator) << i;
        // The owner's attributes do not bring back sub-menus. The link is made later, when a
        // sub-menu reads its own attributes.
        EXPECT_EQ(nullptr, copy->getSubMenu(i)) << i;
    }
    EXPECT_EQ(m->getRelativePosition().getHeight(), copy->getRelativePosition().getHeight());

    // A sub-menu names its item, and reading it back links it there.
    io::CAttributes* subOut = DUZ_NEW io::CAttributes();
    Sub->serializeAttributes(subOut);
    EXPECT_EQ(0, subOut->getAttributeAsInt("ParentItem"));
    CGUIContextMenu* linked =
        DUZ_NEW CGUIContextMenu(Env, copy, -1, rect<s32>(0, 0, 10, 10), false, true);
    // Changed from 0 to 3 so that the link has to come from the attribute and cannot be a default
    // of 0.
    subOut->setAttribute("ParentItem", 3);
    // The link goes to the parent given at creation, so the copy must already have its items when
    // the sub-menu is read.
    linked->deserializeAttributes(subOut);
    EXPECT_EQ(linked, copy->getSubMenu(3));
    EXPECT_FALSE(linked->acceptsFocus());
    EXPECT_EQ(2u, linked->getItemCount());
    linked->drop();

    // Without "ItemCount" the items go.
    io::CAttributes* empty = DUZ_NEW io::CAttributes();
    copy->deserializeAttributes(empty);
    EXPECT_EQ(0u, copy->getItemCount());
    empty->drop();
    subOut->drop();
    out->drop();
}

TEST_F(ContextMenuTest, AFileClaimingTooManyItemsIsCapped)
{
    testsupport::CapturingLogger logger;
    CGUIContextMenu* m = asMenu(Env->addContextMenu(rect<s32>(0, 0, 10, 10)));
    io::CAttributes* in = DUZ_NEW io::CAttributes();
    // Two billion still fits a signed 32-bit integer, so the number reaches the menu unchanged and
    // the cap is what stops it.
    in->addInt("ItemCount", 2000000000);
    m->deserializeAttributes(in);
    EXPECT_EQ(static_cast<u32>(CGUIContextMenu::MaxItemsFromFile), m->getItemCount());
    EXPECT_TRUE(logger.contains("menu item count", ELL_ERROR));
    in->drop();
}

TEST_F(ContextMenuTest, FactoryMakesMenusAndToolBars)
{
    IGUIElementFactory* factory = Env->getDefaultGUIElementFactory();
    IGUIElement* context = factory->addGUIElement("contextMenu", nullptr);
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(EGUIET_CONTEXT_MENU, context->getType());
    // A context menu from the factory takes the focus at once, as one from addContextMenu does.
    EXPECT_TRUE(Env->hasFocus(context));
    IGUIElement* bar = Env->addGUIElement("menu");
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(EGUIET_MENU, bar->getType());
    EXPECT_STREQ("menu", bar->getTypeName());
    IGUIElement* tools = Env->addGUIElement("toolBar");
    ASSERT_NE(nullptr, tools);
    EXPECT_EQ(EGUIET_TOOL_BAR, tools->getType());
    // The factory's tool bar carries no ID of its own, which reads as -1.
    EXPECT_EQ(-1, tools->getID());
}

} // namespace
} // namespace guitest

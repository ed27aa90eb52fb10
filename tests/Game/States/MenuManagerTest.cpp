// The menu depth the game's states and scripts wait on: the screens open on
// the menu movie's stack, 0 with none open or no movie.
#include "States/MenuManager.h"
#include "fx/MenuFX.h"

#include <gtest/gtest.h>

namespace
{

TEST(MenuManagerDepth, CountsTheScreensOnTheMenuStack)
{
    MenuManager* manager = MenuManager::getInstance();
    ASSERT_EQ(nullptr, manager->getMenuFX());
    EXPECT_EQ(0, manager->getDepth()) << "no menu movie";

    MenuFX menu;
    MenuFX::State pause("Pause");
    MenuFX::State options("Options");
    // Without a loaded movie the screens register without their clips.
    menu.RegisterState(&pause, nullptr);
    menu.RegisterState(&options, nullptr);
    manager->setMenuFX(&menu);
    EXPECT_EQ(0, manager->getDepth());
    menu.PushMenu("Pause");
    menu.PushMenu("Options");
    EXPECT_EQ(2, manager->getDepth());
    menu.PopMenu();
    EXPECT_EQ(1, manager->getDepth());
    menu.PopAll();
    EXPECT_EQ(0, manager->getDepth());
    manager->setMenuFX(nullptr);
}

} // namespace

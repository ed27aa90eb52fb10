// The HUD against the menus of the project's own menu movie: the driving
// HUD's radio controls follow the menu stack, except under the blocking
// tutorial, and the retro overlay keeps the movie's "widgetRetroEffect"
// clip in step with it.
#include "Game/States/MenuFixture.h"

#include "Core/Application.h"
#include "Core/CSound.h"
#include "Core/FileManager.h"
#include "Core/FileSystemWin32.h"
#include "Core/Platform.h"
#include "Core/SoundManager.h"
#include "Core/StringManager.h"
#include "Core/TouchScreenWin32.h"
#include "Interface/CHudManager.h"
#include "Interface/ContextHuds.h"
#include "Interface/Radio.h"
#include "Interface/RetroEffect.h"
#include "Interface/ToggleButton.h"
#include "States/MenuManager.h"
#include "States/MenuState.h"
#include "States/MenuWidget.h"
#include "States/StateMachine.h"

#include "menumovie/MenuMovie.h"
#include "support/DataTableWriter.h"
#include "support/FakeVideoDriver.h"
#include "support/HudBankBuilder.h"
#include "support/ScratchFolderTest.h"
#include "support/TestDevice.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using namespace testsupport;

// The HUD is built after the menu fixture and dropped before it, so the menus it follows are there
// for as long as it is.
class HudMenuTest : public menutest::MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        Menus = Manager;
        Driver->addLoadableName("./huds.png");
        Driver->addLoadableName("./effect.tga", duz::core::dimension2d<duz::s32>(32, 32));
        // Both tests share these states; a name must be registered here before a test pushes it.
        for (const char* name : {"Map", "BlockingTutorial"})
            Menus->getMenuFX()->RegisterState(new MenuState(name), "dummy");

        HudBankBuilder bank;
        bank.landscape();
        put("huds.bsprite", bank.bank());
        // The HUD comes last, once the bank file and its texture name are in place. If its sprite
        // is missing, the fatal check below ends SetUp and the test body does not run.
        Hud.reset(new CHudManager());
        ASSERT_NE(nullptr, Hud->getSprite());
    }

    void TearDown() override
    {
        // Members are destroyed only after TearDown, so without this reset the HUD would outlive
        // the menus and the driver.
        Hud.reset();
        MenuFixture::TearDown();
    }

    // False already when one of the two is hidden, so the tests pair it with radioBits, where 0
    // means that both are gone.
    bool radioShown() const { return Hud->radio->isVisible() && Hud->radioToggle->isVisible(); }
    unsigned radioBits() const
    {
        return Hud->getDrivingHud()->elementMask & (CHudManager::E_RADIO | CHudManager::E_RADIO_COMPANION);
    }

    // Borrowed from the base fixture's Manager and not deleted here.
    MenuManager* Menus = nullptr;
    std::unique_ptr<CHudManager> Hud;
};

} // namespace

TEST_F(HudMenuTest, theRadioControlsLeaveWithAMenuOpenAndStayUnderTheBlockingTutorial)
{
    Hud->driving();
    Hud->show();
    ASSERT_TRUE(radioShown());
    const unsigned both = CHudManager::E_RADIO | CHudManager::E_RADIO_COMPANION;

    Menus->push("Map", true);
    ASSERT_GT(Menus->getDepth(), 0);
    Hud->update(16);
    EXPECT_EQ(0u, radioBits());
    EXPECT_FALSE(radioShown()) << "gone at once";

    Menus->popAll(true);
    ASSERT_EQ(0, Menus->getDepth());
    Hud->update(16);
    EXPECT_EQ(both, radioBits());
    EXPECT_TRUE(radioShown());

    // The blocking tutorial leaves them as they are, shown or not.
    Menus->push("BlockingTutorial", true);
    ASSERT_TRUE(Menus->isCurrentState("BlockingTutorial"));
    Hud->update(16);
    EXPECT_EQ(both, radioBits());
    EXPECT_TRUE(radioShown());
    Menus->popAll(true);
    // "Map" takes the controls away first and the tutorial then goes on top of it. The bits stay
    // 0, so the tutorial keeps the state it finds and does not simply show the controls.
    Menus->push("Map", true);
    Hud->update(16);
    Menus->push("BlockingTutorial", true);
    Hud->update(16);
    EXPECT_EQ(0u, radioBits());
    EXPECT_FALSE(radioShown());
    Menus->popAll(true);
    Hud->update(16);
    EXPECT_EQ(both, radioBits());

    // The walking HUD is left alone.
    Hud->walking();
    // The stack was emptied above, so this push is a real change: under the driving HUD the same
    // push and update took the bits to 0.
    Menus->push("Map", true);
    Hud->update(16);
    EXPECT_EQ(both, radioBits()) << "the driving HUD's mask waits for the driving HUD";
}

TEST_F(HudMenuTest, theRetroClipFollowsTheOverlayAtTheNextDrawing)
{
    MenuWidget* clip = Menus->getWidget(RetroEffect::CLIP_WIDGET);
    ASSERT_NE(nullptr, clip);
    EXPECT_FALSE(clip->IsVisible());
    Hud->retroEffect(true);
    // The switch alone leaves the clip as it was, both on and off; draw2d is what passes the state
    // on to the movie.
    EXPECT_FALSE(clip->IsVisible()) << "not before the drawing";
    Hud->retroEffectElement->draw2d();
    EXPECT_TRUE(clip->IsVisible());
    Hud->retroEffect(false);
    EXPECT_TRUE(clip->IsVisible());
    Hud->retroEffectElement->draw2d();
    EXPECT_FALSE(clip->IsVisible());
}

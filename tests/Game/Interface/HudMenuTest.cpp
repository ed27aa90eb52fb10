// The HUD against the menus of the project's own menu movie: the driving
// HUD's radio controls follow the menu stack, except under the blocking
// tutorial, and the retro overlay keeps the movie's "widgetRetroEffect"
// clip in step with it.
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

class HudMenuTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        ASSERT_TRUE(menumovie::writeMenuFiles(Folder, menumovie::defaultFontFile(), &error)) << error;
        Menus = MenuManager::getInstance();
        ResPath = Folder + "/";
        _DUZ_REAL_RES_PATH_ = &ResPath[0];
        _DUZ_REAL_RES_SIZE_ = static_cast<int>(ResPath.size());
        put("Res.array", DataTableWriter::resourceIndex({{"data/a.bin", "a_bin"}}));

        Application::ResetInstance();
        Application* app = Application::GetInstance();
        duz::SVedidozeCreationParameters params = nullParams();
        params.WindowSize = duz::core::dimension2d<duz::s32>(480, 320);
        DeviceHooks hooks;
        hooks.makeDriver = [this](duz::io::IFileSystem*, const duz::core::dimension2d<duz::s32>&)
        {
            Driver = new FakeVideoDriver();
            Driver->makeTexturesFromImages(true);
            Driver->makeLockableTextures(true);
            Driver->addLoadableName("./huds.png");
            Driver->addLoadableName("./effect.tga", duz::core::dimension2d<duz::s32>(32, 32));
            return static_cast<duz::video::IVideoDriver*>(Driver);
        };
        app->setDevice(new TestDevice(params, hooks));
        app->setFileSystem(new FileSystemWin32());
        app->setTouchScreen(new TouchScreenWin32());
        Strings = new StringManager();
        app->setStringManager(Strings);
        ASSERT_EQ(0, Strings->loadPack(0));
        ASSERT_TRUE(Strings->switchPack(0));
        Menus->reset();
        Menus->setup();
        ASSERT_NE(nullptr, Menus->getMenuFX());
        for (const char* name : {"Map", "BlockingTutorial"})
            Menus->getMenuFX()->RegisterState(new MenuState(name), "dummy");

        HudBankBuilder bank;
        bank.landscape();
        put("huds.bsprite", bank.bank());
        Hud.reset(new CHudManager());
        ASSERT_NE(nullptr, Hud->getSprite());
    }

    void TearDown() override
    {
        Hud.reset();
        Menus->reset();
        SoundManager::clear();
        FileManager::Destroy();
        Application::ResetInstance();
        StateMachine::resetInstance();
        _DUZ_REAL_RES_PATH_ = nullptr;
        _DUZ_REAL_RES_SIZE_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        CSound::ResetStatics();
        ScratchFolderTest::TearDown();
    }

    bool radioShown() const { return Hud->radio->isVisible() && Hud->radioToggle->isVisible(); }
    unsigned radioBits() const
    {
        return Hud->getDrivingHud()->elementMask & (CHudManager::E_RADIO | CHudManager::E_RADIO_COMPANION);
    }

    std::string ResPath;
    MenuManager* Menus = nullptr;
    FakeVideoDriver* Driver = nullptr;
    StringManager* Strings = nullptr;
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
    EXPECT_FALSE(clip->IsVisible()) << "not before the drawing";
    Hud->retroEffectElement->draw2d();
    EXPECT_TRUE(clip->IsVisible());
    Hud->retroEffect(false);
    EXPECT_TRUE(clip->IsVisible());
    Hud->retroEffectElement->draw2d();
    EXPECT_FALSE(clip->IsVisible());
}

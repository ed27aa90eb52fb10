// The menu manager's draw on Mesa, called as the application calls it:
// inside the frame's 2D bracket, after the HUD. A fixed text from the
// English pack shows where its field lies in the project's menu movie, and
// the driver's batching option and transforms are the application's again
// after the frame.
#include "Core/Application.h"
#include "Core/StringManager.h"
#include "Core/TouchScreenWin32.h"
#include "Interface/Map.h"
#include "Interface/TargetMarker.h"
#include "States/MenuManager.h"
#include "States/MenuState_Dialogs.h"
#include "States/MenuWidget_Dialogs.h"
#include "States/StateMachine.h"

#include "device/VedidozeDevice.h"
#include "menumovie/MenuMovie.h"
#include "support/GLApplication.h"
#include "support/TexFileBuilder.h"
#include "support/ScratchFolderTest.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace duz;
using namespace duz::video;

const int kMenuW = 480;
const int kMenuH = 320;

class MenuDrawGLTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        testsupport::ScratchFolderTest::SetUp();
        std::string error;
        ASSERT_TRUE(menumovie::writeMenuFiles(Folder, menumovie::defaultFontFile(), &error)) << error;
        ASSERT_NO_FATAL_FAILURE(testsupport::openGLApplication(Context, kMenuW, kMenuH));
        Application* app = Application::GetInstance();
        app->setTouchScreen(new TouchScreenWin32());
        auto* strings = new StringManager();
        app->setStringManager(strings);
        strings->loadPack(0);
        ASSERT_TRUE(strings->switchPack(0));
        Driver = app->getDevice()->getVideoDriver();
        Manager = MenuManager::getInstance();
        Manager->reset();
        Manager->setup();
        ASSERT_NE(nullptr, Manager->getMenuFX()->GetRoot());
    }

    void TearDown() override
    {
        Manager->reset();
        Map::resetInstance();
        TargetMarker::resetInstance();
        StateMachine::resetInstance();
        testsupport::closeGLApplication(Context);
        testsupport::ScratchFolderTest::TearDown();
    }

    // One frame as the application draws it, with its own batching option
    // and world transform in force.
    void drawFrame()
    {
        StateMachine* machine = StateMachine::getInstance();
        machine->update(34);
        Manager->update(machine);
        Driver->setClearColor(SColor(255, 0, 0, 0));
        Driver->beginScene();
        Driver->clearBuffers(3);
        Driver->beginScene2D();
        Driver->setOption(EVDO_BATCHING, AppBatching);
        Driver->setTransform(ETS_WORLD, AppWorld);
        Manager->draw(machine);
        AfterBatching = Driver->getOption(EVDO_BATCHING);
        AfterWorld = Driver->getTransform(ETS_WORLD);
        Driver->endScene2D();
    }

    // Pixels brighter than mid grey in the rectangle.
    int brightIn(int x0, int y0, int x1, int y1)
    {
        int bright = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const u32 p = testsupport::readPixelRGB(x, y, kMenuH);
                if (((p >> 16) & 0xFF) > 0x80 && ((p >> 8) & 0xFF) > 0x80 && (p & 0xFF) > 0x80)
                    ++bright;
            }
        return bright;
    }

    video::CEGLContext Context;
    IVideoDriver* Driver = nullptr;
    MenuManager* Manager = nullptr;
    bool AppBatching = true;
    core::CMatrix4<f32> AppWorld;
    bool AfterBatching = false;
    core::CMatrix4<f32> AfterWorld;
};

TEST_F(MenuDrawGLTest, AFixedTextShowsWhereItsFieldLies)
{
    AppWorld.setTranslation(core::vector3df(-0.375f, -0.375f, 0));
    // Nothing shown: nothing drawn.
    drawFrame();
    EXPECT_EQ(0, brightIn(0, 0, kMenuW, kMenuH));
    Driver->endScene();

    // "Continue" in the loading title, a field across the screen with its
    // words centred, on the loading picture's plate.
    int fx = 0, fy = 0, fw = 0, fh = 0;
    ASSERT_TRUE(menumovie::clipBox("Texts.txtLoadingTitle", fx, fy, fw, fh));
    ASSERT_TRUE(Manager->setText(MenuManager::TEXT_LOADING_TITLE, 4130));
    ASSERT_STREQ("Continue", Manager->getText(MenuManager::TEXT_LOADING_TITLE));
    drawFrame();
    drawFrame();
    EXPECT_GT(brightIn(kMenuW / 2 - 60, fy, kMenuW / 2 + 60, fy + fh), 40) << "the text's white glyphs";
    EXPECT_EQ(0, brightIn(0, 0, kMenuW, fy - 2)) << "nothing above its row";
    EXPECT_EQ(0, brightIn(0, fy + fh + 2, kMenuW, kMenuH)) << "nothing below its row";
    EXPECT_EQ(0, brightIn(0, fy, kMenuW / 2 - 80, fy + fh)) << "nothing left of its words";
    EXPECT_EQ(0, brightIn(kMenuW / 2 + 80, fy, kMenuW, fy + fh)) << "nothing right of its words";
    Driver->endScene();
    EXPECT_EQ(AppBatching, AfterBatching);
    EXPECT_EQ(AppWorld, AfterWorld);

    AppBatching = false;
    drawFrame();
    Driver->endScene();
    EXPECT_FALSE(AfterBatching);
}

// The yes/no question over a screen of the test: its message in the pack's
// words and its two buttons where the movie puts them; a tap on "Yes"
// answers, and the dialog is gone in the frames its "hide" takes.
TEST_F(MenuDrawGLTest, TheQuestionShowsItsWordsAndATapOnYesClosesIt)
{
    MenuFX* menu = Manager->getMenuFX();
    // Only the widgets made at set-up hide their clips.
    swf::character* root = menu->GetFlashRoot();
    ZevezeRO::CharacterIterator& clips = menu->FindCharacters(root, "widget", 0);
    for (int i = 0; i < clips.size(); ++i)
    {
        if (clips[i]->get_parent() == root)
            clips[i]->set_visible(false);
    }
    menu->RegisterState(new MenuState("Below"), "dummy");
    Manager->push("Below", true);
    auto* confirm = static_cast<Menus::Confirm*>(Manager->getState("Confirm"));
    confirm->SetMessage(4125);
    Manager->push("Confirm", true);
    for (int i = 0; i < 4; ++i)
    {
        drawFrame();
        Driver->endScene();
    }
    drawFrame();
    // The question in white on its message's first row, inside its panel.
    int mx = 0, my = 0, mw = 0, mh = 0;
    ASSERT_TRUE(menumovie::clipBox("widgetConfirm.txtMessage", mx, my, mw, mh));
    EXPECT_GT(brightIn(mx, my, mx + mw, my + 22), 60) << "the message's glyphs";
    // The buttons' blue (64, 96, 160) beside their centred words.
    for (const char* button : {"widgetConfirm.btnYes", "widgetConfirm.btnNo"})
    {
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(menumovie::clipBox(button, x, y, w, h));
        const u32 p = testsupport::readPixelRGB(x + 4, y + h / 2, kMenuH);
        EXPECT_NEAR(64, static_cast<int>((p >> 16) & 0xFF), 8) << button;
        EXPECT_NEAR(96, static_cast<int>((p >> 8) & 0xFF), 8) << button;
        EXPECT_NEAR(160, static_cast<int>(p & 0xFF), 8) << button;
        EXPECT_GT(brightIn(x + 8, y + 2, x + w - 8, y + h - 2), 10) << "the word on " << button;
    }
    Driver->endScene();

    TouchScreenWin32* touch = Application::GetInstance()->getTouchScreen();
    const std::pair<int, int> yes = menumovie::centreOf("widgetConfirm.btnYes");
    auto post = [&](EMOUSE_INPUT_EVENT kind) {
        SEvent e;
        e.EventType = EET_MOUSE_INPUT_EVENT;
        e.MouseInput.X = yes.first;
        e.MouseInput.Y = yes.second;
        e.MouseInput.Wheel = 0;
        e.MouseInput.Event = kind;
        touch->OnEvent(e);
    };
    post(EMIE_LMOUSE_PRESSED_DOWN);
    drawFrame();
    Driver->endScene();
    post(EMIE_LMOUSE_LEFT_UP);
    drawFrame();
    Driver->endScene();
    EXPECT_TRUE(confirm->Confirmed());
    EXPECT_TRUE(Manager->isCurrentState("Below"));
    // "hide" and its stop: two frames, then the manager takes the clip away.
    int frames = 0;
    for (; frames < 6; ++frames)
    {
        drawFrame();
        const int bright = brightIn(mx, my, mx + mw, my + 22);
        Driver->endScene();
        if (bright == 0)
            break;
    }
    EXPECT_LE(frames, 3);
    drawFrame();
    EXPECT_EQ(0, brightIn(0, 0, kMenuW, kMenuH)) << "nothing of the dialog left";
    Driver->endScene();
}

// The contact's tutorial with its long sentence: the sentence shows only
// in its window, nothing of it under the window, on the button or below
// the panel, at the start of the text and after a drag to its end.
TEST_F(MenuDrawGLTest, ATutorialsLongTextShowsOnlyInItsWindow)
{
    MenuFX* menu = Manager->getMenuFX();
    swf::character* root = menu->GetFlashRoot();
    ZevezeRO::CharacterIterator& clips = menu->FindCharacters(root, "widget", 0);
    for (int i = 0; i < clips.size(); ++i)
    {
        if (clips[i]->get_parent() == root)
            clips[i]->set_visible(false);
    }
    Manager->setTutorialIds(12414, 12415);
    Manager->push("Tutorial", true);
    int px = 0, py = 0, pw = 0, ph = 0, bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_TRUE(menumovie::clipBox("widgetTutorial", px, py, pw, ph));
    ASSERT_TRUE(menumovie::clipBox("widgetTutorial.group.btnClose", bx, by, bw, bh));
    int wx = 0, wy = 0, ww = 0, wh = 0;
    ASSERT_TRUE(menumovie::clipBox("widgetTutorial.group.btnScroll.txtContent", wx, wy, ww, wh));
    // The window: from the sentence's top to a little above the button.
    const int windowBottom = by - 6;
    TouchScreenWin32* touch = Application::GetInstance()->getTouchScreen();
    auto post = [&](EMOUSE_INPUT_EVENT kind, int x, int y) {
        SEvent e;
        e.EventType = EET_MOUSE_INPUT_EVENT;
        e.MouseInput.X = x;
        e.MouseInput.Y = y;
        e.MouseInput.Wheel = 0;
        e.MouseInput.Event = kind;
        touch->OnEvent(e);
    };
    auto drawn = [&](const char* when) {
        drawFrame();
        SCOPED_TRACE(when);
        EXPECT_GT(brightIn(wx, wy, wx + ww, windowBottom), 200) << "the sentence in its window";
        EXPECT_EQ(0, brightIn(wx, windowBottom, wx + ww, by)) << "between the window and the button";
        EXPECT_EQ(0, brightIn(px, py + ph, px + pw, kMenuH)) << "below the panel";
        // The button's word alone on it.
        EXPECT_LT(brightIn(bx, by, bx + bw, by + bh), 120) << "on the button";
        Driver->endScene();
    };
    for (int i = 0; i < 4; ++i)
    {
        drawFrame();
        Driver->endScene();
    }
    drawn("at the start");
    // A finger on the window drags the sentence up to its end.
    const int x = wx + ww / 2, y = windowBottom - 4;
    post(EMIE_LMOUSE_PRESSED_DOWN, x, y);
    drawFrame();
    Driver->endScene();
    for (int step = 1; step <= 30; ++step)
    {
        post(EMIE_MOUSE_MOVED, x, y - 3 * step);
        drawFrame();
        Driver->endScene();
    }
    post(EMIE_LMOUSE_LEFT_UP, x, y - 90);
    drawFrame();
    Driver->endScene();
    auto* widget = static_cast<Widgets::Tutorial*>(Manager->getWidget(MenuManager::SLOT_TUTORIAL));
    EXPECT_EQ(Widgets::Tutorial::LAST_FRAME, widget->GetScrollFrame());
    drawn("at the end");
}

} // namespace

// The map screen over the city's picture: the picture under the movie,
// mirrored left to right, each of its pixels at zoom 1 on the screen pixel
// the view's source rectangle gives (its columns counted from the
// picture's last). No panel of the menu lies over any of the view, so that
// the player sees all the map he pans; a page opened from the map hides
// all of it (a strip of the map showed round the pages).
TEST_F(MenuDrawGLTest, TheMapPictureShowsWholeBetweenTheMapScreensPanelsAndNotRoundAPage)
{
    // A 512-pixel picture whose every pixel differs from its neighbours in
    // steps that its 16-bit texture keeps.
    const int side = 512;
    auto colourAt = [](int x, int y) -> u32 {
        return (static_cast<u32>((x % 32) * 8) << 16) | (static_cast<u32>((y % 32) * 8) << 8) |
               static_cast<u32>(((x / 32 + 3 * (y / 32)) % 32) * 8);
    };
    testsupport::TexFileBuilder picture(testsupport::TexFileBuilder::RGB565, side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const u32 c = colourAt(x, y);
            picture.pixel(x, y, static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                          static_cast<std::uint8_t>(c));
        }
    put("minimap_map.bmp.tex", picture.build());
    Map::getInstance()->setMap(Map::MAP_CITY);
    ASSERT_NE(nullptr, Map::getInstance()->texture);

    MenuFX* menu = Manager->getMenuFX();
    swf::character* root = menu->GetFlashRoot();
    ZevezeRO::CharacterIterator& clips = menu->FindCharacters(root, "widget", 0);
    for (int i = 0; i < clips.size(); ++i)
    {
        if (clips[i]->get_parent() == root)
            clips[i]->set_visible(false);
    }
    Manager->push("Map", true);
    // No player: the world's origin, the picture's middle (pixel 256), in
    // the view's middle.
    const int vx = Manager->getMapViewX(), vy = Manager->getMapViewY();
    const int vw = Manager->getMapViewWidth(), vh = Manager->getMapViewHeight();
    const int left = Manager->getMapSource()[0], top = Manager->getMapSource()[1];
    ASSERT_EQ(256 - vw / 2, left);
    ASSERT_EQ(256 - vh / 2, top);
    // The texture's five bits of red and blue, six of green.
    const auto shows = [&](int sx, int sy) {
        // Mirrored: the view's first column shows the picture's last.
        const u32 want = colourAt(side - 1 - (left + sx - vx), top + sy - vy);
        const u32 got = testsupport::readPixelRGB(sx, sy, kMenuH);
        return ((want >> 19) & 0x1F) == ((got >> 19) & 0x1F) && ((want >> 10) & 0x3F) == ((got >> 10) & 0x3F) &&
               ((want >> 3) & 0x1F) == ((got >> 3) & 0x1F);
    };
    for (int i = 0; i < 3; ++i)
    {
        drawFrame();
        Driver->endScene();
    }
    drawFrame();
    // The legend open, as a player opens it to read the map.
    const std::pair<int, int> legend = menumovie::centreOf("widgetMapLegend.btnLegend");
    TouchScreenWin32* touch = Application::GetInstance()->getTouchScreen();
    auto post = [&](EMOUSE_INPUT_EVENT kind) {
        SEvent e;
        e.EventType = EET_MOUSE_INPUT_EVENT;
        e.MouseInput.X = legend.first;
        e.MouseInput.Y = legend.second;
        e.MouseInput.Wheel = 0;
        e.MouseInput.Event = kind;
        touch->OnEvent(e);
    };
    post(EMIE_LMOUSE_PRESSED_DOWN);
    for (int i = 0; i < 2; ++i)
    {
        Driver->endScene();
        drawFrame();
    }
    post(EMIE_LMOUSE_LEFT_UP);
    for (int i = 0; i < 3; ++i)
    {
        Driver->endScene();
        drawFrame();
    }
    // Every pixel of the view, its edges included.
    int checked = 0, wrong = 0;
    for (int sy = vy; sy < vy + vh; ++sy)
        for (int sx = vx; sx < vx + vw; ++sx)
        {
            ++checked;
            if (!shows(sx, sy) && wrong++ < 5)
                ADD_FAILURE() << sx << "," << sy << ": covered";
        }
    EXPECT_GT(checked, 30000);
    EXPECT_EQ(0, wrong);
    Driver->endScene();
    EXPECT_EQ(AppWorld, AfterWorld);

    // A page opened from the map: none of the view's pixels shows the map,
    // so moving the picture under the page changes none of them.
    Manager->push("InfoStatistics", true);
    for (int i = 0; i < 4; ++i)
    {
        drawFrame();
        Driver->endScene();
    }
    const auto viewPixels = [&] {
        drawFrame();
        std::vector<u32> pixels;
        for (int sy = vy; sy < vy + vh; ++sy)
            for (int sx = vx; sx < vx + vw; ++sx)
                pixels.push_back(testsupport::readPixelRGB(sx, sy, kMenuH));
        Driver->endScene();
        return pixels;
    };
    const std::vector<u32> before = viewPixels();
    Map::getInstance()->sourceRect += core::position2d<s32>(7, 5);
    const std::vector<u32> after = viewPixels();
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i] && changed++ < 5)
            ADD_FAILURE() << vx + static_cast<int>(i) % vw << "," << vy + static_cast<int>(i) / vw
                          << ": the map shows round the page";
    EXPECT_EQ(0, changed);
}

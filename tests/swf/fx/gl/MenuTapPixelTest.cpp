// A menu movie on Mesa: loaded through ZevezeRO::Load from disk, its button
// tapped through UpdateCursor, drawn by Render; the button's "pressed" and
// then "released" frames show at its pixels.
#include "display/player.h"
#include "fx/ZevezeRO.h"
#include "movie/log.h"
#include "support/ActionAssembler.h"
#include "support/GLTestSupport.h"
#include "support/TempDir.h"
#include "support/TimelineBuilder.h"
#include "video/CEGLContext.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using testsupport::TimelineBuilder;
using Frame = testsupport::TimelineBuilder::Frame;

// Drives one player from a movie file to pixels: the test writes a small movie to disk, loads it,
// sends cursor states, advances time and reads single pixels back from an offscreen driver. The
// fixture owns the GL context, the driver and the player, and the driver has to be open before the
// player is initialized with it. Time moves only through Update, while each pixel check draws a
// fresh frame of its own. Events reach a recorder as text, so their order can be compared in one
// step at the end.
const int kWidth = 480;
const int kHeight = 320;

class ClickRecorder : public ZevezeRO::EventListener
{
public:
    // Type and name become one string, so type 8 on "btnGo" is kept as "8 btnGo" and a single
    // vector comparison checks kind, target, order and count.
    void OnEvent(ZevezeRO::Event& e) override { events.push_back(std::to_string(e.type) + " " + e.name); }
    void OnFSCommand(const char*, const char*) override {}
    std::vector<std::string> events;
};

class MenuTapPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::holdGLDriver());
        ASSERT_NO_FATAL_FAILURE(testsupport::openOffscreenGLDriver(m_gl, kWidth, kHeight, m_driver));
        ZevezeRO::InitializationParameters p;
        p.videoDriver = m_driver;
        ZevezeRO::Initialize(p);
    }
    void TearDown() override
    {
        // The movie goes first, then the player's shared state, and the driver last, because both
        // were set up on that driver.
        m_menu.Unload();
        ZevezeRO::Finalize();
        swf::register_file_opener_callback(nullptr);
        swf::register_fscommand_callback(nullptr);
        swf::reset_log();
        testsupport::closeOffscreenGLDriver(m_gl, m_driver);
    }

    // The colour at (x, y) from the top left, as 0xRRGGBB.
    unsigned pixelAfterRender(int x, int y)
    {
        m_driver->setClearColor(duz::video::SColor(255, 0, 0, 0));
        m_driver->beginScene();
        m_driver->clearBuffers(3);
        m_menu.Render();
        m_driver->endScene();
        const std::vector<duz::u8> px = testsupport::readOffscreenPixels(kWidth, kHeight);
        // The rows come bottom first with four bytes a pixel, so y is flipped: (100, 100) lies in
        // row 219 and starts at byte (219 * 480 + 100) * 4 = 420880.
        const std::size_t i = static_cast<std::size_t>(((kHeight - 1 - y) * kWidth + x) * 4);
        return (static_cast<unsigned>(px[i]) << 16) | (static_cast<unsigned>(px[i + 1]) << 8) | px[i + 2];
    }

    // Sends a cursor at the middle of the button, with state 1 as the press and 0 as the release.
    // It does not advance the movie.
    void tap(int state)
    {
        ZevezeRO::Cursor c;
        c.x = 100;
        c.y = 100;
        c.state = state;
        m_menu.UpdateCursor(c, 0);
    }

    duz::video::CEGLContext m_gl;
    duz::video::IVideoDriver* m_driver = nullptr;
    ZevezeRO m_menu;
};

TEST_F(MenuTapPixels, ThePressedAndReleasedFramesShowWhereTheButtonIs)
{
    // "btnGo", 100 pixels square at (50, 50): grey at rest, green from
    // "pressed", blue from "released" (one frame, then it stops).
    TimelineBuilder t;
    t.square(1, 2000, 128, 128, 128).square(2, 2000, 0, 255, 0).square(3, 2000, 0, 0, 255);
    const std::vector<std::uint8_t> stop = [] {
        testsupport::ActionAssembler a;
        a.op(testsupport::act::Stop).end();
        return a.bytes();
    }();
    // "released" has no stop, so it plays on into the fourth frame, which keeps the blue square
    // and stops there; without that stop the sprite would loop back to grey.
    t.sprite(4, {Frame().place(1, 1).action(stop), Frame().label("pressed").replace(1, 2).action(stop),
                 Frame().label("released").replace(1, 3), Frame().action(stop)});
    testsupport::SwfWriter::Movie header;
    // The stage is given in twips, 20 to a pixel. It equals the viewport, so movie pixels and
    // screen pixels coincide.
    header.frameRect[1] = kWidth * 20;
    header.frameRect[3] = kHeight * 20;
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.write("newmenu.swf", t.movie({Frame().place(1, 4, "btnGo", 1000, 1000)}, header));

    ClickRecorder clicks;
    m_menu.SetEventListener(&clicks);
    m_menu.Load(path.c_str());
    ASSERT_NE(nullptr, m_menu.GetRoot());
    m_menu.SetViewport(0, 0, kWidth, kHeight);
    m_menu.Update(50, false);
    EXPECT_EQ(0x808080u, pixelAfterRender(100, 100));

    tap(1);
    // No Update comes between the tap and this check: the press itself has to move the clip to
    // "pressed".
    EXPECT_EQ(0x00FF00u, pixelAfterRender(100, 100));
    EXPECT_EQ(0x00FF00u, pixelAfterRender(51, 51));
    // Ten pixels right of the button's edge at 150, so only the black clear colour shows.
    EXPECT_EQ(0x000000u, pixelAfterRender(160, 100));
    tap(0);
    m_menu.Update(50, false);
    EXPECT_EQ(0x0000FFu, pixelAfterRender(100, 100));
    EXPECT_EQ(0x0000FFu, pixelAfterRender(149, 149));
    m_menu.Update(50, false);
    EXPECT_EQ((std::vector<std::string>{"0 btnGo", "8 btnGo", "4 btnGo", "6 btnGo", "2 btnGo"}), clicks.events);
}

} // namespace

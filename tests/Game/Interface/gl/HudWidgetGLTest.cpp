// A stick and the radio's toggle painted from a HUD bank with a PNG texture
// through the OpenGL ES driver on Mesa: the idle stick shows half
// transparent, the knob's colour lands where the drag puts it, the toggle
// shows its off picture after a tap.
#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/TouchScreenWin32.h"
#include "Interface/AnalogStick.h"
#include "Interface/ToggleButton.h"

#include "device/VedidozeDevice.h"
#include "support/GLApplication.h"
#include "support/HudBankBuilder.h"
#include "support/ScratchFolderTest.h"
#include "support/TouchScript.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace duz::video;

namespace
{

const int kHudGLSize = 160;

enum : u32
{
    kBaseRed = 0xFF0000,
    kKnobBlue = 0x0000FF,
    kOnGreen = 0x00FF00,
    kOffYellow = 0xFFFF00
};

class HudWidgetGLTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        testsupport::ScratchFolderTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(testsupport::openGLApplication(Context, kHudGLSize, kHudGLSize));
        Application* app = Application::GetInstance();
        Touch = new TouchScreenWin32();
        app->setTouchScreen(Touch);
        app->setEventManager(new EventManager());
        Driver = app->getDevice()->getVideoDriver();
        // The application's sub-pixel offset, as start-up sets it.
        ASprite::s_global_transform.makeIdentity();
        ASprite::s_global_transform.setTranslation(core::vector3df(-0.375f, -0.375f, 0));
        ASprite::s_global_color = nullptr;
    }

    void TearDown() override
    {
        Bank.reset();
        testsupport::closeGLApplication(Context);
        ASprite::s_global_transform = core::CMatrix4<float>();
        testsupport::ScratchFolderTest::TearDown();
    }

    // Pixel (x, y) from the top row, as 0xRRGGBB.
    u32 pixelAt(int x, int y) { return testsupport::readPixelRGB(x, y, kHudGLSize); }

    // Clears to black, draws the elements in order and leaves the frame to
    // be read.
    void drawHud(std::initializer_list<const HudElement*> elements)
    {
        Driver->setOrthoOrientation(EOO_0);
        Driver->setClearColor(SColor(255, 0, 0, 0));
        Driver->beginScene();
        Driver->clearBuffers(1);
        Driver->beginScene2D();
        for (const HudElement* e : elements)
            e->draw2d();
        Driver->endScene2D();
    }

    CEGLContext Context;
    IVideoDriver* Driver = nullptr;
    TouchScreenWin32* Touch = nullptr;
    std::unique_ptr<ASprite> Bank;
};

} // namespace

TEST_F(HudWidgetGLTest, theKnobsColourLandsWhereTheDragPutsItAndTheToggleShowsItsOffPicture)
{
    // Stick: an 80 x 80 red base at (20, 40), a 20 x 20 blue knob on its
    // centre (60, 80). Toggle: 20 x 20 at (120, 10), green on, yellow off.
    testsupport::HudBankBuilder hud;
    hud.frame(0, 20, 40, 80, 80, 0, 0).paint(0, 0, 80, 80, kBaseRed);
    hud.frame(1, 50, 70, 20, 20, 80, 0).paint(80, 0, 20, 20, kKnobBlue);
    hud.frame(51, 120, 10, 20, 20, 0, 80).paint(0, 80, 20, 20, kOnGreen);
    hud.frame(52, 120, 10, 20, 20, 20, 80).paint(20, 80, 20, 20, kOffYellow);
    put("huds.bsprite", hud.bank());
    put("huds.png", hud.png());
    Bank.reset(new ASprite("./huds.bsprite"));
    ASSERT_TRUE(Bank->isLoaded());
    ASSERT_NE(Bank->GetTexture(), nullptr);
    Bank->SetScreenOffset(false);

    AnalogStick stick(Bank.get(), 0, 1);
    ToggleButton toggle(Bank.get(), 51, 52);
    stick.show();
    toggle.show();

    // At rest the stick is drawn at half alpha over black.
    drawHud({&stick, &toggle});
    const u32 idleBase = pixelAt(30, 50);
    EXPECT_GE(idleBase >> 16, 0x70u);
    EXPECT_LE(idleBase >> 16, 0x90u);
    EXPECT_EQ(0u, idleBase & 0xFFFF);
    EXPECT_EQ(0x80u, pixelAt(60, 80) & 0xFF) << "the knob at home, half blue";
    EXPECT_EQ(kOnGreen, pixelAt(130, 20));
    EXPECT_EQ(0u, pixelAt(5, 5));
    Driver->endScene();

    // Dragged 25 right and 10 up: the knob moves there, the stick opaque.
    testsupport::TouchScript("b0 60 80 / m0 85 70").play(*Touch, [&](int) { stick.update(16); });
    drawHud({&stick, &toggle});
    EXPECT_EQ(kKnobBlue, pixelAt(85, 70));
    EXPECT_EQ(kKnobBlue, pixelAt(76, 61));
    EXPECT_EQ(kBaseRed, pixelAt(60, 80)) << "the base shows where the knob was";
    EXPECT_EQ(kBaseRed, pixelAt(30, 50));
    Driver->endScene();

    // Pushed 60 right, past the ring: the knob stops on the ring's edge,
    // inside its base (it was drawn past the base's rim).
    testsupport::TouchScript("m0 120 80").play(*Touch, [&](int) { stick.update(16); });
    drawHud({&stick, &toggle});
    EXPECT_EQ(kKnobBlue, pixelAt(98, 80));
    EXPECT_EQ(0u, pixelAt(101, 80)) << "nothing of the knob beyond the base";
    Driver->endScene();

    // Released, the knob goes home; a tap turns the toggle off.
    testsupport::TouchScript("e0 120 80 / b1 130 20 / e1 130 20").play(*Touch, [&](int) {
        stick.update(16);
        toggle.update(16);
    });
    EXPECT_FALSE(toggle.isOn());
    drawHud({&stick, &toggle});
    EXPECT_EQ(0x80u, pixelAt(60, 80) & 0xFF);
    EXPECT_EQ(0u, pixelAt(100, 70));
    EXPECT_EQ(kOffYellow, pixelAt(130, 20));
    Driver->endScene();
}

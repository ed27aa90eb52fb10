// The GUI on the OpenGL ES driver (Mesa under Xvfb): a sprite frame drawn at
// a point lands there, and an in-out fader over a cleared frame darkens it as
// the fade says.
#include "core/CProcessBufferHeap.h"
#include "core/DuzAlloc.h"
#include "device/CDuzDeviceSDL.h"
#include "device/CDuzFactory.h"
#include "gui/IGUIButton.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUIInOutFader.h"
#include "gui/IGUIListBox.h"
#include "gui/IGUISkin.h"
#include "gui/IGUIStaticText.h"
#include "gui/IGUITabControl.h"
#include "gui/IGUITable.h"
#include "gui/IGUISpriteBank.h"
#include "gui/IGUIWindow.h"
#include "os/os.h"
#include "support/ApplicationCalls.h"
#include "support/GLTestSupport.h"
#include "support/GUITestSupport.h"
#include "video/IImage.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"
#include "video/SGLFunctions.h"

#include <pdk_state.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using namespace duz;

// The device is opened at this size and guiPixelAt turns rows over with the height. The probe
// elements and many expected positions, such as the corner (479, 319), repeat the numbers, so a
// change here has to be carried through to them.
const s32 kGUIWidth = 480;
const s32 kGUIHeight = 320;

// Signed integers, so that the differences in nearGUIColour can go below zero before std::abs.
struct GUIPixel
{
    int r, g, b;
};

// Equal within what a 5/6/5 surface keeps.
::testing::AssertionResult nearGUIColour(const GUIPixel& got, int r, int g, int b)
{
    // Five bits step by about 8 (255 / 31) and six bits by about 4 (255 / 63). The limits allow
    // one step and one more for rounding: 9 for red and blue, 5 for green.
    if (std::abs(got.r - r) <= 9 && std::abs(got.g - g) <= 5 && std::abs(got.b - b) <= 9)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << r
                                         << ", " << g << ", " << b << ")";
}

// GUI rows count from the top and OpenGL rows from the bottom, so y = 0 reads row 319. The pixel
// comes from the current back buffer, which means a frame must have been drawn first.
GUIPixel guiPixelAt(s32 x, s32 y)
{
    // Zeroed, so that a read which fails with a GL error gives black and not whatever was on the
    // stack.
    GLubyte p[4] = {0, 0, 0, 0};
    video::gl().glReadPixels(x, kGUIHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return GUIPixel{p[0], p[1], p[2]};
}

// Runs the GUI on a real device, made anew for each test. A test sets up elements through Env,
// renders with drawGUIFrame at a time it chooses and then reads single pixels with guiPixelAt.
class GUIPixelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The variables have to be set before createDevice, because SDL reads them when it starts
        // its subsystems.
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEO_WINDOW_POS", "520,420", 1);
        testsupport::holdGLDriver();
        // Clears process-wide state before the device is built on it, so a test behaves the same
        // alone or after others.
        resetAll();
        // The 16 asks for a 16-bit surface, which is why colours are compared with a tolerance and
        // not exactly.
        Device = createDevice(video::EDT_OPENGL_ES, core::dimension2d<s32>(kGUIWidth, kGUIHeight), 16, false, false,
                              false, nullptr);
        // A fatal failure here skips the test body, but TearDown still runs, hence its check for a
        // null device.
        ASSERT_NE(nullptr, Device);
        Driver = Device->getVideoDriver();
        Env = Device->getGUIEnvironment();
        ASSERT_NE(nullptr, Env);
        // With the timer stopped, time changes only through setTime, so sprite frames and fades do
        // not depend on how fast the machine draws.
        os::Timer::stopTimer();
    }

    void TearDown() override
    {
        // The device is dropped before resetAll clears the GL functions and the buffer heap it was
        // created over, the reverse of the order in SetUp.
        if (Device)
            Device->drop();
        Device = nullptr;
        resetAll();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_VIDEO_WINDOW_POS");
    }

    // Called from both ends of a test: first against leftovers of earlier tests, then so that
    // nothing is left for later ones.
    static void resetAll()
    {
        CDuzFactory::reset();
        os::Timer::reset();
        os::Printer::reset();
        resetProcessBufferHeap();
        video::resetGLFunctions();
        pdk::reset();
        pdk::setEcho(false);
        testsupport::resetApplicationCalls();
    }

    // One frame: the clear colour, then the GUI at time now. The back buffer
    // is read before anything presents it.
    void drawGUIFrame(video::SColor clear, u32 now)
    {
        // Set before drawAll, because elements take their animation state from the timer while
        // they draw.
        os::Timer::setTime(now);
        Driver->setOrthoOrientation(video::EOO_0);
        // Must come before clearBuffers, which fills with it. Wherever a test expects a pixel no
        // element touched, it expects this colour.
        Driver->setClearColor(clear);
        Driver->beginScene();
        Driver->clearBuffers(3);
        Driver->beginScene2D();
        Env->drawAll();
        Driver->endScene2D();
        Driver->endScene();
    }

    // The fixture owns the device and drops it in TearDown. Driver and Env are borrowed from it,
    // are not dropped, and are of no use once it is gone.
    VedidozeDevice* Device = nullptr;
    video::IVideoDriver* Driver = nullptr;
    gui::IGUIEnvironment* Env = nullptr;
};

// A 16 × 8 picture: its left half red, its right half green.
video::ITexture* makeTwoFrameSheet(video::IVideoDriver* driver)
{
    // The caller receives null when no image can be made. Otherwise the image is only a carrier:
    // it is dropped once addTexture has built the texture, which the caller does not drop.
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<s32>(16, 8));
    if (!image)
        return nullptr;
    for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 16; ++x)
            image->setPixel(x, y, x < 8 ? video::SColor::fromA8R8G8B8(0xFFFF0000)
                                        : video::SColor::fromA8R8G8B8(0xFF00FF00));
    video::ITexture* texture = driver->addTexture("gui-sheet", image);
    image->drop();
    return texture;
}

// Draws the sprite bank's frames through a tiny element, as the skin and the
// fonts do.
class SpriteProbe : public gui::IGUIElement
{
public:
    // Naming the root as parent attaches the element on construction, so drawAll reaches it. Its
    // rectangle is the whole screen, so the clipping rectangle cuts nothing off. The bank is kept
    // as a plain pointer without a reference of its own and has to outlive the probe.
    SpriteProbe(gui::IGUIEnvironment* env, gui::IGUISpriteBank* bank)
        : IGUIElement(gui::EGUIET_ELEMENT, env, env->getRootGUIElement(), -1, core::rect<s32>(0, 0, 480, 320)),
          Bank(bank)
    {
    }
    // Draws the same sprite twice, started at time 0 and looping. Only the last argument differs:
    // the first takes its point as the upper left corner, the second as the centre.
    void draw() override
    {
        Bank->draw2DSprite(0, core::position2d<s32>(100, 60), &AbsoluteClippingRect,
                           video::SColor::fromA8R8G8B8(0xFFFFFFFF), 0, os::Timer::getTime(), true, false);
        Bank->draw2DSprite(0, core::position2d<s32>(300, 200), &AbsoluteClippingRect,
                           video::SColor::fromA8R8G8B8(0xFFFFFFFF), 0, os::Timer::getTime(), true, true);
    }
    gui::IGUISpriteBank* Bank;
};

TEST_F(GUIPixelTest, ASpriteFrameDrawnAtAPointIsReadBackThere)
{
    gui::IGUISpriteBank* bank = Env->addEmptySpriteBank("gui-pixels");
    ASSERT_NE(nullptr, bank);
    bank->addTexture(makeTwoFrameSheet(Driver));
    // Frames refer to textures and rectangles by index, so the order of these additions matters:
    // {0, 0} is the red half of texture 0 and {0, 1} the green half.
    bank->getPositions().push_back(core::rect<s32>(0, 0, 8, 8));
    bank->getPositions().push_back(core::rect<s32>(8, 0, 16, 8));
    gui::SGUISprite sprite;
    sprite.frameTime = 100;
    sprite.Frames.push_back(gui::SGUIFrameRef{0, 0});
    sprite.Frames.push_back(gui::SGUIFrameRef{0, 1});
    bank->getSprites().push_back(sprite);
    SpriteProbe* probe = DUZ_NEW SpriteProbe(Env, bank);
    // The root element holds the probe from its constructor on; this gives up only the reference
    // from the allocation.
    probe->drop();

    const video::SColor blue = video::SColor::fromA8R8G8B8(0xFF0000FF);
    const struct
    {
        u32 now;
        // At 100 ms a frame, time 50 is in frame 0 and 150 in frame 1. Time 250 is in step 2,
        // which wraps round to frame 0 and shows that the sprite loops.
        int r, g, b;
    } frames[] = {{50, 255, 0, 0}, {150, 0, 255, 0}, {250, 255, 0, 0}};
    for (const auto& f : frames)
    {
        SCOPED_TRACE(f.now);
        drawGUIFrame(blue, f.now);
        // At the point: the 8 × 8 frame from (100, 60) to (107, 67). Its
        // last column borders the sheet's other frame, which the driver's
        // filter blends in a little: look one pixel inside.
        EXPECT_TRUE(nearGUIColour(guiPixelAt(100, 60), f.r, f.g, f.b));
        EXPECT_TRUE(nearGUIColour(guiPixelAt(106, 67), f.r, f.g, f.b));
        // The first pixels beyond the right, left and bottom edges still show the clear colour,
        // which pins down the size as well as the place.
        EXPECT_TRUE(nearGUIColour(guiPixelAt(108, 64), 0, 0, 255));
        EXPECT_TRUE(nearGUIColour(guiPixelAt(99, 64), 0, 0, 255));
        EXPECT_TRUE(nearGUIColour(guiPixelAt(103, 68), 0, 0, 255));
        // Centred on (300, 200): from (296, 196) to (303, 203).
        EXPECT_TRUE(nearGUIColour(guiPixelAt(297, 196), f.r, f.g, f.b));
        // Half of the eight pixels is taken from each coordinate, 300 - 4 = 296. Columns 297 and
        // 302 are one pixel inside the frame, while 295 and 304 are the first ones outside.
        EXPECT_TRUE(nearGUIColour(guiPixelAt(302, 203), f.r, f.g, f.b));
        EXPECT_TRUE(nearGUIColour(guiPixelAt(295, 200), 0, 0, 255));
        EXPECT_TRUE(nearGUIColour(guiPixelAt(304, 200), 0, 0, 255));
    }
}

TEST_F(GUIPixelTest, AFadeInUncoversTheFrameFromBlack)
{
    // The fade counts from the timer's value when fadeIn is called, so the time is set first. The
    // fade then runs from 1000 to 2000.
    os::Timer::setTime(1000);
    gui::IGUIInOutFader* fader = Env->addInOutFader();
    fader->setColor(video::SColor::fromA8R8G8B8(0xFF000000));
    fader->fadeIn(1000);

    const video::SColor clear = video::SColor::fromA8R8G8B8(0xFFFFC040);
    const struct
    {
        u32 now;
        int r, g, b;
    } steps[] = {
        {1000, 0, 0, 0},        // covered
        {1500, 128, 96, 32},    // half way: black at alpha 127 over the frame
        {2000, 255, 192, 64},   // transparent at the end
        {2001, 255, 192, 64},   // and no longer drawn
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.now);
        drawGUIFrame(clear, s.now);
        // Two opposite corners and the middle, to show that the fader covers the whole screen and
        // not just a part.
        for (const core::position2d<s32> at : {core::position2d<s32>(0, 0), core::position2d<s32>(240, 160),
                                               core::position2d<s32>(479, 319)})
            EXPECT_TRUE(nearGUIColour(guiPixelAt(at.X, at.Y), s.r, s.g, s.b)) << at.X << "," << at.Y;
    }
    // Asked after the frame at 2001, when the end of the fade has passed.
    EXPECT_TRUE(fader->isReady());
}

// Draws a standard and a pressed button pane through the skin.
class PaneProbe : public gui::IGUIElement
{
public:
    // Attached to the root over the full screen like SpriteProbe, so drawAll draws it and its
    // clipping rectangle leaves both panes whole.
    explicit PaneProbe(gui::IGUIEnvironment* env)
        : IGUIElement(gui::EGUIET_ELEMENT, env, env->getRootGUIElement(), -1, core::rect<s32>(0, 0, 480, 320))
    {
    }
    void draw() override
    {
        // Fetched at every draw, so the probe uses whichever skin is set at that moment. There
        // must be one: the pointer is used without a check.
        gui::IGUISkin* skin = Environment->getSkin();
        skin->draw3DButtonPaneStandard(this, core::rect<s32>(20, 20, 100, 60), &AbsoluteClippingRect);
        skin->draw3DButtonPanePressed(this, core::rect<s32>(200, 20, 280, 60), &AbsoluteClippingRect);
    }
};

TEST_F(GUIPixelTest, ButtonPanesShowTheirOnePixelBands)
{
    // createSkin hands over a reference. The environment keeps its own from setSkin on, so the
    // test drops the first one and may still use the pointer while the skin stays set.
    gui::IGUISkin* skin = Env->createSkin(gui::EGST_WINDOWS_CLASSIC);
    Env->setSkin(skin);
    skin->drop();
    // Opaque colours, so the bands read back exactly.
    skin->setColor(gui::EGDC_3D_DARK_SHADOW, video::SColor::fromA8R8G8B8(0xFF000000));
    // The four skin colours differ from one another and from the blue background, so a single
    // pixel tells which band it belongs to.
    skin->setColor(gui::EGDC_3D_HIGH_LIGHT, video::SColor::fromA8R8G8B8(0xFFFFFFFF));
    skin->setColor(gui::EGDC_3D_SHADOW, video::SColor::fromA8R8G8B8(0xFF808080));
    skin->setColor(gui::EGDC_3D_FACE, video::SColor::fromA8R8G8B8(0xFFFF0000));
    PaneProbe* probe = DUZ_NEW PaneProbe(Env);
    probe->drop();

    drawGUIFrame(video::SColor::fromA8R8G8B8(0xFF0000FF), 0);
    // The right and bottom of a rectangle are exclusive, so the pane to (100, 60) has its last
    // column at 99 and its last row at 59. A standard pane has one band at the upper left and two
    // at the lower right. A pressed pane has it the other way round: bands at 200 and 201 with the
    // face from 202, but only the highlight at 279.
    const struct
    {
        s32 x, y;
        int r, g, b;
        const char* what;
    } points[] = {
        {20, 20, 255, 255, 255, "standard: highlight at the top left"},
        {60, 20, 255, 255, 255, "standard: highlight along the top"},
        {99, 40, 0, 0, 0, "standard: dark shadow at the right"},
        {60, 59, 0, 0, 0, "standard: dark shadow at the bottom"},
        {98, 40, 128, 128, 128, "standard: shadow inside the right edge"},
        {60, 58, 128, 128, 128, "standard: shadow inside the bottom edge"},
        {60, 40, 255, 0, 0, "standard: face"},
        {21, 21, 255, 0, 0, "standard: face from the second pixel"},
        {100, 40, 0, 0, 255, "standard: nothing beyond"},
        {200, 20, 0, 0, 0, "pressed: dark shadow at the top left"},
        {279, 40, 255, 255, 255, "pressed: highlight at the right"},
        {240, 59, 255, 255, 255, "pressed: highlight at the bottom"},
        {201, 21, 128, 128, 128, "pressed: shadow inside the top left"},
        {202, 22, 255, 0, 0, "pressed: face from the third pixel"},
        {201, 40, 128, 128, 128, "pressed: shadow inside the left edge"},
        {278, 58, 255, 0, 0, "pressed: face to the lower right"},
    };
    for (const auto& p : points)
        EXPECT_TRUE(nearGUIColour(guiPixelAt(p.x, p.y), p.r, p.g, p.b)) << p.what;
}

TEST_F(GUIPixelTest, ABorderedStaticTextInTheBuiltInFont)
{
    // The box is 30 pixels wide and wraps its words, so the text breaks at the space into "ABC"
    // and "DEF".
    gui::IGUIStaticText* text = Env->addStaticText(L"ABC DEF", core::rect<s32>(10, 10, 40, 40), true, true);
    text->setBackgroundColor(video::SColor::fromA8R8G8B8(0xFFFFFFFF));
    text->setOverrideColor(video::SColor::fromA8R8G8B8(0xFF000000));
    // Two lines of ten pixels each. The test stops if this is not so, because the row ranges
    // counted below, 10 to 19 and 20 to 29, rest on it.
    ASSERT_EQ(20, text->getTextHeight());
    drawGUIFrame(video::SColor::fromA8R8G8B8(0xFF0000FF), 0);
    // Ink on both lines over the white fill (the driver's filter greys the
    // one-pixel strokes: anything darker than light grey counts).
    const auto inkIn = [](s32 top) {
        // Counts the dark pixels in ten rows from the given top, in columns 12 to 39, which start
        // two pixels inside the left edge of the box.
        int ink = 0;
        for (s32 y = top; y < top + 10; ++y)
            for (s32 x = 12; x < 40; ++x)
            {
                const GUIPixel p = guiPixelAt(x, y);
                // All three channels have to be below 192, so the blue background, with its full
                // blue channel, does not count as ink.
                ink += p.r < 192 && p.g < 192 && p.b < 192 ? 1 : 0;
            }
        return ink;
    };
    const int darkFirst = inkIn(10);
    const int darkSecond = inkIn(20);
    EXPECT_GT(darkFirst, 10);
    EXPECT_GT(darkSecond, 10);
    // Row 36 is below both lines but still inside the box, so it shows the bare fill; column 45 is
    // past its right edge.
    EXPECT_TRUE(nearGUIColour(guiPixelAt(35, 36), 255, 255, 255));
    EXPECT_TRUE(nearGUIColour(guiPixelAt(45, 20), 0, 0, 255));
}

TEST_F(GUIPixelTest, AButtonReleasedAndHeldAndAWindowsTitleBar)
{
    gui::IGUISkin* skin = Env->createSkin(gui::EGST_WINDOWS_CLASSIC);
    Env->setSkin(skin);
    skin->drop();
    skin->setColor(gui::EGDC_3D_DARK_SHADOW, video::SColor::fromA8R8G8B8(0xFF000000));
    skin->setColor(gui::EGDC_3D_HIGH_LIGHT, video::SColor::fromA8R8G8B8(0xFFFFFFFF));
    skin->setColor(gui::EGDC_3D_SHADOW, video::SColor::fromA8R8G8B8(0xFF808080));
    skin->setColor(gui::EGDC_3D_FACE, video::SColor::fromA8R8G8B8(0xFFFF0000));
    skin->setColor(gui::EGDC_ACTIVE_BORDER, video::SColor::fromA8R8G8B8(0xFF00C000));

    // Button and window lie apart, so their pixels can be read from the same frame without one
    // covering the other.
    gui::IGUIButton* button = Env->addButton(core::rect<s32>(20, 20, 100, 60));
    gui::IGUIWindow* window = Env->addWindow(core::rect<s32>(150, 100, 350, 250));
    ASSERT_NE(nullptr, window);

    const video::SColor blue = video::SColor::fromA8R8G8B8(0xFF0000FF);
    drawGUIFrame(blue, 0);
    EXPECT_TRUE(nearGUIColour(guiPixelAt(20, 20), 255, 255, 255)) << "released: highlight top left";
    EXPECT_TRUE(nearGUIColour(guiPixelAt(99, 40), 0, 0, 0)) << "released: dark shadow right";
    EXPECT_TRUE(nearGUIColour(guiPixelAt(60, 40), 255, 0, 0)) << "released: face";

    // Held down by a press on it: the bevel turns round.
    testsupport::postGUIEvents(Env, testsupport::guiMousePress(60, 40));
    // The frame drawn next shows the held state only if the press has arrived, so the test stops
    // when it has not.
    ASSERT_TRUE(button->isPressed());
    drawGUIFrame(blue, 0);
    // The same two pixels as before the press, now with their colours exchanged.
    EXPECT_TRUE(nearGUIColour(guiPixelAt(20, 20), 0, 0, 0)) << "held: dark shadow top left";
    EXPECT_TRUE(nearGUIColour(guiPixelAt(99, 40), 255, 255, 255)) << "held: highlight right";
    EXPECT_TRUE(nearGUIColour(guiPixelAt(21, 21), 128, 128, 128)) << "held: shadow inside";
    EXPECT_TRUE(nearGUIColour(guiPixelAt(60, 40), 255, 0, 0)) << "held: face";
    // Press and release are posted separately so that a frame could be drawn between them.
    testsupport::postGUIEvents(Env, testsupport::guiMouseRelease(60, 40));
    EXPECT_FALSE(button->isPressed());

    // The title bar (152, 102)-(348, 119) in the active border's colour
    // shading to a darker green: the skin asks for the shade from left to
    // right, and this driver's four-colour rectangle puts the second colour
    // at the lower left, so on screen it runs from top to bottom. The body
    // below is the face.
    drawGUIFrame(blue, 0);
    const GUIPixel top = guiPixelAt(200, 102);
    // Row 118 is the last of the bar, where the shade is at its darkest: green falls from 192 to
    // about 154, roughly four fifths.
    const GUIPixel bottom = guiPixelAt(200, 118);
    EXPECT_TRUE(nearGUIColour(top, 0, 192, 0));
    EXPECT_TRUE(nearGUIColour(bottom, 0, 154, 0));
    // Both ends of the top row match its middle, which shows that the colour does not change from
    // left to right.
    EXPECT_TRUE(nearGUIColour(guiPixelAt(153, 102), top.r, top.g, top.b));
    EXPECT_TRUE(nearGUIColour(guiPixelAt(347, 102), top.r, top.g, top.b));
    // The first row under the bar already shows the face.
    EXPECT_TRUE(nearGUIColour(guiPixelAt(200, 119), 255, 0, 0));
    EXPECT_TRUE(nearGUIColour(guiPixelAt(250, 200), 255, 0, 0));
}

} // namespace

// The tests from here on stand outside the unnamed namespace. They still find the fixture and the
// helpers, and the names of duz, because the using directive inside that namespace carries through
// to the enclosing scope.
TEST_F(GUIPixelTest, AScrolledListBoxShowsItsLastRowsBesideTheBar)
{
    gui::IGUISkin* skin = Env->getSkin();
    ASSERT_NE(nullptr, skin);
    skin->setColor(gui::EGDC_3D_HIGH_LIGHT, video::SColor::fromA8R8G8B8(0xFFFFFFFF));
    skin->setColor(gui::EGDC_HIGH_LIGHT, video::SColor::fromA8R8G8B8(0xFFFF0000));
    skin->setColor(gui::EGDC_SCROLLBAR, video::SColor::fromA8R8G8B8(0xFF00FF00));
    // Bar width and row height are taken from the skin and its font, so the expected pixels follow
    // when those change. With a font ten pixels high a row is 14.
    const s32 strip = skin->getSize(gui::EGDS_SCROLLBAR_SIZE);
    const s32 row = skin->getFont()->getDimension(L"A").Height + 4;

    // The box is 70 pixels high. Ten rows of 14 would need 140, so the list has to scroll and
    // shows its bar.
    gui::IGUIListBox* list = Env->addListBox(core::rect<s32>(100, 50, 300, 120), nullptr, -1, true);
    for (int i = 0; i < 10; ++i)
        list->addItem(L"i");
    // Selecting the last item also scrolls it into view; nothing else in the test moves the list.
    list->setSelected(9);
    drawGUIFrame(video::SColor::fromA8R8G8B8(0xFF0000FF), 0);

    // The selected last row ends at the bottom edge, left of the bar.
    const s32 barLeft = 300 - strip;
    // Four pixels left of the bar is well to the right of the one-letter text, so only the row's
    // background is read.
    EXPECT_TRUE(nearGUIColour(guiPixelAt(barLeft - 4, 118), 255, 0, 0));
    // The last row begins at 120 - row, and this is one pixel inside it. The next check, three
    // pixels higher, falls in the row above.
    EXPECT_TRUE(nearGUIColour(guiPixelAt(barLeft - 4, 120 - row + 1), 255, 0, 0));
    // The row above it shows the white background.
    EXPECT_TRUE(nearGUIColour(guiPixelAt(barLeft - 4, 120 - row - 2), 255, 255, 255));
    // The bar's track, just below its up button, with the thumb at the end.
    EXPECT_TRUE(nearGUIColour(guiPixelAt(barLeft + strip / 2, 50 + strip + 2), 0, 255, 0));
    // The down button begins at 120 - strip. Half a strip above that is the thumb when the list is
    // scrolled to its end, so the track's green must not show there.
    EXPECT_FALSE(nearGUIColour(guiPixelAt(barLeft + strip / 2, 120 - strip - strip / 2), 0, 255, 0));
    // Outside the list the clear colour stays.
    EXPECT_TRUE(nearGUIColour(guiPixelAt(150, 125), 0, 0, 255));

    // Back at the top, the first row is the highlighted one.
    list->setSelected(0);
    drawGUIFrame(video::SColor::fromA8R8G8B8(0xFF0000FF), 0);
    // Selecting the first item has scrolled the list back: row 52 is in the first line, and 50 +
    // row + 2 is in the second, which has lost its highlight.
    EXPECT_TRUE(nearGUIColour(guiPixelAt(barLeft - 4, 52), 255, 0, 0));
    EXPECT_TRUE(nearGUIColour(guiPixelAt(barLeft - 4, 50 + row + 2), 255, 255, 255));
}

TEST_F(GUIPixelTest, ASortedTableMovesItsHighlightedRowAndTheActiveTabStandsRaised)
{
    gui::IGUISkin* skin = Env->getSkin();
    ASSERT_NE(nullptr, skin);
    skin->setColor(gui::EGDC_HIGH_LIGHT, video::SColor::fromA8R8G8B8(0xFFFF0000));
    skin->setColor(gui::EGDC_3D_HIGH_LIGHT, video::SColor::fromA8R8G8B8(0xFFFFFFFF));
    skin->setColor(gui::EGDC_3D_FACE, video::SColor::fromA8R8G8B8(0xFFFFFF00));
    gui::IGUIFont* font = skin->getFont();
    const s32 row = font->getDimension(L"A").Height + 4;

    gui::IGUITable* table = Env->addTable(core::rect<s32>(20, 20, 220, 140), nullptr, -1, true);
    // Only the active row is asked for, so a red pixel in a row can stand for the selection.
    table->setDrawFlags(gui::EGTDF_ACTIVE_ROW);
    table->addColumn(L"Name");
    // Set so that the later click on the header sorts by this column, from the smallest text up.
    table->setColumnOrdering(0, gui::EGCO_ASCENDING);
    // "a" starts in the second row and belongs in the first, so sorting has to move the selected
    // row.
    const wchar_t* names[3] = {L"b", L"a", L"c"};
    for (u32 i = 0; i < 3; ++i)
    {
        // The row has to exist before its cell can be given a text.
        table->addRow(i);
        table->setCellText(i, 0, names[i]);
    }
    // Select "a" in the second row.
    const s32 rowsTop = 20 + 1 + row + 1;
    // Right of the one-letter texts, inside the only column.
    const s32 cellX = 21 + 35;
    // The rows start below the border and the header. With rows of 14, rowsTop is 36, and the
    // click at 36 + 14 + 7 = 57 falls in the middle of the second row, which spans 50 to 63.
    testsupport::postGUIEvents(Env, testsupport::guiClick(200, rowsTop + row + row / 2));
    ASSERT_EQ(1, table->getSelected());
    drawGUIFrame(video::SColor::fromA8R8G8B8(0xFF0000FF), 0);
    EXPECT_TRUE(nearGUIColour(guiPixelAt(cellX, rowsTop + row + 2), 255, 0, 0));
    EXPECT_FALSE(nearGUIColour(guiPixelAt(cellX, rowsTop + 2), 255, 0, 0));

    // A header click orders ascending: "a" and its highlight go first.
    testsupport::postGUIEvents(Env, testsupport::guiClick(60, 20 + row / 2));
    EXPECT_STREQ(L"a", table->getCellText(0, 0));
    drawGUIFrame(video::SColor::fromA8R8G8B8(0xFF0000FF), 0);
    EXPECT_TRUE(nearGUIColour(guiPixelAt(cellX, rowsTop + 2), 255, 0, 0));
    // The second row has lost the highlight: the selection went with the data and did not stay at
    // its old index.
    EXPECT_FALSE(nearGUIColour(guiPixelAt(cellX, rowsTop + row + 2), 255, 0, 0));

    gui::IGUITabControl* tabs = Env->addTabControl(core::rect<s32>(250, 150, 450, 300), nullptr, true, true);
    tabs->addTab(L"A");
    tabs->addTab(L"B");
    tabs->setActiveTab(1);
    drawGUIFrame(video::SColor::fromA8R8G8B8(0xFF0000FF), 0);
    const s32 left0 = 252;
    // The second tab starts where the first one ends, and a tab is as wide as its text plus the
    // control's extra width.
    const s32 left1 = left0 + font->getDimension(L"A").Width + tabs->getTabExtraWidth();
    // The active tab stands two pixels higher than the other one.
    EXPECT_TRUE(nearGUIColour(guiPixelAt(left1 + 3, 151), 255, 255, 0));
    // Row 151 is above the top of the inactive tab.
    EXPECT_FALSE(nearGUIColour(guiPixelAt(left0 + 3, 151), 255, 255, 0));
    // A little lower the inactive tab shows its face as well, so the difference at row 151 comes
    // from its height and not from a tab that was not drawn.
    EXPECT_TRUE(nearGUIColour(guiPixelAt(left0 + 3, 156), 255, 255, 0));
}

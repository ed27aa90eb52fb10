// Widgets on the OpenGL ES driver (Mesa, off screen): what a person sees of
// an edit box's text, selection and blinking cursor, and an open menu's
// highlight bar, land where the layout puts them.
#include "support/GLTestSupport.h"

#include "core/DuzAlloc.h"
#include "gui/CGUIContextMenu.h"
#include "gui/CGUIEditBox.h"
#include "gui/CGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "os/os.h"
#include "video/CEGLContext.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace duz;

namespace
{

const int kWidgetWidth = 240;
const int kWidgetHeight = 120;

class WidgetPixelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(testsupport::openOffscreenGLDriver(context, kWidgetWidth, kWidgetHeight, driver));
        os::Timer::stopTimer();
        os::Timer::setTime(0);
        env = DUZ_NEW gui::CGUIEnvironment(nullptr, driver, nullptr);
        ASSERT_NE(nullptr, env->getSkin());
        ASSERT_NE(nullptr, env->getSkin()->getFont());
    }

    void TearDown() override
    {
        if (env)
            env->drop();
        env = nullptr;
        testsupport::closeOffscreenGLDriver(context, driver);
        os::Timer::reset();
    }

    // The GUI over black at time now, read back.
    void drawWidgets(u32 now)
    {
        os::Timer::setTime(now);
        driver->setClearColor(video::SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(3);
        driver->beginScene2D();
        env->drawAll();
        driver->endScene2D();
        driver->endScene();
        pixels = testsupport::readOffscreenPixels(kWidgetWidth, kWidgetHeight);
    }

    // Whether pixel (x, y) from the top left is near the colour.
    bool near(int x, int y, video::SColor c) const
    {
        const u8* p = &pixels[static_cast<std::size_t>(((kWidgetHeight - 1 - y) * kWidgetWidth + x) * 4)];
        return std::abs(p[0] - static_cast<int>(c.getRed())) <= 12 &&
               std::abs(p[1] - static_cast<int>(c.getGreen())) <= 12 &&
               std::abs(p[2] - static_cast<int>(c.getBlue())) <= 12;
    }

    // The pixels of the colour in [x1, x2) × [y1, y2).
    int count(int x1, int y1, int x2, int y2, video::SColor c) const
    {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                n += near(x, y, c);
        return n;
    }

    // The pixels of dark grey ink in [x1, x2) × [y1, y2): the built-in font
    // smooths its edges, so its black comes out in greys.
    int inked(int x1, int y1, int x2, int y2) const
    {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
            {
                const u8* p = &pixels[static_cast<std::size_t>(((kWidgetHeight - 1 - y) * kWidgetWidth + x) * 4)];
                n += p[0] < 0x90 && std::abs(p[0] - p[2]) < 16 && std::abs(p[0] - p[1]) < 16;
            }
        return n;
    }

    video::CEGLContext context;
    video::IVideoDriver* driver = nullptr;
    gui::CGUIEnvironment* env = nullptr;
    std::vector<u8> pixels;
};

TEST_F(WidgetPixelTest, EditBoxTextSelectionAndCursor)
{
    gui::IGUISkin* skin = env->getSkin();
    gui::IGUIFont* font = skin->getFont();
    // Opaque colours, so nothing of what lies below shows through.
    skin->setColor(gui::EGDC_WINDOW, video::SColor(255, 255, 255, 255));
    skin->setColor(gui::EGDC_BUTTON_TEXT, video::SColor(255, 0, 0, 0));
    skin->setColor(gui::EGDC_HIGH_LIGHT, video::SColor(255, 0, 0, 200));
    skin->setColor(gui::EGDC_HIGH_LIGHT_TEXT, video::SColor(255, 255, 255, 0));
    gui::CGUIEditBox* box =
        static_cast<gui::CGUIEditBox*>(env->addEditBox(L"MMMM", core::rect<s32>(20, 20, 220, 60), true));
    env->setFocus(box);
    box->setCursor(4, 0, 2);

    drawWidgets(0);
    const int left = 20 + skin->getSize(gui::EGDS_TEXT_DISTANCE_X) + 1;
    const int half = font->getDimension(L"MM").Width;
    const int whole = font->getDimension(L"MMMM").Width;
    const int cursor = font->getDimension(L"_").Width;
    const video::SColor bar = skin->getColor(gui::EGDC_HIGH_LIGHT);
    const video::SColor window = skin->getColor(gui::EGDC_WINDOW);

    // The bar behind the first two letters, the ink of the other two beside
    // it on the pane's "Window" colour, the cursor after them.
    EXPECT_GT(count(left, 22, left + half, 58, bar), half * 4);
    EXPECT_EQ(0, count(left + half + 1, 22, left + whole, 58, bar));
    EXPECT_GT(inked(left + half, 22, left + whole, 58), 4);
    EXPECT_GT(count(left + half, 22, left + whole, 58, window), 0);
    EXPECT_GT(inked(left + whole, 22, left + whole + cursor, 58), 0);
    EXPECT_TRUE(near(200, 40, window));

    // 350 ms later the cursor is hidden; the text stays.
    drawWidgets(350);
    EXPECT_EQ(0, inked(left + whole + 1, 22, left + whole + cursor, 58));
    EXPECT_GT(inked(left + half, 22, left + whole, 58), 4);
}

TEST_F(WidgetPixelTest, OpenMenusHighlightBar)
{
    gui::IGUISkin* skin = env->getSkin();
    const video::SColor bar(255, 0, 0, 200);
    skin->setColor(gui::EGDC_HIGH_LIGHT, bar);
    gui::CGUIContextMenu* menu =
        static_cast<gui::CGUIContextMenu*>(env->addContextMenu(core::rect<s32>(20, 20, 30, 30)));
    menu->addItem(L"alpha", 1);
    menu->addItem(L"beta", 2);
    const core::rect<s32> a = menu->getAbsolutePosition();
    const s32 top = a.UpperLeftCorner.Y + menu->getItem(1).Offset;
    const s32 bottom = top + menu->getItem(1).Size.Height;
    ASSERT_GT(bottom - top, 4);
    menu->highlight(core::position2d<s32>(a.UpperLeftCorner.X + 30, top + 2), true);
    ASSERT_EQ(1, menu->getSelectedItem());

    drawWidgets(0);
    const int x1 = a.UpperLeftCorner.X + 5;
    const int x2 = a.LowerRightCorner.X - 5;
    const int barArea = (x2 - x1) * (bottom - top);
    // The bar spans the row less 5 pixels each side; the text covers some
    // of it. The other item's row has no bar, nor has the margin.
    EXPECT_GT(count(x1, top, x2, bottom, bar), barArea / 2);
    EXPECT_EQ(0, count(x1, a.UpperLeftCorner.Y + menu->getItem(0).Offset, x2, top - 1, bar));
    EXPECT_EQ(0, count(a.UpperLeftCorner.X, top, x1 - 1, bottom, bar));
}

} // namespace

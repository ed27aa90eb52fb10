// The colour select dialog: the hue ring texture's pixels, made once for two
// dialogs; the value controls written by their scroll bars and read back as
// the chosen colour, also after a value typed and confirmed; OK, Cancel and
// removal; the fallbacks without a skin.
#include "ListWidgetFixtures.h"

#include "gui/CGUIColorSelectDialog.h"
#include "gui/IGUIButton.h"
#include "gui/IGUIEditBox.h"
#include "gui/IGUIImage.h"
#include "gui/IGUIScrollBar.h"
#include "video/ITexture.h"

#include <algorithm>
#include <cstdlib>

namespace guitest
{
namespace
{

using core::rect;

// The tests feed the dialog in two ways: values are set on its controls and the matching event is
// handed straight to OnEvent, while clicks and drags are posted as mouse events that have to find
// the dialog by position.
class ColorSelectDialogTest : public ListWidgetTest
{
protected:
    // The name given here is what the log prints after an event, as in "DialogConfirmed dialog".
    // The cast relies on the environment creating a CGUIColorSelectDialog.
    CGUIColorSelectDialog* dialog()
    {
        IGUIColorSelectDialog* d = Env->addColorSelectDialog(L"Colour", false);
        Acting.name(d, "dialog");
        return static_cast<CGUIColorSelectDialog*>(d);
    }

    // The texel at (x, y) of the ring as 0xAARRGGBB.
    static u32 ringTexel(video::ITexture* texture, s32 x, s32 y)
    {
        const u32* words = static_cast<const u32*>(texture->lock(true));
        // The pitch is in bytes, so a quarter of it is the number of 32-bit words from one row to
        // the next, padding included. With a pitch of 512, texel (2, 2) is word 2 * 128 + 2 = 258.
        // The word is copied out before unlock, after which the pointer must not be used.
        const u32 word = words[y * static_cast<s32>(texture->getPitch() / 4) + x];
        texture->unlock();
        return word;
    }

    // Compares the four 8-bit channels one at a time and lets each differ by 1, which absorbs
    // rounding in the hue computation. 0xFF80FE01 passes for 0xFF7FFF00, while a channel that is
    // off by 2 fails. Comparing whole words would not do, since one step of red already changes
    // the word by 65536.
    static ::testing::AssertionResult nearTexel(u32 got, u32 want)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            const int a = static_cast<int>((got >> shift) & 0xFF);
            const int b = static_cast<int>((want >> shift) & 0xFF);
            if (std::abs(a - b) > 1)
            {
                char text[64];
                std::snprintf(text, sizeof(text), "got 0x%08X, want 0x%08X", got, want);
                return ::testing::AssertionFailure() << text;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Plays the part of a bar reporting a new position. The dialog has to return true for foreign
    // bars too, so the check sits here.
    void sendScroll(IGUIElement* d, IGUIScrollBar* bar)
    {
        SEvent e;
        e.EventType = EET_GUI_EVENT;
        e.GUIEvent.Caller = bar;
        e.GUIEvent.Element = nullptr;
        e.GUIEvent.EventType = ScrollPositionChanged;
        EXPECT_TRUE(d->OnEvent(e));
    }
};

TEST_F(ColorSelectDialogTest, TheHueRingIsMadeOnceWithTheHuesOfTheFormula)
{
    CGUIColorSelectDialog* first = dialog();
    video::ITexture* ring = first->getColorRingTexture();
    ASSERT_NE(nullptr, ring);
    EXPECT_EQ(core::dimension2d<s32>(128, 128), ring->getOriginalSize());
    EXPECT_EQ(ring, Driver->findTexture("#colorring"));
    EXPECT_EQ(rect<s32>(20, 20, 148, 148), first->getColorRingImage()->getRelativePosition());

    // The coloured samples lie 45 from the centre, well inside the band. Hue runs clockwise from
    // red at the top, so the right side is a quarter turn, 90 degrees, halfway between yellow at
    // 60 and green at 120. The fill has alpha 0 but its grey is compared as well.
    const struct
    {
        s32 x, y;
        u32 argb;
    } texels[] = {
        {64, 64 - 45, 0xFFFF0000}, // top: red
        {64 + 45, 64, 0xFF7FFF00}, // right: between yellow and green
        {64 - 45, 64, 0xFF7F00FF}, // left: between blue and magenta
        {64, 64, 0x00808080},      // centre: the fill
        {64 + 20, 64, 0x00808080}, // inside the inner radius of 30
        {2, 2, 0x00808080},        // outside the ring
    };
    for (const auto& t : texels)
        EXPECT_TRUE(nearTexel(ringTexel(ring, t.x, t.y), t.argb)) << t.x << "," << t.y;
    // The edges fade: just outside the inner radius the alpha is partial.
    const u32 inner = ringTexel(ring, 64, 64 - 31) >> 24;
    EXPECT_GT(inner, 0u);
    EXPECT_LT(inner, 255u);

    CGUIColorSelectDialog* second = dialog();
    // Comparing the pointers shows that the texture is shared; equal pixels could also come from a
    // second copy.
    EXPECT_EQ(ring, second->getColorRingTexture());
}

TEST_F(ColorSelectDialogTest, ScrollBarsWriteTheirValuesAndTheColourIsReadBack)
{
    CGUIColorSelectDialog* d = dialog();
    const auto& battery = d->getBattery();
    ASSERT_EQ(7u, battery.size());
    EXPECT_STREQ(L"0", battery[0].Edit->getText());
    EXPECT_EQ(360, battery[4].ScrollBar->getMax());
    EXPECT_EQ(100, battery[5].ScrollBar->getMax());

    // Position 400 lies above the hue bar's maximum of 360, so the bar stops at 360 and that is
    // the text expected.
    const struct
    {
        u32 item;
        s32 pos;
        const wchar_t* text;
    } moves[] = {{4, 400, L"360"}, {5, 100, L"100"}, {0, 255, L"255"}, {1, 17, L"17"}, {3, 200, L"200"}};
    for (const auto& m : moves)
    {
        battery[m.item].ScrollBar->setPos(m.pos);
        sendScroll(d, battery[m.item].ScrollBar);
        EXPECT_STREQ(m.text, battery[m.item].Edit->getText());
    }
    // Items 0 to 3 supply alpha, red, green and blue: 255, 17, the untouched 0 and 200 give FF,
    // 11, 00 and C8. The moves of items 4 and 5 leave the colour alone.
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0xFF1100C8), d->getColor());

    // A bar that is none of the seven changes nothing and is absorbed.
    IGUIScrollBar* stranger = Env->addScrollBar(true, rect<s32>(0, 0, 50, 10));
    sendScroll(d, stranger);
    EXPECT_STREQ(L"17", battery[1].Edit->getText());

    // A value typed and confirmed moves its bar, within the range.
    const struct
    {
        u32 item;
        const wchar_t* typed;
        s32 pos;
        const wchar_t* shown;
    } typed[] = {{2, L"99", 99, L"99"}, {2, L"999", 255, L"255"}, {6, L"-5", 0, L"0"}};
    // The text is written back after clamping: 999 becomes 255 in both bar and edit box, and -5
    // becomes 0.
    for (const auto& t : typed)
    {
        battery[t.item].Edit->setText(t.typed);
        SEvent e;
        e.EventType = EET_GUI_EVENT;
        e.GUIEvent.Caller = battery[t.item].Edit;
        e.GUIEvent.Element = nullptr;
        e.GUIEvent.EventType = EditBoxReturn;
        EXPECT_TRUE(d->OnEvent(e));
        EXPECT_EQ(t.pos, battery[t.item].ScrollBar->getPos());
        EXPECT_STREQ(t.shown, battery[t.item].Edit->getText());
    }
    // Green alone has changed since the last check, from 00 to FF through the clamped 999.
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0xFF11FFC8), d->getColor());
}

TEST_F(ColorSelectDialogTest, OkAndCancelTellTheParentAndRemoveTheDialog)
{
    // Offsets are added to the dialog's corner at (65, 10). The third point is on the close button
    // in the title bar, which counts as cancelling.
    const struct
    {
        s32 x, y;
        const char* event;
    } clicks[] = {{65 + 300, 10 + 40, "DialogConfirmed dialog"},
                  {65 + 300, 10 + 65, "DialogCancelled dialog"},
                  {65 + 350 - 10, 10 + 10, "DialogCancelled dialog"}};
    for (const auto& c : clicks)
    {
        SCOPED_TRACE(c.event);
        CGUIColorSelectDialog* d = dialog();
        EXPECT_EQ(rect<s32>(65, 10, 415, 310), d->getAbsolutePosition());
        // The dialog leaves the tree during the click, so this reference keeps it alive for the
        // getParent check; the drop at the end of the pass releases it.
        d->grab();
        takeLog();
        post(testsupport::guiClick(c.x, c.y));
        EXPECT_EQ(nullptr, d->getParent());
        EXPECT_EQ(1, std::count(Log.begin(), Log.end(), std::string(c.event)));
        d->drop();
    }
}

TEST_F(ColorSelectDialogTest, AReleaseEndsTheDragAndGivesUpTheFocus)
{
    CGUIColorSelectDialog* d = dialog();
    post(testsupport::guiMousePress(200, 15));
    EXPECT_TRUE(Env->hasFocus(d));
    post(testsupport::guiMouseMove(210, 25));
    // The pointer moved by (10, 10) since the press, and the whole rectangle shifts by the same
    // amount.
    EXPECT_EQ(rect<s32>(75, 20, 425, 320), d->getAbsolutePosition());
    post(testsupport::guiMouseRelease(210, 25));
    EXPECT_FALSE(Env->hasFocus(d));
}

TEST_F(ColorSelectDialogTest, WithoutASkinTakesTheFallbacksAndTheFactoryMakesItModal)
{
    // The skin has to go before the dialog is made, because the button texts and positions are
    // checked as construction leaves them.
    Env->setSkin(nullptr);
    CGUIColorSelectDialog* d = dialog();
    EXPECT_STREQ(L"OK", d->getOkButton()->getText());
    EXPECT_STREQ(L"Cancel", d->getCancelButton()->getText());
    EXPECT_EQ(rect<s32>(350 - 19, 3, 350 - 4, 18), d->getCloseButton()->getRelativePosition());
    takeLog();
    Driver->Calls.clear();
    Env->drawAll();
    EXPECT_TRUE(takeLines("window").empty());

    IGUIElement* made = Env->addGUIElement("colorSelectDialog");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(EGUIET_COLOR_SELECT_DIALOG, made->getType());
    // The factory's dialog sits inside a modal screen, so its direct parent is that screen and not
    // the root.
    EXPECT_EQ(EGUIET_MODAL_SCREEN, made->getParent()->getType());
}

} // namespace
} // namespace guitest

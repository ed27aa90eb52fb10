// The scroll bar: its thumb geometry and the position under a pointer, the
// events that only the user's changes send (drag, keys, step buttons, wheel,
// track clicking paced by real time), its drawing and its attributes.
#include "ListWidgetFixtures.h"

#include "gui/CGUIButton.h"
#include "gui/CGUIScrollBar.h"
#include "io/CAttributes.h"

#include <algorithm>

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// Tests a scroll bar that bar() makes, through its setters and posted input, and reads back its
// position and logged events. For a length L and thickness T, the two step buttons and the thumb
// take T each, so the whole range is spread over L - 3T pixels: 40 for the usual 100 by 20 bar.
// The log is shared by the helpers: scrollEvents() counts without emptying it, so a count runs
// from the last takeLog(). Track stepping happens while drawing, so those tests set RealNow first
// and then call drawAll().
class ScrollBarTest : public ListWidgetTest
{
protected:
    // A vertical bar 20 wide and 100 high at (10, 10), or as given.
    CGUIScrollBar* bar(const rect<s32>& r = rect<s32>(10, 10, 30, 110), bool horizontal = false)
    {
        IGUIScrollBar* b = Env->addScrollBar(horizontal, r, nullptr, 3);
        Acting.name(b, "bar");
        return static_cast<CGUIScrollBar*>(b);
    }

    size_t scrollEvents() const
    {
        return static_cast<size_t>(std::count(Log.begin(), Log.end(), std::string("ScrollPositionChanged bar")));
    }
};

TEST_F(ScrollBarTest, ThumbGeometryAndPositionUnderThePointer)
{
    CGUIScrollBar* b = bar();
    EXPECT_EQ(100, b->getMax());
    EXPECT_EQ(20, b->getThumbSize());
    // The centre is measured from the end of the up button: half the thumb, 10, plus the
    // position's share of the 40 free pixels. Position 100 gives 10 + 40 = 50.
    EXPECT_EQ(10, b->getThumbCenter());
    // The thumb's rectangle is read after a drawing each time the position changes. At 0 it starts
    // 20 below the bar's top, just under the up button.
    Env->drawAll();
    EXPECT_EQ(rect<s32>(10, 30, 30, 50), b->getThumbRect());
    b->setPos(100);
    EXPECT_EQ(50, b->getThumbCenter());
    Env->drawAll();
    // The thumb meets the down button, which spans +80 to +100.
    EXPECT_EQ(rect<s32>(10, 70, 30, 90), b->getThumbRect());
    EXPECT_EQ(rect<s32>(10, 90, 30, 110), b->getDownButton()->getAbsolutePosition());
    EXPECT_EQ(rect<s32>(10, 10, 30, 30), b->getUpButton()->getAbsolutePosition());

    const struct
    {
        s32 offset;
        // An offset is turned back by (offset - 30) * 100 / 40, where 30 is the thumb's centre at
        // position 0. Offset 5 gives -62.5, cut towards zero to -62: the result is not limited to
        // the range here, setPos() does that.
        s32 pos;
    } pointer[] = {{30, 0}, {50, 50}, {5, -62}, {70, 100}};
    for (const auto& c : pointer)
        EXPECT_EQ(c.pos, b->getPosFromMousePos(0, 10 + c.offset)) << c.offset;

    // A horizontal bar measures along x.
    CGUIScrollBar* h = bar(rect<s32>(100, 200, 200, 220), true);
    EXPECT_EQ(50, h->getPosFromMousePos(150, 0));
    EXPECT_EQ(rect<s32>(100, 200, 120, 220), h->getUpButton()->getAbsolutePosition());
    EXPECT_EQ(rect<s32>(180, 200, 200, 220), h->getDownButton()->getAbsolutePosition());
}

TEST_F(ScrollBarTest, RangeAndStepsClampWithoutEvents)
{
    CGUIScrollBar* b = bar();
    b->setPos(-5);
    EXPECT_EQ(0, b->getPos());
    b->setPos(101);
    EXPECT_EQ(100, b->getPos());
    // A step of zero or less is not stored but replaced, by 10 for the small step and 50 for the
    // large one.
    b->setSmallStep(0);
    EXPECT_EQ(10, b->getSmallStep());
    b->setLargeStep(-1);
    EXPECT_EQ(50, b->getLargeStep());

    // Zero and negative maximums end alike: the position falls to 0 and both step buttons are
    // disabled. The maximum goes back to 100 at the end of each pass, otherwise setPos(60) would
    // already be cut to 0 in the second pass and prove nothing.
    for (s32 max : {0, -7})
    {
        b->setPos(60);
        b->setMax(max);
        EXPECT_EQ(0, b->getMax());
        EXPECT_EQ(0, b->getPos());
        EXPECT_FALSE(b->getUpButton()->isEnabled());
        EXPECT_FALSE(b->getDownButton()->isEnabled());
        EXPECT_EQ(10, b->getThumbCenter());
        b->setMax(100);
    }
    EXPECT_TRUE(b->getDownButton()->isEnabled());
    EXPECT_EQ(0u, scrollEvents());

    // Without a range no thumb is drawn and the whole bar is the thumb.
    b->setMax(0);
    takeLog();
    Env->drawAll();
    const Lines panes = takeLines("pane");
    EXPECT_EQ((Lines{"pane (10,10)-(30,30) clip (10,10)-(30,30)", "pane (10,90)-(30,110) clip (10,90)-(30,110)"}),
              panes);
    // The rectangle covers the whole bar, although only the two button panes are drawn.
    EXPECT_EQ(b->getAbsolutePosition(), b->getThumbRect());
}

TEST_F(ScrollBarTest, ABarWithoutTrackSaturates)
{
    // 60 long and 20 thick: L = 3T, the quotient has no finite value.
    CGUIScrollBar* b = bar(rect<s32>(10, 10, 30, 70));
    // Offset 31 divides +1 by 0 and gives plus infinity, which ends at the maximum. Offset 30 is 0
    // / 0, not a number, and offset 29 is minus infinity; both must end at 0.
    b->setPos(b->getPosFromMousePos(0, 10 + 31));
    EXPECT_EQ(100, b->getPos());
    b->setPos(b->getPosFromMousePos(0, 10 + 30));
    EXPECT_EQ(0, b->getPos());
    b->setPos(b->getPosFromMousePos(0, 10 + 29));
    EXPECT_EQ(0, b->getPos());
}

TEST_F(ScrollBarTest, DraggingTheThumbKeysAndStepButtons)
{
    CGUIScrollBar* b = bar();
    Env->drawAll();
    // At y 40 the pointer is on the centre of the thumb, which covers 30 to 50, so the press
    // starts a drag without moving anything or sending an event.
    post(testsupport::guiMousePress(20, 40));
    EXPECT_EQ(0, b->getPos());
    EXPECT_EQ(0u, scrollEvents());
    post(testsupport::guiMouseMove(20, 60));
    EXPECT_EQ(50, b->getPos());
    EXPECT_EQ(1u, scrollEvents());
    // The drag goes on outside the bar, up to the release.
    post(testsupport::guiMouseRelease(200, 300));
    EXPECT_EQ(100, b->getPos());
    EXPECT_EQ(2u, scrollEvents());
    post(testsupport::guiMouseMove(20, 40));
    EXPECT_EQ(100, b->getPos());

    Env->setFocus(b);
    takeLog();
    const struct
    {
        s32 key;
        s32 pos;
        // The rows build on each other, each starting from the position left by the row above.
        // 0x21 takes the large step of 50; 0x26 and 0x27 take the small step of 10 even though the
        // bar is vertical. A key that cannot move the bar further sends nothing.
        size_t events;
    } keys[] = {{0x22, 100, 0}, {0x21, 50, 1}, {0x26, 40, 1}, {0x27, 50, 1}, {0x24, 0, 1}, {0x25, 0, 0}, {0x23, 100, 1}};
    for (const auto& k : keys)
    {
        SCOPED_TRACE(k.key);
        // The press is absorbed even when the position stays the same; the release is passed on.
        EXPECT_TRUE(post(keyEvent(k.key, true)));
        EXPECT_FALSE(post(keyEvent(k.key, false)));
        EXPECT_EQ(k.pos, b->getPos());
        EXPECT_EQ(k.events, scrollEvents());
        takeLog();
    }
    EXPECT_FALSE(post(keyEvent(0x41, true)));

    // A step button sends also when nothing moved.
    post(testsupport::guiClick(20, 100));
    EXPECT_EQ(100, b->getPos());
    EXPECT_EQ(1u, scrollEvents());
    post(testsupport::guiClick(20, 20));
    EXPECT_EQ(90, b->getPos());
    EXPECT_EQ(2u, scrollEvents());
}

TEST_F(ScrollBarTest, WheelMovesOnlyWithTheFocus)
{
    CGUIScrollBar* b = bar();
    b->setPos(50);
    // Without the focus the wheel event is left for others, even with the pointer over the bar.
    EXPECT_FALSE(wheel(20, 60, 1.7f));
    EXPECT_EQ(50, b->getPos());
    EXPECT_EQ(0u, scrollEvents());

    Env->setFocus(b);
    // The wheel amount is cut to whole notches before it is multiplied by the small step: 1.7
    // counts as 1 and moves from 50 to 40. The -0.5 below counts as 0, yet it is absorbed and
    // sends an event.
    EXPECT_TRUE(wheel(20, 60, 1.7f));
    EXPECT_EQ(40, b->getPos());
    EXPECT_EQ(1u, scrollEvents());
    EXPECT_TRUE(wheel(20, 60, -0.5f));
    EXPECT_EQ(40, b->getPos());
    EXPECT_EQ(2u, scrollEvents());
}

TEST_F(ScrollBarTest, TrackClickingStepsOncePerDrawingAndTwoHundredMilliseconds)
{
    CGUIScrollBar* b = bar();
    Env->drawAll();
    // +70 is on the track below the thumb; it aims at 100.
    RealNow = 1000;
    post(testsupport::guiMousePress(20, 80));
    EXPECT_EQ(0, b->getPos());

    const struct
    {
        u32 now;
        s32 pos;
        // The first drawing takes a large step at once, to 50. The next one needs more than 200
        // ms, so 1200 is still too early and 1201 moves to 100. By 2000 the aim is reached and no
        // further event is sent.
        size_t events;
    } steps[] = {{1000, 50, 1}, {1000, 50, 1}, {1200, 50, 1}, {1201, 100, 2}, {2000, 100, 2}};
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.now);
        RealNow = s.now;
        Env->drawAll();
        EXPECT_EQ(s.pos, b->getPos());
        EXPECT_EQ(s.events, scrollEvents());
    }
}

TEST_F(ScrollBarTest, AReleaseOutsideAfterATrackClickChangesNothing)
{
    CGUIScrollBar* b = bar();
    Env->drawAll();
    RealNow = 1000;
    post(testsupport::guiMousePress(20, 80));
    Env->drawAll();
    EXPECT_EQ(50, b->getPos());
    // Unlike the end of a drag, this release does not carry the position to the pointer, which
    // would give 100. It also ends the stepping, so the drawing at 5000 moves nothing although the
    // waiting time is long past.
    post(testsupport::guiMouseRelease(200, 300));
    EXPECT_EQ(50, b->getPos());
    RealNow = 5000;
    Env->drawAll();
    EXPECT_EQ(50, b->getPos());
    EXPECT_EQ(1u, scrollEvents());
}

TEST_F(ScrollBarTest, DrawsTrackThumbAndButtonIcons)
{
    // The icons are set before the bar is made, because its buttons take their sprites from the
    // skin then.
    Skin->setIcon(EGDI_CURSOR_UP, 5);
    Skin->setIcon(EGDI_CURSOR_DOWN, 6);
    CGUIScrollBar* b = bar();
    EXPECT_EQ(5, b->getUpButton()->getSpriteIndex(EGBS_BUTTON_UP));
    EXPECT_EQ(6, b->getDownButton()->getSpriteIndex(EGBS_BUTTON_DOWN));
    EXPECT_TRUE(b->getUpButton()->isSubElement());
    EXPECT_FALSE(b->getUpButton()->isTabStop());
    takeLog();
    Env->drawAll();
    const std::string symbol = testsupport::guiColorText(Skin->getColor(EGDC_WINDOW_SYMBOL));
    const Lines got = takeLog();
    // The order matters, since later entries paint over earlier ones: track, thumb, then each
    // button with its icon. The track and thumb are clipped to the bar, each button to itself.
    const Lines want = {
        "fill " + testsupport::guiColorText(Skin->getColor(EGDC_SCROLLBAR)) +
            " (10,10)-(30,110) clip (10,10)-(30,110)",
        "pane (10,30)-(30,50) clip (10,10)-(30,110)",
        "pane (10,10)-(30,30) clip (10,10)-(30,30)",
        "sprite 5 (20,20) " + symbol + " from 0 at 0 centred",
        "pane (10,90)-(30,110) clip (10,90)-(30,110)",
        "sprite 6 (20,100) " + symbol + " from 0 at 0 centred",
    };
    EXPECT_EQ(want, got);

    // Without a skin nothing at all is drawn.
    Env->setSkin(nullptr);
    Env->drawAll();
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(ScrollBarTest, AttributesRoundTripAndTurnTheBar)
{
    CGUIScrollBar* h = bar(rect<s32>(0, 0, 100, 20), true);
    h->setMax(80);
    h->setPos(30);
    h->setSmallStep(3);
    h->setLargeStep(9);
    io::CAttributes* out = DUZ_NEW io::CAttributes();
    h->serializeAttributes(out);
    EXPECT_TRUE(out->getAttributeAsBool("Horizontal"));
    EXPECT_EQ(30, out->getAttributeAsInt("Value"));

    Skin->setIcon(EGDI_CURSOR_LEFT, 7);
    Skin->setIcon(EGDI_CURSOR_RIGHT, 8);
    CGUIScrollBar* v = bar();
    CGUIButton* up = v->getUpButton();
    // The vertical bar takes over the direction and the rectangle of the saved one, so its buttons
    // move to the left and right ends and get the other icons. They are the same button objects as
    // before, so pointers to them stay valid.
    v->deserializeAttributes(out);
    EXPECT_TRUE(v->isHorizontal());
    EXPECT_EQ(up, v->getUpButton());
    EXPECT_EQ(80, v->getMax());
    EXPECT_EQ(30, v->getPos());
    EXPECT_EQ(3, v->getSmallStep());
    EXPECT_EQ(9, v->getLargeStep());
    EXPECT_EQ(rect<s32>(0, 0, 20, 20), v->getUpButton()->getRelativePosition());
    EXPECT_EQ(rect<s32>(80, 0, 100, 20), v->getDownButton()->getRelativePosition());
    EXPECT_EQ(7, v->getUpButton()->getSpriteIndex(EGBS_BUTTON_UP));
    EXPECT_EQ(8, v->getDownButton()->getSpriteIndex(EGBS_BUTTON_UP));

    // Missing steps and maximum fall back.
    io::CAttributes* empty = DUZ_NEW io::CAttributes();
    // The bar still holds 80, 3 and 9 from the first reading, so the values below can only come
    // from the fallback.
    v->deserializeAttributes(empty);
    EXPECT_EQ(0, v->getMax());
    EXPECT_EQ(10, v->getSmallStep());
    EXPECT_EQ(50, v->getLargeStep());
    empty->drop();
    out->drop();
}

TEST_F(ScrollBarTest, CreatorAndFactory)
{
    // With no parent given, the element goes under the root, with a default size of 100 by 100.
    IGUIElement* e = Env->addGUIElement("scrollBar");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(EGUIET_SCROLL_BAR, e->getType());
    EXPECT_EQ(rect<s32>(0, 0, 100, 100), e->getRelativePosition());
    EXPECT_FALSE(static_cast<CGUIScrollBar*>(e)->isHorizontal());
    EXPECT_TRUE(e->isTabStop());
    EXPECT_EQ(Env->getRootGUIElement(), e->getParent());
}

} // namespace
} // namespace guitest

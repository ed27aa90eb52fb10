// The static text: word wrap, alignment, colours, border and background on
// the recording driver, the measures, the attributes, and the environment's
// tool tips on the driven timer.
#include "GUITestFixtures.h"

#include "gui/CGUIFont.h"
#include "gui/CGUIStaticText.h"
#include "gui/IGUIElementFactory.h"
#include "gui/IGUISkin.h"
#include "io/CAttributes.h"

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// Exercises static texts and tool tips in a test environment whose drawing is recorded as strings.
// The fixed-cell font writes its text calls to Log, which takeLog hands over and empties, while
// rectangles go to Driver->Calls, so a test clears both before the draw it measures. Line breaking
// is read directly from the element. The tool tip tests set the timer by hand, post mouse moves
// and draw, because a tip appears during a draw once its delay has passed.
class StaticTextTest : public GUIEnvironmentTest
{
protected:
    StaticTextTest() { Font = DUZ_NEW FixedCellFont(&Log); }
    ~StaticTextTest() override { Font->drop(); }

    // A static text of the given width with the fixed-cell font.
    CGUIStaticText* text(const wchar_t* t, s32 width, bool wordWrap = true)
    {
        // Each text starts at (10,20) and ends at y 80; the alignment numbers in the tests below
        // come from this rectangle.
        IGUIStaticText* e = Env->addStaticText(t, rect<s32>(10, 20, 10 + width, 80), false, wordWrap);
        e->setOverrideFont(Font);
        return static_cast<CGUIStaticText*>(e);
    }

    // Narrows the broken lines for comparison and shows a carriage return as '|', so one left in a
    // line would be visible in a failure. The cast suits only plain ASCII texts.
    static Lines lines(const CGUIStaticText* e)
    {
        Lines got;
        for (u32 i = 0; i < e->getBrokenLines().size(); ++i)
        {
            std::string narrow;
            for (const wchar_t* p = e->getBrokenLines()[i].c_str(); *p; ++p)
                narrow += *p == L'\r' ? '|' : static_cast<char>(*p);
            got.push_back(narrow);
        }
        return got;
    }

    FixedCellFont* Font = nullptr;
};

TEST_F(StaticTextTest, WordWrap)
{
    // Cells are 6 wide (the hyphen 4); a width of 40 leaves 34 for a line.
    const struct
    {
        const char* what;
        const wchar_t* text;
        // At 40, "abcd efgh" needs 9 × 6 = 54 and breaks, while "abcd-" needs 24 + 4 = 28 and fits
        // in 34. "abcdefgh" needs 48 but is a single word, so it stays whole.
        s32 width;
        // A line ended by a line break keeps a space in its place ("abc "), but a line wrapped at
        // a space does not.
        Lines want;
        // Breaking can change the stored text: a carriage return with a line feed is reduced to
        // the carriage return alone.
        const wchar_t* textAfter;
    } cases[] = {
        {"a line feed", L"abc\ndef", 200, {"abc ", "def"}, L"abc\ndef"},
        {"carriage return and line feed", L"abc\r\ndef", 200, {"abc ", "def"}, L"abc\rdef"},
        {"a lone carriage return", L"abc\rdef", 200, {"abc ", "def"}, L"abc\rdef"},
        {"breaking at a space drops it", L"abcd efgh", 40, {"abcd", "efgh"}, L"abcd efgh"},
        {"breaking at a hyphen keeps it", L"abcd-efgh", 40, {"abcd-", "efgh"}, L"abcd-efgh"},
        {"a first word that fills the line starts it", L"abcdefgh ij", 40, {"abcdefgh", "ij"}, L"abcdefgh ij"},
        {"a trailing line feed", L"abc\n", 200, {"abc ", ""}, L"abc\n"},
        {"an empty text", L"", 200, {""}, L""},
        {"fits on one line", L"ab cd", 200, {"ab cd"}, L"ab cd"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CGUIStaticText* e = text(c.text, c.width);
        EXPECT_EQ(c.want, lines(e));
        EXPECT_STREQ(c.textAfter, e->getText());
        e->remove();
    }
}

TEST_F(StaticTextTest, WrappedLinesDrawAsABlockWithTracking)
{
    Font->setTracking(2);
    // Each word is 24 wide and two with their space are 54, over the 34 available, so every word
    // gets its own line.
    CGUIStaticText* e = text(L"aaaa bbbb cccc", 40);
    ASSERT_EQ((Lines{"aaaa", "bbbb", "cccc"}), lines(e));
    // The measure counts lines only; the drawn block has the tracking too.
    EXPECT_EQ(30, e->getTextHeight());
    // The widest line is 4 × 6 = 24; tracking adds nothing to the width.
    EXPECT_EQ(24, e->getTextWidth());
    e->setTextAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT);
    takeLog();
    // The left edge is 50 - 24 = 26. Each line moves the whole rectangle down by 10 + 2 = 12, so
    // the lower edges go on to 92 and 104 although the element ends at 80.
    e->draw();
    const std::string ink = testsupport::guiColorText(Env->getSkin()->getColor(EGDC_BUTTON_TEXT));
    // Block height 3 × 10 + 2 × 2 = 34 above the bottom (80).
    EXPECT_EQ((Lines{"text 'aaaa' (26,46)-(50,80) " + ink, "text 'bbbb' (26,58)-(50,92) " + ink,
                     "text 'cccc' (26,70)-(50,104) " + ink}),
              takeLog());

    // Only the horizontal centring is passed on to the font, hence "h" without "v": the top of the
    // block is already worked out for all lines together.
    e->setTextAlignment(EGUIA_CENTER, EGUIA_CENTER);
    e->draw();
    // Top (20 + 80) / 2 - 34 / 2 = 33; centred horizontally by the font.
    EXPECT_EQ("text 'aaaa' (10,33)-(50,80) " + ink + " h", takeLog().front());
}

TEST_F(StaticTextTest, OneLineAlignmentColoursBorderAndBackground)
{
    CGUIStaticText* e = text(L"abc", 100, false);
    IGUISkin* skin = Env->getSkin();
    const std::string ink = testsupport::guiColorText(skin->getColor(EGDC_BUTTON_TEXT));
    const std::string grey = testsupport::guiColorText(skin->getColor(EGDC_GRAY_TEXT));
    const struct
    {
        const char* what;
        // The steps act on one element in turn and their effects add up, so the order matters. The
        // override colour is set while the element is still disabled, which shows that it wins
        // over the grey.
        std::function<void()> set;
        std::string want;
    } cases[] = {
        {"upper left", [] {}, "text 'abc' (10,20)-(110,80) " + ink},
        {"lower right", [e] { e->setTextAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT); },
         "text 'abc' (92,70)-(110,80) " + ink},
        {"centred", [e] { e->setTextAlignment(EGUIA_CENTER, EGUIA_CENTER); }, "text 'abc' (10,20)-(110,80) " + ink + " h v"},
        {"disabled", [e] {
             // The disabled case first undoes the centring of the case before it. Horizontal scale
             // gives the same rectangle as upper left.
             e->setTextAlignment(EGUIA_SCALE, EGUIA_UPPERLEFT);
             e->setEnabled(false);
         },
         "text 'abc' (10,20)-(110,80) " + grey},
        {"override colour", [e] { e->setOverrideColor(video::SColor::fromA8R8G8B8(0xFF112233)); },
         "text 'abc' (10,20)-(110,80) 0xFF112233"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.set();
        takeLog();
        e->draw();
        EXPECT_EQ(Lines{c.want}, takeLog());
    }

    // Background, then the flat sunken border, then the text moved in by
    // "TextDistanceX".
    e->setBackgroundColor(video::SColor::fromA8R8G8B8(0xFF0000FF));
    e->setDrawBorder(true);
    Driver->Calls.clear();
    takeLog();
    e->draw();
    // One call is the fill and the other four are the border. The assertion stops the test before
    // the indexing below could run past the end.
    ASSERT_EQ(5u, Driver->Calls.size());
    EXPECT_EQ("rect 0xFF0000FF (10,20)-(110,80) clip (10,20)-(110,80)", Driver->Calls[0]);
    EXPECT_EQ("rect " + testsupport::guiColorText(skin->getColor(EGDC_3D_SHADOW)) + " (10,20)-(110,21) clip (10,20)-(110,80)",
              Driver->Calls[1]);
    // The left edge is 10 + 2 = 12, and the override colour from the last case is still in force.
    EXPECT_EQ(Lines{"text 'abc' (12,20)-(110,80) 0xFF112233"}, takeLog());

    // An empty text draws only the fill and the pane.
    e->setText(L"");
    Driver->Calls.clear();
    e->draw();
    EXPECT_EQ(5u, Driver->Calls.size());
    EXPECT_EQ(Lines{}, takeLog());
}

TEST_F(StaticTextTest, AttributesAndTheirDefaults)
{
    CGUIStaticText* e = text(L"abc", 100);
    e->setDrawBorder(true);
    e->setOverrideColor(video::SColor::fromA8R8G8B8(0xFF445566));
    e->setTextAlignment(EGUIA_CENTER, EGUIA_LOWERRIGHT);
    io::CAttributes* out = DUZ_NEW io::CAttributes();
    e->serializeAttributes(out);
    // The count covers all the attributes written for the element, inherited ones included, so
    // adding or removing one changes this number.
    EXPECT_EQ(23u, out->getAttributeCount());
    EXPECT_STREQ("center", out->getAttributeAsEnumeration("HTextAlign"));

    // The copy starts with an empty text and without word wrap, so the values checked below must
    // have come from the attributes.
    CGUIStaticText* copy = text(L"", 10, false);
    // The colour and its switch are separate attributes: the colour is read back even when the
    // switch is off.
    out->setAttribute("OverrideColorEnabled", false);
    copy->deserializeAttributes(out);
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0xFF445566), copy->getOverrideColor());
    EXPECT_FALSE(copy->isOverrideColorEnabled());
    EXPECT_TRUE(copy->isWordWrapEnabled());
    EXPECT_STREQ(L"abc", copy->getText());

    io::CAttributes* empty = DUZ_NEW io::CAttributes();
    // Missing attributes do not keep the present values: word wrap falls back from true to false
    // and the colour to 0.
    copy->deserializeAttributes(empty);
    EXPECT_FALSE(copy->isWordWrapEnabled());
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0), copy->getOverrideColor());
    empty->drop();
    out->drop();
}

TEST_F(StaticTextTest, FactoryMakesTheBuiltTypesByName)
{
    IGUIElementFactory* factory = Env->getDefaultGUIElementFactory();
    ASSERT_NE(nullptr, factory);
    EXPECT_EQ(1u, Env->getRegisteredGUIElementFactoryCount());
    EXPECT_EQ(22, factory->getCreatableGUIElementTypeCount());
    // Valid indices run from 0 to 21. Outside them, on either side, the type is the plain element
    // and the name is null.
    EXPECT_EQ(EGUIET_ELEMENT, factory->getCreateableGUIElementType(22));
    EXPECT_EQ(EGUIET_ELEMENT, factory->getCreateableGUIElementType(-1));
    EXPECT_EQ(nullptr, factory->getCreateableGUIElementTypeName(22));
    EXPECT_STREQ("staticText", factory->getCreateableGUIElementTypeName(EGUIET_STATIC_TEXT));

    ProbeElement* parent = probe("p", rect<s32>(5, 5, 300, 300));
    // Type names are matched with their case, so the capital S finds nothing.
    EXPECT_EQ(nullptr, Env->addGUIElement("StaticText", parent));
    IGUIElement* st = Env->addGUIElement("staticText", parent);
    ASSERT_NE(nullptr, st);
    EXPECT_EQ(parent, st->getParent());
    EXPECT_EQ(EGUIET_STATIC_TEXT, st->getType());
    // The position is relative, so the parent's own offset of (5,5) does not show in it.
    EXPECT_EQ(rect<s32>(0, 0, 100, 100), st->getRelativePosition());
    EXPECT_EQ(-1, st->getID());
    EXPECT_TRUE(static_cast<IGUIStaticText*>(st)->isWordWrapEnabled());
    // Without a parent the element goes under the root, and the fader's default rectangle covers
    // the whole 480 × 320 screen.
    IGUIElement* fader = Env->addGUIElement("inOutFader");
    ASSERT_NE(nullptr, fader);
    EXPECT_EQ(Env->getRootGUIElement(), fader->getParent());
    EXPECT_EQ(rect<s32>(0, 0, 480, 320), fader->getRelativePosition());
}

// Sets up two separate hover targets with different tips. moveAt and drawAt both set the clock
// first, so that the event or the draw sees the time the test means.
class ToolTipTest : public GUIEnvironmentTest
{
protected:
    void SetUp() override
    {
        a = probe("a", rect<s32>(10, 10, 110, 110));
        a->setToolTipText(L"Hint");
        a->AbsorbInput = false;
        b = probe("b", rect<s32>(200, 10, 300, 110));
        b->setToolTipText(L"Other");
        b->AbsorbInput = false;
        // Measured from the built-in font, so the expected rectangles follow the font's real
        // width.
        hintWidth = Env->getBuiltInFont()->getDimension(L"Hint").Width;
    }

    void moveAt(u32 now, s32 x, s32 y)
    {
        os::Timer::setTime(now);
        post(testsupport::guiMouseMove(x, y));
    }
    // Returns null as long as the draw has not brought up a tip.
    IGUIStaticText* drawAt(u32 now)
    {
        os::Timer::setTime(now);
        Env->drawAll();
        return Env->getToolTip();
    }

    ProbeElement* a = nullptr;
    ProbeElement* b = nullptr;
    s32 hintWidth = 0;
};

TEST_F(ToolTipTest, ShownAfterTheDelayAboveThePointer)
{
    moveAt(0, 50, 60);
    // The hover began at 0 and the delay is 1000 ms, so 999 is the last moment without a tip.
    EXPECT_EQ(nullptr, drawAt(999));
    IGUIStaticText* tip = drawAt(1000);
    ASSERT_NE(nullptr, tip);
    EXPECT_STREQ(L"Hint", tip->getText());
    EXPECT_TRUE(tip->isSubElement());
    EXPECT_EQ(Env->getRootGUIElement(), tip->getParent());
    // "TextDistanceX" 2 and "TextDistanceY" 0 of the metallic skin; one line
    // of the built-in font, 10 high, its top 11 above the bottom edge.
    EXPECT_EQ(rect<s32>(50, 60 - 11, 50 + hintWidth + 4, 60 - 11 + 10), tip->getRelativePosition());
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0xC8000000), tip->getOverrideColor());

    // Another hover removes it.
    moveAt(1100, 250, 60);
    EXPECT_EQ(nullptr, Env->getToolTip());
    // The two children left are the probes: the tip has been taken out of the root, not just
    // hidden.
    EXPECT_EQ(2u, Env->getRootGUIElement()->getChildren().size());
    // Having just seen one, the next comes sooner: the delay went on, 500 ms
    // later.
    EXPECT_EQ(500u, Env->getToolTipEnterTime());
    // The start of 500 plus the delay of 1000 is 1500, only 400 ms after the move.
    EXPECT_NE(nullptr, drawAt(1500));
}

TEST_F(ToolTipTest, DelayCountsFromTheHoverAfterALongRun)
{
    moveAt(100000, 50, 60);
    EXPECT_EQ(100000u, Env->getToolTipEnterTime());
    moveAt(100100, 250, 60);
    // Moved on 100 ms later: the start never passes now.
    EXPECT_EQ(100100u, Env->getToolTipEnterTime());
    // A start moved on by 500 to 100600 would lie ahead of the clock, and an unsigned difference
    // would wrap to a huge value and show the tip at once.
    EXPECT_EQ(nullptr, drawAt(100101));
    EXPECT_EQ(nullptr, drawAt(101099));
    EXPECT_NE(nullptr, drawAt(101100));

    // The two example starts: moved on after 300 ms, and soon after start.
    moveAt(110000, 50, 60);
    moveAt(110300, 250, 60);
    EXPECT_EQ(110300u, Env->getToolTipEnterTime());
    moveAt(110900, 50, 60);
    // Here 110300 + 500 = 110800 is already past at 110900, so it can stand as the start.
    EXPECT_EQ(110800u, Env->getToolTipEnterTime());
}

TEST_F(ToolTipTest, ShiftedInsideTheScreenButNotOnANarrowerRoot)
{
    // The target now reaches the right edge of the screen. A tip starting at x 478 would run past
    // 480, so it is moved left until its right edge is exactly 480.
    a->setRelativePosition(rect<s32>(400, 0, 480, 320));
    moveAt(0, 478, 300);
    IGUIStaticText* tip = drawAt(1000);
    ASSERT_NE(nullptr, tip);
    EXPECT_EQ(480, tip->getRelativePosition().LowerRightCorner.X);
    EXPECT_EQ(480 - hintWidth - 4, tip->getRelativePosition().UpperLeftCorner.X);

    // The tip's own rectangle near the top moves down into the screen.
    moveAt(2000, 250, 60);
    // Going to the other probe and back makes this a new hover. At y 5 the tip's top would be 5 -
    // 11 = -6, so it is moved down to 0.
    moveAt(2100, 420, 5);
    tip = drawAt(5000);
    ASSERT_NE(nullptr, tip);
    EXPECT_EQ(0, tip->getRelativePosition().UpperLeftCorner.Y);

    // A screen narrower than the tip leaves it where it is.
    moveAt(6000, 250, 60);
    Driver->OnResize(core::dimension2d<s32>(20, 320));
    // This draw comes before the probe is moved and the tip is timed, so that the environment has
    // met the new size.
    Env->drawAll();
    a->setRelativePosition(rect<s32>(0, 0, 20, 320));
    moveAt(6100, 10, 100);
    tip = drawAt(9000);
    ASSERT_NE(nullptr, tip);
    // The left edge stays at the pointer's x of 10, even though the tip then runs past the right
    // edge at 20.
    EXPECT_EQ(10, tip->getRelativePosition().UpperLeftCorner.X);
}

} // namespace
} // namespace guitest

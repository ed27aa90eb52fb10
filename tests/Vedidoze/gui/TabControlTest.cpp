// The tab control and its pages: adding and registering pages, the active
// page and TabChanged, removal, overflow with the scroll buttons, the tab
// strip's hit test, pages read in from attributes, and the drawing.
#include "ListWidgetFixtures.h"

#include "gui/CGUITabControl.h"
#include "gui/IGUIButton.h"
#include "io/CAttributes.h"
#include "support/CapturingLogger.h"

#include <algorithm>

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

class TabControlTest : public ListWidgetTest
{
protected:
    // 200 × 120 at (10, 10); the strip is 32 high (button height 30 + 2).
    CGUITabControl* control()
    {
        IGUITabControl* c = Env->addTabControl(rect<s32>(10, 10, 210, 130), nullptr, true, true, 8);
        Acting.name(c, "tc");
        return static_cast<CGUITabControl*>(c);
    }

    // A page made apart from the control's addTab, not yet registered.
    CGUITab* page(CGUITabControl* c, s32 number, const wchar_t* caption = L"p")
    {
        CGUITab* p = static_cast<CGUITab*>(Env->addTab(rect<s32>(0, 0, 50, 50), c));
        p->setNumber(number);
        p->setText(caption);
        return p;
    }

    size_t changes() const
    {
        return static_cast<size_t>(std::count(Log.begin(), Log.end(), std::string("TabChanged tc")));
    }

    static std::vector<s32> numbers(CGUITabControl* c)
    {
        std::vector<s32> got;
        for (s32 i = 0; i < c->getTabCount(); ++i)
            got.push_back(c->getTab(i) ? c->getTab(i)->getNumber() : -9);
        return got;
    }
};

TEST_F(TabControlTest, AddingPagesAndChoosingTheActiveOne)
{
    CGUITabControl* c = control();
    EXPECT_EQ(-1, c->getActiveTab());
    EXPECT_EQ(32, c->getTabHeight());
    IGUITab* first = c->addTab(L"One", 3);
    IGUITab* second = c->addTab(L"Two");
    EXPECT_EQ(0, c->getActiveTab());
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(rect<s32>(1, 32, 199, 119), first->getRelativePosition());
    EXPECT_EQ(0u, changes());

    EXPECT_TRUE(c->setActiveTab(0));
    EXPECT_EQ(0u, changes());
    EXPECT_TRUE(c->setActiveTab(second));
    EXPECT_EQ(1u, changes());
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(c->setActiveTab(2));
    EXPECT_FALSE(c->setActiveTab(-1));
    EXPECT_EQ(nullptr, c->getTab(2));

    c->setTabHeight(-5);
    EXPECT_EQ(0, c->getTabHeight());
    // A height from a file past any screen is cut, so the layout cannot
    // overflow.
    c->setTabHeight(0x7FFFFFFF);
    EXPECT_EQ(CGUITabControl::MaxTabHeight, c->getTabHeight());
    c->setTabExtraWidth(-1);
    EXPECT_EQ(0, c->getTabExtraWidth());

    // Without a skin no page can be added.
    Env->setSkin(nullptr);
    EXPECT_EQ(nullptr, c->addTab(L"Three"));
}

TEST_F(TabControlTest, RegisteredPagesTakeTheirNumbers)
{
    CGUITabControl* c = control();
    CGUITab* five = page(c, 5);
    c->addTab(five);
    EXPECT_EQ(6, c->getTabCount());
    EXPECT_EQ(five, c->getTab(5));
    EXPECT_EQ(nullptr, c->getTab(0));
    EXPECT_EQ(5, c->getActiveTab());
    EXPECT_TRUE(five->isVisible());

    // A taken number moves the earlier page to the end.
    CGUITab* other = page(c, 5);
    c->addTab(other);
    EXPECT_EQ(other, c->getTab(5));
    EXPECT_EQ(five, c->getTab(6));
    EXPECT_EQ(6, five->getNumber());
    c->addTab(other);
    EXPECT_EQ(7, c->getTabCount());

    // Numbers a file cannot mean place the page at the end.
    testsupport::CapturingLogger logger;
    CGUITab* huge = page(c, 5000);
    c->addTab(huge);
    EXPECT_EQ(7, huge->getNumber());
    EXPECT_TRUE(logger.contains("page number", ELL_ERROR));
    CGUITab* negative = page(c, -7);
    c->addTab(negative);
    EXPECT_EQ(8, negative->getNumber());
}

TEST_F(TabControlTest, RemovalRenumbersAndKeepsAnActivePageShown)
{
    CGUITabControl* c = control();
    IGUITab* a = c->addTab(L"a");
    IGUITab* b = c->addTab(L"b");
    IGUITab* d = c->addTab(L"d");
    c->setActiveTab(2);
    takeLog();
    a->remove();
    EXPECT_EQ((std::vector<s32>{0, 1}), numbers(c));
    EXPECT_EQ(b, c->getTab(0));
    // An earlier page's removal moves the active index with its page.
    EXPECT_EQ(1, c->getActiveTab());
    EXPECT_EQ(d, c->getTab(c->getActiveTab()));
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(b->isVisible());

    takeLog();
    // The active page goes: the one that moves into its place (else the new
    // last one) becomes active and visible, without an event.
    d->remove();
    EXPECT_EQ(0, c->getActiveTab());
    EXPECT_TRUE(b->isVisible());
    IGUITab* e = c->addTab(L"e");
    c->setActiveTab(0);
    takeLog();
    b->remove();
    EXPECT_EQ(0, c->getActiveTab());
    EXPECT_EQ(e, c->getTab(0));
    EXPECT_TRUE(e->isVisible());
    e->remove();
    EXPECT_EQ(-1, c->getActiveTab());
    EXPECT_EQ(0u, changes());
}

TEST_F(TabControlTest, OverflowShowsTheScrollButtons)
{
    CGUITabControl* c = control();
    // Each tab is 10 × 6 + 20 = 80 wide; the buttons keep 37 free.
    for (int i = 0; i < 3; ++i)
        c->addTab(L"aaaaaaaaaa");
    EXPECT_EQ(37, c->getScrollButtonsWidth());
    EXPECT_TRUE(c->areScrollButtonsShown());
    EXPECT_TRUE(c->getScrollRightButton()->isVisible());
    EXPECT_EQ(rect<s32>(162, 9, 177, 24), c->getScrollLeftButton()->getRelativePosition());
    EXPECT_EQ(rect<s32>(178, 9, 193, 24), c->getScrollRightButton()->getRelativePosition());

    const struct
    {
        bool right;
        s32 first;
    } steps[] = {{true, 1}, {true, 1}, {false, 0}, {false, 0}, {true, 1}};
    for (const auto& s : steps)
    {
        post(testsupport::guiClick(s.right ? 10 + 185 : 10 + 170, 10 + 15));
        EXPECT_EQ(s.first, c->getFirstVisibleTab());
    }
    // Scrolled, the buttons stay although the rest would fit.
    c->getTab(2)->remove();
    EXPECT_FALSE(c->needScrollControl(0, false));
    EXPECT_TRUE(c->areScrollButtonsShown());
}

TEST_F(TabControlTest, ClicksOnTheStripSelectTheLeftTabOnASharedBorder)
{
    CGUITabControl* c = control();
    c->addTab(L"aaaa");
    c->addTab(L"bbbb");
    // Tab 0 spans 12 to 56, tab 1 56 to 100.
    const struct
    {
        s32 x, y;
        s32 active;
        size_t changes;
    } clicks[] = {{60, 20, 1, 1}, {56, 20, 0, 2}, {57, 20, 1, 3}, {57, 20, 1, 3}, {30, 60, 1, 3}, {150, 20, 1, 3}};
    for (const auto& k : clicks)
    {
        SCOPED_TRACE(k.x);
        post(testsupport::guiClick(k.x, k.y));
        EXPECT_EQ(k.active, c->getActiveTab());
        EXPECT_EQ(k.changes, changes());
    }
}

TEST_F(TabControlTest, PagesReadInRegisterInFileOrder)
{
    CGUITabControl* c = control();
    io::CAttributes* in = DUZ_NEW io::CAttributes();
    in->addInt("TabNumber", 0);
    in->addBool("Visible", false);
    in->addRect("Rect", rect<s32>(1, 32, 199, 119));
    in->addBool("Enabled", true);
    const struct
    {
        s32 number;
        bool visible;
        s32 active;
    } pages[] = {{1, false, 1}, {0, true, 0}, {2, false, 0}, {3, true, 3}};
    for (const auto& p : pages)
    {
        IGUITab* tab = Env->addTab(rect<s32>(0, 0, 10, 10), c);
        in->setAttribute("TabNumber", p.number);
        in->setAttribute("Visible", p.visible);
        tab->deserializeAttributes(in);
        EXPECT_EQ(tab, c->getTab(p.number));
        EXPECT_EQ(p.active, c->getActiveTab()) << p.number;
    }
    // A number below -1 reads as -1: the page goes to the end.
    IGUITab* low = Env->addTab(rect<s32>(0, 0, 10, 10), c);
    in->setAttribute("TabNumber", -5);
    low->deserializeAttributes(in);
    EXPECT_EQ(4, low->getNumber());
    EXPECT_EQ(low, c->getTab(4));

    io::CAttributes* out = DUZ_NEW io::CAttributes();
    c->serializeAttributes(out);
    CGUITabControl* copy = static_cast<CGUITabControl*>(Env->addGUIElement("tabControl"));
    ASSERT_NE(nullptr, copy);
    copy->deserializeAttributes(out);
    EXPECT_EQ(32, copy->getTabHeight());
    EXPECT_EQ(-1, copy->getActiveTab());
    in->drop();
    out->drop();
}

TEST_F(TabControlTest, DrawsTabButtonsLinesAndTheBody)
{
    CGUITabControl* c = control();
    takeLog();
    Driver->Calls.clear();
    Env->drawAll();
    const auto colour = [this](EGUI_DEFAULT_COLOR k) { return testsupport::guiColorText(PaneSkin->getColor(k)); };
    const std::string clip = " clip (10,10)-(210,130)";
    EXPECT_EQ((Lines{"rect " + colour(EGDC_3D_HIGH_LIGHT) + " (10,10)-(210,130)" + clip,
                     "rect " + colour(EGDC_3D_HIGH_LIGHT) + " (10,43)-(210,44)" + clip}),
              Driver->Calls);
    EXPECT_EQ(Lines{"body border filled (10,10)-(210,130) 32"}, takeLog());

    IGUITab* a = c->addTab(L"aaaa");
    c->addTab(L"bbbb");
    a->setTextColor(video::SColor::fromA8R8G8B8(0xFF102030));
    takeLog();
    Driver->Calls.clear();
    Env->drawAll();
    const Lines want = {
        "tab (56,12)-(100,44) top",
        "text 'bbbb' (56,12)-(100,44) " + colour(EGDC_BUTTON_TEXT) + " h v",
        "tab active (10,10)-(58,44) top",
        "text 'aaaa' (10,10)-(58,44) 0xFF102030 h v",
        "body border filled (10,10)-(210,130) 32",
    };
    EXPECT_EQ(want, takeLog());
    EXPECT_EQ((Lines{"rect " + colour(EGDC_3D_HIGH_LIGHT) + " (10,43)-(11,44)" + clip,
                     "rect " + colour(EGDC_3D_HIGH_LIGHT) + " (56,43)-(210,44)" + clip}),
              Driver->Calls);

    // Along the bottom without an active page the line reaches x 1000.
    c->setTabVerticalAlignment(EGUIA_LOWERRIGHT);
    c->getTab(0)->remove();
    c->getTab(0)->remove();
    Driver->Calls.clear();
    Env->drawAll();
    ASSERT_EQ(2u, Driver->Calls.size());
    EXPECT_EQ("rect " + colour(EGDC_3D_DARK_SHADOW) + " (10,96)-(1000,97)" + clip, Driver->Calls[1]);
}

} // namespace
} // namespace guitest

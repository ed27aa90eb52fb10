// The tool bar: its place below the full-width bars of its parent, its
// image buttons from left to right, what it absorbs and its width.
#include "MenuFixtures.h"

#include "gui/CGUIToolBar.h"
#include "gui/IGUIButton.h"
#include "video/IImage.h"
#include "video/ITexture.h"

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

class ToolBarTest : public MenuEnvironmentTest
{
protected:
    video::ITexture* texture(const c8* name, s32 w, s32 h)
    {
        video::IImage* image = Driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<s32>(w, h));
        video::ITexture* t = Driver->addTexture(name, image);
        image->drop();
        return t;
    }
};

TEST_F(ToolBarTest, PlacedBelowTheFullWidthBars)
{
    ASSERT_EQ(30, Skin->getSize(EGDS_MENU_HEIGHT));
    IGUIToolBar* first = Env->addToolBar();
    EXPECT_EQ(rect<s32>(0, 0, 480, 30), first->getAbsolutePosition());
    IGUIToolBar* second = Env->addToolBar();
    EXPECT_EQ(rect<s32>(0, 30, 480, 60), second->getAbsolutePosition());
    first->remove();
    second->remove();

    // The children are walked once, in list order.
    probe("lower", rect<s32>(0, 30, 480, 60));
    probe("upper", rect<s32>(0, 0, 480, 30));
    IGUIToolBar* third = Env->addToolBar();
    EXPECT_EQ(rect<s32>(0, 30, 480, 60), third->getAbsolutePosition());

    // Without a skin the bar asks for no height; the element base keeps
    // every element at least one pixel high.
    Env->setSkin(nullptr);
    ProbeElement* p = probe("p", rect<s32>(0, 100, 200, 200));
    IGUIToolBar* flat = Env->addToolBar(p);
    EXPECT_EQ(rect<s32>(0, 0, 200, 1), flat->getRelativePosition());
}

TEST_F(ToolBarTest, ImageButtonsFromLeftToRight)
{
    CGUIToolBar* bar = static_cast<CGUIToolBar*>(Env->addToolBar());
    video::ITexture* icon = texture("icon", 16, 16);
    IGUIButton* a = bar->addButton(5, L"a", L"tip", icon, nullptr, true, true);
    IGUIButton* b = bar->addButton(6, nullptr, nullptr, icon);
    EXPECT_EQ(rect<s32>(8, 2, 32, 24), a->getRelativePosition());
    EXPECT_EQ(rect<s32>(35, 2, 59, 24), b->getRelativePosition());
    EXPECT_EQ(bar, a->getParent());
    EXPECT_EQ(5, a->getID());
    EXPECT_STREQ(L"a", a->getText());
    EXPECT_STREQ(L"tip", a->getToolTipText().c_str());
    EXPECT_TRUE(a->isPushButton());
    EXPECT_TRUE(a->isAlphaChannelUsed());
    EXPECT_FALSE(b->isPushButton());
    EXPECT_STREQ(L"", b->getText());

    // A button without an image is laid out as an empty image, and the next
    // one still goes to its right.
    IGUIButton* c = bar->addButton(7, L"c");
    EXPECT_EQ(rect<s32>(62, 2, 70, 8), c->getRelativePosition());
    IGUIButton* d = bar->addButton(8, nullptr, nullptr, icon);
    EXPECT_EQ(rect<s32>(73, 2, 97, 24), d->getRelativePosition());
}

TEST_F(ToolBarTest, APressOnTheBarIsAbsorbedTheRestPassedOn)
{
    ProbeElement* p = probe("p", rect<s32>(0, 0, 480, 320));
    CGUIToolBar* bar = static_cast<CGUIToolBar*>(Env->addToolBar(p));
    video::ITexture* icon = texture("icon", 16, 16);
    bar->addButton(1, nullptr, nullptr, icon);
    bar->addButton(2, nullptr, nullptr, icon);
    Env->setFocus(bar);
    takeLog();
    // Between the two buttons.
    EXPECT_TRUE(post(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 33, 10)));
    EXPECT_TRUE(post(mouseEvent(EMIE_LMOUSE_LEFT_UP, 33, 10)));
    EXPECT_TRUE(post(mouseEvent(EMIE_MOUSE_MOVED, 33, 12)));
    SEvent wheel = mouseEvent(EMIE_MOUSE_WHEEL, 33, 12);
    wheel.MouseInput.Wheel = 1.0f;
    EXPECT_TRUE(post(wheel));
    Lines probeLines;
    for (const std::string& line : takeLog())
        if (line.rfind("p ", 0) == 0)
            probeLines.push_back(line);
    EXPECT_EQ((Lines{"p release", "p move", "p wheel"}), probeLines);

    // Disabled, it passes the press on too.
    bar->setEnabled(false);
    post(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 33, 10));
    EXPECT_EQ("p press", takeLog().back());
}

TEST_F(ToolBarTest, FollowsTheParentsWidth)
{
    ProbeElement* p = probe("p", rect<s32>(0, 0, 300, 200));
    IGUIToolBar* bar = Env->addToolBar(p);
    EXPECT_EQ(rect<s32>(0, 0, 300, 30), bar->getRelativePosition());
    p->setRelativePosition(rect<s32>(0, 0, 400, 200));
    EXPECT_EQ(rect<s32>(0, 0, 400, 30), bar->getAbsolutePosition());

    // Drawn as the skin's tool bar, under its buttons.
    Driver->Calls.clear();
    bar->draw();
    EXPECT_FALSE(Driver->Calls.empty());
    Env->setSkin(nullptr);
    Driver->Calls.clear();
    bar->draw();
    EXPECT_TRUE(Driver->Calls.empty());
}

} // namespace
} // namespace guitest

// drawAll: the root follows the screen (turned by a quarter for orientations
// 1 and 3 on a portrait screen), the tree draws in list order and hidden subtrees stay out.
#include "GUITestFixtures.h"

#include "gui/IGUIInOutFader.h"

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

class DrawAllTest : public GUIEnvironmentTest
{
};

TEST_F(DrawAllTest, RootTakesTheScreenSizeAndTheTreeFollowsItsAlignments)
{
    ProbeElement* corner = probe("corner", rect<s32>(400, 250, 470, 310));
    corner->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT);
    // A landscape screen (the desktop's window) is never turned; a portrait
    // one (the phone's) lies across for orientations 1 and 3, as the driver
    // turns 2D output only onto a portrait screen.
    const struct
    {
        core::dimension2d<s32> screen;
        video::E_ORTHO_ORIENTATION orientation;
        rect<s32> root;
        rect<s32> corner;
    } cases[] = {
        {{480, 320}, video::EOO_0, {0, 0, 480, 320}, {400, 250, 470, 310}},
        {{480, 320}, video::EOO_90, {0, 0, 480, 320}, {400, 250, 470, 310}},
        {{480, 320}, video::EOO_180, {0, 0, 480, 320}, {400, 250, 470, 310}},
        {{480, 320}, video::EOO_270, {0, 0, 480, 320}, {400, 250, 470, 310}},
        {{320, 480}, video::EOO_0, {0, 0, 320, 480}, {240, 410, 310, 470}},
        {{320, 480}, video::EOO_90, {0, 0, 480, 320}, {400, 250, 470, 310}},
        {{320, 480}, video::EOO_180, {0, 0, 320, 480}, {240, 410, 310, 470}},
        {{320, 480}, video::EOO_270, {0, 0, 480, 320}, {400, 250, 470, 310}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.screen.Width << "x" << c.screen.Height << " orientation "
                                        << c.orientation);
        Driver->OnResize(c.screen);
        Driver->setOrthoOrientation(c.orientation);
        Env->drawAll();
        EXPECT_EQ(c.root, Env->getRootGUIElement()->getAbsolutePosition());
        EXPECT_EQ(c.root, Env->getRootGUIElement()->getAbsoluteClippingRect());
        EXPECT_EQ(c.corner, corner->getAbsolutePosition());
    }

    // A resized screen is followed as well.
    Driver->setOrthoOrientation(video::EOO_0);
    Driver->OnResize(core::dimension2d<s32>(500, 330));
    Env->drawAll();
    EXPECT_EQ(rect<s32>(420, 260, 490, 320), corner->getAbsolutePosition());
}

TEST_F(DrawAllTest, ElementsDrawInListOrderParentsBeforeChildren)
{
    ProbeElement* a = probe("a", rect<s32>(0, 0, 100, 100));
    probe("a1", rect<s32>(10, 10, 20, 20), a);
    ProbeElement* b = probe("b", rect<s32>(200, 0, 300, 100));
    ProbeElement* hidden = probe("hidden", rect<s32>(0, 0, 10, 10));
    probe("below-hidden", rect<s32>(0, 0, 5, 5), hidden);
    hidden->setVisible(false);
    IGUIInOutFader* fader = Env->addInOutFader();
    fader->fadeOut(1000);

    Env->drawAll();
    EXPECT_EQ((Lines{"draw a (0,0)-(100,100)", "draw a1 (10,10)-(20,20)", "draw b (200,0)-(300,100)"}), takeLog());
    // The fader, last in the list, covers the frame after everything else.
    EXPECT_EQ((Lines{"rect 0x00000000 (0,0)-(480,320) clip (0,0)-(480,320)"}), Driver->Calls);

    Env->getRootGUIElement()->bringToFront(a);
    Env->drawAll();
    EXPECT_EQ((Lines{"draw b (200,0)-(300,100)", "draw a (0,0)-(100,100)", "draw a1 (10,10)-(20,20)"}), takeLog());

    Env->getRootGUIElement()->setVisible(false);
    Env->drawAll();
    EXPECT_EQ(Lines{}, takeLog());
    (void)b;
}

TEST_F(DrawAllTest, ClearEmptiesTheTreeButKeepsResourcesAndSendsNothing)
{
    ProbeElement* a = probe("a", rect<s32>(0, 0, 100, 100));
    IGUISpriteBank* bank = Env->addEmptySpriteBank("icons");
    Env->setFocus(a);
    Env->postEventFromUser(testsupport::guiMouseMove(10, 10));
    takeLog();

    Env->clear();
    EXPECT_TRUE(Env->getRootGUIElement()->getChildren().empty());
    EXPECT_EQ(nullptr, Env->getFocus());
    EXPECT_EQ(nullptr, Env->getHovered());
    EXPECT_EQ(Lines{}, takeLog());
    EXPECT_EQ(bank, Env->getSpriteBank("icons"));
}

} // namespace
} // namespace guitest

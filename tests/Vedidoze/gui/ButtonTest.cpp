// The button: its press, key and focus state machine with the clicks counted
// at the user's receiver, its drawing per state on the recording skin and
// driver, its images, sprites and attributes.
#include "GUIWidgetFixtures.h"

#include "gui/CGUIButton.h"
#include "io/CAttributes.h"
#include "support/FakeTexture.h"

#include <sstream>

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// Each test drives one button that button() registers in Acting as "b", which is why the
// receiver's lines in Log read "ButtonClicked b". Input goes in through run() or straight to
// OnEvent(), and clicks() reads Log without emptying it, so it has to be called before takeLog().
class ButtonTest : public GUIWidgetTest
{
protected:
    // The button spans (10,10)-(60,40), so it is 50 by 30 with its centre at (35,25); the drawing
    // expectations below are worked out from these numbers.
    CGUIButton* button(const wchar_t* text = nullptr)
    {
        IGUIButton* b = Env->addButton(rect<s32>(10, 10, 60, 40), nullptr, 5, text);
        Acting.name(b, "b");
        return static_cast<CGUIButton*>(b);
    }

    // Runs steps such as "press in", "release out", "down 32", "up 13",
    // "focus" (the environment gives the button the focus) and "leave" (the
    // focus moves to another element).
    void run(CGUIButton* b, const std::vector<std::string>& steps)
    {
        // Steps run in order and share the environment's focus, so a key step reaches the button
        // only after "focus" or a press has given it the focus. A verb outside the list posts
        // nothing and raises no error.
        for (const std::string& step : steps)
        {
            // A fresh stream and fresh strings for each step leave arg empty for one-word steps
            // such as "focus".
            std::istringstream words(step);
            std::string verb, arg;
            words >> verb >> arg;
            // The value serves as both coordinates: "in" is (20,20), inside the button, and
            // anything else is (200,200), outside it. The element made by "leave" starts at
            // (300,300), so a later "release in" still lands on the button.
            const s32 x = arg == "in" ? 20 : 200;
            if (verb == "press")
                post(testsupport::guiMousePress(x, x));
            else if (verb == "release")
                post(testsupport::guiMouseRelease(x, x));
            else if (verb == "down" || verb == "up")
                post(keyEvent(std::stoi(arg), verb == "down"));
            else if (verb == "focus")
                Env->setFocus(b);
            else if (verb == "leave")
                Env->setFocus(probe("other", rect<s32>(300, 300, 310, 310)));
        }
    }

    size_t clicks() const
    {
        size_t n = 0;
        // The comparison adds one for an exact match and zero otherwise, so events of other
        // elements and other events of this button don't count.
        for (const std::string& line : Log)
            n += line == "ButtonClicked b";
        return n;
    }
};

TEST_F(ButtonTest, StateMachineCountsClicksAtTheReceiver)
{
    // A push button changes its state on release, not on press, which is why a press alone leaves
    // it up. Mouse clicks report both toggles, giving 2 after two clicks, while the keyboard
    // reports just the one that switches it on, giving 1 after two strokes.
    const struct
    {
        const char* what;
        bool push;
        bool enabled;
        std::vector<std::string> steps;
        bool pressedAfter;
        size_t clicks;
    } cases[] = {
        {"press and release inside", false, true, {"press in", "release in"}, false, 1},
        {"held down", false, true, {"press in"}, true, 0},
        {"released outside", false, true, {"press in", "release out"}, false, 0},
        {"a release without a press", false, true, {"release in"}, false, 0},
        {"space held", false, true, {"focus", "down 32"}, true, 0},
        {"space stroke", false, true, {"focus", "down 32", "up 32"}, false, 1},
        {"return stroke", false, true, {"focus", "down 13", "up 13"}, false, 1},
        {"escape while held cancels", false, true, {"focus", "down 32", "down 27", "up 32"}, false, 0},
        {"escape when up changes nothing", false, true, {"focus", "down 27", "up 27"}, false, 0},
        {"the focus leaving while held", false, true, {"press in", "leave", "release in"}, false, 0},
        {"push: one click", true, true, {"press in", "release in"}, true, 1},
        {"push: two clicks", true, true, {"press in", "release in", "press in", "release in"}, false, 2},
        {"push: a press alone changes nothing", true, true, {"press in"}, false, 0},
        {"push: released outside", true, true, {"press in", "release out"}, false, 0},
        {"push: space toggles on and clicks", true, true, {"focus", "down 32", "up 32"}, true, 1},
        {"push: space toggles off silently", true, true, {"focus", "down 32", "up 32", "down 32", "up 32"}, false, 1},
        {"push: the focus leaving keeps the state", true, true, {"press in", "release in", "leave"}, true, 1},
        {"disabled", false, false, {"press in", "release in", "focus", "down 32", "up 32"}, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The previous row's button goes first and the log is emptied second, so lines logged
        // while clearing can't be counted for this row.
        Env->clear();
        takeLog();
        CGUIButton* b = button();
        b->setIsPushButton(c.push);
        // Both settings have to be in place before the first step, since the steps are judged by
        // the mode and the enabled flag.
        b->setEnabled(c.enabled);
        run(b, c.steps);
        EXPECT_EQ(c.pressedAfter, b->isPressed());
        EXPECT_EQ(c.clicks, clicks());
    }
}

TEST_F(ButtonTest, PressOutsideGivesUpTheFocusAndIsNotAbsorbed)
{
    CGUIButton* b = button();
    // The button needs the focus beforehand, or the null focus expected below would prove nothing.
    Env->setFocus(b);
    // The event goes straight to OnEvent() instead of post(), because the return value, absorbed
    // or not, is what is being tested.
    EXPECT_FALSE(b->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 100, 100)));
    EXPECT_EQ(nullptr, Env->getFocus());
    EXPECT_FALSE(b->isPressed());

    // Edges count as inside.
    EXPECT_TRUE(b->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 60, 40)));
    // The point (60,40) is the lower right corner itself; the release at (61,40) is one pixel past
    // it and therefore outside.
    EXPECT_EQ(b, Env->getFocus());
    EXPECT_TRUE(b->isPressed());
    // A release outside is absorbed, without a click.
    EXPECT_TRUE(b->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP, 61, 40)));
    EXPECT_FALSE(b->isPressed());
    EXPECT_EQ(0u, clicks());
}

TEST_F(ButtonTest, DrawsPaneImagesSpritesAndCaptionPerState)
{
    CGUIButton* b = button(L"OK");
    // At 20 by 10 the picture is centred at (35-10, 25-5), which is the (25,20) expected below.
    testsupport::FakeTexture* up = DUZ_NEW testsupport::FakeTexture("up", core::dimension2d<s32>(20, 10));
    b->setImage(up);
    b->setUseAlphaChannel(true);
    // The bank has to be set before the sprites, because a sprite set without a bank is not kept.
    b->setSpriteBank(Bank);
    b->setSprite(EGBS_BUTTON_UP, 7, video::SColor::fromA8R8G8B8(0xFF102030), true);
    b->setSprite(EGBS_BUTTON_DOWN, 8, video::SColor::fromA8R8G8B8(0xFF405060), false);

    // The button has not been pressed yet, so its click time is still 0 and the sprite runs "from
    // 0 at 500".
    os::Timer::setTime(500);
    takeLog();
    b->draw();
    // Skin, sprite and text calls share one log and are checked in drawing order. The image goes
    // to the driver's own list, so its order relative to them is not checked.
    EXPECT_EQ((Lines{"pane (10,10)-(60,40) clip (10,10)-(60,40)", "sprite 7 (35,25) 0xFF102030 from 0 at 500 loop centred",
                     "text 'OK' (10,10)-(60,40) 0xF00A0A0A h v"}),
              takeLog());
    EXPECT_EQ(Lines{"image up (25,20) src (0,0)-(20,10) clip (10,10)-(60,40) 0xFFFFFFFF alpha"}, Driver->Calls);

    // The same picture pressed sits one pixel lower right; the caption two
    // pixels lower.
    b->setPressed(true);
    // The clock moves on only after setPressed(), which took 500 as the click time; the pressed
    // sprite therefore runs from 500 at 640.
    os::Timer::setTime(640);
    // takeLog() doesn't touch the driver's list, so it is emptied separately before each further
    // draw.
    Driver->Calls.clear();
    b->draw();
    EXPECT_EQ((Lines{"pressed pane (10,10)-(60,40) clip (10,10)-(60,40)",
                     "sprite 8 (35,25) 0xFF405060 from 500 at 640 centred", "text 'OK' (10,12)-(60,40) 0xF00A0A0A h v"}),
              takeLog());
    EXPECT_EQ(Lines{"image up (26,21) src (0,0)-(20,10) clip (10,10)-(60,40) 0xFFFFFFFF alpha"}, Driver->Calls);

    // A pressed image of its own stays in the centre; a disabled caption is grey.
    testsupport::FakeTexture* down = DUZ_NEW testsupport::FakeTexture("down", core::dimension2d<s32>(10, 10));
    // This picture is 10 by 10, so its centred corner is (35-5, 25-5) = (30,20). The one pixel
    // shift applies only while both states show the same picture.
    b->setPressedImage(down);
    b->setEnabled(false);
    // Without a border the pane line disappears from the log, while the sprite and the caption
    // remain.
    b->setDrawBorder(false);
    Driver->Calls.clear();
    b->draw();
    EXPECT_EQ((Lines{"sprite 8 (35,25) 0xFF405060 from 500 at 640 centred", "text 'OK' (10,12)-(60,40) 0xF0828282 h v"}),
              takeLog());
    EXPECT_EQ(Lines{"image down (30,20) src (0,0)-(10,10) clip (10,10)-(60,40) 0xFFFFFFFF alpha"}, Driver->Calls);

    // Without a skin nothing of the skin's is drawn, the image still is.
    Env->setSkin(nullptr);
    b->setPressed(false);
    b->setSpriteBank(nullptr);
    Driver->Calls.clear();
    b->draw();
    EXPECT_EQ(Lines{}, takeLog());
    // Only the number of driver calls is checked here, not which image was drawn or where.
    EXPECT_EQ(1u, Driver->Calls.size());

    // These drops give back the test's own references; the button holds its own for the images it
    // was given.
    up->drop();
    down->drop();
}

TEST_F(ButtonTest, ImagesSpritesAndReferences)
{
    CGUIButton* b = button();
    // A sprite set before any bank is none.
    b->setSprite(EGBS_BUTTON_DOWN, 4, video::SColor::fromA8R8G8B8(0xFFFFFFFF), false);
    EXPECT_EQ(-1, b->getSpriteIndex(EGBS_BUTTON_DOWN));
    b->setSpriteBank(Bank);
    b->setSprite(EGBS_BUTTON_DOWN, 4, video::SColor::fromA8R8G8B8(0xFFFFFFFF), false);
    EXPECT_EQ(4, b->getSpriteIndex(EGBS_BUTTON_DOWN));
    // No expectation follows these two indices: the calls merely have to return without doing
    // harm.
    b->setSprite(static_cast<EGUI_BUTTON_STATE>(6), 4);
    b->setSprite(static_cast<EGUI_BUTTON_STATE>(-1), 4);

    testsupport::FakeTexture* t = DUZ_NEW testsupport::FakeTexture("t", core::dimension2d<s32>(16, 8));
    b->setImage(t);
    // With no pressed image set, setImage() fills that slot too, with the whole 16 by 8 texture as
    // its rectangle.
    EXPECT_EQ(t, b->getPressedImage());
    EXPECT_EQ(rect<s32>(0, 0, 16, 8), b->getPressedImageRect());
    // Setting the same texture again keeps it alive and counted once per slot.
    b->setImage(t);
    // Three references: the test's own, the image slot's and the pressed slot's.
    EXPECT_EQ(3, t->getReferenceCount());
    // The pressed slot is already filled, so the new rectangle reaches the normal image alone.
    b->setImage(t, rect<s32>(1, 1, 5, 5));
    EXPECT_EQ(rect<s32>(1, 1, 5, 5), b->getImageRect());
    EXPECT_EQ(rect<s32>(0, 0, 16, 8), b->getPressedImageRect());

    // The click time follows only real changes of the state.
    os::Timer::setTime(900);
    // The button is already up, so this call must leave the click time at 0 although the clock
    // says 900.
    b->setPressed(false);
    EXPECT_EQ(0u, b->getClickTime());
    b->setPressed(true);
    EXPECT_EQ(900u, b->getClickTime());

    // The parent held the button's only reference, so removal destroys it and gives back both
    // slots' textures, taking the count from 3 to 1. The pointer b must not be used afterwards.
    b->remove();
    EXPECT_EQ(1, t->getReferenceCount());
    t->drop();
}

TEST_F(ButtonTest, AttributesRoundTripAndMissingRectanglesAreEmpty)
{
    testsupport::FakeTexture* t = DUZ_NEW testsupport::FakeTexture("t", core::dimension2d<s32>(16, 8));
    CGUIButton* b = button(L"go");
    b->setIsPushButton(true);
    b->setPressed(true);
    b->setImage(t, rect<s32>(2, 2, 6, 6));
    b->setDrawBorder(false);
    b->setUseAlphaChannel(true);

    io::CAttributes* out = DUZ_NEW io::CAttributes();
    b->serializeAttributes(out);
    CGUIButton* copy = button();
    // The copy starts as a plain, unpressed button with a border and no caption, so the values
    // checked below can only come from the attributes.
    copy->deserializeAttributes(out);
    EXPECT_TRUE(copy->isPushButton());
    EXPECT_TRUE(copy->isPressed());
    EXPECT_EQ(t, copy->getImage());
    EXPECT_EQ(rect<s32>(2, 2, 6, 6), copy->getImageRect());
    EXPECT_EQ(rect<s32>(2, 2, 6, 6), copy->getPressedImageRect());
    EXPECT_FALSE(copy->isDrawingBorder());
    EXPECT_TRUE(copy->isAlphaChannelUsed());
    EXPECT_STREQ(L"go", copy->getText());

    // A normal button neither writes nor reads "Pressed".
    b->setIsPushButton(false);
    // A new container is needed, since the first one already holds "Pressed" from the push button.
    io::CAttributes* normal = DUZ_NEW io::CAttributes();
    b->serializeAttributes(normal);
    EXPECT_FALSE(normal->existsAttribute("Pressed"));

    // An image without its rectangle gets the empty one, not the texture's.
    io::CAttributes* bare = DUZ_NEW io::CAttributes();
    bare->addTexture("Image", t);
    CGUIButton* third = button();
    third->deserializeAttributes(bare);
    EXPECT_EQ(t, third->getImage());
    EXPECT_EQ(rect<s32>(0, 0, 0, 0), third->getImageRect());
    // A missing border attribute reads as false and overrides the border a new button starts with.
    EXPECT_FALSE(third->isDrawingBorder());

    bare->drop();
    normal->drop();
    out->drop();
    t->drop();
}

TEST_F(ButtonTest, CreatorAndFactory)
{
    IGUIButton* b = Env->addButton(rect<s32>(1, 2, 3, 4), nullptr, 9, L"caption", L"tip");
    EXPECT_EQ(Env->getRootGUIElement(), b->getParent());
    // The one reference belongs to the parent, so the caller must not drop the returned pointer.
    EXPECT_EQ(1, b->getReferenceCount());
    EXPECT_STREQ(L"caption", b->getText());
    EXPECT_STREQ(L"tip", b->getToolTipText().c_str());
    EXPECT_TRUE(b->isTabStop());
    EXPECT_TRUE(b->isDrawingBorder());

    ProbeElement* parent = probe("p", rect<s32>(5, 5, 300, 300));
    // Type names are case-sensitive: "Button" creates nothing, "button" does.
    EXPECT_EQ(nullptr, Env->addGUIElement("Button", parent));
    IGUIElement* made = Env->addGUIElement("button", parent);
    // An assertion, not an expectation, because the lines below dereference the pointer.
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(EGUIET_BUTTON, made->getType());
    EXPECT_EQ(parent, made->getParent());
    EXPECT_EQ(rect<s32>(0, 0, 100, 100), made->getRelativePosition());
    EXPECT_EQ(-1, made->getID());
}

} // namespace
} // namespace guitest

/*
 * Pins how an AnimObject moves through a sprite's animations and what it draws. The fixture builds
 * a sprite bank with four extra animations, loads it and hands the sprite to Player; times() then
 * steps Player and collects the time after each update. At speed 1 an update adds half a frame,
 * which the expected times in the tests rest on.
 */
#include "Core/AnimObject.h"
#include "SpriteBankTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testsupport::SpriteBankWriter;

namespace
{

// Animations of durations 4 (times 1 and 3), 1, 0 and 0 frames.
enum
{
    // Numbering starts at 2, after the sample bank's own animations, and must follow the order of
    // the addAnim() calls in SetUp().
    AnimFour = 2,
    AnimOne = 3,
    AnimZero = 4,
    AnimNone = 5
};

class AnimObjectTest : public spritetest::SpriteFixture
{
protected:
    void SetUp() override
    {
        spritetest::SpriteFixture::SetUp();
        SpriteBankWriter b = spritetest::sampleBank();
        b.addAnim("four", {{spritetest::FrameIdle, 1}, {spritetest::FrameWide, 3, 5, 5}});
        b.addAnim("one", {{spritetest::FrameIdle, 1}});
        b.addAnim("zero", {{spritetest::FrameIdle, 0}});
        b.addAnim("none", {});
        putBank("anims", b.build());
        Sprite = new ASprite("./anims.bsprite");
        ASSERT_TRUE(Sprite->isLoaded());
        Sprite->SetScreenOffset(false);
        Player.SetSprite(Sprite);
    }
    void TearDown() override
    {
        delete Sprite;
        spritetest::SpriteFixture::TearDown();
    }

    // The times after each of n updates.
    std::vector<float> times(int n)
    {
        std::vector<float> out;
        for (int i = 0; i < n; ++i)
        {
            Player.UpdateFrame();
            out.push_back(Player.GetTime());
        }
        return out;
    }

    // Starts null because TearDown() also runs when an assertion in SetUp() fails, and deleting
    // null does nothing.
    ASprite* Sprite = nullptr;
    AnimObject Player;
};

} // namespace

TEST_F(AnimObjectTest, ForwardWithoutLoopClampsBelowTheEnd)
{
    Player.SetAnim(AnimFour, 0);
    // From 3.5 the next half step would reach the duration, 4, so the time drops to 3, one frame
    // before the end, and goes on from there.
    EXPECT_EQ(times(9), (std::vector<float>{0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 3, 3.5f}));
    // Over means that the next step reaches the end: 3.5 + 0.5 = 4 does, while 3 + 0.5 below does
    // not.
    EXPECT_TRUE(Player.IsAnimOver());
    Player.UpdateFrame();
    EXPECT_EQ(Player.GetTime(), 3);
    EXPECT_FALSE(Player.IsAnimOver());
}

TEST_F(AnimObjectTest, LoopingWrapsAndBackwardsClampsAtZero)
{
    Player.SetAnim(AnimFour);
    EXPECT_NE(Player.GetLoop(), 0);
    Player.SetTime(3.5f);
    EXPECT_TRUE(Player.IsAnimOver()); // the loop flag is not consulted
    Player.UpdateFrame();
    EXPECT_EQ(Player.GetTime(), 0);

    // Looping backwards wraps below 0.
    Player.SetSpeed(-1);
    Player.UpdateFrame();
    // 0 - 0.5 wraps by the duration of 4 to 3.5.
    EXPECT_EQ(Player.GetTime(), 3.5f);

    AnimObject back;
    back.SetSprite(Sprite);
    back.SetAnim(AnimFour, 0);
    back.SetSpeed(-1);
    back.SetTime(1);
    back.UpdateFrame();
    EXPECT_EQ(back.GetTime(), 0.5f);
    // Backwards the end is 0, and 0.5 - 0.5 reaches it.
    EXPECT_TRUE(back.IsAnimOver());
    back.UpdateFrame();
    EXPECT_EQ(back.GetTime(), 0);
    EXPECT_TRUE(back.IsAnimOver());
    back.UpdateFrame();
    EXPECT_EQ(back.GetTime(), 0);

    back.SetSpeed(0);
    EXPECT_FALSE(back.IsAnimOver());
}

TEST_F(AnimObjectTest, SetAnimRestartRule)
{
    Player.SetAnim(AnimFour, 0);
    times(3);
    Player.SetAnim(AnimFour);
    // Setting the animation already playing keeps its time, and without a loop argument its loop
    // count too. A different animation starts at 0 with the default count, 0xFFFFFF.
    EXPECT_EQ(Player.GetTime(), 1.5f);
    EXPECT_EQ(Player.GetLoop(), 0);
    Player.SetAnim(AnimFour, 7);
    EXPECT_EQ(Player.GetTime(), 1.5f);
    EXPECT_EQ(Player.GetLoop(), 7);
    Player.SetAnim(AnimOne);
    EXPECT_EQ(Player.GetTime(), 0);
    EXPECT_EQ(Player.GetLoop(), 0xFFFFFF);
    Player.ChangeAnim(AnimFour);
    EXPECT_EQ(Player.GetAnim(), AnimFour);
    EXPECT_EQ(Player.GetLoop(), 0xFFFFFF);
    Player.SetTime(2);
    Player.Restart();
    EXPECT_EQ(Player.GetTime(), 0);

    Player.SetPosition(1, 2, 3);
    Player.SetSpeed(2);
    Player.Reset();
    EXPECT_EQ(Player.GetAnim(), -1);
    EXPECT_EQ(Player.GetSpeed(), 1);
    EXPECT_EQ(Player.x, 0);
    // Reset() clears the animation, speed and position but keeps the sprite.
    EXPECT_EQ(Player.GetSprite(), Sprite);
}

// Durations 1 and 0 never end; 0 (and no frames) plays nothing at all,
// looping or not.
TEST_F(AnimObjectTest, ShortAndEmptyAnimations)
{
    for (int anim : {AnimOne, AnimZero, AnimNone})
    {
        for (int loop : {0, 1})
        {
            SCOPED_TRACE(std::to_string(anim) + (loop ? " looping" : ""));
            AnimObject p;
            p.SetSprite(Sprite);
            p.SetAnim(anim, loop);
            for (int i = 0; i < 5; ++i)
            {
                p.UpdateFrame();
                // Wrapping by a duration of 0 could give NaN, which would then stay in the time.
                EXPECT_FALSE(std::isnan(p.GetTime()));
                EXPECT_FALSE(p.IsAnimOver());
            }
            if (anim != AnimOne)
            {
                EXPECT_EQ(p.GetTime(), 0);
                Driver->clearRecords();
                p.Draw();
                EXPECT_TRUE(Driver->stretchedImages().empty());
            }
        }
    }
}

TEST_F(AnimObjectTest, DrawsTheFrameShowing)
{
    Player.SetAnim(AnimFour, 0);
    Player.SetPosition(100.7f, 50.2f, 0);
    Player.Draw(); // time 0: FrameIdle, module 0 at (10, 5)
    Player.SetTime(2.5f);
    Player.Draw(); // FrameWide, module 3 at (10, 0); the animation frame's offsets not applied
    ASSERT_EQ(Driver->stretchedImages().size(), 2u);
    // The position is truncated before the module offset is added: 100 + 10 = 110 and 50 + 5 = 55.
    EXPECT_EQ(Driver->stretchedImages()[0].dest.UpperLeftCorner, duz::core::position2d<duz::s32>(110, 55));
    EXPECT_EQ(Driver->stretchedImages()[1].dest.UpperLeftCorner, duz::core::position2d<duz::s32>(110, 50));
    // The rectangle starts at the module's own offset, 10 and 0; the object's position is not
    // added.
    EXPECT_EQ(Player.GetCurrentBoundingRect(), Rct<int>(10, 30, 0, 8));

    AnimObject noBank;
    noBank.SetAnim(AnimFour);
    noBank.UpdateFrame();
    noBank.Draw();
    EXPECT_EQ(noBank.GetTime(), 0);
    EXPECT_EQ(noBank.GetCurrentBoundingRect(), Rct<int>());
}

TEST(AnimPolicyTest, PlayPolicies)
{
    EXPECT_EQ(FSelect(0, 1, 2), 1);
    EXPECT_EQ(FSelect(-1, 1, 2), 2);
    EXPECT_EQ(PlayPolicy_Onetime(0, 4, 9), 9);
    EXPECT_EQ(PlayPolicy_Loop(0, 4, 5), 1);
    EXPECT_EQ(PlayPolicy_Loop(0, 4, -1), 3);
    // An empty range gives 0, not its start of 2.
    EXPECT_EQ(PlayPolicy_Loop(2, 2, 5), 0);
}

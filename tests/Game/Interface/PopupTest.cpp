// The HUD's pop-ups as traces of their phases, one word per update:
// "-" idle, "o" opening, "S" shown, "c" closing, then ":" and what the text
// field shows ("-" empty, a text id, or the literal text). The opening and
// closing animations and the reward's each last three updates.
#include "HudTestSupport.h"

#include "Core/AnimObject.h"
#include "Gameplay/ScriptManager.h"
#include "Interface/Cash.h"
#include "Interface/Message.h"
#include "Interface/Reward.h"
#include "World/PlayerTest.h"

using namespace hudtest;
using testsupport::HudBankBuilder;

namespace
{

// The animation numbers must match those SetUp() builds into the bank, and phase() relies on
// kHideAnim to recognise a closing box. The slots only say where a text goes.
enum
{
    kShowAnim = 12,
    kRewardAnim = 13,
    kHideAnim = 14,
    kObjectiveSlot = 9,
    kCompletedSlot = 10,
    kTitleSlot = 11
};

class PopupTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        // Torn down before and after each test, so a cut-scene state forced by one test cannot
        // silence the pop-ups of the next.
        ScriptManager::tearDown();
        // Box frames 30 (opening), 31 (closing) and 32 (reward), each
        // animation two units long; the reward's counter frames 72-85.
        HudBankBuilder hud;
        // The last two numbers are the frame's place in the source image. They differ in Y, 0, 10
        // and 20, so a test can tell from a recorded paint which of the three frames was drawn.
        hud.frame(30, 100, 10, 40, 10, 0, 0).frame(31, 100, 10, 40, 10, 0, 10).frame(32, 0, 140, 8, 8, 0, 20);
        // Each counter frame has its own number as its source X, so a recorded paint with X 79 is
        // frame 79.
        for (int f = 72; f <= 85; ++f)
            hud.frame(f, 0, 0, 1, 1, f, 0);
        hud.anim(kShowAnim, {30}, 2).anim(kHideAnim, {31}, 2).anim(kRewardAnim, {32}, 2);
        loadBank(hud);
    }
    void TearDown() override
    {
        // Stays null in tests that create no player, and deleting null does nothing. It goes
        // before the base fixture takes down what it set up.
        delete Player;
        ScriptManager::tearDown();
        HudFixture::TearDown();
    }

    // The order of the checks matters. While a text is up, the current animation is still the
    // opening one, so isShown() has to be asked before the animation number; otherwise an open box
    // would be traced as "o".
    static std::string phase(const Message& m)
    {
        std::string out;
        if (m.getCurrentAnim() == -1)
            out = "-";
        else if (m.isShown())
            out = "S";
        else if (m.getCurrentAnim() == kHideAnim || m.getCurrentAnim() == Message::NO_HIDE_ANIM)
            out = "c";
        else
            out = "o";
        out += ':';
        if (m.getFieldTextId() == Message::NO_TEXT)
            out += '-';
        else if (m.getFieldTextId() == Message::LITERAL_TEXT)
            out += m.getFieldText();
        else
            out += std::to_string(m.getFieldTextId());
        return out;
    }
    //! n updates of ms each, traced.
    static std::string run(Message& m, int n, int ms)
    {
        std::string out;
        for (int i = 0; i < n; ++i)
        {
            // The phase is read after each update, so the first word is the state one update
            // later. To see the state straight after a call, tests use phase() directly.
            m.update(ms);
            if (!out.empty())
                out += ' ';
            out += phase(m);
        }
        return out;
    }
    static void cutScene(bool on) { ScriptManager::getInstance()->forceCinematicState(on ? 1 : 0); }

    PlayerTest* Player = nullptr;
};

} // namespace

TEST_F(PopupTest, aMessageOpensShowsForItsTimeThenClosesAndEmptiesTheFieldAsClosingStarts)
{
    Message message(Bank.get(), kObjectiveSlot, kShowAnim, kHideAnim);
    EXPECT_EQ(-1, message.getTimer());
    EXPECT_EQ(Message::NO_TEXT, message.getTextId());
    EXPECT_FALSE(message.isDisplayed());
    EXPECT_EQ("-:- -:-", run(message, 2, 16)) << "idle, the field is emptied every frame";
    // Two updates, two writes: the field is written even when it was already empty.
    EXPECT_EQ(2, message.getFieldWrites());

    message.setMessage(7, 3000, kObjectiveSlot);
    EXPECT_TRUE(message.isDisplayed()) << "opening";
    // The third update finishes the opening and shows the text with its full 3000. Updates four
    // and five leave 2000 and 1000, and the sixth reaches 0 and starts the closing with the text
    // still in the field. The seventh empties it and the ninth ends idle.
    EXPECT_EQ("o:- o:- S:7 S:7 S:7 c:7 c:- c:- -:-", run(message, 9, 1000));
    EXPECT_FALSE(message.isDisplayed());
    EXPECT_EQ(7, message.getTextId()) << "the text stays stored";

    // isDisplayed in each phase: up with time left, up with none, closing.
    message.setMessage(7, 1500, kObjectiveSlot);
    run(message, 3, 16);
    ASSERT_TRUE(message.isShown());
    EXPECT_TRUE(message.isDisplayed());
    message.setTimer(0);
    // isDisplayed() is not isShown(): it turns false when the time is out, then true again while
    // the closing animation runs, so it can go false for a moment before the box is gone.
    EXPECT_FALSE(message.isDisplayed()) << "up, but its time is out";
    message.update(16);
    EXPECT_EQ("c:7", phase(message));
    EXPECT_TRUE(message.isDisplayed());
}

TEST_F(PopupTest, aTextUntilClearedStaysUpAndClearingClosesItAtOnceOrThroughTheAnimation)
{
    Message message(Bank.get(), kObjectiveSlot, kShowAnim, kHideAnim);
    message.setMessage(5, Message::UNTIL_CLEARED, kTitleSlot);
    // The slot comes with the text and replaces the one given to the constructor, 11 in place of
    // 9.
    EXPECT_EQ(kTitleSlot, message.getTextSlot());
    // Updates of 100000 ms would use up any ordinary time, so staying up shows that no time is
    // being counted.
    EXPECT_EQ("o:- o:- S:5 S:5 S:5", run(message, 5, 100000));
    EXPECT_TRUE(message.isUntilCleared());
    EXPECT_TRUE(message.isDisplayed());

    message.clearMessage(false);
    // The call itself starts the closing, so unlike a time-out there is no "c:5" word: the first
    // update already empties the field.
    EXPECT_EQ("c:- c:- -:-", run(message, 3, 16)) << "through the closing animation";

    message.setMessage(5, Message::UNTIL_CLEARED, kTitleSlot);
    run(message, 3, 16);
    message.clearMessage(true);
    EXPECT_FALSE(message.isDisplayed());
    // An immediate clear ends the phase but does not touch the field; only update() writes it, so
    // the old text is still there until then.
    EXPECT_EQ("-:5", phase(message)) << "the field empties in the next update";
    EXPECT_EQ("-:-", run(message, 1, 16));
    EXPECT_EQ(5, message.getTextId());

    // setTimer gives a time back.
    message.setMessage(5, Message::UNTIL_CLEARED, kTitleSlot);
    run(message, 3, 16);
    message.setTimer(20);
    EXPECT_FALSE(message.isUntilCleared());
    // The first 16 ms leave 4 of the 20, so the text stays up; the second 16 ms use up the rest
    // and the closing starts.
    EXPECT_EQ("S:5 c:5", run(message, 2, 16));
}

TEST_F(PopupTest, aDifferentTextWaitsForTheOldOneToCloseWhileTheSameTextRenewsItsTime)
{
    Message message(Bank.get(), kObjectiveSlot, kShowAnim, kHideAnim);
    message.setMessage(7, 3000, kObjectiveSlot);
    run(message, 3, 16);

    // The same text: new time, still up.
    message.update(1000);
    message.setMessage(7, 5000, kObjectiveSlot);
    // The new time replaces the 2000 that were left; it is not added to them.
    EXPECT_EQ(5000, message.getTimer());
    EXPECT_EQ("S:7", phase(message));

    // A different one: the old closes, then the new opens.
    message.setMessage(8, 2000, kObjectiveSlot);
    EXPECT_TRUE(message.isPending());
    // The new id is stored at once, although the box on screen is still the old one closing.
    // isPending() is what tells the two situations apart.
    EXPECT_EQ(8, message.getTextId());
    // The third update ends the old closing and begins the new opening, which then needs its own
    // three updates. Text 8 appears in the sixth with 2000, has 1000 left in the seventh and
    // closes in the eighth.
    EXPECT_EQ("c:- c:- o:- o:- o:- S:8 S:8 c:8 c:-", run(message, 9, 1000));
    EXPECT_FALSE(message.isPending());

    // A text posted while one opens is simply the one that opens.
    Message other(Bank.get(), kObjectiveSlot, kShowAnim, kHideAnim);
    other.setMessage(3, 1000, kObjectiveSlot);
    other.update(16);
    other.setMessage(4, 1000, kObjectiveSlot);
    // One update had brought the opening to 0.5. Posting text 4 keeps that progress, so two more
    // updates are enough to show it.
    EXPECT_EQ(0.5f, other.getAnimObject()->GetTime()) << "the opening is not restarted";
    EXPECT_EQ("o:- S:4", run(other, 2, 16));
}

TEST_F(PopupTest, aLiteralTextIsShownWholeAfterTheTextThatIsUpHasClosed)
{
    Message message(Bank.get(), kObjectiveSlot, kShowAnim, kHideAnim);
    message.setMessage(7, 3000, kObjectiveSlot);
    run(message, 3, 16);
    // Side missions post translated texts with counts, past 31 characters.
    const std::string text = "Deliveries made for the harbour master 3/10";
    message.setMessage(text.c_str(), 2000);
    EXPECT_EQ(Message::LITERAL_TEXT, message.getTextId());
    // The literal form takes no slot, so the message keeps the one it had.
    EXPECT_EQ(kObjectiveSlot, message.getTextSlot());
    EXPECT_EQ("c:- c:- o:- o:- o:- S:" + text + " S:" + text + " c:" + text + " c:- c:- -:-", run(message, 11, 1000));

    // On an idle message it simply opens.
    message.setMessage("Go", 1000);
    EXPECT_EQ("o:- o:- S:Go", run(message, 3, 16));
}

TEST_F(PopupTest, aCutSceneDropsTheMessageForGood)
{
    Message message(Bank.get(), kObjectiveSlot, kShowAnim, kHideAnim);
    message.setMessage(7, 3000, kObjectiveSlot);
    run(message, 3, 16);
    cutScene(true);
    // The first update in the cut-scene goes straight to idle and empties the field, with no
    // closing animation in between.
    EXPECT_EQ("-:- -:-", run(message, 2, 16));
    EXPECT_FALSE(message.isDisplayed());
    cutScene(false);
    EXPECT_EQ("-:- -:-", run(message, 2, 16)) << "nothing comes back";

    // Posted during a cut-scene, nothing opens either.
    cutScene(true);
    message.setMessage(9, 3000, kObjectiveSlot);
    EXPECT_EQ("-:-", run(message, 1, 16));
    cutScene(false);
}

TEST_F(PopupTest, theSecondLineWithoutAnimationsShowsInTheNextUpdateAndEmptiesInTheUpdateAfterItsTime)
{
    Message message2(Bank.get(), kCompletedSlot, Message::NO_SHOW_ANIM, Message::NO_HIDE_ANIM);
    message2.setMessage(3, 2000, kCompletedSlot);
    // With no opening to wait for, the text is up after one update instead of three. The 2000 run
    // down to 1000 and then 0, and the update that reaches 0 gives one "c" word with the text
    // still in the field.
    EXPECT_EQ("S:3 S:3 c:3 -:-", run(message2, 4, 1000));
    // Nothing of it is ever drawn.
    message2.setMessage(3, 2000, kCompletedSlot);
    message2.draw2d();
    message2.update(16);
    message2.draw2d();
    EXPECT_TRUE(paints().empty());
}

TEST_F(PopupTest, theBoxIsDrawnWhileATextIsPostedAndStaysOnTheOpeningsLastFrame)
{
    Message message(Bank.get(), kObjectiveSlot, kShowAnim, kHideAnim);
    message.draw2d();
    EXPECT_TRUE(paints().empty()) << "idle";
    message.setMessage(Message::NO_TEXT, 1000, kObjectiveSlot);
    EXPECT_EQ(-1, message.getCurrentAnim()) << "no text: idle";

    message.setMessage(7, 3000, kObjectiveSlot);
    // Three updates open the box and the fourth is spent with the text up, so the paint below
    // shows what is drawn once the opening has ended.
    run(message, 4, 16);
    message.draw2d();
    ASSERT_EQ(1u, paints().size());
    // Frame 30 sits at 100, 10 and is 40 by 10, which makes the far corner 140, 20.
    EXPECT_EQ(duz::core::rect<duz::s32>(100, 10, 140, 20), paints()[0].dest);
    EXPECT_EQ(0, paints()[0].source.UpperLeftCorner.Y) << "the opening's frame";
    message.clearMessage(false);
    message.update(16);
    // The earlier paint is dropped first, so the count of one and the source Y of 10 belong to the
    // closing frame alone.
    Driver->clearRecords();
    message.draw2d();
    ASSERT_EQ(1u, paints().size());
    EXPECT_EQ(10, paints()[0].source.UpperLeftCorner.Y) << "the closing's frame";
}

TEST_F(PopupTest, aRewardPlaysItsAnimationThenShowsTheAmountBesideTwoIconsForItsTime)
{
    Player = new PlayerTest();
    Reward reward(Bank.get(), kRewardAnim);
    EXPECT_EQ(-1, reward.getTimer());
    EXPECT_EQ(8, reward.getCash()->getDrawX());
    EXPECT_EQ(152, reward.getCash()->getDrawY());
    EXPECT_TRUE(reward.getCash()->isAlignedLeft());

    // Zero and negative amounts are refused outright: neither the animation nor the time starts.
    for (int amount : {0, -5})
    {
        reward.setMessage(amount, 2000);
        EXPECT_FALSE(reward.isActive()) << amount;
        EXPECT_EQ(-1, reward.getCurrentAnim());
    }

    reward.setMessage(500, 2000);
    EXPECT_TRUE(reward.isActive());
    EXPECT_EQ(kRewardAnim, reward.getCurrentAnim());
    reward.draw2d();
    ASSERT_EQ(1u, paints().size()) << "the animation alone";
    reward.update(1000);
    reward.update(1000);
    EXPECT_FALSE(reward.isAnimDone());
    reward.update(1000);
    EXPECT_TRUE(reward.isAnimDone());
    // The three updates of 1000 went to the animation, so none of the 2000 has been spent.
    EXPECT_EQ(2000, reward.getTimer()) << "the amount's time starts now";
    Driver->clearRecords();
    reward.draw2d();
    // The box, then icons at 8 and 20 and "$500" from 32.
    ASSERT_EQ(7u, paints().size());
    std::string xs;
    // Paint 0 is the box, so the loop starts at 1. Frame 72 is drawn for both icons, then 74 for
    // the dollar sign, 79 for the 5 and 84 for each 0, every one 12 to the right of the last.
    for (size_t i = 1; i < paints().size(); ++i)
        xs += std::to_string(paints()[i].source.UpperLeftCorner.X) + "@" +
              std::to_string(paints()[i].dest.UpperLeftCorner.X) + " ";
    EXPECT_EQ("72@8 72@20 74@32 79@44 84@56 84@68 ", xs);

    // A new amount while it is up shows at once and restarts the time.
    reward.update(1500);
    reward.setMessage(700, 2000);
    EXPECT_EQ(700, reward.getCash()->GetCash());
    // 1500 of the first 2000 were spent; the new amount sets the time to 2000 again and does not
    // add the 500 left. The updates of 1999 and 1 then test the edge: the reward is still active
    // with 1 left and ends at 0.
    EXPECT_EQ(2000, reward.getTimer());
    EXPECT_TRUE(reward.isAnimDone());
    reward.update(1999);
    EXPECT_TRUE(reward.isActive());
    reward.update(1);
    EXPECT_FALSE(reward.isActive());
    EXPECT_FALSE(reward.getCash()->isVisible());
    EXPECT_EQ(-1, reward.getCurrentAnim());
    Driver->clearRecords();
    reward.draw2d();
    EXPECT_TRUE(paints().empty());
}

TEST_F(PopupTest, aRewardFreezesDuringACutSceneAndResumesWhereItStood)
{
    Reward reward(Bank.get(), kRewardAnim);
    reward.setMessage(300, 1000);
    reward.update(16);
    EXPECT_EQ(0.5f, reward.getAnimObject()->GetTime());
    // A new amount during the animation does not restart it.
    reward.setMessage(400, 3000);
    EXPECT_EQ(0.5f, reward.getAnimObject()->GetTime());
    EXPECT_EQ(3000, reward.getTimer());

    cutScene(true);
    // Three updates are enough to finish the animation, so five would have done so had it not been
    // frozen. Drawing is silenced as well, though the reward is still pending.
    for (int i = 0; i < 5; ++i)
        reward.update(1000);
    EXPECT_EQ(0.5f, reward.getAnimObject()->GetTime());
    reward.draw2d();
    EXPECT_TRUE(paints().empty());
    cutScene(false);
    // Two more updates complete the animation, because the one made before the cut-scene still
    // counts.
    reward.update(16);
    reward.update(16);
    EXPECT_TRUE(reward.isAnimDone());
    cutScene(true);
    // 5000 is more than the 3000 the amount has, so it would have ended here if the time ran.
    // Afterwards exactly 3000 ends it, which shows that nothing was lost.
    reward.update(5000);
    EXPECT_TRUE(reward.isActive()) << "its time does not run either";
    cutScene(false);
    reward.update(3000);
    EXPECT_FALSE(reward.isActive());
}

// The respawn after a death or an arrest: the cash lost (200 after a death,
// 50 a wanted level more after an arrest, never more than the player has),
// the wait for the death or arrest cut-scene script with the armour and
// weapons taken each frame after a death, a loss of 0 ending at once, the
// free bribe never offered, the opening script taking everything, the loss
// message and its closing animation, and the script manager's sequence run
// from its frame and replaced by a new request.
#include "ScriptWorldFixture.h"

#include "Gameplay/Revive.h"
#include "Interface/CHudManager.h"
#include "Interface/Cash.h"
#include "Interface/Message.h"
#include "States/GSDialogStates.h"
#include "States/StateMachine.h"

#include "support/HudBankBuilder.h"

#include <memory>
#include <string>

using namespace scriptworld;

namespace
{

class ReviveTest : public ScriptWorldTest
{
protected:
    void TearDown() override
    {
        Subject.reset();
        ScriptWorldTest::TearDown();
    }
    //! Ten scripts (0 the opening, 8 the arrest, 9 the death cut-scene),
    //! each a long wait, the given ones running.
    void scripts(std::initializer_list<int> running)
    {
        ScriptBuilder b;
        for (int i = 0; i < 10; ++i)
            b.script().command("Wait", {100000});
        load(b);
        for (int i : running)
            Scripts->findScript(i)->setState(Script::Running, -1);
    }
    Revive& revive(bool busted)
    {
        Subject.reset(new Revive(busted));
        return *Subject;
    }
    //! Updates of ms until the sequence is over: how many (0: not within
    //! limit).
    int updatesUntilOver(int ms, int limit)
    {
        for (int n = 1; n <= limit; ++n)
            if (Subject->update(ms))
                return n;
        return 0;
    }

    std::unique_ptr<Revive> Subject;
};

TEST_F(ReviveTest, TheLossIsCappedByTheCash)
{
    struct Case
    {
        bool busted;
        int level;
        int cash;
        int loss;
    };
    const Case cases[] = {
        {false, 0, 150, 150}, {false, 4, 1000, 200}, {true, 3, 1000, 200},
        {true, 0, 1000, 50},  {true, 5, 100, 100},   {true, 2, -40, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.busted) + " level " + std::to_string(c.level) + " cash " + std::to_string(c.cash));
        WantedLevelManager::getInstance()->level = c.level;
        Player->setCash(c.cash);
        Revive& r = revive(c.busted);
        EXPECT_EQ(c.loss, r.getLoss());
        EXPECT_EQ(c.cash - c.loss, Player->getCash());
        EXPECT_EQ(Revive::STATE_WAIT_CUTSCENE, r.getState());
    }
}

// After a death the sequence waits while script 9 runs, taking the armour
// (and the weapons) every frame; then the loss shows.
TEST_F(ReviveTest, ADeathWaitsForItsCutSceneTakingTheArmourEachFrame)
{
    scripts({9});
    Player->setCash(1000);
    Revive& r = revive(false);
    for (int frame = 0; frame < 3; ++frame)
    {
        Player->setArmour(0, 100);
        EXPECT_FALSE(r.update(16));
        EXPECT_EQ(Revive::STATE_WAIT_CUTSCENE, r.getState());
        EXPECT_EQ(0, Player->getArmour(0)) << "frame " << frame;
    }
    Scripts->findScript(9)->setState(Script::Stopped, -1);
    EXPECT_FALSE(r.update(16));
    EXPECT_EQ(Revive::STATE_SHOW_LOSS, r.getState());
    EXPECT_EQ(Revive::ANIM_LOSS, r.getFirstAnim()->GetAnim());
    EXPECT_EQ(Revive::ANIM_LOSS_COMPANION, r.getSecondAnim()->GetAnim());

    // An arrest waits for script 8, and the death's cut-scene is not its.
    scripts({9, 8});
    Revive& arrest = revive(true);
    EXPECT_FALSE(arrest.update(16));
    EXPECT_EQ(Revive::STATE_WAIT_CUTSCENE, arrest.getState());
    Scripts->findScript(8)->setState(Script::Stopped, -1);
    EXPECT_FALSE(arrest.update(16));
    EXPECT_EQ(Revive::STATE_SHOW_LOSS, arrest.getState());
}

// Nothing lost: over at the first update that shows the loss.
TEST_F(ReviveTest, ALossOfNothingEndsAtOnce)
{
    scripts({});
    Player->setCash(0);
    Player->setArmour(0, 100);
    Revive& r = revive(true);
    EXPECT_FALSE(r.update(16)) << "to the loss";
    EXPECT_EQ(Revive::STATE_SHOW_LOSS, r.getState());
    EXPECT_TRUE(r.update(16));
    EXPECT_EQ(0, Player->getArmour(0)) << "no bribe offered: the arrest takes everything";
}

// A free bribe is never offered: the arrest ends with everything taken and
// no offer on the state machine.
TEST_F(ReviveTest, AnArrestWithNoBribePriceTakesTheWeapons)
{
    scripts({});
    Player->setCash(1000);
    Player->setArmour(0, 100);
    revive(true);
    EXPECT_NE(0, updatesUntilOver(16, 2000));
    EXPECT_EQ(0, Player->getArmour(0));
    EXPECT_EQ(nullptr, StateMachine::getInstance()->getTopState()) << "no offer pushed";
}

// With a price for keeping the weapons (10 % of a 1000 vest per 100
// points: 50), an arrest offers the bribe to a player who can pay it, rich
// or with the cash, and keeps his armour until the answer.
TEST_F(ReviveTest, AnArrestOffersTheBribeToAPlayerWhoCanPay)
{
    WeaponManager weapons;
    WeaponManager::setInstance(&weapons);
    weapons.init();
    const WeaponManager::ShopArticle vest[] = {
        {1000, WeaponManager::SHOP_ITEM | (WeaponManager::SHOP_ARMOUR << 16)}};
    Revive::setBribeArticles(vest, 1);
    struct Case
    {
        int cash;
        bool rich;
        bool offered;
    };
    for (const Case& c : {Case{1000, false, true}, Case{90, false, false}, Case{90, true, true}})
    {
        SCOPED_TRACE(std::to_string(c.cash) + (c.rich ? " rich" : ""));
        StateMachine::resetInstance();
        scripts({});
        Player->setCash(c.cash);
        Player->richAsCroesus(c.rich);
        Player->setArmour(0, 100);
        revive(true);
        EXPECT_NE(0, updatesUntilOver(100, 500));
        EXPECT_EQ(c.offered, dynamic_cast<GSBustedMenu*>(StateMachine::getInstance()->getTopState()) != nullptr);
        EXPECT_EQ(c.offered ? 100 : 0, Player->getArmour(0));
    }
    StateMachine::resetInstance();
    Revive::setBribeArticles(nullptr, 0);
    WeaponManager::setInstance(nullptr);
}

// While the opening script runs the player keeps nothing, not even the
// cash the loss left.
TEST_F(ReviveTest, TheOpeningScriptRunningEmptiesTheCash)
{
    scripts({0});
    Player->setCash(1000);
    Revive& r = revive(false);
    EXPECT_EQ(800, Player->getCash());
    EXPECT_FALSE(r.update(16));
    EXPECT_EQ(Revive::STATE_OPENING, r.getState());
    EXPECT_TRUE(r.update(16));
    EXPECT_EQ(0, Player->getCash());
}

// Over the HUD: the loss animation, then the message for 2000 ms with the
// counter, then the closing animation; leaving through the missions menu
// cuts the message short.
TEST_F(ReviveTest, TheLossShowsItsMessageForTwoSecondsThenCloses)
{
    using testsupport::HudBankBuilder;
    HudBankBuilder hud;
    hud.landscape();
    put("huds.bsprite", hud.bank());
    std::unique_ptr<CHudManager> manager(new CHudManager());
    CHudManager::setInstance(manager.get());
    scripts({});
    Player->setCash(1000);
    Revive& r = revive(false);
    r.update(100);
    ASSERT_EQ(Revive::STATE_SHOW_LOSS, r.getState());
    int updates = 0;
    while (r.getMessageTimer() == 0 && updates < 500)
    {
        EXPECT_FALSE(r.update(100));
        ++updates;
    }
    EXPECT_EQ(Revive::MESSAGE_MS, r.getMessageTimer());
    EXPECT_TRUE(r.getCounter()->isVisible());
    ASSERT_NE(nullptr, manager->message);
    EXPECT_TRUE(manager->message->isDisplayed());
    // 2000 ms of message, in frames of 100 ms.
    for (int t = 0; t < 19; ++t)
        EXPECT_FALSE(r.update(100));
    EXPECT_EQ(Revive::ANIM_LOSS, r.getFirstAnim()->GetAnim()) << "the message still up";
    r.finishCashLostAnims();
    r.update(100);
    EXPECT_EQ(Revive::ANIM_CLOSE, r.getFirstAnim()->GetAnim());
    EXPECT_NE(0, updatesUntilOver(100, 500));
    Subject.reset();
    CHudManager::setInstance(nullptr);
}

// The manager makes a new sequence for each request (the old one goes),
// runs it from its frame and deletes it once over.
TEST_F(ReviveTest, TheManagerRunsTheSequenceFromItsFrame)
{
    scripts({});
    Player->setCash(0);
    Scripts->respawnFromBustedOrDie(false);
    Revive* first = Scripts->getRevive();
    ASSERT_NE(nullptr, first);
    EXPECT_FALSE(first->isBusted());
    Scripts->respawnFromBustedOrDie(true);
    ASSERT_NE(nullptr, Scripts->getRevive());
    EXPECT_TRUE(Scripts->getRevive()->isBusted());
    Scripts->update(16);
    ASSERT_NE(nullptr, Scripts->getRevive());
    Scripts->update(16);
    EXPECT_EQ(nullptr, Scripts->getRevive()) << "a loss of 0: over in state 3, deleted";
}

// A return to the menu drops a running sequence: the next game's player
// (the opening script running) must not lose his cash to it.
TEST_F(ReviveTest, TheUnloadDropsARunningSequence)
{
    scripts({9});
    Player->setCash(1000);
    Scripts->respawnFromBustedOrDie(false);
    Scripts->update(16);
    ASSERT_NE(nullptr, Scripts->getRevive());
    Scripts->unload();
    EXPECT_EQ(nullptr, Scripts->getRevive());
    ScriptManager::s_playerTest = Player.get();
    scripts({0});
    Scripts->update(16);
    Scripts->update(16);
    EXPECT_EQ(800, Player->getCash());
}

} // namespace

// The saved game over the real managers: the player, the arsenal of both
// contexts, the statistics and achievements, the tutorial and cut-scene
// flags; its blocks read back one by one, a round trip, hostile blocks,
// and saves that fail or are killed half-way.
#include "../Gameplay/WeaponFixture.h"
#include "AtomicSaveSupport.h"

#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Core/SaveGame.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/CControlManager.h"
#include "States/GSFailure.h"
#include "States/GSLoading.h"
#include "World/Checkpoint.h"
#include "World/PlayerTest.h"

#include "support/CharacterSceneBuilder.h"
#include "support/MissionTableBuilder.h"
#include "support/ScriptBuilder.h"
#include "support/TaggedBlockWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using duz::core::vector3df;
using testsupport::TaggedBlockWriter;

namespace
{

// Achievements in the test's table, numbered 0 to 3; the number 4 itself serves as the first one
// outside it.
const int kSaveAchievements = 4;

// Runs saves and loads against one player and the real managers. Much of the saved state lives in
// statics and singletons, so SetUp and TearDown both put it back; a further static flag in the
// save has to be reset there too, or it leaks into the next test.
class SaveGameTest : public weapontest::WeaponFixture
{
protected:
    void SetUp() override
    {
        WeaponFixture::SetUp();
        ASSERT_TRUE(testsupport::writePlayerScenes("."));
        arsenal();
        // The player as the city makes it: its context's model, no other.
        Player = keep(new PlayerTest(PhysicAttributes::s_world));
        Player->switchContext(PlayerTest::CONTEXT_CITY, false);
        Player->SetPosition(vector3df(300, 400, 0));
        Manager = new WeaponManager();
        WeaponManager::setInstance(Manager);
        Manager->setPlayer(Player);
        Manager->init();
        // Saving needs this pointer: with it null, SampleAndSave answers false even for a loaded
        // game.
        ScriptManager::s_playerTest = Player;
        testsupport::MissionTableBuilder table;
        table.standardStats();
        for (int i = 0; i < kSaveAchievements; ++i)
            table.achievement(0, {table.rule(3, 20 + i, 1000)});
        put("Achievements.gmap", table.achievements());
        ASSERT_TRUE(AchievementManager::load("./Achievements.gmap"));
        AchievementManager::init();
        // Without this flag a save is refused and a load applies just statistics and achievements.
        GSLoading::setGameLoaded(true);
        resetFlags();
        WantedLevelManager::s_bTutoWantedLevel = false;
    }
    void TearDown() override
    {
        AtomicFileWriter::setHooks(nullptr);
        GSLoading::setGameLoaded(false);
        resetFlags();
        WantedLevelManager::s_bTutoWantedLevel = false;
        ScriptManager::s_playerTest = nullptr;
        AchievementManager::clear();
        WantedLevelManager::tearDown();
        // A mission's start makes the sound manager.
        SoundManager::clear();
        WeaponFixture::TearDown();
    }

    // Also used between a save and a load, so that flags found true afterwards come from the file.
    // WantedLevelManager::s_bTutoWantedLevel is not among them; SetUp and TearDown clear it
    // themselves.
    static void resetFlags()
    {
        CControlManager::s_cameraTutorial = CControlManager::s_sniperTutorial = false;
        GSFailure::s_bCutsceneDie = GSFailure::s_bCutsceneBusted = GSFailure::s_bCutsceneMissionFailed = false;
        Checkpoint::s_bTutoCallContact = false;
    }
    // A new SaveGame per call, so a load cannot draw on anything the saving object remembered.
    bool save() { return SaveGame().SampleAndSave(SaveGame::GetDefaultFilename().c_str()); }
    bool load() { return SaveGame().LoadAndApply(SaveGame::GetDefaultFilename().c_str()); }
    // Goes through game.sav and not the default name, which leaves the last real save untouched
    // for saved() to compare.
    bool load(const std::string& bytes)
    {
        put("game.sav", bytes);
        return SaveGame().LoadAndApply("./game.sav");
    }
    std::string saved() const { return testsupport::readFile("RookmereDEMO.sav"); }

    //! The blocks of the file as (type, size).
    static std::vector<std::pair<int, int>> blocksOf(const std::string& bytes)
    {
        std::vector<char> copy(bytes.begin(), bytes.end());
        BufferStream buffer(0, static_cast<int>(copy.size()), copy.data());
        DataStream data(buffer, DataStream::LITTLE);
        Persistence p;
        p.SetDataStream(&data);
        std::vector<std::pair<int, int>> out;
        Persistence::Block header;
        while (p.PeekBlock(header))
        {
            // The stored length leaves out the 8 header bytes, so they are added to give the
            // block's size in the file. The entry is made before the skip, so a block that runs
            // past the data is still listed.
            out.push_back({header.type, header.length + 8});
            if (!p.SkipBlock(header))
                break;
        }
        return out;
    }

    PlayerTest* Player = nullptr;
    Weapon* slot(int index, int context) const { return Manager->getWeaponInList(index, context); }
};

} // namespace

TEST_F(SaveGameTest, aSaveHoldsItsBlocksInOrder)
{
    AchievementManager::completeAchievement(1);
    AchievementManager::completeAchievement(3);
    ASSERT_TRUE(save());
    EXPECT_EQ(SaveGame::GetDefaultFilename(), "./RookmereDEMO.sav");
    const std::string bytes = saved();
    EXPECT_EQ(bytes.size(), 1760u + 2 * 12);

    // The sizes add up as 24 for version and cash, 2 * (7 * 20 + 10 * 25 + 16) = 812 for the two
    // arsenals, 44, 49 * 16 = 784 for the statistics and 96 for the eight single values: 1760. The
    // two completed achievements, type 18, add 24. A weapon block has 25 bytes: the header, four
    // ints and the locked byte.
    std::vector<std::pair<int, int>> expected = {{-1, 12}, {1, 12}};
    for (int context = 0; context < 2; ++context)
    {
        for (int i = 0; i < 7; ++i)
            expected.push_back({3, 20});
        for (int i = 0; i < 10; ++i)
            expected.push_back({2, 25});
        expected.push_back({19, 16});
    }
    expected.insert(expected.end(), {{4, 20}, {6, 12}, {7, 12}});
    for (int i = 0; i < 49; ++i)
        expected.push_back({8, 16});
    expected.insert(expected.end(), {{9, 12}, {10, 12}, {13, 12}, {14, 12}, {15, 12}, {16, 12}, {18, 12}, {18, 12},
                                     {20, 12}, {21, 12}});
    EXPECT_EQ(blocksOf(bytes), expected);
}

TEST_F(SaveGameTest, aRoundTripThroughTheManagers)
{
    // The state to keep, in both contexts.
    Player->setCash(1234);
    // Values differ by type and context and none is 0, so a mixed-up slot or a missing block
    // shows: type 2 gives 21 in context 0 and 22 in context 1, armour 150 and 80, clips 5 and 6.
    for (int context = 0; context < 2; ++context)
    {
        for (int type = 0; type < 6; ++type)
            Manager->setAmmo(type, 10 * type + context + 1, context);
        slot(3, context)->unlock();
        slot(3, context)->setClipSize(12 + context);
        slot(3, context)->setClip(5 + context);
        Player->setArmour(context, 150 - 70 * context);
    }
    slot(7, 1)->unlock();
    Manager->limitToWeapon(3, 0);
    Player->setWeaponTutorialShown(true);
    Checkpoint::s_bTutoCallContact = true;
    WantedLevelManager::s_bTutoWantedLevel = true;
    GSFailure::s_bCutsceneDie = GSFailure::s_bCutsceneBusted = GSFailure::s_bCutsceneMissionFailed = true;
    CControlManager::s_cameraTutorial = CControlManager::s_sniperTutorial = true;
    AchievementManager::getStatFromID(20)->value = 77;
    AchievementManager::getStatFromID(48)->value = -5;
    AchievementManager::completeAchievement(2);
    // Empties the list of new achievements; otherwise the check after the load could not tell an
    // old entry from one added by restoring.
    while (AchievementManager::hasNewCompletedAchievements())
        AchievementManager::popCompletedAchievement();
    Player->SetPosition(vector3df(500, 600, 0));
    ASSERT_TRUE(save());

    // Everything changed, then the file applied.
    ScriptManager::getInstance()->resetGame(false, -1);
    Manager->limitToWeapon(-1, 0);
    for (int context = 0; context < 2; ++context)
        for (int type = 0; type < 6; ++type)
            Manager->setAmmo(type, 0, context);
    Player->setWeaponTutorialShown(false);
    resetFlags();
    AchievementManager::reset();
    Player->SetPosition(vector3df(0, 0, 0));
    // Confirms that the achievement really was lost, since otherwise its check below would pass
    // without the load doing anything.
    ASSERT_FALSE(AchievementManager::IsAchievementCompleted(2));
    ASSERT_TRUE(load());

    EXPECT_EQ(Player->getCash(), 1234);
    for (int context = 0; context < 2; ++context)
    {
        for (int type = 0; type < 6; ++type)
            EXPECT_EQ(Manager->getAmmo(type, context), 10 * type + context + 1) << context << " " << type;
        EXPECT_FALSE(slot(3, context)->isLocked()) << context;
        EXPECT_EQ(slot(3, context)->getClipSize(), 12 + context);
        EXPECT_EQ(slot(3, context)->getClip(), 5 + context);
        EXPECT_EQ(Player->getArmour(context), 150 - 70 * context);
        // Weapon 3 is unlocked in both contexts and 7 in one, so both are left out of the list;
        // the ones in it were not unlocked.
        for (int index : {1, 2, 4, 5, 6, 8, 9})
            EXPECT_TRUE(slot(index, context)->isLocked()) << index << " in " << context;
    }
    EXPECT_FALSE(slot(7, 1)->isLocked());
    EXPECT_TRUE(slot(7, 0)->isLocked());
    EXPECT_EQ(Manager->getWeaponLimitedTo(-1), 3);
    EXPECT_TRUE(Player->isWeaponTutorialShown());
    EXPECT_TRUE(Checkpoint::s_bTutoCallContact);
    EXPECT_TRUE(WantedLevelManager::s_bTutoWantedLevel);
    EXPECT_TRUE(GSFailure::s_bCutsceneDie && GSFailure::s_bCutsceneBusted && GSFailure::s_bCutsceneMissionFailed);
    EXPECT_TRUE(CControlManager::s_cameraTutorial && CControlManager::s_sniperTutorial);
    EXPECT_EQ(AchievementManager::getStatFromID(20)->value, 77);
    EXPECT_EQ(AchievementManager::getStatFromID(48)->value, -5);
    EXPECT_TRUE(AchievementManager::IsAchievementCompleted(2));
    EXPECT_FALSE(AchievementManager::hasNewCompletedAchievements()) << "restoring announces nothing";
    // No respawn point: the player stays at the saved place.
    EXPECT_EQ(Player->GetPosition(), vector3df(500, 600, 0));
    EXPECT_EQ(Player->getContext(), PlayerTest::CONTEXT_CITY);

    // The jail context comes back as the current one, with its own arsenal.
    Player->switchContext(PlayerTest::CONTEXT_JAIL, false);
    // The jail is current at this save. Ammunition type 2 in context 1 must read 10 * 2 + 1 + 1 =
    // 22, the value from the first part carried through two saves.
    ASSERT_TRUE(save());
    Player->switchContext(PlayerTest::CONTEXT_CITY, false);
    ASSERT_TRUE(load());
    EXPECT_EQ(Player->getContext(), PlayerTest::CONTEXT_JAIL);
    EXPECT_EQ(Manager->getAmmo(2, 1), 22);
}

TEST_F(SaveGameTest, blocksOutsideTheirTablesAreIgnored)
{
    // These values must be gone after the load: applying a file starts by resetting the game, so
    // what the blocks do not restore falls back to its start value.
    Manager->setAmmo(1, 9, 0);
    Player->setArmour(0, 10);
    Player->setArmour(1, 20);
    TaggedBlockWriter w;
    w.version();
    // The weapon index comes first, the clip third, the context fourth, then the locked byte,
    // where 0 means unlocked. This valid block is written last, so it also proves that reading
    // went on through the refused ones.
    const std::string weapon3 = TaggedBlockWriter::ints({3, 40, 30, 0}) + std::string(1, '\0');
    w.block(2, TaggedBlockWriter::ints({10, 40, 30, 0}) + std::string(1, '\0')); // index 10
    w.block(2, TaggedBlockWriter::ints({-1, 40, 30, 0}) + std::string(1, '\0')); // index -1
    w.block(2, TaggedBlockWriter::ints({3, 40, 30, 2}) + std::string(1, '\0'));  // context 2
    w.block(3, TaggedBlockWriter::ints({7, 0, 50}));                             // ammunition type 7
    w.block(3, TaggedBlockWriter::ints({1, -1, 50}));                            // context -1
    w.blockIntPair(19, 2, 100);                                                  // armour of context 2
    w.blockIntPair(19, 1, 500);                                                  // above 200: 200
    w.blockIntPair(8, 49, 5).blockIntPair(8, -1, 5);                             // statistics outside
    w.blockInt(18, kSaveAchievements).blockInt(18, -1);                          // achievements outside
    w.blockInt(14, 2).blockInt(15, 10);                                          // context, weapon limit
    w.blockInt(0, -1).blockIntPair(17, -1, 0).blockIntPair(17, 0, 5);            // scripts
    w.blockString(5, "a text, read and ignored");
    w.block(99, "unknown, skipped");
    w.block(2, weapon3);
    // A value outside its table is passed over without failing the load; the 500 of armour is the
    // exception, cut to 200 instead of dropped.
    ASSERT_TRUE(load(w.str()));
    EXPECT_EQ(Manager->getAmmo(1, 0), 0) << "the weapons locked and emptied first";
    EXPECT_EQ(Player->getArmour(0), 0) << "the game reset";
    EXPECT_EQ(Player->getArmour(1), 200);
    EXPECT_FALSE(slot(3, 0)->isLocked()) << "the block after the unknown one";
    EXPECT_EQ(slot(3, 0)->getClip(), 30);
    for (int index = 1; index < 10; ++index)
    {
        if (index != 3)
        {
            EXPECT_TRUE(slot(index, 0)->isLocked() && slot(index, 1)->isLocked()) << index;
        }
    }
    EXPECT_EQ(Player->getContext(), PlayerTest::CONTEXT_CITY);
    EXPECT_EQ(Manager->getWeaponLimitedTo(-1), -1);
    EXPECT_EQ(AchievementManager::GetNumAchievementCompleted(), 0);
}

TEST_F(SaveGameTest, cutEmptyAndMissingFiles)
{
    Player->setCash(500);
    // A first block cut inside its header: a cut file, not a finished empty
    // one (only the reset done).
    EXPECT_FALSE(load(std::string("\xFF\xFF\xFF\xFF\x04\x00\x00", 7)));
    EXPECT_EQ(Player->getCash(), 0);

    // A block cut short: false, what came before stays applied.
    const TaggedBlockWriter w = TaggedBlockWriter().version().blockInt(1, 700).blockIntPair(8, 20, 3);
    // Cut inside the last block's header (its first 8 bytes) or its payload.
    for (std::size_t cut = w.size() - 15; cut < w.size(); ++cut)
    {
        AchievementManager::getStatFromID(20)->value = 0;
        EXPECT_FALSE(load(w.cut(cut))) << cut;
        EXPECT_EQ(Player->getCash(), 700) << cut;
        EXPECT_EQ(AchievementManager::getStatFromID(20)->value, 0) << cut;
    }
    // A weapon block missing its locked byte.
    const TaggedBlockWriter cutWeapon =
        TaggedBlockWriter().version().block(2, TaggedBlockWriter::ints({3, 40, 30, 0}), 17);
    // The block states 17 bytes but holds the 16 of the ints. It must be refused whole: the weapon
    // stays locked instead of taking its state from a byte that is not there.
    EXPECT_FALSE(load(cutWeapon.str()));
    EXPECT_TRUE(slot(3, 0)->isLocked());
    // A text whose length runs past the data, and an unknown block too long.
    EXPECT_FALSE(load(TaggedBlockWriter().version().block(5, TaggedBlockWriter::ints({1000}) + "ab").str()));
    EXPECT_FALSE(load(TaggedBlockWriter().version().block(77, "abc", 100).str()));

    Player->setCash(500);
    EXPECT_FALSE(load(""));
    EXPECT_FALSE(SaveGame().LoadAndApply("./none.sav"));
    EXPECT_FALSE(SaveGame().LoadAndApply(nullptr));
    EXPECT_EQ(Player->getCash(), 500) << "nothing changed";
}

TEST_F(SaveGameTest, withoutALoadedGameOnlyStatisticsAndAchievements)
{
    Player->setCash(500);
    GSLoading::setGameLoaded(false);
    EXPECT_FALSE(save());
    put("RookmereDEMO.sav", "previous");
    EXPECT_FALSE(save());
    EXPECT_EQ(saved(), "previous") << "the file untouched";

    // The load answers true although most blocks are passed over: cash 500 shows that neither the
    // reset nor the block for 99 took effect, while statistic 21 and achievement 3 are set.
    ASSERT_TRUE(load(TaggedBlockWriter()
                         .version()
                         .blockInt(1, 99)
                         .blockIntPair(19, 0, 100)
                         .blockInt(6, 1)
                         .blockInt(9, 1)
                         .blockIntPair(8, 21, 12)
                         .blockInt(18, 3)
                         .str()));
    EXPECT_EQ(Player->getCash(), 500);
    EXPECT_EQ(Player->getArmour(0), 0);
    EXPECT_FALSE(Checkpoint::s_bTutoCallContact);
    EXPECT_FALSE(GSFailure::s_bCutsceneDie);
    EXPECT_EQ(AchievementManager::getStatFromID(21)->value, 12);
    EXPECT_TRUE(AchievementManager::IsAchievementCompleted(3));
    EXPECT_FALSE(AchievementManager::hasNewCompletedAchievements());

    // A loaded game without its player is not saved either.
    GSLoading::setGameLoaded(true);
    ScriptManager::s_playerTest = nullptr;
    EXPECT_FALSE(save());
    EXPECT_EQ(saved(), "previous");
}

TEST_F(SaveGameTest, aFailedOrKilledSaveLeavesThePreviousFile)
{
    ASSERT_TRUE(save());
    const std::string before = saved();
    ASSERT_EQ(before.size(), 1760u);
    // Changed cash makes the next save differ from before, so an unchanged file proves that the
    // failed saves wrote nothing to it.
    Player->setCash(4321);
    for (std::size_t at = 0; at < before.size(); ++at)
    {
        atomicsave::WritesFailingFrom failing(at);
        ASSERT_FALSE(save()) << at;
        ASSERT_EQ(saved(), before) << at;
    }
    // 1000 and 900 both lie below the full 1760 bytes, so these saves stop in the middle.
    EXPECT_EQ(atomicsave::saveUnderFileSizeLimit([&] { return save(); }, 1000), 0);
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(atomicsave::saveKilledAfter([&] { return save(); }, 900));
    EXPECT_EQ(saved(), before);
    for (const std::string& name : atomicsave::folderEntries())
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    // With the obstacles gone a save succeeds at once: the failures left nothing behind that
    // blocks the next one.
    ASSERT_TRUE(save());
    EXPECT_NE(saved(), before);
}

TEST_F(SaveGameTest, aMissionStartAMoveToTheJailAndAFocusLossSave)
{
    // A switch that saves: only from a context to another.
    Player->setCash(10);
    Player->switchContext(PlayerTest::CONTEXT_JAIL, false);
    EXPECT_TRUE(saved().empty());
    Player->switchContext(PlayerTest::CONTEXT_CITY, true);
    ASSERT_EQ(saved().size(), 1760u);
    Player->setCash(20);
    // Cash 20 and the jail both come back, so the file is written with the context switched to,
    // not the one left.
    Player->switchContext(PlayerTest::CONTEXT_JAIL, true);
    ASSERT_TRUE(load());
    EXPECT_EQ(Player->getCash(), 20);
    EXPECT_EQ(Player->getContext(), PlayerTest::CONTEXT_JAIL);

    // A focus loss while the game is loaded.
    Player->setCash(25);
    Application::GetInstance()->Pause();
    Application::GetInstance()->Resume();
    // Zeroed after the pause, so that 25 can come from the file alone.
    Player->setCash(0);
    ASSERT_TRUE(load());
    EXPECT_EQ(Player->getCash(), 25);

    // The mission's start, before its state changes.
    testsupport::MissionTableBuilder b;
    b.mission(testsupport::MissionTableBuilder::MissionRecord());
    put("Missions.gmap", b.missions());
    ASSERT_TRUE(ScriptManager::getInstance()->loadMissions("./Missions.gmap"));
    Player->setCash(30);
    // The cash is 30 at the start and 40 after it; 30 after the load dates the save to the start.
    ASSERT_TRUE(ScriptManager::getInstance()->getMission()->start(0, -1));
    Player->setCash(40);
    ASSERT_TRUE(load());
    EXPECT_EQ(Player->getCash(), 30);
}

// A top-level script's end writes the default file; a continued game
// takes it up when the scripts are read.
TEST_F(SaveGameTest, aScriptsEndSavesAndAContinuedGameTakesTheSaveUp)
{
    testsupport::ScriptBuilder b;
    b.script().command("Wait", {0});
    put("allscripts.gmap", b.file());
    ScriptManager* scripts = ScriptManager::getInstance();
    ASSERT_TRUE(scripts->loadScript("./allscripts.gmap", false));
    scripts->findScript(0)->setState(Script::Running, -1);
    Player->setCash(70);
    // The end of the script may take more than one frame, so the loop runs until the file appears,
    // for at most three.
    for (int frame = 0; frame < 3 && saved().empty(); ++frame)
        scripts->executeScripts(16);
    ASSERT_EQ(saved().size(), 1760u);
    Player->setCash(5);
    // The second argument is what makes loadScript apply the default save: cash 5 turns back to
    // 70.
    ASSERT_TRUE(scripts->loadScript("./allscripts.gmap", true));
    EXPECT_EQ(Player->getCash(), 70);
}

TEST_F(SaveGameTest, runningTopLevelScriptsAreSavedWithTheirContexts)
{
    testsupport::ScriptBuilder b;
    for (int i = 0; i < 6; ++i)
        b.script().command("SayLine", {2000, 1, 12001});
    put("allscripts.gmap", b.file());
    ScriptManager* scripts = ScriptManager::getInstance();
    ASSERT_TRUE(scripts->loadScript("./allscripts.gmap", true));
    ASSERT_EQ(scripts->getScriptCount(), 6);
    // 1 running in the city, 2 in the jail (frozen while the player is in
    // the city), 3 a sub-script of 1 (not saved), 0, 4 and 5 stopped.
    scripts->findScript(1)->setState(Script::Running, -1);
    // Asked to run in context 1 while the player is in context 0, the script becomes Frozen; a
    // save must treat it like a running one and keep its context.
    scripts->findScript(2)->setState(Script::Running, 1);
    ASSERT_EQ(scripts->findScript(2)->getState(), Script::Frozen);
    scripts->findScript(3)->setParent(scripts->findScript(1));
    scripts->findScript(3)->setState(Script::Running, -1);
    ASSERT_TRUE(save());
    const std::string bytes = saved();
    EXPECT_EQ(bytes.size(), 1760u + 2 * 16);
    // The script blocks follow the 12-byte version directly, two pairs of 16 bytes, holding script
    // number and context. The -1 given to setState for script 1 has become 0, the player's
    // context.
    EXPECT_EQ(bytes.substr(12, 32), TaggedBlockWriter().blockIntPair(17, 1, 0).blockIntPair(17, 2, 1).str());

    for (int i = 0; i < 6; ++i)
        scripts->findScript(i)->setState(Script::Stopped, -1);
    ASSERT_TRUE(load());
    EXPECT_EQ(scripts->findScript(1)->getState(), Script::Running);
    EXPECT_EQ(scripts->findScript(1)->getContext(), 0);
    EXPECT_EQ(scripts->findScript(2)->getState(), Script::Frozen);
    EXPECT_EQ(scripts->findScript(2)->getContext(), 1);
    for (int i : {0, 3, 4, 5})
        EXPECT_EQ(scripts->findScript(i)->getState(), Script::Stopped) << i;

    // Numbers the file lacks and contexts outside the two are ignored; a
    // resumed script runs in the player's context.
    scripts->findScript(1)->setState(Script::Stopped, -1);
    scripts->findScript(2)->setState(Script::Stopped, -1);
    // Scripts are numbered 0 to 5, so -1 and 6 name none, and 2 and -7 are no contexts. Type 0
    // carries a number without a context; script 3 then takes the player's, 0.
    ASSERT_TRUE(load(TaggedBlockWriter()
                         .version()
                         .blockIntPair(17, -1, 0)
                         .blockIntPair(17, 6, 0)
                         .blockIntPair(17, 4, 2)
                         .blockIntPair(17, 5, -7)
                         .blockInt(0, -1)
                         .blockInt(0, 6)
                         .blockInt(0, 3)
                         .str()));
    for (int i : {0, 1, 2, 4, 5})
        EXPECT_EQ(scripts->findScript(i)->getState(), Script::Stopped) << i;
    EXPECT_EQ(scripts->findScript(3)->getState(), Script::Running);
    EXPECT_EQ(scripts->findScript(3)->getContext(), 0);

    // Without a loaded game the scripts stay as they are.
    GSLoading::setGameLoaded(false);
    // Both blocks are valid and would start scripts 4 and 5 in a loaded game; here they are read
    // and passed over, and the load still answers true.
    ASSERT_TRUE(load(TaggedBlockWriter().version().blockIntPair(17, 4, 0).blockInt(0, 5).str()));
    EXPECT_EQ(scripts->findScript(4)->getState(), Script::Stopped);
    EXPECT_EQ(scripts->findScript(5)->getState(), Script::Stopped);
    scripts->deleteScripts();
}

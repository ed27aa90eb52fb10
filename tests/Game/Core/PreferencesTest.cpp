/*
 * Saves and loads the preferences through the HUD, text, sound and script managers, checking that
 * settings become blocks in a file and blocks become settings. Tests either write a file built
 * block by block, apply it with a fresh Preferences object and look at the managers, or sample the
 * managers and compare the file. The managers' state is shared between tests, so the fixture puts
 * it back after each. The rest covers cut files and saves that fail midway.
 */
#include "../Interface/HudTestSupport.h"
#include "AtomicSaveSupport.h"

#include "Core/Application.h"
#include "Core/Preferences.h"
#include "Core/SoundManager.h"
#include "Core/StringManager.h"
#include "Gameplay/ScriptManager.h"
#include "Interface/CHudManager.h"
#include "Interface/ContextHuds.h"
#include "States/MenuManager.h"
#include "States/MenuState_Options.h"
#include "World/ZA3DAdavi.h"

#include "support/HudBankBuilder.h"
#include "support/TaggedBlockWriter.h"
#include "support/TextPackWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::TaggedBlockWriter;

namespace
{

typedef CHudManager PrefHud;

class PreferencesTest : public hudtest::HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        testsupport::HudBankBuilder hud;
        hud.landscape();
        put("huds.bsprite", hud.bank());
        Driver->addLoadableName("./huds.png");
        CHudManager::setInstance(new CHudManager());
        Hud = CHudManager::getInstance();
        Strings = new StringManager();
        Application::GetInstance()->setStringManager(Strings);
        put("ch6y.english", testsupport::buildTextPack({"zero"}));
        put("ch6y.japanese", testsupport::buildTextPack({"zero"}));
        Strings->loadPack(0);
        Strings->switchPack(0);
        SoundManager::clear();
        MenuManager::getInstance()->enableAsianFont(false);
    }
    void TearDown() override
    {
        // TearDown runs even after a failed ASSERT, so no write hook can stay set for the next
        // test.
        AtomicFileWriter::setHooks(nullptr);
        SoundManager::clear();
        MenuManager::getInstance()->enableAsianFont(false);
        // Loading an orientation applies it to the world's screen.
        ZA3DAdavi::resetOrientation();
        // A static outlives the test, and aFirstSaveWritesTheOrientationTheWorldRunsIn needs it
        // true at its start.
        ZA3DAdavi::b_isAutoOri = true;
        // The application lets the HUD, the texts and the script manager go.
        HudFixture::TearDown();
    }

    //! A file of the version block and `then`.
    std::string prefs(const TaggedBlockWriter& then) { return TaggedBlockWriter().version().str() + then.str(); }
    bool load(const std::string& bytes)
    {
        put("prefs", bytes);
        return Preferences().LoadAndApply("./prefs");
    }
    // A reference to the live mask: copy the value before an action whose effect is to be
    // compared.
    unsigned& word() { return Hud->getDrivingHud()->elementMask; }

    CHudManager* Hud = nullptr;
    StringManager* Strings = nullptr;
};

} // namespace

// Eight blocks of 12 bytes give the 96: the version, then types 0 to 6 in order. 0.555f is stored
// as 55 because the percentage is cut, and 0.3f as 30. The orientation, type 6, comes eighth, the
// last place in which GetOrientation still finds it, so a further block written before it would
// hide it.
TEST_F(PreferencesTest, savesEightBlocksFromTheSettings)
{
    Hud->setSteeringMode(PrefHud::STEERING_WHEEL);
    Hud->setThrottleMode(PrefHud::THROTTLE_SLIDER);
    Strings->loadPack(5);
    ASSERT_TRUE(Strings->switchPack(5));
    ScriptManager::getInstance()->setTutorialsEnabled(false);
    SoundManager::getInstance()->setSfxVolume(0.555f);
    SoundManager::getInstance()->setMusicVolume(0.3f);
    Menus::OptionGameSettings::SetOrientation(2);

    ASSERT_TRUE(Preferences().SampleAndSave(Preferences::GetDefaultFilename().c_str()));
    EXPECT_EQ(Preferences::GetDefaultFilename(), "./RookmereDEMO.preferences");
    const std::string expected = TaggedBlockWriter()
                                     .version()
                                     .blockInt(0, 2)
                                     .blockInt(1, 0x1C0000)
                                     .blockInt(2, 5)
                                     .blockInt(3, 0)
                                     .blockInt(4, 55)
                                     .blockInt(5, 30)
                                     .blockInt(6, 2)
                                     .str();
    EXPECT_EQ(expected.size(), 96u);
    EXPECT_EQ(testsupport::readFile("RookmereDEMO.preferences"), expected);
    EXPECT_TRUE(Preferences::Exist("./RookmereDEMO.preferences"));
    EXPECT_EQ(Preferences::GetOrientation("./RookmereDEMO.preferences"), 2);
}

TEST_F(PreferencesTest, aFirstSaveWritesTheOrientationTheWorldRunsIn)
{
    // The world starts on automatic orientation: a save before any choice
    // keeps it, rather than a landscape nobody chose.
    ASSERT_TRUE(ZA3DAdavi::b_isAutoOri);
    ASSERT_TRUE(Preferences().SampleAndSave(Preferences::GetDefaultFilename().c_str()));
    EXPECT_EQ(Preferences::GetOrientation("./RookmereDEMO.preferences"), 2);
}

TEST_F(PreferencesTest, loadingAppliesEachBlock)
{
    // Blocks are applied as they come, not in the order a save writes them, and the unknown type
    // 77 in the middle must not stop types 6 and 2 behind it. A percentage becomes a volume by
    // hundredths: 55 gives 0.55, 100 gives 1.0.
    ASSERT_TRUE(load(prefs(TaggedBlockWriter()
                               .blockInt(3, 0)
                               .blockInt(4, 55)
                               .blockInt(5, 100)
                               .blockInt(77, 5) // unknown: skipped
                               .blockInt(6, 1)
                               .blockInt(2, 5))));
    EXPECT_FALSE(ScriptManager::getInstance()->areTutorialsEnabled());
    EXPECT_FLOAT_EQ(SoundManager::getInstance()->getSfxVolume(), 0.55f);
    EXPECT_FLOAT_EQ(SoundManager::getInstance()->getMusicVolume(), 1.0f);
    EXPECT_EQ(Menus::OptionGameSettings::GetOrientation(), 1);
    // Language 5: its pack loaded and current, the Asian font on.
    EXPECT_EQ(Strings->getCurrentLanguage(), 5);
    EXPECT_TRUE(MenuManager::getInstance()->isAsianFont());

    // Any other language turns it off; one outside the table is ignored.
    ASSERT_TRUE(load(prefs(TaggedBlockWriter().blockInt(2, 0))));
    EXPECT_EQ(Strings->getCurrentLanguage(), 0);
    EXPECT_FALSE(MenuManager::getInstance()->isAsianFont());
    // 6 is the first number past the table, -1 lies before it. The load still answers true,
    // because a refused value is not a broken file.
    for (int language : {6, -1, 0x7FFFFFFF})
    {
        ASSERT_TRUE(load(prefs(TaggedBlockWriter().blockInt(2, language)))) << language;
        EXPECT_EQ(Strings->getCurrentLanguage(), 0) << language;
    }
}

// Every volume step from 0 to 100 survives restarts: loaded, saved and
// loaded again it is the same step, and the option screen shows that step
// (80 came back as 79, 27 as 26: 0.01f undershoots, the save truncated).
TEST_F(PreferencesTest, everyVolumeStepSurvivesTwoRestarts)
{
    for (int step = 0; step <= 100; ++step)
    {
        SCOPED_TRACE(step);
        ASSERT_TRUE(load(prefs(TaggedBlockWriter().blockInt(4, step).blockInt(5, step))));
        for (int restart = 0; restart < 2; ++restart)
        {
            ASSERT_TRUE(Preferences().SampleAndSave("./again"));
            // Both volumes are moved to 0.5 before the load so that the value checked comes from
            // the file, not from what was left in the manager. The second round would show a step
            // that drifts further with another save.
            SoundManager::getInstance()->setSfxVolume(0.5f);
            SoundManager::getInstance()->setMusicVolume(0.5f);
            ASSERT_TRUE(Preferences().LoadAndApply("./again"));
        }
        EXPECT_EQ(Preferences::VolumeOfPercent(step), SoundManager::getInstance()->getSfxVolume());
        EXPECT_EQ(Preferences::VolumeOfPercent(step), SoundManager::getInstance()->getMusicVolume());
        EXPECT_EQ(step, Preferences::VolumePercent(SoundManager::getInstance()->getSfxVolume()));
    }
    // Between steps the stored percentage is still cut, not rounded.
    EXPECT_EQ(55, Preferences::VolumePercent(0.555f));
    EXPECT_EQ(99, Preferences::VolumePercent(0.999f));
}

TEST_F(PreferencesTest, steeringAndThrottleWords)
{
    typedef PrefHud M;
    // A row sets the throttle before, loads one block (type 0 steering, type 1 throttle) and lists
    // the throttle and mask bits expected after. Leaving tilt steering for the wheel turns
    // THROTTLE_PEDALS_TILT into THROTTLE_PEDALS, and choosing tilt, 0x800000, does the reverse, so
    // a steering block alone can change the throttle.
    const struct
    {
        const char* name;
        unsigned throttleBefore;
        int type;
        int value;
        unsigned throttleAfter;
        unsigned wordHas;
    } cases[] = {
        {"steering 2 over 0x400008", M::THROTTLE_PEDALS_TILT, 0, 2, M::THROTTLE_PEDALS, M::E_WHEEL | 0x30004},
        {"steering 0x800000 over 0x30004", M::THROTTLE_PEDALS, 0, 0x800000, M::THROTTLE_PEDALS_TILT,
         M::E_TILT | 0x400008},
        {"the steering slider", M::THROTTLE_PEDALS, 0, 0x200000, M::THROTTLE_PEDALS, M::E_STEERING_SLIDER | 0x30004},
        {"any other steering: the stick", M::THROTTLE_PEDALS_TILT, 0, 9, M::THROTTLE_PEDALS, M::E_STICK | 0x30004},
        {"the throttle slider", M::THROTTLE_PEDALS, 1, 0x1C0000, M::THROTTLE_SLIDER, 0x1C0000},
    };
    for (const auto& c : cases)
    {
        // Steering is set first because a steering change may alter the throttle, as the rows
        // show; the pedals set after it give the rows one common start.
        Hud->setSteeringMode(M::STEERING_WHEEL);
        Hud->setThrottleMode(M::THROTTLE_PEDALS);
        // The tilt pedals are reached through tilt steering rather than by setThrottleMode, and
        // the ASSERT confirms this coupling before the block is loaded.
        if (c.throttleBefore == M::THROTTLE_PEDALS_TILT)
        {
            Hud->setSteeringMode(M::STEERING_TILT);
            ASSERT_EQ(Hud->getThrottleMode(), M::THROTTLE_PEDALS_TILT) << c.name;
        }
        ASSERT_TRUE(load(prefs(TaggedBlockWriter().blockInt(c.type, c.value)))) << c.name;
        EXPECT_EQ(Hud->getThrottleMode(), c.throttleAfter) << c.name;
        EXPECT_EQ(word() & c.wordHas, c.wordHas) << c.name;
        if (c.type == 0)
        {
            // The steering number is kept as it was loaded, even 9, which falls back to the stick
            // on screen.
            EXPECT_EQ(Hud->getSteeringMode(), c.value) << c.name;
        }
    }
    // An unknown throttle is kept as the mode and leaves the word.
    const unsigned before = word();
    ASSERT_TRUE(load(prefs(TaggedBlockWriter().blockInt(1, 0x1234))));
    EXPECT_EQ(static_cast<unsigned>(Hud->getThrottleMode()), 0x1234u);
    EXPECT_EQ(word(), before);
}

TEST_F(PreferencesTest, versionOnlyMissingEmptyAndCutFiles)
{
    Hud->setSteeringMode(PrefHud::STEERING_WHEEL);
    SoundManager::getInstance()->setSfxVolume(0.4f);
    // Only the version: true, nothing changes.
    EXPECT_TRUE(load(TaggedBlockWriter().version().str()));
    EXPECT_EQ(Hud->getSteeringMode(), PrefHud::STEERING_WHEEL);
    EXPECT_FLOAT_EQ(SoundManager::getInstance()->getSfxVolume(), 0.4f);

    EXPECT_FALSE(Preferences().LoadAndApply("./none"));
    EXPECT_FALSE(load(""));
    EXPECT_FALSE(Preferences().LoadAndApply(nullptr));
    // A first header cut short is a cut file, not an empty one.
    EXPECT_FALSE(load("\x04\0\0"));

    // A block cut short, in its value or in its header: false, what came
    // before stays.
    const TaggedBlockWriter w = TaggedBlockWriter().version().blockInt(4, 20).blockInt(5, 20);
    // The file has 36 bytes and its last block starts at 24, so cuts 25 to 35 leave 1 to 11 of its
    // bytes. 24 is left out because such a file ends cleanly. Music is set to 0.8 before each load
    // to show that the cut block changed nothing.
    for (std::size_t cut = w.size() - 11; cut < w.size(); ++cut)
    {
        SoundManager::getInstance()->setMusicVolume(0.8f);
        EXPECT_FALSE(load(w.cut(cut))) << cut;
        EXPECT_FLOAT_EQ(SoundManager::getInstance()->getSfxVolume(), 0.2f) << cut;
        EXPECT_FLOAT_EQ(SoundManager::getInstance()->getMusicVolume(), 0.8f) << cut;
    }
    // An unknown block whose length runs past the data.
    EXPECT_FALSE(load(prefs(TaggedBlockWriter().block(40, "abcd", 1000))));
    EXPECT_FALSE(load(prefs(TaggedBlockWriter().block(40, "abcd", -9))));
}

TEST_F(PreferencesTest, orientationOfTheFirstEightBlocks)
{
    // nine has no version block, so its type 6 really is ninth: the search stops after eight
    // blocks and answers -1. In the first row the earlier of two type 6 blocks wins, and in the
    // last a value of 2 under type 4 must not be taken for an orientation.
    TaggedBlockWriter nine;
    for (int i = 0; i < 8; ++i)
        nine.blockInt(7, i);
    nine.blockInt(6, 1);
    const struct
    {
        std::string bytes;
        int orientation;
    } cases[] = {
        {prefs(TaggedBlockWriter().blockInt(6, 2).blockInt(6, 1)), 2},
        {nine.str(), -1},
        {"", -1},
        {prefs(TaggedBlockWriter().blockInt(4, 2)), -1},
    };
    for (const auto& c : cases)
    {
        put("prefs", c.bytes);
        EXPECT_EQ(Preferences::GetOrientation("./prefs"), c.orientation) << c.bytes.size();
    }
    EXPECT_EQ(Preferences::GetOrientation("./none"), -1);
    EXPECT_FALSE(Preferences::Exist("./none"));
}

TEST_F(PreferencesTest, aFailedSaveLeavesThePreviousFile)
{
    const std::string path = Preferences::GetDefaultFilename();
    ASSERT_TRUE(Preferences().SampleAndSave(path.c_str()));
    const std::string before = testsupport::readFile(path);
    ASSERT_EQ(before.size(), 96u);
    // Changes a setting, so that a save that did reach the file would differ from the bytes kept
    // in before.
    SoundManager::getInstance()->setSfxVolume(0.1f);
    for (std::size_t at = 0; at < before.size(); ++at)
    {
        // Living inside the loop body, failing is destroyed before the next pass builds its own.
        // Positions 0 to 95 cover every byte of the 96-byte file.
        atomicsave::WritesFailingFrom failing(at);
        ASSERT_FALSE(Preferences().SampleAndSave(path.c_str())) << at;
        ASSERT_EQ(testsupport::readFile(path), before) << at;
    }
    // 50 and 40 are below the 96 bytes of a full file, so both saves end before it is complete.
    EXPECT_EQ(atomicsave::saveUnderFileSizeLimit([&] { return Preferences().SampleAndSave(path.c_str()); }, 50), 0);
    EXPECT_EQ(testsupport::readFile(path), before);
    EXPECT_TRUE(atomicsave::saveKilledAfter([&] { return Preferences().SampleAndSave(path.c_str()); }, 40));
    EXPECT_EQ(testsupport::readFile(path), before);
    std::vector<std::string> files = atomicsave::folderEntries();
    EXPECT_EQ(std::count(files.begin(), files.end(), "RookmereDEMO.preferences.tmp"), 0);
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& f) { return f.find(".tmp") != std::string::npos; }),
              0);
}

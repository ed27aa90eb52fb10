// Missions: the reader of "./Missions.gmap" against files that lie, the
// phases of a mission (fade to black, title card, fade back, running,
// completed, failed) with their timers and the fades' alphas, skipping, the
// objective texts' timers, the conditions' evaluation and ownership, the
// title bank's loading, the script manager's mission bridges and the
// world's removal of an object reaching the conditions. A second fixture
// runs the mission over the menu movie's text fields, the HUD and the sound
// manager on SDL's dummy driver: what reaches the screen and the speakers.
#include "Gameplay/Mission.h"

#include "Game/States/MenuFixture.h"
#include "Gameplay/Race.h"

#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/BufferStream.h"
#include "Core/CSound.h"
#include "Core/FileManager.h"
#include "Core/FileSystemWin32.h"
#include "Core/Platform.h"
#include "Core/SoundManager.h"
#include "Core/StringManager.h"
#include "Core/TouchScreenWin32.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/IMissionCondition.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/Message.h"
#include "Interface/Reward.h"
#include "States/MenuManager.h"
#include "States/StateMachine.h"
#include "World/Checkpoint.h"
#include "World/LevelObject.h"
#include "World/PlayerTest.h"

#include "core/DuzAlloc.h"
#include "menumovie/MenuMovie.h"
#include "os/os.h"
#include "support/DataTableWriter.h"
#include "support/FakeVideoDriver.h"
#include "support/HudBankBuilder.h"
#include "support/MissionTableBuilder.h"
#include "support/ScratchFolderTest.h"
#include "support/SpriteBankWriter.h"
#include "support/TestDevice.h"
#include "support/TouchScript.h"
#include "support/WavWriter.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace missiontest
{

using testsupport::MissionTableBuilder;
using testsupport::SpriteBankWriter;

//! What a test condition went through.
struct ConditionLog
{
    // The mission owns its conditions and deletes them, so a test reads the counts from this
    // separate record, which it holds itself and which is still there after the condition has
    // gone.
    int evaluations = 0;
    int draws = 0;
    bool deleted = false;
    // Addresses only, in the order of arrival. The objects are being destroyed when they are
    // reported, so a test compares these pointers and does not follow them.
    std::vector<const LevelObject*> removed;
};

//! A condition whose verdict and cause the test decides.
class TestCondition : public IMissionCondition
{
public:
    // By default the condition holds and reports the cause -1, which the mission takes as no
    // cause. The log is kept by reference, not copied.
    explicit TestCondition(ConditionLog& log, bool holds = true, int cause = -1)
        : Log(log), Holds(holds), Cause(cause)
    {
    }
    // Writes into the log, so the log must still exist at this point. A test whose log is a local
    // variable has to get the condition deleted (by an ending, a failure, idle, a clear or a
    // tear-down) before it returns.
    ~TestCondition() override { Log.deleted = true; }
    bool evaluate(int) override
    {
        ++Log.evaluations;
        return Holds;
    }
    void draw() override { ++Log.draws; }
    int cause() const override { return Cause; }
    void objectRemoved(const LevelObject* object) override { Log.removed.push_back(object); }

    ConditionLog& Log;
    bool Holds;
    int Cause;
};

// Shared by the bank below and by the title card's test, which expects the picture at exactly this
// spot on the screen.
enum
{
    kTitleFrameX = 10,
    kTitleFrameY = 20
};

//! A title bank: one 4 x 4 module placed at (10, 20) by frame 0, and
//! animation 0 showing that frame twice.
std::string titleBank()
{
    SpriteBankWriter b;
    // 8 x 8 pixels at one byte each make the 64 bytes passed here.
    b.addImage(8, 8, std::vector<std::uint8_t>(64, 1), {{0xFF000000u, 0xFFFFFFFFu}});
    b.addModule(0, 0, 0, 0, 4, 4);
    b.addFrame("card", {{0, kTitleFrameX, kTitleFrameY}});
    // Both steps show frame 0, so the painted position stays the same however far the animation
    // has advanced.
    b.addAnim("title", {{0, 3}, {0, 3}});
    return b.build();
}

//! The texture the title bank at path asks the driver for first.
std::string firstTextureName(const std::string& path) { return path.substr(0, path.rfind('.') + 1) + "bmp"; }

// Derives every text id from base, each with its own offset: base 100 gives end message 101, name
// 102, location 103, objective 104 and type 105. No two fields share a value, so a reader that
// swaps two of them or slips into the next record is caught.
MissionTableBuilder::MissionRecord record(const std::string& bank, std::int32_t base)
{
    MissionTableBuilder::MissionRecord r;
    r.titleAnimation = 0;
    r.cashReward = 500;
    r.endMessageTextId = base + 1;
    r.giverIconLabel = "iconNPC";
    r.nameTextId = base + 2;
    r.locationTextId = base + 3;
    r.titleSpriteBank = bank;
    r.objectiveTextId = base + 4;
    r.typeTextId = base + 5;
    return r;
}

// ---- the light bench: a window-less device over the recording driver,
// the file layer and a touch screen; no menus, HUD or sounds ----

class MissionTest : public testsupport::ScratchFolderTest
{
protected:
    // Starts each test from fresh singletons. The application, the timer and the script manager
    // outlive a test, so whatever an earlier test left in them would otherwise leak into this one.
    void SetUp() override
    {
        testsupport::ScratchFolderTest::SetUp();
        Application::ResetInstance();
        duz::os::Timer::reset();
        ScriptManager::tearDown();
        // The hook below hands this driver to the device. The fixture keeps the plain pointer for
        // reading the records and does not delete it.
        Driver = DUZ_NEW testsupport::FakeVideoDriver();
        testsupport::DeviceHooks hooks;
        hooks.createGUIAndScene = false;
        hooks.makeDriver = [this](duz::io::IFileSystem*, const duz::core::dimension2d<duz::s32>&) {
            return static_cast<duz::video::IVideoDriver*>(Driver);
        };
        Application* app = Application::GetInstance();
        app->setDevice(DUZ_NEW testsupport::TestDevice(testsupport::nullParams(), hooks));
        app->setFileSystem(new FileSystemWin32());
        // Handed to the application on the next line. The fixture keeps the pointer only so that
        // press() can play touches on it.
        Touch = new TouchScreenWin32();
        app->setTouchScreen(Touch);
        // The sprites' transform and colour are statics. A value left over from another test would
        // move the painted positions that are checked here.
        ASprite::s_global_transform = duz::core::CMatrix4<float>();
        ASprite::s_global_color = nullptr;
        put("title.bsprite", titleBank());
        // The name made loadable ends in png, while the bank's first request ends in bmp. Counting
        // the bmp requests therefore counts the loads, which the title bank's test relies on.
        Driver->addLoadableName("./title.png");
    }
    void TearDown() override
    {
        // The mission goes before the managers and the application it works with, and before the
        // driver that holds its title textures.
        Subject.reset();
        ScriptManager::tearDown();
        CameraManager::clean();
        WantedLevelManager::tearDown();
        SoundManager::clear();
        Application::ResetInstance();
        ASprite::s_global_transform = duz::core::CMatrix4<float>();
        ASprite::s_global_color = nullptr;
        duz::os::Timer::reset();
        testsupport::ScratchFolderTest::TearDown();
    }

    //! Three missions: 0 and 1 share "./title.bsprite", 2 has none.
    static MissionTableBuilder threeMissions()
    {
        MissionTableBuilder b;
        // The bases 100, 200 and 300 tell the missions apart in the checks: text 204 can only be
        // mission 1's objective, and 101 only mission 0's end message.
        b.mission(record("./title.bsprite", 100));
        b.mission(record("./title.bsprite", 200));
        b.mission(record("", 300));
        return b;
    }
    //! A Mission over the builder's table, loaded from "./Missions.gmap".
    Mission& make(const MissionTableBuilder& b = threeMissions())
    {
        put("Missions.gmap", b.missions());
        // Deletes the mission of an earlier call, so references returned by that call are dead
        // from here on. A test that calls make() twice must go on with the new reference or with
        // Subject.
        Subject.reset(new Mission());
        // An EXPECT because this method returns a value, and googletest's ASSERT macros only work
        // in functions returning void.
        EXPECT_TRUE(Subject->load("./Missions.gmap"));
        return *Subject;
    }

    //! The alpha of the one black rectangle the mission draws, -1 for none.
    int drawnAlpha()
    {
        // Forgets earlier drawing first, so only the rectangle of this one draw is judged. The
        // draw is a real one and also reaches the registered conditions when the mission's state
        // lets them be drawn.
        Driver->clearRecords();
        Subject->draw();
        const auto& filled = Driver->filledRectangles();
        // -1 cannot be mistaken for an alpha, which runs from 0 to 255. The tests need the
        // difference: 0 means a fully transparent rectangle was drawn, -1 that there was none.
        if (filled.empty())
            return -1;
        EXPECT_EQ(1u, filled.size());
        // The mask drops the top byte, the alpha, and leaves the 24 bits of colour, which must all
        // be zero whatever the fade's progress.
        EXPECT_EQ(0u, filled[0].color.color & 0xFFFFFFu) << "black";
        EXPECT_EQ(duz::core::rect<duz::s32>(0, 0, 480, 320), filled[0].rect) << "the whole screen";
        return static_cast<int>(filled[0].color.getAlpha());
    }

    // Only puts the finger down. Nothing lifts it, so the touch is still held in the updates that
    // follow.
    void press() { testsupport::TouchScript("b0 200 100").playFrame(*Touch, 0); }
    // The counter lives in the script manager, not in the mission, so a test that turns skipping
    // on must turn it off again before it goes on with another mission.
    static void skipping(bool on) { ScriptManager::getInstance()->forceSkipCounter(on ? 1 : 0); }

    //! Starts mission index and updates it into the running state.
    void runMission(int index)
    {
        // Each update is given exactly one phase's length: 500 ms for the fade to black, 3000 ms
        // for the card, 1000 ms for the fade back. A failed ASSERT leaves only this helper, not
        // the test that called it.
        ASSERT_TRUE(Subject->start(index, -1));
        Subject->update(500);
        Subject->update(3000);
        Subject->update(1000);
        ASSERT_EQ(Mission::STATE_RUNNING, Subject->getState());
    }

    // Not owned by the fixture; valid until TearDown resets the application.
    testsupport::FakeVideoDriver* Driver = nullptr;
    TouchScreenWin32* Touch = nullptr;
    // The mission under test, replaced by each call of make() and deleted first in TearDown.
    std::unique_ptr<Mission> Subject;
};

// ---- the table ----

TEST_F(MissionTest, readsEveryFieldOfEachRecordAndStepsOverTrailingBytes)
{
    MissionTableBuilder b;
    MissionTableBuilder::MissionRecord first = record("./title.bsprite", 100);
    first.titleAnimation = 3;
    first.cashReward = 1500;
    // The length has to be given: built from the literal alone, the string would stop at the zero
    // byte and hold one byte instead of five. These bytes belong to the first record's length, so
    // the reader must jump over them to find the second.
    first.trailing = std::string("\x7F\x00\x01\x02\x03", 5);
    b.mission(first);
    MissionTableBuilder::MissionRecord second = record("", 200);
    // An empty label tests a string of length zero in the middle of a record; the fields after it
    // must still be read from the right place.
    second.giverIconLabel = "";
    b.mission(second);
    // Bytes after the last record are no reason to refuse the file. The load succeeds and only
    // logs them.
    b.missionTrailing = "tail";
    put("Missions.gmap", b.missions());

    Mission m;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(m.load("./Missions.gmap"));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("bytes after the last record")) << log;

    ASSERT_EQ(2, m.getMissionCount());
    const Structs::MissionRecord* r = m.mission(0);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(3, r->titleAnimation);
    EXPECT_EQ(1500, r->cashReward);
    EXPECT_EQ(101, r->endMessageTextId);
    EXPECT_EQ("iconNPC", r->giverIconLabel);
    EXPECT_EQ(102, r->nameTextId);
    EXPECT_EQ(103, r->locationTextId);
    EXPECT_EQ("./title.bsprite", r->titleSpriteBank);
    EXPECT_EQ(104, r->objectiveTextId);
    EXPECT_EQ(105, r->typeTextId);
    ASSERT_NE(nullptr, m.mission(1));
    EXPECT_EQ(201, m.mission(1)->endMessageTextId) << "read from the end of the first record's length";
    EXPECT_EQ("", m.mission(1)->giverIconLabel);
    EXPECT_EQ(205, m.mission(1)->typeTextId);
    // An index on either side of the table, -1 or the count itself, gives a null pointer.
    EXPECT_EQ(nullptr, m.mission(-1));
    EXPECT_EQ(nullptr, m.mission(2));

    // A refused start must change nothing, so the state and the current mission are checked after
    // both attempts.
    EXPECT_FALSE(m.start(2, -1)) << "outside the table";
    EXPECT_FALSE(m.start(-1, -1));
    EXPECT_EQ(Mission::STATE_IDLE, m.getState());
    EXPECT_EQ(-1, m.getCurrentMission());
}

// Each case is one way in which the reader could run past its bytes if it believed the file. The
// outcome must be the same for all: false, one log line and an empty table.
TEST_F(MissionTest, aFileWhoseCountsOrLengthsLieIsRefusedWithALogLine)
{
    // Each lie writes the file of two missions with one fault.
    using Lie = std::function<std::string(MissionTableBuilder&)>;
    // Turns a plain change of the builder into a function that applies it and then writes the
    // file. Cases that spoil the finished bytes are written out as lambdas of their own instead.
    auto lying = [](void (*change)(MissionTableBuilder&)) -> Lie {
        return [change](MissionTableBuilder& b) {
            change(b);
            return b.missions();
        };
    };
    const std::vector<std::pair<const char*, Lie>> cases = {
        {"count beyond the records", lying([](MissionTableBuilder& b) {
             b.missionCountLied = true;
             // The file holds two good records, so the reader gets through both and must notice
             // that there is no room for a third.
             b.missionCountLie = 3;
         })},
        {"a huge count", lying([](MissionTableBuilder& b) {
             b.missionCountLied = true;
             // The largest signed 32-bit number. Room reserved by this count, or a total size
             // worked out from it in 32 bits, would go wrong before the first record is read.
             b.missionCountLie = 0x7FFFFFFF;
         })},
        {"a negative count", lying([](MissionTableBuilder& b) {
             b.missionCountLied = true;
             b.missionCountLie = -2;
         })},
        {"a record length beyond the file", lying([](MissionTableBuilder& b) {
             // The lie is in the second record, so the first has been read correctly by then and
             // must be dropped again.
             b.missionList[1].lengthLied = true;
             b.missionList[1].lengthLie = 4000;
         })},
        {"a negative record length", lying([](MissionTableBuilder& b) {
             b.missionList[0].lengthLied = true;
             b.missionList[0].lengthLie = -8;
         })},
        {"a record length shorter than its fields", lying([](MissionTableBuilder& b) {
             b.missionList[0].lengthLied = true;
             // Too short on any count: the record's two strings alone, "iconNPC" and
             // "./title.bsprite", take 7 + 15 = 22 characters.
             b.missionList[0].lengthLie = 20;
         })},
        {"a bank name longer than its record", lying([](MissionTableBuilder& b) {
             b.missionList[1].bankNameLengthLied = true;
             b.missionList[1].bankNameLengthLie = 60;
         })},
        {"a bank name longer than the file", lying([](MissionTableBuilder& b) {
             b.missionList[1].bankNameLengthLied = true;
             // Chosen close to the top of the signed 32-bit range: adding 16 to it already gives
             // 0x80000000, which no longer fits. The length has to be compared with the bytes
             // left, not added to a position first.
             b.missionList[1].bankNameLengthLie = 0x7FFFFFF0;
         })},
        {"a negative bank name length", lying([](MissionTableBuilder& b) {
             b.missionList[0].bankNameLengthLied = true;
             b.missionList[0].bankNameLengthLie = -1;
         })},
        {"a file cut inside the last record",
         [](MissionTableBuilder& b) {
             std::string bytes = b.missions();
             // The last record keeps its honest length, which now points three bytes beyond the
             // end of the file.
             bytes.resize(bytes.size() - 3);
             return bytes;
         }},
        {"a file cut inside the count", [](MissionTableBuilder& b) { return b.missions().substr(0, 2); }},
        {"an empty file", [](MissionTableBuilder&) { return std::string(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        MissionTableBuilder b = threeMissions();
        // Leaves the two missions that both have a title bank, so the cases above can spoil record
        // 0 or record 1 and always meet a full record.
        b.missionList.pop_back();
        const std::string bytes = c.second(b);
        // An exactly sized copy: a read past its end is caught.
        std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes.empty() ? 1 : bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        // The stream is given the true size. For the empty file that is 0, although the buffer
        // then has one byte so that there is something to point to.
        BufferStream stream(0, static_cast<int>(bytes.size()), exact.get());
        Mission m;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(m.load(stream));
        const std::string log = testing::internal::GetCapturedStdout();
        // The line names the mission file even though only a stream of bytes was handed in.
        EXPECT_NE(std::string::npos, log.find("Mission: ./Missions.gmap refused")) << log;
        // Holds for the faults in the second record too: a table half read is not kept.
        EXPECT_EQ(0, m.getMissionCount()) << "nothing kept";
        EXPECT_EQ(nullptr, m.mission(0));
    }
}

TEST_F(MissionTest, aCountOfNoneGivesAnEmptyTableAndAMissingFileIsLogged)
{
    MissionTableBuilder empty;
    // A builder without missions writes a count of zero, which is a valid file and not a fault.
    put("Missions.gmap", empty.missions());
    Mission m;
    EXPECT_TRUE(m.load("./Missions.gmap"));
    EXPECT_EQ(0, m.getMissionCount());

    testing::internal::CaptureStdout();
    EXPECT_FALSE(m.load("./NoSuchMissions.gmap"));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("cannot read ./NoSuchMissions.gmap"));
    EXPECT_EQ(0, m.getMissionCount());
}

// ---- phases ----

TEST_F(MissionTest, fadeToBlackIn500msTitleCardFor3000msAndBackIn1000msWithTheirAlphas)
{
    Mission& m = make();
    ASSERT_TRUE(m.start(0, -1));
    EXPECT_EQ(Mission::STATE_FADE_OUT, m.getState());
    EXPECT_EQ(0, m.getCurrentMission());
    EXPECT_EQ(500, m.getTimerDuration());
    EXPECT_TRUE(m.fadesToBlack());
    // Text 104 is base 100 plus 4, the record's objective field. It is current from the start,
    // before the card itself is on the screen.
    EXPECT_EQ(104, m.getCurrentMessage()) << "the objective is the title card's text";

    // Each step: the update's milliseconds, then the state and the black
    // rectangle's alpha drawn after it (-1: none).
    struct Step
    {
        int ms;
        // The state's number: 1 is the fade to black, 2 the title card, 3 the fade back and 4 the
        // running mission.
        int state;
        int alpha;
    };
    // The steps add up: 0 + 250 + 249 + 1 = 500, 2999 + 1 = 3000 and 400 + 599 + 1 = 1000, so each
    // phase is seen 1 ms before its end and at its end. The alphas use the time left and integer
    // division: with 250 ms left 250 x 255 / 500 is 127, and 255 - 127 gives 128.
    const Step steps[] = {
        {0, 1, 0},       // transparent at first
        {250, 1, 128},   // 255 - 250 x 255 / 500
        {249, 1, 255},   // 255 - 1 x 255 / 500
        {1, 2, 255},     // the title card: opaque
        {2999, 2, 255},
        {1, 3, 255},     // the fade back starts opaque
        {400, 3, 153},   // 600 x 255 / 1000
        {599, 3, 0},     // 1 x 255 / 1000
        {1, 4, -1},      // running: no rectangle
    };
    // Checked before the first update as well: the start itself must not flash a black screen.
    EXPECT_EQ(0, drawnAlpha());
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.ms);
        m.update(s.ms);
        EXPECT_EQ(s.state, m.getState());
        EXPECT_EQ(s.alpha, drawnAlpha());
    }
    EXPECT_FALSE(m.fadesToBlack());
    EXPECT_EQ(0, m.getTimerDuration());
    EXPECT_EQ(-1, m.getCurrentMessage()) << "the title text went with the card";
}

// The texts share the phases' timer: a message cleared during the fade back
// leaves the fade no length, which must not divide by it.
TEST_F(MissionTest, aMessageClearedDuringTheFadeBackEndsTheFadeWithoutDividingByNothing)
{
    Mission& m = make();
    ASSERT_TRUE(m.start(0, -1));
    m.update(500);
    m.update(3000);
    ASSERT_EQ(Mission::STATE_FADE_IN, m.getState());
    // Clears the text and with it the timer's length, which the fade's alpha would otherwise
    // divide by.
    m.message(-1);
    EXPECT_EQ(0, m.getTimerDuration());
    // 0 and not -1: the state is still the fade back, so a rectangle is drawn, but it is
    // transparent. The next update moves on to the running state.
    EXPECT_EQ(0, drawnAlpha()) << "the fade is over";
    m.update(16);
    EXPECT_EQ(Mission::STATE_RUNNING, m.getState());
}

TEST_F(MissionTest, theTitleCardPaintsTheBanksAnimationFromTheScreensLeftEdgeOverBlack)
{
    Mission& m = make();
    ASSERT_TRUE(m.start(0, -1));
    m.update(500);
    ASSERT_EQ(Mission::STATE_TITLE, m.getState());
    ASSERT_NE(nullptr, m.getTitleBank());
    EXPECT_EQ(0, m.getTitleAnim().GetAnim());
    Driver->clearRecords();
    m.draw();
    // The black rectangle and the picture are recorded in separate lists, so each can be counted
    // on its own: one opaque rectangle and one image.
    ASSERT_EQ(1u, Driver->filledRectangles().size());
    EXPECT_EQ(255u, Driver->filledRectangles()[0].color.getAlpha());
    const auto& painted = Driver->stretchedImages();
    ASSERT_EQ(1u, painted.size());
    EXPECT_EQ(kTitleFrameX, painted[0].dest.UpperLeftCorner.X) << "no 120-pixel offset";
    EXPECT_EQ(kTitleFrameY, painted[0].dest.UpperLeftCorner.Y);

    // The card's animation advances while it is not over.
    const float before = m.getTitleAnim().GetTime();
    // 16 ms is about one frame at 60 per second, far from the card's 3000 ms, so the mission is
    // still on its card.
    m.update(16);
    EXPECT_GT(m.getTitleAnim().GetTime(), before);

    // A mission without a title animation shows the game under its card.
    m.idle();
    MissionTableBuilder b = threeMissions();
    b.missionList[2].titleAnimation = -1;
    // Deletes the mission that m refers to. From here on only Subject may be used.
    make(b);
    ASSERT_TRUE(Subject->start(2, -1));
    Subject->update(500);
    ASSERT_EQ(Mission::STATE_TITLE, Subject->getState());
    // The state is the title card, yet neither the rectangle nor a picture's black backdrop is
    // drawn when the title animation is -1.
    EXPECT_EQ(-1, drawnAlpha());
}

TEST_F(MissionTest, aTapEndsTheTitleCardEarlyAndTheFadeBackFollows)
{
    Mission& m = make();
    ASSERT_TRUE(m.start(0, -1));
    // The finger goes down before the fade has begun to run and stays down, so one press serves
    // both checks: the fade lasts its full time, and the card then ends at its first update.
    press();
    m.update(500);
    EXPECT_EQ(Mission::STATE_TITLE, m.getState()) << "the fade to black does not ask for taps";
    m.update(16);
    EXPECT_EQ(Mission::STATE_FADE_IN, m.getState()) << "the touch held since the fade ends the card";
    // The new phase starts with its whole length. The 16 ms of the update that ended the card are
    // not taken off it.
    EXPECT_EQ(1000, m.getTimer());
    EXPECT_EQ(1000, m.getTimerDuration());
    EXPECT_TRUE(ScriptManager::getInstance()->wasScreenPressed());
    m.update(999);
    EXPECT_EQ(Mission::STATE_FADE_IN, m.getState());
    m.update(1);
    EXPECT_EQ(Mission::STATE_RUNNING, m.getState());
}

// Takes each phase in turn, with a fresh mission per pass, and checks that skipping leaves nothing
// behind: no fade, no rectangle, and touch look given back.
TEST_F(MissionTest, skippingReachesTheRunningStateWithinTwoUpdatesFromAnyPhase)
{
    // Relies on the three phases having consecutive numbers.
    for (int phase = Mission::STATE_FADE_OUT; phase <= Mission::STATE_FADE_IN; ++phase)
    {
        SCOPED_TRACE(phase);
        Mission& m = make();
        ASSERT_TRUE(m.start(0, -1));
        if (phase >= Mission::STATE_TITLE)
            m.update(500);
        if (phase >= Mission::STATE_FADE_IN)
            m.update(3000);
        ASSERT_EQ(phase, m.getState());
        skipping(true);
        int updates = 0;
        // The limit of five keeps a mission that does not move on from looping here for ever; the
        // check below then reports it.
        while (m.getState() != Mission::STATE_RUNNING && updates < 5)
        {
            // No time passes, so it is the skipping alone that moves the mission on and not a
            // timer that ran out.
            m.update(0);
            ++updates;
        }
        EXPECT_EQ(Mission::STATE_RUNNING, m.getState());
        EXPECT_LE(updates, 2);
        EXPECT_EQ(0, m.getTimerDuration()) << "no fade left";
        EXPECT_EQ(-1, drawnAlpha());
        EXPECT_TRUE(CameraManager::getInstance()->getTouchScreenInputs());
        // The script manager outlives this pass. Left on, skipping would shorten the next pass's
        // fade before its phase could be set up.
        skipping(false);
    }
}

TEST_F(MissionTest, aStartWhileSkippingFadesInNoTimeAndSkipFadeOutOpensOnTheCard)
{
    Mission& m = make();
    // Turned on before the start, so the fade to black is entered with no length at all instead of
    // being cut short later.
    skipping(true);
    ASSERT_TRUE(m.start(0, 0));
    EXPECT_EQ(Mission::STATE_FADE_OUT, m.getState());
    EXPECT_EQ(0, m.getTimer());
    EXPECT_EQ(0, m.getTimerDuration());
    // No length must not lead to a division by zero, nor to a fully black frame.
    EXPECT_EQ(0, drawnAlpha()) << "a fade of no length darkens nothing";
    EXPECT_EQ(-1, m.getCurrentMessage()) << "only the usual start shows the title text";
    m.update(0);
    m.update(0);
    EXPECT_EQ(Mission::STATE_RUNNING, m.getState());
    skipping(false);

    m.idle();
    // Sets a flag that the next start uses up. The card then opens at once with its full 3000 ms.
    m.skipFadeOut();
    ASSERT_TRUE(m.start(1, -1));
    EXPECT_EQ(Mission::STATE_TITLE, m.getState()) << "no fade to black";
    EXPECT_EQ(3000, m.getTimer());
    EXPECT_EQ(204, m.getCurrentMessage());
    EXPECT_FALSE(m.isFadeOutSkipped()) << "once";
    m.update(3000);
    EXPECT_EQ(Mission::STATE_FADE_IN, m.getState());

    m.idle();
    m.skipFadeOut();
    // Takes the request back before any start has used it, so the fade to black is there again.
    m.resumeFadeOut();
    ASSERT_TRUE(m.start(1, -1));
    EXPECT_EQ(Mission::STATE_FADE_OUT, m.getState());
}

// ---- texts ----

TEST_F(MissionTest, anObjectiveStays3000msAndTheSameTextAgainRenewsItsTime)
{
    Mission& m = make();
    runMission(0);
    EXPECT_EQ(-1, m.getLastObjectiveText());
    EXPECT_TRUE(m.objective(150, false));
    EXPECT_EQ(150, m.getCurrentMessage());
    EXPECT_EQ(150, m.getLastObjectiveText());
    EXPECT_EQ(3000, m.getTimer());
    // 1000 of the 3000 ms are left when the same text comes again. The timer must go back to 3000
    // and not keep running down.
    m.update(2000);
    EXPECT_TRUE(m.objective(150, false));
    EXPECT_EQ(3000, m.getTimer()) << "renewed";
    m.update(2999);
    EXPECT_EQ(150, m.getCurrentMessage());
    m.update(1);
    EXPECT_EQ(-1, m.getCurrentMessage()) << "gone after 3000 ms";
    // The text on the screen and the last objective are kept apart: the first goes with the timer,
    // the second stays until the mission ends.
    EXPECT_EQ(150, m.getLastObjectiveText()) << "kept for the menus";

    // A silent objective is only recorded.
    m.message(160);
    // The line, the timer and its 3000 ms still belong to message 160. Only the recorded objective
    // changes.
    EXPECT_TRUE(m.objective(170, true));
    EXPECT_EQ(170, m.getLastObjectiveText());
    EXPECT_EQ(160, m.getCurrentMessage());
    EXPECT_EQ(3000, m.getTimer());

    // No text: the line is cleared at once.
    m.message(-1);
    EXPECT_EQ(-1, m.getCurrentMessage());
    EXPECT_EQ(0, m.getTimerDuration());

    m.setTextToPrint(180);
    EXPECT_EQ(180, m.getCurrentMessage());

    m.end();
    EXPECT_EQ(-1, m.getLastObjectiveText()) << "only while the mission runs";
}

// ---- endings ----

TEST_F(MissionTest, endCompletesTheMissionEvenDuringTheTitleCardAndTheCompletionLasts3000ms)
{
    Mission& m = make();
    EXPECT_FALSE(m.end()) << "no mission";
    // Mission 1 is used so that the end message, 201, cannot be confused with one of mission 0's
    // texts.
    ASSERT_TRUE(m.start(1, -1));
    m.update(500);
    ASSERT_EQ(Mission::STATE_TITLE, m.getState());
    ConditionLog log;
    // A condition may be registered while the card is showing. The mission owns it from then on,
    // and end() must delete it.
    m.registerCondition(new TestCondition(log));
    EXPECT_TRUE(m.end());
    EXPECT_EQ(Mission::STATE_COMPLETED, m.getState());
    EXPECT_TRUE(log.deleted);
    EXPECT_EQ(0, m.getConditionCount());
    EXPECT_EQ(201, m.getCurrentMessage()) << "the end message";
    EXPECT_EQ(3000, m.getTimer());
    EXPECT_TRUE(CameraManager::getInstance()->getTouchScreenInputs()) << "touch look back";
    m.update(2999);
    EXPECT_EQ(Mission::STATE_COMPLETED, m.getState());
    EXPECT_EQ(1, m.getCurrentMission()) << "stays current while completed";
    // The last of the 3000 ms takes the mission back to idle, which clears the current mission and
    // its text as well.
    m.update(1);
    EXPECT_EQ(Mission::STATE_IDLE, m.getState());
    EXPECT_EQ(-1, m.getCurrentMission());
    EXPECT_EQ(-1, m.getCurrentMessage());

    // Skipping ends the completion at once.
    runMission(0);
    m.end();
    skipping(true);
    // All 3000 ms of the completion are still left, so only the skipping can end it.
    m.update(0);
    EXPECT_EQ(Mission::STATE_IDLE, m.getState());
    skipping(false);
}

TEST_F(MissionTest, failCountsOnlyWhileRunningAndKeepsTheCauseOfTheLastStart)
{
    Mission& m = make();
    // Starts from 4 so that a count that is kept, raised or reset can be told apart: kept gives 4,
    // one failure gives 5.
    m.setFailureCount(4);
    m.fail();
    EXPECT_EQ(4, m.failureCount()) << "no mission";
    ASSERT_TRUE(m.start(0, -1));
    // fail() comes before the update, so it is tried twice during the fade to black (before the 0
    // ms and the 500 ms update) and once on the title card (before the 3000 ms update). None of
    // them may count.
    for (int ms : {0, 500, 3000})
    {
        m.fail();
        EXPECT_NE(Mission::STATE_FAILED, m.getState());
        m.update(ms);
    }
    m.update(1000);
    ASSERT_EQ(Mission::STATE_RUNNING, m.getState());
    ConditionLog log;
    m.registerCondition(new TestCondition(log));
    m.message(150);
    m.fail();
    EXPECT_EQ(Mission::STATE_FAILED, m.getState());
    EXPECT_EQ(5, m.failureCount());
    // The cause is set by a failing condition. A direct fail() has none to report and leaves what
    // the start put there.
    EXPECT_EQ(-1, m.failureCause()) << "a failure by script keeps the start's -1";
    EXPECT_EQ(-1, m.getCurrentMessage());
    EXPECT_EQ(0, m.getTimerDuration());
    EXPECT_TRUE(log.deleted);
    m.fail();
    EXPECT_EQ(5, m.failureCount()) << "failed already";

    m.idle();
    runMission(0);
    m.end();
    // A completed mission cannot fail any more: the state and the count both stay.
    m.fail();
    EXPECT_EQ(Mission::STATE_COMPLETED, m.getState()) << "not while completed";
    EXPECT_EQ(5, m.failureCount());
}

TEST_F(MissionTest, idleAbandonsEverythingFromAnyState)
{
    Mission& m = make();
    runMission(0);
    ConditionLog log;
    m.registerCondition(new TestCondition(log));
    m.message(150);
    m.idle();
    EXPECT_EQ(Mission::STATE_IDLE, m.getState());
    EXPECT_EQ(-1, m.getCurrentMission());
    EXPECT_EQ(-1, m.getCurrentMessage());
    EXPECT_EQ(0, m.getTimer());
    EXPECT_EQ(0, m.getTimerDuration());
    EXPECT_TRUE(log.deleted);
    // Nothing is left to complete after idle(), so end() refuses just as it does before the first
    // start.
    EXPECT_FALSE(m.end());

    ASSERT_TRUE(m.start(1, -1));
    // Turned off by hand, so that the check below shows idle() itself turning it on again.
    CameraManager::getInstance()->setTouchScreenInputs(false);
    m.idle();
    EXPECT_EQ(Mission::STATE_IDLE, m.getState());
    EXPECT_TRUE(CameraManager::getInstance()->getTouchScreenInputs()) << "abandoned on its card: touch look back";
}

// ---- conditions ----

TEST_F(MissionTest, theFirstFailingConditionInRegistrationOrderFailsTheMissionWithItsCause)
{
    Mission& m = make();
    ConditionLog holds, fails, failsToo;
    // Registered before the start, which must keep them. The order of registration is the order of
    // evaluation.
    m.registerCondition(new TestCondition(holds));
    m.registerCondition(new TestCondition(fails, false, 12370));
    m.registerCondition(new TestCondition(failsToo, false, 12371));
    ASSERT_TRUE(m.start(0, -1));
    m.update(500);
    m.update(3000);
    // Stops 1 ms before the running state: the conditions have sat through all the phases without
    // being asked once.
    m.update(999);
    EXPECT_EQ(0, holds.evaluations) << "evaluated only while running";
    EXPECT_EQ(0, holds.draws) << "nor drawn during the phases";
    // Called only for the draw it makes; its result does not matter here.
    drawnAlpha();
    EXPECT_EQ(0, holds.draws);
    // The update that enters the running state does not evaluate yet. Otherwise the mission would
    // have failed already and the next check would not see it running.
    m.update(1);
    ASSERT_EQ(Mission::STATE_RUNNING, m.getState());
    m.update(16);
    EXPECT_EQ(Mission::STATE_FAILED, m.getState());
    EXPECT_EQ(12370, m.failureCause());
    EXPECT_EQ(1, holds.evaluations);
    EXPECT_EQ(1, fails.evaluations);
    // The second condition ends the evaluation, so the third is not asked and its cause, 12371,
    // cannot replace 12370. All three are deleted all the same.
    EXPECT_EQ(0, failsToo.evaluations) << "the frame's work ends at the first failure";
    EXPECT_TRUE(holds.deleted && fails.deleted && failsToo.deleted);
    EXPECT_EQ(1, m.failureCount());

    // A condition that reports no cause gives -1; a new start clears it.
    m.idle();
    ASSERT_TRUE(m.start(0, -1));
    EXPECT_EQ(-1, m.failureCause());
    ConditionLog silent;
    m.registerCondition(new TestCondition(silent, false));
    skipping(true);
    // Two updates without time are enough to skip the phases, which gets the mission running
    // without repeating the three lengths.
    m.update(0);
    m.update(0);
    skipping(false);
    m.update(16);
    EXPECT_EQ(Mission::STATE_FAILED, m.getState());
    EXPECT_EQ(-1, m.failureCause());
}

TEST_F(MissionTest, conditionsAreDrawnWhenIdleRunningOrFailedAndHeldUpToEight)
{
    Mission& m = make();
    // Sized once and not grown afterwards. The conditions hold references to these elements, and a
    // vector that grew could move them elsewhere.
    std::vector<ConditionLog> logs(9);
    for (int i = 0; i < 8; ++i)
        m.registerCondition(new TestCondition(logs[static_cast<std::size_t>(i)]));
    EXPECT_EQ(8, m.getConditionCount());
    testing::internal::CaptureStdout();
    // Registering hands over ownership even when the list is full, so the ninth must be deleted
    // and not leaked or left to the caller. Its output is captured only to keep the test's own
    // output quiet.
    m.registerCondition(new TestCondition(logs[8]));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(logs[8].deleted) << "a ninth is deleted, its HUD taken down";
    EXPECT_EQ(8, m.getConditionCount());
    // A null condition is ignored and takes up no place.
    m.registerCondition(nullptr);
    EXPECT_EQ(8, m.getConditionCount());

    m.draw();
    EXPECT_EQ(1, logs[0].draws) << "idle";
    runMission(0);
    m.update(16);
    m.draw();
    // One draw from the idle state and one from the running state. The updates in between draw
    // nothing.
    EXPECT_EQ(2, logs[7].draws);
    EXPECT_EQ(1, logs[7].evaluations);
    EXPECT_EQ(0, logs[8].evaluations);

    m.clearConditions();
    EXPECT_EQ(0, m.getConditionCount());
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_TRUE(logs[static_cast<std::size_t>(i)].deleted) << i;
    }
}

// ---- the title bank ----

TEST_F(MissionTest, missionsSharingATitleBankLoadItOnceWhateverTheNamesLength)
{
    // A name longer than any fixed field would hold.
    const std::string longName = "./" + std::string(90, 'c') + ".bsprite";
    // The file is written under its name without the leading "./", while the record keeps the full
    // name: 2 + 90 + 8 = 100 characters.
    put(longName.substr(2), titleBank());
    // Cuts off the seven letters of "bsprite" but keeps the dot, so that "png" completes the
    // texture's name.
    Driver->addLoadableName(longName.substr(0, longName.size() - 7) + "png");
    MissionTableBuilder b;
    b.mission(record(longName, 100));
    b.mission(record(longName, 200));
    b.mission(record("./title.bsprite", 300));
    Mission& m = make(b);

    // Counts how often the driver was asked for a bank's first texture name. Each load asks for it
    // once, so the count is the number of loads.
    auto loads = [this](const std::string& path) {
        int n = 0;
        for (const std::string& name : Driver->requestedNames())
            n += name == firstTextureName(path);
        return n;
    };
    ASSERT_TRUE(m.start(0, -1));
    EXPECT_EQ(longName, m.getTitleBankName());
    ASSERT_NE(nullptr, m.getTitleBank());
    EXPECT_TRUE(m.getTitleBank()->isLoaded());
    // idle() keeps the bank, which is why the two starts that follow need no second load.
    m.idle();
    ASSERT_TRUE(m.start(1, -1));
    m.idle();
    ASSERT_TRUE(m.start(0, -1));
    EXPECT_EQ(1, loads(longName)) << "loaded once for both missions";
    // Started without idle() first: a start may also take over from a mission in progress.
    ASSERT_TRUE(m.start(2, -1));
    EXPECT_EQ(1, loads("./title.bsprite"));
    ASSERT_TRUE(m.start(0, -1));
    // Only the bank of the latest start is held. Mission 2 replaced the long-named one, so going
    // back has to load it again.
    EXPECT_EQ(2, loads(longName)) << "another bank came between";
}

// ---- sprite rectangles ----

TEST_F(MissionTest, getFrameModuleRectFindsTheNthPlacementOfAModule)
{
    SpriteBankWriter b;
    b.addImage(8, 8, std::vector<std::uint8_t>(64, 0), {{0xFF000000u}});
    // Module 0 is 4 x 3 and module 1 is 6 x 5. The sides all differ, so a width taken for a
    // height, or the wrong module, shows in the result.
    b.addModule(0, 0, 0, 0, 4, 3);
    b.addModule(0, 0, 0, 0, 6, 5);
    b.addFrame("other", {{0, 1, 1}});
    // Module 1 at (10, 20) and (-5, 7), module 0 between them, and frame 1
    // placed as a frame (not a module placement).
    b.addFrame("slots", {{1, 10, 20}, {0, 2, 2}, {1, 0, 0, 8}, {1, -5, 7}});
    std::string bytes = b.build();
    // The sprite is built over this string's bytes; the string is declared first and so outlives
    // it.
    ASprite sprite(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<int>(bytes.size()));
    ASSERT_TRUE(sprite.isLoaded());

    struct Case
    {
        int frame, module, n;
        // The order is left, right, top, bottom. Module 1 at (10, 20) measures 6 x 5 and so gives
        // 10, 16, 20, 25.
        Rct<int> want;
    };
    // n counts only the placements of the module asked for. For module 1 and n = 1 the search
    // passes module 0 and the placed frame, which also has number 1, and finds (-5, 7): left -5,
    // right 1, top 7, bottom 12. Anything not found, including a frame or n out of range, gives an
    // empty rectangle.
    const Case cases[] = {
        {1, 1, 0, Rct<int>(10, 16, 20, 25)},
        {1, 1, 1, Rct<int>(-5, 1, 7, 12)},
        {1, 1, 2, Rct<int>()},
        {1, 0, 0, Rct<int>(2, 6, 2, 5)},
        {1, 0, 1, Rct<int>()},
        {0, 0, 0, Rct<int>(1, 5, 1, 4)},
        {2, 0, 0, Rct<int>()},
        {-1, 0, 0, Rct<int>()},
        {1, 1, -1, Rct<int>()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frame << " " << c.module << " " << c.n);
        EXPECT_EQ(c.want, getFrameModuleRect(&sprite, c.frame, c.module, c.n));
    }
    EXPECT_EQ(Rct<int>(), getFrameModuleRect(nullptr, 0, 0, 0));
}

// ---- the script manager's mission ----

TEST_F(MissionTest, theScriptManagersBridgesReachTheMissionOnceLoaded)
{
    // The file is there from the beginning, but no mission exists until loadMissions() is called.
    put("Missions.gmap", threeMissions().missions());
    ScriptManager* scripts = ScriptManager::getInstance();
    EXPECT_EQ(nullptr, scripts->getMission());
    EXPECT_EQ(nullptr, scripts->getRace());
    // With no mission every bridge does nothing; a condition is deleted.
    EXPECT_FALSE(scripts->missionStart(0, -1));
    EXPECT_FALSE(scripts->missionObjective(150, false));
    EXPECT_FALSE(scripts->missionOver());
    scripts->message(150);
    scripts->missionFail();
    scripts->missionIdle();
    scripts->missionClearConditions();
    scripts->missionSetFailureCount(3);
    scripts->missionSkipFadeOut();
    scripts->missionResumeFadeOut();
    ConditionLog orphan;
    scripts->missionRegisterCondition(new TestCondition(orphan));
    // Ownership passes with the call even when there is no mission to take the condition, so the
    // bridge has to delete it.
    EXPECT_TRUE(orphan.deleted);

    ASSERT_TRUE(scripts->loadMissions("./Missions.gmap"));
    Mission* m = scripts->getMission();
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(3, m->getMissionCount());
    Race* race = scripts->getRace();
    ASSERT_NE(nullptr, race) << "the race comes with the mission";
    EXPECT_EQ(Race::STATE_IDLE, race->getState());
    // The second call is refused and must not replace the objects: the pointers taken above stay
    // valid.
    EXPECT_FALSE(scripts->loadMissions("./Missions.gmap")) << "once";
    EXPECT_EQ(m, scripts->getMission());
    EXPECT_EQ(race, scripts->getRace());

    scripts->missionSetFailureCount(2);
    EXPECT_EQ(2, m->failureCount());
    scripts->missionSkipFadeOut();
    EXPECT_TRUE(m->isFadeOutSkipped());
    scripts->missionResumeFadeOut();
    EXPECT_FALSE(m->isFadeOutSkipped());
    EXPECT_TRUE(scripts->missionStart(1, -1));
    EXPECT_EQ(1, m->getCurrentMission());
    // Goes through the manager's own update, while the two calls below drive the mission directly
    // to get it running sooner.
    scripts->update(500);
    EXPECT_EQ(Mission::STATE_TITLE, m->getState()) << "the manager's frame runs the mission";
    m->update(3000);
    m->update(1000);
    EXPECT_TRUE(scripts->missionObjective(150, true));
    EXPECT_EQ(150, m->getLastObjectiveText());
    scripts->message(160);
    EXPECT_EQ(160, m->getCurrentMessage());
    ConditionLog a, b;
    scripts->missionRegisterCondition(new TestCondition(a));
    EXPECT_EQ(1, m->getConditionCount());
    scripts->missionClearConditions();
    EXPECT_TRUE(a.deleted);
    scripts->missionFail();
    EXPECT_EQ(Mission::STATE_FAILED, m->getState());
    // Raised from the 2 set above, so the bridge's count and the mission's count are the same one.
    EXPECT_EQ(3, m->failureCount());
    scripts->missionIdle();
    EXPECT_EQ(Mission::STATE_IDLE, m->getState());
    EXPECT_TRUE(scripts->missionStart(0, 0));
    // Called in the middle of the fade to black: the mission completes from there as well.
    EXPECT_TRUE(scripts->missionOver());
    EXPECT_EQ(Mission::STATE_COMPLETED, m->getState());

    // Tearing the manager down deletes the mission and its conditions.
    scripts->missionRegisterCondition(new TestCondition(b));
    ScriptManager::tearDown();
    EXPECT_TRUE(b.deleted);
}

// Tests the path from the destructor of a world object to the script manager, its mission and each
// registered condition. Conditions keep pointers to objects, and this call is their chance to let
// go of one.
TEST_F(MissionTest, anObjectLeavingTheWorldReachesTheConditionsAndNeverMakesAManager)
{
    put("Missions.gmap", threeMissions().missions());
    ScriptManager* scripts = ScriptManager::getInstance();
    ASSERT_TRUE(scripts->loadMissions("./Missions.gmap"));
    ConditionLog first, second;
    scripts->missionRegisterCondition(new TestCondition(first));
    scripts->missionRegisterCondition(new TestCondition(second));
    auto* target = new LevelObject();
    // Remembers the address for the comparisons after the delete.
    const LevelObject* gone = target;
    delete target;
    ASSERT_EQ(1u, first.removed.size());
    EXPECT_EQ(gone, first.removed[0]);
    ASSERT_EQ(1u, second.removed.size());
    EXPECT_EQ(gone, second.removed[0]);

    ScriptManager::tearDown();
    // Runs the whole life of an object while no manager exists. Its destructor must ask for the
    // existing instance, since asking with getInstance() would create one.
    delete new LevelObject();
    EXPECT_EQ(nullptr, ScriptManager::getExistingInstance()) << "no manager made by a removal";
}

// ---- the screen bench: the menu movie's text fields, the HUD with its
// message pop-up, the player and the sounds on SDL's dummy driver ----

// Sounds the mission plays or stops.
const int kMissionSounds[] = {Mission::SOUND_MISSION_MUSIC, Mission::SOUND_AFTER_MISSION, Mission::SOUND_MESSAGE};

class MissionScreenTest : public menutest::MenuFixture
{
protected:
    void SetUp() override
    {
        using namespace testsupport;
        // The menu movie's fields, its strings and the sound index; the
        // mission's sounds are ten-second effects, so each still plays when
        // it is read.
        ScriptManager::tearDown();
        MenuFixture::SetUp();
        Menus = Manager;
        Strings = strings;
        // One channel at 22050 samples a second, and ten times as many samples: ten seconds.
        const std::string wav = WavWriter::pcm16(1, 22050, WavWriter::testSignal(22050 * 10, 1, 5));
        for (int id : kMissionSounds)
            put("s" + std::to_string(id) + ".wav", wav);
        Driver->addLoadableName("./huds.png");
        Driver->addLoadableName("./title.png");
        Driver->addLoadableName("./effect.tga", duz::core::dimension2d<duz::s32>(32, 32));

        HudBankBuilder bank;
        bank.landscape();
        put("huds.bsprite", bank.bank());
        // Owned by the fixture and also entered as the singleton, so the mission finds it.
        // TearDown has to take the entry back before it deletes the HUD.
        Hud.reset(new CHudManager());
        CHudManager::setInstance(Hud.get());
        // The mission gives back only a HUD that was visible at its start, so it has to be showing
        // before any test begins.
        Hud->show();
        ASSERT_TRUE(Hud->isVisible());

        // Comes after the sound files have been written.
        startSound();
        SoundManager::getInstance()->setSfxVolume(1.0f);

        // The game reaches the player through the static pointer, but the fixture owns it and
        // deletes it in TearDown.
        Player = new PlayerTest();
        ScriptManager::s_playerTest = Player;
        // Turned on so that a test can see the start turn it off.
        CameraManager::getInstance()->setTouchScreenInputs(true);

        put("title.bsprite", titleBank());
        MissionTableBuilder b;
        MissionTableBuilder::MissionRecord r = record("./title.bsprite", 100);
        // Different from the 500 that record() gives, so the payment is known to come from this
        // table.
        r.cashReward = 750;
        b.mission(r);
        put("Missions.gmap", b.missions());
        Subject.reset(new Mission());
        ASSERT_TRUE(Subject->load("./Missions.gmap"));
    }

    void TearDown() override
    {
        // The title bank goes while the driver that holds its texture is
        // still there.
        Subject.reset();
        // Cleared before the player is deleted, so nothing in the tear-down below can reach a
        // player that has gone.
        ScriptManager::s_playerTest = nullptr;
        delete Player;
        ScriptManager::tearDown();
        CameraManager::clean();
        WantedLevelManager::tearDown();
        CHudManager::setInstance(nullptr);
        Hud.reset();
        AchievementManager::clear();
        MenuFixture::TearDown();
    }

    //! The mission's sounds now playing; they stop, so that the next call
    //! hears only what came after.
    static std::vector<int> heard()
    {
        std::vector<int> ids;
        SoundManager* sounds = SoundManager::getInstance();
        sounds->update(0);
        // The ids come out in the order of kMissionSounds and not in the order of playing. Each
        // test compares the whole list, so an unexpected sound fails it as well as a missing one.
        for (int id : kMissionSounds)
            if (sounds->isSoundPlaying(id))
            {
                ids.push_back(id);
                sounds->stop(id);
            }
        sounds->update(0);
        return ids;
    }
    // The text id now in a field of the menu movie, -1 when the field is empty.
    int slot(int e) const { return Menus->getTextId(e); }
    Message& popup() const { return *Hud->message; }
    static bool touchLook() { return CameraManager::getInstance()->getTouchScreenInputs(); }
    //! Starts the mission and updates it into the running state.
    void runMission()
    {
        // Drives the same three phases as the light bench, but here the start also hides the HUD,
        // stops touch look and begins the music. A test that listens for later sounds must call
        // heard() once first to get rid of that music.
        Mission& M = *Subject;
        ASSERT_TRUE(M.start(0, -1));
        M.update(500);
        M.update(3000);
        M.update(1000);
        ASSERT_EQ(Mission::STATE_RUNNING, M.getState());
    }

    MenuManager* Menus = nullptr;
    StringManager* Strings = nullptr;
    std::unique_ptr<CHudManager> Hud;
    // Created in SetUp and deleted in TearDown; ScriptManager::s_playerTest points to the same
    // object.
    PlayerTest* Player = nullptr;
    std::unique_ptr<Mission> Subject;
};

TEST_F(MissionScreenTest, theStartHidesTheHudStopsTouchLookPlaysTheMusicAndTheCardsTextComesAndGoes)
{
    Mission& M = *Subject;
    // A text and a wanted level are put in place first, so that the checks after the start show
    // them being cleared and not merely empty.
    Menus->setText(Mission::SLOT_OBJECTIVE, 4167);
    WantedLevelManager::getInstance()->setWantedLevel(3);
    ASSERT_TRUE(M.start(0, -1));
    EXPECT_EQ(-1, slot(Mission::SLOT_OBJECTIVE)) << "the objective line cleared";
    EXPECT_FALSE(Hud->isVisible());
    EXPECT_FALSE(touchLook());
    EXPECT_EQ(0, WantedLevelManager::getInstance()->level);
    EXPECT_EQ(std::vector<int>{Mission::SOUND_MISSION_MUSIC}, heard());

    M.update(500);
    ASSERT_EQ(Mission::STATE_TITLE, M.getState());
    EXPECT_EQ(104, popup().getTextId()) << "the title text";
    EXPECT_EQ(Mission::SLOT_TITLE, popup().getTextSlot());
    // The card's text has no time of its own. It stays until the mission takes it down at the end
    // of the card.
    EXPECT_TRUE(popup().isUntilCleared());
    EXPECT_EQ(12, popup().getCurrentAnim()) << "opening";

    M.update(3000);
    ASSERT_EQ(Mission::STATE_FADE_IN, M.getState());
    // The pop-up's animation tells its phase: 12 while opening, 14 while closing and -1 when it is
    // gone.
    EXPECT_EQ(14, popup().getCurrentAnim()) << "closing through its animation";
    EXPECT_FALSE(Hud->isVisible()) << "not before the fade is over";

    M.update(1000);
    ASSERT_EQ(Mission::STATE_RUNNING, M.getState());
    EXPECT_EQ(-1, popup().getCurrentAnim()) << "cleared at once";
    EXPECT_TRUE(Hud->isVisible());
    EXPECT_TRUE(touchLook());
    // heard() stopped the music after the start, so an empty list means that the card and both
    // fades played nothing new.
    EXPECT_TRUE(heard().empty());
}

TEST_F(MissionScreenTest, anObjectiveSetUnderTheTitleCardShowsOnceTheMissionRunsAndTheCardsLineGoes)
{
    // The scripts set the first objective right after the start, while the
    // card is coming; the card's closing must not take it away for good.
    Mission& M = *Subject;
    ASSERT_TRUE(M.start(0, -1));
    M.objective(150, false);
    bool titled = false;
    // The phases need 500 + 3000 + 1000 = 4500 ms, nine updates of 500 ms. Twenty leave room and
    // still end the loop if the mission gets stuck.
    for (int i = 0; i < 20 && M.getState() != Mission::STATE_RUNNING; ++i)
    {
        M.update(500);
        // Remembers that the card really came, since an objective that cut the card out would also
        // reach the running state.
        titled = titled || M.getState() == Mission::STATE_TITLE;
    }
    EXPECT_TRUE(titled);
    ASSERT_EQ(Mission::STATE_RUNNING, M.getState());
    EXPECT_EQ(150, popup().getTextId());
    EXPECT_EQ(Mission::SLOT_OBJECTIVE, popup().getTextSlot());
    EXPECT_EQ(12, popup().getCurrentAnim()) << "opening";
    EXPECT_EQ(-1, slot(Mission::SLOT_TITLE)) << "the card's line taken off its field";
}

// An objective set during the fade to black leaves the phases their own
// times (it once took the shared timer: 3 s of black before the card) and
// the card its title; it shows once the mission runs.
TEST_F(MissionScreenTest, anObjectiveSetDuringTheFadeOutKeepsThePhasesTimesAndTheCardsTitle)
{
    Mission& M = *Subject;
    ASSERT_TRUE(M.start(0, -1));
    M.update(100);
    M.objective(150, false);
    // Would read 3000 if the objective had taken the shared timer.
    EXPECT_EQ(500, M.getTimerDuration());
    // 100 + 400 = 500 ms, so the card must come exactly now.
    M.update(400);
    ASSERT_EQ(Mission::STATE_TITLE, M.getState()) << "the fade to black lasts its 500 ms";
    EXPECT_EQ(Mission::SLOT_TITLE, popup().getTextSlot());
    EXPECT_EQ(104, popup().getTextId()) << "the card shows the mission's title";
    M.objective(151, false);
    EXPECT_EQ(3000, M.getTimerDuration()) << "the card's time";
    M.update(3000);
    ASSERT_EQ(Mission::STATE_FADE_IN, M.getState());
    M.objective(152, false);
    M.update(1000);
    ASSERT_EQ(Mission::STATE_RUNNING, M.getState()) << "the fade back lasts its 1000 ms";
    // One objective was set in each of the three phases, and only the latest, 152, is shown.
    EXPECT_EQ(152, popup().getTextId());
    EXPECT_EQ(Mission::SLOT_OBJECTIVE, popup().getTextSlot());
}

TEST_F(MissionScreenTest, theHudStaysHiddenAfterTheCardUnderACutSceneOrWhenItWasHiddenAtTheStart)
{
    Mission& M = *Subject;
    ScriptManager::getInstance()->forceCinematicState(2);
    runMission();
    EXPECT_FALSE(Hud->isVisible()) << "the cut-scene keeps it";
    // Touch look comes back with the running state, even though the HUD stays hidden.
    EXPECT_TRUE(touchLook());
    ScriptManager::getInstance()->forceCinematicState(0);

    M.idle();
    // Hidden before the start, as a script might do. The mission puts the HUD back as it found it
    // and does not show it regardless.
    Hud->hide();
    runMission();
    EXPECT_FALSE(Hud->isVisible()) << "hidden before the start";
}

TEST_F(MissionScreenTest, sound189PlaysOncePerNewTextAndTheTextGoesToTheObjectiveLineFor3000ms)
{
    Mission& M = *Subject;
    runMission();
    // Gets rid of the music begun by the start, so the next list holds only the objective's sound.
    heard();
    M.objective(150, false);
    EXPECT_EQ(std::vector<int>{Mission::SOUND_MESSAGE}, heard());
    EXPECT_EQ(150, popup().getTextId());
    EXPECT_EQ(Mission::SLOT_OBJECTIVE, popup().getTextSlot());
    EXPECT_EQ(3000, popup().getTimer());
    M.update(1000);
    M.objective(150, false);
    EXPECT_TRUE(heard().empty()) << "the same text: no sound";
    // The time is renewed all the same; only the sound is left out for a text that is already
    // showing.
    EXPECT_EQ(3000, popup().getTimer());

    M.objective(160, true);
    EXPECT_TRUE(heard().empty()) << "silent";
    EXPECT_EQ(150, popup().getTextId()) << "nothing on screen";

    M.message(170);
    EXPECT_EQ(std::vector<int>{Mission::SOUND_MESSAGE}, heard());
    EXPECT_EQ(170, popup().getTextId());
    M.message(-1);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(-1, popup().getCurrentAnim()) << "no text takes the line down";
}

TEST_F(MissionScreenTest, completionPaysTheRewardShowsTheEndMessageAndText12361ThenClearsIt)
{
    Mission& M = *Subject;
    MissionTableBuilder stats;
    stats.standardStats();
    const std::string table = stats.achievements();
    // A copy that can be written to, since the stream takes a plain pointer to unsigned bytes. It
    // stays alive as long as the stream does.
    std::vector<unsigned char> bytes(table.begin(), table.end());
    BufferStream stream(0, static_cast<int>(bytes.size()), bytes.data());
    ASSERT_TRUE(AchievementManager::load(stream));
    AchievementManager::init();

    runMission();
    // Takes the mission's music out of the list before the ending is judged.
    heard();
    // Lives on the stack, so the player's list must have dropped it before the test returns. The
    // ending does that, which the count of 0 below confirms.
    LevelObject target;
    Player->addPhotoTarget(&target);
    Player->setCash(100);
    WantedLevelManager::getInstance()->setWantedLevel(2);
    ASSERT_TRUE(M.end());
    // 100 in hand plus the record's reward of 750.
    EXPECT_EQ(850, Player->getCash());
    EXPECT_TRUE(Hud->reward->isActive()) << "the reward pop-up";
    EXPECT_EQ(0, Player->getPhotoTargetCount());
    EXPECT_EQ(750, AchievementManager::getStatFromID(8)->getValue()) << "the mission cash";
    EXPECT_EQ(1, AchievementManager::getStatFromID(48)->getValue()) << "missions ended";
    EXPECT_EQ(0, WantedLevelManager::getInstance()->level);
    EXPECT_EQ(101, popup().getTextId()) << "the end message";
    EXPECT_EQ(Mission::SLOT_OBJECTIVE, popup().getTextSlot());
    EXPECT_EQ(3000, popup().getTimer());
    // A single id also shows that the end message comes up without the message sound that an
    // objective would play.
    EXPECT_EQ(std::vector<int>{Mission::SOUND_AFTER_MISSION}, heard()) << "the music stops, the next plays";

    M.draw();
    EXPECT_EQ(Mission::TEXT_MISSION_COMPLETE, slot(Mission::SLOT_COMPLETED));
    M.update(3000);
    EXPECT_EQ(Mission::STATE_IDLE, M.getState());
    EXPECT_EQ(-1, slot(Mission::SLOT_COMPLETED));
}

TEST_F(MissionScreenTest, failureClearsThePhotoTargetsAndTheWantedLevelAndIdleClearsTheLines)
{
    Mission& M = *Subject;
    runMission();
    LevelObject target;
    Player->addPhotoTarget(&target);
    WantedLevelManager::getInstance()->setWantedLevel(4);
    M.fail();
    EXPECT_EQ(Mission::STATE_FAILED, M.getState());
    EXPECT_EQ(0, Player->getPhotoTargetCount());
    EXPECT_EQ(0, WantedLevelManager::getInstance()->level);

    M.message(150);
    // Written straight into the field, because a failed mission has not put it there itself and
    // idle() needs something to clear.
    Menus->setText(Mission::SLOT_COMPLETED, 12361);
    M.idle();
    EXPECT_EQ(-1, slot(Mission::SLOT_OBJECTIVE));
    EXPECT_EQ(-1, slot(Mission::SLOT_COMPLETED));
    EXPECT_EQ(-1, popup().getCurrentAnim()) << "the pop-up cleared at once";
}

TEST_F(MissionScreenTest, endingOnTheTitleCardGivesTheHudAndTouchLookBackAndClearsTheCardsText)
{
    Mission& M = *Subject;
    ASSERT_TRUE(M.start(0, -1));
    M.update(500);
    ASSERT_EQ(Mission::STATE_TITLE, M.getState());
    // Put there by hand and confirmed, so the -1 after end() shows a real clearing.
    Menus->setText(Mission::SLOT_TITLE, 104);
    ASSERT_EQ(104, slot(Mission::SLOT_TITLE));
    ASSERT_TRUE(M.end());
    EXPECT_TRUE(Hud->isVisible());
    EXPECT_TRUE(touchLook());
    EXPECT_EQ(-1, slot(Mission::SLOT_TITLE));

    // Abandoned on the card (a failure screen, a rewind): the same.
    M.update(3000);
    ASSERT_TRUE(M.start(0, -1));
    EXPECT_FALSE(Hud->isVisible());
    M.idle();
    EXPECT_TRUE(Hud->isVisible());
    EXPECT_TRUE(touchLook());
}

// The contact's checkpoint (metatype 26) explains the call to the contact
// once a run, after the current mission has failed, outside cut-scenes.
TEST_F(MissionScreenTest, theContactsCheckpointShowsItsTutorialOnceAfterAFailure)
{
    LevelObject::setup();
    ScriptManager* scripts = ScriptManager::getInstance();
    // The manager loads a mission of its own, separate from the fixture's Subject. The failure
    // count is set on that one, as it is the mission the checkpoint goes by.
    ASSERT_TRUE(scripts->loadMissions("./Missions.gmap"));
    // A static that outlasts the test, so it is reset here and again at the end.
    Checkpoint::s_bTutoCallContact = false;
    Checkpoint other(6), contact(6);
    other.setMetatype(25);
    contact.setMetatype(Checkpoint::CONTACT_METATYPE);
    // The calls rule out one reason at a time: no failure, then a cut-scene, then the wrong
    // metatype. None of them may set the once-a-run flag, or the last call, where everything fits,
    // would show nothing.
    contact.enable();
    EXPECT_FALSE(Menus->isCurrentState("Tutorial")) << "no failure yet";
    scripts->getMission()->setFailureCount(1);
    scripts->forceCinematicState(ScriptManager::Cinematic);
    contact.enable();
    EXPECT_FALSE(Menus->isCurrentState("Tutorial")) << "during a cut-scene";
    scripts->forceCinematicState(ScriptManager::Gameplay);
    other.enable();
    EXPECT_FALSE(Menus->isCurrentState("Tutorial")) << "another checkpoint";
    contact.enable();
    EXPECT_TRUE(Menus->isCurrentState("Tutorial"));
    int title = 0, text = 0;
    ASSERT_TRUE(Menus->getTutorialIds(title, text));
    EXPECT_EQ(12414, title);
    EXPECT_EQ(12415, text);
    EXPECT_TRUE(Checkpoint::s_bTutoCallContact);
    // Closes the tutorial first; with it still open the next check could not tell whether it had
    // been shown again.
    Menus->popAll(true);
    contact.enable();
    EXPECT_FALSE(Menus->isCurrentState("Tutorial")) << "once a run";
    Checkpoint::s_bTutoCallContact = false;
    LevelObject::setup();
}

} // namespace missiontest

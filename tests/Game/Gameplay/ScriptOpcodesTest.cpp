// The commands of flow, cut-scenes, screen and sound, run frame by frame in
// a script: the fades' intensities and the waits' frames in 100-ms frames,
// everything completing at once while skipping, cut-scenes begun only when
// none is on, the scene camera (a missing one changing nothing), dialogue
// lines (a tap or a countdown, the same text twice one line), tutorials,
// sounds and the player context.
#include "Game/States/MenuFixture.h"

#include "Core/BufferStream.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptCommand.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CameraManager.h"
#include "Interface/SceneCamera.h"
#include "States/GSDialogStates.h"
#include "States/StateMachine.h"
#include "World/GameObjectManager.h"
#include "World/PlayerTest.h"

#include "support/HudBankBuilder.h"
#include "support/ScriptBuilder.h"
#include "support/TouchScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using testsupport::ScriptBuilder;

// A script manager over scripts made by the builder, with helpers that run
// a script frame by frame.
class ScriptFrames
{
public:
    ScriptFrames() { Scripts = ScriptManager::getInstance(); }
    ~ScriptFrames()
    {
        ScriptManager::s_playerTest = nullptr;
        ScriptManager::s_me = nullptr;
        ScriptManager::s_fadeIntensity = ScriptManager::NO_FADE;
        ScriptManager::s_fadeTime = ScriptManager::NO_FADE;
        ScriptManager::tearDown();
        CameraManager::clean();
        WantedLevelManager::tearDown();
    }

    void load(const ScriptBuilder& b)
    {
        ASSERT_TRUE(b.ok()) << b.error();
        Bytes = b.file();
        BufferStream file(0, static_cast<int>(Bytes.size()), &Bytes[0]);
        ASSERT_TRUE(Scripts->loadScripts(file));
    }
    //! Script 0 of the one command, running.
    Script& one(const std::string& name, const std::vector<ScriptBuilder::Arg>& args = {})
    {
        ScriptBuilder b;
        b.script().command(name, args);
        load(b);
        Script& s = *Scripts->findScript(0);
        s.setState(Script::Running, -1);
        return s;
    }
    //! Frames of ms until the script stops (at most limit): the frame it
    //! stopped on (1 for the first), 0 when it did not.
    static int framesUntilDone(Script& s, int ms, int limit, const std::function<void()>& afterFrame = {})
    {
        for (int frame = 1; frame <= limit; ++frame)
        {
            s.execute(ms);
            if (afterFrame)
                afterFrame();
            if (s.getState() == Script::Stopped)
                return frame;
        }
        return 0;
    }

    ScriptManager* Scripts;
    std::string Bytes;
};

class ScriptOpcodeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ScriptManager::tearDown();
        WantedLevelManager::tearDown();
        Frames.reset(new ScriptFrames());
        Scripts = Frames->Scripts;
    }
    void TearDown() override { Frames.reset(); }

    std::unique_ptr<ScriptFrames> Frames;
    ScriptManager* Scripts = nullptr;
};

// ---- timing ----

// The overlay's alpha after each 100-ms frame, and the frame each command
// completes on.
TEST_F(ScriptOpcodeTest, FadesAndWaitsByHundredMillisecondFrames)
{
    struct Case
    {
        const char* command;
        int argument;
        std::vector<int> intensities;
        int doneFrame;
        int finalIntensity;
    };
    const Case cases[] = {
        {"FadeIn", 1000, {255, 229, 204, 178, 153, 127, 102, 76, 51, 25, 0}, 12, ScriptManager::NO_FADE},
        {"FadeOut", 1000, {0, 26, 51, 77, 102, 128, 153, 179, 204, 230, 255}, 12, 255},
        {"FadeIn", 250, {255, 153, 51, -51}, 5, ScriptManager::NO_FADE},
        {"FadeOut", 0, {}, 1, 255},
        {"FadeIn", 0, {}, 1, ScriptManager::NO_FADE},
        {"FadeIn", -40, {}, 1, ScriptManager::NO_FADE},
        {"Wait", 1000, {}, 12, ScriptManager::NO_FADE},
        {"Wait", 0, {}, 2, ScriptManager::NO_FADE},
        {"Wait", -5, {}, 1, ScriptManager::NO_FADE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.argument));
        ScriptManager::s_fadeIntensity = ScriptManager::NO_FADE;
        ScriptManager::s_fadeTime = ScriptManager::NO_FADE;
        Script& s = Frames->one(c.command, {c.argument});
        std::vector<int> seen;
        const int done = ScriptFrames::framesUntilDone(s, 100, 30, [&] {
            if (s.getState() != Script::Stopped && ScriptManager::s_fadeIntensity != ScriptManager::NO_FADE)
                seen.push_back(ScriptManager::s_fadeIntensity);
        });
        EXPECT_EQ(c.doneFrame, done);
        if (std::string(c.command) != "Wait")
        {
            EXPECT_EQ(c.intensities, seen);
        }
        EXPECT_EQ(c.finalIntensity, ScriptManager::s_fadeIntensity);
        EXPECT_EQ(ScriptManager::NO_FADE, ScriptManager::s_fadeTime);
        EXPECT_EQ(-1, s.getCommandTimer());
    }
}

// A fade out that finds the screen black from an earlier one completes at
// once; a fade in then starts from black.
TEST_F(ScriptOpcodeTest, FadeOutOnABlackScreenCompletesAtOnce)
{
    ScriptBuilder b;
    b.script().command("FadeOut", {0}).command("FadeOut", {500}).command("FadeIn", {500});
    Frames->load(b);
    Script& s = *Scripts->findScript(0);
    s.setState(Script::Running, -1);
    s.execute(100);
    EXPECT_EQ(2, s.getProgramCounter()) << "both fades out in one frame, then the fade in starts";
    EXPECT_EQ(255, ScriptManager::s_fadeIntensity) << "from black";
    EXPECT_EQ(500, ScriptManager::s_fadeTime);
    s.execute(100);
    EXPECT_EQ(204, ScriptManager::s_fadeIntensity);
}

// Long fades keep their intensities in range (time × 255 passes 32 bits).
TEST_F(ScriptOpcodeTest, LongFadesStayInRange)
{
    Script& in = Frames->one("FadeIn", {100000000});
    in.execute(1000);
    in.execute(1000);
    EXPECT_EQ(254, ScriptManager::s_fadeIntensity);
    ScriptManager::s_fadeIntensity = ScriptManager::NO_FADE;
    ScriptManager::s_fadeTime = ScriptManager::NO_FADE;
    Script& out = Frames->one("FadeOut", {100000000});
    out.execute(1000);
    out.execute(1000);
    EXPECT_EQ(1, ScriptManager::s_fadeIntensity);
}

// While skipping every timed command completes on its first frame: a fade
// in leaves no overlay, a fade out a black one, a wait no countdown.
TEST_F(ScriptOpcodeTest, SkippingCompletesTimedCommandsAtOnce)
{
    ScriptBuilder b;
    b.script()
        .command("FadeOut", {3000})
        .command("Wait", {5000})
        .command("FadeIn", {3000})
        .command("FadeOut", {3000})
        .command("Wait", {1});
    Frames->load(b);
    Script& s = *Scripts->findScript(0);
    s.setState(Script::Running, -1);
    s.execute(100);
    ASSERT_EQ(0, s.getProgramCounter()) << "fading out";
    Scripts->skipBlockingCommands();
    s.execute(100);
    EXPECT_EQ(Script::Stopped, s.getState());
    EXPECT_EQ(255, ScriptManager::s_fadeIntensity);
    EXPECT_EQ(ScriptManager::NO_FADE, ScriptManager::s_fadeTime);
    Scripts->resumeBlockingCommands();
}

// ---- flow ----

TEST_F(ScriptOpcodeTest, FlowCommandsCompleteInOneFrame)
{
    ScriptBuilder b;
    b.script()
        .command("AutoStart")
        .command("Inert", {"anything"})
        .command("SetMe", {"nobody"})
        .command("PlayIntroAnimation", {0})
        .command("EndChapter")
        .command("PlaceObject", {"a", "b"})
        .command("StartMission", {0})
        .command("GoTo", {"x"});
    Frames->load(b);
    LevelObject previous;
    ScriptManager::s_me = &previous;
    testing::internal::CaptureStdout();
    Scripts->executeScripts(16);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Script::Stopped, Scripts->findScript(0)->getState()) << "the later commands have no effect yet";
    EXPECT_EQ(&previous, ScriptManager::s_me) << "a name the world lacks leaves Me as it was";
    EXPECT_EQ(1, Scripts->getSaveRequests());
}

// ---- cut-scenes ----

// Begin waits until its bars are in; a cut-scene behind an intro waits
// for the intro to end and only then begins; End waits for the bars out.
TEST_F(ScriptOpcodeTest, CinematicsBeginOnlyWhenNoneIsOn)
{
    ScriptBuilder b;
    b.script().command("BeginCinematic").command("EndCinematic").command("Wait", {1000});
    Frames->load(b);
    Script& s = *Scripts->findScript(0);
    s.setState(Script::Running, -1);
    Scripts->forceCinematicState(ScriptManager::Intro);
    s.execute(16);
    EXPECT_EQ(0, s.getProgramCounter());
    EXPECT_EQ(ScriptManager::Intro, Scripts->getCinematicState()) << "the intro goes on";
    EXPECT_EQ(0, s.getScriptObjectAction(nullptr)) << "nothing begun";

    Scripts->forceCinematicState(ScriptManager::Gameplay);
    s.execute(16);
    EXPECT_EQ(ScriptManager::CinematicIn, Scripts->getCinematicState());
    EXPECT_EQ(Script::CinematicStarted, s.getScriptObjectAction(nullptr));
    EXPECT_EQ(0, s.getProgramCounter()) << "waits for its bars";
    s.execute(16);
    EXPECT_EQ(0, s.getProgramCounter());

    // The player walked to a place of the cut-scene: the walk ends with it.
    PlayerTest player;
    player.setCharacterFlags(player.getCharacterFlags() | PlayerTest::TO_DESTINATION);
    ScriptManager::s_playerTest = &player;
    Scripts->forceCinematicState(ScriptManager::Cinematic);
    s.execute(16);
    EXPECT_EQ(1, s.getProgramCounter()) << "on to EndCinematic, which waits for the bars out";
    EXPECT_EQ(ScriptManager::CinematicOut, Scripts->getCinematicState());
    EXPECT_EQ(0, s.getScriptObjectAction(nullptr)) << "dropped";
    EXPECT_FALSE(player.getCharacterFlags() & PlayerTest::TO_DESTINATION);
    ScriptManager::s_playerTest = nullptr;
    s.execute(16);
    EXPECT_EQ(1, s.getProgramCounter());
    Scripts->forceCinematicState(ScriptManager::Gameplay);
    s.execute(16);
    EXPECT_EQ(2, s.getProgramCounter());
}

// While skipping, a cut-scene or an intro goes straight in and out.
TEST_F(ScriptOpcodeTest, SkippingRunsCutScenesThroughInOneFrame)
{
    ScriptBuilder b;
    b.script()
        .command("BeginIntro")
        .command("EndIntro")
        .command("BeginCinematic")
        .command("Wait", {2000})
        .command("EndCinematic")
        .command("Wait", {7});
    Frames->load(b);
    Script& s = *Scripts->findScript(0);
    s.setState(Script::Running, -1);
    Scripts->skipBlockingCommands();
    s.execute(16);
    EXPECT_EQ(ScriptManager::Gameplay, Scripts->getCinematicState());
    EXPECT_EQ(Script::Stopped, s.getState());
    Scripts->resumeBlockingCommands();
}

// The skip button runs the cut-scene's commands in one frame up to its end
// command, which ends the skip; the end then waits for the bars out as
// usual and the script goes on after it.
TEST_F(ScriptOpcodeTest, ASkipRunsTheCutSceneInOneFrameToItsEnd)
{
    ScriptBuilder b;
    b.script()
        .command("BeginCinematic")
        .command("SayLine", {0, 1, 12001})
        .command("Wait", {5000})
        .command("FadeOut", {2000})
        .command("EndCinematic")
        .command("Wait", {100});
    Frames->load(b);
    Script& s = *Scripts->findScript(0);
    s.setState(Script::Running, -1);
    s.execute(16);
    ASSERT_EQ(ScriptManager::CinematicIn, Scripts->getCinematicState());
    Scripts->update(16);
    ASSERT_EQ(ScriptManager::Cinematic, Scripts->getCinematicState()) << "no bars to wait for";
    for (int frame = 0; frame < 3; ++frame)
        s.execute(16);
    ASSERT_EQ(1, s.getProgramCounter()) << "the line waits for a tap";

    Scripts->skipCutscene();
    EXPECT_TRUE(Scripts->isSkipping());
    s.execute(16);
    EXPECT_EQ(4, s.getProgramCounter()) << "through the line, the wait and the fade to the end command";
    EXPECT_EQ(ScriptManager::CinematicOut, Scripts->getCinematicState());
    EXPECT_FALSE(Scripts->isSkipping());
    EXPECT_EQ(0, Scripts->getSkipCounter());
    EXPECT_EQ(255, ScriptManager::s_fadeIntensity);
    // The frame ends the bars, then runs the script on past its end
    // command.
    Scripts->update(16);
    EXPECT_EQ(ScriptManager::Gameplay, Scripts->getCinematicState());
    EXPECT_EQ(5, s.getProgramCounter());
    EXPECT_EQ(100, s.getCommandTimer());
    EXPECT_EQ(0, s.getScriptObjectAction(nullptr)) << "the cut-scene's mark dropped";
}

// The scene camera named takes the view over the command's time (none
// while skipping); a name that is no scene camera changes nothing; the end
// gives the view back to the player.
TEST_F(ScriptOpcodeTest, SceneCameraCommands)
{
    static const unsigned char noMetatypes[4] = {0, 0, 0, 0};
    GameObjectManager::s_gom = new GameObjectManager(noMetatypes, sizeof noMetatypes);
    auto* street = new SceneCamera(0);
    street->SetName("cam_street");
    GameObjectManager::s_gom->Add(street, 0);
    auto* crate = new LevelObject();
    crate->SetName("crate");
    GameObjectManager::s_gom->Add(crate, 0);
    PlayerTest player;
    ScriptManager::s_playerTest = &player;
    CameraManager* camera = CameraManager::getInstance();
    camera->setTouchScreenInputs(true);

    ScriptBuilder b;
    b.script()
        .command("StartSceneCamera", {"crate", 500})
        .command("StartSceneCamera", {"missing", 500})
        .command("StartSceneCamera", {"cam_street", 500})
        .command("EndSceneCamera", {250})
        .command("SetMe", {"crate"});
    Frames->load(b);
    Script& s = *Scripts->findScript(0);
    s.setState(Script::Running, -1);
    testing::internal::CaptureStdout();
    s.executeCommand(s.peekCommand(0), 16, -1);
    s.executeCommand(s.peekCommand(1), 16, -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, camera->getSceneCamera());
    EXPECT_TRUE(camera->getTouchScreenInputs()) << "nothing changed";
    s.executeCommand(s.peekCommand(2), 16, -1);
    EXPECT_EQ(street, camera->getSceneCamera());
    EXPECT_EQ(3, camera->getMode());
    EXPECT_FALSE(camera->getTouchScreenInputs());
    s.executeCommand(s.peekCommand(3), 16, -1);
    EXPECT_EQ(nullptr, camera->getSceneCamera());
    s.executeCommand(s.peekCommand(4), 16, -1);
    EXPECT_EQ(crate, ScriptManager::s_me) << "SetMe";
    EXPECT_EQ(0, camera->getMode());
    EXPECT_EQ(&player, camera->getTarget());
    EXPECT_TRUE(camera->getTouchScreenInputs());
    ScriptManager::s_playerTest = nullptr;
    GameObjectManager::Clear();
}

// ---- the menu movie's fields: dialogue lines, tutorials, sounds ----

class ScriptDialogueTest : public menutest::MenuFixture
{
protected:
    void SetUp() override
    {
        ScriptManager::tearDown();
        WantedLevelManager::tearDown();
        MenuFixture::SetUp();
        using testsupport::HudBankBuilder;
        for (const char* name : {"./intro.png", "./cinematics_hud.png", "./cinematics_char.png"})
            Driver->addLoadableName(name);
        put("intro.bsprite", HudBankBuilder(32, 2, 1).anim(0, {0, 1}, 2).bank());
        put("cinematics_hud.bsprite", HudBankBuilder(32, 4, 9).anim(0, {1}).anim(1, {2}).anim(3, {3}).bank());
        put("cinematics_char.bsprite", HudBankBuilder(32, 2, 3).anim(1, {1}).anim(2, {0}).bank());
        Frames.reset(new ScriptFrames());
        Scripts = Frames->Scripts;
        Scripts->setup();
    }
    void TearDown() override
    {
        Frames.reset();
        MenuFixture::TearDown();
    }
    void press() { testsupport::TouchScript("b0 200 100").playFrame(*Application::GetInstance()->getTouchScreen(), 0); }

    std::unique_ptr<ScriptFrames> Frames;
    ScriptManager* Scripts = nullptr;
};

// A line of 1000 ms shows its text, portrait and arrow and ends by itself
// after its countdown passes below 0; a line of 0 waits for a tap.
TEST_F(ScriptDialogueTest, SayLineCountsDownOrWaitsForATap)
{
    Script& timed = Frames->one("SayLine", {1000, 1, 12001});
    timed.execute(100);
    EXPECT_EQ(12001, Manager->getTextId(MenuManager::TEXT_CUTSCENE_DIALOG));
    EXPECT_EQ(1, Scripts->getPortraitAnimation());
    EXPECT_EQ(1000, timed.getCommandTimer());
    EXPECT_FALSE(timed.isWaitingForTap());
    const int done = ScriptFrames::framesUntilDone(timed, 100, 30);
    EXPECT_EQ(12, done) << "11 frames down to -100, one more to end";
    EXPECT_EQ(-1, Manager->getTextId(MenuManager::TEXT_CUTSCENE_DIALOG));
    EXPECT_EQ(-1, Scripts->getPortraitAnimation());
    EXPECT_EQ(0, Scripts->getBarsInAnim());
    EXPECT_EQ(1, Scripts->getBarsOutAnim());

    Script& tap = Frames->one("SayLine", {0, 2, 12002});
    tap.execute(100);
    EXPECT_TRUE(tap.isWaitingForTap());
    for (int frame = 0; frame < 20; ++frame)
    {
        Scripts->checkScreenPress();
        tap.execute(100);
    }
    EXPECT_EQ(Script::Running, tap.getState()) << "no tap, no end";
    EXPECT_EQ(12002, Manager->getTextId(MenuManager::TEXT_CUTSCENE_DIALOG));
    press();
    EXPECT_TRUE(Scripts->checkScreenPress());
    tap.execute(100);
    EXPECT_EQ(Script::Stopped, tap.getState());
    EXPECT_EQ(-1, Manager->getTextId(MenuManager::TEXT_CUTSCENE_DIALOG));
}

// A line whose text is already on screen (said by another script in the
// same frames) is that line: it is not shown again, its portrait and time
// are not taken, and it ends with the line. A line after an ended one of
// the same text is a new line.
TEST_F(ScriptDialogueTest, TheSameTextTwiceIsOneLine)
{
    ScriptBuilder b;
    b.script().command("AutoStart").command("SayLine", {300, 1, 12001}).command("Wait", {5000});
    b.script().command("AutoStart").command("SayLine", {2000, 2, 12001}).command("Wait", {5000});
    b.script().command("SayLine", {300, 1, 12001}).command("SayLine", {300, 2, 12001}).command("Wait", {5000});
    Frames->load(b);
    Script& first = *Scripts->findScript(0);
    Script& second = *Scripts->findScript(1);
    Scripts->executeScripts(100);
    EXPECT_EQ(300, first.getCommandTimer());
    EXPECT_EQ(2, second.getProgramCounter()) << "the line was on screen: done";
    EXPECT_EQ(5000, second.getCommandTimer()) << "on to its wait in the same frame";
    EXPECT_EQ(-1, Manager->getTextId(MenuManager::TEXT_CUTSCENE_DIALOG)) << "and taken off with it";
    EXPECT_EQ(-1, Scripts->getPortraitAnimation());

    Script& both = *Scripts->findScript(2);
    first.setState(Script::Stopped, -1);
    second.setState(Script::Stopped, -1);
    both.setState(Script::Running, -1);
    int frames = 0;
    while (both.getProgramCounter() < 2 && frames < 30)
    {
        both.execute(100);
        ++frames;
    }
    EXPECT_EQ(11, frames) << "six frames each, the second starting in the frame the first ends";
}

TEST_F(ScriptDialogueTest, SayLineWhileSkippingShowsNothing)
{
    Script& s = Frames->one("SayLine", {0, 1, 12001});
    s.execute(100);
    ASSERT_EQ(12001, Manager->getTextId(MenuManager::TEXT_CUTSCENE_DIALOG));
    Scripts->skipBlockingCommands();
    s.execute(100);
    EXPECT_EQ(Script::Stopped, s.getState());
    EXPECT_EQ(-1, Manager->getTextId(MenuManager::TEXT_CUTSCENE_DIALOG));
    EXPECT_EQ(-1, Scripts->getPortraitAnimation());
    Scripts->resumeBlockingCommands();
}

// Tutorials: shown with their two texts (second argument first) while
// tutorials are on, replacing an open one; closed by CloseTutorial;
// nothing at all while tutorials are off.
TEST_F(ScriptDialogueTest, TutorialCommandsFollowTheTutorialsSwitch)
{
    ScriptBuilder b;
    b.script()
        .command("ShowTutorial", {12400, 12401})
        .command("ShowTutorial", {12402, 12403})
        .command("CloseTutorial")
        .command("ShowBlockingTutorial", {12404, 12405});
    Frames->load(b);
    Script& s = *Scripts->findScript(0);
    s.executeCommand(s.peekCommand(0), 16, -1);
    int title = 0, content = 0;
    ASSERT_TRUE(Manager->getTutorialIds(title, content));
    EXPECT_EQ(12401, title);
    EXPECT_EQ(12400, content);
    EXPECT_EQ(1, Manager->getDepth());
    EXPECT_TRUE(Manager->isCurrentState("Tutorial"));
    s.executeCommand(s.peekCommand(1), 16, -1);
    EXPECT_EQ(1, Manager->getDepth()) << "the open one replaced";
    Manager->getTutorialIds(title, content);
    EXPECT_EQ(12403, title);
    s.executeCommand(s.peekCommand(2), 16, -1);
    EXPECT_EQ(0, Manager->getDepth());
    s.executeCommand(s.peekCommand(3), 16, -1);
    Manager->getTutorialIds(title, content);
    EXPECT_EQ(12405, title);
    EXPECT_EQ(12404, content);
    // The blocking one holds the game in its own state until closed.
    EXPECT_NE(nullptr, dynamic_cast<GSBlockingTutorial*>(StateMachine::getInstance()->getTopState()));
    EXPECT_TRUE(Scripts->isPaused());
    StateMachine::resetInstance();
    Manager->popAll(true);

    Scripts->setTutorialsEnabled(false);
    s.executeCommand(s.peekCommand(0), 16, -1);
    EXPECT_EQ(0, Manager->getDepth()) << "tutorials off: nothing";
    Manager->getTutorialIds(title, content);
    EXPECT_EQ(12405, title);
}

// Sounds play unless skipping and stop in any case; the context switch
// fades the old context's ambience out and the new one's in.
TEST_F(ScriptDialogueTest, SoundsAndTheContextSwitch)
{
    const std::string wav = testsupport::WavWriter::pcm16(1, 22050, testsupport::WavWriter::testSignal(22050 * 10, 1, 5));
    for (int id : {73, 74, 190})
        put("s" + std::to_string(id) + ".wav", wav);
    startSound();
    SoundManager* sounds = SoundManager::getInstance();
    sounds->setSfxVolume(1.0f);

    ScriptBuilder b;
    b.script().command("PlaySound", {190}).command("StopSound", {190}).command("PlaySound", {190}).command(
        "StopSound2", {190});
    b.script().command("SwitchToJailContext").command("SwitchToNormalContext");
    Frames->load(b);
    Script& s = *Scripts->findScript(0);
    s.executeCommand(s.peekCommand(0), 16, -1);
    EXPECT_TRUE(sounds->isSoundPlaying(190));
    s.executeCommand(s.peekCommand(1), 16, -1);
    EXPECT_FALSE(sounds->isSoundPlaying(190));
    Scripts->skipBlockingCommands();
    s.executeCommand(s.peekCommand(2), 16, -1);
    EXPECT_FALSE(sounds->isSoundPlaying(190)) << "no sound while skipping";
    Scripts->resumeBlockingCommands();

    PlayerTest player;
    ScriptManager::s_playerTest = &player;
    testing::internal::CaptureStdout();
    player.switchContext(PlayerTest::CONTEXT_CITY, false);
    sounds->play(player.getAmbientSound(), true, 0, true);
    sounds->update(100);
    ASSERT_TRUE(sounds->isSoundPlaying(74)) << "the city's ambience";
    Script& jail = *Scripts->findScript(1);
    jail.setState(Script::Running, -1);
    struct Step
    {
        int context, playing, faded;
    };
    for (const Step& step : {Step{PlayerTest::CONTEXT_JAIL, 73, 74}, Step{PlayerTest::CONTEXT_CITY, 74, 73}})
    {
        SCOPED_TRACE(step.context);
        jail.executeCommand(jail.peekCommand(step.context == PlayerTest::CONTEXT_JAIL ? 0 : 1), 16, -1);
        EXPECT_EQ(step.context, player.getContext());
        EXPECT_EQ(step.context, jail.getContext());
        sounds->update(1100);
        EXPECT_TRUE(sounds->isSoundPlaying(step.playing));
        EXPECT_FALSE(sounds->isSoundPlaying(step.faded)) << "faded out";
    }
    testing::internal::GetCapturedStdout();
    ScriptManager::s_playerTest = nullptr;
}

} // namespace

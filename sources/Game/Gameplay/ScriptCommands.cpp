// The commands that steer scripts and the presentation: sub-scripts, waits,
// cut-scenes and intros, scene cameras, fades, dialogue lines, sounds,
// tutorials and the player context. A command either completes (the script
// goes on in the same frame) or blocks (it runs again next frame); while
// the manager skips, every blocking command completes at once.
//
// The objects, characters, vehicles, shops, weapons and wanted level are
// in ScriptCommandsWorld.cpp, the go-to objectives, waits and the
// reckless-driving score in ScriptCommandsObjectives.cpp, the missions,
// conditions and races in ScriptCommandsMissions.cpp; an opcode none of
// them knows completes.
#include "Gameplay/Script.h"

#include "Core/Application.h"
#include "Core/SoundManager.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/ScriptCommand.h"
#include "Gameplay/ScriptManager.h"
#include "Interface/CControlManager.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/SceneCamera.h"
#include "States/GSDialogStates.h"
#include "States/MenuManager.h"
#include "States/MenuState.h"
#include "States/StateMachine.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

namespace
{

// The commands use the result without a null check, so the manager must exist before a script runs
// its first command.
ScriptManager* commandManager()
{
    return ScriptManager::getInstance();
}

MenuManager* commandMenus()
{
    return MenuManager::getInstance();
}

bool commandsSkipped()
{
    return commandManager()->areBlockingCommandsSkipped();
}

// Null when there is no sound manager; each caller tests it and goes on without sound, so a
// command completes the same way either way.
SoundManager* commandSounds()
{
    return SoundManager::s_soundManager;
}

// Back to the player's own view after a scene camera: behind his car when
// he drives an enabled one, else the follow camera.
void leaveSceneCamera(float seconds)
{
    // The scene camera is dropped before the new mode is entered. The given seconds count only on
    // foot: the view behind the car takes a fixed 0.1.
    CameraManager* camera = CameraManager::getInstance();
    camera->setSceneCamera(nullptr);
    PlayerTest* player = ScriptManager::s_playerTest;
    Vehicle* vehicle = player ? player->getVehicle() : nullptr;
    if (vehicle && vehicle->isEnabled())
        camera->enterMode(2, vehicle, 0.1f, 0);
    else
        camera->enterMode(0, player, seconds, 0);
    camera->setTouchScreenInputs(true);
}

// The menu text slot sayLine writes to. The id found there also tells sayLine whether its line is
// already on screen.
const int kCutsceneDialogText = 2;

// A fade holds the player's controls; its end gives them back, unless a
// cut-scene holds them too.
void lockControlsForFade()
{
    if (CControlManager* controls = CControlManager::getInstance())
        controls->lock();
}

// Leaves the controls held while a cinematic or intro is on, so a fade that ends inside one does
// not hand the player control early.
void unlockControlsAfterFade()
{
    CControlManager* controls = CControlManager::getInstance();
    if (controls && !commandManager()->isInCinematic())
        controls->unlock();
}

} // namespace

// Runs one command for this frame: 1 lets the script go on, 0 has the same command run again next
// frame. A null command counts as complete. The flow commands are handled here; the rest is
// offered to four groups in turn, and the first that sets handled decides the result. An opcode
// belongs in one group only, since a later group never sees what an earlier one took.
int Script::executeCommand(const Structs::ScriptCommand* command, int ms, int fastForwardOpcode)
{
    if (!command)
        return 1;
    ScriptManager* manager = commandManager();
    // Stays 0 where the opcode's first argument is a name; such a command reads names[0] instead.
    const int a = command->values[0];
    switch (command->opcode)
    {
    // ---- flow ----
    case scriptop::SetMe:
        // A name the world lacks leaves "Me" as it was (with the finder's
        // warning).
        if (LevelObject* me = manager->findObject(command->names[0], false))
            ScriptManager::s_me = me;
        return 1;
    case scriptop::RunSubScript:
        executeSubScript(a, fastForwardOpcode);
        return 1;
    case scriptop::StopScript:
        lockScript(a);
        return 1;
    case scriptop::ResumeScript:
        unlockScript(a);
        return 1;
    case scriptop::AutoStart:
    case scriptop::Inert:
        return 1;
    case scriptop::Wait:
        // The one flow command that can block; the others here return 1 in the frame they run.
        return wait(ms, a);
    case scriptop::EndChapter:
        AchievementManager::recordEndChapter();
        return 1;
    default:
        break;
    }
    bool handled = false;
    int done = executeWorld(*command, ms, handled);
    if (!handled)
        done = executePresentation(*command, ms, handled);
    if (!handled)
        done = executeObjective(*command, ms, handled);
    if (!handled)
        done = executeMission(*command, ms, handled);
    // The groups also return 1 for an opcode they do not know, so handled, not the result, tells
    // whether a command was really run.
    return handled ? done : 1;
}

// Assumes the opcode is its own and lets the default case take that back, so a new case needs no
// line for handled. Arguments a and b are read up front, though their meaning differs from case to
// case.
int Script::executePresentation(const Structs::ScriptCommand& command, int ms, bool& handled)
{
    ScriptManager* manager = commandManager();
    MenuManager* menus = commandMenus();
    PlayerTest* player = ScriptManager::s_playerTest;
    const int a = command.values[0];
    const int b = command.values[1];
    handled = true;
    switch (command.opcode)
    {
    // ---- cut-scenes and intros ----
    case scriptop::BeginCinematic:
    case scriptop::BeginIntro:
    {
        // Both opcodes share this body and differ only in the states and the object action they
        // use. The command runs every frame until it completes, so the start must sit behind the
        // test for a running scene.
        const bool cinematic = command.opcode == scriptop::BeginCinematic;
        // One begins only when none is on: behind an intro it waits.
        if (!manager->isInCinematic())
        {
            menus->popTo("Tutorial", true, true);
            if (cinematic)
                manager->setState(commandsSkipped() ? ScriptManager::Cinematic : ScriptManager::CinematicIn);
            else
                manager->setState(commandsSkipped() ? ScriptManager::Intro : ScriptManager::IntroIn);
            setScriptObjectAction(nullptr, cinematic ? CinematicStarted : IntroStarted);
        }
        // Compares with the full state, not the opening one: setting CinematicIn or IntroIn still
        // blocks, and the script goes on once the manager has moved to Cinematic or Intro.
        return manager->getCinematicState() == (cinematic ? ScriptManager::Cinematic : ScriptManager::Intro);
    }
    case scriptop::EndCinematic:
    case scriptop::EndIntro:
    {
        const bool cinematic = command.opcode == scriptop::EndCinematic;
        // Only the full state starts the closing, so the frames spent waiting in the closing state
        // do not repeat it. With no scene on, the state is already Gameplay and the command
        // completes at once.
        if (manager->getCinematicState() == (cinematic ? ScriptManager::Cinematic : ScriptManager::Intro))
        {
            manager->setState(cinematic ? ScriptManager::CinematicOut : ScriptManager::IntroOut);
            // The closing state is set first even when skipping, and Gameplay follows in the same
            // call, so the command need not wait.
            if (commandsSkipped())
                manager->setState(ScriptManager::Gameplay);
            if (player)
            {
                // Clears the TO_DESTINATION bit alone; the other character flags keep their
                // values.
                player->setCharacterFlags(player->getCharacterFlags() & ~PlayerTest::TO_DESTINATION);
                if (Vehicle* vehicle = player->getVehicle())
                    vehicle->startDriving();
            }
            unsetScriptObjectAction(nullptr, cinematic ? CinematicStarted : IntroStarted);
        }
        return manager->getCinematicState() == ScriptManager::Gameplay;
    }
    case scriptop::PlayIntroAnimation:
        manager->playIntroAnimation(a);
        return 1;
    case scriptop::StartSceneCamera:
    {
        // A name that is no scene camera changes nothing.
        auto* sceneCamera = dynamic_cast<SceneCamera*>(manager->findObject(command.names[0], false));
        if (!sceneCamera)
            return 1;
        CameraManager* camera = CameraManager::getInstance();
        camera->setSceneCamera(sceneCamera);
        // The script gives milliseconds and the camera takes seconds: 1500 becomes 1.5. The cast
        // comes before the division, which would otherwise drop the fraction.
        camera->enterMode(3, nullptr, commandsSkipped() ? 0.0f : static_cast<float>(b) / 1000.0f, 0);
        camera->setTouchScreenInputs(false);
        return 1;
    }
    case scriptop::EndSceneCamera:
        leaveSceneCamera(static_cast<float>(a) / 1000.0f);
        return 1;

    // ---- screen ----
    case scriptop::FadeIn:
        return fadeIn(ms, a);
    case scriptop::FadeOut:
        return fadeOut(ms, a);
    case scriptop::SayLine:
        return sayLine(ms, a, b, command.values[2]);
    case scriptop::BlinkHud:
        if (manager->areTutorialsEnabled())
            if (CHudManager* hud = CHudManager::getInstance())
                hud->blink(a);
        return 1;
    case scriptop::ShowTutorial:
        if (manager->areTutorialsEnabled())
        {
            // The ids go in swapped, b before a, and before the push, so they are in place when
            // the tutorial state opens.
            menus->setTutorialIds(b, a);
            // A tutorial already open is replaced.
            auto* open = dynamic_cast<MenuState*>(menus->getState("Tutorial"));
            if (open && open->GetDepth() != 0)
                menus->popAll(true);
            menus->push("Tutorial", true);
        }
        return 1;
    case scriptop::CloseTutorial:
        if (menus->getDepth() > 0)
            menus->popTo("Tutorial", true, true);
        return 1;
    case scriptop::ShowBlockingTutorial:
        // The blocking tutorial's state holds the game until it is closed.
        if (manager->areTutorialsEnabled())
        {
            menus->setTutorialIds(b, a);
            StateMachine::getInstance()->pushState<GSBlockingTutorial>();
        }
        return 1;

    // ---- sound and context ----
    case scriptop::PlaySound:
        if (!commandsSkipped())
            if (SoundManager* sounds = commandSounds())
                sounds->play(a, false, 0, true);
        return 1;
    case scriptop::StopSound:
    case scriptop::StopSound2:
        // Unlike the play commands, a stop also runs while skipping, so a sound started before the
        // skip does not play on.
        if (SoundManager* sounds = commandSounds())
            sounds->stop(a, -1, 0);
        return 1;
    case scriptop::PlayPrioritySound:
        if (!commandsSkipped())
            if (SoundManager* sounds = commandSounds())
            {
                // Sounds 15 and 7 are stopped before the priority sound starts.
                sounds->stop(15, -1, 0);
                sounds->stop(7, -1, 0);
                SoundManager::playPriorityAudio(a, true);
            }
        return 1;
    case scriptop::SwitchToNormalContext:
        switchContext(PlayerTest::CONTEXT_CITY);
        return 1;
    case scriptop::SwitchToJailContext:
        switchContext(PlayerTest::CONTEXT_JAIL);
        return 1;
    default:
        handled = false;
        return 1;
    }
}

// ---- timed commands ----

int Script::wait(int ms, int duration)
{
    const bool skipped = commandsSkipped();
    if (m_commandTimer == -1)
        m_commandTimer = skipped ? -1 : duration;
    else
        m_commandTimer -= ms;
    if (m_commandTimer < 0 || skipped)
        m_commandTimer = -1;
    // The reset to -1 is both the result and the clean start for the next timed command of this
    // script.
    return m_commandTimer == -1;
}

int Script::fadeIn(int ms, int duration)
{
    if (duration > 0 && !commandsSkipped())
    {
        // The start is told by the time, not the intensity: a finished fade out leaves the
        // intensity at 255 but the time at NO_FADE, so a fade in after it begins here.
        if (ScriptManager::s_fadeTime == ScriptManager::NO_FADE)
        {
            lockControlsForFade();
            ScriptManager::s_fadeTime = duration;
            ScriptManager::s_fadeIntensity = 255;
            return 0;
        }
        if (ScriptManager::s_fadeTime > 0)
        {
            lockControlsForFade();
            ScriptManager::s_fadeTime -= ms;
            // In 64 bits: a long fade's time × 255 passes the int range.
            ScriptManager::s_fadeIntensity =
                static_cast<int>(static_cast<long long>(ScriptManager::s_fadeTime) * 255 / duration);
            return 0;
        }
    }
    // Reached when the time has run out, and directly for a duration of 0 or while skipping; the
    // overlay is then cleared in one call.
    unlockControlsAfterFade();
    ScriptManager::s_fadeTime = ScriptManager::NO_FADE;
    ScriptManager::s_fadeIntensity = ScriptManager::NO_FADE;
    commandManager()->missionResumeFadeOut();
    return 1;
}

int Script::fadeOut(int ms, int duration)
{
    if (duration > 0 && !commandsSkipped())
    {
        // Tests the intensity, because a finished fade out keeps it at 255: a second fade out does
        // not start again from a clear screen.
        if (ScriptManager::s_fadeIntensity == ScriptManager::NO_FADE)
        {
            lockControlsForFade();
            ScriptManager::s_fadeTime = duration;
            ScriptManager::s_fadeIntensity = 0;
            return 0;
        }
        if (ScriptManager::s_fadeTime > 0)
        {
            lockControlsForFade();
            ScriptManager::s_fadeTime -= ms;
            // Rises as the time falls: with 400 of 1000 ms left it is 255 - 102 = 153.
            ScriptManager::s_fadeIntensity =
                255 + static_cast<int>(-255LL * ScriptManager::s_fadeTime / duration);
            return 0;
        }
    }
    // Black it stays, until a fade in, a failure or the unload.
    unlockControlsAfterFade();
    ScriptManager::s_fadeIntensity = 255;
    ScriptManager::s_fadeTime = ScriptManager::NO_FADE;
    commandManager()->missionSkipFadeOut();
    return 1;
}

int Script::sayLine(int ms, int duration, int portrait, int textId)
{
    ScriptManager* manager = commandManager();
    MenuManager* menus = commandMenus();
    if (commandsSkipped())
    {
        // A skip can arrive in the middle of a line, so the timer, text, arrow and portrait are
        // all cleared here as at a normal end.
        m_commandTimer = -1;
        menus->setText(kCutsceneDialogText, -1);
        menus->hideDialogArrow();
        manager->setPortraitAnimation(-1);
        return 1;
    }
    // A different id in the slot means this line is not up yet, so this call sets it up and the
    // later ones time it. The end puts -1 there, which lets the same line be said twice running.
    if (menus->getTextId(kCutsceneDialogText) != textId)
    {
        int textHeight = 0;
        menus->setText(kCutsceneDialogText, textId, &textHeight);
        manager->setBarAnimations(0, 1);
        // A line too tall for the usual bars gets the taller ones.
        int width = 0, height = 0;
        Application::GetInstance()->GetScreenDimensions(width, height);
        // For example, on a screen 320 high with text of 90 and a dialog position of 240, 230 is
        // less than 240 and the line gets bars 7 and 8.
        if (height - textHeight < menus->getDialogY())
            manager->setBarAnimations(7, 8);
        manager->setPortraitAnimation(portrait);
        // A duration of 0 means the line stays until the player taps.
        m_waitForTap = duration == 0;
        m_commandTimer = duration;
        menus->showDialogArrow();
        return 0;
    }
    // Zero still counts as running, so a line with duration 0 spends its second call here, and a
    // tap is first looked at on the third.
    if (m_commandTimer >= 0)
    {
        m_commandTimer -= ms;
        return 0;
    }
    if (m_waitForTap && !manager->wasScreenPressed())
        return 0;
    // Puts the usual bars back in case this line had the taller ones.
    manager->setBarAnimations(0, 1);
    m_commandTimer = -1;
    menus->setText(kCutsceneDialogText, -1);
    menus->hideDialogArrow();
    manager->setPortraitAnimation(-1);
    return 1;
}

// ---- the player context ----

void Script::switchContext(int context)
{
    PlayerTest* player = ScriptManager::s_playerTest;
    SoundManager* sounds = commandSounds();
    // The old ambient sound must be stopped before the player switches, as getAmbientSound is
    // asked again afterwards for the one to start.
    if (player && sounds)
        sounds->stop(player->getAmbientSound(), -1, 1000);
    // Set even without a player, so the script's own context changes in either case.
    m_context = context;
    if (!player)
        return;
    player->switchContext(static_cast<PlayerTest::eContext>(context), true);
    if (sounds)
        sounds->play(player->getAmbientSound(), true, 1000, true);
}

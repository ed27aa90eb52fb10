/*
 * Runs the failure screen from the moment of failure until the game resumes. The ctor stops play,
 * tells the script manager about the mission and picks animation and music from the player's
 * state. After that update counts the timer down and waits for a tap, while draw2d reads the same
 * timer for the tint and the blinking prompt. The tap sets off the cut-scene, the respawn or
 * return to the street, and the camera change, in that order, before the state is popped.
 */
#include "States/GSFailure.h"
#include "Interface/CControlManager.h"

#include "Core/AnimObject.h"
#include "Core/SoundManager.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/ScriptManager.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/MiniMap.h"
#include "States/GSOverlay.h"
#include "States/MenuManager.h"
#include "States/StateMachine.h"
#include "World/GameObjectManager.h"
#include "World/LevelObject.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

bool GSFailure::s_bCutsceneDie = false;
bool GSFailure::s_bCutsceneBusted = false;
bool GSFailure::s_bCutsceneMissionFailed = false;
GSFailure::ScriptQuery GSFailure::s_isScriptRunning = nullptr;
GSFailure::ScriptQuery GSFailure::s_startScript = nullptr;

namespace
{

bool failureScriptRunning(int index) { return GSFailure::s_isScriptRunning && GSFailure::s_isScriptRunning(index); }

void failureStartScript(int index)
{
    if (GSFailure::s_startScript)
        GSFailure::s_startScript(index);
}

} // namespace

// After a normal exit dtor has already set m_animation to null, so the delete does nothing.
GSFailure::~GSFailure()
{
    // Left without its dtor (the machine torn down another way).
    delete m_animation;
}

void GSFailure::ctor(const StateMachine*)
{
    overlay::clearTouches();
    overlay::hideHud();
    overlay::pauseScripts();
    ScriptManager* scripts = ScriptManager::getInstance();
    m_animation = new AnimObject();
    m_animation->SetSprite(scripts->getCinematicsHudSprite());
    m_animation->SetPosition(0, 0, 0);
    m_animation->SetAnim(ANIM_DEAD);
    // Stays off during the wait; update turns it on again once the timer has run out.
    overlay::touchLook(false);
    m_timer = WAIT_MS;
    Mission* mission = scripts->getMission();
    if (mission && mission->getState() == 5)
        scripts->missionIdle();
    else
        scripts->missionFail();
    SoundManager* sound = SoundManager::getInstance();
    sound->beginCutscene();
    PlayerTest* player = overlay::player();
    // Death is tested before arrest, so a player who is both gets the death animation.
    if (player && player->isDead())
    {
        sound->stop(SOUND_ALARM, -1, 0);
        m_animation->SetAnim(ANIM_DEAD);
        SoundManager::playPriorityAudio(MUSIC_FAILED, false);
    }
    else if (player && player->isArrested())
    {
        sound->stop(SOUND_ALARM, -1, 0);
        m_animation->SetAnim(ANIM_BUSTED);
        SoundManager::playPriorityAudio(MUSIC_FAILED, false);
    }
    else
    {
        m_animation->SetAnim(ANIM_MISSION_FAILED);
        SoundManager::playPriorityAudio(MUSIC_MISSION_FAILED, false);
    }
}

void GSFailure::dtor(const StateMachine*)
{
    MenuManager* menus = MenuManager::getInstance();
    // Clears the three texts that draw2d sets on every frame, since they belong to the menu
    // manager and would outlive this state. The value -1 is also what draw2d uses for no text.
    menus->setText(MenuManager::TEXT_FAILURE_EVENT, -1);
    menus->setText(MenuManager::TEXT_FAILURE_CAUSE, -1);
    menus->setText(MenuManager::TEXT_FAILURE_TOUCH_SCREEN, -1);
    delete m_animation;
    m_animation = nullptr;
    overlay::showHud();
    overlay::resumeScripts();
    if (CControlManager* controls = CControlManager::getInstance())
        controls->unlock();
    if (PlayerTest* player = overlay::player())
        player->Stop();
}

void GSFailure::startOneTimeCutscene(bool dead, bool arrested)
{
    // While the intro script runs nothing is started and no flag is set, so the cut-scene is still
    // due at a later failure.
    if (failureScriptRunning(SCRIPT_INTRO))
        return;
    if (!s_bCutsceneDie && dead)
    {
        failureStartScript(SCRIPT_DIE);
        s_bCutsceneDie = true;
    }
    else if (!s_bCutsceneBusted && arrested)
    {
        failureStartScript(SCRIPT_BUSTED);
        s_bCutsceneBusted = true;
    }
    else if (!s_bCutsceneMissionFailed)
    {
        failureStartScript(SCRIPT_MISSION_FAILED);
        s_bCutsceneMissionFailed = true;
    }
}

void GSFailure::update(StateMachine* machine)
{
    // The countdown goes on past zero, because draw2d uses the negative values to blink the
    // prompt.
    m_timer = overlay::countDown(m_timer, machine);
    if (!m_animation->IsAnimOver())
        m_animation->Update(static_cast<int>(machine->getTimeStamp()));
    if (m_timer > 0)
        return;
    overlay::touchLook(true);
    ScriptManager* scripts = ScriptManager::getInstance();
    // Until the tap comes, update leaves here on every frame. What follows runs once, as it ends
    // by popping the state.
    if (!scripts->checkScreenPress())
        return;
    SoundManager::getInstance()->endCutscene();

    PlayerTest* player = overlay::player();
    // Both flags are read once before the respawn, so the cut-scene, the arrest count and the
    // choice between respawn and street all rest on the same state, even if respawning changes it.
    const bool dead = player && player->isDead();
    const bool arrested = player && player->isArrested();
    startOneTimeCutscene(dead, arrested);

    if (dead || arrested)
    {
        if (arrested)
            AchievementManager::recordNbArrests();
        // The losses, their display and the bribe offer.
        scripts->respawnFromBustedOrDie(arrested);
        CHudManager* hud = CHudManager::getInstance();
        if (hud && hud->miniMap)
            hud->miniMap->centreObject = player;
        player->Respawn();
        if (GameObjectManager* gom = GameObjectManager::s_gom)
        {
            for (LevelObject* o = gom->GetFirst(0); o;)
            {
                // Removes the objects marked as spawned. The walk goes on from what despawn
                // returns, not from the removed object's own link, so the list can change during
                // the loop.
                if (o->getFlags() & LevelObject::FLAG_SPAWNED)
                    o = gom->despawn(o);
                else
                    o = o->getNext();
            }
        }
    }
    else if (player)
    {
        // A failed mission leaves him where the failure found him, which
        // may be off the streets (the park, the water): he goes back to
        // the nearest street.
        player->backOnStreet();
    }

    CameraManager* camera = CameraManager::getInstance();
    // Asked for after the respawn, so the camera follows the car only if the player is in one now,
    // and otherwise the player himself.
    if (Vehicle* vehicle = overlay::playerVehicle())
        camera->enterMode(2, vehicle, 0, 0);
    else if (player)
        camera->enterMode(0, player, 0, 0);
    machine->popState();
}

void GSFailure::draw2d(const StateMachine*)
{
    const int cause = ScriptManager::getFailureCause();
    if (cause & (ScriptManager::FAILURE_BUSTED | 4))
    {
        // The tint grows as the timer falls: at 1000 the alpha is 128 - 128 = 0, at 250 it is 128
        // - 32 = 96, and from 0 downwards it stays at 128. Without the test a negative timer would
        // push it past 128.
        const int alpha = m_timer > 0 ? TINT_ALPHA - m_timer * TINT_ALPHA / WAIT_MS : TINT_ALPHA;
        if (cause & ScriptManager::FAILURE_BUSTED)
            overlay::fillScreen(alpha, 255, 0, 0);
        else
            overlay::fillScreen(alpha, 0, 0, 255);
    }
    if (!m_animation)
        return;
    m_animation->Draw();
    // The texts wait until the animation has finished playing.
    if (!m_animation->IsAnimOver())
        return;
    MenuManager* menus = MenuManager::getInstance();
    int event = TEXT_MISSION_FAILED;
    if (cause & 4)
        event = TEXT_DEAD;
    else if (cause & ScriptManager::FAILURE_BUSTED)
        event = TEXT_BUSTED;
    menus->setText(MenuManager::TEXT_FAILURE_EVENT, event);
    int failure = -1;
    // A cause is shown only for a failed mission; after a death or an arrest it stays -1, as it
    // does without a mission.
    if (!(cause & (ScriptManager::FAILURE_BUSTED | 4)))
    {
        Mission* mission = ScriptManager::getInstance()->getMission();
        failure = mission ? mission->failureCause() : -1;
    }
    menus->setText(MenuManager::TEXT_FAILURE_CAUSE, failure);
    // In two's complement the bit is set from -1 to -512 and clear from -513 to -1024, so the
    // prompt shows at once when the wait is over and then changes every 512 ms.
    const bool prompt = m_timer < 0 && (m_timer & PROMPT_BLINK_BIT);
    menus->setText(MenuManager::TEXT_FAILURE_TOUCH_SCREEN, prompt ? TEXT_TOUCH_SCREEN : -1);
}

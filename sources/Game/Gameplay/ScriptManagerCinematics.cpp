// The script manager's presentation and its world operations: the three
// cinematic banks and the animations over them, the cut-scene states and
// the work of entering each, the skip, the frame's caption, bars, pop-up
// and tutorial steps, the overlays of the 2D pass, and moving objects for
// the commands.
#include "Gameplay/ScriptManager.h"

#include "Core/ASprite.h"
#include "Core/AnimObject.h"
#include "Core/Application.h"
#include "Core/Logs.h"
#include "Core/SoundManager.h"
#include "Core/TouchScreenWin32.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/Race.h"
#include "Gameplay/Rocket.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptCommand.h"
#include "Gameplay/WantedLevelManager.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/CControlManager.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/Message.h"
#include "Interface/VirtualButton.h"
#include "States/GSDialogStates.h"
#include "States/GSFailure.h"
#include "States/MenuManager.h"
#include "States/MenuState_Dialogs.h"
#include "States/MenuWidget.h"
#include "States/StateMachine.h"
#include "World/Checkpoint.h"
#include "World/GameObjectManager.h"
#include "World/OctTreeAABB.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/Shop.h"
#include "World/SpawnPoint.h"
#include "World/Vehicle.h"
#include "World/ZA3DAdavi.h"

#include "device/VedidozeDevice.h"
#include "scene/ISceneNode.h"
#include "video/IVideoDriver.h"

#include <string>

// Runs the presentation half of the script manager: a cut-scene state machine, the animations
// drawn over the game, and a failure check that runs ahead of the mission and the scripts. setup
// makes the banks and the animations that borrow them, update advances them, draw paints them, and
// unload stops them and resets the state for the next game. setState does the work of entering a
// state, while updateBars moves a transitional state on once its bar animation is over. The fade,
// failure and race values are static, so they outlast a cut-scene and have to be reset by hand.
int ScriptManager::s_fadeTime = ScriptManager::NO_FADE;
// Serves as the alpha of a black rectangle over the whole screen: 0 leaves the picture untouched,
// 255 hides it, and NO_FADE draws no rectangle at all.
int ScriptManager::s_fadeIntensity = ScriptManager::NO_FADE;
// Holds FAILURE_ bits. It is non-zero from the frame that detects a failure until the next call of
// detectFailure, which rewinds the scripts and clears it.
int ScriptManager::s_failure = 0;
int ScriptManager::s_failureTime = 0;
int ScriptManager::s_raceTimer = 0;
int ScriptManager::s_raceTimeSeconds = 0;
bool ScriptManager::debugOn = false;

namespace
{

// A bank that fails to load is logged but still returned, so callers get a non-null pointer either
// way and own it.
ASprite* loadCinematicBank(const char* path)
{
    auto* bank = new ASprite(path);
    if (!bank->isLoaded())
        Logs::error((std::string("ScriptManager: no cinematic bank: ") + path).c_str());
    return bank;
}

// The caller owns the animation but the bank is only borrowed, so it must outlive the animation.
// It may be null, in which case there is nothing to draw from until a sprite is set.
AnimObject* newCinematicAnim(ASprite* bank)
{
    auto* anim = new AnimObject();
    anim->SetSprite(bank);
    anim->SetPosition(0, 0, 0);
    return anim;
}

// Index 0 is a real animation; -1 is the value used throughout to switch one off.
bool playing(const AnimObject* anim)
{
    return anim && anim->GetAnim() >= 0;
}

// An animation the bank lacks, or one too short to pass its end (a single
// frame of one unit), counts as over: the cut-scene and the caption must
// not wait for it for ever.
bool animOver(const AnimObject* anim)
{
    // A missing, bankless or stopped animation also counts as over, so updateBars can leave
    // CinematicIn and CinematicOut even when there are no bars to wait for.
    if (!anim || !anim->GetSprite() || anim->GetAnim() < 0)
        return true;
    if (anim->GetSprite()->GetAnimDuration(anim->GetAnim()) <= 1)
        return true;
    return anim->IsAnimOver();
}

CameraManager* cameras()
{
    return CameraManager::getInstance();
}

MenuManager* menus()
{
    return MenuManager::getInstance();
}

void hideAchievementWidget(bool animated)
{
    if (MenuWidget* widget = menus()->getWidget(MenuManager::SLOT_ACHIEVEMENT))
        widget->Hide(animated);
}

} // namespace

// ---- life cycle ----

ScriptManager::Presentation::~Presentation()
{
    release();
}

// Pointers are nulled after deletion, so setup can call this first and the destructor can call it
// again. The button and the animations go before the banks they point into. The sprite behind
// vehicleNameAnim belongs to the HUD and is not deleted here.
void ScriptManager::Presentation::release()
{
    delete skipButton;
    skipButton = nullptr;
    for (AnimObject** anim : {&introAnim, &barsAnim, &dialogueBoxAnim, &vehicleNameAnim, &portraitAnim})
    {
        delete *anim;
        *anim = nullptr;
    }
    for (ASprite** bank : {&introBank, &cinematicHudBank, &portraitBank})
    {
        delete *bank;
        *bank = nullptr;
    }
}

void ScriptManager::setup()
{
    m_show.release();
    m_show.introBank = loadCinematicBank("./intro.bsprite");
    m_show.introBank->MakeImage(0, 0);
    // The intro's picture is large and shows rarely: the driver holds it
    // only while the intro animation is on screen.
    m_show.introBank->ReleaseTexture();
    m_show.introAnim = newCinematicAnim(m_show.introBank);
    CHudManager* hud = CHudManager::getInstance();
    // The caption draws from the HUD's sprite and has no bank of its own. Without a HUD it starts
    // with a null sprite, which playerDrives fills in later.
    m_show.vehicleNameAnim = newCinematicAnim(hud ? hud->getSprite() : nullptr);
    m_show.cinematicHudBank = loadCinematicBank("./cinematics_hud.bsprite");
    m_show.portraitBank = loadCinematicBank("./cinematics_char.bsprite");
    m_show.barsAnim = newCinematicAnim(m_show.cinematicHudBank);
    m_show.dialogueBoxAnim = newCinematicAnim(m_show.cinematicHudBank);
    m_show.portraitAnim = newCinematicAnim(m_show.portraitBank);
    m_show.skipButton = new VirtualButton(m_show.cinematicHudBank, 1, EvVButton::ButtonType::BT_SKIP, false);
    m_show.skipButton->hide();
}

// Ends a game without freeing the banks and animations: they are only stopped and hidden, and stay
// until release.
void ScriptManager::unload()
{
    for (AnimObject* anim : {m_show.vehicleNameAnim, m_show.barsAnim, m_show.portraitAnim, m_show.dialogueBoxAnim})
        if (anim)
            anim->SetAnim(-1);
    m_vehicleNameTimer = 0;
    // The mission first: its conditions' destructors reach back into the
    // manager. Nulled, so that the tear-down at quit does not delete them
    // again.
    delete m_mission;
    m_mission = nullptr;
    delete m_race;
    m_race = nullptr;
    // The next city reads its scripts afresh; gone now, so that the
    // tear-down at quit does not meet them again.
    deleteScripts();
    // The world deletes the player; this only forgets it.
    s_playerTest = nullptr;
    s_raceTimeSeconds = 0;
    s_me = nullptr;
    s_fadeTime = NO_FADE;
    s_fadeIntensity = NO_FADE;
    s_failure = 0;
    s_failureTime = 0;
    s_raceTimer = 0;
    // A return to the menu in the middle of a cut-scene must not start the
    // next game inside it: back to plain play, without the work of entering
    // it (the world it would touch is going).
    m_cinematicState = Gameplay;
    // Both skip values are cleared together. With the flag left set, skipCutscene would refuse
    // every request; with a count of 1 left over, the next skip would raise it to 2 and
    // resumeBlockingCommands would leave out its mission update.
    m_skipping = false;
    m_skipCounter = 0;
    if (m_show.introAnim)
        m_show.introAnim->SetAnim(-1);
    if (m_show.introBank)
        m_show.introBank->ReleaseTexture();
    if (m_show.skipButton)
        m_show.skipButton->hide();
    dropRevive();
}

// Puts the player, the wanted level, the weapons, the tutorials and the scripts back to their
// starting point. An index other than -1 starts that one script and takes precedence over forLoad.
// With -1, forLoad leaves all scripts stopped, and otherwise those that open with AutoStart are
// set running.
void ScriptManager::resetGame(bool forLoad, int index)
{
    if (m_mission)
        m_mission->idle();
    if (GameObjectManager* objects = GameObjectManager::s_gom)
    {
        // A shop locked leaves list 0: the next one is taken first.
        for (LevelObject* o = objects->GetFirst(0), *next = nullptr; o; o = next)
        {
            next = o->getNext();
            const int kind = o->getKind();
            if (kind == 6)
            {
                displayOnMinimap(o, false, true);
                if (duz::scene::ISceneNode* node = o->getSceneNode())
                    node->setVisible(false);
            }
            else if (kind == 13)
            {
                if (auto* shop = dynamic_cast<Shop*>(o))
                    shop->lock();
            }
        }
    }
    if (PlayerTest* player = s_playerTest)
    {
        player->setHealth(player->getMaxHealth());
        player->setCash(0);
        player->switchWeapon(true);
        player->setArmour(player->getContext(), 0);
    }
    WantedLevelManager* wanted = WantedLevelManager::getInstance();
    wanted->level = 0;
    wanted->_processWantedLevel();
    WantedLevelManager::s_bTutoWantedLevel = false;
    if (WeaponManager* weapons = WeaponManager::getInstance())
        weapons->lockAllWeapons();
    GSFailure::s_bCutsceneDie = false;
    GSFailure::s_bCutsceneBusted = false;
    GSFailure::s_bCutsceneMissionFailed = false;
    AchievementManager::resetNumMissionStat();
    Checkpoint::s_bTutoCallContact = false;
    CControlManager::s_cameraTutorial = false;
    CControlManager::s_sniperTutorial = false;

    for (int i = 0; i < m_scriptTable.count; ++i)
    {
        Script* script = m_scriptTable.scripts[i];
        // Every script is rewound and stopped before any is started, so nothing carries on from
        // the previous game, and the peek further down sees the first command of each script.
        script->rewind();
        script->setState(Script::Stopped, -1);
    }
    if (index != -1)
    {
        if (Script* script = findScript(index))
            script->setState(Script::Running, -1);
        else
            Logs::warning("ScriptManager: a new game asks for a script the file lacks; none started");
        return;
    }
    // A saved game names the scripts it had running.
    if (forLoad)
        return;
    for (int i = 0; i < m_scriptTable.count; ++i)
    {
        Script* script = m_scriptTable.scripts[i];
        const Structs::ScriptCommand* first = script->peekCommand(0);
        if (first && first->opcode == scriptop::AutoStart)
            script->setState(Script::Running, -1);
    }
}

// While paused, update and draw return at once, so timers, scripts and captions stand still. The
// achievement pop-up would stay up with its timer frozen, so it is taken down without its
// animation, and resume does not bring it back.
void ScriptManager::pause()
{
    m_paused = true;
    if (m_achievementTimer > 0)
    {
        m_achievementTimer = 0;
        hideAchievementWidget(false);
    }
}

void ScriptManager::resume()
{
    m_paused = false;
}

// ---- cut-scene states ----

void ScriptManager::setState(State state)
{
    // Asking for the current state does nothing. Otherwise a repeated CinematicIn would run its
    // entry work twice and store the wanted level after it had already been reset.
    if (state == m_cinematicState)
        return;
    PlayerTest* player = s_playerTest;
    CHudManager* hud = CHudManager::getInstance();
    SoundManager* sound = SoundManager::s_soundManager;
    // Intro and Cinematic have no entry work and fall through to the default. The out states give
    // back the sound and the wanted level, but the HUD, touch input and controls return only with
    // Gameplay, once the closing bars are over.
    switch (state)
    {
    case Gameplay:
        if (hud)
            hud->show();
        cameras()->setTouchScreenInputs(true);
        if (player)
            player->setAnimation(-1, 1.0f, false, false, false);
        if (CControlManager* controls = CControlManager::getInstance())
            controls->unlock();
        break;
    case IntroIn:
    case CinematicIn:
    {
        // An intro plays without bars, so an animation left from an earlier cut-scene is switched
        // off.
        if (state == IntroIn && m_show.barsAnim)
            m_show.barsAnim->SetAnim(-1);
        if (sound)
            sound->beginCutscene();
        if (hud)
            hud->hide();
        showSkipButton();
        if (player)
        {
            player->_SetTarget(nullptr, false);
            player->goToIdle();
        }
        CameraManager* camera = cameras();
        camera->setTouchScreenInputs(false);
        camera->updateUpVector(0.0f);
        if (CControlManager* controls = CControlManager::getInstance())
            controls->lock();
        WantedLevelManager* wanted = WantedLevelManager::getInstance();
        // The level is stored before it is reset, because the out states restore it from there.
        // The lock comes last, and the way out mirrors this by unlocking before it restores.
        wanted->storeWantedLevel();
        wanted->resetWantedLevel();
        wanted->lock(0);
        // The cars and pedestrians that may go, go.
        ZA3DAdavi::forceDespawn(3);
        ZA3DAdavi::forceDespawn(5);
        parkLastUsedVehicle();
        break;
    }
    case IntroOut:
    case CinematicOut:
    {
        if (state == IntroOut)
        {
            // The texture and the animation are dropped together: with the animation still set,
            // the next draw would fetch the texture again.
            if (m_show.introBank)
                m_show.introBank->ReleaseTexture();
            if (m_show.introAnim)
                m_show.introAnim->SetAnim(-1);
        }
        if (sound)
            sound->endCutscene();
        hideSkipButton();
        // The skip flag is still set during the mission update that this call may make, and is
        // cleared only afterwards.
        if (m_skipping)
        {
            resumeBlockingCommands();
            m_skipping = false;
        }
        WantedLevelManager* wanted = WantedLevelManager::getInstance();
        wanted->unlock();
        wanted->restoreWantedLevel();
        if (player)
            player->clearEnterRequest();
        break;
    }
    default:
        break;
    }
    // Written last, so throughout the work above m_cinematicState still holds the state being
    // left.
    m_cinematicState = state;
}

// Moves the last used vehicle to the parked-car spawn point nearest the player, passing over
// points with close neighbours. It stays where it is when it is hidden, when a script or a running
// mission still needs it, or when no point qualifies.
void ScriptManager::parkLastUsedVehicle()
{
    PlayerTest* player = s_playerTest;
    Vehicle* vehicle = player ? player->getLastUsedVehicle() : nullptr;
    if (!vehicle)
        return;
    duz::scene::ISceneNode* node = vehicle->getSceneNode();
    if (!node || !node->isVisible())
        return;
    // A driven car stays while a mission runs.
    if (vehicle->getDriver() && m_mission && m_mission->getState() == Mission::STATE_RUNNING)
        return;
    // A named vehicle belongs to a script, unless the script let it go.
    const char* name = vehicle->getName();
    // A null or empty name marks an ordinary vehicle, which may be moved. A named one may be moved
    // only when its disable is pending.
    if (name && *name && !(vehicle->getFlags() & LevelObject::FLAG_DISABLE_PENDING))
        return;
    OctTreeAABB* octree = ZA3DAdavi::getSceneOctTree();
    if (!octree || !octree->entries)
        return;
    const duz::core::vector3df from = player->GetPosition();
    const SpawnPoint* nearest = nullptr;
    float nearestDistance = 0;
    for (duz::u32 i = 0; i < octree->entries->size(); ++i)
    {
        const SpawnPoint* point = (*octree->entries)[i]->spawnPoint;
        if (!point || point->getConstraints()[SpawnPoint::CST_KIND] != SpawnPoint::KIND_PARKED_CAR ||
            point->hasCloseNeighbors())
            continue;
        // Squared distances sort in the same order as real ones, so no root is needed: points 3
        // and 4 units away compare as 9 and 16.
        const float distance = point->getPosition().getDistanceFromSQ(from);
        // The test for no candidate yet is needed because nearestDistance starts at 0, and no
        // squared distance is below that.
        if (!nearest || distance < nearestDistance)
        {
            nearest = point;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return;
    duz::core::vector3df at = nearest->getPosition();
    if (PhysicAttributes* ground = vehicle->getPhysicAttributes())
    {
        const float height = ground->GetHeight(at, 0, false);
        // Where the ground lookup finds nothing, the spawn point's own height is kept.
        if (height != PhysicAttributes::NoHeight)
            at.Z = height;
    }
    vehicle->SetRotation(nearest->getRotation());
    vehicle->SetPosition(at);
}

// The flag and the count are set before the mission gets an update of 0 ms, so it sees the skip
// without time passing. The skip ends later, when setState enters an out state. A second request
// during a skip is ignored.
void ScriptManager::skipCutscene()
{
    if (m_skipping || !isInCinematic())
        return;
    hideSkipButton();
    m_skipping = true;
    ++m_skipCounter;
    if (m_mission)
        m_mission->update(0);
}

// Takes back one skip. At a count of 1 the mission gets one more update of 0 ms before the count
// reaches 0; at 2 the count only drops to 1; at 0 or below nothing happens.
void ScriptManager::resumeBlockingCommands()
{
    if (m_skipCounter <= 0)
        return;
    if (m_skipCounter == 1 && m_mission)
        m_mission->update(0);
    --m_skipCounter;
}

bool ScriptManager::isSkipButtonVisible() const
{
    return m_show.skipButton && m_show.skipButton->isVisible();
}

// The label is a menu text separate from the button, so it has to be set here and cleared with -1
// in hideSkipButton.
void ScriptManager::showSkipButton()
{
    if (m_show.skipButton)
        m_show.skipButton->show();
    menus()->setText(MenuManager::TEXT_CUTSCENE_SKIP_BUTTON, SKIP_TEXT);
}

void ScriptManager::hideSkipButton()
{
    if (m_show.skipButton)
        m_show.skipButton->hide();
    menus()->setText(MenuManager::TEXT_CUTSCENE_SKIP_BUTTON, -1);
}

// Passing -1 takes down the dialogue box as well, since draw paints it only while a portrait is
// playing.
void ScriptManager::setPortraitAnimation(int animation)
{
    if (m_show.portraitAnim)
        m_show.portraitAnim->SetAnim(animation);
}

int ScriptManager::getPortraitAnimation() const
{
    return m_show.portraitAnim ? m_show.portraitAnim->GetAnim() : -1;
}

// Only selects the animation. Its texture is fetched by the first draw that finds it missing.
void ScriptManager::playIntroAnimation(int animation)
{
    if (m_show.introAnim)
        m_show.introAnim->SetAnim(animation);
}

// ---- the frame ----

void ScriptManager::update(int ms)
{
    // The caption and the bars are stepped before the mission and the scripts, so the bars first
    // react to a state set by a script on the next frame. A frame that detects a failure skips the
    // mission and the scripts but still runs the steps after them.
    if (m_paused)
        return;
    updateVehicleName(ms);
    if (isInCinematic())
    {
        TouchScreenWin32* touches = Application::GetInstance()->getTouchScreen();
        VirtualButton* skip = m_show.skipButton;
        if (skip)
            skip->update(0);
        // A tap anywhere but on the skip button answers a dialogue line.
        if (!touches || !skip || touches->getTouchIDInitiatedInRegion(skip->getTouchRegion()) == -1)
            checkScreenPress();
    }
    updateBars();
    if (!detectFailure())
    {
        // The mission's phases and conditions, then the scripts.
        if (m_mission)
            m_mission->update(ms);
        executeScripts(ms);
    }
    updateAchievement(ms);
    updateWeaponTutorial();
    AnimObject* intro = m_show.introAnim;
    // Once over, the intro is no longer advanced, yet draw keeps showing it until its index is
    // cleared.
    if (playing(intro) && !intro->IsAnimOver())
        intro->UpdateFrame();
    updateRevive(ms);
}

// Works across two calls. The first sets a bit, returns to Gameplay, clears the dialogue, pushes
// GSFailure and returns true to hold back the mission and the scripts. The next finds the bit,
// rewinds the scripts and returns false, so play goes on in that same frame.
bool ScriptManager::detectFailure()
{
    // The failure screen has come and gone: what failed starts over.
    if (s_failure)
    {
        rewindRunningScripts();
        s_failure = 0;
        return false;
    }
    PlayerTest* player = s_playerTest;
    const int flags = player ? player->getCharacterFlags() : 0;
    // A death counts only once DYING has cleared. The order ranks the causes and just one bit is
    // set: a player who is dead while the mission has failed yields FAILURE_DEAD alone.
    if ((flags & Character::DEAD) && !(flags & Character::DYING))
        s_failure |= FAILURE_DEAD;
    else if (m_mission && m_mission->getState() == Mission::STATE_FAILED)
        s_failure |= FAILURE_MISSION;
    else if (player && player->isArrested())
        s_failure |= FAILURE_BUSTED;
    if (!s_failure)
        return false;
    setState(Gameplay);
    MenuManager* menu = menus();
    menu->popAll(false);
    missionIdle();
    Explosion::s_cameraShakeTimer = 0;
    menu->setText(MenuManager::TEXT_CUTSCENE_DIALOG, -1);
    menu->hideDialogArrow();
    setPortraitAnimation(-1);
    StateMachine::getInstance()->pushState<GSFailure>();
    return true;
}

// The caption slides in first, and the name is written once the slide is over. Both go when the
// time runs out, a cut-scene begins or a fade is above 0.
void ScriptManager::updateVehicleName(int ms)
{
    AnimObject* caption = m_show.vehicleNameAnim;
    if (!playing(caption))
        return;
    m_vehicleNameTimer -= ms;
    if (m_vehicleNameTimer < 1 || isInCinematic() || s_fadeIntensity > 0)
    {
        menus()->setText(MenuManager::TEXT_CAR_NAME, -1);
        m_vehicleNameTimer = 0;
        caption->SetAnim(-1);
        return;
    }
    caption->UpdateFrame();
    if (!animOver(caption) || menus()->getText(MenuManager::TEXT_CAR_NAME))
        return;
    Vehicle* vehicle = s_playerTest ? s_playerTest->getVehicle() : nullptr;
    if (vehicle)
        menus()->setText(MenuManager::TEXT_CAR_NAME, vehicle->getNameTextId());
}

// Moves the transitional states on. CinematicIn and CinematicOut wait for their bar animation,
// while IntroIn and IntroOut have none to wait for and pass on at the first update that finds
// them.
void ScriptManager::updateBars()
{
    AnimObject* bars = m_show.barsAnim;
    switch (m_cinematicState)
    {
    case CinematicIn:
        // This runs on every frame of the state, so it relies on SetAnim not restarting an
        // animation that is already set; otherwise it would never be over.
        if (bars)
            bars->SetAnim(m_barsInAnim, 0);
        if (animOver(bars))
            setState(Cinematic);
        break;
    case Cinematic:
        // Puts the bars in place when Cinematic was entered without passing through CinematicIn.
        if (bars && bars->GetAnim() != m_barsInAnim)
            bars->SetAnim(m_barsInAnim, 0);
        break;
    case CinematicOut:
        if (bars)
            bars->SetAnim(m_barsOutAnim, 0);
        if (animOver(bars))
            setState(Gameplay);
        break;
    case IntroIn:
        setState(Intro);
        break;
    case IntroOut:
        setState(Gameplay);
        break;
    default:
        break;
    }
    if (bars && !bars->IsAnimOver())
        bars->UpdateFrame();
}

// Shows one achievement at a time: the next is taken only when the timer is back at 0. A cut-scene
// delays new ones and cuts short the one on screen.
void ScriptManager::updateAchievement(int ms)
{
    if (!isInCinematic() && m_achievementTimer <= 0 && AchievementManager::hasNewCompletedAchievements())
    {
        AchievementManager::Achievement* done = AchievementManager::popCompletedAchievement();
        MenuManager* menu = menus();
        auto* screen = dynamic_cast<Menus::Achievement*>(menu->getState("Achievement"));
        if (screen && done)
            screen->SetAchievement(done->titleTextId, done->category);
        if (MenuWidget* widget = menu->getWidget(MenuManager::SLOT_ACHIEVEMENT))
        {
            widget->Show();
            widget->UpdateLocalization();
        }
        menu->playSound(ACHIEVEMENT_SOUND);
        m_achievementTimer = ACHIEVEMENT_MILLISECONDS;
        menu->resetWidgetVisibility();
    }
    if (m_achievementTimer <= 0)
        return;
    m_achievementTimer -= ms;
    if (m_achievementTimer <= 0 || isInCinematic())
    {
        m_achievementTimer = 0;
        hideAchievementWidget(true);
    }
}

// Each unmet condition simply returns, so the tutorial is tried again every frame until the screen
// is free and the weapon is visible. The mark on the player then keeps it from being pushed again.
void ScriptManager::updateWeaponTutorial()
{
    if (!m_tutorialsEnabled || isInCinematic() || m_vehicleNameTimer >= 1)
        return;
    MenuManager* menu = menus();
    if (menu->getDepth() >= 1)
        return;
    // Having no mission counts as idle. States other than idle and running, such as a failed
    // mission, hold the tutorial back.
    const int mission = m_mission ? m_mission->getState() : Mission::STATE_IDLE;
    if (mission != Mission::STATE_IDLE && mission != Mission::STATE_RUNNING)
        return;
    CHudManager* hud = CHudManager::getInstance();
    PlayerTest* player = s_playerTest;
    if (!hud || !player || player->isWeaponTutorialShown())
        return;
    if ((hud->message && hud->message->isDisplayed()) || (hud->message2 && hud->message2->isDisplayed()))
        return;
    if (!hud->isWeaponVisible())
        return;
    menu->setTutorialIds(WEAPON_TUTORIAL_TITLE, WEAPON_TUTORIAL_TEXT);
    menu->push("Tutorial");
    hud->blink(WEAPON_TUTORIAL_BLINK);
    player->setWeaponTutorialShown(true);
}

// ---- the 2D pass ----

void ScriptManager::draw()
{
    // Painted from back to front. The fade covers the bars, the intro and the dialogue, while the
    // caption, the mission's drawing, the skip button and the respawn sequence come after it and
    // lie on top.
    if (m_paused)
        return;
    if (isInCinematic())
        drawCinematicBars();
    AnimObject* intro = m_show.introAnim;
    if (playing(intro))
    {
        // The bank needs no null check: setup makes it before the animation, and release drops
        // both.
        if (!m_show.introBank->GetTexture())
            m_show.introBank->FetchTexture();
        intro->Draw();
    }
    if (playing(m_show.portraitAnim))
    {
        if (AnimObject* frame = m_show.dialogueBoxAnim)
        {
            frame->SetAnim(DIALOGUE_FRAME_ANIM);
            frame->Draw();
        }
        m_show.portraitAnim->Draw();
    }
    drawFade();
    if (playing(m_show.vehicleNameAnim))
        m_show.vehicleNameAnim->Draw();
    if (m_mission)
        m_mission->draw();
    if (isSkipButtonVisible())
        m_show.skipButton->draw2d();
    drawRevive();
}

void ScriptManager::drawCinematicBars()
{
    if (m_show.barsAnim)
        m_show.barsAnim->Draw();
}

void ScriptManager::drawFade()
{
    // Tested before the clamp, so that NO_FADE is never turned into an intensity. Other values are
    // clamped in place: 300 is stored back as 255.
    if (s_fadeIntensity == NO_FADE)
        return;
    if (s_fadeIntensity < 0)
        s_fadeIntensity = 0;
    else if (s_fadeIntensity > 255)
        s_fadeIntensity = 255;
    Application* app = Application::GetInstance();
    duz::VedidozeDevice* device = app->getDevice();
    duz::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!driver)
        return;
    int width = 0, height = 0;
    app->GetScreenDimensions(width, height);
    driver->draw2DRectangle(duz::video::SColor(static_cast<duz::u32>(s_fadeIntensity), 0, 0, 0),
                            duz::core::rect<duz::s32>(0, 0, width, height));
}

// ---- world operations ----

void ScriptManager::moveObject(LevelObject* object, LevelObject* target)
{
    if (!object || !target || !object->isEnabled())
        return;
    PlayerTest* player = s_playerTest;
    if (player && object == player)
    {
        if (auto* vehicle = dynamic_cast<Vehicle*>(target))
        {
            // Out of his own car at once, then seated in the target.
            if (player->getCharacterFlags() & Character::IN_VEHICLE)
            {
                player->stopDriving(playertest::PlayerCarState::CAR_OUT, true);
                player->finishedStopDriving();
            }
            // Setting the seated state directly puts the player in the car without playing out the
            // act of getting in.
            player->setVehicle(vehicle);
            player->initMoveTo(vehicle);
            player->setCarState(playertest::PlayerCarState::CAR_SEATED);
        }
        else
        {
            player->teleportTo(target);
        }
    }
    else
    {
        object->SetRotation(target->GetRotation());
        object->SetPosition(target->GetPosition());
    }
    // Comes after the move because it pairs the target's ids with the object's new position; run
    // earlier, it would pair them with the old one.
    if (PhysicAttributes* ground = object->getPhysicAttributes())
        ground->Init(target->GetMatID(), target->GetTriID(), object->GetPosition());
}

// Starts the caption for a vehicle that has a name, where -1 means none. A null vehicle or a
// cut-scene takes the caption down instead.
void ScriptManager::playerDrives(Vehicle* vehicle)
{
    AnimObject* caption = m_show.vehicleNameAnim;
    if (vehicle && !isInCinematic())
    {
        if (vehicle->getNameTextId() == -1 || !caption)
            return;
        // The HUD may come after the manager's setup.
        if (!caption->GetSprite())
            if (CHudManager* hud = CHudManager::getInstance())
                caption->SetSprite(hud->getSprite());
        // The caption slides in once and holds until its time is out.
        caption->SetAnim(VEHICLE_NAME_ANIM, 0);
        // This timer also delays the weapon tutorial, which waits until it is below 1.
        m_vehicleNameTimer = VEHICLE_NAME_MILLISECONDS;
        return;
    }
    if (caption)
        caption->SetAnim(-1);
    // The timer has to be cleared by hand: updateVehicleName stops counting once the caption is
    // off, and a value left above 0 would hold back the weapon tutorial.
    m_vehicleNameTimer = 0;
    menus()->setText(MenuManager::TEXT_CAR_NAME, -1);
}

#include "States/GSFrontEnd.h"

#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
#include "Core/IStreamBase.h"
#include "Core/SaveGame.h"
#include "Core/TouchScreenWin32.h"
#include "States/MenuManager.h"
#include "States/StateMachine.h"

#include "core/rect.h"
#include "os/os.h"

#include <cstdio>

namespace
{

TouchScreenWin32* frontEndTouches()
{
    return Application::GetInstance()->getTouchScreen();
}

void forgetFrontEndTouches()
{
    if (TouchScreenWin32* touches = frontEndTouches())
        touches->clear();
}

// A tap anywhere on the landscape screen.
bool frontEndScreenPressed()
{
    TouchScreenWin32* touches = frontEndTouches();
    return touches && touches->isRegionPressed(duz::core::rect<float>(0.0f, 0.0f, 480.0f, 320.0f));
}

// The statistics and achievements of the saved game are the menus' already;
// the rest waits for a loaded game. No save keeps the defaults.
void loadFrontEndSave()
{
    SaveGame().LoadAndApply(SaveGame::GetDefaultFilename().c_str());
}

} // namespace

// ---- GSSplash ----

void GSSplash::ctor(const StateMachine*)
{
    loadFrontEndSave();
    // A finger already down (the tap that skipped the movie) must not skip
    // the splash too.
    forgetFrontEndTouches();
    if (TouchScreenWin32* touches = frontEndTouches())
        m_endedOnEntry = touches->getEndedCount();
    MenuManager* menus = MenuManager::getInstance();
    menus->showTexts();
    menus->push("Splash", true);
}

void GSSplash::update(StateMachine* machine)
{
    Application::GetInstance()->startSound();
    MenuManager* menus = MenuManager::getInstance();
    menus->setText(MenuManager::TEXT_COPYRIGHT, TEXT_COPYRIGHT);
    const bool promptOn = (duz::os::Timer::getRealTime() & PROMPT_BLINK_BIT) != 0;
    menus->setText(MenuManager::TEXT_SPLASH_TOUCH_SCREEN, promptOn ? static_cast<int>(TEXT_TOUCH_SCREEN) : -1);
    // A tap still down, or one pressed and let go between two frames (a
    // quick click gives both events to the same frame: it was never seen
    // down).
    const TouchScreenWin32* touches = frontEndTouches();
    if (frontEndScreenPressed() || (touches && touches->getEndedCount() != m_endedOnEntry))
        machine->switchState<GSMainMenu>();
}

void GSSplash::dtor(const StateMachine*)
{
    forgetFrontEndTouches();
    MenuManager* menus = MenuManager::getInstance();
    menus->setText(MenuManager::TEXT_SPLASH_MORE_GAMES, -1);
    menus->setText(MenuManager::TEXT_SPLASH_TOUCH_SCREEN, -1);
    menus->setText(MenuManager::TEXT_COPYRIGHT, -1);
    menus->pop(true);
}

// ---- GSMainMenu ----

void GSMainMenu::ctor(const StateMachine*)
{
    forgetFrontEndTouches();
    loadFrontEndSave();
    MenuManager::getInstance()->push("MainMenu", true);
    Application::GetInstance()->startSound();
}

void GSMainMenu::update(StateMachine*)
{
    MenuManager* menus = MenuManager::getInstance();
    if (!menus->areAnimsEnabled())
        menus->enableAnims(true);
}

void GSMainMenu::dtor(const StateMachine*)
{
    MenuManager::getInstance()->popAll(true);
    Application::GetInstance()->stopSound();
}

// ---- GSMoviePlayer ----

void GSMoviePlayer::setMovie(const char* name)
{
    m_hasMovie = name != nullptr;
    m_movie = name ? name : "";
    m_player = Application::GetInstance()->getMoviePlayer();
    if (hasMovie())
        m_player->play(m_movie.c_str());
}

void GSMoviePlayer::update(StateMachine* machine)
{
    if (hasMovie() && !frontEndScreenPressed())
        return;
    if (hasMovie())
        forgetFrontEndTouches();
    machine->switchState<GSSplash>();
}

void GSMoviePlayer::dtor(const StateMachine*)
{
    if (hasMovie())
        m_player->stop();
    m_hasMovie = false;
    m_movie.clear();
    m_player = nullptr;
}

// ---- GSVantorelLogo ----

GSVantorelLogo::~GSVantorelLogo()
{
    delete m_logo;
}

void GSVantorelLogo::ctor(const StateMachine*)
{
    if (m_logo)
        return;
    FileSystemWin32* files = Application::GetInstance()->getFileSystem();
    IFileStream* stream = files ? files->openResource("drugs.bsprite") : nullptr;
    if (!stream)
        return;
    m_logo = new ASprite(stream);
    files->closeFile(stream);
    m_logo->MakeImage(0, 0);
    std::printf("GetNumberOfAnims(0) %i\n", m_logo->GetNumAnims());
    const ASpriteData::Anim* first = m_logo->GetAnim(0);
    std::printf("GetNumberOfAFrames(0) %i\n", first ? first->numFrames : 0);
}

void GSVantorelLogo::dtor(const StateMachine*)
{
    delete m_logo;
    m_logo = nullptr;
}

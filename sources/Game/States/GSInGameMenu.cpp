/*
 * Holds the city still under the "Map" menu screen and hides both switches behind a black fade.
 * ctor notes the menu depth and stops the scripts, the HUD and the touch look; update then walks
 * through three phases, and draw2d turns the timer they share into the darkness of the picture.
 * The menu phase ends when the menu stack is back at the depth noted on entry. dtor gives the game
 * back, whichever phase the state is left in.
 */
#include "States/GSInGameMenu.h"

#include "Core/Application.h"
#include "Core/Logs.h"
#include "Core/SoundManager.h"
#include "States/GSOverlay.h"
#include "States/MenuManager.h"
#include "States/StateMachine.h"

#include <cstdio>

bool GSInGameMenu::s_skipFadeIn = false;

void GSInGameMenu::ctor(const StateMachine*)
{
    // Must be read before "Map" is pushed: the depth without that screen is the mark that tells
    // update the player has closed it.
    m_entryDepth = overlay::menuDepth();
    m_phase = PHASE_FADE_OUT;
    m_timer = m_duration = FADE_OUT_MS;
    overlay::pauseScripts();
    overlay::hideTexts();
    overlay::lockHud();
    overlay::clearTouches();
    overlay::touchLook(false);
    // The mixer's channels (none when the first channel slot holds no
    // sound), for the whole log only.
    char line[64];
    std::snprintf(line, sizeof line, "Num of available channels: %i", SoundManager::s_Channels[0] == -1 ? 0 : 16);
    Logs::info(line);
}

void GSInGameMenu::dtor(const StateMachine*)
{
    // Left from the map itself (back to the main menu), the scene must not
    // stay frozen for the next game.
    overlay::freezeCity(false);
    overlay::showTexts();
    overlay::resumeScripts();
    // A blocking tutorial opened from the map keeps the HUD locked.
    if (!MenuManager::getInstance()->isCurrentState("BlockingTutorial"))
        overlay::unlockHud();
    overlay::clearTouches();
    overlay::touchLook(true);
}

void GSInGameMenu::update(StateMachine* machine)
{
    MenuManager* menus = MenuManager::getInstance();
    Application* app = Application::GetInstance();
    switch (m_phase)
    {
    case PHASE_FADE_OUT:
        SoundManager::getInstance()->pauseLowFpsMusic();
        // With 33 ms frames 150 runs 117, 84, 51, 18, -15, so the fifth update opens the menu.
        m_timer = overlay::countDown(m_timer, machine);
        if (m_timer > 0)
            return;
        m_phase = PHASE_MENU;
        menus->topSetVisible(false);
        menus->push("Map", false);
        overlay::clearTouches();
        app->SetDrawAll(false);
        overlay::freezeCity(true);
        overlay::hideHud();
        overlay::clearTouches();
        return;
    case PHASE_MENU:
        SoundManager::getInstance()->pauseLowFpsMusic();
        // Entered at depth 1, the state waits while the depth is 2 or more, so screens opened on
        // top of "Map" keep it waiting too.
        if (menus->getDepth() > m_entryDepth)
            return;
        m_phase = PHASE_FADE_IN;
        app->SetDrawAll(true);
        overlay::freezeCity(false);
        overlay::showHud();
        m_timer = m_duration = FADE_IN_MS;
        // The request holds for one return only, so it is cleared as it is used. A timer of 0
        // draws no black, and the next update counts it to 0 or less and pops the state.
        if (s_skipFadeIn)
        {
            s_skipFadeIn = false;
            m_timer = 0;
        }
        menus->topSetVisible(true);
        return;
    default:
        m_timer = overlay::countDown(m_timer, machine);
        if (m_timer > 0)
            return;
        SoundManager::getInstance()->resumeAllSounds();
        overlay::clearTouches();
        machine->popState();
        return;
    }
}

void GSInGameMenu::draw2d(const StateMachine*)
{
    if (m_phase == PHASE_FADE_OUT)
        overlay::fillScreen(overlay::fadeOutAlpha(m_timer, m_duration));
    else if (m_phase == PHASE_FADE_IN)
        overlay::fillScreen(overlay::fadeInAlpha(m_timer, m_duration));
}

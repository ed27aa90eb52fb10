/*
 * Runs the shops opened over the city. The weapon shop and the car rental only freeze the game
 * around a menu screen and have no update of their own. The garage fills in its question before
 * showing it, waits until the menu depth falls back to the one noted on entry, then reads the
 * answer: a refusal pops the state, an acceptance charges the player and starts the timed fade,
 * black and fade back that draw2d paints.
 */
#include "States/GSShopMenus.h"

#include "Gameplay/AchievementManager.h"
#include "States/GSOverlay.h"
#include "States/MenuManager.h"
#include "States/MenuState_Dialogs.h"
#include "States/StateMachine.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

// ---- the weapon shop and the car rental ----

void GSShopMenu::ctor(const StateMachine*)
{
    if (PlayerTest* player = overlay::player())
        player->Stop();
    overlay::clearTouches();
    overlay::pauseScripts();
    overlay::hideHud();
    overlay::hideTexts();
    MenuManager::getInstance()->push(m_screen, false);
    overlay::touchLook(false);
}

void GSShopMenu::dtor(const StateMachine*)
{
    overlay::showTexts();
    overlay::showHud();
    overlay::resumeScripts();
    overlay::touchLook(true);
}

// ---- the garage ----

void GSCarRepairMenu::ctor(const StateMachine*)
{
    overlay::clearTouches();
    overlay::pauseScripts();
    overlay::hideHud();
    // Taken before the push below, so that a greater depth means the question is still open.
    m_entryDepth = overlay::menuDepth();
    overlay::hideTexts();
    MenuManager* menus = MenuManager::getInstance();
    if (auto* question = dynamic_cast<Menus::ConfirmPayment*>(overlay::dialog("CarRepair")))
    {
        question->SetMessage(MESSAGE);
        question->SetPrice(menus->getRepairCost());
    }
    menus->push("CarRepair", false);
    // Kept, not owned: the car found on entry is the one repaired later, without asking for the
    // player's vehicle again.
    m_vehicle = overlay::playerVehicle();
    if (m_vehicle)
        m_vehicle->Stop();
}

void GSCarRepairMenu::dtor(const StateMachine*)
{
    overlay::showTexts();
    overlay::showHud();
    overlay::resumeScripts();
}

void GSCarRepairMenu::update(StateMachine* machine)
{
    // The timer stands still as well while a menu is open above the entry depth.
    if (overlay::menuDepth() > m_entryDepth)
        return;
    m_timer = overlay::countDown(m_timer, machine);
    switch (m_phase)
    {
    case PHASE_DIALOG:
    {
        Menus::Confirm* question = overlay::dialog("CarRepair");
        // This is the one way into the fade phases, so m_vehicle is known to be set when the
        // repair uses it without a test.
        if (question && question->Confirmed() && m_vehicle)
        {
            // Read once, so that the sum taken from the player and the sum recorded for the
            // achievements are the same.
            const int cost = MenuManager::getInstance()->getRepairCost();
            overlay::playSound(overlay::SOUND_ACCEPT);
            if (PlayerTest* player = overlay::player())
                player->subCash(cost);
            AchievementManager::recordRepair(cost);
            m_phase = PHASE_FADE_OUT;
            m_timer = m_duration = FADE_MS;
        }
        else
        {
            // No car to repair: the answer counts as a refusal, nothing is
            // charged.
            overlay::playSound(overlay::SOUND_REFUSE);
            machine->popState();
        }
        return;
    }
    case PHASE_FADE_OUT:
        // With 100 ms frames 250 runs 150, 50, -50, so the third update ends the fade. The 50 ms
        // overshoot is dropped: the black starts from its full 1000.
        if (m_timer < 0)
        {
            m_phase = PHASE_BLACK;
            m_timer = m_duration = BLACK_MS;
            overlay::playSound(overlay::SOUND_REPAIR);
            // Done as the black begins, so the car's change of looks happens behind a filled
            // screen.
            m_vehicle->repair();
        }
        return;
    case PHASE_BLACK:
        if (m_timer < 0)
        {
            m_phase = PHASE_FADE_IN;
            m_timer = m_duration = FADE_MS;
        }
        return;
    default:
        if (m_timer < 0)
            machine->popState();
        return;
    }
}

void GSCarRepairMenu::draw2d(const StateMachine*)
{
    switch (m_phase)
    {
    case PHASE_FADE_OUT:
        overlay::fillScreen(overlay::fadeOutAlpha(m_timer, m_duration));
        break;
    case PHASE_BLACK:
        overlay::fillScreen(255);
        break;
    case PHASE_FADE_IN:
        overlay::fillScreen(overlay::fadeInAlpha(m_timer, m_duration));
        break;
    // While the question is open nothing is painted, and the city stays visible behind it.
    default:
        break;
    }
}

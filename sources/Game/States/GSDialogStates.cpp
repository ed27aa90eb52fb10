/*
 * Holds the game behind a tutorial, a bribe, a mission offer or a fade. Each state pauses the
 * scripts and takes away the HUD and texts in ctor, and dtor gives them back, so update only has
 * to pop the state. The menu states note the menu depth before pushing their dialog and treat a
 * return to that depth as the player's answer. The fade runs on a timer instead.
 */
#include "States/GSDialogStates.h"
#include "Gameplay/SideMissions.h"

#include "Gameplay/SideMissions.h"
#include "Gameplay/WeaponManager.h"
#include "States/GSOverlay.h"
#include "States/MenuManager.h"
#include "States/MenuState_Dialogs.h"
#include "States/MenuState_Services.h"
#include "States/StateMachine.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

// ---- the blocking tutorial ----

void GSBlockingTutorial::ctor(const StateMachine*)
{
    overlay::clearTouches();
    overlay::pauseScripts();
    overlay::lockHud();
    MenuManager* menus = MenuManager::getInstance();
    menus->popAll(false);
    // Read after popAll and before the push: a depth taken earlier could count menus that are now
    // gone, and one taken later would include the tutorial itself and end the state at once.
    m_entryDepth = menus->getDepth();
    overlay::hideTexts();
    menus->push("BlockingTutorial", false);
}

void GSBlockingTutorial::dtor(const StateMachine*)
{
    overlay::showTexts();
    overlay::unlockHud();
    overlay::resumeScripts();
}

void GSBlockingTutorial::update(StateMachine* machine)
{
    if (overlay::menuDepth() > m_entryDepth)
        return;
    machine->popState();
}

// ---- the bribe ----

void GSBustedMenu::ctor(const StateMachine*)
{
    overlay::clearTouches();
    overlay::pauseScripts();
    overlay::hideHud();
    m_entryDepth = overlay::menuDepth();
    // Keeping the weapons is priced over the weapon shop's articles.
    WeaponManager* weapons = WeaponManager::getInstance();
    // Worked out once and kept, so the price shown in the question is the amount update takes from
    // the player. Without a weapon manager the price is 0.
    m_price = weapons ? weapons->getKeepWeaponsWhenBustedCost(Menus::weaponShopArticles(),
                                                              MenuManager::s_WeaponShopDataCount)
                      : 0;
    overlay::hideTexts();
    if (auto* question = dynamic_cast<Menus::ConfirmPayment*>(overlay::dialog("CopBribe")))
    {
        question->SetMessage(MESSAGE);
        question->SetPrice(m_price);
    }
    MenuManager::getInstance()->push("CopBribe", false);
}

void GSBustedMenu::dtor(const StateMachine*)
{
    overlay::showTexts();
    overlay::showHud();
    overlay::resumeScripts();
}

void GSBustedMenu::update(StateMachine* machine)
{
    // The dialog is still open while the depth is above the noted one. If the depth was 1 on
    // entry, the push makes it 2, and the answer is read once it is back at 1.
    if (overlay::menuDepth() > m_entryDepth)
        return;
    Menus::Confirm* question = overlay::dialog("CopBribe");
    PlayerTest* player = overlay::player();
    // Whatever closes the dialog without a confirmation counts as a refusal, and so does a missing
    // dialog.
    if (question && question->Confirmed())
    {
        overlay::playSound(overlay::SOUND_ACCEPT);
        if (player)
            player->subCash(m_price);
    }
    else
    {
        overlay::playSound(overlay::SOUND_REFUSE);
        if (WeaponManager* weapons = WeaponManager::getInstance())
            weapons->lockAllWeapons();
        // Before its first context the player is in the city's.
        if (player)
            player->setArmour(player->getContext() < 0 ? PlayerTest::CONTEXT_CITY : player->getContext(), 0);
    }
    machine->popState();
}

// ---- the side mission's offer ----

void GSSideMissionMenu::ctor(const StateMachine*)
{
    overlay::clearTouches();
    overlay::pauseScripts();
    overlay::hideHud();
    m_entryDepth = overlay::menuDepth();
    overlay::hideTexts();
    // The message is set before the push, so the dialog opens with the text of the current
    // mission. Without a current mission the message is left as it was.
    if (Menus::Confirm* question = overlay::dialog("Confirm"))
        if (SideMissionManager::s_currentMission)
            question->SetMessage(SideMissionManager::s_currentMission->getStartMessage());
    MenuManager::getInstance()->push("Confirm", false);
    m_vehicle = overlay::playerVehicle();
    if (m_vehicle)
        m_vehicle->Stop();
}

void GSSideMissionMenu::dtor(const StateMachine*)
{
    overlay::showTexts();
    overlay::showHud();
    overlay::resumeScripts();
}

void GSSideMissionMenu::update(StateMachine* machine)
{
    if (overlay::menuDepth() > m_entryDepth)
        return;
    Menus::Confirm* question = overlay::dialog("Confirm");
    if (question && question->Confirmed())
    {
        overlay::playSound(overlay::SOUND_ACCEPT);
        // On acceptance the state is popped before the mission is confirmed; a refusal stops the
        // mission first and pops last.
        machine->popState();
        SideMissionManager::confirm();
        return;
    }
    overlay::playSound(overlay::SOUND_REFUSE);
    SideMissionManager::stop(true);
    machine->popState();
}

// ---- the fade ----

void GSFade::ctor(const StateMachine*)
{
    overlay::clearTouches();
    overlay::pauseScripts();
    overlay::hideHud();
    overlay::hideTexts();
    m_phase = 0;
    m_timer = m_duration = FADE_MS;
    // The car is remembered here so that update releases the same one it immobilized, whatever car
    // the player is found in by then.
    m_vehicle = overlay::playerVehicle();
    if (m_vehicle)
        m_vehicle->immobilize();
}

void GSFade::dtor(const StateMachine*)
{
    overlay::showTexts();
    overlay::showHud();
    overlay::resumeScripts();
}

void GSFade::update(StateMachine* machine)
{
    if (m_vehicle)
        m_vehicle->UpdateCarSounds();
    m_timer = overlay::countDown(m_timer, machine);
    // A phase ends when the timer drops below zero, so a timer of exactly 0 still gets one more
    // frame.
    if (m_timer >= 0)
        return;
    if (m_phase == 0)
    {
        m_phase = 1;
        // Timer and duration are set together because draw2d works out the alpha from both.
        m_timer = m_duration = FADE_MS;
        return;
    }
    // Undoes the immobilize of ctor once the second phase has run out, so the car stands still
    // through the whole fade.
    if (m_vehicle)
        m_vehicle->mobilize();
    machine->popState();
}

void GSFade::draw2d(const StateMachine*)
{
    // Phase 0 darkens the screen and phase 1 clears it again, each over its own run of the timer.
    if (m_phase == 0)
        overlay::fillScreen(overlay::fadeOutAlpha(m_timer, m_duration));
    else
        overlay::fillScreen(overlay::fadeInAlpha(m_timer, m_duration));
}

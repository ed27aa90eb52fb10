/*
 * Plays out the respawn after a death or an arrest, one step for each update. The constructor
 * takes the cash at once; update then waits for the cut-scene script, plays the loss animation
 * with its message and counter, and closes through finish. After a death weapons and armour go
 * during the wait, after an arrest only in finish, so that a bribe can still be offered. If the
 * opening script is running during the wait, the sequence ends early and the player loses all
 * cash, weapons and armour.
 */
#include "Gameplay/Revive.h"

#include "Core/ASprite.h"
#include "Core/AnimObject.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CHudManager.h"
#include "Interface/Cash.h"
#include "Interface/Message.h"
#include "States/GSDialogStates.h"
#include "States/MenuManager.h"
#include "States/StateMachine.h"
#include "World/PlayerTest.h"

const WeaponManager::ShopArticle* Revive::s_bribeArticles = nullptr;
int Revive::s_bribeArticleCount = 0;

namespace
{

// An animation the bank lacks (or one of a single unit) counts as over: the
// sequence must not wait for it for ever.
bool reviveAnimOver(const AnimObject* anim)
{
    // A missing sprite or a negative animation number is caught first, since the duration is asked
    // of the sprite with that number.
    if (!anim->GetSprite() || anim->GetAnim() < 0)
        return true;
    if (anim->GetSprite()->GetAnimDuration(anim->GetAnim()) <= 1)
        return true;
    return anim->IsAnimOver();
}

// Before his first context the player is in the city's.
void reviveRemoveArmour(PlayerTest* player)
{
    if (player)
        player->setArmour(player->getContext() < 0 ? PlayerTest::CONTEXT_CITY : player->getContext(), 0);
}

void reviveLockWeapons()
{
    if (WeaponManager* weapons = WeaponManager::getInstance())
        weapons->lockAllWeapons();
}

} // namespace

void Revive::setBribeArticles(const WeaponManager::ShopArticle* articles, int count)
{
    s_bribeArticles = articles;
    s_bribeArticleCount = articles ? count : 0;
}

Revive::Revive(bool busted) : m_busted(busted)
{
    CHudManager* hud = CHudManager::getInstance();
    ASprite* bank = hud ? hud->getSprite() : nullptr;
    m_first = new AnimObject();
    m_first->SetSprite(bank);
    m_second = new AnimObject();
    m_second->SetSprite(bank);
    m_counter = new Cash(bank, 75, 74, 85, 85, 73);

    // An arrest at wanted level 3 costs 50 + 50 * 3 = 200. A player with 120 loses just those 120,
    // and one at -40 first gets a loss of -40, which the next check raises to 0.
    int loss = DEATH_LOSS;
    if (busted)
        loss = ARREST_LOSS + ARREST_LOSS_PER_LEVEL * WantedLevelManager::getInstance()->level;
    PlayerTest* player = ScriptManager::s_playerTest;
    if (player && loss > player->getCash())
        loss = player->getCash();
    // Nothing is taken from a player in debt.
    if (loss < 0)
        loss = 0;
    // The counter is the only place the amount is kept; getLoss reads it back from here, and
    // updateLoss decides by it.
    m_counter->SetCash(loss);
    m_counter->AlignLeft();
    m_counter->SetPosition(COUNTER_X, COUNTER_Y);
    if (player)
        player->subCash(loss);
    m_state = STATE_WAIT_CUTSCENE;
}

Revive::~Revive()
{
    delete m_first;
    delete m_second;
    delete m_counter;
}

int Revive::getLoss() const
{
    return m_counter->GetCash();
}

// The cut-scene script has to be running by the first update: one that is not running counts as
// finished, and the loss would show at once.
bool Revive::update(int ms)
{
    ScriptManager* manager = ScriptManager::getInstance();
    PlayerTest* player = ScriptManager::s_playerTest;
    if (m_messageTimer > 0)
        m_messageTimer -= ms;
    switch (m_state)
    {
    case STATE_START:
        m_state = STATE_WAIT_CUTSCENE;
        return false;
    case STATE_WAIT_CUTSCENE:
        if (manager->isSkipButtonVisible())
            manager->hideSkipButton();
        // Tested before the arrest and death scripts, so the opening wins if it runs beside one of
        // them. The losses follow in the next update, which also ends the sequence.
        if (manager->isScriptRunning(SCRIPT_OPENING))
        {
            m_state = STATE_OPENING;
            return false;
        }
        if (!m_busted)
        {
            // The dead keep nothing, frame after frame of the cut-scene.
            reviveLockWeapons();
            if (CHudManager* hud = CHudManager::getInstance())
                hud->switchWeapon();
            reviveRemoveArmour(player);
            if (manager->isScriptRunning(SCRIPT_DEATH))
                return false;
        }
        else
        {
            if (manager->isScriptRunning(SCRIPT_ARREST))
                return false;
            // Held until finish unlocks it; the weapons themselves are still the player's while
            // the loss shows.
            if (player)
                player->lockSwitchWeapon();
        }
        m_first->SetAnim(ANIM_LOSS, 0);
        m_second->SetAnim(ANIM_LOSS_COMPANION, 0);
        m_state = STATE_SHOW_LOSS;
        return false;
    case STATE_SHOW_LOSS:
        return updateLoss();
    case STATE_OPENING:
        if (player)
            player->setCash(0);
        reviveLockWeapons();
        reviveRemoveArmour(player);
        return true;
    default:
        return true;
    }
}

// m_first leads: the loss animation, then the message time, then the closing animation. With a
// loss of 0 each branch goes to finish, so the sequence ends in its first call.
bool Revive::updateLoss()
{
    const bool lossLeft = getLoss() != 0;
    // The animation number stays ANIM_LOSS while the message is up. Without m_lossShown this
    // branch would run again each frame, set the timer back to 2000 and never reach the closing
    // animation.
    if (m_first->GetAnim() == ANIM_LOSS && !m_lossShown)
    {
        if (m_second->GetAnim() == ANIM_LOSS_COMPANION && !reviveAnimOver(m_second))
            m_second->UpdateFrame();
        if (!reviveAnimOver(m_first))
            m_first->UpdateFrame();
        if (reviveAnimOver(m_first))
        {
            m_lossShown = true;
            m_messageTimer = MESSAGE_MS;
            CHudManager* hud = CHudManager::getInstance();
            if (Message* message = hud ? hud->message : nullptr)
                message->setMessage(m_busted ? TEXT_ARREST_LOSS : TEXT_DEATH_LOSS, MESSAGE_MS, MESSAGE_FIELD);
            m_counter->show();
        }
        return lossLeft ? false : finish();
    }
    if (m_first->GetAnim() == ANIM_CLOSE)
    {
        // Over before it was advanced: the bank lacks it.
        if (reviveAnimOver(m_first))
            return finish();
        m_first->UpdateFrame();
        if (reviveAnimOver(m_first))
            return finish();
        return lossLeft ? false : finish();
    }
    // update takes the frame time off before coming here, so at 40 ms a frame the fiftieth update
    // after the message brings 2000 down to 0 and starts the closing. finishCashLostAnims gets
    // here sooner by zeroing the timer.
    if (m_messageTimer < 1)
    {
        MenuManager::getInstance()->setText(MESSAGE_FIELD, static_cast<const char*>(nullptr));
        m_first->SetAnim(ANIM_CLOSE, 0);
    }
    return lossLeft ? false : finish();
}

bool Revive::finish()
{
    PlayerTest* player = ScriptManager::s_playerTest;
    if (player)
        player->unlockSwitchWeapon();
    // The price is held against the cash left after the constructor took the loss: 500 less 100 at
    // level 1 leaves 400, enough for a price of 400 but not 401. When the offer is made, the early
    // return skips both the weapon lock and the armour removal below.
    if (m_busted && player)
    {
        WeaponManager* weapons = WeaponManager::getInstance();
        const int price = weapons ? weapons->getKeepWeaponsWhenBustedCost(s_bribeArticles, s_bribeArticleCount) : 0;
        if (price > 0 && (player->isRichAsCroesus() || player->getCash() >= price))
        {
            // The weapons stay until the player answers the offer.
            player->Stop();
            StateMachine::getInstance()->pushState<GSBustedMenu>();
            return true;
        }
    }
    reviveLockWeapons();
    reviveRemoveArmour(player);
    return true;
}

void Revive::draw2d()
{
    // The two animations get their numbers only on leaving the wait, so there is nothing to draw
    // before that.
    if (m_state != STATE_SHOW_LOSS)
        return;
    m_first->Draw();
    m_second->Draw();
    m_counter->draw2d();
}

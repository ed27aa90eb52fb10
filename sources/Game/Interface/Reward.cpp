/*
 * Runs a small state machine: setMessage arms it, update steps the animation until it is over,
 * then shows the amount and counts its time down, and at zero everything returns to idle. The draw
 * method reads that state and changes none of it.
 */
#include "Interface/Reward.h"

#include "Core/ASprite.h"
#include "Core/AnimObject.h"
#include "Gameplay/ScriptManager.h"
#include "Interface/Cash.h"

Reward::Reward(ASprite* bank, int anim)
    : HudElement(bank, -1, true), m_animObject(new AnimObject()), m_rewardAnim(anim),
      m_cash(new Cash(bank, FIRST_DIGIT, DOLLAR_FRAME, SEPARATOR_FRAME, SEPARATOR_FRAME, ICON_FRAME))
{
    m_animObject->SetSprite(bank);
    m_animObject->SetAnim(-1);
    m_cash->AlignLeft();
    m_cash->SetPosition(CASH_X, CASH_Y);
}

Reward::~Reward()
{
    // Both helpers are owned here; the bank they draw from is not deleted.
    delete m_cash;
    delete m_animObject;
}

void Reward::setMessage(int amount, int ms)
{
    if (amount <= 0)
        return;
    // The done flag is left alone, so a message that comes while an amount is showing starts its
    // time at the next update.
    m_timer = ms;
    setAnim(m_rewardAnim);
    m_cash->SetCash(amount);
    m_active = true;
}

void Reward::setAnim(int anim)
{
    m_currentAnim = anim;
    m_animObject->SetAnim(anim);
}

void Reward::update(double ms)
{
    if (ScriptManager::getInstance()->isInCinematic())
        return;
    if (m_animDone)
    {
        // The fraction is cut off at each step: 100 less 16.7 is kept as 83.
        m_timer = static_cast<int>(m_timer - ms);
        if (m_timer <= 0)
        {
            m_cash->hide();
            m_active = false;
            setAnim(-1);
            m_animDone = false;
        }
        return;
    }
    if (m_active && m_currentAnim == m_rewardAnim)
    {
        m_animObject->UpdateFrame();
        // Without its animation (the bank lacked it) the amount shows at once.
        if (m_rewardAnim < 0 || m_animObject->IsAnimOver())
        {
            m_cash->show();
            m_animDone = true;
        }
    }
}

void Reward::draw2d() const
{
    if (ScriptManager::getInstance()->isInCinematic() || !m_active)
        return;
    m_animObject->Draw();
    m_cash->draw2d();
}

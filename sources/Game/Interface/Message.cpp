/*
 * Runs a small state machine for one line of text: idle (animation -1), opening, up (m_shown) and
 * closing. setMessage and clearMessage store what is wanted and pick an animation; update, given
 * the elapsed milliseconds, moves from state to state and fills or empties the menu field. A new
 * text therefore reaches the field at the end of its opening animation, not when it is posted.
 */
#include "Interface/Message.h"

#include "States/MenuManager.h"

#include "Core/ASprite.h"
#include "Core/AnimObject.h"
#include "Gameplay/ScriptManager.h"

Message::Message(ASprite* bank, int slot, int showAnim, int hideAnim)
    : HudElement(bank, -1, true), m_animObject(new AnimObject()), m_showAnim(showAnim), m_hideAnim(hideAnim),
      m_textSlot(slot)
{
    m_animObject->SetSprite(bank);
    m_animObject->SetAnim(-1);
}

Message::~Message()
{
    delete m_animObject;
}

void Message::storeTiming(int ms)
{
    if (ms == UNTIL_CLEARED)
        m_untilCleared = true;
    else
    {
        m_timer = ms;
        m_untilCleared = false;
    }
}

void Message::closeForPending()
{
    setAnim(m_hideAnim);
    m_shown = false;
    m_pending = true;
}

void Message::setMessage(int textId, int ms, int slot)
{
    const bool replaces = m_shown && textId != m_textId;
    // A line moving to another field takes its text off the old one, which
    // nothing else would clear (a title card's line stayed under the
    // objective that followed it).
    if (slot != m_textSlot && m_fieldTextId != NO_TEXT && m_textSlot >= 0)
        MenuManager::getInstance()->setText(m_textSlot, -1);
    m_textId = textId;
    storeTiming(ms);
    // Changed after the clearing above, which needs the old slot; setField writes to this one from
    // now on.
    m_textSlot = slot;
    if (replaces)
        closeForPending();
    else if (textId == NO_TEXT)
        setAnim(-1);
    else
        setAnim(m_showAnim);
}

void Message::setMessage(const char* text, int ms)
{
    m_literalText = text ? text : "";
    m_textId = LITERAL_TEXT;
    storeTiming(ms);
    // Literal texts share the id LITERAL_TEXT, so the id can't tell a repeat from a new text:
    // whatever is up closes first, even for the same words.
    if (m_shown)
        closeForPending();
    else
        setAnim(m_showAnim);
}

void Message::clearMessage(bool now)
{
    setAnim(now ? -1 : m_hideAnim);
    m_shown = false;
}

bool Message::isDisplayed() const
{
    if (m_shown && !m_untilCleared)
        return m_timer > 0;
    return m_currentAnim != -1;
}

void Message::setTimer(int ms)
{
    if (ms == UNTIL_CLEARED)
        m_untilCleared = true;
    else
    {
        m_timer = ms;
        m_untilCleared = false;
    }
}

void Message::setAnim(int anim)
{
    m_currentAnim = anim;
    m_animObject->SetAnim(anim);
}

void Message::setField(int textId)
{
    m_fieldTextId = textId;
    m_fieldText = textId == LITERAL_TEXT ? m_literalText : std::string();
    ++m_fieldWrites;
    // The text goes to the menu movie's fixed field of the slot.
    MenuManager* menus = MenuManager::getInstance();
    if (textId == LITERAL_TEXT)
        menus->setText(m_textSlot, m_fieldText.c_str());
    else
        menus->setText(m_textSlot, textId < 0 ? -1 : textId);
}

void Message::update(double ms)
{
    if (ScriptManager::getInstance()->isInCinematic())
    {
        setAnim(-1);
        m_shown = false;
    }
    else if (m_shown)
    {
        if (!m_untilCleared)
        {
            // Time runs while the text is up, not during its opening. The cast cuts fractions off:
            // 1000 less 16.7 gives 983.
            m_timer = static_cast<int>(m_timer - ms);
            if (m_timer <= 0)
            {
                setAnim(m_hideAnim);
                m_shown = false;
            }
        }
        return;
    }
    if (m_currentAnim == -1)
    {
        setField(NO_TEXT);
        return;
    }
    m_animObject->UpdateFrame();
    if (m_currentAnim == m_showAnim)
    {
        // NO_SHOW_ANIM has no animation to wait for, so the text goes up in the first update.
        if (m_showAnim == NO_SHOW_ANIM || m_animObject->IsAnimOver())
        {
            setField(m_textId);
            m_shown = true;
        }
        return;
    }
    // The text goes as soon as closing starts, ahead of the box.
    setField(NO_TEXT);
    if (m_hideAnim == NO_HIDE_ANIM || m_animObject->IsAnimOver())
    {
        setAnim(-1);
        // m_textId already holds the waiting text here, as setMessage stored it before closing the
        // old one.
        if (m_pending)
        {
            m_pending = false;
            if (m_textId != NO_TEXT)
                setAnim(m_showAnim);
        }
    }
}

void Message::draw2d() const
{
    if (m_currentAnim == -1 || m_textId == NO_TEXT)
        return;
    // The pseudo-animations of a message without a box draw nothing, and
    // AnimObject draws nothing for them.
    m_animObject->Draw();
}

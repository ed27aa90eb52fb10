// A timed line of text on the HUD: an opening animation of the HUD bank
// plays, the text goes into a text field of the menu movie, stays for a
// while or until cleared, and a closing animation takes it away. A new text
// that arrives while another is up waits until the old one has closed; the
// same text again only renews its time. Cut-scenes drop it.
//
// The field's text is kept here (fieldTextId, fieldText) as the menu
// manager's slot `textSlot` should show it.
#pragma once

#include "Interface/HudElement.h"

#include <string>

class AnimObject;

class Message : public HudElement
{
public:
    enum
    {
        //! showAnim and hideAnim when there is no animation.
        NO_SHOW_ANIM = -2,
        NO_HIDE_ANIM = -3,
        //! textId of a literal text.
        LITERAL_TEXT = -2,
        NO_TEXT = -1,
        //! setMessage's time for a text that stays until cleared.
        UNTIL_CLEARED = -1
    };

    //! Idle, no text, timer -1; slot is a text slot of the menu manager
    //! (9 "Texts.txtMissionObjective", 10 "Texts.txtMissionCompleted").
    Message(ASprite* bank, int slot, int showAnim, int hideAnim);
    ~Message() override;

    //! Text textId of the text pack for ms milliseconds (-1: until
    //! cleared) in field slot.
    void setMessage(int textId, int ms, int slot);
    //! A literal text, whole, in the current field.
    void setMessage(const char* text, int ms);
    //! At once (now) or through the closing animation; the stored text,
    //! timer and pending text stay.
    void clearMessage(bool now);
    //! Up with a timer: whether time is left; otherwise whether it is
    //! opening, closing or up until cleared.
    bool isDisplayed() const;
    void setTimer(int ms);
    void setAnim(int anim);

    void update(double ms) override;
    //! The box at its current animation frame while a text is posted.
    void draw2d() const override;

    int getTextSlot() const { return m_textSlot; }
    int getTimer() const { return m_timer; }
    int getCurrentAnim() const { return m_currentAnim; }
    int getTextId() const { return m_textId; }
    const std::string& getLiteralText() const { return m_literalText; }
    bool isShown() const { return m_shown; }
    bool isUntilCleared() const { return m_untilCleared; }
    bool isPending() const { return m_pending; }
    const AnimObject* getAnimObject() const { return m_animObject; }

    //! What the field shows: -1 empty, -2 the literal fieldText, else a
    //! text of the text pack.
    int getFieldTextId() const { return m_fieldTextId; }
    const std::string& getFieldText() const { return m_fieldText; }
    //! How often the field was written (emptied or filled).
    int getFieldWrites() const { return m_fieldWrites; }

private:
    void storeTiming(int ms);
    //! Closes the text that is up so that the stored one opens after.
    void closeForPending();
    //! Puts text id (or the literal text for -2) into the field; -1 empties
    //! it.
    void setField(int textId);

    AnimObject* m_animObject;
    int m_showAnim;
    int m_hideAnim;
    int m_textSlot;
    int m_timer = -1;
    int m_currentAnim = -1;
    int m_textId = NO_TEXT;
    //! The whole text: the side missions post translated texts with counts,
    //! longer than a fixed field would hold.
    std::string m_literalText;
    bool m_shown = false;
    bool m_untilCleared = false;
    bool m_pending = false;

    int m_fieldTextId = NO_TEXT;
    std::string m_fieldText;
    int m_fieldWrites = 0;
};

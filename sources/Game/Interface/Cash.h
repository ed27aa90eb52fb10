// A money counter: the amount as the text packs format it ("$1,234" in
// English), one bank frame per character, optionally after (or before) a
// doubled icon. The HUD's counter shows the player's cash; the reward and
// revive pop-ups make their own and set the amount themselves.
#pragma once

#include "Interface/HudElement.h"

class Cash : public HudElement
{
public:
    enum
    {
        //! How far a painted character advances the pen.
        CHAR_ADVANCE = 12,
        //! How far a character without a frame advances it.
        BLANK_ADVANCE = 8,
        //! What a right-aligned amount starts left of its anchor for each
        //! dollar sign and each other character that is not a digit.
        DOLLAR_BACK = 11,
        SEPARATOR_BACK = 6,
        //! The icon is painted twice, this far apart.
        ICON_STEP = 12,
        ICON_ADVANCE = 24,
        ICON_BACK = 10
    };

    //! '1'-'9' are firstDigit to firstDigit + 8 and '0' firstDigit + 9;
    //! iconFrame -1 for none. At (6, 97), left-aligned.
    Cash(ASprite* bank, int firstDigit, int dollarFrame, int commaFrame, int pointFrame, int iconFrame);

    //! The player's cash, when there is a player.
    void update(double ms) override;
    //! With a player and visible: icon and amount.
    void draw2d() const override;

    void SetCash(int cash) { m_cash = cash; }
    int GetCash() const { return m_cash; }
    void SetPosition(int x, int y)
    {
        m_drawX = x;
        m_drawY = y;
    }
    //! Both mirror drawX about the screen's width; set the position after.
    void AlignLeft();
    void AlignRight();

    int getDrawX() const { return m_drawX; }
    int getDrawY() const { return m_drawY; }
    bool isAlignedLeft() const { return m_alignLeft; }
    //! The frame a character of the amount paints; -1 for none.
    int frameOf(char c) const;

private:
    //! Paints the amount from x, leaving x just past its last character.
    void drawAmount(int& x) const;

    int m_cash = 0;
    int m_digitFrames[10];
    int m_dollarFrame;
    int m_commaFrame;
    int m_pointFrame;
    int m_iconFrame;
    int m_drawX = 6;
    int m_drawY = 97;
    bool m_alignLeft = true;
};

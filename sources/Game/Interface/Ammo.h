// The ammunition counter at the screen's top right, under the minimap
// (whose frame ends at y 90): the clip count in small digits, a
// separator, and the reserve of the weapon's ammunition type in big
// digits, ending at x 470.
#pragma once

#include "Interface/HudElement.h"

class Weapon;

class Ammo : public HudElement
{
public:
    enum
    {
        //! The right end of the line and its row.
        RIGHT = 470,
        ROW = 94,
        DIGIT_STEP = 13,
        SEPARATOR_GAP = 6,
        CLIP_GAP = 9,
        //! Characters of a count that are shown.
        MAX_CHARS = 5,
        //! The ammunition type that is never counted (the camera's).
        UNCOUNTED_TYPE = 6,
        BIG_STEP = 17,
        LITTLE_STEP = 20
    };

    //! Small '1'-'9' from firstFrame, '0' at + 9; the separator at + 10;
    //! big '1'-'9' from + 11, '0' at + 20.
    Ammo(ASprite* bank, int firstFrame);

    //! With a weapon and visible: clip, separator and reserve, unless the
    //! weapon's ammunition type is negative or 6.
    void draw2d() const override;

    void setWeapon(Weapon* weapon) { m_weapon = weapon; }
    Weapon* getWeapon() const { return m_weapon; }

    //! value printed with "%i", at most five characters, painted right to
    //! left from x, which steps back by spacing + 17 before each.
    void drawBigNumbers(int value, const int* digits, int& x, int y, int spacing) const;
    //! The same, stepping back by spacing + 20.
    void drawLittleNumbers(int value, const int* digits, int& x, int y, int spacing) const;

    const int* getBigDigitFrames() const { return m_bigDigitFrames; }
    const int* getSmallDigitFrames() const { return m_smallDigitFrames; }
    int getSeparatorFrame() const { return m_separatorFrame; }

private:
    //! Paints value's first five characters right to left, the k-th from
    //! the right at right - step * k; returns how many there were.
    int paintRightToLeft(int value, const int* digits, int right, int step) const;
    void paintNumbers(int value, const int* digits, int& x, int y, int back) const;

    Weapon* m_weapon = nullptr;
    int m_bigDigitFrames[10];
    int m_smallDigitFrames[10];
    int m_separatorFrame;
};

// The driving HUD's radio panel: a swipe button showing the logo animation
// of the station playing. A swipe to the right selects the next station, to
// the left the previous one; switched off with the toggle beside it, the
// panel shows its off picture and ignores swipes; while the media player is
// the radio's source it shows the media player's animation.
#pragma once

#include "Interface/SwipeButton.h"

class AnimObject;

class Radio : public SwipeButton
{
public:
    enum
    {
        RADIO_OFF = 0x1
    };

    //! The HUD builds it with frame 144 and 26, 32, 37, 146, 31.
    Radio(ASprite* bank, int frame, int firstStationAnim, int anim2, int anim3, int offFrame, int playerAnim);
    ~Radio() override;

    //! Visible, with the logo of the radio's source and station.
    void show() override;
    //! Hidden or off: nothing. A decided swipe changes station; then the
    //! built-in stations' logo follows the station.
    void processTouch(long touchId) override;
    //! Off: the off picture untinted; else the frame and the logo.
    void draw2d() const override;

    void setOff(bool off)
    {
        if (off)
            radioFlags |= RADIO_OFF;
        else
            radioFlags &= ~unsigned(RADIO_OFF);
    }
    bool isOff() const { return (radioFlags & RADIO_OFF) != 0; }
    //! The logo animation shown.
    int getLogoAnim() const;
    const AnimObject* getAnimObject() const { return animObject; }

    AnimObject* animObject;
    int firstStationAnim;
    //! Stored for the HUD's layout; nothing reads them.
    int anim2;
    int anim3;
    int offFrame;
    int playerAnim;
    unsigned radioFlags = 0;

private:
    void showLogo(int anim);
};

// The camera's shutter: a full-screen black flash of a quarter second when
// a photo is taken, and the camera HUD's frame.
#pragma once

#include "Interface/HudElement.h"

class Background : public HudElement
{
public:
    enum
    {
        FLASH_MS = 250
    };

    Background(ASprite* bank, int frame);

    //! While flashing the time adds up; past 250 ms the flash ends.
    void update(double ms) override;
    //! While flashing the screen black; then the frame when visible.
    void draw2d() const override;

    //! Taking a photo starts the flash.
    void setFlashing(bool on) { m_flashing = on; }
    bool isFlashing() const { return m_flashing; }
    int getFlashTime() const { return m_flashTime; }

private:
    bool m_flashing = false;
    int m_flashTime = 0;
};

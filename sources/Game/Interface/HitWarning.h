// The four flashes at the screen's edges that show where a shot at the
// player came from; each fades out over about half a second.
#pragma once

#include "Interface/HudElement.h"

class HitWarning : public HudElement
{
public:
    enum
    {
        FLASHES = 4,
        //! What the shooting code sets a flash to.
        FULL = 255
    };

    //! Flash i paints firstFrame + i.
    HitWarning(ASprite* bank, int firstFrame);

    //! Every lit flash loses (int)(ms * 0.51); it may end below 0.
    void update(double ms) override;
    //! Whatever the visibility: each lit flash, white at its intensity's
    //! low byte as alpha.
    void draw2d() const override;

    //! Index 0 ahead, 1 behind, 2 and 3 the sides.
    int intensity[FLASHES] = {0, 0, 0, 0};
};

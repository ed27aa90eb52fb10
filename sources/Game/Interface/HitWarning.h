// The four flashes at the screen's edges that show where a shot at the
// player came from; each fades out over about half a second.
#pragma once

#include "Interface/HudElement.h"

#include "core/vector3d.h"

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

    //! The flash of a shot at the player: toShooter the unit vector from the
    //! hit point to the shooter's weapon, toCamera the unit vector from the
    //! camera's look-at point to the camera. v = their dot product: above
    //! 0.5 the shot came from behind the view (1), below -0.5 from ahead
    //! (0); otherwise the side by the sign of
    //! c.x h.y - c.y h.x + c.z h.z (negative 2, else 3).
    static int directionOf(const duz::core::vector3df& toShooter, const duz::core::vector3df& toCamera);
    //! Lights the flash of that direction fully.
    void warn(const duz::core::vector3df& toShooter, const duz::core::vector3df& toCamera)
    {
        intensity[directionOf(toShooter, toCamera)] = FULL;
    }

    //! Index 0 ahead, 1 behind, 2 and 3 the sides.
    int intensity[FLASHES] = {0, 0, 0, 0};
};

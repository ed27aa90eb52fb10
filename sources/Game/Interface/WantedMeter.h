// The wanted level's stars: five animations of the HUD bank, one per star,
// of which the first `level` are drawn. The stars play their chase
// animations while a police unit has the player in sight.
#pragma once

#include "Interface/HudElement.h"

class AnimObject;

class WantedMeter : public HudElement
{
public:
    enum
    {
        STARS = 5,
        //! The no-chase animations follow the chase ones.
        NO_CHASE_OFFSET = 5
    };

    //! Star i on animation firstAnim + i; the touch region spans the
    //! stars' first frames.
    WantedMeter(ASprite* bank, int firstAnim);
    ~WantedMeter() override;

    //! Visible: each star on its chase or no-chase animation, one step on.
    void update(double ms) override;
    //! Visible: the first `level` stars, as the wanted level is now.
    void draw2d() const override;

    const AnimObject* getStar(int i) const { return i >= 0 && i < STARS ? m_stars[i] : nullptr; }

private:
    AnimObject* m_stars[STARS];
};

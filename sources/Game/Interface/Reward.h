// The cash-gain pop-up: an animation of the HUD bank plays, then the amount
// shows beside it, with two cash icons, for a given time. Cut-scenes freeze
// it where it stands.
#pragma once

#include "Interface/HudElement.h"

class AnimObject;
class Cash;

class Reward : public HudElement
{
public:
    enum
    {
        FIRST_DIGIT = 75,
        DOLLAR_FRAME = 74,
        SEPARATOR_FRAME = 85,
        ICON_FRAME = 72,
        CASH_X = 8,
        CASH_Y = 152
    };

    Reward(ASprite* bank, int anim);
    ~Reward() override;

    //! amount <= 0: nothing; else the amount for ms once the animation has
    //! played (an animation already playing goes on).
    void setMessage(int amount, int ms);
    void setAnim(int anim);

    //! Outside cut-scenes: the animation, then the amount's time.
    void update(double ms) override;
    //! Outside cut-scenes, while active: the animation, then the amount.
    void draw2d() const override;

    int getTimer() const { return m_timer; }
    int getCurrentAnim() const { return m_currentAnim; }
    bool isAnimDone() const { return m_animDone; }
    bool isActive() const { return m_active; }
    const Cash* getCash() const { return m_cash; }
    const AnimObject* getAnimObject() const { return m_animObject; }

private:
    AnimObject* m_animObject;
    int m_rewardAnim;
    int m_timer = -1;
    int m_currentAnim = -1;
    bool m_animDone = false;
    Cash* m_cash;
    bool m_active = false;
};

// A virtual button that plays an animation of its sprite bank instead of
// painting a still frame, and can be greyed out; the weapon button shows
// the current weapon's icon animation on one.
#pragma once

#include "Interface/VirtualButton.h"

#include <memory>

class AnimObject;

class AnimatedButton : public VirtualButton
{
public:
    //! Greyed out: drawn white at alpha 160 over any blink.
    enum
    {
        HUD_GRAYED = 0x20
    };

    //! Translucent when idle; the element's frame field holds anim. The
    //! touch region is the box of the first module of the animation's
    //! first frame.
    AnimatedButton(ASprite* bank, int anim, EvVButton::ButtonType::Type type);
    ~AnimatedButton() override;

    //! The virtual button's update, then one step of the animation.
    void update(double ms) override;
    //! Greyed, else the opaque blink, else untinted; never the idle
    //! translucency.
    void draw2d() const override;

    //! The animation playing keeps playing; another one starts.
    void setAnim(int anim);
    //! The icon animation of a weapon kind (0-9); other kinds change nothing.
    void setWeaponAnim(int weaponKind);
    void grayOut(bool on);
    bool isGrayed() const { return (m_flags & HUD_GRAYED) != 0; }

    const AnimObject* getAnimObject() const { return m_animObject.get(); }

    //! Opaque: alpha 255, red 51, green 255, blue 255.
    static const duz::video::SColor OPAQUE_BLINK_TINT;
    static const duz::video::SColor GRAYED_TINT;

private:
    std::unique_ptr<AnimObject> m_animObject;
};

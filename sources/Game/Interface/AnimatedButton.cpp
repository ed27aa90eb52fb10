/*
 * Runs a button whose picture is an animation. The base class handles touch and blinking, while
 * the AnimObject made in the constructor is stepped in update and painted in draw2d through the
 * global sprite tint.
 */
#include "Interface/AnimatedButton.h"

#include "Core/ASprite.h"
#include "Core/AnimObject.h"

namespace
{
// Icon animation of each weapon kind.
const int kWeaponIconAnims[] = {15, 16, 23, 18, 21, 17, 22, 19, 20, 24};

int animFirstFrame(const ASprite* bank, int anim)
{
    return bank ? bank->GetFrameFromAFrame(anim, 0) : -1;
}
} // namespace

const duz::video::SColor AnimatedButton::OPAQUE_BLINK_TINT(255, 51, 255, 255);
const duz::video::SColor AnimatedButton::GRAYED_TINT(160, 255, 255, 255);

AnimatedButton::AnimatedButton(ASprite* bank, int anim, EvVButton::ButtonType::Type type)
    : VirtualButton(bank, animFirstFrame(bank, anim), type, true), m_animObject(new AnimObject())
{
    // The base constructor received a still frame; from here the field holds the animation's index
    // instead.
    m_frame = anim;
    m_animObject->SetSprite(bank);
    m_animObject->SetAnim(anim);
}

AnimatedButton::~AnimatedButton() = default;

void AnimatedButton::update(double ms)
{
    VirtualButton::update(ms);
    m_animObject->UpdateFrame();
}

void AnimatedButton::draw2d() const
{
    if (!isVisible())
        return;
    duz::video::SColor tint[4];
    bool tinted = true;
    if (m_flags & HUD_GRAYED)
        tint[0] = GRAYED_TINT;
    else if (blinkTintShows())
        tint[0] = OPAQUE_BLINK_TINT;
    else
        tinted = false;
    if (tinted)
    {
        tint[1] = tint[2] = tint[3] = tint[0];
        ASprite::s_global_color = tint;
    }
    m_animObject->Draw();
    // The tint array lives on this call's stack, so the global pointer must be cleared before
    // returning, or later sprites would read dead memory.
    ASprite::s_global_color = nullptr;
}

void AnimatedButton::setAnim(int anim)
{
    m_animObject->SetAnim(anim);
}

void AnimatedButton::setWeaponAnim(int weaponKind)
{
    // Kind 0 gives animation 15 and kind 9 gives 24; 10 is past the table and is ignored.
    if (weaponKind >= 0 && weaponKind < static_cast<int>(sizeof(kWeaponIconAnims) / sizeof(kWeaponIconAnims[0])))
        setAnim(kWeaponIconAnims[weaponKind]);
}

void AnimatedButton::grayOut(bool on)
{
    if (on)
        m_flags |= HUD_GRAYED;
    else
        m_flags &= ~HUD_GRAYED;
}

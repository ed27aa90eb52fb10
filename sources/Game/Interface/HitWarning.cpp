/*
 * Fades the four hit flashes and paints those still lit, and picks the flash for a shot from two
 * direction vectors.
 */
#include "Interface/HitWarning.h"

#include "Core/ASprite.h"

HitWarning::HitWarning(ASprite* bank, int firstFrame) : HudElement(bank, firstFrame, true) {}

void HitWarning::update(double ms)
{
    // A 16 ms frame takes 8, so a full flash of 255 is gone after 32 frames.
    const int fade = static_cast<int>(ms * 0.51);
    for (int& i : intensity)
    {
        if (i > 0)
            i -= fade;
    }
}

void HitWarning::draw2d() const
{
    for (int i = 0; i < FLASHES; ++i)
    {
        if (intensity[i] <= 0)
            continue;
        const duz::video::SColor white(static_cast<duz::u32>(intensity[i] & 0xFF), 255, 255, 255);
        const duz::video::SColor corners[4] = {white, white, white, white};
        ASprite::s_global_color = corners;
        if (m_sprite)
            m_sprite->PaintFrame(m_frame + i, 0, 0, 0);
    }
    // The colour array lives only inside the loop body, so the global pointer must not outlast it.
    ASprite::s_global_color = nullptr;
}

int HitWarning::directionOf(const duz::core::vector3df& h, const duz::core::vector3df& c)
{
    const float v = h.dotProduct(c);
    if (v > 0.5f)
        return 1;
    if (v < -0.5f)
        return 0;
    return c.X * h.Y - c.Y * h.X + c.Z * h.Z < 0 ? 2 : 3;
}

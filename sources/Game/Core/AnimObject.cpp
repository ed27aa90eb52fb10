/*
 * Runs an animation clock and paints the frame showing at it. UpdateFrame advances the time by
 * step times speed, then wraps or holds it within the animation's duration; Draw and
 * GetCurrentBoundingRect turn that time into a frame through the sprite bank. Without a bank
 * nothing moves or is painted.
 */
#include "Core/AnimObject.h"

#include "Core/ASprite.h"

#include <cmath>

namespace
{
// The looping wrap of a clock into [0, d).
float animWrap(float t, float d)
{
    if (t >= 0)
        return std::fmod(t, d);
    // fmod keeps the sign of its first argument: with d = 10, t = -3 gives 7 at once, while t =
    // -25 gives -5 and needs the added d to reach 5.
    float wrapped = std::fmod(d + t, d);
    if (wrapped < 0)
        wrapped += d;
    return wrapped;
}
} // namespace

void AnimObject::Reset()
{
    m_anim = -1;
    m_time = 0;
    m_loop = 0;
    m_speed = 1.0f;
    x = y = z = 0;
}

void AnimObject::SetPosition(float px, float py, float pz)
{
    x = px;
    y = py;
    z = pz;
}

void AnimObject::SetAnim(int anim)
{
    if (anim != m_anim || anim < 0)
    {
        m_anim = anim;
        m_time = 0;
        m_loop = 0xFFFFFF;
    }
}

void AnimObject::SetAnim(int anim, int loop)
{
    SetAnim(anim);
    // Set after the call above, which overwrites the flag when it restarts.
    m_loop = loop;
}

void AnimObject::UpdateFrame()
{
    if (!m_sprite || m_anim < 0)
        return;
    const float d = static_cast<float>(m_sprite->GetAnimDuration(m_anim));
    // Nothing to play: a wrap over it would give no number at all.
    if (d <= 0)
        return;
    const float t = m_time + m_step * m_speed;
    m_time = m_loop == 0 ? t : animWrap(t, d);
    // Holds a clock that does not loop: with d = 10, a time of 10.3 falls back to 9.
    if (m_time >= d)
        m_time = d - 1;
    else if (m_time < 0)
        m_time = 0;
}

bool AnimObject::IsAnimOver() const
{
    if (!m_sprite || m_anim < 0)
        return false;
    const float d = static_cast<float>(m_sprite->GetAnimDuration(m_anim));
    if (d <= 1)
        return false;
    const float t = m_time + m_speed * m_step;
    if (m_speed < 0)
        return t <= 0;
    if (m_speed > 0)
        return t >= d;
    return false;
}

void AnimObject::Draw() const
{
    if (!m_sprite || m_anim < 0 || m_sprite->GetAnimDuration(m_anim) <= 0)
        return;
    const int frame = m_sprite->GetAFrame(m_anim, static_cast<int>(m_time));
    m_sprite->PaintAFrame(m_anim, frame, static_cast<int>(x), static_cast<int>(y), 0);
}

Rct<int> AnimObject::GetCurrentBoundingRect() const
{
    if (!m_sprite)
        return Rct<int>();
    return m_sprite->GetAnimFrameBoundingRect(m_anim, m_sprite->GetAFrame(m_anim, static_cast<int>(m_time)));
}

int FSelect(int a, int b, int c)
{
    return a >= 0 ? b : c;
}

float PlayPolicy_Onetime(float, float, float t)
{
    return t;
}

float PlayPolicy_Loop(float start, float end, float t)
{
    const float d = end - start;
    // An empty range gives 0, since fmod by zero is not a number.
    return d > 0 ? animWrap(t, d) : 0;
}

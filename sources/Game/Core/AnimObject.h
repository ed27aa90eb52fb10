// Plays one animation of a sprite bank at a screen position: a clock that
// advances by a fixed step times a speed each update, wrapping or clamping,
// and the frame showing at it. The owner keeps the bank alive.
#pragma once

#include "Core/Point2D.h"

class ASprite;

class AnimObject
{
public:
    AnimObject() = default;
    ~AnimObject() { m_sprite = nullptr; }

    void Load() { m_sprite = nullptr; }
    void Unload() { m_sprite = nullptr; }
    //! Animation -1, time 0, not looping, speed 1, position 0; the bank stays.
    void Reset();
    void SetPosition(float x, float y, float z);
    //! Another animation (or a negative one) restarts, looping; the one
    //! playing changes nothing.
    void SetAnim(int anim);
    //! The same restart rule, then the loop flag is set in every case.
    void SetAnim(int anim, int loop);
    void ChangeAnim(int anim) { m_anim = anim; }
    void Restart() { m_time = 0; }
    void UpdateFrame();
    void Update(int) { UpdateFrame(); }
    //! Whether the next update would pass the end (backwards: the start).
    bool IsAnimOver() const;
    void Draw() const;
    Rct<int> GetCurrentBoundingRect() const;

    void SetSprite(ASprite* sprite) { m_sprite = sprite; }
    ASprite* GetSprite() const { return m_sprite; }
    void SetSpeed(float speed) { m_speed = speed; }
    float GetSpeed() const { return m_speed; }
    float GetTime() const { return m_time; }
    void SetTime(float time) { m_time = time; }
    int GetAnim() const { return m_anim; }
    int GetLoop() const { return m_loop; }

    float x = 0;
    float y = 0;
    float z = 0;

private:
    int m_anim = -1;
    float m_time = 0;
    int m_loop = 0;
    float m_speed = 1.0f;
    float m_step = 0.5f;
    ASprite* m_sprite = nullptr;
};

// Play policies.
int FSelect(int a, int b, int c);
float PlayPolicy_Onetime(float start, float end, float t);
//! Wraps t into [0, end - start) as a looping update does.
float PlayPolicy_Loop(float start, float end, float t);

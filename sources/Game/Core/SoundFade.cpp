#include "Core/SoundFade.h"

#include <cmath>

float* SoundFade::s_fadeGains = nullptr;
int SoundFade::s_nbFadeFrames = 0;

SoundFade::SoundFade() : volume(0.0f), nbRemainingFades(0), state(Idle) {}

void SoundFade::StartFade(int mode)
{
    if (nbRemainingFades != 0)
        return;
    state = mode;
    if (mode == FadingIn)
    {
        nbRemainingFades = s_nbFadeFrames;
        volume = GainAt(1);
    }
    else if (mode == FadingOut)
    {
        nbRemainingFades = s_nbFadeFrames;
        volume = GainAt(s_nbFadeFrames);
    }
}

void SoundFade::Update()
{
    const int remaining = nbRemainingFades;
    nbRemainingFades = remaining - 1;
    if (remaining - 1 < 0)
    {
        state = Idle;
        nbRemainingFades = 0;
        return;
    }
    if (state == FadingIn)
        volume = GainAt(s_nbFadeFrames - remaining + 2);
    else if (state == FadingOut)
        volume = GainAt(remaining - 1);
}

void SoundFade::InitFadeGains(int n)
{
    Clean();
    // A negative length would leave a table too short for the entries a
    // fade reads; it counts as a fade of no steps.
    if (n < 0)
        n = 0;
    s_nbFadeFrames = n;
    s_fadeGains = new float[n + 2];
    // The angle advances in float, the sine is taken in double: the table's
    // values are those to the last digit the mixer ever hears.
    const float halfPi = 1.5707964f;
    const float step = 3.1415927f / static_cast<float>(n + 1);
    float angle = -halfPi;
    for (int i = 0; i < n + 2; ++i)
    {
        s_fadeGains[i] = static_cast<float>((std::sin(static_cast<double>(angle)) + 1.0) / 2.0);
        angle += step;
    }
}

void SoundFade::Clean()
{
    delete[] s_fadeGains;
    s_fadeGains = nullptr;
}

float SoundFade::GainAt(int i)
{
    if (i <= 0)
        return s_fadeGains ? s_fadeGains[0] : 0.0f;
    if (!s_fadeGains || i > s_nbFadeFrames + 1)
        return 1.0f;
    return s_fadeGains[i];
}

// One cross-fade gain of the car-engine sound model: a fade in or out walks a
// shared table of gains that rises from 0 to 1 along a half cosine, one entry
// per update.
#pragma once

class SoundFade
{
public:
    enum
    {
        Idle = 0,
        FadingIn = 1,
        FadingOut = 2
    };

    SoundFade();

    // Starts fading in (1) or out (2); does nothing while steps remain.
    void StartFade(int mode);
    // One step: a fade in runs entries 1 .. n + 1 of the table, a fade out
    // entries n .. 0; the update after the last step makes it idle.
    void Update();

    float GetVolume() const { return volume; }
    int GetState() const { return state; }
    int GetNbRemainingFades() const { return nbRemainingFades; }

    // Builds the gain table for fades of n steps: n + 2 entries.
    static void InitFadeGains(int n);
    // Frees the gain table.
    static void Clean();

    // The table's entry i; 0 below the table and 1 above it, and the same
    // when there is no table, so a fade never reads outside it.
    static float GainAt(int i);

    static float* s_fadeGains;
    static int s_nbFadeFrames;

private:
    float volume;
    int nbRemainingFades;
    int state;
};

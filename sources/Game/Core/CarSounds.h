// The sound of one car's engine, made from the numbers the car computes each
// frame (RPM, load, gear, volume). Two families of looped recordings, one
// made under load and one off load, each a row of recordings at rising RPMs:
// every recording is pitched by the ratio of the RPM to its own, neighbours
// cross-fade across the RPMs where their ranges overlap, and the families
// cross-fade when the load switches. Optional layers add a rumble, a start-up
// sound, a clutch sound and turbo sounds; an optional low-pass filter smooths
// the RPM first. The model plays nothing itself: everything goes through the
// callback table all cars share.
#pragma once

#include "Core/CarSoundSettings.h"
#include "Core/SoundFade.h"

class CarSounds
{
public:
    CarSounds();
    // Stops the car's sounds and frees its tables.
    ~CarSounds();
    CarSounds(const CarSounds&) = delete;
    CarSounds& operator=(const CarSounds&) = delete;

    // Copies what the model needs; the caller keeps (and deletes) the record.
    void Init(CarSoundSettings* settings);
    // One frame.
    void Update(CarSoundParameters* params);
    // Stops every sound of the car that has a handle.
    void StopAllSounds();

    // Turbo layers added to, or switched off on, an initialised model.
    void AddTurboSounds(TurboSoundSettings* settings);
    void RemoveTurboSounds(TurboSoundSettings* settings);

    static void RegisterCallbacks(const CarSoundCallbacks& callbacks);
    // Puts the do-nothing stubs back.
    static void UnregisterCallbacks();
    // Ends the state all cars share: the fade gains, and the callbacks.
    static void Clean();
    // The length of the load cross-fade in updates (clamped to 0 .. 10) and
    // its gain table.
    static void InitOnOffCrossFadeGains(int frames);

    // One step of the RPM filter.
    int FilterRPMValues(int rpm);
    // Filter coefficients for a cut-off (a fraction of half the update
    // rate); the filter starts again from 0.
    void SetRPMFilterCoefficients(float cutoff);

    static float InterpolateLinear(int x0, int x1, int x, float y0, float y1);
    // From y0 at x0 to y1 at x1 along a half cosine, flat at both ends.
    static float InterpolateFlatEnded(int x0, int x1, int x, float y0, float y1);

    void UpdateOnEngineSounds();
    void UpdateOffEngineSounds();
    void UpdateRumbleSound();
    void UpdateStartupSound();
    void UpdateClutchSound();
    void UpdateTurboSounds();

    bool IsInitialized() const { return m_initialized; }
    int GetRpm() const { return m_rpm; }
    const SoundFade* GetOnFade() const { return m_onFade; }
    const SoundFade* GetOffFade() const { return m_offFade; }

    static CarSoundCallbacks s_SoundCallbacks;
    static bool s_onOffFadingInitialized;
    static int s_onOffCrossFadeDuration;

private:
    // A copy of count entries of a settings table; null for no entries.
    static int* copyTable(const int* table, int count);
    // count handles, all -1.
    static int* newHandles(int count);
    void updateFamily(int count, const int* ids, int* handles, float volume, const int* rpms, const int* lows,
                      const int* highs, SoundFade* fade, bool& active);
    void stopFamily(int count, const int* ids, int* handles);
    void freeFamilies();
    void copyTurbo(const TurboSoundSettings& turbo);
    void stopTurboSounds();
    void freeTurbo();
    static void stopHandle(int id, int& handle);

    // state
    int m_state;
    bool m_initialized;
    // The first frame after Init starts the family of its own load.
    bool m_firstUpdate;
    int m_load;
    int m_prevLoad;
    int m_rangeMargin;
    float m_volumeScale;
    int m_maxRpm;
    int m_rpm;
    int m_gear;
    int m_prevGear;
    int m_ignoredGearA;
    int m_ignoredGearB;
    bool m_gearChanged;

    // RPM filter
    bool m_filterOn;
    float m_filterCutoff;
    float m_filterY;
    float m_filterGain;
    float m_filterA;

    // on-load family
    int m_onCount;
    int* m_onIds;
    int* m_onHandles;
    float m_onVolume;
    int* m_onRpms;
    int* m_onLows;
    int* m_onHighs;
    SoundFade* m_onFade;
    bool m_onActive;

    // off-load family
    int m_offCount;
    int* m_offIds;
    int* m_offHandles;
    float m_offVolume;
    int* m_offRpms;
    int* m_offLows;
    int* m_offHighs;
    SoundFade* m_offFade;
    bool m_offActive;

    // rumble
    bool m_rumbleOn;
    bool m_rumbleOffLoadOnly;
    bool m_rumblePitchFollowsRpm;
    int m_rumbleId;
    int m_rumbleHandle;
    float m_rumbleVolume;
    int m_rumbleRefRpm;
    int m_rumbleFullRpm;
    int m_rumbleMinRpm;
    int m_rumbleMaxRpm;

    // start-up
    bool m_startupOn;
    bool m_startupTrigger;
    int m_startupId;
    int m_startupHandle;
    float m_startupVolume;

    // clutch
    bool m_clutchOn;
    int m_clutchId;
    int m_clutchHandle;
    float m_clutchVolume;

    // turbo
    bool m_turboOn;
    bool m_turboCustom;
    int m_boostInput;
    bool m_turboCustomBlowOff;
    int m_blowOffInput;
    int m_whistleId;
    int m_whistleHandle;
    float m_whistleOneMinusDepth;
    int m_whistleRefRpm;
    float m_whistleVolume;
    int m_whistleFullRpm;
    int m_whistleMinRpm;
    int m_boostId;
    int m_boostHandle;
    float m_boostVolume;
    int m_boostFullRpm;
    int m_boostMinRpm;
    int m_blowOffCount;
    int* m_blowOffIds;
    int* m_blowOffHandles;
    int* m_blowOffThresholds;
    float m_blowOffVolume;
};

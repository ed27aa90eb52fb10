// What a car hands its engine-sound model: the table of sound functions all
// cars share, the per-frame input, and the configuration of one engine type
// (its recordings, its optional layers and the RPM filter).
#pragma once

// The five functions through which the model makes its sounds. Until the
// sound manager's are registered every car plays through the stubs: nothing
// sounds and every play answers -1.
struct CarSoundCallbacks
{
    typedef bool (*IsSoundPlayingFunction)(int soundId, int handle);
    typedef int (*PlayFunction)(int soundId, bool loop, float volumePercent, float startPitch);
    typedef void (*StopFunction)(int soundId, int handle);
    typedef void (*SetPitchFunction)(int soundId, int handle, float pitch);
    typedef void (*SetVolumeFunction)(int soundId, int handle, float volumePercent);

    CarSoundCallbacks();
    CarSoundCallbacks(const CarSoundCallbacks& other) = default;
    CarSoundCallbacks& operator=(const CarSoundCallbacks& other) = default;

    static bool IsSoundPlayingStub(int soundId, int handle);
    static int PlayStub(int soundId, bool loop, float volumePercent, float startPitch);
    static void StopStub(int soundId, int handle);
    static void SetPitchStub(int soundId, int handle, float pitch);
    static void SetVolumeStub(int soundId, int handle, float volumePercent);

    // In the order of registration.
    IsSoundPlayingFunction IsSoundPlaying;
    PlayFunction Play;
    StopFunction Stop;
    SetPitchFunction SetPitch;
    SetVolumeFunction SetVolume;
};

// One frame's input from the car. A new record asks for nothing (state 0).
struct CarSoundParameters
{
    CarSoundParameters()
        : state(0), startTrigger(false), rpm(0), load(0), gear(0), volumeScale(1.0f), blowOffInput(0), boostInput(0)
    {
    }

    // 1 update the sounds, 2 stop every sound of the car, anything else:
    // nothing happens this frame.
    int state;
    // Plays the start-up sound now, unless it still plays.
    bool startTrigger;
    int rpm;
    // Above 0 while the engine is under load (accelerating).
    int load;
    int gear;
    // Factor on every volume of the model.
    float volumeScale;
    // Compared with custom gear-change thresholds.
    int blowOffInput;
    // The turbo layers' input.
    int boostInput;
};

// The turbo layers: a spooling whistle, a boost layer at pitch 1.0 and
// one-shot sounds at gear changes and throttle lifts. Its two tables are
// allocated with new[] by whoever fills the record and freed with it.
struct TurboSoundSettings
{
    TurboSoundSettings();
    ~TurboSoundSettings();
    TurboSoundSettings(const TurboSoundSettings&) = delete;
    TurboSoundSettings& operator=(const TurboSoundSettings&) = delete;

    // Use the thresholds given here; else they follow from the maximum RPM.
    bool custom;
    int boostInputStart;
    // Take the gear-change thresholds from the table and the input from the
    // parameters' blow-off input.
    bool customBlowOff;
    int blowOffInputStart;
    int whistleId;
    // k: the whistle's pitch is (1 - k) + k x input / reference.
    float whistlePitchDepth;
    int whistleRefRpm;
    float whistleVolume;
    int whistleFullRpm;
    int whistleMinRpm;
    int boostId;
    float boostVolume;
    int boostFullRpm;
    int boostMinRpm;
    int blowOffCount;
    int* blowOffIds;
    // blowOffCount + 1 interval bounds.
    int* blowOffThresholds;
    float blowOffVolume;
};

// One engine type's sound. Its eight family tables (and the turbo block's
// two) are allocated with new[] by whoever fills the record and freed with
// it; the model copies what it needs.
struct CarSoundSettings
{
    CarSoundSettings();
    ~CarSoundSettings();
    CarSoundSettings(const CarSoundSettings&) = delete;
    CarSoundSettings& operator=(const CarSoundSettings&) = delete;

    int maxRpm;
    int startRpm;
    int startLoad;
    int startGear;
    // Gears that never count as part of a gear change.
    int ignoredGearA;
    int ignoredGearB;

    // The recordings made under load, in rising RPM order.
    int onCount;
    int* onIds;
    float onVolume;
    int* onRpms;
    int* onLows;
    int* onHighs;

    // The recordings made off load.
    int offCount;
    int* offIds;
    float offVolume;
    int* offRpms;
    int* offLows;
    int* offHighs;

    bool rumbleOn;
    bool rumbleOffLoadOnly;
    bool rumblePitchFollowsRpm;
    int rumbleId;
    float rumbleVolume;
    int rumbleRefRpm;
    int rumbleFullRpm;
    int rumbleMinRpm;
    int rumbleMaxRpm;

    bool startupOn;
    int startupId;
    float startupVolume;

    bool clutchOn;
    int clutchId;
    float clutchVolume;

    bool turboOn;
    TurboSoundSettings turbo;

    bool rpmFilterOn;
    // Fraction of half the update rate.
    float rpmFilterCutoff;
};

/*
 * Gives a car's sound records their silent starting values and frees the tables handed to them.
 * The callback table starts on stubs, so the model can call through it without null checks; the
 * settings start with sound ids of -1, zero counts and null tables.
 */
#include "Core/CarSoundSettings.h"

CarSoundCallbacks::CarSoundCallbacks()
    : IsSoundPlaying(&IsSoundPlayingStub), Play(&PlayStub), Stop(&StopStub), SetPitch(&SetPitchStub),
      SetVolume(&SetVolumeStub)
{
}

bool CarSoundCallbacks::IsSoundPlayingStub(int, int)
{
    return false;
}

// -1 is the handle of no sound, which the model's stopHandle passes over.
int CarSoundCallbacks::PlayStub(int, bool, float, float)
{
    return -1;
}

void CarSoundCallbacks::StopStub(int, int) {}

void CarSoundCallbacks::SetPitchStub(int, int, float) {}

void CarSoundCallbacks::SetVolumeStub(int, int, float) {}

TurboSoundSettings::TurboSoundSettings()
    : custom(false), boostInputStart(0), customBlowOff(false), blowOffInputStart(0), whistleId(-1),
      whistlePitchDepth(0.0f), whistleRefRpm(0), whistleVolume(0.0f), whistleFullRpm(0), whistleMinRpm(0),
      boostId(-1), boostVolume(0.0f), boostFullRpm(0), boostMinRpm(0), blowOffCount(0), blowOffIds(nullptr),
      blowOffThresholds(nullptr), blowOffVolume(0.0f)
{
}

// delete[] accepts null, so a record that was never filled needs no check.
TurboSoundSettings::~TurboSoundSettings()
{
    delete[] blowOffIds;
    delete[] blowOffThresholds;
}

CarSoundSettings::CarSoundSettings()
    : maxRpm(0), startRpm(0), startLoad(0), startGear(0), ignoredGearA(0), ignoredGearB(0), onCount(0),
      onIds(nullptr), onVolume(0.0f), onRpms(nullptr), onLows(nullptr), onHighs(nullptr), offCount(0),
      offIds(nullptr), offVolume(0.0f), offRpms(nullptr), offLows(nullptr), offHighs(nullptr), rumbleOn(false),
      rumbleOffLoadOnly(false), rumblePitchFollowsRpm(false), rumbleId(-1), rumbleVolume(0.0f), rumbleRefRpm(0),
      rumbleFullRpm(0), rumbleMinRpm(0), rumbleMaxRpm(0), startupOn(false), startupId(-1), startupVolume(0.0f),
      clutchOn(false), clutchId(-1), clutchVolume(0.0f), turboOn(false), rpmFilterOn(false), rpmFilterCutoff(0.0f)
{
}

// The turbo member's own destructor frees the two blow-off tables after this body has run.
CarSoundSettings::~CarSoundSettings()
{
    delete[] onIds;
    delete[] onRpms;
    delete[] onLows;
    delete[] onHighs;
    delete[] offIds;
    delete[] offRpms;
    delete[] offLows;
    delete[] offHighs;
}

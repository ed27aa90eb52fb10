// The engine-sound profiles a vehicle record chooses (its engine sound):
// the recordings of each engine, under load and off load, with the RPM
// each was made at and the range where it plays. Then what the driven car
// sounds like each frame: the engine's RPM and load from the gear band,
// skids, brake squeal, landings, and silence when the player gets out.
#include "World/Vehicle.h"

#include "Core/CarSoundSettings.h"
#include "Core/CarSounds.h"
#include "Core/SoundManager.h"
#include "World/GearProfiles.h"

#include <algorithm>
#include <cstdlib>

// The arrays of each group run in parallel: index i describes one recording. Only the first
// onCount or offCount entries are used, and seven is the most a row can hold.
struct Vehicle::EngineProfile
{
    int idle, range, redLine, startupId;
    int onCount;
    int onIds[7], onRpms[7], onLows[7], onHighs[7];
    int offCount;
    int offIds[7], offRpms[7], offLows[7], offHighs[7];
};

namespace
{
const Vehicle::EngineProfile* engineProfile(int engineSound);
}

// The tables are file-local; the struct is the class's own so that the
// initialisers can take it.
namespace
{
// Returns a new[] array on each call, so the settings never point into the constant tables.
int* copyInts(const int* from, int n)
{
    int* to = new int[n];
    std::copy(from, from + n, to);
    return to;
}
} // namespace

// Returns false for an engine number outside 0 to 3 and leaves s untouched. On success s holds
// eight newly allocated arrays.
bool Vehicle::engineSoundSettings(int engineSound, int gear, CarSoundSettings& s)
{
    const EngineProfile* p = engineProfile(engineSound);
    if (!p)
        return false;
    s.maxRpm = p->redLine;
    s.startRpm = p->idle;
    s.startLoad = 0;
    s.startGear = gear;
    s.ignoredGearA = -1;
    s.ignoredGearB = 1;
    s.onCount = p->onCount;
    s.onIds = copyInts(p->onIds, p->onCount);
    s.onVolume = 100.0f;
    s.onRpms = copyInts(p->onRpms, p->onCount);
    s.onLows = copyInts(p->onLows, p->onCount);
    s.onHighs = copyInts(p->onHighs, p->onCount);
    s.offCount = p->offCount;
    s.offIds = copyInts(p->offIds, p->offCount);
    s.offVolume = 100.0f;
    s.offRpms = copyInts(p->offRpms, p->offCount);
    s.offLows = copyInts(p->offLows, p->offCount);
    s.offHighs = copyInts(p->offHighs, p->offCount);
    s.rumbleOn = false;
    s.startupOn = true;
    s.startupId = p->startupId;
    s.startupVolume = 100.0f;
    s.clutchOn = false;
    s.turboOn = false;
    s.rpmFilterOn = true;
    s.rpmFilterCutoff = 0.1f;
    return true;
}

// p must be an entry of the kEngines table itself, because its number is found by comparing
// addresses. A copy with equal values would match nothing and leave the settings unfilled.
void Vehicle::initEngineSounds(const EngineProfile& p)
{
    m_idleRpm = p.idle;
    m_rpmRange = p.range;
    m_redLine = p.redLine;
    m_lastLoad = 0;
    // The first UpdateCarSounds compares against these values. A standing car computes exactly the
    // idle RPM, so it keeps load 0.
    m_lastRpm = p.idle;
    m_lastGear = m_gear;
    CarSoundSettings settings;
    for (int e = 0; e < 4; ++e)
        if (engineProfile(e) == &p)
            engineSoundSettings(e, m_gear, settings);
    if (m_carSounds)
        m_carSounds->Init(&settings);
}

// The numbers here are positions in kEngines, so reordering that table would give these methods
// the wrong engines.
void Vehicle::Init4CylNaSounds() { initEngineSounds(*engineProfile(0)); }
void Vehicle::InitV6naSounds() { initEngineSounds(*engineProfile(1)); }
void Vehicle::InitV6TurboSounds() { initEngineSounds(*engineProfile(2)); }
void Vehicle::InitV8SportSounds() { initEngineSounds(*engineProfile(3)); }

namespace
{
// Rows are filled by position, in the order of the struct's fields. In each row the red line is
// idle plus range, as in 1000 + 3000 = 4000. Neighbouring recordings overlap: the first V6 one
// under load ends at 2226 and the second starts at 1566.
const Vehicle::EngineProfile kEngines[4] = {
    // Four cylinders.
    {1000, 3000, 4000, 139,
     6,
     {131, 134, 137, 135, 133, 132},
     {2000, 3000, 4500, 6500, 8018, 8725},
     {0, 2183, 3486, 4960, 6428, 7657},
     {2803, 4135, 5700, 6985, 7817, 4000},
     6,
     {140, 138, 141, 136, 130, 132},
     {1000, 3000, 4500, 6500, 8000, 8725},
     {0, 1309, 2966, 3847, 5119, 7321},
     {1908, 3456, 4269, 5859, 7755, 4000}},
    // V6.
    {1000, 4000, 5000, 148,
     4,
     {151, 150, 145, 144},
     {1070, 2000, 3000, 4500},
     {0, 1566, 2777, 4080},
     {2226, 3352, 4813, 5000},
     4,
     {154, 143, 153, 142},
     {900, 2400, 3000, 4500},
     {0, 1144, 2385, 3407},
     {1633, 2954, 4116, 5000}},
    // V6 turbo.
    {1000, 4000, 5000, 161,
     6,
     {165, 158, 166, 157, 162, 155},
     {2000, 3000, 3944, 5000, 6500, 6580},
     {0, 2060, 3132, 4311, 5775, 7153},
     {2662, 3787, 4981, 6703, 7343, 5000},
     6,
     {163, 160, 156, 164, 159, 155},
     {800, 1455, 3000, 5000, 6500, 6580},
     {0, 852, 2000, 3400, 5363, 7026},
     {1600, 2600, 4400, 6172, 7276, 5000}},
    // V8.
    {1000, 4000, 5000, 175,
     7,
     {167, 179, 172, 177, 168, 178, 169},
     {1500, 2314, 3360, 5168, 5868, 6208, 6210},
     {0, 1686, 2684, 3701, 4845, 5770, 7000},
     {2264, 3263, 4321, 5248, 6233, 7200, 5000},
     7,
     {171, 170, 173, 176, 182, 180, 169},
     {780, 3000, 3876, 4644, 5376, 6024, 6210},
     {0, 1266, 2471, 3627, 4575, 5541, 6795},
     {1759, 3119, 4031, 4991, 6073, 7095, 5000}},
};

const Vehicle::EngineProfile* engineProfile(int engineSound)
{
    return engineSound >= 0 && engineSound < 4 ? &kEngines[engineSound] : nullptr;
}
} // namespace

namespace
{
const int kSkidSound = 96;
const int kBrakeSound = 79;
const int kLoadHoldFrames = 10;
} // namespace

void Vehicle::RegisterCarSoundsCallbacks()
{
    CarSoundCallbacks table;
    table.IsSoundPlaying = &SoundManager::isSoundPlayingCallback;
    table.Play = &SoundManager::playSoundCallback;
    table.Stop = &SoundManager::stopSoundCallback;
    table.SetPitch = &SoundManager::setPitchCallback;
    table.SetVolume = &SoundManager::setVolumeCallback;
    CarSounds::RegisterCallbacks(table);
}

void Vehicle::UnRegisterCarSoundsCallbacks() { CarSounds::UnregisterCallbacks(); }

// Turns speed into a pitch value that climbs through each gear and drops at a change up. With
// change speeds 40 and 70 in a three-gear box, first gear at 40 has fraction 1 and value 40.
// Second gear at 40 has band 30 and fraction 0, so the value falls to 10, and it is back at 70
// when the speed reaches 70.
void Vehicle::_adjustEnginePitch(unsigned kmhWhole)
{
    using namespace vantorel::vehicle::gear_profiles;
    // A gear profile number out of range falls back to profile 0.
    const Profile& p = profiles[m_gearProfile < 0 || m_gearProfile >= PROFILE_COUNT ? 0 : m_gearProfile];
    const int n = p.gearCount;
    const std::uint32_t* c = p.gearChangeSpeeds;
    const float kmh = static_cast<float>(kmhWhole);
    // An index outside the change speeds reads as 0, which lets the lowest band start from
    // standstill without a special case.
    auto at = [&](int i) { return i >= 0 && i < n - 1 ? static_cast<float>(c[i]) : 0.0f; };
    const int g = m_gear;
    float fraction = m_pitchFraction;
    float band;
    if (g == n && n >= 2)
    {
        // The top gear has no change speed above it, so it borrows the width of the band below.
        // Beyond that width the last fraction is kept.
        band = at(n - 2) - at(n - 3);
        if (!(kmh > at(n - 2) + band))
            fraction = band > 0 ? (kmh - at(n - 2)) / band : 1.0f;
    }
    else if (g == 1 || g == -1 || n < 2)
    {
        band = at(0);
        fraction = band > 0 ? kmh / band : 1.0f;
    }
    else
    {
        band = at(g - 1) - at(g - 2);
        fraction = band > 0 ? (kmh - at(g - 2)) / band : 1.0f;
    }
    // A zero-width band (or a gear outside the box) gives a full band
    // rather than an infinite pitch.
    m_pitchFraction = std::min(1.0f, std::max(0.0f, fraction));
    // Speed can be below the gear's band: at 20 in a band from 40 to 70 the fraction is 0 and the
    // sum is -10, which is raised to 0.
    m_pitchValue = std::max(0.0f, kmh - band * (1.0f - m_pitchFraction));
}

// RPM is idle plus the pitch value's share of the top speed times the range: value 100 of 200 with
// range 4000 and idle 1000 gives 3000.
void Vehicle::UpdateCarSounds()
{
    if (m_carSoundState == 0 || !m_carSounds || !m_carSoundParams)
        return;
    CarSoundParameters& p = *m_carSoundParams;
    p.state = m_carSoundState;
    // State 2 is passed on in one last update, then becomes 0, so later calls return at the top.
    if (m_carSoundState == 2)
    {
        m_carSounds->Update(&p);
        m_carSoundState = 0;
        return;
    }
    p.startTrigger = m_starting;
    // A record without top speed idles rather than dividing by 0.
    const int rpm =
        (m_topSpeedKmh > 0 ? static_cast<int>(m_pitchValue / m_topSpeedKmh * static_cast<float>(m_rpmRange)) : 0) +
        m_idleRpm;
    int load;
    if (m_loadHold == 0)
    {
        // A gear change counts as off load even when the RPM rises. An unchanged RPM keeps the
        // previous load.
        if (rpm == 0 || m_gear != m_lastGear || rpm < m_lastRpm)
            load = 0;
        else if (rpm > m_lastRpm)
            load = 1;
        else
            load = m_lastLoad;
        // Keeps small RPM swings from flipping the load back and forth. The count drops to 9 in
        // this same update, so the next nine updates keep the new load and the tenth decides
        // again.
        if (load != m_lastLoad)
            m_loadHold = kLoadHoldFrames;
    }
    else
        load = m_lastLoad;
    if (m_loadHold > 0)
        --m_loadHold;
    p.rpm = rpm;
    p.gear = m_gear;
    p.load = load;
    p.volumeScale = 1.0f;
    p.blowOffInput = rpm;
    p.boostInput = rpm;
    m_carSounds->Update(&p);
    // Stored during a hold as well, so the next decision compares two neighbouring frames.
    m_lastRpm = rpm;
    m_starting = false;
    m_lastLoad = load;
    m_lastGear = m_gear;
}

void Vehicle::playDriveSfx(unsigned kmh)
{
    if (!playerDrives())
        return;
    SoundManager* sm = SoundManager::getInstance();
    const bool* on = m_wheelOnGround;
    const bool skidding = m_skid > 0;
    const bool braking = (m_state & VF_BRAKE) != 0;
    const bool forward = m_motion == MOTION_FORWARD;

    bool skidChanged = false;
    if (!m_skidSound)
    {
        if (skidding && on[0] && on[1] && on[2] && on[3])
        {
            // The flag is set only if play succeeded, so a failed start is tried again on the next
            // frame.
            m_skidSound = sm->play(kSkidSound, true, 0, true) >= 0;
            skidChanged = true;
        }
    }
    else if (!(skidding && on[0] && on[1] && on[2] && on[3] && !m_landingLatch))
    {
        sm->stop(kSkidSound);
        m_skidSound = false;
        skidChanged = true;
    }

    // The brake squeal is left alone on a frame in which the skid sound was started, tried or
    // stopped.
    if (!skidChanged)
    {
        if (!m_brakeSound)
        {
            // Starting needs a back wheel on the ground, but going on does not. A car that leaves
            // the ground sets the latch below, and that stops the squeal on the next frame.
            if (braking && forward && (on[WHEEL_BACK_LEFT] || on[WHEEL_BACK_RIGHT]))
                m_brakeSound = sm->play(kBrakeSound, true, 0, true) >= 0;
        }
        else if (!(braking && forward && !m_landingLatch))
        {
            sm->stop(kBrakeSound);
            m_brakeSound = false;
        }
    }

    const bool anyOnGround = on[0] || on[1] || on[2] || on[3];
    if (!anyOnGround)
        m_landingLatch = true;
    else if (m_landingLatch)
    {
        // The latch was set while no wheel touched the ground, so the impact plays once, on the
        // first frame with any contact.
        m_landingLatch = false;
        const int sound = s_smallImpactSounds[std::rand() % 3];
        m_lastImpactSound = sound;
        sm->play(sound, false, 0, true);
    }

    if (kmh > 1)
        _adjustEnginePitch(kmh);
    m_engineSoundFlag = kmh > 1;
}

void Vehicle::_cleanupSounds()
{
    // The fire sound can be playing on a car the player does not drive, so it is checked
    // separately.
    if (!playerDrives() && !m_fireSoundPlaying)
        return;
    SoundManager* sm = SoundManager::getInstance();
    if (playerDrives())
    {
        // The station must be read before the radio is stopped, so that the one saved is the one
        // that was playing.
        m_savedRadioStation = sm->getRadioStation();
        sm->stopRadio();
        sm->stop(kSkidSound);
        sm->stop(kBrakeSound);
        m_skidSound = m_brakeSound = false;
        m_carSoundState = 2;
        // Called at once so that the final state 2 update goes out now instead of waiting for
        // another frame.
        UpdateCarSounds();
    }
    if (m_fireSoundPlaying)
    {
        sm->stop(92);
        m_fireSoundPlaying = false;
    }
}

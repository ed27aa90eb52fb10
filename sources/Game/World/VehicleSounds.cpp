// The engine-sound profiles a vehicle record chooses (its engine sound):
// the recordings of each engine, under load and off load, with the RPM
// each was made at and the range where it plays.
#include "World/Vehicle.h"

#include "Core/CarSoundSettings.h"
#include "Core/CarSounds.h"

#include <algorithm>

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
int* copyInts(const int* from, int n)
{
    int* to = new int[n];
    std::copy(from, from + n, to);
    return to;
}
} // namespace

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

void Vehicle::initEngineSounds(const EngineProfile& p)
{
    m_idleRpm = p.idle;
    m_rpmRange = p.range;
    m_redLine = p.redLine;
    m_lastLoad = 0;
    m_lastRpm = p.idle;
    m_lastGear = m_gear;
    CarSoundSettings settings;
    for (int e = 0; e < 4; ++e)
        if (engineProfile(e) == &p)
            engineSoundSettings(e, m_gear, settings);
    if (m_carSounds)
        m_carSounds->Init(&settings);
}

void Vehicle::Init4CylNaSounds() { initEngineSounds(*engineProfile(0)); }
void Vehicle::InitV6naSounds() { initEngineSounds(*engineProfile(1)); }
void Vehicle::InitV6TurboSounds() { initEngineSounds(*engineProfile(2)); }
void Vehicle::InitV8Z06Sounds() { initEngineSounds(*engineProfile(3)); }

namespace
{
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

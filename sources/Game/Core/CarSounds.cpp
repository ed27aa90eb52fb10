/*
 * Turns each frame's RPM, load and gear into play, stop, volume and pitch calls on a callback
 * table shared by all cars. Init copies one engine's settings and must come before Update can play
 * anything. Update clamps and filters the RPM, starts or steps the load cross-fade, then runs the
 * off-load and on-load recording families, the rumble, start-up and clutch sounds and the turbo
 * layers, in that order. Its helpers read the members it has just set. A handle of -1 stands for
 * no sound, and stopHandle restores it.
 */
#include "Core/CarSounds.h"

#include <cmath>

CarSoundCallbacks CarSounds::s_SoundCallbacks;
bool CarSounds::s_onOffFadingInitialized = false;
// Counted in frames. Init uses this length when no one has set another, and updateFamily compares
// it with a fade's remaining frames to recognise a new fade-in.
int CarSounds::s_onOffCrossFadeDuration = 4;

namespace
{

// Beyond a recording's range by this much it is stopped; inside the margin
// it stays alive, silent, so an RPM wobbling at the edge does not restart it.
const int kCarSoundRangeMargin = 20;

// How far the cross-fade gain table may stretch.
const int kCarSoundMaxFadeFrames = 10;

// A playback-rate ratio; a reference of 0 would give the mixer an infinite
// or undefined rate, so such a sound plays as recorded.
float carSoundPitchRatio(int value, int reference)
{
    // A recording made at 2000 RPM plays at rate 1.5 when the engine turns at 3000.
    return reference != 0 ? static_cast<float>(value) / static_cast<float>(reference) : 1.0f;
}

} // namespace

// Null tables, zero counts and -1 handles let the destructor run on a car that Init never reached.
CarSounds::CarSounds()
    : m_state(0), m_initialized(false), m_firstUpdate(false), m_load(0), m_prevLoad(0),
      m_rangeMargin(kCarSoundRangeMargin), m_volumeScale(1.0f), m_maxRpm(0), m_rpm(0), m_gear(0), m_prevGear(0),
      m_ignoredGearA(0), m_ignoredGearB(0), m_gearChanged(false), m_filterOn(false), m_filterCutoff(0.0f),
      m_filterY(0.0f), m_filterGain(1.0f), m_filterA(0.0f), m_onCount(0), m_onIds(nullptr), m_onHandles(nullptr),
      m_onVolume(0.0f), m_onRpms(nullptr), m_onLows(nullptr), m_onHighs(nullptr), m_onFade(nullptr),
      m_onActive(false), m_offCount(0), m_offIds(nullptr), m_offHandles(nullptr), m_offVolume(0.0f),
      m_offRpms(nullptr), m_offLows(nullptr), m_offHighs(nullptr), m_offFade(nullptr), m_offActive(false),
      m_rumbleOn(false), m_rumbleOffLoadOnly(false), m_rumblePitchFollowsRpm(false), m_rumbleId(-1),
      m_rumbleHandle(-1), m_rumbleVolume(0.0f), m_rumbleRefRpm(0), m_rumbleFullRpm(0), m_rumbleMinRpm(0),
      m_rumbleMaxRpm(0), m_startupOn(false), m_startupTrigger(false), m_startupId(-1), m_startupHandle(-1),
      m_startupVolume(0.0f), m_clutchOn(false), m_clutchId(-1), m_clutchHandle(-1), m_clutchVolume(0.0f),
      m_turboOn(false), m_turboCustom(false), m_boostInput(0), m_turboCustomBlowOff(false), m_blowOffInput(0),
      m_whistleId(-1), m_whistleHandle(-1), m_whistleOneMinusDepth(1.0f), m_whistleRefRpm(0), m_whistleVolume(0.0f),
      m_whistleFullRpm(0), m_whistleMinRpm(0), m_boostId(-1), m_boostHandle(-1), m_boostVolume(0.0f),
      m_boostFullRpm(0), m_boostMinRpm(0), m_blowOffCount(0), m_blowOffIds(nullptr), m_blowOffHandles(nullptr),
      m_blowOffThresholds(nullptr), m_blowOffVolume(0.0f)
{
}

// The sounds stop first, because stopping them needs the ids and handles that the two free calls
// delete.
CarSounds::~CarSounds()
{
    StopAllSounds();
    freeFamilies();
    // Whatever the turbo switch says now: tables that exist are freed.
    freeTurbo();
}

// ---- shared state ----

void CarSounds::RegisterCallbacks(const CarSoundCallbacks& callbacks)
{
    // The table is copied, and every car reads this one copy, so the change reaches them all at
    // their next call. Handles obtained earlier then go to the new functions.
    s_SoundCallbacks = callbacks;
}

void CarSounds::UnregisterCallbacks()
{
    // Cars should have stopped their sounds before this: afterwards their handles reach StopStub,
    // which does nothing with them.
    s_SoundCallbacks = CarSoundCallbacks();
}

// Clearing the flag makes the next Init build the gain table again, with the duration that was
// last set.
void CarSounds::Clean()
{
    SoundFade::Clean();
    s_onOffFadingInitialized = false;
    UnregisterCallbacks();
}

void CarSounds::InitOnOffCrossFadeGains(int frames)
{
    s_onOffFadingInitialized = true;
    if (frames < 0)
        frames = 0;
    if (frames > kCarSoundMaxFadeFrames)
        frames = kCarSoundMaxFadeFrames;
    // The clamped value is stored, so 15 becomes 10 here as well as in SoundFade. The two must
    // agree, since updateFamily tests a fade's remaining frames against this number.
    s_onOffCrossFadeDuration = frames;
    SoundFade::InitFadeGains(frames);
}

// ---- tables ----

int* CarSounds::copyTable(const int* table, int count)
{
    // An empty table is null: delete[] accepts it, and the loops over a count of 0 never read it.
    if (count <= 0 || !table)
        return nullptr;
    int* copy = new int[count];
    for (int i = 0; i < count; ++i)
        copy[i] = table[i];
    return copy;
}

int* CarSounds::newHandles(int count)
{
    if (count <= 0)
        return nullptr;
    int* handles = new int[count];
    for (int i = 0; i < count; ++i)
        handles[i] = -1;
    return handles;
}

// 0 counts as a real handle; only negative ones are skipped. The reference is reset to -1, so
// stopping the same sound twice calls Stop once.
void CarSounds::stopHandle(int id, int& handle)
{
    if (handle >= 0)
        s_SoundCallbacks.Stop(id, handle);
    handle = -1;
}

// Stops nothing, so the family sounds must have been stopped before. Nulled pointers and zero
// counts keep a later call from freeing twice or indexing a deleted table.
void CarSounds::freeFamilies()
{
    delete[] m_onIds;
    delete[] m_onHandles;
    delete[] m_onRpms;
    delete[] m_onLows;
    delete[] m_onHighs;
    delete m_onFade;
    delete[] m_offIds;
    delete[] m_offHandles;
    delete[] m_offRpms;
    delete[] m_offLows;
    delete[] m_offHighs;
    delete m_offFade;
    m_onIds = m_onHandles = m_onRpms = m_onLows = m_onHighs = nullptr;
    m_offIds = m_offHandles = m_offRpms = m_offLows = m_offHighs = nullptr;
    m_onFade = m_offFade = nullptr;
    m_onCount = m_offCount = 0;
}

// Like freeFamilies, it expects the sounds to be stopped already. The zero count keeps
// stopTurboSounds away from the null tables afterwards.
void CarSounds::freeTurbo()
{
    delete[] m_blowOffIds;
    delete[] m_blowOffHandles;
    delete[] m_blowOffThresholds;
    m_blowOffIds = m_blowOffHandles = m_blowOffThresholds = nullptr;
    m_blowOffCount = 0;
}

void CarSounds::stopTurboSounds()
{
    stopHandle(m_whistleId, m_whistleHandle);
    stopHandle(m_boostId, m_boostHandle);
    for (int i = 0; i < m_blowOffCount; ++i)
        stopHandle(m_blowOffIds[i], m_blowOffHandles[i]);
}

void CarSounds::stopFamily(int count, const int* ids, int* handles)
{
    for (int i = 0; i < count; ++i)
        stopHandle(ids[i], handles[i]);
}

// ---- set-up ----

void CarSounds::Init(CarSoundSettings* settings)
{
    if (!settings)
        return;
    // A second set-up replaces the first without leaving its sounds or
    // tables behind.
    if (m_initialized)
    {
        // Runs while the old switches, ids and handles are still in place; the assignments below
        // overwrite them.
        StopAllSounds();
        freeFamilies();
    }
    // Has to precede freeTurbo, which deletes the blow-off handles, and copyTurbo, which resets
    // the whistle and boost handles to -1.
    stopTurboSounds();
    freeTurbo();

    m_maxRpm = settings->maxRpm;
    m_rpm = settings->startRpm;
    m_load = settings->startLoad;
    // Unlike any load, so that the first update sees a change.
    m_prevLoad = 1 - settings->startLoad;
    m_rangeMargin = kCarSoundRangeMargin;
    m_state = 0;

    if (!s_onOffFadingInitialized)
        InitOnOffCrossFadeGains(s_onOffCrossFadeDuration);

    m_ignoredGearA = settings->ignoredGearA;
    m_ignoredGearB = settings->ignoredGearB;
    // Both gears start equal, so a first frame in the starting gear is no gear change.
    m_gear = m_prevGear = settings->startGear;
    m_gearChanged = false;
    m_filterOn = settings->rpmFilterOn;
    m_filterCutoff = settings->rpmFilterCutoff;
    // Also clears the filter's history, so the filtered RPM climbs from 0 and not from startRpm.
    if (m_filterOn)
        SetRPMFilterCoefficients(m_filterCutoff);

    // A family whose tables are missing has no recordings.
    m_onCount = (settings->onIds && settings->onRpms && settings->onLows && settings->onHighs && settings->onCount > 0)
                    ? settings->onCount
                    : 0;
    m_onIds = copyTable(settings->onIds, m_onCount);
    m_onHandles = newHandles(m_onCount);
    m_onVolume = settings->onVolume;
    m_onRpms = copyTable(settings->onRpms, m_onCount);
    m_onLows = copyTable(settings->onLows, m_onCount);
    m_onHighs = copyTable(settings->onHighs, m_onCount);
    // Made even for a family without recordings, because Update asks both fades for their state
    // without a null check.
    m_onFade = new SoundFade();
    // The family stays silent until updateFamily sees a fade-in begin.
    m_onActive = false;

    m_offCount =
        (settings->offIds && settings->offRpms && settings->offLows && settings->offHighs && settings->offCount > 0)
            ? settings->offCount
            : 0;
    m_offIds = copyTable(settings->offIds, m_offCount);
    m_offHandles = newHandles(m_offCount);
    m_offVolume = settings->offVolume;
    m_offRpms = copyTable(settings->offRpms, m_offCount);
    m_offLows = copyTable(settings->offLows, m_offCount);
    m_offHighs = copyTable(settings->offHighs, m_offCount);
    m_offFade = new SoundFade();
    m_offActive = false;

    m_rumbleOn = settings->rumbleOn;
    m_rumbleOffLoadOnly = settings->rumbleOffLoadOnly;
    m_rumblePitchFollowsRpm = settings->rumblePitchFollowsRpm;
    m_rumbleId = settings->rumbleId;
    m_rumbleHandle = -1;
    m_rumbleVolume = settings->rumbleVolume;
    m_rumbleRefRpm = settings->rumbleRefRpm;
    m_rumbleFullRpm = settings->rumbleFullRpm;
    m_rumbleMinRpm = settings->rumbleMinRpm;
    m_rumbleMaxRpm = settings->rumbleMaxRpm;

    m_startupOn = settings->startupOn;
    m_startupTrigger = false;
    m_startupId = settings->startupId;
    m_startupHandle = -1;
    m_startupVolume = settings->startupVolume;

    m_clutchOn = settings->clutchOn;
    m_clutchId = settings->clutchId;
    m_clutchHandle = -1;
    m_clutchVolume = settings->clutchVolume;

    m_turboOn = settings->turboOn;
    // Comes after m_maxRpm and m_rpm are set, since the default thresholds are worked out from
    // them.
    if (m_turboOn)
        copyTurbo(settings->turbo);

    m_initialized = true;
    // Tells Update to treat its first frame as a load change.
    m_firstUpdate = true;
}

// Overwrites handles and table pointers without stopping or freeing anything, so callers run
// stopTurboSounds and freeTurbo first. Either the record's own thresholds are taken or they are
// derived from m_maxRpm.
void CarSounds::copyTurbo(const TurboSoundSettings& turbo)
{
    m_turboCustom = turbo.custom;
    m_turboCustomBlowOff = turbo.customBlowOff;
    m_whistleId = turbo.whistleId;
    m_whistleHandle = -1;
    m_whistleOneMinusDepth = 1.0f - turbo.whistlePitchDepth;
    m_whistleVolume = turbo.whistleVolume;
    m_boostId = turbo.boostId;
    m_boostHandle = -1;
    m_boostVolume = turbo.boostVolume;
    m_blowOffVolume = turbo.blowOffVolume;

    if (m_turboCustom)
    {
        m_boostInput = turbo.boostInputStart;
        m_whistleRefRpm = turbo.whistleRefRpm;
        m_whistleFullRpm = turbo.whistleFullRpm;
        m_whistleMinRpm = turbo.whistleMinRpm;
        m_boostFullRpm = turbo.boostFullRpm;
        m_boostMinRpm = turbo.boostMinRpm;
    }
    else
    {
        const float maxRpm = static_cast<float>(m_maxRpm);
        m_boostInput = m_rpm;
        // With a maximum of 8000, an input of 2400 plays the whistle at its recorded pitch, and
        // 4800 brings it to full volume.
        m_whistleRefRpm = static_cast<int>(0.3f * maxRpm);
        m_whistleFullRpm = static_cast<int>(0.6f * maxRpm);
        m_whistleMinRpm = static_cast<int>(0.08f * maxRpm);
        m_boostFullRpm = m_maxRpm;
        m_boostMinRpm = 0;
    }

    m_blowOffCount = (turbo.blowOffIds && turbo.blowOffCount > 0) ? turbo.blowOffCount : 0;
    m_blowOffIds = copyTable(turbo.blowOffIds, m_blowOffCount);
    m_blowOffHandles = newHandles(m_blowOffCount);
    // One bound more than there are recordings, so even a count of 0 allocates an entry and the
    // writes below have a place to go.
    m_blowOffThresholds = new int[m_blowOffCount + 1];
    if (m_turboCustomBlowOff && turbo.blowOffThresholds)
    {
        for (int i = 0; i <= m_blowOffCount; ++i)
            m_blowOffThresholds[i] = turbo.blowOffThresholds[i];
        m_blowOffInput = turbo.blowOffInputStart;
    }
    else
    {
        // Evenly spaced from 0 to the maximum RPM, the step taken from the
        // top down, so rounding leaves the first interval the longest.
        m_blowOffThresholds[0] = 0;
        // With a count of 0 this is the same entry as the line above, and the loop with its
        // division does not run.
        m_blowOffThresholds[m_blowOffCount] = m_maxRpm;
        for (int i = m_blowOffCount - 1; i >= 1; --i)
        {
            // For 8000 RPM and three recordings the step is cut to 2666, giving the bounds 0,
            // 2668, 5334 and 8000.
            const float step = static_cast<float>(m_maxRpm) / static_cast<float>(m_blowOffCount);
            m_blowOffThresholds[i] = m_blowOffThresholds[i + 1] - static_cast<int>(step);
        }
        m_blowOffInput = m_rpm;
    }
}

void CarSounds::AddTurboSounds(TurboSoundSettings* settings)
{
    // Refused before Init, because the derived thresholds need m_maxRpm.
    if (!m_initialized || !settings)
        return;
    // The layers a previous call added go first, sounds and tables alike.
    stopTurboSounds();
    freeTurbo();
    m_turboOn = true;
    copyTurbo(*settings);
}

void CarSounds::RemoveTurboSounds(TurboSoundSettings*)
{
    // Only the updates end here. Handles and tables are kept, so StopAllSounds can still reach the
    // sounds.
    m_turboOn = false;
}

void CarSounds::StopAllSounds()
{
    // The family fades and active flags are left alone, so after a stop the next update with state
    // 1 goes on from the same fade state, with no new fade-in.
    if (m_initialized)
    {
        stopFamily(m_onCount, m_onIds, m_onHandles);
        stopFamily(m_offCount, m_offIds, m_offHandles);
    }
    if (m_startupOn)
        stopHandle(m_startupId, m_startupHandle);
    if (m_rumbleOn)
        stopHandle(m_rumbleId, m_rumbleHandle);
    if (m_clutchOn)
        stopHandle(m_clutchId, m_clutchHandle);
    // Turbo sounds started before the layers were switched off still have
    // their handles: they stop too.
    stopTurboSounds();
}

// ---- the RPM filter and interpolation ----

void CarSounds::SetRPMFilterCoefficients(float cutoff)
{
    m_filterCutoff = cutoff;
    // The steps in the precisions the coefficients were tuned with.
    const float b = static_cast<float>(2.0 - std::cos(static_cast<double>(3.1415927f * cutoff)));
    const float bSquaredLessOne = b * b - 1.0f;
    // The smoothing coefficient, never above 0. A cutoff of 0.5 makes b = 2 and a = 1.732 - 2 =
    // -0.268.
    const float a = static_cast<float>(std::sqrt(static_cast<double>(bSquaredLessOne)) - static_cast<double>(b));
    m_filterA = a;
    // The weights of the new input, 1 + a, and of the last output, -a, add up to 1, so a steady
    // RPM settles at its own value.
    m_filterGain = 1.0f + a;
    m_filterY = 0.0f;
}

int CarSounds::FilterRPMValues(int rpm)
{
    // A weighted mean of the input and the last output, so it must run once per frame. With cutoff
    // 0.5, an input held at 1000 gives 732, then 928, and goes on towards 1000. The history keeps
    // its fraction; only the returned value is cut to an int.
    m_filterY = static_cast<float>(rpm) * m_filterGain - m_filterA * m_filterY;
    return static_cast<int>(m_filterY);
}

float CarSounds::InterpolateLinear(int x0, int x1, int x, float y0, float y1)
{
    // Equal ends would divide by zero, so the curve becomes a step at x0.
    if (x1 == x0)
        return x < x0 ? y0 : y1;
    // Not clamped: an x outside the two ends extends the line beyond y0 or y1.
    return y0 + static_cast<float>(x - x0) * (y1 - y0) / static_cast<float>(x1 - x0);
}

// Half a cosine wave joins y0 to y1, level at both ends: a quarter of the way gives about 0.146 of
// the rise, halfway gives 0.5. Past x1 the wave turns back towards y0, so callers must keep x
// within the ends.
float CarSounds::InterpolateFlatEnded(int x0, int x1, int x, float y0, float y1)
{
    if (y1 == y0)
        return y0;
    if (x1 == x0)
        return x < x0 ? y0 : y1;
    const float angle = 3.1415927f * static_cast<float>(x - x0) / static_cast<float>(x1 - x0);
    return y0 + (y1 - y0) * static_cast<float>((1.0 - std::cos(static_cast<double>(angle))) / 2.0);
}

// ---- one frame ----

void CarSounds::Update(CarSoundParameters* params)
{
    if (!params)
        return;
    m_state = params->state;
    // Handled before the m_initialized test, so a stop request is obeyed at any time.
    if (m_state == 2)
    {
        StopAllSounds();
        m_state = 0;
        return;
    }
    if (m_state != 1 || !m_initialized)
        return;

    m_gearChanged = false;
    m_gear = params->gear;
    m_volumeScale = params->volumeScale;
    // Both the gear left and the gear entered must count. If 0 is an ignored gear, going from 1
    // through 0 to 2 over separate frames gives no gear change at all.
    if (m_gear != m_prevGear && m_gear != m_ignoredGearA && m_gear != m_ignoredGearB &&
        m_prevGear != m_ignoredGearA && m_prevGear != m_ignoredGearB)
        m_gearChanged = true;

    // Clamped before filtering, so the filter's history never takes in a value outside 0 to
    // m_maxRpm.
    m_rpm = params->rpm < 0 ? 0 : (params->rpm > m_maxRpm ? m_maxRpm : params->rpm);
    if (m_filterOn)
        m_rpm = FilterRPMValues(m_rpm);

    m_boostInput = m_turboCustom ? params->boostInput : m_rpm;
    // The evenly spaced bounds cover 0 to m_maxRpm, so without a custom table the RPM, filtered if
    // the filter is on, is what gets compared.
    m_blowOffInput = m_turboCustomBlowOff ? params->blowOffInput : m_rpm;

    // The load cross-fade. The very first frame counts as a change into its
    // own load whatever the start load was, so the family that matches it
    // fades in: otherwise a car that starts under load would stay silent
    // until the load first dropped.
    m_load = params->load;
    int prev = m_prevLoad;
    if (m_firstUpdate)
        prev = m_load > 0 ? 0 : 1;
    m_firstUpdate = false;
    // A new fade starts only from rest; one that is still running is not restarted.
    const bool offIdle = m_offFade->GetState() == SoundFade::Idle && m_offFade->GetNbRemainingFades() == 0;
    const bool onIdle = m_onFade->GetState() == SoundFade::Idle && m_onFade->GetNbRemainingFades() == 0;
    if (prev == 0 && m_load > 0)
    {
        if (offIdle)
            m_offFade->StartFade(SoundFade::FadingOut);
        if (onIdle)
            m_onFade->StartFade(SoundFade::FadingIn);
    }
    else if (prev > 0 && m_load == 0)
    {
        if (offIdle)
            m_offFade->StartFade(SoundFade::FadingIn);
        if (onIdle)
            m_onFade->StartFade(SoundFade::FadingOut);
    }
    else
    {
        // Fades are stepped only on frames without a load change. A fade-in stepped in the frame
        // it began would miss the full remaining count by which updateFamily marks the family
        // active.
        m_offFade->Update();
        m_onFade->Update();
    }

    UpdateOffEngineSounds();
    UpdateOnEngineSounds();

    if (m_rumbleOn)
        UpdateRumbleSound();
    m_startupTrigger = params->startTrigger;
    if (m_startupOn && m_startupTrigger)
        UpdateStartupSound();
    if (m_clutchOn)
        UpdateClutchSound();
    m_boostInput = params->boostInput;
    if (m_turboOn)
        UpdateTurboSounds();

    // Stored last, because UpdateTurboSounds compares the old load with the new one to find a
    // throttle lift.
    m_prevLoad = m_load;
    m_prevGear = params->gear;
}

void CarSounds::UpdateOnEngineSounds()
{
    // The fade is null until Init has run.
    if (m_onFade)
        updateFamily(m_onCount, m_onIds, m_onHandles, m_onVolume, m_onRpms, m_onLows, m_onHighs, m_onFade, m_onActive);
}

void CarSounds::UpdateOffEngineSounds()
{
    if (m_offFade)
        updateFamily(m_offCount, m_offIds, m_offHandles, m_offVolume, m_offRpms, m_offLows, m_offHighs, m_offFade,
                     m_offActive);
}

// Works out one gain for the whole family from its volume, the car's scale and the fade, then
// gives each recording its share according to the RPM. The active flag is the caller's member and
// carries over from frame to frame: a fade-in sets it, a finished fade-out clears it.
void CarSounds::updateFamily(int count, const int* ids, int* handles, float volume, const int* rpms, const int* lows,
                             const int* highs, SoundFade* fade, bool& active)
{
    // A finished fade-out silences the family until its next fade-in.
    if (fade->GetState() == SoundFade::FadingOut && fade->GetNbRemainingFades() == 0)
    {
        stopFamily(count, ids, handles);
        active = false;
        return;
    }

    float g;
    if (fade->GetState() == SoundFade::FadingIn && fade->GetNbRemainingFades() == s_onOffCrossFadeDuration)
    {
        // The fade-in began this frame.
        active = true;
        g = volume * m_volumeScale * fade->GetVolume();
    }
    else
    {
        if (!active)
            return;
        g = volume * m_volumeScale;
        // A fade at rest means full gain. During a fade, a volume of 80 with scale 0.5 and fade
        // gain 0.25 comes to 10.
        if (!(fade->GetState() == SoundFade::Idle && fade->GetNbRemainingFades() == 0))
            g *= fade->GetVolume();
    }

    const CarSoundCallbacks& cb = s_SoundCallbacks;
    const int rpm = m_rpm;
    const int margin = m_rangeMargin;
    for (int i = 0; i < count; ++i)
    {
        const int low = lows[i];
        const int high = highs[i];
        // The first recording has none below it; as the RPM is not negative, 0 means it never gets
        // a rising slope.
        const int prevHigh = i > 0 ? highs[i - 1] : 0;
        const int nextLow = i + 1 < count ? lows[i + 1] : m_maxRpm;
        const float pitch = carSoundPitchRatio(rpm, rpms[i]);

        const bool playing = cb.IsSoundPlaying(ids[i], handles[i]);
        if (playing)
        {
            // With a low of 2500 and a margin of 20, a playing recording is muted at 2490 and
            // stopped at 2479.
            if (rpm < low - margin || rpm > high + margin)
            {
                stopHandle(ids[i], handles[i]);
                continue;
            }
            if (rpm < low)
            {
                cb.SetVolume(ids[i], handles[i], 0.0f);
                // The pitch keeps following while muted, so the recording is in tune when the RPM
                // comes back into range.
                cb.SetPitch(ids[i], handles[i], pitch);
                continue;
            }
        }
        else if (rpm < low || rpm > high)
        {
            // The margin keeps a recording alive but does not start one; that takes an RPM inside
            // its own range.
            continue;
        }

        // Rising across the overlap with the recording below, full between
        // the neighbours, falling across the overlap with the one above.
        float v;
        // Take ranges of 1000 to 3000 and 2500 to 5000. At 2600 the lower gets 0.8 g and the upper
        // 0.2 g, so the sum stays g across the overlap. An RPM below low never gets here, so
        // prevHigh - low is above 0 when used; likewise high - nextLow in the last branch.
        if (rpm < prevHigh)
            v = g / static_cast<float>(prevHigh - low) * static_cast<float>(rpm - low);
        else if (rpm < nextLow)
            v = g;
        else if (rpm >= high)
            v = 0.0f;
        else
            v = g + (0.0f - g) / static_cast<float>(high - nextLow) * static_cast<float>(rpm - nextLow);

        if (playing)
        {
            cb.SetVolume(ids[i], handles[i], v);
            cb.SetPitch(ids[i], handles[i], pitch);
        }
        else
        {
            // Started as a loop. With the stubs the answer is -1 and nothing counts as playing, so
            // the request is repeated every frame.
            handles[i] = cb.Play(ids[i], true, v, pitch);
        }
    }
}

void CarSounds::UpdateRumbleSound()
{
    const CarSoundCallbacks& cb = s_SoundCallbacks;
    const int rpm = m_rpm;
    // Both limits are exclusive. An RPM equal to the minimum stops the rumble, which also keeps
    // the division below from meeting a zero width.
    if ((m_rumbleOffLoadOnly && m_load > 0) || rpm <= m_rumbleMinRpm || rpm >= m_rumbleMaxRpm)
    {
        stopHandle(m_rumbleId, m_rumbleHandle);
        return;
    }
    const float g = m_volumeScale * m_rumbleVolume;
    // With a minimum of 1000 and full volume at 2000, an RPM of 1250 gives a quarter of g.
    const float v = rpm <= m_rumbleFullRpm ? g / static_cast<float>(m_rumbleFullRpm - m_rumbleMinRpm) *
                                                 static_cast<float>(rpm - m_rumbleMinRpm)
                                           : g;
    const float pitch = m_rumblePitchFollowsRpm ? carSoundPitchRatio(rpm, m_rumbleRefRpm) : 1.0f;
    if (cb.IsSoundPlaying(m_rumbleId, m_rumbleHandle))
    {
        cb.SetVolume(m_rumbleId, m_rumbleHandle, v);
        cb.SetPitch(m_rumbleId, m_rumbleHandle, pitch);
    }
    else
    {
        m_rumbleHandle = cb.Play(m_rumbleId, true, v, pitch);
    }
}

void CarSounds::UpdateStartupSound()
{
    const CarSoundCallbacks& cb = s_SoundCallbacks;
    // A one-shot: a trigger held over several frames does not restart it while it sounds.
    if (!cb.IsSoundPlaying(m_startupId, m_startupHandle))
        m_startupHandle = cb.Play(m_startupId, false, m_volumeScale * m_startupVolume, 1.0f);
}

void CarSounds::UpdateClutchSound()
{
    // Every gear change starts the one-shot anew without asking whether the last still plays; the
    // handle kept is the newest.
    if (m_gearChanged)
        m_clutchHandle = s_SoundCallbacks.Play(m_clutchId, false, m_volumeScale * m_clutchVolume, 1.0f);
}

void CarSounds::UpdateTurboSounds()
{
    const CarSoundCallbacks& cb = s_SoundCallbacks;
    const int x = m_boostInput;

    // The whistle spools up along a flat-ended curve and rises in pitch.
    const float whistleGain = m_volumeScale * m_whistleVolume;
    // The two outer cases keep x inside the curve's ends. With limits of 640 and 4800, an input of
    // 2720 lies halfway and gives half the gain. At volume 0 the loop still runs, ready to rise.
    const float whistleVolume =
        x > m_whistleFullRpm
            ? whistleGain
            : (x <= m_whistleMinRpm ? 0.0f : InterpolateFlatEnded(m_whistleMinRpm, m_whistleFullRpm, x, 0.0f,
                                                                    whistleGain));
    float whistlePitch = 1.0f;
    if (m_whistleRefRpm != 0)
    {
        const float r = static_cast<float>(x) / static_cast<float>(m_whistleRefRpm);
        // At the reference input the pitch is 1. With a depth of 0.4 and half the reference, it is
        // 0.5 + 0.5 x 0.6 = 0.8.
        whistlePitch = r + (1.0f - r) * m_whistleOneMinusDepth;
    }
    if (cb.IsSoundPlaying(m_whistleId, m_whistleHandle))
    {
        cb.SetVolume(m_whistleId, m_whistleHandle, whistleVolume);
        cb.SetPitch(m_whistleId, m_whistleHandle, whistlePitch);
    }
    else
    {
        m_whistleHandle = cb.Play(m_whistleId, true, whistleVolume, whistlePitch);
    }

    // The boost layer the same way, at pitch 1.0.
    const float boostGain = m_volumeScale * m_boostVolume;
    const float boostVolume =
        x > m_boostFullRpm
            ? boostGain
            : (x <= m_boostMinRpm ? 0.0f : InterpolateFlatEnded(m_boostMinRpm, m_boostFullRpm, x, 0.0f, boostGain));
    // The pitch is fixed when the loop starts, so later frames set only the volume.
    if (cb.IsSoundPlaying(m_boostId, m_boostHandle))
        cb.SetVolume(m_boostId, m_boostHandle, boostVolume);
    else
        m_boostHandle = cb.Play(m_boostId, true, boostVolume, 1.0f);

    // A gear change or a throttle lift blows off: the recording of the
    // interval the input falls in.
    if (!(m_gearChanged || (m_load == 0 && m_prevLoad != 0)) || m_blowOffCount <= 0)
        return;
    const int y = m_blowOffInput;
    const int* t = m_blowOffThresholds;
    // The outer bounds are exclusive, so an input exactly at the first or last bound plays
    // nothing.
    if (!(t[0] < y && y < t[m_blowOffCount]))
        return;
    int i = 1;
    // Finds the first bound not below y; an inner bound belongs to the interval beneath it. With
    // 0, 2668, 5334 and 8000, an input of 2668 picks recording 0 and 3000 picks recording 1.
    if (t[1] < y)
    {
        i = 2;
        while (i < m_blowOffCount && t[i] < y)
            ++i;
    }
    const int which = i - 1;
    // The same recording is not restarted while it sounds, but one from another interval may start
    // beside it.
    if (!cb.IsSoundPlaying(m_blowOffIds[which], m_blowOffHandles[which]))
        m_blowOffHandles[which] =
            cb.Play(m_blowOffIds[which], false, m_volumeScale * m_blowOffVolume, 1.0f);
}

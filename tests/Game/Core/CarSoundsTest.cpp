// The car-engine sound model against a recording callback table (no mixer):
// the cross-fade gains, the RPM filter, the two families of recordings with
// their load cross-fade and RPM ranges, the rumble, start-up, clutch and
// turbo layers, and what stops when.
#include "Core/CarSounds.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <vector>

namespace
{

// ---- a callback table that records ----

struct CarSoundCall
{
    char kind; // 'P' play, 'S' stop, 'V' volume, 'F' pitch
    int id;
    int handle;
    float volume;
    float pitch;
    bool loop;
};

struct CarSoundRecorder
{
    std::vector<CarSoundCall> calls;
    std::map<int, int> playing; // handle -> sound id
    int nextHandle = 100;
    bool refusePlays = false;
};

CarSoundRecorder& carSoundRecorder()
{
    static CarSoundRecorder recorder;
    return recorder;
}

bool carSoundRecordIsPlaying(int id, int handle)
{
    const auto it = carSoundRecorder().playing.find(handle);
    return it != carSoundRecorder().playing.end() && it->second == id;
}

int carSoundRecordPlay(int id, bool loop, float volume, float pitch)
{
    CarSoundRecorder& r = carSoundRecorder();
    int handle = -1;
    if (!r.refusePlays)
    {
        handle = r.nextHandle++;
        r.playing[handle] = id;
    }
    r.calls.push_back({'P', id, handle, volume, pitch, loop});
    return handle;
}

void carSoundRecordStop(int id, int handle)
{
    carSoundRecorder().calls.push_back({'S', id, handle, 0.0f, 0.0f, false});
    carSoundRecorder().playing.erase(handle);
}

void carSoundRecordSetPitch(int id, int handle, float pitch)
{
    carSoundRecorder().calls.push_back({'F', id, handle, 0.0f, pitch, false});
}

void carSoundRecordSetVolume(int id, int handle, float volume)
{
    carSoundRecorder().calls.push_back({'V', id, handle, volume, 0.0f, false});
}

CarSoundCallbacks carSoundRecordingCallbacks()
{
    CarSoundCallbacks table;
    table.IsSoundPlaying = &carSoundRecordIsPlaying;
    table.Play = &carSoundRecordPlay;
    table.Stop = &carSoundRecordStop;
    table.SetPitch = &carSoundRecordSetPitch;
    table.SetVolume = &carSoundRecordSetVolume;
    return table;
}

// The calls since the last take.
std::vector<CarSoundCall> takeCarSoundCalls()
{
    std::vector<CarSoundCall> calls;
    calls.swap(carSoundRecorder().calls);
    return calls;
}

std::vector<CarSoundCall> carSoundCallsOf(const std::vector<CarSoundCall>& calls, char kind, int id)
{
    std::vector<CarSoundCall> out;
    for (const CarSoundCall& c : calls)
        if (c.kind == kind && c.id == id)
            out.push_back(c);
    return out;
}

// The volume a sound got this frame, from its play or its set-volume call;
// -1 when it got none.
float carSoundVolumeOf(const std::vector<CarSoundCall>& calls, int id)
{
    float v = -1.0f;
    for (const CarSoundCall& c : calls)
        if (c.id == id && (c.kind == 'P' || c.kind == 'V'))
            v = c.volume;
    return v;
}

float carSoundPitchOf(const std::vector<CarSoundCall>& calls, int id)
{
    float p = -1.0f;
    for (const CarSoundCall& c : calls)
        if (c.id == id && (c.kind == 'P' || c.kind == 'F'))
            p = c.pitch;
    return p;
}

bool carSoundIsPlayingNow(int id)
{
    for (const auto& entry : carSoundRecorder().playing)
        if (entry.second == id)
            return true;
    return false;
}

int* carSoundTable(std::initializer_list<int> values)
{
    int* table = new int[values.size()];
    int i = 0;
    for (int v : values)
        table[i++] = v;
    return table;
}

// Two recordings per family: at 1000 RPM (500 .. 2500) and 3000 RPM (2000 ..
// 5000). On load ids 10, 11 at volume 100; off load 20, 21 at volume 80.
CarSoundSettings* carSoundSettings()
{
    CarSoundSettings* s = new CarSoundSettings;
    s->maxRpm = 6000;
    s->startRpm = 1000;
    s->startLoad = 0;
    s->startGear = 1;
    s->ignoredGearA = -1;
    s->ignoredGearB = 0;
    s->onCount = 2;
    s->onIds = carSoundTable({10, 11});
    s->onVolume = 100.0f;
    s->onRpms = carSoundTable({1000, 3000});
    s->onLows = carSoundTable({500, 2000});
    s->onHighs = carSoundTable({2500, 5000});
    s->offCount = 2;
    s->offIds = carSoundTable({20, 21});
    s->offVolume = 80.0f;
    s->offRpms = carSoundTable({1000, 3000});
    s->offLows = carSoundTable({500, 2000});
    s->offHighs = carSoundTable({2500, 5000});
    return s;
}

const float kCarSoundGains4[] = {0.0f, 0.0955f, 0.3455f, 0.6545f, 0.9045f, 1.0f};

class CarSoundsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetShared();
        CarSounds::RegisterCallbacks(carSoundRecordingCallbacks());
    }
    void TearDown() override
    {
        delete Model;
        Model = nullptr;
        resetShared();
    }

    static void resetShared()
    {
        CarSounds::Clean();
        CarSounds::s_onOffCrossFadeDuration = 4;
        carSoundRecorder() = CarSoundRecorder();
    }

    // A model set up from the standard settings after `adjust` changed them.
    template <typename F>
    CarSounds& make(F adjust)
    {
        CarSoundSettings* s = carSoundSettings();
        adjust(*s);
        delete Model;
        Model = new CarSounds;
        Model->Init(s);
        delete s;
        return *Model;
    }
    CarSounds& make()
    {
        return make([](CarSoundSettings&) {});
    }

    // One frame; the calls it made.
    std::vector<CarSoundCall> frame(int rpm, int load, int gear = 1, bool startTrigger = false, int state = 1)
    {
        CarSoundParameters p;
        p.state = state;
        p.startTrigger = startTrigger;
        p.rpm = rpm;
        p.load = load;
        p.gear = gear;
        p.volumeScale = 1.0f;
        p.blowOffInput = rpm;
        p.boostInput = rpm;
        takeCarSoundCalls();
        Model->Update(&p);
        return takeCarSoundCalls();
    }

    CarSounds* Model = nullptr;
};

// ---- fades ----

TEST_F(CarSoundsTest, GainTableRisesAlongAHalfCosine)
{
    SoundFade::InitFadeGains(4);
    ASSERT_EQ(SoundFade::s_nbFadeFrames, 4);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(SoundFade::s_fadeGains[i], kCarSoundGains4[i], 5e-5) << i;

    // The cross-fade length is clamped to 0 .. 10 and stored clamped.
    struct Case
    {
        int asked;
        int stored;
    } cases[] = {{-1, 0}, {0, 0}, {4, 4}, {10, 10}, {11, 10}};
    for (const Case& c : cases)
    {
        CarSounds::InitOnOffCrossFadeGains(c.asked);
        EXPECT_TRUE(CarSounds::s_onOffFadingInitialized);
        EXPECT_EQ(CarSounds::s_onOffCrossFadeDuration, c.stored) << c.asked;
        EXPECT_EQ(SoundFade::s_nbFadeFrames, c.stored);
        EXPECT_NEAR(SoundFade::s_fadeGains[0], 0.0f, 1e-6);
        EXPECT_NEAR(SoundFade::s_fadeGains[c.stored + 1], 1.0f, 1e-6);
    }
}

TEST_F(CarSoundsTest, FadesWalkTheTableAndGoIdleOneUpdateLater)
{
    SoundFade::InitFadeGains(4);
    struct Case
    {
        int mode;
        std::vector<float> volumes; // at the start, then after each update
    } cases[] = {{SoundFade::FadingIn, {0.0955f, 0.3455f, 0.6545f, 0.9045f, 1.0f, 1.0f}},
                 {SoundFade::FadingOut, {0.9045f, 0.6545f, 0.3455f, 0.0955f, 0.0f, 0.0f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SoundFade fade;
        fade.StartFade(c.mode);
        EXPECT_EQ(fade.GetState(), c.mode);
        EXPECT_EQ(fade.GetNbRemainingFades(), 4);
        for (size_t step = 0; step < c.volumes.size(); ++step)
        {
            EXPECT_NEAR(fade.GetVolume(), c.volumes[step], 5e-5) << "step " << step;
            if (step == 2)
            {
                // Starting again in mid-fade changes nothing.
                fade.StartFade(c.mode == SoundFade::FadingIn ? SoundFade::FadingOut : SoundFade::FadingIn);
                EXPECT_EQ(fade.GetState(), c.mode);
                EXPECT_EQ(fade.GetNbRemainingFades(), 2);
            }
            if (step == 4)
            {
                EXPECT_EQ(fade.GetState(), c.mode); // last step, not yet idle
            }
            fade.Update();
        }
        EXPECT_EQ(fade.GetState(), SoundFade::Idle);
        EXPECT_EQ(fade.GetNbRemainingFades(), 0);
    }
}

// ---- the RPM filter ----

TEST_F(CarSoundsTest, RpmFilterSmoothsFromZeroAndAfterAJump)
{
    CarSounds& model = make([](CarSoundSettings& s) {
        s.rpmFilterOn = true;
        s.rpmFilterCutoff = 0.1f;
    });
    const int firstFrames[] = {267, 463, 607, 712, 789};
    for (int expected : firstFrames)
    {
        frame(1000, 0);
        EXPECT_EQ(model.GetRpm(), expected);
    }
    for (int i = 0; i < 60; ++i)
        frame(1000, 0);
    EXPECT_GE(model.GetRpm(), 999);
    frame(2000, 0);
    EXPECT_EQ(model.GetRpm(), 1267);

    // The filter's own steps, with a cut-off set afresh: it starts from 0.
    model.SetRPMFilterCoefficients(0.1f);
    EXPECT_EQ(model.FilterRPMValues(1000), 267);
    EXPECT_EQ(model.FilterRPMValues(1000), 463);
}

TEST_F(CarSoundsTest, InterpolationsLinearAndFlatEnded)
{
    EXPECT_FLOAT_EQ(CarSounds::InterpolateLinear(0, 100, 25, 0.0f, 8.0f), 2.0f);
    EXPECT_FLOAT_EQ(CarSounds::InterpolateLinear(100, 200, 200, 4.0f, 2.0f), 2.0f);
    struct Case
    {
        int x;
        float expected;
    } cases[] = {{0, 0.0f}, {25, 0.146447f}, {50, 0.5f}, {75, 0.853553f}, {100, 1.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(CarSounds::InterpolateFlatEnded(0, 100, c.x, 0.0f, 10.0f), 10.0f * c.expected, 1e-4) << c.x;
    // Equal ends: the value itself, whatever the range.
    EXPECT_EQ(CarSounds::InterpolateFlatEnded(5, 5, 7, 3.0f, 3.0f), 3.0f);
}

// ---- the two families ----

TEST_F(CarSoundsTest, FirstUpdateOffLoadFadesTheOffFamilyIn)
{
    make();
    for (int f = 0; f < 6; ++f)
    {
        const std::vector<CarSoundCall> calls = frame(1000, 0);
        // 1000 RPM lies in the first recording's range only.
        EXPECT_NEAR(carSoundVolumeOf(calls, 20), 80.0f * kCarSoundGains4[f < 5 ? f + 1 : 5], 0.01) << "frame " << f;
        EXPECT_FLOAT_EQ(carSoundPitchOf(calls, 20), 1.0f);
        EXPECT_TRUE(carSoundCallsOf(calls, 'P', 21).empty());
        EXPECT_TRUE(carSoundCallsOf(calls, 'P', 10).empty());
        EXPECT_TRUE(carSoundCallsOf(calls, 'P', 11).empty());
    }
    EXPECT_TRUE(carSoundIsPlayingNow(20));
    EXPECT_FALSE(carSoundIsPlayingNow(10));
}

TEST_F(CarSoundsTest, LoadComingOnCrossFadesTheFamilies)
{
    make();
    for (int f = 0; f < 6; ++f)
        frame(1000, 0);
    // Frame k: the on family starts at 0.0955 of its volume, the off one
    // begins to fall.
    for (int step = 0; step <= 4; ++step)
    {
        SCOPED_TRACE(step);
        const std::vector<CarSoundCall> calls = frame(1000, 1);
        EXPECT_NEAR(carSoundVolumeOf(calls, 10), 100.0f * kCarSoundGains4[step + 1], 0.01);
        if (step < 4)
        {
            EXPECT_NEAR(carSoundVolumeOf(calls, 20), 80.0f * kCarSoundGains4[4 - step], 0.01);
            EXPECT_TRUE(carSoundCallsOf(calls, 'S', 20).empty());
        }
        else
        {
            // At frame k + 4 the off family is at 0 and stopped.
            EXPECT_EQ(carSoundCallsOf(calls, 'S', 20).size(), 1u);
            EXPECT_EQ(carSoundVolumeOf(calls, 20), -1.0f);
        }
    }
    EXPECT_FALSE(carSoundIsPlayingNow(20));
    EXPECT_NEAR(carSoundVolumeOf(frame(1000, 1), 10), 100.0f, 0.01);
}

TEST_F(CarSoundsTest, SwitchingFasterThanAFadeNeitherRestartsNorAdvancesIt)
{
    CarSounds& model = make();
    for (int f = 0; f < 6; ++f)
        frame(1000, 0);
    frame(1000, 1); // load on: the on family fades in, the off one out
    ASSERT_EQ(model.GetOnFade()->GetNbRemainingFades(), 4);
    const std::vector<CarSoundCall> calls = frame(1000, 0); // and off again at once
    EXPECT_EQ(model.GetOnFade()->GetState(), SoundFade::FadingIn);
    EXPECT_EQ(model.GetOnFade()->GetNbRemainingFades(), 4);
    EXPECT_EQ(model.GetOffFade()->GetState(), SoundFade::FadingOut);
    EXPECT_EQ(model.GetOffFade()->GetNbRemainingFades(), 4);
    EXPECT_NEAR(carSoundVolumeOf(calls, 10), 100.0f * 0.0955f, 0.01);
    EXPECT_NEAR(carSoundVolumeOf(calls, 20), 80.0f * 0.9045f, 0.01);
    // Steady again: both advance.
    frame(1000, 0);
    EXPECT_EQ(model.GetOnFade()->GetNbRemainingFades(), 3);
}

TEST_F(CarSoundsTest, AFirstUpdateUnderLoadFadesTheOnFamilyIn)
{
    // Whatever the start load, the first frame's own load decides which
    // family sounds; before, a car that started under load stayed silent.
    for (int startLoad : {0, 1})
    {
        SCOPED_TRACE(startLoad);
        make([startLoad](CarSoundSettings& s) { s.startLoad = startLoad; });
        const std::vector<CarSoundCall> calls = frame(1000, 1);
        EXPECT_NEAR(carSoundVolumeOf(calls, 10), 100.0f * 0.0955f, 0.01);
        EXPECT_TRUE(carSoundCallsOf(calls, 'P', 20).empty());
        EXPECT_NEAR(carSoundVolumeOf(frame(1000, 1), 10), 100.0f * 0.3455f, 0.01);
    }
    // And the off family when the first frame is off load, whatever the
    // start load.
    make([](CarSoundSettings& s) { s.startLoad = 1; });
    EXPECT_NEAR(carSoundVolumeOf(frame(1000, 0), 20), 80.0f * 0.0955f, 0.01);
}

TEST_F(CarSoundsTest, RangeEdgesStartSilenceAndStopRecordings)
{
    make();
    for (int f = 0; f < 6; ++f)
        frame(1000, 0); // the off family at full volume 80
    struct Case
    {
        int rpm;
        float volume20; // -1: no call for it
        bool playing20;
        float volume21;
        bool playing21;
    } cases[] = {
        // Exactly at the second recording's low: it starts, silent, since
        // the first one's high lies above.
        {2000, 80.0f, true, 0.0f, true},
        // Across the overlap the first falls and the second rises.
        {2250, 40.0f, true, 40.0f, true},
        // Exactly at the first one's high: silent but playing.
        {2500, 0.0f, true, 80.0f, true},
        // 20 above its high still plays, silent; 21 above stops it.
        {2520, 0.0f, true, 80.0f, true},
        {2521, -1.0f, false, 80.0f, true},
        // Back below the second one's low: silent within the margin,
        // stopped past it; the first one starts again.
        {1990, 80.0f, true, 0.0f, true},
        {1979, 80.0f, true, -1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rpm);
        const std::vector<CarSoundCall> calls = frame(c.rpm, 0);
        EXPECT_NEAR(carSoundVolumeOf(calls, 20), c.volume20, 0.01);
        EXPECT_EQ(carSoundIsPlayingNow(20), c.playing20);
        EXPECT_NEAR(carSoundVolumeOf(calls, 21), c.volume21, 0.01);
        EXPECT_EQ(carSoundIsPlayingNow(21), c.playing21);
        if (c.playing21)
        {
            EXPECT_FLOAT_EQ(carSoundPitchOf(calls, 21), static_cast<float>(c.rpm) / 3000.0f);
        }
        if (c.playing20)
        {
            EXPECT_FLOAT_EQ(carSoundPitchOf(calls, 20), static_cast<float>(c.rpm) / 1000.0f);
        }
    }
}

TEST_F(CarSoundsTest, ARecordingWithoutARecordedRpmPlaysAsRecorded)
{
    make([](CarSoundSettings& s) { s.offRpms[0] = 0; });
    const std::vector<CarSoundCall> calls = frame(1000, 0);
    ASSERT_EQ(carSoundCallsOf(calls, 'P', 20).size(), 1u);
    EXPECT_EQ(carSoundPitchOf(calls, 20), 1.0f);
}

// ---- rumble, start-up, clutch ----

TEST_F(CarSoundsTest, RumbleSoundsOnlyStrictlyBetweenItsBounds)
{
    auto rumble = [](bool offLoadOnly, bool followsRpm, int ref) {
        return [=](CarSoundSettings& s) {
            s.rumbleOn = true;
            s.rumbleOffLoadOnly = offLoadOnly;
            s.rumblePitchFollowsRpm = followsRpm;
            s.rumbleId = 30;
            s.rumbleVolume = 50.0f;
            s.rumbleRefRpm = ref;
            s.rumbleFullRpm = 1500;
            s.rumbleMinRpm = 500;
            s.rumbleMaxRpm = 3000;
        };
    };
    make(rumble(true, true, 1000));
    struct Case
    {
        int rpm;
        int load;
        float volume; // -1: not playing
        float pitch;
    } cases[] = {
        {500, 0, -1.0f, 0.0f},   {501, 0, 0.05f, 0.501f}, {1000, 0, 25.0f, 1.0f}, {1500, 0, 50.0f, 1.5f},
        {2999, 0, 50.0f, 2.999f}, {3000, 0, -1.0f, 0.0f},  {2000, 0, 50.0f, 2.0f}, {2000, 1, -1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rpm << " load " << c.load);
        const std::vector<CarSoundCall> calls = frame(c.rpm, c.load);
        EXPECT_EQ(carSoundIsPlayingNow(30), c.volume >= 0.0f);
        if (c.volume >= 0.0f)
        {
            EXPECT_NEAR(carSoundVolumeOf(calls, 30), c.volume, 1e-3);
            EXPECT_NEAR(carSoundPitchOf(calls, 30), c.pitch, 1e-5);
        }
    }

    // Under load too when not off-load-only; pitch 1.0 when it does not
    // follow the RPM, and when its reference RPM is 0.
    for (auto adjust : {rumble(false, false, 1000), rumble(false, true, 0)})
    {
        make(adjust);
        const std::vector<CarSoundCall> calls = frame(2000, 1);
        EXPECT_TRUE(carSoundIsPlayingNow(30));
        EXPECT_EQ(carSoundPitchOf(calls, 30), 1.0f);
    }
}

TEST_F(CarSoundsTest, StartupPlaysOnTheTriggerUnlessPlaying)
{
    make([](CarSoundSettings& s) {
        s.startupOn = true;
        s.startupId = 40;
        s.startupVolume = 70.0f;
    });
    EXPECT_TRUE(carSoundCallsOf(frame(1000, 0), 'P', 40).empty());
    const std::vector<CarSoundCall> first = carSoundCallsOf(frame(1000, 0, 1, true), 'P', 40);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(first[0].loop);
    EXPECT_FLOAT_EQ(first[0].volume, 70.0f);
    EXPECT_FLOAT_EQ(first[0].pitch, 1.0f);
    EXPECT_TRUE(carSoundCallsOf(frame(1000, 0, 1, true), 'P', 40).empty()); // still playing
    carSoundRecorder().playing.erase(first[0].handle);              // it ended
    EXPECT_EQ(carSoundCallsOf(frame(1000, 0, 1, true), 'P', 40).size(), 1u);
}

TEST_F(CarSoundsTest, ClutchAtEachCountedGearChange)
{
    make([](CarSoundSettings& s) {
        s.clutchOn = true;
        s.clutchId = 50;
        s.clutchVolume = 60.0f;
        s.startGear = 2;
    });
    // Ignored gears are -1 and 0: changes from or to them do not count.
    struct Case
    {
        int gear;
        bool plays;
    } cases[] = {{2, false}, {3, true}, {4, true}, {0, false}, {2, false}, {-1, false}, {3, false}, {2, true}};
    for (const Case& c : cases)
    {
        const std::vector<CarSoundCall> plays = carSoundCallsOf(frame(1000, 0, c.gear), 'P', 50);
        EXPECT_EQ(plays.size(), c.plays ? 1u : 0u) << "to gear " << c.gear;
        if (!plays.empty())
        {
            EXPECT_FALSE(plays[0].loop);
        }
    }
}

// ---- turbo ----

void carSoundTurbo(TurboSoundSettings& t)
{
    t.whistleId = 60;
    t.whistlePitchDepth = 0.4f;
    t.whistleVolume = 30.0f;
    t.boostId = 61;
    t.boostVolume = 20.0f;
    t.blowOffCount = 3;
    t.blowOffIds = carSoundTable({70, 71, 72});
    t.blowOffVolume = 90.0f;
}

TEST_F(CarSoundsTest, TurboWhistleAndBoostFollowTheInput)
{
    // Defaults from the maximum RPM 6000: whistle reference 1800, full 3600
    // and min 480; boost full 6000, min 0.
    make([](CarSoundSettings& s) {
        s.turboOn = true;
        carSoundTurbo(s.turbo);
    });
    auto whistle = [](int x) { return CarSounds::InterpolateFlatEnded(480, 3600, x, 0.0f, 30.0f); };
    auto boost = [](int x) { return CarSounds::InterpolateFlatEnded(0, 6000, x, 0.0f, 20.0f); };
    struct Case
    {
        int input;
        float whistle;
        float boost;
    } cases[] = {
        {480, 0.0f, boost(480)},          {481, whistle(481), boost(481)}, {2040, 15.0f, boost(2040)},
        {3000, whistle(3000), 10.0f},     {3600, 30.0f, boost(3600)},      {3601, 30.0f, boost(3601)},
        {6000, 30.0f, 20.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        const std::vector<CarSoundCall> calls = frame(c.input, 1);
        EXPECT_NEAR(carSoundVolumeOf(calls, 60), c.whistle, 1e-4);
        EXPECT_NEAR(carSoundVolumeOf(calls, 61), c.boost, 1e-4);
        const float r = static_cast<float>(c.input) / 1800.0f;
        EXPECT_NEAR(carSoundPitchOf(calls, 60), r + (1.0f - r) * 0.6f, 1e-5);
        EXPECT_TRUE(carSoundCallsOf(calls, 'F', 61).empty()); // the boost layer keeps pitch 1.0
    }
    EXPECT_GT(whistle(481), 0.0f);
    EXPECT_LT(whistle(481), 1e-3f);

    // Custom thresholds replace the defaults.
    make([](CarSoundSettings& s) {
        s.turboOn = true;
        carSoundTurbo(s.turbo);
        s.turbo.custom = true;
        s.turbo.whistleRefRpm = 1000;
        s.turbo.whistleFullRpm = 2000;
        s.turbo.whistleMinRpm = 1000;
        s.turbo.boostFullRpm = 1500;
        s.turbo.boostMinRpm = 1000;
    });
    const std::vector<CarSoundCall> calls = frame(1500, 1);
    EXPECT_NEAR(carSoundVolumeOf(calls, 60), 15.0f, 1e-4);
    EXPECT_NEAR(carSoundVolumeOf(calls, 61), 20.0f, 1e-4);
    EXPECT_NEAR(carSoundPitchOf(calls, 60), 1.5f + (1.0f - 1.5f) * 0.6f, 1e-5);
}

TEST_F(CarSoundsTest, AWhistleWithoutAReferencePlaysAsRecorded)
{
    // A maximum RPM below 4 makes the default reference 0.
    make([](CarSoundSettings& s) {
        s.maxRpm = 3;
        s.turboOn = true;
        carSoundTurbo(s.turbo);
    });
    const std::vector<CarSoundCall> calls = frame(2, 1);
    ASSERT_EQ(carSoundCallsOf(calls, 'P', 60).size(), 1u);
    EXPECT_EQ(carSoundPitchOf(calls, 60), 1.0f);
}

TEST_F(CarSoundsTest, BlowOffRecordingByIntervalAtGearChangesAndThrottleLifts)
{
    // Default thresholds for 5000 RPM and three recordings: 5000 - 1666 =
    // 3334, 3334 - 1666 = 1668, and 0.
    struct Case
    {
        int input;
        int id; // -1: none
    } cases[] = {{0, -1}, {1, 70}, {1668, 70}, {1669, 71}, {3334, 71}, {3335, 72}, {4999, 72}, {5000, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        make([](CarSoundSettings& s) {
            s.maxRpm = 5000;
            s.turboOn = true;
            carSoundTurbo(s.turbo);
        });
        frame(c.input, 1, 1);
        // A counted gear change.
        std::vector<CarSoundCall> calls = frame(c.input, 1, 2);
        for (int id : {70, 71, 72})
            EXPECT_EQ(carSoundCallsOf(calls, 'P', id).size(), id == c.id ? 1u : 0u) << id;
        // Not again while it plays, even at a throttle lift.
        calls = frame(c.input, 0, 2);
        EXPECT_TRUE(carSoundCallsOf(calls, 'P', c.id).empty());
        // Once it ended, a throttle lift plays it again.
        for (auto it = carSoundRecorder().playing.begin(); it != carSoundRecorder().playing.end();)
            it = it->second >= 70 && it->second <= 72 ? carSoundRecorder().playing.erase(it) : std::next(it);
        frame(c.input, 1, 2);
        calls = frame(c.input, 0, 2);
        if (c.id >= 0)
        {
            EXPECT_EQ(carSoundCallsOf(calls, 'P', c.id).size(), 1u);
            EXPECT_FLOAT_EQ(carSoundCallsOf(calls, 'P', c.id)[0].volume, 90.0f);
        }
        // A steady frame plays nothing.
        EXPECT_TRUE(carSoundCallsOf(frame(c.input, 0, 2), 'P', c.id).empty());
    }

    // A custom table with its own input.
    make([](CarSoundSettings& s) {
        s.turboOn = true;
        carSoundTurbo(s.turbo);
        s.turbo.customBlowOff = true;
        s.turbo.blowOffThresholds = carSoundTable({100, 200, 300, 400});
    });
    frame(1000, 1, 1);
    CarSoundParameters p;
    p.state = 1;
    p.rpm = 1000;
    p.load = 1;
    p.gear = 2;
    p.volumeScale = 1.0f;
    p.boostInput = 1000;
    p.blowOffInput = 250;
    Model->Update(&p);
    const std::vector<CarSoundCall> calls = takeCarSoundCalls();
    EXPECT_EQ(carSoundCallsOf(calls, 'P', 71).size(), 1u);
    EXPECT_TRUE(carSoundCallsOf(calls, 'P', 70).empty());
}

TEST_F(CarSoundsTest, ReplacedAndRemovedTurboLayersLeaveNothingBehind)
{
    CarSounds& model = make([](CarSoundSettings& s) {
        s.turboOn = true;
        carSoundTurbo(s.turbo);
    });
    frame(2000, 1);
    ASSERT_TRUE(carSoundIsPlayingNow(60));

    // A second set of turbo layers replaces the first: its sounds stop.
    TurboSoundSettings second;
    carSoundTurbo(second);
    second.whistleId = 65;
    model.AddTurboSounds(&second);
    EXPECT_FALSE(carSoundIsPlayingNow(60));
    EXPECT_FALSE(carSoundIsPlayingNow(61));
    frame(2000, 1);
    EXPECT_TRUE(carSoundIsPlayingNow(65));

    // Switched off, the turbo's sounds still stop with the car and its
    // tables are freed (the leak checker would see them otherwise).
    model.RemoveTurboSounds(nullptr);
    frame(2000, 1);
    delete Model;
    Model = nullptr;
    EXPECT_TRUE(carSoundRecorder().playing.empty());
}

// ---- stubs and stopping ----

TEST_F(CarSoundsTest, UnansweredPlaysAreTriedAgainNextFrame)
{
    make();
    carSoundRecorder().refusePlays = true;
    EXPECT_EQ(carSoundCallsOf(frame(1000, 0), 'P', 20).size(), 1u);
    EXPECT_EQ(carSoundCallsOf(frame(1000, 0), 'P', 20).size(), 1u);
    carSoundRecorder().refusePlays = false;
    EXPECT_EQ(carSoundCallsOf(frame(1000, 0), 'P', 20).size(), 1u);
    EXPECT_TRUE(carSoundCallsOf(frame(1000, 0), 'P', 20).empty());

    // With the stubs in place nothing reaches the table, and nothing breaks.
    CarSounds::UnregisterCallbacks();
    EXPECT_TRUE(frame(1000, 1).empty());
    EXPECT_EQ(CarSoundCallbacks::PlayStub(1, true, 1.0f, 1.0f), -1);
    EXPECT_FALSE(CarSoundCallbacks::IsSoundPlayingStub(1, 1));
}

TEST_F(CarSoundsTest, StoppingTakesExactlyTheSoundsWithHandles)
{
    auto layers = [](CarSoundSettings& s) {
        s.rumbleOn = true;
        s.rumbleId = 30;
        s.rumbleVolume = 50.0f;
        s.rumbleRefRpm = 1000;
        s.rumbleFullRpm = 1500;
        s.rumbleMinRpm = 500;
        s.rumbleMaxRpm = 3000;
        s.startupOn = true;
        s.startupId = 40;
        s.clutchOn = true;
        s.clutchId = 50;
        s.turboOn = true;
        carSoundTurbo(s.turbo);
    };
    make(layers);
    frame(2000, 0, 1, true); // off family (20, 21), rumble, start-up, whistle, boost, a blow-off
    frame(2000, 0, 2);       // the clutch
    const std::map<int, int> before = carSoundRecorder().playing;
    ASSERT_GE(before.size(), 7u);

    // States other than 1 and 2 do nothing at all.
    for (int state : {0, 3, -1})
        EXPECT_TRUE(frame(2000, 1, 3, true, state).empty()) << state;

    // State 2 stops every sound that has a handle, once each.
    const std::vector<CarSoundCall> calls = frame(2000, 0, 2, false, 2);
    std::map<int, int> stopped;
    for (const CarSoundCall& c : calls)
    {
        EXPECT_EQ(c.kind, 'S');
        EXPECT_GE(c.handle, 0);
        stopped[c.handle] = c.id;
    }
    EXPECT_EQ(stopped, before);
    EXPECT_EQ(calls.size(), before.size());
    // Nothing is left to stop a second time, nor by the destructor.
    EXPECT_TRUE(frame(2000, 0, 2, false, 2).empty());
    delete Model;
    Model = nullptr;
    EXPECT_TRUE(takeCarSoundCalls().empty());

    // The destructor alone stops them the same way.
    make(layers);
    frame(2000, 0, 1, true);
    const size_t playing = carSoundRecorder().playing.size();
    takeCarSoundCalls();
    delete Model;
    Model = nullptr;
    const std::vector<CarSoundCall> destroyed = takeCarSoundCalls();
    EXPECT_EQ(destroyed.size(), playing);
    EXPECT_TRUE(carSoundRecorder().playing.empty());
}

} // namespace

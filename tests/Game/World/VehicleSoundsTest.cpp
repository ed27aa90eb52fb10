// The driven car's sounds: the engine pitch inside each gear band, the
// engine model fed RPM and a held load, the landing and the driving sounds
// while the player drives, and the silence when the player gets out.
#include "VehicleFixture.h"

#include "Core/CarSoundSettings.h"
#include "Core/CarSounds.h"
#include "Core/SoundManager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace worldobjects;
using namespace vehicletests;
using testsupport::VehicleDesc;

namespace
{

// What the engine model asked of the sound system.
struct EngineSoundLog
{
    int plays = 0, stops = 0;
    std::vector<int> playing;
};

EngineSoundLog& engineLog()
{
    static EngineSoundLog log;
    return log;
}

bool logIsPlaying(int, int handle)
{
    for (int h : engineLog().playing)
        if (h == handle)
            return true;
    return false;
}
int logPlay(int, bool, float, float)
{
    const int handle = 500 + engineLog().plays++;
    engineLog().playing.push_back(handle);
    return handle;
}
void logStop(int, int) { ++engineLog().stops; }
void logPitch(int, int, float) {}
void logVolume(int, int, float) {}

class VehicleSoundsTest : public VehicleTest
{
protected:
    void SetUp() override
    {
        VehicleTest::SetUp();
        engineLog() = EngineSoundLog();
        CarSounds::Clean();
        CarSoundCallbacks table;
        table.IsSoundPlaying = &logIsPlaying;
        table.Play = &logPlay;
        table.Stop = &logStop;
        table.SetPitch = &logPitch;
        table.SetVolume = &logVolume;
        CarSounds::RegisterCallbacks(table);
    }
    void TearDown() override
    {
        VehicleTest::TearDown();
        CarSounds::Clean();
    }
};

TEST_F(VehicleSoundsTest, TheEnginePitchRunsAcrossEachGearsBand)
{
    // The car's gearbox changes up at 50, 90, 130 and 160 km/h.
    Vehicle* v = car();
    ASSERT_EQ(0, v->getGearProfile());
    const struct
    {
        int gear;
        unsigned kmh;
        float fraction, value;
    } rows[] = {
        {1, 30, 0.6f, 10.0f},          // band 0..50
        {2, 70, 0.5f, 50.0f},          // band 50..90
        {3, 90, 0.0f, 50.0f},          // the band's foot
        {2, 40, 0.0f, 0.0f},           // below the band: clamped, never negative
        {-1, 100, 1.0f, 100.0f},       // reverse reads the first band, clamped
        {5, 170, 1.0f / 3, 150.0f},    // top gear: the last band's width, 30
        {5, 200, 1.0f / 3, 180.0f},    // past its end the fraction stays
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(testing::Message() << "gear " << r.gear << " at " << r.kmh);
        v->setGear(r.gear);
        v->_adjustEnginePitch(r.kmh);
        EXPECT_NEAR(r.fraction, v->getEnginePitchFraction(), 1e-4f);
        EXPECT_NEAR(r.value, v->getEnginePitchValue(), 1e-3f);
    }
}

TEST_F(VehicleSoundsTest, TheCarSoundStepHoldsTheLoadTenFramesAndStopsOnce)
{
    Vehicle* v = car();
    ASSERT_EQ(1, v->getEngineSound());
    v->startDriving();
    EXPECT_EQ(1, v->getCarSoundState());
    v->setGear(1);
    v->_adjustEnginePitch(0);
    v->UpdateCarSounds();
    EXPECT_EQ(v->getIdleRpm(), v->getCarSoundParameters()->rpm);
    EXPECT_GT(engineLog().plays, 0) << "the first step starts the engine";
    EXPECT_EQ(0, v->getLastLoad());
    // Revving: rpm = pitch / top speed x range + idle.
    v->_adjustEnginePitch(48);
    v->UpdateCarSounds();
    EXPECT_EQ(static_cast<int>(46.0f / v->getTopSpeedKmh() * v->getRpmRange()) + v->getIdleRpm(),
              v->getCarSoundParameters()->rpm);
    EXPECT_EQ(1, v->getLastLoad());
    EXPECT_FALSE(v->getCarSoundParameters()->startTrigger);
    // Falling rpm would drop the load; it is held for the rest of ten frames.
    int frames = 1;
    for (unsigned kmh = 47; kmh >= 30; --kmh)
    {
        v->_adjustEnginePitch(kmh);
        v->UpdateCarSounds();
        if (v->getLastLoad() != 1)
            break;
        ++frames;
    }
    EXPECT_EQ(10, frames);
    EXPECT_EQ(0, v->getLastLoad());
    // Getting out: one stopping step, then silence.
    ASSERT_GT(engineLog().plays, 0);
    v->_cleanupSounds();
    EXPECT_EQ(0, v->getCarSoundState());
    EXPECT_GT(engineLog().stops, 0);
    const int stops = engineLog().stops;
    v->UpdateCarSounds();
    EXPECT_EQ(stops, engineLog().stops);
    EXPECT_EQ(SoundManager::getInstance()->getRadioStation(), v->getSavedRadioStation());
}

TEST_F(VehicleSoundsTest, NoTopSpeedIdlesInsteadOfDividingByZero)
{
    VehicleDesc d = testsupport::carRecord("car_01", "./car.bcol");
    d.topSpeed = 0;
    Vehicle* v = loadCar(d);
    v->startDriving();
    v->_adjustEnginePitch(40);
    v->UpdateCarSounds();
    EXPECT_EQ(v->getIdleRpm(), v->getCarSoundParameters()->rpm);
}

TEST_F(VehicleSoundsTest, DriveSoundsLandingAndTheEngineFlagWhileThePlayerDrives)
{
    Vehicle* v = car();
    for (int w = 0; w < 4; ++w)
        v->setWheelOnGround(w, false);
    v->playDriveSfx(30);
    EXPECT_FALSE(v->getLandingLatch()) << "nobody drives";
    EXPECT_FALSE(v->getEngineSoundFlag());

    v->startDriving();
    v->playDriveSfx(30);
    EXPECT_TRUE(v->getLandingLatch());
    EXPECT_TRUE(v->getEngineSoundFlag());
    v->setWheelOnGround(Vehicle::WHEEL_BACK_LEFT, true);
    v->playDriveSfx(30);
    EXPECT_FALSE(v->getLandingLatch());
    const int landed = v->getLastImpactSound();
    EXPECT_TRUE(landed == 90 || landed == 82 || landed == 81) << landed;

    // 1 km/h keeps the pitch and clears the flag.
    v->setGear(1);
    v->playDriveSfx(25);
    const float pitch = v->getEnginePitchValue();
    v->playDriveSfx(1);
    EXPECT_FALSE(v->getEngineSoundFlag());
    EXPECT_EQ(pitch, v->getEnginePitchValue());

    // Without a sound device the skid cannot start: its flag stays clear so
    // the next frame tries again.
    for (int w = 0; w < 4; ++w)
        v->setWheelOnGround(w, true);
    v->setSkid(0.5f);
    v->playDriveSfx(30);
    EXPECT_FALSE(v->isSkidSoundPlaying());
}

TEST_F(VehicleSoundsTest, RegisteringInstallsTheSoundManagersCallbacks)
{
    Vehicle::RegisterCarSoundsCallbacks();
    EXPECT_EQ(&SoundManager::isSoundPlayingCallback, CarSounds::s_SoundCallbacks.IsSoundPlaying);
    EXPECT_EQ(&SoundManager::playSoundCallback, CarSounds::s_SoundCallbacks.Play);
    EXPECT_EQ(&SoundManager::stopSoundCallback, CarSounds::s_SoundCallbacks.Stop);
    EXPECT_EQ(&SoundManager::setPitchCallback, CarSounds::s_SoundCallbacks.SetPitch);
    EXPECT_EQ(&SoundManager::setVolumeCallback, CarSounds::s_SoundCallbacks.SetVolume);
    Vehicle::UnRegisterCarSoundsCallbacks();
    EXPECT_EQ(&CarSoundCallbacks::PlayStub, CarSounds::s_SoundCallbacks.Play);
}

} // namespace

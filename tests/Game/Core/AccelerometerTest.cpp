/*
 * Checks how tilt readings are scaled, stored and raised as EVENT_ACCELERATION. The fixture gives
 * a fresh application an event manager with a recorder attached, so each reading the accelerometer
 * raises lands in Readings; the last test runs with no manager.
 */
#include "Core/AccelerometerWin32.h"
#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

class AccelerationRecorder : public IEventReceiver
{
public:
    bool onEvent(const IEvent* e, const EventManager*) override
    {
        const auto* a = static_cast<const EvAcceleration*>(e);
        Readings.push_back({a->x, a->y, a->z});
        return true;
    }
    std::vector<std::vector<float>> Readings;
};

class AccelerometerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Application::ResetInstance();
        Events = new EventManager();
        Application::GetInstance()->setEventManager(Events);
        Events->attach(EVENT_ACCELERATION, &Recorder);
        // attach() is followed by refresh() before a reading is raised.
        Events->refresh();
    }
    void TearDown() override { Application::ResetInstance(); }

    EventManager* Events = nullptr;
    AccelerationRecorder Recorder;
    AccelerometerWin32 Tilt;
};

} // namespace

TEST_F(AccelerometerTest, AxesAreScaledAndRaisedOnce)
{
    // Axis 1 = 32767, axis 0 = -32768, axis 2 = 0.
    Tilt.movedFromAxes(-32768, 32767, 0);
    // X comes from axis 1 and Y from axis 0, full scale being 1.2: 32767 / 32768 * 1.2 = 1.19996.
    EXPECT_NEAR(Tilt.getX(), 1.19996f, 1e-5f);
    EXPECT_FLOAT_EQ(Tilt.getY(), -1.2f);
    EXPECT_EQ(Tilt.getZ(), 0.0f);
    ASSERT_EQ(Recorder.Readings.size(), 1u);
    EXPECT_EQ(Recorder.Readings[0], (std::vector<float>{Tilt.getX(), Tilt.getY(), Tilt.getZ()}));
    EXPECT_EQ(AccelerometerBase::axisValue(16384), 0.6f);
}

TEST_F(AccelerometerTest, RestReadings)
{
    Tilt.setWide(true);
    Tilt.setWide(false);
    EXPECT_FALSE(Tilt.isWide());
    // Each setWide() call raises a rest reading: -0.5 on X when wide, on Y when not.
    EXPECT_EQ(Recorder.Readings, (std::vector<std::vector<float>>{{-0.5f, 0, 0}, {0, -0.5f, 0}}));

    Tilt.update(16);
    Tilt.clear();
    // Neither update() nor clear() raises a reading, so the count stays at two.
    EXPECT_EQ(Recorder.Readings.size(), 2u);
    duz::SEvent e;
    e.EventType = duz::EET_MOUSE_INPUT_EVENT;
    EXPECT_FALSE(Tilt.OnEvent(e));
}

TEST(AccelerometerNoManagerTest, ReadingKeptWithoutAnEventManager)
{
    Application::ResetInstance();
    AccelerometerWin32 tilt;
    tilt.moved(1, 2, 3);
    EXPECT_EQ(tilt.getZ(), 3.0f);
    Application::ResetInstance();
}

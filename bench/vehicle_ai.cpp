// Thirty AI cars driving the test city's lanes at 60 Hz: each frame every
// car's update with its AI (the way to its destination tested against the
// world, arrival, throttle and steering toward the point), one fixed step
// of every car's physics, the world step, every car's pose and frame end.
// A car within 600 of its destination takes the next point of its lane from
// the navigation walk, as the traffic controller does. The reference is the
// world step of the same bodies alone; the ratio (whole frame / world step)
// is printed after the table, and at the end how far the cars got.
#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "World/LevelObject.h"
#include "World/ObjectRecords.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"
#include "World/SceneNodeManager.h"
#include "World/Vehicle.h"
#include "Core/Application.h"
#include "citygen/CityGenerator.h"
#include "collada/CColladaDatabase.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "support/BenchTestCity.h"
#include "support/BenchTimes.h"
#include "support/CarSceneBuilder.h"
#include "support/TempDir.h"
#include "support/TestDevice.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace
{

using duz::core::vector3df;

const int kAICars = 30;

struct VehicleAIBenchCity
{
    VehicleAIBenchCity()
    {
        if (!city.ready())
            return;
        std::srand(7);
        const std::string bytes = testsupport::ObjectRecordWriter::vehicle(testsupport::carRecord("", "./car.bcol"));
        for (int i = 0; i < kAICars; ++i)
        {
            BufferStream buffer(0, static_cast<int>(bytes.size()), const_cast<char*>(bytes.data()));
            DataStream stream(buffer, DataStream::BIG);
            Structs::Vehicle record;
            record.Read(stream);
            // Half on the eastbound lane of the first street, half on the
            // westbound one beside it, 800 apart.
            const bool east = i % 2 == 0;
            record.position.x = -6000 + 800 * (i / 2);
            record.position.y = east ? -2200 : -2600;
            auto* car = new Vehicle(3);
            // A vehicle metatype: the way test gives it a car's width.
            car->setMetatype(7);
            car->Load(record);
            car->WarmUp();
            car->enable();
            car->SetRotation(vector3df(0, 0, east ? -90.0f : 90.0f));
            car->ResetBodyPosition();
            PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, car->GetPosition(),
                                                  car->getPhysicAttributes()->m_probes[0]);
            car->setSpeed();
            car->driveToLocation(nextPoint(car), false);
            cars.push_back(car);
            starts.push_back(car->GetPosition());
        }
        ok = PhysicAttributes::s_world != nullptr && PhysicAttributes::s_world->GetBodyCount() > 3 * kAICars;
        std::fprintf(stderr, "vehicle_ai: %d cars, %d bodies\n", static_cast<int>(cars.size()),
                     PhysicAttributes::s_world ? PhysicAttributes::s_world->GetBodyCount() : 0);
    }
    ~VehicleAIBenchCity()
    {
        // How far the cars got, to show they drove rather than stood.
        float moved = 0;
        for (std::size_t i = 0; i < cars.size(); ++i)
            moved += cars[i]->GetPosition().getDistanceFrom(starts[i]);
        if (!cars.empty())
            std::fprintf(stderr, "vehicle_ai: the cars ended %.0f from their starts on average\n",
                         moved / static_cast<float>(cars.size()));
        for (Vehicle* car : cars)
            delete car;
    }

    //! The next point of the car's lane, from the navigation walk.
    static vector3df nextPoint(Vehicle* car)
    {
        return car->getPhysicAttributes()->GetNextRandomPos(0, 1, car->GetPosition());
    }

    void frame()
    {
        const float dt = 1.0f / 60;
        for (Vehicle* car : cars)
                if (car->GetPosition().getDistanceFromSQ(car->getDestination()) < 600.0f * 600.0f)
                    car->driveToLocation(nextPoint(car), false);
        for (Vehicle* car : cars)
            car->Update(16);
        for (Vehicle* car : cars)
            car->UpdatePhysic(dt);
        PhysicAttributes::s_world->Step(dt, 10);
        for (Vehicle* car : cars)
            car->stepPhysic();
        for (Vehicle* car : cars)
            car->step();
    }

    testsupport::BenchTestCity city{"vehicle_ai", true, true};
    std::vector<Vehicle*> cars;
    std::vector<vector3df> starts;
    bool ok = false;
};

VehicleAIBenchCity& vehicleAIBenchCity()
{
    static VehicleAIBenchCity city;
    return city;
}

void BM_VehicleAIFrame(benchmark::State& state)
{
    VehicleAIBenchCity& city = vehicleAIBenchCity();
    if (!city.ok)
    {
        state.SkipWithError("the test city did not load");
        return;
    }
    for (auto _ : state)
        city.frame();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kAICars);
}

void BM_VehicleAIWorldStepAlone(benchmark::State& state)
{
    VehicleAIBenchCity& city = vehicleAIBenchCity();
    if (!city.ok)
    {
        state.SkipWithError("the test city did not load");
        return;
    }
    for (auto _ : state)
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kAICars);
}

BENCHMARK(BM_VehicleAIFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleAIWorldStepAlone)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return testsupport::runWithRatios(
        argc, argv,
        {{"BM_VehicleAIFrame", "BM_VehicleAIWorldStepAlone", "30 AI cars' frame / world step alone"}});
}

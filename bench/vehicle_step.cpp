// Thirty cars driven at 60 Hz over the test city's height map: each frame
// every car's update (inputs, engine force, gears, wheel spin), then one
// fixed step of every car's physics (grip, drive, steering, ground probes,
// wheels and springs), the world step and every car's pose, then every
// car's frame end (weight transfer, body tilt, wheels, shadow). The
// reference is the world step of the same bodies alone; the ratio (whole
// frame / world step) is printed after the table.
#include "Core/Application.h"
#include "World/LevelObject.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"
#include "World/SceneNodeManager.h"
#include "World/Vehicle.h"
#include "World/ObjectRecords.h"
#include "Core/BufferStream.h"
#include "Core/DataStream.h"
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
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace
{

const int kCars = 30;

struct VehicleBenchCity
{
    VehicleBenchCity()
    {
        if (!city.ready())
            return;
        const std::string bytes = testsupport::ObjectRecordWriter::vehicle(testsupport::carRecord("", "./car.bcol"));
        for (int i = 0; i < kCars; ++i)
        {
            BufferStream buffer(0, static_cast<int>(bytes.size()), const_cast<char*>(bytes.data()));
            DataStream stream(buffer, DataStream::BIG);
            Structs::Vehicle record;
            record.Read(stream);
            // Along the first street, 600 apart.
            record.position.x = -6200 + 600 * (i % 20);
            record.position.y = -4200 + 1600 * (i / 20);
            auto* car = new Vehicle(3);
            car->Load(record);
            car->WarmUp();
            car->ResetBodyPosition();
            // Round and round: full throttle on a steady lock.
            car->setHeldThrottle(1);
            car->setHeldSteering(i % 2 ? 0.6f : -0.6f);
            cars.push_back(car);
        }
        ok = PhysicAttributes::s_world != nullptr && PhysicAttributes::s_world->GetBodyCount() > 3 * kCars;
        std::fprintf(stderr, "vehicle_step: %d cars, %d bodies\n", static_cast<int>(cars.size()),
                     PhysicAttributes::s_world ? PhysicAttributes::s_world->GetBodyCount() : 0);
    }
    ~VehicleBenchCity()
    {
        for (Vehicle* car : cars)
            delete car;
    }

    testsupport::BenchTestCity city{"vehicle_step", true, false};
    std::vector<Vehicle*> cars;
    bool ok = false;
};

VehicleBenchCity& vehicleBenchCity()
{
    static VehicleBenchCity city;
    return city;
}

void BM_VehicleFrame(benchmark::State& state)
{
    VehicleBenchCity& city = vehicleBenchCity();
    if (!city.ok)
    {
        state.SkipWithError("the test city did not load");
        return;
    }
    const float dt = 1.0f / 60;
    for (auto _ : state)
    {
        for (Vehicle* car : city.cars)
            car->Update(16);
        for (Vehicle* car : city.cars)
            car->UpdatePhysic(dt);
        PhysicAttributes::s_world->Step(dt, 10);
        for (Vehicle* car : city.cars)
            car->stepPhysic();
        for (Vehicle* car : city.cars)
            car->step();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCars);
}

void BM_VehicleWorldStepAlone(benchmark::State& state)
{
    VehicleBenchCity& city = vehicleBenchCity();
    if (!city.ok)
    {
        state.SkipWithError("the test city did not load");
        return;
    }
    for (auto _ : state)
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCars);
}

BENCHMARK(BM_VehicleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleWorldStepAlone)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return testsupport::runWithRatios(
        argc, argv, {{"BM_VehicleFrame", "BM_VehicleWorldStepAlone", "30 cars' frame / world step alone"}});
}

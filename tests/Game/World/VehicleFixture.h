// A vehicle test: car files written, the physics world made, an event
// manager hearing the vehicle events, cars loaded from records and deleted
// after the test, and a frame of Update, fixed steps and step.
#pragma once

#include "WorldObjectFixture.h"

#include "Core/EventManager.h"
#include "Core/Events.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"
#include "World/Vehicle.h"

#include "support/CarSceneBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vehicletests
{
using namespace worldobjects;
using testsupport::VehicleDesc;

// Hears the vehicle events.
class VehicleEventCounter : public ::IEventReceiver
{
public:
    bool onEvent(const IEvent* event, const EventManager*) override
    {
        if (event->getEventID() == EVENT_VEHICLE_DESTROYED)
            ++Destroyed;
        if (event->getEventID() == EVENT_VEHICLE_DEACTIVATED)
            ++Deactivated;
        return true;
    }
    int Destroyed = 0;
    int Deactivated = 0;
};

class VehicleTest : public WorldObjectTest
{
protected:
    void SetUp() override
    {
        WorldObjectTest::SetUp();
        ASSERT_TRUE(testsupport::writeCarFiles(Folder));
        PhysicAttributes::InitWorld();
        Events = new EventManager();
        Application::GetInstance()->setEventManager(Events);
        Events->attach(EVENT_VEHICLE_DESTROYED, &Counter);
        Events->attach(EVENT_VEHICLE_DEACTIVATED, &Counter);
        Events->refresh();
    }
    void TearDown() override
    {
        for (Vehicle* v : Vehicles)
            delete v;
        Vehicles.clear();
        SceneNodeManager::getInstance()->tearDown();
        PhysicAttributes::reset();
        WorldObjectTest::TearDown();
    }

    Vehicle* loadCar(const VehicleDesc& d, int metatype = -1)
    {
        const auto record = readObjectRecord<Structs::Vehicle>(ObjectRecordWriter::vehicle(d));
        auto* v = new Vehicle(3);
        if (metatype >= 0)
            v->setMetatype(static_cast<std::uint8_t>(metatype));
        v->Load(record);
        v->WarmUp();
        Vehicles.push_back(v);
        return v;
    }
    Vehicle* car(const std::string& name = "car_01") { return loadCar(testsupport::carRecord(name, "./car.bcol")); }

    //! Deletes a car made by the fixture (cars of one place collide).
    void discard(Vehicle* v)
    {
        Vehicles.erase(std::find(Vehicles.begin(), Vehicles.end(), v));
        delete v;
    }

    //! One frame: Update, n fixed steps, step.
    static void frame(Vehicle* v, int steps = 1)
    {
        v->Update(16);
        for (int i = 0; i < steps; ++i)
        {
            v->UpdatePhysic(1.0f / 60);
            PhysicAttributes::s_world->Step(1.0f / 60, 10);
            v->stepPhysic();
        }
        v->step();
    }

    std::vector<Vehicle*> Vehicles;
    EventManager* Events = nullptr;
    VehicleEventCounter Counter;
};

} // namespace vehicletests

// The player with cars over the non-player character fixture: car files
// and player models written, the player's events heard, a car at (1000,
// 1000), the player at a point, walls, and frames of the player, a
// character and the physics.
#pragma once

#include "NPCFixture.h"

#include "Gameplay/ScriptManager.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"
#include "World/ZA3DAdavi.h"

#include "support/CarSceneBuilder.h"
#include "support/CharacterSceneBuilder.h"

#include <algorithm>

namespace playervehicletest
{

using namespace npctest;
using namespace playertest::PlayerCarState;

//! The player's events, by code.
class CarPlayerEvents : public ::IEventReceiver
{
public:
    bool onEvent(const IEvent* event, const EventManager*) override
    {
        Codes.push_back(static_cast<const EvPlayer*>(event)->code);
        return true;
    }
    bool heard(int code) const { return std::find(Codes.begin(), Codes.end(), code) != Codes.end(); }
    std::vector<int> Codes;
};

class PlayerVehicleTest : public NPCTest
{
protected:
    void SetUp() override
    {
        NPCTest::SetUp();
        ASSERT_TRUE(testsupport::writeCarFiles("."));
        ASSERT_TRUE(testsupport::writePlayerScenes("."));
        Events->attach(EVENT_PLAYER, &Player);
        Events->refresh();
    }
    void TearDown() override
    {
        Events->detach(EVENT_PLAYER, &Player);
        Events->refresh();
        for (phys::Body* b : Walls)
            PhysicAttributes::s_world->DestroyBody(b);
        Walls.clear();
        ScriptManager::getInstance()->forceCinematicState(0);
        ZA3DAdavi::s_vehicle = nullptr;
        NPCTest::TearDown();
    }
    //! A car at (1000, 1000): its left (driver's) door dummy at (1100, 960),
    //! its right one at (900, 960).
    Vehicle* car()
    {
        const auto record = worldobjects::readObjectRecord<Structs::Vehicle>(
            testsupport::ObjectRecordWriter::vehicle(testsupport::carRecord("car_01", "./car.bcol")));
        auto* v = new Vehicle(3);
        v->setMetatype(VehicleMetatype);
        v->Load(record);
        v->WarmUp();
        v->SetPosition(vector3df(1000, 1000, 0));
        animateScene();
        Loose.push_back(v);
        return v;
    }
    //! The player in the city context at p.
    PlayerTest* player(const vector3df& p)
    {
        auto* pl = keep(new PlayerTest(PhysicAttributes::s_world));
        pl->switchContext(PlayerTest::CONTEXT_CITY, false);
        pl->SetPosition(p);
        animateScene();
        return pl;
    }
    //! A solid box of half size 0.4 physics units at the world point.
    void wall(const vector3df& at)
    {
        phys::BodyDef def;
        def.position.Set(at.X / 100, at.Y / 100);
        phys::Body* b = PhysicAttributes::s_world->CreateBody(&def);
        phys::PolygonDef box;
        box.SetAsBox(0.4f, 0.4f);
        b->CreateShape(&box);
        Walls.push_back(b);
    }
    //! Frames of the player (and of the driver when given) and of the
    //! physics, at most count, until done says so. The driving controls'
    //! hand-over is made where the control manager will make it: at the
    //! seated step.
    template <class Done> void frames(PlayerTest* p, int count, Done done, NPC* other = nullptr)
    {
        for (int i = 0; i < count && !done(); ++i)
        {
            s_now += 16;
            if (p->getCarState() == CAR_SEATED && !p->getVehicle())
            {
                // The control manager's enterCar, inside the seated step.
                p->startDriving();
                p->updateCarInteraction();
                continue;
            }
            p->Update();
            if (other)
                other->Update(16);
            PhysicAttributes::s_world->Step(0.016f, 10);
            p->UpdateSceneNode();
            animateScene();
        }
    }
    //! Seated at the wheel of v, driving.
    void seat(PlayerTest* p, Vehicle* v)
    {
        p->setNearVehicle(v);
        p->startDriving();
        p->setCharacterFlags(p->getCharacterFlags() | Character::IN_VEHICLE);
        v->setDriver(p);
    }
    //! v moving forward at the speed (km/h), as its frame measures it.
    static void drive(Vehicle* v, float kmh)
    {
        v->getChassis()->SetLinearVelocity(phys::Vec2(0, -kmh / 3.6f));
        v->Update(16);
    }

    CarPlayerEvents Player;
    std::vector<phys::Body*> Walls;
};

} // namespace playervehicletest

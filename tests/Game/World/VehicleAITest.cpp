// An AI-driven car: arriving, intersections, freezing, waiting, the sensor,
// backing off a wall, detecting, following and catching a target, the
// speed and lane a spawned car takes from its road, and a whole drive to a
// corner round a parked car. Frames run on the test clock; the events the
// car raises are read back per frame.
#include "VehicleFixture.h"

#include "Core/SoundManager.h"
#include "Gameplay/VehicleController.h"
#include "World/Box2DUserInfo.h"
#include "World/Path.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/Body.h"
#include "World/Physics/World.h"

#include "os/os.h"
#include "scene/ISceneNode.h"
#include "support/NavMeshBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace worldobjects;
using namespace vehicletests;
using duz::core::vector3df;
using testsupport::NavMeshBuilder;
using testsupport::NavMeshDesc;
using testsupport::NavTriangleDesc;
using testsupport::VehicleDesc;
namespace NavSet = testsupport::NavSet;

namespace
{

// The conditions the cars raised, in order.
class VehicleAIConditionLog : public ::IEventReceiver
{
public:
    bool onEvent(const IEvent* event, const EventManager*) override
    {
        if (event->getEventID() == EVENT_NPC_VEHICLE)
            Codes.push_back(static_cast<int>(static_cast<const EvNPCVehicle*>(event)->condition));
        return true;
    }
    //! What was raised since the last call.
    std::vector<int> take()
    {
        std::vector<int> out;
        out.swap(Codes);
        return out;
    }
    std::vector<int> Codes;
};

//! A flat ground of cells along x, one row; each cell's set, heading and
//! lanes given.
struct VehicleAICell
{
    std::uint16_t set;
    float dirX, dirY;
    int lanes;
    //! A lane byte of its own (-1: the one derived from the headings).
    int laneByte = -1;
};

NavMeshDesc vehicleAIRoadRow(const std::vector<VehicleAICell>& cells, float size)
{
    NavMeshDesc d;
    const int cols = static_cast<int>(cells.size());
    for (int r = 0; r <= 1; ++r)
        for (int c = 0; c <= cols; ++c)
            d.vertices.push_back({c * size, r * size, 0});
    const auto at = [cols](int c, int r) { return static_cast<std::uint16_t>(r * (cols + 1) + c); };
    for (int c = 0; c < cols; ++c)
    {
        NavTriangleDesc a, b;
        a.v = {at(c, 0), at(c + 1, 0), at(c, 1)};
        b.v = {at(c + 1, 0), at(c + 1, 1), at(c, 1)};
        for (NavTriangleDesc* t : {&a, &b})
        {
            t->set = cells[static_cast<std::size_t>(c)].set;
            t->dirX = cells[static_cast<std::size_t>(c)].dirX;
            t->dirY = cells[static_cast<std::size_t>(c)].dirY;
            t->lanes = cells[static_cast<std::size_t>(c)].lanes;
            t->laneByte = cells[static_cast<std::size_t>(c)].laneByte;
        }
        d.triangles.push_back(a);
        d.triangles.push_back(b);
    }
    return d;
}

//! Eight by eight road cells of 1000, x from -1000 and y from -4000.
NavMeshDesc vehicleAIFlatRoads()
{
    NavMeshDesc d;
    for (int r = 0; r <= 8; ++r)
        for (int c = 0; c <= 8; ++c)
            d.vertices.push_back({c * 1000.0f - 1000, r * 1000.0f - 4000, 0});
    const auto at = [](int c, int r) { return static_cast<std::uint16_t>(r * 9 + c); };
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
        {
            NavTriangleDesc a, b;
            a.v = {at(c, r), at(c + 1, r), at(c, r + 1)};
            b.v = {at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)};
            a.set = b.set = NavSet::Road;
            d.triangles.push_back(a);
            d.triangles.push_back(b);
        }
    return d;
}

class VehicleAITest : public VehicleTest
{
protected:
    void SetUp() override
    {
        VehicleTest::SetUp();
        Events->attach(EVENT_NPC_VEHICLE, &Log);
        Events->refresh();
        duz::os::Randomizer::reset();
    }
    void TearDown() override
    {
        for (phys::Body* b : Walls)
        {
            b->SetUserData(nullptr);
            PhysicAttributes::s_world->DestroyBody(b);
        }
        Walls.clear();
        for (Box2DUserInfo* info : Infos)
            delete info;
        Infos.clear();
        VehicleTest::TearDown();
        // The police cars' sirens asked for the sound manager.
        SoundManager::clear();
    }

    //! Binds the builder's ground and its navigation tables.
    void ground(const NavMeshBuilder& b)
    {
        const std::vector<std::uint8_t> map = b.heightMapBytes();
        put("ai_ground.bcol", std::string(map.begin(), map.end()));
        duz::scene::ISceneNode* scene = Smgr->loadColladaScene("./ai_ground.bcol");
        ASSERT_NE(nullptr, scene);
        PhysicAttributes::CreateNeighborTris(scene, 0);
        scene->drop();
        const std::vector<std::uint8_t> nav = b.file().bytes();
        put("nav_mesh_arrays.bin", std::string(nav.begin(), nav.end()));
        ASSERT_TRUE(PhysicAttributes::LoadArrays("./nav_mesh_arrays.bin"));
    }

    //! A car of the kind at p heading along +x (degrees about z from there),
    //! its ground probe on the triangle under it when there is ground.
    Vehicle* carAt(const vector3df& p, float degrees = 0, int kind = 0)
    {
        if (!PhysicAttributes::s_heightmap)
            ground(NavMeshBuilder(vehicleAIFlatRoads()));
        VehicleDesc d = testsupport::carRecord("", "./car.bcol");
        d.vehicleKind = kind;
        d.head.position[0] = static_cast<std::int32_t>(p.X);
        d.head.position[1] = static_cast<std::int32_t>(p.Y);
        d.head.position[2] = static_cast<std::int32_t>(p.Z);
        // A metatype of its own: the world's queries know it as a vehicle.
        Vehicle* v = loadCar(d, 7);
        v->enable();
        turnTo(v, p, degrees);
        if (PhysicAttributes::s_heightmap)
            PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, p,
                                                  v->getPhysicAttributes()->m_probes[0]);
        return v;
    }
    //! Places the car at p, its nose at the angle from +x.
    static void turnTo(Vehicle* v, const vector3df& p, float degrees)
    {
        // The nose is the chassis's local -y: heading +x is a turn of -90
        // degrees about z.
        v->SetPosition(p);
        v->SetRotation(vector3df(0, 0, -(degrees + 90.0f)));
        v->ResetBodyPosition();
        // The pose takes the heading the frame's end reads off the chassis.
        for (int i = 0; i < 2; ++i)
        {
            v->UpdatePhysic(1.0f / 60);
            v->stepPhysic();
            v->step();
        }
        v->getMesh()->updateAbsolutePosition();
    }
    //! Sets the car rolling along its nose at u units a second (negative:
    //! backward) and lets its update read the speed.
    static void roll(Vehicle* v, float u)
    {
        const vector3df f = v->GetFront();
        for (phys::Body* b : {v->getChassis(), v->getFrontAxle(), v->getRearAxle()})
            b->SetLinearVelocity(phys::Vec2(u * f.X, u * f.Y));
    }
    //! A target car at p whose speed reads kmh.
    Vehicle* targetAt(const vector3df& p, float kmh)
    {
        Vehicle* t = carAt(p);
        setSpeedOf(t, kmh);
        return t;
    }
    static void setSpeedOf(Vehicle* t, float kmh)
    {
        roll(t, kmh / 3.6f);
        t->Update(16);
        t->step();
    }
    static void moveTarget(Vehicle* t, const vector3df& p, float kmh)
    {
        turnTo(t, p, 0);
        setSpeedOf(t, kmh);
    }
    //! A static wall box of half size h (world units) at p.
    void wall(const vector3df& p, float h)
    {
        phys::BodyDef def;
        def.position.Set(p.X / 100.0f, p.Y / 100.0f);
        phys::Body* body = PhysicAttributes::s_world->CreateBody(&def);
        phys::PolygonDef shape;
        shape.SetAsBox(h / 100.0f, h / 100.0f);
        shape.filter.categoryBits = 1;
        body->CreateShape(&shape);
        Walls.push_back(body);
    }
    //! A static box of half size h at p owned by an object of the street,
    //! standing from the ground up to 200: what the path test steers round.
    void streetObject(const vector3df& p, float h)
    {
        wall(p, h);
        auto* info = new Box2DUserInfo();
        info->m_object = keep(new LevelObject(10));
        info->m_height[0] = 0;
        info->m_height[1] = 200;
        Walls.back()->SetUserData(info);
        Infos.push_back(info);
    }
    static bool has(std::uint32_t state, std::uint32_t bit) { return (state & bit) != 0; }

    VehicleAIConditionLog Log;
    std::vector<phys::Body*> Walls;
    std::vector<Box2DUserInfo*> Infos;
};

TEST_F(VehicleAITest, ModesSetTheirBitsAndOnlyOneDrivingModeAtATime)
{
    Vehicle* v = car();
    const std::uint32_t modes =
        Vehicle::VF_AI_FREEZE | Vehicle::VF_AI_WAIT | Vehicle::VF_AI_FLEE | Vehicle::VF_AI_DRIVE_TO;
    v->driveToLocation(vector3df(1, 2, 3), true);
    EXPECT_EQ(Vehicle::VF_AI_DRIVE_TO, v->getState() & modes);
    EXPECT_TRUE(has(v->getState(), Vehicle::VF_AI_DRIVEN));
    EXPECT_EQ(vector3df(1, 2, 3), v->getDestination());
    EXPECT_TRUE(v->getStopAtDestination());
    v->flee(vector3df(4, 5, 6));
    EXPECT_EQ(Vehicle::VF_AI_FLEE, v->getState() & modes);
    EXPECT_EQ(vector3df(4, 5, 6), v->getDestination());
    v->wait(3);
    EXPECT_EQ(Vehicle::VF_AI_WAIT, v->getState() & modes);
    EXPECT_EQ(3000, v->getWaitTime());
    EXPECT_EQ(0, v->getAITimer());
    v->freeze();
    EXPECT_EQ(Vehicle::VF_AI_FREEZE, v->getState() & modes);

    Path path;
    v->loopPathToFollow(true);
    v->setCurrentWaypoint(4);
    v->setPathToFollow(&path);
    EXPECT_EQ(&path, v->getPathToFollow());
    EXPECT_EQ(0, v->getCurrentWaypoint());
    EXPECT_FALSE(v->isLoopingOnPathToFollow()) << "a new path does not loop";

    // Taking the car over ends its AI.
    v->startDriving();
    EXPECT_FALSE(has(v->getState(), Vehicle::VF_AI_DRIVEN));
}

TEST_F(VehicleAITest, ArrivingRaisesCodeOneEveryFrameAndStopsWhenAsked)
{
    struct Case
    {
        const char* name;
        float distance;
        std::uint32_t mode;
        bool stop;
        float throttle;  // 0: none
        float brake;     // 0: none
        bool arrives;
    } cases[] = {
        {"driving, far", 2000, Vehicle::VF_AI_DRIVE_TO, false, 0.5f, 0, false},
        {"fleeing, far", 2000, Vehicle::VF_AI_FLEE, false, 1.0f, 0, false},
        {"chasing without detection, far", 2000, Vehicle::VF_AI_CHASE, false, 1.0f, 0, false},
        {"driving, 400 away", 400, Vehicle::VF_AI_DRIVE_TO, false, 0.5f, 0, true},
        {"driving, 400 away, stopping there", 400, Vehicle::VF_AI_DRIVE_TO, true, 0, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vehicle* v = carAt(vector3df(0, 0, 0));
        Path path;
        v->setPathToFollow(&path);
        const vector3df to(c.distance, 0, 0);
        if (c.mode == Vehicle::VF_AI_FLEE)
            v->flee(to);
        else
            v->driveToLocation(to, c.stop);
        if (c.mode == Vehicle::VF_AI_CHASE)
            v->setState(v->getState() | Vehicle::VF_AI_CHASE);
        Log.take();
        for (int f = 0; f < 3; ++f)
        {
            // Rolling on: an AI car braking at rest stops outright.
            roll(v, 5);
            v->Update(16);
            const std::uint32_t s = v->getState();
            EXPECT_EQ(c.arrives ? std::vector<int>{Vehicle::AI_ARRIVED} : std::vector<int>{}, Log.take()) << f;
            if (c.throttle > 0)
            {
                EXPECT_TRUE(has(s, Vehicle::VF_ACCELERATE)) << f;
                EXPECT_FLOAT_EQ(c.throttle, v->getThrottle()) << f;
            }
            if (c.brake > 0)
            {
                EXPECT_TRUE(has(s, Vehicle::VF_BRAKE)) << f;
                EXPECT_FALSE(has(s, Vehicle::VF_ACCELERATE)) << f;
                EXPECT_FLOAT_EQ(c.brake, v->getBrakeAmount()) << f;
            }
            v->step();
        }
        EXPECT_EQ(c.stop ? nullptr : &path, v->getPathToFollow()) << "stopping there drops the path";
        EXPECT_TRUE(v->isReachable());
        EXPECT_EQ(to, v->getReachablePoint());
        discard(v);
    }
}

TEST_F(VehicleAITest, TrafficSlowsIntoAnIntersectionAndCrossesFromRest)
{
    // Road heading +x into an intersection: the walk of the lanes marks
    // the probe on the exit into it.
    const NavMeshBuilder b(vehicleAIRoadRow({{NavSet::Road, 1, 0, 1},
                                             {NavSet::Road, 1, 0, 1},
                                             {NavSet::Intersection, 0, 0, 0},
                                             {NavSet::Road, 1, 0, 1}},
                                            1000));
    ground(b);
    Vehicle* v = carAt(vector3df(1500, 300, 0));
    PhysicAttributes* pa = v->getPhysicAttributes();
    // Moving before it reaches the mark: the update reads the speed the
    // next frame's AI sees.
    roll(v, 5);
    v->Update(16);
    v->step();
    vector3df next = v->GetPosition();
    for (int i = 0; i < 4 && !pa->m_probes[0].m_enteredIntersection; ++i)
        next = pa->GetNextRandomPos(0, 1, next);
    ASSERT_TRUE(pa->m_probes[0].m_enteredIntersection) << "the walk reached the intersection";
    ASSERT_NEAR(2000.0f, next.X, 1.0f) << "on the exit into it";

    struct Case
    {
        float distance;
        float throttle, brake;
        bool arrives;
    } cases[] = {
        {1200, 0.5f, 0, false}, {1000, 0.5f, 0, false}, {800, 0, 0.5f, false},
        {600, 0, 1.0f, false},  {500, 0, 1.25f, false}, {400, 0, 1.0f, true},
    };
    Path path;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        turnTo(v, vector3df(next.X - c.distance, 300, 0), 0);
        v->setPathToFollow(&path);
        v->driveToLocation(vector3df(next.X, 300, 0), false);
        roll(v, 5);
        v->step();
        v->Update(16);
        EXPECT_EQ(c.arrives ? std::vector<int>{Vehicle::AI_ARRIVED} : std::vector<int>{}, Log.take());
        if (c.throttle > 0)
        {
            EXPECT_TRUE(has(v->getState(), Vehicle::VF_ACCELERATE));
            EXPECT_FLOAT_EQ(c.throttle, v->getThrottle());
        }
        else
        {
            EXPECT_TRUE(has(v->getState(), Vehicle::VF_BRAKE));
            EXPECT_FLOAT_EQ(c.brake, v->getBrakeAmount());
        }
        EXPECT_EQ(c.arrives ? nullptr : &path, v->getPathToFollow()) << "arriving there always stops";
        EXPECT_TRUE(pa->m_probes[0].m_enteredIntersection) << "still moving: still waiting";
        v->step();
    }

    // At rest 800 short of it (its update has read the speed 0), it takes
    // the throttle and the mark is gone.
    turnTo(v, vector3df(next.X - 800, 300, 0), 0);
    v->Stop();
    v->Update(16);
    EXPECT_TRUE(pa->m_probes[0].m_enteredIntersection);
    v->step();
    v->Update(16);
    EXPECT_TRUE(has(v->getState(), Vehicle::VF_ACCELERATE));
    EXPECT_FLOAT_EQ(0.5f, v->getThrottle());
    EXPECT_FALSE(pa->m_probes[0].m_enteredIntersection);
    v->step();
    // A car that is not traffic never waits at one.
    Vehicle* police = carAt(vector3df(next.X - 800, 700, 0), 0, 3);
    police->getPhysicAttributes()->m_probes[0].m_enteredIntersection = true;
    police->driveToLocation(vector3df(next.X, 700, 0), false);
    roll(police, 5);
    police->step();
    police->Update(16);
    EXPECT_TRUE(has(police->getState(), Vehicle::VF_ACCELERATE));
}

TEST_F(VehicleAITest, FreezeBrakesWhileRollingOnThenStandsAndSaysSoEveryFrame)
{
    Vehicle* v = carAt(vector3df(0, 0, 0));
    v->driveToLocation(vector3df(5000, 0, 0), false);
    v->freeze();
    struct Step
    {
        const char* name;
        float speed;
        bool braking;
        std::vector<int> codes;
    } steps[] = {
        {"rolling forward", 8, true, {}},
        {"rolling forward still", 4, true, {}},
        {"rolling backward", -2, false, {Vehicle::AI_STOPPED}},
        {"standing", 0, false, {Vehicle::AI_STOPPED}},
        {"standing still", 0, false, {Vehicle::AI_STOPPED}},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        roll(v, s.speed);
        v->Update(16);
        EXPECT_EQ(s.codes, Log.take());
        EXPECT_EQ(s.braking, has(v->getState(), Vehicle::VF_BRAKE));
        EXPECT_FALSE(has(v->getState(), Vehicle::VF_ACCELERATE | Vehicle::VF_STEER)) << "no driving, no steering";
        if (s.braking)
        {
            EXPECT_FLOAT_EQ(1.0f, v->getBrakeAmount());
        }
        else
        {
            EXPECT_EQ(0.0f, v->getChassis()->GetLinearVelocity().Length()) << "stopped";
        }
        v->step();
    }
}

TEST_F(VehicleAITest, WaitingStandsUntilTheTimeIsUpThenSaysSoOnce)
{
    Vehicle* v = carAt(vector3df(0, 0, 0));
    v->wait(2);
    const int frames[] = {1000, 1000, 1000, 1000};
    const std::vector<int> expected[] = {{}, {}, {Vehicle::AI_WAIT_OVER}, {}};
    for (int i = 0; i < 4; ++i)
    {
        roll(v, 3);
        v->Update(frames[i]);
        EXPECT_EQ(expected[i], Log.take()) << i;
        EXPECT_FALSE(has(v->getState(), Vehicle::VF_ACCELERATE)) << i;
        v->step();
    }
    EXPECT_FALSE(has(v->getState(), Vehicle::VF_AI_WAIT));
}

TEST_F(VehicleAITest, TheSensorBrakesFullyUnlessChasing)
{
    struct Case
    {
        const char* name;
        std::uint32_t extra;
        bool brakes;
    } cases[] = {
        {"driving", 0, true},
        {"chasing", Vehicle::VF_AI_CHASE, false},
        {"chasing the player", Vehicle::VF_CHASE_PLAYER_VEHICLE, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vehicle* v = carAt(vector3df(0, 0, 0));
        v->driveToLocation(vector3df(5000, 0, 0), false);
        v->setState(v->getState() | c.extra);
        v->sensorContactBegins();
        v->sensorContactBegins();
        for (int contacts : {2, 1, 0})
        {
            roll(v, 5);
            v->Update(16);
            const bool braking = contacts > 0 && c.brakes;
            EXPECT_EQ(braking, has(v->getState(), Vehicle::VF_BRAKE)) << contacts;
            EXPECT_EQ(!braking, has(v->getState(), Vehicle::VF_ACCELERATE)) << contacts;
            if (braking)
            {
                EXPECT_FLOAT_EQ(1.0f, v->getBrakeAmount());
            }
            v->step();
            v->sensorContactEnds();
        }
        v->sensorContactEnds();
        EXPECT_EQ(0, v->getSensorContacts()) << "never below none";
        discard(v);
    }
}

TEST_F(VehicleAITest, AfterAWallItBacksOffOnOppositeLockUntilTurnedAwayOrFacingItsWay)
{
    struct Case
    {
        const char* name;
        float turnedTo;     // heading (degrees from +x) after the first frame
        float destination;  // direction of the destination (degrees from +x)
        bool stillReversing;
    } cases[] = {
        {"not yet turned", 30, 60, true},
        {"turned past 90 degrees", 100, 60, false},
        {"facing its way within 0.2 rad", 55, 60, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vehicle* v = carAt(vector3df(0, 0, 0));
        const float a = c.destination * 0.017453292f;
        v->driveToLocation(vector3df(3000 * std::cos(a), 3000 * std::sin(a), 0), false);
        // The destination lies to the left of +x: ahead, the car steers to
        // that side; backing off, it steers the other way.
        v->Update(16);
        const bool toward = v->getSteeringDirection();
        EXPECT_TRUE(has(v->getState(), Vehicle::VF_ACCELERATE));
        v->step();

        v->collision(v->GetFront() * -5.0f, -1);
        ASSERT_TRUE(has(v->getState(), Vehicle::VF_AI_REVERSING));
        EXPECT_EQ(v->GetFront(), v->getWallHeading());
        v->Update(16);
        EXPECT_TRUE(has(v->getState(), Vehicle::VF_REVERSE));
        EXPECT_FALSE(has(v->getState(), Vehicle::VF_ACCELERATE));
        EXPECT_FLOAT_EQ(1.0f, v->getBrakeAmount());
        EXPECT_FLOAT_EQ(1.0f, v->getSteeringAmount());
        EXPECT_NE(toward, v->getSteeringDirection()) << "opposite lock";
        EXPECT_TRUE(has(v->getState(), Vehicle::VF_AI_REVERSING)) << "facing the wall still";
        v->step();

        turnTo(v, vector3df(0, 0, 0), c.turnedTo);
        v->Update(16);
        EXPECT_EQ(c.stillReversing, has(v->getState(), Vehicle::VF_AI_REVERSING));
        v->step();
        discard(v);
    }
}

TEST_F(VehicleAITest, APoliceCarSpotsLosesCatchesAndReleasesItsTarget)
{
    Vehicle* police = carAt(vector3df(0, 0, 0), 0, 3);
    Vehicle* target = targetAt(vector3df(1000, 0, 0), 0);
    police->setTarget(target);
    police->setState(police->getState() | Vehicle::VF_AI_DRIVEN | Vehicle::VF_AI_DETECTION);
    // The caught state holds while the target stays near and slow; it ends
    // when the target goes 1500 away or reaches 10 km/h.
    struct Step
    {
        const char* name;
        float x, kmh;
        bool hidden;
        std::vector<int> codes;
        bool detected, caught;
    } steps[] = {
        {"near and standing", 1000, 0, false, {Vehicle::AI_TARGET_SPOTTED, Vehicle::AI_TARGET_CAUGHT}, true, true},
        {"still near and standing", 1000, 0, false, {}, true, true},
        {"still near, creeping", 1200, 9, false, {}, true, true},
        {"near, driving off", 1200, 20, false, {Vehicle::AI_TARGET_RELEASED}, true, false},
        {"near, driving", 1200, 20, false, {}, true, false},
        {"near, stopped again", 1200, 0, false, {Vehicle::AI_TARGET_CAUGHT}, true, true},
        {"1500 away", 1500, 0, false, {Vehicle::AI_TARGET_RELEASED}, true, false},
        {"2900 away", 2900, 0, false, {}, true, false},
        {"3000 away", 3000, 0, false, {Vehicle::AI_TARGET_LOST}, false, false},
        {"back near", 1000, 0, false, {Vehicle::AI_TARGET_SPOTTED, Vehicle::AI_TARGET_CAUGHT}, true, true},
        {"behind a wall", 1000, 0, true, {Vehicle::AI_TARGET_LOST, Vehicle::AI_TARGET_RELEASED}, false, false},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        moveTarget(target, vector3df(s.x, 0, 0), s.kmh);
        if (s.hidden)
            wall(vector3df(s.x / 2, 0, 0), 50);
        police->Update(16);
        EXPECT_EQ(s.codes, Log.take());
        EXPECT_EQ(s.detected, has(police->getState(), Vehicle::VF_AI_DETECTED));
        EXPECT_EQ(s.caught, has(police->getState(), Vehicle::VF_AI_TARGET_STOPPED));
        if (s.detected)
        {
            EXPECT_EQ(target->GetPosition(), police->getDestination()) << "the destination follows the target";
        }
        police->step();
    }

    // Called off: detection ends, the bits and the target go.
    for (phys::Body* b : Walls)
        PhysicAttributes::s_world->DestroyBody(b);
    Walls.clear();
    moveTarget(target, vector3df(1000, 0, 0), 0);
    police->setState(police->getState() | Vehicle::VF_AI_CHASE);
    police->Update(16);
    Log.take();
    police->step();
    police->clearOnAlert();
    EXPECT_EQ(std::vector<int>{Vehicle::AI_TARGET_LOST}, Log.take());
    EXPECT_EQ(nullptr, police->getTarget());
    EXPECT_FALSE(has(police->getState(), Vehicle::VF_AI_CHASE | Vehicle::VF_AI_DETECTION | Vehicle::VF_AI_DETECTED |
                                             Vehicle::VF_AI_TARGET_STOPPED | Vehicle::VF_SIREN));
    police->cleanupTargetDetection();
    EXPECT_TRUE(Log.take().empty()) << "nothing detected, nothing lost";
}

TEST_F(VehicleAITest, DisablingOrDespawningADetectingCarLosesItsTarget)
{
    for (bool despawn : {false, true})
    {
        SCOPED_TRACE(despawn ? "despawned" : "disabled");
        Vehicle* police = carAt(vector3df(0, 0, 0), 0, 3);
        Vehicle* target = targetAt(vector3df(1000, 0, 0), 20);
        police->setTarget(target);
        police->setState(police->getState() | Vehicle::VF_AI_DRIVEN | Vehicle::VF_AI_DETECTION);
        police->Update(16);
        ASSERT_EQ(std::vector<int>{Vehicle::AI_TARGET_SPOTTED}, Log.take());
        if (despawn)
            police->OnDespawn();
        else
            police->disable();
        EXPECT_EQ(std::vector<int>{Vehicle::AI_TARGET_LOST}, Log.take());
        EXPECT_EQ(nullptr, police->getTarget());
        EXPECT_EQ(Vehicle::VF_RADIO_MAY_START, police->getState());
        discard(police);
        discard(target);
    }
}

TEST_F(VehicleAITest, ChasingAndFollowingAimAtTheTargetBesideOrAhead)
{
    Vehicle* chaser = carAt(vector3df(0, 0, 0));
    Vehicle* target = targetAt(vector3df(1100, 0, 0), 20);
    chaser->setTarget(target);
    const vector3df t = target->GetPosition();
    const vector3df f = chaser->GetFront();
    struct Case
    {
        const char* name;
        std::uint32_t bits;
        vector3df expected[2];  // the destination on each of two frames
    } cases[] = {
        {"plain", 0, {t, t}},
        {"ahead", Vehicle::VF_AI_AIM_AHEAD, {t + f * 300.0f, t + f * 300.0f}},
        // The side comes from the lowest bit of the engine's generator:
        // its first two values are odd, then even.
        {"beside", Vehicle::VF_AI_AIM_BESIDE, {}},
    };
    duz::os::Randomizer::reset();
    const int r1 = duz::os::Randomizer::rand(), r2 = duz::os::Randomizer::rand();
    for (int k = 0; k < 2; ++k)
    {
        const float s = ((k == 0 ? r1 : r2) & 1) == 0 ? 1.0f : -1.0f;
        cases[2].expected[k] = vector3df(t.X + s * 200 * f.Y, t.Y + s * 200 * f.X, t.Z);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        duz::os::Randomizer::reset();
        chaser->setState(Vehicle::VF_AI_DRIVEN | Vehicle::VF_AI_FOLLOW | c.bits);
        for (int k = 0; k < 2; ++k)
        {
            chaser->Update(16);
            EXPECT_NEAR(c.expected[k].X, chaser->getDestination().X, 1e-3f) << k;
            EXPECT_NEAR(c.expected[k].Y, chaser->getDestination().Y, 1e-3f) << k;
            EXPECT_TRUE(has(chaser->getState(), Vehicle::VF_ACCELERATE)) << "full throttle";
            EXPECT_FLOAT_EQ(1.0f, chaser->getThrottle());
            // Within 1500 of a target under 30 km/h: caught, every frame.
            EXPECT_EQ(std::vector<int>{Vehicle::AI_TARGET_CAUGHT}, Log.take()) << k;
            chaser->step();
        }
    }
    // A target without a scene is dropped.
    target->getMesh()->grab();
    duz::scene::ISceneNode* node = target->getMesh();
    target->setSceneNode(nullptr);
    chaser->Update(16);
    EXPECT_EQ(nullptr, chaser->getTarget());
    target->setSceneNode(node);
    node->drop();
}

TEST_F(VehicleAITest, SpawnedCarsTakeSpeedAndLaneFromTheirRoad)
{
    // Cells of 1500 heading +x with one, two and three lanes (their lanes
    // counted from the edge the exit into the cell's other half names),
    // then a parked car's road, then three lanes whose byte names only a
    // forbidden exit (the bottom edge, 0): the lanes count from the edge two
    // on, down from the cell's top.
    const NavMeshBuilder b(vehicleAIRoadRow({{NavSet::Road, 1, 0, 1},
                                             {NavSet::Road, 1, 0, 2},
                                             {NavSet::Road, 1, 0, 3},
                                             {NavSet::Road, 1, 0, 3},
                                             {NavSet::Road, 1, 0, 3, (3 << 6) | 1}},
                                            1500));
    ground(b);
    struct Case
    {
        const char* name;
        float x, y;
        int kind;
        float fifths;  // cruise speed in fifths of the top speed, -1: kept
        int lane;
    } cases[] = {
        {"one lane", 100, 1300, 0, 1, 1},
        {"two lanes, near the edge", 1600, 200, 0, 2, 1},
        {"two lanes, across", 1600, 1300, 0, 2, 2},
        {"three lanes, first", 3100, 200, 0, 3, 1},
        {"three lanes, second", 3100, 700, 0, 3, 2},
        {"three lanes, third", 3100, 1300, 0, 3, 3},
        {"parked on three lanes", 4600, 700, 6, -1, 2},
        {"counted from the top, near it", 6100, 1300, 0, 3, 1},
        {"counted from the top, far from it", 6100, 200, 0, 3, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vehicle* v = carAt(vector3df(c.x, c.y, 0), 0, c.kind);
        v->setCruiseSpeed(7);
        v->setSpeed();
        const float top = v->getTopSpeed();
        const float cruise = c.fifths < 0 ? 7.0f : c.fifths * top / 5.0f;
        const float speed = c.fifths < 0 ? 0.0f : cruise;
        EXPECT_FLOAT_EQ(cruise, v->getCruiseSpeed());
        for (phys::Body* body : {v->getChassis(), v->getFrontAxle(), v->getRearAxle()})
        {
            EXPECT_NEAR(speed, body->GetLinearVelocity().x, 1e-3f);
            EXPECT_NEAR(0.0f, body->GetLinearVelocity().y, 1e-3f);
        }
        EXPECT_EQ(c.lane, v->getPhysicAttributes()->m_probes[0].m_lane);
        discard(v);
    }
    // Off the navigation mesh nothing changes.
    Vehicle* off = carAt(vector3df(-5000, 0, 0));
    off->setCruiseSpeed(7);
    off->setSpeed();
    EXPECT_FLOAT_EQ(7.0f, off->getCruiseSpeed());
}

// Something of the street stands in the way: the car steers for the free
// point beside it that the path test returns, then on to its corner, where
// it stops.
TEST_F(VehicleAITest, DrivesItselfToACornerRoundWhatBlocksItsWay)
{
    Vehicle* v = carAt(vector3df(0, 0, 0));
    // Beside the straight way, in the way of the car's width.
    const vector3df block(2000, 200, 0);
    streetObject(block, 100);
    const vector3df corner(4500, 0, 0);
    v->setCruiseSpeed(v->getTopSpeed() * 0.4f);
    v->driveToLocation(corner, true);
    bool blocked = false, arrived = false;
    int frames = 0;
    for (; frames < 900 && !arrived; ++frames)
    {
        v->Update(16);
        v->UpdatePhysic(1.0f / 60);
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
        v->stepPhysic();
        v->step();
        blocked |= !v->isReachable();
        for (int code : Log.take())
            arrived |= code == Vehicle::AI_ARRIVED;
        const vector3df at = v->GetPosition();
        EXPECT_FALSE(std::fabs(at.X - block.X) < 200 && std::fabs(at.Y - block.Y) < 190)
            << "into the block at frame " << frames;
    }
    EXPECT_TRUE(blocked) << "the block stood in its way";
    EXPECT_TRUE(arrived) << "it reached the corner; it stands at " << v->GetPosition().X << ", "
                         << v->GetPosition().Y;
    EXPECT_LT(v->GetPosition().getDistanceFrom(corner), 500.0f);
    // Told to stand there (as its controller would on code 1), it brakes
    // to a stop and says so.
    v->freeze();
    bool stopped = false;
    for (int f = 0; f < 600 && !stopped; ++f)
    {
        frame(v);
        for (int code : Log.take())
            stopped |= code == Vehicle::AI_STOPPED;
    }
    EXPECT_TRUE(stopped);
    EXPECT_LT(v->GetSpeed(), 1.0f);
}

// A parked car's body stands above the road the driving car's position is
// on; the car still sees it in its way and steers round it.
TEST_F(VehicleAITest, DrivesRoundAParkedCar)
{
    Vehicle* v = carAt(vector3df(0, 0, 0));
    const vector3df parkedAt(2000, 200, 0);
    Vehicle* parked = carAt(parkedAt, 90);
    const vector3df corner(4500, 0, 0);
    v->setCruiseSpeed(v->getTopSpeed() * 0.4f);
    v->driveToLocation(corner, true);
    bool blocked = false, arrived = false;
    for (int frames = 0; frames < 900 && !arrived; ++frames)
    {
        frame(v);
        blocked |= !v->isReachable();
        for (int code : Log.take())
            arrived |= code == Vehicle::AI_ARRIVED;
    }
    EXPECT_TRUE(blocked) << "the parked car stood in its way";
    EXPECT_TRUE(arrived) << "it stands at " << v->GetPosition().X << ", " << v->GetPosition().Y;
    EXPECT_LT(parked->GetPosition().getDistanceFrom(parkedAt), 5.0f) << "not pushed aside";
}

TEST_F(VehicleAITest, ATrafficControllerDrivesTheCarAlongItsPathThenOnAtRandom)
{
    Vehicle* v = carAt(vector3df(0, 0, 0));
    v->setCruiseSpeed(v->getTopSpeed() * 0.4f);
    Structs::Path record;
    record.values = {2000, 0, 0, 3500, 0, 0};
    Path path;
    path.Load(record, nullptr);
    v->setPathToFollow(&path);
    // Hears the car's arrivals before the log does, as in the game.
    VehicleController controller(v, vantorel::ai::civ_vehicle, vantorel::ai::StateFollowPath);
    Events->refresh();
    std::vector<vector3df> destinations{v->getDestination()};
    for (int f = 0; f < 1500 && destinations.size() < 3; ++f)
    {
        frame(v);
        Log.take();
        if (!(v->getDestination() == destinations.back()))
            destinations.push_back(v->getDestination());
    }
    ASSERT_EQ(3u, destinations.size()) << "it stands at " << v->GetPosition().X << ", " << v->GetPosition().Y;
    EXPECT_EQ(vector3df(2000, 0, 0), destinations[0]);
    EXPECT_EQ(vector3df(3500, 0, 0), destinations[1]);
    EXPECT_GT(destinations[2].getDistanceFrom(vector3df(3500, 0, 0)), 1.0f) << "then a point of the roads";
    EXPECT_EQ(vantorel::ai::StateFollowPath, controller.getState());
    EXPECT_EQ(2, v->getCurrentWaypoint());
    EXPECT_TRUE(has(v->getState(), Vehicle::VF_AI_DRIVE_TO));
    EXPECT_GT(v->GetPosition().X, 1500.0f) << "it drove there";
}

} // namespace

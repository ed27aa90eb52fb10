// The handling a hand can hold, kind by kind, on the city's own car
// records over the driving model, at the game's 30 frames a second: off the
// pedals at 50 km/h a car is at rest within 4 s, the brake stops it from its
// top speed within 3 s, S held from rest reverses at 15 km/h within 2 s, a
// side key held with W at 30 km/h turns it through 45 degrees or more in a
// second, and the turn is tighter at a walk than at speed; the sports car is
// quicker than the van. (docs/handling.md keeps the figures; the play scripts
// handling_sport.play and handling_taxi.play check them again in the city.)
#include "VehicleFixture.h"

#include "citygen/CityGenerator.h"
#include "citygen/CityTables.h"

#include <cmath>
#include <cstdio>

using namespace vehicletests;

namespace
{

const float kFrameSeconds = 0.033f;
const float kPi = 3.14159265f;

class CarHandlingTest : public VehicleTest
{
protected:
    //! The city's record of the kind, over the fixture's car model.
    Vehicle* kind(const citygen::CityCar& h)
    {
        content::VehicleDesc d = citygen::cityCarRecord(h.name, h.metatype, 0x3);
        d.head.file = "./car.bcol";
        return loadCar(d, h.metatype);
    }
    static const std::vector<citygen::CityCar>& kinds()
    {
        std::string error;
        EXPECT_TRUE(citygen::cityTablesRead(error)) << error;
        return citygen::cityTables().cars;
    }
    //! One game frame: 33 ms, two fixed steps.
    static void gameFrame(Vehicle* v)
    {
        s_now += 33;
        v->Update(33);
        for (int i = 0; i < 2; ++i)
        {
            v->UpdatePhysic(1.0f / 60);
            PhysicAttributes::s_world->Step(1.0f / 60, 10);
            v->stepPhysic();
        }
        v->step();
    }
    //! Frames with the throttle held until the speed reaches kmh (at most
    //! 30 s); false when it never does.
    static bool speedUp(Vehicle* v, float kmh)
    {
        v->setHeldThrottle(1);
        for (int f = 0; f < 900; ++f)
        {
            gameFrame(v);
            if (v->GetSpeed() >= kmh)
            {
                v->setHeldThrottle(0);
                return true;
            }
        }
        v->setHeldThrottle(0);
        ADD_FAILURE() << "reached only " << v->GetSpeed() << " km/h, not " << kmh << ", in gear " << v->getGear();
        return false;
    }
    //! The heading, radians, from the front.
    static float heading(Vehicle* v)
    {
        const vector3df f = v->GetFront();
        return std::atan2(f.X, -f.Y);
    }
    static float turned(float from, float to)
    {
        float d = to - from;
        while (d > kPi)
            d -= 2 * kPi;
        while (d < -kPi)
            d += 2 * kPi;
        return std::fabs(d);
    }
};

} // namespace

TEST_F(CarHandlingTest, everyKindCoastsBrakesReversesAndTurnsAsAHandCanHold)
{
    float sportsTop = 0, vanTop = 0, sportsTo50 = 0, vanTo50 = 0;
    float place = 0;
    for (const citygen::CityCar& h : kinds())
    {
        SCOPED_TRACE(h.name);
        const auto fresh = [&] {
            Vehicle* v = kind(h);
            v->SetPosition(vector3df(place, 0, 0));
            place += 100000;
            return v;
        };

        // 0 to 50 km/h, then off the pedals: at rest within 4 s.
        Vehicle* v = fresh();
        int frames = 0;
        v->setHeldThrottle(1);
        while (v->GetSpeed() < 50 && frames < 900)
        {
            gameFrame(v);
            ++frames;
        }
        ASSERT_GE(v->GetSpeed(), 50.0f);
        const float to50 = static_cast<float>(frames) * kFrameSeconds;
        v->setHeldThrottle(0);
        frames = 0;
        while (v->GetSpeed() > 0.5f && frames < 900)
        {
            gameFrame(v);
            ++frames;
        }
        const float coast = static_cast<float>(frames) * kFrameSeconds;
        EXPECT_LE(coast, 4.0f) << "coasting from 50 km/h";

        // Up to its top speed, then S held: stopped within 3 s.
        ASSERT_TRUE(speedUp(v, static_cast<float>(h.topSpeed) - 2));
        const float top = v->GetSpeed();
        v->setHeldThrottle(-1);
        frames = 0;
        while (v->getVelDirec() == Vehicle::MOTION_FORWARD && v->GetSpeed() > 0.5f && frames < 900)
        {
            gameFrame(v);
            ++frames;
        }
        const float brake = static_cast<float>(frames) * kFrameSeconds;
        EXPECT_LE(brake, 3.0f) << "braking from " << top << " km/h";

        // S held on from rest: 15 km/h backward within 2 s.
        while (v->GetSpeed() > 0.5f && frames < 900)
        {
            gameFrame(v);
            ++frames;
        }
        frames = 0;
        while (!(v->getVelDirec() == Vehicle::MOTION_BACKWARD && v->GetSpeed() >= 15) && frames < 300)
        {
            gameFrame(v);
            ++frames;
        }
        const float reverse = static_cast<float>(frames) * kFrameSeconds;
        EXPECT_LE(reverse, 2.0f) << "reversing to 15 km/h";
        v->setHeldThrottle(0);

        // At 30 km/h, W and a side key held: a street's corner (45 degrees
        // or more) in a second.
        v = fresh();
        ASSERT_TRUE(speedUp(v, 30));
        const float at = heading(v);
        v->setHeldThrottle(1);
        v->setHeldSteering(1);
        for (int f = 0; f < 30; ++f)
            gameFrame(v);
        const float degrees = turned(at, heading(v)) * 180 / kPi;
        EXPECT_GE(degrees, 45.0f) << "turned in a second at 30 km/h";
        v->setHeldThrottle(0);
        v->setHeldSteering(0);

        // The circle at a walk (about 8 km/h) against the one at 30 km/h:
        // the way driven over the angle turned.
        float radius[2];
        const float speeds[2] = {8, 30};
        for (int k = 0; k < 2; ++k)
        {
            v = fresh();
            ASSERT_TRUE(speedUp(v, speeds[k]));
            float angle = 0, way = 0, last = heading(v);
            v->setHeldSteering(1);
            for (int f = 0; f < 20; ++f)
            {
                // Held at the speed: the throttle only while below it.
                v->setHeldThrottle(v->GetSpeed() < speeds[k] ? 1.0f : 0.0f);
                gameFrame(v);
                way += v->GetSpeed() / 3.6f * kFrameSeconds;
                angle += turned(last, heading(v));
                last = heading(v);
            }
            v->setHeldThrottle(0);
            v->setHeldSteering(0);
            ASSERT_GT(angle, 0.0f);
            radius[k] = way / angle;
        }
        EXPECT_LT(radius[0], radius[1]) << "tighter at a walk";

        std::printf("| %s | %d | %.1f | %.1f | %.1f | %.1f | %.0f | %.1f | %.1f |\n", h.name.c_str(), h.topSpeed,
                    static_cast<double>(to50), static_cast<double>(coast), static_cast<double>(brake),
                    static_cast<double>(reverse), static_cast<double>(degrees), static_cast<double>(radius[0]),
                    static_cast<double>(radius[1]));
        if (h.metatype == 112)
        {
            sportsTop = static_cast<float>(h.topSpeed);
            sportsTo50 = to50;
        }
        if (h.metatype == 39)
        {
            vanTop = static_cast<float>(h.topSpeed);
            vanTo50 = to50;
        }
    }
    EXPECT_GT(sportsTop, vanTop) << "the sports car is faster";
    EXPECT_LT(sportsTo50, vanTo50) << "and quicker off the mark";
}

TEST_F(CarHandlingTest, theFourGearProfilesAreUsed)
{
    bool used[4] = {};
    for (const citygen::CityCar& h : kinds())
    {
        ASSERT_GE(h.gearProfile, 0);
        ASSERT_LT(h.gearProfile, 4);
        used[h.gearProfile] = true;
    }
    for (int g = 0; g < 4; ++g)
        EXPECT_TRUE(used[g]) << g;
}

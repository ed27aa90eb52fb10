// One tap of the car button seats the player: from before the car's nose,
// behind its tail and beside either side, with and without a lamp post by
// the driver's door on the way; a walker held far from his door goes round
// to the other.
#include "PlayerVehicleFixture.h"

#include "World/Box2DUserInfo.h"

#include "scene/ISceneNode.h"

#include <cmath>

using namespace playervehicletest;

namespace
{

class PlayerVehicleOneTapTest : public PlayerVehicleTest
{
protected:
    void TearDown() override
    {
        PlayerVehicleTest::TearDown();
        for (Box2DUserInfo* info : Infos)
            delete info;
        Infos.clear();
    }
    //! A lamp post of the city: a thin static round body of no object, as
    //! high as a lamp (the walk's way round knows nothing of it).
    void post(const vector3df& at, float radius = 20)
    {
        auto* info = new Box2DUserInfo();
        info->m_height[0] = 0;
        info->m_height[1] = 600;
        Infos.push_back(info);
        phys::BodyDef def;
        def.position.Set(at.X / 100, at.Y / 100);
        def.userData = info;
        phys::Body* b = PhysicAttributes::s_world->CreateBody(&def);
        phys::CircleDef c;
        c.radius = radius / 100;
        b->CreateShape(&c);
        Walls.push_back(b);
    }
    //! One tap, then frames until the player drives (or the bound ends).
    int tapAndDrive(PlayerTest* p, Vehicle* v, int bound)
    {
        p->setNearVehicle(v);
        p->initDriving(true);
        int n = 0;
        OpenedFacing = -1;
        frames(p, bound, [&] {
            ++n;
            if (OpenedFacing < 0 && p->getCarState() == CAR_OPENING_DOOR)
            {
                // As the door opens he stands turned to its facing.
                const duz::core::matrix4& m = p->getEnterDoor()->getAbsoluteTransformation();
                OpenedFacing = std::fabs(p->GetRight().dotProduct(-vector3df(m[4], m[5], m[6]).normalize()));
            }
            return p->getVehicle() == v && p->getCarState() == CAR_NONE;
        });
        return n;
    }
    std::vector<Box2DUserInfo*> Infos;
    //! How far from the door's facing the player stood as it opened (the
    //! sine of the angle); -1 before.
    float OpenedFacing = -1;
};

} // namespace

// The car stands at (1000, 1000), its nose toward -y, the driver's (left)
// door at (1100, 960) and the other at (900, 960). The post stands on the
// way from the nose to the driver's door, clear of the door's own square.
TEST_F(PlayerVehicleOneTapTest, OneTapSeatsThePlayerFromAroundTheCar)
{
    struct Case
    {
        const char* where;
        vector3df from;
        bool withPost;
    };
    const Case cases[] = {
        {"before the nose", {1000, 720, 0}, false},   {"before the nose", {1000, 720, 0}, true},
        {"before the nose, driver's side", {1100, 650, 0}, true},
        {"behind the tail", {1000, 1280, 0}, false},  {"behind the tail", {1000, 1280, 0}, true},
        {"beside the driver's door", {1260, 1000, 0}, true},
        {"the far side", {740, 1000, 0}, false},      {"the far side", {740, 1000, 0}, true},
        {"the far side, by the tail", {780, 1250, 0}, true},
    };
    // Some six seconds: the walk, the door, the get-in and the door shut.
    const int bound = 400;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.where << (c.withPost ? ", a post by the door" : ""));
        Vehicle* v = car();
        if (c.withPost)
            post(vector3df(1165, 870, 0));
        ASSERT_TRUE(v->isDoorClear(true, nullptr)) << "the post leaves the door room to open";
        PlayerTest* p = player(c.from);
        const int used = tapAndDrive(p, v, bound);
        EXPECT_LT(used, bound);
        EXPECT_GE(OpenedFacing, 0) << "opened the door";
        EXPECT_LT(OpenedFacing, 0.02f) << "turned to the door";
        EXPECT_EQ(v, p->getVehicle());
        EXPECT_EQ(p, v->getDriver());
        EXPECT_NE(0, p->getCharacterFlags() & Character::IN_VEHICLE);
        EXPECT_EQ(nullptr, p->getWalkToVehicle());
        Loose.erase(std::find(Loose.begin(), Loose.end(), static_cast<LevelObject*>(p)));
        delete p;
        Loose.erase(std::find(Loose.begin(), Loose.end(), static_cast<LevelObject*>(v)));
        delete v;
        for (phys::Body* b : Walls)
            PhysicAttributes::s_world->DestroyBody(b);
        Walls.clear();
    }
}

TEST_F(PlayerVehicleOneTapTest, AWalkerHeldFarFromHisDoorGoesToTheOther)
{
    Vehicle* v = car();
    // A wall across the way from before the nose to the driver's side.
    wall(vector3df(1160, 760, 0));
    wall(vector3df(1240, 760, 0));
    PlayerTest* p = player(vector3df(1150, 620, 0));
    p->setNearVehicle(v);
    p->initDriving(true);
    frames(p, 10, [] { return false; });
    EXPECT_EQ(v->getDoorDummy(0), p->getEnterDoor()) << "the nearer door first";
    frames(p, 400, [&] { return p->getVehicle() == v && p->getCarState() == CAR_NONE; });
    EXPECT_EQ(v, p->getVehicle());
    EXPECT_EQ(v->getDoorDummy(1), p->getEnterDoor()) << "in through the other door";
}

// The world objects' questions asked in a real physics world over a real
// height map: line of sight (equal x, shapes above and below their height
// range, moving owners, the ground between the eyes), the clear way and
// its avoidance points around polygons and circles, and the shot's ray
// (the ground and a shape at one fraction, meshes, sensors, the player's
// filter).
#include "CharacterFixture.h"
#include "GroundFixture.h"

#include "Core/Application.h"
#include "Interface/CameraManager.h"
#include "Interface/Lock.h"
#include "World/Box2DUserInfo.h"
#include "World/CGameFactory.h"
#include "World/Character.h"
#include "World/MeshCollision.h"
#include "World/Physics/World.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"
#include "World/ZA3DAdavi.h"

#include "collada/CColladaDatabase.h"
#include "collada/CSkinnedMeshSceneNode.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CMeshBuffer.h"
#include "scene/ICameraSceneNode.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "support/BcolBuilder.h"
#include "support/CitySceneBuilder.h"
#include "support/SceneTestNodes.h"
#include "support/StubAnimatedMeshSceneNode.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace worldtest;
using duz::core::line3df;

namespace
{

enum : std::uint8_t
{
    QueryPlain = 0,
    QueryVehicle = 3,
    QueryNpc = 5
};

class WorldQueriesTest : public GroundFixture
{
protected:
    void SetUp() override
    {
        GroundFixture::SetUp();
        LevelObject::s_type[QueryPlain] = 0;
        LevelObject::s_type[QueryVehicle] = 3;
        LevelObject::s_type[QueryNpc] = 5;
        // Flat ground 800 by 400, then a wall of ground up to 400 between
        // x 800 and 900, flat again to 1000.
        const float heights[11] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 400, 400};
        ASSERT_TRUE(load(NavMeshBuilder(gridGround(
            10, 4, 100, [](int, int) { return NavSet::Park; }, [&](int c, int) { return heights[c]; }))));
        PhysicAttributes::InitWorld();
    }
    void TearDown() override
    {
        for (phys::Body* b : Bodies)
            PhysicAttributes::s_world->DestroyBody(b);
        Bodies.clear();
        Objects.clear();
        Infos.clear();
        PhysicAttributes::CleanWorld();
        GroundFixture::TearDown();
    }

    //! An object of the metatype at p, standing on the height map.
    LevelObject* object(std::uint8_t metatype, const vector3df& p, LevelObject* o = nullptr)
    {
        std::unique_ptr<LevelObject> owned(o ? o : new LevelObject(LevelObject::s_type[metatype]));
        owned->setMetatype(metatype);
        auto* node = new duz::scene::CEmptySceneNode(-1);
        owned->setSceneNode(node);
        node->drop();
        owned->SetPosition(p);
        owned->setPhysicAttributes(new PhysicAttributes(1, nullptr));
        owned->getPhysicAttributes()->Init(NavSet::Park, groundTriangle(p), p);
        Objects.push_back(std::move(owned));
        return Objects.back().get();
    }
    //! The first index of the ground triangle under p (two a cell).
    static std::uint16_t groundTriangle(const vector3df& p)
    {
        const int c = static_cast<int>(p.X / 100), r = static_cast<int>(p.Y / 100);
        const bool upper = (p.X - c * 100) + (p.Y - r * 100) > 100;
        return static_cast<std::uint16_t>(3 * (2 * (r * 10 + c) + (upper ? 1 : 0)));
    }

    Box2DUserInfo* staticInfo(float lo, float hi, LevelObject* owner = nullptr)
    {
        Infos.emplace_back(new Box2DUserInfo());
        Infos.back()->m_object = owner;
        Infos.back()->m_height[0] = lo;
        Infos.back()->m_height[1] = hi;
        return Infos.back().get();
    }
    Box2DUserInfo* movingInfo(LevelObject* owner, duz::scene::ISceneNode* node)
    {
        Infos.emplace_back(new Box2DUserInfo());
        Infos.back()->m_object = owner;
        Infos.back()->m_node = node;
        return Infos.back().get();
    }
    //! A box of half sizes hx, hy centred at (x, y), world units.
    phys::Shape* box(float x, float y, float hx, float hy, Box2DUserInfo* info, std::uint16_t category = 1,
                     std::uint16_t mask = 0xFFFF, std::int16_t group = 0, bool sensor = false)
    {
        phys::PolygonDef p;
        p.SetAsBox(hx / 100, hy / 100);
        return body(x, y, info, p, category, mask, group, sensor);
    }
    phys::Shape* circle(float x, float y, float radius, Box2DUserInfo* info, std::uint16_t category = 1)
    {
        phys::CircleDef c;
        c.radius = radius / 100;
        return body(x, y, info, c, category, 0xFFFF, 0, false);
    }
    phys::Shape* body(float x, float y, Box2DUserInfo* info, phys::ShapeDef& def, std::uint16_t category,
                      std::uint16_t mask, std::int16_t group, bool sensor)
    {
        phys::BodyDef bd;
        bd.position.Set(x / 100, y / 100);
        bd.userData = info;
        phys::Body* b = PhysicAttributes::s_world->CreateBody(&bd);
        Bodies.push_back(b);
        def.filter.categoryBits = category;
        def.filter.maskBits = mask;
        def.filter.groupIndex = group;
        def.isSensor = sensor;
        return b->CreateShape(&def);
    }

    std::vector<phys::Body*> Bodies;
    std::vector<std::unique_ptr<Box2DUserInfo>> Infos;
    std::vector<std::unique_ptr<LevelObject>> Objects;
};

} // namespace

TEST_F(WorldQueriesTest, LineOfSightWeighsHeightsOwnersAndTheGround)
{
    // Two plain objects with equal x, a wall across between them.
    LevelObject* a = object(QueryPlain, vector3df(150, 50, 100));
    LevelObject* b = object(QueryPlain, vector3df(150, 350, 100));
    vector3df hit;
    EXPECT_TRUE(a->canSeeLevelObject(b, hit)) << "nothing between";

    Box2DUserInfo* wall = staticInfo(0, 300);
    box(150, 200, 100, 20, wall);
    EXPECT_FALSE(a->canSeeLevelObject(b, hit)) << "a box of no width still finds the wall";
    EXPECT_NEAR(180, hit.Y, 0.01f) << "the sight ends at the wall";
    EXPECT_NEAR(150, hit.X, 0.01f);

    // The sight passes at z 100: a wall whose range lies above or below
    // it blocks nothing, one of no height blocks at any.
    for (const auto& range : {std::pair<float, float>{150, 300}, {-300, 50}, {120, 120}})
    {
        wall->m_height[0] = range.first;
        wall->m_height[1] = range.second;
        EXPECT_EQ(range.first != range.second, a->canSeeLevelObject(b, hit)) << range.first << ".." << range.second;
    }

    // A moving object's shape blocks at any height, unless it is one of
    // the two looking.
    wall->m_height[0] = 1000;
    wall->m_height[1] = 2000;
    LevelObject* walker = object(QueryNpc, vector3df(150, 260, 100));
    Box2DUserInfo* walkerInfo = movingInfo(walker, walker->getSceneNode());
    circle(150, 260, 20, walkerInfo, 4);
    EXPECT_FALSE(a->canSeeLevelObject(b, hit));
    EXPECT_TRUE(a->canSeeLevelObject(walker, hit)) << "the other's own shape";
    EXPECT_TRUE(walker->canSeeLevelObject(a, hit)) << "the looker's own shape";
    walkerInfo->m_object = nullptr;
    walkerInfo->m_node = nullptr;
    walkerInfo->m_height[0] = 1000;
    walkerInfo->m_height[1] = 2000;

    // A shape without an owner record blocks like one of no height.
    phys::Shape* bare = box(150, 300, 100, 10, nullptr);
    EXPECT_FALSE(a->canSeeLevelObject(b, hit));
    phys::Body* bareBody = bare->GetBody();
    Bodies.erase(std::find(Bodies.begin(), Bodies.end(), bareBody));
    PhysicAttributes::s_world->DestroyBody(bareBody);
    // Sensors and uncategorised shapes of no one's group are not seen.
    box(150, 300, 100, 10, staticInfo(0, 0), 1, 0xFFFF, 0, true);
    box(150, 310, 100, 10, staticInfo(0, 0), 0, 0xFFFF, 9);
    EXPECT_TRUE(a->canSeeLevelObject(b, hit));
    // ... but an edge wall of the looker's own group is.
    box(150, 320, 100, 5, staticInfo(0, 0), 0, 0xFFFF,
        static_cast<std::int16_t>(a->getPhysicAttributes()->m_poolId + 1));
    EXPECT_FALSE(a->canSeeLevelObject(b, hit));
}

// The camera's sight from the point it looks at out to where it stands:
// the nearest of the walls in their height ranges, the vehicles in their
// boxes and the ground; people and the looker's own shapes do not count.
TEST_F(WorldQueriesTest, TheCamerasSightStopsAtWallsCarsAndTheGroundNotAtPeople)
{
    LevelObject* player = object(QueryPlain, vector3df(150, 350, 0));
    const vector3df from(150, 350, 180), to(150, 50, 150);
    EXPECT_FLOAT_EQ(1, player->cameraSight(from, to)) << "nothing between";

    Box2DUserInfo* wall = staticInfo(0, 300);
    box(150, 150, 100, 20, wall);
    // The wall's near face at y 170: 180 of the 300.
    EXPECT_NEAR(0.6f, player->cameraSight(from, to), 1e-4f);
    // The sight passes the wall at about z 162: a wall below or above it
    // lets it through, one of no height does not.
    for (const auto& range : {std::pair<float, float>{0, 100}, {200, 300}, {0, 0}})
    {
        wall->m_height[0] = range.first;
        wall->m_height[1] = range.second;
        EXPECT_EQ(range.first != range.second, player->cameraSight(from, to) == 1)
            << range.first << ".." << range.second;
    }
    // Of two walls the nearer counts, whichever the query meets first;
    // the looker's own is passed over.
    Box2DUserInfo* nearer = staticInfo(0, 300);
    box(150, 270, 100, 10, nearer);
    EXPECT_NEAR(70.0f / 300, player->cameraSight(from, to), 1e-4f);
    nearer->m_object = player;
    EXPECT_NEAR(0.6f, player->cameraSight(from, to), 1e-4f);
    wall->m_height[0] = 1000;
    wall->m_height[1] = 2000;
    EXPECT_FLOAT_EQ(1, player->cameraSight(from, to));

    // A pedestrian in the way is seen through; a parked car hides by its
    // body's box (40 to 140 high: the sight passes over its roof).
    LevelObject* npc = object(QueryNpc, vector3df(150, 250, 0));
    circle(150, 250, 30, movingInfo(npc, npc->getSceneNode()), 4);
    EXPECT_FLOAT_EQ(1, player->cameraSight(from, to)) << "a passer-by";
    LevelObject* car = object(QueryVehicle, vector3df(150, 100, 0));
    auto* carSkin = new testsupport::JournalSceneNode("parked");
    carSkin->Box = duz::core::aabbox3df(-200, -40, 40, 200, 40, 140);
    carSkin->setPosition(vector3df(150, 100, 0));
    carSkin->updateAbsolutePosition();
    box(150, 100, 200, 40, movingInfo(car, carSkin), 8);
    EXPECT_FLOAT_EQ(1, player->cameraSight(from, to)) << "over the roof";
    const vector3df low(150, 50, 100);
    EXPECT_NEAR(210.0f / 300, player->cameraSight(from, low), 1e-4f) << "into the body's side";
    carSkin->drop();

    // The rise of the ground at x 800 hides a camera beyond it.
    EXPECT_LT(player->cameraSight(vector3df(150, 350, 180), vector3df(950, 350, 200)), 1);
}

// A tree's crown (a sight-only shape from 300 to 540 over a square of 160)
// stops the camera's sight line where the line first runs inside it at its
// heights: entering its side, climbing into it from below inside its
// outline, or a camera standing in it; a line under it or above it passes.
// Walkers, sight between objects and shots pass under and through it.
TEST_F(WorldQueriesTest, ACrownStopsTheCamerasSightAloneWhereverTheLineRunsInsideIt)
{
    LevelObject* player = object(QueryPlain, vector3df(150, 350, 0));
    Box2DUserInfo* leaves = staticInfo(300, 540);
    leaves->m_sightOnly = true;
    box(450, 350, 80, 80, leaves, 0, 0, 0, true);
    struct Line
    {
        vector3df from, to;
        float expected;
        const char* what;
    };
    const Line lines[] = {
        {{150, 350, 400}, {750, 350, 400}, 220.0f / 600, "level through its side"},
        {{150, 350, 250}, {750, 350, 250}, 1, "level under it"},
        {{150, 350, 600}, {750, 350, 600}, 1, "level above it"},
        // Into its outline at x 370 at height 240, up through its floor
        // (300) at x 430.
        {{150, 350, 20}, {750, 350, 620}, 280.0f / 600, "climbing into it from below"},
        // Into its outline at x 370 at height 284, into its floor at x 383.
        {{150, 350, 20}, {450, 350, 380}, 280.0f / 360, "a camera inside it"},
        {{150, 350, 200}, {450, 350, 280}, 1, "a camera under it"},
    };
    for (const Line& l : lines)
        EXPECT_NEAR(l.expected, player->cameraSight(l.from, l.to), 1e-3f) << l.what;

    LevelObject* other = object(QueryPlain, vector3df(750, 350, 400));
    vector3df hit;
    EXPECT_TRUE(player->canGoToPoint(vector3df(750, 350, 0))) << "a walker passes under it";
    LevelObject* high = object(QueryPlain, vector3df(150, 350, 400));
    EXPECT_TRUE(high->canSeeLevelObject(other, hit)) << "sight between objects";
    EXPECT_TRUE(high->canGoToPoint(vector3df(750, 350, 400))) << "a way through it";
    vector3df point, normal;
    LevelObject* hitObject = nullptr;
    EXPECT_TRUE(high->CastRay(vector3df(150, 350, 400), vector3df(500, 0, 0), point, normal, hitObject, false))
        << "a shot through it";
}

// On foot, a wall standing between the player and the follow camera
// brings the engine camera in front of it, on the line from the point the
// camera looks at, while the follow camera keeps its own place (its circle
// and its height); once the wall is gone the view eases back out.
TEST_F(WorldQueriesTest, AWallBehindThePlayerBringsTheViewInFrontOfItUntilItGoes)
{
    Device->grab();
    Application::GetInstance()->setDevice(Device);
    CameraManager::clean();
    auto* player = static_cast<Character*>(
        object(QueryPlain, vector3df(590, 200, 0), new charactertest::TestCharacter(LevelObject::s_type[QueryPlain])));
    CameraManager* cm = CameraManager::getInstance();
    cm->enterMode(CameraManager::MODE_FOLLOW, player, 0, 0);
    // The camera to the player's west, 450 off, 240 up, looking at 180 over
    // him.
    player->SetPosition(vector3df(600, 200, 0));
    player->setCameraOffset(vector3df(-1, 0, 0));
    const auto frame = [&] {
        cm->update(33);
        return cm->getCamera()->getPosition();
    };
    frame();
    const vector3df free(150, 200, 240), lookAt(600, 200, 180);
    EXPECT_TRUE(frame().equals(free, 0.01f)) << "nothing between";

    phys::Shape* wall = box(300, 200, 10, 150, staticInfo(0, 500));
    const vector3df walled = frame();
    // The wall's face at x 310; the near plane 50 in front of the camera
    // stays short of it.
    EXPECT_GT(walled.X, 310 + 50);
    EXPECT_LT(walled.X, 600 - CameraManager::SightNearest);
    EXPECT_NEAR(0, (walled - lookAt).crossProduct(free - lookAt).getLength(), 1) << "on the line of sight";
    EXPECT_TRUE(cm->getCamera()->getTarget().equals(lookAt, 0.01f)) << "the view's aim is kept";
    EXPECT_TRUE(cm->getPosition().equals(free, 0.01f)) << "the follow camera keeps its place";
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(frame().equals(walled, 0.01f)) << "steady while the wall stands";

    // A wall at his back: the view as near as it may come.
    phys::Shape* back = box(560, 200, 10, 150, staticInfo(0, 500));
    EXPECT_NEAR(CameraManager::SightNearest, frame().getDistanceFrom(lookAt), 0.5f);
    Bodies.erase(std::find(Bodies.begin(), Bodies.end(), back->GetBody()));
    PhysicAttributes::s_world->DestroyBody(back->GetBody());
    const float eased = frame().getDistanceFrom(lookAt);
    EXPECT_GT(eased, CameraManager::SightNearest);
    EXPECT_LT(eased, 100) << "easing out, not jumping";

    Bodies.erase(std::find(Bodies.begin(), Bodies.end(), wall->GetBody()));
    PhysicAttributes::s_world->DestroyBody(wall->GetBody());
    float last = 0;
    for (int i = 0; i < 10; ++i)
    {
        const float d = frame().getDistanceFrom(lookAt);
        EXPECT_GT(d, last) << "frame " << i;
        last = d;
    }
    for (int i = 0; i < 45; ++i)
        frame();
    EXPECT_TRUE(frame().equals(free, 0.01f)) << "back out in a second and a half";

    CameraManager::clean();
    Application::GetInstance()->setDevice(nullptr);
}

// A vehicle's driver sits inside it: its shape hides nothing of the
// vehicle, while another character there does.
TEST_F(WorldQueriesTest, AVehiclesDriverDoesNotHideTheVehicle)
{
    LevelObject* a = object(QueryPlain, vector3df(150, 50, 100));
    auto* car = static_cast<Vehicle*>(object(QueryVehicle, vector3df(150, 350, 100), new Vehicle(3)));
    auto* driver = static_cast<Character*>(object(QueryNpc, vector3df(150, 300, 100), new charactertest::TestCharacter(5)));
    Box2DUserInfo* seat = movingInfo(driver, driver->getSceneNode());
    circle(150, 300, 30, seat, 4);
    vector3df hit;
    EXPECT_FALSE(a->canSeeLevelObject(car, hit)) << "a character in the way";
    car->setDriver(driver);
    EXPECT_TRUE(a->canSeeLevelObject(car, hit)) << "its own driver";
}

TEST_F(WorldQueriesTest, TheGroundBetweenTheEyesBlocksTheSight)
{
    LevelObject* low = object(QueryPlain, vector3df(150, 50, 100));
    LevelObject* beyond = object(QueryPlain, vector3df(950, 50, 400));
    vector3df hit;
    EXPECT_FALSE(low->canSeeLevelObject(beyond, hit)) << "the rise at x 800 is in the way";
    EXPECT_GT(hit.X, 800);
    EXPECT_LT(hit.X, 900);
    // A character's eyes are 75 higher: the same sight at a character's
    // height clears a shape topping out between.
    LevelObject* npc = object(QueryNpc, vector3df(150, 50, 100));
    LevelObject* other = object(QueryNpc, vector3df(150, 350, 100));
    box(150, 200, 100, 20, staticInfo(0, 150));
    EXPECT_TRUE(npc->canSeeLevelObject(other, hit));
    LevelObject* plain = object(QueryPlain, vector3df(150, 50, 100));
    EXPECT_FALSE(plain->canSeeLevelObject(other, hit));
}

TEST_F(WorldQueriesTest, ClearWaysAndTheHeightsOfWhatStandsInThem)
{
    LevelObject* o = object(QueryPlain, vector3df(100, 100, 50));
    const vector3df target(500, 100, 50);
    EXPECT_TRUE(o->canGoToPoint(target));
    Box2DUserInfo* wall = staticInfo(0, 100);
    box(300, 100, 20, 100, wall);
    EXPECT_FALSE(o->canGoToPoint(target));
    wall->m_height[0] = 60;
    wall->m_height[1] = 200;
    EXPECT_TRUE(o->canGoToPoint(target)) << "the way passes under it";
    wall->m_height[1] = 60;
    EXPECT_FALSE(o->canGoToPoint(target)) << "no height: blocks";
    EXPECT_TRUE(o->canGoToPoint(vector3df(200, 100, 50))) << "short of the wall";

    // A moving owner is weighed by its node's box.
    LevelObject* walker = object(QueryPlain, vector3df(100, 300, 50));
    LevelObject* car = object(QueryVehicle, vector3df(100, 300, 0));
    auto* carBox = new testsupport::JournalSceneNode("car");
    carBox->Box = duz::core::aabbox3df(-100, -50, 0, 100, 50, 150);
    carBox->setPosition(vector3df(300, 300, 0));
    carBox->updateAbsolutePosition();
    box(300, 300, 100, 50, movingInfo(car, carBox), 8);
    EXPECT_FALSE(walker->canGoToPoint(vector3df(500, 300, 50)));
    EXPECT_TRUE(walker->canGoToPoint(vector3df(500, 300, 850))) << "at the car, the way is above its box";
    EXPECT_TRUE(car->canGoToPoint(vector3df(500, 300, 50))) << "its own shape";
    carBox->drop();
}

TEST_F(WorldQueriesTest, AvoidancePointsBesideWhatBlocks)
{
    LevelObject* npc = object(QueryNpc, vector3df(100, 200, 0));
    const vector3df target(700, 200, 0);
    const vector3df untouched(-1, -2, -3);
    vector3df hit, avoid = untouched;
    EXPECT_TRUE(npc->canGoToPoint(target, hit, avoid));
    EXPECT_EQ(target, hit);
    EXPECT_EQ(untouched, avoid);

    // A static shape names no object: it is not avoided.
    phys::Shape* cityWall = box(400, 200, 100, 100, staticInfo(0, 0));
    EXPECT_TRUE(npc->canGoToPoint(target, hit, avoid));
    cityWall->GetBody()->SetUserData(nullptr);

    // A box of another object, centred on the way: segment A (offset to
    // +y by the character's half width 50) meets its face x = 300 first.
    LevelObject* crate = object(QueryPlain, vector3df(400, 200, 0));
    phys::Shape* crateShape = box(400, 200, 100, 100, staticInfo(0, 0, crate));
    EXPECT_FALSE(npc->canGoToPoint(target, hit, avoid));
    EXPECT_NEAR(300, hit.X, 0.01f);
    EXPECT_NEAR(200, hit.Y, 0.01f);
    // Face x = 300 is edge 3 of the box ((-1, 1) to (-1, -1)); the turn of
    // segment A about the centre is negative: its corner (-1, 1) at
    // (300, 300), pushed 100 away from the centre.
    const float r = 100 / std::sqrt(2.0f);
    EXPECT_NEAR(300 - r, avoid.X, 0.01f);
    EXPECT_NEAR(300 + r, avoid.Y, 0.01f);
    EXPECT_NEAR(0, avoid.Z, 0.01f);
    // Going the other way the corner on the other side is taken.
    LevelObject* back = object(QueryNpc, vector3df(700, 200, 0));
    EXPECT_FALSE(back->canGoToPoint(vector3df(100, 200, 0), hit, avoid));
    EXPECT_NEAR(500 + r, avoid.X, 0.01f);
    EXPECT_NEAR(100 - r, avoid.Y, 0.01f);
    crateShape->GetBody()->SetUserData(nullptr);

    // A vehicle's circle: beside the hit point by 50 + 100 w.
    LevelObject* car = object(QueryVehicle, vector3df(400, 260, 0));
    circle(400, 260, 50, staticInfo(0, 0, car));
    avoid = untouched;
    EXPECT_FALSE(npc->canGoToPoint(target, hit, avoid));
    EXPECT_NEAR(hit.X, avoid.X, 0.01f);
    EXPECT_NEAR(hit.Y - 100, avoid.Y, 0.01f) << "the side away from the circle's centre";
}

TEST_F(WorldQueriesTest, AvoidingOtherCirclesAndPolygonsHitOnNoMatchingEdge)
{
    LevelObject* npc = object(QueryNpc, vector3df(100, 200, 0));
    const vector3df target(700, 200, 0);
    LevelObject* barrel = object(QueryPlain, vector3df(400, 230, 0));
    phys::Shape* barrelShape = circle(400, 230, 40, staticInfo(0, 0, barrel));
    vector3df hit, avoid;
    EXPECT_FALSE(npc->canGoToPoint(target, hit, avoid));
    // Segment A (y 250) meets it first: the centre pushed by 75 + 50 to -y.
    EXPECT_NEAR(400, avoid.X, 0.01f);
    EXPECT_NEAR(230 - 125, avoid.Y, 0.01f);
    barrelShape->GetBody()->SetUserData(nullptr);

    // A hexagon met on its fifth edge: no corner to steer for.
    LevelObject* post = object(QueryPlain, vector3df(400, 200, 0));
    phys::PolygonDef hexagon;
    hexagon.vertexCount = 6;
    for (int i = 0; i < 6; ++i)
    {
        // Turned half a turn: edge 5 faces up and back, toward the way.
        const float a = static_cast<float>(i + 3) * 3.14159265f / 3;
        hexagon.vertices[i].Set(std::cos(a), std::sin(a));
    }
    phys::Shape* hex = body(400, 200, staticInfo(0, 0, post), hexagon, 1, 0xFFFF, 0, false);
    ASSERT_NE(nullptr, hex);
    const vector3df untouched(-7, -8, -9);
    avoid = untouched;
    EXPECT_FALSE(npc->canGoToPoint(target, hit, avoid));
    EXPECT_LT(hit.X, 400);
    EXPECT_EQ(untouched, avoid);
}

TEST_F(WorldQueriesTest, ShotsAgainstShapesAndTheGround)
{
    LevelObject* shooter = object(QueryPlain, vector3df(50, 30, 100));
    vector3df point, normal;
    LevelObject* hitObject = shooter;
    // Down to the ground at x 150 (halfway).
    const vector3df origin(50, 30, 100), dir(200, 0, -200);
    EXPECT_FALSE(shooter->CastRay(origin, dir, point, normal, hitObject, false));
    EXPECT_EQ(nullptr, hitObject);
    EXPECT_NEAR(150, point.X, 0.01f);
    EXPECT_NEAR(0, point.Z, 0.01f);

    // A shape met at the same fraction as the ground: the ground wins.
    LevelObject* crate = object(QueryPlain, vector3df(200, 50, 0));
    Box2DUserInfo* crateInfo = staticInfo(0, 0, crate);
    box(200, 50, 50, 50, crateInfo);
    hitObject = shooter;
    EXPECT_FALSE(shooter->CastRay(origin, dir, point, normal, hitObject, false));
    EXPECT_EQ(nullptr, hitObject) << "ground and shape at one fraction";
    // Nearer than the ground, the shape's owner is hit, with the face's
    // normal laid flat.
    const vector3df low(50, 30, 150);
    EXPECT_FALSE(shooter->CastRay(low, dir, point, normal, hitObject, false));
    EXPECT_EQ(crate, hitObject);
    EXPECT_NEAR(150, point.X, 0.01f);
    EXPECT_NEAR(50, point.Z, 0.01f);
    EXPECT_EQ(vector3df(-1, 0, 0), normal);
    // Outside its height range the shape lets the shot through.
    crateInfo->m_height[0] = 100;
    crateInfo->m_height[1] = 200;
    EXPECT_FALSE(shooter->CastRay(low, dir, point, normal, hitObject, false));
    EXPECT_EQ(nullptr, hitObject);
    crateInfo->m_height[1] = 100;

    // Level shots above the ground: nothing met returns true.
    const vector3df level(50, 350, 50), along(600, 0, 0);
    EXPECT_TRUE(shooter->CastRay(level, along, point, normal, hitObject, false));
    EXPECT_EQ(nullptr, hitObject);
    // Sensors are passed over; the shooter's own shapes too.
    box(300, 350, 20, 20, staticInfo(0, 0), 1, 0xFFFF, 0, true);
    box(200, 350, 20, 20, staticInfo(0, 0, shooter));
    EXPECT_TRUE(shooter->CastRay(level, along, point, normal, hitObject, false));
}

TEST_F(WorldQueriesTest, ShotsTestMeshesAndCharactersBoxes)
{
    duz::collada::CColladaDatabase::OptimizeSceneNodes = false;
    testsupport::BcolDocument doc;
    const float lo[3] = {-50, -50, 0}, hi[3] = {50, 50, 100};
    testsupport::BcolNodeDesc crateNode = testsupport::boxMeshNode(doc, "crate", lo, hi);
    doc.visualScenes.push_back({"scene", "scene", {crateNode}});
    doc.scene = {{6, "#scene"}};
    const std::string file = Dir.write("crate.bcol", testsupport::BcolBuilder::write(doc).bytes);
    duz::scene::ISceneNode* scene =
        duz::collada::CColladaDatabase::constructScene(file.c_str(), CGameFactory::getInstance());
    ASSERT_NE(nullptr, scene);
    Smgr->getRootSceneNode()->addChild(scene);
    scene->drop();
    scene->setPosition(vector3df(400, 200, 0));
    // Turned 45 degrees: its box reaches corners the mesh does not.
    scene->setRotation(duz::core::quaternion(0, 0, 45 * duz::core::DEGTORAD));
    scene->updateAbsolutePosition();
    duz::scene::ISceneNode* mesh = ZA3DAdavi::FindAMesh(scene);
    ASSERT_NE(nullptr, mesh);
    mesh->updateAbsolutePosition();
    ASSERT_EQ(duz::scene::ESNT_COLLADA_MESH, mesh->getType());

    LevelObject* shooter = object(QueryPlain, vector3df(100, 200, 50));
    LevelObject* crate = object(QueryPlain, vector3df(400, 200, 0));
    circle(400, 200, 75, movingInfo(crate, mesh), 4);
    vector3df point, normal;
    LevelObject* hitObject = nullptr;
    // At z 50 through the middle: mesh and box both hit.
    EXPECT_FALSE(shooter->CastRay(vector3df(100, 200, 50), vector3df(600, 0, 0), point, normal, hitObject, true));
    EXPECT_EQ(crate, hitObject);
    // Past the turned crate's corner: inside its circle and its box, not
    // through its mesh.
    const vector3df corner(100, 200 + 72, 50), along(600, 0, 0);
    EXPECT_FALSE(shooter->CastRay(corner, along, point, normal, hitObject, false));
    EXPECT_EQ(crate, hitObject) << "the box alone";
    EXPECT_TRUE(shooter->CastRay(corner, along, point, normal, hitObject, true)) << "the mesh misses";
    EXPECT_EQ(nullptr, hitObject);
    // Above the crate: its box misses either way.
    EXPECT_TRUE(shooter->CastRay(vector3df(100, 200, 150), along, point, normal, hitObject, false));

    // A character is weighed by its box even with the mesh test; a
    // downward shot is lowered by 50 times its slope.
    LevelObject* npc = object(QueryNpc, vector3df(400, 200, 0));
    Infos.back()->m_object = npc;
    const vector3df from(100, 200, 120), down(600, 0, -60);
    // At the circle's edge (fraction about 0.375) the shot is at 97.5:
    // inside the box's top at 100, but lowered by 50 * 0.0995 it still is.
    EXPECT_FALSE(shooter->CastRay(from, down, point, normal, hitObject, true));
    EXPECT_EQ(npc, hitObject);
    const vector3df over(100, 200, 126);
    EXPECT_FALSE(shooter->CastRay(over, down, point, normal, hitObject, true));
    EXPECT_EQ(npc, hitObject) << "103.5, lowered below the top";
    EXPECT_TRUE(shooter->CastRay(vector3df(100, 200, 135), down, point, normal, hitObject, true));
    EXPECT_EQ(nullptr, hitObject) << "112.5 lowered to 107.5: above it";
}

TEST_F(WorldQueriesTest, ThePlayersShotsPassTheFilter)
{
    PlayerTest* player = new PlayerTest();
    LevelObject* p = object(PlayerTest::PlayerMetatype, vector3df(50, 350, 50), player);
    LevelObject* other = object(QueryPlain, vector3df(50, 300, 50));
    LevelObject* owner = object(QueryPlain, vector3df(300, 350, 0));
    // Uncategorised, of another group: the player's shots pass it.
    box(300, 350, 20, 20, staticInfo(0, 0, owner), 0, 0xFFFF, 40);
    vector3df point, normal;
    LevelObject* hitObject = nullptr;
    EXPECT_TRUE(p->CastRay(vector3df(50, 350, 50), vector3df(600, 0, 0), point, normal, hitObject, false));
    EXPECT_FALSE(other->CastRay(vector3df(50, 350, 50), vector3df(600, 0, 0), point, normal, hitObject, false));
    EXPECT_EQ(owner, hitObject) << "others' shots are not filtered";

    // The lock-on marker's target is hit by the player's shots through the
    // filter (the marker has no scene here; its target is enough).
    Lock::getInstance()->setTarget(owner);
    hitObject = nullptr;
    EXPECT_FALSE(p->CastRay(vector3df(50, 350, 50), vector3df(600, 0, 0), point, normal, hitObject, false));
    EXPECT_EQ(owner, hitObject);
    Lock::clean();
}

namespace
{

// A skinned triangle (0, 0)-(100, 0)-(0, 100) on one joint that leaves it
// where it is, its node 5 above the origin.
testsupport::BcolDocument querySkinDocument()
{
    testsupport::BcolDocument doc;
    testsupport::BcolGeometryDesc g;
    g.id = "body";
    const std::vector<float> positions = {0, 0, 0, 100, 0, 0, 0, 100, 0};
    g.sources.push_back({6, 9, testsupport::bcolFloatBytes(positions)});
    testsupport::BcolMeshBufferDesc b;
    b.position = 0;
    b.indices = {0, 1, 2};
    b.maxIndex = 2;
    b.box[0] = b.box[1] = b.box[2] = 0;
    b.box[3] = b.box[4] = 100;
    b.box[5] = 0;
    g.buffers.push_back(b);
    doc.geometries.push_back(g);
    testsupport::BcolControllerDesc c;
    c.id = "skin";
    c.skin.source = "#body";
    c.skin.joints = {"j0"};
    c.skin.inverseBindMatrices = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    c.skin.weights = {1.0f};
    c.skin.influenceCounts = {1, 1, 1};
    c.skin.influences = {0, 0, 0, 0, 0, 0};
    doc.controllers.push_back(c);
    testsupport::BcolNodeDesc bone;
    bone.id = "bone";
    bone.scopeId = "j0";
    testsupport::BcolNodeDesc skinned;
    skinned.id = "skinned";
    skinned.position[2] = 5;
    testsupport::BcolInstanceDesc inst;
    inst.type = 2;
    inst.url = "#skin";
    skinned.instances.push_back(inst);
    doc.visualScenes.push_back({"scene", "Scene", {bone, skinned}});
    doc.scene.push_back({6, "#scene"});
    return doc;
}

duz::scene::ISceneNode* queryFindType(duz::scene::ISceneNode* node, duz::scene::ESCENE_NODE_TYPE type)
{
    if (node->getType() == type)
        return node;
    for (duz::scene::ISceneNode* child : node->getChildren())
        if (duz::scene::ISceneNode* found = queryFindType(child, type))
            return found;
    return nullptr;
}

} // namespace

TEST_F(WorldQueriesTest, ASkinnedNodeIsTestedByItsCurrentVerticesOnlyWhileSkinningIsOff)
{
    duz::collada::CColladaDatabase::OptimizeSceneNodes = false;
    const std::string file = Dir.write("skin.bcol", testsupport::BcolBuilder::write(querySkinDocument()).bytes);
    duz::scene::ISceneNode* scene = duz::collada::CColladaDatabase::constructScene(file.c_str(), nullptr);
    ASSERT_NE(nullptr, scene);
    Smgr->getRootSceneNode()->addChild(scene);
    scene->drop();
    scene->setPosition(vector3df(300, 100, 0));
    Smgr->getRootSceneNode()->updateAbsolutePosition(true);
    auto* skinned =
        dynamic_cast<duz::collada::CSkinnedMeshSceneNode*>(queryFindType(scene, duz::scene::ESNT_COLLADA_SKIN_MESH));
    ASSERT_NE(nullptr, skinned);

    // Skinning off: the node's mesh holds the source triangle, placed by
    // the node at (300, 100, 5).
    skinned->setIsSkinningEnabled(false);
    MeshCollision collision(skinned->getMesh(), skinned);
    EXPECT_TRUE(collision.isRayCollideMesh(line3df(vector3df(310, 110, 0), vector3df(310, 110, 10))));
    EXPECT_FALSE(collision.isRayCollideMesh(line3df(vector3df(310, 110, -5), vector3df(310, 110, 4))));
    EXPECT_FALSE(collision.isRayCollideMesh(line3df(vector3df(390, 190, 0), vector3df(390, 190, 10))));

    // A shot through its shape: with the mesh test it must meet the
    // triangle while skinning is off; while it is on the hit stands.
    LevelObject* shooter = object(QueryPlain, vector3df(200, 180, 50));
    LevelObject* owner = object(QueryPlain, vector3df(350, 150, 0));
    circle(350, 150, 60, movingInfo(owner, skinned), 4);
    vector3df point, normal;
    LevelObject* hitObject = nullptr;
    // Both shots cross the triangle's plane (z 5) at x 350: at y 120
    // inside the triangle, at y 180 beside it; both pass through the
    // circle.
    const vector3df down(300, 0, -10);
    EXPECT_FALSE(shooter->CastRay(vector3df(200, 120, 10), down, point, normal, hitObject, true));
    EXPECT_EQ(owner, hitObject) << "through the triangle";
    shooter->CastRay(vector3df(200, 180, 10), down, point, normal, hitObject, true);
    EXPECT_EQ(nullptr, hitObject) << "beside the triangle";
    skinned->setIsSkinningEnabled(true);
    EXPECT_FALSE(shooter->CastRay(vector3df(200, 180, 10), down, point, normal, hitObject, true));
    EXPECT_EQ(owner, hitObject);
}

namespace
{

// An animated mesh node answering the frame it is at.
class QueryFramesNode : public testsupport::StubAnimatedMeshSceneNode
{
public:
    explicit QueryFramesNode(duz::scene::IAnimatedMesh* mesh) : Mesh(mesh) {}
    void render(void*) override {}
    const duz::core::aabbox3df& getBoundingBox() const override { return Box; }
    duz::scene::ESCENE_NODE_TYPE getType() const override { return duz::scene::ESNT_ANIMATED_MESH; }
    duz::scene::IAnimatedMesh* getMesh() override { return Mesh; }
    duz::f32 getFrameNr() const override { return Frame; }
    duz::scene::IAnimatedMesh* Mesh;
    duz::f32 Frame = 0;
    duz::core::aabbox3df Box{-200, -200, -50, 200, 200, 50};
};

// A mesh of one triangle standing in the plane x = x0, across y 0..100
// and z 0..100.
duz::scene::SMesh* queryWallTriangle(float x0)
{
    auto* buffer = new duz::scene::CMeshBuffer<duz::video::S3DVertex>();
    for (const vector3df& p : {vector3df(x0, -50, -50), vector3df(x0, 50, -50), vector3df(x0, -50, 50)})
        buffer->Vertices.push_back(duz::video::S3DVertex(p.X, p.Y, p.Z, 1, 0, 0, duz::video::SColor(0xFFFFFFFFu), 0, 0));
    for (duz::u16 i : {0, 1, 2})
        buffer->Indices.push_back(i);
    auto* mesh = new duz::scene::SMesh();
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    return mesh;
}

} // namespace

TEST_F(WorldQueriesTest, AnAnimatedNodeIsTestedByTheMeshOfItsCurrentFrame)
{
    // Frame 0's triangle stands 40 before the node, frame 1's 40 behind.
    auto* frames = new duz::scene::SAnimatedMesh();
    for (float x : {-40.0f, 40.0f})
    {
        duz::scene::SMesh* m = queryWallTriangle(x);
        frames->addMesh(m);
        m->drop();
    }
    auto* node = new QueryFramesNode(frames);
    node->setPosition(vector3df(400, 200, 50));
    node->updateAbsolutePosition();
    LevelObject* shooter = object(QueryPlain, vector3df(100, 180, 60));
    LevelObject* owner = object(QueryPlain, vector3df(400, 200, 0));
    circle(400, 200, 100, movingInfo(owner, node), 4);
    vector3df point, normal;
    LevelObject* hitObject = nullptr;
    // Level at z 60, y 180: through the lower corner of either triangle.
    const vector3df from(100, 180, 60), along(600, 0, 0);
    EXPECT_FALSE(shooter->CastRay(from, along, point, normal, hitObject, true));
    EXPECT_EQ(owner, hitObject);
    // At y 240 the triangles' slanted edge is passed: no frame is met.
    EXPECT_TRUE(shooter->CastRay(vector3df(100, 240, 60), along, point, normal, hitObject, true));
    // Frame 1: its triangle only; a shot stopping between the two misses.
    node->Frame = 1;
    const vector3df between(290, 0, 0);
    EXPECT_TRUE(shooter->CastRay(from, between, point, normal, hitObject, true));
    node->Frame = 0;
    EXPECT_FALSE(shooter->CastRay(from, between, point, normal, hitObject, true));
    EXPECT_EQ(owner, hitObject);
    node->drop();
    frames->drop();
}

namespace
{
// A mover weighed by a skin, as vehicles and characters are.
class SkinnedMover : public LevelObject
{
public:
    explicit SkinnedMover(int recordType) : LevelObject(recordType) {}
    duz::scene::ISceneNode* getSkinMesh() override { return Skin; }
    duz::scene::ISceneNode* Skin = nullptr;
};
} // namespace

// A parked car's body starts above the road the mover's position is on:
// a mover standing as tall as the body meets it, a point mover passes under.
TEST_F(WorldQueriesTest, AMoverAsTallAsAParkedCarsBodyMeetsIt)
{
    auto* mover = new SkinnedMover(LevelObject::s_type[QueryVehicle]);
    object(QueryVehicle, vector3df(100, 300, 0), mover);
    auto* moverSkin = new testsupport::JournalSceneNode("mover");
    moverSkin->Box = duz::core::aabbox3df(-90, -200, 40, 90, 200, 140);
    moverSkin->setPosition(vector3df(100, 300, 0));
    moverSkin->updateAbsolutePosition();
    LevelObject* parked = object(QueryVehicle, vector3df(500, 300, 0));
    auto* parkedSkin = new testsupport::JournalSceneNode("parked");
    parkedSkin->Box = duz::core::aabbox3df(-90, -200, 40, 90, 200, 140);
    parkedSkin->setPosition(vector3df(500, 300, 0));
    parkedSkin->updateAbsolutePosition();
    box(500, 300, 90, 200, movingInfo(parked, parkedSkin), 8);
    const vector3df target(900, 300, 0);
    vector3df hit, avoid;

    struct Row
    {
        const char* what;
        duz::scene::ISceneNode* skin;
        float targetZ;
        bool clear;
    };
    const Row rows[] = {
        {"a point mover passes under the body", nullptr, 0, true},
        {"the car's own body meets the other's", moverSkin, 0, false},
        {"on a deck above the other's roof", moverSkin, 500, true},
        {"a falling road: the mover's roof still meets the body", moverSkin, -200, false},
    };
    for (const Row& row : rows)
    {
        mover->Skin = row.skin;
        const vector3df to(target.X, target.Y, row.targetZ);
        EXPECT_EQ(row.clear, mover->canGoToPoint(to)) << row.what;
        EXPECT_EQ(row.clear, mover->canGoToPoint(to, hit, avoid)) << row.what;
    }
    mover->Skin = moverSkin;
    EXPECT_FALSE(mover->canGoToPoint(target, hit, avoid));
    EXPECT_NEAR(410, hit.X, 0.01f) << "the front face, met by the side 150 off the way";
    mover->Skin = nullptr;
    moverSkin->drop();
    parkedSkin->drop();
}

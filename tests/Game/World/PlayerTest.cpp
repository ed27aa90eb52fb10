// The player: construction with its light body, the two contexts and their
// models, cash, the distances counted for the achievements, respawn,
// teleport, and armour taking damage before health.
#include "CharacterFixture.h"
#include "GroundFixture.h"

#include "Interface/Camera.h"
#include "Interface/CameraManager.h"
#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Gameplay/WantedLevelManager.h"
#include "World/CustomSkyBoxSceneNode.h"
#include "World/Vehicle.h"
#include "support/FakeTexture.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ISceneNode.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace charactertest;
using testsupport::ObjectRecordWriter;

namespace
{

class ThePlayer : public CharacterTest
{
protected:
    void SetUp() override
    {
        CharacterTest::SetUp();
        ASSERT_TRUE(testsupport::writePlayerScenes("."));
    }
    void TearDown() override
    {
        ZA3DAdavi::s_skyBox = nullptr;
        ZA3DAdavi::s_skyBoxTexture = nullptr;
        CharacterTest::TearDown();
    }
    //! The player in the world, in the city context.
    PlayerTest* player()
    {
        auto* p = keep(new PlayerTest(PhysicAttributes::s_world));
        p->switchContext(PlayerTest::CONTEXT_CITY, false);
        return p;
    }
};

} // namespace

TEST_F(ThePlayer, IsBuiltLightWithItsKindHealthAndFactions)
{
    Factions::setFactionAsEnemy(1);
    auto* p = keep(new PlayerTest(PhysicAttributes::s_world));
    EXPECT_EQ(p, PlayerTest::GetPlayer());
    EXPECT_EQ(PlayerTest::PlayerMetatype, p->GetMetatype());
    EXPECT_EQ(8, LevelObject::s_type[PlayerTest::PlayerMetatype]);
    EXPECT_EQ(3, p->getFlags());
    EXPECT_EQ(300, p->getHealth());
    EXPECT_EQ(300, p->getMaxHealth());
    EXPECT_EQ(10000, p->getCash());
    EXPECT_EQ(999999, p->getCurrentAnimation());
    EXPECT_EQ(Character::LOCO_STOPPED, p->getCharacterFlags());
    EXPECT_EQ(-1, p->getContext());
    EXPECT_EQ(-1, p->getAmbientSound());
    EXPECT_TRUE(Factions::isFactionFriendly(1)) << "factions set afresh";
    ASSERT_NE(nullptr, p->getBody());
    EXPECT_FLOAT_EQ(0.01f, p->getBody()->GetMass());
    phys::Shape* s = p->getBody()->GetShapeList();
    ASSERT_NE(nullptr, s);
    EXPECT_FLOAT_EQ(0.5f, s->GetRadius());
    EXPECT_EQ(2, s->GetFilterData().categoryBits);
    EXPECT_EQ(p->getPhysicAttributes()->m_poolId + 1, s->GetFilterData().groupIndex);
    EXPECT_EQ(nullptr, p->getBody()->GetUserData()) << "the body record comes with the model";

    // Without a world: no body.
    Loose.pop_back();
    delete p;
    auto* bare = keep(new PlayerTest());
    EXPECT_EQ(nullptr, bare->getBody());
    EXPECT_NE(nullptr, bare->getPhysicAttributes());
}

TEST_F(ThePlayer, ContextsBuildTheirModelOnceAndRestoreItsBinding)
{
    const std::size_t rootChildren = Smgr->getRootSceneNode()->getChildren().size();
    PlayerTest* p = player();
    EXPECT_EQ(0, p->getContext());
    EXPECT_EQ(74, p->getAmbientSound());
    duz::scene::ISceneNode* city = p->getContextModel(0);
    ASSERT_NE(nullptr, city);
    EXPECT_EQ(city, p->getSceneNode());
    EXPECT_EQ(Smgr->getRootSceneNode(), city->getParent());
    const Character::AnimationInfo cityBinding = p->getAnimationInfo();
    ASSERT_NE(nullptr, cityBinding.animator);
    EXPECT_EQ(Character::ANIM_IDLE, p->getCurrentAnimation());
    auto* info = static_cast<Box2DUserInfo*>(p->getBody()->GetUserData());
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(p, info->m_object);
    EXPECT_EQ(p->getSkinMesh(), info->m_node);

    // The same context: nothing at all.
    p->switchContext(PlayerTest::CONTEXT_CITY, true);
    EXPECT_EQ(city, p->getSceneNode());

    // The jail's model takes the city's place and turn.
    p->SetPosition(vector3df(300, 400, 90));
    p->turnToward(vector3df(1300, 400, 90));
    p->switchContext(PlayerTest::CONTEXT_JAIL, false);
    EXPECT_EQ(73, p->getAmbientSound());
    duz::scene::ISceneNode* jail = p->getContextModel(1);
    ASSERT_NE(nullptr, jail);
    EXPECT_NE(city, jail);
    EXPECT_EQ(jail, p->getSceneNode());
    EXPECT_EQ(vector3df(300, 400, 90), p->GetPosition());
    EXPECT_NEAR(1.0f, p->GetFront().X, 1e-5);
    EXPECT_NE(cityBinding.animator, p->getAnimationInfo().animator);
    EXPECT_FALSE(city->isVisible());

    // Back: nothing built, the first binding restored.
    const std::size_t children = Smgr->getRootSceneNode()->getChildren().size();
    p->switchContext(PlayerTest::CONTEXT_CITY, false);
    EXPECT_EQ(children, Smgr->getRootSceneNode()->getChildren().size());
    EXPECT_EQ(city, p->getSceneNode());
    EXPECT_EQ(cityBinding.animator, p->getAnimationInfo().animator);
    EXPECT_EQ(cityBinding.rootNode, p->getAnimationInfo().rootNode);
    EXPECT_TRUE(city->isVisible());
    EXPECT_FALSE(jail->isVisible());

    // Both models go with the player.
    Loose.pop_back();
    delete p;
    EXPECT_EQ(rootChildren, Smgr->getRootSceneNode()->getChildren().size());
}

TEST_F(ThePlayer, TheJailsSkyHasNoPictureAndItsOwnColours)
{
    auto* picture = new testsupport::FakeTexture("sky picture");
    auto* sky = new CustomSkyBoxSceneNode(picture, nullptr, 0);
    Smgr->getRootSceneNode()->addChild(sky);
    sky->drop();
    ZA3DAdavi::s_skyBox = sky;
    ZA3DAdavi::s_skyBoxTexture = picture;
    const duz::u32 day[4] = {0xFFFFEB32u, 0xFFFFF2A0u, 0xFFFFFFFFu, 0xFFE1B88Cu};
    const duz::u32 jail[4] = {0xFF37525Fu, 0xFF7399B1u, 0xFF96D2DCu, 0xFFFFFFFFu};
    const duz::u32 dayAgain[4] = {0xFFFFEB32u, 0xFFFFF2A0u, 0xFFFFFFFFu, 0xFFFFFFFFu};
    struct Step
    {
        const char* what;
        PlayerTest::eContext context;
        duz::video::ITexture* texture;
        const duz::u32* colours;
    };
    const Step steps[] = {{"the city while loading: the sky as made", PlayerTest::CONTEXT_CITY, picture, day},
                          {"the jail", PlayerTest::CONTEXT_JAIL, nullptr, jail},
                          {"the city again", PlayerTest::CONTEXT_CITY, picture, dayAgain}};
    auto* p = keep(new PlayerTest(PhysicAttributes::s_world));
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        p->switchContext(step.context, false);
        EXPECT_EQ(step.texture, sky->getMaterial(0).getTexture(0));
        for (int slot = 0; slot < 4; ++slot)
        {
            EXPECT_EQ(step.colours[slot], sky->getColor(static_cast<duz::u32>(slot)).toA8R8G8B8()) << slot;
        }
    }
    picture->drop();
}

TEST_F(ThePlayer, AfterAFailedMissionHeStandsOnTheNearestStreet)
{
    // Four cells along x: the water, the park, a sidewalk, a road.
    const worldtest::NavMeshDesc ground = worldtest::gridGround(4, 1, 1000, [](int c, int) {
        const std::uint16_t sets[4] = {worldtest::NavSet::Water, worldtest::NavSet::Park, worldtest::NavSet::Sidewalk,
                                       worldtest::NavSet::Road};
        return sets[c];
    });
    const testsupport::NavMeshBuilder builder(ground);
    const std::vector<std::uint8_t> bytes = builder.heightMapBytes();
    put("street_ground.bcol", std::string(bytes.begin(), bytes.end()));
    duz::scene::ISceneNode* scene = Smgr->loadColladaScene("./street_ground.bcol");
    ASSERT_NE(nullptr, scene);
    PhysicAttributes::CreateNeighborTris(scene, 0);
    scene->drop();

    struct Case
    {
        const char* where;
        float x;
        bool driving;
        bool moved;
    };
    const Case cases[] = {{"in the water", 500, false, true},   {"in the park", 1500, false, true},
                          {"off the ground", -3000, false, true}, {"on the sidewalk", 2500, false, false},
                          {"on the road", 3500, false, false},    {"driving in the water", 500, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        PlayerTest* p = player();
        const vector3df at(c.x, 500, 0);
        p->SetPosition(at);
        PhysicInfo& probe = p->getPhysicAttributes()->m_probes[0];
        probe = PhysicInfo();
        PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, at, probe);
        Vehicle* car = c.driving ? keep(new Vehicle(3)) : nullptr;
        if (car)
        {
            car->setSceneNode(Smgr->addEmptySceneNode());
            car->SetPosition(at);
        }
        p->setVehicle(car);
        p->setCharacterFlags(c.driving ? Character::IN_VEHICLE : 0);

        EXPECT_EQ(c.moved, p->backOnStreet());
        // Whatever he sat in, he stands on foot afterwards (left at the
        // wheel in the water, he drowned after the failure).
        EXPECT_EQ(nullptr, p->getVehicle());
        EXPECT_FALSE(p->getCharacterFlags() & Character::IN_VEHICLE);
        const vector3df now = p->GetPosition();
        if (!c.moved)
        {
            EXPECT_EQ(at, now);
        }
        else
        {
            // On the sidewalk's cell, its ground under him.
            EXPECT_GE(now.X, 2000);
            EXPECT_LE(now.X, 3000);
            EXPECT_EQ(PhysicAttributes::MATERIAL_TYPE_SIDEWALK, probe.m_triSet);
            EXPECT_EQ(PhysicAttributes::s_heightmap, probe.m_node);
        }
        p->setVehicle(nullptr);
        p->setCharacterFlags(0);
    }
}

// A ground no tables describe may hold more indices than 16 bits count: the
// street nearest him is found wherever its triangle lies in its buffer. A
// search that stopped at index 65,535 sent him from the grid's far corner
// to a road three rows away.
TEST_F(ThePlayer, AfterAFailureTheNearestStreetMayLiePastIndex65535)
{
    // 150 x 75 cells of road: 22,500 triangles, 67,500 indices; the last
    // row's triangles start past index 65,535.
    const int cols = 150, rows = 75;
    const float cell = 100;
    const worldtest::NavMeshDesc ground =
        worldtest::gridGround(cols, rows, cell, [](int, int) { return worldtest::NavSet::Road; });
    const testsupport::NavMeshBuilder builder(ground);
    const std::vector<std::uint8_t> bytes = builder.heightMapBytes();
    put("wide_ground.bcol", std::string(bytes.begin(), bytes.end()));
    duz::scene::ISceneNode* scene = Smgr->loadColladaScene("./wide_ground.bcol");
    ASSERT_NE(nullptr, scene);
    PhysicAttributes::CreateNeighborTris(scene, 0);
    scene->drop();
    auto* node = dynamic_cast<duz::scene::IMeshSceneNode*>(PhysicAttributes::s_heightmap);
    ASSERT_NE(nullptr, node);
    ASSERT_GT(node->getMesh()->getMeshBuffer(worldtest::NavSet::Road)->getIndexCount(), 0xFFFFu);

    // Off the ground, just past its far corner.
    PlayerTest* p = player();
    const vector3df at(cols * cell + 300, rows * cell - 50, 0);
    p->SetPosition(at);
    PhysicInfo& probe = p->getPhysicAttributes()->m_probes[0];
    probe = PhysicInfo();
    PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, at, probe);
    ASSERT_EQ(nullptr, probe.m_node);

    EXPECT_TRUE(p->backOnStreet());
    const vector3df now = p->GetPosition();
    EXPECT_GE(now.X, (cols - 1) * cell);
    EXPECT_GE(now.Y, (rows - 1) * cell);
}

// With the navigation tables the street he is sent to is one he reaches on
// foot from where he stands: not the nearer sidewalk across a river from
// the park, nor through a cliff; out of the water he swims to the nearest
// bank's street. Straight-line nearness chose the far bank.
TEST_F(ThePlayer, AfterAFailureHeWalksToAStreetHeCanReachNeverAcrossWater)
{
    // Along x, cells of 1000: a sidewalk, the river, the park (three
    // cells), a sidewalk; behind them a second row: two cells of cliff, two
    // of park, a cliff and a sidewalk.
    const worldtest::NavMeshDesc ground = worldtest::gridGround(
        6, 2, 1000,
        [](int c, int r) {
            namespace S = worldtest::NavSet;
            const std::uint16_t row0[6] = {S::Sidewalk, S::Water, S::Park, S::Park, S::Park, S::Sidewalk};
            const std::uint16_t row1[6] = {S::Cliff, S::Cliff, S::Park, S::Park, S::Cliff, S::Sidewalk};
            return r == 0 ? row0[c] : row1[c];
        });
    const testsupport::NavMeshBuilder builder(ground);
    const std::vector<std::uint8_t> bytes = builder.heightMapBytes();
    put("river_ground.bcol", std::string(bytes.begin(), bytes.end()));
    duz::scene::ISceneNode* scene = Smgr->loadColladaScene("./river_ground.bcol");
    ASSERT_NE(nullptr, scene);
    PhysicAttributes::CreateNeighborTris(scene, 0);
    scene->drop();
    const std::vector<std::uint8_t> nav = builder.file().bytes();
    ASSERT_TRUE(PhysicAttributes::LoadArraysFromMemory(nav.data(), nav.size()));

    struct Case
    {
        const char* where;
        float x, y;
        bool driving;
        float streetFrom, streetTo;
    };
    const Case cases[] = {
        {"in the park by the river", 2500, 500, false, 5000, 6000},
        {"driving in the park", 3300, 1500, true, 5000, 6000},
        {"in the river", 1500, 500, false, 0, 1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        PlayerTest* p = player();
        const vector3df at(c.x, c.y, 0);
        p->SetPosition(at);
        PhysicInfo& probe = p->getPhysicAttributes()->m_probes[0];
        probe = PhysicInfo();
        PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, at, probe);
        Vehicle* car = c.driving ? keep(new Vehicle(3)) : nullptr;
        if (car)
        {
            car->setSceneNode(Smgr->addEmptySceneNode());
            car->SetPosition(at);
        }
        p->setVehicle(car);
        p->setCharacterFlags(c.driving ? Character::IN_VEHICLE : 0);

        EXPECT_TRUE(p->backOnStreet());
        const vector3df now = p->GetPosition();
        EXPECT_GE(now.X, c.streetFrom);
        EXPECT_LE(now.X, c.streetTo);
        EXPECT_EQ(PhysicAttributes::MATERIAL_TYPE_SIDEWALK, probe.m_triSet);
        EXPECT_EQ(nullptr, p->getVehicle());
        p->setVehicle(nullptr);
        p->setCharacterFlags(0);
    }
}

TEST_F(ThePlayer, TeleportPutsTheGroundProbeOnThePlacesTriangle)
{
    // Two cells of ground, the far one rising: the place stands on it.
    const worldtest::NavMeshDesc ground = worldtest::gridGround(
        2, 1, 1000, [](int, int) { return worldtest::NavSet::Sidewalk; },
        [](int c, int) { return c == 2 ? 200.0f : 0.0f; });
    const testsupport::NavMeshBuilder builder(ground);
    const std::vector<std::uint8_t> bytes = builder.heightMapBytes();
    put("teleport_ground.bcol", std::string(bytes.begin(), bytes.end()));
    duz::scene::ISceneNode* scene = Smgr->loadColladaScene("./teleport_ground.bcol");
    ASSERT_NE(nullptr, scene);
    PhysicAttributes::CreateNeighborTris(scene, 0);
    scene->drop();

    LevelObject* place = keep(new LevelObject(10));
    place->setSceneNode(Smgr->addEmptySceneNode());
    place->setPhysicAttributes(new PhysicAttributes(1, nullptr));
    const vector3df at(1700, 300, 50);
    PhysicInfo& placed = place->getPhysicAttributes()->m_probes[0];
    PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, at, placed);
    ASSERT_EQ(PhysicAttributes::s_heightmap, placed.m_node) << "the place stands on the ground";
    place->SetPosition(at);
    place->SetRotation(vector3df(0, 0, 90));

    PlayerTest* p = player();
    p->setCarState(3);
    p->teleportTo(place);
    EXPECT_EQ(at, p->GetPosition());
    const duz::core::quaternion turned = p->GetRotation(), wanted = place->GetRotation();
    EXPECT_NEAR(wanted.Z, turned.Z, 1e-5);
    EXPECT_NEAR(wanted.W, turned.W, 1e-5);
    EXPECT_EQ(0, p->getCarState());
    const PhysicInfo& probe = p->getPhysicAttributes()->m_probes[0];
    EXPECT_EQ(placed.m_triSet, p->GetMatID());
    EXPECT_EQ(placed.m_triIndex, p->GetTriID());
    EXPECT_EQ(PhysicAttributes::s_heightmap, probe.m_node);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(placed.m_corner[k], probe.m_corner[k]) << k;
    }
    EXPECT_EQ(at, probe.m_lastPos);
    // Standing there, the ground under it is the rising cell's.
    EXPECT_NEAR(p->getPhysicAttributes()->GetHeight(at, 0, true), 0.7f * 200.0f, 1.0f);
}

TEST_F(ThePlayer, CashRisesOnlyWhileRichAsCroesus)
{
    PlayerTest* p = player();
    p->setCash(100);
    p->addCash(50, 0);
    p->subCash(20);
    EXPECT_EQ(130, p->getCash());
    p->setCash(100);
    p->richAsCroesus(true);
    EXPECT_TRUE(p->isRichAsCroesus());
    p->setCash(5);
    EXPECT_EQ(100, p->getCash());
    p->subCash(30);
    EXPECT_EQ(100, p->getCash());
    p->subCash(-30);
    EXPECT_EQ(130, p->getCash());
    p->addCash(0, 0);
    EXPECT_EQ(130, p->getCash());
    p->addCash(-10, 0);
    EXPECT_EQ(130, p->getCash());
    p->setCash(500);
    EXPECT_EQ(500, p->getCash());
}

TEST_F(ThePlayer, DistancesAddUpInWholeUnitsAndStartAgain)
{
    PlayerTest* p = player();
    p->addDistanceDriven(99999.0f);
    EXPECT_EQ(99999, p->getDistanceDriven());
    p->addDistanceDriven(1.0f);
    EXPECT_EQ(0, p->getDistanceDriven()) << "a kilometre counted";
    p->addCurrentDriftDistance(2.9f);
    p->addCurrentDriftDistance(2.9f);
    EXPECT_EQ(4, p->getCurrentDriftDistance()) << "truncated at each step";
    p->driftFinished();
    EXPECT_EQ(0, p->getCurrentDriftDistance());
    p->addCurrentJumpDistance(150.5f);
    EXPECT_EQ(150, p->getCurrentJumpDistance());
    p->jumpFinished();
    EXPECT_EQ(0, p->getCurrentJumpDistance());
}

TEST_F(ThePlayer, NobodyIsWantedInJailAfterARespawnOrAContextSwitch)
{
    auto* events = new EventManager();
    Application::GetInstance()->setEventManager(events);
    WantedLevelManager::tearDown();
    WantedLevelManager* wanted = WantedLevelManager::getInstance();
    PlayerTest* p = player();
    wanted->setWantedLevel(3);
    p->switchContext(PlayerTest::CONTEXT_JAIL, false);
    EXPECT_EQ(0, wanted->level);
    events->raise(EvPlayer(7));
    EXPECT_EQ(0, wanted->level) << "an officer killed in jail counts for nothing";
    p->switchContext(PlayerTest::CONTEXT_CITY, false);
    events->raise(EvPlayer(7));
    EXPECT_EQ(2, wanted->level);
    p->Respawn();
    EXPECT_EQ(0, wanted->level);
    WantedLevelManager::tearDown();
}

TEST_F(ThePlayer, RespawnsAtTheNearestRespawnPointOrStays)
{
    setupManager({"ped"});
    PlayerTest* p = player();
    p->SetPosition(vector3df(0, 0, 90));
    p->setHealth(0);
    p->setCharacterFlags(Character::DEAD);
    p->setArrested(true);
    p->Respawn();
    EXPECT_EQ(vector3df(0, 0, 90), p->GetPosition()) << "no respawn point: it stays";
    EXPECT_EQ(300, p->getHealth());
    EXPECT_EQ(0, p->getCharacterFlags());
    EXPECT_FALSE(p->isArrested());
    EXPECT_EQ(Character::ANIM_IDLE, p->getCurrentAnimation());
    EXPECT_EQ(-1, p->getNextAnimation());

    // Dead at the wheel: back on foot.
    Vehicle* car = keep(new Vehicle(3));
    p->setVehicle(car);
    p->setCarState(5);
    p->setCharacterFlags(Character::DEAD | Character::IN_VEHICLE);
    p->Respawn();
    EXPECT_EQ(nullptr, p->getVehicle());
    EXPECT_EQ(0, p->getCarState());
    EXPECT_EQ(0, p->getCharacterFlags());
    EXPECT_EQ(Character::ANIM_IDLE, p->getCurrentAnimation());

    // Two points at the same distance and a farther one: the first in the
    // list wins.
    const vector3df places[3] = {vector3df(1000, 0, 0), vector3df(-1000, 0, 0), vector3df(3000, 0, 0)};
    std::vector<LevelObject*> points;
    for (const vector3df& at : places)
    {
        LevelObject* point = keep(new LevelObject(10));
        duz::scene::ISceneNode* node = Smgr->addEmptySceneNode();
        point->setSceneNode(node);
        point->setMetatype(PlayerTest::RespawnMetatype);
        point->SetPosition(at);
        GameObjectManager::s_gom->Add(point, 2);
        points.push_back(point);
    }
    points[1]->SetRotation(vector3df(0, 0, 90));
    LevelObject* elsewhere = keep(new LevelObject(0));
    elsewhere->setSceneNode(Smgr->addEmptySceneNode());
    elsewhere->setMetatype(PlainMetatype);
    elsewhere->SetPosition(vector3df(10, 0, 0));
    GameObjectManager::s_gom->Add(elsewhere, 2);
    p->Respawn();
    const LevelObject* first = GameObjectManager::s_gom->GetFirst(2);
    while (first && first != points[0] && first != points[1])
        first = first->getNext();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first->GetPosition(), p->GetPosition());
    EXPECT_FLOAT_EQ(first->GetPosition().X / 100, p->getBody()->GetPosition().x) << "the body went too";

    // Dead at the wheel (drowned or blown up) far from where he got in:
    // he wakes at the point nearest the car.
    Vehicle* far = keep(new Vehicle(3));
    far->setSceneNode(Smgr->addEmptySceneNode());
    far->SetPosition(vector3df(2900, 0, 0));
    p->SetPosition(vector3df(0, 0, 90));
    p->setVehicle(far);
    p->setCarState(5);
    p->setCharacterFlags(Character::DEAD | Character::IN_VEHICLE);
    p->Respawn();
    EXPECT_EQ(places[2], p->GetPosition()) << "nearest the car, not the place he got in at";
}

TEST_F(ThePlayer, ArmourTakesWhatItCanAndHealthTheRest)
{
    struct Case
    {
        int armour;
        int damage;
        bool ignoreArmour;
        int armourAfter;
        int healthAfter;
    };
    const Case cases[] = {
        {0, 30, false, 0, 270},  {50, 30, false, 20, 300}, {20, 30, false, 0, 290},
        {30, 30, false, 0, 300}, {50, 30, true, 50, 270},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.armour << " against " << k.damage);
        PlayerTest* p = player();
        p->setArmour(0, k.armour);
        p->applyDamage(k.damage, nullptr, k.ignoreArmour);
        EXPECT_EQ(k.armourAfter, p->getArmour(0));
        EXPECT_EQ(k.healthAfter, p->getHealth());
        Loose.pop_back();
        delete p;
    }
    // What the armour let by is charged once: a later pickup is whole.
    PlayerTest* p = player();
    p->setArmour(0, 20);
    p->applyDamage(30, nullptr, false);
    p->setArmour(0, p->getArmour(0) + 50);
    EXPECT_EQ(50, p->getArmour(0));
    // Invulnerable: nothing.
    p->setInvulnerable(true);
    p->applyDamage(100, nullptr, false);
    EXPECT_EQ(290, p->getHealth());
    // The jail's armour is its own.
    p->setInvulnerable(false);
    p->switchContext(PlayerTest::CONTEXT_JAIL, false);
    p->setArmour(1, 10);
    p->applyDamage(15, nullptr, false);
    EXPECT_EQ(0, p->getArmour(1));
    EXPECT_EQ(50, p->getArmour(0));
    EXPECT_EQ(285, p->getHealth());

    // Seated, the car takes the hit whole; the driver and its armour none.
    struct HitCar : Vehicle
    {
        HitCar() : Vehicle(3) {}
        void applyDamage(int amount, LevelObject* attacker, bool ignoreArmour) override
        {
            Taken += amount;
            IgnoredArmour = ignoreArmour;
            By = attacker;
        }
        int Taken = 0;
        bool IgnoredArmour = false;
        LevelObject* By = nullptr;
    };
    HitCar* car = keep(new HitCar());
    p->setVehicle(car);
    p->setCharacterFlags(p->getCharacterFlags() | Character::IN_VEHICLE);
    p->setArmour(1, 40);
    p->applyDamage(25, car, true);
    EXPECT_EQ(25, car->Taken);
    EXPECT_TRUE(car->IgnoredArmour);
    EXPECT_EQ(car, car->By);
    EXPECT_EQ(285, p->getHealth());
    EXPECT_EQ(40, p->getArmour(1));
    // Out of the seat the driver is hit again.
    p->setCharacterFlags(p->getCharacterFlags() & ~Character::IN_VEHICLE);
    p->applyDamage(25, car, true);
    EXPECT_EQ(25, car->Taken);
    EXPECT_EQ(260, p->getHealth());
    p->setVehicle(nullptr);
}

namespace
{

class PlayerMoves : public ThePlayer
{
protected:
    //! The player at the origin facing -y, the camera 1000 units behind it
    //! (along +y), so that the stick's sideways axis is +x.
    PlayerTest* walker()
    {
        PlayerTest* p = player();
        p->SetPosition(vector3df(0, 0, 90));
        // The stick turns relative to the current camera kind's viewpoint.
        CameraManager* cameras = CameraManager::getInstance();
        cameras->getCurrent()->setPosition(vector3df(0, 1000, 90));
        cameras->getCamera()->setPosition(vector3df(0, 1000, 90));
        cameras->getCamera()->updateAbsolutePosition();
        p->setAnimation(-1, 1.0f, false, false, false);
        p->setCharacterFlags(Character::LOCO_STOPPED);
        return p;
    }
    static float heading(const Character* c)
    {
        const vector3df f = c->GetFront();
        return std::atan2(f.Y, f.X) * 57.295776f;
    }
};

} // namespace

TEST_F(PlayerMoves, TheStickWalksOrRunsAndSetsTheClipsSpeed)
{
    PlayerTest* p = walker();
    p->move(0, 0.5f);
    EXPECT_EQ(180, p->getCurrentAnimation()) << "starting to walk";
    EXPECT_EQ(Character::LOCO_WALKING, p->getCharacterFlags() & Character::LOCO_MASK);
    EXPECT_NE(0, p->getCharacterFlags() & PlayerTest::START_CLIP);
    p->move(0, 0.5f);
    EXPECT_EQ(180, p->getCurrentAnimation());
    EXPECT_FLOAT_EQ(1.4f, p->getAnimationSpeed());
    // The start clip's end hands over to the walk.
    p->updateAnimation(5000);
    p->switchAnim();
    EXPECT_EQ(0, p->getCharacterFlags() & PlayerTest::START_CLIP);
    p->move(0, 0.5f);
    EXPECT_EQ(Character::ANIM_WALK, p->getCurrentAnimation());

    p->move(0, 0.51f);
    EXPECT_EQ(0, p->getCurrentAnimation()) << "from walking to running";
    p->move(0, 0.51f);
    EXPECT_FLOAT_EQ(0.75000006f + 0.5f * 0.51f, p->getAnimationSpeed());
    EXPECT_NEAR(1.005f, p->getAnimationSpeed(), 1e-6);

    // Water: never faster than a walk.
    PlayerTest* swimmer = walker();
    swimmer->getPhysicAttributes()->m_probes[0].m_triSet =
        static_cast<std::uint16_t>(PhysicAttributes::MATERIAL_TYPE_WATER);
    swimmer->move(0, 1);
    swimmer->move(0, 1);
    EXPECT_EQ(Character::LOCO_WALKING, swimmer->getCharacterFlags() & Character::LOCO_MASK);
    EXPECT_FLOAT_EQ(1.4f, swimmer->getAnimationSpeed());

    // Nothing during a clip that cannot be broken.
    PlayerTest* hit = walker();
    hit->setAnimation(17, 1.0f, false, true, false);
    hit->move(0, 1);
    EXPECT_EQ(17, hit->getCurrentAnimation());
    EXPECT_EQ(Character::LOCO_STOPPED, hit->getCharacterFlags() & Character::LOCO_MASK);
}

TEST_F(PlayerMoves, TurnsFollowTheStickWithADeadZone)
{
    struct Case
    {
        float s;
        float magnitude;
        float step;
        float degrees;
    };
    // s is the sideways part of the stick's direction; outside +-0.1 the
    // turn does not depend on the frame time.
    const Case cases[] = {{0.6f, 1, 0.1f, 45}, {0.6f, 0.5f, 0.1f, 22.5f}, {-0.6f, 1, 0.1f, -45},
                          {0.05f, 1, 0.1f, 3.5f}, {0.05f, 0.5f, 0.2f, 3.5f}, {0, 1, 0.1f, 0}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "s " << k.s << " magnitude " << k.magnitude);
        PlayerTest* p = walker();
        p->setOnFootStep(k.step);
        const float before = heading(p);
        // The stick's angle whose direction has sideways part s.
        p->move(std::asin(-k.s), k.magnitude);
        // A turn by positive degrees takes the heading clockwise.
        float turned = before - heading(p);
        if (turned > 180)
            turned -= 360;
        if (turned < -180)
            turned += 360;
        EXPECT_NEAR(k.degrees, turned, 1e-3);
    }
}

TEST_F(PlayerMoves, TheKeysGoWhereTheStickPushedTheSameWayGoes)
{
    // Each key against the stick pushed its way (the angles the on-foot
    // handler hands on for the stick: right +pi/2, left -pi/2, down pi,
    // the stick's own mirrored for the screen), from the same stand: the same
    // heading after the same frames. Sent back, he turns round at once
    // (the back key and the stick pulled straight down used to leave the
    // heading in the dead zone and run him away from the camera).
    struct Case
    {
        int key;
        float stickAngle;
        float frontX, frontY;
    };
    const float pi = 3.14159265f;
    // Facing -y with the camera behind along +y, his right on the screen
    // is +x (the world shows left-handed: pushed right, he went to -x).
    const Case cases[] = {{PlayerTest::KEY_FORWARD, 0, 0, -1},
                          {PlayerTest::KEY_RIGHT, pi / 2, 1, 0},
                          {PlayerTest::KEY_LEFT, -pi / 2, -1, 0},
                          {PlayerTest::KEY_BACK, pi, 0, 1}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "key " << k.key);
        PlayerTest* byKey = walker();
        byKey->setAnimation(Character::ANIM_IDLE, 1.0f, true, false, false);
        byKey->setKey(k.key, true);
        for (int frame = 0; frame < 4; ++frame)
        {
            s_now += 33;
            byKey->Update();
        }
        byKey->setKey(k.key, false);
        const vector3df viaKey = byKey->GetFront();

        PlayerTest* byStick = walker();
        byStick->setAnimation(Character::ANIM_IDLE, 1.0f, true, false, false);
        for (int frame = 0; frame < 4; ++frame)
        {
            byStick->setOnFootStep(0.033f);
            byStick->move(k.stickAngle, 1);
        }
        const vector3df viaStick = byStick->GetFront();
        EXPECT_NEAR(k.frontX, viaKey.X, 0.2f);
        EXPECT_NEAR(k.frontY, viaKey.Y, 0.2f);
        EXPECT_NEAR(viaStick.X, viaKey.X, 0.2f);
        EXPECT_NEAR(viaStick.Y, viaKey.Y, 0.2f);
    }
}

TEST_F(PlayerMoves, PaceRisesByTheHundredToItsCap)
{
    PlayerTest* p = walker();
    for (int i = 0; i < 3; ++i)
        p->move(0, 1);
    EXPECT_FLOAT_EQ(300, p->getMovePace());
    p->move(0, 0.3f);
    EXPECT_FLOAT_EQ(200, p->getMovePace());
    for (int i = 0; i < 10; ++i)
        p->move(0, 1);
    EXPECT_FLOAT_EQ(625, p->getMovePace());
}

TEST_F(PlayerMoves, StrafingFacesTheTargetAndCirclesItWhenClose)
{
    PlayerTest* p = walker();
    TestCharacter* target = character(vector3df(0, -50, 90));
    p->_SetTarget(target, false);
    EXPECT_TRUE(p->hasTarget());
    EXPECT_EQ(Character::ANIM_GUARD, p->getCurrentAnimation()) << "unarmed: on guard";
    struct Case
    {
        float angle;
        float dx, dy;
        int clip;
    };
    // Facing the target (-y): the front is (0, -1), the right (-1, 0).
    const Case cases[] = {{1.5707964f, 1, 0, 150}, {-1.5707964f, -1, 0, 150}, {3.1415927f, 0, 1, 150}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.angle);
        p->setAnimation(-1, 1.0f, false, false, false);
        p->setCharacterFlags(Character::LOCO_STOPPED);
        p->move(k.angle, 0.4f);
        EXPECT_EQ(k.clip, p->getCurrentAnimation());
        EXPECT_TRUE(p->isAnimationDirected());
        EXPECT_NEAR(k.dx, p->getMoveDirection()[0], 1e-5);
        EXPECT_NEAR(k.dy, p->getMoveDirection()[1], 1e-5);
        EXPECT_TRUE(p->isFacingTarget());
    }
    // Farther than 100 the stick forward closes in, the target kept.
    target->SetPosition(vector3df(0, -500, 90));
    p->setAnimation(-1, 1.0f, false, false, false);
    p->setCharacterFlags(Character::LOCO_STOPPED);
    p->move(0, 0.4f);
    EXPECT_EQ(target, p->getTarget());
    EXPECT_NEAR(-1, p->getMoveDirection()[1], 1e-5);

    // A target taken out of the world is no longer the player's.
    target->disable();
    EXPECT_EQ(nullptr, p->getTarget());
}

TEST_F(PlayerMoves, PushedOnTowardATargetAtArmsLengthHeLetsGoOfItAndWalks)
{
    // After a punch the man knocked down at his feet stayed his target: the
    // stick (or W) forward circled him on the spot, the player standing
    // still for as long as the man lay there.
    PlayerTest* p = walker();
    TestCharacter* target = character(vector3df(0, -50, 90));
    p->_SetTarget(target, false);
    ASSERT_TRUE(p->hasTarget());
    p->setAnimation(-1, 1.0f, false, false, false);
    p->setCharacterFlags(Character::LOCO_STOPPED);
    p->move(0.3f, 0.4f);
    EXPECT_EQ(nullptr, p->getTarget());
    EXPECT_FALSE(p->hasTarget());
    const float* d = p->getMoveDirection();
    EXPECT_GT(d[0] * d[0] + d[1] * d[1], 0.5f) << "he walks";
}

TEST_F(PlayerMoves, StoppingAndScriptedWalks)
{
    PlayerTest* p = walker();
    p->stopMoving(true);
    EXPECT_EQ(-1, p->getCurrentAnimation()) << "idle: no clip, only the state";
    EXPECT_EQ(Character::LOCO_STOPPED, p->getCharacterFlags() & Character::LOCO_MASK);
    p->move(0, 1);
    p->stopMoving(true);
    EXPECT_EQ(198, p->getCurrentAnimation());
    EXPECT_FLOAT_EQ(2.0f, p->getAnimationSpeed());
    EXPECT_EQ(Character::LOCO_STOPPED, p->getCharacterFlags() & Character::LOCO_MASK);
    // The stop clip's end: idle.
    p->updateAnimation(5000);
    p->switchAnim();
    EXPECT_EQ(Character::ANIM_IDLE, p->getCurrentAnimation());

    // Down, a scripted run sets the destination but starts no clip.
    p->setAnimation(Character::ANIM_DOWN, 1.0f, false, false, false);
    p->runToLocation(vector3df(500, 0, 90));
    EXPECT_EQ(Character::ANIM_DOWN, p->getCurrentAnimation());
    EXPECT_NE(0, p->getCharacterFlags() & PlayerTest::TO_DESTINATION);
    EXPECT_EQ(vector3df(500, 0, 90), p->getDestination());
    EXPECT_EQ(10000, p->getArrivalRadiusSq());
    p->setAnimation(-1, 1.0f, false, false, false);
    p->walkToLocation(vector3df(500, 0, 90));
    EXPECT_EQ(Character::ANIM_WALK, p->getCurrentAnimation());
    EXPECT_NEAR(1.0f, p->GetFront().X, 1e-5);
}

TEST_F(PlayerMoves, TheUpdateKillsMovesByTheKeysAndDropsHighTargets)
{
    // Death water kills with the fall; knocked down it is dead at once.
    PlayerTest* p = walker();
    p->getPhysicAttributes()->m_probes[0].m_triSet =
        static_cast<std::uint16_t>(PhysicAttributes::MATERIAL_TYPE_DEATH_WATER);
    p->setAnimation(Character::ANIM_IDLE, 1.0f, true, false, false);
    p->Update();
    EXPECT_EQ(0, p->getHealth());
    EXPECT_NE(0, p->getCharacterFlags() & Character::DYING);
    EXPECT_EQ(Character::ANIM_FALL, p->getCurrentAnimation());

    PlayerTest* knocked = walker();
    knocked->setKnockedDown(true);
    knocked->setHealth(0);
    knocked->setAnimation(Character::ANIM_IDLE, 1.0f, true, false, false);
    knocked->Update();
    EXPECT_NE(0, knocked->getCharacterFlags() & Character::DEAD);

    // Seated in a car it is dead at once, without a clip.
    PlayerTest* seated = walker();
    Vehicle* car = keep(new Vehicle(3));
    seated->setVehicle(car);
    seated->setCharacterFlags(seated->getCharacterFlags() | Character::IN_VEHICLE);
    seated->setHealth(0);
    seated->setAnimation(Character::ANIM_IDLE, 1.0f, true, false, false);
    seated->Update();
    EXPECT_NE(0, seated->getCharacterFlags() & Character::DEAD);
    EXPECT_EQ(0, seated->getCharacterFlags() & Character::DYING);
    EXPECT_NE(Character::ANIM_FALL, seated->getCurrentAnimation());
    seated->setVehicle(nullptr);

    // No death while a car's hit plays; the next update after it does.
    PlayerTest* runOver = walker();
    runOver->setHealth(0);
    runOver->setAnimation(19, 1.0f, false, false, false);
    s_now += 100;
    runOver->Update();
    EXPECT_FALSE(runOver->isDead());
    s_now += 5000;
    runOver->Update();
    s_now += 16;
    runOver->Update();
    EXPECT_TRUE(runOver->isDead());

    // The forward key runs.
    PlayerTest* runner = walker();
    runner->setAnimation(Character::ANIM_IDLE, 1.0f, true, false, false);
    runner->setKeys(true, false, false, false);
    s_now += 16;
    runner->Update();
    EXPECT_EQ(179, runner->getCurrentAnimation());
    EXPECT_EQ(Character::LOCO_RUNNING, runner->getCharacterFlags() & Character::LOCO_MASK);

    // A target more than 75 degrees above is dropped; level, it stays.
    PlayerTest* aimer = walker();
    TestCharacter* level = character(vector3df(0, -500, 90));
    aimer->setAnimation(Character::ANIM_IDLE, 1.0f, true, false, false);
    aimer->_SetTarget(level, false);
    s_now += 16;
    aimer->Update();
    EXPECT_EQ(level, aimer->getTarget());
    TestCharacter* high = character(vector3df(0, -100, 1000));
    aimer->_SetTarget(high, false);
    s_now += 16;
    aimer->Update();
    EXPECT_EQ(nullptr, aimer->getTarget());
    EXPECT_FALSE(aimer->hasTarget());
}

namespace
{

class PlayerFights : public PlayerMoves
{
protected:
    //! The player at the origin facing -y, seen from behind, with the
    //! arsenal's weapon of the type current.
    PlayerTest* fighter(int weaponType)
    {
        std::vector<ObjectRecordWriter::Sized> records(160, {ObjectRecordWriter::placeholder()});
        for (int type = 0; type < WeaponManager::WEAPONS; ++type)
            records[static_cast<std::size_t>(WeaponManager::kWeaponMetatype[type])] = {ObjectRecordWriter::weapon(
                testsupport::characterWeaponDesc("weapon" + std::to_string(type), type))};
        records[PedMetatype] = {ObjectRecordWriter::head(worldobjects::objectHead("ped", "", 0x3, 5))};
        put("metatypes.gmap", ObjectRecordWriter::table(records));
        GameObjectManager::Setup();
        LevelObject::s_type[PedMetatype] = 5;
        auto* manager = new WeaponManager();
        WeaponManager::setInstance(manager);
        PlayerTest* p = walker();
        manager->setPlayer(p);
        manager->init();
        manager->setCurrentIndex(weaponType, -1);
        p->getWeapon()->SetPosition(vector3df(0, 0, 150));
        duz::scene::ICameraSceneNode* camera = CameraManager::getInstance()->getCamera();
        camera->setPosition(vector3df(0, 300, 150));
        camera->setTarget(vector3df(0, -1000, 90));
        camera->setUpVector(vector3df(0, 0, 1));
        camera->updateAbsolutePosition();
        camera->OnRegisterSceneNode();
        CameraManager::getInstance()->getCurrent()->setPosition(vector3df(0, 300, 150));
        CameraManager::getInstance()->getCurrent()->setLookAt(vector3df(0, -1000, 90));
        return p;
    }
    //! A character in list 0 at the place.
    TestCharacter* candidate(const vector3df& at, bool hostile = true, int aiKind = 0)
    {
        TestCharacter* c = character(at);
        c->Hostile = hostile;
        c->AIKind = aiKind;
        GameObjectManager::s_gom->Add(c, 0);
        Loose.pop_back(); // the list owns it
        animateScene();
        return c;
    }
};

} // namespace

TEST_F(PlayerFights, TargetsAreScoredByDistanceAimAndKind)
{
    PlayerTest* p = fighter(Weapon::FISTS);
    Weapon* fists = p->getWeapon();
    const float R = 2.0f * static_cast<float>(fists->getRange());
    // Fists reach twice the range, hostile or not; beyond it nobody.
    TestCharacter* far = candidate(vector3df(0, -R * 1.25f, 90));
    EXPECT_EQ(nullptr, PlayerTest::getAttackableTarget(p, fists, nullptr));
    TestCharacter* friendly = candidate(vector3df(0, -R * 0.5f, 90), false);
    EXPECT_EQ(friendly, PlayerTest::getAttackableTarget(p, fists, nullptr));

    // With a gun only the hostile count, at any distance; an aggressive
    // civilian weighs 0.6 of another at the same place; the first wins ties.
    far->setCharacterFlags(Character::DEAD);
    friendly->setCharacterFlags(Character::DEAD);
    PlayerTest* gunner = p;
    WeaponManager::getInstance()->setCurrentIndex(Weapon::PISTOL, -1);
    Weapon* pistol = gunner->getWeapon();
    TestCharacter* aggressive = candidate(vector3df(0, -600, 90), true, 1);
    TestCharacter* calm = candidate(vector3df(0, -600, 90), true, 0);
    EXPECT_EQ(calm, PlayerTest::getAttackableTarget(gunner, pistol, nullptr));
    TestCharacter* twin = candidate(vector3df(0, -600, 90), true, 0);
    EXPECT_EQ(calm, PlayerTest::getAttackableTarget(gunner, pistol, nullptr)) << "the first of equals";
    (void)aggressive;
    (void)twin;
    TestCharacter* beyond = candidate(vector3df(0, -5000, 90), true, 0);
    calm->Hostile = false;
    twin->Hostile = false;
    aggressive->Hostile = false;
    EXPECT_EQ(beyond, PlayerTest::getAttackableTarget(gunner, pistol, nullptr)) << "no range limit for guns";
    beyond->setCharacterFlags(Character::DEAD);
    EXPECT_EQ(p, PlayerTest::getAttackableTarget(gunner, pistol, p)) << "nobody: the fallback";
}

TEST_F(PlayerFights, AGunIsReadiedFirstThenFiresFacingItsTarget)
{
    ZA3DAdavi::s_bulletTraceManager = new BulletTraceManager();
    PlayerTest* p = fighter(Weapon::PISTOL);
    TestCharacter* enemy = candidate(vector3df(0, -600, 90));
    p->setAnimation(Character::ANIM_IDLE, 1.0f, true, false, false);
    // The first attack acquires the target, which puts the player on guard,
    // and pulls the trigger: the fire clip starts; its end shoots.
    EXPECT_FALSE(p->attack(false));
    EXPECT_EQ(enemy, p->getTarget()) << "acquired";
    EXPECT_TRUE(p->isTargetLocked());
    EXPECT_EQ(53, p->getCurrentAnimation());
    p->updateAnimation(5000);
    EXPECT_TRUE(p->switchCombatAnimation());
    EXPECT_EQ(9, p->getWeapon()->getClip());
    EXPECT_EQ(50, p->getCurrentAnimation());

    // Out of the combat stance, an attack only readies the weapon; once it
    // is up the next one fires.
    p->setCharacterFlags(0);
    p->setAnimation(Character::ANIM_IDLE, 1.0f, true, false, false);
    s_now += 1000;
    EXPECT_FALSE(p->attack(false));
    EXPECT_EQ(140, p->getCurrentAnimation());
    p->updateAnimation(5000);
    p->switchCombatAnimation();
    EXPECT_EQ(50, p->getCurrentAnimation());
    EXPECT_FALSE(p->attack(false));
    EXPECT_EQ(53, p->getCurrentAnimation());
    p->setAnimation(50, 1.0f, true, false, false);

    // Not facing the locked target: nothing.
    p->turnToward(vector3df(1000, 0, 90));
    s_now += 1000;
    EXPECT_FALSE(p->attack(false));
    EXPECT_EQ(50, p->getCurrentAnimation());
    EXPECT_FALSE(p->isFacingTarget());

    // toggleLock drops the target; with none it only flips the lock.
    p->toggleLock();
    EXPECT_EQ(nullptr, p->getTarget());
    EXPECT_FALSE(p->isTargetLocked());
    p->toggleLock();
    EXPECT_TRUE(p->isTargetLocked());
    EXPECT_EQ(nullptr, p->getTarget());
}

TEST_F(PlayerFights, APhotoCatchesTargetsInTheConeAtTheZoomsDistance)
{
    PlayerTest* p = fighter(Weapon::CAMERA);
    CameraManager* cameras = CameraManager::getInstance();
    duz::scene::ICameraSceneNode* camera = cameras->getCamera();
    camera->setPosition(vector3df(0, 0, 150));
    camera->setTarget(vector3df(0, -1000, 150));
    camera->updateAbsolutePosition();
    // The photo looks from the current camera kind's viewpoint.
    cameras->getCurrent()->setPosition(vector3df(0, 0, 150));
    cameras->getCurrent()->setLookAt(vector3df(0, -1000, 150));
    p->SetPosition(vector3df(0, 50, 90));
    // Without bodies, so that none hides another.
    TestCharacter* near = character(vector3df(0, -90, 150), false);
    TestCharacter* mid = character(vector3df(0, -300, 150), false);
    TestCharacter* aside = character(vector3df(300, -300, 150), false);
    for (TestCharacter* t : {near, mid, aside})
        p->addPhotoTarget(t);
    EXPECT_EQ(3, p->getPhotoTargetCount());
    cameras->setFOV(50);
    EXPECT_TRUE(p->photo(p->getWeapon()));
    EXPECT_EQ(0, near->Photographed) << "90 units at 50 degrees: too near";
    EXPECT_EQ(1, mid->Photographed);
    EXPECT_EQ(0, aside->Photographed) << "outside the cone";
    // The attack button takes photographs only from the first-person view.
    EXPECT_FALSE(p->attack(false));
    EXPECT_EQ(1, mid->Photographed);
    cameras->enterMode(CameraManager::MODE_FPS, p, 0, 0);
    ASSERT_EQ(CameraManager::MODE_FPS, cameras->getMode());
    s_now += 5000;
    EXPECT_TRUE(p->getWeapon()->isReady(false));
    EXPECT_TRUE(p->attack(false));
    p->clearPhotoTargets();
    EXPECT_EQ(0, p->getPhotoTargetCount());
}

namespace
{

//! The codes of the player's events.
class PlayerCodes : public ::IEventReceiver
{
public:
    bool onEvent(const IEvent* event, const EventManager*) override
    {
        Codes.push_back(static_cast<const EvPlayer*>(event)->code);
        return true;
    }
    std::vector<int> Codes;
};

} // namespace

TEST_F(PlayerMoves, ATargetThatDiedIsReportedKilledThenDropped)
{
    auto* events = new EventManager();
    Application::GetInstance()->setEventManager(events);
    PlayerCodes heard;
    events->attach(EVENT_PLAYER, &heard);
    events->refresh();

    PlayerTest* p = walker();
    TestCharacter* victim = character(vector3df(0, -500, 90));
    p->setAnimation(Character::ANIM_IDLE, 1.0f, true, false, false);
    p->_SetTarget(victim, false);
    victim->setCharacterFlags(victim->getCharacterFlags() | Character::DEAD);
    s_now += 16;
    p->Update();
    EXPECT_EQ(nullptr, p->getTarget());
    EXPECT_EQ(std::vector<int>{1}, heard.Codes) << "a placed character killed";
    events->detach(EVENT_PLAYER, &heard);
    events->refresh();
}

TEST_F(PlayerMoves, TheCameraLocksOnWhenAskedAndLeavesTheLockWithTheTarget)
{
    PlayerTest* p = walker();
    CameraManager* cameras = CameraManager::getInstance();
    TestCharacter* a = character(vector3df(0, -500, 90));
    p->_SetTarget(a, false);
    EXPECT_EQ(CameraManager::MODE_FOLLOW, cameras->getMode()) << "not asked";
    p->_SetTarget(a, true);
    EXPECT_EQ(CameraManager::MODE_LOCK, cameras->getMode());
    // Dropped without asking, the lock is still left.
    p->_SetTarget(nullptr, false);
    EXPECT_EQ(CameraManager::MODE_FOLLOW, cameras->getMode());
    EXPECT_FALSE(p->hasTarget());
}

TEST_F(PlayerMoves, OnACliffTheGroundsSlopePushesTheBodyOff)
{
    PlayerTest* p = walker();
    PhysicInfo& probe = p->getPhysicAttributes()->m_probes[0];
    probe.m_triSet = static_cast<std::uint16_t>(PhysicAttributes::MATERIAL_TYPE_CLIFF);
    probe.m_normal = vector3df(0.6f, 0, 0.8f);
    p->setAnimation(Character::ANIM_IDLE, 1.0f, true, false, false);
    p->getBody()->SetLinearVelocity(phys::Vec2(0, 1));
    s_now += 16;
    p->Update();
    EXPECT_NEAR(3.0f, p->getBody()->GetLinearVelocity().x, 1e-5);
    EXPECT_NEAR(1.0f, p->getBody()->GetLinearVelocity().y, 1e-5);
    // Elsewhere nothing pushes.
    probe.m_triSet = 0;
    p->getBody()->SetLinearVelocity(phys::Vec2(0, 0));
    s_now += 16;
    p->Update();
    EXPECT_FLOAT_EQ(0, p->getBody()->GetLinearVelocity().x);
}

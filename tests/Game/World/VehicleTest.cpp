// The vehicle: its record applied, its car scene's named nodes (owned and
// pooled), the car factory's meshes and nodes, gears, the driving model
// over fixed 1/60 s steps, and the life cycle of the object.
#include "VehicleFixture.h"

#include "Core/CarSoundSettings.h"
#include "Core/CarSounds.h"
#include "Core/EventManager.h"
#include "Core/SoundManager.h"
#include "Core/Events.h"
#include "World/Box2DUserInfo.h"
#include "World/CCarFactory.h"
#include "World/GearProfiles.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"
#include "World/Vehicle.h"

#include "video/IVideoDriver.h"

#include "support/CarSceneBuilder.h"

#include "collada/CSkinnedMeshSceneNode.h"
#include "collada/IColladaSkinnedMesh.h"
#include "World/CustomBillboardSceneNode.h"
#include "scene/ISceneNodeAnimator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace worldobjects;
using namespace vehicletests;
using duz::core::vector3df;
using testsupport::CarSceneOptions;
using testsupport::VehicleDesc;

namespace
{

// False for NaN as well as for both infinities, so one check catches 0/0 and x/0 alike.
bool vehicleFinite(float f) { return std::isfinite(f); }

// Starts from the shared test record and changes only two fields, so nearly all the expected
// values below are that record's own. A change to the shared record therefore shows up here first.
TEST_F(VehicleTest, LoadAppliesEveryFieldOfTheRecord)
{
    VehicleDesc d = testsupport::carRecord("car_01", "./car.bcol");
    d.vehicleKind = 3;
    d.enterAnimation = "car_enter_car_low";
    Vehicle* v = loadCar(d);
    EXPECT_EQ(3, v->getKindOfVehicle());
    EXPECT_EQ(900.0f, v->getBrakePower());
    // The id is kept relative to a base: 12340 - 12335 = 5.
    EXPECT_EQ(12340 - 12335, v->getUniqueId());
    EXPECT_STREQ("car_close_door", v->getCloseDoorAnim());
    EXPECT_EQ(150.0f, v->getRollingDrag());
    EXPECT_EQ(250, v->getRepairPrice());
    EXPECT_EQ(2, v->getRadioStation());
    EXPECT_EQ(180, v->getCameraHeight());
    EXPECT_EQ(1200.0f, v->getEnginePower());
    EXPECT_STREQ("car_enter_car_low", v->getEnterAnim());
    EXPECT_TRUE(v->isLowVehicle());
    EXPECT_FALSE(v->isHiVehicle());
    EXPECT_FLOAT_EQ(1.25f, v->getEnterAnimSpeed());
    EXPECT_STREQ("car_exit_car", v->getExitAnim());
    EXPECT_FLOAT_EQ(1.5f, v->getDoorAnimSpeed());
    EXPECT_EQ(0, v->getGearProfile());
    EXPECT_EQ(100, v->getHealth());
    EXPECT_STREQ("./car_door_left.bcol", v->getLeftDoorAnimFile());
    EXPECT_EQ(300u, v->getSensorDistance());
    EXPECT_EQ(90, v->getCameraTargetDistance());
    EXPECT_EQ(60, v->getCameraTargetHeight());
    EXPECT_EQ(1200u, v->getMass());
    // The mass stays a whole number of kilograms, while the weight is derived as a float: 1200 x
    // 9.80665 = 11767.98.
    EXPECT_FLOAT_EQ(1200 * 9.80665f, v->getWeight());
    EXPECT_EQ(700, v->getCameraDistance());
    EXPECT_EQ(100, v->getMaxHealth());
    // 180 x 1000 / 3600 = 50. Later tests rely on this figure, for example when they write a speed
    // of 6 as the fraction 6 / 50 of the top speed.
    EXPECT_FLOAT_EQ(180.0f * 1000 / 3600, v->getTopSpeed()) << "km/h into physics units per second";
    EXPECT_FLOAT_EQ(180.0f, v->getTopSpeedKmh());
    EXPECT_EQ(400, v->getCameraMinDistance());
    EXPECT_EQ(500.0f, v->getReversePower());
    EXPECT_STREQ("./car_door_right.bcol", v->getRightDoorAnimFile());
    EXPECT_EQ(1, v->getEngineSound());
    EXPECT_FLOAT_EQ(8.0f, v->getSpringDamping());
    EXPECT_FLOAT_EQ(10.0f, v->getMaxExtension());
    EXPECT_FLOAT_EQ(12.0f, v->getMaxCompression());
    EXPECT_FLOAT_EQ(30.0f, v->getSpringStiffness());
    EXPECT_FLOAT_EQ(0.5f, v->getSteeringSpeedFactor());
    EXPECT_FLOAT_EQ(1.0f, v->getSteeringFactor());
    EXPECT_FLOAT_EQ(1.0f, v->getGrip());
    EXPECT_FLOAT_EQ(1.0f, v->getDamageFactor());
    EXPECT_EQ(30.0f, v->getMaxSteeringAngle());
    EXPECT_EQ(30u, v->getWheelRadius());
    EXPECT_EQ(24u, v->getWheelWidth());
    EXPECT_EQ(180u, v->getSensorWidth());
    EXPECT_EQ(300, v->getEntryRange());
    // The V6 of field 45.
    EXPECT_EQ(1000, v->getIdleRpm());
    // The range is the red line less the idle speed: 5000 - 1000 = 4000.
    EXPECT_EQ(4000, v->getRpmRange());
    EXPECT_EQ(5000, v->getRedLine());
    ASSERT_NE(nullptr, v->getCarSounds());
    EXPECT_TRUE(v->getCarSounds()->IsInitialized());
    ASSERT_NE(nullptr, v->getCarSoundParameters());
    EXPECT_EQ(0, v->getCarSoundParameters()->state);
    EXPECT_NE(nullptr, v->getExplosionTimeline());
}

// Calls the static lookup directly for engines 0 to 3, with no car needed, then goes through a
// loaded record for an engine outside that range.
TEST_F(VehicleTest, EngineSoundSettingsFollowTheRecordsEngine)
{
    struct Case
    {
        int engine;
        int redLine, idle, startup, onCount, firstOn, lastOnHigh, offCount, firstOff;
    };
    const Case cases[] = {
        {0, 4000, 1000, 139, 6, 131, 4000, 6, 140},
        {1, 5000, 1000, 148, 4, 151, 5000, 4, 154},
        {2, 5000, 1000, 161, 6, 165, 5000, 6, 163},
        {3, 5000, 1000, 175, 7, 167, 5000, 7, 171},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.engine);
        CarSoundSettings s;
        ASSERT_TRUE(Vehicle::engineSoundSettings(c.engine, 2, s));
        EXPECT_EQ(c.redLine, s.maxRpm);
        EXPECT_EQ(c.idle, s.startRpm);
        EXPECT_EQ(0, s.startLoad);
        // The 2 passed in comes back as the start gear. Being different from the 1 of
        // ignoredGearB, it would show if the two were mixed up.
        EXPECT_EQ(2, s.startGear);
        EXPECT_EQ(-1, s.ignoredGearA);
        EXPECT_EQ(1, s.ignoredGearB);
        // An assertion, since the expected count is used as an index just below: with 6 sounds the
        // last high is onHighs[5], which holds nothing useful if fewer were filled.
        ASSERT_EQ(c.onCount, s.onCount);
        EXPECT_EQ(c.firstOn, s.onIds[0]);
        EXPECT_EQ(c.lastOnHigh, s.onHighs[c.onCount - 1]) << "the last high is the red line";
        EXPECT_EQ(100.0f, s.onVolume);
        ASSERT_EQ(c.offCount, s.offCount);
        EXPECT_EQ(c.firstOff, s.offIds[0]);
        EXPECT_EQ(c.redLine, s.offHighs[c.offCount - 1]);
        EXPECT_FALSE(s.rumbleOn);
        EXPECT_TRUE(s.startupOn);
        EXPECT_EQ(c.startup, s.startupId);
        EXPECT_FALSE(s.clutchOn);
        EXPECT_FALSE(s.turboOn);
        EXPECT_TRUE(s.rpmFilterOn);
        EXPECT_FLOAT_EQ(0.1f, s.rpmFilterCutoff);
    }
    CarSoundSettings none;
    // Engine 4 is the first one past the table. The lookup answers false and the settings are left
    // with no sounds in them.
    EXPECT_FALSE(Vehicle::engineSoundSettings(4, 1, none));
    EXPECT_EQ(0, none.onCount);
    VehicleDesc d = testsupport::carRecord("silent", "./car.bcol");
    // Through a record an unknown engine is no error: the car loads and still owns a CarSounds
    // object, only one that was never initialized.
    d.engineSound = 7;
    EXPECT_FALSE(loadCar(d)->getCarSounds()->IsInitialized()) << "any other engine is silent";
}

TEST_F(VehicleTest, DefaultDriversAndBadRecordValues)
{
    struct Case
    {
        int metatype;
        int driver, voice;
    };
    // The default driver and his voice follow from the metatype the car is loaded with. Metatype 6
    // has no default here, and both values come out as -1.
    for (const Case& c : {Case{5, 104, 0}, Case{38, 48, 0}, Case{6, -1, -1}})
    {
        Vehicle* v = loadCar(testsupport::carRecord("car", "./car.bcol"), c.metatype);
        EXPECT_EQ(c.driver, v->getDriverMetatype()) << c.metatype;
        EXPECT_EQ(c.voice, v->getDriverVoice()) << c.metatype;
    }
    // Gear profiles past the four, and zero health, top speed and mass:
    // nothing infinite reaches the physics.
    VehicleDesc d = testsupport::carRecord("broken", "./car.bcol");
    // Each of these values would be an index past the end or a divisor of zero if it were used as
    // it stands.
    d.gearProfile = 9;
    d.maximumHealth = 0;
    d.topSpeed = 0;
    d.mass = 0;
    Vehicle* v = loadCar(d);
    EXPECT_EQ(0, v->getGearProfile()) << "others take profile 0";
    // Throttle and steering are both applied so that the force and the steering sums run with the
    // zero values. Thirty frames give a NaN in one body time to spread through the joints to the
    // others.
    v->accelerate(1);
    v->turn(true, 0.5f);
    for (int f = 0; f < 30; ++f)
        frame(v);
    ASSERT_NE(nullptr, v->getChassis());
    EXPECT_TRUE(vehicleFinite(v->getChassis()->GetPosition().x));
    EXPECT_TRUE(vehicleFinite(v->getFrontAxle()->GetAngle()));
    EXPECT_TRUE(vehicleFinite(v->GetPosition().Z));
    EXPECT_TRUE(vehicleFinite(v->getSpring(0, 1)));
    EXPECT_TRUE(vehicleFinite(v->getEngineForce()));
}

TEST_F(VehicleTest, AnOwnSceneHasItsNamedNodesPrepared)
{
    Vehicle* v = car();
    ASSERT_NE(nullptr, v->getMesh());
    EXPECT_NE(nullptr, v->getDoorDummy(0));
    EXPECT_NE(nullptr, v->getDoorDummy(1));
    ASSERT_NE(nullptr, v->getSkinMesh());
    EXPECT_STREQ("car_body-mesh-morpher-skin", v->getSkinMesh()->getUID());
    // One node serves both purposes, so a texture set for damage lands on the skin itself.
    EXPECT_EQ(v->getSkinMesh(), v->getDamageTextureNode());
    ASSERT_NE(nullptr, v->getMorphingMesh());
    EXPECT_GE(v->getMorphingMesh()->getTargetCount(), 6u);
    ASSERT_NE(nullptr, v->getInteriorNode());
    EXPECT_FALSE(v->getInteriorNode()->isVisible()) << "shown only while a door is open";
    ASSERT_NE(nullptr, v->getShadowNode());
    // Hung from the scene root, the shadow does not inherit the car's transform, so the vehicle
    // has to place it itself.
    EXPECT_EQ(Smgr->getRootSceneNode(), v->getShadowNode()->getParent()) << "the shadow lies on the ground";
    for (int w = 0; w < 4; ++w)
        EXPECT_NE(nullptr, v->getWheelNode(w)) << w;
    EXPECT_NE(nullptr, v->getCarBodyNode());
    // The null driver reads no files: the textures are what it answers.
    EXPECT_EQ(Device->getVideoDriver()->getTexture("./car_texture.tga"), v->getBodyTexture());
    EXPECT_EQ(Device->getVideoDriver()->getTexture("./car_texture_damage.tga"), v->getDamageTexture());
    ASSERT_NE(nullptr, v->getDoorAnimator(0));
    ASSERT_NE(nullptr, v->getDoorAnimator(1));
    EXPECT_EQ(2u, v->getMesh()->getAnimators().size()) << "the scene holds the door animators";
    // The factory makes a real skinned node but leaves skinning off. The factory test further down
    // switches it on to show that the bounding box stays put.
    auto* skin = dynamic_cast<duz::collada::CSkinnedMeshSceneNode*>(v->getSkinMesh());
    ASSERT_NE(nullptr, skin);
    ASSERT_NE(nullptr, skin->getSkinnedMesh());
    EXPECT_FALSE(skin->getSkinnedMesh()->isSkinningEnabled());
    // The count is tested first because a body without materials has no material 0 to ask for.
    EXPECT_TRUE(v->getCarBodyNode()->getMaterialCount() == 0 ||
                v->getCarBodyNode()->getMaterial(0).getFlag(duz::video::EMF_BACK_FACE_CULLING));
    ASSERT_NE(nullptr, v->getChassis()) << "enabled: the bodies are made";
}

// Follows pooled scenes through their whole life: filled when the vehicle loads, lent on spawn,
// given back on despawn and given back again when the vehicle is deleted while holding one.
TEST_F(VehicleTest, PooledScenesFillTheirWordsOnceAndLendTheEffects)
{
    for (bool smoke : {true, false})
    {
        SCOPED_TRACE(smoke ? "with the smoke dummy" : "without");
        // Pools outlive a single vehicle, so they are torn down and set up again. Otherwise the
        // second pass would count the first pass's pools too.
        SceneNodeManager::getInstance()->tearDown();
        LevelObject::setup();
        CarSceneOptions options;
        options.smokeDummy = smoke;
        // Each pass writes its scene under its own file name, so the scene with the smoke dummy
        // cannot be taken for the one without.
        const std::string file = smoke ? "pooled.bcol" : "plain.bcol";
        ASSERT_TRUE(testsupport::writeCarFiles(Folder, file, options));
        VehicleDesc d = testsupport::carRecord("", "./" + file, 0x200);
        // The minimum decides how many scenes the pool is made with, hence the count of 2 below,
        // although only one vehicle is loaded.
        d.head.poolMinimum = 2;
        Vehicle* v = loadCar(d, 7);
        const int pool = v->getScenePool();
        // A negative index would mean that the vehicle has no pool, and the lookup below needs a
        // real one.
        ASSERT_GE(pool, 0);
        const SceneNodeManager::Pool* p = SceneNodeManager::getInstance()->getPool(pool);
        ASSERT_EQ(2, p->count());
        for (SceneNodeManager::Node* n : p->nodes)
        {
            // This has to stop the test on failure, since the lines below index into the array.
            ASSERT_NE(nullptr, n->data) << "filled once by the vehicle";
            EXPECT_NE(nullptr, n->data[0]) << "the morph";
            EXPECT_NE(nullptr, n->data[5]) << "the skin";
            EXPECT_EQ(n->data[5], n->data[9]);
            EXPECT_NE(nullptr, n->data[10]) << "the shadow";
            EXPECT_NE(nullptr, n->data[15]) << "the body";
            // Words 16 to 18 depend on the smoke dummy. Without it they stay null, and code that
            // reads them must expect that.
            EXPECT_EQ(smoke, n->data[16] != nullptr);
            if (!smoke)
            {
                EXPECT_EQ(nullptr, n->data[17]);
                EXPECT_EQ(nullptr, n->data[18]);
            }
        }
        // Keeps the addresses of the filled arrays. If spawning filled a scene again into a new
        // array, its address would be missing from this set.
        std::set<void**> before;
        for (SceneNodeManager::Node* n : p->nodes)
            before.insert(n->data);
        // A pooled vehicle holds no scene between loading and spawning, so its mesh is null until
        // OnSpawn borrows one.
        EXPECT_EQ(nullptr, v->getMesh());
        v->OnSpawn();
        ASSERT_NE(nullptr, v->getMesh());
        for (SceneNodeManager::Node* n : p->nodes)
            EXPECT_EQ(1u, before.count(n->data)) << "not filled again";
        EXPECT_NE(nullptr, v->getSkinMesh());
        EXPECT_NE(nullptr, v->getWheelNode(3));
        EXPECT_NE(nullptr, v->getChassis());
        // The effects are lent at spawn and hang from dummies in the scene. A scene without the
        // dummy gets no smoke, fire, lights or police light, and the pointers stay null.
        EXPECT_EQ(smoke, v->getSmokeNode() != nullptr);
        EXPECT_EQ(smoke, v->getFireNode() != nullptr);
        for (int k = 0; k < 2; ++k)
            for (int side = 0; side < 2; ++side)
                EXPECT_EQ(smoke, v->getLightNode(k, side) != nullptr);
        EXPECT_EQ(smoke, v->getPoliceLightNode() != nullptr);
        if (smoke)
        {
            EXPECT_EQ(v->getSmokeDummy(), v->getSmokeNode()->getParent());
            EXPECT_EQ(v->getSmokeDummy(), v->getFireNode()->getParent());
            EXPECT_EQ(v->getLightDummy(0), v->getLightNode(0, 0)->getParent());
            EXPECT_EQ(v->getLightDummy(1), v->getLightNode(1, 1)->getParent());
            // Borrowed effects start hidden; having the node does not mean that the effect is on.
            EXPECT_FALSE(v->getSmokeNode()->isVisible());
            EXPECT_FALSE(v->getPoliceLightNode()->isVisible());
        }
        // Every borrowed pointer must be cleared here. The nodes go back to their pools and may be
        // lent to another vehicle, so a pointer kept would reach into that one's scene.
        v->OnDespawn();
        EXPECT_EQ(nullptr, v->getMesh());
        EXPECT_EQ(nullptr, v->getSmokeNode());
        EXPECT_EQ(nullptr, v->getPoliceLightNode());
        EXPECT_EQ(nullptr, v->getSkinMesh());
        EXPECT_EQ(nullptr, v->getChassis());
        SceneNodeManager* pools = SceneNodeManager::getInstance();
        // Goes through all the pools, not just the scene's own, so an effect node that was not
        // returned is found as well.
        for (int i = 0; i < pools->getPoolCount(); ++i)
            EXPECT_EQ(0, pools->getPool(i)->used) << pools->getPool(i)->name;
        // Deleted holding a scene, it gives its effects back too.
        v->OnSpawn();
        ASSERT_NE(nullptr, v->getMesh());
        // Deletes the cars while one still holds a scene, which leaves the returning to the
        // destructor alone, with no OnDespawn before it.
        for (Vehicle* x : Vehicles)
            delete x;
        // The list still holds the deleted pointers, so it must be emptied before anything walks
        // it again.
        Vehicles.clear();
        for (int i = 0; i < pools->getPoolCount(); ++i)
            EXPECT_EQ(0, pools->getPool(i)->used) << pools->getPool(i)->name << " after the delete";
    }
}

// Covers the three things the factory makes differently: nodes marked as billboards, morphing
// meshes that blend only when changed, and skins whose box ignores the bones.
TEST_F(VehicleTest, TheCarFactoryMakesBillboardsMorphsAndSteadySkins)
{
    struct Case
    {
        const char* property;
        bool billboard;
    };
    // Only the exact value 1 makes a billboard. Another number, a word or another property gives
    // an ordinary node.
    const Case cases[] = {{"billboard=1", true},
                          {"billboard=0", false},
                          {"billboard=2", false},
                          {"billboard=yes", false},
                          {"lod=3", false}};
    for (const Case& c : cases)
    {
        testsupport::BcolDocument doc = sceneOf({testsupport::propertyNode("sign", c.property)});
        write("sign.bcol", doc);
        duz::scene::ISceneNode* scene = load("sign.bcol", CCarFactory::getInstance());
        ASSERT_NE(nullptr, scene) << c.property;
        duz::scene::ISceneNode* sign = scene->getSceneNodeFromUID("sign");
        ASSERT_NE(nullptr, sign);
        EXPECT_EQ(c.billboard, dynamic_cast<CustomBillboardSceneNode*>(sign) != nullptr) << c.property;
        // The loaded scene belongs to the caller, so each pass gives up its reference before the
        // next file is loaded.
        scene->drop();
    }

    Vehicle* v = car();
    CCarMorphingMesh* morph = v->getMorphingMesh();
    ASSERT_NE(nullptr, morph);
    duz::video::IVideoDriver* driver = Device->getVideoDriver();
    EXPECT_TRUE(morph->isChanged()) << "made changed";
    // The first registration blends the targets and clears the changed flag. The second call finds
    // the flag clear and answers 16 without blending.
    morph->onPrepareBufferForRendering(duz::scene::IColladaMesh::EPBS_REGISTRATION, driver, 0);
    EXPECT_FALSE(morph->isChanged());
    EXPECT_EQ(16u, morph->onPrepareBufferForRendering(duz::scene::IColladaMesh::EPBS_REGISTRATION, driver, 0))
        << "nothing blended again";
    *morph->getTargetWeight(3) = 0.5f;
    // The weight is written through a bare pointer, which tells the mesh nothing. Whoever changes
    // a weight must call setChanged, or the next registration keeps the old blend.
    morph->setChanged();
    morph->onPrepareBufferForRendering(duz::scene::IColladaMesh::EPBS_REGISTRATION, driver, 0);
    EXPECT_FALSE(morph->isChanged());

    duz::scene::ISceneNode* skin = v->getSkinMesh();
    // Held by value, so that the comparison after the bone has moved is against the old box and
    // not against itself.
    const duz::core::aabbox3df box = skin->getBoundingBox();
    EXPECT_FLOAT_EQ(90.0f, box.MaxEdge.X);
    EXPECT_FLOAT_EQ(-200.0f, box.MinEdge.Y);
    // Skinning on and the bone moved: the vertices move, the box does not.
    auto* skinNode = dynamic_cast<duz::collada::CSkinnedMeshSceneNode*>(skin);
    skinNode->setIsSkinningEnabled(true);
    if (duz::scene::ISceneNode* bone = v->getMesh()->getSceneNodeFromUID("car_root-node"))
    {
        bone->setPosition(vector3df(500, 0, 0));
        // The parent goes first, since the bone's absolute position is worked out from its
        // parent's.
        v->getMesh()->updateAbsolutePosition();
        bone->updateAbsolutePosition();
    }
    EXPECT_EQ(box.MaxEdge, skin->getBoundingBox().MaxEdge);
    v->SetPosition(vector3df(1000, 0, 0));
    v->getMesh()->updateAbsolutePosition(true);
    const duz::core::aabbox3df moved = skin->getTransformedBoundingBox();
    // The box is 90 to each side, so at X 1000 it runs from 910 to 1090. The bone's move of 500
    // must not appear in it.
    EXPECT_NEAR(1090.0f, moved.MaxEdge.X, 1e-3);
    EXPECT_NEAR(910.0f, moved.MinEdge.X, 1e-3);
}

// Tests the two pure functions of the gear table, which need no car: power by gear and speed, and
// the next gear by gear and speed.
TEST_F(VehicleTest, GearPowersAndShifts)
{
    using namespace vantorel::vehicle::gear_profiles;
    const Profile& car0 = profiles[0];
    struct PowerCase
    {
        int gear;
        float kmh, power;
    };
    // Power falls in a straight line across a gear's speed band and is clamped outside it. Gear 1
    // goes from 1.7 at 0 to 1.5 at 50, so 25 gives 1.6 and 80 still 1.5. Gear 2 at 70 is halfway
    // through 50 to 90: 1.5 - 0.6 x 0.5 = 1.2. Gear 5 is flat, and reverse reads like gear 1.
    const PowerCase powers[] = {
        {1, 0, 1.7f},  {1, 25, 1.6f},   {1, 50, 1.5f}, {1, 80, 1.5f}, {2, 70, 1.5f - 0.6f * 0.5f},
        {5, 0, 0.25f}, {5, 300, 0.25f}, {-1, 0, 1.7f}, {2, 10, 1.5f},
    };
    for (const PowerCase& c : powers)
        EXPECT_NEAR(c.power, powerFactor(car0, c.gear, c.kmh), 1e-5) << c.gear << " at " << c.kmh;
    EXPECT_NEAR(0.75f, powerFactor(profiles[2], 4, 500), 1e-6) << "car2's fifth power is never used";
    struct ShiftCase
    {
        int gear;
        unsigned kmh;
        int next;
    };
    // One call moves by one gear at most: 1 at 200 km/h gives 2, and 5 at standstill gives 4. The
    // limit of 50 belongs to the higher gear, so 49 stays in first and 50 changes up. Reverse
    // leads to first.
    const ShiftCase shifts[] = {{1, 49, 1}, {1, 50, 2}, {2, 49, 1}, {1, 200, 2}, {5, 0, 4}, {5, 200, 5}, {-1, 0, 1}};
    for (const ShiftCase& c : shifts)
        EXPECT_EQ(c.next, nextGear(car0, c.gear, c.kmh)) << c.gear << " at " << c.kmh;
}

TEST_F(VehicleTest, BodiesJointsAndFilters)
{
    Vehicle* v = car();
    phys::Body* chassis = v->getChassis();
    ASSERT_NE(nullptr, chassis);
    ASSERT_NE(nullptr, v->getFrontAxle());
    ASSERT_NE(nullptr, v->getRearAxle());
    ASSERT_NE(nullptr, v->getSteeringJoint());
    // The mass is split evenly over the chassis and the two axles: 1200 / 3 = 400 each.
    EXPECT_NEAR(400.0f, chassis->GetMass(), 1e-2) << "a third of the mass";
    EXPECT_NEAR(400.0f, v->getFrontAxle()->GetMass(), 1e-2);
    EXPECT_NEAR(400.0f, v->getRearAxle()->GetMass(), 1e-2);
    int solid = 0, sensors = 0;
    for (phys::Shape* s = chassis->GetShapeList(); s; s = s->GetNext())
    {
        const phys::FilterData f = s->GetFilterData();
        if (s->IsSensor())
        {
            ++sensors;
            // The sensor has a category of its own and no group, so contacts can tell it from the
            // solid shapes.
            EXPECT_EQ(1, f.categoryBits);
            EXPECT_EQ(0, f.groupIndex);
        }
        else
        {
            ++solid;
            EXPECT_EQ(8, f.categoryBits);
            // In Box2D a group index of 0 means no group. Adding 1 keeps the car with pool id 0
            // from falling into that case.
            EXPECT_EQ(v->getPhysicAttributes()->m_poolId + 1, f.groupIndex);
        }
        EXPECT_EQ(0xFFFF, f.maskBits);
    }
    EXPECT_EQ(3, solid) << "a box and two round ends";
    EXPECT_EQ(1, sensors);
    // Box2D matches one shape's category against the other's mask, so with both at 0 the axles
    // meet nothing and only the chassis collides.
    for (phys::Body* axle : {v->getFrontAxle(), v->getRearAxle()})
        for (phys::Shape* s = axle->GetShapeList(); s; s = s->GetNext())
        {
            EXPECT_EQ(0, s->GetFilterData().categoryBits);
            EXPECT_EQ(0, s->GetFilterData().maskBits);
        }
    // The front axle sits between the front wheels (the nose is -y).
    const phys::Vec2 front = v->getFrontAxle()->GetPosition();
    // Physics units are a hundredth of world units: 1.3 here is 130 in the scene, ahead of the
    // centre and so negative.
    EXPECT_NEAR(-1.3f, front.y - chassis->GetPosition().y, 1e-3);
    v->immobilize();
    EXPECT_TRUE(chassis->IsStatic());
    EXPECT_TRUE(v->getRearAxle()->IsStatic());
    v->mobilize();
    EXPECT_TRUE(chassis->IsDynamic());
    // A static body has no mass in Box2D, so mobilize has to put the old one back and not just
    // change the body's type.
    EXPECT_NEAR(400.0f, v->getRearAxle()->GetMass(), 1e-2);
    EXPECT_EQ(5, v->getPhysicAttributes()->m_probeCount);
}

TEST_F(VehicleTest, FullThrottleReachesAndHoldsTopSpeedShiftingUp)
{
    Vehicle* v = car();
    v->setHeldThrottle(1);
    int topGear = 1;
    bool shifted = false;
    // 60 x 40 = 2400 frames, or 40 seconds at 1/60 s, long enough to run through the gears and
    // then sit at top speed.
    for (int f = 0; f < 60 * 40; ++f)
    {
        const int before = v->getGear();
        frame(v);
        // Checked on every frame: the gearbox never skips a gear, however fast the speed changes.
        EXPECT_LE(std::abs(v->getGear() - before), 1);
        shifted |= v->getGear() != before;
        topGear = std::max(topGear, v->getGear());
    }
    EXPECT_TRUE(shifted);
    EXPECT_GE(topGear, 3);
    // Together with the next line this allows 172 to 185 km/h: some loss to drag is accepted, but
    // little overshoot.
    EXPECT_NEAR(180.0f, v->GetSpeed(), 8.0f) << "held at its top speed";
    EXPECT_LE(v->GetSpeed(), 185.0f);
    // The nose leads: the car went along its front.
    const vector3df front = v->GetFront();
    const phys::Vec2 vel = v->getChassis()->GetLinearVelocity();
    // The dot product of velocity and front is positive only when the car moves towards its nose.
    EXPECT_GT(vel.x * front.X + vel.y * front.Y, 0.0f);
    EXPECT_EQ(Vehicle::MOTION_FORWARD, v->getVelDirec());
}

TEST_F(VehicleTest, SteeringFollowsTheGoldenPowerAndSpeed)
{
    struct Case
    {
        const char* what;
        float input;
        bool ai;
        float speedFraction;
        float expected; // fraction of the full angle
    };
    // The player's input is raised to the power 1.618034, which softens small movements: 0.5
    // becomes about 0.326, or 9.8 of the 30 degrees. The AI's input is taken as it is, so 0.5
    // gives 15 degrees. At top speed a full input is cut to half, again 15.
    const Case cases[] = {
        {"full", 1, false, 0, 1},
        {"half, player", 0.5f, false, 0, std::pow(0.5f, 1.618034f)},
        {"half, AI", 0.5f, true, 0, 0.5f},
        {"at top speed", 1, false, 1, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Vehicle* v = car();
        if (c.ai)
            v->setState(v->getState() | Vehicle::VF_AI_DRIVEN);
        // In the units of getTopSpeed, where the car reaches 50, so this cruise speed holds
        // nothing back.
        v->setCruiseSpeed(100);
        if (c.speedFraction > 0)
        {
            // Forward is -y. The Update that follows lets the vehicle take in the new speed before
            // the steering is worked out from it.
            v->getChassis()->SetLinearVelocity(phys::Vec2(0, -v->getTopSpeed() * c.speedFraction));
            v->Update(16);
        }
        v->turn(true, c.input);
        v->UpdatePhysic(1.0f / 60);
        // The world is not stepped here, so this is the angle UpdatePhysic set itself, before the
        // solver could shift it.
        const float angle = v->getChassis()->GetAngle() - v->getFrontAxle()->GetAngle();
        EXPECT_NEAR(c.expected * 30.0f * 3.14159265f / 180.0f, angle, 1e-3);
        discard(v);
    }
}

TEST_F(VehicleTest, SpeedLimitsCutTheDriveForce)
{
    struct Case
    {
        const char* what;
        bool ai;
        int health;
        float speedOfTop;
        bool reverse;
        bool pushed;
        bool water;
    };
    // The pairs close in on each limit from both sides: 40% health stops the drive at 85% of top
    // speed but not at 70%, and 10% health at 35% but not at 25%. In water the limit lies between
    // 4 and 6 units per second. At top speed the player is cut in reverse too, while the AI at its
    // cruise speed is not.
    const Case cases[] = {
        {"player below top speed", false, 100, 0.5f, false, true, false},
        {"player at top speed", false, 100, 1.0f, false, false, false},
        {"player at top speed reversing", false, 100, 1.0f, true, false, false},
        {"AI at cruise speed reversing", true, 100, 1.0f, true, true, false},
        {"player at 40% health above 80%", false, 40, 0.85f, false, false, false},
        {"player at 40% health at 70%", false, 40, 0.7f, false, true, false},
        {"player at 10% health at 35%", false, 10, 0.35f, false, false, false},
        {"player at 10% health at 25%", false, 10, 0.25f, false, true, false},
        {"in water at speed 6", false, 100, 6.0f / 50.0f, false, false, true},
        {"in water at speed 4", false, 100, 4.0f / 50.0f, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Vehicle* v = car();
        frame(v); // wheels on the ground
        v->setHealth(c.health);
        if (c.water)
            v->getPhysicAttributes()->m_probes[0].m_triSet =
                static_cast<std::uint16_t>(PhysicAttributes::MATERIAL_TYPE_WATER);
        if (c.ai)
        {
            v->setState(v->getState() | Vehicle::VF_AI_DRIVEN);
            v->setCruiseSpeed(v->getTopSpeed());
        }
        const float speed = v->getTopSpeed() * c.speedOfTop;
        // Rolling backward along the nose's direction keeps the motion
        // state out of the force rule's brake branch.
        v->getChassis()->SetLinearVelocity(phys::Vec2(0, c.reverse ? speed : -speed));
        // The axles get the chassis's speed as well. Otherwise the joints would drag them along in
        // the step, and that pull would be measured as drive.
        for (phys::Body* b : {v->getFrontAxle(), v->getRearAxle()})
            b->SetLinearVelocity(phys::Vec2(0, c.reverse ? speed : -speed));
        if (c.reverse)
        {
            v->setState(v->getState() | Vehicle::VF_REVERSE);
            v->brake(1);
            // The brake flag is taken off again so that the force counts as reverse drive and not
            // as braking; the reverse flag is set once more to be sure of it.
            v->setState((v->getState() & ~Vehicle::VF_BRAKE) | Vehicle::VF_REVERSE);
        }
        else
            v->accelerate(1);
        v->Update(16);
        // Read after Update, so the difference holds only what UpdatePhysic and the world step
        // add.
        const phys::Vec2 before = v->getRearAxle()->GetLinearVelocity();
        v->UpdatePhysic(1.0f / 60);
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
        const phys::Vec2 after = v->getRearAxle()->GetLinearVelocity();
        // Counts speed gained in the direction of drive: towards +y in reverse, towards -y going
        // forward. A force that slows the car gives a negative number.
        const float gained = c.reverse ? after.y - before.y : before.y - after.y;
        if (c.pushed)
            EXPECT_GT(gained, 0.005f);
        else
            EXPECT_LT(gained, 0.005f);
        discard(v);
    }
}

TEST_F(VehicleTest, SkidsStartAndEndByTheSidewaysImpulse)
{
    // H = (1000 / m)^2 |I_r|^2 with I_r = 0.15 v_side m / 3: for m 1200 and
    // grip 1, H = (50 v_side)^2.
    struct Case
    {
        const char* what;
        float side;
        bool braking;
        float before;
        float after;
    };
    // By the formula above, 3.0 gives 150 squared = 22500, past the 20000 that starts a skid, and
    // 2.0 gives 10000, which does not. Braking lowers the start to 5000, so 1.6 with 6400 is
    // enough and the skid begins at 1.0 instead of 0.5. A running skid lasts down to 15000: 2.6
    // gives 16900 and adds one step of 1/60, while 2.0 ends it.
    const Case cases[] = {
        {"gentle", 2.0f, false, 0, 0},
        {"above 20000", 3.0f, false, 0, 0.5f},
        {"above 20000 braking", 3.0f, true, 0, 1.0f},
        {"above 5000 braking", 1.6f, true, 0, 1.0f},
        {"skidding, still above 15000", 2.6f, false, 0.5f, 0.5f + 1.0f / 60},
        {"skidding, below 15000", 2.0f, false, 0.5f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Vehicle* v = car();
        frame(v);
        v->setSkid(c.before);
        if (c.braking)
            v->brake(0.1f);
        // The car faces -y, so speed along x is purely sideways. Without a world step the joints
        // cannot even it out before it is judged.
        v->getRearAxle()->SetLinearVelocity(phys::Vec2(c.side, 0));
        v->getFrontAxle()->SetLinearVelocity(phys::Vec2(0, 0));
        v->UpdatePhysic(1.0f / 60);
        EXPECT_NEAR(c.after, v->getSkid(), 1e-4);
        discard(v);
    }
}

TEST_F(VehicleTest, TheVerticalModelSettlesSplitsAndTips)
{
    Vehicle* v = car();
    // A car balanced on a diagonal stops its vertical motion.
    const float split[4] = {-2, 3, 3, -2};
    // Wheels 0 and 3 sit at -2 and wheels 1 and 2 at 3, so the diagonals pull opposite ways. All
    // four are falling at 50, and one step must bring every one to exactly 0.
    for (int w = 0; w < 4; ++w)
    {
        v->setPreviousWheelOffset(w, split[w]);
        v->setWheelVerticalSpeed(w, -50);
    }
    v->UpdatePhysic(1.0f / 60);
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(0.0f, v->getWheelVerticalSpeed(w)) << w;
    // Tipped: the nose far above the tail.
    Vehicle* tipped = car("car_02");
    for (int f = 0; f < 3; ++f)
        frame(tipped);
    // The front pair is 400 higher than the back pair over a length of only 20, which leaves the
    // car almost upright.
    tipped->setWheelPosition(0, vector3df(0, -10, 400));
    tipped->setWheelPosition(1, vector3df(0, -10, 400));
    tipped->setWheelPosition(2, vector3df(0, 10, 0));
    tipped->setWheelPosition(3, vector3df(0, 10, 0));
    tipped->stepPhysic();
    for (int w = 0; w < 4; ++w)
        EXPECT_FALSE(tipped->isWheelOnGround(w));
    // Tipping takes all four wheels off the ground, even the two at height 0, and starts the
    // settle timer.
    EXPECT_EQ(1000, tipped->getSettleTimer());
}

TEST_F(VehicleTest, StopBeforeReversingAndTwoHundredMillisecondsWithoutDrive)
{
    Vehicle* v = car();
    frame(v);
    // A slow roll forward, so that the sign change below is a real turn from forward to backward
    // motion.
    v->getChassis()->SetLinearVelocity(phys::Vec2(0, -2));
    v->Update(16); // moving forward
    EXPECT_EQ(Vehicle::MOTION_FORWARD, v->getMotionState());
    v->getChassis()->SetLinearVelocity(phys::Vec2(0, 2));
    // The test moves the clock by hand. The wait before reversing is measured on this clock and
    // not on the time passed to Update, which adds up to far less.
    s_now += 16;
    v->Update(16);
    EXPECT_TRUE(v->getState() & Vehicle::VF_NO_DRIVE);
    EXPECT_TRUE(v->getState() & Vehicle::VF_NO_REVERSE);
    EXPECT_EQ(0.0f, v->getChassis()->GetLinearVelocity().y) << "stopped once";
    v->brake(1);
    // One millisecond short of the 200, counted from the Update that stopped the car. The next
    // single millisecond ends the wait, clears the flag and lets the reverse force through.
    s_now += 199;
    v->Update(16);
    EXPECT_EQ(0.0f, v->getEngineForce()) << "no reverse force yet";
    s_now += 1;
    v->brake(1);
    v->Update(16);
    EXPECT_FALSE(v->getState() & Vehicle::VF_NO_DRIVE);
    EXPECT_LT(v->getEngineForce(), 0.0f) << "then it reverses";
}

TEST_F(VehicleTest, ABurntUnnamedCarFadesThenAsksToGo)
{
    for (const char* name : {"", "named_car"})
    {
        SCOPED_TRACE(*name ? "named" : "unnamed");
        VehicleDesc d = testsupport::carRecord(name, "./car.bcol");
        Vehicle* v = loadCar(d);
        // The unnamed case takes the name away altogether, so that the car counts as one nobody
        // refers to.
        if (!*name)
            v->SetName(nullptr);
        v->setBurnt(true);
        // The steps add up to 1500, 2999 and then 3000, so the request to go comes at exactly 3000
        // ms. The named car burns just as long but is never asked to go.
        v->Update(1500);
        EXPECT_FALSE(v->getFlags() & LevelObject::FLAG_DESPAWN_NOW);
        v->Update(1499);
        EXPECT_FALSE(v->getFlags() & LevelObject::FLAG_DESPAWN_NOW);
        v->Update(1);
        EXPECT_EQ(*name == 0, (v->getFlags() & LevelObject::FLAG_DESPAWN_NOW) != 0);
    }
}

TEST_F(VehicleTest, FourWheelsOnDeathWaterSinkTheCarOnce)
{
    Vehicle* v = car();
    v->startDriving();
    frame(v);
    // Sinking needs all four wheels down, so the test stops here if the first frame did not put
    // them there.
    for (int w = 0; w < 4; ++w)
        ASSERT_TRUE(v->isWheelOnGround(w));
    // A single probe on death water is enough once the four wheels are on the ground.
    v->getPhysicAttributes()->m_probes[2].m_triSet =
        static_cast<std::uint16_t>(PhysicAttributes::MATERIAL_TYPE_DEATH_WATER);
    // Cleared just before the Update, so that only the sinking is counted.
    Counter.Destroyed = 0;
    v->Update(16);
    EXPECT_EQ(1, Counter.Destroyed);
    EXPECT_EQ(0, v->getHealth());
    EXPECT_TRUE(v->isBurnt());
    EXPECT_TRUE(v->isDestroyed());
    EXPECT_FALSE(v->getState() & Vehicle::VF_PLAYER_DRIVING) << "the driver is out";
    v->Update(16);
    EXPECT_EQ(1, Counter.Destroyed) << "burnt: no second sinking";
}

TEST_F(VehicleTest, DisableAndCleanReleaseTheBodiesSafely)
{
    Vehicle* v = car();
    Vehicle* chaser = car("car_02");
    GameObjectManager::Setup();
    GameObjectManager::s_gom->Add(chaser, 0);
    const int bodies = PhysicAttributes::s_world->GetBodyCount();
    v->disable();
    // The three bodies are the chassis and the two axles.
    EXPECT_EQ(bodies - 3, PhysicAttributes::s_world->GetBodyCount());
    EXPECT_EQ(nullptr, v->getChassis());
    EXPECT_EQ(nullptr, v->getPhysicAttributes());
    // Disabling drops every state flag but this one, so the radio may start the next time the car
    // is used.
    EXPECT_EQ(Vehicle::VF_RADIO_MAY_START, static_cast<int>(v->getState()));
    EXPECT_GE(Counter.Deactivated, 1);
    // The manager is static and would keep its pointers past the end of the test, so the cars are
    // taken out here.
    GameObjectManager::s_gom->Remove(chaser);
    GameObjectManager::s_gom->Remove(v);
}

} // namespace

namespace
{

TEST_F(VehicleTest, TheCameraStartsTheOwnStationOnceThenTheSavedOne)
{
    Vehicle* v = car();
    // A car can come with this flag already set, so it is cleared first to show that the camera
    // alone starts nothing.
    v->setState(v->getState() & ~Vehicle::VF_RADIO_MAY_START);
    v->onCameraEnter();
    EXPECT_FALSE(v->getState() & Vehicle::VF_OWN_STATION_PLAYED) << "only while the radio may start";
    v->setState(v->getState() | Vehicle::VF_RADIO_MAY_START);
    v->onCameraEnter();
    // This flag is a latch: once the own station has played it stays set, and that is how later
    // camera entries know to use the saved one.
    EXPECT_TRUE(v->getState() & Vehicle::VF_OWN_STATION_PLAYED);
    v->onCameraEnter();
    EXPECT_TRUE(v->getState() & Vehicle::VF_OWN_STATION_PLAYED);
    SoundManager::clear();
}

} // namespace

namespace
{

TEST_F(VehicleTest, TheCollisionRectangleIsTheChassisPushedOut)
{
    Vehicle* v = car();
    vector3df corners[4];
    // The margin counts once at the sides and three times at the ends: 90 + 10 = 100 across and
    // 200 + 30 = 230 along.
    v->getCollisionRect(corners, 10);
    // The nose is -y, the right -x: front-right, front-left, back-left,
    // back-right, 10 out to the sides and 30 out at the ends.
    const vector3df expected[4] = {{-100, -230, 0}, {100, -230, 0}, {100, 230, 0}, {-100, 230, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(expected[i].X, corners[i].X, 1e-2) << i;
        EXPECT_NEAR(expected[i].Y, corners[i].Y, 1e-2) << i;
        EXPECT_EQ(0.0f, corners[i].Z) << i;
    }
    v->disable();
    // Filled with a value the function would not produce, so any write without a chassis would be
    // seen.
    vector3df untouched[4] = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
    v->getCollisionRect(untouched, 10);
    EXPECT_EQ(vector3df(1, 2, 3), untouched[0]) << "disabled: nothing written";
}

} // namespace

namespace
{

// The first driving model's helpers, still there for whoever wants them.
TEST_F(VehicleTest, TractionSkidAndCollisionHelpers)
{
    Vehicle* v = car();
    v->turn(true, 0.5f);
    const struct
    {
        float speed, skid;
    } skids[] = {{10, 0}, {15, 0}, {25, 0.15f}, {35, 0.3f}, {80, 0.3f}};
    // The expected values lie on a ramp from 0 at speed 15 to 0.3 at 35, flat on both sides: 25 is
    // halfway and gives 0.15.
    for (const auto& c : skids)
        EXPECT_NEAR(c.skid, v->_calculatePercentSkid(c.speed), 1e-5) << c.speed;

    phys::Body* rear = v->getRearAxle();
    rear->SetLinearVelocity(phys::Vec2(4, 2));
    // Only the sideways part is scaled, 4 x 0.5 = 2. The 2 along the car passes through, so the
    // helper takes away grip without braking.
    v->_adjustTraction(rear, 0.5f);
    EXPECT_NEAR(2.0f, rear->GetLinearVelocity().x, 1e-4) << "half the sideways speed (local x)";
    EXPECT_NEAR(2.0f, rear->GetLinearVelocity().y, 1e-4);

    // The axles collide with nothing, so nothing is saved: the chassis
    // takes the all-zero filter back.
    v->removeWheelCollisions();
    v->resetCollisions();
    for (phys::Shape* s = v->getChassis()->GetShapeList(); s; s = s->GetNext())
        EXPECT_EQ(0, s->GetFilterData().maskBits);

    const int bodies = PhysicAttributes::s_world->GetBodyCount();
    v->DestroyWheels();
    // Both axles go and the joint with them; the chassis stays in the world.
    EXPECT_EQ(bodies - 2, PhysicAttributes::s_world->GetBodyCount());
    EXPECT_EQ(nullptr, v->getFrontAxle());
    EXPECT_EQ(nullptr, v->getSteeringJoint());
    // The step has to get through with the axles and the joint gone, so it must not assume that
    // they exist while there is a chassis.
    v->UpdatePhysic(1.0f / 60);
    v->_setPitch(12);
    v->resetVehicle();
    EXPECT_EQ(0.0f, v->_pitch());
    EXPECT_EQ(0.0f, v->_yaw());
}

} // namespace

namespace
{

// A wall across the road ahead (a static shape as high as the car): the
// car at full throttle runs into it and stays in front of it.
TEST_F(VehicleTest, AWallStopsACarAtFullThrottle)
{
    Vehicle* v = car();
    // The physics is a flat view from above, so the height of a shape travels in its user data.
    // The body keeps only a pointer to this local, which must therefore outlive it.
    Box2DUserInfo wall;
    wall.m_height[0] = 0;
    wall.m_height[1] = 300;
    phys::BodyDef def;
    def.position.Set(0, -8.0f);
    def.userData = &wall;
    phys::Body* body = PhysicAttributes::s_world->CreateBody(&def);
    phys::PolygonDef box;
    // The arguments are half sizes. The wall is 10 wide and 0.4 thick, so its near face lies at
    // -7.8, or -780 in the world.
    box.SetAsBox(5.0f, 0.2f);
    body->CreateShape(&box);
    v->setHeldThrottle(1);
    for (int f = 0; f < 60 * 4; ++f)
        frame(v);
    // The nose (200 ahead of the centre) stops at the wall's face, 780.
    EXPECT_GT(v->GetPosition().Y, -800.0f + 20.0f + 200.0f - 30.0f);
    // With the nose 200 ahead, the centre can reach -780 + 200 = -580. The bound above leaves 30
    // of slack, down to -610, and this one makes sure the car did not simply stay at its start.
    EXPECT_LT(v->GetPosition().Y, -400.0f) << "it got there";
    EXPECT_LT(v->GetSpeed(), 10.0f) << "held by the wall";
    // The pointer is cleared before the body goes, so nothing that runs during the removal can
    // follow it to the local wall.
    body->SetUserData(nullptr);
    PhysicAttributes::s_world->DestroyBody(body);
}

} // namespace

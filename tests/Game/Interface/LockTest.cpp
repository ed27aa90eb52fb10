// The lock-on marker on the test clock: built from "./sfx_lock.bcol" as one
// billboard under the scene's root, sized and raised by the target's kind,
// tinted by its health (green to blue) with a white flash in the last
// quarter of each second, let go when the target dies, and loaded afresh
// after clean.
#include "Core/Application.h"
#include "Interface/CameraManager.h"
#include "Interface/Lock.h"
#include "World/CustomBillboardSceneNode.h"
#include "World/LevelObject.h"

#include "collada/CColladaDatabase.h"
#include "device/CDuzFactory.h"
#include "device/VedidozeDevice.h"
#include "os/os.h"
#include "scene/ISceneManager.h"
#include "support/CitySceneBuilder.h"
#include "support/ScratchFolderTest.h"
#include "support/TestDevice.h"
#include "video/SMaterial.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace duz;

namespace
{

// The tests move this by hand, so no result depends on how fast they run.
duz::u32 s_lockClock = 0;
duz::u32 lockClock()
{
    return s_lockClock;
}

// A world object with the health a test gives it.
class Hurtable : public LevelObject
{
public:
    // The metatype is the index into LevelObject::s_type, from which the marker learns the
    // target's kind.
    Hurtable(int health, int maxHealth, std::uint8_t metatype) : Health(health), MaxHealth(maxHealth)
    {
        setMetatype(metatype);
    }
    int getHealth() const override { return Health; }
    int getMaxHealth() const override { return MaxHealth; }
    // Public, so that a test can change the health of a target that is already locked.
    int Health;
    int MaxHealth;
};

// Plain table indices: SetUp gives 20 the kind 3, which gets the large marker, and 21 the kind 5.
enum : std::uint8_t
{
    kCarMetatype = 20,
    kWalkerMetatype = 21
};

class LockTest : public testsupport::ScratchFolderTest
{
protected:
    // The marker, the cameras and the application are shared by the whole process, so they are
    // cleared before the new device is made as well as in TearDown. The marker file must be
    // written before a test first calls Lock::getInstance, which reads it.
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        CDuzFactory::reset();
        os::Timer::reset();
        Lock::clean();
        CameraManager::clean();
        Application::ResetInstance();
        collada::CColladaDatabase::OptimizeSceneNodes = false;
        Application::GetInstance()->setDevice(new testsupport::TestDevice(testsupport::nullParams()));
        // Borrowed from the application's device, and not to be used once ResetInstance has run.
        Smgr = Application::GetInstance()->getDevice()->getSceneManager();
        ASSERT_TRUE(testsupport::writeLockMarker(Folder));
        // Set before a marker exists, so its first cycle begins at 5000 and the tests can count
        // from there.
        s_lockClock = 5000;
        os::Timer::setRealTimeSource(lockClock);
        LevelObject::setup();
        LevelObject::s_type[kCarMetatype] = 3;
        LevelObject::s_type[kWalkerMetatype] = 5;
    }
    void TearDown() override
    {
        // The marker is forgotten first, while the device and the scene holding its node still
        // exist.
        Lock::clean();
        CameraManager::clean();
        Application::ResetInstance();
        LevelObject::setup();
        os::Timer::reset();
        CDuzFactory::reset();
        ScratchFolderTest::TearDown();
    }

    //! The diffuse colour of the marker's quad (its mesh node answers its
    //! geometry's id).
    video::SColor quadColor(const Lock* lock) const
    {
        scene::ISceneNode* quad = lock->getNode()->getSceneNodeFromUID("lock_quad");
        // A fatal check cannot be used in a function that returns a value, so a missing quad is
        // reported here and a zero colour is returned instead of reading through null.
        EXPECT_NE(nullptr, quad);
        return quad ? quad->getMaterial(0).getDiffuseColor() : video::SColor(0u);
    }
    //! A node of the scene for a target to stand on.
    scene::ISceneNode* standIn(float x, float y)
    {
        scene::ISceneNode* node = Smgr->addEmptySceneNode();
        node->setPosition(core::vector3df(x, y, 0));
        return node;
    }

    scene::ISceneManager* Smgr = nullptr;
};

} // namespace

TEST_F(LockTest, theMarkerIsOneHiddenBillboardUnderTheRootWithItsMaterialsSet)
{
    EXPECT_EQ(nullptr, Lock::s_lock);
    Lock* lock = Lock::getInstance();
    ASSERT_EQ(lock, Lock::s_lock);
    EXPECT_EQ(lock, Lock::getInstance());
    CustomBillboardSceneNode* node = lock->getNode();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(Smgr->getRootSceneNode(), node->getParent());
    // The marker's own pointer is not counted, so removing the node from the root would leave the
    // marker with a dangling one.
    EXPECT_EQ(1, node->getReferenceCount()) << "the root is its only owner";
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(1000u, node->getLength());
    EXPECT_EQ(5000u, lock->getCycleStart());
    EXPECT_EQ(nullptr, lock->getTarget());
    scene::ISceneNode* quad = node->getSceneNodeFromUID("lock_quad");
    ASSERT_NE(nullptr, quad);
    const video::SMaterial& m = quad->getMaterial(0);
    // Blended, and with the flags below off: without depth test or depth write the marker is not
    // covered by what was drawn before it and does not block what is drawn later.
    EXPECT_EQ(static_cast<u32>(video::EMT_TRANSPARENT_ALPHA_CHANNEL), m.getMaterialType());
    for (video::E_MATERIAL_FLAG flag :
         {video::EMF_ZBUFFER, video::EMF_ZWRITE_ENABLE, video::EMF_BACK_FACE_CULLING, video::EMF_LIGHTING})
        EXPECT_FALSE(m.getFlag(flag)) << flag;

    // clean forgets the marker (the scene keeps its node); the next use
    // loads the file again.
    Lock::clean();
    EXPECT_EQ(nullptr, Lock::s_lock);
    // The root still holds the old node, so it is valid to read here. It also keeps its address
    // taken, which makes the comparison of the old and new nodes at the end of the test
    // meaningful.
    EXPECT_EQ(Smgr->getRootSceneNode(), node->getParent());
    std::remove("sfx_lock.bcol");
    // Capturing has to start before getInstance, because the failed load prints the file's name
    // during that call.
    testing::internal::CaptureStdout();
    Lock* missing = Lock::getInstance();
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("./sfx_lock.bcol"));
    EXPECT_EQ(nullptr, missing->getNode()) << "the file is read afresh, and is gone";
    Hurtable walker(100, 100, kWalkerMetatype);
    missing->setTarget(&walker);
    missing->render();
    EXPECT_EQ(&walker, missing->getTarget()) << "without a node it still keeps the target";
    // Without this the marker with no node would be returned again, even though the file is back.
    Lock::clean();
    ASSERT_TRUE(testsupport::writeLockMarker(Folder));
    EXPECT_NE(node, Lock::getInstance()->getNode()) << "a new marker, a new node";
}

TEST_F(LockTest, aVehicleGetsATwiceLargerMarkerHundredUnitsHigher)
{
    Lock* lock = Lock::getInstance();
    Hurtable car(500, 1000, kCarMetatype), walker(50, 100, kWalkerMetatype);
    car.setSceneNode(standIn(10, 20));
    walker.setSceneNode(standIn(30, 40));
    // The car comes twice, with the walker between: the scale goes 2, 1, 2 and the height 100, 0,
    // 100, so each lock sets both afresh and nothing adds up or lingers.
    const struct
    {
        Hurtable* target;
        float scale;
        int height;
    } cases[] = {{&car, 2, 100}, {&walker, 1, 0}, {&car, 2, 100}};
    for (const auto& c : cases)
    {
        // No render follows in this loop; setTarget alone sizes, raises, attaches and shows the
        // marker.
        lock->setTarget(c.target);
        CustomBillboardSceneNode* node = lock->getNode();
        EXPECT_EQ(c.target, lock->getTarget());
        EXPECT_EQ(core::vector3df(c.scale, c.scale, c.scale), node->getScale());
        EXPECT_EQ(c.height, node->m_heightOffset);
        EXPECT_EQ(c.target->getSceneNode(), node->getFollowedNode());
        EXPECT_TRUE(node->isVisible());
    }
    lock->setTarget(nullptr);
    EXPECT_EQ(nullptr, lock->getTarget());
    EXPECT_EQ(nullptr, lock->getNode()->getFollowedNode());
    EXPECT_FALSE(lock->getNode()->isVisible());
    lock->render();
    EXPECT_FALSE(lock->getNode()->isVisible()) << "nothing locked: render does nothing";
}

TEST_F(LockTest, theColourFollowsHealthAndFlashesWhiteOnceASecond)
{
    Lock* lock = Lock::getInstance();
    Hurtable walker(100, 100, kWalkerMetatype);
    walker.setSceneNode(standIn(0, 0));
    lock->setTarget(&walker);
    // Hidden by hand, so that the first frame proves render itself shows the node.
    lock->getNode()->setVisible(false);
    const video::SColor green(255, 0, 255, 0), white(255, 255, 255, 255);
    // Milliseconds since the cycle began (at 5000), the target's health,
    // and the colour after render.
    const struct
    {
        // The frames must run in this order, since the cycle's start carries over. At 1000 the
        // full second has passed: the start moves to 6000 and the white stays for that frame. At
        // 1001 the new cycle is 1 ms old and the health colour is back; 1750 is 750 into it, so
        // white again.
        u32 at;
        int health;
        // Alpha, red, green, blue. At 25 of 100 the blue is 255 * 0.75 = 191.25, cut to 191, and
        // the green is the rest, 255 - 191 = 64.
        video::SColor color;
    } frames[] = {
        {0, 100, green},
        {749, 50, video::SColor(255, 0, 128, 127)}, // v = 127 at half health
        {750, 50, white},
        {999, 50, white},
        {1000, 50, white}, // the cycle restarts at 6000; the colour stays
        {1001, 25, video::SColor(255, 0, 64, 191)},
        {1750, 25, white},
        {2000, 25, white},
        {2001, 100, green},
    };
    for (const auto& f : frames)
    {
        SCOPED_TRACE(f.at);
        s_lockClock = 5000 + f.at;
        walker.Health = f.health;
        lock->render();
        EXPECT_EQ(f.color, quadColor(lock));
        EXPECT_TRUE(lock->getNode()->isVisible());
    }
    // Two restarts, at 1000 and at 2000, took the start from 5000 to 6000 and then to 7000.
    EXPECT_EQ(7000u, lock->getCycleStart());
}

TEST_F(LockTest, aDeadTargetUnlocksInRenderAndALivingOneShowsTheMarkerAgain)
{
    Lock* lock = Lock::getInstance();
    Hurtable walker(10, 100, kWalkerMetatype), other(80, 100, kWalkerMetatype);
    walker.setSceneNode(standIn(0, 0));
    other.setSceneNode(standIn(5, 5));
    lock->setTarget(&walker);
    lock->render();
    // At 10 of 100 the blue is 229 and the green 26. Health 0 would give a blue of 255, so a
    // repaint after death would show as a difference.
    const video::SColor before = quadColor(lock);
    walker.Health = 0;
    lock->render();
    EXPECT_EQ(nullptr, lock->getTarget());
    EXPECT_FALSE(lock->getNode()->isVisible());
    EXPECT_EQ(nullptr, lock->getNode()->getFollowedNode());
    EXPECT_EQ(before, quadColor(lock)) << "no colour for the dead";
    // A second render, now with no target, must leave the marker hidden.
    lock->render();
    EXPECT_FALSE(lock->getNode()->isVisible());

    // The marker is usable again after a death, and the new target shows it without waiting for a
    // render.
    lock->setTarget(&other);
    EXPECT_TRUE(lock->getNode()->isVisible());
    EXPECT_EQ(other.getSceneNode(), lock->getNode()->getFollowedNode());
    walker.Health = -5;
    lock->setTarget(&walker);
    lock->render();
    EXPECT_EQ(nullptr, lock->getTarget()) << "below zero is dead too";
}

// Needs no fixture: healthBlue works from its two numbers alone, without a marker or a device.
TEST(LockHealthColour, theBlueShareIsTruncatedAndBoundedNeverNaN)
{
    const struct
    {
        // The blue is 255 times the health lost, cut to a whole number: 1 of 100 gives 252.45, so
        // 252. At 150 of 100 the sum would be -127.5 and is held at 0. A maximum of 0 must be
        // caught before the division.
        int health, maxHealth, blue;
    } cases[] = {
        {100, 100, 0}, {50, 100, 127}, {1, 100, 252}, {0, 100, 255}, {25, 100, 191},
        // A maximum of 0 or less has no share; more health than the
        // maximum stays green.
        {50, 0, 0},    {50, -10, 0},  {150, 100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.blue, Lock::healthBlue(c.health, c.maxHealth)) << c.health << " of " << c.maxHealth;
}

// Picking what a tap points at: pedestrians of the character builder in
// list 0, seen by the engine camera, their boxes grown with the distance
// (d² / 40000) so far ones stay easy to hit; dead, hidden and unattackable
// ones are passed over, and pedestrians are asked before anything else.
#include "../World/CharacterFixture.h"

#include "Core/TouchScreenWin32.h"
#include "Interface/CameraManager.h"
#include "Interface/Lock.h"
#include "Interface/FPSCamera.h"

#include "scene/ICameraSceneNode.h"

namespace camerapicking
{

using namespace charactertest;
using duz::core::line3df;

class CameraPicking : public CharacterTest
{
protected:
    enum
    {
        WalkerMetatype = 6
    };
    void SetUp() override
    {
        CharacterTest::SetUp();
        CameraManager::clean();
        setupManager({"ped"});
        LevelObject::s_type[WalkerMetatype] = 1;
        Cm = CameraManager::getInstance();
        duz::scene::ICameraSceneNode* camera = Cm->getCamera();
        ASSERT_NE(nullptr, camera);
        camera->setPosition(vector3df(0, -1000, 90));
        camera->setTarget(vector3df(0, 0, 90));
        camera->updateAbsolutePosition();
        camera->OnRegisterSceneNode();
    }
    void TearDown() override
    {
        CameraManager::clean();
        CharacterTest::TearDown();
    }
    //! A pedestrian at `at` in list 0, its skin's box in place.
    TestCharacter* ped(const vector3df& at)
    {
        TestCharacter* c = character(at, false);
        GameObjectManager::s_gom->Add(c, 0);
        animateScene();
        return c;
    }
    //! Along +y at height 90, x off the middle.
    static line3df rayAt(float x) { return line3df(vector3df(x, -1000, 90), vector3df(x, 1000, 90)); }

    CameraManager* Cm = nullptr;
};

TEST_F(CameraPicking, BoxesGrowWithTheSquaredDistance)
{
    TestCharacter* c = ped(vector3df(0, 0, 0));
    ASSERT_TRUE(c->isVisibleOnScreen());
    const duz::core::aabbox3df box = c->getSkinMesh()->getBoundingBox();
    const float halfWidth = box.MaxEdge.X - box.getCenter().X;
    // From 1000 away the box grows by about 25 along its corner diagonal:
    // a few units on x.
    EXPECT_EQ(c, Cm->getClickedTarget(rayAt(0), true));
    EXPECT_EQ(c, Cm->getClickedTarget(rayAt(halfWidth + 3), true)) << "inside the grown box";
    EXPECT_EQ(nullptr, Cm->getClickedTarget(rayAt(halfWidth + 10), true));

    // Nearer, the growth shrinks: the ray starting 100 away misses where
    // the one from 1000 hit.
    const line3df near(vector3df(halfWidth + 3, -100, 90), vector3df(halfWidth + 3, 1000, 90));
    EXPECT_EQ(nullptr, Cm->getClickedTarget(near, true));

    // The zero segment a screen without a view port maps to picks nothing,
    // though the origin lies in the box.
    const line3df zero(vector3df(0, 0, 0), vector3df(0, 0, 0));
    ASSERT_TRUE(c->getSkinMesh()->getTransformedBoundingBox().isPointInside(vector3df(0, 0, 0)));
    EXPECT_EQ(nullptr, Cm->getClickedTarget(zero, false));
}

TEST_F(CameraPicking, PedestriansGrowTwiceAsMuchWhileThePlayerMoves)
{
    TestCharacter* c = ped(vector3df(0, 0, 0));
    const duz::core::aabbox3df box = c->getSkinMesh()->getBoundingBox();
    const vector3df half = box.MaxEdge - box.getCenter();
    // The growth's share along x, for a ray through the box's right edge
    // plus 1.5 of it: outside the grown box, inside the doubled one.
    const float x = half.X + 1.5f * (1000.0f * 1000.0f / 40000.0f) * half.X / half.getLength();
    TestPlayer* player = character<TestPlayer>(vector3df(500, 500, 0), false);
    player->setCharacterFlags(Character::LOCO_STOPPED);
    EXPECT_EQ(nullptr, Cm->getClickedTarget(rayAt(x), true)) << "the player stands";
    player->setCharacterFlags(Character::LOCO_WALKING);
    EXPECT_EQ(c, Cm->getClickedTarget(rayAt(x), true)) << "the player walks";
}

TEST_F(CameraPicking, TheDeadTheHiddenAndTheUnattackableAreSkipped)
{
    TestCharacter* c = ped(vector3df(0, 0, 0));
    const struct
    {
        const char* what;
        void (*spoil)(TestCharacter*);
        void (*mend)(TestCharacter*);
    } cases[] = {
        {"dead", [](TestCharacter* t) { t->setCharacterFlags(Character::DEAD); },
         [](TestCharacter* t) { t->setCharacterFlags(0); }},
        {"hidden", [](TestCharacter* t) { t->getSceneNode()->setVisible(false); },
         [](TestCharacter* t) { t->getSceneNode()->setVisible(true); }},
        {"unattackable", [](TestCharacter* t) { t->setFlags(t->getFlags() & ~LevelObject::FLAG_ATTACKABLE); },
         [](TestCharacter* t) { t->setFlags(t->getFlags() | LevelObject::FLAG_ATTACKABLE); }},
        {"disabled", [](TestCharacter* t) { t->setFlags(t->getFlags() & ~LevelObject::FLAG_ENABLED); },
         [](TestCharacter* t) { t->setFlags(t->getFlags() | LevelObject::FLAG_ENABLED); }},
    };
    for (const auto& k : cases)
    {
        k.spoil(c);
        EXPECT_EQ(nullptr, Cm->getClickedTarget(rayAt(0), false)) << k.what;
        k.mend(c);
        EXPECT_EQ(c, Cm->getClickedTarget(rayAt(0), false)) << k.what;
    }
}

TEST_F(CameraPicking, PedestriansAreAskedFirst)
{
    // Another kind of character stands first in the list, in front.
    TestCharacter* other = ped(vector3df(0, -300, 0));
    other->setMetatype(WalkerMetatype);
    TestCharacter* pedestrian = ped(vector3df(0, 300, 0));
    EXPECT_EQ(other, Cm->getClickedTarget(rayAt(0), false));
    EXPECT_EQ(pedestrian, Cm->getClickedTarget(rayAt(0), true));
    // Behind the camera nothing is picked.
    other->SetPosition(vector3df(0, -3000, 0));
    pedestrian->SetPosition(vector3df(0, -3000, 0));
    animateScene();
    EXPECT_EQ(nullptr, Cm->getClickedTarget(rayAt(0), false));
}

} // namespace camerapicking

namespace camerapicking
{

TEST_F(CameraPicking, ATapTargetsWhatLiesUnderItAndClearsTheTargetOnItOrOnNothing)
{
    TestCharacter* c = ped(vector3df(0, 0, 0));
    TestPlayer* player = character<TestPlayer>(vector3df(0, -1500, 0), false);
    duz::scene::ICameraSceneNode* camera = Cm->getCamera();
    const duz::core::dimension2d<duz::s32> screen = Device->getVideoDriver()->getScreenSize();
    if (screen.Width <= 0 || screen.Height <= 0)
        GTEST_SKIP() << "the null driver has no screen to map";
    // The middle of the screen looks at the pedestrian.
    const duz::core::position2d<int> middle(screen.Width / 2, screen.Height / 2);
    EXPECT_EQ(c, Cm->tappedTarget(middle));
    EXPECT_EQ(nullptr, Cm->tappedTarget(duz::core::position2d<int>(0, 0)));
    c->setCharacterFlags(Character::DYING);
    EXPECT_EQ(nullptr, Cm->tappedTarget(middle)) << "a dying one is no target";
    c->setCharacterFlags(0);

    // Taps through the touch screen, a second apart: the player targets the
    // pedestrian, a tap on it again clears it, a tap on nothing too.
    auto* touches = new TouchScreenWin32();
    Application::GetInstance()->setTouchScreen(touches);
    Cm->enterMode(CameraManager::MODE_FOLLOW, player, 0, 0);
    Cm->setTouchScreenInputs(true);
    auto tap = [&](duz::core::position2d<int> at) {
        s_now += 1000;
        const Point2D<short> p(static_cast<short>(at.X), static_cast<short>(at.Y));
        touches->touchBegan(p, 0);
        Cm->processTouch(0);
        s_now += 100;
        touches->touchEnded(p, 0);
        touches->clearTouchPoint(0);
        Cm->processTouchRelease();
    };
    Lock* marker = Lock::getInstance();
    tap(middle);
    EXPECT_EQ(c, player->getTarget());
    // The player's own lock-on: the marker over the pedestrian, the lock
    // camera; a tap on it again lets both go.
    EXPECT_TRUE(player->hasTarget());
    EXPECT_EQ(c, marker->getTarget());
    EXPECT_EQ(CameraManager::MODE_LOCK, Cm->getMode());
    tap(middle);
    EXPECT_EQ(nullptr, player->getTarget());
    EXPECT_FALSE(player->hasTarget());
    EXPECT_EQ(nullptr, marker->getTarget());
    EXPECT_NE(CameraManager::MODE_LOCK, Cm->getMode());
    tap(middle);
    EXPECT_EQ(c, player->getTarget());
    tap(duz::core::position2d<int>(0, 0));
    EXPECT_EQ(nullptr, player->getTarget());
    // Another object than the camera's target's player: taps pick nothing.
    Cm->enterMode(CameraManager::MODE_FOLLOW, c, 0, 0);
    tap(middle);
    EXPECT_EQ(nullptr, player->getTarget());
    Lock::clean();
    (void)camera;
}

TEST_F(CameraPicking, TheFirstPersonViewHidesThePlayersMeshAndDropsItsTarget)
{
    TestPlayer* player = character<TestPlayer>(vector3df(0, -500, 0), false);
    TestCharacter* c = ped(vector3df(0, 0, 0));
    player->_SetTarget(c, false);
    ASSERT_EQ(c, player->getTarget());
    FPSCamera* fps = Cm->getFPSCamera();
    fps->init(player, 0);
    fps->enter();
    EXPECT_EQ(nullptr, player->getTarget());
    EXPECT_NE(0, player->getCharacterFlags() & PlayerTest::HIDDEN);
    EXPECT_FALSE(player->getSceneNode()->isVisible());
    fps->exit();
    EXPECT_EQ(0, player->getCharacterFlags() & PlayerTest::HIDDEN);
    EXPECT_TRUE(player->getSceneNode()->isVisible());
}

} // namespace camerapicking

// One weapon on its own: the fire-rate gate on the device clock (dry
// clicks, a clock that wraps, rates of 0 in a record), records the arsenal
// cannot hold, reloading from the player's ammunition, where each kind of
// shot spends its rounds, flashes and traces from, its sounds, loading the
// flashes and the doubled weapon's second model, and showing the models.
#include "WeaponFixture.h"

#include "Gameplay/WepaonAnimCallback.h"

#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ITimelineController.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace weapontest;

namespace
{

// Fires, reloads and shows single weapons, and reads the outcome from the clip, the pool of
// ammunition, the tracers, the sounds heard and the scene nodes. Time is the variable s_now, set
// by hand, so waits are checked to the millisecond. Reading heard() also empties it, so each check
// covers only the sounds since the one before. A test calls sounds() or traces() before firing if
// it wants to look at them; weapons come from the manager, or are loaded from a record written by
// the test.
class WeaponFiringTest : public WeaponFixture
{
protected:
    //! The weapon of the type in the manager's city list, loaded from the
    //! metatype file.
    Weapon* gun(int type)
    {
        // The arsenal and the manager are built on the first call only, so asking again for a type
        // gives the same weapon, with the clip and clock it was left with.
        if (!Manager)
        {
            arsenal();
            manager();
        }
        return Manager->getWeaponInList(type, 0);
    }
    //! The places the tracers started from, in order.
    std::vector<vector3df> traceStarts() const
    {
        std::vector<vector3df> starts;
        BulletTraceManager* t = ZA3DAdavi::s_bulletTraceManager;
        // Without a tracer manager the loop does not run and the list is empty.
        for (int i = 0; t && i < t->getCount(); ++i)
            starts.push_back(t->getTrace(i).start);
        return starts;
    }
    // The controller of the node's first animator; null for a missing node or one without
    // animators.
    static duz::scene::ITimelineController* timeline(duz::scene::ISceneNode* node)
    {
        if (!node || node->getAnimators().empty())
            return nullptr;
        return (*node->getAnimators().begin())->getTimelineCtrl();
    }
    // A flash hangs on a dummy node of its model, and that dummy's world position is where a
    // tracer should start. The flash must not be null.
    static vector3df dummyOf(duz::scene::ISceneNode* flash) { return flash->getParent()->getAbsolutePosition(); }
};

} // namespace

TEST_F(WeaponFiringTest, TheRateOfFireGatesShotsAndDryClicksOnTheDeviceClock)
{
    sounds();
    Weapon* pistol = gun(Weapon::PISTOL);
    ASSERT_EQ(4, pistol->getShootfrequency());
    // Four shots a second make a wait of 1000 / 4 = 250 ms: at 10249 the pistol is still blocked,
    // at 10250 it is ready.
    s_now = 10000;
    ASSERT_TRUE(pistol->isReady(false));
    pistol->shoot(false, vector3df(0, 1000, 0), vector3df());
    EXPECT_EQ((std::vector<int>{243}), heard());
    s_now = 10249;
    EXPECT_FALSE(pistol->isReady(false));
    s_now = 10250;
    EXPECT_TRUE(pistol->isReady(false));

    // Empty: a dry click (231) at most every 500 ms at 2 a second, each
    // one starting the wait again; never ready unless the clip is ignored.
    pistol->setClip(0);
    // An empty clip waits 500 ms from the last shot at 10000, so 10499 is silent and 10500 clicks.
    s_now = 10499;
    EXPECT_FALSE(pistol->isReady(false));
    EXPECT_TRUE(heard().empty());
    s_now = 10500;
    EXPECT_FALSE(pistol->isReady(false));
    EXPECT_EQ((std::vector<int>{231}), heard());
    EXPECT_EQ(10500u, pistol->getLastShot());
    // The click at 10500 moved the last-shot time, so the next one is not due until 11000.
    s_now = 10999;
    EXPECT_FALSE(pistol->isReady(false));
    EXPECT_TRUE(heard().empty());
    // With the clip ignored only the 250 ms between shots count, and 499 have passed.
    EXPECT_TRUE(pistol->isReady(true));
    EXPECT_TRUE(heard().empty()) << "the ignored clip clicks nothing";

    // The device clock wraps after 49 days: the wait is the unsigned
    // difference.
    pistol->setClip(5);
    // 16 ms before the 32-bit clock wraps. The two readings below become 233 and 234, smaller than
    // the time of the shot, yet the unsigned differences are 249 and 250.
    s_now = 0xFFFFFFF0u;
    pistol->shoot(false, vector3df(0, 1000, 0), vector3df());
    s_now = 0xFFFFFFF0u + 249u;
    EXPECT_FALSE(pistol->isReady(false));
    s_now = 0xFFFFFFF0u + 250u;
    EXPECT_TRUE(pistol->isReady(false));
}

TEST_F(WeaponFiringTest, RatesOfZeroOrLessInARecordReadAsOneASecond)
{
    // Only the pistol's record gets the bad rates; the others keep their own.
    arsenal([](WeaponDesc& d) {
        d.shootFrequency = d.weaponType == Weapon::PISTOL ? 0 : d.shootFrequency;
        d.dryShootFrequency = d.weaponType == Weapon::PISTOL ? -2 : d.dryShootFrequency;
    });
    // The messages are printed while the record is loaded, so capturing starts before the weapon
    // is created.
    testing::internal::CaptureStdout();
    Weapon* pistol = keep(WeaponManager::createWeapon(Weapon::PISTOL));
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, pistol);
    EXPECT_EQ(1, pistol->getShootfrequency());
    EXPECT_EQ(1, pistol->getDryShootfrequency());
    EXPECT_NE(std::string::npos, log.find("shot frequency 0 read as 1")) << log;
    EXPECT_NE(std::string::npos, log.find("dry shot frequency -2 read as 1")) << log;

    s_now = 5000;
    // At a rate of 1 the wait is a full 1000 ms, from 5000 to 6000.
    pistol->shoot(false, vector3df(0, 1000, 0), vector3df());
    s_now = 5999;
    EXPECT_FALSE(pistol->isReady(false));
    s_now = 6000;
    EXPECT_TRUE(pistol->isReady(false));
    pistol->setClip(0);
    // A full second has passed since the shot, so this refusal also clicks and sets the clock to
    // 6000.
    EXPECT_FALSE(pistol->isReady(false));
    EXPECT_EQ(6000u, pistol->getLastShot()) << "a dry click once a second";
}

TEST_F(WeaponFiringTest, RecordsOfTypesOutsideTheArsenalAreRefused)
{
    struct Case
    {
        int weaponType, ammoType;
        bool accepted;
    };
    // Accepted are weapon types 0 to 9 and ammunition types 0 to 6: both ends are tried, one step
    // beyond each, and a record wrong in both.
    const Case cases[] = {{10, 0, false}, {-1, 0, false}, {1, 7, false}, {1, -1, false},
                          {9, 6, true},   {0, 0, true},   {12, 9, false}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "weapon " << k.weaponType << ", ammunition " << k.ammoType);
        arsenal([&k](WeaponDesc& d) {
            // The bad values go into the pistol's record alone, and the weapon is then created
            // from that metatype.
            if (d.weaponType == Weapon::PISTOL)
            {
                d.weaponType = k.weaponType;
                d.ammoType = k.ammoType;
            }
        });
        testing::internal::CaptureStdout();
        LevelObject* made = GameObjectManager::s_gom->CreateGameObjectFromMetatype(WeaponManager::kWeaponMetatype[1]);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(k.accepted, made != nullptr);
        EXPECT_EQ(!k.accepted, log.find("refused") != std::string::npos) << log;
        // The object belongs to the test; for a refused record this deletes null, which does
        // nothing.
        delete made;
    }
}

TEST_F(WeaponFiringTest, ReloadingTakesWhatThePoolHoldsAndGivesNothingBack)
{
    sounds();
    // wantRead is the ammunition the manager reports while the case's unlimited setting is on,
    // wantStored what is left once it is off. They differ only for an empty unlimited pool, which
    // reads as 1 though it holds 0.
    struct Case
    {
        const char* what;
        int type, clipSize, clip, pool;
        bool unlimited;
        int wantClip, wantStored, wantRead, sound;
    };
    // The new clip is the smaller of the clip size and the pool, and what was still in the clip is
    // lost: with 5 left and 50 in the pool the clip becomes 30 and the pool 20, the same as from
    // an empty clip. Unlimited ammunition fills the clip and takes nothing.
    const Case cases[] = {
        {"a clip of 30 from 12", Weapon::RIFLE, 30, 0, 12, false, 12, 0, 0, 230},
        {"a clip of 30 from 50", Weapon::RIFLE, 30, 0, 50, false, 30, 20, 20, 230},
        {"five left in the clip are not returned", Weapon::RIFLE, 30, 5, 50, false, 30, 20, 20, 230},
        {"unlimited: full, the pool kept", Weapon::RIFLE, 30, 0, 12, true, 30, 12, 12, 230},
        {"unlimited from nothing", Weapon::RIFLE, 30, 0, 0, true, 30, 0, 1, 230},
        {"a rocket from none", Weapon::LAUNCHER, 1, 0, 0, false, 0, 0, 0, 224},
        {"a rocket from three", Weapon::LAUNCHER, 1, 0, 3, false, 1, 2, 2, 224},
        {"an unlimited rocket", Weapon::LAUNCHER, 1, 0, 0, true, 1, 0, 1, 224},
        {"pistols", Weapon::DOUBLE_PISTOL, 20, 0, 7, false, 7, 0, 0, 227},
        {"shotgun", Weapon::SHOTGUN, 8, 0, 9, false, 8, 1, 1, 234},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        Weapon* w = gun(k.type);
        ASSERT_NE(nullptr, w);
        const int ammo = w->getAmmoType();
        // Switched off while the pool is set and again before the stored amount is read, since the
        // setting changes what getAmmo reports and is left over from the case before.
        Manager->unlimitedAmmo(false);
        Manager->setAmmo(ammo, k.pool, -1);
        Manager->unlimitedAmmo(k.unlimited);
        w->setClipSize(k.clipSize);
        w->setClip(k.clip);
        // Throws away sounds from the setup, so that only the reload is compared.
        heard();
        w->reload(false);
        EXPECT_EQ(k.wantClip, w->getClip());
        EXPECT_EQ(k.wantRead, Manager->getAmmo(ammo, -1));
        EXPECT_EQ((std::vector<int>{k.sound}), heard());
        Manager->unlimitedAmmo(false);
        EXPECT_EQ(k.wantStored, Manager->getAmmo(ammo, -1));
    }

    // A full reload costs nothing.
    Weapon* rifle = gun(Weapon::RIFLE);
    Manager->setAmmo(rifle->getAmmoType(), 4, -1);
    rifle->setClip(0);
    // The argument true fills the clip regardless of the pool: 4 rounds stay 4.
    rifle->reload(true);
    EXPECT_EQ(rifle->getClipSize(), rifle->getClip());
    EXPECT_EQ(4, Manager->getAmmo(rifle->getAmmoType(), -1));
}

TEST_F(WeaponFiringTest, HitScanShotsAlternateHandsAndTraceFromEachFlash)
{
    sounds();
    traces();
    Weapon* pistols = gun(Weapon::DOUBLE_PISTOL);
    ASSERT_NE(nullptr, pistols->getSecondFlashNode());
    // The two models apart, so that the tracers tell the hands apart.
    pistols->getSceneNode()->setPosition(vector3df(100, 0, 0));
    pistols->getSecondModel()->setPosition(vector3df(-100, 0, 0));
    // Brings the world positions up to date after the move; the dummies read below would otherwise
    // still be at the old places.
    animateScene();
    const vector3df right = dummyOf(pistols->getFlashNode());
    const vector3df left = dummyOf(pistols->getSecondFlashNode());
    // Guards the test itself: with the two dummies close together, the tracer checks could not
    // tell one hand from the other.
    ASSERT_GT((right - left).getLength(), 150.0f);

    const vector3df target(0, 1000, 0);
    pistols->shoot(false, target, vector3df());
    // Right hand first, then left, then right again, and each shot lights only the flash of its
    // own hand.
    EXPECT_TRUE(pistols->getFlashNode()->isVisible());
    EXPECT_FALSE(pistols->getSecondFlashNode()->isVisible());
    pistols->shoot(false, target, vector3df());
    EXPECT_TRUE(pistols->getSecondFlashNode()->isVisible());
    pistols->shoot(false, target, vector3df());
    EXPECT_EQ(7, pistols->getClip()) << "a round a shot";
    const std::vector<vector3df> starts = traceStarts();
    ASSERT_EQ(3u, starts.size());
    EXPECT_EQ(right, starts[0]);
    EXPECT_EQ(left, starts[1]);
    EXPECT_EQ(right, starts[2]);
    EXPECT_EQ(target, ZA3DAdavi::s_bulletTraceManager->getTrace(0).end);
    EXPECT_EQ((std::vector<int>{243}), heard());

    // The doubled submachine guns fire both: two rounds, two tracers, the
    // two sounds in turn.
    Weapon* smgs = gun(Weapon::DOUBLE_SMG);
    // Moved away from the pistols, so that these tracers cannot be mistaken for the earlier ones.
    smgs->getSceneNode()->setPosition(vector3df(0, 300, 0));
    animateScene();
    smgs->shoot(true, target, vector3df());
    // Two rounds from a clip of 10. The three pistol tracers are still in the list, so the new
    // pair sits at indices 3 and 4.
    EXPECT_EQ(8, smgs->getClip());
    const std::vector<vector3df> both = traceStarts();
    ASSERT_EQ(5u, both.size());
    EXPECT_EQ(dummyOf(smgs->getFlashNode()), both[3]);
    EXPECT_EQ(dummyOf(smgs->getSecondFlashNode()), both[4]);
    EXPECT_TRUE(smgs->getFlashNode()->isVisible());
    EXPECT_TRUE(smgs->getSecondFlashNode()->isVisible());
    EXPECT_EQ((std::vector<int>{226}), heard());
    smgs->shoot(true, target, vector3df());
    EXPECT_EQ((std::vector<int>{238}), heard());

    // The rifle's two sounds alternate.
    Weapon* rifle = gun(Weapon::RIFLE);
    // Fired without moving the clock: shoot does not check the rate itself, that is left to
    // isReady.
    for (int want : {222, 241, 222})
    {
        rifle->shoot(false, target, vector3df());
        EXPECT_EQ((std::vector<int>{want}), heard());
    }
}

TEST_F(WeaponFiringTest, CarSniperAndCameraShotsShowNoFlash)
{
    sounds();
    traces();
    const vector3df from(500, 500, 100), to(500, 2000, 100);
    const std::uint32_t rightLast = Weapon::RIGHT_FIRED_LAST;

    // flagAfter is the right-hand flag after the first and the second shot. The doubled pistol
    // alternates, so it is set and then cleared; the doubled submachine gun fires both hands and
    // leaves it clear; a single gun counts as the right hand each time.
    struct Case
    {
        int type;
        int rounds;
        int tracers;
        int sound;
        std::uint32_t flagAfter[2];
    };
    const Case cases[] = {
        {Weapon::DOUBLE_PISTOL, 1, 1, 243, {rightLast, 0}},
        {Weapon::DOUBLE_SMG, 2, 2, 226, {0, 0}},
        {Weapon::SHOTGUN, 1, 1, 221, {rightLast, rightLast}},
        {Weapon::PISTOL, 1, 1, 243, {rightLast, rightLast}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.type);
        Weapon* w = gun(k.type);
        const int before = traceStarts().size();
        for (int shot = 0; shot < 2; ++shot)
        {
            s_now += 1000;
            w->shootFromCar(false, from, to, vector3df());
            EXPECT_EQ(k.flagAfter[shot], w->getWeaponFlags() & rightLast);
            EXPECT_EQ(s_now, w->getLastShot());
        }
        // Two shots from a clip of 10: 6 are left for the doubled submachine gun, 8 for the
        // others.
        EXPECT_EQ(10 - 2 * k.rounds, w->getClip());
        const std::vector<vector3df> starts = traceStarts();
        ASSERT_EQ(static_cast<std::size_t>(before + 2 * k.tracers), starts.size());
        // Shots from a car start at the point given by the caller, not at a flash.
        for (std::size_t i = static_cast<std::size_t>(before); i < starts.size(); ++i)
        {
            EXPECT_EQ(from, starts[i]);
            EXPECT_EQ(to, ZA3DAdavi::s_bulletTraceManager->getTrace(static_cast<int>(i)).end);
        }
        EXPECT_FALSE(w->getFlashNode()->isVisible()) << "no muzzle flash from a car";
        heard();
        // Only eight tracers fly at once.
        ZA3DAdavi::s_bulletTraceManager->drop();
        ZA3DAdavi::s_bulletTraceManager = nullptr;
        traces();
    }

    // The sniper rifle: a round, a tracer, its sound; the camera: a
    // picture, no round, no tracer.
    Weapon* sniper = gun(Weapon::SNIPER);
    s_now = 70000;
    // The first tracer of the new manager, so the count is exactly 1 and stays there through the
    // camera's picture.
    sniper->snipe(true, from, to, vector3df());
    EXPECT_EQ(9, sniper->getClip());
    EXPECT_EQ(1, ZA3DAdavi::s_bulletTraceManager->getCount());
    EXPECT_EQ(70000u, sniper->getLastShot());
    EXPECT_EQ((std::vector<int>{229}), heard());
    Weapon* camera = gun(Weapon::CAMERA);
    s_now = 71000;
    camera->photo();
    EXPECT_EQ(10, camera->getClip());
    EXPECT_EQ(1, ZA3DAdavi::s_bulletTraceManager->getCount());
    // A picture costs no round but still starts the wait before the next one.
    EXPECT_EQ(71000u, camera->getLastShot());
    EXPECT_EQ((std::vector<int>{232}), heard());
}

TEST_F(WeaponFiringTest, AGunWithoutAFlashTracesFromItsModelElseFromItsHolder)
{
    traces();
    WeaponDesc d = testsupport::characterWeaponDesc("bare", Weapon::PISTOL);
    // An empty flash name loads the model without a flash node, which makes the model itself the
    // first fallback for the start of the tracer.
    d.flash.clear();
    auto* modelled = keep(new Weapon(4));
    modelled->Load(worldobjects::readObjectRecord<Structs::Weapon>(ObjectRecordWriter::weapon(d)));
    ASSERT_NE(nullptr, modelled->getSceneNode());
    EXPECT_EQ(nullptr, modelled->getFlashNode()) << "an empty flash name gives none";
    modelled->getSceneNode()->setPosition(vector3df(40, 50, 60));
    // The scene is not animated here, so the world position is updated by hand; the tracer would
    // otherwise start from the old one.
    modelled->getSceneNode()->updateAbsolutePosition();
    TestCharacter* holder = character(vector3df(700, 800, 0));
    modelled->shoot(false, vector3df(0, 1000, 0), vector3df(), holder);
    ASSERT_EQ(1, ZA3DAdavi::s_bulletTraceManager->getCount());
    EXPECT_EQ(vector3df(40, 50, 60), ZA3DAdavi::s_bulletTraceManager->getTrace(0).start);

    // With no model file either, the weapon has no node at all and the holder's position is the
    // last resort.
    d.head.file.clear();
    auto* bare = keep(new Weapon(4));
    bare->Load(worldobjects::readObjectRecord<Structs::Weapon>(ObjectRecordWriter::weapon(d)));
    ASSERT_EQ(nullptr, bare->getSceneNode());
    bare->shoot(false, vector3df(0, 1000, 0), vector3df(), holder);
    ASSERT_EQ(2, ZA3DAdavi::s_bulletTraceManager->getCount());
    EXPECT_EQ(holder->GetPosition(), ZA3DAdavi::s_bulletTraceManager->getTrace(1).start);
    // A weapon with nothing to show still spends its round.
    EXPECT_EQ(9, bare->getClip());
}

TEST_F(WeaponFiringTest, LoadingHangsTheFlashesOnTheirDummiesAndCopiesADoubledModel)
{
    Weapon* pistols = gun(Weapon::DOUBLE_PISTOL);
    ASSERT_NE(nullptr, pistols->getFlashNode());
    EXPECT_STREQ("flash_dummy_gun-node", pistols->getFlashNode()->getParent()->getUID());
    EXPECT_FALSE(pistols->getFlashNode()->isVisible());
    ASSERT_NE(nullptr, pistols->getSecondModel());
    // The copy hangs directly under the scene's root and not under the first model, so it has to
    // be moved, shown and hidden on its own.
    EXPECT_EQ(Smgr->getRootSceneNode(), pistols->getSecondModel()->getParent());
    EXPECT_NE(pistols->getSecondModel(), pistols->getSceneNode());
    ASSERT_NE(nullptr, pistols->getSecondFlashNode());
    EXPECT_STREQ("flash_dummy_gun-node", pistols->getSecondFlashNode()->getParent()->getUID());
    const duz::scene::ISceneNode* up = pistols->getSecondFlashNode();
    // Both dummies carry the same UID, so the name cannot tell which model a flash belongs to;
    // climbing the parents can. The climb ends at null if the second model is not among them.
    while (up && up != pistols->getSecondModel())
        up = up->getParent();
    EXPECT_EQ(pistols->getSecondModel(), up) << "on the second model's own dummy";
    EXPECT_FALSE(pistols->getSecondFlashNode()->isVisible());
    // Both models stand still at the end of their own clips.
    for (duz::scene::ISceneNode* model : {pistols->getSceneNode(), pistols->getSecondModel()})
    {
        duz::scene::ITimelineController* clip = timeline(model);
        ASSERT_NE(nullptr, clip);
        EXPECT_FALSE(clip->getLoop());
        // Resting on the last frame with looping off means that a model does not play its clip
        // just by being loaded.
        EXPECT_EQ(clip->RangeEnd, clip->CurrentTime);
    }
    EXPECT_EQ(nullptr, gun(Weapon::PISTOL)->getSecondModel());

    // A flash plays its clip once from the start, then hides itself.
    duz::scene::ISceneNode* flash = pistols->getFlashNode();
    duz::scene::ITimelineController* clip = timeline(flash);
    ASSERT_NE(nullptr, clip);
    // Looping and at its end, the opposite of what a flash needs, so that drawMuzzleFlash has to
    // correct both.
    clip->setLoop(true);
    clip->jumpTo(clip->RangeEnd);
    Weapon::drawMuzzleFlash(flash, clip);
    EXPECT_TRUE(flash->isVisible());
    EXPECT_FALSE(clip->getLoop());
    EXPECT_EQ(clip->RangeStart, clip->CurrentTime);
    EXPECT_EQ(&WepaonAnimCallback, clip->EndCallback);
    // The callback learns which node to hide only from this user data.
    EXPECT_EQ(flash, clip->EndCallbackUserData);
    // Called by hand, as the timeline would at the end of the clip.
    clip->EndCallback(clip, clip->EndCallbackUserData);
    EXPECT_FALSE(flash->isVisible());
    // Without a node nothing happens. Without a clip the flash is still shown, which the check
    // proves because the callback had just hidden it.
    Weapon::drawMuzzleFlash(nullptr, clip);
    Weapon::drawMuzzleFlash(flash, nullptr);
    EXPECT_TRUE(flash->isVisible());
    // Must cope with null for both the timeline and the node.
    WepaonAnimCallback(nullptr, nullptr);

    // Unlocking and locking are the weapon's state.
    EXPECT_TRUE(pistols->isLocked());
    pistols->unlock();
    EXPECT_FALSE(pistols->isLocked());
    pistols->lock();
    EXPECT_TRUE(pistols->isLocked());
}

TEST_F(WeaponFiringTest, ShowingAndHidingReachTheModelsOfTypesOneToEight)
{
    for (int type = 0; type < WeaponManager::WEAPONS; ++type)
    {
        SCOPED_TRACE(type);
        Weapon* w = gun(type);
        duz::scene::ISceneNode* node = w->getSceneNode();
        ASSERT_NE(nullptr, node);
        // Set to the opposite of what show() should bring about, so that a type it does not reach
        // is seen to stay hidden.
        node->setVisible(false);
        w->show();
        // Types 0 and 9 have a model as well, but show() and hide() leave its visibility as it
        // was.
        const bool shows = type >= 1 && type <= 8;
        EXPECT_EQ(shows, node->isVisible());
        // The second model follows both calls whenever there is one; most types have none, as the
        // plain pistol shows.
        if (w->getSecondModel())
        {
            EXPECT_TRUE(w->getSecondModel()->isVisible());
        }
        node->setVisible(true);
        w->hide();
        // After hide() a reached type is invisible, while an unreached one keeps the true set just
        // above.
        EXPECT_EQ(!shows, node->isVisible());
        if (w->getSecondModel())
        {
            EXPECT_FALSE(w->getSecondModel()->isVisible());
        }
    }
}

// The clip rules, the clip clock with root motion, the generic clip table,
// the end-of-clip rules and the stance changes, against the builder's clip
// library (walks travel 100 units a clip forward, runs 300).
#include "CharacterFixture.h"

#include "scene/ISceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace charactertest;

namespace
{

// Runs characters through the clip system: setAnimation starts a clip, updateAnimation advances
// its clock and passes the root's travel to the body, and a switch call picks the successor once
// the clip has ended. The tests step the clock by hand in milliseconds, so the end of a clip falls
// where the test puts it. Clip choice also hangs on shared state: the weapon, the animation set,
// the character's flag word and the cinematic state of the ScriptManager singleton. Several checks
// need a clear to -1 or a reset of the flags first, since what is already playing can refuse the
// next clip.
class CharacterAnimation : public CharacterTest
{
protected:
    //! A character whose weapon is of the type (-1: unarmed).
    TestCharacter* armed(int type, bool police = false)
    {
        // TheWeapon is written directly, so arming starts no clip: StancesFollowTheWeapon relies
        // on the current clip still being -1 afterwards. A negative type gives a null weapon,
        // which is a different case from Weapon::FISTS.
        TestCharacter* c = character();
        c->TheWeapon = type < 0 ? nullptr : weapon(type);
        c->Police = police;
        return c;
    }
};

} // namespace

TEST_F(CharacterAnimation, BindingTakesTheSharedTimelineAndTheModelsNodes)
{
    TestCharacter* c = character();
    duz::scene::ITimelineController* clips = Character::getTimelineController();
    ASSERT_NE(nullptr, clips);
    EXPECT_EQ(testsupport::kCharacterClipCount, clips->getClipCount());
    EXPECT_EQ(testsupport::characterClipStart(202), clips->getClipStart(202));
    const Character::AnimationInfo& info = c->getAnimationInfo();
    ASSERT_NE(nullptr, info.animator);
    // The character's own animator holds no timeline any more. Clip starts and lengths are read
    // from the shared controller, so code that goes through the animator for them would meet a
    // null pointer.
    EXPECT_EQ(nullptr, info.animator->getTimelineCtrl());
    ASSERT_NE(nullptr, info.rootNode);
    EXPECT_STREQ("Bip01-node", info.rootNode->getUID());
    ASSERT_NE(nullptr, info.skinMesh);
    EXPECT_EQ(duz::scene::ESNT_COLLADA_SKIN_MESH, info.skinMesh->getType());
    ASSERT_NE(nullptr, info.shadowNode);
    // The shadow hangs from the scene root, not from the character's node, so it inherits neither
    // position nor visibility; both have to be set on it separately.
    EXPECT_EQ(Smgr->getRootSceneNode(), info.shadowNode->getParent());
    const int combo[7] = {144, 94, 92, 93, 95, 90, 91};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(combo[i], Character::s_fistsCombatSequence[i]);

    // A second character shares the one timeline, which outlives the
    // character whose animator brought it (and the library's file with it).
    TestCharacter* second = character();
    EXPECT_EQ(clips, Character::getTimelineController());
    // The erase below needs c to be in Loose, as erasing end() is undefined behaviour. Dropping
    // the entry leaves no dangling pointer in the list.
    delete c;
    Loose.erase(std::find(Loose.begin(), Loose.end(), c));
    EXPECT_TRUE(second->setAnimation(Character::ANIM_RUN, 1.0f, true, true, false));
    // Length and start are looked up in the timeline after the first character is gone, so these
    // two checks would fail if the clip data had died with it.
    EXPECT_EQ(testsupport::kClipLength, second->getAnimationLength());
    EXPECT_EQ(testsupport::characterClipStart(Character::ANIM_RUN), second->getAnimationStart());
}

TEST_F(CharacterAnimation, ClipRulesOfUninterruptibleQueuedSameAndClearedClips)
{
    TestCharacter* c = character();
    // The arguments after the clip are speed, loop, whether the clip moves the body, and whether
    // it is directed. Clip 17 counts as uninterruptible by its number; no argument says so.
    ASSERT_TRUE(c->setAnimation(17, 1.0f, false, true, false));
    // Outside a cut-scene: an ordinary clip is refused, an uninterruptible
    // one queued.
    EXPECT_FALSE(c->setAnimation(Character::ANIM_IDLE, 1.0f, true, false, false));
    EXPECT_EQ(17, c->getCurrentAnimation());
    EXPECT_EQ(-1, c->getNextAnimation());
    // Refused and queued both return false. A caller that needs to tell them apart has to look at
    // getNextAnimation.
    EXPECT_FALSE(c->setAnimation(Character::ANIM_FIST_FALL, 1.0f, false, false, false));
    EXPECT_EQ(17, c->getCurrentAnimation());
    EXPECT_EQ(Character::ANIM_FIST_FALL, c->getNextAnimation());
    // The queued clip replaces the ended one.
    c->updateAnimation(400);
    EXPECT_EQ(17, c->getCurrentAnimation());
    // 400 + 700 = 1100 ms is past the 1000 ms length, so this step returns true. switchAnimation
    // then takes the queued clip and empties the queue.
    ASSERT_TRUE(c->updateAnimation(700));
    c->switchAnimation();
    EXPECT_EQ(Character::ANIM_FIST_FALL, c->getCurrentAnimation());
    EXPECT_EQ(-1, c->getNextAnimation());

    // In a cut-scene the change goes ahead.
    c->setAnimation(-1, 1.0f, false, false, false);
    // The clear just before is needed: the fall that was playing is uninterruptible too, so
    // outside a cut-scene clip 17 would only have been queued behind it.
    c->setAnimation(17, 1.0f, false, true, false);
    ScriptManager::getInstance()->forceCinematicState(2);
    EXPECT_TRUE(c->setAnimation(Character::ANIM_IDLE, 1.0f, true, false, false));
    EXPECT_EQ(Character::ANIM_IDLE, c->getCurrentAnimation());
    // The state lives in a singleton, so it has to go back to 0 here; otherwise the checks below
    // would run under the cut-scene rule.
    ScriptManager::getInstance()->forceCinematicState(0);

    // -1 clears even an uninterruptible clip.
    c->setAnimation(Character::ANIM_FALL, 1.0f, false, false, false);
    c->setAnimation(Character::ANIM_FALL, 1.0f, false, false, false);
    // Clearing takes effect and still returns false. The result tells whether a clip was started,
    // not whether anything changed.
    EXPECT_FALSE(c->setAnimation(-1, 1.0f, false, false, false));
    EXPECT_EQ(-1, c->getCurrentAnimation());
    EXPECT_EQ(0, c->getAnimationLength());
    EXPECT_FALSE(c->isAnimationLooping());

    // The clip already playing keeps its place.
    c->setAnimation(Character::ANIM_WALK, 1.0f, true, true, false);
    c->updateAnimation(300);
    // Asking again for the running clip is harmless: the clock stays at 300 instead of going back
    // to 0, so a caller may repeat the request on each frame.
    EXPECT_FALSE(c->setAnimation(Character::ANIM_WALK, 1.0f, true, true, false));
    EXPECT_FLOAT_EQ(300, c->getAnimationTime());

    // The multiplier counts for clips started afterwards only.
    c->setAnimationSpeedMultiplier(2);
    EXPECT_FLOAT_EQ(1.0f, c->getAnimationSpeed());
    c->setAnimation(Character::ANIM_RUN, 1.5f, true, true, false);
    // The speed is fixed when a clip starts: 1.5 asked for times the multiplier 2 gives 3.0, while
    // the walk that was already running stayed at 1.0.
    EXPECT_FLOAT_EQ(3.0f, c->getAnimationSpeed());

    // Clip 164 marks the knock-down; bit 0x800 freezes every change.
    c->setAnimation(Character::ANIM_KNOCKED, 1.0f, false, false, false);
    EXPECT_NE(0, c->getCharacterFlags() & Character::KNOCKED_DOWN);
    c->setCharacterFlags(Character::ANIM_LOCKED);
    // The lock is stronger than an uninterruptible clip: even -1 is refused, and setNextAnimation
    // leaves the queue empty.
    EXPECT_FALSE(c->setAnimation(-1, 1.0f, false, false, false));
    c->setNextAnimation(Character::ANIM_IDLE, 1, false, false, false);
    EXPECT_EQ(Character::ANIM_KNOCKED, c->getCurrentAnimation());
    EXPECT_EQ(-1, c->getNextAnimation());

    // By name, as the scripts ask.
    c->setCharacterFlags(0);
    // The flags must be reset before this clear. Under the lock it would be refused and the
    // knock-down clip would still be current.
    c->setAnimation(-1, 1.0f, false, false, false);
    EXPECT_TRUE(c->setAnimation("CLIP202", 1, true, true, false));
    EXPECT_EQ(202, c->getCurrentAnimation());
    // An unknown name acts like -1: the call returns false and the running clip 202 is dropped,
    // not kept.
    EXPECT_FALSE(c->setAnimation("no such clip", 1, true, true, false));
    EXPECT_EQ(-1, c->getCurrentAnimation());
}

TEST_F(CharacterAnimation, AWrappingClipReportsTheWrapAndPosesPastItsStart)
{
    TestCharacter* c = character();
    c->setAnimation(Character::ANIM_WALK, 1.0f, true, false, false);
    EXPECT_FALSE(c->updateAnimation(600));
    // The walk covers 100 units in 1000 ms along its own forward axis, -y, so 600 ms puts the root
    // at -60.
    EXPECT_NEAR(-60.0f, c->rootLastPos().Y, 1e-3);
    EXPECT_FALSE(c->isAnimationLastFrame(300));
    // The argument is a look-ahead in milliseconds: 600 + 300 = 900 is still inside the clip,
    // while 600 + 400 = 1000 reaches its end.
    EXPECT_TRUE(c->isAnimationLastFrame(400));
    EXPECT_TRUE(c->updateAnimation(600));
    // The clock is not brought back at the wrap. It runs on to 1200, and only the pose is taken at
    // 1200 - 1000 = 200 ms, which gives -20 units.
    EXPECT_FLOAT_EQ(1200, c->getAnimationTime());
    EXPECT_NEAR(-20.0f, c->rootLastPos().Y, 1e-3) << "posed at start + 200";
    // The root's travel and height are kept as values beside the node, because the node itself is
    // held at zero; otherwise the mesh would run ahead of the body that the same travel drives.
    EXPECT_FLOAT_EQ(testsupport::kRootHeight, c->getRootHeight());
    // The skeleton stays over the character's origin.
    EXPECT_EQ(vector3df(0, 0, 0), c->getAnimationInfo().rootNode->getPosition());
}

TEST_F(CharacterAnimation, AFinishedClipStaysOnItsLastFrameAndKeepsReportingTheEnd)
{
    TestCharacter* c = character();
    c->setAnimation(Character::ANIM_WALK, 1.0f, false, false, false);
    EXPECT_FALSE(c->updateAnimation(600));
    EXPECT_TRUE(c->updateAnimation(600));
    const float last = c->rootLastPos().Y;
    // At 0.1 units a millisecond, -99.9 is the pose at 999 ms. A clip that does not loop is held
    // just short of its length, where a looping one would already be back at its start.
    EXPECT_NEAR(-99.9f, last, 1e-2);
    EXPECT_TRUE(c->updateAnimation(16));
    EXPECT_FLOAT_EQ(last, c->rootLastPos().Y);
    EXPECT_TRUE(c->isAnimationLastFrame(0));
    EXPECT_EQ(Character::ANIM_WALK, c->getCurrentAnimation());

    // No clip: the step reports an end and the last-frame test says no.
    c->setAnimation(-1, 1.0f, false, false, false);
    // With no clip the two tests disagree: updateAnimation reports an end and isAnimationLastFrame
    // does not. They can't stand in for each other without checking the current clip.
    EXPECT_TRUE(c->updateAnimation(16));
    EXPECT_FALSE(c->isAnimationLastFrame(16));
}

TEST_F(CharacterAnimation, ClipsOfLengthZeroHaveEndedAtOnce)
{
    TestCharacter* c = character();
    // One whose start is its end, and an index past the library.
    for (int clip : {testsupport::kZeroLengthClip, 400})
    {
        SCOPED_TRACE(clip);
        for (bool loop : {false, true})
        {
            // The clear is needed for the second pass. The same clip asked for again keeps its
            // place and returns false, so the check for true below would fail.
            c->setAnimation(-1, 1.0f, false, false, false);
            EXPECT_TRUE(c->setAnimation(clip, 1.0f, loop, true, false));
            EXPECT_EQ(0, c->getAnimationLength());
            EXPECT_TRUE(c->isAnimationLastFrame(0));
            EXPECT_TRUE(c->isAnimationLastFrame(16));
            // The looping pass is the delicate one, since a wrap taken modulo a length of 0 would
            // divide by zero. The second update shows that the end goes on being reported.
            EXPECT_TRUE(c->updateAnimation(16));
            EXPECT_TRUE(c->updateAnimation(16));
        }
    }
}

TEST_F(CharacterAnimation, RootMotionBecomesTheBodysVelocity)
{
    struct Case
    {
        const char* what;
        int clip;
        bool directed;
        // Clips are authored facing -y and turned with the character. Facing +x, a walk along -y
        // becomes travel along +x, and by the same quarter turn strafe 148, which travels along
        // its own +x, becomes travel along +y.
        vector3df facing;
        // Used by directed clips only, where it replaces the facing as the line of travel. It has
        // length 1, so the walk's speed of 1 gives exactly (0.6, 0.8).
        float direction[2];
        float vx, vy;
    };
    // Walks travel 100 units a second: one physics unit a second.
    const Case cases[] = {
        {"walk facing -y", Character::ANIM_WALK, false, vector3df(0, -1, 0), {0, 0}, 0, -1},
        {"walk facing +x", Character::ANIM_WALK, false, vector3df(1, 0, 0), {0, 0}, 1, 0},
        {"run facing +y", Character::ANIM_RUN, false, vector3df(0, 1, 0), {0, 0}, 0, 3},
        {"strafe facing +x", 148, false, vector3df(1, 0, 0), {0, 0}, 0, 1},
        {"directed walk", Character::ANIM_WALK, true, vector3df(1, 0, 0), {0.6f, 0.8f}, 0.6f, 0.8f},
        {"directed strafe", 149, true, vector3df(0, 1, 0), {-1, 0}, -1, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        TestCharacter* c = character();
        // turnToward takes a point, not a direction. Scaling the facing gives a point far out
        // along it, as seen from a character at the origin.
        c->turnToward(k.facing * 1000.0f);
        c->setMoveDirection(k.direction[0], k.direction[1]);
        c->setAnimation(k.clip, 1.0f, true, true, k.directed);
        // Both steps measure from the clip itself (its first pose, then the
        // last sample).
        c->updateAnimation(100);
        // The velocity is set from the travel of the latest step, not added up. The walk moves 10
        // units in each 100 ms, so a sum would read 2 here instead of 1.
        c->updateAnimation(100);
        const phys::Vec2 v = c->getBody()->GetLinearVelocity();
        EXPECT_NEAR(k.vx, v.x, 1e-3);
        EXPECT_NEAR(k.vy, v.y, 1e-3);
    }

    // A change of clip mid-way measures from the new clip's first pose, not
    // from where the old one had taken the root: walking 60 units along
    // -y, then running, keeps the body going along -y.
    TestCharacter* changing = character();
    changing->turnToward(vector3df(0, -1000, 0));
    changing->setAnimation(Character::ANIM_WALK, 1.0f, true, true, false);
    changing->updateAnimation(600);
    changing->setAnimation(Character::ANIM_RUN, 1.0f, true, true, false);
    // The run's pose at 100 ms is -30. Measured from the walk's last sample at -60, that would
    // look like 30 units backwards and give +3 instead of -3.
    changing->updateAnimation(100);
    EXPECT_NEAR(0, changing->getBody()->GetLinearVelocity().x, 1e-3);
    EXPECT_NEAR(-3, changing->getBody()->GetLinearVelocity().y, 1e-3);

    // A clip that does not move the body leaves its velocity alone.
    TestCharacter* still = character();
    still->setAnimation(Character::ANIM_WALK, 1.0f, true, false, false);
    // The root sample still advances for such a clip, as the wrap test shows with the same
    // arguments; only the hand-over to the body is left out.
    still->updateAnimation(100);
    EXPECT_FLOAT_EQ(0, still->getBody()->GetLinearVelocity().x);
    EXPECT_FLOAT_EQ(0, still->getBody()->GetLinearVelocity().y);
}

TEST_F(CharacterAnimation, FixedPhysicsStepsCarryTheBodyByTheClipsTravel)
{
    TestCharacter* c = character(vector3df(1000, 500, 0));
    c->turnToward(vector3df(2000, 500, 0));
    c->setAnimation(Character::ANIM_RUN, 1.0f, true, true, false);
    // Two whole clips in frames of 20 ms: 600 units along +x.
    run(c, 100, 20);
    // The start at 1000 plus 600 units. A 20 ms frame covers 6 units, so the tolerance allows for
    // two frames of lag but not for a mishandled wrap: reading the jump from the clip's end to its
    // start as travel would throw the body back by nearly 300.
    EXPECT_NEAR(1600.0f, c->GetPosition().X, 12.0f);
    EXPECT_NEAR(500.0f, c->GetPosition().Y, 1.0f);
    EXPECT_EQ(c->GetPosition(), c->getSceneNode()->getAbsolutePosition());
}

TEST_F(CharacterAnimation, GenericClipsTurnIntoTheSetsAndWeaponsOwn)
{
    // Each entry belongs to the table row of the same index, so the two lists must be kept in
    // step. The first row reads: 165 becomes 166 with a rifle, 169 with a launcher, 36 in set 1
    // and 42 in set 2.
    const int generics[] = {165, 202, 188, 180, 200, 179, 0, 212, 198};
    // Per generic: set 0 one-handed or unarmed, two-handed, launcher, set 1,
    // set 2.
    const int table[9][5] = {{165, 166, 169, 36, 42},   {202, 203, 206, 40, 48},   {188, 189, 192, 39, 44},
                             {180, 168, 171, 38, 43},   {200, 191, 194, 200, 200}, {179, 167, 170, 179, 179},
                             {0, 205, 208, 0, 0},       {212, 204, 207, 41, 49},   {198, 190, 193, 198, 198}};
    TestCharacter* unarmed = armed(-1);
    TestCharacter* pistol = armed(Weapon::PISTOL);
    TestCharacter* rifle = armed(Weapon::RIFLE);
    TestCharacter* launcher = armed(Weapon::LAUNCHER);
    for (int g = 0; g < 9; ++g)
    {
        SCOPED_TRACE(generics[g]);
        EXPECT_EQ(table[g][0], unarmed->getSpecificAnimation(generics[g]));
        EXPECT_EQ(table[g][0], pistol->getSpecificAnimation(generics[g]));
        EXPECT_EQ(table[g][1], rifle->getSpecificAnimation(generics[g]));
        EXPECT_EQ(table[g][2], launcher->getSpecificAnimation(generics[g]));
        // The set goes before the weapon: the rifle that turned 165 into 166 in set 0 gets 36
        // here. An unknown set such as 3 gives -1 for each generic clip.
        rifle->setAnimationSet(1);
        EXPECT_EQ(table[g][3], rifle->getSpecificAnimation(generics[g]));
        rifle->setAnimationSet(2);
        EXPECT_EQ(table[g][4], rifle->getSpecificAnimation(generics[g]));
        rifle->setAnimationSet(3);
        EXPECT_EQ(-1, rifle->getSpecificAnimation(generics[g]));
        // Back to set 0 for the next row, whose two-handed column is read with this same rifle.
        rifle->setAnimationSet(0);
    }
    // A clip that is not among the generics gives -1 and is not passed through unchanged.
    EXPECT_EQ(-1, pistol->getSpecificAnimation(201));
}

TEST_F(CharacterAnimation, MoveClipsThatEndStartTheNext)
{
    struct Case
    {
        int ended;
        int next;
        bool loop;
        bool moves;
    };
    const Case cases[] = {
        {0, 188, true, true},   {173, 188, true, true}, {205, 188, true, true}, {180, 202, true, true},
        {200, 202, true, true}, {38, 202, true, true},  {194, 202, true, true}, {35, 165, true, true},
        {37, 34, true, true},   {41, 36, true, true},   {49, 42, true, true},   {150, 154, true, true},
        {174, 154, true, true}, {156, 148, true, true}, {151, 165, true, false}, {157, 165, true, false},
    };
    TestCharacter* c = character();
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.ended);
        c->setAnimation(-1, 1.0f, false, false, false);
        // The ended clip is started with loop and body movement off, so a true in either check
        // below can only come from the successor.
        c->setAnimation(k.ended, 1.0f, false, false, false);
        // No update ran first: for these rows the switch goes by the number of the current clip,
        // not by its clock. Whoever calls it has to know that the clip has ended.
        EXPECT_TRUE(c->switchMoveAnimation());
        EXPECT_EQ(k.next, c->getCurrentAnimation());
        EXPECT_EQ(k.loop, c->isAnimationLooping());
        EXPECT_EQ(k.moves, c->animationMovesBody());
        EXPECT_FALSE(c->isAnimationDirected());
    }
    // The launcher's turns.
    c->TheWeapon = weapon(Weapon::LAUNCHER);
    c->setAnimation(150, 1.0f, false, false, false);
    c->switchMoveAnimation();
    // The weapon changes the successor: after 150 the launcher takes 155 instead of 154, and after
    // 156 it takes 149 instead of 148.
    EXPECT_EQ(155, c->getCurrentAnimation());
    c->setAnimation(156, 1.0f, false, false, false);
    c->switchMoveAnimation();
    EXPECT_EQ(149, c->getCurrentAnimation());

    // A hit by a car ends lying down, out of every collision.
    c->setAnimation(19, 1.0f, false, true, false);
    c->updateAnimation(2000);
    // True means that the end was dealt with, not that a new clip runs; here none is left.
    EXPECT_TRUE(c->switchMoveAnimation());
    EXPECT_EQ(-1, c->getCurrentAnimation());
    // In Box2D shapes of different groups collide only if each one's mask accepts the other's
    // category, so a mask of 0 shuts out all of them.
    EXPECT_EQ(0, c->getBody()->GetShapeList()->GetFilterData().maskBits);

    // Done throwing a driver out with no getting in pending: on guard.
    c->setAnimation(27, 1.0f, false, false, false);
    c->updateAnimation(2000);
    c->setCharacterFlags(Character::ATTACK_RUNNING);
    EXPECT_TRUE(c->switchMoveAnimation());
    EXPECT_EQ(Character::ANIM_GUARD, c->getCurrentAnimation());
    EXPECT_EQ(0, c->getCharacterFlags() & Character::ATTACK_RUNNING);

    c->setAnimation(52, 1.0f, false, false, false);
    // Clip 52 has no successor among the move clips, so the call returns false and leaves the end
    // to be handled elsewhere.
    EXPECT_FALSE(c->switchMoveAnimation());
}

TEST_F(CharacterAnimation, CombatClipsThatEndStartTheNext)
{
    struct Case
    {
        int weaponType;
        int ended;
        std::int32_t flagsBefore;
        int next;
        // This and flagsCleared are masks, not the whole word: 0 checks nothing, and bits outside
        // them may change unnoticed.
        std::int32_t flagsSet;
        std::int32_t flagsCleared;
    };
    const std::int32_t running = Character::ATTACK_RUNNING, done = Character::ATTACK_DONE,
                       stance = Character::COMBAT_STANCE, change = Character::WEAPON_CHANGE;
    // Clip 54 shows how a flag decides: with no change pending it leads to 165, while with
    // WEAPON_CHANGE set it leads straight to 140, which readies the pistol, and the flag is used
    // up.
    const Case cases[] = {
        {Weapon::PISTOL, 140, 0, 50, stance, 0},
        {Weapon::RIFLE, 146, 0, 73, stance, 0},
        {Weapon::DOUBLE_PISTOL, 142, 0, 59, stance, 0},
        {Weapon::SNIPER, 145, 0, 64, stance, 0},
        {Weapon::LAUNCHER, 138, 0, 64, 0, 0},
        {Weapon::FISTS, 143, 0, 89, stance, 0},
        {Weapon::FISTS, 81, 0, 89, 0, 0},
        {Weapon::FISTS, 92, running, 89, done, running},
        {Weapon::FISTS, 144, running, 89, done, running},
        {Weapon::PISTOL, 54, 0, 165, 0, 0},
        {Weapon::PISTOL, 54, change, 140, 0, change},
        {Weapon::LAUNCHER, 66, 0, 169, 0, 0},
        {Weapon::PISTOL, 51, 0, 50, stance, 0},
        {Weapon::RIFLE, 76, 0, 73, stance, 0},
        {Weapon::PISTOL, 175, Character::DYING, -1, Character::DEAD, Character::DYING},
        {Weapon::PISTOL, 86, 0, -1, 0, 0},
        {Weapon::PISTOL, 162, 0, -1, 0, 0},
        {Weapon::PISTOL, 83, 0, 83, 0, 0},
        {Weapon::PISTOL, 164, static_cast<std::int32_t>(Character::KNOCKED_DOWN), 165, 0, Character::KNOCKED_DOWN},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.ended << " with weapon " << k.weaponType);
        TestCharacter* c = armed(k.weaponType);
        c->setCharacterFlags(k.flagsBefore);
        c->setAnimation(k.ended, 1.0f, false, false, false);
        c->updateAnimation(2000);
        // Set a second time because starting a clip can change the flags itself, as 164 does with
        // KNOCKED_DOWN. The switch has to see exactly the flags of the row.
        c->setCharacterFlags(k.flagsBefore);
        EXPECT_TRUE(c->switchCombatAnimation());
        EXPECT_EQ(k.next, c->getCurrentAnimation());
        EXPECT_EQ(k.flagsSet, c->getCharacterFlags() & k.flagsSet);
        EXPECT_EQ(0, c->getCharacterFlags() & k.flagsCleared);
    }
    TestCharacter* c = armed(Weapon::PISTOL);
    c->setAnimation(Character::ANIM_IDLE, 1.0f, true, false, false);
    c->setCharacterFlags(running);
    // Idle is no combat clip, so the result is false, yet ATTACK_RUNNING is cleared all the same.
    // A false result does not mean that nothing was touched.
    EXPECT_FALSE(c->switchCombatAnimation());
    EXPECT_EQ(0, c->getCharacterFlags() & running);
}

TEST_F(CharacterAnimation, StancesFollowTheWeapon)
{
    struct Case
    {
        int type;
        bool police;
        int combatIdle;
        int ready;
        int putAway;
    };
    // The ready and idle columns must agree with the successors in the combat test: readying a
    // pistol plays 140, whose end leads to 50, the pistol's combat idle here.
    const Case cases[] = {
        {Weapon::FISTS, false, 89, 143, 96},   {Weapon::PISTOL, false, 50, 140, 54}, {Weapon::PISTOL, true, 55, 141, 58},
        {Weapon::SMG, false, 50, 140, 54},     {Weapon::DOUBLE_SMG, false, 59, 142, 63},
        {Weapon::RIFLE, false, 73, 146, 80},   {Weapon::SHOTGUN, false, 73, 146, 80},
        {Weapon::LAUNCHER, false, 64, 138, 66}, {Weapon::SNIPER, false, 64, 145, 71},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << k.type << (k.police ? " police" : ""));
        TestCharacter* c = armed(k.type, k.police);
        // Ready only from idle.
        c->ready(1.0f);
        EXPECT_EQ(-1, c->getCurrentAnimation());
        c->goToIdle();
        c->ready(2.0f);
        EXPECT_EQ(k.ready, c->getCurrentAnimation());
        EXPECT_FLOAT_EQ(2.0f, c->getAnimationSpeed());
        EXPECT_FALSE(c->isAnimationLooping());
        c->goToCombatIdle();
        EXPECT_EQ(k.combatIdle, c->getCurrentAnimation());
        EXPECT_TRUE(c->isAnimationLooping());
        EXPECT_NE(0, c->getCharacterFlags() & Character::COMBAT_STANCE);
        // Added with an OR because setCharacterFlags replaces the whole word; COMBAT_STANCE has to
        // survive for the check that both are cleared.
        c->setCharacterFlags(c->getCharacterFlags() | Character::FIST_STANCE);
        c->goFromCombatToIdle();
        EXPECT_EQ(k.putAway, c->getCurrentAnimation());
        EXPECT_EQ(0, c->getCharacterFlags() & (Character::COMBAT_STANCE | Character::FIST_STANCE));
    }
    // From any other clip: idle, then the pending weapon readied.
    TestCharacter* c = armed(Weapon::PISTOL);
    c->setAnimation(Character::ANIM_WALK, 1.0f, true, true, false);
    c->setCharacterFlags(Character::WEAPON_CHANGE);
    // The walk is not a combat idle, so the put-away clip 54 is skipped. Going to idle has to come
    // first, as a weapon can be readied from there only.
    c->goFromCombatToIdle();
    EXPECT_EQ(140, c->getCurrentAnimation());
    EXPECT_EQ(0, c->getCharacterFlags() & Character::WEAPON_CHANGE);
    // Unarmed is fists.
    TestCharacter* bare = armed(-1);
    bare->goToCombatIdle();
    EXPECT_EQ(Character::ANIM_GUARD, bare->getCurrentAnimation());
}

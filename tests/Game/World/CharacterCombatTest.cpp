// Fists and kicks, the shooting cycle and where shots go, car hits,
// reactions to blows and shots, death and blood.
#include "CharacterFixture.h"

#include "scene/ISceneNode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace charactertest;

namespace
{

// Holds the two characters of a fight and the shortcuts that save the tests from stepping frames.
// Attacker and Victim stay null until duel() fills them, so a test that does not call it makes its
// own characters. The pointers own nothing: character() and weapon() put what they create into
// Loose, which TearDown empties.
class CharacterCombat : public CharacterTest
{
protected:
    //! An attacker at the origin facing +x with the weapon (its model at
    //! the attacker's chest), and a standing victim `distance` along +x.
    void duel(int weaponType, float distance)
    {
        Attacker = character(vector3df(0, 0, 0));
        Victim = character(vector3df(distance, 0, 0));
        Attacker->TheWeapon = weapon(weaponType);
        Attacker->TheWeapon->SetPosition(vector3df(0, 0, 100));
        // A far point on +x, so the facing is the same whatever the distance of the victim. Facing
        // and target are separate: tests later move the victim or drop the target, and the
        // attacker does not turn by itself.
        Attacker->turnToward(vector3df(1000, 0, 0));
        Attacker->SetTarget(Victim);
        Attacker->goToIdle();
        Victim->goToIdle();
        // Comes last, since it refreshes the absolute places, skins and boxes from the positions
        // and clips set above.
        animateScene();
    }
    //! The attacker's clip runs out and the end-of-clip rules pick the next.
    void endClip(Character* c)
    {
        // 5000 ms outlasts the library's 1000 ms clips. The return value is not looked at, unlike
        // in run(), so the end-of-clip rules run whatever it says; call this only where the clip
        // is meant to be over.
        c->updateAnimation(5000);
        c->switchAnimation();
    }
    //! The victim back on its feet.
    void standUp()
    {
        // The reaction clip is dropped first, so idle starts from no clip at all. Health and
        // Damages are left alone and add up from blow to blow.
        Victim->setAnimation(-1, 1.0f, false, false, false);
        Victim->goToIdle();
    }
    //! Distance from p to the line through a and b.
    static float offLine(const vector3df& p, const vector3df& a, const vector3df& b)
    {
        // Takes from w its part along d, which leaves the part square to the line. With a = (0, 0,
        // 0), b = (10, 0, 0) and p = (4, 3, 0), the part along d is 4, the rest is (0, 3, 0) and
        // the result 3. The line has no ends, so p may lie beyond b; a and b must differ, or d has
        // no direction.
        vector3df d = b - a;
        d.normalize();
        const vector3df w = p - a;
        return (w - d * w.dotProduct(d)).getLength();
    }
    void tracers()
    {
        // Must run before the shots whose traces are read. resetStatics() drops this one
        // reference, so call it once a test: a second call would overwrite the pointer without
        // dropping the first manager.
        ZA3DAdavi::s_bulletTraceManager = new BulletTraceManager();
    }

    TestCharacter* Attacker = nullptr;
    TestCharacter* Victim = nullptr;
};

} // namespace

TEST_F(CharacterCombat, PunchesThatLandRunTheComboAndAMissRestartsIt)
{
    duel(Weapon::FISTS, 60);
    struct Blow
    {
        int attack;
        int reaction;
    };
    // After the opening 144 the attacks go round 92, 93, 95, 94, and the sixth row is there to
    // show the return to 92. The reactions are the same pairs as in
    // BlowsAndShotsDrawTheirReactions, so a changed pair has to be changed in both tables.
    const Blow blows[] = {{144, 83}, {92, 85}, {93, 84}, {95, 86}, {94, 84}, {92, 85}};
    int health = 100;
    for (const Blow& b : blows)
    {
        SCOPED_TRACE(b.attack);
        standUp();
        ASSERT_TRUE(Attacker->punch());
        EXPECT_EQ(b.attack, Attacker->getCurrentAnimation());
        EXPECT_TRUE(Attacker->animationMovesBody());
        EXPECT_NE(0, Attacker->getCharacterFlags() & Character::ATTACK_RUNNING);
        EXPECT_NE(0, Attacker->getCharacterFlags() & Character::FIST_STANCE);
        EXPECT_EQ(b.reaction, Victim->getCurrentAnimation());
        // Six blows take 6 * 20 = 120, so the last one expects -20. That works because
        // TestCharacter::applyDamage only subtracts and has no lower bound.
        health -= 20;
        EXPECT_EQ(health, Victim->getHealth());
        // An ASSERT, since back() on an empty vector is undefined.
        ASSERT_FALSE(Victim->Damages.empty());
        EXPECT_EQ(Attacker, Victim->Damages.back().attacker);
        EXPECT_TRUE(Victim->Damages.back().ignoreArmour);
        // Brings the attacker to its guard clip, from which the next punch is allowed; without it
        // the next ASSERT would meet a running attack.
        endClip(Attacker);
        EXPECT_EQ(Character::ANIM_GUARD, Attacker->getCurrentAnimation());
        EXPECT_NE(0, Attacker->getCharacterFlags() & Character::ATTACK_DONE);
    }
    // Out of reach: the swing lands on nothing and the index stays, so the
    // next punch opens the combo again with 94.
    standUp();
    Victim->SetPosition(vector3df(500, 0, 0));
    const int index = Attacker->getPunchIndex();
    ASSERT_TRUE(Attacker->punch());
    // The missing swing still plays 93, the one due after 92. The miss shows only in the punch
    // after it, which is 94 where a landed 93 would have led to 95.
    EXPECT_EQ(93, Attacker->getCurrentAnimation());
    EXPECT_EQ(index, Attacker->getPunchIndex());
    endClip(Attacker);
    Victim->SetPosition(vector3df(60, 0, 0));
    ASSERT_TRUE(Attacker->punch());
    EXPECT_EQ(94, Attacker->getCurrentAnimation());
    EXPECT_EQ(84, Victim->getCurrentAnimation());

    // Neither idle nor on guard: no punch.
    Attacker->setAnimation(Character::ANIM_WALK, 1.0f, true, true, false);
    EXPECT_FALSE(Attacker->punch());
}

TEST_F(CharacterCombat, AttackKicksATargetThatLiesAndPunchesOneThatStands)
{
    duel(Weapon::FISTS, 150);
    // Lying, within twice the reach: a kick, which lands on a lying target.
    Victim->setAnimation(Character::ANIM_DOWN, 1.0f, false, false, false);
    ASSERT_TRUE(Attacker->attack());
    EXPECT_EQ(90, Attacker->getCurrentAnimation());
    EXPECT_FALSE(Attacker->animationMovesBody());
    // The kick index moves between 5 and 6: kick 90 leaves it at 6, kick 91 brings it back to 5.
    EXPECT_EQ(5 + 1, Attacker->getKickIndex());
    EXPECT_EQ(80, Victim->getHealth());
    EXPECT_EQ(Character::ANIM_DOWN, Victim->getCurrentAnimation());
    endClip(Attacker);
    ASSERT_TRUE(Attacker->attack());
    EXPECT_EQ(91, Attacker->getCurrentAnimation());
    EXPECT_EQ(5, Attacker->getKickIndex());

    // Standing: a punch, which does not reach 150 units.
    endClip(Attacker);
    standUp();
    ASSERT_TRUE(Attacker->attack());
    EXPECT_EQ(94, Attacker->getCurrentAnimation());
    // 60 is what the two kicks left, 100 - 20 - 20, so the punch took nothing.
    EXPECT_EQ(60, Victim->getHealth());

    // A dead target takes no more.
    endClip(Attacker);
    Victim->setAnimation(Character::ANIM_DOWN, 1.0f, false, false, false);
    Victim->setCharacterFlags(Character::DEAD);
    // Called directly, so the choice attack() makes between punch and kick plays no part; the DEAD
    // flag is the one thing changed on the victim besides its lying clip.
    Attacker->kick();
    EXPECT_EQ(60, Victim->getHealth());

    Attacker->setAnimation(Character::ANIM_GUARD, 1.0f, true, false, false);
    // The three calls run on from one another: 1 takes the guard to 82, 0 takes that to 81, and 2
    // leaves 81 as it is.
    Attacker->block(1);
    EXPECT_EQ(82, Attacker->getCurrentAnimation());
    Attacker->block(0);
    EXPECT_EQ(81, Attacker->getCurrentAnimation());
    Attacker->block(2);
    EXPECT_EQ(81, Attacker->getCurrentAnimation());
}

TEST_F(CharacterCombat, TargetsAreInRangeWithinTheDistanceAndTheCone)
{
    duel(Weapon::FISTS, 100);
    struct Case
    {
        vector3df at;
        float distance, degrees;
        bool in;
    };
    // The distance is inclusive: 100 units pass at 100 and fail at 99. The angle counts from the
    // facing to one side, not across the whole cone: (100, 100) lies 45 degrees off and passes at
    // 46, where a full width of 46 would allow only 23. (100, 50) lies about 26.6 degrees off and
    // 112 units away, so it passes at 30 and 200. The last case is straight behind, 180 degrees
    // against 179.
    const Case cases[] = {
        {vector3df(100, 0, 0), 100, 30, true},   {vector3df(100, 0, 0), 99, 30, false},
        {vector3df(100, 50, 0), 200, 30, true},  {vector3df(100, 100, 0), 200, 30, false},
        {vector3df(100, 100, 0), 200, 46, true}, {vector3df(-100, 0, 0), 200, 179, false},
    };
    for (const Case& k : cases)
    {
        Victim->SetPosition(k.at);
        EXPECT_EQ(k.in, Attacker->isTargetInRange(k.distance, k.degrees)) << k.at.X << " " << k.at.Y;
    }
    Attacker->SetTarget(nullptr);
    EXPECT_FALSE(Attacker->isTargetInRange(1000, 180));
}

TEST_F(CharacterCombat, TheShootingCycleReadiesAimsAndFiresAtTheFireClipsEnd)
{
    duel(Weapon::PISTOL, 500);
    Weapon* gun = Attacker->TheWeapon;
    // False is no refusal here. The call starts the readying clip and leaves TRIGGER_HELD, which
    // the end of that clip turns into the fire clip. True comes when the bullet leaves within the
    // call, as in the later tests that call shoot() with clip 53 already set.
    EXPECT_FALSE(Attacker->shoot(1.0f, false));
    EXPECT_EQ(140, Attacker->getCurrentAnimation()) << "readying";
    EXPECT_NE(0, Attacker->getCharacterFlags() & Character::TRIGGER_HELD);
    endClip(Attacker);
    EXPECT_EQ(53, Attacker->getCurrentAnimation()) << "the trigger was held: fire";
    EXPECT_EQ(0, Attacker->getCharacterFlags() & Character::TRIGGER_HELD);
    EXPECT_NE(0, Attacker->getCharacterFlags() & Character::COMBAT_STANCE);
    EXPECT_EQ(10, gun->getClip()) << "no bullet before the fire clip ends";
    EXPECT_EQ(100, Victim->getHealth());
    endClip(Attacker);
    EXPECT_EQ(9, gun->getClip());
    EXPECT_EQ(80, Victim->getHealth());
    EXPECT_FALSE(Victim->Damages.back().ignoreArmour);
    const int flinch = Victim->getCurrentAnimation();
    // Either flinch will do, so the test does not hang on which one is picked.
    EXPECT_TRUE(flinch == 84 || flinch == 85);
    EXPECT_EQ(50, Attacker->getCurrentAnimation()) << "aiming";
    EXPECT_NE(0, Attacker->getCharacterFlags() & Character::ATTACK_DONE);

    // Aiming, the next trigger fires at once, but only as fast as the
    // weapon allows (4 shots a second).
    s_now += 249;
    EXPECT_FALSE(Attacker->shoot(1.0f, false));
    EXPECT_EQ(50, Attacker->getCurrentAnimation()) << "249 ms after the shot: not ready";
    s_now += 1;
    EXPECT_FALSE(Attacker->shoot(1.0f, false));
    EXPECT_EQ(53, Attacker->getCurrentAnimation());
    EXPECT_EQ(9, gun->getClip());
    Attacker->updateAnimation(5000);
    // The combat rules are called directly instead of through endClip(), because their return
    // value is checked too.
    EXPECT_TRUE(Attacker->switchCombatAnimation());
    EXPECT_EQ(8, gun->getClip());

    // An empty magazine is refilled by the next update with the reload
    // clip, whose end aims again.
    gun->setClip(0);
    Attacker->setAnimation(50, 1.0f, true, false, false);
    Attacker->Update(16);
    EXPECT_EQ(10, gun->getClip());
    EXPECT_EQ(51, Attacker->getCurrentAnimation());
    Attacker->updateAnimation(1100);
    Attacker->switchAnimation();
    EXPECT_EQ(50, Attacker->getCurrentAnimation());

    // Unarmed nothing fires.
    Attacker->TheWeapon = nullptr;
    // getWeapon() returns TheWeapon, so clearing the pointer disarms the attacker. The weapon
    // itself stays in Loose until TearDown. Even an immediate shot is refused.
    EXPECT_FALSE(Attacker->shoot(1.0f, true));
    EXPECT_FALSE(Attacker->attack());
}

TEST_F(CharacterCombat, AnImmediateShotPutsTheAimInPlaceAndStartsTheFireClip)
{
    duel(Weapon::RIFLE, 500);
    Attacker->setAnimation(Character::ANIM_WALK, 1.0f, true, true, false);
    // From a walk, the immediate flag skips the readying clip and starts the rifle's fire clip 78
    // in the same call. The result is still false, as no bullet has left yet.
    EXPECT_FALSE(Attacker->shoot(1.0f, true));
    EXPECT_EQ(78, Attacker->getCurrentAnimation());
    EXPECT_NE(0, Attacker->getCharacterFlags() & Character::ATTACK_RUNNING);
}

TEST_F(CharacterCombat, AccuracySpreadsTheAimPoint)
{
    tracers();
    duel(Weapon::PISTOL, 1000);
    // Sixteen shots follow. At the 20 points a pistol shot takes in the cycle test they add up to
    // 320, more than the usual 100.
    Victim->setMaxHealth(100000);
    Victim->setHealth(100000);
    const vector3df target = Victim->GetPosition();
    for (int accuracy : {100, 0})
    {
        SCOPED_TRACE(accuracy);
        Attacker->setAccuracy(accuracy);
        float worst = 0;
        for (int shot = 0; shot < 8; ++shot)
        {
            s_now += 1000;
            // The clip is cleared before 53 is set, so each shot begins a fresh fire clip, and
            // with 53 current shoot() fires within the call. The extra second on the clock is well
            // past the pistol's 250 ms wait.
            Attacker->setAnimation(-1, 1.0f, false, false, false);
            Attacker->setAnimation(53, 1.0f, false, false, false);
            ASSERT_TRUE(Attacker->shoot(1.0f, false));
            BulletTraceManager* traces = ZA3DAdavi::GetBulletManager();
            ASSERT_GT(traces->getCount(), 0);
            const BulletTraceManager::Trace& t = traces->getTrace(traces->getCount() - 1);
            // Measured to the whole line and not to the trace's end, since a trace may stop short
            // of the aim point or run past it.
            const float off = offLine(target, Attacker->TheWeapon->GetPosition(), t.end);
            worst = std::max(worst, off);
            if (accuracy == 100)
            {
                EXPECT_NEAR(0, off, 0.5f);
            }
            else
            {
                // An offset of up to 200 on each of three axes reaches at most the corner of a
                // cube, 200 * sqrt(3), about 346. The line through the shifted point cannot pass
                // farther from the target than that point lies; the extra 1 allows for rounding.
                EXPECT_LE(off, 200 * std::sqrt(3.0f) + 1);
            }
            for (int i = 0; i < 60; ++i)
                traces->OnAnimate(0);
        }
        if (accuracy == 0)
        {
            // The worst of eight shots is taken because a single one may pass close by chance.
            // SetUp seeds std::rand with 1, so the draws do not change from run to run on the same
            // C library.
            EXPECT_GT(worst, 20) << "the spread shows";
        }
    }
}

TEST_F(CharacterCombat, FriendsTakeBloodButNoDamageAndFreeShotsFlyOn)
{
    tracers();
    Character::loadBloodObjects("./blood_puddle.bcol", "./p_blood_00.bcol");
    duel(Weapon::PISTOL, 500);
    // Attacker and victim share faction 3, and the attacker is police. The second shot changes
    // only the victim's faction, which is enough to bring the damage back.
    Attacker->Police = true;
    Attacker->Faction = 3;
    Victim->Faction = 3;
    Attacker->setAnimation(53, 1.0f, false, false, false);
    ASSERT_TRUE(Attacker->shoot(1.0f, false));
    EXPECT_EQ(100, Victim->getHealth());
    ASSERT_NE(nullptr, Character::m_bloodSplash);
    EXPECT_TRUE(Character::m_bloodSplash->isVisible());
    // The shot travels along +x, so the splash sits 50 units on the shooter's side of the victim:
    // 500 - 50 = 450.
    EXPECT_NEAR(Victim->GetPosition().X - 50, Character::m_bloodSplash->getPosition().X, 1.0f);

    // Another faction is hit.
    Victim->Faction = 4;
    s_now += 1000;
    Attacker->setAnimation(-1, 1.0f, false, false, false);
    Attacker->setAnimation(53, 1.0f, false, false, false);
    ASSERT_TRUE(Attacker->shoot(1.0f, false));
    EXPECT_EQ(80, Victim->getHealth());

    // Nothing in the way: the tracer flies 7500 units on, marking nothing.
    Attacker->SetTarget(nullptr);
    // Without a target the shot follows the facing, which is why the direction checked below is
    // +y.
    Attacker->turnToward(vector3df(0, 1000, 0));
    s_now += 1000;
    Attacker->setAnimation(-1, 1.0f, false, false, false);
    Attacker->setAnimation(53, 1.0f, false, false, false);
    ASSERT_TRUE(Attacker->shoot(1.0f, false));
    BulletTraceManager* traces = ZA3DAdavi::GetBulletManager();
    const BulletTraceManager::Trace& free = traces->getTrace(traces->getCount() - 1);
    EXPECT_FALSE(free.impact);
    EXPECT_NEAR(7500, (free.end - Attacker->TheWeapon->GetPosition()).getLength(), 1.0f);
    EXPECT_NEAR(1.0f, (free.end - Attacker->TheWeapon->GetPosition()).normalize().Y, 1e-4);

    // A wall of the city stops it where it meets it, marking an impact.
    phys::BodyDef def;
    // Physics units are 100 scene units, and SetAsBox takes half sizes. The wall's middle is at y
    // = 1000 and it is 50 deep to each side, so its near face is at 950, where the trace has to
    // end. It reaches 500 to each side of x = 0, across the line of fire.
    def.position = phys::Vec2(0, 10);
    phys::Body* wall = PhysicAttributes::s_world->CreateBody(&def);
    phys::PolygonDef box;
    box.SetAsBox(5, 0.5f);
    wall->CreateShape(&box);
    s_now += 1000;
    Attacker->setAnimation(-1, 1.0f, false, false, false);
    Attacker->setAnimation(53, 1.0f, false, false, false);
    ASSERT_TRUE(Attacker->shoot(1.0f, false));
    const BulletTraceManager::Trace& stopped = traces->getTrace(traces->getCount() - 1);
    EXPECT_TRUE(stopped.impact);
    EXPECT_NEAR(950, stopped.end.Y, 1.0f);
}

TEST_F(CharacterCombat, CarsHurtByTheirSpeedAndKnockDownToTheirSide)
{
    struct Case
    {
        bool player;
        float speed;
        int health;
        float clipSpeed;
    };
    // The rows sit on both sides of a step at speed 50. From 49 to 50 the loss of a player grows
    // from 9 to 33, a non-player goes from 71 left to none, and the fall clip doubles its speed.
    const Case cases[] = {{false, 49, 71, 1.0f}, {false, 50, 0, 2.0f}, {true, 49, 91, 1.0f}, {true, 50, 67, 2.0f}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << (k.player ? "player " : "npc ") << k.speed);
        Character* c = k.player ? static_cast<Character*>(character<TestPlayer>()) : character();
        c->setMaxHealth(100);
        c->setHealth(100);
        c->goToIdle();
        c->hitByCar(3, k.speed, nullptr);
        EXPECT_EQ(k.health, c->getHealth());
        EXPECT_EQ(17, c->getCurrentAnimation());
        EXPECT_FLOAT_EQ(k.clipSpeed, c->getAnimationSpeed());
        EXPECT_TRUE(c->animationMovesBody());
        if (k.player)
        {
            EXPECT_TRUE(static_cast<PlayerTest*>(c)->isKnockedDown());
        }
        // True for the second row alone: a non-player with no health left is dead at once. A
        // player is not expected to carry the flag in either row.
        EXPECT_EQ(!k.player && k.health < 1, (c->getCharacterFlags() & Character::DEAD) != 0);
        delete c;
        // character() pushed c last, so this removes the pointer just deleted; left in Loose it
        // would be deleted again in TearDown.
        Loose.pop_back();
    }
    // Indexed by the kind of hit. Kind 8 has no fall, so the -1 that character() set stays. Each
    // kind gets a new character, so no earlier fall gets in the way.
    const int sides[9] = {19, 19, 18, 17, 21, 21, 20, 20, -1};
    for (int kind = 0; kind < 9; ++kind)
    {
        TestCharacter* c = character();
        c->hitByCar(kind, 10, nullptr);
        EXPECT_EQ(sides[kind], c->getCurrentAnimation()) << kind;
    }
    // In a door or seat sequence nothing happens.
    TestCharacter* seated = character();
    seated->setCharacterFlags(Character::IN_DOOR_SEQUENCE);
    // At speed 80 a non-player would lose everything, as the table above shows from 50 on, so the
    // untouched 100 comes from the flag.
    seated->hitByCar(0, 80, nullptr);
    EXPECT_EQ(100, seated->getHealth());
}

TEST_F(CharacterCombat, BlowsAndShotsDrawTheirReactions)
{
    TestCharacter* c = character();
    struct Case
    {
        int attack;
        int reaction;
    };
    const Case cases[] = {{90, 162}, {91, 162}, {92, 85}, {93, 84}, {94, 84}, {95, 86}, {144, 83}, {89, -1}};
    for (const Case& k : cases)
    {
        // Cleared before each blow, so the -1 expected for attack 89 cannot be confused with a
        // reaction left from the row before.
        c->setAnimation(-1, 1.0f, false, false, false);
        c->punched(k.attack, 5, nullptr);
        EXPECT_EQ(k.reaction, c->getCurrentAnimation()) << k.attack;
    }
    // Eight blows of 5 take 40, so attack 89 hurts as well although it draws no reaction.
    EXPECT_EQ(60, c->getHealth());

    // Shots: a lying character stays down, none is hurt while falling,
    // knocked down or dead, nor in a door sequence.
    c->setAnimation(-1, 1.0f, false, false, false);
    // No clip is the state in which the end of a fall leaves a character, as the death test shows,
    // so this shot counts as one on a lying body.
    c->shooted(10, nullptr);
    EXPECT_EQ(Character::ANIM_DOWN, c->getCurrentAnimation());
    EXPECT_EQ(50, c->getHealth());
    for (int clip : {86, 164, 175})
    {
        c->setAnimation(-1, 1.0f, false, false, false);
        c->setAnimation(clip, 1.0f, false, false, false);
        c->shooted(10, nullptr);
        EXPECT_EQ(50, c->getHealth()) << clip;
    }
    c->setAnimation(-1, 1.0f, false, false, false);
    // The same clipless state was hurt a few lines above, so only the flag can be what stops the
    // shot and the blow here.
    c->setCharacterFlags(Character::IN_DOOR_SEQUENCE);
    c->shooted(10, nullptr);
    c->punched(92, 10, nullptr);
    EXPECT_EQ(50, c->getHealth());

    // The player flinches through its own rules, not these.
    TestPlayer* player = character<TestPlayer>();
    player->goToIdle();
    player->shooted(10, nullptr);
    // TestPlayer does not override applyDamage, so the player's own rule runs: 10 off a starting
    // 300.
    EXPECT_EQ(290, player->getHealth());
    EXPECT_EQ(Character::ANIM_IDLE, player->getCurrentAnimation());
}

TEST_F(CharacterCombat, DeathFallsDiesAtOnceWhenDownAndLeavesAPuddleOnlyForOthers)
{
    Character::loadBloodObjects("./blood_puddle.bcol", "./p_blood_00.bcol");
    TestCharacter* c = character();
    c->goToIdle();
    c->die(true);
    EXPECT_EQ(Character::ANIM_FALL, c->getCurrentAnimation());
    // The mask holds both flags, so this also checks that DEAD is not set yet; isDead() already
    // answers true while the character is dying.
    EXPECT_EQ(Character::DYING, c->getCharacterFlags() & (Character::DYING | Character::DEAD));
    EXPECT_TRUE(c->isDead());
    ASSERT_NE(nullptr, c->getBloodPuddle());
    EXPECT_EQ(c->getSceneNode(), c->getBloodPuddle()->getParent());
    EXPECT_EQ(vector3df(0, 0, -13), c->getBloodPuddle()->getPosition());
    EXPECT_TRUE(c->getBloodPuddle()->isVisible());
    EXPECT_FALSE(c->getAnimationInfo().shadowNode->isVisible());
    // The fall's end makes it dead.
    c->updateAnimation(5000);
    c->switchAnimation();
    EXPECT_EQ(Character::DEAD, c->getCharacterFlags() & (Character::DYING | Character::DEAD));
    EXPECT_EQ(-1, c->getCurrentAnimation());

    // In a fist fight the fall is 86; under a car, dead at once.
    TestCharacter* boxer = character();
    boxer->goToIdle();
    boxer->setCharacterFlags(Character::FIST_STANCE);
    boxer->die(true);
    EXPECT_EQ(Character::ANIM_FIST_FALL, boxer->getCurrentAnimation());
    TestCharacter* runOver = character();
    // Clip 17 is the fall that hitByCar() gives for kind 3. Already down, the character skips
    // DYING and keeps the clip.
    runOver->setAnimation(17, 1.0f, false, true, false);
    runOver->die(true);
    EXPECT_EQ(Character::DEAD, runOver->getCharacterFlags() & (Character::DYING | Character::DEAD));
    EXPECT_EQ(17, runOver->getCurrentAnimation());

    TestPlayer* player = character<TestPlayer>();
    player->goToIdle();
    player->die(true);
    // The blood scenes are loaded in this test, so the missing puddle is the player's rule and not
    // a missing model.
    EXPECT_EQ(nullptr, player->getBloodPuddle());
    EXPECT_TRUE(player->isDead());

    // Cleaning takes the puddle away.
    c->clean();
    EXPECT_EQ(nullptr, c->getBloodPuddle());
}

// The non-player character: its record, weapons, damage, death and corpse,
// lying under a car, seats, following, and the events its verbs raise.
#include "NPCFixture.h"

#include "Gameplay/AIManager.h"
#include "Gameplay/NPCController.h"
#include "World/Path.h"
#include "World/Physics/Body.h"
#include "World/Physics/Contact.h"
#include "World/Vehicle.h"

#include "support/CarSceneBuilder.h"

#include "collada/CSceneNodeAnimator.h"
#include "scene/ISceneNode.h"

using namespace npctest;

namespace
{

// Compares addresses only and never reads through `o`, so it can also be asked about an object
// that has already left the list.
bool inList(LevelObject* o, int l)
{
    for (LevelObject* p = GameObjectManager::s_gom->GetFirst(l); p; p = p->getNext())
        if (p == o)
            return true;
    return false;
}

} // namespace

TEST_F(NPCTest, TheRecordsElevenValuesAndThePooledScene)
{
    // Two ways to a model are covered: a record with its own one, loaded into a hand-made NPC, and
    // the pooled police scene, followed through lend, return and lend again.
    testsupport::NpcDesc d = testsupport::characterNpcDesc("thug", testsupport::kPedestrianScene, 2, 1);
    // The order is the record's own: entry 2 is the cash, 6 the health, 7 the longest melee pause
    // and 8 the shortest, so the maximum comes before the minimum.
    const std::int32_t values[11] = {2, 1, 75, 4, 1, 1, 150, 900, 300, 250000, Weapon::PISTOL};
    for (int i = 0; i < 11; ++i)
        d.values[i] = values[i];
    d.head.flags = 0x3; // a model of its own
    const auto record = worldobjects::readObjectRecord<Structs::NPC>(npcRecord(d));
    auto* n = new NPC(5);
    Loose.push_back(n);
    n->Load(record);
    EXPECT_EQ(2, n->getAIKind());
    EXPECT_EQ(1, n->getAnimationSet());
    EXPECT_EQ(75, n->getCashDrop());
    EXPECT_EQ(4, n->getCombatVoice());
    EXPECT_EQ(1, n->getFaction());
    EXPECT_EQ(1, n->getVoiceSet());
    EXPECT_EQ(150, n->getMaxHealth());
    EXPECT_EQ(150, n->getHealth());
    EXPECT_EQ(900, n->getMeleeDelayMax());
    EXPECT_EQ(300, n->getMeleeDelayMin());
    // The record already holds the square, 500 * 500 = 250000, so loading takes no further square
    // of it.
    EXPECT_EQ(250000.0f, n->getDetectRangeSq());
    EXPECT_EQ(Weapon::PISTOL, n->getWeaponId());
    EXPECT_FALSE(n->isPolice());
    // Its own model is bound at once, hands found.
    ASSERT_NE(nullptr, n->getAnimationInfo().animator);
    EXPECT_STREQ("Bip01-node", n->getAnimationInfo().rootNode->getUID());
    EXPECT_STREQ("l_h_weapon-node", n->getLeftHandNode()->getUID());
    EXPECT_STREQ("r_h_weapon-node", n->getRightHandNode()->getUID());
    ASSERT_NE(nullptr, n->getSkinMesh());
    EXPECT_EQ(0xFF3F3F3Fu, n->getSkinMesh()->getMaterial(0).getEmissiveColor().color) << "the model's dark glow";

    // Pooled: each instance bound once, the borrower takes the six words.
    NPC* a = spawn(PoliceMetatype);
    // Both are alive at once, so the pool has to lend two different instances; one borrower alone
    // could not show that.
    NPC* b = spawn(PoliceMetatype);
    ASSERT_NE(nullptr, a->getSceneNode());
    EXPECT_NE(a->getSceneNode(), b->getSceneNode());
    EXPECT_TRUE(a->isPolice());
    EXPECT_TRUE(a->isCop());
    EXPECT_FALSE(spawn(PedMetatype)->isCop());
    ASSERT_NE(nullptr, a->getAnimationInfo().animator);
    EXPECT_EQ(a->getSceneNode()->getSceneNodeFromUID("Bip01-node"), a->getAnimationInfo().rootNode);
    EXPECT_EQ(a->getSceneNode()->getSceneNodeFromUID("r_h_weapon-node"), a->getRightHandNode());
    EXPECT_TRUE(a->getAnimationInfo().shadowNode->isVisible());
    // Kept before the despawn, since `a` must not be used after it; the node belongs to the pool
    // and outlives its borrower.
    duz::scene::ISceneNode* node = a->getSceneNode();
    GameObjectManager::s_gom->despawn(a);
    EXPECT_FALSE(node->isVisible()) << "back in the pool";
    // `b` still holds the other instance, so getting `node` back shows that a returned instance is
    // lent again. The bone lookup below shows that the new borrower's animation info points into
    // that same instance.
    NPC* c = spawn(PoliceMetatype);
    EXPECT_EQ(node, c->getSceneNode()) << "the instance is lent again, still bound";
    EXPECT_EQ(node->getSceneNodeFromUID("Bip01-node"), c->getAnimationInfo().rootNode);
}

TEST_F(NPCTest, InitPutsAPistolAwayForFistsAndKeepsFists)
{
    NPC* n = spawn();
    ASSERT_NE(nullptr, n->getWeapon());
    EXPECT_EQ(Weapon::FISTS, n->getWeapon()->getWeaponType()) << "walks around with fists";
    // The pointer is kept, not just the type: a second init that swapped the fists for new ones
    // would pass a type check and fail this one.
    Weapon* fists = n->getWeapon();
    n->init();
    EXPECT_EQ(fists, n->getWeapon()) << "fists are kept";

    // SetWeapon only notes which weapon the character owns. What it holds changes in equipWeapon,
    // and init goes back to fists.
    n->SetWeapon(Weapon::PISTOL);
    EXPECT_EQ(Weapon::FISTS, n->getWeapon()->getWeaponType()) << "the real weapon waits for combat";
    n->equipWeapon(false, false);
    ASSERT_EQ(Weapon::PISTOL, n->getWeapon()->getWeaponType());
    EXPECT_EQ(n->getRightHandNode(), n->getWeapon()->getSceneNode()->getParent()) << "right-handed";
    // Type 4 counts the weapon objects. Init removes the pistol and makes fists, so the total
    // stays level; a pistol left behind would raise it by one.
    const int weapons = GameObjectManager::s_gom->GetGameObjectCountOfType(4);
    n->init();
    EXPECT_EQ(Weapon::FISTS, n->getWeapon()->getWeaponType());
    EXPECT_TRUE(n->getRightHandNode()->getChildren().empty() || n->getWeapon()->getSceneNode() == nullptr);
    EXPECT_EQ(weapons, GameObjectManager::s_gom->GetGameObjectCountOfType(4)) << "one put away, one made";

    // Police on fists only draw nothing in combat.
    n->setNPCFlags(NPC::FISTS_ONLY);
    n->equipWeapon(false, false);
    EXPECT_EQ(Weapon::FISTS, n->getWeapon()->getWeaponType());
}

TEST_F(NPCTest, DamageNeedsTheAttackableFlag)
{
    NPC* n = spawn();
    TestCharacter* attacker = character(vector3df(300, 0, 0));
    // Only this one bit is cleared. The unattackable hit comes first, so health still at its
    // initial 100, no target and no event show that the whole hit was ignored, not just its
    // damage.
    n->setFlags(n->getFlags() & ~LevelObject::FLAG_ATTACKABLE);
    n->applyDamage(30, attacker, false);
    EXPECT_EQ(100, n->getHealth());
    EXPECT_EQ(nullptr, n->getTarget());
    EXPECT_TRUE(codes().empty());

    n->setFlags(n->getFlags() | LevelObject::FLAG_ATTACKABLE);
    n->applyDamage(30, attacker, false);
    EXPECT_EQ(70, n->getHealth());
    EXPECT_EQ(attacker, n->getTarget());
    // codes() empties the list on each read, so this sees the second hit's event alone.
    EXPECT_EQ(std::vector<int>{NPC_EVENT_ATTACKED}, codes());
}

TEST_F(NPCTest, DeathTellsTheAIThenDrawsTheWeaponToDropIt)
{
    NPC* n = spawn();
    // A weapon that can be picked up would leave the hand with its pickup, and the last check
    // would find null. This one stays, so the test can see that dying drew it.
    n->SetWeapon(Weapon::SNIPER); // one that cannot be picked up
    n->setNPCFlags(NPC::ALERTED | NPC::IN_COMBAT | NPC::WANDERING | NPC::LOOP_PATH);
    n->die(true);
    EXPECT_EQ((std::vector<int>{-17, NPC_EVENT_LOST, NPC_EVENT_DIED}), codes());
    // setNPCFlags replaces the whole word, so the start is known exactly: death clears alerted, in
    // combat and wandering, and leaves the path's loop setting alone.
    EXPECT_EQ(static_cast<std::uint32_t>(NPC::LOOP_PATH), n->getNPCFlags());
    ASSERT_NE(nullptr, n->getWeapon());
    EXPECT_EQ(Weapon::SNIPER, n->getWeapon()->getWeaponType()) << "the dead always hold their weapon";
}

TEST_F(NPCTest, AnUnnamedCorpseGoesEightSecondsAfterItFellANamedOneStays)
{
    NPC* n = spawn();
    NPC* named = spawn(PedMetatype, vector3df(500, 0, 0));
    named->SetName("ped_named");
    for (NPC* c : {n, named})
    {
        c->die(true);
        EXPECT_EQ(Character::ANIM_FALL, c->getCurrentAnimation());
    }
    // Checked while it still falls, so that the null body found later means it was removed, not
    // that it never existed.
    ASSERT_NE(nullptr, n->getBody());
    // The fall (1000 ms); the frame it ends counts as 100 ms down.
    for (int i = 0; i < 10; ++i)
    {
        frames(n, 1);
        frames(named, 1);
    }
    EXPECT_EQ(-1, n->getCurrentAnimation()) << "down";
    // The timer starts at -5000 and the frame that ended the fall added 100. It reaches 0 after
    // the 5 s of lying and then counts the fade.
    EXPECT_EQ(-4900, n->getFadeTimer());
    // Then 5 s lying and 3 s fading: gone in the frame that makes 8 s.
    int down = 100;
    // The 20000 limit ends the loop if the corpse never goes; the check after it then fails
    // instead of the test hanging.
    while (inList(n, 0) && down < 20000)
    {
        // One frame at a time, because a second Update in the same call could reach a corpse
        // already removed. `down` adds up the milliseconds handed to n's Update; the shared clock
        // gains 200 a round, as both characters move it.
        frames(n, 1);
        frames(named, 1);
        down += 100;
        if (down == 200)
        {
            EXPECT_EQ(nullptr, n->getBody()) << "the corpse's body goes";
        }
    }
    EXPECT_EQ(8000, down);
    for (int i = 0; i < 20; ++i)
        frames(named, 1);
    EXPECT_TRUE(inList(named, 0)) << "a named corpse never fades";
}

namespace
{

//! Whether the bodies a contact's end reports still carry their records.
class ContactEnds : public phys::ContactListener
{
public:
    // Called as a contact ends. It looks at both shapes, since the watched body can be on either
    // side, and counts the times that body still has its user data at that moment.
    void Remove(const phys::ContactPoint* point) override
    {
        ++Ends;
        for (phys::Shape* s : {point->shape1, point->shape2})
            if (s->GetBody() == Watched && s->GetBody()->GetUserData())
                ++WithRecord;
    }
    phys::Body* Watched = nullptr;
    int Ends = 0;
    int WithRecord = 0;
};

} // namespace

TEST_F(NPCTest, ACorpsesBodyLosesItsRecordBeforeItGoes)
{
    NPC* n = spawn();
    TestCharacter* other = character(vector3df(20, 0, 0));
    ContactEnds ends;
    // Taken now because getBody() returns null once the corpse's body is gone; the listener only
    // compares this address with bodies still in a contact.
    ends.Watched = n->getBody();
    PhysicAttributes::s_world->SetContactListener(&ends);
    // One step lets the two bodies, 20 apart, come into contact. Without a contact there would be
    // no end to report.
    PhysicAttributes::s_world->Step(1.0f / 60, 10);
    n->die(false);
    // Clip -1 is the lying state, so the fall is skipped and a single update is enough to remove
    // the body.
    n->setAnimation(-1, 1.0f, false, false, false);
    frames(n, 1);
    // The listener is a local variable, so the world must let go of it before the test returns.
    PhysicAttributes::s_world->SetContactListener(nullptr);
    EXPECT_EQ(nullptr, n->getBody());
    // Guards the next check: with no contact ended, a count of zero records would prove nothing.
    EXPECT_GT(ends.Ends, 0) << "the two bodies touched";
    EXPECT_EQ(0, ends.WithRecord);
    EXPECT_NE(nullptr, other->getBody());
}

TEST_F(NPCTest, ItStaysDownUnderTheCarThatHitItAndGetsUpThreeSecondsAfterItLeft)
{
    ASSERT_TRUE(testsupport::writeCarFiles("."));
    const auto record = worldobjects::readObjectRecord<Structs::Vehicle>(
        testsupport::ObjectRecordWriter::vehicle(testsupport::carRecord("car_01", "./car.bcol")));
    auto* car = new Vehicle(3);
    car->setMetatype(VehicleMetatype);
    car->Load(record);
    car->WarmUp();
    Loose.push_back(car);

    NPC* n = spawn(PedMetatype, vector3df(0, 100, 0));
    // The link to the car has to be set before the hit, as the contact rules would do. While it
    // lasts and the car is over the character, the character stays down.
    n->setHitByVehicle(car); // the contact rules remember the car
    n->hitByCar(0, 20.0f, car);
    // The hit takes 29 of the initial 100. The same 71 after 6 s under the car shows that lying
    // there costs no more health.
    EXPECT_EQ(71, n->getHealth());
    EXPECT_NE(0u, n->getNPCFlags() & NPC::HIT_BY_CAR);
    n->setAnimation(-1, 1.0f, false, false, false); // lying
    EXPECT_TRUE(n->isUnderCar());
    frames(n, 60);
    EXPECT_EQ(-1, n->getCurrentAnimation()) << "held down for 6 s";
    EXPECT_EQ(71, n->getHealth()) << "unhurt";
    EXPECT_EQ(car, n->getHitByVehicle());

    car->SetPosition(vector3df(2000, 0, 0));
    EXPECT_FALSE(n->isUnderCar());
    // The 3 s run from the car's leaving, not from the hit: 29 frames of 100 ms make 2900 and it
    // still lies there, and the 30th starts the clip. The car is forgotten before that.
    frames(n, 29);
    EXPECT_EQ(-1, n->getCurrentAnimation()) << "2.9 s after the car left";
    EXPECT_EQ(nullptr, n->getHitByVehicle());
    frames(n, 1);
    EXPECT_EQ(Character::ANIM_KNOCKED, n->getCurrentAnimation()) << "3 s: gets up";
    codes();
    // 1100 ms, enough to see the get-up clip to its end; the event and the clearing of the hit
    // flag come with that end, not with its start.
    frames(n, 11);
    EXPECT_EQ(std::vector<int>{NPC_EVENT_GOT_UP}, codes());
    EXPECT_EQ(0u, n->getNPCFlags() & NPC::HIT_BY_CAR);

    // Seated hidden, it is where its vehicle is.
    n->setCharacterFlags(n->getCharacterFlags() | Character::IN_VEHICLE);
    n->setFlags(n->getFlags() & ~LevelObject::FLAG_SHOWN);
    n->setVehicle(car);
    EXPECT_EQ(car->GetPosition(), n->GetPosition());
    n->setVehicle(nullptr);
    EXPECT_EQ(vector3df(0, 0, 0), n->GetPosition());
    n->setFlags(n->getFlags() | LevelObject::FLAG_SHOWN);
    EXPECT_NE(vector3df(0, 0, 0), n->GetPosition());
}

TEST_F(NPCTest, RevengeAfterGettingUpFromAThrowOut)
{
    NPC* n = spawn();
    // The flag is set by hand in place of a real throw-out. The end of the get-up clip turns it
    // into the event and clears it, so the revenge is announced once.
    n->setCharacterFlags(n->getCharacterFlags() | Character::WANTS_REVENGE);
    n->setAnimation(Character::ANIM_KNOCKED, 1.0f, false, false, false);
    frames(n, 11);
    const std::vector<int> heard = codes();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(NPC_EVENT_REVENGE, heard[0]);
    EXPECT_EQ(0, n->getCharacterFlags() & Character::WANTS_REVENGE);
    // Its new controller takes the revenge up: a passive civilian flees.
    auto* controller = dynamic_cast<NPCController*>(AIManager::getInstance()->getController(n));
    ASSERT_NE(nullptr, controller);
    EXPECT_EQ(vantorel::ai::StateFlee, controller->getState());
    // The AI manager is reached through a static getInstance(), so what this test put into it is
    // taken down here and not left to later tests.
    AIManager::tearDown();
}

TEST_F(NPCTest, APunchedCharacterSaysSo)
{
    NPC* n = spawn();
    // The attacker may be null: the punch still raises both events, the general attack first and
    // the punch after it.
    n->punched(92, 10, nullptr);
    const std::vector<int> heard = codes();
    EXPECT_EQ((std::vector<int>{NPC_EVENT_ATTACKED, NPC_EVENT_PUNCHED}), heard);
}

TEST_F(NPCTest, AFollowerAttacksOnlyWhenThePlayerDoesAndKeepsItsTarget)
{
    TestPlayer* player = character<TestPlayer>(vector3df(0, 300, 0));
    TestCharacter* victim = character(vector3df(0, -300, 0));
    NPC* n = spawn(PedMetatype, vector3df(100, 200, 0));
    n->setFollowTarget(player);
    player->SetTarget(victim);
    // The player already has a target here, so three quiet frames show that the target alone does
    // not set the follower off.
    frames(n, 3);
    EXPECT_EQ(nullptr, n->getTarget()) << "the player has not attacked";
    EXPECT_EQ(0u, n->getNPCFlags() & NPC::IN_COMBAT);

    player->setCharacterFlags(player->getCharacterFlags() | Character::ATTACK_RUNNING);
    frames(n, 1);
    EXPECT_EQ(victim, n->getTarget());
    EXPECT_NE(0u, n->getNPCFlags() & NPC::IN_COMBAT);
    // Checked after each single frame, so a target dropped in one update and taken again in the
    // next would be caught.
    for (int i = 0; i < 3; ++i)
    {
        frames(n, 1);
        EXPECT_EQ(victim, n->getTarget()) << "held while the player attacks that target, frame " << i;
    }
    player->setCharacterFlags(player->getCharacterFlags() & ~Character::ATTACK_RUNNING);
    // The player still has its target; the end of its attack alone makes the follower let go,
    // within one update.
    frames(n, 1);
    EXPECT_EQ(nullptr, n->getTarget());
}

TEST_F(NPCTest, ThePushOfTheContactsStartsEachUpdateAtNothing)
{
    NPC* n = spawn();
    // No physics step runs in this test, so nothing refills the push and a zero can only come from
    // Update. Without that reset, pushes from past contacts would carry over into later frames.
    n->setPushVector(vector3df(0.5f, -0.5f, 0));
    frames(n, 1);
    EXPECT_EQ(vector3df(0, 0, 0), n->getPushVector());
}

// ---- verbs and events ----

TEST_F(NPCTest, VerbsSetTheirBitsClipsAndEvents)
{
    NPC* n = spawn();
    const vector3df p(0, -2000, 0);
    n->walkToLocation(p);
    // The whole flag word is compared, here and below, so each verb must also clear what the one
    // before it left: running drops walking, waiting drops running, and freezing leaves only its
    // own bit.
    EXPECT_EQ(static_cast<std::uint32_t>(NPC::WALKING), n->getNPCFlags());
    EXPECT_EQ(p, n->getDestination());
    // The radius is kept squared: 100 * 100 = 10000.
    EXPECT_EQ(10000, n->getArrivalRadiusSq());
    EXPECT_EQ(Character::ANIM_WALK, n->getCurrentAnimation());
    EXPECT_TRUE(n->animationMovesBody());

    n->runToLocation(p);
    EXPECT_EQ(static_cast<std::uint32_t>(NPC::RUNNING), n->getNPCFlags());
    EXPECT_EQ(Character::ANIM_RUN, n->getCurrentAnimation());

    n->wait(2);
    EXPECT_EQ(static_cast<std::uint32_t>(NPC::WAITING), n->getNPCFlags());
    EXPECT_EQ(Character::ANIM_IDLE, n->getCurrentAnimation());
    // 29 frames make 2900 ms, two whole seconds, which does not yet end a wait of 2; the 30th
    // makes 3000.
    frames(n, 29);
    EXPECT_TRUE(codes().empty()) << "2.9 s";
    frames(n, 1);
    EXPECT_EQ(std::vector<int>{NPC_EVENT_WAIT_ENDED}, codes()) << "ends once 3 whole seconds passed";
    EXPECT_EQ(0u, n->getNPCFlags());

    n->freeze();
    EXPECT_EQ(static_cast<std::uint32_t>(NPC::FROZEN), n->getNPCFlags());
    EXPECT_EQ(37, n->getCurrentAnimation());

    n->flee(p);
    // The chained-move bit matters for the arrival below: walkToLocation keeps it while it drops
    // wandering and running.
    EXPECT_EQ(static_cast<std::uint32_t>(NPC::WANDERING | NPC::CHAINED_MOVE | NPC::RUNNING), n->getNPCFlags());
    EXPECT_EQ(p, n->getDestination());

    // Arrival within 100 of the destination; a flight's chained move goes
    // on without stopping when the arrival sends it on, as a controller does.
    struct SendOn : ::IEventReceiver
    {
        NPC* npc = nullptr;
        bool onEvent(const IEvent* event, const EventManager*) override
        {
            const auto* e = static_cast<const EvNPC*>(event);
            // Events of every character come here, hence the check on `npc`. The walk is ordered
            // from inside the arrival event, while n is still updating, and its goal is far off,
            // so it does not arrive again at once.
            if (e->npc == npc && static_cast<int>(e->condition) == NPC_EVENT_ARRIVED)
                npc->walkToLocation(vector3df(0, -3000, 0));
            return true;
        }
    } sendOn;
    sendOn.npc = n;
    Events->attach(EVENT_NPC, &sendOn);
    Events->refresh();
    // No frame has run while it walked or ran, so it still stands at its spawn point: 50 away,
    // 2500 squared against 10000, and the first update counts as arrival.
    n->walkToLocation(vector3df(50, 0, 0));
    frames(n, 1);
    EXPECT_EQ(std::vector<int>{NPC_EVENT_ARRIVED}, codes());
    EXPECT_EQ(static_cast<std::uint32_t>(NPC::CHAINED_MOVE | NPC::WALKING), n->getNPCFlags()) << "walking on";
    EXPECT_EQ(Character::ANIM_WALK, n->getCurrentAnimation());
    // Taken off before the next case, which needs an arrival that nobody answers, and before the
    // local receiver goes out of scope.
    Events->detach(EVENT_NPC, &sendOn);
    Events->refresh();
    // Nothing sends it on: it stops there and the chain ends (it ran on in
    // a straight line for good).
    n->setNPCFlags(NPC::CHAINED_MOVE);
    n->walkToLocation(vector3df(50, 0, 0));
    frames(n, 1);
    EXPECT_EQ(std::vector<int>{NPC_EVENT_ARRIVED}, codes());
    EXPECT_EQ(static_cast<std::uint32_t>(NPC::ARRIVED), n->getNPCFlags());
    EXPECT_EQ(Character::ANIM_STOP_WALK, n->getCurrentAnimation());
    // The same arrival without a chain ends in the same flags and clip, so an unanswered chained
    // move stops just like a plain one.
    n->setNPCFlags(0);
    n->walkToLocation(vector3df(50, 0, 0));
    frames(n, 1);
    EXPECT_EQ(std::vector<int>{NPC_EVENT_ARRIVED}, codes());
    EXPECT_EQ(static_cast<std::uint32_t>(NPC::ARRIVED), n->getNPCFlags());
    EXPECT_EQ(Character::ANIM_STOP_WALK, n->getCurrentAnimation());

    // The dead do nothing.
    n->die(false);
    codes();
    n->walkToLocation(p);
    EXPECT_EQ(0u, n->getNPCFlags() & NPC::WALKING);
}

TEST_F(NPCTest, AFlightWithoutAPointRunsAwayFromTheThreat)
{
    NPC* n = spawn(PedMetatype, vector3df(0, 0, 0));
    TestPlayer* player = character<TestPlayer>(vector3df(300, 0, 0));
    n->notifyTargeted(true, player);
    EXPECT_EQ(player, n->getThreat());
    n->flee();
    // The threat stands at +300 on x, so away is -x, and the point lies 1000 from the character: 0
    // - 1000 = -1000.
    EXPECT_NEAR(-1000.0f, n->getDestination().X, 1e-2) << "away from the threat";
    EXPECT_NEAR(0.0f, n->getDestination().Y, 1e-2);
    EXPECT_NE(0u, n->getNPCFlags() & NPC::RUNNING);

    // No threat: back the way it faces (its front is -y).
    NPC* m = spawn(PedMetatype, vector3df(0, 500, 0));
    m->flee();
    EXPECT_NEAR(0.0f, m->getDestination().X, 1e-2);
    // It starts at y 500 and faces -y, so behind it is +y: 500 + 1000 = 1500. The player threatens
    // only the other character.
    EXPECT_NEAR(1500.0f, m->getDestination().Y, 1e-2);
}

TEST_F(NPCTest, PathsEndIdleLoopToTheFirstWaypointOrStepBack)
{
    testsupport::PathDesc d;
    d.head = worldobjects::objectHead("path_walk", "", 0x3, 14);
    // Four waypoints of three coordinates each: (0, -1000), (1000, -1000), (1000, 0) and (0, 0),
    // all at height 0.
    d.values = {0, -1000, 0, 1000, -1000, 0, 1000, 0, 0, 0, 0, 0};
    const auto record = worldobjects::readObjectRecord<Structs::Path>(testsupport::ObjectRecordWriter::path(d));
    auto* path = new Path(14);
    path->Load(record, CGameFactory::getInstance());
    Loose.push_back(path);

    NPC* n = spawn(PedMetatype, vector3df(0, 300, 0));
    n->setPathToFollow(path);
    // -1 stands for no waypoint yet, so the first call below goes to 0.
    EXPECT_EQ(-1, n->getCurrentWaypoint());
    for (int i = 0; i < 4; ++i)
    {
        // The waypoint index moves on with the call itself, not with an arrival; no frame runs
        // between the calls.
        n->goToNextPoint(false);
        vector3df w;
        path->getWaypoint(i, w);
        EXPECT_EQ(w, n->getDestination()) << i;
        EXPECT_EQ(i, n->getCurrentWaypoint());
        EXPECT_NE(0u, n->getNPCFlags() & NPC::CHAINED_MOVE);
        EXPECT_NE(0u, n->getNPCFlags() & NPC::WALKING);
    }
    // After waypoint 3, a step back walks to 3 again.
    n->goToNextPoint(true);
    EXPECT_EQ(3, n->getCurrentWaypoint());
    EXPECT_EQ(vector3df(0, 0, 0), n->getDestination());
    // The end of a path that does not loop: idle.
    n->goToNextPoint(false);
    EXPECT_EQ(0u, n->getNPCFlags() & NPC::CHAINED_MOVE);
    EXPECT_EQ(Character::ANIM_IDLE, n->getCurrentAnimation());

    // Looping: after the last comes the first.
    NPC* m = spawn(PedMetatype, vector3df(0, 300, 0));
    m->setPathToFollow(path);
    m->loopPathToFollow(true);
    // Five calls over four waypoints go 0, 1, 2, 3 and back to 0. The path object is shared with
    // the first walker, while each character keeps its own place on it.
    for (int i = 0; i < 5; ++i)
        m->goToNextPoint(false);
    EXPECT_EQ(0, m->getCurrentWaypoint());
    EXPECT_EQ(vector3df(0, -1000, 0), m->getDestination());
    EXPECT_NE(0u, m->getNPCFlags() & NPC::WALKING);
}

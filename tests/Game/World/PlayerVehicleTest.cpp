// The player and vehicles: the car clip names, the walk to the nearer free
// door, the get-in with and without a driver to pull out, getting out or
// jumping out by speed, being thrown out, and the player's bookkeeping of
// its cars (traffic counts, rentals).
#include "PlayerVehicleFixture.h"

#include "Interface/CameraManager.h"

#include "scene/ISceneNode.h"

using namespace playervehicletest;

// The lookup takes the whole name and minds its case: the capitalised "Car_Exit_Hi" and the bare
// stem "car_exit" miss just as the empty name does, and a miss is -1 for either side.
TEST_F(PlayerVehicleTest, CarClipNamesAreLookedUpExactlyPerSide)
{
    struct Case
    {
        const char* name;
        int left, right;
    };
    // In the rows that hit, the right-hand clip is the left-hand one plus one. Other tests lean on
    // these numbers: 22 is expected as the left door opens, and 1 to 4 are taken as the door being
    // shut from inside.
    const Case cases[] = {{"car_open_door", 22, 23},
                          {"car_enter_car_low", 11, 12},
                          {"car_enter_car_hi", 9, 10},
                          {"car_close_door_from_inside_low", 3, 4},
                          {"car_close_door_from_inside_hi", 1, 2},
                          {"car_exit_low", 15, 16},
                          {"car_exit_hi", 13, 14},
                          {"Car_Exit_Hi", -1, -1},
                          {"car_exit", -1, -1},
                          {"", -1, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left, PlayerTest::getCarAnimName(c.name, true));
        EXPECT_EQ(c.right, PlayerTest::getCarAnimName(c.name, false));
    }
    EXPECT_EQ(-1, PlayerTest::getCarAnimName(nullptr, true));
}

// No frame is run here: moveTo alone picks the door, sets the destination and starts the run, so
// the checks read its choice at once. It returns false in each of these cases, where the walk is
// still to be done.
TEST_F(PlayerVehicleTest, TheWalkGoesToTheNearerFreeDoorTheLeftOnATie)
{
    Vehicle* v = car();
    struct Case
    {
        vector3df from;
        bool left;
        bool straight;
    };
    // Both doors far away: equal distances choose the left. Before the
    // nose the way goes round it first, to beside the nose on the door's
    // side (the car's body 90 wide each side, 200 long each way).
    const Case cases[] = {{vector3df(1000, 500, 0), true, false},
                          {vector3df(700, 960, 0), false, true},
                          {vector3df(1400, 960, 0), true, true}};
    // The doors are at (1100, 960) and (900, 960). From (1000, 500) both are 100 across and 460
    // along, a tie; from (700, 960) the right one is 200 off against 400; from (1400, 960) the
    // left one is 300 off against 500. The last two start level with their door, so no part of the
    // car is in the way.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from.X << "," << c.from.Y);
        PlayerTest* p = player(c.from);
        EXPECT_FALSE(p->moveTo(*v));
        EXPECT_EQ(v->getDoorDummy(c.left ? 0 : 1), p->getEnterDoor());
        EXPECT_EQ(Character::ANIM_RUN, p->getCurrentAnimation()) << "runs there";
        if (c.straight)
            EXPECT_EQ(p->getEnterDoor()->getAbsolutePosition(), p->getDestination());
        else
        {
            // The first leg ends off the corner of the nose on the left door's side: X beyond 1140
            // and Y below 750, which is the car's half size plus 50 to spare each way. A straight
            // line from (1000, 500) to the door would cut across the nose.
            EXPECT_GT(p->getDestination().X, 1000 + 90 + 50) << "clear of the car's side";
            EXPECT_LT(p->getDestination().Y, 1000 - 200 - 50) << "clear of the nose";
        }
        // The player is the newest entry of Loose, so pop_back takes off exactly him; he must
        // leave the list before the delete, or it would keep a pointer to a dead object. The car
        // stays for the next case.
        Loose.pop_back();
        delete p;
    }
    // The nearer door blocked: the other one.
    wall(vector3df(900, 960, 0));
    // The same start chose the right door in the table above; with the wall on that door he takes
    // the left one, though it is twice as far.
    PlayerTest* p = player(vector3df(700, 960, 0));
    EXPECT_FALSE(p->moveTo(*v));
    EXPECT_EQ(v->getDoorDummy(0), p->getEnterDoor());
}

TEST_F(PlayerVehicleTest, BothDoorsBlockedHeGetsInThroughTheNearerOneAndTheCarCountsAsStolen)
{
    // Hemmed in (queued traffic, walls on both sides): the walk used to end
    // at once, with nothing said, and the car could never be had. He gets
    // in through the nearer door from where he stands, and drives.
    Vehicle* v = car();
    wall(vector3df(1100, 960, 0));
    wall(vector3df(900, 960, 0));
    // He stands 50 to the left of the car's middle line, which breaks the tie: the right door is
    // about 463 away and the left about 484.
    PlayerTest* p = player(vector3df(950, 500, 0));
    p->setNearVehicle(v);
    p->initDriving(true);
    EXPECT_EQ(v, p->getWalkToVehicle());
    // One update is enough to end the walk: the target and the walking flag go and the car counts
    // as stolen, while he is still far from the door.
    p->Update();
    EXPECT_EQ(nullptr, p->getWalkToVehicle());
    EXPECT_TRUE(v->getHasBeenStolen());
    EXPECT_EQ(0, p->getCharacterFlags() & PlayerTest::WALKING_TO_VEHICLE);
    EXPECT_EQ(v->getDoorDummy(1), p->getEnterDoor()) << "the right door, at (900, 960), is the nearer";
    // CAR_NONE is also the state of a player on foot, so the stop condition asks for the car as
    // well; without that it could hold before he has got in.
    frames(p, 900, [&] { return p->getCarState() == CAR_NONE && p->getVehicle(); });
    EXPECT_EQ(v, p->getVehicle());
    EXPECT_EQ(p, v->getDriver());
}

TEST_F(PlayerVehicleTest, TheNearestCarIsOfferedHemmedInOrNotAndTheButtonSeatsHim)
{
    // The in-game state passed over a car whose two doors were blocked, and
    // offered the first car in range rather than the nearest: the button
    // never came for the mission's car parked in, or came for the car
    // that hemmed it in.
    Vehicle* other = car();
    other->SetPosition(vector3df(1280, 1400, 0));
    Vehicle* v = car();
    wall(vector3df(1100, 960, 0));
    wall(vector3df(900, 960, 0));
    // From here the hemmed-in car is 260 away and the other about 313. The farther one is put
    // first in the list below, so that taking the first car in range would give the wrong answer.
    PlayerTest* p = player(vector3df(1000, 1260, 0));
    // These three hold the set-up in place: the nearest car has no free door while the farther one
    // has, so a choice that favours free doors would show up as a failure.
    ASSERT_FALSE(v->isDoorClear(true, p->getBody()));
    ASSERT_FALSE(v->isDoorClear(false, p->getBody()));
    ASSERT_TRUE(other->isDoorClear(true, p->getBody()));
    // The state finds its player through this static, which other tests share, so the old value is
    // kept and put back. The inner block ends the state's life before that happens.
    PlayerTest* const before = ZA3DAdavi::playerTest;
    ZA3DAdavi::playerTest = p;
    core::array<Vehicle*> cars;
    cars.push_back(other);
    cars.push_back(v);
    {
        ZA3DAdavi state;
        EXPECT_TRUE(state.checkVehicleProximity(cars));
    }
    ZA3DAdavi::playerTest = before;
    ASSERT_EQ(v, p->getNearVehicle());
    p->initDriving(true);
    frames(p, 900, [&] { return p->getCarState() == CAR_NONE && p->getVehicle(); });
    EXPECT_EQ(v, p->getVehicle());
}

TEST_F(PlayerVehicleTest, TheCarButtonWithNoCarAtHandLeavesTheCameraAndTouchLookAlone)
{
    // A tap that starts no walk swung the camera behind nothing and left
    // touch look off.
    PlayerTest* p = player(vector3df(0, 0, 0));
    CameraManager* cm = CameraManager::getInstance();
    // Touch look is switched on first, so that finding it on after the tap means that the tap left
    // it alone.
    cm->setTouchScreenInputs(true);
    p->setNearVehicle(nullptr);
    p->initDriving(true);
    EXPECT_EQ(nullptr, p->getWalkToVehicle());
    EXPECT_TRUE(cm->getTouchScreenInputs()) << "touch look still on";
}

TEST_F(PlayerVehicleTest, ASecondCallEndsTheWalkAndACutSceneRefusesOne)
{
    // The car's AI is told once that the player comes.
    struct Told : ::IEventReceiver
    {
        bool onEvent(const IEvent* event, const EventManager*) override
        {
            const auto* e = static_cast<const EvNPCVehicle*>(event);
            Conditions.push_back(static_cast<int>(e->condition));
            Cars.push_back(e->vehicle);
            return true;
        }
        std::vector<int> Conditions;
        std::vector<Vehicle*> Cars;
    } told;
    // The listener lives on this test's stack, so it has to be detached before the test returns.
    // Keep to EXPECT between attach and detach: a failing ASSERT would return early and leave the
    // event manager with a dangling pointer.
    Events->attach(EVENT_NPC_VEHICLE, &told);
    Events->refresh();
    Vehicle* v = car();
    PlayerTest* p = player(vector3df(1000, 500, 0));
    p->setNearVehicle(v);
    p->initDriving(true);
    // Two updates on the same walk: the lists compared below hold a single entry, so the second
    // update raises no second event.
    p->Update();
    p->Update();
    EXPECT_EQ(std::vector<int>{10}, told.Conditions);
    EXPECT_EQ(std::vector<Vehicle*>{v}, told.Cars);
    Events->detach(EVENT_NPC_VEHICLE, &told);
    Events->refresh();
    EXPECT_NE(0, p->getCharacterFlags() & PlayerTest::WALKING_TO_VEHICLE);
    // The call that ends the walk also forgets the near car. That is why the cut-scene part has to
    // offer the car again; otherwise the refusal could come from there being no car.
    p->initDriving(false);
    EXPECT_EQ(nullptr, p->getWalkToVehicle());
    EXPECT_EQ(nullptr, p->getNearVehicle());
    EXPECT_EQ(0, p->getCharacterFlags() & PlayerTest::WALKING_TO_VEHICLE);

    ScriptManager::getInstance()->forceCinematicState(1);
    p->setNearVehicle(v);
    p->initDriving(true);
    EXPECT_EQ(nullptr, p->getWalkToVehicle()) << "no walk in a cut-scene";
}

TEST_F(PlayerVehicleTest, ThePlayerWalksToTheCarOpensItGetsInAndDrives)
{
    Vehicle* v = car();
    // The left door is 360 straight ahead and the right one about 412 away, so he goes to the
    // driver's side, along X = 1100, just clear of the car's side at 1090.
    PlayerTest* p = player(vector3df(1100, 600, 0));
    p->setNearVehicle(v);
    p->initDriving(true);
    // The frames stop at the first state that is not CAR_NONE, so the check that follows also
    // proves that nothing comes between the walk and the opening of the door.
    frames(p, 600, [&] { return p->getCarState() != CAR_NONE; });
    ASSERT_EQ(CAR_OPENING_DOOR, p->getCarState()) << "arrived at the door and opened it";
    EXPECT_EQ(v->getDoorDummy(0), p->getEnterDoor());
    EXPECT_EQ(22, p->getCurrentAnimation());
    // The door, the hold on the car, the current car and the theft are all set as the opening clip
    // starts, not once he is seated.
    EXPECT_TRUE(v->isDoorOpened(true));
    EXPECT_TRUE(v->isImmobilized());
    EXPECT_EQ(v, ZA3DAdavi::s_vehicle);
    EXPECT_TRUE(v->getHasBeenStolen());

    // The state has left CAR_NONE by now, so its return marks the end of the whole get-in. The
    // hold on the car must be off by then, or he could not drive away.
    frames(p, 900, [&] { return p->getCarState() == CAR_NONE; });
    ASSERT_EQ(CAR_NONE, p->getCarState());
    EXPECT_EQ(v, p->getVehicle());
    EXPECT_EQ(p, v->getDriver());
    EXPECT_NE(0, p->getCharacterFlags() & Character::IN_VEHICLE);
    EXPECT_NE(0, p->getCharacterFlags() & PlayerTest::HIDDEN);
    EXPECT_FALSE(v->isImmobilized());
    EXPECT_TRUE(Player.heard(9)) << "starts driving";
    EXPECT_EQ(v, p->getLastUsedVehicle());
}

TEST_F(PlayerVehicleTest, AnOpenDoorSkipsTheDoorClip)
{
    Vehicle* v = car();
    v->openDoor(true);
    PlayerTest* p = player(vector3df(1100, 960, 0));
    p->setNearVehicle(v);
    // moveTo is called for its choice of door, which the later steps need; the state is then set
    // by hand, in place of the walk.
    p->moveTo(*v);
    p->setCarState(CAR_AT_DOOR);
    // Each call moves on by one state: at the door, door open, getting in. CAR_OPENING_DOOR and
    // its clip are passed over because the door already stands open.
    p->updateCarInteraction();
    EXPECT_EQ(CAR_DOOR_OPEN, p->getCarState());
    p->updateCarInteraction();
    EXPECT_EQ(CAR_GETTING_IN, p->getCarState());
    EXPECT_EQ(v->getLeftEnterAnimation(), p->getCurrentAnimation());
}

// The limit belongs to the gentle way out: at 18 km/h he still gets out, at 19 he jumps.
// stopDriving is asked for CAR_GET_OUT in each case and turns it into CAR_JUMP_OUT itself by the
// car's speed.
TEST_F(PlayerVehicleTest, GettingOutAtEighteenJumpingOutAboveIt)
{
    struct Case
    {
        float kmh;
        int state;
    };
    const Case cases[] = {{0, CAR_GET_OUT}, {18, CAR_GET_OUT}, {19, CAR_JUMP_OUT}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kmh);
        Vehicle* v = car();
        PlayerTest* p = player(vector3df(0, 0, 0));
        seat(p, v);
        drive(v, c.kmh);
        // Seating him may have sent codes of its own; clearing them makes sure that the 10 heard
        // below comes from stopDriving.
        Player.Codes.clear();
        p->stopDriving(CAR_GET_OUT, true);
        EXPECT_EQ(c.state, p->getCarState());
        EXPECT_TRUE(Player.heard(10));
        EXPECT_EQ(0, p->getCharacterFlags() & (Character::IN_VEHICLE | PlayerTest::HIDDEN));
        EXPECT_FALSE(p->isOutOfVehicle());
        // A jump has the door open at once, while on the gentle way out it is still shut at this
        // point.
        EXPECT_EQ(c.state == CAR_JUMP_OUT, v->isDoorOpened(true));
        // stopDriving only leaves a request; the next update starts the clip and turns CAR_GET_OUT
        // into CAR_GETTING_OUT, or CAR_JUMP_OUT into CAR_JUMPING_OUT.
        p->Update();
        if (c.state == CAR_JUMP_OUT)
        {
            EXPECT_EQ(CAR_JUMPING_OUT, p->getCarState());
            EXPECT_EQ(7, p->getCurrentAnimation());
            EXPECT_NEAR(1100, p->GetPosition().X, 1) << "at the left door";
        }
        else
        {
            EXPECT_EQ(CAR_GETTING_OUT, p->getCarState());
            EXPECT_TRUE(v->isImmobilized());
        }
        // He counts as out, and lets go of the car, only when the clip has ended; right after
        // stopDriving isOutOfVehicle was still false.
        frames(p, 600, [&] { return p->getCarState() == CAR_NONE; });
        EXPECT_EQ(CAR_NONE, p->getCarState());
        EXPECT_TRUE(p->isOutOfVehicle());
        EXPECT_EQ(nullptr, p->getVehicle());
        EXPECT_FALSE(v->isImmobilized());
        Loose.pop_back(); // the player
        delete p;
    }
}

TEST_F(PlayerVehicleTest, PullingOutADriverOnTheNearSideThenGettingIn)
{
    Vehicle* v = car();
    NPC* driver = spawn(PoliceMetatype, vector3df(0, 0, 0));
    driver->initInVehicle(v);
    PlayerTest* p = player(vector3df(1100, 600, 0));
    p->setNearVehicle(v);
    p->initDriving(true);
    // The state is caught before it is acted on, so that the codes can be cleared and the next
    // single frame looked at by itself.
    frames(p, 600, [&] { return p->getCarState() == CAR_THROW_OUT_DRIVER; }, driver);
    ASSERT_EQ(CAR_THROW_OUT_DRIVER, p->getCarState()) << "the door opened on a driver";
    Player.Codes.clear();
    frames(p, 1, [] { return false; }, driver);
    EXPECT_TRUE(Player.heard(8)) << "a police officer pulled out";
    EXPECT_EQ(CAR_THROWING_OUT_DRIVER, p->getCarState());
    // The two clips are a pair and start in the same frame, one on the player and one on the
    // driver, so that the pull looks like one movement.
    EXPECT_EQ(v->getLeftThrowAnimation(), p->getCurrentAnimation());
    EXPECT_EQ(v->getLeftThrownAnimation(), driver->getCurrentAnimation());
    frames(p, 900, [&] { return p->getCarState() == CAR_NONE; }, driver);
    EXPECT_EQ(CAR_NONE, p->getCarState());
    EXPECT_EQ(p, v->getDriver());
    EXPECT_EQ(nullptr, driver->getVehicle()) << "the driver is out";
}

// The order differs from the near side: the player passes from CAR_THROW_OUT_DRIVER straight to
// the open door, gets in, shuts the door, and only then throws the driver out on the left, through
// CAR_THROWING_OUT_DRIVER.
TEST_F(PlayerVehicleTest, StealingFromTheFarSideEjectsTheDriverAfterTheDoorCloses)
{
    Vehicle* v = car();
    NPC* driver = spawn(PedMetatype, vector3df(0, 0, 0));
    driver->initInVehicle(v);
    PlayerTest* p = player(vector3df(900, 600, 0));
    p->setNearVehicle(v);
    p->initDriving(true);
    frames(p, 600, [&] { return p->getCarState() == CAR_THROW_OUT_DRIVER; }, driver);
    ASSERT_EQ(CAR_THROW_OUT_DRIVER, p->getCarState());
    EXPECT_EQ(v->getDoorDummy(1), p->getEnterDoor());
    frames(p, 1, [] { return false; }, driver);
    EXPECT_FALSE(Player.heard(8)) << "not a police officer";
    EXPECT_EQ(CAR_DOOR_OPEN, p->getCarState());
    frames(p, 1, [] { return false; }, driver);
    EXPECT_EQ(CAR_GETTING_IN, p->getCarState()) << "the player gets in first";
    EXPECT_EQ(v->getRightEnterAnimation(), p->getCurrentAnimation());
    // The flag remembers, through the enter and close clips, that a driver is still to be ejected;
    // it is cleared once the ejection starts.
    EXPECT_NE(0, p->getCharacterFlags() & PlayerTest::STEAL_FAR_SIDE);
    // The enter clip, then the close-door clip; only then the driver goes.
    bool closedBeforeEject = false;
    // The callback notes a close-door clip (1 to 4 in the name table) seen while the driver is not
    // yet being ejected, and stops the frames as the ejection begins. Noting it on the way is
    // needed, as that clip is over by then.
    frames(p, 900,
           [&] {
               if (p->getCurrentAnimation() >= 1 && p->getCurrentAnimation() <= 4 &&
                   !driver->isCurrentAnimation(v->getLeftEjectAnimation()))
                   closedBeforeEject = true;
               return driver->isCurrentAnimation(v->getLeftEjectAnimation());
           },
           driver);
    EXPECT_TRUE(closedBeforeEject);
    ASSERT_EQ(v->getLeftEjectAnimation(), driver->getCurrentAnimation()) << "ejected through the left door";
    EXPECT_EQ(CAR_THROWING_OUT_DRIVER, p->getCarState());
    EXPECT_EQ(0, p->getCharacterFlags() & PlayerTest::STEAL_FAR_SIDE);
    frames(p, 900, [&] { return p->getCarState() == CAR_NONE; }, driver);
    EXPECT_EQ(CAR_NONE, p->getCarState());
    EXPECT_EQ(p, v->getDriver());
}

TEST_F(PlayerVehicleTest, AnEnterClipNameOutsideTheTableUsesTheUsualClip)
{
    // The car is built by hand because its record needs an enter clip name that the table lacks.
    // It stands where car() puts its cars, so the right door is again at (900, 960).
    auto d = testsupport::carRecord("car_01", "./car.bcol");
    d.enterAnimation = "car_enter_sideways";
    const auto record =
        worldobjects::readObjectRecord<Structs::Vehicle>(testsupport::ObjectRecordWriter::vehicle(d));
    auto* v = keep(new Vehicle(3));
    v->setMetatype(VehicleMetatype);
    v->Load(record);
    v->WarmUp();
    v->SetPosition(vector3df(1000, 1000, 0));
    animateScene();
    v->openDoor(false);
    PlayerTest* p = player(vector3df(900, 960, 0));
    p->setNearVehicle(v);
    p->moveTo(*v);
    // Starting from the open door leaves just the step under test, the choice of the enter clip. A
    // lookup that gives -1 must not reach the player as his clip.
    p->setCarState(CAR_DOOR_OPEN);
    p->updateCarInteraction();
    EXPECT_EQ(CAR_GETTING_IN, p->getCarState());
    EXPECT_EQ(v->getRightEnterAnimation(), p->getCurrentAnimation()) << "not stuck without a clip";
}

TEST_F(PlayerVehicleTest, ThrownOutOfTheCarByAThief)
{
    Vehicle* v = car();
    PlayerTest* p = player(vector3df(0, 0, 0));
    seat(p, v);
    NPC* thief = spawn(PedMetatype, vector3df(1100, 960, 0));
    thief->setVehicle(v);
    // The throw reaches the player at once as a state; his own next update starts the clip and
    // moves him on to CAR_BEING_THROWN_OUT.
    thief->throwOutDriver(true);
    EXPECT_EQ(CAR_THROWN_OUT, p->getCarState());
    p->Update();
    EXPECT_EQ(CAR_BEING_THROWN_OUT, p->getCarState());
    EXPECT_EQ(32, p->getCurrentAnimation());
    p->move(0, 1);
    EXPECT_EQ(32, p->getCurrentAnimation()) << "the stick is ignored";
    frames(p, 900, [&] { return p->getCarState() == CAR_NONE; }, thief);
    EXPECT_EQ(CAR_NONE, p->getCarState());
    EXPECT_EQ(nullptr, p->getVehicle());
}

TEST_F(PlayerVehicleTest, TakingACarCountsItAsParkedAndEndsTheRental)
{
    Vehicle* traffic = car();
    traffic->setSpawnType(3);
    // The count of type 3 is raised by hand to match the car's spawn type, so that taking the car
    // has one to move: type 3 goes from 1 to 0 and type 11 from 0 to 1.
    GameObjectManager::s_gom->AddGameObjectOfType(3);
    PlayerTest* p = player(vector3df(0, 0, 0));
    p->setVehicle(traffic);
    EXPECT_EQ(11, traffic->getSpawnType());
    EXPECT_EQ(0, GameObjectManager::s_gom->GetGameObjectCountOfType(3));
    EXPECT_EQ(1, GameObjectManager::s_gom->GetGameObjectCountOfType(11));
    // The same car again is not counted twice.
    p->setVehicle(nullptr);
    // The car is of type 11 already when it is taken again, so the count must stay at 1.
    p->setVehicle(traffic);
    EXPECT_EQ(1, GameObjectManager::s_gom->GetGameObjectCountOfType(11));

    // A rented car, handed over by the rental: its rental ends as it is
    // taken.
    Vehicle* rented = car();
    rented->rent(true);
    p->setLastUsedVehicle(rented);
    p->setVehicle(rented);
    EXPECT_EQ(0u, rented->getState() & Vehicle::VF_RENTED);
    EXPECT_EQ(0, rented->getFlags() & LevelObject::FLAG_ON_MINIMAP);
    // Renting another ends the former's rental.
    Vehicle* second = car();
    second->rent(true);
    p->setLastUsedVehicle(second);
    Vehicle* third = car();
    third->rent(true);
    // Being named last used is enough to end the rental of the car named before, even though the
    // player never sat in either.
    p->setLastUsedVehicle(third);
    EXPECT_EQ(0u, second->getState() & Vehicle::VF_RENTED);
    EXPECT_NE(0u, third->getState() & Vehicle::VF_RENTED);
}

TEST_F(PlayerVehicleTest, ACarGoingAwayIsLetGo)
{
    Vehicle* v = car();
    PlayerTest* p = player(vector3df(1100, 600, 0));
    p->setNearVehicle(v);
    p->setLastUsedVehicle(v);
    p->initDriving(true);
    // The car leaves Loose before it is deleted, so the list does not hold a dead pointer.
    // Deleting it must clear the player's three pointers to it, or the update below would walk
    // towards freed memory.
    Loose.erase(std::find(Loose.begin(), Loose.end(), v));
    delete v;
    EXPECT_EQ(nullptr, p->getNearVehicle());
    EXPECT_EQ(nullptr, p->getWalkToVehicle());
    EXPECT_EQ(nullptr, p->getLastUsedVehicle());
    p->Update();
    EXPECT_EQ(CAR_NONE, p->getCarState());
}

TEST_F(PlayerVehicleTest, ATeleportTakesTheDriverOutAtOnce)
{
    Vehicle* v = car();
    PlayerTest* p = player(vector3df(0, 0, 0));
    seat(p, v);
    // This character only marks the place: the player takes over its position exactly.
    NPC* where = spawn(PedMetatype, vector3df(5000, 200, 0));
    p->teleportTo(where);
    // No exit clip is played: the state and the seated flag are clear as teleportTo returns, and
    // the next update finishes the leaving.
    EXPECT_EQ(CAR_NONE, p->getCarState());
    EXPECT_EQ(vector3df(5000, 200, 0), p->GetPosition());
    EXPECT_EQ(0, p->getCharacterFlags() & Character::IN_VEHICLE);
    p->Update();
    EXPECT_TRUE(p->isOutOfVehicle());
    EXPECT_EQ(nullptr, p->getVehicle());
}

TEST_F(PlayerVehicleTest, ADisabledCarPutsThePlayerOutAndLetsGoOfIt)
{
    Vehicle* v = car();
    // The car is enabled first, so that disabling it below is a real change.
    v->enable();
    PlayerTest* p = player(vector3df(0, 0, 0));
    seat(p, v);
    p->setHitByVehicle(v);
    v->disable();
    // The car is let go within disable itself, in the near-car and hit-by pointers too. CAR_OUT is
    // left for the next update, which turns it into CAR_NONE.
    EXPECT_EQ(CAR_OUT, p->getCarState());
    EXPECT_EQ(nullptr, p->getVehicle());
    EXPECT_EQ(nullptr, p->getNearVehicle());
    EXPECT_EQ(nullptr, p->getHitByVehicle());
    EXPECT_EQ(0, p->getCharacterFlags() & Character::IN_VEHICLE);
    p->Update();
    EXPECT_EQ(CAR_NONE, p->getCarState());
    EXPECT_TRUE(p->isOutOfVehicle());
}

TEST_F(PlayerVehicleTest, DrivingCountsThePlayersDistance)
{
    Vehicle* v = car();
    v->enable();
    PlayerTest* p = player(vector3df(0, 0, 0));
    seat(p, v);
    v->setHeldThrottle(1);
    // 120 steps of 1/60 s make two seconds of full throttle. The car's forces go in before the
    // world's step and its results are read after it, so keep this order. The player himself is
    // not updated in the loop: his distance grows through the car.
    for (int i = 0; i < 120; ++i)
    {
        v->Update(16);
        v->UpdatePhysic(1.0f / 60);
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
        v->stepPhysic();
        v->step();
    }
    EXPECT_GT(p->getDistanceDriven(), 100);
}

TEST_F(PlayerVehicleTest, ACarSinkingInDeepWaterDrownsItsDriverAsAnExplosionKillsHim)
{
    // Deep water under the wheels once burnt the car and left the player
    // seated in it, alive, with nothing said; he goes down with it, and the
    // failure screen follows as after an explosion.
    Vehicle* v = car();
    PlayerTest* p = player(vector3df(0, 0, 0));
    seat(p, v);
    v->Update(16);
    // A few physics steps let the wheels find the ground, which the checks below require before
    // the ground under one of them is changed.
    for (int i = 0; i < 4; ++i)
    {
        v->UpdatePhysic(1.0f / 60);
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
        v->stepPhysic();
    }
    v->step();
    for (int w = 0; w < 4; ++w)
        ASSERT_TRUE(v->isWheelOnGround(w)) << w;
    ASSERT_LT(0, p->getHealth());
    // One wheel over deep water is enough. The material is written after the last physics step and
    // the very next call is Update, so no step comes between to probe the ground again.
    v->getPhysicAttributes()->m_probes[0].m_triSet =
        static_cast<std::uint16_t>(PhysicAttributes::MATERIAL_TYPE_DEATH_WATER);
    v->Update(16);
    EXPECT_TRUE(v->isBurnt());
    EXPECT_EQ(0, p->getHealth()) << "drowned with his car";
}

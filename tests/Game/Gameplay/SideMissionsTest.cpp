// The side jobs over the menu movie's text slots, the HUD's messages and
// call button, the achievements' statistics and an object manager whose
// metatypes make the jobs' checkpoints (no navigation: every random place
// is the origin). The legs' clocks and money, the offer from the driven
// vehicle and its delay, a refusal and the offer again, jobs the city
// cannot give, ten stages paid one by one with the bonus once, a clock run
// out releasing the passenger, the stage clock hidden during a story
// mission, and world objects that go while a job holds them.
#include "Game/States/MenuFixture.h"

#include "Core/BufferStream.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/SideMissions.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/AnimatedButton.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/Message.h"
#include "States/GSDialogStates.h"
#include "States/MenuState_Dialogs.h"
#include "States/MenuWidget_Dialogs.h"
#include "States/StateMachine.h"
#include "World/Checkpoint.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/LevelObject.h"
#include "World/NPC.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include "support/HudBankBuilder.h"
#include "support/MissionTableBuilder.h"
#include "support/ScriptBuilder.h"
#include "support/ObjectRecordWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace sidemissiontest
{

using namespace menutest;
using duz::core::vector3df;
using AM = AchievementManager;
using SMM = SideMissionManager;

// The statistics the jobs raise: money earned on missions, jobs done.
const int kStatMissionCash = 8;
const int kStatTaxiJobs = 45;
const int kStatAmbulanceJobs = 46;

class TestCar : public Vehicle
{
public:
    explicit TestCar(int metatype) : Vehicle(3) { setMetatype(static_cast<std::uint8_t>(metatype)); }
    vector3df GetPosition() const override { return At; }
    vector3df At;
};

class TestPlayer : public PlayerTest
{
public:
    vector3df GetPosition() const override { return At; }
    vector3df At;
};

//! A pedestrian in a pose of the test's choosing that notes its death.
class TestFare : public NPC
{
public:
    void pose(int clip) { m_currentAnim = clip; }
    void die(bool animated) override
    {
        Died = true;
        DiedAnimated = animated;
    }
    bool Died = false;
    bool DiedAnimated = true;
};

//! A job whose legs end when the test says: each stage's first leg gives
//! LegMs and StageMoney.
class ScriptedJob : public SideMission
{
public:
    void begin(const vector3df&, int, int& timer, float& money) override
    {
        timer += LegMs;
        money = StageMoney;
        if (Fare)
        {
            m_passenger = Fare;
            m_passengerAboard = FareAboard;
        }
    }
    bool pickUp(const vector3df&, int&, float&, int) override { return PickedUp; }
    bool dropOff(const vector3df&) override { return Delivered; }
    void end() override {}
    void clean() override { ++Cleaned; }
    int getMoneyReward() const override { return 3000; }
    int getGoalMessage() const override { return 12487; }
    int getStartMessage() const override { return 12486; }
    int getEndMessage() const override { return 12499; }
    int getObj1Message() const override { return 12488; }
    int getObj2Message() const override { return 12489; }

    int LegMs = 60000;
    float StageMoney = 100;
    bool PickedUp = false;
    bool Delivered = false;
    int Cleaned = 0;
    Character* Fare = nullptr;
    //! The fare rides hidden in the car.
    bool FareAboard = false;

protected:
    void recordCompleted() override {}
};

class SideMissionsTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        Application* app = Application::GetInstance();
        Events = new EventManager();
        app->setEventManager(Events);
        testsupport::HudBankBuilder bank;
        bank.landscape();
        put("huds.bsprite", bank.bank());
        Driver->addLoadableName("./huds.png");
        Hud.reset(new CHudManager());
        CHudManager::setInstance(Hud.get());
        ScriptManager::tearDown();
        WantedLevelManager::tearDown();
        AIManager::tearDown();

        testsupport::MissionTableBuilder stats;
        stats.standardStats();
        Achievements = stats.achievements();
        BufferStream stream(0, static_cast<int>(Achievements.size()), &Achievements[0]);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(AM::load(stream));
        testing::internal::GetCapturedStdout();
        AM::init();

        LevelObject::setup();
        makeObjectManager({22, 23, 24, 27});
        Player.reset(new TestPlayer());
        ScriptManager::s_playerTest = Player.get();
        std::srand(5);
    }
    void TearDown() override
    {
        SMM::clean();
        GameObjectManager::Clear();
        Cars.clear();
        ScriptManager::s_playerTest = nullptr;
        Player.reset();
        AIManager::tearDown();
        WantedLevelManager::tearDown();
        ScriptManager::tearDown();
        CameraManager::clean();
        AM::clear();
        LevelObject::setup();
        CHudManager::setInstance(nullptr);
        Hud.reset();
        MenuFixture::TearDown();
    }

    //! The object manager over metatypes whose checkpoint types are those
    //! listed (radius 300); the rest are placeholders.
    static void makeObjectManager(const std::vector<int>& checkpointTypes)
    {
        using testsupport::ObjectRecordWriter;
        std::vector<ObjectRecordWriter::Sized> records;
        for (int m = 0; m < 200; ++m)
        {
            bool checkpoint = false;
            for (int c : checkpointTypes)
                checkpoint = checkpoint || c == m;
            if (!checkpoint)
            {
                records.push_back({ObjectRecordWriter::placeholder()});
                continue;
            }
            testsupport::CheckpointDesc d;
            d.marker.head.type = 6;
            d.marker.head.name = "checkpoint_" + std::to_string(m);
            d.marker.head.flags = 0;
            d.radius = 300;
            records.push_back({ObjectRecordWriter::checkpoint(d)});
        }
        static std::string table;
        table = ObjectRecordWriter::table(records);
        GameObjectManager::Clear();
        GameObjectManager::s_gom =
            new GameObjectManager(reinterpret_cast<const unsigned char*>(table.data()), static_cast<int>(table.size()));
    }

    //! A fixed checkpoint of the city (a hospital, a depot): disabled, in
    //! list 2, at a place.
    static Checkpoint* cityCheckpoint(int metatype, const vector3df& at)
    {
        auto* c = dynamic_cast<Checkpoint*>(GameObjectManager::s_gom->CreateGameObjectFromMetatype(metatype));
        EXPECT_NE(nullptr, c);
        if (!c)
            return nullptr;
        c->SetPosition(at);
        GameObjectManager::s_gom->Add(c, 2);
        return c;
    }

    //! The player seated in a new car of the metatype at a place.
    TestCar* drive(int metatype, const vector3df& at = vector3df(40000, 0, 0))
    {
        Cars.emplace_back(new TestCar(metatype));
        TestCar* car = Cars.back().get();
        car->At = at;
        Player->setVehicle(car);
        Player->setCharacterFlags(Player->getCharacterFlags() | Character::IN_VEHICLE);
        return car;
    }
    void walk()
    {
        Player->setCharacterFlags(Player->getCharacterFlags() & ~Character::IN_VEHICLE);
        Player->setVehicle(nullptr);
    }

    //! The offer's first frame (the job chosen, its delay drawn), then the
    //! frames until it is offered; answers the delay (-1: never offered).
    int offer()
    {
        SMM::update(0);
        if (SMM::s_step != 1)
            return -1;
        const int delay = SMM::s_nextMissionTimer;
        SMM::update(delay - 1);
        if (SMM::s_step != 1)
            return -1;
        SMM::update(1);
        return SMM::s_step == 2 ? delay : -1;
    }
    //! A scripted job in place of the taxi's (made by init).
    ScriptedJob* scriptedTaxi()
    {
        delete SMM::s_taxiSideMission;
        auto* job = new ScriptedJob();
        SMM::s_taxiSideMission = job;
        return job;
    }
    //! Frames of ms until the manager's step is one of the two, at most n.
    static void runUntil(int stepA, int stepB, int ms = 1, int n = 50)
    {
        for (int i = 0; i < n && SMM::s_step != stepA && SMM::s_step != stepB; ++i)
            SMM::update(ms);
    }

    static std::string slot(int e)
    {
        const char* text = MenuManager::getInstance()->getText(e);
        return text ? text : "<none>";
    }
    static int stat(int n) { return AM::getStatFromID(n) ? AM::getStatFromID(n)->getValue() : -1; }
    bool callButtonOn() const { return Hud->isRadioCBOn(); }

    //! A story mission without a title bank, run into its state 4.
    void runStoryMission()
    {
        testsupport::MissionTableBuilder b;
        testsupport::MissionTableBuilder::MissionRecord r;
        r.cashReward = 100;
        b.mission(r);
        put("Missions.gmap", b.missions());
        ScriptManager* scripts = ScriptManager::getInstance();
        ASSERT_TRUE(scripts->loadMissions("./Missions.gmap"));
        Mission* m = scripts->getMission();
        ASSERT_TRUE(m->start(0, -1));
        for (int ms : {500, 3000, 1000, 1000})
            m->update(ms);
        ASSERT_EQ(Mission::STATE_RUNNING, m->getState());
    }

    EventManager* Events = nullptr;
    std::string Achievements;
    std::unique_ptr<CHudManager> Hud;
    std::unique_ptr<TestPlayer> Player;
    std::vector<std::unique_ptr<TestCar>> Cars;
};

// ---- legs ----

TEST_F(SideMissionsTest, LegsGetTimeAndMoneyByDistanceRateAndStage)
{
    struct Case
    {
        float distance;
        int rate, stage;
        int ms;
        float money;
    };
    const Case cases[] = {
        // Stage 1 of a taxi job 40000 away: 150 x 0.4 x 0.975 = 58.5 s.
        {40000, 150, 1, 58000, 0},
        // Later stages take less time a unit.
        {40000, 80, 2, 30000, 0},
        {100000, 80, 10, 60000, 0},
        // Below 30 s, exactly 30.
        {1000, 150, 1, 30000, 0},
        {0, 150, 1, 30000, 0},
        // Beyond any city the clock stays within an int.
        {1e12f, 150, 1, 2000000000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ms, SideMission::calculateTime(vector3df(0, 0, 0), vector3df(c.distance, 0, 0), c.rate, c.stage))
            << c.distance << " at " << c.rate << " in stage " << c.stage;
    EXPECT_FLOAT_EQ(40.0f, SideMission::calculateMoney(vector3df(0, 0, 0), vector3df(0, 40000, 0), 100, 1));
    EXPECT_FLOAT_EQ(150.0f, SideMission::calculateMoney(vector3df(0, 0, 0), vector3df(0, 40000, 0), 75, 5));

    // The random places of each stage: 33000-43000 units away in the
    // first, 60000-70000 in the tenth.
    int min = 0, max = 0;
    SideMission::getRange(min, max, 1, 300, 400, 600, 700);
    EXPECT_EQ(33000, min);
    EXPECT_EQ(43000, max);
    SideMission::getRange(min, max, 10, 300, 400, 600, 700);
    EXPECT_EQ(60000, min);
    EXPECT_EQ(70000, max);
}

// ---- the offer ----

TEST_F(SideMissionsTest, TheDrivenVehicleChoosesTheJobOfferedTwoToThreeSecondsLater)
{
    cityCheckpoint(SideMission::CHECKPOINT_HOSPITAL, vector3df(5000, 0, 0));
    cityCheckpoint(SideMission::CHECKPOINT_DEPOT, vector3df(-5000, 0, 0));
    // The job of each vehicle: 0 taxi, 1 ambulance, 2 delivery, -1 none.
    const int metatypes[] = {153, 5, 39, 112};
    const int which[] = {0, 1, 2, -1};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(metatypes[i]);
        SMM::init();
        drive(metatypes[i]);
        const int delay = offer();
        SideMission* jobs[] = {SMM::s_taxiSideMission, SMM::s_ambulanceSideMission, SMM::s_deliverySideMission};
        if (which[i] < 0)
        {
            EXPECT_EQ(-1, delay);
            EXPECT_EQ(0, SMM::s_step);
            EXPECT_EQ(nullptr, SMM::s_currentMission);
            EXPECT_FALSE(callButtonOn());
            continue;
        }
        EXPECT_GE(delay, 2000);
        EXPECT_LE(delay, 2999);
        EXPECT_EQ(jobs[which[i]], SMM::s_currentMission);
        EXPECT_TRUE(callButtonOn());
        EXPECT_FALSE(SMM::isInSideMission());
        EXPECT_TRUE(SMM::isMissionAvailable());
        EXPECT_EQ(SideMission::NO_CLOCK, SMM::s_currentMission->getTimer());
        EXPECT_EQ(1, SMM::s_currentMission->getStage());
    }
}

// On foot nothing is chosen; a vehicle whose job the city cannot give (no
// hospital, no depot, no checkpoint type for the fare) is not offered one.
TEST_F(SideMissionsTest, NoOfferOnFootOrForAJobTheCityCannotGive)
{
    SMM::init();
    for (int i = 0; i < 10; ++i)
        SMM::update(1000);
    EXPECT_EQ(0, SMM::s_step);
    EXPECT_EQ(0, SMM::initMission());

    for (int metatype : {5, 39})
    {
        SCOPED_TRACE(metatype);
        drive(metatype);
        EXPECT_EQ(-1, offer());
        EXPECT_EQ(nullptr, SMM::s_currentMission);
        EXPECT_EQ(metatype, SMM::initMission());
        EXPECT_EQ(nullptr, SMM::s_currentMission);
    }

    // Without the fare's checkpoint type the taxi gives nothing either.
    SMM::clean();
    makeObjectManager({22, 23, 24});
    SMM::init();
    drive(153);
    EXPECT_EQ(-1, offer());
}

TEST_F(SideMissionsTest, ARefusedOfferComesBackTwoToThreeSecondsLater)
{
    SMM::init();
    drive(153);
    ASSERT_GT(offer(), 0);
    // The confirmation's refusal.
    SMM::stop(true);
    EXPECT_EQ(0, SMM::s_step);
    EXPECT_EQ(nullptr, SMM::s_currentMission);
    EXPECT_FALSE(callButtonOn());
    EXPECT_EQ("<none>", slot(MenuManager::TEXT_MISSION_OBJECTIVE)) << "nothing was running: no failure text";

    const int again = offer();
    EXPECT_GE(again, 2000);
    EXPECT_LE(again, 2999);
    EXPECT_EQ(SMM::s_taxiSideMission, SMM::s_currentMission);
    EXPECT_TRUE(callButtonOn());
}

// The call button shows on the driving HUD while a job is offered; its
// release asks for the confirmation (the button goes), only while offered.
TEST_F(SideMissionsTest, TheDrivingHudShowsTheCallButtonWhileAJobIsOffered)
{
    SMM::init();
    Hud->driving();
    Hud->show();
    EXPECT_FALSE(Hud->radioCBButton->isVisible());
    drive(153);
    SMM::update(0);
    Events->refresh();
    EXPECT_TRUE(Events->getReceivers(EVENT_VIRTUAL_BUTTON).empty()) << "nothing offered, nothing listened to";
    SMM::update(SMM::s_nextMissionTimer);
    ASSERT_EQ(2, SMM::s_step);
    Events->refresh();
    EXPECT_EQ(1u, Events->getReceivers(EVENT_VIRTUAL_BUTTON).size());
    EXPECT_TRUE(Hud->radioCBButton->isVisible());
    // Hidden and shown again (a menu over the game) it comes back.
    Hud->hide();
    EXPECT_FALSE(Hud->radioCBButton->isVisible());
    Hud->show();
    EXPECT_TRUE(Hud->radioCBButton->isVisible());
    // On foot the walking HUD never shows it; back at the wheel it is there.
    Hud->walking();
    EXPECT_FALSE(Hud->radioCBButton->isVisible());
    Hud->driving();
    EXPECT_TRUE(Hud->radioCBButton->isVisible());

    // Another button's release, or a press of this one, changes nothing.
    Events->raise(EvVirtualButton(EvVirtualButton::VB_RELEASED, EvVButton::ButtonType::BT_RADIO));
    Events->raise(EvVirtualButton(EvVirtualButton::VB_PRESSED, SMM::CALL_BUTTON));
    EXPECT_TRUE(callButtonOn());
    EXPECT_EQ(0, StateMachine::getInstance()->getStateCount());
    Events->raise(EvVirtualButton(EvVirtualButton::VB_RELEASED, SMM::CALL_BUTTON));
    EXPECT_FALSE(callButtonOn());
    EXPECT_FALSE(Hud->radioCBButton->isVisible());
    EXPECT_EQ(2, SMM::s_step) << "waiting for the answer";
    // The question is over the game, asked once.
    EXPECT_NE(nullptr, dynamic_cast<GSSideMissionMenu*>(StateMachine::getInstance()->getTopState()));
    Events->raise(EvVirtualButton(EvVirtualButton::VB_RELEASED, SMM::CALL_BUTTON));
    EXPECT_EQ(1, StateMachine::getInstance()->getStateCount());
    StateMachine::getInstance()->popState();
    Events->refresh();
    EXPECT_TRUE(Events->getReceivers(EVENT_VIRTUAL_BUTTON).empty());

    // Refused, then offered again: cleaned, the manager stops listening.
    SMM::stop(true);
    ASSERT_GT(offer(), 0);
    SMM::clean();
    Events->refresh();
    EXPECT_TRUE(Events->getReceivers(EVENT_VIRTUAL_BUTTON).empty());
    EXPECT_FALSE(callButtonOn());
}

// ---- stages ----

// Stage 1 of a taxi job 40000 units from the fare: 58 s and 40 money, the
// clock in the timer slot; the fare picked up and driven to the
// destination pays 40.
TEST_F(SideMissionsTest, ATaxiStagePaysItsMoneyWhenTheFareIsDelivered)
{
    SMM::init();
    TestCar* car = drive(153, vector3df(40000, 0, 0));
    const int checkpointsCounted = GameObjectManager::s_gom->GetGameObjectCountOfType(6);
    ASSERT_GT(offer(), 0);
    SMM::confirm();
    runUntil(5, 5);
    SMM::update(0);
    auto* taxi = static_cast<TaxiSideMission*>(SMM::s_taxiSideMission);
    ASSERT_EQ(2, taxi->getPhase());
    EXPECT_EQ(checkpointsCounted + 1, GameObjectManager::s_gom->GetGameObjectCountOfType(6));
    EXPECT_EQ(58000, taxi->getTimer());
    EXPECT_FLOAT_EQ(40.0f, taxi->getMoney());
    ASSERT_NE(nullptr, taxi->getTarget());
    EXPECT_EQ(SideMission::CHECKPOINT_PICKUP, taxi->getTarget()->GetMetatype());
    EXPECT_TRUE(taxi->getTarget()->isEnabled());
    EXPECT_NE(0, taxi->getTarget()->getFlags() & LevelObject::FLAG_ON_MINIMAP);
    SMM::draw();
    EXPECT_EQ("0:58.0", slot(MenuManager::TEXT_TIMER));
    EXPECT_EQ(12488, Hud->message->getTextId());

    // Outside the fare's radius nothing happens; inside, the car stops and
    // the destination appears.
    car->At = vector3df(301, 0, 0);
    SMM::update(1000);
    EXPECT_EQ(2, taxi->getPhase());
    car->At = vector3df(300, 0, 0);
    SMM::update(0);
    EXPECT_TRUE(car->isImmobilized());
    ASSERT_NE(nullptr, taxi->getTarget());
    EXPECT_EQ(SideMission::CHECKPOINT_DESTINATION, taxi->getTarget()->GetMetatype());
    EXPECT_EQ(57000 + 30000, taxi->getTimer()) << "the destination lies 300 away: 30 s more";
    EXPECT_EQ(SideMission::BOARDING_MS, taxi->getBoardingDelay());
    // Boarding takes 500 ms, behind a fade; then the car goes on.
    SMM::update(499);
    EXPECT_EQ(2, taxi->getPhase());
    EXPECT_EQ(0, StateMachine::getInstance()->getStateCount());
    SMM::update(1);
    EXPECT_EQ(3, taxi->getPhase());
    EXPECT_NE(nullptr, dynamic_cast<GSFade*>(StateMachine::getInstance()->getTopState()));
    EXPECT_FALSE(car->isImmobilized());
    StateMachine::getInstance()->popState();
    SMM::update(0);
    EXPECT_EQ(12489, Hud->message->getTextId());

    const int cash = Player->getCash();
    runUntil(3, 0);
    EXPECT_EQ(3, SMM::s_step) << "the next stage";
    EXPECT_EQ(cash + 40, Player->getCash());
    EXPECT_EQ(40, stat(kStatMissionCash));
    EXPECT_EQ(2, taxi->getStage());
    EXPECT_EQ(nullptr, taxi->getTarget());
    int checkpoints = 0;
    for (int l = 0; l < 3; ++l)
        for (LevelObject* o = GameObjectManager::s_gom->GetFirst(l); o; o = o->getNext())
            checkpoints += o->getKind() == 6 ? 1 : 0;
    EXPECT_EQ(0, checkpoints) << "both of the stage's checkpoints are gone";
    EXPECT_EQ(checkpointsCounted, GameObjectManager::s_gom->GetGameObjectCountOfType(6)) << "each counted off once";
    EXPECT_FALSE(car->isImmobilized()) << "no fare to get out: the car goes on";
}

// Ten stages: each pays its own money as it ends (the time left goes on
// into the next), the tenth adds the bonus once, the job is done, its
// statistic raised by one, and the same vehicle is offered the job again.
TEST_F(SideMissionsTest, TenStagesPayEachStageAndTheBonusOnce)
{
    SMM::init();
    TestCar* car = drive(153, vector3df(40000, 0, 0));
    ASSERT_GT(offer(), 0);
    SMM::confirm();
    auto* taxi = static_cast<TaxiSideMission*>(SMM::s_taxiSideMission);
    const int cash = Player->getCash();
    int paid = 0;
    for (int stage = 1; stage <= 10; ++stage)
    {
        SCOPED_TRACE(stage);
        car->At = vector3df(40000, 0, 0);
        runUntil(5, 5);
        SMM::update(0);
        ASSERT_EQ(2, taxi->getPhase());
        const float money = 100.0f * 0.4f * static_cast<float>(stage);
        EXPECT_FLOAT_EQ(money, taxi->getMoney());
        car->At = vector3df(0, 0, 0);
        runUntil(3, 0, 500);
        paid += static_cast<int>(money);
        if (stage < 10)
        {
            ASSERT_EQ(3, SMM::s_step);
            EXPECT_EQ(cash + paid, Player->getCash());
            EXPECT_EQ(0, stat(kStatTaxiJobs));
        }
    }
    EXPECT_EQ(0, SMM::s_step);
    EXPECT_EQ(cash + paid + 3000, Player->getCash());
    EXPECT_EQ(paid + 3000, stat(kStatMissionCash));
    EXPECT_EQ(SideMission::RESULT_DONE, taxi->getResult());
    EXPECT_EQ(1, stat(kStatTaxiJobs));
    EXPECT_EQ(0, stat(kStatAmbulanceJobs));
    EXPECT_EQ(12499, Hud->message->getTextId());
    EXPECT_EQ(SideMission::TEXT_ALL_STAGES_DONE, Hud->message2->getTextId());

    // Nothing more is paid, and the job comes again.
    SMM::update(1000);
    EXPECT_EQ(cash + paid + 3000, Player->getCash());
    EXPECT_GT(offer(), 0);
    EXPECT_EQ(1, SMM::s_currentMission->getStage());
}

// The clock running out fails the job: the failure text, the stage's money
// lost, the passenger back to the city (dead at once when injured, else
// walking off under a new controller; one riding hidden in the car shown
// again), the job's world objects cleaned.
TEST_F(SideMissionsTest, AClockRunOutReleasesThePassenger)
{
    enum Fare
    {
        Waiting,
        Injured,
        Aboard
    };
    for (Fare kind : {Waiting, Injured, Aboard})
    {
        const bool injured = kind == Injured;
        SCOPED_TRACE(kind);
        SMM::init();
        ScriptedJob* job = scriptedTaxi();
        auto* fare = new TestFare();
        fare->pose(injured ? SideMission::ANIM_INJURED : kind == Waiting ? SideMission::ANIM_WAVE : -1);
        GameObjectManager::s_gom->Add(fare, 2);
        if (kind == Aboard)
            fare->hide();
        job->Fare = fare;
        job->FareAboard = kind == Aboard;
        job->LegMs = 5000;
        drive(153);
        ASSERT_GT(offer(), 0);
        SMM::confirm();
        runUntil(5, 5);
        SMM::update(0);
        ASSERT_EQ(fare, job->getPassenger());
        const int cash = Player->getCash();

        SMM::update(4999);
        EXPECT_EQ(2, job->getPhase());
        SMM::update(1);
        EXPECT_EQ(0, job->getPhase());
        EXPECT_EQ(SideMission::RESULT_FAILED, job->getResult());
        EXPECT_EQ(SideMission::NO_CLOCK, job->getTimer());
        EXPECT_EQ(0, job->getReward());
        EXPECT_EQ(1, job->Cleaned);
        EXPECT_EQ(nullptr, job->getPassenger());
        EXPECT_EQ(SideMission::TEXT_FAILED, Hud->message->getTextId());
        EXPECT_EQ(GameObjectManager::s_gom->getObjectList(0), fare->getList());
        EXPECT_NE(0, fare->getFlags() & LevelObject::FLAG_SPAWNED) << "despawnable again";
        EXPECT_EQ(injured, fare->Died);
        if (injured)
        {
            EXPECT_FALSE(fare->DiedAnimated) << "at once";
        }
        EXPECT_EQ(!injured, AIManager::getInstance()->getController(fare) != nullptr);
        if (kind == Aboard)
        {
            EXPECT_NE(0, fare->getFlags() & LevelObject::FLAG_SHOWN) << "shown again";
        }

        SMM::update(0);
        EXPECT_EQ(0, SMM::s_step);
        EXPECT_EQ(cash, Player->getCash()) << "nothing paid";
        SMM::draw();
        EXPECT_EQ("<none>", slot(MenuManager::TEXT_TIMER));
        AIManager::getInstance()->removeAI(fare);
        GameObjectManager::s_gom->RemoveAndDestroy(fare);
        SMM::clean();
    }
}

// Leaving the vehicle holds the stage's phases, not its clock.
TEST_F(SideMissionsTest, OnFootTheStageWaitsButTheClockRuns)
{
    SMM::init();
    ScriptedJob* job = scriptedTaxi();
    drive(153);
    ASSERT_GT(offer(), 0);
    SMM::confirm();
    runUntil(5, 5);
    SMM::update(0);
    ASSERT_EQ(2, job->getPhase());
    job->PickedUp = true;
    walk();
    SMM::update(1000);
    EXPECT_EQ(2, job->getPhase());
    EXPECT_EQ(59000, job->getTimer());
    drive(153);
    SMM::update(0);
    EXPECT_EQ(3, job->getPhase());
}

// During a story mission no job is offered and no stage clock shows; the
// offer comes once the mission is over.
TEST_F(SideMissionsTest, NothingShowsDuringAStoryMission)
{
    SMM::init();
    ScriptedJob* job = scriptedTaxi();
    drive(153);
    ASSERT_GT(offer(), 0);
    SMM::confirm();
    runUntil(5, 5);
    SMM::update(0);
    ASSERT_EQ(2, job->getPhase());
    SMM::draw();
    EXPECT_EQ("1:00.0", slot(MenuManager::TEXT_TIMER));
    MenuManager::getInstance()->setText(MenuManager::TEXT_TIMER, "story");

    runStoryMission();
    SMM::update(100);
    SMM::draw();
    EXPECT_EQ("story", slot(MenuManager::TEXT_TIMER)) << "the story's clock is left alone";
    SMM::stop(false);
    EXPECT_EQ("<none>", slot(MenuManager::TEXT_TIMER));

    MenuManager::getInstance()->setText(MenuManager::TEXT_TIMER, "story");
    SMM::update(0);
    ASSERT_EQ(1, SMM::s_step);
    for (int i = 0; i < 5; ++i)
        SMM::update(1000);
    EXPECT_EQ(1, SMM::s_step) << "not offered while the story runs";
    EXPECT_FALSE(SMM::isMissionAvailable());
    SMM::draw();
    EXPECT_EQ("story", slot(MenuManager::TEXT_TIMER));

    ScriptManager::getInstance()->getMission()->idle();
    SMM::update(0);
    EXPECT_EQ(2, SMM::s_step);
    EXPECT_TRUE(callButtonOn());
}

// A passenger or checkpoint the world deletes while a job holds it is
// forgotten, and the job runs on (here to its clock's end).
TEST_F(SideMissionsTest, WorldObjectsDeletedUnderAJobAreForgotten)
{
    cityCheckpoint(SideMission::CHECKPOINT_HOSPITAL, vector3df(0, 0, 0));
    SMM::init();
    TestCar* car = drive(5, vector3df(40000, 0, 0));
    ASSERT_GT(offer(), 0);
    SMM::confirm();
    runUntil(5, 5);
    SMM::update(0);
    auto* ambulance = static_cast<AmbulanceSideMission*>(SMM::s_ambulanceSideMission);
    ASSERT_NE(nullptr, ambulance->getPatientCheckpoint());
    GameObjectManager::s_gom->RemoveAndDestroy(ambulance->getPatientCheckpoint());
    EXPECT_EQ(nullptr, ambulance->getPatientCheckpoint());
    car->At = vector3df(0, 0, 0);
    SMM::update(1000);
    EXPECT_EQ(2, ambulance->getPhase()) << "no patient to pick up";

    Checkpoint* hospital = ambulance->getHospitals()[0];
    GameObjectManager::s_gom->RemoveAndDestroy(hospital);
    EXPECT_TRUE(ambulance->getHospitals().empty());
    EXPECT_FALSE(ambulance->isPlayable());
    runUntil(6, 0, 10000);
    EXPECT_EQ(SideMission::RESULT_FAILED, ambulance->getResult());
}

// The ambulance: the patient's checkpoint, then every hospital enabled
// with the time to the nearest; any hospital takes the patient.
TEST_F(SideMissionsTest, TheAmbulanceDrivesToTheNearestHospital)
{
    Checkpoint* far = cityCheckpoint(SideMission::CHECKPOINT_HOSPITAL, vector3df(0, 90000, 0));
    Checkpoint* near = cityCheckpoint(SideMission::CHECKPOINT_HOSPITAL, vector3df(0, 40000, 0));
    SMM::init();
    TestCar* car = drive(5, vector3df(40000, 0, 0));
    ASSERT_GT(offer(), 0);
    SMM::confirm();
    runUntil(5, 5);
    SMM::update(0);
    auto* ambulance = static_cast<AmbulanceSideMission*>(SMM::s_ambulanceSideMission);
    EXPECT_EQ(58000, ambulance->getTimer());
    EXPECT_FLOAT_EQ(30.0f, ambulance->getMoney());
    EXPECT_FALSE(near->isEnabled());

    car->At = vector3df(0, 0, 0);
    SMM::update(0);
    EXPECT_EQ(3, ambulance->getPhase());
    EXPECT_NE(nullptr, dynamic_cast<GSFade*>(StateMachine::getInstance()->getTopState())) << "the patient lifted in";
    StateMachine::getInstance()->popState();
    EXPECT_EQ(nullptr, ambulance->getPatientCheckpoint());
    EXPECT_TRUE(near->isEnabled());
    EXPECT_TRUE(far->isEnabled());
    // 80 x 0.4 x 0.975 = 31.2 s to the nearer one.
    EXPECT_EQ(58000 + 31000, ambulance->getTimer());
    EXPECT_FLOAT_EQ(60.0f, ambulance->getMoney());
    SMM::update(0);
    car->At = vector3df(0, 90000 - 300, 0);
    SMM::update(0);
    EXPECT_EQ(5, ambulance->getPhase());
    EXPECT_FALSE(near->isEnabled());
    EXPECT_FALSE(far->isEnabled());
    EXPECT_EQ(GameObjectManager::s_gom->getObjectList(2), near->getList());
}

// The question asks with the offered job's own start message; yes hands
// the job on to its start, no stops it and the offer is gone.
TEST_F(SideMissionsTest, TheQuestionAsksWithTheJobsMessageAndTheAnswerStartsOrStopsTheJob)
{
    StateMachine* machine = StateMachine::getInstance();
    for (bool yes : {true, false})
    {
        ScriptedJob job;
        SMM::s_currentMission = &job;
        SMM::s_step = 2;
        machine->pushState<GSSideMissionMenu>();
        auto* question = dynamic_cast<Menus::Confirm*>(Manager->getState("Confirm"));
        ASSERT_NE(nullptr, question);
        ASSERT_NE(nullptr, question->GetWidget());
        EXPECT_EQ(12486, question->GetWidget()->GetMessage());
        frame(100);
        ZevezeRO::Event e;
        e.type = ZevezeRO::EVENT_RELEASE;
        e.character = find(yes ? "widgetConfirm.btnYes" : "widgetConfirm.btnNo");
        ASSERT_NE(nullptr, e.character);
        e.name = e.character->get_name().c_str();
        Manager->getMenuFX()->SendEvent(e);
        frame(16);
        EXPECT_EQ(0, machine->getStateCount()) << yes;
        EXPECT_EQ(yes ? 4 : 0, SMM::s_step) << yes;
        EXPECT_EQ(yes ? &job : nullptr, SMM::s_currentMission) << yes;
        SMM::s_currentMission = nullptr;
        SMM::s_step = 0;
    }
}

// A job freezes the story's running scripts while it runs; its end lets
// them run on.
TEST_F(SideMissionsTest, AJobFreezesTheRunningScriptsUntilItStops)
{
    testsupport::ScriptBuilder b;
    b.script().command("Wait", {100000});
    const std::string bytes = b.file();
    BufferStream file(0, static_cast<int>(bytes.size()), const_cast<char*>(bytes.data()));
    ScriptManager* scripts = ScriptManager::getInstance();
    ASSERT_TRUE(scripts->loadScripts(file));
    Script* story = scripts->findScript(0);
    ASSERT_NE(nullptr, story);
    story->setState(Script::Running, -1);
    ScriptedJob job;
    job.start();
    EXPECT_EQ(Script::Frozen, story->getState());
    job.stop(false);
    EXPECT_EQ(Script::Running, story->getState());
}

} // namespace sidemissiontest


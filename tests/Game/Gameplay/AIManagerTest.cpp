// The AI manager: which controller an AI type gets and where it starts, the
// list of controllers (one per subject, the newest kept), their removal by
// the subjects' events, also while the controller itself is being told an
// event, and listening again after a city unload.
#include "Gameplay/AIManager.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Gameplay/NPCController.h"
#include "Gameplay/WantedLevelManager.h"
#include "World/NPC.h"
#include "World/Vehicle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantorel::ai;

namespace
{

// What the controllers heard and which of them are gone.
struct ControllerLog
{
    std::vector<int> heard;
    int deleted = 0;
};

// A police officer's controller stand-in: steps its table and logs.
class LoggingNPCController : public NPCController
{
public:
    LoggingNPCController(NPC* npc, const Transition& table, StateID start, ControllerLog& log)
        : NPCController(start, npc, table), m_log(log)
    {
        Application::GetInstance()->getEventManager()->attach(EVENT_NPC, this);
    }
    ~LoggingNPCController() override
    {
        Application::GetInstance()->getEventManager()->detach(EVENT_NPC, this);
        ++m_log.deleted;
    }
    bool onEvent(const IEvent* event, const EventManager* manager) override
    {
        m_log.heard.push_back(event->getEventID());
        return NPCController::onEvent(event, manager);
    }
    void switchState(StateID next, TransitionCondition condition) override
    {
        state = next;
        // As the police's knock-down and the despawns do: the NPC's own
        // departure, announced while this controller is being told.
        if (condition == CondArrived)
            Application::GetInstance()->getEventManager()->raise(EvNPCDeath(npc));
        else if (condition == CondTargetSighted)
            Application::GetInstance()->getEventManager()->raise(EvNPCDespawn(npc));
    }

private:
    ControllerLog& m_log;
};

// A vehicle controller stand-in: a halt deactivates its car.
class LoggingVehicleController : public ::IEventReceiver
{
public:
    LoggingVehicleController(Vehicle* car, ControllerLog& log) : m_car(car), m_log(log)
    {
        Application::GetInstance()->getEventManager()->attach(EVENT_NPC_VEHICLE, this);
    }
    ~LoggingVehicleController() override
    {
        Application::GetInstance()->getEventManager()->detach(EVENT_NPC_VEHICLE, this);
        ++m_log.deleted;
    }
    bool onEvent(const IEvent* event, const EventManager* manager) override
    {
        m_log.heard.push_back(event->getEventID());
        if (event->getEventID() == EVENT_NPC_VEHICLE)
        {
            const auto* e = static_cast<const EvNPCVehicle*>(event);
            if (e->vehicle == m_car && e->condition == CondHalted)
                const_cast<EventManager*>(manager)->raise(EvVehicleDeactivated(m_car));
            else if (e->vehicle == m_car && e->condition == CondTargetLost)
                const_cast<EventManager*>(manager)->raise(EvVehicleDestroyed(m_car));
            else if (e->vehicle == m_car && e->condition == CondArrived)
                AIManager::getInstance()->removeAI(m_car);
        }
        return false;
    }

private:
    Vehicle* m_car;
    ControllerLog& m_log;
};

class AIManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Application::ResetInstance();
        Events = new EventManager();
        Application::GetInstance()->setEventManager(Events);
        AIManager::tearDown();
        WantedLevelManager::tearDown();
    }
    void TearDown() override
    {
        AIManager::tearDown();
        WantedLevelManager::tearDown();
        Application::ResetInstance();
    }
    //! A controller stand-in of an NPC, listening to EvNPC as controllers do.
    LoggingNPCController* npcController(NPC* npc, const Transition& table, StateID start)
    {
        auto* c = new LoggingNPCController(npc, table, start, Log);
        AIManager::getInstance()->addController(npc, c);
        return c;
    }
    EventManager* Events = nullptr;
    ControllerLog Log;
};

TEST(AIManagerTypes, StartStatesAndTablesByType)
{
    struct Case
    {
        int type;
        StateID requested;
        int npcStart;
        const Transition* npcTable;
        int vehicleStart;
        const Transition* vehicleTable;
    };
    const Case cases[] = {
        {0, StateIdle, StateFollowPath, &civ_passive, StateFollowPath, &civ_vehicle},
        {0, StateFlee, StateFlee, &civ_passive, StateFlee, &civ_vehicle},
        {1, StateIdle, StateFollowPath, &civ_agressive, -1, nullptr},
        {2, StateAttack, StateAttack, &civ_agressive, -1, nullptr},
        {3, StateIdle, StateFollowPath, &cop, StateFollowPath, &cop_vehicle},
        {3, StateWait, StateWait, &cop, StateWait, &cop_vehicle},
        {4, StateIdle, -1, nullptr, -1, nullptr},
        {5, StateIdle, StateGuardPost, &guard, -1, nullptr},
        {6, StateIdle, StateFollowPath, &npc_scripted, StateIdle, &scripted_vehicle},
        {6, StateAttack, StateAttack, &npc_scripted, StateAttack, &scripted_vehicle},
        {-1, StateIdle, -1, nullptr, -1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " requested " << c.requested);
        EXPECT_EQ(c.npcStart, AIManager::npcStartState(c.type, c.requested));
        EXPECT_EQ(c.npcTable, AIManager::npcTable(c.type));
        EXPECT_EQ(c.vehicleStart, AIManager::vehicleStartState(c.type, c.requested));
        EXPECT_EQ(c.vehicleTable, AIManager::vehicleTable(c.type));
    }
}

TEST_F(AIManagerTest, AnInvalidTypeIsReportedAndAddsNothing)
{
    NPC odd;
    odd.setAIKind(4);
    testing::internal::CaptureStdout();
    AIManager::getInstance()->addAI(&odd, StateIdle);
    NPC walker;
    walker.setAIKind(0);
    AIManager::getInstance()->addAI(&walker, StateIdle);
    Vehicle car;
    car.setKindOfVehicle(4);
    AIManager::getInstance()->addAI(&car, StateIdle);
    EXPECT_EQ("AIManager was asked to addAI on an invalid AI Type: 4\n", testing::internal::GetCapturedStdout())
        << "one line, for the NPC only";
    EXPECT_EQ(1, AIManager::getInstance()->getNPCControllerCount()) << "the walker's only";
    EXPECT_EQ(nullptr, AIManager::getInstance()->getController(&odd));
    EXPECT_EQ(0, AIManager::getInstance()->getVehicleControllerCount());
}

TEST_F(AIManagerTest, OneControllerPerSubjectThePoliceToldTheLevelAtOnce)
{
    NPC officer, walker;
    officer.setAIKind(NPC::AI_POLICE);
    walker.setAIKind(NPC::AI_PASSIVE);
    AIManager* ai = AIManager::getInstance();

    npcController(&officer, cop, StateFollowPath);
    ASSERT_EQ(1u, Log.heard.size());
    EXPECT_EQ(EVENT_WANTED_LEVEL_CHANGED, Log.heard[0]) << "handed at once, through its own onEvent";
    npcController(&walker, civ_passive, StateFollowPath);
    EXPECT_EQ(1u, Log.heard.size()) << "a civilian is told nothing";

    // A second controller of one NPC replaces the first, which would
    // otherwise steer it too and outlive it.
    LoggingNPCController* newer = npcController(&walker, civ_passive, StateFlee);
    EXPECT_EQ(1, Log.deleted);
    EXPECT_EQ(2, ai->getNPCControllerCount());
    EXPECT_EQ(newer, ai->getController(&walker));

    NPC stranger;
    ai->removeAI(&stranger);
    EXPECT_EQ(2, ai->getNPCControllerCount()) << "nothing for an NPC without a controller";
    ai->removeAI(&walker);
    EXPECT_EQ(nullptr, ai->getController(&walker));
    EXPECT_EQ(2, Log.deleted);
    EXPECT_NE(nullptr, ai->getController(&officer));
}

// Controllers deleted by their subjects' events, several of them while
// they are themselves being told an event (ASan watches every one).
TEST_F(AIManagerTest, SubjectsEventsDeleteControllersAlsoDuringTheirOwnDispatch)
{
    NPC a, b, c;
    Vehicle carA, carB, carC;
    AIManager* ai = AIManager::getInstance();
    npcController(&a, civ_passive, StateFollowPath);
    npcController(&b, cop, StateIdle);
    npcController(&c, civ_passive, StateFreeze);
    for (Vehicle* car : {&carA, &carB, &carC})
        ai->addController(car, new LoggingVehicleController(car, Log));
    Events->refresh();

    // Arrived: the table keeps it on its path, its switch announces the
    // NPC's death, the manager deletes it inside its own switch.
    Events->raise(EvNPC(CondArrived, &a));
    EXPECT_EQ(nullptr, ai->getController(&a));
    EXPECT_EQ(1, Log.deleted);
    // Sighted: the officer attacks and its NPC despawns.
    Events->raise(EvNPC(CondTargetSighted, &b));
    EXPECT_EQ(nullptr, ai->getController(&b));
    // A plain death from outside.
    Events->raise(EvNPCDeath(&c));
    EXPECT_EQ(0, ai->getNPCControllerCount());
    EXPECT_EQ(3, Log.deleted);

    // Halted, lost and a direct removal, each during the controller's own
    // dispatch; a despawn of a car leaves the vehicle list alone.
    Events->raise(EvNPCDespawn(&carA));
    EXPECT_EQ(3, ai->getVehicleControllerCount());
    Events->raise(EvNPCVehicle(CondHalted, &carA));
    Events->raise(EvNPCVehicle(CondTargetLost, &carB));
    Events->raise(EvNPCVehicle(CondArrived, &carC));
    EXPECT_EQ(0, ai->getVehicleControllerCount());
    EXPECT_EQ(6, Log.deleted);
    // The deleted receivers are never called again.
    const std::size_t heard = Log.heard.size();
    Events->raise(EvNPC(CondArrived, &a));
    Events->raise(EvNPCVehicle(CondHalted, &carA));
    EXPECT_EQ(heard, Log.heard.size());
}

// An event whose kind names a type it is not (a bare event of the right
// number) is ignored: the manager never reads it as the other type, past
// its end.
TEST_F(AIManagerTest, AnEventOfAnotherTypeWithASubjectsKindIsIgnored)
{
    NPC npc;
    Vehicle car;
    AIManager* ai = AIManager::getInstance();
    npcController(&npc, civ_passive, StateIdle);
    ai->addController(&car, new LoggingVehicleController(&car, Log));
    for (const int kind : {EVENT_NPC_DEATH, EVENT_NPC_DESPAWN, EVENT_VEHICLE_DESTROYED, EVENT_VEHICLE_DEACTIVATED})
    {
        const IEvent bare(kind);
        EXPECT_FALSE(ai->onEvent(&bare, Events)) << kind;
    }
    EXPECT_EQ(1, ai->getNPCControllerCount());
    EXPECT_EQ(1, ai->getVehicleControllerCount());
    EXPECT_EQ(0, Log.deleted);
}

TEST_F(AIManagerTest, CleanEmptiesAndTheNextControllerListensAgain)
{
    NPC a;
    Vehicle car;
    AIManager* ai = AIManager::getInstance();
    npcController(&a, civ_passive, StateFollowPath);
    ai->addController(&car, new LoggingVehicleController(&car, Log));
    Events->refresh();
    ASSERT_EQ(1u, Events->getReceivers(EVENT_NPC_DEATH).size());

    ai->clean();
    Events->refresh();
    EXPECT_EQ(2, Log.deleted);
    EXPECT_EQ(0, ai->getNPCControllerCount() + ai->getVehicleControllerCount());
    EXPECT_FALSE(ai->isListening());
    for (int id : {EVENT_NPC_DEATH, EVENT_NPC_DESPAWN, EVENT_VEHICLE_DESTROYED, EVENT_VEHICLE_DEACTIVATED})
        EXPECT_TRUE(Events->getReceivers(id).empty()) << id;

    // The next city: its controllers go with their subjects again.
    npcController(&a, civ_passive, StateFollowPath);
    EXPECT_TRUE(ai->isListening());
    Events->raise(EvNPCDeath(&a));
    EXPECT_EQ(0, ai->getNPCControllerCount());
    EXPECT_EQ(3, Log.deleted);
}

TEST_F(AIManagerTest, CleanedNPCsAndVehiclesDropTheirControllers)
{
    NPC walker;
    Vehicle car;
    AIManager* ai = AIManager::getInstance();
    npcController(&walker, civ_passive, StateFollowPath);
    ai->addController(&car, new LoggingVehicleController(&car, Log));
    walker.clean();
    car.clean();
    EXPECT_EQ(0, ai->getNPCControllerCount() + ai->getVehicleControllerCount());
    EXPECT_EQ(2, Log.deleted);
}

TEST_F(AIManagerTest, ABaseControllerStepsOnlyItsOwnNPCsEvents)
{
    NPC mine, other;
    NPCController controller(StateFollowPath, &mine, civ_passive);
    controller.onEvent(nullptr, Events);
    const EvNPC aimedAtOther(CondAimedAtWithGun, &other);
    controller.onEvent(&aimedAtOther, Events);
    const EvNPCVehicle vehicleEvent(CondAimedAtWithGun, nullptr);
    controller.onEvent(&vehicleEvent, Events);
    const EvNPC aimedAtMine(CondAimedAtWithGun, &mine);
    controller.onEvent(&aimedAtMine, Events);
    EXPECT_EQ(StateFollowPath, controller.getState()) << "the base switch stores nothing";
    EXPECT_EQ(&civ_passive, controller.getTransition());
}

} // namespace

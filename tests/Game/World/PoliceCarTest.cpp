// A police car that halts beside the wanted player lets out a fresh officer,
// who takes up the fight on foot once out of the car; the car's controller
// goes, and its placed driver with it.
#include "NPCFixture.h"

#include "Gameplay/AIManager.h"
#include "Gameplay/CopController.h"
#include "Gameplay/CopVehicleController.h"
#include "Gameplay/WantedLevelManager.h"
#include "World/Vehicle.h"

#include "support/CarSceneBuilder.h"

using namespace npctest;

namespace
{

class PoliceCarTest : public NPCTest
{
protected:
    void SetUp() override
    {
        NPCTest::SetUp();
        ASSERT_TRUE(testsupport::writeCarFiles("."));
        AIManager::tearDown();
        WantedLevelManager::tearDown();
        WantedLevelManager::s_bTutoWantedLevel = true;
    }
    void TearDown() override
    {
        AIManager::tearDown();
        WantedLevelManager::tearDown();
        WantedLevelManager::s_bTutoWantedLevel = false;
        CopController::s_hasAttemptedArrest = false;
        NPCTest::TearDown();
    }
    //! A police car at (1000, 1000).
    Vehicle* policeCar()
    {
        const auto record = worldobjects::readObjectRecord<Structs::Vehicle>(
            testsupport::ObjectRecordWriter::vehicle(testsupport::carRecord("police_01", "./car.bcol")));
        auto* v = new Vehicle(3);
        v->setMetatype(VehicleMetatype);
        v->Load(record);
        v->WarmUp();
        v->setKindOfVehicle(AIManager::VEHICLE_POLICE);
        v->SetPosition(vector3df(1000, 1000, 0));
        animateScene();
        Loose.push_back(v);
        return v;
    }
    //! The officers of list 0.
    static std::vector<NPC*> officers()
    {
        std::vector<NPC*> out;
        for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o; o = o->getNext())
            if (auto* n = dynamic_cast<NPC*>(o))
                if (n->GetMetatype() == PoliceMetatype)
                    out.push_back(n);
        return out;
    }
};

TEST_F(PoliceCarTest, AHaltedPoliceCarLetsOutAFreshOfficerWhoFightsOnFoot)
{
    TestPlayer* player = character<TestPlayer>(vector3df(1800, 1000, 0));
    Vehicle* v = policeCar();
    // The driver the city placed in it (not spawned) goes with the car.
    NPC* driver = spawn(PedMetatype, vector3df(0, 0, 0));
    driver->setFlags(driver->getFlags() & ~LevelObject::FLAG_SPAWNED);
    driver->initInVehicle(v);
    ASSERT_EQ(driver, v->getDriver());

    WantedLevelManager::getInstance()->setWantedLevel(2);
    AIManager* ai = AIManager::getInstance();
    ai->addAI(v, vantorel::ai::StateFollowPath);
    ASSERT_NE(nullptr, dynamic_cast<CopVehicleController*>(ai->getController(v)));
    Events->raise(EvNPCVehicle(vantorel::ai::CondTargetSighted, v));
    Events->raise(EvNPCVehicle(vantorel::ai::CondTargetStoppedNear, v));
    ASSERT_TRUE(officers().empty());

    Events->raise(EvNPCVehicle(vantorel::ai::CondHalted, v));
    EXPECT_EQ(nullptr, ai->getController(v));
    EXPECT_FALSE(driver->isEnabled());
    EXPECT_EQ(0u, v->getState() & CopVehicleController::AI_MODE_BITS);
    const std::vector<NPC*> out = officers();
    ASSERT_EQ(1u, out.size());
    NPC* officer = out[0];
    EXPECT_EQ(v, officer->getVehicle()) << "on its way out";
    EXPECT_EQ(nullptr, v->getDriver());

    // Out of the car the officer's own controller takes up the fight.
    for (int i = 0; i < 300 && officer->getVehicle(); ++i)
    {
        if (officer->updateAnimation(16.0f))
            officer->switchAnimation();
    }
    ASSERT_EQ(nullptr, officer->getVehicle());
    auto* c = dynamic_cast<CopController*>(ai->getController(officer));
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(vantorel::ai::StateAttack, c->getState());
    EXPECT_EQ(player, officer->getTarget());
    EXPECT_EQ(2, c->getAlertLevel());
    EXPECT_NE(0u, officer->getNPCFlags() & NPC::IN_COMBAT);
}

} // namespace

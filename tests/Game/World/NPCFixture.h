// Non-player characters over the character fixture: a metatype table with
// the arsenal at its metatypes (fists reaching 100, every other weapon
// 3000), a pooled pedestrian (metatype 5), a pooled police officer
// (metatype 48), the pistol's pickup (9) and the money's (16) with the
// pickup scenes, a brawler whose fist pauses run from 900 down to 300 ms
// (metatype 97) and the ambient characters' metatypes, the weapon manager
// made and initialised, and an event manager whose EvNPC codes the test
// reads (EvNPCDeath heard as -17).
#pragma once

#include "CharacterFixture.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "World/Item.h"
#include "World/NPC.h"

#include "support/PickupSceneBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace npctest
{

using namespace charactertest;

class NPCCodes : public ::IEventReceiver
{
public:
    bool onEvent(const IEvent* event, const EventManager*) override
    {
        if (event->getEventID() == EVENT_NPC_DEATH)
            Codes.push_back(-17);
        else
            Codes.push_back(static_cast<int>(static_cast<const EvNPC*>(event)->condition));
        return true;
    }
    std::vector<int> Codes;
};

class NPCTest : public CharacterTest
{
protected:
    enum
    {
        PoliceMetatype = 48,
        BrawlerMetatype = 97,
        PistolPickupMetatype = 9,
        //! Ranges of the arsenal.
        FistsRange = 100,
        WeaponRange = 3000
    };
    //! Metatypes the ambient table draws for group 1 above roll 70.
    static constexpr int kAmbient[4] = {54, 55, 95, 96};

    void SetUp() override
    {
        CharacterTest::SetUp();
        std::vector<testsupport::ObjectRecordWriter::Sized> records(170,
                                                                     {testsupport::ObjectRecordWriter::placeholder()});
        for (int type = 0; type < WeaponManager::WEAPONS; ++type)
        {
            testsupport::WeaponDesc w = testsupport::characterWeaponDesc("weapon" + std::to_string(type), type);
            w.range = type == 0 ? FistsRange : WeaponRange;
            if (type == Weapon::PISTOL)
                w.head.flags |= LevelObject::FLAG_PICKABLE;
            records[static_cast<std::size_t>(WeaponManager::kWeaponMetatype[type])] = {
                testsupport::ObjectRecordWriter::weapon(w)};
        }
        records[PedMetatype] = {npcRecord(testsupport::characterNpcDesc("ped", testsupport::kPedestrianScene))};
        records[PoliceMetatype] = {
            npcRecord(testsupport::characterNpcDesc("cop", testsupport::kPoliceScene, NPC::AI_POLICE, 3))};
        EXPECT_TRUE(testsupport::writePickupScenes("."));
        records[PistolPickupMetatype] = {
            testsupport::ObjectRecordWriter::item(testsupport::pickupRecord("pistol_pickup", 5, 12, 0))};
        records[Item::CASH_METATYPE] = {
            testsupport::ObjectRecordWriter::item(testsupport::pickupRecord("cash_pickup", 0, 10, 0))};
        testsupport::NpcDesc brawler = testsupport::characterNpcDesc("brawler", testsupport::kPedestrianScene);
        brawler.values[7] = 300; // the maximum below the minimum
        brawler.values[8] = 900;
        records[BrawlerMetatype] = {npcRecord(brawler)};
        for (int m : kAmbient)
            records[static_cast<std::size_t>(m)] = {
                npcRecord(testsupport::characterNpcDesc("amb" + std::to_string(m), testsupport::kPedestrianScene))};
        put("metatypes.gmap", testsupport::ObjectRecordWriter::table(records));
        GameObjectManager::Setup();
        auto* manager = new WeaponManager();
        WeaponManager::setInstance(manager);
        manager->init();
        Events = new EventManager();
        Application::GetInstance()->setEventManager(Events);
        Events->attach(EVENT_NPC, &Heard);
        Events->attach(EVENT_NPC_DEATH, &Heard);
        Events->refresh();
        NPC::s_combatSXFTimer = 0;
    }
    void TearDown() override
    {
        Events->detach(EVENT_NPC, &Heard);
        Events->detach(EVENT_NPC_DEATH, &Heard);
        Events->refresh();
        Item::removeAllPlacedItems();
        CharacterTest::TearDown();
    }

    static std::string npcRecord(testsupport::NpcDesc d) { return testsupport::ObjectRecordWriter::npc(d); }

    //! A spawned character of the metatype at `at` (its list owns it), its
    //! scene placed and posed.
    NPC* spawn(int metatype = PedMetatype, const vector3df& at = vector3df(0, 0, 0))
    {
        auto* n = dynamic_cast<NPC*>(GameObjectManager::s_gom->SpawnGameObject(metatype));
        EXPECT_NE(nullptr, n);
        if (!n)
            return nullptr;
        n->OnSpawn();
        n->SetPosition(at);
        animateScene();
        Heard.Codes.clear();
        return n;
    }

    //! Frames of the NPC's update, the clock moving with them.
    static void frames(NPC* n, int count, int ms = 100)
    {
        for (int i = 0; i < count; ++i)
        {
            s_now += static_cast<duz::u32>(ms);
            n->Update(ms);
        }
    }

    std::vector<int> codes()
    {
        std::vector<int> out = Heard.Codes;
        Heard.Codes.clear();
        return out;
    }

    EventManager* Events = nullptr;
    NPCCodes Heard;
};

} // namespace npctest

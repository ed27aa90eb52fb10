// Characters over a null-driver device in a scratch folder: the clip
// library, a pedestrian model, the blood scenes and a weapon written by the
// character scene builder, the physics world made afresh, and every static
// of the characters, weapons, rockets and scripts put back after each test.
#pragma once

#include "WorldObjectFixture.h"

#include "Core/SoundManager.h"
#include "Gameplay/Rocket.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "World/SpawnPoint.h"
#include "World/Box2DUserInfo.h"
#include "World/ContactListener.h"
#include "World/BulletTraceManager.h"
#include "World/Character.h"
#include "World/Factions.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"
#include "World/PlayerTest.h"
#include "World/ZA3DAdavi.h"

#include "support/CharacterSceneBuilder.h"

#include "collada/CSceneNodeAnimator.h"
#include "scene/ITimelineController.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace charactertest
{

using duz::core::vector3df;

//! A character whose weapon, damage, faction and police kind the test
//! decides.
class TestCharacter : public Character
{
public:
    explicit TestCharacter(int kind = 5) : Character(kind) {}
    Weapon* getWeapon() const override { return TheWeapon; }
    void applyDamage(int amount, LevelObject* attacker, bool ignoreArmour) override
    {
        m_health -= amount;
        Damages.push_back({amount, attacker, ignoreArmour});
    }
    bool isPolice() const override { return Police; }
    int getFaction() const override { return Faction; }
    int getAIKind() const override { return AIKind; }
    bool isHostileTo(LevelObject*) override { return Hostile; }
    void photographed() override { ++Photographed; }
    //! Binds the shared clips to the character's node.
    void bind() { bindAnimation("Bip01-node", m_animInfo, nullptr); }
    const vector3df& rootLastPos() const { return m_rootLastPos; }

    struct Damage
    {
        int amount;
        LevelObject* attacker;
        bool ignoreArmour;
    };
    Weapon* TheWeapon = nullptr;
    bool Police = false;
    int Faction = 0;
    int AIKind = 0;
    bool Hostile = true;
    int Photographed = 0;
    std::vector<Damage> Damages;
};

//! A player whose weapon the test decides (no weapon manager needed).
class TestPlayer : public PlayerTest
{
public:
    void bind() { bindAnimation("Bip01-node", m_animInfo, nullptr); }
};

class CharacterTest : public worldobjects::WorldObjectTest
{
protected:
    enum
    {
        PedMetatype = 5,
        VehicleMetatype = 3,
        PlainMetatype = 1
    };

    void SetUp() override
    {
        WorldObjectTest::SetUp();
        ASSERT_TRUE(testsupport::writeCharacterScenes("."));
        ASSERT_TRUE(testsupport::writeWeaponScenes("."));
        resetStatics();
        LevelObject::s_type[PedMetatype] = 5;
        LevelObject::s_type[VehicleMetatype] = 3;
        LevelObject::s_type[PlainMetatype] = 0;
        PhysicAttributes::InitWorld();
        std::srand(1);
    }
    void TearDown() override
    {
        for (LevelObject* o : Loose)
            if (!inAList(o))
                delete o;
        Loose.clear();
        // The objects go before the world that holds their bodies.
        GameObjectManager::Clear();
        SpawnPoint::ClearAllSpawnInstances();
        resetStatics();
        PhysicAttributes::reset();
        WorldObjectTest::TearDown();
    }
    void resetStatics()
    {
        WeaponManager* manager = WeaponManager::getInstance();
        WeaponManager::setInstance(nullptr);
        delete manager;
        Character::freeBloodObjects();
        Character::cleanTimelineController();
        Explosion::reset();
        ScriptManager::tearDown();
        Factions::init();
        if (ZA3DAdavi::s_bulletTraceManager)
            ZA3DAdavi::s_bulletTraceManager->drop();
        ZA3DAdavi::s_bulletTraceManager = nullptr;
    }

    //! A character of the pedestrian model at `at`, bound, with a body.
    template <class C = TestCharacter> C* character(const vector3df& at = vector3df(0, 0, 0), bool body = true)
    {
        auto* c = new C();
        if (!std::is_base_of<PlayerTest, C>::value)
            c->setMetatype(PedMetatype);
        duz::scene::ISceneNode* model = load(testsupport::kPedestrianScene);
        EXPECT_NE(nullptr, model);
        Smgr->getRootSceneNode()->addChild(model);
        c->setSceneNode(model);
        model->drop();
        c->setFlags(LevelObject::FLAG_ENABLED | LevelObject::FLAG_SHOWN | LevelObject::FLAG_ATTACKABLE);
        // Characters start with no clip (the player with one that does not
        // exist).
        c->setAnimation(-1, 1.0f, false, false, false);
        c->bind();
        c->SetPosition(at);
        if (body)
            c->initPhysic();
        Loose.push_back(c);
        return c;
    }

    //! A weapon of the type from its record (kept until the test ends).
    Weapon* weapon(int type)
    {
        const auto record = worldobjects::readObjectRecord<Structs::Weapon>(
            testsupport::ObjectRecordWriter::weapon(testsupport::characterWeaponDesc("gun", type)));
        auto* w = new Weapon(4);
        w->Load(record);
        w->setMetatype(PlainMetatype);
        Loose.push_back(w);
        return w;
    }

    //! The scene's frame: absolute places, skins and their boxes refreshed.
    void animateScene() { Smgr->getRootSceneNode()->OnAnimate(s_now); }

    //! Steps the clip and the physics as the city does, in frames of ms.
    static void run(Character* c, int frames, int ms = 16)
    {
        for (int i = 0; i < frames; ++i)
        {
            if (c->updateAnimation(static_cast<float>(ms)))
                c->switchAnimation();
            PhysicAttributes::s_world->Step(static_cast<float>(ms) / 1000.0f, 10);
            c->updatePosition(c->GetRotation());
        }
    }
};

} // namespace charactertest

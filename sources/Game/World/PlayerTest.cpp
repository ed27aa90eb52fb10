#include "World/PlayerTest.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/SaveGame.h"
#include "Core/SoundManager.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/CControlManager.h"
#include "Interface/CHudManager.h"
#include "Interface/Map.h"
#include "Interface/Reward.h"
#include "World/Box2DUserInfo.h"
#include "World/CustomSkyBoxSceneNode.h"
#include "World/Factions.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/PhysicAttributes.h"
#include "World/Vehicle.h"
#include "World/Physics/World.h"
#include "World/ZA3DAdavi.h"

#include "collada/CColladaDatabase.h"
#include "collada/CSceneNodeAnimator.h"
#include "device/VedidozeDevice.h"
#include "os/ITimer.h"
#include "os/os.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "video/IVideoDriver.h"

PlayerTest* PlayerTest::s_player = nullptr;
const char* const PlayerTest::kContextModel[2] = {"./char_pthug.bcol", "./char_pthug_jail.bcol"};

namespace
{

duz::VedidozeDevice* playerDevice()
{
    Application* app = Application::GetInstance();
    return app ? app->getDevice() : nullptr;
}

std::uint32_t playerNow()
{
    duz::VedidozeDevice* device = playerDevice();
    if (device && device->getTimer())
        return device->getTimer()->getRealTime();
    return duz::os::Timer::getRealTime();
}

// A context's binding let go: its animator and its shadow, which the
// binding moved under the scene root.
void releaseBinding(Character::AnimationInfo& info)
{
    if (info.animator)
    {
        info.animator->forceUnbindAll();
        info.animator->drop();
    }
    if (info.shadowNode)
        info.shadowNode->remove();
    info = Character::AnimationInfo();
}

} // namespace

PlayerTest::PlayerTest(phys::World* world) : Character(PlayerKind)
{
    s_player = this;
    m_flags = LOCO_STOPPED;
    m_lastOnFootTime = 0;
    m_currentAnim = 999999;
    setPhysicAttributes(new PhysicAttributes(1, nullptr));
    m_photoTargets.set_granularity(1);
    _SetTarget(nullptr, false);
    if (world)
    {
        phys::BodyDef def;
        m_body = world->CreateBody(&def);
        if (m_body)
        {
            phys::CircleDef circle;
            circle.radius = 0.5f;
            circle.friction = 0.3f;
            circle.restitution = 0;
            circle.density = 1.0f;
            circle.filter.categoryBits = 2;
            circle.filter.maskBits = 0xFFFF;
            circle.filter.groupIndex = static_cast<std::int16_t>(m_physics->m_poolId + 1);
            m_savedFilter[0] = circle.filter.categoryBits;
            m_savedFilter[1] = circle.filter.maskBits;
            m_savedFilter[2] = static_cast<std::uint16_t>(circle.filter.groupIndex);
            m_body->CreateShape(&circle);
            m_body->SetMassFromShapes();
            // Light, so that whatever it meets pushes it rather than it them.
            phys::MassData mass;
            mass.mass = 0.01f;
            mass.center = m_body->GetLocalCenter();
            mass.I = m_body->GetInertia();
            m_body->SetMass(&mass);
            m_physics->m_body = m_body;
        }
    }
    m_world = world;
    m_lastUpdateTime = playerNow();
    LevelObject::m_flags = FLAG_ENABLED | FLAG_SHOWN;
    m_maxHealth = 300;
    m_health = 300;
    m_metatype = PlayerMetatype;
    s_type[PlayerMetatype] = PlayerKind;
    Factions::init();
}

PlayerTest::~PlayerTest()
{
    cleanPhysic();
    m_photoTargets.clear();
    for (int c = 0; c < 2; ++c)
    {
        duz::scene::ISceneNode* model = m_contextModel[c];
        if (!model)
            continue;
        if (c == m_context)
        {
            // The character's own reference and binding go with it; this
            // one was the context's.
            model->drop();
            m_contextAnimInfo[c] = AnimationInfo();
            continue;
        }
        // The binding first: its animator still names the model's nodes.
        releaseBinding(m_contextAnimInfo[c]);
        model->remove();
        model->drop();
    }
    if (s_player == this)
        s_player = nullptr;
}

Weapon* PlayerTest::getWeapon() const
{
    WeaponManager* manager = WeaponManager::getInstance();
    return manager ? manager->getCurrentWeapon() : nullptr;
}

void PlayerTest::applyDamage(int amount, LevelObject* attacker, bool ignoreArmour)
{
    // A hit takes the player out of the scope.
    if (CControlManager* controls = CControlManager::getInstance())
        controls->exitSniping(!ScriptManager::getInstance()->isInCinematic());
    if (m_invulnerable)
        return;
    // Seated, the car is hit, not the driver.
    if (m_flags & IN_VEHICLE)
    {
        if (LevelObject* vehicle = getVehicle())
        {
            vehicle->applyDamage(amount, attacker, ignoreArmour);
            AchievementManager::recordDamage(amount);
            return;
        }
    }
    const int context = m_context == CONTEXT_JAIL ? 1 : 0;
    const int armour = m_armour[context];
    if (armour > 0 && !ignoreArmour)
    {
        // Armour takes what it can and stops at nothing; health takes the
        // rest, once.
        m_armour[context] = armour > amount ? armour - amount : 0;
        amount = amount > armour ? amount - armour : 0;
    }
    m_health -= amount;
}

// ---- contexts ----

int PlayerTest::getAmbientSound() const
{
    return m_context == CONTEXT_CITY ? 74 : m_context == CONTEXT_JAIL ? 73 : -1;
}

void PlayerTest::switchContext(eContext context, bool save)
{
    if (context == m_context || (context != CONTEXT_CITY && context != CONTEXT_JAIL))
        return;
    const int old = m_context;
    // The scripts of the context left behind wait for its return; those
    // of the context entered, frozen when it was left, run on.
    ScriptManager* scripts = ScriptManager::getInstance();
    scripts->freezeRunningScripts(nullptr, old);
    m_context = context;
    scripts->unlockFrozenScripts();
    const duz::core::vector3df position = m_sceneNode ? m_sceneNode->getPosition() : duz::core::vector3df(0, 0, 0);
    const duz::core::quaternion rotation = m_sceneNode ? m_sceneNode->getRotation() : duz::core::quaternion();
    WantedLevelManager::getInstance()->resetWantedLevel();

    // The model left behind is no longer the player: it goes out of sight
    // with its shadow until its context comes back.
    if (old == CONTEXT_CITY || old == CONTEXT_JAIL)
    {
        m_contextAnimInfo[old] = m_animInfo;
        if (m_contextModel[old])
            m_contextModel[old]->setVisible(false);
        if (m_animInfo.shadowNode)
            m_animInfo.shadowNode->setVisible(false);
    }
    m_animInfo = AnimationInfo();

    if (!m_contextModel[context])
    {
        duz::scene::ISceneNode* model = duz::collada::CColladaDatabase::constructScene(
            kContextModel[context], &duz::collada::CColladaDatabase::DefaultFactory);
        m_contextModel[context] = model;
        setSceneNode(model);
        if (model)
        {
            bindAnimation("Bip01-node", m_animInfo, nullptr);
            m_contextAnimInfo[context] = m_animInfo;
            ZA3DAdavi::SetMaterialFlag(model, duz::video::EMF_FOG_ENABLE, true);
            ZA3DAdavi::SetMaterialFlag(model, duz::video::EMF_LIGHTING, true);
            ZA3DAdavi::SetMaterialFlag(model, duz::video::EMF_DIFFUSE_FROM_VERTEX, true);
            ZA3DAdavi::SetMaterialFiltering(model, false, true);
            ZA3DAdavi::SetColor(model, duz::video::SColor(MODEL_EMISSIVE), ZA3DAdavi::COLOR_EMISSIVE);
            ZA3DAdavi::SetColor(model, duz::video::SColor(0xFFFFFFFFu), ZA3DAdavi::COLOR_DIFFUSE);
            ZA3DAdavi::SetColor(model, duz::video::SColor(0xFFFFFFFFu), ZA3DAdavi::COLOR_AMBIENT);
            ZA3DAdavi::SetColor(model, duz::video::SColor(0xFFE5E5E5u), ZA3DAdavi::COLOR_SPECULAR);
            // Culling mode 2: the six planes of the view frustum.
            ZA3DAdavi::SetCulling(model, static_cast<duz::scene::E_CULLING_TYPE>(2));
            ZA3DAdavi::CleanNode(model);
            if (duz::VedidozeDevice* device = playerDevice())
                if (device->getSceneManager())
                    device->getSceneManager()->getRootSceneNode()->addChild(model);
        }
    }
    else
    {
        setSceneNode(m_contextModel[context]);
        m_animInfo = m_contextAnimInfo[context];
    }
    if (m_sceneNode)
    {
        m_sceneNode->setVisible(true);
        m_sceneNode->setRotation(rotation);
        m_sceneNode->setPosition(position);
        m_sceneNode->updateAbsolutePosition();
    }
    if (m_animInfo.shadowNode)
        m_animInfo.shadowNode->setVisible(true);

    if (m_body)
    {
        delete static_cast<Box2DUserInfo*>(m_body->GetUserData());
        auto* info = new Box2DUserInfo();
        info->m_object = this;
        info->m_node = ZA3DAdavi::FindAMesh(m_sceneNode);
        m_body->SetUserData(info);
    }
    const duz::core::vector3df front = GetFront();
    setMoveDirection(front.X, front.Y);
    setAnimation(ANIM_IDLE, 1.0f, false, false, false);
    resetCollisions();

    // The HUD: the first weapon of the context's list in hand; cash only in
    // the city.
    CHudManager* hud = CHudManager::getInstance();
    if (hud)
    {
        hud->switchWeapon(0);
        hud->showCash(context == CONTEXT_CITY);
    }

    // The jail's sky has no picture and its own colours; the city's takes
    // its picture and day colours back.
    if (CustomSkyBoxSceneNode* sky = ZA3DAdavi::getSkyBox())
    {
        duz::video::ITexture* wanted = context == CONTEXT_JAIL ? nullptr : ZA3DAdavi::getSkyBoxTexture();
        if (sky->getMaterial(0).getTexture(0) != wanted)
        {
            ZA3DAdavi::setSkyColor(context == CONTEXT_JAIL);
            sky->getMaterial(0).setTexture(0, wanted);
            sky->notifyMaterialChanged();
        }
    }
    Map::getInstance()->setMap(context == CONTEXT_JAIL ? Map::MAP_PRISON : Map::MAP_CITY);
    if (hud)
        hud->retroEffect(context == CONTEXT_JAIL);
    // A move between the city and the jail is kept at once.
    if (save && old != CONTEXT_NONE)
        SaveGame().SampleAndSave(SaveGame::GetDefaultFilename().c_str());
}

void PlayerTest::debug(duz::video::IVideoDriver* driver) const
{
    if (!driver)
        return;
    const duz::core::vector3df at = GetPosition();
    duz::core::vector3df right = GetRight();
    duz::core::vector3df front = GetFront();
    right.Z = 0;
    front.Z = 0;
    driver->draw3DLine(at, at + right * 200.0f, duz::video::SColor(0xFF0000FFu));
    driver->draw3DLine(at, at + front * 200.0f, duz::video::SColor(0xFF00FF00u));
    if (m_sceneNode)
    {
        const duz::core::matrix4& m = m_sceneNode->getAbsoluteTransformation();
        duz::core::vector3df up(m[8], m[9], m[10]);
        driver->draw3DLine(at, at + up * 200.0f, duz::video::SColor(0xFFFF0000u));
    }
}

// ---- respawn and teleport ----

void PlayerTest::Respawn()
{
    if (Application* app = Application::GetInstance())
        if (EventManager* events = app->getEventManager())
            events->raise(EvPlayer(11));
    m_flags = 0;
    m_arrested = 0;
    _SetTarget(nullptr, false);
    WantedLevelManager::getInstance()->setWantedLevel(0);
    m_health = getMaxHealth();
    // A driver killed in his car (blown up, drowned) died where the car
    // is: his own place is still the one he got in at.
    const duz::core::vector3df at = getVehicle() ? getVehicle()->GetPosition() : GetPosition();
    if (getVehicle())
    {
        // Back on foot, with the context's own ambience.
        m_enterDoor = nullptr;
        if (CControlManager* controls = CControlManager::getInstance())
            controls->exitCar(true);
        setVehicle(nullptr);
        m_lastUsedVehicle = nullptr;
        m_carState = 0;
        ResetPlayerTest(false);
        SoundManager::getInstance()->play(getAmbientSound(), true, 0, true);
    }

    LevelObject* nearest = nullptr;
    if (GameObjectManager* gom = GameObjectManager::s_gom)
    {
        float best = 0;
        for (LevelObject* o = gom->GetFirst(2); o; o = o->getNext())
        {
            if (o->GetMetatype() != RespawnMetatype)
                continue;
            const float d = (o->GetPosition() - at).getLengthSQ();
            if (!nearest || d < best)
            {
                nearest = o;
                best = d;
            }
        }
    }
    if (nearest)
        teleportTo(nearest);
    if (Weapon* weapon = getWeapon())
        weapon->show();
    switchWeapon(true);
    if (CControlManager* controls = CControlManager::getInstance())
        controls->unlock();
    clearPhotoTargets();
    Factions::init();
    setAnimation(-1, 1.0f, false, false, false);
    setAnimation(ANIM_IDLE, 1.0f, false, false, false);
    m_nextAnim = -1;
}

void PlayerTest::ResetPlayerTest(bool)
{
    const duz::core::vector3df front = GetFront();
    setMoveDirection(front.X, front.Y);
    setCameraOffset(duz::core::vector3df(0, 1, 0));
    setAnimation(ANIM_IDLE, 1.0f, false, false, false);
    resetCollisions();
}

void PlayerTest::teleportTo(const LevelObject* where)
{
    if (!where)
        return;
    if ((m_flags & IN_VEHICLE) && getVehicle())
    {
        // Out of the car at once, standing where the car was.
        stopDriving(playertest::PlayerCarState::CAR_OUT, true);
        if (Vehicle* vehicle = getVehicle())
            vehicle->Stop();
        setAnimation(ANIM_IDLE, 1.0f, false, false, false);
        m_enterDoor = nullptr;
        if (CControlManager* controls = CControlManager::getInstance())
            controls->exitCar(!ScriptManager::getInstance()->isInCinematic());
        if (Weapon* weapon = getWeapon())
            weapon->show();
        setVehicle(nullptr);
    }
    m_carState = 0;
    setNextAnimation(ANIM_IDLE, 1, false, false, false);
    ZA3DAdavi::s_vehicle = nullptr;
    ResetPlayerTest(false);
    if (m_sceneNode)
        m_sceneNode->setRotation(where->GetRotation());
    SetPosition(where->GetPosition());
    if (m_physics)
        m_physics->Init(where->GetMatID(), where->GetTriID(), GetPosition());
}

namespace
{
bool playerStreetKind(std::int32_t kind)
{
    return kind == PhysicAttributes::MATERIAL_TYPE_ROAD || kind == PhysicAttributes::MATERIAL_TYPE_SIDEWALK ||
           kind == PhysicAttributes::MATERIAL_TYPE_INTERSECTION;
}
} // namespace

bool PlayerTest::backOnStreet()
{
    // Out of the car first, standing where it stood: left at the wheel in
    // deep water, on the park's grass or wedged, he drowned or stayed stuck
    // right after the failure.
    bool moved = false;
    if ((m_flags & IN_VEHICLE) && getVehicle())
    {
        const PhysicAttributes* carGround = getVehicle()->getPhysicAttributes();
        const bool grounded = carGround && carGround->m_probeCount > 0 && carGround->m_probes[0].m_node;
        teleportTo(getVehicle());
        // A car that knows no ground triangle of its own hands him none:
        // his ground is the height map's under where it stood.
        if (!grounded && m_physics && m_physics->m_probeCount > 0 && PhysicAttributes::s_heightmap)
        {
            PhysicInfo& probe = m_physics->m_probes[0];
            probe = PhysicInfo();
            PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, GetPosition(), probe);
        }
        moved = true;
    }
    const PhysicInfo* ground = m_physics ? m_physics->GetPhysicInfo(0) : nullptr;
    std::uint16_t fromSet = 0xFFFF, fromIndex = 0xFFFF;
    if (ground && ground->m_node)
    {
        if (playerStreetKind(ground->m_triSet))
            return moved;
        fromSet = static_cast<std::uint16_t>(ground->m_triSet);
        fromIndex = ground->m_triIndex;
    }
    duz::core::vector3df point;
    std::uint16_t set = 0;
    std::uint32_t triangle = 0;
    if (!PhysicAttributes::NearestStreetPoint(GetPosition(), point, set, triangle, fromSet, fromIndex))
        return moved;
    Stop();
    m_carState = 0;
    ResetPlayerTest(false);
    SetPosition(point);
    // The ground probe names a triangle by 16 bits: one past them stands
    // him on the street all the same, his probe freed of the ground he
    // left (the water, the park).
    if (m_physics && triangle <= 0xFFFFu - 2)
        m_physics->Init(set, static_cast<std::uint16_t>(triangle), point);
    else if (m_physics && m_physics->m_probeCount > 0)
        m_physics->m_probes[0] = PhysicInfo();
    return true;
}

// ---- cash ----

void PlayerTest::setCash(int cash)
{
    if (m_richAsCroesus && cash <= m_cash)
        return;
    m_cash = cash;
}

void PlayerTest::addCash(int amount, int ms)
{
    if (m_richAsCroesus && amount < 1)
        return;
    // The pop-up shows only a gain.
    if (CHudManager* hud = CHudManager::getInstance())
        hud->reward->setMessage(amount, ms);
    m_cash += amount;
}

void PlayerTest::subCash(int amount)
{
    if (m_richAsCroesus && amount >= 0)
        return;
    m_cash -= amount;
    AchievementManager::recordCashSpent(amount);
}

// ---- statistics ----

void PlayerTest::addCurrentDriftDistance(float d)
{
    m_currentDriftDistance = static_cast<std::int32_t>(static_cast<float>(m_currentDriftDistance) + d);
}

void PlayerTest::driftFinished()
{
    // Drifts count in metres (100 world units), the shortest one metre.
    if (m_currentDriftDistance >= 100)
        AchievementManager::recordDrift(m_currentDriftDistance / 100);
    m_currentDriftDistance = 0;
}

void PlayerTest::addCurrentJumpDistance(float d)
{
    m_currentJumpDistance = static_cast<std::int32_t>(static_cast<float>(m_currentJumpDistance) + d);
}

void PlayerTest::jumpFinished()
{
    if (m_currentJumpDistance / 100 > 0)
        AchievementManager::recordJump(m_currentJumpDistance / 100);
    m_currentJumpDistance = 0;
}

void PlayerTest::addDistanceDriven(float d)
{
    m_distanceDriven = static_cast<std::int32_t>(static_cast<float>(m_distanceDriven) + d);
    // A kilometre is 100000 world units; what lies beyond it is dropped.
    if (m_distanceDriven >= 100000)
    {
        m_distanceDriven = 0;
        AchievementManager::recordKmDriven();
    }
}

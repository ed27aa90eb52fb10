#include "Gameplay/WeaponManager.h"

#include "Gameplay/Weapon.h"
#include "World/GameObjectManager.h"
#include "World/LevelObject.h"
#include "World/PlayerTest.h"

#include "scene/ISceneNode.h"

const int WeaponManager::kWeaponMetatype[WEAPONS] = {50, 8, 41, 0, 128, 155, 42, 123, 130, 11};
WeaponManager* WeaponManager::s_instance = nullptr;

WeaponManager::WeaponManager() = default;

WeaponManager::~WeaponManager()
{
    clean();
    if (s_instance == this)
        s_instance = nullptr;
}

int WeaponManager::context(int context)
{
    if (context == 0 || context == 1)
        return context;
    if (context == -1)
        if (auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer()))
            return player->getContext() == PlayerTest::CONTEXT_JAIL ? 1 : 0;
    return 0;
}

void WeaponManager::init()
{
    clean();
    GameObjectManager* gom = GameObjectManager::s_gom;
    for (int c = 0; c < CONTEXTS; ++c)
    {
        m_weapons[c] = new Weapon*[WEAPONS]();
        for (int type = 0; type < WEAPONS; ++type)
        {
            LevelObject* made = gom ? gom->CreateGameObjectFromMetatype(kWeaponMetatype[type]) : nullptr;
            auto* weapon = dynamic_cast<Weapon*>(made);
            if (!weapon)
                delete made;
            m_weapons[c][type] = weapon;
        }
        if (m_weapons[c][0])
            m_weapons[c][0]->unlock();
        m_ammo[c] = new std::int32_t[AMMO_TYPES]();
    }
}

void WeaponManager::clean()
{
    for (int c = 0; c < CONTEXTS; ++c)
    {
        if (m_weapons[c])
            for (int type = 0; type < WEAPONS; ++type)
                delete m_weapons[c][type];
        delete[] m_weapons[c];
        m_weapons[c] = nullptr;
        delete[] m_ammo[c];
        m_ammo[c] = nullptr;
    }
}

Weapon* WeaponManager::createWeapon(int type)
{
    GameObjectManager* gom = GameObjectManager::s_gom;
    if (type < 0 || type >= WEAPONS || !gom)
        return nullptr;
    LevelObject* made = gom->CreateGameObjectFromMetatype(kWeaponMetatype[type]);
    auto* weapon = dynamic_cast<Weapon*>(made);
    if (!weapon)
    {
        delete made;
        return nullptr;
    }
    if (weapon->getSceneNode())
        weapon->getSceneNode()->setVisible(false);
    gom->AddGameObjectOfType(LevelObject::s_type[kWeaponMetatype[type]]);
    return weapon;
}

Weapon* WeaponManager::getWeaponInList(int index, int c) const
{
    c = context(c);
    if (!m_weapons[c] || index < 0 || index >= WEAPONS)
        return nullptr;
    return m_weapons[c][index];
}

Weapon* WeaponManager::getCurrentWeapon() const
{
    const int c = context(-1);
    return getWeaponInList(m_current[c], c);
}

int WeaponManager::getCurrentIndex(int c) const { return m_current[context(c)]; }

void WeaponManager::setCurrentIndex(int index, int c)
{
    if (index >= 0 && index < WEAPONS)
        m_current[context(c)] = index;
}

int WeaponManager::getAmmo(int ammoType, int c) const
{
    c = context(c);
    if (!m_ammo[c] || ammoType < 0 || ammoType >= AMMO_TYPES)
        return 0;
    const int n = m_ammo[c][ammoType];
    return n <= 0 && m_unlimitedAmmo ? 1 : n;
}

void WeaponManager::setAmmo(int ammoType, int count, int c)
{
    c = context(c);
    if (!m_ammo[c] || ammoType < 0 || ammoType >= AMMO_TYPES - 1)
        return;
    if (m_unlimitedAmmo && count <= m_ammo[c][ammoType])
        return;
    m_ammo[c][ammoType] = count;
}

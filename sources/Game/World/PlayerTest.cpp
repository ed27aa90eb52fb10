#include "World/PlayerTest.h"

#include "Gameplay/WeaponManager.h"

PlayerTest* PlayerTest::s_player = nullptr;

PlayerTest::PlayerTest() : Character(PlayerKind)
{
    LevelObject::m_flags = FLAG_ENABLED | FLAG_SHOWN;
    m_metatype = PlayerMetatype;
    s_type[PlayerMetatype] = PlayerKind;
    s_player = this;
}

PlayerTest::~PlayerTest()
{
    if (s_player == this)
        s_player = nullptr;
}

Weapon* PlayerTest::getWeapon() const
{
    WeaponManager* manager = WeaponManager::getInstance();
    return manager ? manager->getCurrentWeapon() : nullptr;
}

void PlayerTest::applyDamage(int amount, LevelObject*, bool ignoreArmour)
{
    if (m_invulnerable)
        return;
    const int context = m_context == CONTEXT_JAIL ? 1 : 0;
    const int armour = m_armour[context];
    if (armour > 0 && !ignoreArmour)
    {
        // The armour may go below zero; health takes only what it let by.
        m_armour[context] = armour - amount;
        amount = amount - armour > 0 ? amount - armour : 0;
    }
    m_health -= amount;
}

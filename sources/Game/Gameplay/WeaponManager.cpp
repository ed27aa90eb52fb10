/*
 * Keeps the player's weapons, reserve ammunition and selection once for each context, and hangs
 * the chosen weapon's model in the player's hand nodes. context() turns an argument into the array
 * index 0 or 1 that the other methods work with. init fills the lists; before it and after clean
 * they are null, and lookups then answer null or 0. Selecting and showing are separate steps:
 * nextWeapon and setCurrentIndex change only the current index, and swapWeapon then brings the
 * hands in line with it. Unlocking feeds the reserve through getAmmo and setAmmo, so their limits
 * apply there too.
 */
#include "Gameplay/WeaponManager.h"

#include "Core/Logs.h"
#include "Gameplay/Weapon.h"
#include "World/Character.h"
#include "World/GameObjectManager.h"
#include "World/LevelObject.h"
#include "World/PlayerTest.h"

#include "scene/ISceneNode.h"

#include <cstdio>

// The position in this table is the weapon type: init stores what each entry builds at the same
// index, so the order must match the type values in Weapon.
const int WeaponManager::kWeaponMetatype[WEAPONS] = {50, 8, 41, 0, 128, 155, 42, 123, 130, 11};
const char* const WeaponManager::kRightHand = "r_h_weapon-node";
const char* const WeaponManager::kLeftHand = "l_h_weapon-node";
WeaponManager* WeaponManager::s_instance = nullptr;

WeaponManager::WeaponManager() = default;

WeaponManager::~WeaponManager()
{
    clean();
    if (s_instance == this)
        s_instance = nullptr;
}

// The result is 0 or 1 for any argument, which is why callers index the two-element arrays with it
// unchecked. Values other than -1, 0 and 1 read as 0.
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
    // Frees the arrays of an earlier call, because the pointers are overwritten below.
    clean();
    GameObjectManager* gom = GameObjectManager::s_gom;
    for (int c = 0; c < CONTEXTS; ++c)
    {
        m_weapons[c] = new Weapon*[WEAPONS]();
        for (int type = 0; type < WEAPONS; ++type)
        {
            // A slot stays null when there is no object manager or the metatype yields something
            // other than a Weapon, so users of the list test each slot before use.
            LevelObject* made = gom ? gom->CreateGameObjectFromMetatype(kWeaponMetatype[type]) : nullptr;
            auto* weapon = dynamic_cast<Weapon*>(made);
            if (!weapon)
                delete made;
            m_weapons[c][type] = weapon;
        }
        if (m_weapons[c][0])
            m_weapons[c][0]->unlock();
        // The empty parentheses set every count to 0.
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
        // Deleting null does nothing, and the pointers are reset, so clean can run twice or before
        // init; init and the destructor both rely on this.
        delete[] m_weapons[c];
        m_weapons[c] = nullptr;
        delete[] m_ammo[c];
        m_ammo[c] = nullptr;
    }
}

// Unlike the weapons init builds, the result enters no list here; it belongs to the caller until
// addWeapon accepts it.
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

bool WeaponManager::addWeapon(Weapon* weapon)
{
    const int c = context(-1);
    if (!weapon || !m_weapons[c])
        return false;
    const int type = weapon->getWeaponType();
    if (type < 0 || type >= WEAPONS)
    {
        char line[96];
        std::snprintf(line, sizeof line, "WeaponManager::addWeapon: no slot for weapon type %d", type);
        Logs::error(line);
        return false;
    }
    if (Weapon* present = m_weapons[c][type])
    {
        // Only the clip size grows, not the cartridges in the clip: a held size of 10 and a new
        // one of 10 give 20.
        present->setClipSize(present->getClipSize() + weapon->getClipSize());
        return false;
    }
    m_weapons[c][type] = weapon;
    return true;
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

int WeaponManager::getPreviousIndex(int c) const { return m_previous[context(c)]; }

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
    // With unlimited ammunition, spending leaves the stored count alone: with 30 stored, writing
    // 25 changes nothing, while writing 40 stores 40.
    if (m_unlimitedAmmo && count <= m_ammo[c][ammoType])
        return;
    m_ammo[c][ammoType] = count;
}

void WeaponManager::limitToWeapon(int index, int c)
{
    // -1 must pass this test, since it is the value that lifts the limit.
    if (index < -1 || index >= WEAPONS)
    {
        // A script's index: the limit would index the list unchecked.
        char line[96];
        std::snprintf(line, sizeof line, "WeaponManager::limitToWeapon: no weapon %d", index);
        Logs::error(line);
        return;
    }
    m_limit[context(c)] = index;
}

int WeaponManager::getWeaponLimitedTo(int) const { return m_limit[context(-1)]; }

// ---- the player's hands ----

duz::scene::ISceneNode* WeaponManager::playerNode() const
{
    // A character given through setPlayer goes before the global player; context() looks only at
    // the global one.
    Character* player = m_player ? m_player : static_cast<PlayerTest*>(PlayerTest::GetPlayer());
    return player ? player->getSceneNode() : nullptr;
}

bool WeaponManager::playerDrives() const
{
    Character* player = m_player ? m_player : static_cast<PlayerTest*>(PlayerTest::GetPlayer());
    // Both the flag and an actual vehicle are needed; either one alone counts as being on foot.
    return player && (player->getCharacterFlags() & Character::IN_VEHICLE) && player->getVehicle();
}

bool WeaponManager::usableNow(const Weapon* w) const
{
    return !playerDrives() || isWeaponUsableFromVehicle(w->getWeaponType());
}

duz::scene::ISceneNode* WeaponManager::setWeapon(Weapon* w, bool leftHand)
{
    if (!w)
        return nullptr;
    // The left hand of a weapon that isn't doubled gets no model, so the call below only empties
    // that hand.
    duz::scene::ISceneNode* model = leftHand ? (w->isDouble() ? w->getSecondModel() : nullptr) : w->getSceneNode();
    duz::scene::ISceneNode* root = playerNode();
    duz::scene::ISceneNode* hand = root ? root->getSceneNodeFromUID(leftHand ? kLeftHand : kRightHand) : nullptr;
    // Fists are let through without a model because the hand still has to drop the previous
    // weapon.
    if (hand && (w->getSceneNode() || w->getWeaponType() == Weapon::FISTS))
    {
        // The model may hang there already: keep it alive while the hand
        // lets go of everything.
        if (model)
            model->grab();
        hand->removeAll();
        if (w->getWeaponType() != Weapon::FISTS)
        {
            if (model)
                hand->addChild(model);
            hand->setVisible(true);
            if (w->getSceneNode())
                w->getSceneNode()->setVisible(true);
        }
        // Gives back the reference taken before the hand was emptied.
        if (model)
            model->drop();
    }
    // The model is returned even when no hand node was found and nothing was hung.
    return model;
}

void WeaponManager::swapWeapon()
{
    Weapon* w = getCurrentWeapon();
    if (!w)
        return;
    m_rightHandNode = setWeapon(w, false);
    // A doubled weapon held before may have left its second model in the left hand, so that hand
    // is emptied for a weapon with one model.
    if (!w->isDouble())
    {
        duz::scene::ISceneNode* root = playerNode();
        if (duz::scene::ISceneNode* left = root ? root->getSceneNodeFromUID(kLeftHand) : nullptr)
            left->removeAll();
    }
    if (w->getWeaponType() == Weapon::LAUNCHER)
        w->reloadRocket();
    if (w->isDouble() || w->isTwoHanded() || w->getWeaponType() == Weapon::FISTS)
        m_leftHandNode = setWeapon(w, true);
}

void WeaponManager::swapWeapon(int index)
{
    if (index < 0 || index >= WEAPONS)
        return;
    m_current[context(-1)] = index;
    swapWeapon();
}

// ---- selection ----

Weapon* WeaponManager::nextWeapon(int steps)
{
    const int c = context(-1);
    if (!m_weapons[c])
        return nullptr;
    // 1. A limit holds: the weapon held is remembered, the limit taken.
    if (static_cast<std::uint32_t>(m_limit[c]) < WEAPONS)
    {
        // Remembers the weapon held so that a later call, once the limit is lifted, can return to
        // it.
        m_previous[c] = m_current[c];
        m_current[c] = m_limit[c];
        return m_weapons[c][m_current[c]];
    }
    // 2. Back to the weapon held before the limit when it still serves.
    if (m_previous[c] >= 0 && m_previous[c] < WEAPONS)
    {
        Weapon* back = m_weapons[c][m_previous[c]];
        // When the remembered weapon is locked or can't be used while driving, it stays remembered
        // for a later call and the search below runs instead.
        if (back && !back->isLocked() && usableNow(back))
        {
            m_current[c] = m_previous[c];
            // The memory serves once; the next call moves on through the list.
            m_previous[c] = -1;
            return back;
        }
    }
    // 3. On through the list; ten skips bring it back where it started.
    const bool driving = playerDrives();
    int skips = 0;
    // Only usable weapons use up steps. On foot at index 1 with 0, 1 and 4 unlocked, one step
    // skips 2 and 3 and stops at 4. The bound on skips ends the loop when nothing usable is found.
    while (steps > 0 && skips < WEAPONS)
    {
        m_current[c] = (m_current[c] + 1) % WEAPONS;
        Weapon* w = m_weapons[c][m_current[c]];
        if (!w || w->isLocked())
            ++skips;
        else if (driving && !isWeaponUsableFromVehicle(w->getWeaponType()))
            ++skips;
        else
            --steps;
    }
    return m_weapons[c][m_current[c]];
}

// ---- locking and unlocking ----

int WeaponManager::unlockWeapon(int index)
{
    const int c = context(-1);
    if (index < 0 || index >= WEAPONS || !m_weapons[c])
    {
        char line[96];
        std::snprintf(line, sizeof line, "WeaponManager::unlockWeapon: no weapon %d", index);
        Logs::error(line);
        return -1;
    }
    Weapon* w = m_weapons[c][index];
    if (!w)
        return -1;
    int obtained = w->getWeaponType();
    int added;
    if (w->isLocked())
    {
        w->unlock();
        // A newly unlocked weapon brings two clips for the reserve: a clip size of 12 adds 24.
        added = 2 * w->getClipSize();
    }
    else if ((index == Weapon::PISTOL || index == Weapon::SMG) && m_weapons[c][index + 1])
    {
        // Owned already: the second of the pair.
        Weapon* pair = m_weapons[c][index + 1];
        if (pair->isLocked())
            pair->unlock();
        // The caller is told the doubled weapon's type, not that of the single one it asked for.
        obtained = pair->getWeaponType();
        added = pair->getClipSize();
    }
    else
        added = 2 * w->getClipSize();
    const int ammoType = w->getAmmoType();
    // The ammunition goes to the type of the weapon at index, even when its doubled partner was
    // unlocked. setAmmo drops it for a type that isn't stored.
    setAmmo(ammoType, getAmmo(ammoType, c) + added, c);
    return obtained;
}

void WeaponManager::unlockAllWeapons()
{
    const int c = context(-1);
    if (!m_weapons[c])
        return;
    // Only the locks change; unlike unlockWeapon, no ammunition is added.
    for (int type = 0; type < WEAPONS; ++type)
        if (Weapon* w = m_weapons[c][type])
            if (w->isLocked())
                w->unlock();
}

void WeaponManager::lockAllWeapons()
{
    const int c = context(-1);
    m_previous[c] = -1;
    if (m_weapons[c])
        for (int type = 1; type < WEAPONS; ++type)
            if (Weapon* w = m_weapons[c][type])
                w->lock();
    // Writes the counts directly, since setAmmo would refuse a lower count while ammunition is
    // unlimited.
    if (m_ammo[c])
        for (int a = 0; a < AMMO_TYPES; ++a)
            m_ammo[c][a] = 0;
}

int WeaponManager::getKeepWeaponsWhenBustedCost(const ShopArticle* articles, int count) const
{
    const int c = context(-1);
    if (!articles || !m_weapons[c])
        return 0;
    // The range test matters because the index comes from the article's data and may lie outside
    // the list.
    auto owned = [this, c](int index) {
        return index >= 0 && index < WEAPONS && m_weapons[c][index] && !m_weapons[c][index]->isLocked();
    };
    auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer());
    const int armour = player ? player->getArmour(c) : 0;
    long long cost = 0;
    for (int i = 0; i < count; ++i)
    {
        // The 64-bit price keeps the products below from overflowing 32 bits.
        const long long price = articles[i].price;
        const int kind = articles[i].goods & 0xFFFF;
        // Goods of 65699 split into kind 163 and index 1. The unsigned cast keeps a negative value
        // from spreading its sign bit in the shift.
        const int index = static_cast<int>((static_cast<std::uint32_t>(articles[i].goods) >> 16) & 0xFFFF);
        if (kind == SHOP_WEAPON && owned(index))
        {
            // The doubled weapon is the next index, so owning both counts the single one's article
            // twice.
            const int pair = (index == Weapon::PISTOL || index == Weapon::SMG) && owned(index + 1) ? 2 : 1;
            // Multiplying before dividing keeps the fraction until the end: a price of 500 for an
            // owned pair adds 500 * 10 * 2 / 100 = 100.
            cost += price * 10 * pair / 100;
        }
        else if (kind == SHOP_ITEM && index == SHOP_ARMOUR && armour > 0)
            cost += armour * price * 10 / 20000;
    }
    return static_cast<int>(cost);
}

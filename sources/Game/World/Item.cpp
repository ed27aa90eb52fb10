#include "World/Item.h"

#include "Core/SoundManager.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "World/CGameFactory.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/ObjectRecords.h"
#include "World/PlayerTest.h"
#include "World/SceneNodeManager.h"

#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ITimelineController.h"

#include <algorithm>
#include <cstdint>

using duz::core::vector3df;

std::int32_t Item::s_numArmorVest = 0;
std::int32_t Item::s_numHealthCrate = 0;
duz::core::array<Item*> Item::s_placedItems;

namespace
{

// Per kind: the sound of taking it and the metatype a script places it as.
const int kPickupSound[10] = {120, 123, 103, 129, 116, 116, 116, 116, 116, 116};
const int kPlacedMetatype[10] = {16, 6, 69, 114, 9, 1, 129, 156, 124, 131};
// Per weapon kind (4-9): the weapon type and its ammunition kind.
const int kWeaponType[6] = {1, 3, 4, 5, 7, 8};
const int kAmmoKind[6] = {0, 1, 2, 3, 4, 5};

const char* const kCollectibleGlowDummy = "collectible_glow_dummy-node";
const char* const kBadgeGlowDummy = "badge_glow_dummy-node";
const char* const kCollectibleGlowScene = "./collectible_glow.bcol";
const char* const kBadgeGlowScene = "./badge_glow.bcol";

PlayerTest* pickupPlayer() { return static_cast<PlayerTest*>(PlayerTest::GetPlayer()); }

// The context whose armour a pickup fills: the jail's in the jail, else the
// city's.
int armourContext(const PlayerTest* player) { return player->getContext() == PlayerTest::CONTEXT_JAIL ? 1 : 0; }

// The wanted level, 0 to 5: badges show and can be taken only above 0.
int wantedLevel() { return WantedLevelManager::getInstance()->level; }

duz::scene::ITimelineController* firstClip(duz::scene::ISceneNode* node)
{
    if (!node || node->getAnimators().empty())
        return nullptr;
    return (*node->getAnimators().begin())->getTimelineCtrl();
}

} // namespace

Item::Item(int recordType) : Transformation(recordType) {}

Item::~Item()
{
    dropSceneNode();
    for (duz::u32 i = 0; i < s_placedItems.size(); ++i)
        if (s_placedItems[i] == this)
        {
            s_placedItems.erase(i);
            break;
        }
}

CGameBillboardFactory* Item::getBillboardFactory()
{
    // The pools keep the factory they were made with: it lives as long as
    // the program.
    static CGameBillboardFactory factory;
    return &factory;
}

// ---- scene nodes and the glow ----

void Item::WarmUp()
{
    const int pool = getScenePool();
    if (pool >= 0)
        SceneNodeManager::getInstance()->manage(pool, this, GLOW_DATA_WORDS);
}

void Item::setupSceneNode(int, duz::scene::ISceneNode* node, int dataWords, void** data)
{
    if (!node || !data || dataWords < GLOW_DATA_WORDS)
        return;
    SceneNodeManager* pools = SceneNodeManager::getInstance();
    const int minimum = s_nodePoolMinimumSize[GetMetatype()];
    int glowPool;
    duz::scene::ISceneNode* dummy = node->getSceneNodeFromUID(kCollectibleGlowDummy);
    if (dummy)
        glowPool = pools->findOrCreatePool(kCollectibleGlowScene, 2 * minimum, getBillboardFactory());
    else
    {
        dummy = node->getSceneNodeFromUID(kBadgeGlowDummy);
        glowPool = pools->findOrCreatePool(kBadgeGlowScene, minimum, getBillboardFactory());
    }
    data[0] = dummy;
    data[1] = reinterpret_cast<void*>(static_cast<std::intptr_t>(glowPool));
}

duz::scene::ISceneNode* Item::grabSceneNode(int, void***)
{
    void** words = nullptr;
    duz::scene::ISceneNode* node = Transformation::grabSceneNode(GLOW_DATA_WORDS, &words);
    if (!node)
        return nullptr;
    if (words)
    {
        m_glowDummy = static_cast<duz::scene::ISceneNode*>(words[0]);
        m_glowPool = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(words[1]));
    }
    // A scene without a glow dummy has nowhere to put a glow.
    if (!m_glowNode && m_glowDummy && m_glowPool >= 0)
        m_glowNode = SceneNodeManager::getInstance()->grab(m_glowPool, nullptr, 0, nullptr);
    animate(true, true, false);
    if (m_glowNode)
    {
        m_glowNode->setScale(m_glowDummy->getScale());
        m_glowNode->setPosition(node->getPosition() + m_glowDummy->getPosition());
        m_glowNode->updateAbsolutePosition();
    }
    return node;
}

void Item::dropSceneNode()
{
    Transformation::dropSceneNode();
    m_glowDummy = nullptr;
    if (!m_glowNode)
        return;
    // An idle pool instance stays in the scene: hidden, it leaves the frame.
    m_glowNode->setVisible(false);
    SceneNodeManager::getInstance()->drop(m_glowPool, m_glowNode);
    m_glowNode = nullptr;
}

void Item::SetPosition(const vector3df& position)
{
    LevelObject::SetPosition(position);
    m_position = position;
}

void Item::animate(bool play, bool loop, bool)
{
    if (!play || !m_sceneNode)
        return;
    if (duz::scene::ITimelineController* clip = firstClip(m_sceneNode))
    {
        clip->setLoop(loop);
        clip->jumpTo(clip->getCurrentClipStart());
    }
}

// ---- lists ----

void Item::moveToList(int list)
{
    // A pickup hidden by its own load names its list but is not in it yet:
    // the manager links it in after the load.
    GameObjectManager* gom = GameObjectManager::s_gom;
    if (!gom || !getList() || !getList()->Holds(this))
        return;
    getList()->Remove(this);
    gom->getObjectList(list)->Add(this);
}

void Item::show()
{
    grabSceneNode(0, nullptr);
    if (m_glowNode)
        m_glowNode->setVisible(true);
    m_flags |= FLAG_SHOWN;
    // The minimap marks a pickup with an icon (badges excepted) once the
    // scripts' minimap calls exist.
    moveToList(0);
}

void Item::hide()
{
    dropSceneNode();
    m_flags &= ~FLAG_SHOWN;
    moveToList(1);
}

void Item::destroy()
{
    dropSceneNode();
    if (GameObjectManager* gom = GameObjectManager::s_gom)
        gom->RemoveAndDestroy(this);
}

// ---- loading ----

void Item::Load(const Structs::Item& record)
{
    Transformation::Load(record, CGameFactory::getInstance());
    m_kind = record.itemKind;
    m_value = record.value;
    m_respawnDelay = static_cast<std::uint32_t>(record.respawnDelay);
    if (m_kind == KIND_BADGE && wantedLevel() <= 0)
    {
        if (m_flags & FLAG_SHOWN)
            hide();
        m_counter = m_respawnDelay - 1;
    }
    else
        m_counter = m_respawnDelay;
    SetName(nullptr);
    if (m_kind == KIND_ARMOR)
        m_id = s_numArmorVest++;
    else if (m_kind == KIND_HEALTH)
        m_id = s_numHealthCrate++;
}

// ---- taking ----

bool Item::isUsable() const
{
    if (m_kind < KIND_CASH || m_kind > KIND_LAST_WEAPON)
        return false;
    PlayerTest* player = pickupPlayer();
    switch (m_kind)
    {
    case KIND_ARMOR:
        return player && player->getArmour(armourContext(player)) < MAX_ARMOR;
    case KIND_HEALTH:
        return player && player->getHealth() < player->getMaxHealth();
    case KIND_BADGE:
        return wantedLevel() > 0;
    default:
        return true;
    }
}

void Item::pickup()
{
    if (!unlocked() || !isUsable())
        return;
    add();
    playPickupSound();
    lock();
}

void Item::add()
{
    PlayerTest* player = pickupPlayer();
    switch (m_kind)
    {
    case KIND_CASH:
        if (player)
            player->addCash(m_value, 3000);
        AchievementManager::recordDroppedCash(m_value);
        break;
    case KIND_ARMOR:
        if (player)
        {
            const int context = armourContext(player);
            player->setArmour(context, std::min(player->getArmour(context) + m_value, static_cast<int>(MAX_ARMOR)));
        }
        AchievementManager::recordArmor(getId());
        break;
    case KIND_HEALTH:
        if (player)
            player->setHealth(std::min(player->getHealth() + m_value, player->getMaxHealth()));
        AchievementManager::recordHealthPack(getId());
        break;
    case KIND_BADGE:
    {
        // A badge takes its value off the wanted level; the police hear of
        // the drop; the achievements count the stars.
        WantedLevelManager* wanted = WantedLevelManager::getInstance();
        wanted->setWantedLevel(wanted->level - m_value);
        AchievementManager::recordBadgesEscaped(m_value);
        break;
    }
    default:
        if (m_kind >= KIND_FIRST_WEAPON && m_kind <= KIND_LAST_WEAPON)
        {
            addWeapon(kWeaponType[m_kind - KIND_FIRST_WEAPON]);
            addAmmo(kAmmoKind[m_kind - KIND_FIRST_WEAPON], m_value);
        }
        break;
    }
}

void Item::playPickupSound()
{
    if (m_kind >= KIND_CASH && m_kind <= KIND_LAST_WEAPON)
        SoundManager::getInstance()->play(kPickupSound[m_kind], false, 0, true);
}

void Item::addWeapon(int type)
{
    WeaponManager* weapons = WeaponManager::getInstance();
    Weapon* weapon = weapons ? weapons->getWeaponInList(type, -1) : nullptr;
    if (!weapon)
        return;
    if (!weapon->isLocked())
    {
        // A second one of a pair: the pistols and the uzis.
        if (type != 1 && type != 5)
            return;
        weapon = weapons->getWeaponInList(type == 1 ? 2 : 6, -1);
        if (!weapon || !weapon->isLocked())
            return;
    }
    weapon->unlock();
    // The HUD puts the new weapon in hand when it outranks the one held (or
    // the camera is held), unless the player is limited to one weapon.
    CHudManager* hud = CHudManager::getInstance();
    if (!hud || weapons->getWeaponLimitedTo(-1) != -1)
        return;
    const Weapon* held = weapons->getCurrentWeapon();
    const int heldType = held ? held->getWeaponType() : -1;
    if (heldType < weapon->getWeaponType() || heldType == Weapon::CAMERA)
        hud->switchWeapon(weapon->getWeaponType());
}

void Item::addAmmo(int ammoKind, int amount)
{
    if (WeaponManager* weapons = WeaponManager::getInstance())
        weapons->setAmmo(ammoKind, amount + weapons->getAmmo(ammoKind, -1), -1);
}

void Item::lock()
{
    if (m_flags & FLAG_DROPPED)
    {
        destroy();
        return;
    }
    if (m_flags & FLAG_SHOWN)
        hide();
    m_counter = 0;
}

// ---- per frame ----

void Item::Update(int ms)
{
    Transformation::Update(ms);
    const bool badge = m_kind == KIND_BADGE;
    const bool wanted = wantedLevel() > 0;
    if (m_counter < m_respawnDelay)
    {
        if (!badge || wanted)
            m_counter = std::min(m_counter + static_cast<std::uint32_t>(ms < 0 ? 0 : ms), m_respawnDelay);
        return;
    }
    if (!badge || wanted)
    {
        const float d = CameraManager::getInstance()->getPosition().getDistanceFromSQ(m_position);
        const bool shown = (m_flags & FLAG_SHOWN) != 0;
        if (shown && d > static_cast<float>(SHOW_DISTANCE_SQ))
            hide();
        else if (!shown && d <= static_cast<float>(SHOW_DISTANCE_SQ))
            show();
        return;
    }
    // A badge once the player is no longer wanted.
    if (m_flags & FLAG_DROPPED)
    {
        destroy();
        return;
    }
    if (m_flags & FLAG_SHOWN)
        hide();
    m_counter = m_respawnDelay - 1;
}

// ---- placing and dropping ----

int Item::placedMetatype(int kind)
{
    return kind >= KIND_CASH && kind <= KIND_LAST_WEAPON ? kPlacedMetatype[kind] : -1;
}

int Item::dropMetatype(int metatype)
{
    switch (metatype)
    {
    case 0: return 1;
    case 8:
    case 41: return 9;
    case 42:
    case 155: return 156;
    case 123: return 124;
    case 128: return 129;
    case 130: return 131;
    default: return metatype;
    }
}

namespace
{

// A pickup of the metatype, counted with its kind and placed; null (the
// object deleted) when the metatype builds no pickup.
Item* newPickup(int metatype, const vector3df& position)
{
    GameObjectManager* gom = GameObjectManager::s_gom;
    if (!gom)
        return nullptr;
    LevelObject* made = gom->CreateGameObjectFromMetatype(metatype);
    auto* item = dynamic_cast<Item*>(made);
    if (!item)
    {
        delete made;
        return nullptr;
    }
    gom->AddGameObjectOfType(LevelObject::s_type[item->GetMetatype()]);
    item->SetPosition(position);
    return item;
}

} // namespace

Item* Item::place(int kind, const vector3df& position)
{
    const int metatype = placedMetatype(kind);
    if (metatype < 0)
        return nullptr;
    Item* item = newPickup(metatype, position);
    if (!item)
        return nullptr;
    item->m_flags |= FLAG_ENABLED;
    GameObjectManager::s_gom->Add(item, 1);
    item->unlock();
    s_placedItems.push_back(item);
    return item;
}

Item* Item::drop(int metatype, const vector3df& position, int value)
{
    Item* item = newPickup(dropMetatype(metatype), position);
    if (!item)
        return nullptr;
    if (value != 0)
        item->m_value = value;
    item->m_flags |= FLAG_DROPPED | FLAG_ENABLED;
    GameObjectManager::s_gom->Add(item, 1);
    item->unlock();
    item->OnSpawn();
    return item;
}

void Item::removeAllPlacedItems()
{
    // Each deletion takes the pickup out of the array.
    while (s_placedItems.size() > 0)
    {
        Item* item = s_placedItems[s_placedItems.size() - 1];
        if (GameObjectManager* gom = GameObjectManager::s_gom)
            gom->RemoveAndDestroy(item);
        else
            delete item;
    }
}

void Item::resetAchievementCounters()
{
    s_numArmorVest = 0;
    s_numHealthCrate = 0;
}

// A pickup lying in the city: cash, armour, a health pack, a police badge or
// a weapon with its ammunition. Pickups come from the city's objects
// files, from the scripts that place them and from characters that drop
// their cash as they die. One glows (a pooled billboard scene placed at the
// glow dummy of its own scene), shows only near the camera, is taken by the
// player when it is of use, and comes back after its respawn delay; a
// dropped one is deleted once taken. Badges exist only while the player is
// wanted.
#pragma once

#include "World/Transformation.h"

#include "core/array.h"

namespace Structs
{
struct Item;
}

class CGameBillboardFactory;

class Item : public Transformation
{
public:
    //! What a pickup gives.
    enum
    {
        KIND_CASH = 0,
        KIND_ARMOR = 1,
        KIND_HEALTH = 2,
        KIND_BADGE = 3,
        //! Kinds 4-9 are weapons.
        KIND_FIRST_WEAPON = 4,
        KIND_LAST_WEAPON = 9
    };
    enum
    {
        //! Squared distance from the camera within which a pickup shows.
        SHOW_DISTANCE_SQ = 25000000,
        MAX_ARMOR = 200,
        //! Words of a pooled pickup scene: the glow dummy, the glow pool.
        GLOW_DATA_WORDS = 2,
        //! The metatype a dying character drops its cash as.
        CASH_METATYPE = 16
    };

    explicit Item(int recordType = 15);
    //! The marker's node, then the glow: a node of the glow pool at the
    //! glow dummy, and the pickup's own clip looping from its start.
    duz::scene::ISceneNode* grabSceneNode(int dataWords, void*** data) override;
    //! The glow hidden and given back with the node.
    void dropSceneNode() override;
    //! Finds the glow dummy of a pooled pickup scene and the glow pool that
    //! goes with it.
    void setupSceneNode(int pool, duz::scene::ISceneNode* node, int dataWords, void** data) override;
    //! The glow given back; out of the placed pickups.
    ~Item() override;
    Item* asItem() override { return this; }
    //! A pooled metatype's instances get their glow words.
    void WarmUp() override;
    //! The stored position and the node.
    void SetPosition(const duz::core::vector3df& position) override;
    //! The respawn count, then showing and hiding by the camera's distance.
    void Update(int ms) override;

    //! The marker, kind, value and respawn delay; the name dropped; armour
    //! and health take a running id.
    void Load(const Structs::Item& record);

    //! Taken when available and of use: given, heard, locked.
    void pickup();
    //! Whether taking it now would give something.
    bool isUsable() const;
    //! Gives what the pickup holds to the player.
    void add();
    void playPickupSound();
    //! Node and glow taken and shown, in list 0.
    void show();
    //! Node and glow given back, in list 1.
    void hide();
    //! Taken: hidden and counting from 0; a dropped pickup is deleted.
    void lock();
    //! Available at once.
    void unlock() { m_counter = m_respawnDelay; }
    bool unlocked() const { return m_counter >= m_respawnDelay; }
    //! The running id of armour and health; -1 for the others.
    int getId() const { return m_id; }

    //! A pickup of the kind placed by a script (enabled, in list 1, not
    //! shown until the camera comes near); null for another kind.
    static Item* place(int kind, const duz::core::vector3df& position);
    //! A dropped pickup of the metatype (weapon metatypes mapped to their
    //! pickups), worth value unless it is 0; deleted once taken.
    static Item* drop(int metatype, const duz::core::vector3df& position, int value);
    //! Deletes every placed pickup.
    static void removeAllPlacedItems();
    //! Both running ids start again from 0.
    static void resetAchievementCounters();
    //! The metatype a dropped metatype becomes.
    static int dropMetatype(int metatype);
    //! The metatype a script places a kind as; -1 for another kind.
    static int placedMetatype(int kind);

    //! Unlocks the weapon of the type, or the second of types 1 and 5.
    void addWeapon(int type);
    void addAmmo(int ammoKind, int amount);
    //! With play and a node: the node's first clip loops or not and
    //! restarts at its start.
    void animate(bool play, bool loop, bool);

    int getItemKind() const { return m_kind; }
    int getValue() const { return m_value; }
    void setValue(int value) { m_value = value; }
    std::uint32_t getRespawnDelay() const { return m_respawnDelay; }
    std::uint32_t getCounter() const { return m_counter; }
    duz::scene::ISceneNode* getGlowNode() const { return m_glowNode; }
    duz::scene::ISceneNode* getGlowDummy() const { return m_glowDummy; }
    int getGlowPool() const { return m_glowPool; }

    static std::int32_t s_numArmorVest;
    static std::int32_t s_numHealthCrate;
    static duz::core::array<Item*> s_placedItems;
    //! Builds the glow scenes as one billboard each.
    static CGameBillboardFactory* getBillboardFactory();

private:
    //! From the list it is in to list (0 or 1); nothing while in none (a
    //! loader adds it).
    void moveToList(int list);
    //! Node returned, removed from its list and deleted.
    void destroy();

    duz::scene::ISceneNode* m_glowNode = nullptr;
    std::int32_t m_kind = -1;
    std::uint32_t m_respawnDelay = 0;
    std::uint32_t m_counter = 0;
    duz::scene::ISceneNode* m_glowDummy = nullptr;
    //! 32 bits: a dropped wad of cash may be worth more than 32,767.
    std::int32_t m_value = 0;
    std::int32_t m_glowPool = -1;
    std::int32_t m_id = -1;
};

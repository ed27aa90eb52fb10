// The player's arsenal: ten weapons for each player context (the city and
// the jail), the ammunition of each context by ammunition type, which
// weapon is current, and the weapon objects handed to non-player
// characters. The application makes one and hands it out; the city load
// gives it the player and calls init, the unload clean.
#pragma once

#include <cstdint>

namespace duz
{
namespace scene
{
class ISceneNode;
}
} // namespace duz

class Character;
class Weapon;

class WeaponManager
{
public:
    enum
    {
        CONTEXTS = 2,
        WEAPONS = 10,
        AMMO_TYPES = 7
    };
    //! The metatype each weapon type is built from.
    static const int kWeaponMetatype[WEAPONS];
    //! The player's hand nodes that carry the models.
    static const char* const kRightHand;
    static const char* const kLeftHand;

    //! One article of the weapon shop as the keep-weapons price reads it:
    //! its price and its goods (the kind in the low 16 bits, 163 a weapon
    //! and 73 a pick-up, the index in the high 16 bits).
    struct ShopArticle
    {
        std::int32_t price;
        std::int32_t goods;
    };
    enum
    {
        SHOP_WEAPON = 163,
        SHOP_ITEM = 73,
        SHOP_ARMOUR = 1
    };

    //! The manager the application hands out (null before one is made).
    static WeaponManager* getInstance() { return s_instance; }
    //! Makes it the one handed out (null: none).
    static void setInstance(WeaponManager* manager) { s_instance = manager; }

    WeaponManager();
    ~WeaponManager();
    WeaponManager(const WeaponManager&) = delete;
    WeaponManager& operator=(const WeaponManager&) = delete;

    void setPlayer(Character* player) { m_player = player; }
    Character* getPlayer() const { return m_player; }
    //! For each context the ten weapons in type order (weapon 0 unlocked)
    //! and seven empty ammunition counts.
    void init();
    //! Deletes the weapons and the ammunition of both contexts.
    void clean();

    //! A hidden weapon object of type 0-9, counted with its kind; null for
    //! another type or a metatype that builds nothing.
    static Weapon* createWeapon(int type);

    //! Stores the weapon in the slot of its type in the current context
    //! (the manager then owns it) and answers true; when that slot is
    //! taken the weapon there grows by the new one's clip size instead and
    //! the caller keeps the new one (false, as for a type outside 0-9).
    bool addWeapon(Weapon* weapon);

    Weapon* getCurrentWeapon() const;
    Weapon* getWeaponInList(int index, int context) const;
    int getCurrentIndex(int context) const;
    //! The current index of the context, unchecked by usability (saved
    //! games, tests); an index outside 0-9 changes nothing.
    void setCurrentIndex(int index, int context);
    //! The weapon to go back to when a limit is lifted (-1 none).
    int getPreviousIndex(int context) const;
    static bool isWeaponUsableFromVehicle(int type) { return type >= 1 && type <= 6; }
    //! The stored count; 1 when it is 0 or less with unlimited ammunition.
    int getAmmo(int ammoType, int context) const;
    //! Type 6 is never stored; with unlimited ammunition only a larger count.
    void setAmmo(int ammoType, int count, int context);
    void unlimitedAmmo(bool on) { m_unlimitedAmmo = on; }
    bool areAmmoUnlimited() const { return m_unlimitedAmmo; }

    //! The context's weapon limit (-1 lifts it; another index outside 0-9
    //! changes nothing).
    void limitToWeapon(int index, int context);
    //! The limit of the player's current context (the argument is not
    //! examined: its callers pass -1).
    int getWeaponLimitedTo(int context) const;

    //! Puts the current weapon in the player's hands.
    void swapWeapon();
    //! Makes weapon index current (0-9, else nothing), then swapWeapon().
    void swapWeapon(int index);
    //! The limit, the remembered weapon, else the next usable weapon
    //! `steps` usable weapons on; only guns while the player drives.
    Weapon* nextWeapon(int steps);
    //! Unlocks the weapon at index (or, owned, the doubled pistols or
    //! submachine guns) with ammunition; the type obtained, -1 for an index
    //! outside 0-9 or before init.
    int unlockWeapon(int index);
    void unlockAllWeapons();
    //! Weapons 1-9 locked, no ammunition, nothing remembered; the current
    //! index stays.
    void lockAllWeapons();
    //! The price of keeping the weapons after an arrest over the shop's
    //! articles: 10 % of the price of each weapon owned (twice for a pair),
    //! 10 % of the body armour's for each 100 points worn.
    int getKeepWeaponsWhenBustedCost(const ShopArticle* articles, int count) const;

    duz::scene::ISceneNode* getRHWeaponNode() const { return m_rightHandNode; }
    duz::scene::ISceneNode* getLHWeaponNode() const { return m_leftHandNode; }
    void setRHWeapon(Weapon* weapon) { m_rightHandNode = setWeapon(weapon, false); }
    void setLHWeapon(Weapon* weapon) { m_leftHandNode = setWeapon(weapon, true); }
    //! Hangs the weapon's model (the second model for the left hand of a
    //! doubled weapon) in that hand of the player; the model, or null.
    duz::scene::ISceneNode* setWeapon(Weapon* weapon, bool leftHand);

    //! -1 reads as the player's current context (0 without a player).
    static int context(int context);

private:
    Weapon** m_weapons[CONTEXTS] = {nullptr, nullptr};
    std::int32_t* m_ammo[CONTEXTS] = {nullptr, nullptr};
    std::int32_t m_current[CONTEXTS] = {0, 0};
    std::int32_t m_previous[CONTEXTS] = {-1, -1};
    Character* m_player = nullptr;
    bool m_unlimitedAmmo = false;
    std::int32_t m_limit[CONTEXTS] = {-1, -1};
    duz::scene::ISceneNode* m_rightHandNode = nullptr;
    duz::scene::ISceneNode* m_leftHandNode = nullptr;

    //! The player's character drives (guns only).
    bool playerDrives() const;
    //! Weapon w may be taken now (any on foot, guns while driving).
    bool usableNow(const Weapon* w) const;
    //! The player's scene node (null without a player).
    duz::scene::ISceneNode* playerNode() const;

    static WeaponManager* s_instance;
};

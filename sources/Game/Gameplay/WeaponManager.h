// The player's arsenal: ten weapons for each player context (the city and
// the jail), the ammunition of each context by ammunition type, which
// weapon is current, and the weapon objects handed to non-player
// characters. The application makes one and hands it out; the city load
// gives it the player and calls init, the unload clean.
#pragma once

#include <cstdint>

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

    Weapon* getCurrentWeapon() const;
    Weapon* getWeaponInList(int index, int context) const;
    int getCurrentIndex(int context) const;
    void setCurrentIndex(int index, int context);
    static bool isWeaponUsableFromVehicle(int type) { return type >= 1 && type <= 6; }
    //! The stored count; 1 when it is 0 or less with unlimited ammunition.
    int getAmmo(int ammoType, int context) const;
    //! Type 6 is never stored; with unlimited ammunition only a larger count.
    void setAmmo(int ammoType, int count, int context);
    void unlimitedAmmo(bool on) { m_unlimitedAmmo = on; }
    bool areAmmoUnlimited() const { return m_unlimitedAmmo; }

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

    static WeaponManager* s_instance;
};

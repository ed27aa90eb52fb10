// One weapon: its model hangs in a character's hand, and it keeps its clip,
// its rates of fire, its muzzle flashes and its sounds. The character that
// fires asks whether it is ready, works out what the shot hits and then
// calls a firing operation; the weapon spends the cartridges, shows the
// flash and the tracer, time-stamps the shot and plays its sound. Built
// from an object record of type 4. Times are the device timer's real time.
#pragma once

#include "World/LevelObject.h"

#include <cstdint>

namespace duz
{
namespace scene
{
class ISceneNode;
class ITimelineController;
} // namespace scene
} // namespace duz

namespace Structs
{
struct Weapon;
}

class Rocket;

class Weapon : public LevelObject
{
public:
    //! Weapon types (the index of the weapon in the player's list).
    enum
    {
        FISTS = 0,
        PISTOL = 1,
        DOUBLE_PISTOL = 2,
        RIFLE = 3,
        SHOTGUN = 4,
        SMG = 5,
        DOUBLE_SMG = 6,
        LAUNCHER = 7,
        SNIPER = 8,
        CAMERA = 9,
        TYPE_COUNT = 10
    };
    //! The flags word of the weapon.
    enum
    {
        DOUBLED = 1,
        RIGHT_FIRED_LAST = 2,
        TWO_HANDED = 4,
        SECOND_SOUND = 8
    };
    //! The rocket's metatype.
    enum
    {
        ROCKET_METATYPE = 126
    };
    static const int kDrySound = 231;

    explicit Weapon(int kind = 4);
    ~Weapon() override;
    Weapon* asWeapon() override { return this; }

    //! Whether a record describes a weapon the arsenal can hold: a weapon
    //! type 0-9 and an ammunition type 0-6 (logged when not).
    static bool isValidRecord(const Structs::Weapon& record);
    //! The head, the values and the flashes; a second model for a doubled
    //! weapon. A rate of fire of 0 or less reads as 1 (logged).
    void Load(const Structs::Weapon& record);

    //! The fire-rate gate: false with an empty clip (a dry click at its own
    //! rate) unless ignoreEmptyClip.
    bool isReady(bool ignoreEmptyClip);
    //! full: a full clip at no cost; else from the player's ammunition.
    void reload(bool full);
    //! A hit-scan shot: flash, cartridges, tracer to target, sound. The
    //! tracer starts at the flash's parent; a gun without a flash starts it
    //! at its own model, else at its holder.
    void shoot(bool traceFlag, const duz::core::vector3df& target, const duz::core::vector3df& hitPoint,
               const LevelObject* holder = nullptr);
    //! A shot from a car: cartridges, the tracer from `from` (two for the
    //! doubled submachine guns), the time stamp and the sound; no flash.
    void shootFromCar(bool traceFlag, const duz::core::vector3df& from, const duz::core::vector3df& target,
                      const duz::core::vector3df& hitPoint);
    //! The sniper rifle's shot: a cartridge, a tracer from from to target,
    //! the time stamp and the sound.
    void snipe(bool traceFlag, const duz::core::vector3df& from, const duz::core::vector3df& target,
               const duz::core::vector3df& normal);
    //! The camera's shutter: the time stamp and the sound; no cartridge.
    void photo();
    //! The launcher's shot: its loaded rocket launched along direction.
    void shootProjectile(const duz::core::vector3df& direction);
    //! The launcher fired from a car: a new rocket launched along
    //! direction (the launcher keeps none).
    void shootProjectileFromCar(const duz::core::vector3df& direction);
    //! Loads a rocket when none is loaded and the clip holds one.
    void reloadRocket();
    //! The locked state.
    void lock();
    void unlock();
    void show();
    void hide();
    void playShootSound();
    void playReloadSound();
    void playDrySound();
    //! Shows the flash node and plays its clip once (nothing for null).
    static void drawMuzzleFlash(duz::scene::ISceneNode* node, duz::scene::ITimelineController* controller);
    //! The flash scene of file under parent's "flash_dummy_gun-node".
    static void loadWeaponFlash(const char* file, duz::scene::ISceneNode* parent, duz::scene::ISceneNode*& flashNode,
                                duz::scene::ITimelineController*& flashController);

    int getWeaponType() const { return m_weaponType; }
    int getAmmoType() const { return m_ammoType; }
    int getClipSize() const { return m_clipSize; }
    int getClip() const { return m_clip; }
    int getRange() const { return m_range; }
    int getCone() const { return m_cone; }
    int getDamage() const { return m_damage; }
    int getShootfrequency() const { return m_shootfrequency; }
    int getDryShootfrequency() const { return m_dryShootfrequency; }
    bool isLocked() const { return m_locked; }
    void setClipSize(int size) { m_clipSize = size; }
    void setClip(int clip) { m_clip = clip; }
    bool isDouble() const { return (m_weaponFlags & DOUBLED) != 0; }
    bool isTwoHanded() const { return (m_weaponFlags & TWO_HANDED) != 0; }
    bool isGun() const { return (m_weaponType >= 1 && m_weaponType <= 6) || m_weaponType == 8; }
    bool isProjectile() const { return m_weaponType == 7; }
    std::uint32_t getWeaponFlags() const { return m_weaponFlags; }
    std::uint32_t getLastShot() const { return m_lastShot; }
    Rocket* getRocket() const { return m_rocket; }
    //! The rocket taken into (or let go from) the launcher.
    void setRocket(Rocket* rocket) { m_rocket = rocket; }
    duz::scene::ISceneNode* getFlashNode() const { return m_flashNode; }
    duz::scene::ISceneNode* getSecondModel() const { return m_secondModel; }
    duz::scene::ISceneNode* getSecondFlashNode() const { return m_secondFlashNode; }

    //! The device timer's real time, ms.
    static std::uint32_t now();

private:
    // Where a tracer starts: the parent of the flash node; without one the
    // weapon's own model, else the holder.
    duz::core::vector3df traceOrigin(duz::scene::ISceneNode* flash, const LevelObject* holder) const;
    // A new rocket of the rocket's metatype, counted with its kind (null
    // when the metatype builds none).
    static Rocket* makeRocket();
    void spend(int cartridges);

    std::int32_t m_weaponType = 0;
    std::int32_t m_clipSize = 0;
    std::int32_t m_clip = 0;
    std::int32_t m_range = 0;
    std::int32_t m_cone = 0;
    std::int32_t m_damage = 0;
    std::int32_t m_shootfrequency = 0;
    std::int32_t m_dryShootfrequency = 0;
    std::int32_t m_ammoType = 0;
    std::uint32_t m_weaponFlags = 0;
    std::uint32_t m_lastShot = 0;
    Rocket* m_rocket = nullptr;
    duz::scene::ISceneNode* m_flashNode = nullptr;
    duz::scene::ITimelineController* m_flashController = nullptr;
    duz::scene::ISceneNode* m_secondModel = nullptr;
    duz::scene::ISceneNode* m_secondFlashNode = nullptr;
    duz::scene::ITimelineController* m_secondFlashController = nullptr;
    bool m_locked = true;
};

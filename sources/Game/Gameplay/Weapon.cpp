/*
 * Runs a weapon from its record: models and muzzle flashes, clip, rate of fire, sounds and
 * rockets. Load comes first; after that isReady tells whether enough time has passed and the clip
 * holds something, and the shooting methods rely on that answer, since they spend cartridges
 * without checking. They stamp m_lastShot, from which isReady measures the next interval. reload
 * moves ammunition from the weapon manager's pool into the clip, and for a launcher reloadRocket
 * must follow it, because it needs a filled clip to seat a rocket for shootProjectile.
 */
#include "Gameplay/Weapon.h"

#include "Core/Application.h"
#include "Core/Logs.h"
#include "Core/SoundManager.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/Rocket.h"
#include "Gameplay/WeaponManager.h"
#include "Gameplay/WepaonAnimCallback.h"
#include "Interface/Background.h"
#include "Interface/CHudManager.h"
#include "World/BulletTraceManager.h"
#include "World/CGameFactory.h"
#include "World/GameObjectManager.h"
#include "World/ObjectRecords.h"
#include "World/ZA3DAdavi.h"

#include "collada/CColladaDatabase.h"
#include "device/VedidozeDevice.h"
#include "os/ITimer.h"
#include "os/os.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ITimelineController.h"

#include <cstdio>
#include <string>

namespace
{

duz::scene::ISceneManager* weaponSceneManager()
{
    Application* app = Application::GetInstance();
    duz::VedidozeDevice* device = app ? app->getDevice() : nullptr;
    return device ? device->getSceneManager() : nullptr;
}

// Takes the timeline of the first animator; a null node or one without animators gives null, which
// the callers treat as nothing to play.
duz::scene::ITimelineController* weaponTimeline(duz::scene::ISceneNode* node)
{
    if (!node || node->getAnimators().empty())
        return nullptr;
    return (*node->getAnimators().begin())->getTimelineCtrl();
}

// A model's own clip stands still on its last frame.
void stopAtEnd(duz::scene::ISceneNode* node)
{
    if (duz::scene::ITimelineController* timeline = weaponTimeline(node))
    {
        timeline->setLoop(false);
        timeline->jumpTo(timeline->RangeEnd);
    }
}

// A negative id means silence, which the reload table uses for types without a sound.
void weaponSound(int id)
{
    if (id >= 0)
        SoundManager::getInstance()->play(id, false, 0, true);
}

// A rate of fire divides a second: one of 0 or less reads as one a second.
std::int32_t positiveRate(std::int32_t rate, const char* what, const char* name)
{
    if (rate > 0)
        return rate;
    char line[160];
    std::snprintf(line, sizeof line, "weapon %s: %s %d read as 1", name ? name : "?", what, static_cast<int>(rate));
    Logs::warning(line);
    return 1;
}

} // namespace

Weapon::Weapon(int kind) : LevelObject(kind) {}

Weapon::~Weapon()
{
    // A rocket still in the launcher is in no list (launching puts it in
    // one and lets go of it): it goes with the launcher.
    if (m_rocket)
    {
        // The member is cleared before the delete, so code reached from the rocket's destructor
        // finds no rocket here.
        Rocket* rocket = m_rocket;
        m_rocket = nullptr;
        delete rocket;
    }
    // The flashes are removed but not dropped, because loadWeaponFlash already gave up its own
    // reference and the parent holds the one that counts. The second model still has the reference
    // from its construction, hence the extra drop below. Its flash hangs beneath it and so has to
    // go first, while the pointer is still good.
    if (m_flashNode)
        m_flashNode->remove();
    if (m_secondFlashNode)
        m_secondFlashNode->remove();
    if (m_secondModel)
    {
        m_secondModel->remove();
        m_secondModel->drop();
    }
}

// Real time in milliseconds, from the device's timer or, without a device, from the system's.
// Readings are compared only by their difference.
std::uint32_t Weapon::now()
{
    Application* app = Application::GetInstance();
    duz::VedidozeDevice* device = app ? app->getDevice() : nullptr;
    if (device && device->getTimer())
        return device->getTimer()->getRealTime();
    return duz::os::Timer::getRealTime();
}

// Load copies both types unchecked, so a record has to pass this test before it is loaded.
bool Weapon::isValidRecord(const Structs::Weapon& record)
{
    // Both index the weapon manager's tables (ten weapons, seven pools).
    if (record.weaponType >= 0 && record.weaponType < TYPE_COUNT && record.ammoType >= 0 && record.ammoType < 7)
        return true;
    char line[192];
    std::snprintf(line, sizeof line, "weapon %s refused: weapon type %d (0-9), ammunition type %d (0-6)",
                  record.name ? record.name.get() : "?", static_cast<int>(record.weaponType),
                  static_cast<int>(record.ammoType));
    Logs::error(line);
    return false;
}

void Weapon::Load(const Structs::Weapon& record)
{
    const std::string file = record.file ? record.file.get() : "";
    LevelObject::Load(record, CGameFactory::getInstance());
    m_weaponType = record.weaponType;
    m_clipSize = record.clipSize;
    // A freshly loaded weapon starts with a full clip, and the pool is not charged for it.
    m_clip = record.clipSize;
    m_range = record.range;
    m_cone = record.cone;
    m_damage = record.damage;
    const char* name = record.name ? record.name.get() : nullptr;
    m_shootfrequency = positiveRate(record.shootFrequency, "shot frequency", name);
    m_dryShootfrequency = positiveRate(record.dryShootFrequency, "dry shot frequency", name);
    m_ammoType = record.ammoType;
    m_weaponFlags = (record.isDouble ? DOUBLED : 0) | (record.twoHanded ? TWO_HANDED : 0);
    const char* flash = record.flash ? record.flash.get() : "";
    if (m_sceneNode)
        loadWeaponFlash(flash, m_sceneNode, m_flashNode, m_flashController);
    // A doubled weapon builds its second model from the same file as the first. The model is hung
    // under the scene root and not under this object's node, and m_secondModel keeps the
    // construction reference until the destructor.
    if (isDouble() && !file.empty())
    {
        m_secondModel = duz::collada::CColladaDatabase::constructScene(file.c_str(), CGameFactory::getInstance());
        if (m_secondModel)
        {
            ZA3DAdavi::SetMaterialFlag(m_secondModel, duz::video::EMF_LIGHTING, true);
            ZA3DAdavi::SetMaterialFlag(m_secondModel, duz::video::EMF_FOG_ENABLE, true);
            if (m_sceneNode && (LevelObject::m_flags & FLAG_SHOWN))
                m_sceneNode->setVisible(true);
            m_secondModel->updateAbsolutePosition();
            if (duz::scene::ISceneManager* smgr = weaponSceneManager())
                smgr->getRootSceneNode()->addChild(m_secondModel);
            loadWeaponFlash(flash, m_secondModel, m_secondFlashNode, m_secondFlashController);
            stopAtEnd(m_secondModel);
        }
    }
    stopAtEnd(m_sceneNode);
}

void Weapon::loadWeaponFlash(const char* file, duz::scene::ISceneNode* parent, duz::scene::ISceneNode*& flashNode,
                             duz::scene::ITimelineController*& flashController)
{
    // Without a file name or a model the node and controller are left untouched; drawMuzzleFlash
    // and traceOrigin both cope with a null flash.
    if (!file || !*file || !parent)
        return;
    duz::scene::ISceneNode* flash =
        duz::collada::CColladaDatabase::constructScene(file, true, &duz::collada::CColladaDatabase::DefaultFactory);
    if (!flash)
        return;
    ZA3DAdavi::SetMaterialFlag(flash, duz::video::EMF_LIGHTING, false);
    ZA3DAdavi::SetMaterialFlag(flash, duz::video::EMF_FOG_ENABLE, true);
    parent->setVisible(true);
    duz::scene::ISceneNode* dummy = parent->getSceneNodeFromUID("flash_dummy_gun-node");
    if (!dummy)
    {
        // Nowhere to show it: a flash outside the model would never be seen.
        flash->drop();
        return;
    }
    // The order matters: the dummy takes its reference first, then ours is dropped. The other way
    // round the drop would destroy the flash before it had a parent.
    dummy->addChild(flash);
    flash->drop();
    // Hidden until drawMuzzleFlash shows it for a shot.
    flash->setVisible(false);
    flashNode = flash;
    flashController = weaponTimeline(flash);
}

// More than a query: with an empty clip it may play the dry click and restart the interval, so it
// should be asked when the trigger is pulled and not just to look.
bool Weapon::isReady(bool ignoreEmptyClip)
{
    const std::uint32_t t = now();
    // Load keeps the rates positive; a weapon never loaded has none.
    const std::int32_t shots = m_shootfrequency > 0 ? m_shootfrequency : 1;
    const std::int32_t clicks = m_dryShootfrequency > 0 ? m_dryShootfrequency : 1;
    // A rate of 4 needs 1000 / 4 = 250 ms between shots. The unsigned difference survives the
    // clock's wrap: from 4294967290 to 244 it is still 250. A rate above 1000 divides to 0 and is
    // ready at once.
    if (m_clip > 0 || ignoreEmptyClip)
        return t - m_lastShot >= static_cast<std::uint32_t>(1000 / shots);
    if (t - m_lastShot >= static_cast<std::uint32_t>(1000 / clicks))
    {
        // The click shares the shot's time stamp, so at a dry rate of 2 a held trigger clicks at
        // most every 500 ms.
        m_lastShot = t;
        playDrySound();
    }
    return false;
}

void Weapon::reload(bool full)
{
    // A full reload fills the clip without asking or charging the pool.
    if (full)
        m_clip = m_clipSize;
    else
    {
        WeaponManager* manager = WeaponManager::getInstance();
        if (!manager)
            return;
        const int n = manager->getAmmo(m_ammoType, -1);
        // A launcher takes one rocket at a time, whatever its clip size. With neither rockets nor
        // unlimited ammunition the clip stays as it was.
        if (m_weaponType == LAUNCHER)
        {
            if (n > 0 || manager->areAmmoUnlimited())
            {
                m_clip = 1;
                manager->setAmmo(m_ammoType, n - 1, -1);
            }
        }
        else if (n >= m_clipSize)
        {
            // With a clip size of 30, a pool of 100 gives a clip of 30 and leaves 70, while a pool
            // of 12 ends in the last branch with a clip of 12 and an empty pool. Unlimited
            // ammunition fills the clip even from a short pool.
            m_clip = m_clipSize;
            manager->setAmmo(m_ammoType, n - m_clipSize, -1);
        }
        else if (manager->areAmmoUnlimited())
        {
            m_clip = m_clipSize;
            manager->setAmmo(m_ammoType, n - m_clipSize, -1);
        }
        else
        {
            m_clip = n;
            manager->setAmmo(m_ammoType, 0, -1);
        }
    }
    playReloadSound();
}

// There is no lower limit: a DOUBLE_SMG firing its last single cartridge goes to -1, which isReady
// and reloadRocket both read as empty.
void Weapon::spend(int cartridges) { m_clip -= cartridges; }

// The trace starts at the flash's parent, the dummy node in the model, so it leaves from the
// muzzle. Without a flash it starts at the weapon, or at the holder if the weapon has no model
// whose position could be used.
duz::core::vector3df Weapon::traceOrigin(duz::scene::ISceneNode* flash, const LevelObject* holder) const
{
    if (flash && flash->getParent())
        return flash->getParent()->getAbsolutePosition();
    if (m_sceneNode || !holder)
        return GetPosition();
    return holder->GetPosition();
}

void Weapon::shoot(bool traceFlag, const duz::core::vector3df& target, const duz::core::vector3df& normal,
                   const LevelObject* holder)
{
    BulletTraceManager* traces = ZA3DAdavi::GetBulletManager();
    // A DOUBLE_PISTOL alternates through RIGHT_FIRED_LAST: with the flag clear a shot takes the
    // last branch, uses the first flash and sets it; the next comes here, uses the second flash
    // and clears it. Other types set the flag too, but the type test keeps them out of this
    // branch.
    if (m_weaponType == DOUBLE_PISTOL && (m_weaponFlags & RIGHT_FIRED_LAST))
    {
        drawMuzzleFlash(m_secondFlashNode, m_secondFlashController);
        m_weaponFlags &= ~RIGHT_FIRED_LAST;
        spend(1);
        if (traces)
            traces->PlayBulletTrace(traceOrigin(m_secondFlashNode, holder), target, traceFlag, normal);
    }
    else if (m_weaponType == DOUBLE_SMG)
    {
        drawMuzzleFlash(m_flashNode, m_flashController);
        drawMuzzleFlash(m_secondFlashNode, m_secondFlashController);
        // Both barrels fire together, so one shot costs two cartridges and draws two traces.
        spend(2);
        if (traces)
        {
            traces->PlayBulletTrace(traceOrigin(m_flashNode, holder), target, traceFlag, normal);
            traces->PlayBulletTrace(traceOrigin(m_secondFlashNode, holder), target, traceFlag, normal);
        }
    }
    else
    {
        drawMuzzleFlash(m_flashNode, m_flashController);
        m_weaponFlags |= RIGHT_FIRED_LAST;
        spend(1);
        if (traces)
            traces->PlayBulletTrace(traceOrigin(m_flashNode, holder), target, traceFlag, normal);
    }
    // isReady counts the next interval from here.
    m_lastShot = now();
    playShootSound();
}

// The caller supplies the starting point, and no muzzle flash is drawn.
void Weapon::shootFromCar(bool traceFlag, const duz::core::vector3df& from, const duz::core::vector3df& target,
                          const duz::core::vector3df& normal)
{
    BulletTraceManager* traces = ZA3DAdavi::GetBulletManager();
    if (m_weaponType == DOUBLE_PISTOL)
    {
        // Flipping the flag keeps the alternation going, so the next shot on foot comes from the
        // other pistol.
        m_weaponFlags ^= RIGHT_FIRED_LAST;
        spend(1);
    }
    else if (m_weaponType == DOUBLE_SMG)
    {
        spend(2);
        // One of the two traces for two cartridges; the common call below draws the second.
        if (traces)
            traces->PlayBulletTrace(from, target, traceFlag, normal);
    }
    else
    {
        m_weaponFlags |= RIGHT_FIRED_LAST;
        spend(1);
    }
    if (traces)
        traces->PlayBulletTrace(from, target, traceFlag, normal);
    m_lastShot = now();
    playShootSound();
}

// One cartridge and one trace from the given point; neither the flashes nor the alternation of
// double weapons takes part.
void Weapon::snipe(bool traceFlag, const duz::core::vector3df& from, const duz::core::vector3df& target,
                   const duz::core::vector3df& normal)
{
    spend(1);
    if (BulletTraceManager* traces = ZA3DAdavi::GetBulletManager())
        traces->PlayBulletTrace(from, target, traceFlag, normal);
    m_lastShot = now();
    playShootSound();
}

void Weapon::photo()
{
    // A picture costs no cartridge, but it is stamped like a shot and so obeys the rate of fire.
    m_lastShot = now();
    // The camera HUD's shutter.
    if (CHudManager* hud = CHudManager::getInstance())
        hud->cameraBackground->setFlashing(true);
    playShootSound();
}

void Weapon::shootProjectile(const duz::core::vector3df& direction)
{
    // Without a seated rocket nothing is launched or spent, though the time stamp and the sound
    // below still follow.
    if (m_weaponType == LAUNCHER && m_rocket)
    {
        drawMuzzleFlash(m_flashNode, m_flashController);
        Rocket* rocket = m_rocket;
        // Let go of before the launch, so that the destructor cannot delete a rocket already in
        // flight.
        m_rocket = nullptr;
        rocket->launch(direction);
        spend(1);
    }
    m_lastShot = now();
    playShootSound();
}

// The caller owns the result until it is launched. Success also counts the rocket's type with the
// object manager, so a caller that throws the rocket away must take that count back, as
// reloadRocket does.
Rocket* Weapon::makeRocket()
{
    if (!GameObjectManager::s_gom)
        return nullptr;
    LevelObject* made = GameObjectManager::s_gom->CreateGameObjectFromMetatype(ROCKET_METATYPE);
    auto* rocket = dynamic_cast<Rocket*>(made);
    if (!rocket)
    {
        // Covers both failures: an object of another class is deleted, and a null result makes the
        // delete do nothing.
        delete made;
        return nullptr;
    }
    GameObjectManager::s_gom->AddGameObjectOfType(s_type[ROCKET_METATYPE]);
    return rocket;
}

// Makes a rocket on the spot, leaving one seated in m_rocket alone. The cartridge is spent only if
// the rocket could be made.
void Weapon::shootProjectileFromCar(const duz::core::vector3df& direction)
{
    if (m_weaponType == LAUNCHER)
        if (Rocket* rocket = makeRocket())
        {
            // Launching takes it out of any launcher it sat in.
            rocket->launch(direction);
            spend(1);
        }
    m_lastShot = now();
    playShootSound();
}

void Weapon::lock()
{
    AchievementManager::recordWeapon(m_weaponType, true);
    m_locked = true;
}

void Weapon::unlock()
{
    AchievementManager::recordWeapon(m_weaponType, false);
    // A weapon beyond the fists brings the HUD's selector.
    if (m_weaponType != FISTS)
        if (CHudManager* hud = CHudManager::getInstance())
            hud->toggleWeaponSelector(true);
    m_locked = false;
}

void Weapon::reloadRocket()
{
    // One rocket at a time, and only with a filled clip; this makes repeated calls harmless.
    if (m_rocket || m_clip < 1)
        return;
    Rocket* rocket = makeRocket();
    if (!rocket)
        return;
    // The rocket sits in the launcher it found (its owner's weapon); one
    // that found another, or none, would belong to nobody.
    if (rocket->getLauncher() != this)
    {
        // Undoes the count makeRocket added, before the rocket itself goes.
        GameObjectManager::s_gom->RemoveGameObjectOfType(s_type[ROCKET_METATYPE]);
        delete rocket;
        return;
    }
    m_rocket = rocket;
}

void Weapon::show()
{
    // Types 0 and 9 are left as they are; hide uses the same range, so the two stay a matching
    // pair.
    if (m_weaponType < 1 || m_weaponType > 8)
        return;
    if (m_sceneNode)
        m_sceneNode->setVisible(true);
    if (m_secondModel)
        m_secondModel->setVisible(true);
}

void Weapon::hide()
{
    if (m_weaponType < 1 || m_weaponType > 8)
        return;
    if (m_sceneNode)
        m_sceneNode->setVisible(false);
    if (m_secondModel)
        m_secondModel->setVisible(false);
}

void Weapon::playShootSound()
{
    switch (m_weaponType)
    {
    case 1:
    case 2: weaponSound(243); break;
    case 3:
    case 5:
    case 6:
    {
        // Types 3, 5 and 6 switch between two sounds. The flag is read before it is flipped, so
        // with it clear type 3 plays 222, then 241, then 222 again.
        const bool second = (m_weaponFlags & SECOND_SOUND) != 0;
        m_weaponFlags ^= SECOND_SOUND;
        if (m_weaponType == 3)
            weaponSound(second ? 241 : 222);
        else
            weaponSound(second ? 238 : 226);
        break;
    }
    case 4: weaponSound(221); break;
    case 7: weaponSound(242); break;
    case 8: weaponSound(229); break;
    case 9: weaponSound(232); break;
    default: break;
    }
}

void Weapon::playReloadSound()
{
    // Indexed by weapon type, so a new type needs an entry here; -1 keeps types 0 and 9 silent.
    static const int sounds[TYPE_COUNT] = {-1, 227, 227, 230, 234, 237, 237, 224, 245, -1};
    if (m_weaponType >= 0 && m_weaponType < TYPE_COUNT)
        weaponSound(sounds[m_weaponType]);
}

void Weapon::playDrySound() { weaponSound(kDrySound); }

// Shows the flash and plays its clip once. The end callback receives the node as its user data, so
// the node must outlive the running clip.
void Weapon::drawMuzzleFlash(duz::scene::ISceneNode* node, duz::scene::ITimelineController* controller)
{
    if (!node)
        return;
    node->setVisible(true);
    if (!controller)
        return;
    controller->setLoop(false);
    // The clip does not loop and rests at its end after a shot, so it has to be wound back before
    // the next one.
    controller->jumpTo(controller->RangeStart);
    controller->EndCallback = &WepaonAnimCallback;
    controller->EndCallbackUserData = node;
}

/*
 * Turns the state of a running game into a sequence of typed blocks and applies such a sequence
 * back. Saving goes through a writer that replaces the old file only when every block was written.
 * Loading first resets the game, then peeks at each header and lets one switch read the block with
 * the class that fits its layout, check its values and hand them to the owning manager. Statistics
 * and achievements apply even without a loaded game; the other blocks are then read and dropped.
 * The stream given to the base class lives only for the call and is cleared before it ends.
 */
#include "Core/SaveGame.h"

#include "Core/Application.h"
#include "Core/AtomicFileWriter.h"
#include "Core/DataStream.h"
#include "Core/FileSystemWin32.h"
#include "Core/Logs.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/CControlManager.h"
#include "States/GSFailure.h"
#include "States/GSLoading.h"
#include "World/Checkpoint.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"

#include <cmath>

namespace
{
const char* const kSaveGameName = "RookmereDEMO.sav";

// Guards values that come from the file before they are used as a player context. The script
// blocks also accept -1, which they test for separately.
bool saveGameContext(int context)
{
    return context == 0 || context == 1;
}
} // namespace

// ---- blocks ----

void SaveGame::BlockAmmo::Read(DataStream* stream)
{
    // Block handles its own part first, then the fields follow in exactly the order Write puts
    // them. Size() has to agree: 20 is 8 bytes for Block's part and 12 for three ints. Changing a
    // field means changing all three.
    Block::Read(stream);
    ammoType = stream->ReadInt();
    context = stream->ReadInt();
    amount = stream->ReadInt();
}

void SaveGame::BlockAmmo::Write(DataStream* stream) const
{
    Block::Write(stream);
    stream->WriteInt(ammoType);
    stream->WriteInt(context);
    stream->WriteInt(amount);
}

void SaveGame::BlockWeapon::Read(DataStream* stream)
{
    Block::Read(stream);
    index = stream->ReadInt();
    clipSize = stream->ReadInt();
    clip = stream->ReadInt();
    context = stream->ReadInt();
    // Through the typed read: a byte that is not there must not count as
    // moved, so that a block cut at its last byte reads short.
    char byte = 1;
    // If the byte is missing, locked keeps the value it had, which is true for a fresh block.
    if (stream->Read(&byte, 1) == 1)
        locked = byte != 0;
}

void SaveGame::BlockWeapon::Write(DataStream* stream) const
{
    Block::Write(stream);
    stream->WriteInt(index);
    stream->WriteInt(clipSize);
    stream->WriteInt(clip);
    stream->WriteInt(context);
    // Stored as one byte, which gives the odd size: 8 + 4 * 4 + 1 = 25.
    const char byte = locked ? 1 : 0;
    stream->Write(&byte, 1);
}

void SaveGame::BlockV3D::Read(DataStream* stream)
{
    // The block's type is a constructor argument, so the same layout can carry other triples than
    // the position.
    Block::Read(stream);
    x = stream->ReadFloat();
    y = stream->ReadFloat();
    z = stream->ReadFloat();
}

void SaveGame::BlockV3D::Write(DataStream* stream) const
{
    Block::Write(stream);
    stream->WriteFloat(x);
    stream->WriteFloat(y);
    stream->WriteFloat(z);
}

// ---- the file ----

std::string SaveGame::GetDefaultFilename()
{
    // The folder must end in a separator, because the name is appended directly.
    const Application* app = Application::GetInstance();
    const FileSystemWin32* files = app ? app->getFileSystem() : nullptr;
    return std::string(files ? files->getSaveFilesPath() : "./") + kSaveGameName;
}

bool SaveGame::SampleAndSave(const char* path)
{
    PlayerTest* player = ScriptManager::s_playerTest;
    // Having no game to save is an ordinary refusal and is not logged, unlike the inconsistent
    // state tested next.
    if (!path || !GSLoading::isGameLoaded())
        return false;
    // These checks come before the file is opened, and writeAll relies on them: it takes the
    // player by reference and dereferences the weapon manager untested.
    if (!player || !WeaponManager::getInstance())
    {
        Logs::error("Save: a loaded game without its player or arsenal is not saved");
        return false;
    }
    AtomicFileWriter file(path);
    if (!file.IsOpen())
        return false;
    DataStream data(file, DataStream::LITTLE);
    SetDataStream(&data);
    // The result is held so that the stream pointer can be cleared on both paths before the file
    // is abandoned or committed.
    const bool written = writeAll(*player);
    SetDataStream(nullptr);
    if (!written)
    {
        file.Abandon();
        return false;
    }
    return file.Commit();
}

// Writes every block and stops at the first failure, upon which SampleAndSave abandons the output.
// LoadAndApply applies blocks in the order they are written here, so moving a write also changes
// the order in which state is restored.
bool SaveGame::writeAll(PlayerTest& player)
{
    const WeaponManager& weapons = *WeaponManager::getInstance();
    if (!WriteBlock(BlockInt(VERSION_TYPE, VERSION)))
        return false;
    // The story: every top-level script under way, with its context.
    const ScriptManager& scripts = *ScriptManager::getInstance();
    // The index is the script's identity in the save, so existing saves depend on the numbering of
    // the scripts.
    for (int index = 0; index < scripts.getScriptCount(); ++index)
    {
        const Script* script = scripts.findScript(index);
        // Scripts with a parent and stopped scripts are passed over. WriteBlock stands last in the
        // condition so that it runs only for a script that qualifies, and a script passed over is
        // not taken for a failed write.
        if (script && !script->getParent() && script->getState() != Script::Stopped &&
            !WriteBlock(BlockIntPair(TYPE_SCRIPT, index, script->getContext())))
            return false;
    }
    if (!WriteBlock(BlockInt(TYPE_CASH, player.getCash())))
        return false;
    // Each block names its own context, so loading does not depend on how the contexts are grouped
    // here.
    for (int context = 0; context < WeaponManager::CONTEXTS; ++context)
    {
        for (int type = 0; type < WeaponManager::AMMO_TYPES; ++type)
            if (!WriteBlock(BlockAmmo(type, context, weapons.getAmmo(type, context))))
                return false;
        for (int index = 0; index < WeaponManager::WEAPONS; ++index)
        {
            // For an empty slot the defaults are written: no clip, no clip size, locked. The block
            // is still written, so every context has the same number of weapon blocks.
            BlockWeapon block;
            block.index = index;
            block.context = context;
            // A slot without a weapon (its metatype built none) reads back
            // as nothing to apply.
            if (const Weapon* weapon = weapons.getWeaponInList(index, context))
            {
                block.clipSize = weapon->getClipSize();
                block.clip = weapon->getClip();
                block.locked = weapon->isLocked();
            }
            if (!WriteBlock(block))
                return false;
        }
        if (!WriteBlock(BlockIntPair(TYPE_ARMOUR, context, player.getArmour(context))))
            return false;
    }
    const duz::core::vector3df at = player.GetPosition();
    if (!WriteBlock(BlockV3D(TYPE_POSITION, at.X, at.Y, at.Z)) ||
        !WriteBlock(BlockInt(TYPE_TUTO_CALL_CONTACT, Checkpoint::s_bTutoCallContact ? 1 : 0)) ||
        !WriteBlock(BlockInt(TYPE_TUTO_WANTED_LEVEL, WantedLevelManager::s_bTutoWantedLevel ? 1 : 0)))
        return false;
    // Statistics are stored by index, so their order in the table is part of the file format.
    for (int stat = 0; stat < AchievementManager::getStatCount(); ++stat)
        if (!WriteBlock(BlockIntPair(TYPE_STAT, stat, AchievementManager::getStatFromID(stat)->value)))
            return false;
    if (!WriteBlock(BlockInt(TYPE_CUTSCENE_DIE, GSFailure::s_bCutsceneDie ? 1 : 0)) ||
        !WriteBlock(BlockInt(TYPE_CUTSCENE_BUSTED, GSFailure::s_bCutsceneBusted ? 1 : 0)) ||
        !WriteBlock(BlockInt(TYPE_CUTSCENE_MISSION_FAILED, GSFailure::s_bCutsceneMissionFailed ? 1 : 0)) ||
        !WriteBlock(BlockInt(TYPE_CONTEXT, player.getContext())) ||
        !WriteBlock(BlockInt(TYPE_WEAPON_LIMIT, weapons.getWeaponLimitedTo(-1))) ||
        !WriteBlock(BlockInt(TYPE_WEAPON_TUTORIAL, player.isWeaponTutorialShown() ? 1 : 0)))
        return false;
    // Only completed achievements get a block, so their number varies from none to the whole
    // table. A missing id says nothing on loading; it does not undo anything.
    for (int id = 0; id < AchievementManager::getAchievementCount(); ++id)
        if (AchievementManager::IsAchievementCompleted(id) && !WriteBlock(BlockInt(TYPE_ACHIEVEMENT, id)))
            return false;
    return WriteBlock(BlockInt(TYPE_CAMERA_TUTORIAL, CControlManager::s_cameraTutorial ? 1 : 0)) &&
           WriteBlock(BlockInt(TYPE_SNIPER_TUTORIAL, CControlManager::s_sniperTutorial ? 1 : 0));
}

bool SaveGame::LoadAndApply(Stream& bytes)
{
    // Returns before the reset below, so an empty file leaves a running game as it was.
    if (bytes.Remaining() < 1)
        return false;
    DataStream data(bytes, DataStream::LITTLE);
    SetDataStream(&data);
    // Taken once, before the reset, so that every block of the file is treated by the same rule.
    const bool gameLoaded = GSLoading::isGameLoaded();
    if (gameLoaded)
    {
        // Only what the file unlocks is available.
        ScriptManager::getInstance()->resetGame(true, -1);
        // Weapon blocks can unlock a weapon but do not lock one. Locking them all first is
        // therefore what makes a weapon saved as locked end up locked, and it must happen before
        // the first block is applied.
        if (WeaponManager* weapons = WeaponManager::getInstance())
            weapons->lockAllWeapons();
    }
    bool result = true;
    Block header;
    // Peeking does not consume the block, so readAndApply has to read it or skip it whenever it
    // returns true. A case that did neither would meet the same header again without end.
    while (PeekBlock(header))
        if (!readAndApply(header, gameLoaded))
        {
            Logs::error("Save: a block cut short");
            result = false;
            break;
        }
    // The walk also ends at a header the data cuts short: bytes left over
    // are a save cut inside a block's header, not a whole one.
    if (result && bytes.Remaining() > 0)
    {
        Logs::error("Save: a block header cut short");
        result = false;
    }
    // Restoring achievements announces nothing.
    while (AchievementManager::hasNewCompletedAchievements())
        AchievementManager::popCompletedAchievement();
    SetDataStream(nullptr);
    return result;
}

// Cases are grouped by block class, because the layout decides how the bytes must be read.
// Returning true means only that the block was consumed; a value that is out of range or has no
// target is dropped and still gives true.
bool SaveGame::readAndApply(const Block& header, bool gameLoaded)
{
    // Both pointers are null without a loaded game, so the null tests further down cover that case
    // as well.
    PlayerTest* player = gameLoaded ? ScriptManager::s_playerTest : nullptr;
    WeaponManager* weapons = gameLoaded ? WeaponManager::getInstance() : nullptr;
    switch (header.type)
    {
    case VERSION_TYPE:
    case TYPE_RESUME_SCRIPT:
    case TYPE_CASH:
    case TYPE_TUTO_CALL_CONTACT:
    case TYPE_TUTO_WANTED_LEVEL:
    case TYPE_CUTSCENE_DIE:
    case TYPE_CUTSCENE_BUSTED:
    case TYPE_CUTSCENE_MISSION_FAILED:
    case TYPE_CONTEXT:
    case TYPE_WEAPON_LIMIT:
    case TYPE_WEAPON_TUTORIAL:
    case TYPE_ACHIEVEMENT:
    case TYPE_CAMERA_TUTORIAL:
    case TYPE_SNIPER_TUTORIAL:
    {
        // Read even when the value will be dropped, so that the next peek starts at the next
        // header.
        BlockInt b;
        if (!ReadBlock(b))
            return false;
        // Only positive values set a flag; 0 and negative values clear it.
        const bool flag = b.value > 0;
        if (b.type == TYPE_ACHIEVEMENT)
        {
            // Applied at any time; an id outside the table is ignored.
            if (b.value >= 0 && b.value < AchievementManager::getAchievementCount())
                AchievementManager::completeAchievement(b.value);
            return true;
        }
        // From here on the values belong to a running game. The block has already been read, so
        // dropping it keeps the walk in step.
        if (!gameLoaded)
            return true;
        switch (b.type)
        {
        case TYPE_CASH:
            if (player)
                player->setCash(b.value);
            break;
        case TYPE_TUTO_CALL_CONTACT:
            Checkpoint::s_bTutoCallContact = flag;
            break;
        case TYPE_TUTO_WANTED_LEVEL:
            WantedLevelManager::s_bTutoWantedLevel = flag;
            break;
        case TYPE_CUTSCENE_DIE:
            GSFailure::s_bCutsceneDie = flag;
            break;
        case TYPE_CUTSCENE_BUSTED:
            GSFailure::s_bCutsceneBusted = flag;
            break;
        case TYPE_CUTSCENE_MISSION_FAILED:
            GSFailure::s_bCutsceneMissionFailed = flag;
            break;
        case TYPE_CAMERA_TUTORIAL:
            CControlManager::s_cameraTutorial = flag;
            break;
        case TYPE_SNIPER_TUTORIAL:
            CControlManager::s_sniperTutorial = flag;
            break;
        case TYPE_CONTEXT:
            // The check comes before the cast, so only 0 and 1 are turned into a context.
            if (player && saveGameContext(b.value))
                player->switchContext(static_cast<PlayerTest::eContext>(b.value), false);
            break;
        case TYPE_WEAPON_LIMIT:
            // -1 lifts the limit.
            if (weapons && b.value >= -1 && b.value < WeaponManager::WEAPONS)
                weapons->limitToWeapon(b.value, -1);
            break;
        case TYPE_WEAPON_TUTORIAL:
            if (player)
                player->setWeaponTutorialShown(true);
            break;
        // writeAll produces no block of this type; it stores scripts as TYPE_SCRIPT with a
        // context. This one carries only a script number, so the script runs in the player's
        // current context.
        case TYPE_RESUME_SCRIPT:
            // A number the file of scripts lacks (negative ones too) finds
            // nothing.
            if (Script* script = ScriptManager::getInstance()->findScript(b.value))
                script->setState(Script::Running, -1);
            break;
        default:
            // The version.
            break;
        }
        return true;
    }
    case TYPE_STAT:
    case TYPE_SCRIPT:
    // The first number is the context and the second the amount, held between 0 and MAX_ARMOUR:
    // 250 loads as 200 and -5 as 0.
    case TYPE_ARMOUR:
    {
        BlockIntPair b;
        if (!ReadBlock(b))
            return false;
        if (b.type == TYPE_STAT)
        {
            // Applied at any time; an index outside the table is ignored.
            if (AchievementManager::Stat* stat = AchievementManager::getStatFromID(b.first))
            {
                // The value must be stored before updateStat, which is given only the index.
                stat->value = b.second;
                AchievementManager::updateStat(b.first);
            }
        }
        else if (b.type == TYPE_SCRIPT && gameLoaded)
        {
            // -1 is the player's current context.
            Script* script = ScriptManager::getInstance()->findScript(b.first);
            // A context such as 5 leaves the script alone, but the block still counts as read.
            if (script && (saveGameContext(b.second) || b.second == -1))
                script->setState(Script::Running, b.second);
        }
        else if (b.type == TYPE_ARMOUR && player && saveGameContext(b.first))
            player->setArmour(b.first, b.second < 0 ? 0 : (b.second > MAX_ARMOUR ? MAX_ARMOUR : b.second));
        return true;
    }
    case TYPE_WEAPON:
    {
        BlockWeapon b;
        if (!ReadBlock(b))
            return false;
        // The context and index are checked before the lookup. A bad value, an empty slot and no
        // loaded game all end in the same null pointer.
        Weapon* weapon = weapons && saveGameContext(b.context) && b.index >= 0 && b.index < WeaponManager::WEAPONS
                             ? weapons->getWeaponInList(b.index, b.context)
                             : nullptr;
        if (weapon)
        {
            // Negative counts load as 0. There is no upper bound here, and the clip is not
            // compared with the clip size.
            weapon->setClip(b.clip < 0 ? 0 : b.clip);
            weapon->setClipSize(b.clipSize < 0 ? 0 : b.clipSize);
            if (!b.locked)
                weapon->unlock();
        }
        return true;
    }
    case TYPE_AMMO:
    {
        BlockAmmo b;
        if (!ReadBlock(b))
            return false;
        // setAmmo takes the amount before the context, while BlockAmmo's constructor takes the
        // context first. All of them are ints, so a swap would compile unnoticed.
        if (weapons && saveGameContext(b.context) && b.ammoType >= 0 && b.ammoType < WeaponManager::AMMO_TYPES)
            weapons->setAmmo(b.ammoType, b.amount < 0 ? 0 : b.amount, b.context);
        return true;
    }
    case TYPE_POSITION:
    {
        BlockV3D b;
        if (!ReadBlock(b))
            return false;
        // The player starts afresh (on foot, healed, no wanted level), as a
        // respawn leaves him, but where he saved: the respawn's own move to
        // its nearest respawn point took him to whichever point the loaded
        // part had, far from his place. His ground probes start on the
        // ground under the place.
        if (player && std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.z))
        {
            const duz::core::vector3df saved(b.x, b.y, b.z);
            // Set twice because Respawn moves the player. The first call makes it work from the
            // saved place, and the second brings him back there afterwards. Coordinates that are
            // infinite or not a number never get this far.
            player->SetPosition(saved);
            player->Respawn();
            player->SetPosition(saved);
            if (PhysicAttributes* physics = player->getPhysicAttributes())
                for (int i = 0; i < physics->m_probeCount; ++i)
                {
                    // Each probe is cleared first, so without a heightmap it stays at its defaults
                    // and keeps nothing from the place the player was before.
                    physics->m_probes[i] = PhysicInfo();
                    if (PhysicAttributes::s_heightmap)
                        PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, saved,
                                                              physics->m_probes[i]);
                }
        }
        return true;
    }
    case TYPE_TEXT:
    {
        // The text is read only to move past it; nothing is applied, and writeAll produces no such
        // block.
        BlockString b;
        return ReadBlock(b);
    }
    default:
        // Unknown types are passed over by what their header says, so they do not fail the load
        // unless the block cannot be skipped whole.
        return SkipBlock(header);
    }
}

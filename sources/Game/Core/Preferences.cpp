/*
 * Moves the player's settings between the live managers and a file of integer blocks. Saving
 * samples every value first, then writes the blocks through a writer that replaces the file only
 * on commit. Loading walks the blocks by their headers and hands each known one to a single switch
 * that sets the matching manager. Both directions lend the inherited block reader and writer a
 * stream that is local to the call, so it has to be set before the first block and cleared before
 * returning. The orientation can also be read by itself, without applying anything.
 */
#include "Core/Preferences.h"

#include "Core/Application.h"
#include "Core/AtomicFileWriter.h"
#include "Core/DataStream.h"
#include "Core/FileStream.h"
#include "Core/FileSystemWin32.h"
#include "Core/Logs.h"
#include "Core/SoundManager.h"
#include "Core/StringManager.h"
#include "Gameplay/ScriptManager.h"
#include "Interface/CHudManager.h"
#include "States/MenuManager.h"
#include "States/MenuState_Options.h"

namespace
{
const char* const kPreferencesName = "RookmereDEMO.preferences";

} // namespace

// The 0.001 is added after scaling, so it is a thousandth of one percent: 0.79999995 becomes about
// 80.001 and gives 80, while 0.7999 becomes 79.991 and still gives 79.
int Preferences::VolumePercent(float volume)
{
    // Whole percentages, cut as before (0.555 keeps 55), but a volume that
    // a percentage gave back (0.8, read as 0.79999995) is that percentage
    // again: truncating the float's shortfall lost a step every restart.
    return static_cast<int>(volume * 100.0f + 0.001f);
}

// Nothing is clamped here: 80 gives 0.8, and a stored 150 would give 1.5.
float Preferences::VolumeOfPercent(int percent)
{
    return static_cast<float>(percent) / 100.0f;
}

std::string Preferences::GetDefaultFilename()
{
    // Folder and name are joined without a separator, so the folder has to end in one, as the "./"
    // fallback does.
    const Application* app = Application::GetInstance();
    const FileSystemWin32* files = app ? app->getFileSystem() : nullptr;
    return std::string(files ? files->getSaveFilesPath() : "./") + kPreferencesName;
}

bool Preferences::Exist(const char* path)
{
    return FileStream::Exist(path);
}

bool Preferences::SampleAndSave(const char* path)
{
    if (!path)
        return false;
    const CHudManager* hud = CHudManager::getInstance();
    const Application* app = Application::GetInstance();
    const StringManager* strings = app ? app->getStringManager() : nullptr;
    SoundManager* sound = SoundManager::getInstance();
    // All values are taken before the file is opened, and the array order is the order on disk.
    // BLOCKS sizes this array and also bounds the search in GetOrientation, so a new setting needs
    // it raised; one entry too many does not compile.
    const Persistence::BlockInt blocks[BLOCKS] = {
        BlockInt(VERSION_TYPE, VERSION),
        // Without the HUD its start layouts.
        BlockInt(TYPE_STEERING, hud ? hud->getSteeringMode() : CHudManager::STEERING_TILT),
        BlockInt(TYPE_THROTTLE,
                 static_cast<int>(hud ? hud->getThrottleMode() : CHudManager::THROTTLE_PEDALS)),
        BlockInt(TYPE_LANGUAGE, strings ? strings->getCurrentLanguage() : (app ? app->GetLanguage() : 0)),
        BlockInt(TYPE_TUTORIALS, ScriptManager::getInstance()->areTutorialsEnabled() ? 1 : 0),
        BlockInt(TYPE_SFX_VOLUME, VolumePercent(sound->getSfxVolume())),
        BlockInt(TYPE_MUSIC_VOLUME, VolumePercent(sound->getMusicVolume())),
        BlockInt(TYPE_ORIENTATION, Menus::OptionGameSettings::GetOrientation()),
    };

    AtomicFileWriter file(path);
    if (!file.IsOpen())
        return false;
    DataStream data(file, DataStream::LITTLE);
    SetDataStream(&data);
    bool written = true;
    for (const BlockInt& block : blocks)
        if (!WriteBlock(block))
        {
            written = false;
            break;
        }
    SetDataStream(nullptr);
    if (!written)
    {
        // Dropping the half-written output here is what keeps the previous settings file in place.
        file.Abandon();
        return false;
    }
    return file.Commit();
}

bool Preferences::LoadAndApply(Stream& bytes)
{
    // Empty input counts as a failure, not as a file without settings.
    if (bytes.Remaining() < 1)
        return false;
    DataStream data(bytes, DataStream::LITTLE);
    SetDataStream(&data);
    bool result = true;
    Block header;
    while (PeekBlock(header))
    {
        // The version block falls inside this range and is read like the others, though apply has
        // no case for it. Types outside the range are stepped over, so unknown blocks do not stop
        // the load.
        if (header.type >= VERSION_TYPE && header.type <= TYPE_ORIENTATION)
        {
            BlockInt block;
            if (!ReadBlock(block))
            {
                Logs::error("Preferences: a block cut short");
                result = false;
                break;
            }
            // The result is dropped on purpose of the walk: a version block or a refused language
            // must not make the whole load fail.
            apply(block.type, block.value);
        }
        else if (!SkipBlock(header))
        {
            result = false;
            break;
        }
    }
    // Bytes left over are a header the data cuts short.
    if (result && bytes.Remaining() > 0)
    {
        Logs::error("Preferences: a block header cut short");
        result = false;
    }
    SetDataStream(nullptr);
    return result;
}

bool Preferences::apply(int type, int value)
{
    switch (type)
    {
    case TYPE_STEERING:
        // Without a HUD the value is dropped, yet the block still counts as handled.
        if (CHudManager* hud = CHudManager::getInstance())
            hud->setSteeringMode(value);
        return true;
    case TYPE_THROTTLE:
        if (CHudManager* hud = CHudManager::getInstance())
            hud->setThrottleMode(static_cast<CHudManager::ThrottleMode>(static_cast<unsigned>(value)));
        return true;
    case TYPE_LANGUAGE:
    {
        // Checked before any manager sees the value, because it selects the language pack to load.
        if (value < 0 || value >= StringManager::NUM_LANGUAGES)
        {
            Logs::warning("Preferences: a language outside the table ignored");
            return false;
        }
        Application* app = Application::GetInstance();
        if (StringManager* strings = app ? app->getStringManager() : nullptr)
        {
            // The pack has to be loaded before it can become the current one.
            strings->loadPack(value);
            strings->switchPack(value);
        }
        // The font and the glyphs are set up even when there is no string manager.
        MenuManager::getInstance()->enableAsianFont(value == 5);
        MenuManager::getInstance()->preloadGlyphs(true);
        return true;
    }
    case TYPE_TUTORIALS:
        ScriptManager::getInstance()->setTutorialsEnabled(value != 0);
        return true;
    case TYPE_SFX_VOLUME:
        SoundManager::getInstance()->setSfxVolume(VolumeOfPercent(value));
        return true;
    case TYPE_MUSIC_VOLUME:
        SoundManager::getInstance()->setMusicVolume(VolumeOfPercent(value));
        return true;
    case TYPE_ORIENTATION:
        // The game settings apply the values they know.
        Menus::OptionGameSettings::SetOrientation(value);
        return true;
    default:
        return false;
    }
}

// Uses a plain Persistence object, so no manager is touched and no setting changes.
int Preferences::GetOrientation(const char* path)
{
    if (!path)
        return -1;
    FileStream file(path, 1);
    if (!file.IsValid())
        return -1;
    DataStream data(file, DataStream::LITTLE);
    Persistence blocks;
    blocks.SetDataStream(&data);
    int orientation = -1;
    for (int i = 0; i < BLOCKS; ++i)
    {
        // Every block is read as a BlockInt whatever its type, which relies on the uniform layout
        // SampleAndSave writes.
        BlockInt block;
        if (!blocks.ReadBlock(block))
            break;
        if (block.type == TYPE_ORIENTATION)
        {
            // The first match ends the search, whereas LoadAndApply applies every orientation
            // block it meets, in file order.
            orientation = block.value;
            break;
        }
    }
    blocks.SetDataStream(nullptr);
    return orientation;
}

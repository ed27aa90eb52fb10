// Weapons, rockets and the arsenal over the characters' test world: the
// weapon, flash, rocket and explosion scenes written by the character scene
// builder, "./metatypes.gmap" with a weapon record of each type at its
// metatype and the rocket at 126, the weapon manager as the application
// hands it out, the player holding its weapons, the bullet tracers, and
// the weapons' sounds through the sound manager on the dummy audio driver.
#pragma once

#include "Game/World/CharacterFixture.h"

#include "Core/CSound.h"
#include "Core/FileManager.h"
#include "Core/Platform.h"
#include "Core/SoundManager.h"

#include "support/DataTableWriter.h"
#include "support/WavWriter.h"

#include <SDL/SDL.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace weapontest
{

using charactertest::TestCharacter;
using charactertest::TestPlayer;
using duz::core::vector3df;
using testsupport::ObjectRecordWriter;
using testsupport::WeaponDesc;

class WeaponFixture : public charactertest::CharacterTest
{
protected:
    enum
    {
        FirstSound = 221,
        LastSound = 245
    };

    void TearDown() override
    {
        CharacterTest::TearDown();
        if (Sounds)
        {
            SoundManager::clear();
            FileManager::Destroy();
            _DUZ_REAL_RES_PATH_ = nullptr;
            _DUZ_REAL_RES_SIZE_ = 0;
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            CSound::ResetStatics();
        }
    }

    //! "./metatypes.gmap": the weapon records of each type (changed by
    //! `change` first), the rocket at 126, placeholders elsewhere.
    template <class Change> void arsenal(Change change)
    {
        std::vector<ObjectRecordWriter::Sized> records(160, {ObjectRecordWriter::placeholder()});
        for (int type = 0; type < WeaponManager::WEAPONS; ++type)
        {
            WeaponDesc d = testsupport::characterWeaponDesc("weapon" + std::to_string(type), type);
            change(d);
            records[static_cast<std::size_t>(WeaponManager::kWeaponMetatype[type])] = {ObjectRecordWriter::weapon(d)};
        }
        records[Weapon::ROCKET_METATYPE] = {ObjectRecordWriter::rocket(testsupport::characterRocketDesc("rocket"))};
        put("metatypes.gmap", ObjectRecordWriter::table(records));
        GameObjectManager::Setup();
    }
    void arsenal()
    {
        arsenal([](WeaponDesc&) {});
    }

    //! The manager handed out, its player standing at `at`, both contexts
    //! filled.
    WeaponManager* manager(const vector3df& at = vector3df(0, 0, 100))
    {
        Manager = new WeaponManager();
        WeaponManager::setInstance(Manager);
        Player = character<TestPlayer>(at);
        Manager->setPlayer(Player);
        Manager->init();
        return Manager;
    }

    //! The bullet tracers the shots go to (their impact effect a flash).
    BulletTraceManager* traces()
    {
        if (!ZA3DAdavi::s_bulletTraceManager)
        {
            write("pistol_flash.bcol", testsupport::weaponFlashDocument());
            ZA3DAdavi::s_bulletTraceManager = new BulletTraceManager();
        }
        return ZA3DAdavi::s_bulletTraceManager;
    }

    //! Sound ids at their index of "./Res.array" (three data entries
    //! first); the weapons' sounds have short files.
    void sounds()
    {
        Sounds = true;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SoundManager::s_soundsPlaying = 0;
        ResPath = Folder + "/";
        _DUZ_REAL_RES_PATH_ = &ResPath[0];
        _DUZ_REAL_RES_SIZE_ = static_cast<int>(ResPath.size());
        std::vector<std::pair<std::string, std::string>> entries = {
            {"data/a.bin", "a_bin"}, {"data/b.bin", "b_bin"}, {"data/c.bin", "c_bin"}};
        const std::string wav =
            testsupport::WavWriter::pcm16(1, 11025, testsupport::WavWriter::testSignal(11025 * 5, 1, 5));
        for (int id = 3; id <= LastSound; ++id)
        {
            const std::string base = "s" + std::to_string(id);
            entries.push_back({base + ".wav", base + "_wav"});
            if (id >= FirstSound)
                put(base + ".wav", wav);
        }
        put("Res.array", testsupport::DataTableWriter::resourceIndex(entries));
        SoundManager::clear();
        FileManager::Destroy();
        FileManager::Init();
        testing::internal::CaptureStderr();
        SoundManager::getInstance()->init();
        testing::internal::GetCapturedStderr();
        SoundManager::getInstance()->setSfxVolume(1.0f);
    }
    //! The weapons' sound ids playing now; the sounds stop, so that the
    //! next call hears only what came after.
    static std::vector<int> heard()
    {
        std::vector<int> ids;
        SoundManager* s = SoundManager::getInstance();
        // A sound played again restarts at the manager's next update.
        s->update(0);
        for (int id = FirstSound; id <= LastSound; ++id)
            if (s->isSoundPlaying(id))
            {
                ids.push_back(id);
                s->stop(id);
            }
        return ids;
    }

    WeaponManager* Manager = nullptr;
    TestPlayer* Player = nullptr;
    bool Sounds = false;
    std::string ResPath;
};

} // namespace weapontest

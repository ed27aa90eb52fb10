// A car's sounds through the real sound manager and mixer under the dummy
// audio driver: the engine model, with the manager's callbacks registered
// as start-up does, plays the engine while the car drives and stops it when
// the player gets out; a police car that spots its target sounds the siren,
// a second one joins the siren already playing, and calling them off stops it.
#include "VehicleFixture.h"

#include "Core/CSound.h"
#include "Core/CarSounds.h"
#include "Core/FileManager.h"
#include "Core/Platform.h"
#include "Core/SoundManager.h"
#include "World/PlayerTest.h"

#include "support/DataTableWriter.h"
#include "support/WavWriter.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace worldobjects;
using namespace vehicletests;
using duz::core::vector3df;
using testsupport::DataTableWriter;
using testsupport::VehicleDesc;
using testsupport::WavWriter;

namespace
{

const int kMixedFirstId = 3;
const int kMixedLastId = 220;
const int kMixedSiren = 215;

class VehicleSoundManagerTest : public VehicleTest
{
protected:
    void SetUp() override
    {
        VehicleTest::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SoundManager::s_soundsPlaying = 0;
        ResPath = Folder + "/";
        _DUZ_REAL_RES_PATH_ = &ResPath[0];
        _DUZ_REAL_RES_SIZE_ = static_cast<int>(ResPath.size());
        // Ids at their index after three data entries; the engine sounds and
        // the siren have files, five seconds long.
        std::vector<std::pair<std::string, std::string>> entries = {
            {"data/a.bin", "a_bin"}, {"data/b.bin", "b_bin"}, {"data/c.bin", "c_bin"}};
        const std::string wav = WavWriter::pcm16(1, 11025, WavWriter::testSignal(11025 * 5, 1, 5));
        for (int id = kMixedFirstId; id <= kMixedLastId; ++id)
        {
            const std::string base = "s" + std::to_string(id);
            entries.push_back({base + ".wav", base + "_wav"});
            if ((id >= 128 && id <= 160) || id == kMixedSiren)
                put(base + ".wav", wav);
        }
        put("Res.array", DataTableWriter::resourceIndex(entries));
        // A manager an earlier test made knows no sounds of this folder.
        SoundManager::clear();
        FileManager::Destroy();
        FileManager::Init();
        testing::internal::CaptureStderr();
        SoundManager::getInstance()->init();
        testing::internal::GetCapturedStderr();
        SoundManager::getInstance()->setSfxVolume(1.0f);
        CarSounds::Clean();
        Vehicle::RegisterCarSoundsCallbacks();
    }
    void TearDown() override
    {
        VehicleTest::TearDown();
        Vehicle::UnRegisterCarSoundsCallbacks();
        CarSounds::Clean();
        SoundManager::clear();
        FileManager::Destroy();
        _DUZ_REAL_RES_PATH_ = nullptr;
        _DUZ_REAL_RES_SIZE_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        CSound::ResetStatics();
    }

    //! The engine-sound ids playing now.
    static std::vector<int> enginePlaying()
    {
        std::vector<int> ids;
        for (int id = 128; id <= 160; ++id)
            if (SoundManager::getInstance()->isSoundPlaying(id))
                ids.push_back(id);
        return ids;
    }
    Vehicle* carOfKind(int kind, float x, float y = 0)
    {
        VehicleDesc d = testsupport::carRecord("", "./car.bcol");
        d.vehicleKind = kind;
        d.head.position[0] = static_cast<std::int32_t>(x);
        d.head.position[1] = static_cast<std::int32_t>(y);
        Vehicle* v = loadCar(d, 7);
        v->enable();
        return v;
    }

    std::string ResPath;
};

TEST_F(VehicleSoundManagerTest, TheDrivenCarsEngineSoundsThroughTheManagerAndStopsWhenLeft)
{
    Vehicle* v = car();
    v->enable();
    ASSERT_EQ(1, v->getEngineSound());
    EXPECT_TRUE(enginePlaying().empty());
    v->startDriving();
    v->setHeldThrottle(1);
    for (int f = 0; f < 20; ++f)
    {
        frame(v);
        SoundManager::getInstance()->update(16);
    }
    const std::vector<int> playing = enginePlaying();
    EXPECT_FALSE(playing.empty()) << "the engine plays";
    for (int id : playing)
    {
        EXPECT_NE(nullptr, SoundManager::getInstance()->getLoadedSound(id)) << id;
    }
    v->stopDriving();
    SoundManager::getInstance()->update(16);
    EXPECT_TRUE(enginePlaying().empty()) << "getting out stops it";
}

TEST_F(VehicleSoundManagerTest, PoliceCarsThatSpotTheirTargetSoundOneSiren)
{
    Vehicle* target = carOfKind(0, 1000);
    Vehicle* first = carOfKind(3, 0);
    Vehicle* second = carOfKind(3, 2000);
    SoundManager& sounds = *SoundManager::getInstance();
    for (Vehicle* police : {first, second})
    {
        police->setTarget(target);
        police->setState(police->getState() | Vehicle::VF_AI_DRIVEN | Vehicle::VF_AI_DETECTION);
    }
    // A car that is not police spots silently.
    Vehicle* taxi = carOfKind(0, 1000, 1500);
    taxi->setTarget(target);
    taxi->setState(taxi->getState() | Vehicle::VF_AI_DRIVEN | Vehicle::VF_AI_DETECTION);
    taxi->Update(16);
    EXPECT_TRUE(taxi->getState() & Vehicle::VF_AI_DETECTED);
    EXPECT_FALSE(sounds.isSoundPlaying(kMixedSiren));
    EXPECT_FALSE(taxi->getState() & Vehicle::VF_SIREN);

    first->Update(16);
    EXPECT_TRUE(sounds.isSoundPlaying(kMixedSiren));
    ASSERT_NE(nullptr, sounds.getLoadedSound(kMixedSiren));
    EXPECT_TRUE(sounds.getLoadedSound(kMixedSiren)->GetLoop()) << "looped";
    EXPECT_TRUE(first->getState() & Vehicle::VF_SIREN);
    EXPECT_EQ(0, first->getSirenChannel());

    // The second joins the siren already sounding.
    second->Update(16);
    EXPECT_TRUE(second->getState() & Vehicle::VF_SIREN);
    EXPECT_EQ(0, second->getSirenChannel());

    first->clearOnAlert();
    EXPECT_FALSE(first->getState() & Vehicle::VF_SIREN);
    EXPECT_FALSE(sounds.isSoundPlaying(kMixedSiren)) << "called off, the siren stops";
}

// The police car the player is busy with (the car it stands near or, with
// none, the one it walks to, while its car state is not 0) spots silently.
TEST_F(VehicleSoundManagerTest, APoliceCarThePlayerIsTakingSpotsSilently)
{
    Vehicle* target = carOfKind(0, 1000);
    Vehicle* police = carOfKind(3, 0);
    auto* player = new PlayerTest();
    struct Row
    {
        const char* what;
        Vehicle* nearCar;
        Vehicle* walkTo;
        int carState;
        bool siren;
    };
    const Row rows[] = {
        {"walking to it", nullptr, police, 1, false},
        {"standing near it", police, nullptr, 1, false},
        {"near another car while walking to it", target, police, 1, true},
        {"near it with no car state", police, police, 0, true},
        {"busy with no car", nullptr, nullptr, 1, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        player->setNearVehicle(row.nearCar);
        player->initMoveTo(row.walkTo);
        player->setCarState(row.carState);
        police->setTarget(target);
        police->setState(police->getState() | Vehicle::VF_AI_DRIVEN | Vehicle::VF_AI_DETECTION);
        police->Update(16);
        EXPECT_TRUE(police->getState() & Vehicle::VF_AI_DETECTED);
        EXPECT_EQ(row.siren, (police->getState() & Vehicle::VF_SIREN) != 0);
        if (!row.siren)
        {
            EXPECT_FALSE(SoundManager::getInstance()->isSoundPlaying(kMixedSiren));
        }
        police->clearOnAlert();
    }
    player->setNearVehicle(nullptr);
    player->initMoveTo(nullptr);
    player->setCarState(0);
    delete player;
}

} // namespace

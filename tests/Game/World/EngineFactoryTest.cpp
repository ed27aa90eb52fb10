// The game's engine factory: a device made through the engine's factory
// gets the city's scene manager and the game's file system, whose absolute
// paths pick a texture's variant of the phone's performance profile when
// that file exists.
#include "CityTestDevice.h"

#include "Core/CCustomFileSystem.h"
#include "World/CCustomMaterialRenderer.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>

namespace
{

class EngineFactoryTest : public citytest::CityDeviceTest
{
protected:
    void TearDown() override
    {
        ZA3DAdavi::s_phonePerformanceProfile.textureNameSuffix = nullptr;
        CityDeviceTest::TearDown();
    }

    static void touch(const std::string& path) { std::ofstream(path) << "x"; }

    // What realpath makes of a name that exists.
    static std::string absolute(const std::string& path)
    {
        char resolved[PATH_MAX];
        return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string("(missing)");
    }

    CCustomFileSystem Files;
};

} // namespace

TEST_F(EngineFactoryTest, theDeviceIsBuiltWithTheCitySceneManagerAndTheGamesFileSystem)
{
    EXPECT_EQ(duz::CDuzFactory::getInstance(), &customFactory);
    startDevice();
    EXPECT_NE(dynamic_cast<CCustomSceneManager*>(Device->getSceneManager()), nullptr);
    EXPECT_NE(dynamic_cast<CCustomFileSystem*>(Device->getFileSystem()), nullptr);
    // Its own mesh cache, as a manager given none makes.
    EXPECT_NE(Device->getSceneManager()->getMeshCache(), nullptr);
}

TEST_F(EngineFactoryTest, texturePathsTakeTheProfilesSuffixWhenThatFileExists)
{
    ASSERT_TRUE(std::filesystem::create_directory("tex"));
    touch("tex/car.tga");
    touch("tex/bike.tga");
    touch("tex/bike_lo.tga");
    touch("a_lo.tga.bak");
    touch("both.png_lo.tga");
    touch("both_lo.png.tga");
    touch("plain.bmp");
    touch("plain_lo.bmp");
    touch("sound_lo.wav");
    touch("sound.wav");

    struct Case
    {
        const char* suffix;
        const char* path;
        std::string expected;
    };
    const Case cases[] = {
        {"_lo", "./tex/bike.tga", absolute("tex/bike_lo.tga")},
        {"_lo", "./tex/car.tga", absolute("tex/car.tga")},
        {"_lo", "./a.tga.bak", absolute("a_lo.tga.bak")},
        {"_lo", "./both.png.tga", absolute("both.png_lo.tga")},
        {"_lo", "./plain.bmp", absolute("plain_lo.bmp")},
        {"_lo", "./sound.wav", absolute("sound.wav")},
        {"_lo", "./missing.tga", "./missing.tga"},
        {nullptr, "./tex/bike.tga", absolute("tex/bike.tga")},
        {nullptr, "./missing.tga", "./missing.tga"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.suffix ? c.suffix : "no suffix") + " " + c.path);
        char suffix[8] = {};
        if (c.suffix)
            std::snprintf(suffix, sizeof(suffix), "%s", c.suffix);
        ZA3DAdavi::s_phonePerformanceProfile.textureNameSuffix = c.suffix ? suffix : nullptr;
        EXPECT_EQ(std::string(Files.getAbsolutePath(c.path).c_str()), c.expected);
        ZA3DAdavi::s_phonePerformanceProfile.textureNameSuffix = nullptr;
    }
}

TEST_F(EngineFactoryTest, aCandidateOf512BytesIsNotBuilt)
{
    touch("car.tga");
    touch("car_lo.tga");
    char suffix[] = "_lo";
    ZA3DAdavi::s_phonePerformanceProfile.textureNameSuffix = suffix;
    // Repeated slashes make long names of the same two files: the
    // candidate with its terminating zero must fit in 512 bytes.
    for (const size_t candidateLength : {511u, 512u})
    {
        SCOPED_TRACE(candidateLength);
        const std::string path = "." + std::string(candidateLength - 12 + 1, '/') + "car.tga";
        ASSERT_EQ(path.size() + 3, candidateLength);
        EXPECT_EQ(std::string(Files.getAbsolutePath(path.c_str()).c_str()),
                  absolute(candidateLength < 512 ? "car_lo.tga" : "car.tga"));
    }
}

TEST_F(EngineFactoryTest, startUpMakesTheCitysRendererOverTheGLDriverAndQuitReleasesIt)
{
    startDevice();
    Application* app = Application::GetInstance();
    app->Init(Device);
    ASSERT_NE(dynamic_cast<CCustomMaterialRenderer_VERTEX_COLOR_ALPHA*>(app->GetMaterialRenderer()), nullptr);
    EXPECT_EQ(app->GetMaterialRenderer()->getReferenceCount(), 1);
    // Start-up makes it; the in-game load registers it (the menus' SWF
    // renderer registers one of its own at start-up).
    for (duz::u32 i = 0; i < Driver->getMaterialRendererCount(); ++i)
    {
        EXPECT_NE(static_cast<void*>(Driver->getMaterialRenderer(i)), static_cast<void*>(app->GetMaterialRenderer()))
            << i;
    }
    app->Quit();
    EXPECT_EQ(Application::s_materialRenderer, nullptr);

    // A device without a GL driver gets none.
    Application::ResetInstance();
    Application::GetInstance()->Init(new testsupport::TestDevice(testsupport::nullParams()));
    EXPECT_EQ(Application::s_materialRenderer, nullptr);
}

// The program's test frame showing a city: a part written by the city scene
// builder into a scratch folder, shown by the test frame (`testframe`) with
// ROOKMERE_CITY naming that folder, comes out in the screenshot with the
// sky's gradient above and the city below. The test frame runs on the
// play-through's fixed clock (its sleeps move the clock on), so what a
// screenshot shows does not depend on how fast the machine is.
#include "support/CitySceneBuilder.h"
#include "support/DataTableWriter.h"
#include "support/ScratchFolderTest.h"

#include "io/CFileSystem.h"
#include "scene/CCameraSceneNode.h"
#include "video/CNullDriver.h"
#include "video/IImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <utility>

using namespace duz;

namespace
{

class CityFrameTest : public testsupport::ScratchFolderTest
{
protected:
    // Whether the engine's camera puts world +x left of the centre: the
    // sky's triangles face inward for the camera that does not.
    static bool cameraMirrors()
    {
        auto* camera = new scene::CCameraSceneNode(-1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
        camera->OnRegisterSceneNode();
        core::vector3df right(1, 0, 0);
        camera->getViewMatrix().rotateVect(right);
        camera->drop();
        return right.X < 0.0f;
    }

    // Runs the test frame on the folder and reads the screenshot it writes
    // (into Shot, null when there is none; Said: what the program said).
    void runFrame() { runFrame(Folder); }
    void runFrame(const std::string& city)
    {
        const char* program = std::getenv("ROOKMERE_TEST_FRAME");
        ASSERT_TRUE(program && *program);
        const std::string shot = Folder + "/shot.png";
        // Every run starts without the saved game and preferences an
        // earlier run on the same city wrote (a quit, a purchase or an
        // option change saves them beside the city).
        for (const char* written : {"/RookmereDEMO.sav", "/RookmereDEMO.preferences"})
            std::remove((city + written).c_str());
        // The program runs with the sanitizers' mismatch and leak checks on
        // (the libraries' own leaks: tests/leak-suppressions.txt). The frame
        // stops the city's scripts: the opening and the demo mission are the
        // play-through scripts' (tests/playthrough).
        const std::string command = "ROOKMERE_CITY='" + city + "' ROOKMERE_SCREENSHOT='" + shot +
                                    "' SDL_AUDIODRIVER=dummy ASAN_OPTIONS=alloc_dealloc_mismatch=1:detect_leaks=1 '" +
                                    program + "' 2>&1";
        std::FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            Said.append(buffer, n);
        const int status = pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status)) << Said;
        ASSERT_EQ(WEXITSTATUS(status), 0) << Said;
        Files = io::createFileSystem();
        Driver = video::createNullDriver(Files, core::dimension2d<s32>(8, 8));
        Shot = Driver->createImageFromFile(shot.c_str());
        ASSERT_NE(Shot, nullptr) << Said;
        ASSERT_EQ(Shot->getDimension(), core::dimension2d<s32>(480, 320));
    }
    void TearDown() override
    {
        if (Shot)
            Shot->drop();
        if (Driver)
            Driver->drop();
        if (Files)
            Files->drop();
        ScratchFolderTest::TearDown();
    }
    // The city-part list naming the part's world descriptor, which names
    // its scenes and no objects.
    void writePartList(const testsupport::CityPartOptions& part)
    {
        testsupport::DataTableWriter d;
        d.i32(0).str("").str("./" + testsupport::cityPartFile(part)).str("./" + testsupport::cityPartLowResFile(part));
        d.i32(0).str("");
        put(part.name + ".world", d.str());
        put("cityparts.array", testsupport::DataTableWriter::stringArray({"./" + part.name + ".world"}));
        // The desktop's profile: the fog from 7000 to 30000.
        testsupport::DataTableWriter selector, profiles;
        selector.count(1).i32(1).str("desktop");
        profiles.count(1).beginRecord().i32(0).i32(20000).str("").endRecord();
        put("PhonePerformanceSelector.array", selector.str());
        put("PhonePerformanceProfiles.gmap", profiles.str());
    }
    static bool skipWithoutProgram()
    {
        const char* program = std::getenv("ROOKMERE_TEST_FRAME");
        return !program || !*program;
    }

    std::string Said;
    io::IFileSystem* Files = nullptr;
    video::IVideoDriver* Driver = nullptr;
    video::IImage* Shot = nullptr;
};

} // namespace

TEST_F(CityFrameTest, theTestFrameShowsACityPartUnderTheSky)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_TEST_FRAME names the built test frame (CTest sets it)";
    testsupport::CityPartOptions part;
    ASSERT_TRUE(testsupport::writeCityPart(Folder, part));
    ASSERT_TRUE(testsupport::writeSkyTextures(Folder));
    ASSERT_TRUE(testsupport::writeImpactEffect(Folder));
    writePartList(part);
    runFrame();
    ASSERT_NE(Shot, nullptr);
    // The top row is the sky's upper gradient: full red, little blue (a
    // mirroring camera sees only the backs of the sky's triangles).
    const video::SColor top = Shot->getPixel(240, 2);
    if (!cameraMirrors())
    {
        EXPECT_GT(top.getRed(), 0xF0u);
        EXPECT_LT(top.getBlue(), 0xB0u);
    }
    // Below the horizon, the city: pixels neither black nor of the sky's
    // colours (the roads' and walls' greys, the grass).
    u32 city = 0;
    for (u32 y = 200; y < 320; y += 4)
        for (u32 x = 0; x < 480; x += 4)
        {
            const video::SColor c = Shot->getPixel(x, y);
            city += c.getRed() + c.getGreen() + c.getBlue() > 60 && c.getRed() < 200 && c.getBlue() < 200;
        }
    EXPECT_GT(city, 300u) << Said;
    if (const char* keep = std::getenv("ROOKMERE_CITY_SHOT"))
        std::system(("rm -rf '" + std::string(keep) + "'; cp -r '" + Folder + "' '" + keep + "'").c_str());
}

TEST_F(CityFrameTest, referencedTreesStandAlongTheFrontFacingTheCamera)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_TEST_FRAME names the built test frame (CTest sets it)";
    // The part places its trees, walls, kerbs, ramp and lamp by reference:
    // the frame instances them through the game's factory.
    testsupport::CityPartOptions part;
    part.collision = true;
    part.trees = 8;
    part.lamp = true;
    ASSERT_TRUE(testsupport::writeCityPart(Folder, part));
    ASSERT_TRUE(testsupport::writeSkyTextures(Folder));
    ASSERT_TRUE(testsupport::writeImpactEffect(Folder));
    writePartList(part);
    runFrame();
    ASSERT_NE(Shot, nullptr);
    // Each crown turned to the camera shows its green half left of its
    // yellow one (lit, so by hue), never the other way round; looked at in
    // the nearer half of the row of trees, where crowns stand apart.
    const auto green = [](video::SColor c) {
        return c.getGreen() > 2 * c.getRed() && c.getGreen() > 2 * c.getBlue() && c.getGreen() > 60;
    };
    const auto yellow = [](video::SColor c) {
        return c.getRed() > 100 && c.getRed() > 3 * c.getBlue() && c.getGreen() > 3 * c.getBlue();
    };
    u32 pairs = 0, mirrored = 0;
    for (u32 y = 160; y < 320; ++y)
        for (u32 x = 120; x + 4 < 480; ++x)
        {
            const video::SColor a = Shot->getPixel(x, y);
            bool greenThenYellow = false, yellowThenGreen = false;
            for (u32 k = 1; k <= 4; ++k)
            {
                const video::SColor b = Shot->getPixel(x + k, y);
                greenThenYellow = greenThenYellow || (green(a) && yellow(b));
                yellowThenGreen = yellowThenGreen || (yellow(a) && green(b));
            }
            pairs += greenThenYellow;
            mirrored += yellowThenGreen;
        }
    EXPECT_EQ(0u, mirrored) << "a mirrored crown";
    EXPECT_GE(pairs, 20u) << Said;
    if (const char* keep = std::getenv("ROOKMERE_CITY_SHOT"))
        std::system(("rm -rf '" + std::string(keep) + "'; cp -r '" + Folder + "' '" + keep + "'").c_str());
}

TEST_F(CityFrameTest, theTestCitysPlayerStandsOnItsStreetSeenFromBehind)
{
    const char* city = std::getenv("ROOKMERE_TEST_CITY");
    if (skipWithoutProgram() || !city || !*city)
        GTEST_SKIP() << "ROOKMERE_TEST_FRAME and ROOKMERE_TEST_CITY name the test frame and the generated city";
    runFrame(city);
    ASSERT_NE(Shot, nullptr);
    EXPECT_NE(std::string::npos, Said.find("the player stands at -4200, -2600, 100")) << Said;
    EXPECT_NE(std::string::npos, Said.find("car_taxi_parked_02 drives itself to -3000, -1000")) << Said;
    // The city's pedestrians are set wandering; the guard keeps its post.
    EXPECT_NE(std::string::npos, Said.find("rookmere: 6 pedestrians wander")) << Said;
    EXPECT_NE(std::string::npos, Said.find("ped_guard_01 keeps its post at 1400, -4200")) << Said;
    // The camera keeps behind the player and above it: his red jacket
    // stands in the middle of the lower half, on the dark street.
    const video::SColor body = Shot->getPixel(240, 190);
    EXPECT_GT(body.getRed(), 150u);
    EXPECT_LT(body.getGreen() + 40, body.getRed());
    EXPECT_LT(body.getBlue() + 40, body.getRed());
    const video::SColor street = Shot->getPixel(180, 280);
    EXPECT_LT(street.getRed() + street.getGreen() + street.getBlue(), 300u) << "the street beside it";
    // The in-game load ran its steps (24 parts: step 3 48 times), and
    // its frame draws the city from the player's start as the game will:
    // the ground drawn (not the black of the cleared screen), the sky's
    // upper gradient above, a building on each side of the street.
    EXPECT_NE(std::string::npos, Said.find("rookmere: load step 3, 8%\n")) << Said;
    EXPECT_NE(std::string::npos, Said.find("rookmere: load step 13, 100%\n")) << Said;
    EXPECT_GT(street.getRed() + street.getGreen() + street.getBlue(), 90u) << "the street is drawn";
    const video::SColor sky = Shot->getPixel(240, 2);
    EXPECT_GT(sky.getRed(), 0xF0u);
    EXPECT_LT(sky.getBlue(), 0xB0u);
    // A lit facade reads some 200-210 in red, the sky above the street 0xF0
    // and more (as at its top): 0xE8 lies between.
    for (const auto& at : {std::make_pair(100u, 40u), std::make_pair(360u, 80u)})
    {
        const video::SColor wall = Shot->getPixel(at.first, at.second);
        EXPECT_LT(wall.getRed(), 0xE8u) << "a building, not the sky, at " << at.first << ", " << at.second;
        EXPECT_GT(wall.getRed() + wall.getGreen() + wall.getBlue(), 150u) << at.first << ", " << at.second;
    }
}

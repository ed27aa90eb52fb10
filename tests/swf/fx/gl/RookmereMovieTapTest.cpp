// The test frame (testframe) with ROOKMERE_SWF: the movie over the frame takes
// the touches. A scripted tap on its "btnGo" clip plays "pressed" and
// "released", and the program prints the clicked event. With
// ROOKMERE_FILTER_CACHE set, a filtered clip drawn from the filter engine's
// atlas looks as it does without.
#include "io/CFileSystem.h"
#include "io/IFileSystem.h"
#include "support/ActionAssembler.h"
#include "support/TempDir.h"
#include "support/TimelineBuilder.h"
#include "video/CNullDriver.h"
#include "video/IImage.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace
{

using testsupport::TimelineBuilder;
using Frame = testsupport::TimelineBuilder::Frame;

// Runs the built test frame as a child process, steered by environment variables, and judges it by
// what it leaves behind: its exit status, its error stream and its screenshot. The first test
// looks for the press, release and click messages in order and for the final colour; the second
// runs the program twice, with and without the filter cache, and compares sampled pixels. Movies
// are generated into a temporary directory before each launch. Screenshots are decoded through a
// null driver, so the test process itself needs no window. Both tests are skipped when the
// program's path is not set.
TEST(RookmereMovieTap, AClickOnAButtonPlaysItsLabelsAndPrintsTheClick)
{
    const char* program = std::getenv("ROOKMERE_TEST_FRAME");
    if (!program || !*program)
        GTEST_SKIP() << "ROOKMERE_TEST_FRAME names the built test frame (CTest sets it)";
    // "btnGo", 100 pixels square at (50, 50) of a 480 x 320 stage: grey,
    // green from "pressed", blue from "released" (stopping one frame on).
    TimelineBuilder t;
    t.square(1, 2000, 128, 128, 128).square(2, 2000, 0, 255, 0).square(3, 2000, 0, 0, 255);
    testsupport::ActionAssembler stop;
    stop.op(testsupport::act::Stop).end();
    // The first two frames stop at once and wait for input; "released" runs one frame further and
    // stops there, so blue is still on screen when the screenshot is taken.
    t.sprite(4, {Frame().place(1, 1).action(stop.bytes()), Frame().label("pressed").replace(1, 2).action(stop.bytes()),
                 Frame().label("released").replace(1, 3), Frame().action(stop.bytes())});
    testsupport::SwfWriter::Movie header;
    // 480 x 320 pixels in twips, 20 to a pixel.
    header.frameRect[1] = 9600;
    header.frameRect[3] = 6400;
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string movie = dir.write("tap.swf", t.movie({Frame().place(1, 4, "btnGo", 1000, 1000)}, header));
    const std::string shot = dir.file("shot.png");
    const std::string log = dir.file("log.txt");
    // The program starts inside the temporary directory, and the quotes keep paths with spaces
    // whole. Standard output is dropped and only the error stream goes to the log, so the messages
    // searched for below must be written there. The dummy audio driver removes the need for a
    // sound device, and in an AddressSanitizer build a leak makes the exit status nonzero.
    const std::string command = "cd '" + dir.path() + "' && ROOKMERE_CITY= ROOKMERE_SWF='" + movie +
                                "' ROOKMERE_SWF_TAP=100,100 ROOKMERE_SCREENSHOT='" + shot +
                                "' SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1:alloc_dealloc_mismatch=1 '" +
                                program + "' > /dev/null 2> '" + log + "'";
    ASSERT_EQ(0, WEXITSTATUS(std::system(command.c_str())));
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string out = text.str();
    const std::size_t press = out.find("movie: press 'btnGo'");
    const std::size_t release = out.find("movie: release 'btnGo'");
    const std::size_t clicked = out.find("movie: clicked 'btnGo'");
    // These checks must precede the order checks: npos is the largest size_t, so a missing release
    // message would still satisfy press < release.
    ASSERT_NE(std::string::npos, press) << out;
    ASSERT_NE(std::string::npos, release) << out;
    ASSERT_NE(std::string::npos, clicked) << out;
    EXPECT_LT(press, release);
    EXPECT_LT(release, clicked);

    // The "released" frame stays on screen.
    duz::io::IFileSystem* files = duz::io::createFileSystem();
    // Serves only to decode the PNG; a 1 x 1 null driver is enough.
    duz::video::IVideoDriver* reader = duz::video::createNullDriver(files, duz::core::dimension2d<duz::s32>(1, 1));
    duz::video::IImage* image = reader->createImageFromFile(shot.c_str());
    ASSERT_NE(nullptr, image);
    // The tapped point itself, inside the button's 50 to 150 range, where grey, green and blue
    // tell the three states apart.
    const duz::video::SColor px = image->getPixel(100, 100);
    EXPECT_EQ(0u, px.getRed());
    EXPECT_EQ(0u, px.getGreen());
    EXPECT_EQ(255u, px.getBlue());
    image->drop();
    reader->drop();
    files->drop();
}

// The test frame's screenshot of the movie over the frame, with or without the
// filter cache; empty when it did not run.
std::vector<duz::video::SColor> filteredShot(const char* program, const std::string& movie, bool cache,
                                             const std::vector<std::pair<int, int>>& points)
{
    // Each run has a directory of its own, so the two screenshots named shot.png cannot be
    // mistaken for each other.
    testsupport::TempDir dir;
    const std::string shot = dir.file("shot.png");
    const std::string command = "cd '" + dir.path() + "' && ROOKMERE_CITY= ROOKMERE_SWF='" + movie +
                                "' ROOKMERE_FILTER_CACHE=" + (cache ? "1" : "") + " ROOKMERE_SCREENSHOT='" + shot +
                                "' SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1:alloc_dealloc_mismatch=1 '" +
                                program + "' > /dev/null 2>&1";
    std::vector<duz::video::SColor> out;
    // A failed run returns no colours, and so does a screenshot that cannot be decoded; the caller
    // tells both from a good run by comparing sizes.
    if (WEXITSTATUS(std::system(command.c_str())) != 0)
        return out;
    duz::io::IFileSystem* files = duz::io::createFileSystem();
    duz::video::IVideoDriver* reader = duz::video::createNullDriver(files, duz::core::dimension2d<duz::s32>(1, 1));
    if (duz::video::IImage* image = reader->createImageFromFile(shot.c_str()))
    {
        // Colours are returned in the order of the points, so index i means the same place in both
        // runs.
        for (const auto& p : points)
            out.push_back(image->getPixel(static_cast<duz::u32>(p.first), static_cast<duz::u32>(p.second)));
        image->drop();
    }
    reader->drop();
    files->drop();
    return out;
}

TEST(RookmereMovieTap, FilteredClipsFromTheFilterCacheLookTheSame)
{
    const char* program = std::getenv("ROOKMERE_TEST_FRAME");
    if (!program || !*program)
        GTEST_SKIP() << "ROOKMERE_TEST_FRAME names the built test frame (CTest sets it)";
    // "glowing": a sprite of a blue 100-pixel square at (50, 50) with a
    // faint glow (PlaceObject3).
    TimelineBuilder t;
    t.square(1, 2000, 0, 0, 255);
    t.sprite(4, {Frame().place(1, 1)});
    testsupport::SwfWriter glow;
    // A SWF filter list: a count of one, filter id 2 for glow, a white colour, a blur of 1 by 1
    // and a strength of 0.1.
    glow.u8(1).u8(2).rgba(255, 255, 255, 255).fixed16_16(1).fixed16_16(1).fixed8_8(0.1).u8(0x81);
    testsupport::SwfWriter place;
    testsupport::SwfWriter::Placement p;
    // Tag 70 is PlaceObject3, the placement that can carry a filter list; PlaceObject2 has no
    // field for it.
    p.tagType = 70;
    p.depth = 1;
    p.characterId = 4;
    p.name = std::string("glowing");
    p.matrix = testsupport::SwfWriter::Matrix::translation(1000, 1000);
    p.filterList = glow.bytes();
    place.placeObject(p);
    testsupport::SwfWriter::Movie header;
    header.frameRect[1] = 9600;
    header.frameRect[3] = 6400;
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string movie = dir.write("glow.swf", t.movie({Frame().raw(place.bytes())}, header));
    // Two points just inside opposite corners of the square, which spans 50 to 150, its centre,
    // and one ten pixels below its lower edge.
    const std::vector<std::pair<int, int>> points = {{51, 51}, {100, 100}, {148, 148}, {100, 160}};
    const std::vector<duz::video::SColor> plain = filteredShot(program, movie, false, points);
    const std::vector<duz::video::SColor> cached = filteredShot(program, movie, true, points);
    // Both sizes are checked before any indexing, since a failed run gives an empty vector.
    ASSERT_EQ(points.size(), plain.size());
    ASSERT_EQ(points.size(), cached.size());
    // Point 1 is the centre. Without this check, two runs that both failed to draw the clip would
    // agree and pass.
    EXPECT_EQ(255u, cached[1].getBlue());
    EXPECT_EQ(0u, cached[1].getRed());
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        // The casts to int keep the difference signed; up to 4 levels per channel may differ
        // between the two ways of drawing.
        EXPECT_NEAR(static_cast<int>(plain[i].getRed()), static_cast<int>(cached[i].getRed()), 4) << i;
        EXPECT_NEAR(static_cast<int>(plain[i].getGreen()), static_cast<int>(cached[i].getGreen()), 4) << i;
        EXPECT_NEAR(static_cast<int>(plain[i].getBlue()), static_cast<int>(cached[i].getBlue()), 4) << i;
    }
}

} // namespace

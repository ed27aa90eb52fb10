// rookmere --test-frame with ROOKMERE_SWF: the movie over the frame takes
// the touches. A scripted tap on its "btnGo" clip plays "pressed" and
// "released", and the program prints the clicked event.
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

namespace
{

using testsupport::TimelineBuilder;
using Frame = testsupport::TimelineBuilder::Frame;

TEST(RookmereMovieTap, AClickOnAButtonPlaysItsLabelsAndPrintsTheClick)
{
    const char* program = std::getenv("ROOKMERE_PROGRAM");
    if (!program || !*program)
        GTEST_SKIP() << "ROOKMERE_PROGRAM names the built program (CTest sets it)";
    // "btnGo", 100 pixels square at (50, 50) of a 480 x 320 stage: grey,
    // green from "pressed", blue from "released" (stopping one frame on).
    TimelineBuilder t;
    t.square(1, 2000, 128, 128, 128).square(2, 2000, 0, 255, 0).square(3, 2000, 0, 0, 255);
    testsupport::ActionAssembler stop;
    stop.op(testsupport::act::Stop).end();
    t.sprite(4, {Frame().place(1, 1).action(stop.bytes()), Frame().label("pressed").replace(1, 2).action(stop.bytes()),
                 Frame().label("released").replace(1, 3), Frame().action(stop.bytes())});
    testsupport::SwfWriter::Movie header;
    header.frameRect[1] = 9600;
    header.frameRect[3] = 6400;
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string movie = dir.write("tap.swf", t.movie({Frame().place(1, 4, "btnGo", 1000, 1000)}, header));
    const std::string shot = dir.file("shot.png");
    const std::string log = dir.file("log.txt");
    const std::string command = "cd '" + dir.path() + "' && ROOKMERE_CITY= ROOKMERE_SWF='" + movie +
                                "' ROOKMERE_SWF_TAP=100,100 ROOKMERE_SCREENSHOT='" + shot +
                                "' SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0:alloc_dealloc_mismatch=0 '" +
                                program + "' --test-frame > /dev/null 2> '" + log + "'";
    ASSERT_EQ(0, WEXITSTATUS(std::system(command.c_str())));
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string out = text.str();
    const std::size_t press = out.find("movie: press 'btnGo'");
    const std::size_t release = out.find("movie: release 'btnGo'");
    const std::size_t clicked = out.find("movie: clicked 'btnGo'");
    ASSERT_NE(std::string::npos, press) << out;
    ASSERT_NE(std::string::npos, release) << out;
    ASSERT_NE(std::string::npos, clicked) << out;
    EXPECT_LT(press, release);
    EXPECT_LT(release, clicked);

    // The "released" frame stays on screen.
    duz::io::IFileSystem* files = duz::io::createFileSystem();
    duz::video::IVideoDriver* reader = duz::video::createNullDriver(files, duz::core::dimension2d<duz::s32>(1, 1));
    duz::video::IImage* image = reader->createImageFromFile(shot.c_str());
    ASSERT_NE(nullptr, image);
    const duz::video::SColor px = image->getPixel(100, 100);
    EXPECT_EQ(0u, px.getRed());
    EXPECT_EQ(0u, px.getGreen());
    EXPECT_EQ(255u, px.getBlue());
    image->drop();
    reader->drop();
    files->drop();
}

} // namespace

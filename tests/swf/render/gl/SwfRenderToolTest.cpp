// tools/swf_render: a movie's frame drawn by the render handler and written
// as PNG, read back through the engine's PNG loader. A red square placed at
// (50, 100) pixels over a blue background, on a stage of 550 x 400.
#include "io/CFileSystem.h"
#include "io/IFileSystem.h"
#include "support/SwfWriter.h"
#include "support/TempDir.h"
#include "support/TimelineBuilder.h"
#include "video/CNullDriver.h"
#include "video/IImage.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The tool runs with the sanitizers' mismatch and leak checks on (the
// libraries' own leaks: tests/leak-suppressions.txt, from the environment).
const char* const kToolEnvironment = "ASAN_OPTIONS=detect_leaks=1:alloc_dealloc_mismatch=1 ";

// Finds a program built into the same directory as the running test binary. It follows the
// /proc/self/exe link, cuts the path after its last slash and puts name in place of the rest:
// /b/bin/tests and "swf_render" give /b/bin/swf_render. An unreadable link gives an empty string,
// which the caller treats as a reason to skip.
std::string toolBesideTheTests(const char* name)
{
    char self[4096];
    // readlink writes no terminating zero, so one byte of the buffer is held back: n is at most
    // 4095 and self[n] stays inside the array.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    self[n] = 0;
    std::string tool(self);
    return tool.substr(0, tool.rfind('/')) + "/" + name;
}

TEST(SwfRenderTool, WritesTheMoviesFrameAsPng)
{
    const std::string tool = toolBesideTheTests("swf_render");
    if (tool.empty() || access(tool.c_str(), X_OK) != 0)
        GTEST_SKIP() << "swf_render is not built beside the tests";
    testsupport::TimelineBuilder b;
    // Lengths in a movie are twips, 20 to the pixel: the side of 2000 is 100 pixels, and the
    // placement at (1000, 2000) below is (50, 100).
    b.square(1, 2000);
    testsupport::TimelineBuilder::Frame f;
    f.background(0, 0, 255);
    f.place(1, 1, "sq", 1000, 2000);
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string in = dir.write("square.swf", b.movie({f}));
    const std::string out = dir.file("square.png");
    // std::system returns a wait status, from which WEXITSTATUS takes the exit code. The
    // environment setting precedes the quoted tool path, so it holds for this one command, and the
    // quotes keep paths with spaces whole.
    EXPECT_EQ(0, WEXITSTATUS(std::system(
                     (kToolEnvironment + std::string("'") + tool + "' '" + in + "' '" + out + "' 1").c_str())));

    duz::io::IFileSystem* files = duz::io::createFileSystem();
    // The null driver serves only to decode the PNG, so a screen of 1 x 1 is enough. It is kept
    // for the masked picture too and dropped after that.
    duz::video::IVideoDriver* reader = duz::video::createNullDriver(files, duz::core::dimension2d<duz::s32>(1, 1));
    duz::video::IImage* image = reader->createImageFromFile(out.c_str());
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(550, image->getDimension().Width);
    EXPECT_EQ(400, image->getDimension().Height);
    auto pixel = [&](int x, int y) { return image->getPixel(x, y); };
    // The square covers columns 50 to 149 and rows 100 to 199, so these are its first pixel, its
    // last pixel and one inside.
    for (auto p : {std::make_pair(50, 100), std::make_pair(149, 199), std::make_pair(100, 150)})
    {
        EXPECT_EQ(255u, pixel(p.first, p.second).getRed()) << p.first << ", " << p.second;
        EXPECT_EQ(0u, pixel(p.first, p.second).getBlue());
    }
    // One pixel to the left, above and to the right of the square, then the stage's corner: an
    // edge off by one pixel fails here.
    for (auto p : {std::make_pair(49, 100), std::make_pair(50, 99), std::make_pair(150, 199), std::make_pair(0, 0)})
    {
        EXPECT_EQ(0u, pixel(p.first, p.second).getRed()) << p.first << ", " << p.second;
        EXPECT_EQ(255u, pixel(p.first, p.second).getBlue());
    }
    image->drop();

    // A mask of 50 x 50 pixels over a square of 100: the square shows in
    // the mask alone, the mask itself nowhere.
    testsupport::TimelineBuilder masked;
    masked.square(1, 2000).square(2, 1000);
    testsupport::SwfWriter::Placement mask;
    mask.depth = 1;
    mask.characterId = 2;
    // The mask at depth 1 clips what lies above it up to and including depth 2, which is where the
    // square is placed.
    mask.clipDepth = 2;
    testsupport::TimelineBuilder::Frame m;
    m.background(0, 0, 255);
    m.raw(testsupport::SwfWriter().placeObject(mask).bytes());
    m.place(2, 1, "masked", 0, 0);
    const std::string maskedIn = dir.write("masked.swf", masked.movie({m}));
    const std::string maskedOut = dir.file("masked.png");
    EXPECT_EQ(0,
              WEXITSTATUS(std::system(
                  (kToolEnvironment + std::string("'") + tool + "' '" + maskedIn + "' '" + maskedOut + "'").c_str())));
    image = reader->createImageFromFile(maskedOut.c_str());
    ASSERT_NE(nullptr, image);
    // (49, 49) is the mask's last pixel. (75, 75) lies in the square but outside the mask on both
    // axes, and (25, 75) outside it on y alone; both must show the background.
    EXPECT_EQ(255u, image->getPixel(25, 25).getRed());
    EXPECT_EQ(255u, image->getPixel(49, 49).getRed());
    EXPECT_EQ(0u, image->getPixel(75, 75).getRed());
    EXPECT_EQ(255u, image->getPixel(75, 75).getBlue());
    EXPECT_EQ(0u, image->getPixel(25, 75).getRed());
    image->drop();
    reader->drop();
    files->drop();

    // A file that is no movie: status 1, nothing written.
    const std::string junk = dir.write("junk.swf", std::string("not a movie"));
    EXPECT_EQ(
        1,
        WEXITSTATUS(std::system(
            (kToolEnvironment + std::string("'") + tool + "' '" + junk + "' '" + dir.file("junk.png") + "'").c_str())));
    EXPECT_NE(0, access(dir.file("junk.png").c_str(), F_OK));
    // Run without arguments the tool exits with 2, distinct from the 1 of an unreadable movie.
    EXPECT_EQ(2, WEXITSTATUS(std::system((kToolEnvironment + std::string("'") + tool + "' 2>/dev/null").c_str())));
}

TEST(SwfOverTheTestFrame, RookmereDrawsTheMovieItIsGivenOverItsFrame)
{
    const char* program = std::getenv("ROOKMERE_TEST_FRAME");
    if (!program || !*program)
        GTEST_SKIP() << "ROOKMERE_TEST_FRAME names the built test frame (CTest sets it)";
    // A green square of 80 x 50 pixels at (380, 10) on a 480 x 320 stage.
    testsupport::SwfWriter::FillStyle green = testsupport::SwfWriter::FillStyle::solid(0, 255, 0);
    testsupport::SwfWriter edges;
    edges.shapeBitWidths(1, 0);
    testsupport::SwfWriter::StyleChange c;
    c.moveTo = std::make_pair(0, 0);
    c.fill0 = 1;
    edges.shapeStyleChange(c, 1, 0);
    // The four edges close the outline at its start: 1600 x 1000 twips are 80 x 50 pixels.
    edges.shapeStraightEdge(1600, 0).shapeStraightEdge(0, 1000).shapeStraightEdge(-1600, 0).shapeStraightEdge(0, -1000);
    edges.shapeEnd();
    testsupport::SwfWriter body;
    body.styleArrays({green}, {}, 2).raw(edges.bytes());
    // Bounds run x min, x max, y min, y max, the same order as the header's frameRect, whose
    // entries 1 and 3 below set the 480 x 320 stage.
    const std::int32_t bounds[4] = {0, 1600, 0, 1000};
    testsupport::SwfWriter shape;
    shape.defineShape(2, 1, bounds, body.bytes());
    testsupport::TimelineBuilder t;
    t.raw(shape.bytes());
    testsupport::TimelineBuilder::Frame f;
    f.place(1, 1, "square", 7600, 200);
    testsupport::SwfWriter::Movie header;
    header.frameRect[1] = 9600;
    header.frameRect[3] = 6400;
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string movie = dir.write("over.swf", t.movie({f}, header));
    const std::string shot = dir.file("shot.png");
    // The program starts in the temporary directory, so files it names relative to its working
    // directory land there. The dummy audio driver spares it a sound device.
    const std::string command = "cd '" + dir.path() + "' && ROOKMERE_CITY= ROOKMERE_SWF='" + movie +
                                "' ROOKMERE_SCREENSHOT='" + shot + "' SDL_AUDIODRIVER=dummy " + kToolEnvironment + "'" +
                                program + "' > /dev/null 2>&1";
    // Fatal on failure, since the checks below need the screenshot.
    ASSERT_EQ(0, WEXITSTATUS(std::system(command.c_str())));
    duz::io::IFileSystem* files = duz::io::createFileSystem();
    duz::video::IVideoDriver* reader = duz::video::createNullDriver(files, duz::core::dimension2d<duz::s32>(1, 1));
    duz::video::IImage* image = reader->createImageFromFile(shot.c_str());
    ASSERT_NE(nullptr, image);
    // The square's first pixel, its last one (380 + 79, 10 + 49) and one inside.
    for (auto p : {std::make_pair(380, 10), std::make_pair(459, 59), std::make_pair(420, 35)})
    {
        const duz::video::SColor px = image->getPixel(p.first, p.second);
        EXPECT_EQ(0u, px.getRed()) << p.first << ", " << p.second;
        EXPECT_EQ(255u, px.getGreen());
        EXPECT_EQ(0u, px.getBlue());
    }
    // One column left of the square. What the frame draws there isn't fixed by this test, so the
    // check only rules out the movie's pure green.
    const duz::video::SColor beside = image->getPixel(379, 35);
    EXPECT_FALSE(beside.getRed() == 0 && beside.getGreen() == 255 && beside.getBlue() == 0);
    image->drop();
    reader->drop();
    files->drop();
}

} // namespace

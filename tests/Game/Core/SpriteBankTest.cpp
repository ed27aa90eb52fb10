/*
 * Builds a small sprite bank in memory, writes it to a scratch folder and loads it through
 * ASprite, then checks its answers to queries, the draws it sends to a recording driver, and its
 * refusal of damaged banks. Data goes from SpriteBankWriter through put or putBank to the sprite;
 * results come back as return values or as rectangles in the driver's records. Those records pile
 * up until clearRecords is called, so draws must be cleared before a new count. The transform and
 * colour that ASprite holds as statics are reset by the fixture around each test.
 */
#include "SpriteBankTestSupport.h"

#include "Core/FileSystemWin32.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace spritetest;
using testsupport::ByteWriter;
using testsupport::SpriteBankWriter;
using SpriteRect = duz::core::rect<duz::s32>;

namespace
{

class SpriteBankTest : public SpriteFixture
{
};

// The corners are written as they stand, unsorted, so a mirrored source such as (8,0)-(4,4) stays
// different from (4,0)-(8,4). As text, whole lists of rectangles compare at once.
std::string spriteRectText(const SpriteRect& r)
{
    return "(" + std::to_string(r.UpperLeftCorner.X) + "," + std::to_string(r.UpperLeftCorner.Y) + ")-(" +
           std::to_string(r.LowerRightCorner.X) + "," + std::to_string(r.LowerRightCorner.Y) + ")";
}

} // namespace

TEST_F(SpriteBankTest, QueriesAnswerAlikeInBothByteOrders)
{
    for (ByteWriter::Order order : {ByteWriter::LittleEndian, ByteWriter::BigEndian})
    {
        SCOPED_TRACE(order == ByteWriter::BigEndian ? "big-endian" : "little-endian");
        putBank("bank", sampleBank().build(order));
        ASprite s("./bank.bsprite");
        ASSERT_TRUE(s.isLoaded());
        EXPECT_EQ(s.data().bigEndian, order == ByteWriter::BigEndian);
        EXPECT_EQ(s.GetNumModules(), 4);
        EXPECT_EQ(s.GetNumFrames(), 5);
        EXPECT_EQ(s.GetNumAnims(), 2);
        EXPECT_EQ(s.GetModule(3)->width, 20);
        EXPECT_EQ(s.GetModule(2)->type, 5);
        EXPECT_EQ(s.GetFModule(1)->ox, 10);

        // Times 3, 3, 4.
        EXPECT_EQ(s.GetAnimDuration(AnimWalk), 10);
        // The stored duration is returned as it is, while GetAnimDuration adds up the frame times,
        // 3 + 3 + 4 = 10, and takes no notice of the 99.
        EXPECT_EQ(s.GetAnim(AnimWalk)->duration, 99);
        // Frame 0 covers times 0 to 2, frame 1 covers 3 to 5 and frame 2 covers 6 to 9. Times at
        // the end or beyond, here 10 and 50, stay on the last frame and do not wrap round.
        const int times[] = {0, 2, 3, 5, 6, 9, 10, 50};
        const int expected[] = {0, 0, 1, 1, 2, 2, 2, 2};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(s.GetAFrame(AnimWalk, times[i]), expected[i]) << times[i];
        EXPECT_EQ(s.GetAFrame(AnimEmpty, 0), -1);
        EXPECT_EQ(s.GetAnimDuration(AnimEmpty), 0);
        EXPECT_EQ(s.GetFrameFromAFrame(AnimWalk, 1), FrameWide);
        EXPECT_EQ(s.GetAFrameTime(AnimWalk, 2), 4);
        EXPECT_EQ(s.GetModuleFromAFrame(FrameWide, 0), 3);
        // Rct takes left, right, top, bottom, not two corners. Module 3 is 20 × 8 and sits at (10,
        // 0), so x runs from 10 to 30.
        EXPECT_EQ(s.GetAnimFrameBoundingRect(AnimWalk, 1), Rct<int>(10, 30, 0, 8));
        EXPECT_EQ(s.GetFrameBoundingRect(FrameIdle), Rct<int>(10, 14, 5, 9));
        EXPECT_EQ(s.GetFrameRect(FrameIdle, 1), Rct<int>(5, 6, 7, 8));

        // Names are case-sensitive.
        EXPECT_EQ(s.GetFrameIdx("marked"), FrameMarked);
        EXPECT_EQ(s.GetFrameIdx("Marked"), -1);
        EXPECT_EQ(s.GetAnimIdx("walk"), AnimWalk);
        EXPECT_EQ(s.GetAnimIdx("idle"), -1);
        EXPECT_EQ(s.GetModuleIdx("anything"), -1);

        EXPECT_EQ(s.GetNumberOfFrameMarkers(FrameMarked), 2);
        // Each marker fills two ints, x then y, in the order the frame places them, so the array
        // needs twice the number of markers.
        int markers[4] = {};
        s.GetFrameMarkers(FrameMarked, markers);
        EXPECT_EQ(std::vector<int>(markers, markers + 4), (std::vector<int>{7, 9, 3, 4}));
        EXPECT_EQ(s.GetNumberOfFrameMarkers(FrameNested), 0);

        // Pixels under a frame: module 0 at (10, 5), ends included.
        struct Pixel
        {
            int x, y;
            bool found;
            int colour;
        };
        // Module 0 is 4 × 4, so its far corner is 10 + 4 = 14 and 5 + 4 = 9. That corner still
        // counts as a hit; 15 and 9 lie one step outside in x.
        for (const Pixel& p : {Pixel{10, 5, true, 0xFF0000}, Pixel{14, 9, true, 0xFF0000},
                               Pixel{15, 6, false, 0}, Pixel{9, 6, false, 0}})
        {
            int fmodule = -1, colour = -1;
            EXPECT_EQ(s.GetPixelInfoInFrame(FrameIdle, p.x, p.y, fmodule, colour), p.found) << p.x << "," << p.y;
            if (p.found)
            {
                EXPECT_EQ(fmodule, 0);
                EXPECT_EQ(colour, p.colour);
            }
        }
        int fmodule = -1, colour = -1;
        // Module 3 starts at x = 10, so 16 is its column 6, which holds palette index 2.
        EXPECT_TRUE(s.GetPixelInfoInFrame(FrameWide, 16, 3, fmodule, colour));
        EXPECT_EQ(colour, 0x00FF00);

        // Indices outside the counts answer none.
        for (int bad : {-1, 5, 1000})
        {
            EXPECT_EQ(s.GetFrame(bad), nullptr);
            EXPECT_EQ(s.GetAnim(bad), nullptr);
            EXPECT_EQ(s.GetModule(bad), nullptr);
            EXPECT_EQ(s.GetAFrame(bad, 0), -1);
            EXPECT_EQ(s.GetFrameBoundingRect(bad), Rct<int>());
            EXPECT_EQ(s.GetFrameRect(FrameIdle, bad), Rct<int>());
            EXPECT_EQ(s.GetFrameFromAFrame(AnimWalk, bad), -1);
            EXPECT_EQ(s.GetNumberOfFrameMarkers(bad), 0);
            s.PaintFrame(bad, 0, 0, 0);
            s.PaintAFrame(AnimWalk, bad, 0, 0, 0);
            s.PaintModule(bad, 0, 0, 0);
        }
        EXPECT_TRUE(Driver->stretchedImages().empty());
    }
    EXPECT_EQ(ASprite::GetTransformFromFlags(0), 0);
    // The codes are not flag bits: 16 and 32 together give 2, where joining the separate codes 1
    // and 3 with OR would give 3.
    EXPECT_EQ(ASprite::GetTransformFromFlags(16), 1);
    EXPECT_EQ(ASprite::GetTransformFromFlags(32), 3);
    EXPECT_EQ(ASprite::GetTransformFromFlags(48), 2);
}

TEST_F(SpriteBankTest, Painting)
{
    putBank("bank", sampleBank().build());
    ASprite s("./bank.bsprite");
    ASSERT_NE(s.GetTexture(), nullptr);
    // A new sprite has its screen offset on, which would add 120 to x; with it off the
    // destinations follow from the paint arguments alone.
    s.SetScreenOffset(false);

    // One paint call and the draws expected from it. Entries of dests and sources pair up by
    // position, and empty lists mean that nothing may be drawn.
    struct Case
    {
        const char* name;
        std::function<void(const ASprite&)> paint;
        std::vector<std::string> dests;
        std::vector<std::string> sources;
    };
    // Under flag 16 a frame mirrors in x, under 32 in y, about its origin. In y, offset 5 and
    // height 4 give 100 - 5 - 4 = 91; in x, offset 0 and width 4 give 100 - 4 = 96. The nested
    // frame lands at 1 + 100 + 10 = 111 and 2 + 50 + 5 = 57. A lone module keeps its place and
    // only its source edges swap.
    const std::vector<Case> cases = {
        {"module", [](const ASprite& a) { a.PaintModule(0, 50, 60, 0); }, {"(50,60)-(54,64)"}, {"(0,0)-(4,4)"}},
        // Mirrored: the same destination, the source's edges swapped.
        {"module flag 16", [](const ASprite& a) { a.PaintModule(1, 50, 60, 16); }, {"(50,60)-(54,64)"},
         {"(8,0)-(4,4)"}},
        {"module flag 32", [](const ASprite& a) { a.PaintModule(1, 50, 60, 32); }, {"(50,60)-(54,64)"},
         {"(4,4)-(8,0)"}},
        {"marker", [](const ASprite& a) { a.PaintModule(2, 50, 60, 0); }, {}, {}},
        {"frame", [](const ASprite& a) { a.PaintFrame(FrameIdle, 100, 100, 0); }, {"(110,105)-(114,109)"},
         {"(0,0)-(4,4)"}},
        // Offset 10, width 20: x - 30 under flag 16.
        {"frame flag 16", [](const ASprite& a) { a.PaintFrame(FrameWide, 100, 100, 16); }, {"(70,100)-(90,108)"},
         {"(20,0)-(0,8)"}},
        {"frame flag 32", [](const ASprite& a) { a.PaintFrame(FrameIdle, 100, 100, 32); }, {"(110,91)-(114,95)"},
         {"(0,4)-(4,0)"}},
        // The frame module's own mirror cancels the frame's.
        {"fmodule flag 1 under 16", [](const ASprite& a) { a.PaintFrame(FrameFlip1, 100, 100, 16); },
         {"(96,100)-(100,104)"}, {"(0,0)-(4,4)"}},
        {"fmodule flag 1", [](const ASprite& a) { a.PaintFrame(FrameFlip1, 100, 100, 0); }, {"(100,100)-(104,104)"},
         {"(4,0)-(0,4)"}},
        // Nested frames add their offsets.
        {"nested", [](const ASprite& a) { a.PaintFrame(FrameNested, 1, 2, 0); }, {"(111,57)-(115,61)"},
         {"(0,0)-(4,4)"}},
        {"marked frame", [](const ASprite& a) { a.PaintFrame(FrameMarked, 0, 0, 0); }, {"(0,0)-(4,4)"},
         {"(0,0)-(4,4)"}},
        {"one frame module", [](const ASprite& a) { a.PaintFModule(FrameWide, 0, 0, 0, 0); }, {"(10,0)-(30,8)"},
         {"(0,0)-(20,8)"}},
        // An animation frame: its frame, without the animation frame's offsets.
        {"animation frame", [](const ASprite& a) { a.PaintAFrame(AnimWalk, 0, 0, 0, 0); }, {"(10,5)-(14,9)"},
         {"(0,0)-(4,4)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Driver->clearRecords();
        c.paint(s);
        std::vector<std::string> dests, sources;
        for (const auto& call : Driver->stretchedImages())
        {
            dests.push_back(spriteRectText(call.dest));
            sources.push_back(spriteRectText(call.source));
            EXPECT_EQ(call.texture, "./bank.png");
            EXPECT_TRUE(call.alpha);
            EXPECT_FALSE(call.coloured);
            EXPECT_EQ(spriteRectText(call.clip), spriteRectText(call.dest));
        }
        // Comparing whole lists checks the number of draws too: the marked frame places three
        // modules, but its two markers must leave no record.
        EXPECT_EQ(dests, c.dests);
        EXPECT_EQ(sources, c.sources);
    }
}

TEST_F(SpriteBankTest, ScreenOffsetClipColoursAndTransform)
{
    putBank("bank", sampleBank().build());
    ASprite s("./bank.bsprite");
    s.PaintModule(0, 0, 0, 0);
    ASSERT_EQ(Driver->stretchedImages().size(), 1u);
    EXPECT_EQ(spriteRectText(Driver->stretchedImages()[0].dest), "(120,0)-(124,4)");

    s.SetScreenOffset(false);
    // The clip is left, top, right, bottom relative to the place of painting: 10 + 1 = 11, 20 + 2
    // = 22 and 10 + 3 = 13. The -1 leaves the bottom at the destination's own edge, 28.
    s.SetClip(1, 2, 3, -1);
    duz::core::CMatrix4<float> shift;
    shift.setTranslation(duz::core::vector3df(-0.375f, -0.375f, 0));
    ASprite::s_global_transform = shift;
    const duz::video::SColor corners[4] = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
    // Only a pointer is stored, so corners must outlive the draws that use it. The fixture sets
    // the pointer back to null when the test ends.
    ASprite::s_global_color = corners;
    Driver->clearRecords();
    s.PaintModule(3, 10, 20, 0);
    ASSERT_EQ(Driver->stretchedImages().size(), 1u);
    const auto& call = Driver->stretchedImages()[0];
    EXPECT_EQ(spriteRectText(call.dest), "(10,20)-(30,28)");
    EXPECT_EQ(spriteRectText(call.clip), "(11,22)-(13,28)");
    EXPECT_TRUE(call.coloured);
    EXPECT_EQ(call.colors[2], corners[2]);
    EXPECT_EQ(call.world, shift);
    // Set for the draw, identity again after it.
    ASSERT_EQ(Driver->worldTransforms().size(), 2u);
    EXPECT_EQ(Driver->worldTransforms()[0], shift);
    EXPECT_EQ(Driver->worldTransforms()[1], duz::core::CMatrix4<float>());
}

TEST_F(SpriteBankTest, MeasureModeGrowsBoundsAndDrawsNothing)
{
    putBank("bank", sampleBank().build());
    ASprite s("./bank.bsprite");
    s.BeginMeasure();
    // Markers draw nothing when painted, yet they count towards the measured bounds.
    s.PaintFrame(FrameMarked, 10, 20, 0);
    s.EndMeasure();
    EXPECT_TRUE(Driver->stretchedImages().empty());
    // m0 (10,20)-(14,24), markers (17,29)-(19,31) and (13,24)-(15,26).
    EXPECT_EQ(s.GetMeasuredBounds(), Rct<int>(10, 19, 20, 31));
}

TEST_F(SpriteBankTest, TextureLookupAndOwnership)
{
    put("huds.bsprite", sampleBank().build());
    {
        ASprite none("./huds.bsprite");
        EXPECT_TRUE(none.isLoaded());
        EXPECT_EQ(none.GetTexture(), nullptr);
        // The names tried share the bank's path and base name, and all four endings are asked for
        // in this order before the search gives up.
        EXPECT_EQ(Driver->requestedNames(),
                  (std::vector<std::string>{"./huds.bmp", "./huds.png", "./huds.tga", "./huds.psd"}));
        // Queries work without a texture; nothing is painted.
        EXPECT_EQ(none.GetAFrame(AnimWalk, 3), 1);
        none.PaintFrame(FrameIdle, 0, 0, 0);
        none.PaintAFrame(AnimWalk, 0, 0, 0, 0);
        EXPECT_TRUE(Driver->stretchedImages().empty());
    }

    Driver->clearRecords();
    Driver->addLoadableName("./huds.tga");
    // Two textures could load now; the search stops at the first success, so this one is not asked
    // for.
    Driver->addLoadableName("./huds.psd");
    {
        ASprite s("./huds.bsprite");
        ASSERT_NE(s.GetTexture(), nullptr);
        EXPECT_STREQ(s.GetTextureName(), "./huds.tga");
        EXPECT_EQ(Driver->requestedNames(), (std::vector<std::string>{"./huds.bmp", "./huds.png", "./huds.tga"}));
        // A copy shares the bank, not the texture.
        ASprite copy(s);
        EXPECT_TRUE(copy.isLoaded());
        EXPECT_EQ(copy.GetTexture(), nullptr);
        EXPECT_EQ(copy.GetFrameIdx("wide"), FrameWide);
    }
    // Two sprites were destroyed but the texture was removed once: the copy held none, so it had
    // nothing to release.
    EXPECT_EQ(Driver->removedTextures(), (std::vector<std::string>{"./huds.tga"}));

    // A missing bank: empty, no texture asked for.
    Driver->clearRecords();
    ASprite missing("./nothing.bsprite");
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_TRUE(Driver->requestedNames().empty());
    missing.PaintFrame(0, 0, 0, 0);
    EXPECT_EQ(missing.GetNumFrames(), 0);
}

TEST_F(SpriteBankTest, OtherSources)
{
    const std::string bytes = sampleBank().build();
    put("bank.bin", bytes);
    FileSystemWin32* files = Application::GetInstance()->getFileSystem();
    IFileStream* handle = files->openResource("bank.bin");
    ASSERT_NE(handle, nullptr);
    // A position other than 0 shows that loading reads the bank from its start wherever the handle
    // stands, then puts the position back.
    handle->seek(7);
    {
        ASprite fromHandle(handle);
        EXPECT_TRUE(fromHandle.isLoaded());
        EXPECT_EQ(fromHandle.GetNumFrames(), 5);
        EXPECT_EQ(handle->tell(), 7);
    }
    files->closeFile(handle);

    // Declared before the sprite, so the bytes are destroyed after it and stay valid while it can
    // use them.
    std::vector<unsigned char> mine(bytes.begin(), bytes.end());
    ASprite inPlace(mine.data(), static_cast<int>(mine.size()));
    EXPECT_EQ(inPlace.GetAnimIdx("empty"), AnimEmpty);
    // This lets go of the bank but leaves the bytes intact, which is why the same buffer can be
    // set again below.
    inPlace._erasePtr();
    EXPECT_FALSE(inPlace.isLoaded());
    inPlace._setPtr(mine.data(), static_cast<int>(mine.size()));
    EXPECT_EQ(inPlace.GetNumAnims(), 2);

    testing::internal::CaptureStdout();
    inPlace.data().Debug();
    const std::string listing = testing::internal::GetCapturedStdout();
    EXPECT_NE(listing.find("1 images\n"), std::string::npos);
    EXPECT_NE(listing.find("4 modules\n"), std::string::npos);
    EXPECT_NE(listing.find(" img.width : 32\n"), std::string::npos);
    EXPECT_NE(listing.find(" frame desc : nested\n"), std::string::npos);
    EXPECT_NE(listing.find(" anim desc : walk\n"), std::string::npos);
}

// Hostile banks: every cut, and counts, offsets and indices that lie. Each
// is refused whole, with a log line; nothing reads outside the bytes.
TEST_F(SpriteBankTest, HostileBanksAreRefused)
{
    const std::string good = sampleBank().build();
    std::vector<std::pair<std::string, std::string>> cases;
    // Takes each proper prefix, from the empty file up to one byte short. The full length is left
    // out because that bank is valid and would load.
    for (size_t n = 0; n < good.size(); ++n)
        cases.push_back({"cut at " + std::to_string(n), good.substr(0, n)});
    // Each case starts from a fresh sample bank, so the named change is the one thing wrong with
    // it.
    auto lie = [&](const char* name, const std::function<void(SpriteBankWriter&)>& change) {
        SpriteBankWriter b = sampleBank();
        change(b);
        cases.push_back({name, b.build()});
    };
    lie("negative count", [](SpriteBankWriter& b) { b.overrideCount(SpriteBankWriter::Frames, -1); });
    lie("huge count", [](SpriteBankWriter& b) { b.overrideCount(SpriteBankWriter::AFrames, 0x7FFFFFFF); });
    lie("count one too many", [](SpriteBankWriter& b) { b.overrideCount(SpriteBankWriter::Anims, 3); });
    lie("offset past the end", [](SpriteBankWriter& b) { b.overrideOffset(SpriteBankWriter::Modules, 1 << 30); });
    lie("negative offset", [](SpriteBankWriter& b) { b.overrideOffset(SpriteBankWriter::FModules, -8); });
    // Module 1 is 4 wide, so it would end at 30 + 4 = 34 in an image 32 wide.
    lie("module beyond its image", [](SpriteBankWriter& b) { b.modules()[1].x = 30; });
    lie("module in a missing image", [](SpriteBankWriter& b) { b.modules()[0].image = 3; });
    lie("negative module size", [](SpriteBankWriter& b) { b.modules()[0].width = -4; });
    lie("image pixels beyond the file", [](SpriteBankWriter& b) { b.images()[0].height = 5000; });
    lie("frame module placing no module", [](SpriteBankWriter& b) { b.frames()[0].fmodules[0].index = 40; });
    lie("frame module placing no frame", [](SpriteBankWriter& b) { b.frames()[3].fmodules[0].index = 5; });
    // The sample has 1 + 1 + 3 + 1 + 1 = 7 frame modules. The last frame starts at 6, so three of
    // them would reach 9.
    lie("frame's modules beyond the table", [](SpriteBankWriter& b) { b.frames()[4].numFModules = 3; });
    lie("frame start before the table", [](SpriteBankWriter& b) { b.frames()[1].startFModule = -2; });
    lie("frame name outside the file", [](SpriteBankWriter& b) { b.frames()[0].desc = 1 << 20; });
    // The table holds only the three animation frames of walk, so starting at 2 would need five.
    lie("animation frames beyond the table", [](SpriteBankWriter& b) { b.anims()[0].startFrame = 2; });
    lie("animation frame showing no frame", [](SpriteBankWriter& b) { b.anims()[0].aframes[1].frame = 9; });
    lie("animation name outside the file", [](SpriteBankWriter& b) { b.anims()[1].desc = -3; });

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        put("bad.bsprite", c.second);
        // With a texture on offer, the empty draw list at the end cannot be put down to a missing
        // texture.
        Driver->addLoadableName("./bad.png");
        testing::internal::CaptureStdout();
        ASprite s("./bad.bsprite");
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(s.isLoaded());
        EXPECT_NE(log.find("ERROR: Sprite bank refused"), std::string::npos);
        EXPECT_EQ(s.GetNumFrames(), 0);
        s.PaintFrame(0, 0, 0, 0);
        EXPECT_EQ(s.GetAFrame(0, 1), -1);
    }
    EXPECT_TRUE(Driver->stretchedImages().empty());
}

TEST_F(SpriteBankTest, FramesPlacingThemselvesStop)
{
    // The sample's frames are 0 to 4, so the one added gets index 5 and can name itself. The
    // trailing 8 marks an entry as placing a frame instead of a module.
    SpriteBankWriter b = sampleBank();
    // Frame 5 places module 0 and then itself twice.
    b.addFrame("loop", {{0, 1, 0}, {5, 1, 0, 8}, {5, 0, 1, 8}});
    putBank("loop", b.build());
    ASprite s("./loop.bsprite");
    // An index that points back to its own frame is within range, so the bank loads; it is
    // painting that has to stop the recursion.
    ASSERT_TRUE(s.isLoaded());
    s.SetScreenOffset(false);
    s.PaintFrame(5, 0, 0, 0);
    // One module per level, 2^level frames at each: bounded by the nesting.
    size_t expected = 0;
    // The outer frame is level 0, so one level more than the limit is drawn. With a limit of 3 the
    // sum would be 1 + 2 + 4 + 8 = 15.
    for (int level = 0; level <= ASprite::MAX_FRAME_NESTING; ++level)
        expected += size_t(1) << level;
    EXPECT_EQ(Driver->stretchedImages().size(), expected);
}

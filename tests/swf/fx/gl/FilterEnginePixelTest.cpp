// The filter engine on Mesa: filtered clips rendered into its atlas by
// ZevezeRO::PreRender and drawn from there look as they do drawn directly,
// also a clip whose bound starts away from its origin; a full atlas is
// reset and a clip that still finds no room draws itself; a clip made in
// place of a removed one shows its own picture.
#include "display/player.h"
#include "display/sprite_instance.h"
#include "fx/ZevezeRO.h"
#include "movie/log.h"
#include "render/filter_engine.h"
#include "support/GLTestSupport.h"
#include "support/SwfWriter.h"
#include "support/TempDir.h"
#include "support/TimelineBuilder.h"
#include "video/CEGLContext.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using testsupport::SwfWriter;
using testsupport::TimelineBuilder;
using Frame = testsupport::TimelineBuilder::Frame;

const int kFilterWidth = 480;
const int kFilterHeight = 320;

std::vector<std::string>& engineLog()
{
    static std::vector<std::string> lines;
    return lines;
}

void recordEngineLog(bool error, const char* text)
{
    if (error)
        engineLog().push_back(text);
}

// A PlaceObject3 of the sprite at (x, y) pixels with a faint glow.
std::vector<std::uint8_t> placeFiltered(std::uint16_t depth, std::uint16_t id, const std::string& name, int x, int y)
{
    SwfWriter glow;
    glow.u8(1).u8(2).rgba(255, 255, 255, 255).fixed16_16(1).fixed16_16(1).fixed8_8(0.1).u8(0x81);
    SwfWriter w;
    SwfWriter::Placement p;
    p.tagType = 70;
    p.depth = depth;
    p.characterId = id;
    p.name = name;
    p.matrix = SwfWriter::Matrix::translation(x * 20, y * 20);
    p.filterList = glow.bytes();
    w.placeObject(p);
    return w.bytes();
}

class FilterEnginePixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::holdGLDriver());
        ASSERT_NO_FATAL_FAILURE(testsupport::openOffscreenGLDriver(m_gl, kFilterWidth, kFilterHeight, m_driver));
        ZevezeRO::InitializationParameters p;
        p.videoDriver = m_driver;
        ZevezeRO::Initialize(p);
        engineLog().clear();
        swf::register_log_callback(recordEngineLog);
        ASSERT_FALSE(m_dir.path().empty());
    }
    void TearDown() override
    {
        swf::close_filter_engine();
        m_menu.Unload();
        ZevezeRO::Finalize();
        swf::register_file_opener_callback(nullptr);
        swf::register_fscommand_callback(nullptr);
        swf::register_log_callback(nullptr);
        swf::reset_log();
        testsupport::closeOffscreenGLDriver(m_gl, m_driver);
    }

    void load(const std::vector<std::uint8_t>& bytes)
    {
        const std::string path = m_dir.write("filters" + std::to_string(++m_loads) + ".swf", bytes);
        m_menu.Load(path.c_str());
        ASSERT_NE(nullptr, m_menu.GetRoot());
        m_menu.SetViewport(0, 0, kFilterWidth, kFilterHeight);
        m_menu.Update(10, false);
    }

    // One frame: the engine's pass first (as the game would), then the
    // screen cleared and the movie drawn. Pixels bottom row first, RGBA.
    std::vector<duz::u8> frame()
    {
        m_driver->setClearColor(duz::video::SColor(255, 0, 0, 0));
        m_driver->beginScene();
        m_menu.PreRender();
        m_driver->clearBuffers(3);
        m_menu.Render();
        m_driver->endScene();
        return testsupport::readOffscreenPixels(kFilterWidth, kFilterHeight);
    }

    static unsigned at(const std::vector<duz::u8>& px, int x, int y)
    {
        const std::size_t i = static_cast<std::size_t>(((kFilterHeight - 1 - y) * kFilterWidth + x) * 4);
        return (static_cast<unsigned>(px[i]) << 16) | (static_cast<unsigned>(px[i + 1]) << 8) | px[i + 2];
    }

    // Pixels differing by more than 4 in a channel.
    static int differing(const std::vector<duz::u8>& a, const std::vector<duz::u8>& b)
    {
        int count = 0;
        for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        {
            for (int c = 0; c < 3; ++c)
            {
                if (std::abs(static_cast<int>(a[i + c]) - static_cast<int>(b[i + c])) > 4)
                {
                    ++count;
                    break;
                }
            }
        }
        return count;
    }

    swf::filter_engine* engine() { return swf::filter_engine::s_instance; }

    duz::video::CEGLContext m_gl;
    duz::video::IVideoDriver* m_driver = nullptr;
    testsupport::TempDir m_dir;
    ZevezeRO m_menu;
    int m_loads = 0;
};

// "a" at (40, 40): a red 40-pixel square at its origin and a green one at
// (40, 0). "b" at (200, 100): a blue square whose bound starts at (20, 30)
// inside it. "c" at (300, 200), unfiltered.
std::vector<std::uint8_t> twoClips()
{
    TimelineBuilder t;
    t.square(1, 800, 255, 0, 0).square(2, 800, 0, 255, 0).square(3, 800, 0, 0, 255).square(4, 800, 255, 255, 0);
    t.sprite(10, {Frame().place(1, 1).place(2, 2, "green", 800, 0)});
    t.sprite(11, {Frame().place(1, 3, "", 400, 600)});
    SwfWriter::Movie header;
    header.frameRect[1] = kFilterWidth * 20;
    header.frameRect[3] = kFilterHeight * 20;
    Frame root;
    root.raw(placeFiltered(1, 10, "a", 40, 40)).raw(placeFiltered(2, 11, "b", 200, 100)).place(3, 4, "c", 6000, 4000);
    return t.movie({root}, header);
}

TEST_F(FilterEnginePixels, ClipsFromTheAtlasLookAsDrawnDirectly)
{
    ASSERT_NO_FATAL_FAILURE(load(twoClips()));
    const std::vector<duz::u8> direct = frame();
    EXPECT_EQ(0xFF0000u, at(direct, 60, 60));
    EXPECT_EQ(0x0000FFu, at(direct, 230, 140));

    swf::create_filter_engine();
    swf::filter_engine* first = engine();
    swf::create_filter_engine();
    EXPECT_EQ(first, engine());
    const std::vector<duz::u8> cached = frame();
    ASSERT_EQ(2, engine()->get_characters().size());
    for (const char* name : {"a", "b"})
    {
        const swf::filter_cache_infos* entry = engine()->find_entry(m_menu.Find(name));
        ASSERT_NE(nullptr, entry) << name;
        EXPECT_NE(nullptr, entry->m_region) << name;
        EXPECT_EQ(0, entry->m_needs_rendering) << name;
    }
    EXPECT_EQ(nullptr, engine()->find_entry(m_menu.Find("c")));
    EXPECT_EQ(0, differing(direct, cached));
    for (int p : {41, 60, 78, 81, 100, 118})
    {
        EXPECT_EQ(at(direct, p, 60), at(cached, p, 60)) << p;
    }
    EXPECT_EQ(0x0000FFu, at(cached, 221, 131));
    EXPECT_EQ(0x0000FFu, at(cached, 259, 169));
    EXPECT_EQ(0x000000u, at(cached, 218, 128));
    EXPECT_TRUE(engineLog().empty());

    // Later frames draw the picture kept: hiding a part of "a" changes
    // nothing on screen, as the clip is not rendered again.
    m_menu.SetVisible("a.green", false);
    const std::vector<duz::u8> kept = frame();
    EXPECT_EQ(0x00FF00u, at(kept, 100, 60));
    // Without the engine it is gone.
    swf::close_filter_engine();
    EXPECT_EQ(nullptr, engine());
    EXPECT_EQ(0x000000u, at(frame(), 100, 60));
}

TEST_F(FilterEnginePixels, AFullAtlasIsResetAndAClipWithoutRoomDrawsItself)
{
    // Two clips of 200 x 200 pixels: the 256-pixel atlas holds one.
    TimelineBuilder t;
    t.square(1, 4000, 255, 0, 0).square(2, 4000, 0, 255, 0);
    t.sprite(10, {Frame().place(1, 1)});
    t.sprite(11, {Frame().place(1, 2)});
    SwfWriter::Movie header;
    header.frameRect[1] = kFilterWidth * 20;
    header.frameRect[3] = kFilterHeight * 20;
    Frame root;
    root.raw(placeFiltered(1, 10, "left", 10, 10)).raw(placeFiltered(2, 11, "right", 250, 10));
    ASSERT_NO_FATAL_FAILURE(load(t.movie({root}, header)));
    const std::vector<duz::u8> direct = frame();
    swf::create_filter_engine();
    const std::vector<duz::u8> cached = frame();
    EXPECT_EQ((std::vector<std::string>{"filter texture cache allocation failed\n"}), engineLog());
    const swf::filter_cache_infos* left = engine()->find_entry(m_menu.Find("left"));
    const swf::filter_cache_infos* right = engine()->find_entry(m_menu.Find("right"));
    ASSERT_NE(nullptr, left);
    ASSERT_NE(nullptr, right);
    EXPECT_TRUE((left->m_region == nullptr) != (right->m_region == nullptr));
    EXPECT_TRUE(engine()->verify_integrity());
    // Both show, one from the atlas and one drawn itself.
    EXPECT_EQ(0, differing(direct, cached));
    EXPECT_EQ(0xFF0000u, at(cached, 110, 110));
    EXPECT_EQ(0x00FF00u, at(cached, 350, 110));
    // The next frame tries again, and logs nothing more.
    EXPECT_EQ(0, differing(direct, frame()));
    EXPECT_EQ(1u, engineLog().size());
}

TEST_F(FilterEnginePixels, AClipMadeInPlaceOfARemovedOneShowsItsOwnPicture)
{
    // Frame 1: a red filtered clip at depth 1; frame 2: removed, and a green
    // one placed at the same depth.
    TimelineBuilder t;
    t.square(1, 800, 255, 0, 0).square(2, 800, 0, 255, 0);
    t.sprite(10, {Frame().place(1, 1)});
    t.sprite(11, {Frame().place(1, 2)});
    SwfWriter::Movie header;
    header.frameRect[1] = kFilterWidth * 20;
    header.frameRect[3] = kFilterHeight * 20;
    header.frameRate = 0x0100;
    header.frameCount = 2;
    Frame one;
    one.raw(placeFiltered(1, 10, "clip", 40, 40));
    Frame two;
    two.remove(1).raw(placeFiltered(1, 11, "clip", 40, 40));
    ASSERT_NO_FATAL_FAILURE(load(t.movie({one, two}, header)));
    swf::create_filter_engine();
    EXPECT_EQ(0xFF0000u, at(frame(), 60, 60));
    const swf::filter_cache_infos* before = engine()->find_entry(m_menu.Find("clip"));
    ASSERT_NE(nullptr, before);
    const std::uint32_t oldSerial = before->m_serial;
    m_menu.Update(1000, false);
    swf::character* replaced = m_menu.Find("clip");
    ASSERT_NE(nullptr, replaced);
    EXPECT_EQ(nullptr, engine()->find_entry(replaced));
    EXPECT_EQ(0x00FF00u, at(frame(), 60, 60));
    // An entry, and an atlas place, of its own.
    const swf::filter_cache_infos* after = engine()->find_entry(replaced);
    ASSERT_NE(nullptr, after);
    EXPECT_NE(oldSerial, after->m_serial);
    EXPECT_NE(nullptr, after->m_region);
}

} // namespace

// The game's font-file chooser for the SWF player: every font name but
// "fontall" (exactly) is the resources folder's "font01.ttf", "fontall" is
// "fontall.ttf"; a path that does not fit the caller's buffer is refused
// rather than cut.
#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
#include "States/MenuFontHooks.h"
#include "text/glyph_provider.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class MenuFontHooks : public ::testing::Test
{
protected:
    void SetUp() override { Application::ResetInstance(); }
    void TearDown() override { Application::ResetInstance(); }

    static std::string chosen(const char* name, int size = 256)
    {
        char buffer[256];
        std::fill(buffer, buffer + sizeof buffer, 'x');
        const int found = MenuFontFile(name, false, false, buffer, size);
        return found ? std::string(buffer) : "(none)";
    }
};

TEST_F(MenuFontHooks, EveryNameButFontallIsFont01InTheResourcesFolder)
{
    Application::GetInstance()->setFileSystem(new FileSystemWin32());
    const struct
    {
        const char* name;
        const char* path;
    } cases[] = {
        {"Signpost", "./font01.ttf"},
        {"fontall", "./fontall.ttf"},
        {"FontAll", "./font01.ttf"},
        {"fontall ", "./font01.ttf"},
        {"", "./font01.ttf"},
        {nullptr, "./font01.ttf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chosen(c.name), c.path) << (c.name ? c.name : "null");
    // Style does not matter.
    char buffer[256];
    ASSERT_EQ(1, MenuFontFile("Signpost", true, true, buffer, 256));
    EXPECT_EQ(std::string(buffer), "./font01.ttf");
}

TEST_F(MenuFontHooks, WithoutAFileLayerTheFolderIsTheCurrentOne)
{
    EXPECT_EQ(chosen("Ledger Serif"), "./font01.ttf");
}

TEST_F(MenuFontHooks, APathLongerThanTheBufferIsRefused)
{
    // "./font01.ttf" is 12 characters and its terminator.
    EXPECT_EQ(chosen("Signpost", 13), "./font01.ttf");
    EXPECT_EQ(chosen("Signpost", 12), "(none)");
    EXPECT_EQ(chosen("fontall", 5), "(none)");
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(0, MenuFontFile("Signpost", false, false, buffer, 8));
    EXPECT_EQ(buffer[0], 0) << "no part of a path is left behind";
    buffer[0] = 'x';
    EXPECT_EQ(0, MenuFontFile("Signpost", false, false, buffer, 0));
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(0, MenuFontFile("Signpost", false, false, nullptr, 256));
}

// The player has no lookup of its own: it asks the game's once the game has
// installed it.
TEST_F(MenuFontHooks, ThePlayersLookupAsksTheGameOnceInstalled)
{
    const swf::fontfile_lookup before = swf::set_fontfile_lookup(nullptr);
    swf::ev_string path;
    EXPECT_FALSE(swf::get_fontfile("Harbour Sans", path, false, true));
    InstallMenuFontLookup();
    ASSERT_TRUE(swf::get_fontfile("Harbour Sans", path, false, true));
    EXPECT_EQ(path, "./font01.ttf");
    EXPECT_FALSE(swf::get_fontfile(nullptr, path, false, false));
    swf::set_fontfile_lookup(before);
}

} // namespace

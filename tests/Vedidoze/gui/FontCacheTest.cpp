// The environment's font cache: one entry per name whatever its case, files
// opened by their own names, XML fonts resolving their textures beside
// themselves, failed loads leaving nothing behind, and the built-in font kept
// apart.
#include "FontTestSupport.h"

#include <cstdio>
#include <unistd.h>

namespace guitest
{
namespace
{

using testsupport::FontImage;

class FontCacheTest : public FontTest
{
};

TEST_F(FontCacheTest, OneEntryPerNameWhateverItsCase)
{
    const std::string path = Dir.write("Fonts/Big.png", FontImage({3, 5}, 8).toPNG());
    IGUIFont* font = Env->getFont(path.c_str());
    ASSERT_NE(nullptr, font);
    // The second call opens nothing: the file is gone by then.
    ASSERT_EQ(0, std::remove(path.c_str()));
    std::string lower = path;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(font, Env->getFont(lower.c_str()));
    EXPECT_EQ(font, Env->getFont(path.c_str()));

    EXPECT_EQ(nullptr, Env->getFont((Dir.path() + "/missing.png").c_str()));
    EXPECT_TRUE(Logger.contains("Could not load font because the file does not exist"));
    EXPECT_EQ(nullptr, Env->getFont("#DefaultFont"));
}

TEST_F(FontCacheTest, VectorFontDescriptionsAreNotSupported)
{
    const std::string path = Dir.write("v.xml", testsupport::buildFontXml({}, {}, "vector"));
    EXPECT_EQ(nullptr, Env->getFont(path.c_str()));
    EXPECT_TRUE(Logger.contains("Unable to load font, XML vector fonts are not supported yet"));
}

TEST_F(FontCacheTest, XmlFontsFindTheirTexturesBesideThemWhereverTheProgramRuns)
{
    Dir.write("Look/Sheet.png", FontImage({4, 4}, 8).toPNG());
    const std::string path = Dir.write(
        "Look/Font.xml", testsupport::buildFontXml({{"Sheet.png", "0", ""}}, {{"a", "0,0,4,8", 0, 0, 0}, {" ", "4,0,8,8", 0, 0, 0}}));
    const std::string elsewhere = Dir.makeDir("elsewhere");
    char before[1024];
    ASSERT_NE(nullptr, getcwd(before, sizeof(before)));
    ASSERT_EQ(0, chdir(elsewhere.c_str()));
    IGUIFont* font = Env->getFont(path.c_str());
    char after[1024];
    EXPECT_NE(nullptr, getcwd(after, sizeof(after)));
    ASSERT_EQ(0, chdir(before));
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(elsewhere, std::string(after));
    EXPECT_EQ(core::dimension2d<s32>(8, 8), font->getDimension(L"a "));
}

TEST_F(FontCacheTest, AFailedFontLeavesNothingBehind)
{
    const std::string path = Dir.write("late.png", std::string("not yet an image"));
    EXPECT_EQ(nullptr, Env->getFont(path.c_str()));
    // Once the file is readable the same name loads: no bank was left over.
    Dir.write("late.png", FontImage({3, 5}, 8).toPNG());
    EXPECT_NE(nullptr, Env->getFont(path.c_str()));
}

TEST_F(FontCacheTest, TheBuiltInFontStaysItselfWhateverIsCached)
{
    IGUIFont* builtIn = Env->getBuiltInFont();
    ASSERT_NE(nullptr, builtIn);
    // Names sorting before "#DefaultFont".
    IGUIFont* early = Env->getFont(Dir.write("! early.png", FontImage({3, 5}, 8).toPNG()).c_str());
    ASSERT_NE(nullptr, early);
    ASSERT_NE(nullptr, Env->getFont(Dir.write(" a.png", FontImage({3, 5}, 8).toPNG()).c_str()));
    EXPECT_EQ(builtIn, Env->getBuiltInFont());
    IGUISkin* fresh = Env->createSkin(EGST_BURNING_SKIN);
    EXPECT_EQ(builtIn, fresh->getFont());
    fresh->drop();
}

} // namespace
} // namespace guitest

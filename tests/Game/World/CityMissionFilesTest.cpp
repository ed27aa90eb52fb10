// The gameplay data tools/citygen writes beside the city: the achievements'
// table loads and its achievements come from the hooks the demo reaches;
// the missions file holds the demo mission naming its title bank, whose
// animation wipes in a card with lettering; every text the tables and the
// game name is in the text packs, in every language.
#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/BufferStream.h"
#include "Core/FileSystemWin32.h"
#include "Core/StringManager.h"
#include "Gameplay/AchievementManager.h"
#include "citygen/CityMissions.h"
#include "citygen/CityTables.h"
#include "menumovie/MenuMovie.h"
#include "support/MissionTableBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using AM = AchievementManager;

namespace
{

std::string cityFile(const std::string& name)
{
    std::ifstream in(std::string(std::getenv("ROOKMERE_TEST_CITY")) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads the missions file by its layout: a count, then records of a length
// and nine fields; big-endian.
class MissionsReader
{
public:
    explicit MissionsReader(const std::string& bytes) : m_bytes(bytes) {}
    std::int32_t i32()
    {
        if (m_at + 4 > m_bytes.size())
        {
            m_short = true;
            return 0;
        }
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v = v << 8 | static_cast<unsigned char>(m_bytes[m_at++]);
        return static_cast<std::int32_t>(v);
    }
    std::string str()
    {
        const std::int32_t n = i32();
        if (n < 0 || m_at + static_cast<std::size_t>(n) > m_bytes.size())
        {
            m_short = true;
            return std::string();
        }
        const std::string s = m_bytes.substr(m_at, static_cast<std::size_t>(n));
        m_at += static_cast<std::size_t>(n);
        return s;
    }
    std::size_t at() const { return m_at; }
    bool cut() const { return m_short; }

private:
    const std::string& m_bytes;
    std::size_t m_at = 0;
    bool m_short = false;
};

class CityMissionFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("ROOKMERE_TEST_CITY"))
            GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city";
        m_cwd = std::filesystem::current_path();
        std::filesystem::current_path(std::getenv("ROOKMERE_TEST_CITY"));
        Application::ResetInstance();
        Application::GetInstance()->setFileSystem(new FileSystemWin32());
    }
    void TearDown() override
    {
        AM::clear();
        Application::ResetInstance();
        if (!m_cwd.empty())
            std::filesystem::current_path(m_cwd);
    }
    std::filesystem::path m_cwd;
};

} // namespace

TEST_F(CityMissionFiles, TheAchievementsLoadAndTheDemosDeedsCompleteThem)
{
    ASSERT_TRUE(AM::load("./Achievements.gmap"));
    AM::init();
    const testsupport::MissionTableBuilder table = citygen::cityAchievements();
    ASSERT_EQ(49, AM::getStatCount());
    EXPECT_EQ(static_cast<int>(table.rules.size()), AM::getRuleCount());
    ASSERT_EQ(static_cast<int>(table.achievementList.size()), AM::getAchievementCount());
    // Bit sets stay off the statistics screen; money shows as cash.
    EXPECT_EQ(0, AM::getStatFromID(27)->flags & 1);
    EXPECT_EQ(1, AM::getStatFromID(20)->flags & 1);
    EXPECT_EQ(+AM::DISPLAY_CASH, AM::getStatFromID(9)->displayType);

    // Picking up cash, stealing a car and driving it fast: four achievements,
    // each queued once, "Getaway driver" when its second rule holds.
    std::vector<int> titles;
    auto drain = [&] {
        while (AM::Achievement* a = AM::popCompletedAchievement())
            titles.push_back(a->titleTextId - citygen::ACHIEVEMENT_TEXT_FIRST);
    };
    AM::recordDroppedCash(50);
    AM::recordCarStolen(5);
    drain();
    EXPECT_EQ((std::vector<int>{0, 2}), titles) << "pocket money, joyride";
    titles.clear();
    AM::recordVehicleSpeed(79);
    drain();
    EXPECT_TRUE(titles.empty());
    AM::recordVehicleSpeed(85);
    AM::recordVehicleSpeed(120);
    drain();
    EXPECT_EQ((std::vector<int>{4, 6}), titles) << "speed demon, getaway driver";
    EXPECT_EQ(4, AM::GetNumAchievementCompleted());
}

TEST_F(CityMissionFiles, TheDemoMissionNamesItsTextsAndItsTitleBank)
{
    const std::string bytes = cityFile("Missions.gmap");
    MissionsReader in(bytes);
    ASSERT_EQ(static_cast<std::int32_t>(citygen::cityTables().missions.size()), in.i32()) << "a mission a row";
    const std::int32_t length = in.i32();
    const std::size_t first = in.at();
    const std::int32_t titleAnimation = in.i32();
    const std::int32_t cash = in.i32();
    const std::int32_t endMessage = in.i32();
    const std::string icon = in.str();
    const std::int32_t name = in.i32();
    const std::int32_t location = in.i32();
    const std::string bank = in.str();
    const std::int32_t objective = in.i32();
    const std::int32_t type = in.i32();
    ASSERT_FALSE(in.cut());
    EXPECT_EQ(static_cast<std::size_t>(length), in.at() - first) << "the nine fields, nothing after";
    EXPECT_EQ(+citygen::TITLE_ANIMATION, titleAnimation);
    EXPECT_GT(cash, 0);
    EXPECT_EQ(citygen::kMissionGiverIcon, icon);
    EXPECT_EQ(citygen::kMissionTitleBank, bank);

    // The icon is a frame of the mission menu's giver icon.
    bool labelled = false;
    for (const menumovie::ClipEntry& e : menumovie::clipTable())
        if (std::string(e.path) == "widgetMission.iconNPC")
            labelled = std::find(e.labels.begin(), e.labels.end(), icon) != e.labels.end();
    EXPECT_TRUE(labelled);

    StringManager strings;
    ASSERT_EQ(0, strings.loadPack(0));
    ASSERT_TRUE(strings.switchPack(0));
    for (std::int32_t id : {endMessage, name, location, objective, type})
        EXPECT_STRNE("", strings.getString(id)) << id;
    EXPECT_STREQ("First wheels", strings.getString(name));
}

TEST_F(CityMissionFiles, TheTitleBankWipesInACardWithItsNumberAndNoWords)
{
    ASprite bank(citygen::kMissionTitleBank);
    ASSERT_TRUE(bank.isLoaded());
    ASSERT_GT(bank.GetNumAnims(), +citygen::TITLE_ANIMATION);
    const ASpriteData::Anim* anim = bank.GetAnim(citygen::TITLE_ANIMATION);
    ASSERT_NE(nullptr, anim);
    ASSERT_EQ(5, anim->numFrames);
    // Each step shows more of the card from its left edge; the last holds.
    int previous = 0;
    for (int i = 0; i < anim->numFrames; ++i)
    {
        const Rct<int> r = bank.GetAnimFrameBoundingRect(citygen::TITLE_ANIMATION, i);
        EXPECT_EQ(40, r.left) << i;
        EXPECT_GT(r.right, previous) << i;
        previous = r.right;
    }
    EXPECT_EQ(440, previous);
    EXPECT_GT(bank.GetAFrameTime(citygen::TITLE_ANIMATION, 4), 1000);

    // Across the card's middle the one stroke of its number, light on the
    // dark card, and no lettering: the card speaks no language (the title
    // text beside it does).
    const int last = bank.GetFrameFromAFrame(citygen::TITLE_ANIMATION, 4);
    int fm = 0, colour = 0;
    ASSERT_TRUE(bank.GetPixelInfoInFrame(last, 41, 71, fm, colour));
    EXPECT_EQ(0xE0B040, colour) << "the gold frame";
    for (int y : {140, 160, 185})
    {
        int strokes = 0, dark = 0;
        bool inStroke = false;
        for (int x = 45; x < 435; ++x)
        {
            ASSERT_TRUE(bank.GetPixelInfoInFrame(last, x, y, fm, colour));
            const int luma = ((colour >> 16) + ((colour >> 8) & 0xFF) + (colour & 0xFF)) / 3;
            const bool light = luma > 160;
            dark += luma < 60 ? 1 : 0;
            strokes += light && !inStroke ? 1 : 0;
            inStroke = light;
        }
        EXPECT_EQ(1, strokes) << "at y " << y;
        EXPECT_GT(dark, 390 * 3 / 4) << "at y " << y;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file("mission_title.png")) << "the bank's texture";
}

TEST_F(CityMissionFiles, EachMissionHasACardOfItsOwnNumber)
{
    // A card a mission, its animation the record's: the cards' frames
    // show the same frame and rules, and differ in the number only.
    ASprite bank(citygen::kMissionTitleBank);
    ASSERT_TRUE(bank.isLoaded());
    const int missions = static_cast<int>(citygen::cityTables().missions.size());
    ASSERT_GE(missions, 2);
    ASSERT_EQ(missions, bank.GetNumAnims());
    const std::string bytes = cityFile("Missions.gmap");
    MissionsReader in(bytes);
    ASSERT_EQ(missions, in.i32());
    std::vector<std::vector<int>> cards;
    for (int m = 0; m < missions; ++m)
    {
        in.i32();
        EXPECT_EQ(citygen::TITLE_ANIMATION + m, in.i32()) << "mission " << m;
        in.i32();
        in.i32();
        in.str();
        in.i32();
        in.i32();
        in.str();
        in.i32();
        in.i32();
        ASSERT_FALSE(in.cut());
        const int last = bank.GetFrameFromAFrame(citygen::TITLE_ANIMATION + m, 4);
        EXPECT_EQ(Rct<int>(40, 440, 70, 250), bank.GetAnimFrameBoundingRect(citygen::TITLE_ANIMATION + m, 4))
            << "mission " << m;
        std::vector<int> pixels;
        int fm = 0, colour = 0;
        for (int y = 71; y < 250; y += 3)
            for (int x = 41; x < 440; x += 3)
                pixels.push_back(bank.GetPixelInfoInFrame(last, x, y, fm, colour) ? colour : -1);
        cards.push_back(pixels);
        int fmFrame = 0, gold = 0;
        ASSERT_TRUE(bank.GetPixelInfoInFrame(last, 41, 71, fmFrame, gold));
        EXPECT_EQ(0xE0B040, gold) << "mission " << m;
    }
    for (int m = 1; m < missions; ++m)
        EXPECT_NE(cards[0], cards[static_cast<std::size_t>(m)]) << "mission " << m << " shows the first's number";
}

TEST_F(CityMissionFiles, EveryTextTheGameAndTheTablesNameIsInEveryLanguage)
{
    std::vector<int> ids;
    // Every text but the credits' empty lines.
    for (const citygen::GameText& t : citygen::gameTexts())
        if (*t.english)
            ids.push_back(t.id);
    const testsupport::MissionTableBuilder table = citygen::cityAchievements();
    for (const auto& s : table.stats)
        ids.push_back(s.labelTextId);
    for (const auto& a : table.achievementList)
    {
        ids.push_back(a.titleTextId);
        ids.push_back(a.descriptionTextId);
    }
    // The ids the code shows: the menus', messages, the missions' and the
    // races' slots.
    for (int id : {4096, 4130, 4133, 4134, 4135, 4136, 4167, 12320, 12361, 12365, 12383, 12404, 12405, 12414,
                   12416, 12417, 12428, 12429, 12501, 20480, 20481, 20482})
        ids.push_back(id);
    for (int language = 0; language < StringManager::NUM_LANGUAGES; ++language)
    {
        SCOPED_TRACE(StringManager::LANGUAGES[language]);
        StringManager strings;
        ASSERT_EQ(0, strings.loadPack(language));
        ASSERT_TRUE(strings.switchPack(language));
        for (int id : ids)
            EXPECT_STRNE("", strings.getString(id)) << id;
        // The packs hold the table's texts, each as loading converts it (a
        // space before "?", "!" or ";" kept from breaking).
        for (int id : menumovie::textIds())
        {
            std::string text = menumovie::textOf(id, language);
            for (const char* mark : {" ?", " !", " ;"})
                for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
                    text.replace(at, 1, "&nbsp;");
            EXPECT_EQ(text, strings.getString(id)) << id;
        }
    }
    StringManager strings;
    strings.loadPack(0);
    strings.switchPack(0);
    EXPECT_STREQ("Mission complete!", strings.getString(12361));
    EXPECT_STREQ("Cars stolen", strings.getString(citygen::STAT_LABEL_FIRST + 20));
}

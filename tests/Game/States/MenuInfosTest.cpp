// The information pages on the project's own menu movie: the bar that
// switches between them, the help pages with their categories and icons,
// the three scrolling lists (refilled by the movie's commands, dragged by a
// finger, frozen under the quit question) and the fifth button's quit.
#include "MenuFixture.h"

#include <cmath>

#include "Gameplay/AchievementManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/ScriptManager.h"
#include "States/GSLoading.h"
#include "States/GSFrontEnd.h"
#include "States/MenuState_Dialogs.h"
#include "States/MenuWidget_Dialogs.h"
#include "States/MenuState_Infos.h"
#include "States/MenuWidget_Infos.h"
#include "States/MenuWidget_Main.h"
#include "support/MissionTableBuilder.h"

#include <cstdio>

namespace
{

using namespace testsupport;
using namespace menutest;

// The labels of the shown statistics, in their order (distinct texts of
// the built packs).
const int kInfosStatLabels[] = {4150, 4151, 4153, 4154, 4155};
// Titles and descriptions of the achievements.
const int kInfosAchievementTitle = 4113;
const int kInfosAchievementDescription = 4099;

// The built movie's places, in screen pixels: the lists right of the
// bar (whose buttons, like the question's, are tapped by their paths).
const int kInfosListX = 350;

class MenuInfosTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        // The clips of the widgets still to come would cover the buttons.
        hideWidgetClips();
        for (const char* name : {"OptionVolumes", "ServiceMissions"})
            screen(name);
    }

    void TearDown() override
    {
        ScriptManager::tearDown();
        GSLoading::setGameLoaded(false);
        AchievementManager::clear();
        MenuFixture::TearDown();
    }

    // The achievements' tables: `statistics` statistics (at least 49), those
    // of `shown` with flag 1, a percentage and a label of kInfosStatLabels in
    // turn; `achievements` achievements, those of `unlocked` completed.
    void loadTables(const std::vector<int>& shown, int achievements, const std::vector<int>& unlocked = {},
                    int statistics = 49)
    {
        MissionTableBuilder b;
        b.standardStats(statistics);
        for (auto& s : b.stats)
            s.flags = 0;
        for (std::size_t n = 0; n < shown.size(); ++n)
        {
            auto& s = b.stats[static_cast<std::size_t>(shown[n])];
            s.flags = Widgets::Statistics::FLAG_SHOWN;
            s.displayType = AchievementManager::DISPLAY_PERCENT;
            s.labelTextId = kInfosStatLabels[n % 5];
        }
        for (int a = 0; a < achievements; ++a)
            b.achievement(0, {}, kInfosAchievementDescription + a % 5, kInfosAchievementTitle + a % 12);
        const std::string bytes = b.achievements();
        m_table.assign(bytes.begin(), bytes.end());
        BufferStream file(0, static_cast<int>(m_table.size()), m_table.data());
        ASSERT_TRUE(AchievementManager::load(file));
        for (std::size_t n = 0; n < shown.size(); ++n)
            AchievementManager::getStatFromID(shown[n])->value = 10 * static_cast<int>(n + 1);
        for (int a : unlocked)
            AchievementManager::getAchievementFromID(a)->flags |= AchievementManager::ACHIEVEMENT_COMPLETED;
    }

    Widgets::IGMenu* bar() { return static_cast<Widgets::IGMenu*>(widget(MenuManager::SLOT_IG_MENU)); }
    Widgets::Statistics* statistics()
    {
        return static_cast<Widgets::Statistics*>(widget(MenuManager::SLOT_STATISTICS));
    }
    Widgets::Achievements* achievements()
    {
        return static_cast<Widgets::Achievements*>(widget(MenuManager::SLOT_ACHIEVEMENTS));
    }
    Widgets::About* about() { return static_cast<Widgets::About*>(widget(MenuManager::SLOT_ABOUT)); }
    Widgets::Arrows* arrows() { return static_cast<Widgets::Arrows*>(widget(MenuManager::SLOT_ARROWS)); }
    Menus::Infos* page(const char* name) { return static_cast<Menus::Infos*>(Manager->getState(name)); }
    ZevezeRO::Event send(int type, const char* path)
    {
        ZevezeRO::Event e;
        e.type = type;
        e.character = find(path);
        e.name = e.character->get_name().c_str();
        Manager->getMenuFX()->SendEvent(e);
        return e;
    }
    // A finger put down, moved through the points and lifted, a frame each.
    void touchDown(int x, int y)
    {
        down(x, y);
        frame();
    }
    void touchMove(int x, int y)
    {
        move(x, y);
        frame();
    }
    void touchUp(int x, int y)
    {
        up(x, y);
        frame();
    }

    // The statistics list's rows: "name = value" each, "" for an empty
    // row.
    Strings statisticRows()
    {
        Strings rows;
        for (int k = 0; k < Widgets::Statistics::ROWS; ++k)
        {
            char name[80], value[80];
            std::snprintf(name, sizeof name, "widgetStatistics.anim.btnScroll.entry%d", 2 * k);
            std::snprintf(value, sizeof value, "widgetStatistics.anim.btnScroll.entry%d", 2 * k + 1);
            const std::string n = text(name), v = text(value);
            rows.push_back(n.empty() && v.empty() ? "" : n + " = " + v);
        }
        return rows;
    }
    // The shown statistics as the rows write them, in list order, then the
    // four empty rows: the list M long.
    Strings statisticEntries(int count)
    {
        Strings entries;
        for (int n = 0; n < count; ++n)
            entries.push_back(english(kInfosStatLabels[n % 5]) + " = " + std::to_string(10 * (n + 1)) +
                              "%");
        for (int g = 0; g < Widgets::Statistics::GAP; ++g)
            entries.push_back("");
        return entries;
    }
    // The rows expected with position first at the top.
    static Strings rowsFrom(const Strings& entries, int first, int rows)
    {
        Strings out;
        const int m = static_cast<int>(entries.size());
        for (int k = 0; k < rows; ++k)
            out.push_back(entries[static_cast<std::size_t>(((first + k) % m + m) % m)]);
        return out;
    }
    // Frames until the list's position changes by itself (a refill); false
    // when none comes within two rows' heights.
    bool nextRefill(Widgets::InfoList* list, int rowFrames)
    {
        const int before = list->GetTop();
        for (int f = 0; f < 2 * rowFrames; ++f)
        {
            frame();
            if (list->GetTop() != before)
                return true;
        }
        return false;
    }

    // The map screen open and past its input block, then its information
    // button.
    void openInfosFromMap()
    {
        Manager->push("Map", true);
        frames(3, 100);
        frames(8, 50);
        tapClip("widgetIGMenu.groupBoutons.btnMenu" + std::to_string(2));
        ASSERT_EQ("InfoAchievements", top());
    }

    std::vector<std::uint8_t> m_table;
};

// ---- the frame of the pages ----

TEST_F(MenuInfosTest, TheBarSwitchesBetweenThePagesAndHighlightsTheOneShown)
{
    loadTables({3}, 2);
    startSound();
    openInfosFromMap();
    const int depth = Manager->getDepth();
    EXPECT_EQ(english(4187), text("widgetIGMenu.groupBoutons.btnMenu0.text"));
    EXPECT_EQ(english(4188), text("widgetIGMenu.groupBoutons.btnMenu1.text"));
    EXPECT_EQ(english(4189), text("widgetIGMenu.groupBoutons.btnMenu2.text"));
    EXPECT_EQ(english(4110), text("widgetIGMenu.groupBoutons.btnMenu3.text"));
    EXPECT_EQ(english(4148), text("widgetIGMenu.txtTitle.text"));
    EXPECT_EQ(english(4132), text("widgetIGMenu.btnBack.text"));
    EXPECT_TRUE(atLabel("widgetIGMenu.groupBoutons", "Show5"));
    EXPECT_EQ(Widgets::BlackBox::STATE_THIN,
              static_cast<Widgets::BlackBox*>(widget(MenuManager::SLOT_BLACK_BOX))->GetState());
    EXPECT_EQ(Widgets::IGMenu::BUTTON_0, bar()->GetActiveButton());

    const struct
    {
        int button;
        const char* page;
        int slot;
    } steps[] = {{1, "InfoStatistics", MenuManager::SLOT_STATISTICS},
                 {2, "InfoHelp", MenuManager::SLOT_HELP},
                 {3, "InfoAbout", MenuManager::SLOT_ABOUT},
                 {0, "InfoAchievements", MenuManager::SLOT_ACHIEVEMENTS}};
    for (const auto& s : steps)
    {
        frames(8, 50);
        takeSounds();
        tapClip("widgetIGMenu.groupBoutons.btnMenu" + std::to_string(s.button));
        EXPECT_EQ(s.page, top()) << s.button;
        EXPECT_EQ(depth, Manager->getDepth()) << "switched, not pushed";
        EXPECT_EQ((std::vector<int>{195}), takeSounds()) << s.button;
        EXPECT_EQ(s.button, bar()->GetActiveButton());
        EXPECT_TRUE(widget(s.slot)->IsVisible()) << s.page;
        EXPECT_TRUE(widget(MenuManager::SLOT_CONTENT_BOX)->IsVisible()) << s.page;
        EXPECT_TRUE(widget(MenuManager::SLOT_BACKGROUND)->IsVisible()) << s.page;
    }
    EXPECT_FALSE(widget(MenuManager::SLOT_ABOUT)->IsVisible()) << "the page left hides its list";
    // The back returns to the map with the pages' own sound.
    frames(8, 50);
    takeSounds();
    EXPECT_TRUE(send(ZevezeRO::EVENT_RELEASE, "widgetIGMenu.btnBack").handled);
    EXPECT_EQ("Map", top());
    EXPECT_EQ((std::vector<int>{192}), takeSounds());
}

// ---- help ----

TEST_F(MenuInfosTest, EachHelpPageShowsItsCategoryTextAndIcon)
{
    const struct
    {
        int page;
        int title, text;
        const char* icon;
    } pages[] = {{0, 4190, 4191, "controle"}, {1, 4193, 4194, "getin"}, {3, 4193, 4196, "carControlA"},
                 {4, 4198, 4199, "empty"},    {6, 4198, 4201, "weapon"}, {9, 4215, 4216, "wanted"}};
    for (const auto& p : pages)
    {
        int title = -1, textId = -1;
        const char* icon = nullptr;
        ASSERT_TRUE(Menus::InfoHelp::PageOf(p.page, title, textId, icon)) << p.page;
        EXPECT_EQ(p.title, title) << p.page;
        EXPECT_EQ(p.text, textId) << p.page;
        EXPECT_STREQ(p.icon, icon) << p.page;
    }
    int title = 7, textId = 7;
    const char* icon = "kept";
    for (int beyond : {10, 11, -1})
    {
        EXPECT_FALSE(Menus::InfoHelp::PageOf(beyond, title, textId, icon)) << beyond;
        EXPECT_EQ(7, title);
        EXPECT_STREQ("kept", icon);
    }
    EXPECT_EQ(10, Menus::s_helpPageCount);

    // On the movie: page 0 at the start, the arrows turning the pages.
    Manager->push("InfoHelp", true);
    frames(2);
    EXPECT_EQ(Widgets::IGMenu::BUTTON_2, bar()->GetActiveButton());
    EXPECT_TRUE(visible("widgetArrows"));
    EXPECT_STREQ("1/10", text("widgetArrows.text"));
    EXPECT_STREQ("Controls", text("widgetTitle.text"));
    EXPECT_EQ(english(4191), text("widgetHelp.text"));
    EXPECT_TRUE(atLabel("widgetHelp.icon", "controle"));
    // Left from the first page: the last.
    tapClip("widgetArrows.btnArrowLeft");
    EXPECT_STREQ("10/10", text("widgetArrows.text"));
    EXPECT_EQ(english(4215), text("widgetTitle.text"));
    EXPECT_EQ(english(4216), text("widgetHelp.text"));
    EXPECT_TRUE(atLabel("widgetHelp.icon", "wanted"));
    // Right, five times: round to page 4.
    for (int i = 0; i < 5; ++i)
        tapClip("widgetArrows.btnArrowRight");
    EXPECT_STREQ("5/10", text("widgetArrows.text"));
    EXPECT_EQ(english(4198), text("widgetTitle.text"));
    EXPECT_EQ(english(4199), text("widgetHelp.text"));
    EXPECT_TRUE(atLabel("widgetHelp.icon", "empty"));
}

// ---- the lists ----

// The statistics open at their first entry and stand there to be read (a
// list that opened on its four empty rows and scrolled by itself showed a
// half-empty panel that would not hold still).
TEST_F(MenuInfosTest, TheStatisticsOpenAtTheirFirstEntryAndStandStill)
{
    // Three shown statistics among 49: the list is 3 + 4 long.
    loadTables({5, 10, 20}, 0);
    Manager->push("InfoStatistics", true);
    Widgets::Statistics* list = statistics();
    swf::character* anim = find("widgetStatistics.anim");
    ASSERT_EQ(3, list->GetCount());
    EXPECT_EQ(5, list->GetEntry(0));
    EXPECT_EQ(20, list->GetEntry(2));
    ASSERT_EQ(7, list->Length());
    const Strings entries = statisticEntries(3);
    EXPECT_EQ(english(4150) + " = 10%", entries[0]);
    const Strings opened = rowsFrom(entries, 0, Widgets::Statistics::ROWS);
    EXPECT_EQ(opened, statisticRows());
    EXPECT_EQ(0, list->GetTop()) << "the first row's entry";
    for (int f = 0; f < 4 * Widgets::Statistics::ROW_FRAMES; ++f)
        frame();
    EXPECT_EQ(opened, statisticRows());
    EXPECT_EQ(0, list->GetTop());
    EXPECT_EQ(0, anim->get_current_frame());
    EXPECT_EQ(swf::character::STOP, anim->get_play_state());
    // The achievements likewise.
    Manager->switchTo("InfoAchievements", false);
    frames(3);
    EXPECT_EQ(0, achievements()->GetTop());
    swf::character* achievementsAnim = find("widgetAchievements.content.anim");
    frames(3 * Widgets::Achievements::ROW_FRAMES);
    EXPECT_EQ(0, achievements()->GetTop());
    EXPECT_EQ(0, achievementsAnim->get_current_frame());
}

TEST_F(MenuInfosTest, WithoutAShownStatisticTheRowsStayBlankAndTheTopAt0)
{
    loadTables({}, 0);
    Manager->push("InfoStatistics", true);
    Widgets::Statistics* list = statistics();
    EXPECT_EQ(0, list->GetCount());
    EXPECT_EQ(0, list->GetTop());
    const Strings blank(Widgets::Statistics::ROWS, "");
    EXPECT_EQ(blank, statisticRows());
    frames(80);
    EXPECT_EQ(0, list->GetTop());
    EXPECT_EQ(blank, statisticRows());
    // A drag over a few rows moves nothing but the animation.
    touchDown(kInfosListX, 200);
    for (int y = 199; y >= 60; y -= 20)
        touchMove(kInfosListX, y);
    EXPECT_EQ(0, list->GetTop());
    EXPECT_EQ(blank, statisticRows());
    touchUp(kInfosListX, 60);
    EXPECT_EQ(0, list->GetTop());
}

TEST_F(MenuInfosTest, TheListsHoldAsManyEntriesAsTheyHaveRoomFor)
{
    // Seventy shown statistics and thirty achievements.
    MissionTableBuilder b;
    b.standardStats(70);
    for (int a = 0; a < 30; ++a)
        b.achievement(0, {}, kInfosAchievementDescription, kInfosAchievementTitle);
    const std::string bytes = b.achievements();
    m_table.assign(bytes.begin(), bytes.end());
    BufferStream file(0, static_cast<int>(m_table.size()), m_table.data());
    ASSERT_TRUE(AchievementManager::load(file));

    Manager->push("InfoStatistics", true);
    EXPECT_EQ(Widgets::Statistics::CAPACITY, statistics()->GetCount());
    EXPECT_EQ(63, statistics()->GetEntry(63));
    EXPECT_EQ(-1, statistics()->GetEntry(64));
    EXPECT_EQ(64 + 4, statistics()->Length());
    Manager->switchTo("InfoAchievements", true);
    EXPECT_EQ(Widgets::Achievements::CAPACITY, achievements()->GetCount());
    EXPECT_EQ(24 + 2, achievements()->Length());
    frames(150);
    EXPECT_LT(achievements()->GetTop(), 26);
}

TEST_F(MenuInfosTest, AchievementRowsShowTitlesDescriptionsAndLocks)
{
    // Three achievements, the second completed: the list is 3 + 2 long.
    loadTables({}, 3, {1});
    Manager->push("InfoAchievements", true);
    Widgets::Achievements* list = achievements();
    ASSERT_EQ(3, list->GetCount());
    ASSERT_EQ(5, list->Length());
    swf::character* row0 = find("widgetAchievements.content.anim.btnScroll.entry0");
    int layoutsBefore = 0;
    // Opened at the first entry, then a row further at each drag of a row.
    for (int step = 0; step < 6; ++step)
    {
        swf::as_value layouts;
        row0->get_member("layouts", &layouts);
        layoutsBefore = std::isfinite(layouts.to_number()) ? static_cast<int>(layouts.to_number()) : -1;
        if (step > 0)
        {
            const int before = list->GetTop();
            touchDown(kInfosListX, 250);
            touchMove(kInfosListX, 249);
            touchMove(kInfosListX, 249 - Widgets::Achievements::ROW_FRAMES);
            touchUp(kInfosListX, 249 - Widgets::Achievements::ROW_FRAMES);
            ASSERT_EQ((before + 1) % 5, list->GetTop()) << step;
        }
        for (int k = 0; k < Widgets::Achievements::ROWS; ++k)
        {
            const int i = (list->GetTop() + k) % 5;
            char row[80];
            std::snprintf(row, sizeof row, "widgetAchievements.content.anim.btnScroll.entry%d", k);
            const std::string r = row;
            const std::string title = text((r + ".txtTitle").c_str());
            const std::string description = text((r + ".txtDescription").c_str());
            if (i >= 3)
            {
                EXPECT_EQ("", title) << step << " " << k;
                EXPECT_EQ("", description) << step << " " << k;
                EXPECT_FALSE(visible((r + ".icon").c_str())) << step << " " << k;
                continue;
            }
            EXPECT_EQ(english(kInfosAchievementTitle + i), title) << step << " " << k;
            const std::string plain = english(kInfosAchievementDescription + i);
            EXPECT_EQ(i == 1 ? "<font color=\"#FFFF99\">" + plain + "</font>" : plain, description) << step << " " << k;
            EXPECT_TRUE(visible((r + ".icon").c_str())) << step << " " << k;
            EXPECT_TRUE(atLabel((r + ".icon").c_str(), i == 1 ? "unlock" : "lock")) << step << " " << k;
            if (k == 0 && step > 0)
            {
                swf::as_value layouts;
                row0->get_member("layouts", &layouts);
                // Laid out again (the first time the count starts).
                const double now = layouts.to_number();
                if (layoutsBefore >= 0)
                    EXPECT_EQ(layoutsBefore + 1, static_cast<int>(now)) << "laid out again";
                else
                    EXPECT_GE(now, 1.0) << "laid out";
            }
        }
    }
}

TEST_F(MenuInfosTest, AboutLinesNameTheVersionAndDropWhatFollowsIt)
{
    const struct
    {
        const char* line;
        const char* shown;
    } lines[] = {
        {"Rookmere %v", "Rookmere 1.0.4"},
        {"Version %v (build 7, debug)", "Version 1.0.4"},
        {"%v%v", "1.0.4"},
        {"%v", "1.0.4"},
        {"100% v sure", "100% v sure"},
        {"", ""},
    };
    for (const auto& l : lines)
        EXPECT_EQ(l.shown, Widgets::About::WithVersion(l.line)) << l.line;
    EXPECT_EQ("", Widgets::About::WithVersion(nullptr));

    // The credits open at their first line, the twelve rows from 0xB000.
    Manager->push("InfoAbout", true);
    EXPECT_EQ(241, about()->Length());
    EXPECT_STREQ("Rookmere 1.0.4", text("widgetAbout.anim.btnTexts.txtAbout0"));
    EXPECT_EQ(english(0xB000 + 11), text("widgetAbout.anim.btnTexts.txtAbout11"));
    // Round the end: the last line is followed by the first.
    for (int step = 0; step < 3; ++step)
        ASSERT_TRUE(nextRefill(about(), Widgets::About::ROW_FRAMES));
    const int t = about()->GetTop();
    EXPECT_EQ(english(0xB000 + t - 1), std::string(text("widgetAbout.anim.btnTexts.txtAbout0")));
}

TEST_F(MenuInfosTest, ADragMovesAFramePerPixelAndAnEntryPerRowHeightAndTheListStaysWhereLeft)
{
    loadTables({1, 2, 3, 4, 5}, 0);
    Manager->push("InfoStatistics", true);
    Widgets::Statistics* list = statistics();
    swf::character* anim = find("widgetStatistics.anim");
    const Strings entries = statisticEntries(5);
    frames(3);
    const int topBefore = list->GetTop();
    const Strings rowsBefore = statisticRows();

    touchDown(kInfosListX, 200);
    EXPECT_EQ(-1, list->GetDragStart()) << "a press is no drag";
    const int f0 = anim->get_current_frame();
    ASSERT_LT(f0, 20);
    // The first move starts the drag where the finger is: the rows stay.
    touchMove(kInfosListX, 199);
    EXPECT_EQ(swf::character::STOP, anim->get_play_state());
    EXPECT_EQ(f0, anim->get_current_frame());
    EXPECT_EQ(topBefore, list->GetTop());
    EXPECT_EQ(rowsBefore, statisticRows());
    // Up by d pixels (20 twips each): d frames on, and a row's height of
    // 36 moves the rows one entry.
    const struct
    {
        int d;
        int frames;
        int entries;
    } drags[] = {{1, 1, 0}, {2, 2, 0}, {10, 10, 0}, {36, 0, 1}, {37, 1, 1}, {72, 0, 2}, {5, 5, 0}, {0, 0, 0}};
    for (const auto& d : drags)
    {
        touchMove(kInfosListX, 199 - d.d);
        EXPECT_EQ(f0 + d.frames, anim->get_current_frame()) << d.d;
        EXPECT_EQ(swf::character::STOP, anim->get_play_state()) << d.d;
        EXPECT_EQ((topBefore + d.entries) % 9, list->GetTop()) << d.d;
        EXPECT_EQ(rowsFrom(entries, topBefore + d.entries, Widgets::Statistics::ROWS), statisticRows()) << d.d;
    }
    // Two rows up, released: the list stands at the dragged frame, its
    // position the first row shown.
    touchMove(kInfosListX, 199 - 75);
    EXPECT_EQ(f0 + 3, anim->get_current_frame());
    touchUp(kInfosListX, 199 - 75);
    EXPECT_EQ(-1, list->GetDragStart());
    EXPECT_EQ(swf::character::STOP, anim->get_play_state());
    EXPECT_EQ(f0 + 3, list->GetDragFrame());
    const int released = (topBefore + 2) % 9;
    EXPECT_EQ(released, list->GetTop());
    const Strings shown = rowsFrom(entries, released, Widgets::Statistics::ROWS);
    EXPECT_EQ(shown, statisticRows());
    frames(2 * Widgets::Statistics::ROW_FRAMES);
    EXPECT_EQ(f0 + 3, anim->get_current_frame());
    EXPECT_EQ(released, list->GetTop());
    EXPECT_EQ(shown, statisticRows());
}

TEST_F(MenuInfosTest, ATapOnAListSkipsNoEntry)
{
    loadTables({1, 2, 3, 4, 5}, 0);
    Manager->push("InfoStatistics", true);
    Widgets::Statistics* list = statistics();
    const Strings entries = statisticEntries(5);
    const int t = list->GetTop();
    tap(kInfosListX, 200);
    EXPECT_EQ(t, list->GetTop());
    EXPECT_EQ(rowsFrom(entries, t, Widgets::Statistics::ROWS), statisticRows());
}

TEST_F(MenuInfosTest, TheCreditsKeepANegativePositionAfterADragDown)
{
    Manager->push("InfoAbout", true);
    swf::character* anim = find("widgetAbout.anim");
    touchDown(kInfosListX, 100);
    const int f0 = anim->get_current_frame();
    touchMove(kInfosListX, 101);
    // Down by two rows and more: the position goes below 0 and the rows
    // wrap round to the last lines.
    touchMove(kInfosListX, 101 + f0 + 45);
    EXPECT_LT(about()->GetTop(), 0);
    const int first = ((about()->GetTop() % 241) + 241) % 241;
    EXPECT_EQ(english(0xB000 + first), std::string(text("widgetAbout.anim.btnTexts.txtAbout0")));
    EXPECT_EQ(20 - 1 - 5, anim->get_current_frame()) << "45 frames back: a row short of its frame";
    touchUp(kInfosListX, 101 + f0 + 45);
    EXPECT_EQ(swf::character::PLAY, anim->get_play_state());
}

// ---- the fifth button ----

TEST_F(MenuInfosTest, TheFifthButtonWithoutALoadedGameOnlyClearsTheFocus)
{
    startSound();
    Manager->push("MainMenu", true);
    Manager->push("InfoAchievements", true);
    frames(4);
    takeSounds();
    tapClip("widgetIGMenu.groupBoutons.btnMenu" + std::to_string(4));
    EXPECT_EQ("InfoAchievements", top());
    EXPECT_EQ(2, Manager->getDepth());
    EXPECT_FALSE(page("InfoAchievements")->IsQuitPending());
    EXPECT_EQ(nullptr, Manager->getMenuFX()->GetFocus(0));
    EXPECT_EQ((std::vector<int>{195}), takeSounds());
    frames(2);
    EXPECT_EQ(MenuManager::SWITCH_NONE, Manager->getGameSwitch());
}

TEST_F(MenuInfosTest, TheFifthButtonAsksTheMapScreensQuitAndNoKeepsThePage)
{
    loadTables({1, 2}, 2);
    GSLoading::setGameLoaded(true);
    startSound();
    openInfosFromMap();
    frames(8, 50);
    tapClip("widgetIGMenu.groupBoutons.btnMenu" + std::to_string(2));
    ASSERT_EQ("InfoHelp", top());
    tapClip("widgetArrows.btnArrowRight");
    tapClip("widgetArrows.btnArrowRight");
    ASSERT_EQ(2, arrows()->GetCurrentPage());
    frames(8, 50);
    tapClip("widgetIGMenu.groupBoutons.btnMenu" + std::to_string(4));
    ASSERT_EQ("Confirm", top());
    EXPECT_TRUE(page("InfoHelp")->IsQuitPending());
    EXPECT_EQ(english(4125), text("widgetConfirm.txtMessage"));
    frames(2);
    takeSounds();
    tapClip("widgetConfirm.btnNo");
    frames(2);
    EXPECT_EQ("InfoHelp", top());
    EXPECT_FALSE(page("InfoHelp")->IsQuitPending());
    EXPECT_EQ((std::vector<int>{192}), takeSounds());
    EXPECT_EQ(2, arrows()->GetCurrentPage()) << "the page stays";
    EXPECT_EQ(english(4195), text("widgetHelp.text"));
    EXPECT_EQ(MenuManager::SWITCH_NONE, Manager->getGameSwitch());

    // During a mission the question says the mission is lost.
    runMission();
    frames(8, 50);
    tapClip("widgetIGMenu.groupBoutons.btnMenu" + std::to_string(4));
    ASSERT_EQ("Confirm", top());
    EXPECT_EQ(static_cast<int>(Menus::Confirm::MESSAGE_QUIT_MISSION),
              static_cast<Widgets::Dialog*>(widget(MenuManager::SLOT_CONFIRM))->GetMessage());
}

TEST_F(MenuInfosTest, TheListFreezesUnderTheQuestionAndYesQuitsToTheTitleMenu)
{
    loadTables({1, 2, 3}, 2);
    GSLoading::setGameLoaded(true);
    startSound();
    openInfosFromMap();
    frames(8, 50);
    tapClip("widgetIGMenu.groupBoutons.btnMenu" + std::to_string(1));
    ASSERT_EQ("InfoStatistics", top());
    swf::character* anim = find("widgetStatistics.anim");
    frames(10);
    tapClip("widgetIGMenu.groupBoutons.btnMenu" + std::to_string(4));
    ASSERT_EQ("Confirm", top());
    // Disabled under the question: the animation stands where it was.
    EXPECT_EQ(swf::character::STOP, anim->get_play_state());
    const int frozen = anim->get_current_frame();
    const int topFrozen = statistics()->GetTop();
    frames(50);
    EXPECT_EQ(frozen, anim->get_current_frame());
    EXPECT_EQ(topFrozen, statistics()->GetTop());

    // Yes: the map screen's quit, from the page: saved, the city unloaded,
    // the title menu's state and its menu instead of the pause menu.
    takeSounds();
    tapClip("widgetConfirm.btnYes");
    frames(1);
    EXPECT_EQ(1, Manager->getSaveRequests()) << "no mission runs: saved";
    EXPECT_FALSE(GSLoading::isGameLoaded());
    EXPECT_EQ(MenuManager::SWITCH_MAIN_MENU, Manager->takeGameSwitch());
    StateMachine* machine = StateMachine::getInstance();
    ASSERT_EQ(1, machine->getStateCount());
    EXPECT_NE(nullptr, dynamic_cast<GSMainMenu*>(machine->getTopState()));
    EXPECT_EQ("MainMenu", top());
    EXPECT_EQ(0, Manager->isInGameMenu());
}

TEST_F(MenuInfosTest, EnablingAListRestartsItFromItsStart)
{
    loadTables({1, 2, 3}, 0);
    Manager->push("InfoStatistics", true);
    swf::character* anim = find("widgetStatistics.anim");
    frames(50);
    Widgets::Statistics* list = statistics();
    list->Disable();
    const int frozen = anim->get_current_frame();
    EXPECT_EQ(swf::character::STOP, anim->get_play_state());
    const int t = list->GetTop();
    list->Update(false);
    EXPECT_EQ(frozen, anim->get_current_frame());
    EXPECT_EQ(t, list->GetTop()) << "a stopped list is not refilled";
    list->Enable();
    EXPECT_EQ(0, list->GetTop()) << "at the first entry";
    EXPECT_EQ(0, anim->get_current_frame());
    EXPECT_EQ(swf::character::STOP, anim->get_play_state());
}

} // namespace

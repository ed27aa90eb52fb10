// The texts the menus draw, screen by screen and in every language, read
// from the player's glyph records after layout: each lies inside its field
// and inside the button or panel that holds it, no two cover one another,
// and each stands out from what is drawn behind it (a panel or a button's
// face as drawn, or the dark glow of the fixed texts over the city).
#include "MenuFixture.h"
#include "MenuTextCheck.h"

#include "Gameplay/AchievementManager.h"
#include "Interface/CHudManager.h"
#include "States/GSFrontEnd.h"
#include "States/MenuState_Dialogs.h"
#include "States/MenuWidget_Dialogs.h"
#include "States/MenuWidget_Infos.h"
#include "States/MenuWidget_Main.h"

#include <gtest/gtest-spi.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace menutest;

class MenuTextLayoutTest : public MenuFixture
{
protected:
    void check(const std::string& screen) { menutext::check(screen); }
    void language(int l) { menutext::language(strings, l); }

    // Each name of the open legend has its key just left of it, on its
    // row, inside the legend's panel and clear of every name.
    void legendKeys(const std::string& screen)
    {
        auto* group = dynamic_cast<swf::sprite_instance*>(find("widgetMapLegend.group"));
        ASSERT_NE(nullptr, group) << screen;
        menutext::Box panel;
        ASSERT_TRUE(menutext::drawnBox(find("widgetMapLegend"), panel)) << screen;
        std::vector<menutext::DrawnText> texts, names;
        menutext::collect(Manager->getMenuFX()->GetFlashRoot(), texts);
        for (const menutext::DrawnText& t : texts)
            if (t.path.rfind("widgetMapLegend.group.txt", 0) == 0)
                names.push_back(t);
        EXPECT_EQ(7u, names.size()) << screen;
        std::vector<menutext::Box> keys;
        swf::display_list& list = group->get_display_list();
        for (int i = 0; i < list.size(); ++i)
        {
            swf::character* shape = list.get_character(i);
            if (!shape || dynamic_cast<swf::edit_text_character*>(shape) || !shape->get_character_def())
                continue;
            swf::rect r;
            shape->get_character_def()->get_bound(&r);
            keys.push_back(menutext::worldBox(shape, r.x_min, r.y_min, r.x_max, r.y_max));
        }
        for (const menutext::Box& key : keys)
        {
            EXPECT_TRUE(menutext::inside(key, panel)) << screen << ": a key " << menutext::describe(key);
            for (const menutext::DrawnText& name : names)
                EXPECT_FALSE(menutext::overlap(key, name.glyphs))
                    << screen << ": a key " << menutext::describe(key) << " over " << name.text;
        }
        for (const menutext::DrawnText& name : names)
        {
            int beside = 0;
            for (const menutext::Box& key : keys)
            {
                const float middle = (key.y0 + key.y1) / 2;
                if (key.x1 <= name.glyphs.x0 + 1 && key.x0 >= name.glyphs.x0 - 16 && middle >= name.field.y0 &&
                    middle <= name.field.y1)
                    ++beside;
            }
            EXPECT_GE(beside, 1) << screen << ": no key beside " << name.text << " " << menutext::describe(name.glyphs);
        }
    }

    // The tutorial's sentence, too long for its window, dragged up by a
    // finger on the window from its start to its end: at first its first
    // line shows whole and its last does not, and only the down arrow
    // shows; 24 frames of the scroller later the last line shows whole,
    // the first does not, and only the up arrow shows; the texts pass the
    // check at every frame between.
    void tutorialScrolls(const std::string& screen, const std::string& widget)
    {
        const std::string path = widget + ".group.btnScroll.txtContent";
        const auto sentence = [&]() {
            std::vector<menutext::DrawnText> texts;
            menutext::collect(Manager->getMenuFX()->GetFlashRoot(), texts);
            for (const menutext::DrawnText& t : texts)
                if (t.path == path)
                    return t;
            ADD_FAILURE() << screen << ": " << path << " not drawn";
            return menutext::DrawnText();
        };
        const menutext::DrawnText top = sentence();
        const std::string what = screen + ": the window " + menutext::describe(top.clip);
        EXPECT_TRUE(menutext::inside(top.firstLine, top.clip))
            << what << ", the first line " << menutext::describe(top.firstLine);
        EXPECT_FALSE(menutext::inside(top.lastLine, top.clip))
            << what << ", the last line " << menutext::describe(top.lastLine);
        EXPECT_FALSE(visible((widget + ".group.arrowUp").c_str())) << screen;
        EXPECT_TRUE(visible((widget + ".group.arrowDown").c_str())) << screen;

        // The sentence's field runs on below the window and the panel, but
        // only the window takes touches: one on the stick's side under the
        // panel stays the game's.
        auto* panel = static_cast<Widgets::Tutorial*>(
            Manager->getWidget(widget == "widgetTutorial" ? MenuManager::SLOT_TUTORIAL
                                                          : MenuManager::SLOT_BLOCKING_TUTORIAL));
        menutext::Box box;
        ASSERT_TRUE(menutext::drawnBox(find(widget.c_str()), box)) << screen;
        ASSERT_LT(box.y1 + 8, top.field.y1) << screen << ": the field runs on below the panel";
        down(static_cast<int>((top.clip.x0 + top.clip.x1) / 2), static_cast<int>(box.y1) + 8);
        frame();
        EXPECT_FALSE(panel->IsCursorPressed()) << screen << ": a touch under the panel pressed it";
        up(static_cast<int>((top.clip.x0 + top.clip.x1) / 2), static_cast<int>(box.y1) + 8);
        frame();

        // Three pixels a frame of the scroller, upwards from inside the
        // window (the drag's first move sets its start).
        auto* scroller = static_cast<swf::sprite_instance*>(find((widget + ".group.btnScroll").c_str()));
        const int x = static_cast<int>((top.clip.x0 + top.clip.x1) / 2);
        const int y = static_cast<int>(top.clip.y1) - 4;
        down(x, y);
        frame();
        for (int step = 1; step <= 25; ++step)
        {
            move(x, y - 3 * step);
            frame();
            frame();
            ASSERT_EQ(step - 1, scroller->get_current_frame()) << screen;
            check(screen + " at frame " + std::to_string(step - 1));
        }
        up(x, y - 75);
        frames(2);
        const menutext::DrawnText end = sentence();
        EXPECT_TRUE(menutext::inside(end.lastLine, end.clip))
            << what << ", the last line " << menutext::describe(end.lastLine);
        EXPECT_FALSE(menutext::inside(end.firstLine, end.clip))
            << what << ", the first line " << menutext::describe(end.firstLine);
        EXPECT_TRUE(visible((widget + ".group.arrowUp").c_str())) << screen;
        EXPECT_FALSE(visible((widget + ".group.arrowDown").c_str())) << screen;
        EXPECT_EQ(1, Manager->getDepth()) << screen << ": the drag left the panel open";
    }

    // The question's panel no larger than its message and its answers need
    // (the margins round them a few pixels), in the middle of the screen.
    void questionFits(const std::string& screen)
    {
        std::vector<menutext::DrawnText> texts;
        menutext::collect(Manager->getMenuFX()->GetFlashRoot(), texts);
        const menutext::DrawnText* message = nullptr;
        for (const menutext::DrawnText& t : texts)
            if (t.path == "widgetConfirm.txtMessage")
                message = &t;
        ASSERT_NE(nullptr, message) << screen;
        menutext::Box panel, yes, no;
        ASSERT_TRUE(menutext::drawnBox(find("widgetConfirm"), panel)) << screen;
        ASSERT_TRUE(menutext::drawnBox(find("widgetConfirm.btnYes"), yes)) << screen;
        ASSERT_TRUE(menutext::drawnBox(find("widgetConfirm.btnNo"), no)) << screen;
        const std::string what = screen + ": the panel " + menutext::describe(panel) + ", the message " +
                                 menutext::describe(message->glyphs) + ", the answers " + menutext::describe(yes) +
                                 " " + menutext::describe(no);
        EXPECT_NEAR(240, (panel.x0 + panel.x1) / 2, 1) << what;
        EXPECT_NEAR(160, (panel.y0 + panel.y1) / 2, 1) << what;
        EXPECT_LE(message->glyphs.y0 - panel.y0, 12) << what;
        EXPECT_GE(yes.y0 - message->glyphs.y1, 4) << what;
        EXPECT_LE(yes.y0 - message->glyphs.y1, 16) << what;
        EXPECT_EQ(yes.y0, no.y0) << what;
        EXPECT_LE(panel.y1 - yes.y1, 8) << what;
        EXPECT_LE(yes.x0 - panel.x0, 8) << what;
        EXPECT_LE(panel.x1 - no.x1, 8) << what;
    }
};

} // namespace

// The splash, the main menu and the question, in the six languages.
TEST_F(MenuTextLayoutTest, EveryTextOfTheFrontEndAndTheQuestionFitsItsBoxInEveryLanguage)
{
    hideWidgetClips(true);
    for (int l = 0; l < 6; ++l)
    {
        SCOPED_TRACE("language " + std::to_string(l));
        language(l);

        Manager->showTexts();
        Manager->push("Splash", true);
        Manager->setText(MenuManager::TEXT_COPYRIGHT, GSSplash::TEXT_COPYRIGHT);
        Manager->setText(MenuManager::TEXT_SPLASH_TOUCH_SCREEN, GSSplash::TEXT_TOUCH_SCREEN);
        frames(3);
        check("Splash");
        Manager->setText(MenuManager::TEXT_COPYRIGHT, -1);
        Manager->setText(MenuManager::TEXT_SPLASH_TOUCH_SCREEN, -1);
        Manager->popAll();
        frames(3);

        Manager->push("MainMenu", true);
        frames(3);
        check("MainMenu");
        // Its options and its information pages, over the main menu's own
        // background: each page of their bars, then back.
        const struct
        {
            const char* tap;
            const char* page;
        } frontPages[] = {
            {"widgetMainMenu.btnMain2", "OptionVolumes"},
            {"widgetIGMenu.groupBoutons.btnMenu1", "OptionControls"},
            {"widgetIGMenu.groupBoutons.btnMenu2", "OptionLanguage"},
            {"widgetIGMenu.groupBoutons.btnMenu3", "OptionGameSettings"},
            {"widgetIGMenu.btnBack", "MainMenu"},
            {"widgetMainMenu.btnInfo", "InfoAchievements"},
            {"widgetIGMenu.groupBoutons.btnMenu1", "InfoStatistics"},
            {"widgetIGMenu.groupBoutons.btnMenu2", "InfoHelp"},
            {"widgetIGMenu.groupBoutons.btnMenu3", "InfoAbout"},
            {"widgetIGMenu.btnBack", "MainMenu"},
        };
        for (const auto& p : frontPages)
        {
            tapClip(p.tap);
            frames(8, 50);
            ASSERT_EQ(p.page, top()) << p.tap;
            check(std::string("from the main menu, ") + p.page);
        }
        Manager->popAll();
        frames(3);

        auto* confirm = static_cast<Menus::Confirm*>(Manager->getState("Confirm"));
        ASSERT_NE(nullptr, confirm);
        for (int message : {int(Menus::Confirm::MESSAGE_QUIT), int(Menus::Confirm::MESSAGE_QUIT_MISSION),
                            int(Menus::Confirm::MESSAGE_NEW_GAME), int(Menus::Confirm::MESSAGE_WEAPON_PURCHASE)})
        {
            confirm->SetMessage(message);
            Manager->push("Confirm", true);
            frames(3);
            check("Confirm " + std::to_string(message));
            questionFits("Confirm " + std::to_string(message));
            Manager->popAll();
            frames(6);
        }
        // The payments: a bribe and a repair, each with its price.
        for (const char* screen : {"CopBribe", "CarRepair"})
        {
            auto* payment = static_cast<Menus::ConfirmPayment*>(Manager->getState(screen));
            ASSERT_NE(nullptr, payment) << screen;
            payment->SetMessage(std::string(screen) == "CopBribe" ? int(Menus::ConfirmPayment::MESSAGE_BRIBE)
                                                                  : int(Menus::ConfirmPayment::MESSAGE_REPAIR));
            payment->SetPrice(12500);
            Manager->push(screen, true);
            frames(3);
            check(screen);
            questionFits(screen);
            Manager->popAll();
            frames(6);
        }
    }
}

// The map screen, the option pages and the information pages, in the six
// languages: the map's objective (a long one) and legend, the volumes, the
// controls, the language and the settings; the achievements and the
// statistics with the longest of their texts, and a help page.
TEST_F(MenuTextLayoutTest, EveryTextOfTheMapTheOptionsAndTheInformationFitsItsBoxInEveryLanguage)
{
    hideWidgetClips();
    // The controls page reads the HUD's modes.
    struct HudInstance
    {
        std::unique_ptr<CHudManager> hud{new CHudManager()};
        HudInstance() { CHudManager::setInstance(hud.get()); }
        ~HudInstance()
        {
            CHudManager::setInstance(nullptr);
            AchievementManager::clear();
        }
    } hud;
    // Four statistics and four achievements, the longest texts of their
    // kind in the language: its longest statistic's label, its longest
    // achievement title over its longest description.
    const auto loadLongest = [](int l) {
        const auto longest = [l](int first, int end, int step) {
            int best = first;
            for (int id = first; id < end; id += step)
                if (menumovie::textOf(id, l).size() > menumovie::textOf(best, l).size())
                    best = id;
            return best;
        };
        AchievementManager::clear();
        MissionTableBuilder b;
        b.standardStats(49);
        for (auto& s : b.stats)
            s.flags = 0;
        const int label = longest(12560, 12609, 1);
        for (int n : {0, 1, 2, 3})
        {
            b.stats[static_cast<std::size_t>(n)].flags = Widgets::Statistics::FLAG_SHOWN;
            b.stats[static_cast<std::size_t>(n)].labelTextId = label;
        }
        const int title = longest(12624, 12638, 2), description = longest(12625, 12638, 2);
        for (int a = 0; a < 4; ++a)
            b.achievement(0, {}, description, title);
        const std::string bytes = b.achievements();
        std::vector<std::uint8_t> table(bytes.begin(), bytes.end());
        BufferStream file(0, static_cast<int>(table.size()), table.data());
        ASSERT_TRUE(AchievementManager::load(file));
        AchievementManager::getAchievementFromID(1)->flags |= AchievementManager::ACHIEVEMENT_COMPLETED;
    };
    auto* objective = static_cast<Widgets::Objective*>(Manager->getWidget(MenuManager::SLOT_OBJECTIVE));
    ASSERT_NE(nullptr, objective);
    objective->SetObjectiveText(4191);

    const struct
    {
        const char* bar; // the button tapped for the page (or the legend opened), or null
        const char* page;
        int rows;        // frames to let a list fill its rows
    } pages[] = {
        {nullptr, "Map", 0},
        {"widgetMapLegend.btnLegend", "Map", 0},
        {"widgetIGMenu.groupBoutons.btnMenu1", "OptionVolumes", 0},
        {"widgetIGMenu.groupBoutons.btnMenu1", "OptionControls", 0},
        {"widgetIGMenu.groupBoutons.btnMenu2", "OptionLanguage", 0},
        {"widgetIGMenu.groupBoutons.btnMenu3", "OptionGameSettings", 0},
        {"widgetIGMenu.btnBack", "Map", 0},
        {"widgetIGMenu.groupBoutons.btnMenu2", "InfoAchievements", 150},
        {"widgetIGMenu.groupBoutons.btnMenu1", "InfoStatistics", 80},
        {"widgetIGMenu.groupBoutons.btnMenu2", "InfoHelp", 0},
        // Every help page, and round to the first.
        {"widgetArrows.btnArrowRight", "InfoHelp", 0},
        {"widgetArrows.btnArrowRight", "InfoHelp", 0},
        {"widgetArrows.btnArrowRight", "InfoHelp", 0},
        {"widgetArrows.btnArrowRight", "InfoHelp", 0},
        {"widgetArrows.btnArrowRight", "InfoHelp", 0},
        {"widgetArrows.btnArrowRight", "InfoHelp", 0},
        {"widgetArrows.btnArrowRight", "InfoHelp", 0},
        {"widgetArrows.btnArrowRight", "InfoHelp", 0},
        {"widgetArrows.btnArrowRight", "InfoHelp", 0},
        {"widgetArrows.btnArrowRight", "InfoHelp", 0},
        {"widgetArrows.btnArrowLeft", "InfoHelp", 0},
        // The credits, scrolled a while.
        {"widgetIGMenu.groupBoutons.btnMenu3", "InfoAbout", 0},
        {nullptr, "InfoAbout", 120},
    };
    for (int l = 0; l < 6; ++l)
    {
        SCOPED_TRACE("language " + std::to_string(l));
        language(l);
        loadLongest(l);
        Manager->push("Map", true);
        frames(3, 100);
        frames(8, 50);
        for (const auto& p : pages)
        {
            // The legend stays open from the language before: closed
            // first, so that the tap opens it.
            const bool legend = p.bar && std::string(p.bar) == "widgetMapLegend.btnLegend";
            auto* legendWidget = static_cast<Widgets::MapLegend*>(Manager->getWidget(MenuManager::SLOT_MAP_LEGEND));
            if (legend && legendWidget->IsOpen())
            {
                tapClip(p.bar);
                frames(8, 50);
            }
            if (p.bar)
                tapClip(p.bar);
            frames(8, 50);
            ASSERT_EQ(p.page, top()) << p.bar;
            for (int f = 0; f < p.rows; ++f)
                frame();
            check(std::string(p.page) + (p.bar ? std::string(" after ") + p.bar : std::string()));
            if (legend)
            {
                ASSERT_TRUE(legendWidget->IsOpen());
                legendKeys("language " + std::to_string(l));
            }
        }
        Manager->popAll(true);
        frames(6, 50);
    }
}

// The end of a mission over the city, whose sky may be as light as the
// text: "Mission complete!", or "Mission failed" over its cause and the
// prompt, each banner on a navy box that fits it; the objective's two
// lines inside their field; a tutorial with a short sentence and with one
// scrolled through its window; the achievement's strip; in every language.
namespace
{

// What the check reports, kept from the test's own result.
std::vector<std::string> checkFailures(const std::string& screen)
{
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        menutext::check(screen);
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        messages.push_back(results.GetTestPartResult(i).message());
    return messages;
}

bool reports(const std::vector<std::string>& messages, const std::string& part)
{
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& m) { return m.find(part) != std::string::npos; });
}

} // namespace

// The check reads what is drawn behind each text: a button's face drawn
// as light as its label fails it, and so does a fixed text over the city
// whose glow is gone.
TEST_F(MenuTextLayoutTest, TheCheckSeesALabelAsLightAsItsButtonAndAFixedTextThatLostItsGlow)
{
    hideWidgetClips(true);
    language(0);
    Manager->push("MainMenu", true);
    frames(3);
    check("MainMenu");
    std::vector<std::pair<std::string, std::string>> buttons;
    menutext::collectButtons(Manager->getMenuFX()->GetFlashRoot(), "", "", buttons);
    ASSERT_FALSE(buttons.empty());
    auto* button = dynamic_cast<swf::sprite_instance*>(find(buttons[0].first.c_str()));
    ASSERT_NE(nullptr, button);
    swf::character* face = nullptr;
    swf::display_list& list = button->get_display_list();
    for (int i = 0; i < list.size(); ++i)
    {
        swf::character* child = list.get_character(i);
        if (child && (!face || child->get_depth() < face->get_depth()))
            face = child;
    }
    ASSERT_NE(nullptr, face) << buttons[0].first;
    // White, whatever the movie filled it with.
    const swf::cxform made = face->m_cxform;
    for (int c = 0; c < 3; ++c)
    {
        face->m_cxform.m_[c][0] = 0;
        face->m_cxform.m_[c][1] = 255;
    }
    face->m_world_cxform_dirty = true;
    EXPECT_TRUE(reports(checkFailures("MainMenu, a white button"), buttons[0].first))
        << "a label on a white face passed";
    face->m_cxform = made;
    face->m_world_cxform_dirty = true;
    Manager->popAll();
    frames(3);

    Manager->showTexts();
    Manager->setText(MenuManager::TEXT_MISSION_OBJECTIVE, "Nice wheels. Keep them out of sight.");
    frames(3);
    check("Objective");
    swf::character* texts = find("Texts");
    ASSERT_NE(nullptr, texts);
    const swf::array<swf::filter> glow = texts->m_effect.m_filters;
    ASSERT_GT(glow.size(), 0);
    texts->m_effect.m_filters.clear();
    EXPECT_TRUE(reports(checkFailures("Objective without its glow"), "over the city with no glow round it"))
        << "a fixed text without its glow passed";
    texts->m_effect.m_filters = glow;
    Manager->setText(MenuManager::TEXT_MISSION_OBJECTIVE, static_cast<const char*>(nullptr));
}

TEST_F(MenuTextLayoutTest, TheMissionsEndBannersStandOnTheirOwnBoxesInEveryLanguage)
{
    hideWidgetClips(true);
    for (int l = 0; l < 6; ++l)
    {
        SCOPED_TRACE("language " + std::to_string(l));
        language(l);
        Manager->showTexts();
        Manager->setText(MenuManager::TEXT_MISSION_COMPLETED, 12361);
        frames(3);
        check("Mission complete");
        swf::character* banner = find("Texts.txtMissionCompleted");
        ASSERT_NE(nullptr, banner);
        swf::rect box;
        ASSERT_TRUE(static_cast<swf::edit_text_character*>(banner)->get_border_box(&box));
        EXPECT_LT(box.x_max - box.x_min, 480 * 20) << "sized to its text, not the screen";
        Manager->setText(MenuManager::TEXT_MISSION_COMPLETED, -1);

        // The objectives over the city, in their two lines: the demo
        // mission's, its end message, the scripts' and the side jobs'.
        for (int id : {16386, 16388, 16436, 16437, 12489, 12493, 12496, 12321, 12323})
        {
            Manager->setText(MenuManager::TEXT_MISSION_OBJECTIVE, id);
            frames(3);
            check("Objective " + std::to_string(id));
            Manager->setText(MenuManager::TEXT_MISSION_OBJECTIVE, -1);
        }
        // The title card's line over the card, each mission's.
        for (int id : {16386, 16388, 12489, 12493, 12496})
        {
            Manager->setText(MenuManager::TEXT_MISSION_TITLE, id);
            frames(3);
            check("Title card " + std::to_string(id));
            Manager->setText(MenuManager::TEXT_MISSION_TITLE, -1);
        }
        // The timers, the race's start and a mission's warning.
        Manager->setText(MenuManager::TEXT_TIMER, "4:59.8");
        Manager->setText(MenuManager::TEXT_RACE_TIMER, 12501);
        Manager->setText(MenuManager::TEXT_WARNING, 12377);
        frames(3);
        check("Timers and warning");
        for (int e : {int(MenuManager::TEXT_TIMER), int(MenuManager::TEXT_RACE_TIMER), int(MenuManager::TEXT_WARNING)})
            Manager->setText(e, -1);
        // The name of the car he gets into, each of them, over the city.
        for (int id : {12336, 12337, 12338, 12339, 12340, 12341, 4400, 4401, 4402, 4403, 4404})
        {
            Manager->setText(MenuManager::TEXT_CAR_NAME, id);
            frames(3);
            check("Car name " + std::to_string(id));
        }
        Manager->setText(MenuManager::TEXT_CAR_NAME, -1);
        // The loading screen's title over its percentage.
        Manager->setText(MenuManager::TEXT_LOADING_TITLE, 20480);
        Manager->setText(MenuManager::TEXT_LOADING_PERC, "100%");
        frames(3);
        check("Loading");
        Manager->setText(MenuManager::TEXT_LOADING_TITLE, -1);
        Manager->setText(MenuManager::TEXT_LOADING_PERC, static_cast<const char*>(nullptr));

        // A cut-scene's line, the longest of the scripts'.
        Manager->setText(MenuManager::TEXT_CUTSCENE_DIALOG, 16432);
        Manager->setText(MenuManager::TEXT_CUTSCENE_SKIP_BUTTON, 4133);
        frames(3);
        check("Cut-scene");
        Manager->setText(MenuManager::TEXT_CUTSCENE_DIALOG, -1);
        Manager->setText(MenuManager::TEXT_CUTSCENE_SKIP_BUTTON, -1);

        // A tutorial's title, its sentence and its button, with a text that
        // fits and with one that scrolls.
        for (int content : {12417, 12415})
        {
            const std::string which = " " + std::to_string(content);
            Manager->setTutorialIds(12414, content);
            Manager->push("Tutorial", true);
            frames(3);
            check("Tutorial" + which);
            if (content == 12415)
                tutorialScrolls("Tutorial" + which, "widgetTutorial");
            Manager->popAll(true);
            frames(3);
            // The blocking tutorial, its OK in place of the close button.
            Manager->push("BlockingTutorial", true);
            frames(3);
            ASSERT_TRUE(visible("widgetTutoBlock.group.btnOk"));
            check("Blocking tutorial" + which);
            if (content == 12415)
                tutorialScrolls("Blocking tutorial" + which, "widgetTutoBlock");
            Manager->popAll(true);
            frames(3);
        }

        // The achievement's strip, with each of the names.
        auto* achievement = static_cast<Menus::Achievement*>(Manager->getState("Achievement"));
        ASSERT_NE(nullptr, achievement);
        for (int title = 12624; title < 12638; title += 2)
        {
            achievement->SetAchievement(title, 0);
            Manager->push("Achievement", true);
            frames(3);
            check("Achievement " + std::to_string(title));
            Manager->popAll(true);
            frames(3);
        }
        // The strip goes by itself after a while; gone at once here, so
        // that it does not lie over the next language's texts.
        Manager->getWidget(MenuManager::SLOT_ACHIEVEMENT)->Hide(false);
        frames(3);

        // Each end: failed with each cause, wasted, busted.
        for (const auto& end : {std::make_pair(12365, 12366), std::make_pair(12378, 12379),
                                std::make_pair(12381, 12382), std::make_pair(12365, 16435)})
        {
            Manager->setText(MenuManager::TEXT_FAILURE_EVENT, end.first);
            Manager->setText(MenuManager::TEXT_FAILURE_CAUSE, end.second);
            Manager->setText(MenuManager::TEXT_FAILURE_TOUCH_SCREEN, 20481);
            frames(3);
            check("Mission failed " + std::to_string(end.second));
        }
        for (int e : {int(MenuManager::TEXT_FAILURE_EVENT), int(MenuManager::TEXT_FAILURE_CAUSE),
                      int(MenuManager::TEXT_FAILURE_TOUCH_SCREEN)})
            Manager->setText(e, -1);
        frames(3);
    }
}

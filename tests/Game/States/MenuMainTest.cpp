// The title screens and the pause menu's frame and map screen on the
// project's own menu movie: the main menu driven by touch with and without
// a saved game, the splash badge by language, the in-game bar, objective,
// legend, page arrows and black box, and the map screen's input block, its
// buttons and the quit to the title menu in its order.
#include "MenuFixture.h"

#include "Gameplay/Mission.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/SideMissions.h"
#include "States/GSFrontEnd.h"
#include "States/GSLoading.h"
#include "States/MenuState_Dialogs.h"
#include "States/MenuState_Main.h"
#include "States/MenuWidget_Dialogs.h"
#include "States/MenuWidget_Main.h"
#include "States/StateBase.h"
#include "menumovie/MenuMovie.h"
#include "support/MissionTableBuilder.h"

#include "movie/log.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace testsupport;
using namespace menutest;

// A screen that notes what its widgets tell it.
class NotedScreen : public MenuState
{
public:
    explicit NotedScreen(const char* name) : MenuState(name) {}
    bool Notify(const MenuWidget* widget, int code) override
    {
        notes.push_back({widget, code});
        return true;
    }
    std::vector<std::pair<const MenuWidget*, int>> notes;
};

// A game state that notes, when the quit pops it, how far the quit went.
class QuitWitness : public StateBase
{
public:
    explicit QuitWitness(std::vector<std::string>* trace) : m_trace(trace) {}
    void dtor(const StateMachine*) override
    {
        MenuManager* m = MenuManager::getInstance();
        bool textsCleared = true;
        for (int e = 0; e < MenuManager::TEXT_COUNT; ++e)
            textsCleared = textsCleared && m->getTextId(e) == -1;
        const bool closing = SoundManager::s_soundManager && SoundManager::s_soundManager->isSoundPlaying(191);
        m_trace->push_back(std::string("state popped") + (m->getSaveRequests() == 1 ? ", saved" : "") +
                           (textsCleared ? ", texts cleared" : "") + (!m->areAnimsEnabled() ? ", anims off" : "") +
                           (m->getDepth() == 0 ? ", menus closed" : "") + (closing ? ", 191" : "") +
                           (GSLoading::isGameLoaded() ? ", city loaded" : "") +
                           (m->getGameSwitch() == MenuManager::SWITCH_NONE ? ", no switch yet" : ""));
    }

private:
    std::vector<std::string>* m_trace;
};

class MenuMainTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        // The clips of the widgets still to come would cover the buttons.
        hideWidgetClips();
        // The screens the menus lead to that other work builds.
        for (const char* name : {"OptionVolumes", "InfoAchievements", "ServiceMissions"})
            screen(name);
    }

    void TearDown() override
    {
        ScriptManager::tearDown();
        GSLoading::setGameLoaded(false);
        MenuFixture::TearDown();
    }

    Widgets::IGMenu* bar() { return static_cast<Widgets::IGMenu*>(widget(MenuManager::SLOT_IG_MENU)); }
    // Straight to a widget, as its screen offers it.
    ZevezeRO::Event offer(MenuWidget* w, int type, const char* path)
    {
        ZevezeRO::Event e;
        e.type = type;
        e.character = find(path);
        e.name = e.character->get_name().c_str();
        w->OnEvent(e);
        return e;
    }
    ZevezeRO::Event send(int type, const char* path, const char* name = nullptr)
    {
        ZevezeRO::Event e;
        e.type = type;
        e.character = find(path);
        e.name = name ? name : e.character->get_name().c_str();
        Manager->getMenuFX()->SendEvent(e);
        return e;
    }
    Menus::MainMenu* mainMenu() { return static_cast<Menus::MainMenu*>(Manager->getState("MainMenu")); }
    Menus::Map* mapScreen() { return static_cast<Menus::Map*>(Manager->getState("Map")); }
    Widgets::Dialog* confirmWidget() { return static_cast<Widgets::Dialog*>(widget(MenuManager::SLOT_CONFIRM)); }

    // The main menu's buttons on the built movie: btnMain0 to 3, then the
    // information button.
    void tapMain(int row) { tapClip(row < 4 ? "widgetMainMenu.btnMain" + std::to_string(row) : "widgetMainMenu.btnInfo"); }


    // The map screen open and past its input block.
    void openMap()
    {
        Manager->push("Map", true);
        frames(3, 100);
        ASSERT_LT(mapScreen()->GetInputBlockTime(), 1);
    }
};

// ---- the main menu ----

TEST_F(MenuMainTest, WithoutASaveContinueIsDisabledAndNewGameLoadsAtOnce)
{
    startSound();
    Manager->push("MainMenu", true);
    frames(3);
    EXPECT_STREQ("Continue", text("widgetMainMenu.btnMain0.text"));
    EXPECT_STREQ("New game", text("widgetMainMenu.btnMain1.text"));
    EXPECT_STREQ("Options", text("widgetMainMenu.btnMain2.text"));
    EXPECT_STREQ("More games", text("widgetMainMenu.btnMore.text"));
    EXPECT_FALSE(enabled("widgetMainMenu.btnMain0"));
    EXPECT_FALSE(visible("widgetMainMenu.btnMain3"));
    EXPECT_FALSE(visible("widgetMainMenu.btnSocial"));
    EXPECT_TRUE(widget(MenuManager::SLOT_BACKGROUND_MAIN)->IsVisible());

    // A disabled button takes no touch; its release plays 188 and does
    // nothing else.
    tapMain(0);
    EXPECT_EQ(MenuManager::SWITCH_NONE, Manager->getGameSwitch());
    takeSounds();
    EXPECT_TRUE(send(ZevezeRO::EVENT_RELEASE, "widgetMainMenu.btnMain0").handled);
    EXPECT_EQ((std::vector<int>{188}), takeSounds());
    EXPECT_EQ(MenuManager::SWITCH_NONE, Manager->getGameSwitch());

    tapMain(1);
    EXPECT_EQ((std::vector<int>{187}), takeSounds());
    EXPECT_EQ(MenuManager::SWITCH_LOADING, Manager->takeGameSwitch());
    EXPECT_FALSE(mainMenu()->GameContinue());
    EXPECT_EQ("MainMenu", top()) << "no confirmation";
}

TEST_F(MenuMainTest, WithASaveNewGameAsksAndContinueLoadsTheSave)
{
    put("RookmereDEMO.sav", "saved");
    startSound();
    StateMachine* machine = StateMachine::getInstance();
    machine->switchState<GSMainMenu>();
    frames(3);
    takeSounds();
    EXPECT_TRUE(enabled("widgetMainMenu.btnMain0"));

    // New game asks; no stays.
    tapMain(1);
    EXPECT_EQ("Confirm", top());
    EXPECT_EQ(english(4128), text("widgetConfirm.txtMessage"));
    EXPECT_EQ((std::vector<int>{195}), takeSounds());
    frames(2);
    tapClip("widgetConfirm.btnNo");
    frames(2);
    EXPECT_EQ("MainMenu", top());
    EXPECT_EQ((std::vector<int>{192}), takeSounds());
    EXPECT_EQ(MenuManager::SWITCH_NONE, Manager->getGameSwitch());

    // Continue, then new game answered yes: the flag follows the choice.
    // Each switches to the loading state, which closes every menu; the main
    // menu is entered again between the two, as the map's quit enters it.
    tapMain(0);
    EXPECT_TRUE(mainMenu()->GameContinue());
    EXPECT_EQ(MenuManager::SWITCH_LOADING, Manager->takeGameSwitch());
    EXPECT_EQ((std::vector<int>{187}), takeSounds());
    EXPECT_NE(nullptr, dynamic_cast<GSLoading*>(machine->getTopState()));
    EXPECT_EQ(0, Manager->getDepth());
    machine->switchState<GSMainMenu>();
    frames(3);
    takeSounds();
    tapMain(1);
    EXPECT_EQ((std::vector<int>{195}), takeSounds());
    frames(2);
    tapClip("widgetConfirm.btnYes");
    frames(2);
    EXPECT_EQ((std::vector<int>{187}), takeSounds());
    EXPECT_EQ(MenuManager::SWITCH_LOADING, Manager->takeGameSwitch());
    EXPECT_FALSE(mainMenu()->GameContinue());
    EXPECT_NE(nullptr, dynamic_cast<GSLoading*>(machine->getTopState()));
}

// "More games" stands behind nothing and Continue without a save has
// nothing to continue: both stay grey on the first title menu, after a
// page over it closes, and after the game returns to it (enabling the
// menu's buttons once woke them both).
TEST_F(MenuMainTest, MoreGamesAndAnEmptyContinueStayGreyWhereverTheMenuComesBackFrom)
{
    startSound();
    StateMachine* machine = StateMachine::getInstance();
    machine->switchState<GSMainMenu>();
    frames(3);
    const auto grey = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ("MainMenu", top());
        EXPECT_FALSE(enabled("widgetMainMenu.btnMore"));
        EXPECT_FALSE(enabled("widgetMainMenu.btnMain0"));
        EXPECT_TRUE(enabled("widgetMainMenu.btnMain1"));
    };
    grey("the first menu");
    tapMain(2);
    frames(3);
    ASSERT_EQ("OptionVolumes", top());
    Manager->pop();
    frames(3);
    grey("back from the options");
    tapMain(1);
    ASSERT_EQ(MenuManager::SWITCH_LOADING, Manager->takeGameSwitch());
    machine->switchState<GSMainMenu>();
    frames(3);
    grey("back from a game");
}

TEST_F(MenuMainTest, TheSideButtonsAndALanguageChange)
{
    Manager->push("MainMenu", true);
    frames(3);
    tapMain(2);
    EXPECT_EQ("OptionVolumes", top());
    Manager->pop(true);
    frames(2);
    tapMain(6);
    EXPECT_EQ("InfoAchievements", top());
    Manager->pop(true);
    frames(2);

    // Another language: the same buttons work, re-labelled.
    ASSERT_EQ(0, strings->loadPack(1));
    ASSERT_TRUE(strings->switchPack(1));
    Manager->updateLocalization();
    EXPECT_EQ(menumovie::textOf(4127, 1), text("widgetMainMenu.btnMain1.text"));
    EXPECT_EQ(menumovie::textOf(4112, 1), text("widgetMainMenu.btnMore.text"));
    EXPECT_NE(menumovie::textOf(4127, 0), text("widgetMainMenu.btnMain1.text"));
    EXPECT_FALSE(enabled("widgetMainMenu.btnMain0"));
    EXPECT_TRUE(enabled("widgetMainMenu.btnMain1"));
    tapMain(1);
    EXPECT_EQ(MenuManager::SWITCH_LOADING, Manager->getGameSwitch());
}

TEST_F(MenuMainTest, AButtonNumberOutsideTheMovieIsNotTaken)
{
    Manager->push("MainMenu", true);
    auto* w = static_cast<Widgets::MainMenu*>(widget(MenuManager::SLOT_MAIN_MENU));
    NotedScreen listener("Listener");
    w->SetListener(&listener);
    for (const char* name : {"btnMain4", "btnMain9", "btnMainX", "btnMain", "btnMain10", "btnMain-1"})
    {
        EXPECT_FALSE(send(ZevezeRO::EVENT_RELEASE, "widgetMainMenu.btnMain1", name).handled) << name;
        EXPECT_EQ(4, w->GetPressedButton()) << name;
    }
    EXPECT_TRUE(listener.notes.empty());
    EXPECT_TRUE(send(ZevezeRO::EVENT_RELEASE, "widgetMainMenu.btnMain1", "btnMain2").handled);
    EXPECT_EQ(2, w->GetPressedButton());
    EXPECT_FALSE(send(ZevezeRO::EVENT_PRESS, "widgetMainMenu.btnMain1").handled) << "releases only";
    w->SetListener(nullptr);
}

TEST_F(MenuMainTest, TheSplashBadgeFollowsTheLanguage)
{
    const struct
    {
        int language;
        const char* label;
    } cases[] = {{0, "Free1"}, {1, "Free3"}, {2, "Free2"}, {3, "Free2"}, {4, "Free2"}, {5, "Free1"}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(0, strings->loadPack(c.language));
        ASSERT_TRUE(strings->switchPack(c.language));
        Manager->push("Splash", true);
        EXPECT_TRUE(atLabel("widgetSplash.gratuit", c.label)) << c.language;
        EXPECT_EQ(c.language, MenuManager::s_language);
        Manager->pop(true);
        EXPECT_TRUE(atLabel("widgetSplash.gratuit", "None")) << c.language;
    }
}

// ---- the in-game frame ----

TEST_F(MenuMainTest, TheBarReportsButtonsAndOnlyReselectsTheActiveOne)
{
    Manager->getMenuFX()->RegisterState(new Menus::InGameMenu("Page"), "dummy");
    Manager->push("Page", true);
    Widgets::IGMenu* b = bar();
    NotedScreen listener("Listener");
    b->SetListener(&listener);
    b->SetButtonInfo(Widgets::IGMenu::BUTTON_2, 4140, false);
    b->SetActiveButton(Widgets::IGMenu::BUTTON_1, false);
    EXPECT_TRUE(atLabel("widgetIGMenu.groupBoutons.btnMenu1", "selected"));
    EXPECT_EQ(find("widgetIGMenu.groupBoutons.btnMenu1"), Manager->getMenuFX()->GetFocus(0));

    // The active button: handled, no notification, still selected.
    Manager->getMenuFX()->GotoFrame("widgetIGMenu.groupBoutons.btnMenu1", "released", false);
    EXPECT_TRUE(send(ZevezeRO::EVENT_RELEASE, "widgetIGMenu.groupBoutons.btnMenu1").handled);
    EXPECT_TRUE(listener.notes.empty());
    EXPECT_TRUE(atLabel("widgetIGMenu.groupBoutons.btnMenu1", "selected"));
    // Another: code 2 with its number; the back button: code 1.
    EXPECT_TRUE(send(ZevezeRO::EVENT_RELEASE, "widgetIGMenu.groupBoutons.btnMenu3").handled);
    EXPECT_TRUE(send(ZevezeRO::EVENT_RELEASE, "widgetIGMenu.btnBack").handled);
    ASSERT_EQ(2u, listener.notes.size());
    EXPECT_EQ(2, listener.notes[0].second);
    EXPECT_EQ(1, listener.notes[1].second);
    EXPECT_EQ(3, b->GetLastPressedButton());
    // Numbers outside the bar are not taken.
    for (const char* name : {"btnMenu5", "btnMenuA", "btnMenu"})
        EXPECT_FALSE(send(ZevezeRO::EVENT_RELEASE, "widgetIGMenu.groupBoutons.btnMenu3", name).handled) << name;
    EXPECT_EQ(2u, listener.notes.size());

    // None highlighted: the active one back to "activated", a disabled one
    // to "disabled".
    b->SetActiveButton(Widgets::IGMenu::BUTTON_NONE, false);
    EXPECT_TRUE(atLabel("widgetIGMenu.groupBoutons.btnMenu1", "activated"));
    EXPECT_EQ(Widgets::IGMenu::BUTTON_NONE, b->GetActiveButton());
    b->SetActiveButton(Widgets::IGMenu::BUTTON_2, false);
    b->SetActiveButton(Widgets::IGMenu::BUTTON_NONE, false);
    EXPECT_TRUE(atLabel("widgetIGMenu.groupBoutons.btnMenu2", "disabled"));
    b->SetListener(nullptr);
}

TEST_F(MenuMainTest, ObjectiveAndLegendToggleWithOppositeArrows)
{
    startSound();
    openMap();
    takeSounds();
    // Shown closed, each arrow as a closed one points.
    EXPECT_TRUE(atLabel("widgetObjective.arrow", "down"));
    EXPECT_TRUE(atLabel("widgetMapLegend.arrow", "up"));
    const struct
    {
        const char* button;
        const char* clip;
        const char* arrow;
        const char* arrowOpen;
        const char* arrowClosed;
    } panels[] = {
        {"widgetObjective.btnObjective", "widgetObjective", "widgetObjective.arrow", "up", "down"},
        {"widgetMapLegend.btnLegend", "widgetMapLegend", "widgetMapLegend.arrow", "down", "up"},
    };
    for (const auto& p : panels)
    {
        for (bool open : {true, false})
        {
            EXPECT_TRUE(send(ZevezeRO::EVENT_RELEASE, p.button).handled) << p.button;
            EXPECT_EQ((std::vector<int>{193}), takeSounds()) << p.button;
            const char* label = open ? "open" : "close";
            EXPECT_TRUE(atLabel(p.clip, label)) << p.clip << " " << label;
            EXPECT_TRUE(atLabel(p.button, label)) << p.button << " " << label;
            EXPECT_TRUE(atLabel(p.arrow, open ? p.arrowOpen : p.arrowClosed)) << p.arrow << " " << label;
        }
    }
    EXPECT_STREQ("Legend", text("widgetMapLegend.btnLegend.text"));
    // Closed, the legend is its toggle alone, clear of the map under it;
    // opened again, its names are there.
    EXPECT_EQ(nullptr, find("widgetMapLegend.group"));
    EXPECT_TRUE(send(ZevezeRO::EVENT_RELEASE, "widgetMapLegend.btnLegend").handled);
    EXPECT_EQ(english(4185), text("widgetMapLegend.group.txt0"));
    EXPECT_EQ(english(4181), text("widgetMapLegend.group.txt7"));
    EXPECT_EQ(english(4149), text("widgetObjective.btnObjective.text"));
    EXPECT_EQ(english(4178), text("widgetObjective.text")) << "no mission: the default objective";
}

// The open legend's names fill its two columns from the top with no empty
// row between them: the slot the game leaves without a name does not part
// the player's arrow from the mission's (an empty row showed there).
TEST_F(MenuMainTest, TheOpenLegendsNamesLeaveNoEmptyRow)
{
    openMap();
    ASSERT_TRUE(send(ZevezeRO::EVENT_RELEASE, "widgetMapLegend.btnLegend").handled);
    std::map<int, std::vector<int>> columns;
    std::set<int> rows;
    int named = 0;
    for (int slot = 0; slot < 8; ++slot)
    {
        const std::string path = "widgetMapLegend.group.txt" + std::to_string(slot);
        const char* name = text(path.c_str());
        if (!name || !*name)
            continue;
        ++named;
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(menumovie::clipBox(path, x, y, w, h)) << path;
        columns[x].push_back(y);
        rows.insert(y);
    }
    EXPECT_EQ(7, named);
    ASSERT_EQ(2u, columns.size());
    // Each column's names take the legend's first rows, one after another;
    // the first column is the fuller.
    const std::vector<int> all(rows.begin(), rows.end());
    std::size_t before = all.size();
    for (auto& column : columns)
    {
        std::sort(column.second.begin(), column.second.end());
        const std::vector<int> first(all.begin(), all.begin() + static_cast<long>(column.second.size()));
        EXPECT_EQ(first, column.second) << "the column at x " << column.first;
        EXPECT_LE(column.second.size(), before);
        before = column.second.size();
    }
}

// A side job under way gives the map its objective: the fare to pick up,
// then the place to take him ("Explore the city." showed meanwhile).
TEST_F(MenuMainTest, TheMapShowsTheObjectiveOfTheSideJobUnderWay)
{
    TaxiSideMission job;
    job.init();
    job.start();
    SideMissionManager::s_currentMission = &job;
    openMap();
    auto* objective = static_cast<Widgets::Objective*>(widget(MenuManager::SLOT_OBJECTIVE));
    EXPECT_EQ(job.getObj1Message(), objective->GetObjectiveText()) << "the fare to pick up";
    Manager->pop();
    frames(3);
    SideMissionManager::s_currentMission = nullptr;
    openMap();
    EXPECT_EQ(Menus::Map::TEXT_NO_OBJECTIVE, objective->GetObjectiveText()) << "no job: the default objective";
}

TEST_F(MenuMainTest, PageArrowsWrapAndShowOnlyWithPages)
{
    NotedScreen page("Pages");
    auto* arrows = static_cast<Widgets::Arrows*>(widget(MenuManager::SLOT_ARROWS));
    arrows->Show();
    arrows->SetListener(&page);
    arrows->SetPageCount(1, 0, false);
    EXPECT_FALSE(visible("widgetArrows"));
    EXPECT_TRUE(arrows->IsVisible()) << "the widget's own flag stays";
    page.notes.clear();
    arrows->SetPageCount(3, 0, false);
    EXPECT_TRUE(visible("widgetArrows"));
    ASSERT_EQ(1u, page.notes.size());
    EXPECT_EQ(2, page.notes[0].second);

    const struct
    {
        const char* button;
        int page;
        const char* text;
    } turns[] = {{"widgetArrows.btnArrowLeft", 2, "3/3"},
                 {"widgetArrows.btnArrowRight", 0, "1/3"},
                 {"widgetArrows.btnArrowRight", 1, "2/3"}};
    for (const auto& t : turns)
    {
        page.notes.clear();
        EXPECT_TRUE(offer(arrows, ZevezeRO::EVENT_RELEASE, t.button).handled);
        EXPECT_EQ(t.page, arrows->GetCurrentPage());
        EXPECT_STREQ(t.text, text("widgetArrows.text"));
        ASSERT_EQ(1u, page.notes.size());
        EXPECT_EQ(1, page.notes[0].second);
    }
    // The same count: nothing unless forced, which starts at page 0.
    page.notes.clear();
    arrows->SetPageCount(3, 2, false);
    EXPECT_EQ(1, arrows->GetCurrentPage());
    EXPECT_TRUE(page.notes.empty());
    arrows->SetPageCount(3, 2, true);
    EXPECT_EQ(0, arrows->GetCurrentPage());
    ASSERT_EQ(1u, page.notes.size());
    EXPECT_EQ(2, page.notes[0].second);
    // A page outside the count starts at 0; no pages: no turning.
    arrows->SetPageCount(4, 7, false);
    EXPECT_EQ(0, arrows->GetCurrentPage());
    arrows->SetPageCount(0, 0, false);
    EXPECT_TRUE(offer(arrows, ZevezeRO::EVENT_RELEASE, "widgetArrows.btnArrowLeft").handled);
    EXPECT_EQ(0, arrows->GetCurrentPage());
    EXPECT_FALSE(offer(arrows, ZevezeRO::EVENT_PRESS, "widgetArrows.btnArrowLeft").handled) << "releases only";
    arrows->SetListener(nullptr);
}

TEST_F(MenuMainTest, TheBlackBoxPlaysThinAndWideOnlyWhileShown)
{
    auto* box = static_cast<Widgets::BlackBox*>(widget(MenuManager::SLOT_BLACK_BOX));
    const int start = find("widgetBlackBox")->get_current_frame();
    box->SetState(Widgets::BlackBox::STATE_WIDE);
    EXPECT_EQ(Widgets::BlackBox::STATE_THIN, box->GetState()) << "hidden: nothing";
    EXPECT_EQ(start, find("widgetBlackBox")->get_current_frame());
    box->Show();
    box->SetState(Widgets::BlackBox::STATE_WIDE);
    EXPECT_EQ(Widgets::BlackBox::STATE_WIDE, box->GetState());
    EXPECT_TRUE(atLabel("widgetBlackBox", "wide"));
    box->SetState(Widgets::BlackBox::STATE_THIN);
    EXPECT_TRUE(atLabel("widgetBlackBox", "thin"));
    box->SetState(static_cast<Widgets::BlackBox::eState>(7));
    EXPECT_EQ(7, box->GetState()) << "stored without animation";
    EXPECT_TRUE(atLabel("widgetBlackBox", "thin"));
}

TEST_F(MenuMainTest, TitleAndMoney)
{
    auto* title = static_cast<Widgets::Title*>(widget(MenuManager::SLOT_TITLE));
    title->Show();
    title->SetTextId(4174);
    title->UpdateLocalization();
    EXPECT_EQ(english(4174), text("widgetTitle.text"));
    title->SetIcon("map");
    EXPECT_TRUE(atLabel("widgetTitle.icon", "map"));
    title->SetIcon(nullptr);
    EXPECT_EQ(0, find("widgetTitle.icon")->get_current_frame());

    auto* money = static_cast<Widgets::Money*>(widget(MenuManager::SLOT_MONEY));
    money->UpdateLocalization();
    EXPECT_EQ(english(4186), text("widgetMoney.group.txtMoney"));
    const std::string noCash = strings->formatAmount(0, true, true);
    EXPECT_EQ(noCash, text("widgetMoney.group.txtAmount")) << "no player: no cash";
}

TEST_F(MenuMainTest, TheBarHidesAndShowsItsButtonsAndKeepsTheSelectedLookOnFocus)
{
    Widgets::IGMenu* b = bar();
    b->Show();
    b->HideButtons();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(visible(("widgetIGMenu.groupBoutons.btnMenu" + std::to_string(i)).c_str())) << i;
    b->ShowButtons();
    EXPECT_TRUE(visible("widgetIGMenu.groupBoutons.btnMenu4"));
    b->GoToFrame("Show5");
    EXPECT_TRUE(atLabel("widgetIGMenu.groupBoutons", "Show5"));
    b->SetActiveButton(Widgets::IGMenu::BUTTON_0, false);
    // A focus change on the selected button puts its look back; on another
    // one it is taken but changes nothing; on the back button it stays the
    // layer's.
    Manager->getMenuFX()->GotoFrame("widgetIGMenu.groupBoutons.btnMenu0", "focus_out", false);
    EXPECT_TRUE(offer(b, ZevezeRO::EVENT_FOCUS_OUT, "widgetIGMenu.groupBoutons.btnMenu0").handled);
    EXPECT_TRUE(atLabel("widgetIGMenu.groupBoutons.btnMenu0", "selected"));
    EXPECT_TRUE(offer(b, ZevezeRO::EVENT_FOCUS_IN, "widgetIGMenu.groupBoutons.btnMenu2").handled);
    b->SetBackButtonText(4131);
    EXPECT_FALSE(offer(b, ZevezeRO::EVENT_FOCUS_IN, "widgetIGMenu.btnBack").handled);
    EXPECT_EQ(english(4131), text("widgetIGMenu.btnBack.text"));
    EXPECT_FALSE(offer(b, ZevezeRO::EVENT_PRESS, "widgetIGMenu.groupBoutons.btnMenu2").handled);
}

// The group's "Show4" frame has no fifth button: the bar touches only the
// buttons the frame shows, so the player logs no miss ("can't find target
// btnMenu4" came at every reopening of the pause menu after its first).
std::vector<std::string> s_playerErrors;
void notePlayerError(bool error, const char* text)
{
    if (error)
        s_playerErrors.push_back(text ? text : "");
}

TEST_F(MenuMainTest, TheBarTouchesOnlyTheButtonsItsFrameShows)
{
    Widgets::IGMenu* b = bar();
    b->Show();
    b->GoToFrame("Show4");
    ASSERT_EQ(nullptr, Manager->getMenuFX()->Find("widgetIGMenu.groupBoutons.btnMenu4",
                                                  Manager->getMenuFX()->GetFlashRoot()))
        << "the fixture's frame keeps its fifth button";
    s_playerErrors.clear();
    const swf::log_callback_t kept = swf::get_log_callback();
    swf::register_log_callback(notePlayerError);
    b->HideButtons();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(visible(("widgetIGMenu.groupBoutons.btnMenu" + std::to_string(i)).c_str())) << i;
    b->Show();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(visible(("widgetIGMenu.groupBoutons.btnMenu" + std::to_string(i)).c_str())) << i;
    b->SetButtonInfo(Widgets::IGMenu::BUTTON_4, 4131, false);
    b->SetActiveButton(Widgets::IGMenu::BUTTON_4, true);
    b->SetActiveButton(Widgets::IGMenu::BUTTON_1, true);
    EXPECT_TRUE(atLabel("widgetIGMenu.groupBoutons.btnMenu1", "selected"));
    swf::register_log_callback(kept);
    EXPECT_TRUE(s_playerErrors.empty()) << s_playerErrors.front();

    // Back on "Show5" the fifth button is there and shown again.
    b->GoToFrame("Show5");
    b->HideButtons();
    EXPECT_FALSE(visible("widgetIGMenu.groupBoutons.btnMenu4"));
    b->ShowButtons();
    EXPECT_TRUE(visible("widgetIGMenu.groupBoutons.btnMenu4"));
}

// ---- the map screen ----

TEST_F(MenuMainTest, TheMapScreenSwallowsItsFirstQuarterSecondThenLeadsOn)
{
    startSound();
    Manager->push("Map", true);
    EXPECT_TRUE(widget(MenuManager::SLOT_BLACK_BOX)->IsVisible());
    EXPECT_EQ(Widgets::BlackBox::STATE_WIDE,
              static_cast<Widgets::BlackBox*>(widget(MenuManager::SLOT_BLACK_BOX))->GetState());
    EXPECT_EQ(english(4174), text("widgetIGMenu.txtTitle.text"));
    EXPECT_EQ(english(4138), text("widgetIGMenu.groupBoutons.btnMenu0.text"));
    EXPECT_EQ(english(4105), text("widgetIGMenu.groupBoutons.btnMenu3.text"));
    EXPECT_EQ(english(4131), text("widgetIGMenu.btnBack.text"));
    EXPECT_EQ(Widgets::IGMenu::BUTTON_NONE, bar()->GetActiveButton());
    EXPECT_EQ(250, mapScreen()->GetInputBlockTime());
    frame(100);
    frame(100);
    EXPECT_TRUE(send(ZevezeRO::EVENT_RELEASE, "widgetIGMenu.groupBoutons.btnMenu0").handled);
    EXPECT_EQ("Map", top()) << "swallowed at 200 ms";
    frame(50);
    EXPECT_EQ(0, mapScreen()->GetInputBlockTime());

    // The bar's buttons by touch (btnMenu0 to 3 in a column).
    const struct
    {
        int button;
        const char* screen;
    } leads[] = {{0, "ServiceMissions"}, {1, "OptionVolumes"}, {2, "InfoAchievements"}, {3, "Confirm"}};
    for (const auto& l : leads)
    {
        frames(8, 50);
        takeSounds();
        tapClip("widgetIGMenu.groupBoutons.btnMenu" + std::to_string(l.button));
        EXPECT_EQ(l.screen, top()) << l.button;
        EXPECT_EQ((std::vector<int>{195}), takeSounds()) << l.button;
        if (l.button == 3)
        {
            EXPECT_EQ(english(4125), text("widgetConfirm.txtMessage"));
            EXPECT_EQ(Menus::Confirm::MESSAGE_QUIT, confirmWidget()->GetMessage());
            // No: 192, the map stays.
            frames(2);
            tapClip("widgetConfirm.btnNo");
            frames(2);
            EXPECT_EQ("Map", top());
            EXPECT_EQ((std::vector<int>{192}), takeSounds());
            EXPECT_EQ(MenuManager::SWITCH_NONE, Manager->getGameSwitch());
            EXPECT_EQ(0, Manager->getSaveRequests());
        }
        else
        {
            // The page's back: 192 over the map.
            Manager->pop(true);
        }
    }
    // The back button closes the map with the manager's 191.
    frames(8, 50);
    takeSounds();
    tapClip("widgetIGMenu.btnBack");
    EXPECT_EQ(0, Manager->getDepth());
    EXPECT_EQ((std::vector<int>{191}), takeSounds());
}

TEST_F(MenuMainTest, BackOnAPageOverTheMapPlaysItsOwnSound)
{
    startSound();
    Manager->getMenuFX()->RegisterState(new Menus::InGameMenu("Page"), "dummy");
    openMap();
    Manager->push("Page", true);
    takeSounds();
    EXPECT_TRUE(send(ZevezeRO::EVENT_RELEASE, "widgetIGMenu.btnBack").handled);
    EXPECT_EQ("Map", top());
    EXPECT_EQ((std::vector<int>{192}), takeSounds());
}

TEST_F(MenuMainTest, QuittingDuringAMissionAsksOtherwiseAndDoesNotSave)
{
    runMission(4147);
    openMap();
    EXPECT_EQ(english(4147), text("widgetObjective.text")) << "the running mission's objective";
    send(ZevezeRO::EVENT_RELEASE, "widgetIGMenu.groupBoutons.btnMenu3");
    EXPECT_EQ("Confirm", top());
    EXPECT_EQ(Menus::Confirm::MESSAGE_QUIT_MISSION, confirmWidget()->GetMessage());
    send(ZevezeRO::EVENT_RELEASE, "widgetConfirm.btnYes");
    GSLoading::setGameLoaded(true);
    frames(2);
    EXPECT_EQ(0, Manager->getSaveRequests());
    EXPECT_EQ(MenuManager::SWITCH_MAIN_MENU, Manager->getGameSwitch());
}

TEST_F(MenuMainTest, YesQuitsToTheTitleMenuInOrder)
{
    startSound();
    std::vector<std::string> trace;
    StateMachine* machine = StateMachine::getInstance();
    machine->_switchState(new QuitWitness(&trace));
    machine->_pushState(new QuitWitness(&trace));
    GSLoading::setGameLoaded(true);
    Manager->setText(MenuManager::TEXT_TIMER, 4096);
    openMap();
    tapClip("widgetIGMenu.groupBoutons.btnMenu3");
    ASSERT_EQ("Confirm", top());
    frames(2);
    tapClip("widgetConfirm.btnYes");
    frames(1);
    EXPECT_EQ((std::vector<std::string>{
                  "state popped, saved, texts cleared, anims off, menus closed, 191, city loaded, no switch yet",
                  "state popped, saved, texts cleared, anims off, menus closed, 191, city loaded, no switch yet"}),
              trace);
    // The game states went, then the main-menu state came with its menu.
    ASSERT_EQ(1, machine->getStateCount());
    EXPECT_NE(nullptr, dynamic_cast<GSMainMenu*>(machine->getTopState()));
    EXPECT_FALSE(GSLoading::isGameLoaded()) << "the city unloaded after the states went";
    EXPECT_EQ(MenuManager::SWITCH_MAIN_MENU, Manager->takeGameSwitch());
    EXPECT_EQ(1, Manager->getSaveRequests());
    EXPECT_EQ(1, Manager->getDepth());
    EXPECT_EQ("MainMenu", top());
    EXPECT_EQ(0, Manager->isInGameMenu());
}

} // namespace

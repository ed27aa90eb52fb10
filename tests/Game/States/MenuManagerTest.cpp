// The menu manager over the project's own menu movie (tools/menumovie),
// written into a scratch folder with its tables, packs, glyph lists and
// fonts: set-up, the menu stack and its sounds (read back from the sound
// manager on SDL's dummy driver), touches posted to the touch screen as the
// device posts them, the hidden taps, the fixed texts, the font and texture
// hooks, and the car rentals table with its lies.
#include "MenuFixture.h"

#include "Interface/Message.h"
#include "States/MenuFontHooks.h"
#include "text/edit_text.h"

#include <cmath>

namespace
{

using namespace testsupport;
using namespace menutest;
using MenuManagerTest = MenuFixture;

// ---- the movie ----

TEST_F(MenuManagerTest, TheMovieHoldsWhatTheMenusAddress)
{
    ZevezeRO& menu = *Manager->getMenuFX();
    const Strings buttonLabels = menumovie::buttonLabels();
    const struct
    {
        const char* path;
        int frames; // 0: not a clip of its own (a text field)
        Strings labels;
    } clips[] = {
        {"dummy", 1, {}},
        {"dialogArrow", 1, {}},
        {"Texts", 1, {}},
        {"widgetMainMenu", 5, {"show", "hide"}},
        {"widgetConfirm", 5, {"show", "hide"}},
        {"widgetCarRepair", 5, {"show", "hide"}},
        {"widgetSplash", 5, {"show", "hide"}},
        {"widgetRetroEffect", 5, {"show", "hide"}},
        {"widgetMainMenu.btnMain3", 15, buttonLabels},
        {"widgetConfirm.btnYes", 15, buttonLabels},
        {"widgetIGMenu.groupBoutons", 3, {"Show4", "Show5"}},
        {"widgetIGMenu.groupBoutons.btnMenu4", 15, buttonLabels},
        {"widgetShop.btnItem3.icon", 27, {"pistol", "rpg_sel", "car5"}},
        {"widgetHelp.icon", 11, {"controle", "wanted", "empty"}},
        {"widgetAchievements.content.anim", 70, {}},
        {"widgetAchievements.content.anim.btnScroll.entry3.icon", 3, {"lock", "unlock"}},
        {"widgetStatistics.anim", 36, {}},
        {"widgetAbout.anim", 20, {}},
        {"widgetTutorial.group.btnScroll", 25, {}},
        {"widgetTutoBlock.group.btnOk", 15, buttonLabels},
        {"widgetAchievement.anim.icon", 2, {"story"}},
        {"widgetMainMenu.btnMain0.text", 0, {}},
        {"widgetIGMenu.txtTitle.text", 0, {}},
        {"widgetMapLegend.group.txt7", 0, {}},
        {"widgetStatistics.anim.btnScroll.entry13", 0, {}},
        {"widgetAbout.anim.btnTexts.txtAbout11", 0, {}},
        {"widgetTutorial.group.btnScroll.txtContent", 0, {}},
        {"widgetMission.txtCashRewardValue", 0, {}},
        {"widgetGameSetting.txtValue", 0, {}},
        {"widgetVolumes.barSFX.txtVolume", 0, {}},
        {"widgetMoney.group.txtAmount", 0, {}},
    };
    // The legend's names are there while it is open.
    EXPECT_TRUE(menu.GotoFrame(menu.Find("widgetMapLegend"), "open", false));
    // A path that is not found ends the test at once, because the checks below would dereference a
    // null character. A wrong frame count or label is recorded and the loop goes on, so one run
    // reports as many mismatches as it can.
    for (const auto& c : clips)
    {
        swf::character* ch = menu.Find(c.path);
        ASSERT_NE(nullptr, ch) << c.path;
        // Text fields have no timeline, so the frame count and the labels are skipped for them. A
        // row with 0 frames is checked for its character type alone.
        if (c.frames == 0)
        {
            EXPECT_TRUE(ch->is(30)) << c.path << " is a text field";
            continue;
        }
        EXPECT_EQ(c.frames, menu.GetFrameCount(ch)) << c.path;
        // GotoFrame is used here as a look-up: its answer tells whether the clip has the label. It
        // moves the clip as well, so a row must not rely on the frame an earlier row left behind.
        for (const std::string& label : c.labels)
            EXPECT_TRUE(menu.GotoFrame(ch, label.c_str(), false)) << c.path << " " << label;
    }
    // "dummy" is a placeholder: nothing inside.
    auto* dummy = static_cast<swf::sprite_instance*>(menu.Find("dummy"));
    EXPECT_EQ(0, dummy->get_display_list().size());
    // The tables are compiled into the manager while the movie is built separately. A field
    // renamed in one of them and not in the other shows up here, by its path.
    for (int e = 0; e < MenuManager::TEXT_COUNT; ++e)
        EXPECT_NE(nullptr, menu.Find(MenuManager::s_textPaths[e])) << MenuManager::s_textPaths[e];
    for (int i = 0; i < MenuManager::s_GlypOptimizerDataCount; ++i)
        EXPECT_NE(nullptr, menu.Find(MenuManager::s_GlypOptimizerData[i].field))
            << MenuManager::s_GlypOptimizerData[i].field;
    // A widget's "hide" and a button's "released" end stopped.
    swf::character* widget = menu.Find("widgetConfirm");
    // Its widget hid it at set-up; hidden clips do not play.
    widget->set_visible(true);
    // The clip has 5 frames, \"show\" and \"hide\" included, so two updates of 34 ms are enough to
    // run \"hide\" to its stop. HiddenWidgetsStopTheMovieUntilAPush depends on this stop, since a
    // clip that kept looping would never be taken off the screen.
    menu.PlayAnim(widget, "hide", 0);
    menu.Update(34, false);
    menu.Update(34, false);
    EXPECT_EQ(swf::character::STOP, widget->get_play_state());
}

TEST_F(MenuManagerTest, EachListSendsItsCommandAtEveryRowStep)
{
    TestScreen* s = screen("Lists");
    // The test screen has to be on the stack before the lists run, as it is the one that records
    // the commands the movie sends.
    Manager->push("Lists", true);
    ZevezeRO& menu = *Manager->getMenuFX();
    const struct
    {
        const char* widget;
        const char* anim;
        const char* command;
        int rows, rowFrames;
    } lists[] = {
        {"widgetStatistics", "widgetStatistics.anim", "UpdateStatistics", 7, 36},
        {"widgetAchievements", "widgetAchievements.content.anim", "UpdateAchievements", 4, 70},
        {"widgetAbout", "widgetAbout.anim", "UpdateAbout", 12, 20},
    };
    for (const auto& l : lists)
    {
        menu.SetVisible(l.widget, true);
        // Drops what opening the screen, or showing this widget, may have sent already, so that
        // the count starts with the first of the timed updates.
        s->commands.clear();
        // The animation is one row's height: scrolled as many rows as the
        // list shows, it sent the command once at every row step.
        for (int f = 0; f < l.rows * l.rowFrames; ++f)
            menu.Update(34, false);
        // Keeps the arguments of this list's command. The rfind at position 0 is a starts-with
        // test, and the + 1 steps over the separator behind the name, so a command sent without
        // one would make substr throw.
        Strings mine;
        for (const std::string& c : s->commands)
        {
            if (c.rfind(l.command, 0) == 0)
                mine.push_back(c.substr(std::strlen(l.command) + 1));
        }
        // One command is due per row step: the statistics run 7 * 36 = 252 updates and must send 7
        // commands, the achievements 4 * 70 = 280 for 4, the about page 12 * 20 = 240 for 12. On a
        // mismatch the arguments are printed, which shows the step that was missed or doubled.
        ASSERT_EQ(static_cast<std::size_t>(l.rows), mine.size()) << l.anim << " " << ::testing::PrintToString(mine);
        // Ties the row height used in the loop above to the movie: if the animation changes its
        // length, this fails beside the count and explains it.
        EXPECT_EQ(l.rowFrames, menu.GetFrameCount(l.anim)) << l.anim;
        // A hidden clip does not play, so this list is silent while the next one is measured.
        menu.SetVisible(l.widget, false);
    }
    // An achievements row lays itself out when asked.
    EXPECT_TRUE(menu.InvokeASCallback("widgetAchievements.content.anim.btnScroll.entry0", "updateLayout"));
}

TEST_F(MenuManagerTest, SetupLeavesTheFixedTextsClearedAndTheArrowHidden)
{
    EXPECT_EQ(0, Manager->getShownTexts());
    for (int e = 0; e < MenuManager::TEXT_COUNT; ++e)
    {
        // An empty field has the id -1 and a null text, not an empty string. Callers can therefore
        // tell \"nothing set\" from a text that happens to be empty.
        EXPECT_EQ(-1, Manager->getTextId(e));
        EXPECT_EQ(nullptr, Manager->getText(e));
        EXPECT_FALSE(find(MenuManager::s_textPaths[e])->get_visible());
    }
    EXPECT_FALSE(find("dialogArrow")->get_visible());
    EXPECT_EQ(5, MenuManager::s_CarRentalDataCount);
    ASSERT_NE(nullptr, MenuManager::s_CarRentalData);
    // The table has one entry more than its count: with 5 cars in 0 to 4, entry 5 is the null that
    // ends it. Code may walk it by the count or up to the null.
    EXPECT_EQ(nullptr, MenuManager::s_CarRentalData[5]);
    for (int i = 0; i < 5; ++i)
    {
        // The expected values come from the generator that wrote the table file, so this compares
        // what was written with what the loader read back, field by field.
        const menumovie::CarRental& car = menumovie::carRentals()[static_cast<std::size_t>(i)];
        EXPECT_STREQ(car.icon.c_str(), MenuManager::s_CarRentalData[i]->icon);
        EXPECT_EQ(car.nameTextId, MenuManager::s_CarRentalData[i]->nameTextId);
        EXPECT_EQ(car.price, MenuManager::s_CarRentalData[i]->price);
        EXPECT_EQ(car.metatype, MenuManager::s_CarRentalData[i]->metatype);
    }
    // The slots whose classes exist; each widget's clip found and hidden.
    for (int slot : {23, 26, 30})
    {
        // The widget and its clip are asserted in this order because each following line
        // dereferences the one before.
        ASSERT_NE(nullptr, Manager->getWidget(slot)) << slot;
        ASSERT_NE(nullptr, Manager->getWidget(slot)->GetClip()) << slot;
        EXPECT_FALSE(Manager->getWidget(slot)->GetClip()->get_visible());
    }
    // A slot without a widget answers null, and so does a negative one, so a caller has to test
    // the result before using it.
    for (int slot : {-1, 1, 31, 32, 33})
        EXPECT_EQ(nullptr, Manager->getWidget(slot)) << slot;
}

TEST_F(MenuManagerTest, WithoutMovieOrTableTheMenusStayEmpty)
{
    // The fixture has already set the manager up from these files. It must let go of them first,
    // so that the set-up below really looks for files that are gone.
    Manager->reset();
    std::filesystem::remove("newmenu.swf");
    std::filesystem::remove("CarRentals.gmap");
    testing::internal::CaptureStdout();
    Manager->setup();
    const std::string out = testing::internal::GetCapturedStdout();
    // Both messages must be there: a missing movie does not keep set-up from going on to the car
    // rentals.
    EXPECT_NE(std::string::npos, out.find("no menu movie ./newmenu.swf")) << out;
    EXPECT_NE(std::string::npos, out.find("no car rentals")) << out;
    EXPECT_EQ(0, MenuManager::s_CarRentalDataCount);
    EXPECT_EQ(nullptr, Manager->getWidget(23));
    // Without a movie there is no screen to open, so the stack stays at depth 0 and the update and
    // draw below run with nothing to show.
    Manager->push("MainMenu");
    EXPECT_EQ(0, Manager->getDepth());
    frame();
    Manager->draw(StateMachine::getInstance());
    // The index is valid, but there is no field behind it, so the text is refused and not stored
    // for later.
    EXPECT_FALSE(Manager->setText(MenuManager::TEXT_WARNING, "x"));
}

// ---- the menu stack ----

TEST_F(MenuManagerTest, PushAndPopPlayTheirSoundsAndTheMapRecordsItsDepth)
{
    startSound();
    TestScreen* main = screen("Title");
    screen("Options");
    Manager->push("Title");
    // takeSounds also empties the record: the next check expects 195 alone and not 185 followed by
    // 195. Each check therefore covers what was played since the one before.
    EXPECT_EQ((std::vector<int>{185}), takeSounds());
    EXPECT_EQ(1, main->localizations);
    Manager->push("Map");
    EXPECT_EQ((std::vector<int>{195}), takeSounds());
    // The answer is the depth at which the map was opened, not a yes or no. Over \"Title\" it is
    // 2, as the first screen further down it is 1, and 0 means the map is not open.
    EXPECT_EQ(2, Manager->isInGameMenu());
    EXPECT_TRUE(Manager->isCurrentState("Map"));
    Manager->push("Options");
    // Throws away the sound of opening \"Options\", so that the next check hears the pop alone.
    takeSounds();
    Manager->pop();
    EXPECT_EQ(std::vector<int>{}, takeSounds()) << "only closing the map sounds";
    // Closing a screen above the map leaves the recorded depth as it was; it goes back to 0 when
    // the map itself is closed.
    EXPECT_EQ(2, Manager->isInGameMenu());
    Manager->pop();
    EXPECT_EQ((std::vector<int>{191}), takeSounds());
    EXPECT_EQ(0, Manager->isInGameMenu());
    EXPECT_EQ(2, main->localizations) << "the screen below is localised again";
    // Silent, and switching.
    Manager->push("Map", true);
    // The silent flag holds for closing the map too, which would otherwise play 191.
    Manager->pop(true);
    EXPECT_EQ(std::vector<int>{}, takeSounds());
    Manager->switchTo("Options");
    EXPECT_EQ(std::vector<int>{}, takeSounds()) << "a switch over a menu is silent";
    EXPECT_TRUE(Manager->isCurrentState("Options"));
    // A switch replaces the stack instead of adding to it: \"Title\" was open, and the depth is 1
    // afterwards, not 2.
    EXPECT_EQ(1, Manager->getDepth());
    Manager->popAll(true);
    EXPECT_EQ(std::vector<int>{}, takeSounds());
    // On an empty stack a switch sounds like a first push: 185, even for the map. The 195 above
    // belongs to opening the map over another menu.
    Manager->switchTo("Map");
    EXPECT_EQ((std::vector<int>{185}), takeSounds());
    EXPECT_EQ(1, Manager->isInGameMenu());
    Manager->popAll();
    EXPECT_EQ((std::vector<int>{191}), takeSounds());
    EXPECT_EQ(0, Manager->getDepth());
}

TEST_F(MenuManagerTest, TheApplicationUpdatesTheMenusAndResumesOnTheMap)
{
    startSound();
    Application* app = Application::GetInstance();
    screen("Map");
    screen("Options");
    // Used as a probe: the manager's own update sets this count back to 0, so a 0 after the
    // application's update proves that the call was passed on.
    Manager->consumeCursor();
    app->_Update(34);
    EXPECT_EQ(0, Manager->consumedCursors()) << "the frame's update reaches the menus";
    // The map lies below \"Options\", so resuming has to close the upper screen to come back to
    // it.
    Manager->push("Map", true);
    Manager->push("Options", true);
    app->Pause();
    app->Resume();
    EXPECT_TRUE(Manager->isCurrentState("Map")) << "back on the map";
    EXPECT_EQ(std::vector<int>{}, takeSounds()) << "silently";
    Manager->popAll(true);
    // With an empty stack, pausing and resuming must not open the map by itself.
    app->Pause();
    app->Resume();
    EXPECT_EQ(0, Manager->getDepth());
}

TEST_F(MenuManagerTest, AnUnregisteredNameOpensNothing)
{
    startSound();
    TestScreen* main = screen("MainMenu");
    Manager->push("MainMenu", true);
    // Zeroed after the push, so that a later rise could only come from one of the refused calls.
    main->localizations = 0;
    Manager->push("Nowhere");
    // The switch must look the name up before it closes anything. If it emptied the stack first,
    // an unknown name would leave the player with no menu at all.
    Manager->switchTo("Nowhere");
    Manager->push(nullptr);
    EXPECT_EQ(std::vector<int>{}, takeSounds());
    EXPECT_EQ(1, Manager->getDepth());
    EXPECT_TRUE(Manager->isCurrentState("MainMenu"));
    EXPECT_EQ(0, main->localizations);
}

TEST_F(MenuManagerTest, PopToAClosedNamePopsEverything)
{
    screen("A");
    screen("B");
    screen("C");
    Manager->push("A", true);
    Manager->push("B", true);
    Manager->push("C", true);
    // The second argument tells whether the named screen goes as well, the third keeps it silent.
    // From A, B, C this call stops with B on top; the next one, from A, B, C again, takes A away
    // too and leaves depth 0.
    Manager->popTo("B", false, true);
    EXPECT_TRUE(Manager->isCurrentState("B"));
    Manager->push("C", true);
    Manager->popTo("A", true, true);
    EXPECT_EQ(0, Manager->getDepth());
    Manager->push("A", true);
    Manager->push("B", true);
    // No screen of this name is met on the way down, so nothing stops the popping and the stack
    // ends empty.
    Manager->popTo("Zed", false, true);
    EXPECT_EQ(0, Manager->getDepth());
}

TEST_F(MenuManagerTest, HiddenWidgetsStopTheMovieUntilAPush)
{
    screen("Repair", {23});
    // A looping list placed on the root, outside every widget, shows
    // whether the movie runs.
    swf::character* list = find("widgetStatistics.anim");
    ASSERT_NE(nullptr, list);
    // This is a second instance of the list's character, placed directly on the root. The list
    // itself sits in a hidden widget and would stand still whether the movie is advanced or not.
    swf::character* anim = Manager->getMenuFX()->GetFlashRoot()->add_display_object(
        static_cast<std::uint16_t>(list->get_id()), "ticker", swf::array<swf::swf_event*>(), 9000, false,
        swf::cxform(), swf::matrix(), swf::effect(), 0.0f, 0);
    ASSERT_NE(nullptr, anim);
    auto frameOf = [&] { return anim->get_current_frame(); };
    // Nothing shown since set-up: the first update finds all hidden.
    frame();
    EXPECT_TRUE(Manager->areWidgetsAllHidden());
    // The frame is read after the update that found the widgets hidden, since that is where the
    // ticker has to stay from now on.
    const int stoppedAt = frameOf();
    frame();
    frame();
    EXPECT_EQ(stoppedAt, frameOf()) << "the movie is not advanced";
    // A fixed text brings the movie back.
    Manager->setText(MenuManager::TEXT_TIMER, "0:42");
    frame();
    frame();
    EXPECT_NE(stoppedAt, frameOf());
    // Cleared again, so that the checks below depend on the widget alone and not on a text that
    // keeps the movie running.
    Manager->setText(MenuManager::TEXT_TIMER, static_cast<const char*>(nullptr));
    // A pushed screen shows its widget; popping the last screen plays its
    // hide, and the clip goes once that has stopped.
    Manager->push("Repair", true);
    // The push itself lifts the stop, before any update. Without that the widget's \"show\" would
    // have no movie to play in.
    EXPECT_FALSE(Manager->areWidgetsAllHidden());
    MenuWidget* repair = Manager->getWidget(23);
    EXPECT_TRUE(repair->IsVisible());
    EXPECT_TRUE(repair->GetClip()->get_visible());
    frame();
    frame();
    Manager->pop(true);
    // The two kinds of visible part here: the widget counts as hidden as soon as it is popped,
    // while its clip stays on the screen for the \"hide\" animation.
    EXPECT_FALSE(repair->IsVisible());
    EXPECT_TRUE(repair->GetClip()->get_visible()) << "its hide animation runs";
    frame();
    // The manager has to go by the clip, not by the widget's own flag. If it stopped the movie
    // now, the animation would never reach its end and the clip would stay on the screen.
    EXPECT_FALSE(Manager->areWidgetsAllHidden());
    for (int i = 0; i < 4; ++i)
        frame();
    EXPECT_FALSE(repair->GetClip()->get_visible());
    EXPECT_TRUE(Manager->areWidgetsAllHidden());
    const int again = frameOf();
    frame();
    EXPECT_EQ(again, frameOf());
    // Resuming lasts until the next update finds them all hidden again.
    Manager->resetWidgetVisibility();
    EXPECT_FALSE(Manager->areWidgetsAllHidden());
    frame();
    EXPECT_TRUE(Manager->areWidgetsAllHidden());
    // The update finds the widgets hidden before it advances anything, so lifting the stop without
    // showing something does not move the movie by a single frame.
    EXPECT_EQ(again, frameOf());
}

// ---- touches ----

TEST_F(MenuManagerTest, OneTouchFollowsSlotZeroAndFreesItWhenItEnds)
{
    screen("MainMenu");
    Manager->push("MainMenu", true);
    // A posted touch waits until the next frame(), which hands it to the manager. Each step of
    // this test is therefore a post, a frame and then the checks.
    down(200, 150);
    frame();
    EXPECT_EQ(1, Manager->getActiveCursors());
    EXPECT_EQ(0, Manager->getCursorTouchId(0));
    EXPECT_EQ(1, Manager->getCursor(0).state);
    EXPECT_EQ(200, Manager->getCursor(0).x);
    move(220, 160);
    frame();
    EXPECT_EQ(220, Manager->getCursor(0).x);
    EXPECT_EQ(160, Manager->getCursor(0).y);
    // A controller keeps the last sample it was given, so this shows that the move went on to the
    // movie with the touch still down.
    EXPECT_EQ(1, Manager->getMenuFX()->GetController(0).last.state);
    up(220, 160);
    frame();
    EXPECT_EQ(0, Manager->getMenuFX()->GetController(0).last.state) << "the release was the last sample";
    EXPECT_EQ(220, Manager->getMenuFX()->GetController(0).last.x);
    EXPECT_EQ(0, Manager->getActiveCursors());
    // The slot is freed in the same update that passes the release on. The release must go first:
    // a slot freed before it would leave the controller pressed, and the button under it as well.
    EXPECT_EQ(-1, Manager->getCursorTouchId(0));
}

TEST_F(MenuManagerTest, WhenTheFirstOfTwoTouchesEndsTheSecondMovesIntoSlotZero)
{
    screen("MainMenu");
    Manager->push("MainMenu", true);
    down(100, 100, 0);
    down(300, 200, 1);
    frame();
    ASSERT_EQ(2, Manager->getActiveCursors());
    up(100, 100, 0);
    frame();
    ASSERT_EQ(1, Manager->getActiveCursors());
    // The slots are kept without gaps: touch 1 moves down from slot 1 to slot 0 and takes its
    // position along, which is why x is 300 at once and before any new event.
    EXPECT_EQ(1, Manager->getCursorTouchId(0));
    EXPECT_EQ(-1, Manager->getCursorTouchId(1));
    EXPECT_EQ(300, Manager->getCursor(0).x);
    move(310, 210, 1);
    frame();
    EXPECT_EQ(310, Manager->getMenuFX()->GetController(0).last.x) << "controller 0 follows it now";
}

TEST_F(MenuManagerTest, AFifthTouchHasNoCursorUntilASlotFrees)
{
    screen("MainMenu");
    Manager->push("MainMenu", true);
    // The touches land at x = 60, 140, 220, 300 and 380 with the ids 0 to 4, one more than there
    // are slots.
    for (int id = 0; id < 5; ++id)
        down(60 + id * 80, 200, id);
    frame();
    EXPECT_EQ(4, Manager->getActiveCursors());
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(j, Manager->getCursorTouchId(j));
    up(60, 200, 0);
    frame();
    // A second frame gives the waiting touch time to be picked up after the one in which the slot
    // was freed.
    frame();
    EXPECT_EQ(4, Manager->getActiveCursors());
    // Which slot the fifth touch takes is left open, because the others may move down when slot 0
    // is freed. What counts is that one of the four holds id 4.
    bool fifth = false;
    for (int j = 0; j < 4; ++j)
        fifth = fifth || Manager->getCursorTouchId(j) == 4;
    EXPECT_TRUE(fifth);
}

TEST_F(MenuManagerTest, NoMenuOpenNoCursors)
{
    down(200, 150);
    frame();
    EXPECT_EQ(0, Manager->getActiveCursors());
}

TEST_F(MenuManagerTest, TheHiddenTapsUnlockOnlyWhileAllowedAndReachNoMenu)
{
    startSound();
    TestScreen* settings = screen("Settings");
    Manager->push("Settings", true);
    // Shows the main menu's clip while \"Settings\" is the open screen, so that there is a button
    // under zone 0 and a tap that gets through leaves an event behind.
    MenuWidget mainMenu("widgetMainMenu");
    mainMenu.Show();
    frame();
    const int zone[2][2] = {{50, 25}, {430, 25}};
    // Not allowed: a tap in zone 0 presses the button there.
    tap(zone[0][0], zone[0][1]);
    EXPECT_FALSE(settings->events.empty()) << "a plain tap reaches the menu";
    settings->events.clear();
    // The full sequence, entered while it is not allowed. It must not unlock anything, nor count
    // towards a later attempt.
    for (int z : {1, 0, 1, 0, 0, 0, 1, 0})
        tap(zone[z][0], zone[z][1]);
    EXPECT_FALSE(Manager->areCheatsUnlocked());

    Manager->allowCheatsUnlock(true);
    settings->events.clear();
    // A wrong zone restarts the count.
    for (int z : {1, 0, 0})
        tap(zone[z][0], zone[z][1]);
    // The sequence starts 1, 0, 1, so the third tap here is the wrong one and the count falls from
    // 2 back to 0. That tap is not taken as a new beginning either, as a beginning needs zone 1.
    EXPECT_EQ(0, MenuManager::s_currentSequenceId);
    // Drops whatever the broken attempt sent to the menu, so that the check for no events covers
    // the eight good taps alone.
    settings->events.clear();
    int taps = 0;
    for (int z : {1, 0, 1, 0, 0, 0, 1})
    {
        tap(zone[z][0], zone[z][1]);
        // The count goes up by one per right tap, from 1 to 7. The eighth, in zone 0, is done
        // apart, because that is the one that unlocks and plays the sound.
        EXPECT_EQ(++taps, MenuManager::s_currentSequenceId);
    }
    EXPECT_FALSE(Manager->areCheatsUnlocked());
    EXPECT_EQ(std::vector<int>{}, takeSounds());
    tap(zone[0][0], zone[0][1]);
    EXPECT_TRUE(Manager->areCheatsUnlocked());
    EXPECT_EQ((std::vector<int>{190}), takeSounds());
    EXPECT_EQ(Strings{}, settings->events) << "the sequence's taps reach no menu";
    EXPECT_EQ(0, Manager->getActiveCursors());
    // Allowing again restarts the count.
    Manager->allowCheatsUnlock(false);
    EXPECT_EQ(0, MenuManager::s_currentSequenceId);
    // The widget is local to this test and the clip is not, so the clip is hidden before the
    // widget goes out of scope.
    mainMenu.Hide(false);
}

TEST_F(MenuManagerTest, ConsumedCursorsCountPerFrame)
{
    Manager->consumeCursor();
    Manager->consumeCursor();
    EXPECT_EQ(2, Manager->consumedCursors());
    frame();
    EXPECT_EQ(0, Manager->consumedCursors());
}

// ---- texts ----

TEST_F(MenuManagerTest, FixedTextsShowWhileTheyHoldText)
{
    swf::character* timer = find("Texts.txtTimer");
    EXPECT_TRUE(Manager->setText(MenuManager::TEXT_TIMER, "1:00"));
    EXPECT_EQ(1, Manager->getShownTexts());
    EXPECT_TRUE(timer->get_visible());
    EXPECT_STREQ("1:00", Manager->getMenuFX()->GetText(timer));
    EXPECT_TRUE(Manager->setText(MenuManager::TEXT_TIMER, "0:59"));
    // The count is of fields that hold text, not of calls. A new text in a shown field leaves it
    // at 1.
    EXPECT_EQ(1, Manager->getShownTexts());
    EXPECT_TRUE(Manager->setText(MenuManager::TEXT_COPYRIGHT, "(c)"));
    EXPECT_EQ(2, Manager->getShownTexts());
    // The cast makes the null a const char *, which selects the text overload and not the one that
    // takes an id.
    EXPECT_TRUE(Manager->setText(MenuManager::TEXT_TIMER, static_cast<const char*>(nullptr)));
    EXPECT_EQ(1, Manager->getShownTexts());
    EXPECT_FALSE(timer->get_visible());
    EXPECT_EQ(nullptr, Manager->getText(MenuManager::TEXT_TIMER));
    EXPECT_TRUE(Manager->setText(MenuManager::TEXT_TIMER, static_cast<const char*>(nullptr)));
    EXPECT_EQ(1, Manager->getShownTexts()) << "clearing a hidden field changes nothing";
    // Outside 0-16: refused.
    for (int e : {-1, 17, 1000})
    {
        EXPECT_FALSE(Manager->setText(e, "x")) << e;
        EXPECT_FALSE(Manager->setText(e, 4130)) << e;
        EXPECT_EQ(-1, Manager->getTextId(e));
        EXPECT_EQ(nullptr, Manager->getText(e));
    }
    EXPECT_EQ(1, Manager->getShownTexts());
}

TEST_F(MenuManagerTest, TheTextsClipTheArrowAndTheTopScreenShowAndHide)
{
    Manager->hideTexts();
    EXPECT_FALSE(find("Texts")->get_visible());
    Manager->showTexts();
    EXPECT_TRUE(find("Texts")->get_visible());
    Manager->showDialogArrow();
    EXPECT_TRUE(find("dialogArrow")->get_visible());
    Manager->hideDialogArrow();
    EXPECT_FALSE(find("dialogArrow")->get_visible());
    screen("MainMenu");
    Manager->push("MainMenu", true);
    EXPECT_TRUE(find("dummy")->get_visible());
    Manager->topSetVisible(false);
    // The test screens use the \"dummy\" clip as their own, so hiding the top screen hides that
    // clip.
    EXPECT_FALSE(find("dummy")->get_visible());
    EXPECT_EQ(Manager->getMenuFX()->GetState("MainMenu"), Manager->getState("MainMenu"));
    EXPECT_EQ(nullptr, Manager->getState("Nowhere"));
    // The tutorial's texts count only as a pair.
    int title = 0, content = 0;
    // The answer is false while either id is -1, so a title without its content, as set next, does
    // not count as something to show.
    EXPECT_FALSE(Manager->getTutorialIds(title, content));
    Manager->setTutorialIds(4190, -1);
    EXPECT_FALSE(Manager->getTutorialIds(title, content));
    Manager->setTutorialIds(4190, 4191);
    EXPECT_TRUE(Manager->getTutorialIds(title, content));
    EXPECT_EQ(4191, content);
}

TEST_F(MenuManagerTest, ATextIdIsSetOnceAndMinusOneClears)
{
    EXPECT_TRUE(Manager->setText(MenuManager::TEXT_LOADING_TITLE, 4130));
    EXPECT_STREQ("Continue", Manager->getText(MenuManager::TEXT_LOADING_TITLE));
    EXPECT_EQ(4130, Manager->getTextId(MenuManager::TEXT_LOADING_TITLE));
    // False means that nothing was done, not that something failed. Code that sets the same id in
    // each frame costs no new layout this way.
    EXPECT_FALSE(Manager->setText(MenuManager::TEXT_LOADING_TITLE, 4130)) << "the same id does nothing";
    EXPECT_EQ(1, Manager->getShownTexts());
    EXPECT_TRUE(Manager->setText(MenuManager::TEXT_LOADING_TITLE, -1));
    EXPECT_EQ(0, Manager->getShownTexts());
    EXPECT_TRUE(Manager->setText(MenuManager::TEXT_LOADING_TITLE, -1)) << "-1 again still clears";
    EXPECT_EQ(-1, Manager->getTextId(MenuManager::TEXT_LOADING_TITLE));

    // A literal text, or a clear by a null text, replaces the id: the same
    // id set again shows again.
    for (const char* literal : {"00:05:0", static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(literal ? literal : "null");
        // The first pass ends with 4130 set. Without this clear, the same id would be refused on
        // the next line in the second pass.
        ASSERT_TRUE(Manager->setText(MenuManager::TEXT_LOADING_TITLE, -1));
        ASSERT_TRUE(Manager->setText(MenuManager::TEXT_LOADING_TITLE, 4130));
        // The stored id must fall back to -1 here. If it stayed at 4130, the next call would take
        // the text as already shown and leave the field with the literal, or empty.
        ASSERT_TRUE(Manager->setText(MenuManager::TEXT_LOADING_TITLE, literal));
        EXPECT_EQ(-1, Manager->getTextId(MenuManager::TEXT_LOADING_TITLE));
        EXPECT_TRUE(Manager->setText(MenuManager::TEXT_LOADING_TITLE, 4130));
        EXPECT_STREQ("Continue", Manager->getText(MenuManager::TEXT_LOADING_TITLE));
        EXPECT_EQ(4130, Manager->getTextId(MenuManager::TEXT_LOADING_TITLE));
    }
}

TEST_F(MenuManagerTest, TextsAreCopiesOfWhatTheCallerPassed)
{
    // The amount formatter answers in one buffer that its next call reuses.
    const char* first = strings->formatAmount(1500, false, false);
    // Copied before the formatter is called again, since the pointer itself would then lead to the
    // new amount.
    const std::string expected = first;
    Manager->setText(MenuManager::TEXT_CAR_NAME, first);
    strings->formatAmount(99999999, false, false);
    EXPECT_EQ(expected, Manager->getText(MenuManager::TEXT_CAR_NAME));
    // A field given its own text back.
    Manager->setText(MenuManager::TEXT_CAR_NAME, Manager->getText(MenuManager::TEXT_CAR_NAME));
    EXPECT_EQ(expected, Manager->getText(MenuManager::TEXT_CAR_NAME));
    // Longer than any fixed buffer.
    const std::string longText(5000, 'w');
    EXPECT_TRUE(Manager->setText(MenuManager::TEXT_WARNING, longText.c_str()));
    EXPECT_EQ(longText, Manager->getText(MenuManager::TEXT_WARNING));
}

TEST_F(MenuManagerTest, TheDialogMovesUpForALongTextAndBack)
{
    swf::character* dialog = find("Texts.txtCutsceneDialog");
    auto y = [&] {
        swf::as_value v;
        dialog->get_member("_y", &v);
        return static_cast<int>(v.to_number());
    };
    // The field rests at y = 200 on a screen 320 high, which leaves 120 for the text. That is the
    // 120 the heights are compared with below.
    ASSERT_EQ(200, y());
    std::string lines;
    for (int i = 0; i < 80; ++i)
        lines += "words of a long dialog ";
    int height = 0;
    ASSERT_TRUE(Manager->setText(MenuManager::TEXT_CUTSCENE_DIALOG, lines.c_str(), &height));
    swf::as_value textHeight;
    dialog->get_member("textHeight", &textHeight);
    // The height handed back is the movie's own text height plus a margin of 4.
    EXPECT_EQ(static_cast<int>(textHeight.to_number()) + 4, height);
    ASSERT_GT(height, 120) << "tall enough to pass the screen's bottom";
    // The lower edge is put on the bottom of the screen. A text 150 high would start at 320 - 150
    // = 170 instead of 200.
    EXPECT_EQ(320 - height, y());
    ASSERT_TRUE(Manager->setText(MenuManager::TEXT_CUTSCENE_DIALOG, "Short.", &height));
    EXPECT_LT(height, 120);
    EXPECT_EQ(200, y()) << "back in its place";
}

TEST_F(MenuManagerTest, LocalizationRedoesTheTextsInTheNewLanguage)
{
    // Loading the pack does not change the language. The texts below are still set in the first
    // one, and switchPack makes the change.
    strings->loadPack(1);
    Manager->setText(MenuManager::TEXT_LOADING_TITLE, 4130);
    Manager->setText(MenuManager::TEXT_TIMER, "0:10");
    ASSERT_TRUE(strings->switchPack(1));
    Manager->updateLocalization();
    EXPECT_EQ(menumovie::textOf(4130, 1), Manager->getText(MenuManager::TEXT_LOADING_TITLE));
    // Guards the check above: if both packs held the same words, it would pass without any text
    // having been redone.
    EXPECT_STRNE(menumovie::textOf(4130, 0).c_str(), Manager->getText(MenuManager::TEXT_LOADING_TITLE));
    EXPECT_EQ(4130, Manager->getTextId(MenuManager::TEXT_LOADING_TITLE));
    EXPECT_EQ(nullptr, Manager->getText(MenuManager::TEXT_TIMER)) << "a text without id is cleared";
    EXPECT_EQ(-1, Manager->getTextId(MenuManager::TEXT_TIMER));
    EXPECT_EQ(1, Manager->getShownTexts());
}

// The 90 % tag takes effect: the Japanese text of a menu field is laid out
// at nine tenths of the field's size, and at its whole size without the
// Asian font.
TEST_F(MenuManagerTest, TheAsianFontsTextIsLaidOutAtNineTenthsOfTheFieldsSize)
{
    const char* path = "widgetMainMenu.btnMain0.text";
    auto* field = dynamic_cast<swf::edit_text_character*>(find(path));
    ASSERT_NE(nullptr, field);
    const float size = field->m_text_height;
    ASSERT_GT(size, 0.0f);
    // Sets the text and returns the height of each laid-out run that has glyphs. Records without
    // glyphs are passed over, because they draw nothing and their height says nothing about the
    // text.
    const auto laidOut = [&](const char* text) {
        Manager->setMenuFXText(path, text, true, true);
        std::vector<float> heights;
        for (int i = 0; i < field->get_records().size(); ++i)
            if (field->get_records()[i].m_glyphs.size() > 0)
                heights.push_back(field->get_records()[i].m_text_height);
        return heights;
    };
    const char* const japanese = "\xe7\xb6\x9a\xe3\x81\x91\xe3\x82\x8b";
    EXPECT_EQ(std::vector<float>{size}, laidOut(japanese));
    ASSERT_TRUE(Manager->enableAsianFont(true));
    // The size is cut to a whole number, not rounded: a field of 15 would give 13.5 and so 13. The
    // single entry in the vector also shows that the whole text is one run of that size.
    EXPECT_EQ(std::vector<float>{std::trunc(size * 90 / 100)}, laidOut(japanese));
    // The tag follows the font switch and not the characters, so Latin text shrinks as well.
    EXPECT_EQ(std::vector<float>{std::trunc(size * 90 / 100)}, laidOut("OK"));
    Manager->enableAsianFont(false);
}

TEST_F(MenuManagerTest, TheAsianFontShrinksTextsAndChoosesItsFile)
{
    ZevezeRO& menu = *Manager->getMenuFX();
    const char* path = "widgetMission.txtMessage";
    Manager->setMenuFXText(path, "Hi", false, true);
    EXPECT_STREQ("Hi", menu.GetText(path));
    EXPECT_TRUE(Manager->enableAsianFont(true));
    // The answer tells whether the setting changed, so switching it on a second time gives false.
    EXPECT_FALSE(Manager->enableAsianFont(true));
    Manager->setMenuFXText(path, "Hi", false, true);
    EXPECT_STREQ("<font size=\"90%\">Hi</font>", menu.GetText(path));
    // With the last argument false the text goes in as it is, even while the Asian font is on.
    Manager->setMenuFXText(path, "Hi", false, false);
    EXPECT_STREQ("Hi", menu.GetText(path));
    const std::string longText(1500, 'k');
    Manager->setMenuFXText(path, longText.c_str(), false, true);
    EXPECT_EQ("<font size=\"90%\">" + longText + "</font>", menu.GetText(path)) << "no 1,024-byte limit";
    Manager->formatMenuFXText(path, "%d%%", 42);
    // Searched for as a part, because the formatted text is wrapped in the size tag here. At the
    // end of the test, with the font off, the same call gives exactly \"42%\".
    EXPECT_NE(nullptr, std::strstr(menu.GetText(path), "42%"));

    swf::glyph_provider* provider = menu.GetPlayer()->get_context()->m_glyph_provider;
    char file[256];
    const struct
    {
        const char* name;
        const char* file;
        bool intoMemory;
    } cases[] = {{"font01", "./font02.ttf", true},
                 {"fontall", "./fontall.ttf", false},
                 {"FontAll", "./font02.ttf", true},
                 {"Signpost", "./font02.ttf", true}};
    // The name is compared with its case: \"fontall\" gets its own file and is not held in memory,
    // while \"FontAll\" is treated like any other name and gets the Asian file.
    for (const auto& c : cases)
    {
        // Set to the opposite of what is expected, so the check cannot pass on a value left by the
        // row before: the font hook has to set it for each font.
        provider->set_load_into_memory(!c.intoMemory);
        ASSERT_EQ(1, MenuFontFile(c.name, false, false, file, 256));
        EXPECT_STREQ(c.file, file) << c.name;
        EXPECT_EQ(c.intoMemory, provider->get_load_into_memory()) << c.name;
    }
    EXPECT_TRUE(Manager->enableAsianFont(false));
    ASSERT_EQ(1, MenuFontFile("font01", false, false, file, 256));
    EXPECT_STREQ("./font01.ttf", file);
    Manager->formatMenuFXText(path, "%d%%", 42);
    EXPECT_STREQ("42%", menu.GetText(path));
}

TEST_F(MenuManagerTest, PreloadingFillsTheAtlasAndClearsTheFields)
{
    ZevezeRO& menu = *Manager->getMenuFX();
    swf::glyph_texture_cache* atlas = menu.GetPlayer()->get_context()->m_glyph_provider->get_texture_cache();
    ASSERT_NE(nullptr, atlas);
    // Gives one fixed text and one other field something to lose, so that the emptiness checked
    // below is the work of the preload.
    Manager->setText(MenuManager::TEXT_TIMER, "0:10");
    menu.SetText("widgetCorruption.txtTitle", "left over", false);
    EXPECT_EQ(0, atlas->get_used().size());
    Manager->preloadGlyphs(true);
    // Each style's characters in its font and size: far more than one glyph.
    EXPECT_GT(atlas->get_used().size(), 60);
    // Each field of the table holds its style's characters; the fixed ones
    // are cleared and hidden again.
    EXPECT_EQ(menumovie::glyphList("menu", "english", "labelmedium"), menu.GetText("widgetMission.txtMessage"));
    EXPECT_EQ(menumovie::glyphList("menu", "english", "button"), menu.GetText("widgetMainMenu.btnMain0.text"));
    EXPECT_STREQ("", menu.GetText("widgetCorruption.txtTitle")) << "every other field is emptied";
    EXPECT_EQ(0, Manager->getShownTexts());
    EXPECT_FALSE(find("Texts.txtTimer")->get_visible());
    EXPECT_EQ(-1, Manager->getTextId(MenuManager::TEXT_TIMER));

    // With the Asian font only the fonts are cleared.
    Manager->enableAsianFont(true);
    // A marker: a preload that filled or emptied the fields would overwrite it, so finding it
    // afterwards shows that they were left alone.
    menu.SetText("widgetMission.txtMessage", "kept", false);
    Manager->preloadGlyphs(false);
    EXPECT_STREQ("kept", menu.GetText("widgetMission.txtMessage"));
}

TEST_F(MenuManagerTest, AMissingOrLongGlyphListIsReadAsItIs)
{
    ZevezeRO& menu = *Manager->getMenuFX();
    // Removed after set-up, which works because the lists are read at the time of the preload.
    std::filesystem::remove("menu.english.button.glyph");
    std::string longList;
    // Builds 0x600 - 0x100 = 1280 characters of two UTF-8 bytes each, 2560 bytes in all. The
    // first, 0x100, becomes 0xC4 0x80. Staying below 0x800 keeps the two-byte form valid.
    for (int c = 0x100; c < 0x600; ++c)
    {
        longList += static_cast<char>(0xC0 | (c >> 6));
        longList += static_cast<char>(0x80 | (c & 0x3F));
    }
    ASSERT_GT(longList.size(), 1024u);
    put("global.english.dialog.glyph", longList);
    testing::internal::CaptureStdout();
    Manager->preloadGlyphs(false);
    const std::string out = testing::internal::GetCapturedStdout();
    // The missing list is named in the output and its field ends up empty, while the lists after
    // or before it are still read.
    EXPECT_NE(std::string::npos, out.find("menu.english.button.glyph")) << out;
    EXPECT_EQ(longList, menu.GetText("Texts.txtCutsceneDialog")) << "read whole";
    EXPECT_STREQ("", menu.GetText("widgetMainMenu.btnMain0.text"));
}

// ---- textures ----

TEST_F(MenuManagerTest, FreeTextureRemovesEveryMatch)
{
    const unsigned before = Driver->getTextureCount();
    // Two of the names contain \"splash_final\", one of them in the middle, and \"other.tga\" does
    // not. The match is by part of the name, so one call takes the first and the last and leaves 1
    // of 3.
    for (const char* name : {"splash_final.tga", "other.tga", "big_splash_final_2.tga"})
        ASSERT_NE(nullptr, SwfTextureLoader(name, 0, 0)) << name;
    ASSERT_EQ(3, MenuManager::getLoadedTextureCount());
    EXPECT_EQ(before + 3, Driver->getTextureCount());
    MenuManager::freeTexture("splash_final");
    EXPECT_EQ(1, MenuManager::getLoadedTextureCount());
    EXPECT_EQ(before + 1, Driver->getTextureCount());
    // Names from the movie stay inside the resources folder: the driver is
    // never asked for them.
    const int asked = Driver->textureRequests();
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, SwfTextureLoader("/etc/passwd", 0, 0));
    EXPECT_EQ(nullptr, SwfTextureLoader("../other.tga", 0, 0));
    // Begins inside the folder but goes down one level and up two, so looking at the start of the
    // name is not enough to refuse it.
    EXPECT_EQ(nullptr, SwfTextureLoader("data/../../other.tga", 0, 0));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(asked, Driver->textureRequests());
    EXPECT_EQ(nullptr, SwfTextureLoader("missing.tga", 0, 0));
    EXPECT_EQ(1, MenuManager::getLoadedTextureCount()) << "what the driver cannot load is not listed";
    // Tear-down removes what is left.
    Manager->tearDown();
    EXPECT_EQ(0, MenuManager::getLoadedTextureCount());
    // The driver's count is checked beside the manager's list: a texture dropped from the list but
    // not from the driver would show here.
    EXPECT_EQ(before, Driver->getTextureCount());
}

TEST(MenuStrings, StrToLowerLowersInPlace)
{
    // An array and not a pointer to a literal, because the function writes into it. It returns the
    // same pointer, which lets a call be used inside an expression.
    char text[] = "Widget BTN_Ok 42 \xc3\x89";
    EXPECT_EQ(text, StrToLower(text));
    EXPECT_STREQ("widget btn_ok 42 \xc3\x89", text) << "other bytes stay";
    EXPECT_EQ(nullptr, StrToLower(nullptr));
}

// ---- the car rentals table ----

TEST(MenuCarRentals, RecordsTheBytesCannotHoldAreRefused)
{
    auto read = [](const std::string& bytes) {
        // The stream takes a pointer to bytes it could write to, so it gets a copy that lives
        // until the load is done.
        std::string copy = bytes;
        BufferStream stream(0, static_cast<int>(copy.size()), reinterpret_cast<unsigned char*>(&copy[0]));
        testing::internal::CaptureStdout();
        const bool ok = MenuManager::loadCarRentals(stream);
        testing::internal::GetCapturedStdout();
        return ok;
    };
    auto car = [](DataTableWriter& t, const std::string& icon, int id) {
        t.beginRecord().str(icon).i32(id).i32(100).i32(7).endRecord();
    };
    {
        DataTableWriter t;
        t.count(2);
        car(t, "car1", 10);
        // The reader has to go by the record's stated length and leave the extra number alone, so
        // a table with added fields can still be read.
        t.beginRecord().str("car2").i32(11).i32(200).i32(8).i32(99).endRecord(); // a longer record
        EXPECT_TRUE(read(t.str()));
        ASSERT_EQ(2, MenuManager::s_CarRentalDataCount);
        EXPECT_EQ(11, MenuManager::s_CarRentalData[1]->nameTextId);
        EXPECT_EQ(8, MenuManager::s_CarRentalData[1]->metatype);
        EXPECT_EQ(nullptr, MenuManager::s_CarRentalData[2]);
    }
    {
        DataTableWriter t;
        t.count(0);
        EXPECT_TRUE(read(t.str()));
        EXPECT_EQ(0, MenuManager::s_CarRentalDataCount);
        // An empty table is a null pointer, not an array with just the ending null, so the count
        // or the pointer must be looked at before the first entry.
        EXPECT_EQ(nullptr, MenuManager::s_CarRentalData);
    }
    const struct
    {
        const char* what;
        std::function<void(DataTableWriter&)> write;
        bool read;
        // The two kinds of lie end differently. A bad count refuses the table, with false and
        // nothing kept. A bad record ends the reading there, with true and the records before it
        // kept.
        int kept;
    } lies[] = {
        {"a count beyond the bytes", [&](DataTableWriter& t) { t.count(1000); car(t, "a", 1); }, false, 0},
        {"a negative count", [&](DataTableWriter& t) { t.count(-1); car(t, "a", 1); }, false, 0},
        {"a length beyond the bytes",
         [&](DataTableWriter& t) {
             t.count(2);
             car(t, "a", 1);
             t.beginRecord().str("b").i32(2).i32(3).i32(4).endRecord(5000);
         },
         true, 1},
        {"a name beyond its record",
         [&](DataTableWriter& t) {
             t.count(2);
             car(t, "a", 1);
             // The name claims 40 bytes and the record 20, while the 40 bytes of filling are
             // really in the stream. A check against the end of the stream would let this pass;
             // the name has to be held against its own record.
             t.beginRecord().str(40, "b").i32(2).i32(3).i32(4).raw(std::string(40, 'x')).endRecord(20);
         },
         true, 1},
        {"a record shorter than its numbers",
         [&](DataTableWriter& t) {
             t.count(2);
             car(t, "a", 1);
             t.beginRecord().str("bb").i32(2).endRecord();
             // A good record behind the bad one, and still just one is kept: reading stops at the
             // first bad record and does not skip over it.
             car(t, "c", 3);
         },
         true, 1},
        {"a negative length",
         [&](DataTableWriter& t) {
             t.count(1);
             t.beginRecord().str("b").i32(2).i32(3).i32(4).endRecord(-8);
         },
         true, 0},
    };
    for (const auto& lie : lies)
    {
        DataTableWriter t;
        lie.write(t);
        EXPECT_EQ(lie.read, read(t.str())) << lie.what;
        // The table is static and stays from one case to the next, so a kept count of 0 also shows
        // that the load replaced the table of the case before.
        EXPECT_EQ(lie.kept, MenuManager::s_CarRentalDataCount) << lie.what;
        if (MenuManager::s_CarRentalData)
        {
            EXPECT_EQ(nullptr, MenuManager::s_CarRentalData[MenuManager::s_CarRentalDataCount]) << lie.what;
        }
    }
    // This test has no fixture to tidy up after it, and the static table would otherwise outlive
    // it.
    MenuManager::freeCarRentals();
}

} // namespace

// The HUD's message pop-ups write the menu movie's fixed text fields: a
// text-pack text by id, a literal text whole, and nothing once closed.
TEST_F(MenuManagerTest, AMessagePopUpWritesItsFixedTextField)
{
    const int slot = 10; // "Texts.txtMissionCompleted"
    Message message(nullptr, slot, Message::NO_SHOW_ANIM, Message::NO_HIDE_ANIM);
    message.setMessage(4130, 2000, slot);
    // The pop-up writes its field from update, so the field is looked at after a step. With
    // neither a show nor a hide animation, one step of 16 ms is enough, well within the 2000
    // given.
    message.update(16);
    EXPECT_EQ(4130, Manager->getTextId(slot));
    ASSERT_NE(nullptr, Manager->getText(slot));
    EXPECT_STREQ(strings->getString(4130), Manager->getText(slot));
    message.clearMessage(true);
    message.update(16);
    EXPECT_EQ(-1, Manager->getTextId(slot));

    const std::string literal = "Race 3 of 5, a text longer than thirty-one characters";
    // No slot is passed this time, and the text still has to arrive in the field used before. An
    // id of -1 left by the clear above means that nothing old stands in its way.
    message.setMessage(literal.c_str(), 2000);
    message.update(16);
    ASSERT_NE(nullptr, Manager->getText(slot));
    EXPECT_EQ(literal, Manager->getText(slot));
}

// The menu screens' shared mechanics (focus, events, widgets) and the
// screens pushed over others: the yes/no question and its payment forms,
// the tutorial panels and the achievement pop-up, on the project's own
// menu movie, driven by touches and by the menu layer's events.
#include "MenuFixture.h"

#include "Gameplay/ScriptManager.h"
#include "States/MenuState_Dialogs.h"
#include "States/MenuWidget_Dialogs.h"
#include "display/sprite_instance.h"

namespace
{

using namespace testsupport;
using namespace menutest;

// A screen of the test with the base's event handling, noting every
// notification.
class PlainScreen : public MenuState
{
public:
    // Widgets are added in the order the slots are written, and that order decides which widget is
    // offered an event first, so a test can swap two slots to change who answers.
    PlainScreen(const char* name, std::initializer_list<int> slots) : MenuState(name)
    {
        for (int slot : slots)
            AddWidget(slot);
    }
    // Answering false here does not stop the event from being marked as handled: the list order
    // test gets its release back handled although this listener declined, so handling does not
    // hang on this answer.
    bool Notify(const MenuWidget* widget, int code) override
    {
        notes.push_back({widget, code});
        return false;
    }
    // Notes pile up in order of arrival until a test clears them. A changed listener adds a note
    // too, so a test that counts button notes must clear the list after its SetListener calls.
    std::vector<std::pair<const MenuWidget*, int>> notes;
};

class MenuDialogsTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        // The widgets made at set-up hid their clips; the clips of widgets
        // still to come would cover the dialogs' buttons.
        hideWidgetClips();
    }

    // The script manager is a singleton, and the last test forces a cinematic state on it. Tearing
    // it down after each test keeps that state out of the next one, and it goes before the base
    // fixture takes down the rest.
    void TearDown() override
    {
        ScriptManager::tearDown();
        MenuFixture::TearDown();
    }

    // Registers a screen under the name that Manager->push later takes. No test deletes the screen
    // after handing it to the menu layer; the returned pointer serves to read its notes or to make
    // it a listener.
    PlainScreen* plain(const char* name, std::initializer_list<int> slots = {})
    {
        auto* s = new PlainScreen(name, slots);
        Manager->getMenuFX()->RegisterState(s, "dummy");
        return s;
    }

    int frameOf(const char* path) { return find(path)->get_current_frame(); }

    // A clip event as the menu layer raises it, at a stage point in pixels.
    ZevezeRO::Event event(int type, const char* path, const char* name = nullptr, float x = 0, float y = 0)
    {
        // The path must lead to a clip that exists, since the clip is used without a null check. A
        // given name replaces only the event's name, not the clip, which lets a test send a name
        // that disagrees with the clip it came from. The point ends up in the clip's own
        // coordinates, in twips, so three pixels on the stage become 60.
        ZevezeRO::Event e;
        e.type = type;
        e.character = find(path);
        e.name = name ? name : e.character->get_name().c_str();
        const swf::point local = Manager->getMenuFX()->GetLocalPosition(e.character, x, y);
        e.x = local.x;
        e.y = local.y;
        return e;
    }
    // Sent through the menu layer to the screen it concerns.
    ZevezeRO::Event send(int type, const char* path, const char* name = nullptr, float x = 0, float y = 0)
    {
        // The same event object goes through the menu layer and is then returned, so the caller
        // can read what the handlers left in it, such as the handled flag and the path.
        ZevezeRO::Event e = event(type, path, name, x, y);
        Manager->getMenuFX()->SendEvent(e);
        return e;
    }

};

// ---- focus ----

TEST_F(MenuDialogsTest, GotFocusSortsTheWidgetsOfTheScreens)
{
    MenuWidget* repair = widget(MenuManager::SLOT_CAR_REPAIR);
    MenuWidget* splash = widget(MenuManager::SLOT_SPLASH);
    MenuWidget* popup = widget(MenuManager::SLOT_ACHIEVEMENT);
    plain("Below", {MenuManager::SLOT_CAR_REPAIR, MenuManager::SLOT_SPLASH});
    plain("Over", {MenuManager::SLOT_SPLASH});
    // Without animations a hidden widget's clip goes at once. The check below compares the clip's
    // visibility with the widget's own flag, and a running hide animation would keep the two
    // apart.
    Manager->enableAnims(false);
    popup->Show();

    Manager->push("Below", true);
    frames(4);
    // Taken once the first show has settled, to be compared after the next push: a second show
    // would move the clip to another frame.
    const int splashFrame = frameOf("widgetSplash");
    struct Row
    {
        const char* step;
        bool repairVisible, repairEnabled, splashVisible, popupVisible;
    };
    // The repair widget is compared twice, by its own flag and by its clip, since a widget can
    // count as hidden while its clip is still drawn.
    auto check = [&](const Row& r) {
        EXPECT_EQ(r.repairVisible, repair->IsVisible()) << r.step;
        EXPECT_EQ(r.repairVisible, repair->GetClip()->get_visible()) << r.step;
        EXPECT_EQ(r.repairEnabled, repair->IsEnabled()) << r.step;
        EXPECT_EQ(r.splashVisible, splash->IsVisible()) << r.step;
        EXPECT_EQ(r.popupVisible, popup->IsVisible()) << r.step;
    };
    check({"own widgets shown", true, true, true, true});

    // A modal screen leaves the others on screen, their buttons disabled.
    Manager->push("Confirm", true);
    // The repair widget belongs to the screen below, so it must stay visible but stop answering.
    check({"under a modal screen", true, false, true, true});
    EXPECT_TRUE(widget(MenuManager::SLOT_CONFIRM)->IsVisible());
    Manager->pop(true);
    check({"back on top: re-enabled", true, true, true, true});

    // A plain screen hides what is not its own and hides by itself; its
    // own widget stays without a new "show".
    Manager->push("Over", true);
    // The repair widget is hidden here, yet it still counts as enabled: a plain screen takes
    // widgets away by visibility, and only the modal one disabled them.
    check({"under a plain screen", false, true, true, true});
    EXPECT_EQ(splashFrame, frameOf("widgetSplash")) << "no new show animation";

    // Depth 2 closing leaves every widget; the last screen hides the
    // auto-hiding ones and keeps the pop-up.
    Manager->pop(true);
    check({"depth 2 closed: the one below shows its own again", true, true, true, true});
    Manager->pop(true);
    // The pop-up was shown by hand and belongs to neither screen. It outlives the last one because
    // it does not hide automatically, while the splash widget does.
    check({"depth 1 closed", false, true, false, true});
}

TEST_F(MenuDialogsTest, AChangedListenerHearsCodeZeroOnce)
{
    // The first call clears whatever listener set-up may have left, so the counts start from a
    // known state. Going from A to B tells A alone, going from B to none tells B alone, and
    // setting none a second time changes nothing, which leaves one note each.
    PlainScreen* a = plain("A");
    PlainScreen* b = plain("B");
    MenuWidget* w = widget(MenuManager::SLOT_CAR_REPAIR);
    w->SetListener(nullptr);
    w->SetListener(a);
    w->SetListener(a);
    EXPECT_TRUE(a->notes.empty()) << "the same listener again sends nothing";
    w->SetListener(b);
    ASSERT_EQ(1u, a->notes.size());
    EXPECT_EQ(w, a->notes[0].first);
    EXPECT_EQ(0, a->notes[0].second);
    w->SetListener(nullptr);
    w->SetListener(nullptr);
    EXPECT_EQ(1u, b->notes.size());
    EXPECT_EQ(1u, a->notes.size());
}

// ---- events ----

TEST_F(MenuDialogsTest, ARollOverOfAButtonMovesTheFocusEvenWithoutWidgets)
{
    // With no widgets in the screen, a handled roll-over can only come from the screen's own event
    // handling.
    plain("Empty");
    Manager->push("Empty", true);
    // The last row sends the real btnNo clip under the name "xbtnNo". It must not move the focus,
    // so for a roll-over the event's name counts and "btn" has to stand at its start. Enabling and
    // disabling are looser and accept "btn" anywhere in the name.
    struct
    {
        const char* path;
        const char* name;
        bool moves;
    } cases[] = {
        {"widgetConfirm.btnYes", nullptr, true},
        {"widgetTutoBlock.group.btnOk", nullptr, true},
        {"widgetConfirm.btnNo", "xbtnNo", false},
    };
    for (const auto& c : cases)
    {
        // Focus and cursor count outlive an event, so both are reset for each row; otherwise the
        // last row would still show the button focused by the one before.
        Manager->clearFocus();
        Manager->setConsumedCursors(0);
        const ZevezeRO::Event e = send(ZevezeRO::EVENT_ROLL_OVER, c.path, c.name);
        EXPECT_EQ(c.moves, e.handled) << c.path;
        EXPECT_EQ(c.moves ? 1 : 0, Manager->consumedCursors()) << c.path;
        EXPECT_EQ(c.moves ? find(c.path) : nullptr, Manager->getMenuFX()->GetFocus(0)) << c.path;
    }
}

TEST_F(MenuDialogsTest, WidgetsAreOfferedEventsInListOrderUntilOneHandlesIt)
{
    // This screen is never pushed; it only receives notes. The two widgets under test share the
    // clip "widgetConfirm", so one release fits both and only their order in the screen's list
    // tells which one takes it.
    PlainScreen* listener = plain("Listener");
    plain("ConfirmFirst", {MenuManager::SLOT_CONFIRM, MenuManager::SLOT_CONFIRM_PAYMENT});
    plain("PaymentFirst", {MenuManager::SLOT_CONFIRM_PAYMENT, MenuManager::SLOT_CONFIRM});
    MenuWidget* confirm = widget(MenuManager::SLOT_CONFIRM);
    MenuWidget* payment = widget(MenuManager::SLOT_CONFIRM_PAYMENT);
    for (const char* name : {"ConfirmFirst", "PaymentFirst"})
    {
        Manager->push(name, true);
        confirm->SetListener(listener);
        payment->SetListener(listener);
        // Cleared after the listeners are set, because the second round starts with the code-zero
        // notes left when the first round took the listeners away.
        listener->notes.clear();
        Manager->setConsumedCursors(0);
        const ZevezeRO::Event e = send(ZevezeRO::EVENT_RELEASE, "widgetConfirm.btnYes");
        EXPECT_TRUE(e.handled);
        EXPECT_EQ(1, Manager->consumedCursors());
        ASSERT_EQ(1u, listener->notes.size()) << name;
        EXPECT_EQ(std::strcmp(name, "ConfirmFirst") == 0 ? confirm : payment, listener->notes[0].first) << name;
        EXPECT_STREQ("widgetConfirm.btnYes", e.path);

        // Handled on arrival: consumed, offered to no widget.
        listener->notes.clear();
        // Given straight to the current screen with the flag already set. The cursor count was not
        // reset since the first release, so consuming this one too brings it from 1 to 2.
        ZevezeRO::Event handled = event(ZevezeRO::EVENT_RELEASE, "widgetConfirm.btnYes");
        handled.handled = true;
        Manager->getMenuFX()->GetCurrentState()->OnEvent(handled);
        EXPECT_TRUE(listener->notes.empty());
        EXPECT_EQ(2, Manager->consumedCursors());
        // The listeners are detached before the screens close, so nothing that happens during
        // closing is noted.
        confirm->SetListener(nullptr);
        payment->SetListener(nullptr);
        Manager->popAll(true);
    }
}

TEST_F(MenuDialogsTest, EventPathsJoinTheNamesFromTheRootWithoutABound)
{
    // The helper does not fill the path field. EventPath does so while it builds its answer, which
    // is why the field is read only after the call.
    ZevezeRO::Event e = event(ZevezeRO::EVENT_RELEASE, "widgetTutoBlock.group.btnOk");
    EXPECT_EQ("widgetTutoBlock.group.btnOk", MenuWidget::EventPath(e));
    EXPECT_STREQ("widgetTutoBlock.group.btnOk", e.path);

    // Names longer than the event's field: the whole path is answered, the
    // field keeps its first 255 characters.
    ZevezeRO::Event longer = event(ZevezeRO::EVENT_RELEASE, "widgetTutoBlock.group.btnOk");
    const std::string longName(300, 'g');
    find("widgetTutoBlock.group")->set_name(longName.c_str());
    // The full path has 16 + 300 + 6 = 322 characters, counting the dots. The field therefore
    // keeps "widgetTutoBlock." and 239 of the 300 letters, while the returned string has them all.
    const std::string full = "widgetTutoBlock." + longName + ".btnOk";
    EXPECT_EQ(full, MenuWidget::EventPath(longer));
    EXPECT_EQ(full.substr(0, 255), std::string(longer.path));
    EXPECT_EQ(full, MenuWidget::EventPath(longer)) << "a cut stored path is built again";

    // No character: empty.
    ZevezeRO::Event none;
    EXPECT_EQ("", MenuWidget::EventPath(none));
}

TEST_F(MenuDialogsTest, ADeadParentEndsAnEventPath)
{
    // The smart pointer keeps the button alive while its parent is collected. With a plain pointer
    // the button could go together with the group.
    swf::smart_ptr<swf::character> ok = find("widgetTutoBlock.group.btnOk");
    swf::character* group = find("widgetTutoBlock.group");
    static_cast<swf::sprite_instance*>(find("widgetTutoBlock"))->remove_display_object(group);
    // The raw pointer is dropped at once, since the group may be freed during the frames that
    // follow.
    group = nullptr;
    // The player collects every two seconds of movie time.
    plain("Any", {MenuManager::SLOT_SPLASH});
    Manager->push("Any", true);
    // The frames must add up to more than one collection interval, or the group could still be
    // alive and the path would not end at the button.
    frames(70);
    ASSERT_EQ(nullptr, find("widgetTutoBlock.group"));
    // Filled by hand, because the helper looks its clip up by path and the button can no longer be
    // reached from the root.
    ZevezeRO::Event e;
    e.character = ok.get_ptr();
    e.name = "btnOk";
    EXPECT_EQ("btnOk", MenuWidget::EventPath(e));
    EXPECT_EQ(nullptr, ok->get_parent());
}

// ---- widgets ----

TEST_F(MenuDialogsTest, HideWithAndWithoutAHideLabel)
{
    MenuWidget* repair = widget(MenuManager::SLOT_CAR_REPAIR);
    repair->Show();
    // The widget's flag turns at once, while the clip stays until the animation is over. Code that
    // asks whether something is still drawn has to look at the clip.
    repair->Hide(true);
    EXPECT_FALSE(repair->IsVisible());
    EXPECT_TRUE(repair->GetClip()->get_visible()) << "its hide animation runs";

    // A clip without "hide" goes at once, animated or not.
    MenuWidget group("widgetTutorial.group");
    // Making a widget already hides its clip, before any Show or Hide.
    EXPECT_FALSE(group.GetClip()->get_visible());
    group.Show();
    EXPECT_TRUE(group.GetClip()->get_visible());
    group.Hide(true);
    EXPECT_FALSE(group.IsVisible());
    EXPECT_FALSE(group.GetClip()->get_visible());

    // A missing clip: nothing to show or hide, and no crash.
    MenuWidget missing("widgetNowhere");
    EXPECT_EQ(nullptr, missing.GetClip());
    missing.Show();
    missing.Hide(true);
    missing.Enable();
    missing.Disable();
    EXPECT_FALSE(missing.IsVisible());
}

TEST_F(MenuDialogsTest, EnableAndDisableSkipInvisibleButtons)
{
    // A second widget over the blocking tutorial's clip, made here so that no screen shows, hides
    // or enables it during the test.
    MenuWidget panel("widgetTutoBlock");
    panel.Show();
    ZevezeRO& menu = *Manager->getMenuFX();
    // Hidden before the Disable, so that the walk over the buttons passes it by and its enabled
    // state stays as it was.
    menu.SetVisible("widgetTutoBlock.group.btnClose", false);
    panel.Disable();
    EXPECT_FALSE(panel.IsEnabled());
    EXPECT_FALSE(enabled("widgetTutoBlock.group.btnOk"));
    EXPECT_FALSE(enabled("widgetTutoBlock.group.btnScroll"));
    EXPECT_TRUE(enabled("widgetTutoBlock.group.btnClose")) << "an invisible button stays enabled";

    // Turned off by hand, so that an Enable reaching the hidden button would show up as a change.
    menu.SetEnabled("widgetTutoBlock.group.btnClose", false);
    panel.Enable();
    EXPECT_TRUE(panel.IsEnabled());
    EXPECT_TRUE(enabled("widgetTutoBlock.group.btnOk"));
    EXPECT_FALSE(enabled("widgetTutoBlock.group.btnClose")) << "an invisible branch is not touched";

    // "btn" anywhere in the name makes a button.
    find("widgetTutoBlock.group.btnOk")->set_name("okbtn");
    // Enable has just switched this button on under its old name, so finding it disabled
    // afterwards proves that the new name was recognised too.
    panel.Disable();
    EXPECT_FALSE(enabled("widgetTutoBlock.group.okbtn"));
}

TEST_F(MenuDialogsTest, AScriptRemovingAWidgetClipLeavesTheWidgetWithout)
{
    MenuWidget* repair = widget(MenuManager::SLOT_CAR_REPAIR);
    ASSERT_NE(nullptr, repair->GetClip());
    auto* root = static_cast<swf::sprite_instance*>(Manager->getMenuFX()->GetFlashRoot());
    // Taken off the root directly, as a movie script could do, without the widget being told.
    root->remove_display_object(repair->GetClip());
    // The player collects every two seconds of movie time.
    plain("Any", {MenuManager::SLOT_SPLASH});
    Manager->push("Any", true);
    frames(70);
    // The widget does not keep its clip alive: once the clip is collected GetClip answers null, so
    // a caller must check it each time rather than hold on to an earlier answer. Show and Hide
    // must cope with that as well.
    EXPECT_EQ(nullptr, repair->GetClip());
    repair->Show();
    repair->Hide(true);
}

// ---- the yes/no question ----

TEST_F(MenuDialogsTest, ConfirmAnswersAndClosesSilently)
{
    startSound();
    MenuWidget* repair = widget(MenuManager::SLOT_CAR_REPAIR);
    plain("Below", {MenuManager::SLOT_CAR_REPAIR});
    auto* confirm = static_cast<Menus::Confirm*>(Manager->getState("Confirm"));
    ASSERT_NE(nullptr, confirm);
    EXPECT_TRUE(confirm->IsModal());
    struct
    {
        const char* button;
        bool confirmed;
    } taps[] = {{"widgetConfirm.btnYes", true}, {"widgetConfirm.btnNo", false}};
    for (const auto& t : taps)
    {
        Manager->push("Below", true);
        // Set before the push, so that the text is already right when the question comes up.
        confirm->SetMessage(Menus::Confirm::MESSAGE_QUIT);
        Manager->push("Confirm", true);
        // Drops the sounds made while opening, so that the empty list checked after the tap speaks
        // for the closing alone.
        takeSounds();
        EXPECT_EQ(english(4125), text("widgetConfirm.txtMessage"));
        EXPECT_STREQ("Yes", text("widgetConfirm.btnYes.text"));
        EXPECT_STREQ("No", text("widgetConfirm.btnNo.text"));
        EXPECT_TRUE(repair->IsVisible()) << "the screen below stays";
        EXPECT_FALSE(repair->IsEnabled());
        frames(3);
        // The payment widget on the same clip, hidden, leaves it shown.
        ASSERT_TRUE(visible("widgetConfirm"));
        tapClip(t.button);
        frames(3);
        EXPECT_TRUE(Manager->isCurrentState("Below")) << t.button;
        // Read after the screen has closed: the answer stays with the screen until it next takes
        // the focus, so the one who asked can still fetch it.
        EXPECT_EQ(t.confirmed, confirm->Confirmed()) << t.button;
        EXPECT_TRUE(takeSounds().empty()) << "closed without a sound";
        EXPECT_TRUE(repair->IsEnabled());
        Manager->popAll(true);
    }
}

TEST_F(MenuDialogsTest, ConfirmClosesOnAnyOfItsButtonsButNotOnOthers)
{
    auto* confirm = static_cast<Menus::Confirm*>(Manager->getState("Confirm"));
    Manager->push("Confirm", true);
    // Outside "widgetConfirm.btn...": left to the clip's own script.
    ZevezeRO::Event outside = send(ZevezeRO::EVENT_RELEASE, "widgetTutorial.group.btnClose", "btnYes");
    EXPECT_FALSE(outside.handled);
    EXPECT_TRUE(Manager->isCurrentState("Confirm"));
    ZevezeRO::Event press = send(ZevezeRO::EVENT_PRESS, "widgetConfirm.btnYes");
    EXPECT_FALSE(press.handled) << "releases only";

    send(ZevezeRO::EVENT_RELEASE, "widgetConfirm.btnYes");
    EXPECT_TRUE(confirm->Confirmed());
    EXPECT_EQ(0, Manager->getDepth());
    // A name outside the button table still closes, with no.
    Manager->push("Confirm", true);
    EXPECT_FALSE(confirm->Confirmed()) << "the answer is cleared when it takes the focus";
    // The clip is still one of the question's own, so the release is taken and the screen closes,
    // but the name matches no entry: the pressed button becomes -1 and the answer stays no.
    ZevezeRO::Event unknown = send(ZevezeRO::EVENT_RELEASE, "widgetConfirm.btnNo", "btnMaybe");
    EXPECT_TRUE(unknown.handled);
    EXPECT_EQ(0, Manager->getDepth());
    EXPECT_FALSE(confirm->Confirmed());
    EXPECT_EQ(-1, static_cast<Widgets::Dialog*>(widget(MenuManager::SLOT_CONFIRM))->GetPressedButton());
}

TEST_F(MenuDialogsTest, ABribeShowsItsMessageAndTheAmountInGreen)
{
    auto* bribe = static_cast<Menus::CopBribe*>(Manager->getState("CopBribe"));
    ASSERT_NE(nullptr, bribe);
    ASSERT_NE(nullptr, Manager->getState("CarRepair"));
    // The bribe screen lists the payment widget alone. That widget shares its clip with the plain
    // question, so the visibility checks below make sure that only one of the two counts as shown.
    EXPECT_EQ(MenuManager::SLOT_CONFIRM_PAYMENT, bribe->GetWidgets()[0]);
    EXPECT_EQ(1, bribe->GetWidgets().size());
    bribe->SetMessage(Menus::ConfirmPayment::MESSAGE_BRIBE);
    bribe->SetPrice(250);
    Manager->push("CopBribe", true);
    EXPECT_EQ(english(12383) + " <font color=\"#00CC66\">$250</font>", text("widgetConfirm.txtMessage"));
    EXPECT_TRUE(widget(MenuManager::SLOT_CONFIRM_PAYMENT)->IsVisible());
    EXPECT_FALSE(widget(MenuManager::SLOT_CONFIRM)->IsVisible());
    send(ZevezeRO::EVENT_RELEASE, "widgetConfirm.btnYes");
    EXPECT_TRUE(bribe->Confirmed());
    EXPECT_EQ(0, Manager->getDepth());

    // Without a message, the amount alone; a long message is not cut.
    auto* repair = static_cast<Menus::CarRepair*>(Manager->getState("CarRepair"));
    // -1 stands for no message. The blank before the amount stays, and the price is grouped in
    // thousands, so 1234567 reads $1,234,567.
    repair->SetMessage(-1);
    repair->SetPrice(1234567);
    Manager->push("CarRepair", true);
    EXPECT_STREQ(" <font color=\"#00CC66\">$1,234,567</font>", text("widgetConfirm.txtMessage"));
}

// ---- tutorials ----

TEST_F(MenuDialogsTest, ATutorialShowsItsTextsAndScrollsALongOne)
{
    startSound();
    // The first id is the title and the second the text. This text must be taller than the panel,
    // or there would be nothing to scroll; the height is asserted before any dragging.
    Manager->setTutorialIds(12414, 12415);
    Manager->push("Tutorial", true);
    EXPECT_EQ((std::vector<int>{Menus::Tutorial::SOUND_SHOW}), takeSounds());
    auto* panel = static_cast<Widgets::Tutorial*>(widget(MenuManager::SLOT_TUTORIAL));
    EXPECT_STREQ("Trying again", text("widgetTutorial.group.txtTitle"));
    ASSERT_GT(panel->GetTextHeight(), Widgets::Tutorial::FITTING_HEIGHT);
    EXPECT_FALSE(visible("widgetTutorial.group.arrowUp"));
    EXPECT_TRUE(visible("widgetTutorial.group.arrowDown"));

    const char* scroller = "widgetTutorial.group.btnScroll";
    // The press at 200 sets the point from which the whole table below is measured.
    EXPECT_TRUE(send(ZevezeRO::EVENT_PRESS, scroller, nullptr, 100, 200).handled);
    EXPECT_TRUE(panel->IsCursorPressed());
    // 60 twips (three pixels) up is one frame; the drag's own base holds.
    const struct
    {
        float y;
        int frame;
        bool up, down;
    } drags[] = {{200, 0, false, true},   {197, 1, true, true},   {196, 1, true, true}, {194, 2, true, true},
                 {200, 0, false, true},   {210, 0, false, true},  {100, 24, true, false},
                 {0, 24, true, false}};
    for (const auto& d : drags)
    {
        EXPECT_TRUE(send(ZevezeRO::EVENT_DRAG, scroller, nullptr, 100, d.y).handled);
        EXPECT_EQ(d.frame, panel->GetScrollFrame()) << d.y;
        EXPECT_EQ(d.frame, frameOf(scroller)) << d.y;
        EXPECT_EQ(d.up, visible("widgetTutorial.group.arrowUp")) << d.y;
        EXPECT_EQ(d.down, visible("widgetTutorial.group.arrowDown")) << d.y;
    }
    // A release elsewhere ends the drag and stays the clip's; the next one
    // starts from where the text was left.
    EXPECT_FALSE(send(ZevezeRO::EVENT_RELEASE, scroller).handled);
    EXPECT_FALSE(panel->IsCursorPressed());
    // The text was left at frame 24. Dragging 30 pixels down is 600 twips, ten frames back, which
    // gives 14; a drag that forgot the old position would end at 0.
    send(ZevezeRO::EVENT_PRESS, scroller, nullptr, 100, 100);
    send(ZevezeRO::EVENT_DRAG, scroller, nullptr, 100, 100);
    send(ZevezeRO::EVENT_DRAG, scroller, nullptr, 100, 130);
    EXPECT_EQ(14, panel->GetScrollFrame());

    // The close button closes silently, with the panel's own sound.
    takeSounds();
    EXPECT_TRUE(send(ZevezeRO::EVENT_RELEASE, "widgetTutorial.group.btnClose").handled);
    EXPECT_EQ(0, Manager->getDepth());
    EXPECT_EQ((std::vector<int>{Menus::Tutorial::SOUND_CLOSE}), takeSounds());
}

TEST_F(MenuDialogsTest, AShortTutorialTextDoesNotScroll)
{
    // The title's id is used for the text as well, which gives a text short enough to fit.
    Manager->setTutorialIds(12414, 12414);
    Manager->push("Tutorial", true);
    auto* panel = static_cast<Widgets::Tutorial*>(widget(MenuManager::SLOT_TUTORIAL));
    EXPECT_LE(panel->GetTextHeight(), Widgets::Tutorial::FITTING_HEIGHT);
    EXPECT_FALSE(visible("widgetTutorial.group.arrowDown"));
    const char* scroller = "widgetTutorial.group.btnScroll";
    send(ZevezeRO::EVENT_PRESS, scroller, nullptr, 100, 200);
    // The panel still takes the drag as its own although nothing can move, so the event goes no
    // further.
    EXPECT_TRUE(send(ZevezeRO::EVENT_DRAG, scroller, nullptr, 100, 100).handled);
    EXPECT_EQ(0, panel->GetScrollFrame());
    EXPECT_FALSE(visible("widgetTutorial.group.arrowDown"));
}

TEST_F(MenuDialogsTest, APressedTutorialPanelTakesTheFramesTouch)
{
    plain("Empty");
    Manager->push("Empty", true);
    Manager->setTutorialIds(12414, 12415);
    Manager->push("Tutorial", true);
    auto* panel = static_cast<Widgets::Tutorial*>(widget(MenuManager::SLOT_TUTORIAL));
    // Each frame counts its consumed cursors anew, so the 0 here, the 1 while the panel is held
    // and the 0 after the drag has ended each speak for a single frame.
    frame();
    EXPECT_EQ(0, Manager->consumedCursors());
    send(ZevezeRO::EVENT_PRESS, "widgetTutorial.group.btnScroll", nullptr, 100, 200);
    ASSERT_TRUE(panel->IsCursorPressed());
    frame();
    EXPECT_EQ(1, Manager->consumedCursors()) << "held, with no event of its own this frame";
    // A focus loss during a drag ends it.
    send(ZevezeRO::EVENT_DRAG, "widgetTutorial.group.btnScroll", nullptr, 100, 190);
    // Unlike a release outside the buttons, which ends the drag but is left to the clip, the loss
    // of focus is reported as handled.
    EXPECT_TRUE(send(ZevezeRO::EVENT_FOCUS_OUT, "widgetTutorial.group.btnScroll").handled);
    EXPECT_FALSE(panel->IsCursorPressed());
    frame();
    EXPECT_EQ(0, Manager->consumedCursors());
}

TEST_F(MenuDialogsTest, TheBlockingTutorialClosesOnItsOk)
{
    startSound();
    // This screen has a widget and clip of its own, with the close button hidden, so the OK button
    // is the one to tap. The sounds are the same as those of the plain tutorial.
    Manager->setTutorialIds(12416, 12417);
    Manager->push("BlockingTutorial", true);
    EXPECT_EQ((std::vector<int>{Menus::Tutorial::SOUND_SHOW}), takeSounds());
    EXPECT_TRUE(widget(MenuManager::SLOT_BLOCKING_TUTORIAL)->IsVisible());
    EXPECT_FALSE(widget(MenuManager::SLOT_TUTORIAL)->IsVisible());
    EXPECT_FALSE(visible("widgetTutoBlock.group.btnClose"));
    EXPECT_STREQ("OK", text("widgetTutoBlock.group.btnOk.text"));
    EXPECT_EQ(english(12416), text("widgetTutoBlock.group.txtTitle"));
    frames(3);
    tapClip("widgetTutoBlock.group.btnOk");
    frames(3);
    EXPECT_EQ(0, Manager->getDepth());
    EXPECT_EQ((std::vector<int>{Menus::Tutorial::SOUND_CLOSE}), takeSounds());
}

// ---- the achievement pop-up ----

TEST_F(MenuDialogsTest, ThePopUpStaysItsTimeWhileMenusOpenAndClose)
{
    // The achievement screen is never pushed here. Its widget is shown by hand over whatever
    // screen is open, so it must survive the pushes and pops of others without a screen of its
    // own.
    plain("Pause", {MenuManager::SLOT_CAR_REPAIR});
    auto* screen = static_cast<Menus::Achievement*>(Manager->getState("Achievement"));
    ASSERT_NE(nullptr, screen);
    MenuWidget* popup = widget(MenuManager::SLOT_ACHIEVEMENT);
    EXPECT_FALSE(popup->AutoHide());
    // What the script update does with a completed achievement.
    screen->SetAchievement(12414, 0);
    popup->Show();
    popup->UpdateLocalization();
    // Called after the pop-up is shown, to check that a reset of the widgets' visibility does not
    // take it away.
    Manager->resetWidgetVisibility();
    EXPECT_EQ(english(12428), text("widgetAchievement.anim.txtAchievement"));
    EXPECT_STREQ("Trying again", text("widgetAchievement.anim.txtName"));
    const int storyFrame = frameOf("widgetAchievement.anim.icon");
    EXPECT_GT(storyFrame, 0);

    int elapsed = 0;
    // Fifty frames of 100 ms make five seconds, with the other screen opened after one second and
    // everything closed after three. Flag and clip are checked in every frame, so even a short
    // flicker at a change of screen would fail.
    for (; elapsed < 5000; elapsed += 100)
    {
        if (elapsed == 1000)
            Manager->push("Pause");
        if (elapsed == 3000)
            Manager->popAll();
        frame(100);
        ASSERT_TRUE(popup->IsVisible()) << elapsed;
        ASSERT_TRUE(popup->GetClip()->get_visible()) << elapsed;
    }
    EXPECT_STREQ("Trying again", text("widgetAchievement.anim.txtName"));
    popup->Hide(true);
    EXPECT_TRUE(popup->GetClip()->get_visible()) << "its hide animation";
    frames(6);
    EXPECT_FALSE(popup->GetClip()->get_visible());
    EXPECT_TRUE(Manager->areWidgetsAllHidden());

    // A category outside the table shows no icon.
    Manager->getMenuFX()->GotoFrame("widgetAchievement.anim.icon", 0, false);
    screen->SetAchievement(12429, 1);
    screen->SetAchievement(12429, -1);
    EXPECT_EQ(0, frameOf("widgetAchievement.anim.icon"));
    EXPECT_EQ(12429, static_cast<Widgets::Achievement*>(popup)->GetTitle());
}

TEST_F(MenuDialogsTest, TheAchievementScreenPopsItselfWhenItsTimeIsOutOrACinematicRuns)
{
    startSound();
    Manager->push("Achievement", true);
    EXPECT_EQ((std::vector<int>{Menus::Achievement::SOUND_SHOW}), takeSounds());
    EXPECT_TRUE(widget(MenuManager::SLOT_ACHIEVEMENT)->IsVisible());
    // 49 frames make 4.9 seconds and the screen is still open; two more make 5.1 and it has gone.
    // The limit is thus only pinned between those two, which leaves room for the frame in which
    // the screen closes.
    frames(49, 100);
    EXPECT_TRUE(Manager->isCurrentState("Achievement"));
    frames(2, 100);
    EXPECT_EQ(0, Manager->getDepth());
    EXPECT_TRUE(takeSounds().empty());

    // Pushed again, the screen starts its time afresh. Only 200 ms have passed at the final check,
    // so the cinematic must be what closed it, not the clock.
    Manager->push("Achievement", true);
    frame(100);
    ScriptManager::getInstance()->forceCinematicState(1);
    frame(100);
    EXPECT_EQ(0, Manager->getDepth());
}

} // namespace

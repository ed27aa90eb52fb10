// MenuFX: the stack of menu screens, their hooks, statuses and labels,
// hiding clips, events routed to the screen they concern, default focus.
#include "FxTestSupport.h"

#include "fx/MenuFX.h"

#include <memory>

namespace
{

using namespace fxtest;
using testsupport::TimelineBuilder;
using Frame = testsupport::TimelineBuilder::Frame;
using Strings = std::vector<std::string>;

Strings& hooks()
{
    static Strings lines;
    return lines;
}

// Notes every hook as "<name>.<hook>"; may refuse events.
class RecordingState : public MenuFX::State
{
public:
    explicit RecordingState(const char* name) : MenuFX::State(name) {}

    void Create() override { note("Create"); }
    void Show() override { note("Show"); }
    void Hide() override { note("Hide"); }
    void GotFocus() override { note("GotFocus"); }
    void LostFocus() override { note("LostFocus"); }
    void Update(int) override { note("Update"); }
    void OnEvent(ZevezeRO::Event& e) override { note("OnEvent " + std::to_string(e.type) + " " + e.name); }
    void OnFSCommand(const char* command, const char*) override { note(std::string("OnFSCommand ") + command); }
    bool CanHandleEvent(ZevezeRO::Event&) override { return accept; }

    bool accept = true;

private:
    void note(const std::string& what) { hooks().push_back(std::string(GetName()) + "." + what); }
};

// Screens "A" (labels show, focus_out, focus_in, hide), "B" (show, hide),
// "C" (none), each holding a button "btn<name>" that takes "released"
// (playing two frames on) and a second, hidden button; "dummy" and a button
// "btnOut" outside every screen. A "hide" or "show" plays one frame on and
// stops.
std::vector<std::uint8_t> menuMovie()
{
    const std::vector<std::uint8_t> stop = stopCode();
    TimelineBuilder t;
    t.square(1, 400);
    t.sprite(2, {Frame().place(1, 1).action(stop), Frame().label("released"), Frame(), Frame().action(stop)});
    t.sprite(10, {Frame().place(1, 2, "btnA", 0, 0).place(2, 2, "btnA2", 1000, 0).action(stop),
                  Frame().label("show"), Frame().action(stop), Frame().label("focus_out").action(stop),
                  Frame().label("focus_in").action(stop), Frame().label("hide"), Frame().action(stop)});
    t.sprite(11, {Frame().place(1, 2, "btnB", 0, 2000).action(stop), Frame().label("show"), Frame().action(stop),
                  Frame().label("hide"), Frame().action(stop)});
    t.sprite(12, {Frame().place(1, 2, "btnC", 0, 4000).action(stop)});
    t.sprite(13, {Frame().action(stop)});
    return t.movie({Frame()
                        .place(1, 10, "A")
                        .place(2, 11, "B")
                        .place(3, 12, "C")
                        .place(4, 13, "dummy")
                        .place(5, 2, "btnOut", 6000, 6000)});
}

class MenuFXTest : public FxTest
{
protected:
    void SetUp() override
    {
        FxTest::SetUp();
        hooks().clear();
        ASSERT_NO_FATAL_FAILURE(load(menu, menuMovie()));
        menu.Update(50, false);
        for (const char* name : {"A", "B", "C"})
        {
            states.emplace_back(new RecordingState(name));
            menu.RegisterState(states.back().get(), nullptr);
        }
        hooks().clear();
    }

    void TearDown() override
    {
        menu.Unload();
        states.clear();
        FxTest::TearDown();
    }

    RecordingState* state(int i) { return states[static_cast<std::size_t>(i)].get(); }
    Strings takeHooks()
    {
        Strings out;
        out.swap(hooks());
        return out;
    }
    int frameOf(const char* path) { return menu.Find(path)->get_current_frame(); }

    MenuFX menu;
    std::vector<std::unique_ptr<RecordingState>> states;
};

TEST_F(MenuFXTest, RegisteringBindsAndHidesTheClips)
{
    EXPECT_EQ(menu.Find("A"), state(0)->GetClip());
    EXPECT_FALSE(menu.Find("A")->get_visible());
    EXPECT_EQ(&menu, state(1)->GetOwner());
    EXPECT_EQ(state(1), menu.GetState("B"));
    EXPECT_EQ(nullptr, menu.GetState("b"));
    EXPECT_EQ(0, state(2)->GetStatus());
    EXPECT_EQ(&menu, menu.GetEventListener());

    // Under a named clip; without a clip the state is kept clipless, logged.
    RecordingState shared("Shared"), lost("Lost");
    menu.RegisterState(&shared, "dummy");
    fxLog().clear();
    menu.RegisterState(&lost, "nowhere");
    EXPECT_EQ(menu.Find("dummy"), shared.GetClip());
    EXPECT_EQ(nullptr, lost.GetClip());
    int lines = 0;
    for (const std::string& line : fxLog())
    {
        if (line.find("MenuFX::RegisterState") != std::string::npos)
            ++lines;
    }
    EXPECT_EQ(1, lines);
    EXPECT_EQ((Strings{"Shared.Create", "Lost.Create"}), takeHooks());
    menu.PushMenu("Lost");
    EXPECT_EQ(&lost, menu.GetCurrentState());
    EXPECT_EQ(menu.GetFlashRoot(), menu.GetContext());
    // A long name is cut to 63 characters.
    RecordingState longName(std::string(100, 'x').c_str());
    EXPECT_EQ(63u, std::string(longName.GetName()).size());
}

TEST_F(MenuFXTest, PushPushPop)
{
    menu.PushMenu("A");
    EXPECT_EQ((Strings{"A.Show", "A.GotFocus"}), takeHooks());
    EXPECT_EQ(1, state(0)->GetStatus());
    EXPECT_TRUE(menu.Find("A")->get_visible());
    EXPECT_EQ(menu.Find("A"), menu.GetContext());
    EXPECT_EQ(1, frameOf("A")); // "show"

    menu.PushMenu("B");
    EXPECT_EQ((Strings{"A.LostFocus", "B.Show", "B.GotFocus"}), takeHooks());
    EXPECT_EQ(4, state(0)->GetStatus());
    EXPECT_EQ(3, frameOf("A")); // "focus_out"
    EXPECT_EQ(2, menu.GetMenuDepth());
    EXPECT_TRUE(menu.IsStateInStack(state(0)));

    menu.PopMenu();
    EXPECT_EQ((Strings{"B.LostFocus", "B.Hide", "A.GotFocus"}), takeHooks());
    EXPECT_EQ(2, state(1)->GetStatus());
    EXPECT_EQ(3, state(0)->GetStatus());
    EXPECT_EQ(4, frameOf("A")); // "focus_in"
    EXPECT_EQ(3, frameOf("B")); // "hide"
    EXPECT_EQ(menu.Find("A"), menu.GetContext());
    EXPECT_FALSE(menu.IsStateInStack(state(1)));

    // B lacks "focus_out": covered, it plays "hide" and is hiding.
    menu.SwitchMenu("B");
    menu.PushMenu("C");
    EXPECT_EQ(2, state(1)->GetStatus());
    EXPECT_EQ(3, frameOf("B"));
    // C has no labels at all: covered, its status stays shown.
    menu.PushMenu("A");
    EXPECT_EQ(1, state(2)->GetStatus());
    menu.PopMenu();
    EXPECT_EQ(0, frameOf("C")); // no "focus_in", no "show"
    EXPECT_EQ(3, state(2)->GetStatus());
}

TEST_F(MenuFXTest, SwitchAndPopTheLast)
{
    menu.PushMenu("C");
    menu.PushMenu("A");
    takeHooks();
    menu.SwitchMenu("B");
    EXPECT_EQ((Strings{"A.LostFocus", "A.Hide", "B.Show", "B.GotFocus"}), takeHooks());
    EXPECT_EQ(2, state(0)->GetStatus());
    EXPECT_EQ(2, menu.GetMenuDepth());
    EXPECT_EQ(state(1), menu.GetCurrentState());
    EXPECT_TRUE(menu.IsStateInStack(state(2)));
    // An unknown name changes nothing.
    menu.SwitchMenu("Nope");
    menu.PushMenu(nullptr);
    EXPECT_TRUE(takeHooks().empty());
    EXPECT_EQ(2, menu.GetMenuDepth());

    menu.PopMenu();
    menu.PopMenu();
    EXPECT_EQ(0, menu.GetMenuDepth());
    EXPECT_EQ(nullptr, menu.GetCurrentState());
    EXPECT_EQ(menu.GetFlashRoot(), menu.GetContext());
    takeHooks();
    // Popping an empty stack does nothing.
    menu.PopMenu();
    EXPECT_TRUE(takeHooks().empty());

    // A switch on an empty stack is a push.
    menu.SwitchMenu("B");
    EXPECT_EQ((Strings{"B.Show", "B.GotFocus"}), takeHooks());
    EXPECT_EQ(1, menu.GetMenuDepth());

    menu.PushMenu("A");
    takeHooks();
    menu.PopAll();
    EXPECT_EQ((Strings{"A.Hide", "B.Hide"}), takeHooks());
    EXPECT_EQ(0, menu.GetMenuDepth());
    EXPECT_EQ(menu.GetFlashRoot(), menu.GetContext());
}

TEST_F(MenuFXTest, HidingClipsGoOnceStoppedAndNoClickPends)
{
    menu.SetInputBehavior(4);
    menu.PushMenu("A");
    menu.SwitchMenu("B");
    // B's button is tapped: its "released" animation pends a click.
    ZevezeRO::Cursor c;
    c.x = 10;
    c.y = 110;
    c.state = 1;
    menu.UpdateCursor(c, 0);
    c.state = 0;
    menu.UpdateCursor(c, 0);
    EXPECT_TRUE(menu.HasPendingClick());
    EXPECT_EQ(5, frameOf("A")); // "hide", playing
    takeHooks();
    menu.Update(50, false);     // A stops; the click still pends
    EXPECT_EQ(6, frameOf("A"));
    EXPECT_TRUE(menu.Find("A")->get_visible());
    EXPECT_EQ((Strings{"B.Update"}), takeHooks());
    menu.Update(50, false);     // the click completes, A goes
    EXPECT_EQ((Strings{"B.OnEvent 2 btnB", "B.Update"}), takeHooks());
    EXPECT_FALSE(menu.Find("A")->get_visible());
    EXPECT_EQ(2, state(0)->GetStatus());
}

TEST_F(MenuFXTest, EventsGoToTheScreenThatHoldsTheCharacter)
{
    menu.PushMenu("A");
    menu.PushMenu("B");
    takeHooks();
    ZevezeRO::Event e;
    e.character = menu.Find("btnA");
    e.name = "btnA";
    e.type = ZevezeRO::EVENT_CLICKED;
    menu.SendEvent(e);
    e.character = menu.Find("btnOut");
    e.name = "btnOut";
    menu.SendEvent(e);
    e.character = nullptr;
    e.name = "none";
    menu.SendEvent(e);
    EXPECT_EQ((Strings{"A.OnEvent 2 btnA", "B.OnEvent 2 btnOut", "B.OnEvent 2 none"}), takeHooks());
    EXPECT_EQ(state(0), menu.GetStateHandler(menu.Find("btnA2")));
    EXPECT_EQ(state(1), menu.GetStateHandler(menu.Find("B")));
    EXPECT_EQ(state(1), menu.GetStateHandler(nullptr));

    // The handling screen decides whether a focus is taken.
    state(0)->accept = false;
    menu.SetFocus("btnA", 0);
    EXPECT_EQ(nullptr, menu.GetFocus(0));
    menu.SetFocus("btnB", 0);
    EXPECT_EQ(menu.Find("btnB"), menu.GetFocus(0));
    // FS commands go to the top screen.
    menu.FSCommand("quit", "");
    EXPECT_EQ("B.OnFSCommand quit", takeHooks().back());

    menu.PopMenu();
    menu.PopMenu();
    takeHooks();
    ZevezeRO::Event lone;
    lone.character = menu.Find("btnOut");
    EXPECT_TRUE(menu.CanHandleEvent(lone));
    menu.OnEvent(lone);
    menu.OnFSCommand("x", "");
    EXPECT_TRUE(takeHooks().empty());
}

TEST_F(MenuFXTest, KeyboardFocusFollowsTheScreens)
{
    menu.SetInputBehavior(ZevezeRO::BEHAVIOR_KEYBOARD_FOCUS);
    menu.Find("btnA")->set_visible(false);
    menu.PushMenu("A");
    // The first visible, enabled button of the screen.
    EXPECT_EQ(menu.Find("btnA2"), menu.GetFocus(0));
    menu.PushMenu("B");
    EXPECT_EQ(menu.Find("btnB"), menu.GetFocus(0));
    EXPECT_EQ(menu.Find("btnA2"), state(0)->GetLastFocus());
    menu.PopMenu();
    EXPECT_EQ(menu.Find("btnA2"), menu.GetFocus(0));
    // Without buttons the focus is reset.
    menu.PushMenu("C");
    static_cast<swf::sprite_instance*>(menu.Find("btnC"))->m_enabled = false;
    menu.SetFocusDefault();
    EXPECT_EQ(nullptr, menu.GetFocus(0));
    // Without bit 1 a push leaves the focus alone.
    menu.SetInputBehavior(0);
    menu.SetFocus("btnOut", 0);
    menu.PushMenu("B");
    EXPECT_EQ(menu.Find("btnOut"), menu.GetFocus(0));
}

TEST_F(MenuFXTest, RegisterStatesEnablesTheButtons)
{
    MenuFX other;
    ASSERT_NO_FATAL_FAILURE(load(other, menuMovie()));
    static_cast<swf::sprite_instance*>(other.Find("btnOut"))->m_enabled = false;
    RecordingState a("A"), missing("Missing");
    MenuFX::State* list[] = {&a, &missing};
    other.RegisterStates(list, 2);
    EXPECT_EQ((Strings{"A.Create"}), takeHooks());
    EXPECT_EQ(other.Find("A"), a.GetClip());
    EXPECT_EQ(nullptr, missing.GetClip());
    EXPECT_EQ(&other, missing.GetOwner());
    EXPECT_TRUE(static_cast<swf::sprite_instance*>(other.Find("btnOut"))->m_enabled);
    forget(other);
    EXPECT_EQ(nullptr, other.GetState("A"));
}

} // namespace

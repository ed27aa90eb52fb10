/*
 * Runs the menu manager on top of frames that lack the application's own start-up. The constructor
 * fills in the services the application has not got, sets the manager up and records success in
 * m_started, without which update, draw and the keys do nothing. Each frame calls update and then
 * draw; keys come in through OnEvent and touches through the static touch. The manager and the
 * state machine are singletons, so what one overlay opens or tears down is shared with all code
 * using them. runTitleMenu wraps an overlay of its own in a complete frame loop.
 */
#include "MenuOverlay.h"

#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
#include "Core/StringManager.h"
#include "Core/TouchScreenWin32.h"
#include "States/GSDialogStates.h"
#include "States/MenuManager.h"
#include "States/MenuState_Dialogs.h"
#include "States/MenuState_Main.h"
#include "States/MenuWidget.h"
#include "States/StateMachine.h"

#include "device/VedidozeDevice.h"
#include "display/character.h"
#include "os/ITimer.h"
#include "video/IVideoDriver.h"

#include <cstdio>
#include <string>

namespace
{

const int kMissionComplete = 12361;
// The wanted-level tutorial's title and text.
const int kTutorialTitle = 12416;
const int kTutorialText = 12417;
// The pop-up shows the story category's name.
const int kAchievementName = 12429;
const int kAchievementCategory = 0;

// The overlay whose menus take the device's touches; one at a time.
MenuOverlay* s_touched = nullptr;

} // namespace

MenuOverlay::MenuOverlay()
{
    // Opened only to learn whether the movie is there. The path is relative, so the working folder
    // decides.
    std::FILE* movie = std::fopen("./newmenu.swf", "rb");
    if (!movie)
        return;
    std::fclose(movie);
    Application* app = Application::GetInstance();
    // The frames run without the application's start-up: its file layer
    // and the English pack stand in.
    if (!app->getFileSystem())
        app->setFileSystem(new FileSystemWin32());
    // The device's touches (mouse clicks) reach the menus.
    if (!app->getTouchScreen())
        app->setTouchScreen(new TouchScreenWin32());
    // Like the file layer and the touch screen, the strings are created only when the application
    // has none, and all are in place before setup() and setText() run.
    if (!app->getStringManager())
    {
        auto* strings = new StringManager();
        strings->loadPack(0);
        strings->switchPack(0);
        app->setStringManager(strings);
    }
    MenuManager* menus = MenuManager::getInstance();
    menus->setup();
    m_started = menus->getMenuFX() && menus->getMenuFX()->GetRoot();
    if (!m_started)
        return;
    // Reached only after a successful start, so touch() never feeds menus that failed to load. A
    // later overlay takes the touches over from an earlier one.
    s_touched = this;
    if (menus->setText(MenuManager::TEXT_MISSION_COMPLETED, kMissionComplete))
        std::fprintf(stderr, "rookmere: the menus show \"%s\"\n", menus->getText(MenuManager::TEXT_MISSION_COMPLETED));
}

// Touches are dropped while no overlay is registered. Any phase other than began or moved ends the
// touch.
void MenuOverlay::touch(int phase, duz::u8 id, duz::u16 x, duz::u16 y)
{
    TouchScreenWin32* touches = s_touched ? Application::GetInstance()->getTouchScreen() : nullptr;
    if (!touches)
        return;
    const Point2D<short> at(static_cast<short>(x), static_cast<short>(y));
    if (phase == TOUCH_BEGAN)
        touches->touchBegan(at, id);
    else if (phase == TOUCH_MOVED)
        touches->touchMoved(at, id);
    else
        touches->touchEnded(at, id);
}

// May run twice, as when the frame calls it and the destructor follows: m_started is false by
// then, so the manager is torn down once. An overlay that lost the touches to another leaves
// s_touched as it is.
void MenuOverlay::close()
{
    if (s_touched == this)
        s_touched = nullptr;
    if (m_started)
        MenuManager::getInstance()->tearDown();
    m_started = false;
}

void MenuOverlay::update(duz::u32 milliseconds)
{
    if (!m_started)
        return;
    StateMachine* machine = StateMachine::getInstance();
    // Off when the frame updates the state machine itself; otherwise the states would advance
    // twice a frame.
    if (m_driveStates)
        machine->update(milliseconds);
    MenuManager* menus = MenuManager::getInstance();
    menus->update(machine);
    // Looked at after the manager's update, so a question closed during this frame is reported in
    // the same frame. Depth 0 means the menu is no longer open.
    if (m_confirmOpen)
    {
        auto* confirm = static_cast<Menus::Confirm*>(menus->getState("Confirm"));
        if (confirm && confirm->GetDepth() == 0)
        {
            m_confirmOpen = false;
            std::fprintf(stderr, "rookmere: Confirmed() is %s\n", confirm->Confirmed() ? "true" : "false");
        }
    }
    if (m_popupLeft > 0)
    {
        // The last frame usually overshoots: with 5 ms left and a 16 ms frame the count falls to
        // -11, is set back to 0 and the pop-up hides.
        m_popupLeft -= static_cast<int>(milliseconds);
        if (m_popupLeft <= 0)
        {
            m_popupLeft = 0;
            if (MenuWidget* popup = menus->getWidget(MenuManager::SLOT_ACHIEVEMENT))
                popup->Hide(true);
        }
    }
}

// Acts on the press and ignores the release, so one stroke asks once. A known key counts as
// handled even when its method finds the menu already open and does nothing.
bool MenuOverlay::OnEvent(const duz::SEvent& event)
{
    if (!m_started)
        return false;
    if (event.EventType != duz::EET_KEY_INPUT_EVENT || !event.KeyInput.PressedDown)
        return false;
    switch (event.KeyInput.Char)
    {
    case L'c':
    case L'C':
        askConfirm();
        return true;
    case L'b':
    case L'B':
        showBlockingTutorial();
        return true;
    case L'a':
    case L'A':
        showAchievement();
        return true;
    default:
        return false;
    }
}

void MenuOverlay::askConfirm()
{
    MenuManager* menus = MenuManager::getInstance();
    auto* confirm = static_cast<Menus::Confirm*>(menus->getState("Confirm"));
    if (!confirm || confirm->GetDepth() != 0)
        return;
    // Chosen before the push, so the question opens with its text in place. m_confirmOpen then
    // makes update watch for the answer.
    confirm->SetMessage(Menus::Confirm::MESSAGE_QUIT);
    menus->push("Confirm");
    m_confirmOpen = true;
    std::fputs("rookmere: the menus ask \"Confirm\"\n", stderr);
}

void MenuOverlay::showBlockingTutorial()
{
    MenuManager* menus = MenuManager::getInstance();
    if (menus->isCurrentState("BlockingTutorial"))
        return;
    // Its state closes every other menu and holds the game until the OK.
    menus->setTutorialIds(kTutorialTitle, kTutorialText);
    // Pushes a game state, not a menu as askConfirm does, so the state machine has to be updated
    // for the tutorial to run.
    StateMachine::getInstance()->pushState<GSBlockingTutorial>();
    std::fputs("rookmere: the menus show \"BlockingTutorial\"\n", stderr);
}

void MenuOverlay::showAchievement()
{
    MenuManager* menus = MenuManager::getInstance();
    auto* screen = static_cast<Menus::Achievement*>(menus->getState("Achievement"));
    MenuWidget* popup = menus->getWidget(MenuManager::SLOT_ACHIEVEMENT);
    // One pop-up at a time, as the scripts show them.
    if (!screen || !popup || m_popupLeft > 0)
        return;
    screen->SetAchievement(kAchievementName, kAchievementCategory);
    popup->Show();
    popup->UpdateLocalization();
    menus->playSound(Menus::Achievement::SOUND_SHOW);
    // The countdown is also the lock: while it is above 0 another request returns early, and
    // update frees it on hiding the pop-up.
    m_popupLeft = Menus::Achievement::DISPLAY_MILLISECONDS;
    menus->resetWidgetVisibility();
    std::fputs("rookmere: the achievement pop-up shows\n", stderr);
}

// Opens and closes a 2D pass itself, so call it outside any other.
void MenuOverlay::draw()
{
    duz::VedidozeDevice* device = Application::GetInstance()->getDevice();
    duz::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!m_started || !driver)
        return;
    driver->beginScene2D();
    MenuManager::getInstance()->draw(StateMachine::getInstance());
    driver->endScene2D();
}

namespace
{

// The title menu's window events: the mouse is the touch screen's finger.
class TitleReceiver : public duz::IEventReceiver
{
public:
    bool OnEvent(const duz::SEvent& event) override
    {
        TouchScreenWin32* touches = Application::GetInstance()->getTouchScreen();
        if (event.EventType == duz::EET_MOUSE_INPUT_EVENT && touches)
            return touches->OnEvent(event);
        return false;
    }
};

} // namespace

// Without a running manager or a driver the answer is true, so the caller goes on as if a game had
// been chosen.
bool MenuOverlay::runTitleMenu(duz::VedidozeDevice* device)
{
    MenuOverlay menus;
    duz::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!menus.m_started || !driver)
        return true;
    MenuManager* manager = MenuManager::getInstance();
    manager->popAll(true);
    manager->enableAnims(true);
    // A switch left over from before is taken now; otherwise the loop could leave the title on its
    // first check.
    manager->takeGameSwitch();
    // The fixed texts belong to the running game, not to the title.
    manager->setText(MenuManager::TEXT_MISSION_COMPLETED, -1);
    manager->push("MainMenu");
    std::fputs("rookmere: the main menu shows; \"New game\" goes on into the city\n", stderr);
    TitleReceiver receiver;
    device->setEventReceiver(&receiver);
    duz::u32 last = device->getTimer()->getRealTime();
    bool loading = false;
    while (device->run())
    {
        const duz::u32 now = device->getTimer()->getRealTime();
        menus.update(now - last);
        last = now;
        // Checked before drawing, so no further title frame is shown once loading is requested.
        // Closing the window ends the loop with loading still false.
        if (manager->getGameSwitch() == MenuManager::SWITCH_LOADING)
        {
            manager->takeGameSwitch();
            const auto* main = static_cast<Menus::MainMenu*>(manager->getState("MainMenu"));
            std::fprintf(stderr, "rookmere: the main menu asks for the loading state (continue: %s)\n",
                         main && main->GameContinue() ? "true" : "false");
            loading = true;
            break;
        }
        driver->setClearColor(duz::video::SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(3);
        menus.draw();
        driver->endScene();
        driver->swapBuffers();
        device->sleep(16);
    }
    // The receiver is a local object, so the device must let go of it before this function
    // returns.
    device->setEventReceiver(nullptr);
    // Leaving the main-menu state closes every menu.
    manager->popAll(true);
    return loading;
}

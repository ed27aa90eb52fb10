/*
 * The title menu, the splash and the pause menu's map screen, with the bar handling that the
 * in-game pages share. Widgets report presses to Notify, which pushes or switches screens by name.
 * Where a question must be answered first, Notify sets a pending flag and pushes Confirm, and
 * Update reads the answer when the screen runs again. Starting a game and quitting one both record
 * a request with the manager and then switch the state machine, and quitting first saves, closes
 * the menus and unloads the world.
 */
#include "States/MenuState_Main.h"

#include "Core/Application.h"
#include "Core/FileStream.h"
#include "Core/FileSystemWin32.h"
#include "Core/SaveGame.h"
#include "Core/SoundManager.h"
#include "Core/StringManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/SideMissions.h"
#include "States/GSFrontEnd.h"
#include "States/MenuManager.h"
#include "States/MenuState_Dialogs.h"
#include "States/MenuWidget_Main.h"
#include "States/StateMachine.h"
#include "World/PlayerTest.h"
#include "World/ZA3DAdavi.h"

#include <string>

namespace Menus
{

namespace
{

MenuWidget* mainWidget(int slot)
{
    return MenuManager::getInstance()->getWidget(slot);
}

// The saved game's file.
std::string savedGameFile()
{
    return SaveGame::GetDefaultFilename();
}

// The state of the story's mission; 0 (idle) without one.
int runningMissionState()
{
    Mission* mission = ScriptManager::getInstance()->getMission();
    return mission ? mission->getState() : Mission::STATE_IDLE;
}

// The one registered Confirm screen, shared by all who ask. The cast relies on that name belonging
// to a Confirm.
Confirm* confirmScreen()
{
    return static_cast<Confirm*>(MenuManager::getInstance()->getState("Confirm"));
}

} // namespace

// ---- MainMenu ----

MainMenu::MainMenu() : MenuState("MainMenu")
{
    AddWidget(MenuManager::SLOT_MAIN_MENU);
    AddWidget(MenuManager::SLOT_BACKGROUND_MAIN);
}

Widgets::MainMenu* MainMenu::widget() const
{
    return static_cast<Widgets::MainMenu*>(mainWidget(MenuManager::SLOT_MAIN_MENU));
}

void MainMenu::GotFocus()
{
    MenuState::GotFocus();
    Widgets::MainMenu* w = widget();
    if (!w)
        return;
    w->SetListener(this);
    // Looked up at each focus, so a save written or removed since the last time changes the first
    // button. Notify checks the file again before a new game.
    const bool saveExists = FileStream::Exist(savedGameFile().c_str());
    w->SetButtonInfo(Widgets::MainMenu::BUTTON_0, TEXT_CONTINUE, saveExists, true);
    w->SetButtonInfo(Widgets::MainMenu::BUTTON_1, TEXT_NEW_GAME, true, true);
    w->SetButtonInfo(Widgets::MainMenu::BUTTON_2, TEXT_OPTIONS, true, true);
    // The fourth button has no use here: no text id and both flags off.
    w->SetButtonInfo(Widgets::MainMenu::BUTTON_3, -1, false, false);
}

void MainMenu::LostFocus()
{
    if (Widgets::MainMenu* w = widget())
        w->SetListener(nullptr);
}

void MainMenu::requestLoading()
{
    // Recorded as well: the city frame, which shows the menus without the
    // front-end states, takes the record and loads the city itself.
    MenuManager::getInstance()->requestGameSwitch(MenuManager::SWITCH_LOADING);
    // The main-menu state leaves (every menu closes) for the loading state.
    StateMachine::getInstance()->switchState<GSLoading>();
}

bool MainMenu::Notify(const MenuWidget* w, int code)
{
    Widgets::MainMenu* mine = widget();
    if (!mine || w != mine)
        return false;
    MenuManager* manager = MenuManager::getInstance();
    switch (code)
    {
    case Widgets::MainMenu::NOTIFY_MAIN:
        switch (mine->GetPressedButton())
        {
        case Widgets::MainMenu::BUTTON_0:
            manager->playSound(SOUND_START);
            // Set before requestLoading, since the state switch there may act on the choice at
            // once.
            m_continueGame = true;
            requestLoading();
            return true;
        case Widgets::MainMenu::BUTTON_1:
            // With a saved game on disk a new game is confirmed first, and Update starts it after
            // a yes. Without one there is nothing to lose and loading starts here.
            if (FileStream::Exist(savedGameFile().c_str()))
            {
                m_newGamePending = true;
                if (Confirm* confirm = confirmScreen())
                    confirm->SetMessage(Confirm::MESSAGE_NEW_GAME);
                manager->push("Confirm");
                return true;
            }
            m_continueGame = false;
            manager->playSound(SOUND_START);
            requestLoading();
            return true;
        case Widgets::MainMenu::BUTTON_2:
            manager->push("OptionVolumes");
            return true;
        default:
            return true;
        }
    // These two and the information button do their work but still return false, so the caller
    // sees the notification as unhandled.
    case Widgets::MainMenu::NOTIFY_SOCIAL:
    case Widgets::MainMenu::NOTIFY_MORE:
        manager->playSound(SOUND_START);
        manager->clearFocus();
        return false;
    case Widgets::MainMenu::NOTIFY_INFO:
        manager->push("InfoAchievements");
        return false;
    default:
        return false;
    }
}

void MainMenu::Update(int)
{
    // Runs its course only on the first update after the new-game question. It relies on this
    // screen not being updated while Confirm is on top, as an unanswered question reads as no.
    if (!m_newGamePending)
        return;
    m_newGamePending = false;
    MenuManager* manager = MenuManager::getInstance();
    Confirm* confirm = confirmScreen();
    if (confirm && confirm->Confirmed())
    {
        m_continueGame = false;
        manager->playSound(SOUND_START);
        requestLoading();
    }
    else
        manager->playSound(SOUND_NO);
}

// ---- Splash ----

Splash::Splash() : MenuState("Splash")
{
    AddWidget(MenuManager::SLOT_SPLASH);
}

// Replaces the base version without calling it, so the splash widget's own UpdateLocalization is
// not run from here.
void Splash::UpdateLocalization()
{
    StringManager* strings = Application::GetInstance()->getStringManager();
    const int language = strings ? strings->getCurrentLanguage() : 0;
    // Stored before the switch below, so a language without a label is recorded too. Without a
    // string manager the language is 0.
    MenuManager::s_language = language;
    // The game's name, the same in every language (a change of language
    // empties every field first).
    MenuManager::getInstance()->setMenuFXText("widgetSplash.txtName", "ROOKMERE", true, true);
    const char* label = nullptr;
    // Several languages share one picture: 0 and 5 use "Free1", 2 to 4 use "Free2", and 1 alone
    // uses "Free3". For a language outside 0 to 5 the clip keeps the frame it has.
    switch (language)
    {
    case 0:
    case 5:
        label = "Free1";
        break;
    case 1:
        label = "Free3";
        break;
    case 2:
    case 3:
    case 4:
        label = "Free2";
        break;
    default:
        return;
    }
    if (ZevezeRO* menu = MenuManager::getInstance()->getMenuFX())
        menu->GotoFrame("widgetSplash.gratuit", label, false);
}

void Splash::LostFocus()
{
    // Puts the clip on "None" when the splash loses the focus; the next UpdateLocalization picks a
    // label again.
    if (ZevezeRO* menu = MenuManager::getInstance()->getMenuFX())
        menu->GotoFrame("widgetSplash.gratuit", "None", false);
}

// ---- InGameMenu ----

InGameMenu::InGameMenu(const char* name) : MenuState(name)
{
    AddWidget(MenuManager::SLOT_BLACK_BOX);
    AddWidget(MenuManager::SLOT_IG_MENU);
}

Widgets::IGMenu* InGameMenu::bar() const
{
    return static_cast<Widgets::IGMenu*>(mainWidget(MenuManager::SLOT_IG_MENU));
}

void InGameMenu::GotFocus()
{
    MenuState::GotFocus();
    if (Widgets::IGMenu* b = bar())
        b->SetListener(this);
}

void InGameMenu::LostFocus()
{
    if (Widgets::IGMenu* b = bar())
        b->SetListener(nullptr);
}

// Depths are compared before the pop, because Hide resets this screen's depth to 0. If
// isInGameMenu() gives 1, a page at depth 2 plays SOUND_BACK and the map screen at depth 1 does
// not.
bool InGameMenu::back()
{
    MenuManager* manager = MenuManager::getInstance();
    // Above the map screen the back has its own sound; popping the map
    // screen itself plays the manager's closing sound.
    if (manager->isInGameMenu() < GetDepth())
        manager->playSound(SOUND_BACK);
    manager->pop(false);
    return true;
}

// Sets all the texts of the bar first and moves it to its frame last. The array reference fixes
// the number of ordinary buttons at four.
void InGameMenu::fillBar(const int (&buttons)[4], int title, int backText, const char* frame)
{
    Widgets::IGMenu* b = bar();
    if (!b)
        return;
    b->SetButtonInfo(Widgets::IGMenu::BUTTON_0, buttons[0], true);
    b->SetButtonInfo(Widgets::IGMenu::BUTTON_1, buttons[1], true);
    b->SetButtonInfo(Widgets::IGMenu::BUTTON_2, buttons[2], true);
    b->SetButtonInfo(Widgets::IGMenu::BUTTON_3, buttons[3], true);
    b->SetTitleText(title);
    b->SetBackButtonText(backText);
    // The fifth button, on "Show5" only, quits as the map's fourth does: its
    // label is that text in the language of the moment, not the movie's
    // English one.
    const bool five = frame && std::string(frame) == "Show5";
    // On a frame other than "Show5" the fifth button gets -1, no text. The null test above is
    // needed because std::string cannot be built from a null pointer.
    b->SetButtonInfo(Widgets::IGMenu::BUTTON_4, five ? int(Map::TEXT_QUIT) : -1, true);
    b->GoToFrame(frame);
}

void InGameMenu::setBoxState(int state)
{
    // The state arrives as a plain int and is cast unchecked, so callers must pass a
    // BlackBox::eState value.
    if (auto* box = static_cast<Widgets::BlackBox*>(mainWidget(MenuManager::SLOT_BLACK_BOX)))
        box->SetState(static_cast<Widgets::BlackBox::eState>(state));
}

// Sorts a notification into three results: BAR_OTHER when it is not a press on the bar, BAR_BACK
// when it was the back button, or else the button's index. On BAR_BACK the screen has already been
// popped, so callers must test both special values first and do nothing more to the menu.
int InGameMenu::barPress(const MenuWidget* w, int code)
{
    Widgets::IGMenu* b = bar();
    if (!b || w != b)
        return BAR_OTHER;
    if (code == Widgets::IGMenu::NOTIFY_BACK)
    {
        back();
        return BAR_BACK;
    }
    if (code != Widgets::IGMenu::NOTIFY_BUTTON)
        return BAR_OTHER;
    return b->GetLastPressedButton();
}

// Switches page for buttons 0 to 3 and reports other presses through pressed. Button 4, for
// instance, plays the switch sound, opens no page and comes back as 4 with true, which Infos turns
// into its quit question.
bool InGameMenu::notifyBarPages(const MenuWidget* w, int code, const char* const (&pages)[4], int& pressed)
{
    pressed = barPress(w, code);
    if (pressed == BAR_OTHER || pressed == BAR_BACK)
    {
        const bool handled = pressed == BAR_BACK;
        // The caller compares pressed with button indices, so the two special values are replaced
        // by BUTTON_NONE.
        pressed = Widgets::IGMenu::BUTTON_NONE;
        return handled;
    }
    MenuManager* manager = MenuManager::getInstance();
    manager->playSound(SOUND_SWITCH);
    if (pressed >= 0 && pressed < 4)
        manager->switchTo(pages[pressed], false);
    return true;
}

bool InGameMenu::Notify(const MenuWidget* w, int code)
{
    Widgets::IGMenu* b = bar();
    // Handles the back and nothing else; a plain button press stays unhandled unless a derived
    // page deals with it.
    if (b && w == b && code == Widgets::IGMenu::NOTIFY_BACK)
        return back();
    return false;
}

// ---- Map ----

Map::Map() : InGameMenu("Map")
{
    AddWidget(MenuManager::SLOT_OBJECTIVE);
    AddWidget(MenuManager::SLOT_MAP_LEGEND);
}

void Map::GotFocus()
{
    InGameMenu::GotFocus();
    MenuManager* manager = MenuManager::getInstance();
    // Armed again at each gain of focus, so the block also holds after a dialog over the map
    // closes. Update counts it down and OnEvent tests it.
    m_inputBlockTime = INPUT_BLOCK_MS;
    fillBar({TEXT_MISSIONS, TEXT_OPTIONS, TEXT_INFORMATION, TEXT_QUIT}, TEXT_TITLE, TEXT_BACK, "Show4");
    if (auto* objective = static_cast<Widgets::Objective*>(mainWidget(MenuManager::SLOT_OBJECTIVE)))
    {
        // The mission's last objective comes first, then that of a side job in progress, then
        // TEXT_NO_OBJECTIVE; -1 stands for none at each step.
        Mission* mission = ScriptManager::getInstance()->getMission();
        int text = mission ? mission->getLastObjectiveText() : -1;
        // A side job under way has its own objective ("Explore the city."
        // showed while a fare waited).
        const SideMission* job = SideMissionManager::s_currentMission;
        if (text == -1 && job && job->inProgress())
            text = job->currentObjective();
        objective->SetObjectiveText(text != -1 ? text : TEXT_NO_OBJECTIVE);
    }
    // Paired with cleanupMap in LostFocus, so the map is set up only while this screen has the
    // focus.
    manager->initMap();
    setBoxState(Widgets::BlackBox::STATE_WIDE);
    if (Widgets::IGMenu* b = bar())
        b->SetActiveButton(Widgets::IGMenu::BUTTON_NONE, false);
}

void Map::LostFocus()
{
    InGameMenu::LostFocus();
    MenuManager::getInstance()->cleanupMap();
}

void Map::OnEvent(ZevezeRO::Event& event)
{
    // The touch that opened the menu must not press a button.
    if (m_inputBlockTime >= 1)
    {
        // Marked as handled without reaching the base class, so no widget sees the event and no
        // cursor is consumed for it.
        event.handled = true;
        return;
    }
    MenuState::OnEvent(event);
}

bool Map::Notify(const MenuWidget* w, int code)
{
    const int pressed = barPress(w, code);
    // A back has already popped this screen inside barPress; it only remains to report it as
    // handled.
    if (pressed == BAR_OTHER || pressed == BAR_BACK)
        return pressed == BAR_BACK;
    MenuManager* manager = MenuManager::getInstance();
    switch (pressed)
    {
    case Widgets::IGMenu::BUTTON_0:
        manager->push("ServiceMissions");
        break;
    case Widgets::IGMenu::BUTTON_1:
        manager->push("OptionVolumes");
        break;
    case Widgets::IGMenu::BUTTON_2:
        manager->push("InfoAchievements");
        break;
    case Widgets::IGMenu::BUTTON_3:
        // Tells Update to fetch the answer once the question has closed. The message depends on a
        // running mission, the same test by which QuitToMainMenu skips the save.
        m_quitPending = true;
        if (Confirm* confirm = confirmScreen())
            confirm->SetMessage(runningMissionState() == Mission::STATE_RUNNING ? Confirm::MESSAGE_QUIT_MISSION
                                                                                  : Confirm::MESSAGE_QUIT);
        manager->push("Confirm");
        break;
    default:
        break;
    }
    return true;
}

void Map::Update(int milliseconds)
{
    // Left to run below zero, as OnEvent only asks whether at least 1 ms remains.
    m_inputBlockTime -= milliseconds;
    MenuManager* manager = MenuManager::getInstance();
    if (m_quitPending)
    {
        m_quitPending = false;
        Confirm* confirm = confirmScreen();
        if (confirm && confirm->Confirmed())
        {
            QuitToMainMenu();
            // The menus are closed and the world unloaded by now, so the map below must not be
            // updated.
            return;
        }
        manager->playSound(SOUND_NO);
    }
    // OnEvent consumes a cursor for an event a widget handled, so a touch on a button does not
    // move the map too. The markers wait as well.
    if (manager->consumedCursors() > 0)
        return;
    manager->updateMap();
    manager->updateMarkers();
}

// Takes a running game down to the title menu, for this screen and for the information pages. The
// order matters: saving needs the world still loaded, the screens close before the states go, and
// the world is unloaded only after both.
void Map::QuitToMainMenu()
{
    MenuManager* manager = MenuManager::getInstance();
    // 1. No save in the middle of a mission: its confirmation said so.
    if (runningMissionState() != Mission::STATE_RUNNING)
    {
        manager->requestSave();
        SaveGame().SampleAndSave(SaveGame::GetDefaultFilename().c_str());
    }
    // 2.
    if (PlayerTest* player = ZA3DAdavi::playerTest)
        player->switchContext(PlayerTest::CONTEXT_CITY, false);
    // 3.
    for (int e = 0; e < MenuManager::TEXT_COUNT; ++e)
        manager->setText(e, -1);
    // Switched off before popAll, because MenuState::Hide reads this setting and would otherwise
    // hide the widgets with animations.
    manager->enableAnims(false);
    manager->popAll(false);
    // 4.
    StateMachine* machine = StateMachine::getInstance();
    // Empties the whole stack, so no game state is left on it when the world is unloaded and the
    // title menu starts alone.
    while (!machine->isEmpty())
        machine->popState();
    // 5.
    if (SoundManager::s_soundManager)
        SoundManager::s_soundManager->endCutscene();
    ZA3DAdavi::unload();
    // 6. Recorded as well, for the city frame.
    manager->requestGameSwitch(MenuManager::SWITCH_MAIN_MENU);
    // Comes last, when the old world is gone and the request is recorded.
    machine->switchState<GSMainMenu>();
}

} // namespace Menus

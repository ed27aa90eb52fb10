// The title screens and the pause menu's map screen: "Splash" picks its
// badge by language; "MainMenu" offers continue, new game and options and
// asks for the loading of the city; "Map" shows the city map with the
// running mission's objective and a legend, and leads to the missions, the
// options, the information pages and quitting to the title menu.
//
// The front-end game states come later: the screens record the switch they
// ask for (the loading state, the main-menu state) on the menu manager,
// which the game's shell takes and carries out.
#pragma once

#include "States/MenuState.h"

namespace Widgets
{
class IGMenu;
class MainMenu;
} // namespace Widgets

namespace Menus
{

// The title menu over the main-menu game state.
class MainMenu : public MenuState
{
public:
    enum
    {
        TEXT_CONTINUE = 4130,
        TEXT_NEW_GAME = 4127,
        TEXT_OPTIONS = 4139,
        SOUND_START = 187,
        SOUND_NO = 192
    };

    MainMenu();

    void GotFocus() override;
    void LostFocus() override;
    bool Notify(const MenuWidget* widget, int code) override;
    //! A new-game confirmation answered: yes loads a new game, no stays.
    void Update(int milliseconds) override;
    //! True when the player chose to continue the saved game; the in-game
    //! load reads it to decide whether to apply the save.
    bool GameContinue() const { return m_continueGame; }

private:
    Widgets::MainMenu* widget() const;
    //! Asks for the loading state (replacing every game state).
    void requestLoading();

    bool m_continueGame = false;
    bool m_newGamePending = false;
};

// The splash screen's badge.
class Splash : public MenuState
{
public:
    Splash();

    //! The text packs' language recorded and the badge's label chosen by it.
    void UpdateLocalization() override;
    void LostFocus() override;
};

// The base of the pause menu's pages: the black box and the bar, whose
// back button it handles.
class InGameMenu : public MenuState
{
public:
    enum
    {
        SOUND_BACK = 192,
        SOUND_SWITCH = 195
    };

    explicit InGameMenu(const char* name);

    void GotFocus() override;
    void LostFocus() override;
    bool Notify(const MenuWidget* widget, int code) override;

protected:
    Widgets::IGMenu* bar() const;
    //! The bar's back: sound 192 above the map screen, then one pop.
    bool back();
    //! The bar's four button labels, its title and back labels, and the
    //! frame that shows four or five buttons ("Show4", "Show5").
    void fillBar(const int (&buttons)[4], int title, int backText, const char* frame);
    //! The black box behind the page, thin or wide.
    static void setBoxState(int state);
    enum
    {
        //! Not the bar's back nor one of its buttons.
        BAR_OTHER = -2,
        //! The bar's back, handled.
        BAR_BACK = -3
    };
    //! The bar's notification read: the back pops (BAR_BACK); a button
    //! press gives the button; anything else BAR_OTHER.
    int barPress(const MenuWidget* widget, int code);
    //! The bar's notifications for a page of four sisters: the back pops;
    //! a button plays the switch sound and switches to its page when it is
    //! one of the four. `pressed` gets the button (none for anything but a
    //! button); false when the notification is not the bar's back or button.
    bool notifyBarPages(const MenuWidget* widget, int code, const char* const (&pages)[4], int& pressed);
};

// The map screen.
class Map : public InGameMenu
{
public:
    enum
    {
        INPUT_BLOCK_MS = 250,
        TEXT_MISSIONS = 4138,
        TEXT_OPTIONS = 4139,
        TEXT_INFORMATION = 4140,
        TEXT_QUIT = 4105,
        TEXT_TITLE = 4174,
        TEXT_BACK = 4131,
        TEXT_NO_OBJECTIVE = 4178,
        SOUND_NO = 192
    };

    Map();

    void GotFocus() override;
    void LostFocus() override;
    //! Swallowed while the input block lasts.
    void OnEvent(ZevezeRO::Event& event) override;
    bool Notify(const MenuWidget* widget, int code) override;
    void Update(int milliseconds) override;

    int GetInputBlockTime() const { return m_inputBlockTime; }
    bool IsQuitPending() const { return m_quitPending; }

    //! Back to the title menu: the save (while no mission runs), the
    //! player's context, the menus, the game states and the city go, and
    //! the main-menu state is asked for.
    static void QuitToMainMenu();

private:
    bool m_quitPending = false;
    int m_inputBlockTime = 0;
};

} // namespace Menus

// The widgets of the title menu and of the pause menu's frame: the main
// menu's buttons and background, the in-game menu bar with its title, back
// button and up to five menu buttons, the black box behind the in-game
// pages, the map screen's objective and legend panels, and the small parts
// the in-game pages share (title, page arrows, money, content box and
// background).
#pragma once

#include "States/MenuWidget.h"

namespace Widgets
{

// The title menu's four main buttons with "more" and the information
// button.
class MainMenu : public MenuWidget
{
public:
    enum eButton
    {
        BUTTON_0 = 0,
        BUTTON_1,
        BUTTON_2,
        BUTTON_3,
        BUTTON_COUNT
    };
    enum
    {
        NOTIFY_MAIN = 1,
        NOTIFY_SOCIAL = 2,
        NOTIFY_INFO = 3,
        NOTIFY_MORE = 4,
        SOUND_DISABLED = 188,
        TEXT_MORE = 4112,
        //! The information button's label.
        TEXT_INFO = 4140
    };

    //! Every button enabled without text, none pressed; the unused
    //! "btnSocial" made invisible for good.
    MainMenu();

    void SetButtonInfo(eButton button, int textId, bool enabled, bool visible);
    int GetPressedButton() const { return m_pressedButton; }
    bool IsButtonEnabled(int button) const;

    void UpdateLocalization() override;
    //! As the base, then "more games" greyed again and each main button as
    //! its info says: enabling every button of the clip (the return from a
    //! game) must not wake what stands behind nothing.
    void Enable() override;
    //! Releases only: a main button notifies when enabled (else sound 188),
    //! the three side buttons notify; anything else stays unhandled.
    void OnEvent(ZevezeRO::Event& event) override;

private:
    struct ButtonInfo
    {
        int textId;
        bool enabled;
    };
    ButtonInfo m_buttons[BUTTON_COUNT];
    int m_pressedButton = BUTTON_COUNT;
};

// The in-game menu bar: title, back button, up to five menu buttons, one
// of which may be highlighted as the page shown.
class IGMenu : public MenuWidget
{
public:
    enum eButton
    {
        BUTTON_0 = 0,
        BUTTON_1,
        BUTTON_2,
        BUTTON_3,
        BUTTON_4,
        BUTTON_COUNT,
        BUTTON_NONE = BUTTON_COUNT
    };
    enum
    {
        NOTIFY_BACK = 1,
        NOTIFY_BUTTON = 2
    };

    IGMenu();
    ~IGMenu() override;

    //! As any widget, then the buttons the group's frame has made visible.
    void Show() override;
    //! As any widget, then the back text written again.
    void Disable() override;
    void UpdateLocalization() override;
    void OnEvent(ZevezeRO::Event& event) override;

    void SetButtonInfo(eButton button, int textId, bool enabled);
    void SetTitleText(int textId) { m_titleTextId = textId; }
    void SetBackButtonText(int textId) { m_backTextId = textId; }
    //! The button group to a label ("Show4", "Show5"), stopped.
    void GoToFrame(const char* label);
    void HideButtons();
    void ShowButtons();
    void SetActiveButton(eButton button, bool force);
    int GetActiveButton() const { return m_activeButton; }
    int GetLastPressedButton() const { return m_lastPressedButton; }
    int GetButtonText(int button) const;
    bool IsButtonEnabled(int button) const;
    int GetTitleText() const { return m_titleTextId; }
    int GetBackText() const { return m_backTextId; }

private:
    void writeBackText();
    //! The button's clip on the group's frame shown; null where that frame
    //! has no such button (the fifth one on "Show4").
    swf::character* buttonClip(int button) const;

    struct ButtonInfo
    {
        int textId;
        bool enabled;
    };
    ButtonInfo m_buttons[BUTTON_COUNT];
    int m_titleTextId = -1;
    int m_backTextId = -1;
    int m_activeButton = BUTTON_NONE;
    int m_lastPressedButton = BUTTON_NONE;
};

// The running mission's objective, opened and closed by its button.
class Objective : public MenuWidget
{
public:
    enum
    {
        SOUND_TOGGLE = 193,
        TEXT_BUTTON = 4149
    };

    Objective() : MenuWidget("widgetObjective") {}

    void Show() override;
    void UpdateLocalization() override;
    void OnEvent(ZevezeRO::Event& event) override;
    void SetObjectiveText(int textId) { m_textId = textId; }
    int GetObjectiveText() const { return m_textId; }
    bool IsOpen() const { return m_open; }

private:
    void showState();

    int m_textId = -1;
    bool m_open = false;
};

// The map's legend, opened and closed by its button.
class MapLegend : public MenuWidget
{
public:
    enum
    {
        GROUP_COUNT = 8,
        SOUND_TOGGLE = 193,
        TEXT_BUTTON = 4175
    };

    MapLegend();

    void Show() override;
    void UpdateLocalization() override;
    void OnEvent(ZevezeRO::Event& event) override;
    bool IsOpen() const { return m_open; }

private:
    int m_groupTexts[GROUP_COUNT];
    bool m_open = false;
};

// The box behind every in-game page: thin, or wide on the map screen.
class BlackBox : public MenuWidget
{
public:
    enum eState
    {
        STATE_THIN = 0,
        STATE_WIDE = 1
    };

    BlackBox() : MenuWidget("widgetBlackBox") {}

    //! Nothing while hidden or unchanged; else stored and played from its
    //! label.
    void SetState(eState state);
    int GetState() const { return m_state; }

private:
    int m_state = STATE_THIN;
};

// A page's title and icon.
class Title : public MenuWidget
{
public:
    Title() : MenuWidget("widgetTitle") {}

    void UpdateLocalization() override;
    void SetTextId(int textId) { m_textId = textId; }
    //! The icon to a label; null to its first frame.
    void SetIcon(const char* label);

private:
    int m_textId = -1;
};

// The page arrows of a paged screen and their "page/count" text.
class Arrows : public MenuWidget
{
public:
    enum
    {
        NOTIFY_TURNED = 1,
        NOTIFY_PAGES = 2,
        SOUND_TURN = 193
    };

    Arrows() : MenuWidget("widgetArrows") {}

    void SetPageCount(int count, int page, bool force);
    int GetCurrentPage() const { return m_currentPage; }
    int GetPageCount() const { return m_pageCount; }
    void OnEvent(ZevezeRO::Event& event) override;
    void UpdateLocalization() override;

private:
    int m_pageCount = 0;
    int m_currentPage = 0;
};

// The player's cash on an in-game page.
class Money : public MenuWidget
{
public:
    enum
    {
        TEXT_MONEY = 4186
    };

    Money() : MenuWidget("widgetMoney") {}

    void UpdateLocalization() override;
};

// The in-game pages' content box.
class ContentBox : public MenuWidget
{
public:
    ContentBox() : MenuWidget("widgetContentBox") {}
};

// The in-game pages' background.
class BackgroundInGame : public MenuWidget
{
public:
    BackgroundInGame() : MenuWidget("widgetBG") {}
};

// The title menu's background.
class BackgroundMainMenu : public MenuWidget
{
public:
    BackgroundMainMenu() : MenuWidget("widgetBGMain") {}
};

} // namespace Widgets

// The screens other code pushes over whatever is shown: the modal yes/no
// question and its two payment forms, the tutorial panels, and the screen
// of the achievement pop-up.
#pragma once

#include "States/MenuState.h"

namespace Widgets
{
class Dialog;
}

namespace Menus
{

// One category of achievements: its name and the pop-up's icon label.
struct AchievementCategory
{
    int textId;
    const char* icon;
};
extern const AchievementCategory s_achievementCategories[];
extern const int s_achievementCategoryCount;

// A modal message screen driving one dialog widget.
class Dialog : public MenuState
{
public:
    explicit Dialog(const char* name) : MenuState(name) {}

    //! As any screen, then the dialog's listener, no button focused.
    void GotFocus() override;
    void LostFocus() override;
    virtual Widgets::Dialog* GetWidget() const = 0;
    void SetMessage(int textId);
};

// The yes/no question; its answer stays readable after it closed.
class Confirm : public Dialog
{
public:
    //! The questions it asks.
    enum Message
    {
        MESSAGE_QUIT = 4125,
        MESSAGE_QUIT_MISSION = 4126,
        MESSAGE_NEW_GAME = 4128,
        MESSAGE_WEAPON_PURCHASE = 4129
    };

    explicit Confirm(const char* name = "Confirm");

    Widgets::Dialog* GetWidget() const override;
    bool IsModal() const override { return true; }
    //! As the dialog; no answer yet.
    void GotFocus() override;
    //! A released button answers (yes only for "btnYes") and closes the
    //! dialog silently.
    bool Notify(const MenuWidget* widget, int code) override;
    bool Confirmed() const { return m_confirmed; }

protected:
    bool m_confirmed = false;
};

// The question with a price after its message.
class ConfirmPayment : public Confirm
{
public:
    //! The messages of the garage and of the bribe.
    enum PaymentMessage
    {
        MESSAGE_REPAIR = 12331,
        MESSAGE_BRIBE = 12383
    };

    explicit ConfirmPayment(const char* name);

    Widgets::Dialog* GetWidget() const override;
    void SetPrice(int price);
};

// The bribe offered when the player is busted.
class CopBribe : public ConfirmPayment
{
public:
    CopBribe() : ConfirmPayment("CopBribe") {}
};

// The garage's repair.
class CarRepair : public ConfirmPayment
{
public:
    CarRepair() : ConfirmPayment("CarRepair") {}
};

// A tutorial panel, closed by its close button.
class Tutorial : public MenuState
{
public:
    static constexpr int SOUND_SHOW = 186;
    static constexpr int SOUND_CLOSE = 183;

    explicit Tutorial(const char* name = "Tutorial");

    //! The depth, and the panel's sound.
    void Show() override;
    void GotFocus() override;
    void LostFocus() override;
    //! The panel's close closes the screen silently, with its own sound.
    bool Notify(const MenuWidget* widget, int code) override;

protected:
    //! The slot of the panel this screen listens to.
    int m_panel;
};

// The tutorial that holds the game until its OK.
class BlockingTutorial : public Tutorial
{
public:
    BlockingTutorial();

    bool Notify(const MenuWidget* widget, int code) override;
};

// The screen of the achievement pop-up. The running game shows and hides
// the pop-up's widget itself; pushed, the screen closes itself when its
// time is out or the game has something else to show.
class Achievement : public MenuState
{
public:
    static constexpr int DISPLAY_MILLISECONDS = 5000;
    static constexpr int SOUND_SHOW = 190;

    Achievement();

    //! The pop-up's title and the icon of the category; a category outside
    //! the table shows no icon.
    void SetAchievement(int nameTextId, int category);
    //! The depth, the pop-up's sound and its full time.
    void Show() override;
    void GotFocus() override;
    void LostFocus() override;
    //! Counts the time down; pops the screen when it is out or a
    //! cinematic runs.
    void Update(int milliseconds) override;
    int GetRemaining() const { return m_remaining; }

private:
    int m_remaining = 0;
};

} // namespace Menus

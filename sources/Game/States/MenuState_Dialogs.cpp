/*
 * Small screens that each listen to one widget while they have the focus: GotFocus registers the
 * screen as listener, Notify turns the widget's code into an answer or a close, and LostFocus
 * takes the listener off again. Confirm and its payment forms only store the answer and pop
 * themselves; the screen that asked reads Confirmed() afterwards. Achievement closes by its own
 * timer instead of by a notification.
 */
#include "States/MenuState_Dialogs.h"

#include "Gameplay/ScriptManager.h"
#include "States/MenuManager.h"
#include "States/MenuWidget_Dialogs.h"

namespace Menus
{

const AchievementCategory s_achievementCategories[] = {{12429, "story"}};
const int s_achievementCategoryCount = sizeof s_achievementCategories / sizeof s_achievementCategories[0];

namespace
{

MenuWidget* widget(int slot)
{
    return MenuManager::getInstance()->getWidget(slot);
}

} // namespace

// ---- Dialog ----

void Dialog::GotFocus()
{
    MenuState::GotFocus();
    if (Widgets::Dialog* w = GetWidget())
        w->SetListener(this);
    MenuManager::getInstance()->clearFocus();
}

void Dialog::LostFocus()
{
    if (Widgets::Dialog* w = GetWidget())
        w->SetListener(nullptr);
}

void Dialog::SetMessage(int textId)
{
    if (Widgets::Dialog* w = GetWidget())
        w->SetMessage(textId);
}

// ---- Confirm ----

Confirm::Confirm(const char* name) : Dialog(name)
{
    AddWidget(MenuManager::SLOT_CONFIRM);
}

Widgets::Dialog* Confirm::GetWidget() const
{
    return static_cast<Widgets::Dialog*>(widget(MenuManager::SLOT_CONFIRM));
}

void Confirm::GotFocus()
{
    Dialog::GotFocus();
    // Drops the previous question's answer, so the asking screen cannot read an old yes.
    m_confirmed = false;
}

bool Confirm::Notify(const MenuWidget* w, int code)
{
    Widgets::Dialog* mine = GetWidget();
    if (!mine || w != mine || code != Widgets::Dialog::NOTIFY_RELEASED)
        return false;
    // The answer is stored before the pop, because the screen underneath reads it once it is back
    // on top. A button other than BTN_YES counts as no.
    m_confirmed = mine->GetPressedButton() == Widgets::Dialog::BTN_YES;
    MenuManager::getInstance()->pop(true);
    return true;
}

// ---- ConfirmPayment ----

ConfirmPayment::ConfirmPayment(const char* name) : Confirm(name)
{
    AddWidget(MenuManager::SLOT_CONFIRM_PAYMENT);
    // The Confirm constructor has already listed its own slot; left in, GotFocus would show the
    // plain dialog as well as the payment one.
    RemoveWidget(MenuManager::SLOT_CONFIRM);
}

Widgets::Dialog* ConfirmPayment::GetWidget() const
{
    return static_cast<Widgets::Dialog*>(widget(MenuManager::SLOT_CONFIRM_PAYMENT));
}

void ConfirmPayment::SetPrice(int price)
{
    // The cast relies on the GetWidget override above, which looks up the payment slot and not
    // Confirm's.
    if (auto* w = static_cast<Widgets::ConfirmPayment*>(GetWidget()))
        w->SetPrice(price);
}

// ---- Tutorial ----

Tutorial::Tutorial(const char* name) : MenuState(name), m_panel(MenuManager::SLOT_TUTORIAL)
{
    AddWidget(MenuManager::SLOT_TUTORIAL);
}

void Tutorial::Show()
{
    MenuState::Show();
    MenuManager::getInstance()->playSound(SOUND_SHOW);
}

void Tutorial::GotFocus()
{
    MenuState::GotFocus();
    if (MenuWidget* w = widget(m_panel))
        w->SetListener(this);
}

void Tutorial::LostFocus()
{
    if (MenuWidget* w = widget(m_panel))
        w->SetListener(nullptr);
}

bool Tutorial::Notify(const MenuWidget* w, int code)
{
    if (!w || w != widget(MenuManager::SLOT_TUTORIAL) || code != Widgets::Tutorial::NOTIFY_CLOSE)
        return false;
    MenuManager::getInstance()->pop(true);
    MenuManager::getInstance()->playSound(SOUND_CLOSE);
    return true;
}

BlockingTutorial::BlockingTutorial() : Tutorial("BlockingTutorial")
{
    // The inherited GotFocus and LostFocus look the panel up through m_panel, so this line is what
    // makes them listen to the blocking panel.
    m_panel = MenuManager::SLOT_BLOCKING_TUTORIAL;
    AddWidget(MenuManager::SLOT_BLOCKING_TUTORIAL);
    RemoveWidget(MenuManager::SLOT_TUTORIAL);
}

bool BlockingTutorial::Notify(const MenuWidget* w, int code)
{
    // The null test comes first: an empty slot also gives null, and a null w would match it.
    const bool panel =
        w && (w == widget(MenuManager::SLOT_TUTORIAL) || w == widget(MenuManager::SLOT_BLOCKING_TUTORIAL));
    if (!panel || code != Widgets::Tutorial::NOTIFY_CLOSE)
        return false;
    MenuManager::getInstance()->pop(true);
    MenuManager::getInstance()->playSound(SOUND_CLOSE);
    return true;
}

// ---- Achievement ----

Achievement::Achievement() : MenuState("Achievement")
{
    AddWidget(MenuManager::SLOT_ACHIEVEMENT);
}

void Achievement::SetAchievement(int nameTextId, int category)
{
    auto* popup = static_cast<Widgets::Achievement*>(widget(MenuManager::SLOT_ACHIEVEMENT));
    if (!popup)
        return;
    popup->SetTitle(nameTextId);
    // The table has one entry, so only category 0 passes; other values set the title alone.
    if (category >= 0 && category < s_achievementCategoryCount)
        popup->SetIcon(s_achievementCategories[category].icon);
}

void Achievement::Show()
{
    MenuState::Show();
    MenuManager::getInstance()->playSound(SOUND_SHOW);
    m_remaining = DISPLAY_MILLISECONDS;
}

void Achievement::GotFocus()
{
    MenuState::GotFocus();
    if (MenuWidget* w = widget(MenuManager::SLOT_ACHIEVEMENT))
        w->SetListener(this);
}

void Achievement::LostFocus()
{
    if (MenuWidget* w = widget(MenuManager::SLOT_ACHIEVEMENT))
        w->SetListener(nullptr);
}

void Achievement::Update(int milliseconds)
{
    // The screen stays at exactly 0 and goes below it. With steps of 16 ms, 312 updates leave 5000
    // - 4992 = 8, and the 313th gives -8 and pops.
    m_remaining -= milliseconds;
    // The mission's state and the HUD's message pop-ups join these
    // conditions when the missions and the HUD manager come.
    const bool stays = m_remaining >= 0 && !ScriptManager::getInstance()->isInCinematic();
    if (!stays)
        MenuManager::getInstance()->pop(true);
}

} // namespace Menus

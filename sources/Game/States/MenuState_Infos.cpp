/*
 * The information pages, which share one bar, one frame and one way to quit. Infos fills the bar
 * and turns its presses into page switches, or into a quit question whose answer its Update picks
 * up after the dialog has closed. The three list pages scroll when the movie sends their command
 * through OnFSCommand. The help page instead listens to the arrows and works out title, text and
 * icon from two constant tables of text ids.
 */
#include "States/MenuState_Infos.h"

#include "Gameplay/Mission.h"
#include "Gameplay/ScriptManager.h"
#include "States/GSLoading.h"
#include "States/MenuManager.h"
#include "States/MenuState_Dialogs.h"
#include "States/MenuWidget_Infos.h"
#include "States/MenuWidget_Main.h"

#include <cstring>

namespace Menus
{

// Each row is title, first text and end, the end excluded: {4193, 4194, 4197} gives the three
// pages 4194, 4195 and 4196 under title 4193. The order of the rows is the order of the pages.
const HelpCategory s_helpCategories[] = {
    {4190, 4191, 4192}, {4193, 4194, 4197}, {4198, 4199, 4202},
    {4203, 4204, 4205}, {4206, 4207, 4208}, {4215, 4216, 4217},
};
const int s_helpCategoryCount = sizeof s_helpCategories / sizeof s_helpCategories[0];

// Looked up by text id, so the order does not matter. Of the ten help texts only 4199 has no entry
// here and falls back to kHelpNoIcon.
const HelpSpecializedEntry s_helpSpecializedEntries[] = {
    {4191, "controle"}, {4194, "getin"}, {4195, "carControlB"}, {4196, "carControlA"}, {4200, "Attack"},
    {4201, "weapon"},   {4204, "repair"}, {4207, "Radio"},      {4216, "wanted"},
};
const int s_helpSpecializedEntryCount = sizeof s_helpSpecializedEntries / sizeof s_helpSpecializedEntries[0];

int s_helpPageCount = 0;

namespace
{

// Must agree with the category table, whose rows hold 1 + 3 + 3 + 1 + 1 + 1 = 10 entries. With a
// larger count the arrows could reach pages for which PageOf returns false.
const int kHelpPages = 10;
const char* const kHelpNoIcon = "empty";

MenuWidget* infosWidget(int slot)
{
    return MenuManager::getInstance()->getWidget(slot);
}

// The state of the story's mission; idle without one.
int infosMissionState()
{
    Mission* mission = ScriptManager::getInstance()->getMission();
    return mission ? mission->getState() : Mission::STATE_IDLE;
}

Confirm* infosConfirm()
{
    return static_cast<Confirm*>(MenuManager::getInstance()->getState("Confirm"));
}

} // namespace

// ---- Infos ----

Infos::Infos(const char* name) : InGameMenu(name)
{
    AddWidget(MenuManager::SLOT_CONTENT_BOX);
    AddWidget(MenuManager::SLOT_BACKGROUND);
}

Widgets::Title* Infos::title() const
{
    return static_cast<Widgets::Title*>(infosWidget(MenuManager::SLOT_TITLE));
}

void Infos::GotFocus()
{
    InGameMenu::GotFocus();
    // The fifth button keeps the label the movie gives it.
    fillBar({TEXT_ACHIEVEMENTS, TEXT_STATISTICS, TEXT_HELP, TEXT_ABOUT}, TEXT_TITLE, TEXT_BACK, "Show5");
    setBoxState(Widgets::BlackBox::STATE_THIN);
}

bool Infos::Notify(const MenuWidget* w, int code)
{
    static const char* const kInfoPages[] = {"InfoAchievements", "InfoStatistics", "InfoHelp", "InfoAbout"};
    int pressed;
    if (!notifyBarPages(w, code, kInfoPages, pressed))
        return false;
    // Presses of the first four buttons have already switched page in notifyBarPages, and a back
    // has already popped the screen. Only the fifth button goes on from here.
    if (pressed != Widgets::IGMenu::BUTTON_4)
        return true;
    MenuManager* manager = MenuManager::getInstance();
    manager->clearFocus();
    // From the title menu there is no game to quit.
    if (!GSLoading::isGameLoaded())
        return true;
    // Starts a handshake with Update: the question is pushed now and its answer read at this
    // screen's next Update. That relies on the screen not being updated while the question is
    // open, or the missing answer would pass for a no.
    m_quitPending = true;
    if (Confirm* confirm = infosConfirm())
        confirm->SetMessage(infosMissionState() == Mission::STATE_RUNNING ? Confirm::MESSAGE_QUIT_MISSION
                                                                            : Confirm::MESSAGE_QUIT);
    manager->push("Confirm");
    return true;
}

void Infos::Update(int)
{
    if (!m_quitPending)
        return;
    // Cleared before the answer is acted on, so one question is answered once. InfoHelp::GotFocus
    // also reads the flag and therefore has to run before this.
    m_quitPending = false;
    Confirm* confirm = infosConfirm();
    // The question is the map screen's quit, and so is its yes.
    if (confirm && confirm->Confirmed())
        Map::QuitToMainMenu();
    else
        MenuManager::getInstance()->playSound(SOUND_NO);
}

// ---- InfoAchievements ----

InfoAchievements::InfoAchievements() : Infos("InfoAchievements")
{
    AddWidget(MenuManager::SLOT_ACHIEVEMENTS);
    // Only the constructor sets this flag, so the list's Update gets true for the first command of
    // the object's life and not again when the page is reopened.
    m_firstUpdate = true;
}

Widgets::Achievements* InfoAchievements::list() const
{
    return static_cast<Widgets::Achievements*>(infosWidget(MenuManager::SLOT_ACHIEVEMENTS));
}

void InfoAchievements::GotFocus()
{
    Infos::GotFocus();
    if (Widgets::Achievements* l = list())
        l->SetCategory(0);
    if (Widgets::IGMenu* b = bar())
        b->SetActiveButton(Widgets::IGMenu::BUTTON_0, true);
}

void InfoAchievements::LostFocus()
{
    if (Widgets::Title* t = title())
        t->SetIcon(nullptr);
    InGameMenu::LostFocus();
}

void InfoAchievements::OnFSCommand(const char* command, const char*)
{
    // The movie may send other commands; only the one for this list moves it.
    if (!command || std::strcmp(command, "UpdateAchievements") != 0)
        return;
    if (Widgets::Achievements* l = list())
        l->Update(m_firstUpdate);
    // Cleared even when the slot was empty and no list took the first step.
    m_firstUpdate = false;
}

// ---- InfoStatistics ----

InfoStatistics::InfoStatistics() : Infos("InfoStatistics")
{
    AddWidget(MenuManager::SLOT_STATISTICS);
    m_firstUpdate = true;
}

Widgets::Statistics* InfoStatistics::list() const
{
    return static_cast<Widgets::Statistics*>(infosWidget(MenuManager::SLOT_STATISTICS));
}

void InfoStatistics::GotFocus()
{
    Infos::GotFocus();
    if (Widgets::IGMenu* b = bar())
        b->SetActiveButton(Widgets::IGMenu::BUTTON_1, true);
}

void InfoStatistics::OnFSCommand(const char* command, const char*)
{
    if (!command || std::strcmp(command, "UpdateStatistics") != 0)
        return;
    if (Widgets::Statistics* l = list())
        l->Update(m_firstUpdate);
    m_firstUpdate = false;
}

// ---- InfoAbout ----

InfoAbout::InfoAbout() : Infos("InfoAbout")
{
    AddWidget(MenuManager::SLOT_ABOUT);
    m_firstUpdate = true;
}

Widgets::About* InfoAbout::list() const
{
    return static_cast<Widgets::About*>(infosWidget(MenuManager::SLOT_ABOUT));
}

void InfoAbout::GotFocus()
{
    Infos::GotFocus();
    if (Widgets::IGMenu* b = bar())
        b->SetActiveButton(Widgets::IGMenu::BUTTON_3, true);
}

void InfoAbout::OnFSCommand(const char* command, const char*)
{
    if (!command || std::strcmp(command, "UpdateAbout") != 0)
        return;
    if (Widgets::About* l = list())
        l->Update(m_firstUpdate);
    m_firstUpdate = false;
}

// ---- InfoHelp ----

InfoHelp::InfoHelp() : Infos("InfoHelp")
{
    AddWidget(MenuManager::SLOT_ARROWS);
    // Listing the title widget makes GotFocus show it; the other three pages do not list it.
    AddWidget(MenuManager::SLOT_TITLE);
    AddWidget(MenuManager::SLOT_HELP);
    // The count stays 0 until the first help page is built, so code that reads it earlier finds no
    // pages.
    if (s_helpPageCount == 0)
        s_helpPageCount = kHelpPages;
}

Widgets::Arrows* InfoHelp::arrows() const
{
    return static_cast<Widgets::Arrows*>(infosWidget(MenuManager::SLOT_ARROWS));
}

Widgets::Help* InfoHelp::help() const
{
    return static_cast<Widgets::Help*>(infosWidget(MenuManager::SLOT_HELP));
}

void InfoHelp::GotFocus()
{
    Infos::GotFocus();
    if (Widgets::Arrows* a = arrows())
    {
        // Registered before the page count is set, so a notification raised by that call would
        // already reach Notify and fill the page.
        a->SetListener(this);
        // Back from the quit question the page stays.
        a->SetPageCount(s_helpPageCount, 0, !m_quitPending);
    }
    if (Widgets::IGMenu* b = bar())
        b->SetActiveButton(Widgets::IGMenu::BUTTON_2, true);
}

void InfoHelp::LostFocus()
{
    InGameMenu::LostFocus();
    if (Widgets::Arrows* a = arrows())
        a->SetListener(nullptr);
}

bool InfoHelp::Notify(const MenuWidget* w, int code)
{
    // The bar comes first; only what Infos leaves unhandled can belong to the arrows.
    if (Infos::Notify(w, code))
        return true;
    Widgets::Arrows* a = arrows();
    if (!a || w != a)
        return false;
    if (code != Widgets::Arrows::NOTIFY_TURNED && code != Widgets::Arrows::NOTIFY_PAGES)
        return false;
    showPage(a->GetCurrentPage());
    return true;
}

// Walks the categories, taking each one's size off the page number until the rest falls inside
// one. Page 5: minus 1 leaves 4, minus 3 leaves 1, which is inside the third row, so the title is
// 4198, the text 4199 + 1 = 4200 and the icon "Attack". Page 10 runs past the last row and returns
// false. On false the output arguments are left untouched.
bool InfoHelp::PageOf(int page, int& titleTextId, int& textId, const char*& icon)
{
    if (page < 0)
        return false;
    int p = page;
    for (int c = 0; c < s_helpCategoryCount; ++c)
    {
        const HelpCategory& category = s_helpCategories[c];
        const int entries = category.endTextId - category.firstTextId;
        if (p >= entries)
        {
            p -= entries;
            continue;
        }
        titleTextId = category.titleTextId;
        textId = category.firstTextId + p;
        icon = kHelpNoIcon;
        for (int e = 0; e < s_helpSpecializedEntryCount; ++e)
        {
            if (s_helpSpecializedEntries[e].textId == textId)
                icon = s_helpSpecializedEntries[e].label;
        }
        return true;
    }
    return false;
}

void InfoHelp::showPage(int page)
{
    int titleText = -1, text = -1;
    const char* icon = nullptr;
    // A page outside the table leaves the former page on display.
    if (!PageOf(page, titleText, text, icon))
        return;
    if (Widgets::Title* t = title())
    {
        t->SetTextId(titleText);
        // The same call a language change makes through MenuState::UpdateLocalization, run here
        // after the new id is in place.
        t->UpdateLocalization();
    }
    if (Widgets::Help* h = help())
    {
        h->SetTextId(text);
        h->SetIcon(icon);
        h->UpdateLocalization();
    }
}

} // namespace Menus

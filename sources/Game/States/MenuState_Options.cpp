/*
 * Runs the option pages of the menu: volumes, controls, language and game settings. Each
 * constructor adds the page's widget slots; GotFocus then fills the shared bar, lights the page's
 * own button and, where the page handles a widget's input, makes itself that widget's listener.
 * Input comes back through Notify, which offers it to the bar first and to the page's own widgets
 * after. The game settings page is driven by a table with one entry per arrow page, and its values
 * are kept in an array that the entries index.
 */
#include "States/MenuState_Options.h"

#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Core/Logs.h"
#include "Core/Preferences.h"
#include "Core/SoundManager.h"
#include "Gameplay/ScriptManager.h"
#include "States/MenuManager.h"
#include "States/MenuWidget_Main.h"
#include "States/MenuWidget_Options.h"
#include "World/ZA3DAdavi.h"

#include <cstdio>

namespace Menus
{

namespace
{

// The slot is looked up at each call and no pointer is kept. Callers cast the result to the slot's
// widget type without a check, and test it for null before use.
MenuWidget* optionWidget(int slot)
{
    return MenuManager::getInstance()->getWidget(slot);
}

} // namespace

// ---- Options ----

Options::Options(const char* name) : InGameMenu(name)
{
    AddWidget(MenuManager::SLOT_CONTENT_BOX);
    AddWidget(MenuManager::SLOT_BACKGROUND);
}

void Options::GotFocus()
{
    InGameMenu::GotFocus();
    // The labels stand in the same order as the page names in Notify and as BUTTON_0 to BUTTON_3
    // in the pages' GotFocus. A page moved in one place must move in all of them.
    fillBar({TEXT_VOLUMES, TEXT_CONTROLS, TEXT_LANGUAGE, TEXT_GAME_SETTINGS}, TEXT_TITLE, TEXT_BACK, "Show4");
    setBoxState(Widgets::BlackBox::STATE_THIN);
}

bool Options::Notify(const MenuWidget* w, int code)
{
    static const char* const pages[] = {"OptionVolumes", "OptionControls", "OptionLanguage", "OptionGameSettings"};
    int pressed;
    return notifyBarPages(w, code, pages, pressed);
}

// ---- OptionVolumes ----

OptionVolumes::OptionVolumes() : Options("OptionVolumes")
{
    AddWidget(MenuManager::SLOT_VOLUMES);
}

Widgets::Volumes* OptionVolumes::volumes() const
{
    return static_cast<Widgets::Volumes*>(optionWidget(MenuManager::SLOT_VOLUMES));
}

void OptionVolumes::GotFocus()
{
    // The playlist chosen on this page lives in m_playlist and is passed to the widget class at
    // each focus, before the base fills the bar.
    Widgets::Volumes::SetPlaylist(m_playlist);
    if (Widgets::Volumes* v = volumes())
        v->SetListener(this);
    Options::GotFocus();
    if (Widgets::IGMenu* b = bar())
        b->SetActiveButton(Widgets::IGMenu::BUTTON_0, true);
}

void OptionVolumes::LostFocus()
{
    InGameMenu::LostFocus();
    // The listener is cleared so that the widget keeps no pointer to a page that is no longer in
    // focus.
    if (Widgets::Volumes* v = volumes())
        v->SetListener(nullptr);
}

// Steps through a ring that starts at -2 and ends at count - 1. With count 3, right goes -2, -1,
// 0, 1, 2 and then back to the built-in value; left from -2 goes to 2. A delta of 0 gives the
// playlist back unchanged.
int OptionVolumes::CyclePlaylist(int playlist, int delta, int count)
{
    if (delta < 0)
    {
        const int next = playlist - 1;
        // -3 is one step below the lowest value. With count -1 the wrap gives -1 - 1 = -2, so a
        // left step from -2 stays where it is.
        return next <= -3 ? count - 1 : next;
    }
    if (delta > 0)
    {
        const int next = playlist + 1;
        return next >= count ? Widgets::Volumes::PLAYLIST_BUILT_IN : next;
    }
    return playlist;
}

bool OptionVolumes::Notify(const MenuWidget* w, int code)
{
    if (Options::Notify(w, code))
        return true;
    Widgets::Volumes* v = volumes();
    if (!v || w != v)
        return false;
    int delta = 0;
    if (code == Widgets::Volumes::NOTIFY_LEFT)
        delta = -1;
    else if (code == Widgets::Volumes::NOTIFY_RIGHT)
        delta = 1;
    else
        return false;
    const int count = SoundManager::getInstance()->getPlaylistCount();
    const int next = CyclePlaylist(m_playlist, delta, count);
    // A step that leads back to the same playlist, as left does from -2 with count -1, is reported
    // as not handled and refreshes nothing.
    if (next == m_playlist)
        return false;
    m_playlist = next;
    // The widget class gets the new playlist before UpdateLocalization, so the refresh works with
    // the new value.
    Widgets::Volumes::SetPlaylist(next);
    v->UpdateLocalization();
    return true;
}

// ---- OptionControls ----

OptionControls::OptionControls() : Options("OptionControls")
{
    AddWidget(MenuManager::SLOT_CONTROLS);
}

void OptionControls::GotFocus()
{
    Options::GotFocus();
    if (Widgets::IGMenu* b = bar())
        b->SetActiveButton(Widgets::IGMenu::BUTTON_1, true);
}

// ---- OptionLanguage ----

OptionLanguage::OptionLanguage() : Options("OptionLanguage")
{
    AddWidget(MenuManager::SLOT_LANGUAGE);
}

void OptionLanguage::GotFocus()
{
    Options::GotFocus();
    if (Widgets::IGMenu* b = bar())
        b->SetActiveButton(Widgets::IGMenu::BUTTON_2, true);
    if (MenuWidget* language = optionWidget(MenuManager::SLOT_LANGUAGE))
        language->SetListener(this);
}

// ---- OptionGameSettings ----

const OptionGameSettings::stGameSetting OptionGameSettings::s_gameSettings[] = {
    {0, stGameSetting::KIND_YES_NO, 4107, "Show Tutorials", 2},
};
// Taken from the table's size, so the number of arrow pages follows when an entry is added.
const int OptionGameSettings::s_gameSettingCount =
    static_cast<int>(sizeof s_gameSettings / sizeof s_gameSettings[0]);

OptionGameSettings::OptionGameSettings() : Options("OptionGameSettings")
{
    AddWidget(MenuManager::SLOT_ARROWS);
    AddWidget(MenuManager::SLOT_GAME_SETTING);
    // Read once, when the page is built. A file that does not load leaves the count at 0 and the
    // page still works.
    ResStream file("./ScriptChapterStartup.array", 1);
    if (!file.IsLoaded())
    {
        Logs::warning("OptionGameSettings: no ./ScriptChapterStartup.array");
        return;
    }
    const int kept = ReadChapterStartups(file, m_chapterStarts, CHAPTER_ROOM);
    // A failed read returns -1, which is stored as 0 so that GetChapterStartCount does not give a
    // negative number.
    m_chapterStartCount = kept > 0 ? kept : 0;
}

int OptionGameSettings::ReadChapterStartups(Stream& bytes, int* values, int room)
{
    DataStream data(bytes, DataStream::BIG);
    // The count itself takes four bytes, so a shorter stream cannot hold even an empty list.
    if (data.Remaining() < 4)
    {
        Logs::error("OptionGameSettings: the chapter start-ups have no count");
        return -1;
    }
    const int count = data.ReadInt();
    // The bytes left are divided rather than the count multiplied, so a huge count cannot
    // overflow: 20 bytes after the count allow at most 5 values.
    if (count < 0 || count > data.Remaining() / 4)
    {
        Logs::error("OptionGameSettings: the chapter start-ups' count is negative or beyond the file");
        return -1;
    }
    int kept = count;
    if (kept > room)
    {
        char line[128];
        std::snprintf(line, sizeof line, "OptionGameSettings: %d chapter start-ups, the first %d kept", count, room);
        Logs::warning(line);
        // A room of zero or less keeps nothing, and values is then not written to.
        kept = room > 0 ? room : 0;
    }
    for (int i = 0; i < kept; ++i)
        values[i] = data.ReadInt();
    return kept;
}

Widgets::GameSetting* OptionGameSettings::setting() const
{
    return static_cast<Widgets::GameSetting*>(optionWidget(MenuManager::SLOT_GAME_SETTING));
}

Widgets::Arrows* OptionGameSettings::arrows()
{
    return static_cast<Widgets::Arrows*>(optionWidget(MenuManager::SLOT_ARROWS));
}

void OptionGameSettings::GotFocus()
{
    Options::GotFocus();
    MenuManager::getInstance()->allowCheatsUnlock(true);
    if (Widgets::IGMenu* b = bar())
        b->SetActiveButton(Widgets::IGMenu::BUTTON_3, true);
    // The listener goes in before the page count. fillPage is called only from Notify, so a page
    // notification sent while no listener is set would leave the page unfilled.
    if (Widgets::Arrows* a = arrows())
    {
        a->SetListener(this);
        a->SetPageCount(s_gameSettingCount, 0, true);
    }
    if (Widgets::GameSetting* s = setting())
        s->SetListener(this);
}

void OptionGameSettings::LostFocus()
{
    InGameMenu::LostFocus();
    MenuManager::getInstance()->allowCheatsUnlock(false);
    if (Widgets::Arrows* a = arrows())
        a->SetListener(nullptr);
    // Its notification 0 writes the preferences.
    if (Widgets::GameSetting* s = setting())
        s->SetListener(nullptr);
}

void OptionGameSettings::Refresh()
{
    if (Widgets::Arrows* a = arrows())
        a->SetPageCount(s_gameSettingCount, 0, true);
}

// A missing arrows widget or a page outside the table falls back to the first entry, so the
// reference is valid as long as the table has one entry.
const OptionGameSettings::stGameSetting& OptionGameSettings::currentEntry() const
{
    Widgets::Arrows* a = arrows();
    const int page = a ? a->GetCurrentPage() : 0;
    return s_gameSettings[page >= 0 && page < s_gameSettingCount ? page : 0];
}

namespace
{

// An index outside the array yields a shared dummy, so callers can read and write through the
// reference without a check of their own.
int& settingValue(int* values, const OptionGameSettings::stGameSetting& e)
{
    static int none = 0;
    return e.valueIndex >= 0 && e.valueIndex < OptionGameSettings::VALUES ? values[e.valueIndex] : none;
}

} // namespace

void OptionGameSettings::fillPage()
{
    const stGameSetting& e = currentEntry();
    int& v = settingValue(m_values, e);
    Widgets::GameSetting* s = setting();
    if (s)
    {
        s->SetTitle(e.title);
        s->SetTitleId(e.titleTextId);
    }
    if (e.kind == stGameSetting::KIND_YES_NO)
    {
        if (s)
        {
            s->ShowSelection();
            s->HideButtonOk();
        }
        // The script manager holds the real tutorial setting. The copy in m_values is refreshed
        // whenever the page is filled, so a change made elsewhere shows here.
        if (e.valueIndex == 0)
            v = ScriptManager::getInstance()->areTutorialsEnabled() ? 1 : 0;
        if (s)
            s->SetValueId(v != 0 ? TEXT_YES : TEXT_NO);
    }
    else if (e.kind == stGameSetting::KIND_CONFIRMED)
    {
        // A confirmed entry starts from 0 each time its page is filled; no earlier choice is
        // carried over.
        v = 0;
        if (s)
        {
            s->ShowSelection();
            s->ShowButtonOk();
        }
    }
    else if (s)
    {
        // A page of its title only.
        s->HideSelection();
        s->HideButtonOk();
    }
    if (Widgets::Arrows* a = arrows())
        a->UpdateLocalization();
    if (s)
        s->UpdateLocalization();
}

bool OptionGameSettings::Notify(const MenuWidget* w, int code)
{
    if (Options::Notify(w, code))
        return true;
    Widgets::Arrows* a = arrows();
    if (a && w == a)
    {
        if (code != Widgets::Arrows::NOTIFY_TURNED && code != Widgets::Arrows::NOTIFY_PAGES)
            return false;
        fillPage();
        return true;
    }
    Widgets::GameSetting* s = setting();
    if (!s || w != s)
        return false;
    int delta = 0;
    switch (code)
    {
    case 0:
        // The preferences are written, yet the notification is still reported as not handled.
        Widgets::SavePreferences();
        return false;
    case Widgets::GameSetting::NOTIFY_OK:
        return true;
    case Widgets::GameSetting::NOTIFY_LEFT:
        delta = -1;
        break;
    case Widgets::GameSetting::NOTIFY_RIGHT:
        delta = 1;
        break;
    default:
        return false;
    }
    const stGameSetting& e = currentEntry();
    int& v = settingValue(m_values, e);
    // The value wraps at both ends. With valueCount 2, 1 + 1 becomes 0 and 0 - 1 becomes 1, so
    // either arrow toggles a yes/no entry. A valueCount of 0 leaves the value alone.
    if (e.valueCount > 0)
    {
        v += delta;
        if (v >= e.valueCount)
            v = 0;
        else if (v < 0)
            v = e.valueCount - 1;
    }
    if (e.kind == stGameSetting::KIND_YES_NO)
    {
        s->SetValueId(v != 0 ? TEXT_YES : TEXT_NO);
        // Passed on before the save below, so the preferences are written with the new choice
        // already in force.
        if (e.valueIndex == 0)
            ScriptManager::getInstance()->setTutorialsEnabled(v != 0);
        // Kept at once, as every other option is: the page may never be
        // left before the game ends.
        Widgets::SavePreferences();
    }
    s->UpdateLocalization();
    return true;
}

// ---- the screen orientation ----

int OptionGameSettings::GetOrientation()
{
    // The automatic flag is tested first, because the current orientation says nothing about
    // whether it was chosen by hand.
    if (ZA3DAdavi::b_isAutoOri)
        return stGameSetting::ORIENTATION_AUTOMATIC;
    return ZA3DAdavi::s_orientation == duz::video::EOO_270 ? stGameSetting::ORIENTATION_LANDSCAPE
                                                            : stGameSetting::ORIENTATION_LANDSCAPE_REVERSED;
}

void OptionGameSettings::SetOrientation(int orientation)
{
    switch (orientation)
    {
    case stGameSetting::ORIENTATION_LANDSCAPE:
        ZA3DAdavi::SetCurrentOrientation(duz::video::EOO_270);
        ZA3DAdavi::b_isAutoOri = false;
        break;
    case stGameSetting::ORIENTATION_LANDSCAPE_REVERSED:
        ZA3DAdavi::SetCurrentOrientation(duz::video::EOO_90);
        ZA3DAdavi::b_isAutoOri = false;
        break;
    case stGameSetting::ORIENTATION_AUTOMATIC:
        // Only the flag changes; the current orientation stays as it is.
        ZA3DAdavi::b_isAutoOri = true;
        break;
    default:
        return;
    }
}

void OptionGameSettings::SetOrientation(stGameSetting::eOrientation orientation)
{
    // The cast selects the int overload. Without it this function would call itself without end.
    SetOrientation(static_cast<int>(orientation));
}

} // namespace Menus

/*
 * Runs the option panels for volumes, controls, language and a generic left/right setting. Events
 * reach a panel's OnEvent, which tells buttons apart by clip name and, where two rows share button
 * names, by the clip's path. Volume and control changes go straight to the sound manager or the
 * HUD, while a language waits for btnOk and a playlist for Hide. UpdateLocalization then writes
 * the texts from the current values, so it serves for redrawing as well as for a new language.
 * SavePreferences takes no values, so it has to be called after a change has been applied.
 */
#include "States/MenuWidget_Options.h"

#include "Core/Application.h"
#include "Core/Preferences.h"
#include "Core/SoundManager.h"
#include "Core/StringManager.h"
#include "Interface/CHudManager.h"
#include "States/MenuManager.h"
#include "States/MenuState.h"

#include "display/character.h"
#include "base/geometry.h"

#include <cmath>
#include <cstring>
#include <string>

namespace Widgets
{

namespace
{

// Gives an empty string when there is no string manager, so callers can hand the result on without
// a null test.
const char* optionText(int id)
{
    StringManager* strings = Application::GetInstance()->getStringManager();
    return strings ? strings->getString(id) : "";
}

// A null event name matches nothing; the second argument must not be null, as strcmp reads it.
bool optionNameIs(const char* name, const char* other)
{
    return name && std::strcmp(name, other) == 0;
}

// Matches the part anywhere in the path, so a button is recognised by the row that contains it.
bool optionPathHas(const std::string& path, const char* part)
{
    return path.find(part) != std::string::npos;
}

SoundManager* optionSounds()
{
    return SoundManager::getInstance();
}

// The music sample is the game's own music when that is not playing.
bool optionMusicPlays()
{
    return SoundManager::s_soundManager && SoundManager::s_soundManager->isLowFpsMusicPlaying();
}

} // namespace

// ---- Volumes ----

int Volumes::s_playlist = Volumes::PLAYLIST_BUILT_IN;

Volumes::Volumes() : MenuWidget("widgetVolumes") {}

void Volumes::Show()
{
    MenuWidget::Show();
    // Remembers the playlist on opening, so that Hide switches the radio only if the player really
    // changed it.
    m_playlistAtShow = s_playlist;
    if (m_menu)
        m_menu->SetVisible("widgetVolumes.playlist", optionSounds()->canUseMediaPlayer());
    UpdateLocalization();
    if (!optionMusicPlays() && SoundManager::s_soundManager)
        SoundManager::s_soundManager->play(SOUND_MUSIC_SAMPLE, true, 0, true);
}

void Volumes::Hide(bool animated)
{
    // The radio is switched here and not at each arrow press, so stepping through several
    // playlists costs one switch. The media player is selected before its playlist is set, and
    // PLAYLIST_NONE takes that branch too. Updating m_playlistAtShow afterwards keeps a second
    // Hide from switching again.
    if (s_playlist != m_playlistAtShow)
    {
        SoundManager* sounds = optionSounds();
        if (s_playlist == PLAYLIST_BUILT_IN)
            sounds->useBuiltInRadio();
        else
        {
            sounds->useMediaPlayerRadio();
            sounds->setPlaylist(s_playlist);
        }
        m_playlistAtShow = s_playlist;
    }
    if (!optionMusicPlays() && SoundManager::s_soundManager)
        SoundManager::s_soundManager->stop(SOUND_MUSIC_SAMPLE, -1, 0);
    MenuWidget::Hide(animated);
}

// Shortens by characters and not by bytes, so a multi-byte character is never split. Names of up
// to NAME_LIMIT characters come back whole; longer ones keep their first NAME_CUT characters, lose
// one trailing space and gain "...". NAME_CUT must not exceed NAME_LIMIT, or cutAt could still be
// 0 when the cut is made. Null gives an empty string.
std::string Volumes::ShortPlaylistName(const char* name)
{
    if (!name)
        return std::string();
    // The byte offsets at which UTF-8 characters begin.
    std::size_t characters = 0;
    std::size_t cutAt = 0;
    for (const char* c = name; *c; ++c)
    {
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. For the bytes C3
        // A9, C3 masks to C0 and counts, A9 masks to 80 and does not: one character.
        if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80)
        {
            // Reached at the start of the character after the first NAME_CUT ones, so the offset
            // is also the byte length to keep.
            if (characters == NAME_CUT)
                cutAt = static_cast<std::size_t>(c - name);
            ++characters;
        }
    }
    if (characters <= NAME_LIMIT)
        return name;
    std::string cut(name, cutAt);
    if (!cut.empty() && cut.back() == ' ')
        cut.pop_back();
    return cut + "...";
}

// Turns a touch position on the bar into a volume from 0 to 1, or -1 when none can be worked out.
float Volumes::VolumeAt(float x, float width)
{
    // A bar without width (or a lying one) gives no volume rather than NaN.
    if (!(width > 0.0f) || !std::isfinite(width) || !std::isfinite(x))
        return -1.0f;
    // The added 0.05 makes writeBar's truncation to tenths pick the nearest step: x = 37 on a
    // width of 100 gives 0.42 and frame 4. It also means that full volume is reached at 95 percent
    // of the width, and zero only at 5 percent left of the bar's origin.
    const float value = x / width + 0.05f;
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// The title is written through the manager and so does not need m_menu; the frames of the bar do.
void Volumes::writeBar(const char* bar, const char* title, int titleText, float volume)
{
    MenuManager* manager = MenuManager::getInstance();
    manager->setMenuFXText(title, optionText(titleText), true, true);
    const std::string base = std::string("widgetVolumes.") + bar;
    if (!m_menu)
        return;
    // The frame is the volume in whole tenths: 0.42 shows frame 4 and 1.0 shows frame 10.
    m_menu->GotoFrame((base + ".btnVolume").c_str(), static_cast<int>(volume * 10.0f), false);
    // The exact comparison works because muting stores 0.0f itself and VolumeAt clamps lower
    // values to it.
    m_menu->GotoFrame((base + ".btnMute").c_str(), volume == 0.0f ? "off" : "on", false);
    manager->formatMenuFXText((base + ".txtVolume").c_str(), "%d", Preferences::VolumePercent(volume));
}

void Volumes::UpdateLocalization()
{
    SoundManager* sounds = optionSounds();
    writeBar("barSFX", "widgetVolumes.txtSFX", TEXT_SFX, sounds->getSfxVolume());
    writeBar("barMusic", "widgetVolumes.txtMusic", TEXT_MUSIC, sounds->getMusicVolume());
    MenuManager* manager = MenuManager::getInstance();
    manager->setMenuFXText("widgetVolumes.playlist.txtTitle", optionText(TEXT_PLAYLIST), true, true);
    std::string value;
    if (s_playlist == PLAYLIST_BUILT_IN)
        value = optionText(TEXT_PLAYLIST_BUILT_IN);
    else if (s_playlist == PLAYLIST_NONE)
        value = optionText(TEXT_PLAYLIST_NONE);
    else
    {
        // The platform writes nothing when it has no such playlist.
        char name[256] = {0};
        sounds->getPlaylistName(s_playlist, name);
        // Ends the string even if the name filled the whole buffer. With nothing written the
        // zeroed buffer reads as an empty name.
        name[sizeof name - 1] = 0;
        value = ShortPlaylistName(name);
    }
    if (m_menu)
        m_menu->FormatHTML("widgetVolumes.playlist.txtValue", "<font face=\"fontall\">%s</font>", value.c_str());
}

void Volumes::OnEvent(ZevezeRO::Event& event)
{
    MenuManager* manager = MenuManager::getInstance();
    // Both bars use the names btnVolume and btnMute, so only the path tells effects from music.
    const std::string path = MenuWidget::EventPath(event);
    const bool sfx = optionPathHas(path, "barSFX");
    const bool music = optionPathHas(path, "barMusic");
    if (!event.handled)
    {
        const bool release = event.type == ZevezeRO::EVENT_RELEASE;
        // Focus can leave the bar without a release, so either event ends a drag. Events that
        // arrive while the manager is clearing focus are passed over; otherwise a focus-out caused
        // by clearFocus() below could play the sample again.
        if ((event.type == ZevezeRO::EVENT_FOCUS_OUT || release) && !manager->isClearingFocus())
        {
            if (optionNameIs(event.name, "btnVolume"))
            {
                // Letting go of the effects bar lets its volume be heard.
                if (sfx)
                    manager->playSound(SOUND_SFX_SAMPLE);
                manager->clearFocus();
                event.handled = true;
            }
            else if (release && optionNameIs(event.name, "btnMute"))
            {
                if (sfx)
                    optionSounds()->setSfxVolume(0.0f);
                else if (music)
                    optionSounds()->setMusicVolume(0.0f);
                event.handled = true;
            }
            else if (release && (optionNameIs(event.name, "btnLeft") || optionNameIs(event.name, "btnRight")))
            {
                manager->playSound(SOUND_VALUE);
                // The listener is told before the redraw at the end, so a playlist it changes
                // during the call is shown by this same event.
                if (m_listener)
                    m_listener->Notify(this, optionNameIs(event.name, "btnLeft") ? NOTIFY_LEFT : NOTIFY_RIGHT);
                event.handled = true;
            }
        }
        else if ((event.type == ZevezeRO::EVENT_PRESS || event.type == ZevezeRO::EVENT_DRAG) &&
                 optionNameIs(event.name, "btnVolume"))
        {
            // Without a character the bounds stay empty, VolumeAt returns -1 and the event is left
            // unhandled.
            swf::rect bounds(0, 0, 0, 0);
            if (event.character)
                event.character->get_bound(&bounds);
            const float value = VolumeAt(event.x, bounds.x_max - bounds.x_min);
            // A bar of no width is ignored: it would give no volume.
            if (value >= 0.0f)
            {
                if (sfx)
                    optionSounds()->setSfxVolume(value);
                else if (music)
                    optionSounds()->setMusicVolume(value);
                event.handled = true;
            }
        }
    }
    if (!event.handled)
        return;
    // Also reached by an event that was already handled on arrival. During a drag this runs for
    // each move that gives a volume.
    SavePreferences();
    UpdateLocalization();
}

// ---- Controls ----

const Controls::Choice Controls::s_choiceSteerings[STEERING_CHOICES] = {
    {0x200000, 4123},
    {0x800000, 4122},
    {0x2, 4120},
};
// Each row pairs a HUD mode value with the string id shown for it, as in the steering table. The
// arrows walk the rows in this order, and m_throttle is an index into them.
const Controls::Choice Controls::s_choiceThrottles[THROTTLE_CHOICES] = {
    {0x1c0000, 4123},
    {0x30004, 4124},
};

namespace
{

// Looks for the exact mode value, not for shared bits: in the throttle table 0x30004 gives row 1,
// while 0x4 alone gives -1.
int controlChoiceOf(const Controls::Choice* table, int count, unsigned mode)
{
    for (int i = 0; i < count; ++i)
    {
        if (table[i].hudMode == mode)
            return i;
    }
    return -1;
}

} // namespace

void Controls::Show()
{
    MenuWidget::Show();
    UpdateLocalization();
}

void Controls::UpdateLocalization()
{
    if (const CHudManager* hud = CHudManager::getInstance())
    {
        // The HUD is asked only while no row is known. Once a row is found or picked, the stored
        // index decides what is shown.
        if (m_steering == -1)
            m_steering = controlChoiceOf(s_choiceSteerings, STEERING_CHOICES,
                                         static_cast<unsigned>(hud->getSteeringMode()));
        if (m_throttle == -1)
            m_throttle = controlChoiceOf(s_choiceThrottles, THROTTLE_CHOICES,
                                         static_cast<unsigned>(hud->getThrottleMode()));
    }
    MenuManager* manager = MenuManager::getInstance();
    manager->setMenuFXText("widgetControls.steering.txtTitle", optionText(TEXT_STEERING), true, true);
    manager->setMenuFXText("widgetControls.throttle.txtTitle", optionText(TEXT_THROTTLE), true, true);
    // A HUD mode in no row (the wheel's own throttle before any choice)
    // shows nothing until the player picks one.
    manager->setMenuFXText("widgetControls.steering.txtValue",
                           m_steering >= 0 ? optionText(s_choiceSteerings[m_steering].textId) : "", true, true);
    manager->setMenuFXText("widgetControls.throttle.txtValue",
                           m_throttle >= 0 ? optionText(s_choiceThrottles[m_throttle].textId) : "", true, true);
}

void Controls::OnEvent(ZevezeRO::Event& event)
{
    if (!event.handled && event.type == ZevezeRO::EVENT_RELEASE)
    {
        int delta = 0;
        if (optionNameIs(event.name, "btnRight"))
            delta = 1;
        else if (optionNameIs(event.name, "btnLeft"))
            delta = -1;
        if (delta != 0)
            MenuManager::getInstance()->playSound(SOUND_VALUE);
        const std::string path = MenuWidget::EventPath(event);
        CHudManager* hud = CHudManager::getInstance();
        if (optionPathHas(path, "steering"))
        {
            // Wraps at both ends: btnLeft on row 0 gives -1 and goes to the last row, btnRight on
            // the last row returns to 0. The negative case needs its own test because % keeps the
            // sign in C++. From the unset -1, btnRight lands on row 0 and btnLeft on the last row.
            const int next = m_steering + delta;
            m_steering = next < 0 ? STEERING_CHOICES - 1 : next % STEERING_CHOICES;
            // The HUD sets the steering's element bit, follows it with the
            // pedals' layout (the wheel's tilted pedals) and shows itself
            // again when up.
            if (hud)
                hud->setSteeringMode(static_cast<int>(s_choiceSteerings[m_steering].hudMode));
        }
        else if (optionPathHas(path, "throttle"))
        {
            // Steps like the steering; with two rows either arrow leads from one to the other.
            const int next = m_throttle + delta;
            m_throttle = next < 0 ? THROTTLE_CHOICES - 1 : next % THROTTLE_CHOICES;
            if (hud)
                hud->setThrottleMode(static_cast<CHudManager::ThrottleMode>(s_choiceThrottles[m_throttle].hudMode));
        }
        event.handled = true;
    }
    if (!event.handled)
        return;
    SavePreferences();
    UpdateLocalization();
}

// ---- Language ----

const int Language::s_languageIds[LANGUAGES] = {4098, 4099, 4100, 4101, 4102, 4103};

void Language::Show()
{
    MenuWidget::Show();
    StringManager* strings = Application::GetInstance()->getStringManager();
    const int current = strings ? strings->getCurrentLanguage() : 0;
    // m_choice indexes s_languageIds, so a language outside the table falls back to 0. Reading the
    // current language at each Show also drops a choice that was never confirmed with btnOk.
    m_choice = current >= 0 && current < LANGUAGES ? current : 0;
    UpdateLocalization();
}

void Language::UpdateLocalization()
{
    MenuManager* manager = MenuManager::getInstance();
    manager->setMenuFXText("widgetLanguage.txtTitle", optionText(TEXT_TITLE), true, true);
    manager->setMenuFXText("widgetLanguage.txtValue", optionText(s_languageIds[m_choice]), true, true);
    manager->setMenuFXText("widgetLanguage.btnOk.text", optionText(TEXT_OK), true, true);
}

// The arrows only move m_choice and redraw this panel; the game's language changes on btnOk.
void Language::OnEvent(ZevezeRO::Event& event)
{
    if (event.type != ZevezeRO::EVENT_RELEASE)
        return;
    const int before = m_choice;
    MenuManager* manager = MenuManager::getInstance();
    if (optionNameIs(event.name, "btnOk"))
    {
        if (StringManager* strings = Application::GetInstance()->getStringManager())
        {
            // The pack is loaded and made current before updateLocalization() below, so that the
            // texts are rewritten from the new language.
            strings->loadPack(m_choice);
            strings->switchPack(m_choice);
        }
        // The font is chosen before the texts are rewritten, and glyphs are preloaded only when
        // enableAsianFont returns true.
        if (manager->enableAsianFont(m_choice == LANGUAGE_ASIAN))
            manager->preloadGlyphs(true);
        manager->updateLocalization();
        manager->playSound(SOUND_OK);
        SavePreferences();
    }
    else if (optionNameIs(event.name, "btnLeft"))
        m_choice = m_choice <= 0 ? LANGUAGES - 1 : m_choice - 1;
    else if (optionNameIs(event.name, "btnRight"))
        m_choice = (m_choice + 1) % LANGUAGES;
    else
        return;
    event.handled = true;
    // Only the arrows change m_choice, so btnOk plays its own sound and skips this one.
    if (m_choice != before)
    {
        manager->playSound(SOUND_VALUE);
        UpdateLocalization();
    }
}

// ---- GameSetting ----

void GameSetting::SetTitle(const char* text)
{
    // Null leaves the present title standing, whereas null in SetValue empties the value.
    if (text)
        MenuManager::getInstance()->setMenuFXText("widgetGameSetting.txtTitle", text, true, true);
}

void GameSetting::SetValue(const char* text)
{
    // Forgets the string id, or the next UpdateLocalization would overwrite this literal text with
    // the localized one.
    m_valueId = -1;
    MenuManager::getInstance()->setMenuFXText("widgetGameSetting.txtValue", text ? text : "", true, true);
}

void GameSetting::UpdateLocalization()
{
    MenuManager* manager = MenuManager::getInstance();
    // An id of -1 means there is no localized string to write, and the text on screen is left
    // alone.
    if (m_titleId != -1)
        manager->setMenuFXText("widgetGameSetting.txtTitle", optionText(m_titleId), true, true);
    if (m_valueId != -1)
        manager->setMenuFXText("widgetGameSetting.txtValue", optionText(m_valueId), true, true);
}

void GameSetting::setSelectionVisible(bool visible)
{
    if (!m_menu)
        return;
    // The arrows, the value and its background are switched together; btnOk has its own pair of
    // methods.
    for (const char* path : {"widgetGameSetting.btnLeft", "widgetGameSetting.btnRight", "widgetGameSetting.txtValue",
                             "widgetGameSetting.selectionBackground"})
        m_menu->SetVisible(path, visible);
}

void GameSetting::ShowSelection()
{
    setSelectionVisible(true);
}

void GameSetting::HideSelection()
{
    setSelectionVisible(false);
}

void GameSetting::ShowButtonOk()
{
    if (m_menu)
        m_menu->SetVisible("widgetGameSetting.btnOk", true);
    // The label is written whenever the button is shown, as UpdateLocalization covers only the
    // title and the value.
    MenuManager::getInstance()->setMenuFXText("widgetGameSetting.btnOk.text", optionText(TEXT_OK), true, true);
}

void GameSetting::HideButtonOk()
{
    if (m_menu)
        m_menu->SetVisible("widgetGameSetting.btnOk", false);
}

void GameSetting::OnEvent(ZevezeRO::Event& event)
{
    // Without a listener a press has no effect, so it makes no sound and stays unhandled.
    if (!m_listener || event.type != ZevezeRO::EVENT_RELEASE)
        return;
    MenuManager* manager = MenuManager::getInstance();
    int code = 0;
    if (optionNameIs(event.name, "btnLeft"))
    {
        manager->playSound(SOUND_VALUE);
        code = NOTIFY_LEFT;
    }
    else if (optionNameIs(event.name, "btnRight"))
    {
        manager->playSound(SOUND_VALUE);
        code = NOTIFY_RIGHT;
    }
    else if (optionNameIs(event.name, "btnOk"))
    {
        manager->playSound(SOUND_OK);
        code = NOTIFY_OK;
    }
    else
        return;
    event.handled = true;
    // The widget does not step the value itself; it only reports the button, and the listener
    // decides what follows.
    m_listener->Notify(this, code);
}

// ---- the preferences ----

bool SavePreferences()
{
    // Returns the result of the save, which the widgets here do not check.
    return Preferences().SampleAndSave(Preferences::GetDefaultFilename().c_str());
}

} // namespace Widgets

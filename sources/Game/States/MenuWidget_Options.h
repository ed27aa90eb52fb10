// The widgets of the option pages: the effects and music volume bars with
// the media player's playlist row, the steering and throttle choices, the
// interface language, and the one game setting a page shows. Each change is
// applied at once (sound manager, HUD, text packs) and the preferences file
// is written again.
#pragma once

#include "States/MenuWidget.h"

#include <string>

namespace Widgets
{

//! Writes the preferences file from the current settings (every option
//! change does).
bool SavePreferences();

// The effects and music volumes and the playlist of the music.
class Volumes : public MenuWidget
{
public:
    enum
    {
        NOTIFY_LEFT = 1,
        NOTIFY_RIGHT = 2,
        //! Playlist values: the game's own radio and music, the second
        //! built-in choice; 0 and up are the media player's playlists.
        PLAYLIST_BUILT_IN = -2,
        PLAYLIST_NONE = -1,
        //! The music sample looped while the page shows.
        SOUND_MUSIC_SAMPLE = 18,
        SOUND_VALUE = 193,
        SOUND_SFX_SAMPLE = 198,
        TEXT_SFX = 4115,
        TEXT_MUSIC = 4114,
        TEXT_PLAYLIST = 4116,
        TEXT_PLAYLIST_BUILT_IN = 4117,
        TEXT_PLAYLIST_NONE = 4118,
        //! Longer playlist names are cut to 17 characters and "...".
        NAME_LIMIT = 20,
        NAME_CUT = 17
    };

    Volumes();

    //! As any widget, with the playlist row only where the media player can
    //! be used, and the music sample looping (unless the game's music
    //! plays) so that its volume is heard.
    void Show() override;
    //! A changed playlist takes effect here; the music sample stops.
    void Hide(bool animated) override;
    //! Presses and drags on a bar set its volume, mute sets 0, the
    //! playlist arrows notify; every handled event writes the preferences.
    void OnEvent(ZevezeRO::Event& event) override;
    void UpdateLocalization() override;

    static void SetPlaylist(int playlist) { s_playlist = playlist; }
    static int GetPlaylist() { return s_playlist; }
    //! A media-player playlist name as the row shows it: more than 20
    //! UTF-8 characters are cut to 17, a space ending the cut dropped, and
    //! "..." appended.
    static std::string ShortPlaylistName(const char* name);
    //! The volume a press or drag at local x (twips) gives on a bar of that
    //! width: x / width + 0.05, held to 0-1; -1 when the width gives no
    //! volume (not above 0, or not a number).
    static float VolumeAt(float x, float width);

    //! The chosen playlist, kept between visits.
    static int s_playlist;

private:
    void writeBar(const char* bar, const char* title, int titleText, float volume);

    int m_playlistAtShow = PLAYLIST_BUILT_IN;
};

// The steering and throttle layouts of the driving HUD.
class Controls : public MenuWidget
{
public:
    enum
    {
        SOUND_VALUE = 193,
        // The row's own word: 4120 names the wheel, one of its values.
        TEXT_STEERING = 4108,
        TEXT_THROTTLE = 4121,
        STEERING_CHOICES = 3,
        THROTTLE_CHOICES = 2
    };

    struct Choice
    {
        unsigned hudMode;
        int textId;
    };
    static const Choice s_choiceSteerings[STEERING_CHOICES];
    static const Choice s_choiceThrottles[THROTTLE_CHOICES];

    Controls() : MenuWidget("widgetControls") {}

    //! As any widget, then the texts.
    void Show() override;
    //! Choices not taken yet are looked up from the HUD's modes; a mode in
    //! no row leaves its value empty until a choice is made.
    void UpdateLocalization() override;
    //! A release of a row's arrows moves its choice and sets the HUD's mode.
    void OnEvent(ZevezeRO::Event& event) override;

    int GetSteeringChoice() const { return m_steering; }
    int GetThrottleChoice() const { return m_throttle; }
    //! Back to "not yet taken from the HUD".
    void ForgetChoices() { m_steering = m_throttle = -1; }

private:
    int m_steering = -1;
    int m_throttle = -1;
};

// The interface language.
class Language : public MenuWidget
{
public:
    enum
    {
        LANGUAGES = 6,
        //! The one language written in the Asian font.
        LANGUAGE_ASIAN = 5,
        SOUND_OK = 187,
        SOUND_VALUE = 193,
        TEXT_TITLE = 4097,
        TEXT_OK = 4136
    };
    //! The languages' names, by language number.
    static const int s_languageIds[LANGUAGES];

    Language() : MenuWidget("widgetLanguage") {}

    //! As any widget; the choice starts at the current language.
    void Show() override;
    void UpdateLocalization() override;
    //! The arrows move the choice; OK loads and selects it, switches the
    //! font, re-labels every shown text and writes the preferences.
    void OnEvent(ZevezeRO::Event& event) override;

    int GetChoice() const { return m_choice; }

private:
    int m_choice = 0;
};

// One game setting: its title, its value with left and right arrows, and an
// OK button for settings confirmed by it.
class GameSetting : public MenuWidget
{
public:
    enum
    {
        NOTIFY_OK = 1,
        NOTIFY_LEFT = 2,
        NOTIFY_RIGHT = 3,
        SOUND_OK = 187,
        SOUND_VALUE = 193,
        TEXT_OK = 4136
    };

    GameSetting() : MenuWidget("widgetGameSetting") {}

    void SetTitleId(int textId) { m_titleId = textId; }
    void SetValueId(int textId) { m_valueId = textId; }
    int GetTitleId() const { return m_titleId; }
    int GetValueId() const { return m_valueId; }
    //! The title written as given (nothing for null).
    void SetTitle(const char* text);
    //! The value written as given; its text id forgotten.
    void SetValue(const char* text);
    void UpdateLocalization() override;
    void ShowSelection();
    void HideSelection();
    void ShowButtonOk();
    void HideButtonOk();
    //! Releases of the arrows and OK notify, only while a screen listens.
    void OnEvent(ZevezeRO::Event& event) override;

private:
    void setSelectionVisible(bool visible);

    int m_titleId = -1;
    int m_valueId = -1;
};

} // namespace Widgets

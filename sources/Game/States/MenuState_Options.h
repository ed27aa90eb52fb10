// The four option pages, reached from the title menu and from the map
// screen: volumes, controls, language and game settings. They share the
// in-game menu frame, whose bar's four buttons switch between them and whose
// back button returns to the screen below. Every change is applied at once
// and written to the preferences file; no page has a cancel.
#pragma once

#include "States/MenuState_Main.h"

class Stream;

namespace Widgets
{
class Arrows;
class GameSetting;
class Language;
class Volumes;
} // namespace Widgets

namespace Menus
{

// The base of the option pages: the bar's four page buttons.
class Options : public InGameMenu
{
public:
    enum
    {
        TEXT_VOLUMES = 4113,
        TEXT_CONTROLS = 4109,
        TEXT_LANGUAGE = 4096,
        TEXT_GAME_SETTINGS = 4119,
        TEXT_TITLE = 4147,
        TEXT_BACK = 4132
    };

    explicit Options(const char* name);

    void GotFocus() override;
    //! The bar's back pops; another page button switches to its page.
    bool Notify(const MenuWidget* widget, int code) override;
};

class OptionVolumes : public Options
{
public:
    OptionVolumes();

    void GotFocus() override;
    void LostFocus() override;
    //! The playlist row's arrows cycle the playlist.
    bool Notify(const MenuWidget* widget, int code) override;

    int GetPlaylist() const { return m_playlist; }
    //! The playlist after one step (-1 left, +1 right) among the built-in
    //! two (-2, -1) and the media player's count playlists (0 and up);
    //! with no media player (count -1) it stays -2.
    static int CyclePlaylist(int playlist, int delta, int count);

private:
    Widgets::Volumes* volumes() const;

    int m_playlist = -2;
};

class OptionControls : public Options
{
public:
    OptionControls();

    void GotFocus() override;
};

class OptionLanguage : public Options
{
public:
    OptionLanguage();

    void GotFocus() override;
};

class OptionGameSettings : public Options
{
public:
    enum
    {
        VALUES = 8,
        CHAPTER_ROOM = 6,
        TEXT_YES = 4134,
        TEXT_NO = 4135
    };

    struct stGameSetting
    {
        enum eKind
        {
            KIND_YES_NO = 0,
            KIND_CONFIRMED = 2
        };
        //! The screen orientation as the preferences keep it.
        enum eOrientation
        {
            ORIENTATION_LANDSCAPE = 0,
            ORIENTATION_LANDSCAPE_REVERSED = 1,
            ORIENTATION_AUTOMATIC = 2
        };
        int valueIndex;
        int kind;
        int titleTextId;
        const char* title;
        int valueCount;
    };
    //! One page per entry.
    static const stGameSetting s_gameSettings[];
    static const int s_gameSettingCount;

    //! Reads "./ScriptChapterStartup.array".
    OptionGameSettings();

    void GotFocus() override;
    void LostFocus() override;
    bool Notify(const MenuWidget* widget, int code) override;

    //! The page arrows start again on the first page (the hidden sequence's
    //! completion on this screen).
    static void Refresh();
    //! 2 automatic, else 0 for the game's landscape orientation and 1 for
    //! any other.
    static int GetOrientation();
    //! 0 the game's landscape, 1 the reversed one, 2 automatic; other
    //! values change nothing.
    static void SetOrientation(int orientation);
    static void SetOrientation(stGameSetting::eOrientation orientation);

    //! A big-endian int list (count, then the values) read into values:
    //! the number kept, at most room (more are logged and left); -1 with a
    //! log line when the count is negative or beyond the bytes.
    static int ReadChapterStartups(Stream& bytes, int* values, int room);

    int GetValue(int index) const { return index >= 0 && index < VALUES ? m_values[index] : 0; }
    int GetChapterStartCount() const { return m_chapterStartCount; }
    const int* GetChapterStarts() const { return m_chapterStarts; }

private:
    Widgets::GameSetting* setting() const;
    static Widgets::Arrows* arrows();
    const stGameSetting& currentEntry() const;
    //! Fills the page of the entry: title, value or OK.
    void fillPage();

    int m_values[VALUES] = {0, 0, 0, 0, 0, 0, 0, 0};
    int m_chapterStarts[CHAPTER_ROOM] = {0, 0, 0, 0, 0, 0};
    int m_chapterStartCount = 0;
};

} // namespace Menus

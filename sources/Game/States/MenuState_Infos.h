// The information pages under the pause menu's frame: achievements,
// statistics, help and about, reached from the map screen and from the
// title menu's information button. The bar's first four buttons switch
// between them; its fifth asks the map screen's quit question.
#pragma once

#include "States/MenuState_Main.h"

namespace Widgets
{
class Achievements;
class About;
class Arrows;
class Help;
class Statistics;
class Title;
} // namespace Widgets

namespace Menus
{

// One help category: its title and its entries' text ids, end one past the
// last.
struct HelpCategory
{
    int titleTextId;
    int firstTextId;
    int endTextId;
};
extern const HelpCategory s_helpCategories[];
extern const int s_helpCategoryCount;

// A help entry with an icon of its own; the others show "empty".
struct HelpSpecializedEntry
{
    int textId;
    const char* label;
};
extern const HelpSpecializedEntry s_helpSpecializedEntries[];
extern const int s_helpSpecializedEntryCount;

//! The help pages: the entries of every category.
extern int s_helpPageCount;

// The base of the information pages: the bar with the four pages and the
// quit.
class Infos : public InGameMenu
{
public:
    enum
    {
        TEXT_ACHIEVEMENTS = 4187,
        TEXT_STATISTICS = 4188,
        TEXT_HELP = 4189,
        TEXT_ABOUT = 4110,
        TEXT_TITLE = 4148,
        TEXT_BACK = 4132,
        SOUND_NO = 192
    };

    explicit Infos(const char* name);

    //! The bar's buttons, title and back, five buttons, the box thin.
    void GotFocus() override;
    //! The back as any in-game page; a bar button switches page, the fifth
    //! asks whether to quit when a game is loaded.
    bool Notify(const MenuWidget* widget, int code) override;
    //! A quit question answered: yes quits as the map screen does, no
    //! plays 192.
    void Update(int milliseconds) override;

    bool IsQuitPending() const { return m_quitPending; }

protected:
    Widgets::Title* title() const;

    bool m_quitPending = false;
    //! The page's first scroll step is still to come.
    bool m_firstUpdate = false;
};

class InfoAchievements : public Infos
{
public:
    InfoAchievements();

    void GotFocus() override;
    void LostFocus() override;
    void OnFSCommand(const char* command, const char* arguments) override;

private:
    Widgets::Achievements* list() const;
};

class InfoStatistics : public Infos
{
public:
    InfoStatistics();

    void GotFocus() override;
    void OnFSCommand(const char* command, const char* arguments) override;

private:
    Widgets::Statistics* list() const;
};

class InfoAbout : public Infos
{
public:
    InfoAbout();

    void GotFocus() override;
    void OnFSCommand(const char* command, const char* arguments) override;

private:
    Widgets::About* list() const;
};

// Ten illustrated pages turned with the page arrows.
class InfoHelp : public Infos
{
public:
    InfoHelp();

    //! As the pages, then the arrows at page 0 (kept when the quit question
    //! closes).
    void GotFocus() override;
    void LostFocus() override;
    //! As the pages; a page turned shows its category, text and icon.
    bool Notify(const MenuWidget* widget, int code) override;

    //! The category title, text and icon label of a page; false for a page
    //! beyond the categories.
    static bool PageOf(int page, int& titleTextId, int& textId, const char*& icon);

private:
    Widgets::Arrows* arrows() const;
    Widgets::Help* help() const;
    void showPage(int page);
};

} // namespace Menus

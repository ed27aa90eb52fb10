// The built English pack against what the menus show: every text id the
// screens, their widgets and the game states set over the movie reads as a
// text of its own, never empty and never the generator's "Text <id>"
// stand-in; the credits name the version on their first line; and the
// bar's fifth button, which no screen labels, carries the movie's label
// and shows only with five buttons.
#include "MenuFixture.h"
#include "MenuTextCheck.h"

#include "States/MenuState_Dialogs.h"
#include "States/MenuState_Infos.h"
#include "States/MenuState_Options.h"
#include "States/MenuWidget_Main.h"
#include "States/MenuWidget_Options.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace menutest;
using MenuPackTextsTest = MenuFixture;

// By where they show; the tables of the code (shops, help, controls,
// languages, settings, achievement categories) are read beside it.
const struct
{
    const char* where;
    std::vector<int> ids;
} kPackScreenTexts[] = {
    {"main menu", {4112, 4127, 4130, 4139}},
    {"map and its bar", {4105, 4131, 4138, 4139, 4140, 4149, 4174, 4175, 4177, 4178, 4179, 4180, 4181, 4182, 4183, 4185,
                         4186}},
    {"options", {4096, 4097, 4108, 4109, 4113, 4114, 4115, 4116, 4117, 4118, 4119, 4120, 4121, 4132, 4136, 4147}},
    {"information", {4110, 4132, 4148, 4187, 4188, 4189}},
    {"services", {4146, 4150, 4151, 4152, 4153, 4154, 4155, 4156, 4157, 4160, 4167, 4168, 4169, 4170, 4171, 4172, 4173,
                  12320}},
    {"questions", {4125, 4126, 4128, 4129, 4134, 4135, 4136, 12331, 12383}},
    {"tutorials and the pop-up", {12404, 12405, 12414, 12415, 12416, 12417, 12422, 12423, 12424, 12428}},
    {"fixed texts of the states", {4133, 20480, 20481, 20482}},
};

std::vector<int> codeTableIds()
{
    std::vector<int> ids;
    for (int i = 0; i < MenuManager::s_WeaponShopDataCount; ++i)
        ids.push_back(MenuManager::s_WeaponShopData[i].nameTextId);
    for (int i = 0; i < MenuManager::s_CarRentalDataCount; ++i)
        ids.push_back(MenuManager::s_CarRentalData[i]->nameTextId);
    for (int i = 0; i < Menus::s_helpCategoryCount; ++i)
    {
        ids.push_back(Menus::s_helpCategories[i].titleTextId);
        for (int id = Menus::s_helpCategories[i].firstTextId; id < Menus::s_helpCategories[i].endTextId; ++id)
            ids.push_back(id);
    }
    for (const auto& c : Widgets::Controls::s_choiceSteerings)
        ids.push_back(c.textId);
    for (const auto& c : Widgets::Controls::s_choiceThrottles)
        ids.push_back(c.textId);
    for (int id : Widgets::Language::s_languageIds)
        ids.push_back(id);
    for (int i = 0; i < Menus::OptionGameSettings::s_gameSettingCount; ++i)
        ids.push_back(Menus::OptionGameSettings::s_gameSettings[i].titleTextId);
    for (int i = 0; i < Menus::s_achievementCategoryCount; ++i)
        ids.push_back(Menus::s_achievementCategories[i].textId);
    return ids;
}

bool readsAsAText(const char* text)
{
    return text && *text && std::strncmp(text, "Text ", 5) != 0;
}

TEST_F(MenuPackTextsTest, EveryTextTheMenusSetReadsAsATextOfItsOwn)
{
    const std::vector<int> tables = codeTableIds();
    EXPECT_GE(tables.size(), 8u + 5u + 16u + 5u + 6u + 1u + 1u) << "shops, help, controls, languages, settings";
    // In every language's pack.
    for (int l = 5; l >= 0; --l)
    {
        SCOPED_TRACE("language " + std::to_string(l));
        ASSERT_EQ(0, strings->loadPack(l));
        ASSERT_TRUE(strings->switchPack(l));
        for (const auto& group : kPackScreenTexts)
            for (int id : group.ids)
                EXPECT_TRUE(readsAsAText(strings->getString(id))) << group.where << ": " << id << " reads \""
                                                                  << strings->getString(id) << "\"";
        for (int id : tables)
            EXPECT_TRUE(readsAsAText(strings->getString(id))) << id << " reads \"" << strings->getString(id) << "\"";
    }

    // The six language names and the two yes/no answers each differ from
    // the others: a choice shows which one is chosen.
    std::set<std::string> names;
    for (int id : Widgets::Language::s_languageIds)
        names.insert(strings->getString(id));
    EXPECT_EQ(6u, names.size());
    EXPECT_STRNE(strings->getString(4134), strings->getString(4135));
    // The bar's language button is no answer.
    EXPECT_STRNE(strings->getString(4134), strings->getString(4096));
}

TEST_F(MenuPackTextsTest, TheCreditsNameTheVersionFirstAndReadAsLines)
{
    EXPECT_NE(nullptr, std::strstr(strings->getString(0xB000), "%v"));
    int written = 0;
    for (int i = 0; i < 241; ++i)
    {
        const char* line = strings->getString(0xB000 + i);
        EXPECT_NE(0, std::strncmp(line, "Text ", 5)) << i;
        // The movie shows them as HTML: no stray markup.
        EXPECT_EQ(nullptr, std::strpbrk(line, "<>&")) << i;
        written += *line ? 1 : 0;
    }
    // A gap before the list starts again, but mostly lines.
    EXPECT_GT(written, 200);
    EXPECT_STREQ("", strings->getString(0xB000 + 240));
}

TEST_F(MenuPackTextsTest, TheFifthButtonShowsOnlyWithFiveAndCarriesTheMoviesLabel)
{
    const char* const fifth = "widgetIGMenu.groupBoutons.btnMenu4";
    auto* bar = static_cast<Widgets::IGMenu*>(Manager->getWidget(MenuManager::SLOT_IG_MENU));
    ASSERT_NE(nullptr, bar);
    bar->Show();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        bar->GoToFrame("Show4");
        EXPECT_EQ(nullptr, find(fifth)) << "four buttons: the fifth is gone";
        ASSERT_NE(nullptr, find("widgetIGMenu.groupBoutons.btnMenu3"));
        bar->GoToFrame("Show5");
        ASSERT_NE(nullptr, find(fifth));
        EXPECT_TRUE(find(fifth)->get_visible());
        EXPECT_STREQ("Quit", Manager->getMenuFX()->GetText("widgetIGMenu.groupBoutons.btnMenu4.text"));
    }
}

// The information pages' fifth button (their quit) speaks the language of
// the moment: when the pages open, and when the language changes on them.
TEST_F(MenuPackTextsTest, TheInformationPagesFifthButtonSpeaksTheChosenLanguage)
{
    const char* const fifth = "widgetIGMenu.groupBoutons.btnMenu4.text";
    menutext::language(strings, 2);
    Manager->push("InfoAchievements", true);
    frames(8, 50);
    ASSERT_EQ("InfoAchievements", top());
    EXPECT_EQ(menumovie::textOf(4105, 2), Manager->getMenuFX()->GetText(fifth));
    menutext::language(strings, 5);
    frames(3);
    EXPECT_NE(std::string::npos, std::string(Manager->getMenuFX()->GetText(fifth)).find(menumovie::textOf(4105, 5)))
        << Manager->getMenuFX()->GetText(fifth);
    Manager->popAll(true);
    frames(6, 50);
    menutext::language(strings, 0);
}

} // namespace

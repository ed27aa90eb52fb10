/*
 * Fills three pause menu panels from game data and turns releases of their buttons into actions.
 * Setters only store state; the movie shows it once UpdateLocalization runs, and that does nothing
 * while m_menu is null. Shop and Corruption change no game state on a release and only notify
 * their listener, while Mission acts by itself, moving the player and closing the menus. The
 * helpers in the unnamed namespace turn missing text, managers or missions into empty strings or
 * null, so the panels need few checks of their own.
 */
#include "States/MenuWidget_Services.h"

#include "Core/Application.h"
#include "Core/StringManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptCommand.h"
#include "Gameplay/ScriptManager.h"
#include "States/GSInGameMenu.h"
#include "States/MenuManager.h"
#include "States/MenuState.h"
#include "World/PlayerTest.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Widgets
{

namespace
{

// The id -1 stands for "no text" and gives an empty string, as an item after Reset has it. A
// missing string manager gives the same, so the result can go straight to setMenuFXText.
const char* serviceText(int id)
{
    if (id == -1)
        return "";
    StringManager* strings = Application::GetInstance()->getStringManager();
    return strings ? strings->getString(id) : "";
}

// An amount as the menus write it: non-breaking spaces, with or without
// the currency.
std::string serviceAmount(int amount, bool currency)
{
    StringManager* strings = Application::GetInstance()->getStringManager();
    const char* text = strings ? strings->formatAmount(amount, true, currency) : nullptr;
    // Building a std::string from a null pointer is undefined, so null becomes an empty string
    // first.
    return text ? text : "";
}

// Movie path of an item button or, with below, of a part inside it: item 2 with "txtName" gives
// "widgetShop.btnItem2.txtName". Longer paths would be cut to the buffer by snprintf.
std::string itemPath(int item, const char* below)
{
    char path[96];
    if (below)
        std::snprintf(path, sizeof path, "widgetShop.btnItem%d.%s", item, below);
    else
        std::snprintf(path, sizeof path, "widgetShop.btnItem%d", item);
    return path;
}

// The item of an item button's name: one digit 0-3 right after "btnItem"
// and nothing behind it; -1 for any other name (a movie's names are
// checked, not trusted).
int shopItemNumber(const char* name)
{
    static const char kPrefix[] = "btnItem";
    const char* at = name ? std::strstr(name, kPrefix) : nullptr;
    if (!at)
        return -1;
    // sizeof counts the closing zero, hence the minus 1 to land right behind the prefix.
    const char* digit = at + sizeof kPrefix - 1;
    // "btnItem2" gives 2, while "btnItem4" and "btnItem12" are refused. If the name ends at the
    // prefix, the first test already fails on the closing zero, so digit[1] is not read beyond the
    // string.
    if (*digit < '0' || *digit >= '0' + Shop::ITEM_COUNT || digit[1] != 0)
        return -1;
    return *digit - '0';
}

// Null when there is no script, no mission table or no record for the script's mission id.
// Mission::UpdateLocalization treats all of these as "no mission on offer".
const Structs::MissionRecord* missionRecord(const Script* script)
{
    if (!script)
        return nullptr;
    // The leading :: is needed: inside this namespace plain Mission names the widget class.
    const ::Mission* mission = ScriptManager::getInstance()->getMission();
    return mission ? mission->mission(script->getMissionId()) : nullptr;
}

} // namespace

// ---- Shop ----

Shop::Shop() : MenuWidget("widgetShop")
{
    // Item has no default values, so the array must be filled before anything reads it.
    Reset();
}

// State 0 lacks FLAG_SHOWN, so the next UpdateLocalization hides all the buttons. The selected
// item and the availability text are kept.
void Shop::Reset()
{
    for (Item& item : m_items)
        item = Item{-1, 0, 0};
}

// The icon moves at once and its label is not stored; name, price and flags wait for the next
// UpdateLocalization.
void Shop::SetItem(int item, int nameTextId, int price, const char* iconLabel, int stateFlags)
{
    if (!valid(item))
        return;
    m_items[item] = Item{nameTextId, price, stateFlags};
    if (iconLabel && m_menu)
        m_menu->GotoFrame(itemPath(item, "icon").c_str(), iconLabel, false);
}

void Shop::UpdateLocalization()
{
    if (!m_menu)
        return;
    MenuManager* manager = MenuManager::getInstance();
    for (int k = 0; k < ITEM_COUNT; ++k)
    {
        const Item& item = m_items[k];
        const std::string button = itemPath(k, nullptr);
        const bool shown = (item.state & FLAG_SHOWN) != 0;
        m_menu->SetVisible(button.c_str(), shown);
        // A hidden button keeps its old texts, which are rewritten when the item is shown again.
        if (!shown)
            continue;
        manager->setMenuFXText(itemPath(k, "txtName").c_str(), serviceText(item.nameTextId), true, true);
        manager->setMenuFXText(itemPath(k, "txtPrice").c_str(), serviceAmount(item.price, true).c_str(), true, true);
        // Visibility and enabling are separate bits. STATE_UNAVAILABLE (4) shows a disabled button
        // with the reason, STATE_GREYED (6) a disabled one without it, STATE_FOR_SALE (7) an
        // enabled one without it.
        m_menu->SetEnabled(button.c_str(), (item.state & FLAG_BUYABLE) != 0);
        const bool reason = !(item.state & FLAG_NO_AVAILABILITY_TEXT) && m_availabilityTextId != -1;
        // The empty string is written on purpose, to clear a reason left by an earlier state of
        // the item.
        manager->setMenuFXText(itemPath(k, "txtAvailability").c_str(), reason ? serviceText(m_availabilityTextId) : "",
                               true, true);
    }
}

void Shop::OnEvent(ZevezeRO::Event& event)
{
    if (event.type != ZevezeRO::EVENT_RELEASE || !event.name || !std::strstr(event.name, "btnItem"))
        return;
    const int item = shopItemNumber(event.name);
    if (item < 0)
        return;
    // Stored before the notification, so that the listener can ask GetSelectedItem which button it
    // was.
    m_selectedItem = item;
    if (m_listener)
        m_listener->Notify(this, NOTIFY_ITEM);
    event.handled = true;
}

// ---- Mission ----

void Mission::UpdateLocalization()
{
    if (!m_menu)
        return;
    MenuManager* manager = MenuManager::getInstance();
    static const char* const kFields[] = {"widgetMission.txtObjective",       "widgetMission.txtLocationTitle",
                                          "widgetMission.txtLocationValue",   "widgetMission.txtTypeTitle",
                                          "widgetMission.txtTypeValue",       "widgetMission.txtCashRewardTitle",
                                          "widgetMission.txtCashRewardValue", "widgetMission.iconNPC"};
    // The record decides the whole panel: either the mission fields and an enabled start button,
    // or the message alone with the button disabled.
    const Structs::MissionRecord* record = missionRecord(m_script);
    for (const char* field : kFields)
        m_menu->SetVisible(field, record != nullptr);
    m_menu->SetVisible("widgetMission.txtMessage", record == nullptr);
    m_menu->SetEnabled("widgetMission.btnStartMission", record != nullptr);
    if (record)
    {
        manager->setMenuFXText("widgetMission.txtObjective", serviceText(record->objectiveTextId), true, true);
        manager->setMenuFXText("widgetMission.txtLocationTitle", serviceText(TEXT_LOCATION), true, true);
        manager->setMenuFXText("widgetMission.txtLocationValue", serviceText(record->locationTextId), true, true);
        manager->setMenuFXText("widgetMission.txtTypeTitle", serviceText(TEXT_TYPE), true, true);
        manager->setMenuFXText("widgetMission.txtTypeValue", serviceText(record->typeTextId), true, true);
        manager->setMenuFXText("widgetMission.txtCashRewardTitle", serviceText(TEXT_CASH_REWARD), true, true);
        manager->setMenuFXText("widgetMission.txtCashRewardValue", serviceAmount(record->cashReward, false).c_str(),
                               true, true);
        m_menu->GotoFrame("widgetMission.iconNPC", record->giverIconLabel.c_str(), false);
    }
    else
        manager->setMenuFXText("widgetMission.txtMessage", serviceText(TEXT_NO_MISSION), true, true);
    // Written in both cases, as the button stays on the page even when it is disabled.
    manager->setMenuFXText("widgetMission.btnStartMission.text", serviceText(TEXT_START), true, true);
}

void Mission::OnEvent(ZevezeRO::Event& event)
{
    if (event.type != ZevezeRO::EVENT_RELEASE || !event.name || std::strcmp(event.name, "btnStartMission") != 0)
        return;
    // Marked before the script check, so a release without a script is used up here too.
    event.handled = true;
    if (!m_script)
        return;
    ScriptManager* scripts = ScriptManager::getInstance();
    // Only the script's first command counts. If it is not a go-to, or its target or the player is
    // missing, the player stays in place, but the menus still close below.
    const Structs::ScriptCommand* command = m_script->peekCommand(0);
    if (command && command->opcode == scriptop::GoTo)
    {
        LevelObject* start = command->names[0] ? scripts->findObject(command->names[0], false) : nullptr;
        auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer());
        if (start && player)
        {
            player->teleportTo(start);
            // The fade calls belong to the teleport and are left out when the player was not
            // moved.
            GSInGameMenu::skipFadeIn();
            scripts->missionSkipFadeOut();
        }
    }
    MenuManager::getInstance()->popTo("Map", true, true);
    scripts->finishReviveAnims();
}

// ---- Corruption ----

void Corruption::UpdateLocalization()
{
    if (!m_menu)
        return;
    MenuManager* manager = MenuManager::getInstance();
    // The wanted level itself is the frame number: level 3 goes to frame 3 of the badges.
    m_menu->GotoFrame("widgetCorruption.badges", m_wantedLevel, false);
    static const char* const kTexts[] = {"widgetCorruption.txtTitle", "widgetCorruption.txtSlash",
                                         "widgetCorruption.txtPrice", "widgetCorruption.txtValue",
                                         "widgetCorruption.txtPerBadge"};
    const bool wanted = m_wantedLevel != 0;
    for (const char* text : kTexts)
        m_menu->SetVisible(text, wanted);
    // A first setting only; for a wanted player the last line replaces it with the result of the
    // cash test.
    m_menu->SetEnabled("widgetCorruption.btnCorrupt", wanted);
    manager->setMenuFXText("widgetCorruption.btnCorrupt.text", serviceText(TEXT_BUTTON), true, true);
    m_menu->SetVisible("widgetCorruption.badges.txtWantedLevel0", !wanted);
    if (!wanted)
    {
        manager->setMenuFXText("widgetCorruption.badges.txtWantedLevel0", serviceText(TEXT_NOT_WANTED), true, true);
        // At level 0 the price texts are hidden, so they need no writing, and the button stays
        // disabled.
        return;
    }
    manager->setMenuFXText("widgetCorruption.txtTitle", serviceText(TEXT_TITLE), true, true);
    manager->setMenuFXText("widgetCorruption.txtSlash", "/", true, true);
    manager->setMenuFXText("widgetCorruption.txtPrice", serviceText(TEXT_PRICE), true, true);
    manager->setMenuFXText("widgetCorruption.txtPerBadge", serviceText(TEXT_PER_BADGE), true, true);
    manager->setMenuFXText("widgetCorruption.txtValue", serviceAmount(PRICE_PER_LEVEL, true).c_str(), true, true);
    auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer());
    // The price of one level must be covered in full: 1499 in cash disables the button, 1500
    // enables it. isRichAsCroesus passes whatever the cash, and without a player nothing is
    // affordable.
    const bool affordable = player && (player->isRichAsCroesus() || player->getCash() >= PRICE_PER_LEVEL);
    m_menu->SetEnabled("widgetCorruption.btnCorrupt", affordable);
}

// Takes no money and lowers no level here; both m_wantedLevel and the player's cash are left as
// they are.
void Corruption::OnEvent(ZevezeRO::Event& event)
{
    if (event.type != ZevezeRO::EVENT_RELEASE || !event.name || std::strcmp(event.name, "btnCorrupt") != 0)
        return;
    if (m_listener)
        m_listener->Notify(this, NOTIFY_CORRUPT);
    event.handled = true;
}

} // namespace Widgets

// The widgets of the pause menu's service pages: the shop's four item
// buttons (weapons or rental cars, with name, price, icon and the reason an
// item cannot be bought), the panel of the mission on offer with its start
// button, and the corruption panel that buys the wanted level down.
#pragma once

#include "States/MenuWidget.h"

class Script;

namespace Widgets
{

// Four item buttons; a released one tells the listener which.
class Shop : public MenuWidget
{
public:
    enum
    {
        ITEM_COUNT = 4,
        NOTIFY_ITEM = 1,
        TEXT_UNAVAILABLE = 4152
    };
    //! An item's state bits.
    enum
    {
        FLAG_BUYABLE = 1,
        FLAG_NO_AVAILABILITY_TEXT = 2,
        FLAG_SHOWN = 4,
        //! Shown, not for sale here, with the availability text.
        STATE_UNAVAILABLE = FLAG_SHOWN,
        //! Shown, not affordable or not needed.
        STATE_GREYED = FLAG_SHOWN | FLAG_NO_AVAILABILITY_TEXT,
        //! Shown and for sale.
        STATE_FOR_SALE = FLAG_SHOWN | FLAG_NO_AVAILABILITY_TEXT | FLAG_BUYABLE
    };

    Shop();

    //! Nothing for an item outside 0-3; else stored, and the item's icon
    //! moved to iconLabel (stopped) when one is given.
    void SetItem(int item, int nameTextId, int price, const char* iconLabel, int stateFlags);
    void SetAvailabilityText(int textId) { m_availabilityTextId = textId; }
    int GetAvailabilityText() const { return m_availabilityTextId; }
    //! The item of the last released item button; -1 before one.
    int GetSelectedItem() const { return m_selectedItem; }
    //! Every item back to no name, price 0, not shown.
    void Reset();
    int GetItemName(int item) const { return valid(item) ? m_items[item].nameTextId : -1; }
    int GetItemPrice(int item) const { return valid(item) ? m_items[item].price : 0; }
    int GetItemState(int item) const { return valid(item) ? m_items[item].state : 0; }

    //! Each item's button shown or hidden by its flags, with its texts.
    void UpdateLocalization() override;
    //! The release of "btnItem<k>" selects item k and notifies.
    void OnEvent(ZevezeRO::Event& event) override;

private:
    static bool valid(int item) { return item >= 0 && item < ITEM_COUNT; }

    struct Item
    {
        int nameTextId;
        int price;
        int state;
    };
    Item m_items[ITEM_COUNT];
    int m_selectedItem = -1;
    int m_availabilityTextId = TEXT_UNAVAILABLE;
};

// The mission on offer: objective, location, kind, reward and its giver,
// or the message that there is none; its button takes the player to the
// mission's start.
class Mission : public MenuWidget
{
public:
    enum
    {
        TEXT_LOCATION = 4156,
        TEXT_TYPE = 4157,
        TEXT_CASH_REWARD = 4160,
        TEXT_NO_MISSION = 4168,
        TEXT_START = 4155
    };

    Mission() : MenuWidget("widgetMission") {}

    void SetScript(const Script* script) { m_script = script; }
    const Script* GetScript() const { return m_script; }

    void UpdateLocalization() override;
    //! The start button: with a script waiting at a go-to whose target is
    //! found, the player is put there and the menus close up to the map
    //! screen included. Handled with or without a script.
    void OnEvent(ZevezeRO::Event& event) override;

private:
    const Script* m_script = nullptr;
};

// The wanted level's badges and the button that buys one star off.
class Corruption : public MenuWidget
{
public:
    enum
    {
        NOTIFY_CORRUPT = 1,
        PRICE_PER_LEVEL = 1500,
        TEXT_TITLE = 4169,
        TEXT_NOT_WANTED = 4170,
        TEXT_PRICE = 4171,
        TEXT_PER_BADGE = 4172,
        TEXT_BUTTON = 4173
    };

    Corruption() : MenuWidget("widgetCorruption") {}

    void SetWantedLevel(int level) { m_wantedLevel = level; }
    int GetWantedLevel() const { return m_wantedLevel; }

    void UpdateLocalization() override;
    void OnEvent(ZevezeRO::Event& event) override;

private:
    int m_wantedLevel = 0;
};

} // namespace Widgets

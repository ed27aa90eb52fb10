/*
 * Runs the service pages, where the player browses missions, buys weapons, rents cars and pays to
 * lower the wanted level. A purchase or rental takes two steps: Notify stores the chosen entry as
 * pending and pushes the "Confirm" question, then Update takes the answer, checks the money again,
 * delivers and only then charges. Update drops the pending entry at its first call, so it must not
 * run on the page before the question is answered. The in-game shop pages reuse the weapon and car
 * pages with a lower price factor and without the bar's buttons.
 */
#include "States/MenuState_Services.h"

#include "Gameplay/Mission.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CHudManager.h"
#include "States/GSShopMenus.h"
#include "States/MenuManager.h"
#include "States/MenuState_Dialogs.h"
#include "States/MenuWidget_Main.h"
#include "States/MenuWidget_Services.h"
#include "States/StateMachine.h"
#include "World/GameObjectManager.h"
#include "World/OctTreeAABB.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/SpawnPoint.h"
#include "World/Vehicle.h"
#include "World/ZA3DAdavi.h"

#include <cstring>
#include <string>

namespace Menus
{

namespace
{

MenuWidget* serviceWidget(int slot)
{
    return MenuManager::getInstance()->getWidget(slot);
}

// The cast is not checked, so the player object must be a PlayerTest. A null player stays null,
// and canPay and inJail accept that.
PlayerTest* servicePlayer()
{
    return static_cast<PlayerTest*>(PlayerTest::GetPlayer());
}

// The player's context as the armour is kept: the city's before the first
// switch.
int armourContext(const PlayerTest& player)
{
    return player.getContext() < 0 ? PlayerTest::CONTEXT_CITY : player.getContext();
}

// A null player cannot pay, so code that has passed this test may use the player without another
// check.
bool canPay(const PlayerTest* player, int price)
{
    return player && (player->isRichAsCroesus() || player->getCash() >= price);
}

bool inJail(const PlayerTest* player)
{
    return player && player->getContext() == PlayerTest::CONTEXT_JAIL;
}

// Null when there is no state of that name or it is not a Confirm; takeConfirmed treats both as a
// refusal.
Confirm* confirmQuestion()
{
    return dynamic_cast<Confirm*>(MenuManager::getInstance()->getState("Confirm"));
}

void askConfirmation(int message)
{
    // The message is set before the push, so the question opens with its own text.
    if (Confirm* confirm = confirmQuestion())
        confirm->SetMessage(message);
    MenuManager::getInstance()->push("Confirm");
}

// A goods number packs two values: the kind in the low 16 bits and the argument in the high 16.
// 0x00030001 is kind 1 with argument 3.
int goodsKind(int goods)
{
    return goods & 0xFFFF;
}

int goodsArgument(int goods)
{
    // The shift is done on an unsigned value, so a number with its top bit set still gives an
    // argument from 0 to 65535: 0x80010002 gives 32769.
    return static_cast<int>((static_cast<unsigned>(goods) >> 16) & 0xFFFF);
}

// The list price times the factor, truncated as the menus show it.
int factored(int listPrice, float factor)
{
    // A price of 333 at a factor of 0.75 is 249.75 and becomes 249.
    return static_cast<int>(static_cast<float>(listPrice) * factor);
}

WeaponManager::ShopArticle articleOf(const MenuManager::WeaponShopData& data)
{
    return WeaponManager::ShopArticle{data.price, data.goods};
}

// The shop's game state that opened the screen leaves with it; a screen
// opened another way takes no other state with it.
void leaveShopState(const char* screen)
{
    StateMachine* machine = StateMachine::getInstance();
    auto* shopState = dynamic_cast<GSShopMenu*>(machine->getTopState());
    // Both tests must hold: the top state is a shop state, and it names this very screen.
    // Otherwise closing a page would pop a state that did not open it.
    if (shopState && std::strcmp(shopState->getScreen(), screen) == 0)
        machine->popState();
}

} // namespace

const WeaponManager::ShopArticle* weaponShopArticles()
{
    // Copied from the shop table at the first call and handed out unchanged after that, so later
    // changes to the table do not show here. The prices are list prices with no factor applied.
    // The eight indexes are written out, so the table needs at least eight entries, and callers
    // must know the length because only a pointer is returned.
    static const WeaponManager::ShopArticle articles[8] = {
        articleOf(MenuManager::s_WeaponShopData[0]), articleOf(MenuManager::s_WeaponShopData[1]),
        articleOf(MenuManager::s_WeaponShopData[2]), articleOf(MenuManager::s_WeaponShopData[3]),
        articleOf(MenuManager::s_WeaponShopData[4]), articleOf(MenuManager::s_WeaponShopData[5]),
        articleOf(MenuManager::s_WeaponShopData[6]), articleOf(MenuManager::s_WeaponShopData[7])};
    return articles;
}

// ---- Services ----

Services::Services(const char* name) : InGameMenu(name)
{
    AddWidget(MenuManager::SLOT_CONTENT_BOX);
    AddWidget(MenuManager::SLOT_BACKGROUND);
}

Widgets::Arrows* Services::arrows()
{
    return static_cast<Widgets::Arrows*>(serviceWidget(MenuManager::SLOT_ARROWS));
}

Widgets::Shop* Services::shop()
{
    return static_cast<Widgets::Shop*>(serviceWidget(MenuManager::SLOT_SHOP));
}

Widgets::Title* Services::title()
{
    return static_cast<Widgets::Title*>(serviceWidget(MenuManager::SLOT_TITLE));
}

void Services::updateMoney()
{
    if (MenuWidget* money = serviceWidget(MenuManager::SLOT_MONEY))
        money->UpdateLocalization();
}

void Services::releaseArrows()
{
    if (Widgets::Arrows* a = arrows())
        a->SetListener(nullptr);
}

// True only when the arrows widget exists, so callers may use arrows() without a null check after
// it.
bool Services::arrowsTurned(const MenuWidget* w, int code)
{
    Widgets::Arrows* a = arrows();
    return a && w == a && (code == Widgets::Arrows::NOTIFY_TURNED || code == Widgets::Arrows::NOTIFY_PAGES);
}

// Shared by the weapon and car pages. The listener is set before the page count, because those
// pages fill their items from the arrows' notification.
void Services::focusShop(int button, int pages, int pendingEntry)
{
    if (Widgets::Shop* s = shop())
        s->SetListener(this);
    if (Widgets::IGMenu* b = bar())
        b->SetActiveButton(static_cast<Widgets::IGMenu::eButton>(button), true);
    if (Widgets::Arrows* a = arrows())
    {
        a->SetListener(this);
        // While a purchase is still pending, the page opens on the entry that was asked about
        // instead of the first page. With four items a page, for example, pending entry 5 opens
        // page 1.
        a->SetPageCount(pages, pendingEntry >= 0 ? pendingEntry / Widgets::Shop::ITEM_COUNT : 0, true);
    }
}

// Turns the item picked on the current page into an index in the whole table, the reverse of how
// the pages lay their items out. With four items a page, for example, item 2 on page 1 is entry 6.
int Services::selectedEntry(int count)
{
    Widgets::Shop* s = shop();
    Widgets::Arrows* a = arrows();
    // The item's number comes from the movie: an entry beyond the table is
    // no purchase.
    const int page = a ? a->GetCurrentPage() : 0;
    const int entry = s ? s->GetSelectedItem() + page * Widgets::Shop::ITEM_COUNT : -1;
    // The item is tested on its own as well as the sum: on a later page an item of -1 would still
    // add up to a valid entry, namely the last one of the page before.
    if (!s || s->GetSelectedItem() < 0 || entry < 0 || entry >= count)
        return -1;
    return entry;
}

// Gives the confirmed entry once, or -1 when nothing is pending or the player refused. The refusal
// sound is played here, so callers just return on -1.
int Services::takeConfirmed(int& pending)
{
    if (pending < 0)
        return -1;
    const int entry = pending;
    // Cleared before the answer is looked at, so neither a yes nor a no can be acted on again at
    // the next Update.
    pending = -1;
    Confirm* confirm = confirmQuestion();
    if (!confirm || !confirm->Confirmed())
    {
        MenuManager::getInstance()->playSound(SOUND_REFUSED);
        return -1;
    }
    return entry;
}

void Services::GotFocus()
{
    InGameMenu::GotFocus();
    // The labels follow the order of kPages in Notify; the button numbers lit by the four pages
    // rely on the same order.
    fillBar({TEXT_MISSIONS, TEXT_WEAPONS, TEXT_CAR_RENTAL, TEXT_CORRUPTION}, TEXT_TITLE, TEXT_BACK, "Show4");
    setBoxState(Widgets::BlackBox::STATE_THIN);
}

bool Services::Notify(const MenuWidget* w, int code)
{
    static const char* const kPages[] = {"ServiceMissions", "ServiceWeaponShop", "ServiceCarRental",
                                         "ServiceCorruption"};
    int pressed;
    return notifyBarPages(w, code, kPages, pressed);
}

// ---- ServiceMissions ----

ServiceMissions::ServiceMissions() : Services("ServiceMissions")
{
    AddWidget(MenuManager::SLOT_MISSION);
    AddWidget(MenuManager::SLOT_ARROWS);
    AddWidget(MenuManager::SLOT_TITLE);
}

Widgets::Mission* ServiceMissions::mission()
{
    return static_cast<Widgets::Mission*>(serviceWidget(MenuManager::SLOT_MISSION));
}

// Lists the available scripts that have a mission record, and returns how many. A script's index
// in this list is its arrow page, so GotFocus and Notify must both build it here. Without a
// mission table the list is empty.
int ServiceMissions::missionScripts(std::vector<Script*>& out)
{
    out.clear();
    ScriptManager* scripts = ScriptManager::getInstance();
    std::vector<Script*> available;
    scripts->getAvailableMissionScripts(available);
    const ::Mission* missions = scripts->getMission();
    for (Script* script : available)
    {
        if (missions && missions->mission(script->getMissionId()))
            out.push_back(script);
    }
    return static_cast<int>(out.size());
}

void ServiceMissions::GotFocus()
{
    Services::GotFocus();
    if (Widgets::IGMenu* b = bar())
        b->SetActiveButton(Widgets::IGMenu::BUTTON_0, true);
    std::vector<Script*> scripts;
    const int count = missionScripts(scripts);
    if (Widgets::Arrows* a = arrows())
    {
        a->SetListener(this);
        a->SetPageCount(count, 0, true);
    }
}

void ServiceMissions::LostFocus()
{
    InGameMenu::LostFocus();
    releaseArrows();
}

bool ServiceMissions::Notify(const MenuWidget* w, int code)
{
    if (Services::Notify(w, code))
        return true;
    if (!arrowsTurned(w, code))
        return false;
    // The list is built anew at each turn rather than kept, so it may be shorter than when the
    // page count was set. The page is therefore checked against the new size, and no script is
    // shown when it falls outside.
    std::vector<Script*> scripts;
    missionScripts(scripts);
    const int page = arrows()->GetCurrentPage();
    Script* shown = page >= 0 && page < static_cast<int>(scripts.size()) ? scripts[static_cast<size_t>(page)] : nullptr;
    if (Widgets::Mission* m = mission())
    {
        m->SetScript(shown);
        m->UpdateLocalization();
    }
    if (Widgets::Title* t = title())
    {
        const ::Mission* missions = ScriptManager::getInstance()->getMission();
        const Structs::MissionRecord* record = shown && missions ? missions->mission(shown->getMissionId()) : nullptr;
        // Without a script or its record, the title falls back to the text for no mission.
        t->SetTextId(record ? record->nameTextId : TEXT_NO_MISSION);
        t->UpdateLocalization();
    }
    return true;
}

// ---- ServiceWeaponShop ----

ServiceWeaponShop::ServiceWeaponShop(const char* name, float priceFactor, bool inShop)
    : Services(name), m_priceFactor(priceFactor), m_inShop(inShop)
{
    AddWidget(MenuManager::SLOT_MONEY);
    AddWidget(MenuManager::SLOT_SHOP);
    AddWidget(MenuManager::SLOT_ARROWS);
}

// The same value is shown on the page and charged in Update, so the two cannot differ. An index
// outside the table costs 0, so callers must check the index themselves.
int ServiceWeaponShop::price(int i) const
{
    if (i < 0 || i >= MenuManager::s_WeaponShopDataCount)
        return 0;
    return factored(MenuManager::s_WeaponShopData[i].price, m_priceFactor);
}

void ServiceWeaponShop::GotFocus()
{
    Services::GotFocus();
    focusShop(Widgets::IGMenu::BUTTON_1, PAGES, m_pendingPurchase);
}

void ServiceWeaponShop::LostFocus()
{
    InGameMenu::LostFocus();
    releaseArrows();
}

bool ServiceWeaponShop::Notify(const MenuWidget* w, int code)
{
    if (Services::Notify(w, code))
        return true;
    if (arrowsTurned(w, code))
    {
        Refresh();
        return true;
    }
    Widgets::Shop* s = shop();
    if (!s || w != s || code != Widgets::Shop::NOTIFY_ITEM)
        return false;
    const int article = selectedEntry(MenuManager::s_WeaponShopDataCount);
    // A press that matches no entry still came from the shop widget, so it counts as handled and
    // no question is asked.
    if (article < 0)
        return true;
    m_pendingPurchase = article;
    askConfirmation(Confirm::MESSAGE_WEAPON_PURCHASE);
    return true;
}

// Rebuilds the current page's items from the table. It runs at each page turn and again after a
// purchase, since the cash, armour and health that decide the states have then changed.
void ServiceWeaponShop::Refresh()
{
    Widgets::Shop* s = shop();
    if (!s)
        return;
    s->Reset();
    WeaponManager* weapons = WeaponManager::getInstance();
    // A limit other than -1 makes the whole page unavailable, armour and health included, and
    // changes the text that explains it.
    const bool limited = weapons && weapons->getWeaponLimitedTo(-1) != -1;
    s->SetAvailabilityText(limited ? TEXT_WEAPONS_LIMITED : TEXT_UNAVAILABLE);
    PlayerTest* player = servicePlayer();
    Widgets::Arrows* a = arrows();
    const int page = a ? a->GetCurrentPage() : 0;
    for (int k = 0; k < Widgets::Shop::ITEM_COUNT; ++k)
    {
        const int i = page * Widgets::Shop::ITEM_COUNT + k;
        // The last page may be only partly filled; the remaining slots stay as Reset left them.
        if (i < 0 || i >= MenuManager::s_WeaponShopDataCount)
            break;
        const MenuManager::WeaponShopData& data = MenuManager::s_WeaponShopData[i];
        const int cost = price(i);
        int state = Widgets::Shop::STATE_FOR_SALE;
        // Unavailable wins over greyed: an article sold only in the shop shows as unavailable on
        // the services page even when the player could not pay for it either.
        if (limited || (data.shopOnly && !m_inShop))
            state = Widgets::Shop::STATE_UNAVAILABLE;
        else if (inJail(player) || !canPay(player, cost))
            state = Widgets::Shop::STATE_GREYED;
        // Armour or health that is already full only loses its buyable flag; the rest of the state
        // stays as chosen above.
        if (goodsKind(data.goods) == MenuManager::SHOP_GOODS_ITEM && player)
        {
            const int item = goodsArgument(data.goods);
            if (item == MenuManager::SHOP_ITEM_ARMOUR && player->getArmour(armourContext(*player)) == FULL_ARMOUR)
                state &= ~Widgets::Shop::FLAG_BUYABLE;
            else if (item == MenuManager::SHOP_ITEM_HEALTH && player->getHealth() == player->getMaxHealth())
                state &= ~Widgets::Shop::FLAG_BUYABLE;
        }
        // The icon's name gets "_sel" only while the buyable flag is set, so the label has to be
        // built after the state is final.
        const std::string label =
            std::string(data.icon) + ((state & Widgets::Shop::FLAG_BUYABLE) ? "_sel" : "");
        s->SetItem(k, data.nameTextId, cost, label.c_str(), state);
    }
    UpdateLocalization();
}

// Completes a purchase begun in Notify. The goods are handed over before the charge, so a weapon
// that cannot be unlocked returns early and costs nothing.
void ServiceWeaponShop::Update(int)
{
    const int article = takeConfirmed(m_pendingPurchase);
    if (article < 0)
        return;
    MenuManager* manager = MenuManager::getInstance();
    PlayerTest* player = servicePlayer();
    const int cost = price(article);
    // Bought as asked, or dropped when the player can no longer pay.
    if (!canPay(player, cost))
        return;
    const MenuManager::WeaponShopData& data = MenuManager::s_WeaponShopData[article];
    const int argument = goodsArgument(data.goods);
    if (goodsKind(data.goods) == MenuManager::SHOP_GOODS_ITEM)
    {
        if (argument == MenuManager::SHOP_ITEM_ARMOUR)
            player->setArmour(armourContext(*player), FULL_ARMOUR);
        else if (argument == MenuManager::SHOP_ITEM_HEALTH)
            player->setHealth(player->getMaxHealth());
    }
    else if (goodsKind(data.goods) == MenuManager::SHOP_GOODS_WEAPON)
    {
        WeaponManager* weapons = WeaponManager::getInstance();
        const int type = weapons ? weapons->unlockWeapon(argument) : -1;
        // No arsenal to put it in: nothing is sold.
        if (type < 0)
            return;
        // With a HUD the switch goes through it; otherwise the arsenal is told directly. The
        // arsenal cannot be null here, because a null one gives type -1 and returns above.
        if (CHudManager* hud = CHudManager::getInstance())
            hud->switchWeapon(type);
        else
            weapons->swapWeapon(type);
    }
    player->subCash(cost);
    updateMoney();
    manager->playSound(SOUND_BOUGHT);
    // Comes after the charge, so articles the player can no longer pay for turn grey at once.
    Refresh();
}

// ---- InGameWeaponShop ----

InGameWeaponShop::InGameWeaponShop() : ServiceWeaponShop("InGameWeaponShop", 0.75f, true)
{
    // Takes away the background that the Services constructor added.
    RemoveWidget(MenuManager::SLOT_BACKGROUND);
}

void InGameWeaponShop::GotFocus()
{
    // The base must run first: it fills the bar and lights a button, and the lines below then hide
    // the buttons and replace the title.
    ServiceWeaponShop::GotFocus();
    if (Widgets::IGMenu* b = bar())
    {
        b->HideButtons();
        b->SetTitleText(TEXT_TITLE);
    }
}

void InGameWeaponShop::Hide()
{
    MenuState::Hide();
    leaveShopState(GetName());
}

// ---- ServiceCarRental ----

ServiceCarRental::ServiceCarRental(const char* name, float priceFactor) : Services(name), m_priceFactor(priceFactor)
{
    AddWidget(MenuManager::SLOT_MONEY);
    AddWidget(MenuManager::SLOT_SHOP);
    AddWidget(MenuManager::SLOT_ARROWS);
}

int ServiceCarRental::price(int entry) const
{
    // The car table is reached through a pointer that may be null, so that is checked along with
    // the index.
    if (entry < 0 || entry >= MenuManager::s_CarRentalDataCount || !MenuManager::s_CarRentalData)
        return 0;
    return factored(MenuManager::s_CarRentalData[entry]->price, m_priceFactor);
}

void ServiceCarRental::GotFocus()
{
    Services::GotFocus();
    const int entries = MenuManager::s_CarRentalDataCount;
    // The page count is rounded up. With four items a page, for example, 8 entries give 7 / 4 + 1
    // = 2 pages and 9 give 8 / 4 + 1 = 3; an empty table still gives one page.
    focusShop(Widgets::IGMenu::BUTTON_2, (entries - 1) / Widgets::Shop::ITEM_COUNT + 1, m_pendingRental);
}

void ServiceCarRental::LostFocus()
{
    InGameMenu::LostFocus();
    releaseArrows();
}

bool ServiceCarRental::Notify(const MenuWidget* w, int code)
{
    if (Services::Notify(w, code))
        return true;
    Widgets::Shop* s = shop();
    if (arrowsTurned(w, code))
    {
        if (!s)
            return true;
        // arrowsTurned has just returned true, so the arrows widget is known to exist.
        const int page = arrows()->GetCurrentPage();
        s->SetAvailabilityText(TEXT_UNAVAILABLE);
        s->Reset();
        PlayerTest* player = servicePlayer();
        for (int k = 0; k < Widgets::Shop::ITEM_COUNT; ++k)
        {
            const int entry = page * Widgets::Shop::ITEM_COUNT + k;
            if (entry < 0 || entry >= MenuManager::s_CarRentalDataCount)
                break;
            const MenuManager::CarRentalData& car = *MenuManager::s_CarRentalData[entry];
            const int cost = price(entry);
            // The jail and the price share one test that sets both the state and the icon's "_sel"
            // ending, so the two agree.
            const bool greyed = inJail(player) || !canPay(player, cost);
            const std::string label = std::string(car.icon ? car.icon : "") + (greyed ? "" : "_sel");
            s->SetItem(k, car.nameTextId, cost, label.c_str(),
                       greyed ? Widgets::Shop::STATE_GREYED : Widgets::Shop::STATE_FOR_SALE);
        }
        UpdateLocalization();
        return true;
    }
    if (!s || w != s || code != Widgets::Shop::NOTIFY_ITEM)
        return false;
    const int entry = selectedEntry(MenuManager::s_CarRentalDataCount);
    if (entry < 0)
        return true;
    // Stored before the question is pushed; Update reads it once the answer is in, and GotFocus
    // uses it to open the same page again.
    m_pendingRental = entry;
    askConfirmation(TEXT_RENTAL_QUESTION);
    return true;
}

// Goes through all the octree's entries and keeps the nearest parked-car point that has no close
// neighbours. Null means that there is no octree or that no point fits.
const SpawnPoint* ServiceCarRental::findParkingPoint(const duz::core::vector3df& from)
{
    OctTreeAABB* octree = ZA3DAdavi::getSceneOctTree();
    if (!octree || !octree->entries)
        return nullptr;
    const SpawnPoint* nearest = nullptr;
    float nearestDistance = 0;
    for (duz::u32 i = 0; i < octree->entries->size(); ++i)
    {
        const SpawnPoint* point = (*octree->entries)[i]->spawnPoint;
        if (!point || point->getConstraints()[SpawnPoint::CST_KIND] != SpawnPoint::KIND_PARKED_CAR)
            continue;
        // Squared distances sort the same way as real ones and need no root: 3 and 5 units compare
        // as 9 and 25. At equal distance the point found first is kept.
        const float distance = point->getPosition().getDistanceFromSQ(from);
        // The neighbours are counted only for a point that would win.
        if ((!nearest || distance < nearestDistance) && !point->hasCloseNeighbors())
        {
            nearest = point;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// Makes the car and sets it on the point. The order matters: the object is enabled, then given
// physics data, then its ground height is read, and only then is it positioned and marked as
// rented. Returns null when no vehicle could be made.
Vehicle* ServiceCarRental::placeCar(int metatype, const SpawnPoint& point)
{
    GameObjectManager* objects = GameObjectManager::s_gom;
    LevelObject* made = objects ? objects->CreateGameObjectFromMetatype(metatype) : nullptr;
    auto* car = dynamic_cast<Vehicle*>(made);
    if (!car)
    {
        // The metatype may have made something other than a vehicle. That object has not been
        // enabled and is still owned here, so it is deleted; deleting null does nothing.
        delete made;
        return nullptr;
    }
    PlayerTest* player = servicePlayer();
    // A record may already mark the object enabled: the car must still
    // join the world's list and counts, as enabling does.
    car->setFlags(car->getFlags() & ~LevelObject::FLAG_ENABLED);
    car->enable();
    PhysicAttributes* own = player ? player->getPhysicAttributes() : nullptr;
    const PhysicInfo* probe = own ? own->GetPhysicInfo(0) : nullptr;
    // The player's first physics entry is given to the car before the height below is asked for
    // with the same index 0.
    if (probe && car->getPhysicAttributes())
        car->getPhysicAttributes()->SetPhysicInfo(*probe, 0);
    duz::core::vector3df at = point.getPosition();
    if (PhysicAttributes* ground = car->getPhysicAttributes())
    {
        const float height = ground->GetHeight(at, 0, false);
        // Where no ground is found, the car keeps the spawn point's own height.
        if (height != PhysicAttributes::NoHeight)
            at.Z = height;
    }
    car->SetRotation(point.getRotation());
    car->SetPosition(at);
    car->showHighlight(1);
    if (player)
        player->setLastUsedVehicle(car);
    car->rent(true);
    car->OnSpawn();
    car->Stop();
    return car;
}

void ServiceCarRental::Update(int)
{
    const int entry = takeConfirmed(m_pendingRental);
    if (entry < 0)
        return;
    MenuManager* manager = MenuManager::getInstance();
    PlayerTest* player = servicePlayer();
    // Checked before the price is asked for, since price() gives 0 for an entry outside the table
    // and the money test could then pass.
    if (entry >= MenuManager::s_CarRentalDataCount)
        return;
    const int cost = price(entry);
    if (!canPay(player, cost))
        return;
    // For a player in a vehicle the search starts from the vehicle's position, otherwise from the
    // player's own.
    Vehicle* seat = (player->getCharacterFlags() & Character::IN_VEHICLE) ? player->getVehicle() : nullptr;
    const duz::core::vector3df from = seat ? seat->GetPosition() : player->GetPosition();
    // A place first: without one no car is made and nothing is charged.
    const SpawnPoint* point = findParkingPoint(from);
    // placeCar runs only when a point was found. A missing point and a failed car end the same
    // way: the sound is played and the cash is left alone.
    if (!point || !placeCar(MenuManager::s_CarRentalData[entry]->metatype, *point))
    {
        manager->playSound(SOUND_NO_PLACE);
        return;
    }
    player->subCash(cost);
    updateMoney();
    manager->playSound(SOUND_RENTED);
    manager->popTo("Map", false, true);
}

// ---- InGameCarRental ----

InGameCarRental::InGameCarRental() : ServiceCarRental("InGameCarRental", 0.75f)
{
    RemoveWidget(MenuManager::SLOT_BACKGROUND);
}

void InGameCarRental::GotFocus()
{
    ServiceCarRental::GotFocus();
    if (Widgets::IGMenu* b = bar())
    {
        b->HideButtons();
        // Replaces the services title with the label the bar uses for the rental page, as the
        // buttons that would name it are hidden.
        b->SetTitleText(Services::TEXT_CAR_RENTAL);
    }
}

void InGameCarRental::Hide()
{
    MenuState::Hide();
    leaveShopState(GetName());
}

// ---- ServiceCorruption ----

ServiceCorruption::ServiceCorruption() : Services("ServiceCorruption")
{
    AddWidget(MenuManager::SLOT_MONEY);
    AddWidget(MenuManager::SLOT_CORRUPTION);
}

Widgets::Corruption* ServiceCorruption::corruption()
{
    return static_cast<Widgets::Corruption*>(serviceWidget(MenuManager::SLOT_CORRUPTION));
}

void ServiceCorruption::GotFocus()
{
    Services::GotFocus();
    if (Widgets::IGMenu* b = bar())
        b->SetActiveButton(Widgets::IGMenu::BUTTON_3, true);
    if (Widgets::Corruption* c = corruption())
    {
        c->SetListener(this);
        // The widget gets the level at each focus, so it shows what the wanted level has become
        // since the page was last open.
        c->SetWantedLevel(WantedLevelManager::getInstance()->level);
    }
}

void ServiceCorruption::LostFocus()
{
    InGameMenu::LostFocus();
    if (Widgets::Corruption* c = corruption())
        c->SetListener(nullptr);
}

// Unlike the shop pages, this one asks no question: the press lowers the level and charges at
// once.
bool ServiceCorruption::Notify(const MenuWidget* w, int code)
{
    if (Services::Notify(w, code))
        return true;
    Widgets::Corruption* c = corruption();
    if (!c || w != c || code != Widgets::Corruption::NOTIFY_CORRUPT)
        return false;
    WantedLevelManager* wanted = WantedLevelManager::getInstance();
    const int level = wanted->level;
    PlayerTest* player = servicePlayer();
    // Nothing happens at level 0 or without the money, and the press is reported as not handled.
    // The money test also rules out a null player.
    if (level <= 0 || !canPay(player, Widgets::Corruption::PRICE_PER_LEVEL))
        return false;
    // One payment takes off one level, but the result is capped at 5: level 3 goes to 2, level 6
    // to 5, and level 8 also to 5. The price is the same in each case.
    const int lower = level - 1 > 5 ? 5 : level - 1;
    wanted->setWantedLevel(lower);
    player->subCash(Widgets::Corruption::PRICE_PER_LEVEL);
    c->SetWantedLevel(lower);
    UpdateLocalization();
    return true;
}

} // namespace Menus

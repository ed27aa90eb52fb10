// The pause menu's service pages and the shops over the city, on the
// project's menu movie with a player, an arsenal, the HUD, the wanted level,
// the story's scripts and missions and the sound manager on SDL's dummy
// driver: the weapon shop's items in every situation (service or shop,
// limits, jail, cash, health and armour), a purchase confirmed, refused or
// no longer affordable, the car rental's pages and the car it places at the
// nearest free parking point (or, with none, neither car nor charge), the
// corruption, the missions on offer and their start, the bar switching the
// services, and the stand-alone shop screens leaving their game state.
// Buttons are pressed by the menu layer's events.
#include "MenuFixture.h"
#include "MenuTextCheck.h"
#include "menumovie/MenuMovie.h"

#include "Gameplay/Mission.h"
#include "Gameplay/Revive.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/CHudManager.h"
#include "States/GSInGameMenu.h"
#include "States/GSShopMenus.h"
#include "States/MenuState_Dialogs.h"
#include "States/MenuState_Services.h"
#include "States/MenuWidget_Main.h"
#include "States/MenuWidget_Services.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/OctTreeAABB.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/SafeDelete.h"
#include "World/SpawnPoint.h"
#include "World/Vehicle.h"
#include "World/ZA3DAdavi.h"
#include "support/CarSceneBuilder.h"
#include "support/CharacterSceneBuilder.h"
#include "support/HudBankBuilder.h"
#include "support/MissionTableBuilder.h"
#include "support/ObjectRecordWriter.h"
#include "support/ScriptBuilder.h"

#include "display/sprite_instance.h"
#include "scene/CEmptySceneNode.h"
#include "scene/ISceneManager.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{

using namespace testsupport;
using namespace menutest;
using duz::core::vector3df;

// The shop's sounds besides the menus' own.
const int kShopSounds[] = {116, 120, 188, 192, 195};
// The car rentals' vehicle metatype the tests build (the movie's first car).
const int kCarMetatype = 3;
const int kParkingMetatype = 150, kWalkerMetatype = 151;

// A game state under the menus.
class CityState : public StateBase
{
};

class MenuServicesTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        ScriptManager::tearDown();
        WantedLevelManager::tearDown();
        MenuFixture::SetUp();
        // The clips of widgets no screen here shows would lie over the
        // services' buttons.
        hideWidgetClips();
        putSounds(kShopSounds);
        ASSERT_TRUE(writePlayerScenes(Folder));
        ASSERT_TRUE(writeCarFiles(Folder));
        ASSERT_TRUE(writeWeaponScenes(Folder));
        Driver->addLoadableName("./huds.png");
        HudBankBuilder hud;
        hud.landscape();
        put("huds.bsprite", hud.bank());
        Hud.reset(new CHudManager());
        CHudManager::setInstance(Hud.get());
        startSound();
        SoundManager::getInstance()->setSfxVolume(1.0f);

        // The metatypes: a weapon at each weapon's, the car at the first
        // rental's.
        PhysicAttributes::InitWorld();
        std::vector<ObjectRecordWriter::Sized> records(160, {ObjectRecordWriter::placeholder()});
        for (int type = 0; type < WeaponManager::WEAPONS; ++type)
            records[static_cast<std::size_t>(WeaponManager::kWeaponMetatype[type])] = {
                ObjectRecordWriter::weapon(characterWeaponDesc("weapon" + std::to_string(type), type))};
        records[kCarMetatype] = {ObjectRecordWriter::vehicle(carRecord("car_01", "./car.bcol"))};
        // The spawn points' own metatypes, by name.
        for (int m : {kParkingMetatype, kWalkerMetatype})
        {
            ObjectHeadDesc h;
            h.name = m == kParkingMetatype ? "parked_slot" : "walker_slot";
            records[static_cast<std::size_t>(m)] = {ObjectRecordWriter::head(h)};
        }
        put("metatypes.gmap", ObjectRecordWriter::table(records));
        GameObjectManager::Setup();

        Scripts = ScriptManager::getInstance();
        Player = new PlayerTest(PhysicAttributes::s_world);
        Player->switchContext(PlayerTest::CONTEXT_CITY, false);
        Player->SetPosition(vector3df(0, 0, 0));
        Player->setHealth(Player->getMaxHealth() - 1);
        ZA3DAdavi::playerTest = Player;
        ScriptManager::s_playerTest = Player;
        Weapons.reset(new WeaponManager());
        WeaponManager::setInstance(Weapons.get());
        Weapons->setPlayer(Player);
        Weapons->init();
        Machine = StateMachine::getInstance();
    }

    void TearDown() override
    {
        StateMachine::resetInstance();
        Manager->reset();
        GSInGameMenu::s_skipFadeIn = false;
        ZA3DAdavi::playerTest = nullptr;
        ScriptManager::s_playerTest = nullptr;
        WeaponManager::setInstance(nullptr);
        Weapons.reset();
        delete Player;
        SafeDelete(ZA3DAdavi::sceneOcttree);
        GameObjectManager::Clear();
        SpawnPoint::ClearAllSpawnInstances();
        ScriptManager::tearDown();
        WantedLevelManager::tearDown();
        CHudManager::setInstance(nullptr);
        Hud.reset();
        PhysicAttributes::reset();
        MenuFixture::TearDown();
    }

    // ---- the movie ----

    Widgets::Shop* shop() { return static_cast<Widgets::Shop*>(widget(MenuManager::SLOT_SHOP)); }
    Widgets::Arrows* arrows() { return static_cast<Widgets::Arrows*>(widget(MenuManager::SLOT_ARROWS)); }
    Widgets::IGMenu* bar() { return static_cast<Widgets::IGMenu*>(widget(MenuManager::SLOT_IG_MENU)); }
    std::string text(const std::string& path)
    {
        const char* t = Manager->getMenuFX()->GetText(path.c_str());
        return t ? t : "(none)";
    }
    bool visible(const std::string& path) { return find(path.c_str())->get_visible(); }
    bool enabled(const std::string& path)
    {
        return static_cast<swf::sprite_instance*>(find(path.c_str()))->m_enabled;
    }
    int frameOf(const std::string& path) { return find(path.c_str())->get_current_frame(); }
    // What a clip draws from the given depth on (the bribe's stars stand
    // above what its badges clip holds).
    int shownFrom(const std::string& path, int depth)
    {
        swf::display_list& list = static_cast<swf::sprite_instance*>(find(path.c_str()))->get_display_list();
        int shown = 0;
        for (int k = 0; k < list.size(); ++k)
            shown += list.get_character(k)->get_depth() >= depth ? 1 : 0;
        return shown;
    }
    static std::string item(int k, const char* below = nullptr)
    {
        return "widgetShop.btnItem" + std::to_string(k) + (below ? std::string(".") + below : "");
    }
    // The frame of an icon label of the shop's items: the movie gives each
    // label a frame after the first, in the table's order.
    static int iconFrame(const std::string& label)
    {
        for (const menumovie::ClipEntry& e : menumovie::clipTable())
            if (std::strcmp(e.path, "widgetShop.btnItem%d.icon") == 0)
            {
                auto it = std::find(e.labels.begin(), e.labels.end(), label);
                return it == e.labels.end() ? -1 : static_cast<int>(it - e.labels.begin()) + 1;
            }
        return -1;
    }
    std::string english(int id) { return menumovie::textOf(id, 0); }

    //! A release of the clip at path (its own instance name unless given),
    //! sent through the menu layer to the screen it concerns.
    void release(const char* path, const char* name = nullptr)
    {
        ZevezeRO::Event e;
        e.type = ZevezeRO::EVENT_RELEASE;
        e.character = find(path);
        e.name = name ? name : e.character->get_name().c_str();
        Manager->getMenuFX()->SendEvent(e);
    }
    void answer(bool yes) { release(yes ? "widgetConfirm.btnYes" : "widgetConfirm.btnNo"); }

    //! The shop sounds now playing, stopped once read.
    std::vector<int> heard()
    {
        std::vector<int> ids;
        SoundManager* sounds = SoundManager::getInstance();
        sounds->update(0);
        for (int id : kShopSounds)
            if (sounds->isSoundPlaying(id))
                ids.push_back(id);
        sounds->stopAllSounds();
        sounds->update(0);
        return ids;
    }

    //! The map screen, then a service page over it (as the map's first
    //! button and the bar lead there).
    void openService(const char* name)
    {
        screen("Map");
        Manager->push("Map", true);
        Manager->push(name, true);
        ASSERT_TRUE(Manager->isCurrentState(name));
    }

    // ---- the world ----

    //! Parked-car points (kind 11) at these x, a pedestrian point at 500,
    //! and the city's octree over them.
    void parkingPoints(std::initializer_list<int> xs)
    {
        std::vector<ObjectRecordWriter::Sized> points;
        for (int x : xs)
            points.push_back({point(x, SpawnPoint::KIND_PARKED_CAR)});
        points.push_back({point(500, SpawnPoint::KIND_CIVILIAN)});
        const std::string file = ObjectRecordWriter::table(points);
        ASSERT_TRUE(GameObjectManager::s_gom->LoadSpawnPoints(reinterpret_cast<const unsigned char*>(file.data()),
                                                              static_cast<int>(file.size())));
        SafeDelete(ZA3DAdavi::sceneOcttree);
        ZA3DAdavi::sceneOcttree = OctTreeAABB::build(nullptr);
    }
    static std::string point(int x, int kind)
    {
        SpawnPointDesc d;
        d.head.type = 9;
        d.head.name = kind == SpawnPoint::KIND_PARKED_CAR ? "parked_slot" : "walker_slot";
        d.head.position[0] = x;
        d.head.rotation[2] = 90;
        d.spawnKind = kind;
        d.metatypes = {kCarMetatype};
        return ObjectRecordWriter::spawnPoint(d);
    }
    //! An object of the world's first list at p (the manager deletes it).
    LevelObject* placed(const char* name, const vector3df& p)
    {
        auto* o = new LevelObject();
        duz::scene::ISceneManager* smgr = Application::GetInstance()->getDevice()->getSceneManager();
        duz::scene::ISceneNode* node = new duz::scene::CEmptySceneNode(smgr->getRootSceneNode(), smgr, -1);
        o->setSceneNode(node);
        node->drop();
        if (name)
            o->SetName(name);
        o->SetPosition(p);
        GameObjectManager::s_gom->Add(o, 0);
        o->setFlags(o->getFlags() | LevelObject::FLAG_ENABLED);
        return o;
    }
    //! Takes an object placed by placed() out of the world again.
    static void unplace(LevelObject* o)
    {
        GameObjectManager::s_gom->getObjectList(0)->Remove(o);
        delete o;
    }

    //! The rented vehicles in the world's first list.
    std::vector<Vehicle*> rentedCars()
    {
        std::vector<Vehicle*> cars;
        for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o; o = o->getNext())
            if (auto* v = dynamic_cast<Vehicle*>(o))
                if ((v->getState() & Vehicle::VF_RENTED))
                    cars.push_back(v);
        return cars;
    }

    std::unique_ptr<CHudManager> Hud;
    std::unique_ptr<WeaponManager> Weapons;
    ScriptManager* Scripts = nullptr;
    PlayerTest* Player = nullptr;
    StateMachine* Machine = nullptr;
};

// ---- the weapon shop ----

// Each situation as a row: the eight articles' states and prices over the
// two pages, and the availability text of those that cannot be sold here.
TEST_F(MenuServicesTest, TheWeaponShopSellsWhatTheSituationAllows)
{
    const int U = Widgets::Shop::STATE_UNAVAILABLE, G = Widgets::Shop::STATE_GREYED,
              S = Widgets::Shop::STATE_FOR_SALE;
    const int listPrices[8] = {100, 200, 250, 750, 1000, 1500, 2500, 5000};
    const int shopPrices[8] = {75, 150, 187, 562, 750, 1125, 1875, 3750};
    const char* const listTexts[8] = {"$100", "$200", "$250", "$750", "$1,000", "$1,500", "$2,500", "$5,000"};
    const char* const shopTexts[8] = {"$75", "$150", "$187", "$562", "$750", "$1,125", "$1,875", "$3,750"};
    struct Case
    {
        const char* name;
        bool inShop;
        int cash;
        bool rich, jail, limited, fullHealth, fullArmour;
        int states[8];
        int availability;
    };
    const Case cases[] = {
        {"service", false, 10000, false, false, false, false, false, {S, U, S, S, S, U, U, U}, 4152},
        {"shop", true, 10000, false, false, false, false, false, {S, S, S, S, S, S, S, S}, 4152},
        {"shop, 600 cash", true, 600, false, false, false, false, false, {S, S, S, S, G, G, G, G}, 4152},
        {"shop, rich without cash", true, 0, true, false, false, false, false, {S, S, S, S, S, S, S, S}, 4152},
        {"shop, jail", true, 10000, true, true, false, false, false, {G, G, G, G, G, G, G, G}, 4152},
        {"service, limited", false, 10000, false, false, true, false, false, {U, U, U, U, U, U, U, U}, 4167},
        {"shop, full health and armour", true, 10000, false, false, false, true, true, {G, G, S, S, S, S, S, S},
         4152},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Player->switchContext(c.jail ? PlayerTest::CONTEXT_JAIL : PlayerTest::CONTEXT_CITY, false);
        Player->setCash(c.cash);
        Player->richAsCroesus(c.rich);
        Player->setHealth(c.fullHealth ? Player->getMaxHealth() : Player->getMaxHealth() - 1);
        Player->setArmour(Player->getContext(), c.fullArmour ? 200 : 150);
        Weapons->limitToWeapon(c.limited ? Weapon::PISTOL : -1, -1);
        const char* name = c.inShop ? "InGameWeaponShop" : "ServiceWeaponShop";
        Manager->popAll(true);
        if (c.inShop)
            Manager->push(name, true);
        else
            openService(name);
        EXPECT_EQ(2, arrows()->GetPageCount());
        for (int page = 0; page < 2; ++page)
        {
            EXPECT_EQ(page, arrows()->GetCurrentPage());
            EXPECT_EQ(c.availability, shop()->GetAvailabilityText());
            for (int k = 0; k < 4; ++k)
            {
                const int i = page * 4 + k;
                SCOPED_TRACE("article " + std::to_string(i));
                const int price = c.inShop ? shopPrices[i] : listPrices[i];
                EXPECT_EQ(c.states[i], shop()->GetItemState(k));
                EXPECT_EQ(price, shop()->GetItemPrice(k));
                EXPECT_EQ(MenuManager::s_WeaponShopData[i].nameTextId, shop()->GetItemName(k));
                EXPECT_EQ(c.inShop ? shopTexts[i] : listTexts[i], text(item(k, "txtPrice")));
                EXPECT_EQ(english(MenuManager::s_WeaponShopData[i].nameTextId), text(item(k, "txtName")));
                EXPECT_TRUE(visible(item(k)));
                const bool buyable = c.states[i] & Widgets::Shop::FLAG_BUYABLE;
                EXPECT_EQ(buyable, enabled(item(k)));
                EXPECT_EQ(c.states[i] == U ? english(c.availability) : "", text(item(k, "txtAvailability")));
                EXPECT_EQ(iconFrame(std::string(MenuManager::s_WeaponShopData[i].icon) + (buyable ? "_sel" : "")),
                          frameOf(item(k, "icon")));
            }
            release("widgetArrows.btnArrowRight");
        }
    }
}

TEST_F(MenuServicesTest, AConfirmedPurchaseChargesAndSelectsTheWeaponAndARefusalOrAShortPurseDropsIt)
{
    Player->setCash(1000);
    Player->setArmour(PlayerTest::CONTEXT_CITY, 0);
    Manager->push("InGameWeaponShop", true);
    EXPECT_EQ(std::string("$1,000"), text("widgetMoney.group.txtAmount"));
    heard();

    // The pistol at 75 % of 250.
    release(item(2).c_str());
    EXPECT_TRUE(Manager->isCurrentState("Confirm"));
    EXPECT_EQ(std::vector<int>{195}, heard()) << "the question opens over the shop";
    EXPECT_EQ(english(4129), text("widgetConfirm.txtMessage"));
    answer(true);
    frame();
    EXPECT_TRUE(Manager->isCurrentState("InGameWeaponShop"));
    EXPECT_EQ(813, Player->getCash());
    EXPECT_EQ(std::string("$813"), text("widgetMoney.group.txtAmount"));
    Weapon* pistol = Weapons->getWeaponInList(Weapon::PISTOL, -1);
    ASSERT_NE(nullptr, pistol);
    EXPECT_FALSE(pistol->isLocked());
    EXPECT_EQ(Weapon::PISTOL, Weapons->getCurrentIndex(-1)) << "selected on the HUD";
    EXPECT_EQ(std::vector<int>{116}, heard());
    EXPECT_EQ(-1, static_cast<Menus::ServiceWeaponShop*>(Manager->getState("InGameWeaponShop"))->GetPendingPurchase());

    // The vest: armour 200, and no longer for sale.
    release(item(1).c_str());
    answer(true);
    frame();
    EXPECT_EQ(200, Player->getArmour(PlayerTest::CONTEXT_CITY));
    EXPECT_EQ(663, Player->getCash());
    EXPECT_EQ(Widgets::Shop::STATE_GREYED, shop()->GetItemState(1)) << "refreshed";

    // Refused: a sound and nothing else.
    release(item(0).c_str());
    heard();
    answer(false);
    frame();
    EXPECT_EQ(std::vector<int>{192}, heard());
    EXPECT_EQ(663, Player->getCash());
    EXPECT_NE(Player->getMaxHealth(), Player->getHealth());

    // The submachine gun (562) asked for, the cash gone meanwhile.
    release(item(3).c_str());
    heard();
    Player->setCash(500);
    answer(true);
    frame();
    EXPECT_EQ(500, Player->getCash());
    EXPECT_TRUE(Weapons->getWeaponInList(Weapon::SMG, -1)->isLocked());
    EXPECT_TRUE(heard().empty());

    // Health, paid by a rich player: nothing taken.
    Player->richAsCroesus(true);
    release(item(0).c_str());
    answer(true);
    frame();
    EXPECT_EQ(Player->getMaxHealth(), Player->getHealth());
    EXPECT_EQ(500, Player->getCash());

    // Without an arsenal to put it in, a weapon is not sold.
    Player->richAsCroesus(false);
    WeaponManager::setInstance(nullptr);
    release(item(2).c_str());
    heard();
    answer(true);
    frame();
    EXPECT_EQ(500, Player->getCash());
    EXPECT_TRUE(heard().empty());
}

// The item's number is the digit after "btnItem", checked, and the article
// it makes with the page must lie in the table.
TEST_F(MenuServicesTest, OnlyAnItemButtonOfTheTableAsksForAPurchase)
{
    Manager->push("InGameWeaponShop", true);
    for (const char* name : {"btnItem4", "btnItem", "btnItem12", "btnItemX", "btnItem-1"})
    {
        release(item(0).c_str(), name);
        EXPECT_TRUE(Manager->isCurrentState("InGameWeaponShop")) << name;
        EXPECT_EQ(-1, shop()->GetSelectedItem()) << name;
    }
    // The rental's second page has one car: its fourth button makes entry
    // 7 of 5.
    Manager->popAll(true);
    Manager->push("InGameCarRental", true);
    release("widgetArrows.btnArrowRight");
    ASSERT_EQ(1, arrows()->GetCurrentPage());
    release(item(3).c_str(), "btnItem3");
    EXPECT_TRUE(Manager->isCurrentState("InGameCarRental"));
    EXPECT_EQ(-1, static_cast<Menus::ServiceCarRental*>(Manager->getState("InGameCarRental"))->GetPendingRental());
}

// ---- the car rental ----

TEST_F(MenuServicesTest, FiveRentalsMakeTwoPagesTheSecondWithOneCar)
{
    Player->setCash(3000);
    openService("ServiceCarRental");
    EXPECT_EQ(2, arrows()->GetPageCount());
    EXPECT_TRUE(visible("widgetArrows"));
    const int prices[] = {1500, 2500, 4000, 6500};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(prices[k], shop()->GetItemPrice(k));
        EXPECT_EQ(4400 + k, shop()->GetItemName(k));
        const bool affordable = prices[k] <= 3000;
        EXPECT_EQ(affordable ? Widgets::Shop::STATE_FOR_SALE : Widgets::Shop::STATE_GREYED, shop()->GetItemState(k));
        EXPECT_EQ(iconFrame("car" + std::to_string(k + 1) + (affordable ? "_sel" : "")), frameOf(item(k, "icon")));
    }
    // Cash is not all: the jail greys even a rich player's cars, and riches
    // need no cash.
    const struct
    {
        const char* name;
        bool jail, rich;
        bool forSale;
    } purses[] = {{"in jail", true, false, false}, {"rich, in jail", true, true, false}, {"rich", false, true, true}};
    for (const auto& p : purses)
    {
        SCOPED_TRACE(p.name);
        Player->setCash(0);
        Player->switchContext(p.jail ? PlayerTest::CONTEXT_JAIL : PlayerTest::CONTEXT_CITY, false);
        Player->richAsCroesus(p.rich);
        Manager->popAll(true);
        openService("ServiceCarRental");
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(p.forSale ? Widgets::Shop::STATE_FOR_SALE : Widgets::Shop::STATE_GREYED, shop()->GetItemState(k))
                << k;
    }
    Player->switchContext(PlayerTest::CONTEXT_CITY, false);
    Player->richAsCroesus(false);
    Player->setCash(3000);
    Manager->popAll(true);
    openService("ServiceCarRental");

    release("widgetArrows.btnArrowRight");
    EXPECT_EQ(9000, shop()->GetItemPrice(0));
    EXPECT_TRUE(visible(item(0)));
    EXPECT_EQ(english(4404), text(item(0, "txtName")));
    for (int k = 1; k < 4; ++k)
        EXPECT_FALSE(visible(item(k))) << k;

    // The rental over the city's shop: 75 %, no bar buttons, its title.
    Manager->popAll(true);
    Manager->push("InGameCarRental", true);
    EXPECT_EQ(1125, shop()->GetItemPrice(0));
    EXPECT_FALSE(visible("widgetIGMenu.groupBoutons.btnMenu0"));
    EXPECT_EQ(english(4151), text("widgetIGMenu.txtTitle.text"));
}

// The car goes to the nearest parking point without neighbours from the
// player, or from the player's car; the cash is taken and the menus go
// back to the map.
TEST_F(MenuServicesTest, ARentedCarStandsAtTheNearestFreeParkingPoint)
{
    parkingPoints({5000, 1000, 3000});
    struct Case
    {
        const char* name;
        bool neighbour;
        bool seated;
        float x;
    };
    const Case cases[] = {
        {"nearest", false, false, 1000},
        {"a neighbour at the nearest", true, false, 3000},
        {"from the player's car", false, true, 5000},
    };
    std::vector<std::unique_ptr<Vehicle>> seats;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LevelObject* crate = c.neighbour ? placed("crate", vector3df(1000, 0, 0)) : nullptr;
        Player->setVehicle(nullptr);
        Player->setCharacterFlags(Player->getCharacterFlags() & ~Character::IN_VEHICLE);
        if (c.seated)
        {
            seats.emplace_back(new Vehicle(3));
            seats.back()->SetPosition(vector3df(6000, 0, 0));
            Player->setVehicle(seats.back().get());
            Player->setCharacterFlags(Player->getCharacterFlags() | Character::IN_VEHICLE);
        }
        Player->setCash(2000);
        const std::size_t before = rentedCars().size();
        openService("ServiceCarRental");
        heard();
        release(item(0).c_str());
        EXPECT_TRUE(Manager->isCurrentState("Confirm"));
        EXPECT_EQ(english(4125), text("widgetConfirm.txtMessage"));
        heard();
        answer(true);
        frame();
        EXPECT_EQ(500, Player->getCash());
        EXPECT_EQ(std::vector<int>{120}, heard());
        EXPECT_TRUE(Manager->isCurrentState("Map"));
        std::vector<Vehicle*> cars = rentedCars();
        ASSERT_EQ(before + 1, cars.size());
        Vehicle* rented = Player->getLastUsedVehicle();
        ASSERT_NE(nullptr, rented);
        EXPECT_TRUE(rented->getState() & Vehicle::VF_RENTED);
        EXPECT_EQ(kCarMetatype, rented->GetMetatype());
        EXPECT_FLOAT_EQ(c.x, rented->GetPosition().X);
        EXPECT_FLOAT_EQ(0, rented->GetPosition().Y);
        // Turned as its point stands (90 degrees about z).
        const duz::core::quaternion turned(0, 0, 90 * duz::core::DEGTORAD);
        EXPECT_TRUE(rented->GetRotation().equals(turned, 1e-4f));
        if (crate)
            unplace(crate);
        Player->setLastUsedVehicle(nullptr);
        Manager->popAll(true);
    }
    Player->setVehicle(nullptr);
}

// With no free parking point the rental makes no car and takes no cash;
// a short purse or a refusal changes nothing either.
TEST_F(MenuServicesTest, ARentalWithoutAPlaceOrTheCashMakesNoCar)
{
    struct Case
    {
        const char* name;
        bool points;
        bool neighbour;
        int cash;
        bool yes;
        std::vector<int> sounds;
    };
    const Case cases[] = {
        {"no octree", false, false, 2000, true, {188}},
        {"no free point", true, true, 2000, true, {188}},
        {"too little cash", true, false, 1000, true, {}},
        {"refused", true, false, 2000, false, {192}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SafeDelete(ZA3DAdavi::sceneOcttree);
        SpawnPoint::ClearAllSpawnInstances();
        if (c.points)
            parkingPoints({1000});
        LevelObject* crate = c.neighbour ? placed("crate", vector3df(1000, 0, 0)) : nullptr;
        Player->setLastUsedVehicle(nullptr);
        Player->setCash(2000);
        openService("ServiceCarRental");
        release(item(0).c_str());
        Player->setCash(c.cash);
        heard();
        answer(c.yes);
        frame();
        EXPECT_EQ(c.cash, Player->getCash());
        EXPECT_EQ(c.sounds, heard());
        EXPECT_TRUE(rentedCars().empty());
        EXPECT_EQ(nullptr, Player->getLastUsedVehicle());
        EXPECT_TRUE(Manager->isCurrentState("ServiceCarRental")) << "the page stays";
        if (crate)
            unplace(crate);
        Manager->popAll(true);
    }
}

// ---- the corruption ----

TEST_F(MenuServicesTest, CorruptionBuysAStarOffForFifteenHundred)
{
    WantedLevelManager* wanted = WantedLevelManager::getInstance();
    struct Case
    {
        const char* name;
        int level, cash;
        bool rich;
        int levelAfter, cashAfter;
    };
    const Case cases[] = {
        {"3 with 2000", 3, 2000, false, 2, 500},
        {"1 rich without cash", 1, 0, true, 0, 0},
        {"2 with 1499", 2, 1499, false, 2, 1499},
        {"not wanted", 0, 5000, false, 0, 5000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        wanted->setWantedLevel(c.level);
        Player->setCash(c.cash);
        Player->richAsCroesus(c.rich);
        openService("ServiceCorruption");
        EXPECT_EQ(c.level, frameOf("widgetCorruption.badges"));
        EXPECT_EQ(c.level, shownFrom("widgetCorruption.badges", 100)) << "a star a level";
        release("widgetCorruption.btnCorrupt");
        EXPECT_EQ(c.levelAfter, wanted->level);
        EXPECT_EQ(c.cashAfter, Player->getCash());
        EXPECT_EQ(c.levelAfter, frameOf("widgetCorruption.badges"));
        EXPECT_EQ(c.levelAfter, shownFrom("widgetCorruption.badges", 100)) << "a star a level, one fewer paid";
        const bool wantedNow = c.levelAfter != 0;
        EXPECT_EQ(!wantedNow, visible("widgetCorruption.badges.txtWantedLevel0"));
        EXPECT_EQ(wantedNow, visible("widgetCorruption.txtTitle"));
        EXPECT_EQ(wantedNow, visible("widgetCorruption.txtValue"));
        EXPECT_EQ(wantedNow && (c.rich || c.cashAfter >= 1500), enabled("widgetCorruption.btnCorrupt"));
        if (wantedNow)
        {
            EXPECT_EQ(std::string("$1,500"), text("widgetCorruption.txtValue"));
            EXPECT_EQ(std::string("/"), text("widgetCorruption.txtSlash"));
            // One line: "$1,500 / per star", in that order, each clear of
            // the next.
            int x[3], y[3], w[3], h[3];
            const char* const line[] = {"widgetCorruption.txtValue", "widgetCorruption.txtSlash",
                                        "widgetCorruption.txtPerBadge"};
            for (int k = 0; k < 3; ++k)
                ASSERT_TRUE(menumovie::clipBox(line[k], x[k], y[k], w[k], h[k])) << line[k];
            EXPECT_EQ(y[0], y[1]);
            EXPECT_EQ(y[1], y[2]);
            EXPECT_LE(x[0] + w[0], x[1]);
            EXPECT_LE(x[1] + w[1], x[2]);
            EXPECT_EQ(english(4169), text("widgetCorruption.txtTitle"));
        }
        else
        {
            EXPECT_EQ(english(4170), text("widgetCorruption.badges.txtWantedLevel0"));
        }
        EXPECT_EQ(english(4173), text("widgetCorruption.btnCorrupt.text"));
        Manager->popAll(true);
    }
}

// ---- the missions ----

class MenuMissionsTest : public MenuServicesTest
{
protected:
    //! Two missions on offer (scripts 1 and 3, missions 0 and 1), one that
    //! has no record (script 2, mission 7) and one stopped (script 0).
    void offerMissions()
    {
        MissionTableBuilder missions;
        for (int m = 0; m < 2; ++m)
        {
            MissionTableBuilder::MissionRecord r;
            r.cashReward = 2500 * (m + 1);
            r.giverIconLabel = "contact";
            r.nameTextId = 4400 + m;
            r.locationTextId = 4402;
            r.objectiveTextId = 4403;
            r.typeTextId = 4404;
            missions.mission(r);
        }
        put("Missions.gmap", missions.missions());
        ASSERT_TRUE(Scripts->loadMissions("./Missions.gmap"));
        ScriptBuilder b;
        b.script().command("GoTo", {"start_a"}).command("StartMission", {0});
        b.script().command("GoTo", {"start_a"}).command("StartMission", {0});
        b.script().command("GoTo", {"start_b"}).command("StartMission", {7});
        b.script().command("GoTo", {"start_b"}).command("StartMission", {1});
        ASSERT_TRUE(b.ok()) << b.error();
        Bytes = b.file();
        BufferStream file(0, static_cast<int>(Bytes.size()), &Bytes[0]);
        ASSERT_TRUE(Scripts->loadScripts(file));
        for (int n = 1; n < 4; ++n)
            Scripts->findScript(n)->setState(Script::Running, -1);
    }
    std::string Bytes;
};

TEST_F(MenuMissionsTest, WithoutAMissionThePageSaysSoAndCannotStart)
{
    openService("ServiceMissions");
    EXPECT_EQ(0, arrows()->GetPageCount());
    EXPECT_FALSE(visible("widgetArrows")) << "the arrows hidden";
    EXPECT_TRUE(visible("widgetMission.txtMessage"));
    EXPECT_EQ(english(4168), text("widgetMission.txtMessage"));
    EXPECT_FALSE(visible("widgetMission.txtObjective"));
    EXPECT_FALSE(visible("widgetMission.iconNPC"));
    EXPECT_FALSE(enabled("widgetMission.btnStartMission"));
    EXPECT_EQ(english(4155), text("widgetMission.btnStartMission.text"));
    EXPECT_EQ(english(4167), text("widgetTitle.text"));
    release("widgetMission.btnStartMission");
    EXPECT_TRUE(Manager->isCurrentState("ServiceMissions")) << "handled, nothing started";
}

TEST_F(MenuMissionsTest, EachMissionOnOfferHasItsPageAndItsStartTakesThePlayerThere)
{
    offerMissions();
    placed("start_b", vector3df(4000, 2000, 0));
    openService("ServiceMissions");
    EXPECT_EQ(2, arrows()->GetPageCount()) << "the mission without a record is left out";
    EXPECT_EQ(english(4400), text("widgetTitle.text"));
    EXPECT_TRUE(visible("widgetMission.txtObjective"));
    EXPECT_FALSE(visible("widgetMission.txtMessage"));
    EXPECT_EQ(english(4403), text("widgetMission.txtObjective"));
    EXPECT_EQ(english(4156), text("widgetMission.txtLocationTitle"));
    EXPECT_EQ(english(4402), text("widgetMission.txtLocationValue"));
    EXPECT_EQ(english(4404), text("widgetMission.txtTypeValue"));
    EXPECT_EQ(std::string("2,500"), text("widgetMission.txtCashRewardValue"));
    EXPECT_EQ(2, frameOf("widgetMission.iconNPC")) << "the giver's label, the movie's second";
    EXPECT_TRUE(enabled("widgetMission.btnStartMission"));

    release("widgetArrows.btnArrowRight");
    EXPECT_EQ(english(4401), text("widgetTitle.text"));
    EXPECT_EQ(std::string("5,000"), text("widgetMission.txtCashRewardValue"));
    release("widgetMission.btnStartMission");
    EXPECT_EQ(0, Manager->getDepth()) << "closed up to the map screen included";
    EXPECT_FLOAT_EQ(4000, Player->GetPosition().X);
    EXPECT_FLOAT_EQ(2000, Player->GetPosition().Y);
    EXPECT_TRUE(GSInGameMenu::s_skipFadeIn);
}

// The services in every language: the missions on offer, the two shops'
// items, the bribe wanted and not; every text inside its field and its
// button or panel, none over another, each readable.
TEST_F(MenuMissionsTest, EveryTextOfTheServicesFitsItsBoxInEveryLanguage)
{
    offerMissions();
    Player->setCash(2000);
    WantedLevelManager* wanted = WantedLevelManager::getInstance();
    for (int l = 0; l < 6; ++l)
    {
        SCOPED_TRACE("language " + std::to_string(l));
        menutext::language(strings, l);
        for (const char* page : {"ServiceMissions", "ServiceWeaponShop", "ServiceCarRental", "ServiceCorruption"})
            for (int level : {2, 0})
            {
                wanted->setWantedLevel(level);
                openService(page);
                frames(3);
                menutext::check(std::string(page) + " wanted " + std::to_string(level));
                Manager->popAll(true);
                frames(3);
            }
    }
}

// The first mission's start ("start_a") is not in the world: the start
// closes the menus and leaves the player where he stands.
TEST_F(MenuMissionsTest, AStartWhoseMarkerIsMissingOnlyClosesTheMenus)
{
    offerMissions();
    Player->SetPosition(vector3df(-300, 700, 0));
    openService("ServiceMissions");
    release("widgetMission.btnStartMission");
    EXPECT_EQ(0, Manager->getDepth());
    EXPECT_FLOAT_EQ(-300, Player->GetPosition().X);
    EXPECT_FLOAT_EQ(700, Player->GetPosition().Y);
    EXPECT_FALSE(GSInGameMenu::s_skipFadeIn);
}

// ---- the bar and the shops over the city ----

TEST_F(MenuServicesTest, TheBarSwitchesBetweenTheServicesAndItsBackReturnsToTheMap)
{
    openService("ServiceMissions");
    EXPECT_EQ(english(4154), text("widgetIGMenu.groupBoutons.btnMenu0.text"));
    EXPECT_EQ(english(4146), text("widgetIGMenu.txtTitle.text"));
    heard();
    const char* pages[] = {"ServiceWeaponShop", "ServiceCarRental", "ServiceCorruption", "ServiceMissions"};
    const int buttons[] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i)
    {
        release(("widgetIGMenu.groupBoutons.btnMenu" + std::to_string(buttons[i])).c_str());
        EXPECT_TRUE(Manager->isCurrentState(pages[i]));
        EXPECT_EQ(2, Manager->getDepth()) << "switched, not pushed";
        EXPECT_EQ(buttons[i], bar()->GetActiveButton());
        EXPECT_EQ(std::vector<int>{195}, heard());
    }
    release("widgetIGMenu.btnBack");
    EXPECT_TRUE(Manager->isCurrentState("Map"));
}

// The shops' game states open their screens; closing a screen leaves its
// state, whichever way it closes.
TEST_F(MenuServicesTest, TheShopScreensLeaveTheirGameStateWhenTheyClose)
{
    for (bool weapons : {true, false})
    {
        SCOPED_TRACE(weapons ? "weapons" : "rental");
        const char* name = weapons ? "InGameWeaponShop" : "InGameCarRental";
        StateBase* state = weapons ? static_cast<StateBase*>(Machine->pushState<GSWeaponShopMenu>())
                                   : static_cast<StateBase*>(Machine->pushState<GSCarRentalMenu>());
        EXPECT_TRUE(Manager->isCurrentState(name));
        EXPECT_EQ(english(weapons ? 12320 : 4151), text("widgetIGMenu.txtTitle.text"));
        EXPECT_FALSE(visible("widgetIGMenu.groupBoutons.btnMenu1"));
        EXPECT_FALSE(widget(MenuManager::SLOT_BACKGROUND)->IsVisible()) << "no background over the city";
        frame(500);
        EXPECT_EQ(state, Machine->getTopState());
        release("widgetIGMenu.btnBack");
        EXPECT_EQ(0, Manager->getDepth());
        EXPECT_EQ(0, Machine->getStateCount());
    }
    // Opened without its state, the screen takes no other state along.
    auto* city = Machine->pushState<CityState>();
    Manager->push("InGameWeaponShop", true);
    release("widgetIGMenu.btnBack");
    EXPECT_EQ(0, Manager->getDepth());
    EXPECT_EQ(city, Machine->getTopState());
    Machine->popState();
    // A rental over the city: every menu closes, and the state goes.
    parkingPoints({1000});
    Player->setCash(2000);
    Machine->pushState<GSCarRentalMenu>();
    release(item(0).c_str());
    answer(true);
    frame();
    EXPECT_EQ(875, Player->getCash());
    EXPECT_EQ(0, Manager->getDepth());
    EXPECT_EQ(0, Machine->getStateCount());
}

// The arrest's offer to keep the weapons is priced over the weapon shop's
// table once the menus are set up.
TEST_F(MenuServicesTest, TheArrestsOfferIsPricedOverTheWeaponShopsTable)
{
    ASSERT_EQ(Menus::weaponShopArticles(), Revive::getBribeArticles());
    ASSERT_EQ(8, Revive::getBribeArticleCount());
    Weapons->unlockWeapon(Weapon::SNIPER);
    Player->setArmour(PlayerTest::CONTEXT_CITY, 100);
    // 10 % of the rifle's 2500, and 10 for the vest's 100 points.
    EXPECT_EQ(260, Weapons->getKeepWeaponsWhenBustedCost(Revive::getBribeArticles(), Revive::getBribeArticleCount()));
}

} // namespace

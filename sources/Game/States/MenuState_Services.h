// The pause menu's service pages, opened from the map screen's first
// button: the missions on offer (with a button that takes the player to a
// mission's start), the weapon shop, the car rental and the corruption
// that buys the wanted level down. The weapon shop and the car rental also
// stand alone over the shops' game states in the city ("InGameWeaponShop",
// "InGameCarRental"): there the bar has no buttons, prices are 75 % of the
// list, the weapon shop sells its whole range, and closing the screen
// leaves the shop's game state. A purchase is asked in "Confirm" and
// carried out by the page's next update once the answer is known.
#pragma once

#include "Gameplay/WeaponManager.h"
#include "States/MenuState_Main.h"
#include "core/vector3d.h"

#include <vector>

namespace Widgets
{
class Arrows;
class Corruption;
class Mission;
class Shop;
class Title;
} // namespace Widgets

class Script;
class SpawnPoint;
class Vehicle;

namespace Menus
{

//! The weapon shop's table as the keep-weapons price reads it (price and
//! goods of each of MenuManager::s_WeaponShopData's records, in order).
const WeaponManager::ShopArticle* weaponShopArticles();

// The bar of the four services; its back as every pause-menu page.
class Services : public InGameMenu
{
public:
    enum
    {
        TEXT_MISSIONS = 4154,
        TEXT_WEAPONS = 4150,
        TEXT_CAR_RENTAL = 4151,
        TEXT_CORRUPTION = 4153,
        TEXT_TITLE = 4146,
        TEXT_BACK = 4132,
        SOUND_BOUGHT = 116,
        SOUND_RENTED = 120,
        SOUND_REFUSED = 192,
        SOUND_NO_PLACE = 188
    };

    explicit Services(const char* name);

    void GotFocus() override;
    //! The bar's back, and its buttons switching between the services.
    bool Notify(const MenuWidget* widget, int code) override;

protected:
    static Widgets::Arrows* arrows();
    static Widgets::Shop* shop();
    static Widgets::Title* title();
    //! The money widget's amount written again.
    static void updateMoney();
    //! The arrows let go of this screen as it loses the focus.
    static void releaseArrows();
    //! True for the arrows' page turn (or page count) notification.
    static bool arrowsTurned(const MenuWidget* widget, int code);
    //! A shop page in focus: the shop and the arrows tell this screen, the
    //! bar's `button` lit, `pages` pages from the one of the entry still
    //! waiting on its question (the first without one); forced, so that the
    //! arrows' notification fills the page.
    void focusShop(int button, int pages, int pendingEntry);
    //! The entry of the shop's selected item on the arrows' page; -1 for an
    //! item beyond the first `count` entries.
    static int selectedEntry(int count);
    //! The entry waiting on the question taken from `pending`: itself when
    //! it was answered yes; -1 when none waited, or (after the refusal's
    //! sound) when it was answered no.
    static int takeConfirmed(int& pending);
};

// The missions on offer, one a page.
class ServiceMissions : public Services
{
public:
    enum
    {
        TEXT_NO_MISSION = 4167
    };

    ServiceMissions();

    void GotFocus() override;
    void LostFocus() override;
    bool Notify(const MenuWidget* widget, int code) override;

    //! The available scripts whose mission has a record, in their order.
    static int missionScripts(std::vector<Script*>& out);

private:
    static Widgets::Mission* mission();
};

// The weapon shop: health, armour and six weapons, four a page.
class ServiceWeaponShop : public Services
{
public:
    enum
    {
        PAGES = 2,
        TEXT_WEAPONS_LIMITED = 4167,
        TEXT_UNAVAILABLE = 4152,
        FULL_ARMOUR = 200
    };

    explicit ServiceWeaponShop(const char* name = "ServiceWeaponShop", float priceFactor = 1.0f,
                               bool inShop = false);

    void GotFocus() override;
    void LostFocus() override;
    bool Notify(const MenuWidget* widget, int code) override;
    //! A confirmed purchase carried out (or refused) once the question
    //! closed.
    void Update(int milliseconds) override;
    //! The page's four items refilled.
    void Refresh();

    float GetPriceFactor() const { return m_priceFactor; }
    int GetPendingPurchase() const { return m_pendingPurchase; }
    //! The price of article i here.
    int price(int i) const;

private:
    float m_priceFactor;
    bool m_inShop;
    int m_pendingPurchase = -1;
};

// The weapon shop over the city's shop: its whole range at 75 %.
class InGameWeaponShop : public ServiceWeaponShop
{
public:
    enum
    {
        TEXT_TITLE = 12320
    };

    InGameWeaponShop();

    void GotFocus() override;
    //! Closing leaves the shop's game state.
    void Hide() override;
};

// The car rental: the cars of the rentals table, four a page.
class ServiceCarRental : public Services
{
public:
    enum
    {
        TEXT_RENTAL_QUESTION = 4125,
        TEXT_UNAVAILABLE = 4152
    };

    explicit ServiceCarRental(const char* name = "ServiceCarRental", float priceFactor = 1.0f);

    void GotFocus() override;
    void LostFocus() override;
    bool Notify(const MenuWidget* widget, int code) override;
    //! A confirmed rental: the car placed at the nearest free parking
    //! point, charged, and the menus back to the map screen.
    void Update(int milliseconds) override;

    float GetPriceFactor() const { return m_priceFactor; }
    int GetPendingRental() const { return m_pendingRental; }
    int price(int entry) const;

    //! The nearest parking spawn point (kind 11) of the city's octree to
    //! from that has no close neighbours; null when there is none.
    static const SpawnPoint* findParkingPoint(const duz::core::vector3df& from);

private:
    //! The rented car at the point; null when the entry's metatype makes
    //! no vehicle.
    Vehicle* placeCar(int metatype, const SpawnPoint& point);

    float m_priceFactor;
    int m_pendingRental = -1;
};

// The car rental over the city's rental shop.
class InGameCarRental : public ServiceCarRental
{
public:
    InGameCarRental();

    void GotFocus() override;
    void Hide() override;
};

// The wanted level bought down a star at a time.
class ServiceCorruption : public Services
{
public:
    ServiceCorruption();

    void GotFocus() override;
    void LostFocus() override;
    bool Notify(const MenuWidget* widget, int code) override;

private:
    static Widgets::Corruption* corruption();
};

} // namespace Menus

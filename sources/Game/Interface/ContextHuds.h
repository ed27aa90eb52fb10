// The four situations' HUDs: on foot, at the wheel, through the sniper sight
// and through the photo camera. Each shows and hides elements of its owner,
// the HUD manager, by the bits of its mask; the mask survives show and hide,
// so an edit of it takes effect at the next show.
#pragma once

#include "Interface/IHud.h"

class CWalkingHud final : public IHud
{
public:
    enum : unsigned
    {
        INITIAL_MASK = 0x3000f1c1u
    };
    explicit CWalkingHud(CHudManager* manager);

    void show() override;
    void hide() override;
    bool isWalkingHud() const override { return true; }

    //! Shows the enter-car button when visible; the bit stays for the next show.
    void nearCar();
    void notNearCar();
    void nearShop();
    void notNearShop();
    //! Whether the enter-shop button is visible.
    bool isNearShop() const;
    //! At once, even while hidden.
    void showSpyGauge(bool on);
    //! Only the bit: the counter follows at the next show.
    void showCash(bool on);
    //! At once, even while hidden.
    void toggleWeaponSelector(bool on);
};

class CDrivingHud final : public IHud
{
public:
    enum : unsigned
    {
        INITIAL_MASK = 0x19c0e198u
    };
    explicit CDrivingHud(CHudManager* manager);

    void show() override;
    void hide() override;

    void showSpyGauge(bool on);
    void showCash(bool on);
    void toggleWeaponSelector(bool on);
};

class CSniperHud final : public IHud
{
public:
    enum : unsigned
    {
        INITIAL_MASK = 0x60007100u
    };
    explicit CSniperHud(CHudManager* manager);

    void show() override;
    //! Also rests the analog stick.
    void hide() override;
};

class CCameraHud final : public IHud
{
public:
    enum : unsigned
    {
        INITIAL_MASK = 0xa0005100u
    };
    explicit CCameraHud(CHudManager* manager);

    void show() override;
    void hide() override;
};

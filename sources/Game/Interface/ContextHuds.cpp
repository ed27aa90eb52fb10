/*
 * Switches the HUD manager's elements on and off for four situations, driven by a mask of element
 * bits that each HUD keeps for itself. show() turns on the elements whose bit is set, while hide()
 * turns off a fixed list whatever the mask says. The HUDs reach the elements through owner and
 * share many of them, such as the minimap. So hide the outgoing HUD before showing the next one,
 * or its hide() takes the shared elements away again.
 */
#include "Interface/CControlManager.h"
#include "Interface/CDrivingControlHandler.h"
#include "Interface/ContextHuds.h"

#include "Interface/Ammo.h"
#include "Interface/AnalogStick.h"
#include "Interface/AnimatedButton.h"
#include "Interface/Background.h"
#include "Interface/CHudManager.h"
#include "Interface/Cash.h"
#include "Interface/Gauge.h"
#include "Interface/HitWarning.h"
#include "Interface/MiniMap.h"
#include "Interface/Radio.h"
#include "Interface/SlideControl.h"
#include "Interface/ToggleButton.h"
#include "Interface/VirtualButton.h"
#include "Interface/WantedMeter.h"
#include "Interface/Wheel.h"

#include <initializer_list>

namespace
{

typedef CHudManager M;

// A clear bit leaves the element as it is and does not hide it, so show() alone cannot take away
// something whose bit was cleared since the last show(). Elements may be null.
void showIf(unsigned mask, unsigned bit, HudElement* element)
{
    if ((mask & bit) && element)
        element->show();
}

// Takes no mask, so an element whose bit was cleared while it was on screen still goes. Null
// entries are skipped.
void hideAll(std::initializer_list<HudElement*> elements)
{
    for (HudElement* e : elements)
        if (e)
            e->hide();
}

// What the walking, sniper and camera HUDs show of their masks, in order.
void showWalkingBits(unsigned mask, CHudManager& m)
{
    showIf(mask, M::E_STICK, m.analogStick);
    showIf(mask, M::E_ENTER_CAR, m.enterCarButton);
    showIf(mask, M::E_ENTER_SHOP, m.enterShopButton);
    showIf(mask, M::E_ATTACK, m.attackButton);
    showIf(mask, M::E_MINIMAP, m.miniMap);
    showIf(mask, M::E_HEALTH, m.healthBar);
    showIf(mask, M::E_ARMOR, m.armorBar);
    showIf(mask, M::E_CAR_BAR, m.carBar);
    showIf(mask, M::E_AMMO, m.ammo);
    showIf(mask, M::E_CASH, m.cash);
    showIf(mask, M::E_WANTED, m.wantedMeter);
    showIf(mask, M::E_WEAPON, m.weaponButton);
    showIf(mask, M::E_WEAPON, m.weaponSwitchButton);
    showIf(mask, M::E_SPY_GAUGE, m.spyGauge);
    showIf(mask, M::E_HIT_WARNING, m.hitWarning);
}

// Has to name every element that showWalkingBits() can show; one added there and left out here
// would stay on screen after hide().
void hideWalkingList(CHudManager& m)
{
    hideAll({m.analogStick, m.enterCarButton, m.enterShopButton, m.attackButton, m.miniMap, m.healthBar, m.armorBar,
             m.carBar, m.ammo, m.cash, m.wantedMeter, m.weaponButton, m.weaponSwitchButton, m.spyGauge, m.hitWarning});
}

void spyGauge(IHud& hud, bool on)
{
    // Without a gauge the mask stays unchanged too, so a gauge created later does not inherit the
    // request.
    if (!hud.owner->spyGauge)
        return;
    if (on)
    {
        hud.owner->spyGauge->show();
        hud.elementMask |= M::E_SPY_GAUGE;
    }
    else
    {
        hud.owner->spyGauge->hide();
        hud.elementMask &= ~unsigned(M::E_SPY_GAUGE);
    }
}

// Clearing the bit does not remove a counter already on screen: that takes a hide(), and the
// following show() then leaves it out.
void cashBit(IHud& hud, bool on)
{
    if (on)
        hud.elementMask |= M::E_CASH;
    else
        hud.elementMask &= ~unsigned(M::E_CASH);
}

// Ammo goes with the two weapon buttons: both bits change together, and the elements follow in the
// same call without a look at hud.visible.
void weaponSelector(IHud& hud, bool on)
{
    CHudManager& m = *hud.owner;
    if (on)
    {
        hud.elementMask |= M::E_WEAPON;
        showIf(M::E_WEAPON, M::E_WEAPON, m.weaponButton);
        showIf(M::E_WEAPON, M::E_WEAPON, m.weaponSwitchButton);
        hud.elementMask |= M::E_AMMO;
        showIf(M::E_AMMO, M::E_AMMO, m.ammo);
    }
    else
    {
        hud.elementMask &= ~unsigned(M::E_WEAPON | M::E_AMMO);
        hideAll({m.weaponButton, m.weaponSwitchButton, m.ammo});
    }
}

} // namespace

// ---- walking ----

CWalkingHud::CWalkingHud(CHudManager* manager)
{
    // Nothing is shown yet; the mask waits for the first show(). The manager must not be null,
    // since show() and hide() dereference owner unchecked.
    owner = manager;
    visible = false;
    elementMask = INITIAL_MASK;
}

void CWalkingHud::show()
{
    visible = true;
    showWalkingBits(elementMask, *owner);
}

void CWalkingHud::hide()
{
    visible = false;
    hideWalkingList(*owner);
}

void CWalkingHud::nearCar()
{
    if (visible && owner->enterCarButton)
        owner->enterCarButton->show();
    // Set even while hidden, so a car reached during another HUD's turn has its button at the next
    // show().
    elementMask |= M::E_ENTER_CAR;
}

void CWalkingHud::notNearCar()
{
    if (owner->enterCarButton)
        owner->enterCarButton->hide();
    elementMask &= ~unsigned(M::E_ENTER_CAR);
}

void CWalkingHud::nearShop()
{
    if (visible && owner->enterShopButton)
        owner->enterShopButton->show();
    elementMask |= M::E_ENTER_SHOP;
}

void CWalkingHud::notNearShop()
{
    if (owner->enterShopButton)
        owner->enterShopButton->hide();
    elementMask &= ~unsigned(M::E_ENTER_SHOP);
}

// Asks the button and not the mask, so the two can differ: nearShop() on a hidden HUD sets the bit
// but does not show the button. Without a button it is false.
bool CWalkingHud::isNearShop() const
{
    return owner->enterShopButton && owner->enterShopButton->isVisible();
}

void CWalkingHud::showSpyGauge(bool on)
{
    spyGauge(*this, on);
}

void CWalkingHud::showCash(bool on)
{
    cashBit(*this, on);
}

void CWalkingHud::toggleWeaponSelector(bool on)
{
    weaponSelector(*this, on);
}

// ---- driving ----

CDrivingHud::CDrivingHud(CHudManager* manager)
{
    owner = manager;
    visible = false;
    elementMask = INITIAL_MASK;
}

void CDrivingHud::show()
{
    visible = true;
    CHudManager& m = *owner;
    const unsigned mask = elementMask;
    // The wheel, pedals, tilt buttons and sliders have bits of their own, so the mask picks the
    // steering layout; nothing here keeps two layouts from showing at once.
    showIf(mask, M::E_STICK, m.analogStick);
    showIf(mask, M::E_WHEEL, m.wheel);
    showIf(mask, M::E_PEDALS, m.accelerateButton);
    showIf(mask, M::E_PEDALS, m.brakeButton);
    showIf(mask, M::E_PEDALS_TILT, m.accelerateButtonTilt);
    showIf(mask, M::E_PEDALS_TILT, m.brakeButtonTilt);
    showIf(mask, M::E_EXIT_CAR, m.exitCarButton);
    showIf(mask, M::E_SHOOT, m.shootButton);
    showIf(mask, M::E_EXIT_SHOOT_TILT, m.exitCarButtonTilt);
    showIf(mask, M::E_EXIT_SHOOT_TILT, m.shootButtonTilt);
    showIf(mask, M::E_THROTTLE_SLIDER, m.throttleSlider);
    showIf(mask, M::E_STEERING_SLIDER, m.steeringSlider);
    showIf(mask, M::E_EXIT_CAR_SLIDER, m.exitCarButtonSlider);
    showIf(mask, M::E_SHOOT_SLIDER, m.shootButtonSlider);
    showIf(mask, M::E_MINIMAP, m.miniMap);
    showIf(mask, M::E_WEAPON, m.weaponButton);
    showIf(mask, M::E_WEAPON, m.weaponSwitchButton);
    showIf(mask, M::E_WANTED, m.wantedMeter);
    showIf(mask, M::E_HEALTH, m.healthBar);
    showIf(mask, M::E_ARMOR, m.armorBar);
    showIf(mask, M::E_CAR_BAR, m.carBar);
    showIf(mask, M::E_AMMO, m.ammo);
    showIf(mask, M::E_CASH, m.cash);
    showIf(mask, M::E_RADIO, m.radioToggle);
    showIf(mask, M::E_RADIO, m.radio);
    showIf(mask, M::E_SPY_GAUGE, m.spyGauge);
    showIf(mask, M::E_HIT_WARNING, m.hitWarning);
    // The call button while a side job is offered.
    if (m.isRadioCBOn() && m.radioCBButton)
        m.radioCBButton->show();
    // Tilt is a mode and not an element: the manager's flag and the accelerometer are switched on
    // together, and hide() undoes both. The flag is set even when there is no control manager.
    if (mask & M::E_TILT)
    {
        m.setTiltSteering(true);
        if (CControlManager* controls = CControlManager::getInstance())
            controls->getDriving()->enableAccelerometer();
    }
}

void CDrivingHud::hide()
{
    visible = false;
    CHudManager& m = *owner;
    // Lists the elements of all the steering layouts, so a layout changed while on screen is
    // cleared as well. The call button is here although no mask bit governs it.
    hideAll({m.analogStick, m.exitCarButton, m.shootButton, m.wheel, m.accelerateButton, m.accelerateButtonTilt,
             m.brakeButtonTilt, m.brakeButton, m.throttleSlider, m.steeringSlider, m.exitCarButtonSlider,
             m.shootButtonSlider, m.exitCarButtonTilt, m.shootButtonTilt, m.miniMap, m.weaponButton,
             m.weaponSwitchButton, m.wantedMeter, m.healthBar, m.armorBar, m.carBar, m.ammo, m.cash, m.radioToggle,
             m.radio, m.spyGauge, m.hitWarning, m.radioCBButton});
    // Reads the mask as it is now, so E_TILT must keep its value between show() and hide();
    // cleared in between, the accelerometer would stay enabled.
    if (elementMask & M::E_TILT)
    {
        m.setTiltSteering(false);
        if (CControlManager* controls = CControlManager::getInstance())
            controls->getDriving()->disableAccelerometer();
    }
}

void CDrivingHud::showSpyGauge(bool on)
{
    spyGauge(*this, on);
}

void CDrivingHud::showCash(bool on)
{
    cashBit(*this, on);
}

void CDrivingHud::toggleWeaponSelector(bool on)
{
    weaponSelector(*this, on);
}

// ---- sniper and camera ----

CSniperHud::CSniperHud(CHudManager* manager)
{
    owner = manager;
    visible = false;
    elementMask = INITIAL_MASK;
}

void CSniperHud::show()
{
    visible = true;
    CHudManager& m = *owner;
    showWalkingBits(elementMask, m);
    showIf(elementMask, M::E_SNIPER, m.sniperScope);
    showIf(elementMask, M::E_SNIPER, m.exitSightButton);
    showIf(elementMask, M::E_SNIPER, m.fireSightButton);
}

void CSniperHud::hide()
{
    visible = false;
    CHudManager& m = *owner;
    hideWalkingList(m);
    hideAll({m.sniperScope, m.exitSightButton, m.fireSightButton});
    m.ResetStick();
}

CCameraHud::CCameraHud(CHudManager* manager)
{
    owner = manager;
    visible = false;
    elementMask = INITIAL_MASK;
}

void CCameraHud::show()
{
    visible = true;
    CHudManager& m = *owner;
    showWalkingBits(elementMask, m);
    showIf(elementMask, M::E_CAMERA, m.cameraBackground);
    showIf(elementMask, M::E_CAMERA, m.exitSightButton);
    showIf(elementMask, M::E_CAMERA, m.fireSightButton);
}

void CCameraHud::hide()
{
    visible = false;
    CHudManager& m = *owner;
    hideWalkingList(m);
    hideAll({m.cameraBackground, m.exitSightButton, m.fireSightButton});
}

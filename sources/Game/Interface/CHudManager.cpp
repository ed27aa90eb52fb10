/*
 * Builds the in-game display and decides what is on screen. The constructor loads one sprite bank,
 * creates the elements over it and registers them with the application, which draws and updates
 * them. Four layouts (walking, driving, sniper, camera) choose among these shared elements, and
 * one layout is current at a time. Switching hides the old layout and shows the new one only if
 * the display was visible. Per frame, update() routes touches to elements, gives a leftover touch
 * to the touch owner and adapts the driving layout to open menus.
 */
#include "Interface/CHudManager.h"

#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/ITouchable.h"
#include "Core/Logs.h"
#include "Core/TouchScreenWin32.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/Ammo.h"
#include "Interface/AnalogStick.h"
#include "Interface/AnimatedButton.h"
#include "Interface/Background.h"
#include "Interface/Cash.h"
#include "Interface/ContextHuds.h"
#include "Interface/Gauge.h"
#include "Interface/HitWarning.h"
#include "Interface/HudPlayer.h"
#include "Interface/Message.h"
#include "Interface/MiniMap.h"
#include "Interface/Radio.h"
#include "Interface/RetroEffect.h"
#include "Interface/Reward.h"
#include "Interface/SlideControl.h"
#include "Interface/ToggleButton.h"
#include "Interface/VirtualButton.h"
#include "Interface/WantedMeter.h"
#include "Interface/Wheel.h"
#include "States/MenuManager.h"
#include "World/PlayerTest.h"

#include <algorithm>
#include <cstdio>

using EvVButton::ButtonType::Type;

CHudManager* CHudManager::s_instance = nullptr;

namespace
{

// The buttons of weapons nobody acts on and of the side-mission call.
const Type kNoAction = static_cast<Type>(-1);
const Type kCallButton = static_cast<Type>(11);

// Clearing comes last, so a bit named in both arguments ends up off. Mask 0110 with 1000 set and
// 0010 cleared becomes 1100.
void setBits(unsigned& mask, unsigned set, unsigned clear)
{
    mask = (mask | set) & ~clear;
}

} // namespace

CHudManager::CHudManager()
{
    m_walkingHud = new CWalkingHud(this);
    m_drivingHud = new CDrivingHud(this);
    m_sniperHud = new CSniperHud(this);
    m_cameraHud = new CCameraHud(this);

    m_hudSprite = new ASprite("./huds.bsprite");
    // A bank without its texture counts as not loaded. From then on the null sprite is the sign of
    // failure: the elements are still created, over a null bank, so the pointers used across this
    // class stay valid.
    if (!m_hudSprite->isLoaded() || !m_hudSprite->GetTexture())
    {
        // Elements over no bank paint nothing and show() keeps the HUD
        // hidden, so the game runs on without its display.
        Logs::error("CHudManager: cannot load ./huds.bsprite or its texture; the HUD stays empty");
        delete m_hudSprite;
        m_hudSprite = nullptr;
    }
    else
    {
        // The bank's frames carry their landscape screen positions.
        m_hudSprite->SetScreenOffset(false);
    }
    ASprite* b = m_hudSprite;
    // Every animation the elements below play must be in the bank: one it
    // lacks would paint nothing and never end, so it is refused here, with
    // a line, and the element goes without it.
    std::vector<int> lacking;
    // Without a bank the test fails for every number, so nothing is listed as lacking and the
    // single load error above is the only line logged.
    for (int anim : playedAnimations())
        if (b && b->GetAnimDuration(anim) <= 0)
        {
            lacking.push_back(anim);
            char line[96];
            std::snprintf(line, sizeof line, "CHudManager: ./huds.bsprite lacks animation %d; it is never drawn", anim);
            Logs::error(line);
        }
    // Only animations 12, 13 and 14 are looked up this way, because their elements accept a
    // substitute value. For the other numbers a gap is logged and nothing more.
    const auto has = [&lacking](int anim) {
        return std::find(lacking.begin(), lacking.end(), anim) == lacking.end();
    };

    analogStick = new AnalogStick(b, 0, 1);
    wheel = new Wheel(b, 115);
    exitCarButton = new VirtualButton(b, 105, EvVButton::ButtonType::BT_VEHICLE, true);
    shootButton = new VirtualButton(b, 104, EvVButton::ButtonType::BT_ATTACK, true);
    accelerateButton = new VirtualButton(b, 106, EvVButton::ButtonType::BT_ACCELERATE, true);
    brakeButton = new VirtualButton(b, 107, EvVButton::ButtonType::BT_BRAKE, true);
    accelerateButtonTilt = new VirtualButton(b, 175, EvVButton::ButtonType::BT_ACCELERATE, true);
    brakeButtonTilt = new VirtualButton(b, 176, EvVButton::ButtonType::BT_BRAKE, true);
    throttleSlider = new SlideControl(b, 100, 101, SlideControl::UP_DOWN);
    steeringSlider = new SlideControl(b, 102, 103, SlideControl::LEFT_RIGHT);
    exitCarButtonSlider = new VirtualButton(b, 98, EvVButton::ButtonType::BT_VEHICLE, true);
    shootButtonSlider = new VirtualButton(b, 99, EvVButton::ButtonType::BT_ATTACK, true);
    exitCarButtonTilt = new VirtualButton(b, 174, EvVButton::ButtonType::BT_VEHICLE, true);
    shootButtonTilt = new VirtualButton(b, 173, EvVButton::ButtonType::BT_ATTACK, true);
    enterShopButton = new VirtualButton(b, 111, EvVButton::ButtonType::BT_SHOP, true);
    enterCarButton = new VirtualButton(b, 2, EvVButton::ButtonType::BT_VEHICLE, true);
    attackButton = new VirtualButton(b, 3, EvVButton::ButtonType::BT_ATTACK, true);
    weaponSwitchButton = new AnimatedButton(b, 0, EvVButton::ButtonType::BT_SWITCH_WEAPON);
    radioCBButton = new AnimatedButton(b, 42, kCallButton);
    retroEffectElement = new RetroEffect();
    miniMap = new MiniMap(b, 5, 6, 7, 22);
    healthBar = new HealthBar(b, 23, 24, 25);
    armorBar = new ArmorBar(b, 26, 27, 28);
    carBar = new CarBar(b, 112, 113, 114);
    spyGauge = new SpyGauge(b, 140, 141, 143, 109, 177);
    ammo = new Ammo(b, 38);
    cash = new Cash(b, 87, 86, 97, 172, -1);
    wantedMeter = new WantedMeter(b, 1);
    radioToggle = new ToggleButton(b, 145, 147);
    radio = new Radio(b, 144, 26, 32, 37, 146, 31);
    weaponButton = new AnimatedButton(b, 15, kNoAction);
    hitWarning = new HitWarning(b, 116);
    sniperScope = new HudElement(b, 130, false);
    exitSightButton = new VirtualButton(b, 133, EvVButton::ButtonType::BT_EXIT_SIGHT, true);
    fireSightButton = new VirtualButton(b, 132, EvVButton::ButtonType::BT_ATTACK, true);
    cameraBackground = new Background(b, 131);
    // Opening and closing are checked apart: a bank that lacks 12 but has 14 gives a message
    // without an opening animation that still closes with one. The second message plays neither.
    message = new Message(b, 9, has(12) ? 12 : Message::NO_SHOW_ANIM, has(14) ? 14 : Message::NO_HIDE_ANIM);
    message2 = new Message(b, 10, Message::NO_SHOW_ANIM, Message::NO_HIDE_ANIM);
    reward = new Reward(b, has(13) ? 13 : -1);

    // The elements that routeTouches() walks, in this order. An element left out never gets a
    // touch from there and is not reset by hide().
    m_touchElements = {miniMap,
                       retroEffectElement,
                       sniperScope,
                       cameraBackground,
                       analogStick,
                       wheel,
                       exitCarButton,
                       shootButton,
                       accelerateButton,
                       brakeButton,
                       accelerateButtonTilt,
                       brakeButtonTilt,
                       throttleSlider,
                       steeringSlider,
                       exitCarButtonSlider,
                       shootButtonSlider,
                       exitCarButtonTilt,
                       shootButtonTilt,
                       enterCarButton,
                       enterShopButton,
                       attackButton,
                       weaponSwitchButton,
                       radioToggle,
                       radio,
                       weaponButton,
                       exitSightButton,
                       fireSightButton,
                       radioCBButton};
    // The draw list starts as a copy of the touch list and gains the elements that take no
    // touches. It also serves as the ownership list: the destructor deletes what it finds here, so
    // a new element must be in it exactly once.
    m_drawElements = m_touchElements;
    m_drawElements.insert(m_drawElements.end(), {healthBar, armorBar, carBar, ammo, cash, wantedMeter, spyGauge,
                                                 hitWarning, message, message2, reward});
    // Only these get their own update calls from the application. If one is also a touch element
    // and reads touches in that update, it has to be named in pollsItself(), or each touch is
    // handled twice. An element listed here must be in the draw list too, since that is where it
    // is freed.
    m_updateElements = {
        miniMap,    healthBar,       armorBar,        carBar,           ammo,          cash,    wantedMeter, spyGauge,
        hitWarning, exitSightButton, fireSightButton, cameraBackground, radioCBButton, message, message2,    reward};
    Application* app = Application::GetInstance();
    for (HudElement* e : m_drawElements)
        app->RegisterForDrawingOnHUD(e);
    for (HudElement* e : m_updateElements)
        app->RegisterForUpdate(e);

    // Walking is the starting layout, but nothing is shown yet; that waits for show().
    m_currentHud = m_walkingHud;
    armorBar->setDrivingHudCurrent(false);
}

// The list is built on the first call and the same vector is returned afterwards. It holds 38
// numbers and has to keep pace with the animations the elements play, since the constructor checks
// only what is named here. Frames that are merely drawn, such as 115 for the wheel, do not belong
// in it.
const std::vector<int>& CHudManager::playedAnimations()
{
    // The weapon switch (0), the wanted stars chased and not (1-10), the
    // message's opening and closing (12, 14), the reward (13), the weapon
    // icons (15-24), the radio's station and player logos (26-37) and the
    // side-mission call button (42, 43).
    static const std::vector<int> anims = [] {
        std::vector<int> all = {0};
        for (int a = 1; a <= 10; ++a)
            all.push_back(a);
        all.insert(all.end(), {12, 13, 14});
        for (int a = 15; a <= 24; ++a)
            all.push_back(a);
        for (int a = 26; a <= 37; ++a)
            all.push_back(a);
        all.insert(all.end(), {42, 43});
        return all;
    }();
    return anims;
}

CHudManager::~CHudManager()
{
    // The shared pointer is cleared only if it refers to this object, so destroying another
    // instance leaves it valid.
    if (s_instance == this)
        s_instance = nullptr;
    Application* app = Application::GetInstance();
    // The application keeps plain pointers to the elements, so both registrations are withdrawn
    // before anything is freed.
    for (HudElement* e : m_drawElements)
        app->UnRegisterForDrawingOnHUD(e);
    for (HudElement* e : m_updateElements)
        app->UnRegisterForUpdate(e);
    // The bank goes before the elements drawn from it, so an element's destructor must not touch
    // its sprite. After a failed load the pointer is null and the delete does nothing.
    delete m_hudSprite;
    // Every element is drawn, so the draw list names each once.
    for (HudElement* e : m_drawElements)
        delete e;
    delete m_walkingHud;
    delete m_drivingHud;
    delete m_sniperHud;
    delete m_cameraHud;
}

void CHudManager::init()
{
    // Only the bookkeeping goes back to walking. No layout is hidden or shown here, and the touch
    // owner is dropped, so unclaimed touches go nowhere until one is set again.
    m_currentHud = m_walkingHud;
    armorBar->setDrivingHudCurrent(false);
    m_touchOwner = nullptr;
}

void CHudManager::show()
{
    if (!m_hudSprite)
        return;
    m_currentHud->show();
}

void CHudManager::hide()
{
    // A stick pushed as the HUD hides (a mission's title, a cut-scene) lets
    // go first, as the finger's release would: that release never reaches
    // a hidden stick, and the player would run on.
    if (analogStick)
        analogStick->hide();
    // Every touch element is reset, not just those of the current layout, before the layout itself
    // is hidden.
    for (HudElement* e : m_touchElements)
        e->reset();
    m_currentHud->hide();
}

bool CHudManager::isVisible() const
{
    return m_currentHud->isVisible();
}

void CHudManager::retroEffect(bool on)
{
    if (on)
        retroEffectElement->show();
    else
        retroEffectElement->hide();
}

bool CHudManager::isMinimapVisible() const
{
    return miniMap->isVisible();
}

bool CHudManager::isWeaponVisible() const
{
    return weaponButton->isVisible();
}

void CHudManager::ResetStick()
{
    analogStick->reset();
}

void CHudManager::ResetSteering()
{
    // Both sliders are reset together; the wheel and the stick are not touched.
    steeringSlider->reset();
    throttleSlider->reset();
}

// ---- situations ----

void CHudManager::switchTo(IHud* hud)
{
    // Visibility has to be read before hide(), which would make the answer false. A display hidden
    // during a cut-scene thus changes layout and stays hidden until show().
    const bool wasVisible = m_currentHud->isVisible();
    m_currentHud->hide();
    m_currentHud = hud;
    armorBar->setDrivingHudCurrent(hud == m_drivingHud);
    if (wasVisible)
        show();
}

void CHudManager::walking()
{
    const bool wasVisible = m_currentHud->isVisible();
    m_currentHud->hide();
    m_currentHud = m_walkingHud;
    armorBar->setDrivingHudCurrent(false);
    // The stick is shared with the driving layout, so its mode is set while nothing is shown: the
    // new layout then appears with a free stick instead of the left-right one.
    analogStick->switchMode(AnalogStick::FREE);
    if (wasVisible)
        show();
}

void CHudManager::driving()
{
    const bool wasVisible = m_currentHud->isVisible();
    m_currentHud->hide();
    m_currentHud = m_drivingHud;
    armorBar->setDrivingHudCurrent(true);
    // Behind the wheel the stick only steers. walking() sets it free again, so the two methods
    // have to be used as a pair.
    analogStick->switchMode(AnalogStick::LEFT_RIGHT);
    if (wasVisible)
        show();
}

void CHudManager::sniping()
{
    const PlayerTest* player = hudPlayer();
    const Weapon* weapon = player ? player->getWeapon() : nullptr;
    // A camera held as the weapon gets the camera layout; other weapons, and no player or no
    // weapon at all, get the sniper layout. The casts give both branches the common type that the
    // conditional needs.
    switchTo(weapon && weapon->getWeaponType() == Weapon::CAMERA ? static_cast<IHud*>(m_cameraHud)
                                                                 : static_cast<IHud*>(m_sniperHud));
}

// ---- the walking HUD's proximity ----

void CHudManager::nearCar()
{
    // Proximity reports can arrive while another layout is current, and are then dropped, not
    // stored. The three methods that follow keep the same rule.
    if (m_currentHud->isWalkingHud())
        m_walkingHud->nearCar();
}

void CHudManager::notNearCar()
{
    if (m_currentHud->isWalkingHud())
        m_walkingHud->notNearCar();
}

void CHudManager::nearShop()
{
    if (m_currentHud->isWalkingHud())
        m_walkingHud->nearShop();
}

void CHudManager::notNearShop()
{
    if (m_currentHud->isWalkingHud())
        m_walkingHud->notNearShop();
}

bool CHudManager::isNearShop() const
{
    // Outside the walking layout the answer is no, whatever that layout last recorded.
    return m_currentHud->isWalkingHud() && m_walkingHud->isNearShop();
}

void CHudManager::toggleWeaponSelector(bool on)
{
    // Both layouts are told, current or not, so the setting holds when the player gets into or out
    // of a car. The spy gauge below works the same way.
    m_walkingHud->toggleWeaponSelector(on);
    m_drivingHud->toggleWeaponSelector(on);
}

void CHudManager::showSpyGauge(bool on)
{
    m_walkingHud->showSpyGauge(on);
    m_drivingHud->showSpyGauge(on);
}

void CHudManager::showCash(bool on)
{
    // Changes one bit in the current layout's mask and neither shows nor hides the element itself.
    // The other layouts keep their own cash bit, so the choice does not follow a switch.
    if (on)
        m_currentHud->elementMask |= E_CASH;
    else
        m_currentHud->elementMask &= ~unsigned(E_CASH);
}

void CHudManager::useSpyBGInSpyGauge()
{
    spyGauge->useSpyBG();
}

void CHudManager::useDriveWellBGInSpyGauge()
{
    spyGauge->useDriveWellBG();
}

void CHudManager::useDriveBadBGInSpyGauge()
{
    spyGauge->useDriveBadBG();
}

void CHudManager::toggleRadioCB(bool on)
{
    // The animation is chosen before the button can be shown, so it appears in the right state.
    radioCBButton->setAnim(on ? 43 : 42);
    // The driving HUD shows the call button while a side job is offered.
    m_radioCBOn = on;
    // Off hides the button in any layout. On shows it at once only if the driving layout is on
    // screen; otherwise the stored flag is all that changes here.
    if (!on)
        radioCBButton->hide();
    else if (m_currentHud == m_drivingHud && m_drivingHud->isVisible())
        radioCBButton->show();
}

// ---- weapons ----

void CHudManager::switchWeapon(int index)
{
    WeaponManager* weapons = WeaponManager::getInstance();
    if (!weapons)
        return;
    // May be null. The icon then stays as it was, while the swap still goes ahead and the ammo
    // display is given the null.
    Weapon* weapon = weapons->getWeaponInList(index, -1);
    if (weapon)
        weaponButton->setWeaponAnim(weapon->getWeaponType());
    weapons->swapWeapon(index);
    ammo->setWeapon(weapon);
}

void CHudManager::switchWeapon()
{
    WeaponManager* weapons = WeaponManager::getInstance();
    if (!weapons)
        return;
    // Taken before swapWeapon() runs, and the same object then goes to both the icon and the ammo
    // display, so the two agree.
    Weapon* weapon = weapons->nextWeapon(1);
    if (weapon)
        weaponButton->setWeaponAnim(weapon->getWeaponType());
    weapons->swapWeapon();
    ammo->setWeapon(weapon);
}

void CHudManager::limitToWeapon(int kind)
{
    // A kind of -1 lifts the limit. The limit is set before the switch below, so that the next
    // weapon is picked under the new rule, and both weapon buttons are greyed while it lasts.
    if (WeaponManager* weapons = WeaponManager::getInstance())
        weapons->limitToWeapon(kind, -1);
    switchWeapon();
    weaponButton->grayOut(kind != -1);
    weaponSwitchButton->grayOut(kind != -1);
}

void CHudManager::blink(int group)
{
    // Each group gathers the variants of one control across the layouts, so the caller need not
    // know which is in use: group 2 covers the throttle slider and both sets of pedals. The car
    // and shop buttons are asked to blink even when hidden. An unknown group does nothing.
    std::vector<HudElement*> elements;
    bool evenIfHidden = false;
    switch (group)
    {
    case 0:
        elements = {analogStick};
        break;
    case 1:
        elements = {steeringSlider, wheel};
        break;
    case 2:
        elements = {throttleSlider, accelerateButton, accelerateButtonTilt, brakeButton, brakeButtonTilt};
        break;
    case 3:
        elements = {attackButton};
        break;
    case 4:
        elements = {enterCarButton};
        evenIfHidden = true;
        break;
    case 5:
        elements = {enterShopButton};
        evenIfHidden = true;
        break;
    case 6:
        elements = {weaponButton, weaponSwitchButton};
        break;
    default:
        return;
    }
    for (HudElement* e : elements)
        e->blink(true, evenIfHidden);
}

// ---- driving layouts ----

void CHudManager::refreshDriving()
{
    // Hiding and showing again makes a visible layout take up its changed mask. A hidden one is
    // left alone and is not brought on screen by a settings change.
    if (m_drivingHud->isVisible())
    {
        m_drivingHud->hide();
        m_drivingHud->show();
    }
}

void CHudManager::setThrottleMode(ThrottleMode mode)
{
    // The requested mode is stored as given, while the mask may get the other pedal layout. Each
    // branch sets one family of exit, shoot and throttle controls and clears the other two, so two
    // families never overlap on screen.
    m_throttleMode = mode;
    unsigned& mask = m_drivingHud->elementMask;
    if (mode == THROTTLE_SLIDER)
        setBits(mask, E_EXIT_CAR_SLIDER | E_SHOOT_SLIDER | E_THROTTLE_SLIDER,
                E_EXIT_CAR | E_SHOOT | E_EXIT_SHOOT_TILT | E_PEDALS | E_PEDALS_TILT);
    else if (mode == THROTTLE_PEDALS || mode == THROTTLE_PEDALS_TILT)
    {
        // Both values mean pedal buttons: their layout follows the steering.
        if (mask & E_TILT)
            setBits(mask, E_EXIT_SHOOT_TILT | E_PEDALS_TILT,
                    E_EXIT_CAR | E_SHOOT | E_EXIT_CAR_SLIDER | E_SHOOT_SLIDER | E_THROTTLE_SLIDER | E_PEDALS);
        else
            setBits(mask, E_EXIT_CAR | E_SHOOT | E_PEDALS,
                    E_EXIT_CAR_SLIDER | E_SHOOT_SLIDER | E_THROTTLE_SLIDER | E_EXIT_SHOOT_TILT | E_PEDALS_TILT);
    }
    refreshDriving();
}

// Exactly one of the four steering bits is left set; a mode that is not slider, tilt or wheel
// means the stick. The pedals may then have to move, because tilt has its own pedal layout.
void CHudManager::setSteeringMode(int mode)
{
    m_steeringMode = mode;
    unsigned& mask = m_drivingHud->elementMask;
    switch (mode)
    {
    case STEERING_SLIDER:
        setBits(mask, E_STEERING_SLIDER, E_TILT | E_STICK | E_WHEEL);
        break;
    case STEERING_TILT:
        setBits(mask, E_TILT, E_STEERING_SLIDER | E_STICK | E_WHEEL);
        break;
    case STEERING_WHEEL:
        setBits(mask, E_WHEEL, E_STEERING_SLIDER | E_TILT | E_STICK);
        break;
    default:
        setBits(mask, E_STICK, E_STEERING_SLIDER | E_TILT | E_WHEEL);
        break;
    }
    // The steering bits are written before this point on purpose: setThrottleMode() reads E_TILT
    // from the mask to choose between the two pedal layouts, and would pick by the old steering if
    // called earlier.
    if (mode == STEERING_TILT)
    {
        if ((mask & THROTTLE_PEDALS) == THROTTLE_PEDALS)
            setThrottleMode(THROTTLE_PEDALS_TILT);
    }
    else if ((mask & THROTTLE_PEDALS_TILT) == THROTTLE_PEDALS_TILT)
        setThrottleMode(THROTTLE_PEDALS);
    // Needed when the throttle was left alone above. If setThrottleMode() ran, it has already
    // refreshed the layout once.
    refreshDriving();
}

// ---- the frame ----

bool CHudManager::pollsItself(const HudElement* element) const
{
    // Registered for updating as buttons, these take their touches (and keep
    // their region state) in their own update; fed here as well, one press
    // would raise PRESSED and HELD in one frame.
    return element == miniMap || element == exitSightButton || element == fireSightButton || element == radioCBButton;
}

void CHudManager::update(double ms)
{
    // Copied every frame from the toggle, so the radio display follows it however the toggle was
    // changed.
    radio->setOff(!radioToggle->isOn());
    // The lock stops the touch routing only. The menus are still followed, so the radio controls
    // stay right while input is locked.
    if (!m_locked)
        routeTouches(ms);
    followMenus();
}

void CHudManager::routeTouches(double ms)
{
    TouchScreenWin32* touches = Application::GetInstance()->getTouchScreen();
    if (!touches)
        return;
    // Collects the touches that belong to a visible element, so that the owner below gets only
    // what is left.
    std::vector<long> claimed;
    for (HudElement* e : m_touchElements)
    {
        const duz::core::rect<float> region = e->getTouchRegion();
        // Looks for a touch that began in the region, not one that is there now: a finger that
        // slides off a slider goes on driving it, and one that slides in from outside does not.
        const long id = touches->getTouchIDInitiatedInRegion(region);
        const bool ownPath = pollsItself(e);
        if (id != -1)
        {
            // A hidden element claims nothing, so a touch begun over its place is still free for
            // the owner.
            if (e->isVisible())
            {
                e->blink(false, false);
                if (!ownPath)
                    e->processTouch(id);
                claimed.push_back(id);
            }
        }
        else if (e->isUsed())
        {
            e->blink(false, false);
            if (!ownPath)
                e->processTouchRelease();
        }
        // The frame time is cut to whole milliseconds: 16.7 counts as 16.
        if (e->isVisible() && e->isBlinking())
            e->updateBlinkTimer(static_cast<int>(ms));
        // Written after the touch was handled, so during the next frame the element can still see
        // where things stood in this one. Unlike the test above, any touch now inside the region
        // counts, wherever it began.
        if (!ownPath)
            e->setWasInRegionLastFrame(touches->getTouchIDInRegion(region) != -1);
    }
    if (!m_touchOwner)
        return;
    // A touch begun where two regions overlap is claimed twice: compare the
    // sets, or the unclaimed touch never reaches the owner.
    std::sort(claimed.begin(), claimed.end());
    // Unique drops only neighbouring duplicates, and the binary search below needs order, so the
    // sort has to come first. A touch 5 on two overlapping buttons gives {5, 5}, reduced here to
    // {5}.
    claimed.erase(std::unique(claimed.begin(), claimed.end()), claimed.end());
    const std::vector<long> active = touches->getTouchIDList();
    for (long id : active)
    {
        // The first unclaimed touch goes to the owner and ends the search, so the owner follows
        // one finger per frame. With active touches 5, 8 and 9 and only 5 claimed, it gets 8.
        if (!std::binary_search(claimed.begin(), claimed.end(), id))
        {
            m_touchOwner->processTouch(id);
            return;
        }
    }
    // Reached when no unclaimed touch is left: an owner still in use is told that its finger has
    // gone.
    if (m_touchOwner->isUsed())
        m_touchOwner->processTouchRelease();
}

void CHudManager::followMenus()
{
    if (m_currentHud != m_drivingHud || !m_drivingHud->isVisible())
        return;
    unsigned& mask = m_drivingHud->elementMask;
    const unsigned before = mask;
    MenuManager* menus = MenuManager::getInstance();
    // With no menu open the radio controls are on, and an open menu takes them away. The blocking
    // tutorial is the exception: it leaves the mask as it was, so the controls neither appear nor
    // vanish.
    if (menus->getDepth() == 0)
        mask |= E_RADIO | E_RADIO_COMPANION;
    else if (!menus->isCurrentState("BlockingTutorial"))
        mask &= ~unsigned(E_RADIO | E_RADIO_COMPANION);
    // The layout is rebuilt only when the radio bit has flipped, not on every frame. Both radio
    // bits are set and cleared together above, so testing one is enough.
    if ((before ^ mask) & E_RADIO)
    {
        m_drivingHud->hide();
        m_drivingHud->show();
    }
}

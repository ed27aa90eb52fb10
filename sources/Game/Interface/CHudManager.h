// The in-game display: the HUD bank "./huds.bsprite", every HUD element built
// from its frames, and the four situations' HUDs that decide which elements
// show. Each frame it routes the touch screen's touches: every touch widget
// gets the touch that began in its region, and the first touch no widget
// took goes to the touch owner (the camera manager) for touch look. It also
// makes controls blink for tutorials, keeps the driving HUD's steering and
// throttle layouts and hands the rest of the game its elements.
//
// The application makes one at start-up and keeps it; getInstance() hands it
// out (null before then).
#pragma once

#include "Core/IUpdatable.h"

#include <vector>

class ASprite;
class AnalogStick;
class AnimatedButton;
class ArmorBar;
class Ammo;
class Background;
class CarBar;
class Cash;
class HealthBar;
class HitWarning;
class HudElement;
class ITouchable;
class IHud;
class Message;
class MiniMap;
class Radio;
class RetroEffect;
class Reward;
class SlideControl;
class SpyGauge;
class ToggleButton;
class VirtualButton;
class WantedMeter;
class Wheel;
class CWalkingHud;
class CDrivingHud;
class CSniperHud;
class CCameraHud;

class CHudManager : public IUpdatable
{
public:
    //! The element bits of the HUDs' masks; they double as steering and
    //! throttle modes.
    enum Element : unsigned
    {
        E_STICK = 0x1,
        E_WHEEL = 0x2,
        E_PEDALS = 0x4,
        E_PEDALS_TILT = 0x8,
        //! Travels with the radio bit; shows nothing of its own.
        E_RADIO_COMPANION = 0x10,
        E_ENTER_CAR = 0x20,
        E_ATTACK = 0x40,
        E_MINIMAP = 0x80,
        E_WEAPON = 0x100,
        E_HEALTH = 0x1000,
        E_AMMO = 0x2000,
        E_WANTED = 0x4000,
        E_CASH = 0x8000,
        E_EXIT_CAR = 0x10000,
        E_SHOOT = 0x20000,
        E_EXIT_CAR_SLIDER = 0x40000,
        E_SHOOT_SLIDER = 0x80000,
        E_THROTTLE_SLIDER = 0x100000,
        E_STEERING_SLIDER = 0x200000,
        E_EXIT_SHOOT_TILT = 0x400000,
        E_TILT = 0x800000,
        E_RADIO = 0x1000000,
        E_SPY_GAUGE = 0x2000000,
        E_ENTER_SHOP = 0x4000000,
        E_CAR_BAR = 0x8000000,
        E_HIT_WARNING = 0x10000000,
        E_ARMOR = 0x20000000,
        E_SNIPER = 0x40000000,
        E_CAMERA = 0x80000000
    };
    enum ThrottleMode : unsigned
    {
        THROTTLE_PEDALS = 0x30004,
        THROTTLE_PEDALS_TILT = 0x400008,
        THROTTLE_SLIDER = 0x1c0000
    };
    //! What the control menus offer for steering.
    enum : int
    {
        STEERING_STICK = 1,
        STEERING_WHEEL = 2,
        STEERING_SLIDER = 0x200000,
        STEERING_TILT = 0x800000
    };
    enum
    {
        TOUCH_ELEMENTS = 28
    };

    static CHudManager* getInstance() { return s_instance; }
    //! Every animation of the HUD bank that an element plays.
    static const std::vector<int>& playedAnimations();
    static void setInstance(CHudManager* manager) { s_instance = manager; }

    //! Loads the bank and builds every element, registered for drawing and
    //! updating. A bank that does not load leaves the HUD empty and hidden
    //! (a line in the log): every element is still built, painting nothing.
    CHudManager();
    //! Unregisters and deletes the elements, the bank and the HUDs.
    ~CHudManager() override;
    CHudManager(const CHudManager&) = delete;
    CHudManager& operator=(const CHudManager&) = delete;

    //! Back to the walking HUD, no touch owner (the city's unload).
    void init();
    void show();
    //! Every touch element reset, then the current HUD hidden.
    void hide();
    bool isVisible() const;
    void lock() { m_locked = true; }
    void unlock() { m_locked = false; }
    bool isLocked() const { return m_locked; }
    void retroEffect(bool on);
    bool isMinimapVisible() const;
    bool isWeaponVisible() const;
    void ResetStick();
    void ResetSteering();

    void walking();
    void driving();
    void sniping();

    // Only while the walking HUD is current.
    void nearCar();
    void notNearCar();
    void nearShop();
    void notNearShop();
    bool isNearShop() const;

    //! The walking HUD, then the driving HUD.
    void toggleWeaponSelector(bool on);
    void showSpyGauge(bool on);
    //! The current HUD's cash bit; shown at its next show.
    void showCash(bool on);
    void useSpyBGInSpyGauge();
    void useDriveWellBGInSpyGauge();
    void useDriveBadBGInSpyGauge();
    //! The call button's animation: 43 on, 42 off; on, the driving HUD
    //! shows it (at once when it is up).
    void toggleRadioCB(bool on);
    bool isRadioCBOn() const { return m_radioCBOn; }

    //! Weapon index of the arsenal: icon, swap, ammunition.
    void switchWeapon(int index);
    //! The next weapon: icon, swap, ammunition.
    void switchWeapon();
    //! Limits the arsenal to a kind (-1 lifts it), switches and greys the
    //! weapon buttons while limited.
    void limitToWeapon(int kind);
    //! Starts a group of controls blinking (0-6).
    void blink(int group);

    void setThrottleMode(ThrottleMode mode);
    void setSteeringMode(int mode);
    ThrottleMode getThrottleMode() const { return m_throttleMode; }
    int getSteeringMode() const { return m_steeringMode; }

    //! The radio switch, the touch routing and the driving HUD's radio bits.
    void update(double ms) override;

    void setTouchOwner(ITouchable* owner) { m_touchOwner = owner; }
    ITouchable* getTouchOwner() const { return m_touchOwner; }

    IHud* getCurrentHud() const { return m_currentHud; }
    CWalkingHud* getWalkingHud() const { return m_walkingHud; }
    CDrivingHud* getDrivingHud() const { return m_drivingHud; }
    CSniperHud* getSniperHud() const { return m_sniperHud; }
    CCameraHud* getCameraHud() const { return m_cameraHud; }
    ASprite* getSprite() const { return m_hudSprite; }
    const std::vector<HudElement*>& getTouchElements() const { return m_touchElements; }
    //! Every element registered for 2D drawing, in drawing order.
    const std::vector<HudElement*>& getDrawElements() const { return m_drawElements; }
    //! Every element registered for updating, in order.
    const std::vector<HudElement*>& getUpdateElements() const { return m_updateElements; }

    //! The driving control handler's accelerometer steering as the driving
    //! HUD last switched it (the handler itself takes it once it exists).
    bool isTiltSteeringOn() const { return m_tiltSteering; }
    void setTiltSteering(bool on) { m_tiltSteering = on; }

    // The elements, owned; the game uses some of them directly.
    AnalogStick* analogStick = nullptr;
    Wheel* wheel = nullptr;
    VirtualButton* exitCarButton = nullptr;
    VirtualButton* shootButton = nullptr;
    VirtualButton* accelerateButton = nullptr;
    VirtualButton* brakeButton = nullptr;
    VirtualButton* accelerateButtonTilt = nullptr;
    VirtualButton* brakeButtonTilt = nullptr;
    SlideControl* throttleSlider = nullptr;
    SlideControl* steeringSlider = nullptr;
    VirtualButton* exitCarButtonSlider = nullptr;
    VirtualButton* shootButtonSlider = nullptr;
    VirtualButton* exitCarButtonTilt = nullptr;
    VirtualButton* shootButtonTilt = nullptr;
    VirtualButton* enterShopButton = nullptr;
    VirtualButton* enterCarButton = nullptr;
    VirtualButton* attackButton = nullptr;
    AnimatedButton* weaponSwitchButton = nullptr;
    AnimatedButton* radioCBButton = nullptr;
    RetroEffect* retroEffectElement = nullptr;
    MiniMap* miniMap = nullptr;
    HealthBar* healthBar = nullptr;
    ArmorBar* armorBar = nullptr;
    CarBar* carBar = nullptr;
    SpyGauge* spyGauge = nullptr;
    Ammo* ammo = nullptr;
    Cash* cash = nullptr;
    WantedMeter* wantedMeter = nullptr;
    ToggleButton* radioToggle = nullptr;
    Radio* radio = nullptr;
    AnimatedButton* weaponButton = nullptr;
    HitWarning* hitWarning = nullptr;
    HudElement* sniperScope = nullptr;
    VirtualButton* exitSightButton = nullptr;
    VirtualButton* fireSightButton = nullptr;
    Background* cameraBackground = nullptr;
    Message* message = nullptr;
    Message* message2 = nullptr;
    Reward* reward = nullptr;

private:
    void routeTouches(double ms);
    void followMenus();
    //! Hides the old HUD, makes hud current and shows it when the old one
    //! was visible.
    void switchTo(IHud* hud);
    //! Hides and shows the driving HUD when it is visible.
    void refreshDriving();
    //! Whether the element polls touches in its own update.
    bool pollsItself(const HudElement* element) const;

    static CHudManager* s_instance;

    IHud* m_currentHud = nullptr;
    CWalkingHud* m_walkingHud = nullptr;
    CDrivingHud* m_drivingHud = nullptr;
    CSniperHud* m_sniperHud = nullptr;
    CCameraHud* m_cameraHud = nullptr;
    int m_steeringMode = STEERING_TILT;
    ThrottleMode m_throttleMode = THROTTLE_PEDALS;
    ASprite* m_hudSprite = nullptr;
    std::vector<HudElement*> m_touchElements;
    std::vector<HudElement*> m_drawElements;
    std::vector<HudElement*> m_updateElements;
    ITouchable* m_touchOwner = nullptr;
    bool m_locked = false;
    bool m_tiltSteering = false;
    bool m_radioCBOn = false;
};

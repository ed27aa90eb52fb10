// The controls of the driving player: the wheel or the left-right slider
// steer, or the phone's tilt; the up-down slider and the pedal buttons give
// throttle and brake; the buttons fire from the vehicle, toggle the radio,
// switch weapons, open the in-game menu and get the player out through a
// free door, or onto the pavement when both are blocked. Tilting also rolls
// the camera with the phone. A keyboard, where one delivers key events,
// drives (W, A, S, D or the arrows); its developer bindings
// (CControlManager::s_developerKeys) repair, crush and kill the car and tune
// the vehicle camera.
#pragma once

#include "Interface/IControlHandler.h"

#include <cstdint>

class CControlManager;
class EvAcceleration;
class LevelObject;
class Vehicle;

class CDrivingControlHandler : public IControlHandler
{
public:
    explicit CDrivingControlHandler(CControlManager* manager);
    ~CDrivingControlHandler() override;

    void init();
    //! Takes the player's vehicle; attaches to events 9, 11, 14, 13, 0, 6.
    void activate() override;
    void deactivate() override;
    //! The vehicle's keyboard steering and throttle back to 0.
    void releaseKeyboardKeys() override;
    bool onEvent(const IEvent* event, const EventManager* manager) override;

    //! The driving HUD's tilt layout shows: accelerometer events steer.
    void enableAccelerometer() { m_tiltSteering = true; }
    //! Tilt off, keys released, the vehicle's tilt steering and the
    //! camera's roll back to 0 (the tilt layout hides).
    void disableAccelerometer();
    bool isTiltSteeringOn() const { return m_tiltSteering; }

    void handleAttackPressed();
    void handleAttackHeld();
    void handleAttackReleased() {}
    void handleWeaponSwitched();

    //! The tilt's steering: |x| past the 0.05 dead zone, scaled so that
    //! full lock comes at 0.05 + 0.95 / 3, signed by x and flipped by
    //! orientation 1.
    static float tiltSteering(float x, int orientation);
    //! The rotation from a to b (both normalised): identity when equal, the
    //! half turn about y when opposite.
    static void rotationBetween(const float a[3], const float b[3], float q[4]);

    Vehicle* getVehicle() const { return m_vehicle; }
    int getTuningParameter() const { return m_tuningParameter; }
    float getFilteredX() const { return m_filteredX; }
    float getFilteredY() const { return m_filteredY; }
    float getFilteredZ() const { return m_filteredZ; }
    //! A vehicle leaving the world is no longer driven by the controls.
    void forgetObject(const LevelObject* object);

private:
    void handleTilt(const EvAcceleration* event);
    void toggleRadio();
    void getOut();
    void onKeyboardEvent(const IEvent* event);
    //! Writes a damage-morph weight when it differs from the morph's.
    void setMorphWeight(int target, float weight);

    Vehicle* m_vehicle = nullptr;
    CControlManager* m_manager;
    bool m_tiltSteering = false;
    std::int32_t m_tuningParameter = -1;
    float m_filteredX = 0, m_filteredY = 0, m_filteredZ = 0;
    // The keyboard's damage-deformation weights.
    float m_frontWeight = 0, m_backWeight = 0;
};

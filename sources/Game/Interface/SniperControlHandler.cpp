/*
 * Turns key and button events into shots, zoom steps and turns of the player. Events arrive
 * between activate and deactivate, and onEvent returns false on every path. The attack state is 0
 * when released, 1 when pressed and 2 when held, and each of these steps also stamps the manager's
 * last attack time. The keyboard's field of view is static, so it outlives a handler and has to be
 * put back on leaving the view.
 */
#include "Interface/SniperControlHandler.h"

#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/ScreenTurn.h"
#include "Interface/CControlManager.h"
#include "Interface/CameraManager.h"
#include "Interface/FPSCamera.h"
#include "World/PlayerTest.h"

#include "core/quaternion.h"

#include <cmath>

int SniperControlHandler::s_fov = 50;

namespace
{

const int kSniperEvents[4] = {EVENT_STICK_MOVE, EVENT_STICK_RELEASED, EVENT_VIRTUAL_BUTTON, EVENT_KEYBOARD};

//! One degree, in radians.
const float kSniperTurnStep = 0.017453292f;

// Null without a camera manager; the callers then skip the camera's part and still do the rest.
FPSCamera* sniperCamera()
{
    CameraManager* cm = CameraManager::getInstance();
    return cm ? cm->getFPSCamera() : nullptr;
}

//! The player turned about the vertical: r becomes q × r.
void sniperTurn(PlayerTest* player, float radians)
{
    // A quaternion holds half the angle: for one degree, Z is about 0.0087 and W about 0.99996. X
    // and Y are 0 because the axis is the vertical.
    const duz::core::quaternion q(0, 0, std::sin(radians * 0.5f), std::cos(radians * 0.5f));
    const duz::core::quaternion r = player->GetRotation();
    // The order of the factors matters, as r × q would in general be another rotation.
    player->SetRotation(duz::core::quaternion(q.W * r.X + q.X * r.W + q.Y * r.Z - q.Z * r.Y,
                                              q.W * r.Y + q.Y * r.W + q.Z * r.X - q.X * r.Z,
                                              q.W * r.Z + q.Z * r.W + q.X * r.Y - q.Y * r.X,
                                              q.W * r.W - q.X * r.X - q.Y * r.Y - q.Z * r.Z));
}

} // namespace

SniperControlHandler::SniperControlHandler(CControlManager* manager) : m_manager(manager) {}

// Detaches here too, so that the event manager is not left with a pointer to a destroyed handler.
SniperControlHandler::~SniperControlHandler() { deactivate(); }

void SniperControlHandler::init() { m_attackState = 0; }

void SniperControlHandler::activate()
{
    if (EventManager* events = CControlManager::events())
        for (int id : kSniperEvents)
            events->attach(id, this);
}

void SniperControlHandler::deactivate()
{
    // May run a second time from the destructor after an ordinary deactivation.
    if (EventManager* events = CControlManager::events())
        for (int id : kSniperEvents)
            events->detach(id, this);
}

bool SniperControlHandler::onEvent(const IEvent* event, const EventManager*)
{
    // Locked (between the scope's rise and the first-person camera taking
    // over) everything is ignored, the skip button too.
    if (m_manager->isLocked())
        return false;
    if (event->getEventID() == EVENT_KEYBOARD)
    {
        onKeyboardEvent(event);
        return false;
    }
    if (event->getEventID() != EVENT_VIRTUAL_BUTTON)
        return false;
    using namespace EvVButton::ButtonType;
    // The id tests above are what make this cast valid.
    const auto* button = static_cast<const EvVirtualButton*>(event);
    if (button->buttonType == BT_ATTACK)
    {
        if (button->state == EvVirtualButton::VB_PRESSED)
            handleAttackPressed();
        else if (button->state == EvVirtualButton::VB_HELD)
            handleAttackHeld();
        else if (button->state == EvVirtualButton::VB_RELEASED)
            handleAttackReleased();
    }
    else if (button->buttonType == BT_EXIT_SIGHT && button->state == EvVirtualButton::VB_RELEASED)
    {
        // The stepped value and the camera go back to 50 together, before the view is left, so
        // that the next keyboard zoom starts from what the camera shows.
        s_fov = 50;
        if (FPSCamera* camera = sniperCamera())
            camera->Set_m_zoom(50);
        handleExitSightReleased();
    }
    return false;
}

void SniperControlHandler::handleAttackPressed()
{
    // The state, the time and the combat mode change even when there is no player to fire.
    m_attackState = 1;
    m_manager->m_lastAttackTime = CControlManager::now();
    if (PlayerTest* player = CControlManager::player())
        player->attack(false);
    m_manager->enterCombat();
}

void SniperControlHandler::handleAttackHeld()
{
    // Each held event asks for another attack, but combat is entered by the press alone.
    m_attackState = 2;
    m_manager->m_lastAttackTime = CControlManager::now();
    if (PlayerTest* player = CControlManager::player())
        player->attack(false);
}

void SniperControlHandler::handleAttackReleased()
{
    m_attackState = 0;
    m_manager->m_lastAttackTime = CControlManager::now();
}

void SniperControlHandler::handleExitSightReleased() { m_manager->exitSniping(true); }

void SniperControlHandler::onKeyboardEvent(const IEvent* event)
{
    const auto* key = static_cast<const EvKeyboard*>(event);
    const int code = key->key;
    if (!key->pressed)
    {
        // Only the fire key has a state to undo. Aiming, turning and zooming act once for each
        // key-down, so their releases need nothing.
        if (code == 70)
        {
            m_attackState = 0;
            m_manager->m_lastAttackTime = CControlManager::now();
        }
        return;
    }
    PlayerTest* player = CControlManager::player();
    FPSCamera* camera = sniperCamera();
    switch (code)
    {
    case 70:
        if (m_attackState == 1)
            handleAttackHeld();
        else
            handleAttackPressed();
        return;
    case 87:
    case 135:
    case 83:
    case 136:
        // One unit for each key-down, positive for W and its arrow, negative for S and its arrow.
        if (camera)
            camera->incVerticalAngle(code == 87 || code == 135 ? 1.0f : -1.0f);
        return;
    case 65:
    case 137:
    case 68:
    case 138:
        // Sideways aiming turns the player itself, one degree at a time, where up and down aiming
        // moves only the camera.
        if (player)
            sniperTurn(player, screenturn::nodeYaw(code == 65 || code == 137 ? -kSniperTurnStep : kSniperTurnStep));
        return;
    case 69:
    case 134:
        // The zoom applies the value held before the step: the field of
        // view follows one press behind.
        if (s_fov <= 49)
        {
            // At 49 the camera is given 49 and the value becomes 50, where the test above stops
            // further steps.
            if (camera)
                camera->zoom(s_fov);
            ++s_fov;
        }
        return;
    case 81:
    case 133:
        // At 7 the camera is given 7 and the value becomes 6, where the steps end. The value moves
        // even when there is no camera.
        if (s_fov > 6)
        {
            if (camera)
                camera->zoom(s_fov);
            --s_fov;
        }
        return;
    default:
        break;
    }
    // Just the keys not handled above get this far. The player is tested here once for all the
    // bindings below, which use it without a test of their own.
    if (!CControlManager::s_developerKeys || !player)
        return;
    switch (code)
    {
    case 49:
    case 50:
        CameraManager::getInstance()->enterMode(code == 49 ? CameraManager::MODE_FPS : CameraManager::MODE_FOLLOW,
                                                player, 0.3f, 0);
        return;
    case 51:
        player->hideMesh();
        player->hide();
        return;
    case 52:
        player->showMesh();
        player->show();
        return;
    default:
        return;
    }
}

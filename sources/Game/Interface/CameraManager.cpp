/*
 * Places the single engine camera from the viewpoint of whichever camera kind is current.
 * enterMode swaps the kind and starts two blends, one for the position and one for the point
 * looked at; update runs both to their end before it lets the kind act. The kind's viewpoint then
 * passes through touch drag, shake, surface lift and the sight test on its way to the node. The
 * touch handlers hand their state to update through m_dragging and m_dragEnded, and a short tap
 * picks a target by ray instead.
 */
#include "Interface/CameraManager.h"

#include "Core/Application.h"
#include "Core/SoundManager.h"
#include "Core/ScreenTurn.h"
#include "Core/TouchScreenWin32.h"
#include "Gameplay/Rocket.h"
#include "Gameplay/ScriptManager.h"
#include "Interface/CHudManager.h"
#include "Interface/FPSCamera.h"
#include "Interface/FollowCamera.h"
#include "Interface/Lock.h"
#include "Interface/LockCamera.h"
#include "Interface/SceneCamera.h"
#include "Interface/VehicleCamera.h"
#include "States/MenuManager.h"
#include "World/Character.h"
#include "World/GameObjectManager.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include "device/VedidozeDevice.h"
#include "os/ITimer.h"
#include "os/os.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneCollisionManager.h"
#include "scene/ISceneManager.h"

#include <cmath>
#include <cstdlib>

using duz::core::vector3df;

CameraManager* CameraManager::s_cm = nullptr;

namespace
{
const float kCameraNearPlane = 50.0f;
const float kCameraFarPlane = 8000.0f;
// 50 degrees.
const float kCameraFieldOfView = 0.87266463f;
const float kSideBlendSeconds = 0.3f;
// The float cosine of 90 degrees: the side vector is forward turned by it.
const float kCosine90 = 6.123234e-17f;
const vector3df kCameraUp(0, 0, 1);
} // namespace

// ---- blends ----

void CameraManager::CameraBlend::advance(float seconds)
{
    const float step = duration > 0 ? seconds / duration : 0;
    switch (kind)
    {
    case ONCE:
        progress += step;
        // With a duration of 0.5 s and frames of 0.2 s, progress runs 0.4, 0.8, then 1.2 clamped
        // to 1. updateTransition waits for that 1, and a duration of 0 reaches it in one step.
        if (progress > 1 || duration == 0)
            progress = 1;
        break;
    case REPEAT:
        progress += step;
        if (progress > 1 || duration == 0)
            progress = 0;
        break;
    case BACK_AND_FORTH:
        if (rising)
        {
            progress += step;
            if (progress > 1 || duration == 0)
            {
                progress = 1;
                rising = false;
            }
        }
        else
        {
            progress -= step;
            if (progress < 0 || duration == 0)
            {
                progress = 0;
                rising = true;
            }
        }
        break;
    // NONE keeps current and progress as they are. A new manager's blends are of this kind at
    // progress 0, so updateTransition goes on returning 1 until something starts them.
    default:
        return;
    }
    current = from + (to - from) * progress;
}

// ---- life ----

CameraManager* CameraManager::getInstance()
{
    // s_cm is set only after the constructor has returned, so nothing the constructor reaches may
    // call getInstance, or it would build another manager.
    if (!s_cm)
        s_cm = new CameraManager(kCameraNearPlane, kCameraFarPlane, kCameraFieldOfView, nullptr);
    return s_cm;
}

// The target is handed to the kinds only; m_target stays null until enterMode sets it, which keeps
// surface lift and the sight test off until then.
CameraManager::CameraManager(float nearPlane, float farPlane, float fov, LevelObject* target)
{
    duz::VedidozeDevice* device = Application::GetInstance()->getDevice();
    duz::scene::ISceneManager* scene = device ? device->getSceneManager() : nullptr;
    if (scene)
    {
        // Held by the scene manager's root, not by the manager.
        m_cameraNode = scene->addCameraSceneNode(nullptr, vector3df(0, 0, 0), vector3df(0, 0, 100), -1);
        if (m_cameraNode)
        {
            m_cameraNode->setNearValue(nearPlane);
            m_cameraNode->setFarValue(farPlane);
            m_cameraNode->setFOV(fov);
            m_cameraNode->setUpVector(kCameraUp);
        }
    }
    m_follow = new FollowCamera(dynamic_cast<Character*>(target));
    m_lock = new LockCamera(target);
    m_vehicle = new VehicleCamera(target);
    m_fps = new FPSCamera();
    m_current = m_follow;
    m_mode = MODE_FOLLOW;
    // Touches no HUD widget takes come here for touch look and picking.
    if (CHudManager* hud = CHudManager::getInstance())
        hud->setTouchOwner(this);
}

CameraManager::~CameraManager()
{
    if (CHudManager* hud = CHudManager::getInstance())
        if (hud->getTouchOwner() == this)
            hud->setTouchOwner(nullptr);
    delete m_follow;
    delete m_lock;
    delete m_vehicle;
    delete m_fps;
}

void CameraManager::clean()
{
    delete s_cm;
    s_cm = nullptr;
}

unsigned CameraManager::now()
{
    duz::VedidozeDevice* device = Application::GetInstance()->getDevice();
    if (device && device->getTimer())
        return device->getTimer()->getRealTime();
    return duz::os::Timer::getRealTime();
}

// ---- modes ----

void CameraManager::startBlends(const vector3df& p0, const vector3df& l0, float seconds)
{
    m_positionBlend.kind = CameraBlend::ONCE;
    m_positionBlend.rising = true;
    m_positionBlend.from = p0;
    // The end point is read from m_current now and does not follow it later, so the kind must
    // already stand at its new viewpoint when this is called.
    m_positionBlend.to = m_current->getPosition();
    m_positionBlend.current = p0;
    m_positionBlend.progress = 0;
    m_positionBlend.duration = seconds;
    m_lookAtBlend.kind = CameraBlend::ONCE;
    m_lookAtBlend.rising = true;
    m_lookAtBlend.from = l0;
    m_lookAtBlend.to = m_current->getLookAt();
    m_lookAtBlend.current = l0;
    m_lookAtBlend.progress = 0;
    m_lookAtBlend.duration = seconds;
}

void CameraManager::enterMode(int mode, LevelObject* target, float seconds, int parameter)
{
    // The mode is stored even when the switch below keeps the old kind, so m_mode and m_current
    // can disagree; m_current tells which kind is in control.
    m_mode = mode;
    m_target = target;
    m_dragEnded = false;
    m_dragging = false;
    m_touchStartTime = 0;
    // Taken before exit and init, which may move the kind. It is the kind's own viewpoint, so a
    // switch in the middle of a blend does not start from the blended position.
    const vector3df p0 = m_current->getPosition();
    const vector3df l0 = m_current->getLookAt();
    m_current->exit();
    switch (mode)
    {
    case MODE_FOLLOW:
        m_current = m_follow;
        break;
    case MODE_LOCK:
        m_current = m_lock;
        break;
    case MODE_VEHICLE:
        m_current = m_vehicle;
        break;
    case MODE_SCENE:
        // Without a scene camera the current kind stays rather than none.
        if (m_sceneCamera)
            m_current = m_sceneCamera;
        break;
    case MODE_FPS:
        m_current = m_fps;
        break;
    default:
        break;
    }
    // Has to come before startBlends, which reads the new viewpoint as its destination. A kind
    // that was kept is initialised again with the new target.
    m_current->init(target, parameter);
    startBlends(p0, l0, seconds);
    m_clearDistance = -1;
}

void CameraManager::goToSide(bool side)
{
    const vector3df p0 = m_vehicle->getPosition();
    const vector3df l0 = m_vehicle->getLookAt();
    m_vehicle->goToSide(side);
    Camera* current = m_current;
    // startBlends takes its destination from m_current, so the vehicle camera stands in for it
    // during the call. Mode and target stay as they were, and neither exit nor init runs.
    m_current = m_vehicle;
    startBlends(p0, l0, kSideBlendSeconds);
    m_current = current;
}

void CameraManager::goBehind(LevelObject* object)
{
    const vector3df p0 = m_follow->getPosition();
    const vector3df l0 = m_follow->getLookAt();
    m_follow->goBehind(object);
    Camera* current = m_current;
    m_current = m_follow;
    startBlends(p0, l0, kSideBlendSeconds);
    m_current = current;
}

// ---- the frame ----

int CameraManager::updateTransition(float seconds)
{
    // Tested before advancing, so the frame that completes a blend still returns 1 and the kind
    // takes over on the next. A blend of 0 seconds therefore takes one frame too.
    if (m_positionBlend.progress >= 1 && m_lookAtBlend.progress >= 1)
    {
        // Called on every frame after the blends are done, not just on the first, so a kind's
        // enter has to bear repetition.
        m_current->enter();
        return 0;
    }
    m_positionBlend.advance(seconds);
    if (m_cameraNode)
    {
        m_cameraNode->setPosition(m_positionBlend.current);
        m_cameraNode->updateAbsolutePosition();
    }
    m_lookAtBlend.advance(seconds);
    if (m_cameraNode)
        m_cameraNode->setTarget(m_lookAtBlend.current);
    return 1;
}

void CameraManager::placeEngineCamera(const vector3df& position, const vector3df& target)
{
    if (!m_cameraNode)
        return;
    m_cameraNode->setPosition(position);
    m_cameraNode->setTarget(target);
    m_cameraNode->updateAbsolutePosition();
}

void CameraManager::update(float ms)
{
    const float seconds = ms * 0.001f;
    if (updateTransition(seconds) == 1)
    {
        if (m_cameraNode)
            m_cameraNode->updateAbsolutePosition();
        // While a blend runs the listener is not moved, the shake timer is not counted down here,
        // and an ended drag waits in m_dragEnded.
        return;
    }
    m_current->update(seconds);
    if (SoundManager::s_soundManager)
        SoundManager::s_soundManager->setListenerPos(m_current->getPosition(), m_current->getLookAt(), kCameraUp);
    if (m_mode == MODE_SCENE)
        return;

    vector3df up = kCameraUp;
    if ((m_dragging || m_dragEnded) && (m_mode == MODE_FOLLOW || m_mode == MODE_VEHICLE) && m_target)
    {
        vector3df forward = m_current->getLookAt() - m_current->getPosition();
        forward.Z = 0;
        forward = Camera::normalised(forward);
        // A quarter turn in the ground plane: forward (1, 0, 0) gives side (0, 1, 0) up to
        // rounding.
        vector3df side = Camera::normalised(
            vector3df(forward.X * kCosine90 - forward.Y, forward.X + forward.Y * kCosine90, 0));
        // A drag that ended only re-aims the movement frame.
        const float step = m_dragging ? seconds : 0;
        const vector3df targetPosition = m_target->GetPosition();
        const float distance = (m_current->getPosition() - targetPosition).getLength();
        if (m_current == m_follow)
            m_follow->updatePosition(step, targetPosition, distance, up, side, 80, 45);
        if (m_current == m_vehicle)
            m_vehicle->updatePosition(step, targetPosition, distance, up, side, 80, 45);
    }

    vector3df offset(0, 0, 0);
    float& timer = Explosion::s_cameraShakeTimer;
    if (timer > 0)
    {
        timer -= seconds * 1000.0f;
        if (timer < 0)
            timer = 0;
        // The shake fades with the time left: at 500 ms the amplitude is 50 units, and a draw of
        // 40 moves that axis by 20. Draws run from 0 to 99, so the offset is never negative.
        const float amplitude = 100.0f * timer / 1000.0f;
        const int r1 = std::rand();
        const int r2 = std::rand();
        const int r3 = std::rand();
        offset = vector3df(amplitude * static_cast<float>(r1 % 100) / 100.0f,
                           amplitude * static_cast<float>(r2 % 100) / 100.0f,
                           amplitude * static_cast<float>(r3 % 100) / 100.0f);
    }

    if (m_dragging || m_dragEnded)
    {
        if (m_current == m_follow)
            m_follow->refreshTargetOffset();
        m_dragEnded = false;
    }
    // Never from under the ground or the water's surface: a look-at point
    // that sank with its target (a car in the river) drew the sight line
    // from below the surface, and the camera ended under water.
    const vector3df lift(0, 0, surfaceLift(m_current->getLookAt()));
    const vector3df position = clearView(m_current->getPosition() + lift, m_current->getLookAt() + lift, seconds);
    // The shake goes in after the sight test and equally to both points, so it shifts the view
    // without turning it and leaves m_clearDistance alone.
    placeEngineCamera(position + offset, m_current->getLookAt() + lift + offset);
}

float CameraManager::surfaceLift(const vector3df& lookAt) const
{
    if ((m_mode != MODE_FOLLOW && m_mode != MODE_VEHICLE) || !m_target)
        return 0;
    const PhysicAttributes* physics = m_target->getPhysicAttributes();
    if (!physics || physics->m_probeCount < 1 || !physics->m_probes[0].m_node)
        return 0;
    // The height of the target's ground triangle's plane under the point
    // (the water's triangles lie at its surface).
    const PhysicInfo& ground = physics->m_probes[0];
    const vector3df& c = ground.m_corner[0];
    // The normal is left unscaled, as only its ratios to n.Z matter below. A nearly vertical plane
    // is turned away because that division would blow up.
    vector3df n = (ground.m_corner[2] - ground.m_corner[1]).crossProduct(ground.m_corner[0] - ground.m_corner[1]);
    if (std::fabs(n.Z) < 1e-4f)
        return 0;
    // Solves the plane for the height at the point's X and Y, also beyond the triangle's edges.
    // With c at (0, 0, 100), n = (-1, 0, 1) and a point at X 20, Z 130, z is 120 and the lift is
    // 120 + 40 - 130 = 30.
    const float z = c.Z - (n.X * (lookAt.X - c.X) + n.Y * (lookAt.Y - c.Y)) / n.Z;
    const float lift = z + SurfaceClearance - lookAt.Z;
    return lift > 0 ? lift : 0;
}

vector3df CameraManager::clearView(const vector3df& position, const vector3df& lookAt, float seconds)
{
    vector3df line = position - lookAt;
    const float length = line.getLength();
    // The length test also keeps the division below away from zero. Resetting the distance lets
    // the next sight test start without easing.
    if ((m_mode != MODE_FOLLOW && m_mode != MODE_VEHICLE) || !m_target || length <= SightNearest)
    {
        m_clearDistance = -1;
        return position;
    }
    line /= length;
    // The sight runs from the point looked at (over the player's head, or
    // ahead of the car's nose) out past the camera by the margin, so that
    // a wall just behind the camera pulls it in too.
    const float reach = length + SightMargin;
    // cameraSight's result is used as the share of the line that is free. At length 300 the reach
    // is 360: a share of 0.5 gives 180 - 60 = 120, and 1 gives the full 300.
    const float clear = m_target->cameraSight(lookAt, lookAt + line * reach) * reach - SightMargin;
    // SightNearest wins over the obstacle: a share of 0.1 would give 36 - 60 = -24 and becomes 40.
    const float allowed = std::fmax(SightNearest, std::fmin(length, clear));
    // Going out from 120 towards 300, a frame of 0.1 s covers 1 - e^-0.4, about a third of the
    // gap, and reaches about 179. Two frames of 0.05 s cover the same.
    if (m_clearDistance < 0 || allowed <= m_clearDistance)
        m_clearDistance = allowed;
    else
        m_clearDistance += (allowed - m_clearDistance) * (1.0f - std::exp(-SightEaseRate * seconds));
    // Easing alone only creeps towards the full length, so within one unit it is taken as reached.
    if (m_clearDistance >= length - 1.0f)
    {
        m_clearDistance = length;
        return position;
    }
    return lookAt + line * m_clearDistance;
}

void CameraManager::updateUpVector(float radians)
{
    if (!m_cameraNode)
        return;
    const vector3df f = Camera::normalised(m_current->getLookAt() - m_current->getPosition());
    // Turns the fixed up vector, not the node's present one, so the angle is absolute: repeated
    // calls do not add up, and 0 sets the camera upright.
    m_cameraNode->setUpVector(Camera::rotate(kCameraUp, f, radians, false));
}

void CameraManager::setFOV(int degrees)
{
    if (m_cameraNode)
        m_cameraNode->setFOV(static_cast<float>(degrees) * kCameraDegToRad);
}

int CameraManager::getFOV() const
{
    return m_cameraNode ? static_cast<int>(m_cameraNode->getFOV() * kCameraRadToDeg) : 0;
}

vector3df CameraManager::getPosition() const { return m_current->getPosition(); }

vector3df CameraManager::getLookAt() const { return m_current->getLookAt(); }

// ---- touch look ----

bool CameraManager::touchesIgnored() const
{
    return !m_touchScreenInputs || m_mode == MODE_FPS || MenuManager::getInstance()->consumedCursors() ||
           ScriptManager::getInstance()->isInCinematic();
}

void CameraManager::processTouch(long id)
{
    if (touchesIgnored())
        return;
    // 0 stands for no touch, so only the first call of a touch takes the time. This must precede
    // the local named now, which hides the method from there on.
    if (m_touchStartTime == 0)
        m_touchStartTime = now();
    TouchScreenWin32* touches = Application::GetInstance()->getTouchScreen();
    const Point2D<short>* now = id != -1 && touches ? touches->getTouchPoint(id) : nullptr;
    if (now)
    {
        if (!m_dragging || id != m_lookTouch)
        {
            if (!m_dragging)
            {
                m_dragDistanceX = 0;
                m_dragDistanceY = 0;
                m_dragging = true;
            }
            const Point2D<short>* first = touches->getFirstTouchPoint(id);
            m_lookPoint = first ? *first : *now;
            m_lookTouch = id;
        }
        // The way the finger went since the last frame, every move of it
        // (the touch screen's displacement is the last move's alone, and a
        // finger at rest kept repeating it).
        const Point2D<short> d(static_cast<short>(now->x - m_lookPoint.x), static_cast<short>(now->y - m_lookPoint.y));
        m_lookPoint = *now;
        // Adds up the path, not the net shift: 6 pixels right and 6 back make 12, over
        // TAP_DISTANCE, so the touch is a drag although it ends where it began.
        m_dragDistanceX += std::abs(d.x);
        m_dragDistanceY += std::abs(d.y);
        // A drag to the right looks to the right.
        const int yaw = static_cast<int>(screenturn::cameraYaw(static_cast<float>(d.x)));
        if (m_current == m_follow)
            m_follow->updateAngles(yaw, d.y);
        if (m_current == m_vehicle)
            m_vehicle->updateAngles(yaw, d.y);
    }
    if (touches)
        if (const Point2D<short>* p = touches->getTouchPoint(id))
            m_touchPosition = duz::core::position2d<int>(p->x, p->y);
    m_used = true;
}

void CameraManager::processTouchRelease()
{
    if (touchesIgnored())
        return;
    if (m_touchStartTime == 0)
    {
        m_used = false;
        return;
    }
    // Unsigned subtraction stays right when the millisecond counter wraps. A hold of 500 ms or a
    // path of 10 pixels on one axis is already a drag.
    if (now() - m_touchStartTime > static_cast<unsigned>(TAP_TIME) || m_dragDistanceX > TAP_DISTANCE ||
        m_dragDistanceY > TAP_DISTANCE)
    {
        m_dragEnded = true;
        m_dragging = false;
        m_touchStartTime = 0;
        m_used = false;
        return;
    }
    m_dragging = false;
    const unsigned t = now();
    Character* player = dynamic_cast<Character*>(PlayerTest::GetPlayer());
    // The player's target goes through the player, which moves the lock-on
    // marker and the camera with it (the character's own field alone would
    // leave both where they were).
    auto* walker = dynamic_cast<PlayerTest*>(player);
    if (t - m_lastTapTime <= static_cast<unsigned>(TAP_TIME))
    {
        if (m_mode == MODE_VEHICLE)
        {
            Lock::getInstance()->setTarget(nullptr);
            Vehicle* car = player ? player->getVehicle() : nullptr;
            if (car && car->getVelDirec() == 0)
                enterMode(MODE_VEHICLE, car, kSideBlendSeconds, 0);
        }
        else if (walker)
            walker->_SetTarget(nullptr, true);
        else if (player)
            player->SetTarget(nullptr);
    }
    else
    {
        LevelObject* picked = tappedTarget(m_touchPosition);
        if (m_mode == MODE_VEHICLE)
        {
            Lock::getInstance()->setTarget(picked);
        }
        else if (player && m_target == player)
        {
            LevelObject* current = player->getTarget();
            // With target A, a tap on A or on nothing gives null and a tap on B gives B. chosen
            // equals current only when both are null, and then no call is made.
            LevelObject* chosen = picked == current || (!picked && current) ? nullptr : picked;
            if (chosen == current)
                ;
            else if (walker)
                walker->_SetTarget(chosen, true);
            else
                player->SetTarget(chosen);
        }
    }
    // Set after a double tap as well, so with releases at 1000, 1300 and 1600 ms both the second
    // and the third count as double taps.
    m_lastTapTime = t;
    m_touchStartTime = 0;
    m_used = false;
}

// ---- picking ----

LevelObject* CameraManager::tappedTarget(duz::core::position2d<int> point)
{
    duz::VedidozeDevice* device = Application::GetInstance()->getDevice();
    duz::scene::ISceneManager* scene = device ? device->getSceneManager() : nullptr;
    if (!scene || !scene->getSceneCollisionManager())
        return nullptr;
    const duz::core::line3df ray = scene->getSceneCollisionManager()->getRayFromScreenCoordinates(point, m_cameraNode);
    LevelObject* found = getClickedTarget(ray, true);
    if (!found)
        found = getClickedTarget(ray, false);
    return found && !found->isDead() ? found : nullptr;
}

LevelObject* CameraManager::getClickedTarget(const duz::core::line3df& ray, bool nonPlayerCharactersOnly)
{
    // The mapping gives a zero segment without a driver or a view port:
    // it points at nothing (not at whatever holds the origin).
    if (!GameObjectManager::s_gom || ray.start == ray.end)
        return nullptr;
    auto* player = dynamic_cast<Character*>(PlayerTest::GetPlayer());
    const bool playerMoving = player && (player->getCharacterFlags() & Character::LOCO_MOVING) != 0;
    for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o; o = o->getNext())
    {
        const int kind = o->getKind();
        if (nonPlayerCharactersOnly && kind != 5)
            continue;
        if (!o->isEnabled() || !o->getSceneNode() || !o->getSceneNode()->isVisible() || !o->isVisibleOnScreen() ||
            !(o->getFlags() & LevelObject::FLAG_ATTACKABLE) || o->isDead())
            continue;
        duz::scene::ISceneNode* skin = o->getSkinMesh();
        if (!skin)
            continue;
        duz::core::aabbox3df box = kind == 3 ? skin->getTransformedBoundingBox() : skin->getBoundingBox();
        // Far objects are easier to hit, pedestrians twice as easy while
        // the player moves.
        float grow = (o->GetPosition() - ray.start).getLengthSQ() / 40000.0f;
        // Growth goes with the square of the distance: 1000 units away gives 1000000 / 40000 = 25
        // units, 2000 gives 100, and a pedestrian at 1000 gets 50 while the player moves.
        if (kind == 5 && playerMoving)
            grow *= 2.0f;
        const vector3df centre = box.getCenter();
        // Each corner moves out along its diagonal by grow in all, so a cube grown by 25 gains
        // about 14.4 per axis on each side.
        box.MinEdge += Camera::normalised(box.MinEdge - centre) * grow;
        box.MaxEdge += Camera::normalised(box.MaxEdge - centre) * grow;
        if (segmentMeetsBox(ray, box))
            return o;
    }
    return nullptr;
}

bool CameraManager::segmentMeetsBox(const duz::core::line3df& segment, const duz::core::aabbox3df& box)
{
    return box.intersectsWithLine(segment);
}

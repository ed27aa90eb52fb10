/*
 * Drives a view from the target's head, reading the touch screen itself from update(). Touches are
 * handled before the camera is placed, so a drag shows in the same frame: its sideways part
 * rotates the target, its other part changes the tilt, and a pinch changes the field of view held
 * by CameraManager. init() sets the target, enter() hides it and switches the HUD, and exit()
 * makes it visible again.
 */
#include "Interface/FPSCamera.h"

#include "Core/Application.h"
#include "Core/TouchScreenWin32.h"
#include "Core/ScreenTurn.h"
#include "Interface/CControlManager.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/FollowCamera.h"
#include "States/MenuManager.h"
#include "World/Character.h"
#include "World/PlayerTest.h"

#include "core/quaternion.h"
#include "scene/ISceneNode.h"

#include <cmath>
#include <cstdlib>

using duz::core::vector3df;

const float FPSCamera::kMaxVerticalAngle = 30.0f;
const float FPSCamera::kMinVerticalAngle = -55.0f;

namespace
{
// Ignores Z and drops the fraction: (0, 0) and (100, 50) are 111 apart, not 111.8.
int truncatedDistance(const vector3df& a, const vector3df& b)
{
    return static_cast<int>(std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y)));
}
} // namespace

FPSCamera::FPSCamera()
{
    init(nullptr, 0);
    m_verticalAngle = 0;
    m_entered = false;
}

void FPSCamera::init(LevelObject* target, int)
{
    m_target = target;
    if (m_target)
    {
        place();
        m_lookAt = m_target->GetPosition() + m_target->GetFront() * static_cast<float>(LookDistance);
    }
    m_entered = false;
}

void FPSCamera::place()
{
    // The head: up the node's own vertical axis (the third row of its
    // absolute transformation), so a leaning body leans the view.
    const duz::scene::ISceneNode* node = m_target->getSceneNode();
    vector3df up(0, 0, 1);
    if (node)
    {
        const duz::core::matrix4& m = node->getAbsoluteTransformation();
        up = vector3df(m[8], m[9], m[10]);
    }
    m_position = m_target->GetPosition() + up * static_cast<float>(HeadHeight);
}

void FPSCamera::update(float)
{
    updateTouchInputs();
    if (!m_target)
        return;
    place();
    const vector3df front =
        rotate(m_target->GetFront(), m_target->GetRight(), m_verticalAngle * kCameraDegToRad);
    // Measured from the target's position, not from the head: with an upright target and no tilt,
    // the line of sight falls 75 over a distance of 300.
    m_lookAt = m_target->GetPosition() + front * static_cast<float>(LookDistance);
}

void FPSCamera::enter()
{
    if (m_entered)
        return;
    m_entered = true;
    if (CHudManager* hud = CHudManager::getInstance())
        hud->sniping();
    if (auto* player = dynamic_cast<PlayerTest*>(m_target))
    {
        player->_SetTarget(nullptr, false);
        player->hideMesh();
    }
    else if (Character* character = dynamic_cast<Character*>(m_target))
        character->SetTarget(nullptr);
    if (m_target && m_target->getSceneNode())
        m_target->getSceneNode()->setVisible(false);
    // The scope's rise locked the controls until now.
    if (CControlManager* controls = CControlManager::getInstance())
        controls->unlock();
    m_verticalAngle = 0;
}

void FPSCamera::exit()
{
    if (CControlManager* controls = CControlManager::getInstance())
        controls->exitSniping(false);
    m_entered = false;
    if (auto* player = dynamic_cast<PlayerTest*>(m_target))
        player->showMesh();
    if (m_target && m_target->getSceneNode())
        m_target->getSceneNode()->setVisible(true);
    if (CameraManager* cm = CameraManager::getInstance())
        cm->setFOV(50);
}

// Leaves m_zoom alone, so a later pinch goes on from m_zoom and not from degrees unless
// Set_m_zoom() is called as well.
void FPSCamera::zoom(int degrees)
{
    if (degrees >= MinZoom && degrees <= MaxZoom)
        CameraManager::getInstance()->setFOV(degrees);
}

void FPSCamera::incVerticalAngle(float a)
{
    // The limit is tested before the step, so the tilt can overshoot by one step: at 29 a step of
    // 5 gives 34, and further positive steps are refused until it falls below 30.
    if ((a > 0 && m_verticalAngle < kMaxVerticalAngle) || (a < 0 && m_verticalAngle > kMinVerticalAngle))
        m_verticalAngle += a;
}

void FPSCamera::updateTouchInputs()
{
    if (MenuManager::getInstance()->consumedCursors())
        return;
    TouchScreenWin32* touches = Application::GetInstance()->getTouchScreen();
    if (!touches)
        return;
    std::vector<vector3df> points;
    for (long id : touches->getTouchIDList())
        if (const Point2D<short>* p = touches->getTouchPoint(id))
            points.push_back(vector3df(p->x, p->y, 0));
    const int n = static_cast<int>(points.size());
    // A frame whose count differs only records where the fingers are. Without that, lifting one of
    // two fingers would measure a drag from a stale position and jerk the view. Three or more
    // fingers are counted but do nothing.
    if (n == m_touchCount)
    {
        if (n == 1)
            scroll(points);
        else if (n == 2)
            zoom(points);
    }
    else if (n == 0)
    {
        m_touchCount = 0;
    }
    else
    {
        m_touchCount = n;
        if (n == 1)
        {
            m_lastTouchX = static_cast<int>(points[0].X);
            m_lastTouchY = static_cast<int>(points[0].Y);
        }
        else if (n == 2)
        {
            m_pinchDistance = truncatedDistance(points[0], points[1]);
        }
    }
}

void FPSCamera::scroll(const std::vector<vector3df>& points)
{
    if (points.empty())
        return;
    const vector3df& p = points[0];
    // A narrower view turns less for the same drag: 32 pixels across are 5 degrees at a field of
    // view of 50 but 0.6 at 6, before nodeYaw() is applied.
    const float fov = static_cast<float>(CameraManager::getInstance()->getFOV());
    if (m_target)
    {
        // A drag to the right turns the scope to the right.
        const float yaw =
            screenturn::nodeYaw((fov / kTouchLookWidth) * (p.X - static_cast<float>(m_lastTouchX)) * 0.017453292f);
        duz::core::quaternion q(0, 0, std::sin(yaw * 0.5f), std::cos(yaw * 0.5f));
        const float lengthSq = q.X * q.X + q.Y * q.Y + q.Z * q.Z + q.W * q.W;
        if (lengthSq != 1.0f)
        {
            const float inv = 1.0f / std::sqrt(lengthSq);
            q = duz::core::quaternion(q.X * inv, q.Y * inv, q.Z * inv, q.W * inv);
        }
        const duz::core::quaternion r = m_target->GetRotation();
        // The Hamilton product q r written out, with the new turn on the left; swapped operands
        // would give another rotation once the target leans.
        const duz::core::quaternion turned(q.W * r.X + q.X * r.W + q.Y * r.Z - q.Z * r.Y,
                                           q.W * r.Y + q.Y * r.W + q.Z * r.X - q.X * r.Z,
                                           q.W * r.Z + q.Z * r.W + q.X * r.Y - q.Y * r.X,
                                           q.W * r.W - q.X * r.X - q.Y * r.Y - q.Z * r.Z);
        m_target->SetRotation(turned);
    }
    // A growing y raises the angle: at a field of view of 50, 48 pixels add 5 degrees.
    incVerticalAngle(-(fov / kTouchLookHeight) * (static_cast<float>(m_lastTouchY) - p.Y));
    m_lastTouchX = static_cast<int>(p.X);
    m_lastTouchY = static_cast<int>(p.Y);
}

void FPSCamera::zoom(const std::vector<vector3df>& points)
{
    if (points.size() < 2)
        return;
    const int d = truncatedDistance(points[0], points[1]);
    // Fingers moving apart narrow the view: from 100 to 120 pixels, m_zoom drops by 20 x 0.1, say
    // from 50 to 48.
    const float e = static_cast<float>(std::abs(d - m_pinchDistance));
    const float before = m_zoom;
    if (d > m_pinchDistance)
    {
        m_zoom -= e * m_zoomSpeed;
        if (m_zoom < MinZoom)
            m_zoom = MinZoom;
    }
    else if (d < m_pinchDistance)
    {
        m_zoom += e * m_zoomSpeed;
        if (m_zoom > MaxZoom)
            m_zoom = MaxZoom;
    }
    m_pinchDistance = d;
    // setFOV() gets whole degrees while m_zoom keeps the fraction, so slow pinches add up. The
    // range is tested again because Set_m_zoom() takes any value: from 60, a small spread can
    // leave m_zoom above 50.
    const int degrees = static_cast<int>(m_zoom);
    if (m_zoom != before && degrees >= MinZoom && degrees <= MaxZoom)
        CameraManager::getInstance()->setFOV(degrees);
}

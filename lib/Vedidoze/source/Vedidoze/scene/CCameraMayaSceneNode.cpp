/*
 * Orbits, zooms and pans a camera around its target from mouse drags. OnEvent only records buttons
 * and cursor position; animate, run from OnAnimate, hands that state with the stored angles and
 * zoom to stepOrbitDrag and rebuilds the target, position and up vector from the result. Pos is
 * the control's own copy of the position, and setPosition and setTarget derive the angles and zoom
 * from it again, so that the orbit goes on from where the caller put the camera.
 */
#include "scene/CCameraMayaSceneNode.h"

#include "device/IEventReceiver.h"
#include "scene/CameraControlMath.h"
#include "scene/ISceneManager.h"
#include "scene/SViewFrustum.h"
#include "video/IVideoDriver.h"

#include <cmath>

namespace duz
{
namespace scene
{

CCameraMayaSceneNode::CCameraMayaSceneNode(s32 id, f32 rotateSpeed, f32 zoomSpeed, f32 translationSpeed)
    : CCameraSceneNode(id, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100)), ZoomSpeed(zoomSpeed),
      RotateSpeed(rotateSpeed), TranslateSpeed(translationSpeed)
{
    setTarget(core::vector3df(0, 0, 0));
    recalculateViewArea();
}

void CCameraMayaSceneNode::allKeysUp()
{
    MouseKeys[0] = MouseKeys[1] = MouseKeys[2] = false;
}

void CCameraMayaSceneNode::setTarget(const core::vector3df& target)
{
    // The base stores Target first, because updateAnimationState measures the offset from it.
    CCameraSceneNode::setTarget(target);
    OldTarget = target;
    updateAnimationState();
}

void CCameraMayaSceneNode::setPosition(const core::vector3df& position)
{
    // updateAnimationState reads Pos, not the node's position, so Pos must be set before the call.
    Pos = position;
    updateAnimationState();
    CCameraSceneNode::setPosition(position);
}

void CCameraMayaSceneNode::updateAnimationState()
{
    // The offset from target to camera is split into two angles and a distance. Turning it by RotX
    // about the vertical axis leaves h as its horizontal part, from which RotY follows together
    // with the height. An offset of (30, 0, 40) gives a CurrentZoom of 50.
    const core::vector3df offset = Pos - Target;
    RotX = cameracontrol::orbitAngle(offset.X, offset.Z);
    const f64 rx = RotX * (3.14159265358979323846 / 180.0);
    const f32 h = static_cast<f32>(offset.X * std::cos(rx) - offset.Z * std::sin(rx));
    RotY = -cameracontrol::orbitAngle(h, offset.Y);
    CurrentZoom = offset.getLength();
}

bool CCameraMayaSceneNode::OnEvent(const SEvent& event)
{
    if (event.EventType != EET_MOUSE_INPUT_EVENT || !InputReceiverEnabled)
        return false;
    switch (event.MouseInput.Event)
    {
    case EMIE_LMOUSE_PRESSED_DOWN:
        MouseKeys[0] = true;
        break;
    case EMIE_RMOUSE_PRESSED_DOWN:
        MouseKeys[2] = true;
        break;
    case EMIE_MMOUSE_PRESSED_DOWN:
        MouseKeys[1] = true;
        break;
    case EMIE_LMOUSE_LEFT_UP:
        MouseKeys[0] = false;
        break;
    case EMIE_RMOUSE_LEFT_UP:
        MouseKeys[2] = false;
        break;
    case EMIE_MMOUSE_LEFT_UP:
        MouseKeys[1] = false;
        break;
    case EMIE_MOUSE_MOVED:
    {
        ISceneManager* manager = getSceneManager();
        video::IVideoDriver* driver = manager ? manager->getVideoDriver() : nullptr;
        if (driver)
        {
            const core::dimension2d<s32>& screen = driver->getScreenSize();
            // Positions are kept as fractions of the screen, so 400 on a width of 800 becomes 0.5
            // and drags do not depend on the resolution. Without a driver or with an empty screen
            // the last position stays.
            if (screen.Width > 0 && screen.Height > 0)
                MousePos = core::position2df(static_cast<f32>(event.MouseInput.X) / screen.Width,
                                             static_cast<f32>(event.MouseInput.Y) / screen.Height);
        }
        break;
    }
    default:
        break;
    }
    // While input is on, every mouse event counts as used, even those the switch ignores.
    return true;
}

void CCameraMayaSceneNode::animate()
{
    const cameracontrol::SOrbitView view =
        cameracontrol::stepOrbitDrag(Drag, MouseKeys, MousePos, *getViewFrustum(), UpVector, Pos, Target, ZoomSpeed,
                                     TranslateSpeed, RotateSpeed, CurrentZoom, OldTarget, RotX, RotY);
    const f32 newZoom = view.Zoom;
    const core::vector3df translate = view.Target;
    const f32 newRotX = view.RotX;
    const f32 newRotY = view.RotY;

    // Target is written directly, since setTarget would also reset OldTarget and recompute the
    // angles in the middle of a drag.
    Target = translate;
    // A drag to the right swings the camera to its left (default rotate
    // speed), so the side of the scene facing it follows the cursor.
    Pos = cameracontrol::orbitAbout(core::vector3df(translate.X + newZoom, translate.Y, translate.Z), Target,
                                    newRotY, -newRotX);
    const f64 degToRad = 3.14159265358979323846 / 180.0;
    const f64 rx = (180.0 - newRotX) * degToRad;
    const f64 ry = newRotY * degToRad;
    // The up vector follows the same angles: it is (0, 1, 0) at a RotY of 0, lies flat at 90 and
    // points down at 180, so the up direction turns smoothly as the camera passes over the top.
    UpVector.set(static_cast<f32>(std::sin(ry) * std::cos(rx)), static_cast<f32>(std::cos(ry)),
                 static_cast<f32>(std::sin(ry) * std::sin(rx)));
}

void CCameraMayaSceneNode::OnAnimate(u32 timeMs)
{
    animate();
    // The base version is called because this class's override would derive the angles and zoom
    // afresh from Pos.
    CCameraSceneNode::setPosition(Pos);

    // What hangs under the camera and what animates it follow the orbit.
    for (auto it = Animators.begin(); it != Animators.end();)
    {
        ISceneNodeAnimator* animator = *it;
        ++it;
        animator->animateNode(this, timeMs);
    }
    updateAbsolutePosition(false);
    for (auto it = Children.begin(); it != Children.end();)
    {
        ISceneNode* child = *it;
        ++it;
        child->OnAnimate(timeMs);
    }
}

} // namespace scene
} // namespace duz

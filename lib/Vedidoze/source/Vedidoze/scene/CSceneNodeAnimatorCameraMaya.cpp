/*
 * Orbits a camera around its target from mouse drags. OnEvent keeps the button flags and the
 * pointer position; animateNode passes them with the stored angles, zoom and target to
 * stepOrbitDrag, then places the camera from the view it returns. The camera's target is read anew
 * each frame, but its position is not: that is rebuilt from target, zoom and angles.
 * updateAnimationState goes the other way and derives angles and zoom from Pos and Target.
 */
#include "scene/CSceneNodeAnimatorCameraMaya.h"

#include "core/DuzAlloc.h"
#include "device/IEventReceiver.h"
#include "gui/ICursorControl.h"
#include "scene/CameraControlMath.h"
#include "scene/ICameraSceneNode.h"
#include "scene/SViewFrustum.h"

#include <cmath>

namespace duz
{
namespace scene
{

namespace
{

const f64 kMayaDegToRad = 3.14159265358979323846 / 180.0;

} // namespace

CSceneNodeAnimatorCameraMaya::CSceneNodeAnimatorCameraMaya(gui::ICursorControl* cursor, f32 rotateSpeed,
                                                           f32 zoomSpeed, f32 translationSpeed)
    : CursorControl(cursor), ZoomSpeed(zoomSpeed), RotateSpeed(rotateSpeed), TranslateSpeed(translationSpeed),
      MousePos(0.5f, 0.5f)
{
    if (CursorControl)
    {
        // This reference is paired with the drop in the destructor; a clone takes its own through
        // this constructor.
        CursorControl->grab();
        MousePos = CursorControl->getRelativePosition();
    }
}

CSceneNodeAnimatorCameraMaya::~CSceneNodeAnimatorCameraMaya()
{
    if (CursorControl)
        CursorControl->drop();
}

void CSceneNodeAnimatorCameraMaya::allKeysUp()
{
    MouseKeys[0] = MouseKeys[1] = MouseKeys[2] = false;
}

bool CSceneNodeAnimatorCameraMaya::OnEvent(const SEvent& event)
{
    if (event.EventType != EET_MOUSE_INPUT_EVENT)
        return false;
    // The cast to s32 lets the plain numbers 7 and 8 stand beside the enum names. Those two are
    // reported as unhandled, while other mouse events count as handled even if they change
    // nothing.
    switch (static_cast<s32>(event.MouseInput.Event))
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
        if (CursorControl)
            MousePos = CursorControl->getRelativePosition();
        break;
    case 7:
    case 8:
        return false;
    default:
        break;
    }
    return true;
}

void CSceneNodeAnimatorCameraMaya::animateNode(ISceneNode* node, u32 /*timeMs*/)
{
    if (!node || node->getType() != ESNT_CAMERA)
        return;
    ICameraSceneNode* camera = static_cast<ICameraSceneNode*>(node);
    // A different camera restarts OldTarget from its own target, so the previous camera's does not
    // carry over. OldCamera is only compared here, never dereferenced.
    if (OldCamera != camera)
    {
        OldCamera = camera;
        OldTarget = camera->getTarget();
    }
    Target = camera->getTarget();
    const cameracontrol::SOrbitView view =
        cameracontrol::stepOrbitDrag(Drag, MouseKeys, MousePos, *camera->getViewFrustum(), camera->getUpVector(), Pos, Target, ZoomSpeed,
                                     TranslateSpeed, RotateSpeed, CurrentZoom, OldTarget, RotX, RotY);
    // These are the values to show in this frame; they are not assigned to RotX, RotY or
    // CurrentZoom here.
    const f32 newZoom = view.Zoom;
    const core::vector3df translate = view.Target;
    const f32 newRotX = view.RotX;
    const f32 newRotY = view.RotY;

    Target = translate;
    // The yaw turns the position by -RotX about the target: with the default
    // negative rotate speed a drag to the right then swings the camera to
    // its left, so the side of the scene facing it follows the cursor (as
    // the orbit camera node does); this is also the sense in which
    // updateAnimationState reads RotX back from a position.
    Pos = cameracontrol::orbitAbout(core::vector3df(translate.X + newZoom, translate.Y, translate.Z), Target, newRotY,
                                    -newRotX);

    // The up vector follows the angles, so the view can pass over the pole without a flip: RotY 0
    // gives (0, 1, 0), RotY 90 with RotX 0 gives (-1, 0, 0), and RotY 180 gives (0, -1, 0). Its
    // length is always 1.
    const f64 rx = (180.0 - newRotX) * kMayaDegToRad;
    const f64 ry = newRotY * kMayaDegToRad;
    const core::vector3df newUp(static_cast<f32>(std::sin(ry) * std::cos(rx)), static_cast<f32>(std::cos(ry)),
                                static_cast<f32>(std::sin(ry) * std::sin(rx)));

    camera->setPosition(Pos);
    camera->setTarget(Target);
    camera->setUpVector(newUp);
}

void CSceneNodeAnimatorCameraMaya::updateAnimationState()
{
    // Works on the Pos and Target that animateNode last stored, not on a camera.
    const core::vector3df offset = Pos - Target;
    RotX = cameracontrol::orbitAngle(offset.X, offset.Z);
    const f64 rx = RotX * kMayaDegToRad;
    // RotX must be set first: h is the offset's part along that heading, which together with the
    // height gives RotY.
    const f32 h = static_cast<f32>(offset.X * std::cos(rx) - offset.Z * std::sin(rx));
    RotY = -cameracontrol::orbitAngle(h, offset.Y);
    CurrentZoom = offset.getLength();
}

ISceneNodeAnimator* CSceneNodeAnimatorCameraMaya::createClone()
{
    // Only the speeds and the cursor control carry over; angles, zoom and button flags start at
    // their defaults.
    return DUZ_NEW CSceneNodeAnimatorCameraMaya(CursorControl, RotateSpeed, ZoomSpeed, TranslateSpeed);
}

} // namespace scene
} // namespace duz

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
    if (OldCamera != camera)
    {
        OldCamera = camera;
        OldTarget = camera->getTarget();
    }
    Target = camera->getTarget();
    const SViewFrustum* frustum = camera->getViewFrustum();

    // Zoom.
    f32 newZoom = CurrentZoom;
    if ((isMouseKeyDown(0) && isMouseKeyDown(2)) || isMouseKeyDown(1))
    {
        if (!Zooming)
        {
            ZoomStart = MousePos;
            Zooming = true;
        }
        else
        {
            newZoom = CurrentZoom + (ZoomStart.X - MousePos.X) * ZoomSpeed;
            if (newZoom < 0.1f)
                newZoom = 0.1f;
        }
    }
    else if (Zooming)
    {
        const f32 previous = CurrentZoom;
        CurrentZoom = CurrentZoom + (ZoomStart.X - MousePos.X) * ZoomSpeed;
        // A release commits what the drag showed: a zoom below 0.1 would put
        // the camera on its target.
        if (CurrentZoom < 0.0f)
            CurrentZoom = previous;
        else if (CurrentZoom < 0.1f)
            CurrentZoom = 0.1f;
        newZoom = CurrentZoom;
        Zooming = false;
    }

    // The screen's axes in the world, for panning.
    const core::vector3df up = camera->getUpVector();
    const core::vector3df xAxis = cameracontrol::normalizedOrZero(up.crossProduct(Pos - Target));
    const core::vector3df cornerA = cameracontrol::planesCorner(frustum->planes[SViewFrustum::VF_FAR_PLANE],
                                                                frustum->planes[SViewFrustum::VF_BOTTOM_PLANE],
                                                                frustum->planes[SViewFrustum::VF_LEFT_PLANE]);
    const core::vector3df cornerB = cameracontrol::planesCorner(frustum->planes[SViewFrustum::VF_FAR_PLANE],
                                                                frustum->planes[SViewFrustum::VF_BOTTOM_PLANE],
                                                                frustum->planes[SViewFrustum::VF_RIGHT_PLANE]);
    const core::vector3df toEye = up.Y > 0.0f ? Pos - Target : Target - Pos;
    const core::vector3df yAxis = cameracontrol::normalizedOrZero(toEye.crossProduct(cornerA - cornerB));

    // Translate.
    core::vector3df translate = OldTarget;
    if (isMouseKeyDown(2) && !Zooming)
    {
        if (!Translating)
        {
            TranslateStart = MousePos;
            Translating = true;
        }
        else
        {
            translate = OldTarget + (xAxis * (TranslateStart.X - MousePos.X) +
                                     yAxis * (TranslateStart.Y - MousePos.Y)) *
                                        TranslateSpeed;
        }
    }
    else if (Translating)
    {
        OldTarget = OldTarget + (xAxis * (TranslateStart.X - MousePos.X) +
                                 yAxis * (TranslateStart.Y - MousePos.Y)) *
                                    TranslateSpeed;
        translate = OldTarget;
        Translating = false;
    }

    // Rotate.
    f32 newRotX = RotX;
    f32 newRotY = RotY;
    if (isMouseKeyDown(0) && !Zooming)
    {
        if (!Rotating)
        {
            RotateStart = MousePos;
            Rotating = true;
        }
        else
        {
            newRotX = RotX + (RotateStart.X - MousePos.X) * RotateSpeed;
            newRotY = RotY + (RotateStart.Y - MousePos.Y) * RotateSpeed;
        }
    }
    else if (Rotating)
    {
        RotX = RotX + (RotateStart.X - MousePos.X) * RotateSpeed;
        RotY = RotY + (RotateStart.Y - MousePos.Y) * RotateSpeed;
        newRotX = RotX;
        newRotY = RotY;
        Rotating = false;
    }

    Target = translate;
    Pos = cameracontrol::orbitAbout(core::vector3df(translate.X + newZoom, translate.Y, translate.Z), Target, newRotY, newRotX);

    const f64 rx = (newRotX + 180.0) * kMayaDegToRad;
    const f64 ry = newRotY * kMayaDegToRad;
    const core::vector3df newUp(static_cast<f32>(std::sin(ry) * std::cos(rx)), static_cast<f32>(std::cos(ry)),
                                static_cast<f32>(std::sin(ry) * std::sin(rx)));

    camera->setPosition(Pos);
    camera->setTarget(Target);
    camera->setUpVector(newUp);
}

void CSceneNodeAnimatorCameraMaya::updateAnimationState()
{
    const core::vector3df offset = Pos - Target;
    RotX = cameracontrol::orbitAngle(offset.X, offset.Z);
    const f64 rx = RotX * kMayaDegToRad;
    const f32 h = static_cast<f32>(offset.X * std::cos(rx) - offset.Z * std::sin(rx));
    RotY = -cameracontrol::orbitAngle(h, offset.Y);
    CurrentZoom = offset.getLength();
}

ISceneNodeAnimator* CSceneNodeAnimatorCameraMaya::createClone()
{
    return DUZ_NEW CSceneNodeAnimatorCameraMaya(CursorControl, RotateSpeed, ZoomSpeed, TranslateSpeed);
}

} // namespace scene
} // namespace duz

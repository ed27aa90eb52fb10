/*
 * Drives a camera node from mouse and keyboard in two stages. OnEvent only records input: the
 * pointer position and a held flag for a mapped action. animateNode then rebuilds yaw and pitch
 * from the camera's present view, adds the mouse turn, moves along the new direction and writes
 * position and target back, so the camera itself carries the angles from frame to frame. With a
 * cursor control the pointer returns to the centre after a turn; without one, its pixels are
 * scaled at the next frame.
 */
#include "scene/CSceneNodeAnimatorCameraFPS.h"

#include "core/DuzAlloc.h"
#include "device/IEventReceiver.h"
#include "gui/ICursorControl.h"
#include "scene/CameraControlMath.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "video/IVideoDriver.h"

#include <cmath>

namespace duz
{
namespace scene
{

namespace
{

const f64 kFpsDegToRad = 3.14159265358979323846 / 180.0;
const f64 kFpsRadToDeg = 180.0 / 3.14159265358979323846;

} // namespace

// moveSpeed is divided by 1000 because animateNode multiplies by milliseconds: 500 is stored as
// 0.5, so a 16 ms frame moves 8 units. setMoveSpeed and getMoveSpeed use the stored value without
// this scaling. jumpSpeed is kept as given and so counts per millisecond.
CSceneNodeAnimatorCameraFPS::CSceneNodeAnimatorCameraFPS(gui::ICursorControl* cursorControl, f32 rotateSpeed,
                                                         f32 moveSpeed, f32 jumpSpeed, SKeyMap* keyMapArray,
                                                         u32 keyMapSize, bool noVerticalMovement)
    : CursorControl(cursorControl), MoveSpeed(moveSpeed / 1000.0f), RotateSpeed(rotateSpeed),
      JumpSpeed(jumpSpeed), CenterCursor(0.5f, 0.5f), CursorPos(0.5f, 0.5f),
      NoVerticalMovement(noVerticalMovement)
{
    if (CursorControl)
        CursorControl->grab();

    if (keyMapArray && keyMapSize)
    {
        setKeyMap(keyMapArray, keyMapSize);
    }
    else
    {
        const SCamKeyMap defaults[] = {{EKA_MOVE_FORWARD, 38},
                                       {EKA_MOVE_BACKWARD, 40},
                                       {EKA_STRAFE_LEFT, 37},
                                       {EKA_STRAFE_RIGHT, 39},
                                       {EKA_JUMP_UP, 74}};
        for (const SCamKeyMap& entry : defaults)
            KeyMap.push_back(entry);
    }
}

CSceneNodeAnimatorCameraFPS::~CSceneNodeAnimatorCameraFPS()
{
    if (CursorControl)
        CursorControl->drop();
}

void CSceneNodeAnimatorCameraFPS::setKeyMap(SKeyMap* map, u32 count)
{
    // The old map goes even when the new one is null, which leaves no key mapped; the default keys
    // come from the constructor alone.
    KeyMap.clear();
    if (!map)
        return;
    // OnEvent uses Action as an index into CursorKeys, so entries outside the enum's range are
    // dropped here.
    for (u32 i = 0; i < count; ++i)
        if (map[i].Action >= EKA_MOVE_FORWARD && map[i].Action < EKA_COUNT)
            KeyMap.push_back(SCamKeyMap{map[i].Action, map[i].KeyCode});
}

void CSceneNodeAnimatorCameraFPS::allKeysUp()
{
    // A flag otherwise stays set until the release event of its key arrives, and the camera would
    // keep moving.
    for (bool& key : CursorKeys)
        key = false;
}

bool CSceneNodeAnimatorCameraFPS::OnEvent(const SEvent& event)
{
    if (event.EventType == EET_MOUSE_INPUT_EVENT)
    {
        if (event.MouseInput.Event != EMIE_MOUSE_MOVED)
            return false;
        if (CursorControl)
        {
            CursorPos = CursorControl->getRelativePosition();
        }
        else
        {
            // Scaling waits for animateNode, since the screen size is reached through the camera.
            // Of several moves between two frames only the last counts.
            MousePixels.X = event.MouseInput.X;
            MousePixels.Y = event.MouseInput.Y;
            MousePixelsPending = true;
        }
        return true;
    }
    if (event.EventType == EET_KEY_INPUT_EVENT)
    {
        for (u32 i = 0; i < KeyMap.size(); ++i)
        {
            // The first entry with this key code wins, so a key listed for two actions drives only
            // the earlier one.
            if (KeyMap[i].KeyCode == event.KeyInput.Key)
            {
                CursorKeys[KeyMap[i].Action] = event.KeyInput.PressedDown;
                return true;
            }
        }
    }
    return false;
}

void CSceneNodeAnimatorCameraFPS::animateNode(ISceneNode* node, u32 timeMs)
{
    if (!node || node->getType() != ESNT_CAMERA)
        return;
    ICameraSceneNode* camera = static_cast<ICameraSceneNode*>(node);

    // Taking the current time and pointer as the starting point gives the first frame a step of 0
    // ms and no turn from a cursor control.
    if (FirstUpdate)
    {
        if (CursorControl)
            CursorPos = CenterCursor = CursorControl->getRelativePosition();
        LastAnimationTime = timeMs;
        FirstUpdate = false;
    }

    // Mouse pixels are relative to the screen the camera is drawn on.
    if (MousePixelsPending)
    {
        // Used when the camera has no manager or driver. A screen without area skips the division,
        // and the pending move is then dropped.
        core::dimension2d<s32> screen(640, 480);
        ISceneManager* manager = camera->getSceneManager();
        if (manager && manager->getVideoDriver())
            screen = manager->getVideoDriver()->getScreenSize();
        if (screen.Width > 0 && screen.Height > 0)
            CursorPos = core::position2df(static_cast<f32>(MousePixels.X) / static_cast<f32>(screen.Width),
                                          static_cast<f32>(MousePixels.Y) / static_cast<f32>(screen.Height));
        MousePixelsPending = false;
    }

    // Unsigned subtraction keeps the step right when the millisecond counter wraps: from
    // 4294967290 to 10 gives 16.
    const f32 dt = static_cast<f32>(timeMs - LastAnimationTime);
    LastAnimationTime = timeMs;

    core::vector3df pos = camera->getPosition();
    const core::vector3df view = camera->getTarget() - camera->getAbsolutePosition();
    // Yaw is 0 along +Z and 90 along +X. Pitch is 0 for a level view and positive when looking
    // down: straight down gives 180 - 90 = 90.
    f32 yaw = static_cast<f32>(std::atan2(view.X, view.Z) * kFpsRadToDeg);
    f32 pitch = static_cast<f32>(std::atan2(std::sqrt(view.X * view.X + view.Z * view.Z), view.Y) * kFpsRadToDeg) -
                90.0f;
    yaw = cameracontrol::wrapDegreesOnce(yaw);
    pitch = cameracontrol::wrapDegreesOnce(pitch);

    const bool cursorMoved = CursorPos.X != CenterCursor.X || CursorPos.Y != CenterCursor.Y;
    if (!CursorControl || cursorMoved)
    {
        const f32 m = MaxVerticalAngle;
        pitch -= (0.5f - CursorPos.Y) * RotateSpeed;
        // Upward pitches lie just below 360, so the forbidden band runs from 88 to 272 and is
        // split at 176: 100 becomes 88, 260 becomes 272. Stopping short of the vertical keeps the
        // strafe cross product from vanishing for an upright camera.
        if (pitch > m * 2.0f && pitch < 360.0f - m)
            pitch = 360.0f - m;
        else if (pitch > m && pitch < 360.0f - m)
            pitch = m;
        // A cursor right of the centre turns the view to the right: towards
        // up × view, the screen's right in this left-handed world.
        yaw -= (0.5f - CursorPos.X) * RotateSpeed;

        if (CursorControl)
        {
            CursorControl->setPosition(0.5f, 0.5f);
            // The position is read back because the pointer may not land on exactly 0.5; comparing
            // with the real value avoids a false move next frame.
            CursorPos = CenterCursor = CursorControl->getRelativePosition();
        }
        else
        {
            CenterCursor = CursorPos;
        }
    }

    const f64 p = pitch * kFpsDegToRad;
    const f64 y = yaw * kFpsDegToRad;
    const core::vector3df target(static_cast<f32>(100.0 * std::cos(p) * std::sin(y)),
                                 static_cast<f32>(-100.0 * std::sin(p)),
                                 static_cast<f32>(100.0 * std::cos(p) * std::cos(y)));
    core::vector3df moveDir = cameracontrol::normalizedOrZero(target);
    // Built from yaw alone, so looking up or down changes neither the height nor the walking
    // speed.
    if (NoVerticalMovement)
        moveDir = cameracontrol::normalizedOrZero(
            core::vector3df(static_cast<f32>(100.0 * std::sin(y)), 0.0f, static_cast<f32>(100.0 * std::cos(y))));

    if (CursorKeys[EKA_MOVE_FORWARD])
        pos += moveDir * dt * MoveSpeed;
    if (CursorKeys[EKA_MOVE_BACKWARD])
        pos -= moveDir * dt * MoveSpeed;

    // up × view points to the screen's right.
    core::vector3df strafe = camera->getUpVector().crossProduct(target);
    if (NoVerticalMovement)
        strafe.Y = 0.0f;
    // target is 100 long, so without this step strafing would be far faster than walking.
    strafe = cameracontrol::normalizedOrZero(strafe);
    if (CursorKeys[EKA_STRAFE_LEFT])
        pos -= strafe * dt * MoveSpeed;
    if (CursorKeys[EKA_STRAFE_RIGHT])
        pos += strafe * dt * MoveSpeed;

    if (CursorKeys[EKA_JUMP_UP])
        pos += camera->getUpVector() * dt * JumpSpeed;

    camera->setPosition(pos);
    // The target moves with the position, which preserves the view direction that the next frame
    // reads back.
    camera->setTarget(pos + target);
}

ISceneNodeAnimator* CSceneNodeAnimatorCameraFPS::createClone()
{
    // The factor 1000 undoes the constructor's division. The null map makes it fill in the default
    // keys, which the copied KeyMap then replaces.
    CSceneNodeAnimatorCameraFPS* clone = DUZ_NEW CSceneNodeAnimatorCameraFPS(
        CursorControl, RotateSpeed, MoveSpeed * 1000.0f, JumpSpeed, nullptr, 0, NoVerticalMovement);
    clone->KeyMap = KeyMap;
    return clone;
}

} // namespace scene
} // namespace duz

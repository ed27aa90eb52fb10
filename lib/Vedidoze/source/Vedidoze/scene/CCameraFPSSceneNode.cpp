/*
 * Turns cursor offsets and held keys into the camera's yaw, pitch and position, one step per
 * OnAnimate. OnEvent only records which mapped keys are down; animate later reads that state
 * together with the cursor, moves the node and places the target one unit ahead along the view.
 * Yaw and Pitch, in degrees, are the lasting orientation: setTarget converts a point into them,
 * and each step rebuilds the view vector from them.
 */
#include "scene/CCameraFPSSceneNode.h"

#include "device/IEventReceiver.h"
#include "gui/ICursorControl.h"
#include "os/os.h"
#include "scene/CameraControlMath.h"
#include "scene/ISceneManager.h"

#include <cmath>

namespace duz
{
namespace scene
{

namespace
{

const f64 kFpsNodeDegToRad = 3.14159265358979323846 / 180.0;
const f64 kFpsNodeRadToDeg = 180.0 / 3.14159265358979323846;

} // namespace

// The move speed is divided by 1000 because animate measures time in milliseconds: the default of
// 500 units per second is kept as 0.5.
CCameraFPSSceneNode::CCameraFPSSceneNode(ISceneNode* /*parent*/, ISceneManager* /*manager*/,
                                         gui::ICursorControl* cursorControl, s32 id, f32 rotateSpeed,
                                         f32 moveSpeed, f32 jumpSpeed, SKeyMap* keyMapArray, u32 keyMapSize,
                                         bool noVerticalMovement)
    : CCameraSceneNode(id, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100)), CursorControl(cursorControl),
      MoveSpeed(moveSpeed / 1000.0f), RotateSpeed(rotateSpeed), JumpSpeed(jumpSpeed), TargetVector(0, 0, 1),
      NoVerticalMovement(noVerticalMovement)
{
    // The reference is held for the node's lifetime and dropped in the destructor.
    if (CursorControl)
        CursorControl->grab();

    if (keyMapArray && keyMapSize)
    {
        // Action later indexes CursorKeys, so entries outside the enum's range are left out. The
        // defaults apply only when no array or a size of 0 is given; an array with no valid entry
        // leaves the camera without keys.
        for (u32 i = 0; i < keyMapSize; ++i)
            if (keyMapArray[i].Action >= EKA_MOVE_FORWARD && keyMapArray[i].Action < EKA_COUNT)
                KeyMap.push_back(SCamKeyMap{keyMapArray[i].Action, keyMapArray[i].KeyCode});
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

CCameraFPSSceneNode::~CCameraFPSSceneNode()
{
    if (CursorControl)
        CursorControl->drop();
}

void CCameraFPSSceneNode::allKeysUp()
{
    // A key whose release never reaches OnEvent stays marked as down and goes on moving the camera
    // until it is cleared here.
    for (bool& key : CursorKeys)
        key = false;
}

void CCameraFPSSceneNode::setInputReceiverEnabled(bool enabled)
{
    // Coming back to input: the cursor is centred again before it counts.
    if (!InputReceiverEnabled && enabled)
        FirstUpdate = true;
    InputReceiverEnabled = enabled;
}

void CCameraFPSSceneNode::setTarget(const core::vector3df& target)
{
    // The direction starts at the absolute position, which must be current before the subtraction.
    updateAbsolutePosition();
    const core::vector3df v = target - getAbsolutePosition();
    f32 yaw = static_cast<f32>(std::atan2(v.X, v.Z) * kFpsNodeRadToDeg);
    // The angle from the up axis less 90 degrees makes a downward look positive: v = (0, -1, 1)
    // gives 135 - 90 = 45, and animate turns that into a view with negative Y.
    f32 pitch = static_cast<f32>(std::atan2(std::sqrt(v.X * v.X + v.Z * v.Z), v.Y) * kFpsNodeRadToDeg) - 90.0f;
    yaw = cameracontrol::wrapDegreesOnce(yaw);
    pitch = cameracontrol::wrapDegreesOnce(pitch);
    if (pitch > 88.0f)
        pitch -= 360.0f;
    Yaw = yaw;
    Pitch = pitch;
}

bool CCameraFPSSceneNode::OnEvent(const SEvent& event)
{
    if (event.EventType != EET_KEY_INPUT_EVENT)
        return false;
    for (u32 i = 0; i < KeyMap.size(); ++i)
    {
        if (KeyMap[i].KeyCode != event.KeyInput.Key)
            continue;
        CursorKeys[KeyMap[i].Action] = event.KeyInput.PressedDown;
        // With input on, the first matching entry uses up the event, so a key mapped to two
        // actions drives only the first. With input off, each matching entry is still recorded but
        // the event is left to others.
        if (InputReceiverEnabled)
            return true;
    }
    return false;
}

void CCameraFPSSceneNode::animate(u32 timeMs)
{
    ISceneManager* manager = getSceneManager();
    const bool active = manager && manager->getActiveCamera() == this;

    if (FirstUpdate)
    {
        if (active && CursorControl)
        {
            CursorControl->setPosition(0.5f, 0.5f);
            // The position is read back instead of assumed to be 0.5, so that a cursor placed
            // slightly off centre does not count as movement.
            CenterCursor = CursorControl->getRelativePosition();
        }
        LastAnimationTime = os::Timer::getTime();
        FirstUpdate = false;
    }

    // The clock runs on while the camera is not the active one, so that it
    // does not leap by the whole time away when it becomes active again.
    const f32 dt = active ? static_cast<f32>(timeMs - LastAnimationTime) : 0.0f;
    LastAnimationTime = timeMs;

    if (CursorControl && InputReceiverEnabled && active)
    {
        const core::position2df cursor = CursorControl->getRelativePosition();
        if (std::fabs(cursor.X - CenterCursor.X) > 0.000001f || std::fabs(cursor.Y - CenterCursor.Y) > 0.000001f)
        {
            // The turn depends on how far the cursor moved, not on the frame time. At rotate speed
            // 100 a cursor at X 0.6 adds 10 degrees of yaw, and one at Y 0.6 adds 10 degrees of
            // pitch, which looks further down.
            Yaw -= (0.5f - cursor.X) * RotateSpeed;
            Pitch -= (0.5f - cursor.Y) * RotateSpeed;
            // Stopping at 88 degrees keeps the view from lining up with a vertical up vector,
            // where the cross product for strafing would vanish.
            if (Pitch > 88.0f)
                Pitch = 88.0f;
            else if (Pitch < -88.0f)
                Pitch = -88.0f;
            // Centring again makes the next frame measure only new movement.
            CursorControl->setPosition(0.5f, 0.5f);
            CenterCursor = CursorControl->getRelativePosition();
        }
    }

    const f64 p = Pitch * kFpsNodeDegToRad;
    const f64 y = Yaw * kFpsNodeDegToRad;
    const core::vector3df view(static_cast<f32>(std::cos(p) * std::sin(y)), static_cast<f32>(-std::sin(p)),
                               static_cast<f32>(std::cos(p) * std::cos(y)));
    core::vector3df moveDir = view;
    if (NoVerticalMovement)
        moveDir.Y = 0.0f;
    // Normalizing after Y is cleared keeps the walking speed independent of the pitch: at 60
    // degrees the flattened vector is 0.5 long and is stretched back to 1.
    moveDir = cameracontrol::normalizedOrZero(moveDir);

    core::vector3df pos = getPosition();
    if (InputReceiverEnabled && active)
    {
        // Each held key adds its own step, so opposite keys cancel each other out.
        if (CursorKeys[EKA_MOVE_FORWARD])
            pos += moveDir * dt * MoveSpeed;
        if (CursorKeys[EKA_MOVE_BACKWARD])
            pos -= moveDir * dt * MoveSpeed;
        // up × view points to the screen's right.
        core::vector3df strafe = UpVector.crossProduct(view);
        if (NoVerticalMovement)
            strafe.Y = 0.0f;
        strafe = cameracontrol::normalizedOrZero(strafe);
        if (CursorKeys[EKA_STRAFE_LEFT])
            pos -= strafe * dt * MoveSpeed;
        if (CursorKeys[EKA_STRAFE_RIGHT])
            pos += strafe * dt * MoveSpeed;
        if (CursorKeys[EKA_JUMP_UP])
            pos += UpVector * dt * JumpSpeed;
    }

    CCameraSceneNode::setPosition(pos);
    TargetVector = view;
    Target = pos + view;
}

void CCameraFPSSceneNode::OnAnimate(u32 timeMs)
{
    animate(timeMs);
    for (auto it = Animators.begin(); it != Animators.end();)
    {
        ISceneNodeAnimator* animator = *it;
        ++it;
        animator->animateNode(this, timeMs);
    }
    // This has to follow the animators and precede the children, which build on this node's
    // transformation.
    updateAbsolutePosition();
    // Animators that moved the node carry the view along.
    Target = getPosition() + TargetVector;
    for (auto it = Children.begin(); it != Children.end();)
    {
        ISceneNode* child = *it;
        ++it;
        child->OnAnimate(timeMs);
    }
}

} // namespace scene
} // namespace duz

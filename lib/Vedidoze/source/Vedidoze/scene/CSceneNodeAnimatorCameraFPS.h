// The first-person camera controller. Each frame starts from the camera's
// own position and target: the mouse turns the view, the mapped keys move
// along it.
#pragma once

#include "core/array.h"
#include "core/dimension2d.h"
#include "core/position2d.h"
#include "scene/ISceneNodeAnimatorCameraFPS.h"

namespace duz
{
namespace gui
{
class ICursorControl;
}

namespace scene
{

class CSceneNodeAnimatorCameraFPS : public ISceneNodeAnimatorCameraFPS
{
public:
    struct SCamKeyMap
    {
        s32 Action;
        s32 KeyCode;
    };

    // Move speed in units per second; without a key map (or with size 0)
    // the arrow keys walk and strafe and 'J' jumps.
    CSceneNodeAnimatorCameraFPS(gui::ICursorControl* cursorControl, f32 rotateSpeed = 100.0f,
                                f32 moveSpeed = 500.0f, f32 jumpSpeed = 0.0f, SKeyMap* keyMapArray = nullptr,
                                u32 keyMapSize = 0, bool noVerticalMovement = false);
    ~CSceneNodeAnimatorCameraFPS() override;

    void animateNode(ISceneNode* node, u32 timeMs) override;
    ISceneNodeAnimator* createClone() override;
    bool isEventReceiverEnabled() const override { return true; }
    bool OnEvent(const SEvent& event) override;
    ESCENE_NODE_ANIMATOR_TYPE getType() const override { return ESNAT_CAMERA_FPS; }

    f32 getMoveSpeed() const override { return MoveSpeed; }
    void setMoveSpeed(f32 speed) override { MoveSpeed = speed; }
    f32 getRotateSpeed() const override { return RotateSpeed; }
    void setRotateSpeed(f32 speed) override { RotateSpeed = speed; }
    void setKeyMap(SKeyMap* map, u32 count) override;
    void setVerticalMovement(bool allow) override { NoVerticalMovement = !allow; }

    void allKeysUp();

    const core::array<SCamKeyMap>& getKeyMap() const { return KeyMap; }
    f32 getJumpSpeed() const { return JumpSpeed; }

private:
    gui::ICursorControl* CursorControl;
    f32 MaxVerticalAngle = 88.0f;
    f32 MoveSpeed;
    f32 RotateSpeed;
    f32 JumpSpeed;
    u32 LastAnimationTime = 0;
    core::array<SCamKeyMap> KeyMap;
    // Without a cursor control both start at the centre, so the view holds
    // still until the mouse moves.
    core::position2df CenterCursor;
    core::position2df CursorPos;
    bool CursorKeys[EKA_COUNT + 1] = {false, false, false, false, false, false};
    bool FirstUpdate = true;
    bool NoVerticalMovement;

    // Without a cursor control: the last mouse position in pixels, mapped
    // against the screen of the animated camera's driver at the next frame.
    core::position2d<s32> MousePixels;
    bool MousePixelsPending = false;
};

} // namespace scene
} // namespace duz

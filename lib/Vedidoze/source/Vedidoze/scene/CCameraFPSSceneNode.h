// A camera with the first-person control built in. Only the scene's active
// camera moves and turns; the cursor is read each frame rather than from
// mouse events.
#pragma once

#include "core/array.h"
#include "core/position2d.h"
#include "scene/CCameraSceneNode.h"
#include "scene/SKeyMap.h"

namespace duz
{
namespace gui
{
class ICursorControl;
}

namespace scene
{

class ISceneManager;

class CCameraFPSSceneNode : public CCameraSceneNode
{
public:
    struct SCamKeyMap
    {
        s32 Action;
        s32 KeyCode;
    };

    // The parent and manager arguments are not used: the node learns both
    // when it is attached. Move speed in units per second.
    CCameraFPSSceneNode(ISceneNode* parent, ISceneManager* manager, gui::ICursorControl* cursorControl, s32 id = -1,
                        f32 rotateSpeed = 100.0f, f32 moveSpeed = 500.0f, f32 jumpSpeed = 0.0f,
                        SKeyMap* keyMapArray = nullptr, u32 keyMapSize = 0, bool noVerticalMovement = false);
    ~CCameraFPSSceneNode() override;

    // The control, then the animators, then the target carried along with
    // the node, then the children.
    void OnAnimate(u32 timeMs) override;
    bool animatesItself() const override { return true; }
    ESCENE_NODE_TYPE getType() const override { return ESNT_CAMERA_FPS; }
    bool OnEvent(const SEvent& event) override;
    // Turns the view towards the point; the point itself is not kept.
    void setTarget(const core::vector3df& target) override;
    void setInputReceiverEnabled(bool enabled) override;

    virtual void setRotateSpeed(f32 speed) { RotateSpeed = speed; }
    // Units per millisecond.
    virtual void setMoveSpeed(f32 speed) { MoveSpeed = speed; }
    virtual f32 getRotateSpeed() { return RotateSpeed; }
    virtual f32 getMoveSpeed() { return MoveSpeed; }

    void allKeysUp();
    void animate(u32 timeMs);

    f32 getYaw() const { return Yaw; }
    f32 getPitch() const { return Pitch; }

private:
    gui::ICursorControl* CursorControl;
    bool CursorKeys[EKA_COUNT + 1] = {false, false, false, false, false, false};
    f32 MoveSpeed;
    f32 RotateSpeed;
    f32 JumpSpeed;
    u32 LastAnimationTime = 0;
    core::vector3df TargetVector;
    core::position2df CenterCursor;
    bool FirstUpdate = true;
    bool NoVerticalMovement;
    core::array<SCamKeyMap> KeyMap;
    f32 Pitch = 0.0f;
    f32 Yaw = 0.0f;
};

} // namespace scene
} // namespace duz

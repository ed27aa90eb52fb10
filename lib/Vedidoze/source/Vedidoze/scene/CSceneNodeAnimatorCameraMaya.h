// The orbit camera controller: the left button rotates around the target,
// the right button pans, the middle button (or left and right together)
// zooms. Each drag shows its offset while the button is held and commits it
// on release.
#pragma once

#include "scene/CameraControlMath.h"

#include "core/position2d.h"
#include "core/vector3d.h"
#include "scene/ISceneNodeAnimatorCameraMaya.h"

namespace duz
{
namespace gui
{
class ICursorControl;
}

namespace scene
{

class ICameraSceneNode;

class CSceneNodeAnimatorCameraMaya : public ISceneNodeAnimatorCameraMaya
{
public:
    // Holds one reference to the cursor control when one is given.
    CSceneNodeAnimatorCameraMaya(gui::ICursorControl* cursor, f32 rotateSpeed = -1500.0f, f32 zoomSpeed = 200.0f,
                                 f32 translationSpeed = 1500.0f);
    ~CSceneNodeAnimatorCameraMaya() override;

    void animateNode(ISceneNode* node, u32 timeMs) override;
    ISceneNodeAnimator* createClone() override;
    bool isEventReceiverEnabled() const override { return true; }
    bool OnEvent(const SEvent& event) override;
    ESCENE_NODE_ANIMATOR_TYPE getType() const override { return ESNAT_CAMERA_MAYA; }

    f32 getMoveSpeed() const override { return TranslateSpeed; }
    void setMoveSpeed(f32 speed) override { TranslateSpeed = speed; }
    f32 getRotateSpeed() const override { return RotateSpeed; }
    void setRotateSpeed(f32 speed) override { RotateSpeed = speed; }
    f32 getZoomSpeed() const override { return ZoomSpeed; }
    void setZoomSpeed(f32 speed) override { ZoomSpeed = speed; }

    // 0 left, 1 middle, 2 right.
    bool isMouseKeyDown(s32 key) const { return key >= 0 && key < 3 && MouseKeys[key]; }
    void allKeysUp();
    // The orbit angles and the zoom from the position and the target.
    void updateAnimationState();

    f32 getCurrentZoom() const { return CurrentZoom; }

private:
    bool MouseKeys[3] = {false, false, false};
    gui::ICursorControl* CursorControl;
    core::vector3df Pos;
    f32 ZoomSpeed;
    f32 RotateSpeed;
    f32 TranslateSpeed;
    cameracontrol::SOrbitDrag Drag;
    f32 CurrentZoom = 70.0f;
    f32 RotX = 0.0f;
    f32 RotY = 0.0f;
    core::vector3df Target;
    core::vector3df OldTarget;
    ICameraSceneNode* OldCamera = nullptr;
    core::position2df MousePos;
};

} // namespace scene
} // namespace duz

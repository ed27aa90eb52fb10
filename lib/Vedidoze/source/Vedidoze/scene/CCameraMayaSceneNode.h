// A camera with the orbit control built in: the same drags as the orbit
// controller animator, read from mouse events in screen pixels, with the
// yaw turning the other way.
#pragma once

#include "scene/CameraControlMath.h"

#include "core/position2d.h"
#include "scene/CCameraSceneNode.h"

namespace duz
{
namespace scene
{

class CCameraMayaSceneNode : public CCameraSceneNode
{
public:
    CCameraMayaSceneNode(s32 id, f32 rotateSpeed = -1500.0f, f32 zoomSpeed = 200.0f,
                         f32 translationSpeed = 1500.0f);
    ~CCameraMayaSceneNode() override = default;

    // Runs the orbit control, then the node's animators and children.
    void OnAnimate(u32 timeMs) override;
    bool animatesItself() const override { return true; }
    using CCameraSceneNode::setPosition;
    void setPosition(const core::vector3df& position) override;
    ESCENE_NODE_TYPE getType() const override { return ESNT_CAMERA_MAYA; }
    bool OnEvent(const SEvent& event) override;
    void setTarget(const core::vector3df& target) override;

    virtual void setRotateSpeed(f32 speed) { RotateSpeed = speed; }
    // The pan speed.
    virtual void setMoveSpeed(f32 speed) { TranslateSpeed = speed; }
    virtual f32 getRotateSpeed() { return RotateSpeed; }
    virtual f32 getMoveSpeed() { return TranslateSpeed; }

    bool isMouseKeyDown(s32 key) const { return key >= 0 && key < 3 && MouseKeys[key]; }
    void allKeysUp();
    void updateAnimationState();
    // One step of the orbit control.
    void animate();

    f32 getCurrentZoom() const { return CurrentZoom; }

private:
    bool MouseKeys[3] = {false, false, false};
    core::vector3df Pos;
    f32 ZoomSpeed;
    f32 RotateSpeed;
    f32 TranslateSpeed;
    cameracontrol::SOrbitDrag Drag;
    f32 CurrentZoom = 70.0f;
    f32 RotX = 0.0f;
    f32 RotY = 0.0f;
    core::vector3df OldTarget;
    core::position2df MousePos;
};

} // namespace scene
} // namespace duz

// The engine's camera node. Both of its matrices pass through the video
// driver's screen-orientation adjustment, so that the 3D picture follows the
// device's screen orientation.
#pragma once

#include "scene/ICameraSceneNode.h"

namespace duz
{
namespace scene
{

class CCameraSceneNode : public ICameraSceneNode
{
public:
    // Not attached: the projection has the 4/3 aspect and no orientation
    // adjustment until the node reaches a scene manager.
    CCameraSceneNode(s32 id, const core::vector3df& position = core::vector3df(0, 0, 0),
                     const core::vector3df& lookat = core::vector3df(0, 0, 100));

    void setProjectionMatrix(const core::matrix4& projection, bool isOrthogonal = false) override;
    const core::matrix4& getProjectionMatrix() const override;
    const core::matrix4& getViewMatrix() const override;
    // Offers the event to the animators that want events, in list order;
    // the first that uses it ends the walk.
    bool OnEvent(const SEvent& event) override;
    void setTarget(const core::vector3df& pos) override { Target = pos; }
    const core::vector3df& getTarget() const override { return Target; }
    void setUpVector(const core::vector3df& pos) override { UpVector = pos; }
    const core::vector3df& getUpVector() const override { return UpVector; }
    f32 getNearValue() const override { return ZNear; }
    f32 getFarValue() const override { return ZFar; }
    f32 getAspectRatio() const override { return Aspect; }
    f32 getFOV() const override { return Fovy; }
    void setNearValue(f32 zn) override;
    void setFarValue(f32 zf) override;
    void setAspectRatio(f32 aspect) override;
    void setFOV(f32 fovy) override;
    const SViewFrustum* getViewFrustum() const override { return &ViewArea; }
    void setInputReceiverEnabled(bool enabled) override { InputReceiverEnabled = enabled; }
    bool isInputReceiverEnabled() const override { return InputReceiverEnabled; }

    // Builds the view and the frustum, and registers for the camera pass
    // when this is the active camera.
    void OnRegisterSceneNode() override;
    // Hands the projection and the view to the driver.
    void render(void* renderData) override;
    const core::aabbox3d<f32>& getBoundingBox() const override { return ViewArea.boundingBox; }
    ESCENE_NODE_TYPE getType() const override { return ESNT_CAMERA; }
    // Takes the aspect ratio from the new manager's render target.
    void onChangedSceneManager() override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    // Orthographic: the half height of the view volume.
    virtual void setMAG(f32 mag);
    virtual void recalculateProjectionMatrix();

    // The frustum's planes and box from the view-projection matrix.
    void recalculateViewArea();

protected:
    // The render target's width over its height; 4/3 without a driver.
    f32 aspectOfRenderTarget() const;

    core::vector3df Target;
    core::vector3df UpVector;
    f32 Fovy;
    f32 Aspect;
    f32 ZNear;
    f32 ZFar;
    SViewFrustum ViewArea;
    bool InputReceiverEnabled = true;
};

} // namespace scene
} // namespace duz

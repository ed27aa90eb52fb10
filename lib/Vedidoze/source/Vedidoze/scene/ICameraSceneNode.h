// The camera interface: a scene node that owns the projection, builds the
// view from its position and target and the view frustum the scene is culled
// against, and hands input events to its animators.
#pragma once

#include "device/IEventReceiver.h"
#include "scene/ISceneNode.h"
#include "scene/SViewFrustum.h"

namespace duz
{
namespace scene
{

class ICameraSceneNode : public ISceneNode, public IEventReceiver
{
public:
    using ISceneNode::ISceneNode;

    // Takes the matrix as it is: no orientation adjustment, nothing else
    // recomputed.
    virtual void setProjectionMatrix(const core::matrix4& projection, bool isOrthogonal = false) = 0;
    virtual const core::matrix4& getProjectionMatrix() const = 0;
    virtual const core::matrix4& getViewMatrix() const = 0;
    bool OnEvent(const SEvent& event) override = 0;
    // Taken by the view at the next registration.
    virtual void setTarget(const core::vector3df& pos) = 0;
    virtual const core::vector3df& getTarget() const = 0;
    virtual const ISceneNode* getTargetNode() const { return nullptr; }
    virtual ISceneNode* getTargetNode() { return nullptr; }
    virtual void setUpVector(const core::vector3df& pos) = 0;
    virtual const core::vector3df& getUpVector() const = 0;
    virtual f32 getNearValue() const = 0;
    virtual f32 getFarValue() const = 0;
    virtual f32 getAspectRatio() const = 0;
    // Radians.
    virtual f32 getFOV() const = 0;
    virtual void setNearValue(f32 zn) = 0;
    virtual void setFarValue(f32 zf) = 0;
    virtual void setAspectRatio(f32 aspect) = 0;
    virtual void setFOV(f32 fovy) = 0;
    virtual const SViewFrustum* getViewFrustum() const = 0;
    // Whether events reach the camera's animators.
    virtual void setInputReceiverEnabled(bool enabled) = 0;
    virtual bool isInputReceiverEnabled() const = 0;
    virtual bool isOrthogonal() const { return IsOrthogonal; }

protected:
    bool IsOrthogonal = false;
};

} // namespace scene
} // namespace duz

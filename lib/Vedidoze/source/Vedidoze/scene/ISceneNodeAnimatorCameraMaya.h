// An orbit camera controller: mouse drags rotate, zoom and pan the camera
// around its target.
#pragma once

#include "scene/ISceneNodeAnimator.h"

namespace duz
{
namespace scene
{

class ISceneNodeAnimatorCameraMaya : public ISceneNodeAnimator
{
public:
    // The pan speed.
    virtual f32 getMoveSpeed() const = 0;
    virtual void setMoveSpeed(f32 speed) = 0;
    virtual f32 getRotateSpeed() const = 0;
    virtual void setRotateSpeed(f32 speed) = 0;
    virtual f32 getZoomSpeed() const = 0;
    virtual void setZoomSpeed(f32 speed) = 0;
};

} // namespace scene
} // namespace duz

// A first-person camera controller: the mouse turns the camera, keys walk,
// strafe and jump.
#pragma once

#include "scene/ISceneNodeAnimator.h"
#include "scene/SKeyMap.h"

namespace duz
{
namespace scene
{

class ISceneNodeAnimatorCameraFPS : public ISceneNodeAnimator
{
public:
    // Units per millisecond.
    virtual f32 getMoveSpeed() const = 0;
    virtual void setMoveSpeed(f32 speed) = 0;
    virtual f32 getRotateSpeed() const = 0;
    virtual void setRotateSpeed(f32 speed) = 0;
    // Keeps the entries whose action is one of the five, in order.
    virtual void setKeyMap(SKeyMap* map, u32 count) = 0;
    virtual void setVerticalMovement(bool allow) = 0;
};

} // namespace scene
} // namespace duz

// The scene manager's stock animators and the cameras that come with a
// controller animator.
#include "scene/CSceneManager.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneNodeAnimatorCameraFPS.h"
#include "scene/CSceneNodeAnimatorCameraMaya.h"
#include "scene/CSceneNodeAnimatorDelete.h"
#include "scene/CSceneNodeAnimatorFlyCircle.h"
#include "scene/CSceneNodeAnimatorFlyStraight.h"
#include "scene/CSceneNodeAnimatorFollowSpline.h"
#include "scene/CSceneNodeAnimatorRotation.h"
#include "scene/CSceneNodeAnimatorTexture.h"

namespace duz
{
namespace scene
{

// Builds the stock animators and two ready-made cameras. A camera is hung below the given parent
// or the root, gets its controller animator, gives up its creation reference and becomes the
// active camera, so the returned pointer is kept alive by the scene and must not be dropped by the
// caller. The create functions instead return an unattached animator whose creation reference
// belongs to the caller. Most of them stamp it with the current timer value, so its time starts at
// creation and not when it is added to a node.
ICameraSceneNode* CSceneManager::addCameraSceneNodeMaya(ISceneNode* parent, f32 rotateSpeed, f32 zoomSpeed,
                                                        f32 translationSpeed, s32 id)
{
    CCameraSceneNode* camera = DUZ_NEW CCameraSceneNode(id, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
    (parent ? parent : getRootSceneNode())->addChild(camera);
    ISceneNodeAnimator* controller =
        DUZ_NEW CSceneNodeAnimatorCameraMaya(CursorControl, rotateSpeed, zoomSpeed, translationSpeed);
    camera->addAnimator(controller);
    // The camera now holds the controller, so the creation reference can go; without this drop the
    // animator would outlive its camera.
    controller->drop();
    camera->drop();
    setActiveCamera(camera);
    return camera;
}

ICameraSceneNode* CSceneManager::addCameraSceneNodeFPS(ISceneNode* parent, f32 rotateSpeed, f32 moveSpeed, s32 id,
                                                       SKeyMap* keyMapArray, s32 keyMapSize,
                                                       bool noVerticalMovement, f32 jumpSpeed)
{
    CCameraSceneNode* camera = DUZ_NEW CCameraSceneNode(id, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
    (parent ? parent : getRootSceneNode())->addChild(camera);
    // A negative key count is passed on as 0; cast directly, -1 would become 4294967295 and the
    // key map would be read far past its end.
    ISceneNodeAnimator* controller = DUZ_NEW CSceneNodeAnimatorCameraFPS(
        CursorControl, rotateSpeed, moveSpeed, jumpSpeed, keyMapArray,
        keyMapSize > 0 ? static_cast<u32>(keyMapSize) : 0u, noVerticalMovement);
    camera->addAnimator(controller);
    controller->drop();
    camera->drop();
    setActiveCamera(camera);
    return camera;
}

ISceneNodeAnimator* CSceneManager::createRotationAnimator(const core::vector3df& rotation)
{
    // The three components go to the quaternion constructor as they are, with no unit conversion
    // here.
    return DUZ_NEW CSceneNodeAnimatorRotation(os::Timer::getTime(), core::quaternion(rotation.X, rotation.Y, rotation.Z));
}

ISceneNodeAnimator* CSceneManager::createFlyCircleAnimator(const core::vector3df& center, f32 radius, f32 speed,
                                                           const core::vector3df& direction)
{
    return DUZ_NEW CSceneNodeAnimatorFlyCircle(os::Timer::getTime(), center, radius, speed, direction);
}

ISceneNodeAnimator* CSceneManager::createFlyStraightAnimator(const core::vector3df& startPoint,
                                                             const core::vector3df& endPoint, u32 timeForWay,
                                                             bool loop)
{
    return DUZ_NEW CSceneNodeAnimatorFlyStraight(startPoint, endPoint, timeForWay, loop, os::Timer::getTime());
}

ISceneNodeAnimator* CSceneManager::createTextureAnimator(const core::array<video::ITexture*>& textures,
                                                         s32 timePerFrame, bool loop)
{
    return DUZ_NEW CSceneNodeAnimatorTexture(textures, timePerFrame, loop, os::Timer::getTime());
}

ISceneNodeAnimator* CSceneManager::createDeleteAnimator(u32 timeMs)
{
    // The animator gets an absolute deadline, not a duration: at timer value 5000 with timeMs 2000
    // it is handed 7000. It also receives this manager.
    return DUZ_NEW CSceneNodeAnimatorDelete(this, os::Timer::getTime() + timeMs);
}

ISceneNodeAnimator* CSceneManager::createFollowSplineAnimator(s32 startTime,
                                                              const core::array<core::vector3df>& points, f32 speed,
                                                              f32 tightness)
{
    // Here the start time is the caller's own and the timer is not consulted, so it can differ
    // from the moment of creation.
    return DUZ_NEW CSceneNodeAnimatorFollowSpline(static_cast<u32>(startTime), points, speed, tightness);
}

} // namespace scene
} // namespace duz

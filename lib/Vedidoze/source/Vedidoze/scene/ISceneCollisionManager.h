// Ray picking and screen projection in the scene.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/line3d.h"
#include "core/position2d.h"
#include "core/triangle3d.h"

namespace duz
{
namespace scene
{

class ICameraSceneNode;
class ISceneNode;
class ITriangleSelector;

class ISceneCollisionManager : public virtual IReferenceCounted
{
public:
    // The nearest point where the segment meets a triangle of the selector;
    // false with both outputs untouched when there is none.
    virtual bool getCollisionPoint(const core::line3d<f32>& ray, ITriangleSelector* selector,
                                   core::vector3df& outIntersection, core::triangle3df& outTriangle) = 0;
    // Where an ellipsoid of the given radii ends up after moving by velocity
    // and then by gravity, sliding along the selector's triangles. Without a
    // selector or with a radius component of 0: position, outputs untouched.
    virtual core::vector3df getCollisionResultPosition(ITriangleSelector* selector, const core::vector3df& position,
                                                       const core::vector3df& radius,
                                                       const core::vector3df& velocity,
                                                       core::triangle3df& outTriangle, bool& outFalling,
                                                       f32 slidingSpeed = 0.0005f,
                                                       const core::vector3df& gravity = core::vector3df(0, 0, 0)) = 0;
    // The segment from the camera through the screen point to the far plane
    // (null camera: the active camera); (0,0,0)-(0,0,0) without one.
    virtual core::line3d<f32> getRayFromScreenCoordinates(core::position2d<s32> pos,
                                                          ICameraSceneNode* camera = nullptr) = 0;
    // The screen point of a world position (null camera: the active camera);
    // (-1000, -1000) without one, (-10000, -10000) behind the camera.
    virtual core::position2d<s32> getScreenCoordinatesFrom3DPosition(core::vector3df pos,
                                                                     ICameraSceneNode* camera = nullptr) = 0;
    // The node whose bounding box the ray under the screen point picks.
    virtual ISceneNode* getSceneNodeFromScreenCoordinatesBB(core::position2d<s32> pos, s32 idBitMask = 0,
                                                            bool noDebugObjects = false) = 0;
    // The node of root's subtree (null: the scene's root) whose bounding box
    // the ray hits with the nearest farthest corner.
    virtual ISceneNode* getSceneNodeFromRayBB(core::line3d<f32> ray, s32 idBitMask = 0,
                                              bool noDebugObjects = false, ISceneNode* root = nullptr) = 0;
    // The same along the camera's view line up to its far value.
    virtual ISceneNode* getSceneNodeFromCameraBB(ICameraSceneNode* camera, s32 idBitMask = 0,
                                                 bool noDebugObjects = false) = 0;
};

} // namespace scene
} // namespace duz

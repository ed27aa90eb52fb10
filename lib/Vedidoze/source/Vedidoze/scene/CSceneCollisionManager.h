// The scene manager's collision manager: picking through the scene's
// active camera and video driver.
#pragma once

#include "core/array.h"
#include "scene/ISceneCollisionManager.h"

namespace duz
{
namespace video
{
class IVideoDriver;
}

namespace scene
{

class ISceneManager;

class CSceneCollisionManager : public ISceneCollisionManager
{
public:
    // Keeps both; only the driver is grabbed (the manager owns this object).
    CSceneCollisionManager(ISceneManager* manager, video::IVideoDriver* driver);
    ~CSceneCollisionManager() override;

    bool getCollisionPoint(const core::line3d<f32>& ray, ITriangleSelector* selector, core::vector3df& outIntersection,
                           core::triangle3df& outTriangle) override;
    core::vector3df getCollisionResultPosition(ITriangleSelector* selector, const core::vector3df& position,
                                               const core::vector3df& radius, const core::vector3df& velocity,
                                               core::triangle3df& outTriangle, bool& outFalling,
                                               f32 slidingSpeed = 0.0005f,
                                               const core::vector3df& gravity = core::vector3df(0, 0, 0)) override;
    core::line3d<f32> getRayFromScreenCoordinates(core::position2d<s32> pos,
                                                  ICameraSceneNode* camera = nullptr) override;
    core::position2d<s32> getScreenCoordinatesFrom3DPosition(core::vector3df pos,
                                                             ICameraSceneNode* camera = nullptr) override;
    ISceneNode* getSceneNodeFromScreenCoordinatesBB(core::position2d<s32> pos, s32 idBitMask = 0,
                                                    bool noDebugObjects = false) override;
    ISceneNode* getSceneNodeFromRayBB(core::line3d<f32> ray, s32 idBitMask = 0, bool noDebugObjects = false,
                                      ISceneNode* root = nullptr) override;
    ISceneNode* getSceneNodeFromCameraBB(ICameraSceneNode* camera, s32 idBitMask = 0,
                                         bool noDebugObjects = false) override;

    // Searches root's children and their subtrees: a node is tested before
    // its children, each in its own object space.
    void getPickedNodeBB(ISceneNode* root, const core::line3d<f32>& ray, s32 idBitMask, bool noDebugObjects,
                         f32& outBestDistance, ISceneNode*& outBestNode);

    // The state of one sliding query (world and ellipsoid space).
    struct SCollisionData
    {
        core::vector3df radius;
        core::vector3df worldVelocity;
        core::vector3df worldPosition;
        core::vector3df velocity;
        core::vector3df normalizedVelocity;
        core::vector3df basePoint;
        bool foundCollision = false;
        f32 nearestDistance = 0.0f;
        core::vector3df intersectionPoint;
        core::triangle3df intersectionTriangle;
        s32 triangleHits = 0;
        f32 slidingSpeed = 0.0f;
        ITriangleSelector* selector = nullptr;
    };

    // Moves the ellipsoid by velocity, then by gravity, sliding along what
    // it meets; the final world position.
    core::vector3df collideEllipsoidWithWorld(ITriangleSelector* selector, const core::vector3df& position,
                                              const core::vector3df& radius, const core::vector3df& velocity,
                                              f32 slidingSpeed, const core::vector3df& gravity,
                                              core::triangle3df& outTriangle, bool& outFalling);
    core::vector3df collideWithWorld(s32 recursionDepth, SCollisionData& data, core::vector3df p,
                                     core::vector3df vel);
    static void testTriangleIntersection(SCollisionData* data, const core::triangle3df& triangle);
    // The smallest root of a·t² + b·t + c strictly between 0 and maxR.
    static bool getLowestRoot(f32 a, f32 b, f32 c, f32 maxR, f32* root);

private:
    ISceneManager* SceneManager;
    video::IVideoDriver* Driver;
    // Reused by getCollisionPoint; it only grows.
    core::array<core::triangle3df> ScratchTriangles;
};

} // namespace scene
} // namespace duz

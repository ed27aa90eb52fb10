#include "scene/CSceneCollisionManager.h"

#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "scene/ITriangleSelector.h"
#include "scene/SViewFrustum.h"
#include "scene/nodeTransformInverse.h"
#include "video/IVideoDriver.h"

#include <cmath>

namespace duz
{
namespace scene
{

namespace
{

const f32 PickFarthest = 3.40282347e+38f;

// All three corners on the far side of one face of the ray's box.
bool pickTriangleBeyondBox(const core::triangle3df& t, const core::aabbox3d<f32>& b)
{
    const core::vector3df& p = t.pointA;
    const core::vector3df& q = t.pointB;
    const core::vector3df& r = t.pointC;
    return (p.X < b.MinEdge.X && q.X < b.MinEdge.X && r.X < b.MinEdge.X) ||
           (p.X > b.MaxEdge.X && q.X > b.MaxEdge.X && r.X > b.MaxEdge.X) ||
           (p.Y < b.MinEdge.Y && q.Y < b.MinEdge.Y && r.Y < b.MinEdge.Y) ||
           (p.Y > b.MaxEdge.Y && q.Y > b.MaxEdge.Y && r.Y > b.MaxEdge.Y) ||
           (p.Z < b.MinEdge.Z && q.Z < b.MinEdge.Z && r.Z < b.MinEdge.Z) ||
           (p.Z > b.MaxEdge.Z && q.Z > b.MaxEdge.Z && r.Z > b.MaxEdge.Z);
}

// The squared distance from p to the box of the triangle's corners: no
// point of the triangle is nearer.
f32 pickDistanceToTriangleBoxSQ(const core::vector3df& p, const core::triangle3df& t)
{
    core::aabbox3d<f32> box(t.pointA);
    box.addInternalPoint(t.pointB);
    box.addInternalPoint(t.pointC);
    const f32 dx = p.X < box.MinEdge.X ? box.MinEdge.X - p.X : (p.X > box.MaxEdge.X ? p.X - box.MaxEdge.X : 0.0f);
    const f32 dy = p.Y < box.MinEdge.Y ? box.MinEdge.Y - p.Y : (p.Y > box.MaxEdge.Y ? p.Y - box.MaxEdge.Y : 0.0f);
    const f32 dz = p.Z < box.MinEdge.Z ? box.MinEdge.Z - p.Z : (p.Z > box.MaxEdge.Z ? p.Z - box.MaxEdge.Z : 0.0f);
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

CSceneCollisionManager::CSceneCollisionManager(ISceneManager* manager, video::IVideoDriver* driver)
    : SceneManager(manager), Driver(driver)
{
    ScratchTriangles.set_granularity(1);
    if (Driver)
        Driver->grab();
}

CSceneCollisionManager::~CSceneCollisionManager()
{
    if (Driver)
        Driver->drop();
}

bool CSceneCollisionManager::getCollisionPoint(const core::line3d<f32>& ray, ITriangleSelector* selector,
                                               core::vector3df& outIntersection, core::triangle3df& outTriangle)
{
    if (!selector)
        return false;

    const s32 room = selector->getTriangleCount();
    if (room <= 0)
        return false;
    if (ScratchTriangles.size() < static_cast<u32>(room))
        ScratchTriangles.set_used(static_cast<u32>(room));
    s32 count = 0;
    selector->getTriangles(ScratchTriangles.pointer(), room, count, ray, nullptr);

    const core::vector3df dir = core::vector3df(ray.getVector()).normalize();
    const f32 rayLengthSq = ray.getLengthSQ();
    f32 nearest = PickFarthest;
    core::aabbox3d<f32> rayBox(ray.start);
    rayBox.addInternalPoint(ray.end);

    bool found = false;
    for (s32 i = 0; i < count; ++i)
    {
        const core::triangle3df& t = ScratchTriangles[static_cast<u32>(i)];
        if (pickTriangleBeyondBox(t, rayBox))
            continue;
        // Corner distances are no bound for a large triangle's inside, which
        // may pass right by the start; the distance to its box is.
        if (pickDistanceToTriangleBoxSQ(ray.start, t) >= nearest)
            continue;

        core::vector3df point;
        if (!t.getIntersectionWithLine(ray.start, dir, point))
            continue;
        const f32 d1 = point.getDistanceFromSQ(ray.start);
        const f32 d2 = point.getDistanceFromSQ(ray.end);
        if (d1 < rayLengthSq && d2 < rayLengthSq && d1 < nearest)
        {
            nearest = d1;
            outIntersection = point;
            outTriangle = t;
            found = true;
        }
    }
    return found;
}

core::vector3df CSceneCollisionManager::getCollisionResultPosition(
    ITriangleSelector* selector, const core::vector3df& position, const core::vector3df& radius,
    const core::vector3df& /*velocity*/, core::triangle3df& /*outTriangle*/, bool& /*outFalling*/,
    f32 /*slidingSpeed*/, const core::vector3df& /*gravity*/)
{
    if (!selector || radius.X == 0.0f || radius.Y == 0.0f || radius.Z == 0.0f)
        return position;
    // The sliding response comes with the collision-response animator; until
    // then the ellipsoid stays where it is.
    return position;
}

core::line3d<f32> CSceneCollisionManager::getRayFromScreenCoordinates(core::position2d<s32> pos,
                                                                      ICameraSceneNode* camera)
{
    core::line3d<f32> ln(0, 0, 0, 0, 0, 0);
    if (!SceneManager || !Driver)
        return ln;
    // Touch positions come in the orientation the user sees; the scene is
    // rendered in the driver's own frame.
    Driver->Orientation3D_ScreenPos2Internal(pos.X, pos.Y);

    if (!camera)
        camera = SceneManager->getActiveCamera();
    if (!camera)
        return ln;

    const SViewFrustum* f = camera->getViewFrustum();
    const core::plane3d<f32>& farPlane = f->planes[SViewFrustum::VF_FAR_PLANE];
    const core::plane3d<f32>& top = f->planes[SViewFrustum::VF_TOP_PLANE];
    const core::plane3d<f32>& bottom = f->planes[SViewFrustum::VF_BOTTOM_PLANE];
    const core::plane3d<f32>& left = f->planes[SViewFrustum::VF_LEFT_PLANE];
    const core::plane3d<f32>& right = f->planes[SViewFrustum::VF_RIGHT_PLANE];

    core::vector3df farLeftUp(0, 0, 0), farRightUp(0, 0, 0), farLeftDown(0, 0, 0);
    if (!farPlane.getIntersectionWithPlanes(top, left, farLeftUp))
        farLeftUp.set(0, 0, 0);
    if (!farPlane.getIntersectionWithPlanes(top, right, farRightUp))
        farRightUp.set(0, 0, 0);
    if (!farPlane.getIntersectionWithPlanes(bottom, left, farLeftDown))
        farLeftDown.set(0, 0, 0);

    const core::vector3df leftToRight = farRightUp - farLeftUp;
    const core::vector3df upToDown = farLeftDown - farLeftUp;

    const core::rect<s32>& viewPort = Driver->getViewPort();
    const s32 width = viewPort.LowerRightCorner.X - viewPort.UpperLeftCorner.X;
    const s32 height = viewPort.LowerRightCorner.Y - viewPort.UpperLeftCorner.Y;
    // An empty view port has no pixels to map.
    if (width <= 0 || height <= 0)
        return ln;
    const f32 dx = static_cast<f32>(pos.X) / static_cast<f32>(width);
    const f32 dy = static_cast<f32>(pos.Y) / static_cast<f32>(height);

    if (camera->isOrthogonal())
        ln.start = f->cameraPosition + leftToRight * (dx - 0.5f) + upToDown * (dy - 0.5f);
    else
        ln.start = f->cameraPosition;
    ln.end = farLeftUp + leftToRight * dx + upToDown * dy;
    return ln;
}

core::position2d<s32> CSceneCollisionManager::getScreenCoordinatesFrom3DPosition(core::vector3df pos,
                                                                                 ICameraSceneNode* camera)
{
    if (!SceneManager || !Driver)
        return core::position2d<s32>(-1000, -1000);
    if (!camera)
        camera = SceneManager->getActiveCamera();
    if (!camera)
        return core::position2d<s32>(-1000, -1000);

    const core::rect<s32>& viewPort = Driver->getViewPort();
    const s32 halfWidth = (viewPort.LowerRightCorner.X - viewPort.UpperLeftCorner.X) / 2;
    const s32 halfHeight = (viewPort.LowerRightCorner.Y - viewPort.UpperLeftCorner.Y) / 2;

    core::matrix4 m = camera->getProjectionMatrix();
    m *= camera->getViewMatrix();

    const f32 tx = m[0] * pos.X + m[4] * pos.Y + m[8] * pos.Z + m[12];
    const f32 ty = m[1] * pos.X + m[5] * pos.Y + m[9] * pos.Z + m[13];
    const f32 w = m[3] * pos.X + m[7] * pos.Y + m[11] * pos.Z + m[15];
    if (w < 0.0f)
        return core::position2d<s32>(-10000, -10000);
    const f32 zDiv = w == 0.0f ? 1.0f : 1.0f / w;

    s32 x = halfWidth + static_cast<s32>(std::floor(halfWidth * tx * zDiv + 0.5f));
    s32 y = halfHeight - static_cast<s32>(std::floor(halfHeight * ty * zDiv + 0.5f));
    Driver->Orientation3D_Internal2ScreenPos(x, y);
    return core::position2d<s32>(x, y);
}

ISceneNode* CSceneCollisionManager::getSceneNodeFromScreenCoordinatesBB(core::position2d<s32> pos, s32 idBitMask,
                                                                        bool noDebugObjects)
{
    const core::line3d<f32> ray = getRayFromScreenCoordinates(pos, nullptr);
    if (ray.start.equals(ray.end))
        return nullptr;
    return getSceneNodeFromRayBB(ray, idBitMask, noDebugObjects, nullptr);
}

ISceneNode* CSceneCollisionManager::getSceneNodeFromCameraBB(ICameraSceneNode* camera, s32 idBitMask,
                                                             bool noDebugObjects)
{
    if (!camera)
        return nullptr;
    const core::vector3df start = camera->getAbsolutePosition();
    const core::vector3df direction = core::vector3df(camera->getTarget() - start).normalize();
    const core::vector3df end = start + direction * camera->getFarValue();
    return getSceneNodeFromRayBB(core::line3d<f32>(start, end), idBitMask, noDebugObjects, nullptr);
}

ISceneNode* CSceneCollisionManager::getSceneNodeFromRayBB(core::line3d<f32> ray, s32 idBitMask,
                                                          bool noDebugObjects, ISceneNode* root)
{
    f32 bestDistance = PickFarthest;
    ISceneNode* bestNode = nullptr;
    if (!root && SceneManager)
        root = SceneManager->getRootSceneNode();
    if (root)
        getPickedNodeBB(root, ray, idBitMask, noDebugObjects, bestDistance, bestNode);
    return bestNode;
}

void CSceneCollisionManager::getPickedNodeBB(ISceneNode* root, const core::line3d<f32>& ray, s32 idBitMask,
                                             bool noDebugObjects, f32& outBestDistance, ISceneNode*& outBestNode)
{
    const core::list<ISceneNode*>& children = root->getChildren();
    for (core::list<ISceneNode*>::ConstIterator it = children.begin(); it != children.end(); ++it)
    {
        ISceneNode* current = *it;
        if (!current->isVisible())
            continue;

        const bool filtered = (noDebugObjects && current->isDebugObject()) ||
                              (idBitMask != 0 && (current->getID() & idBitMask) == 0);
        if (!filtered)
        {
            core::matrix4 inverse;
            // A flattened node has no object space to test in: neither it
            // nor anything below it can be picked.
            if (!nodexform::invertNodeTransformation(current->getAbsoluteTransformation(), inverse))
                continue;

            core::line3d<f32> local;
            inverse.transformVect(local.start, ray.start);
            inverse.transformVect(local.end, ray.end);
            const core::aabbox3d<f32>& box = current->getBoundingBox();
            if (box.intersectsWithLine(local))
            {
                core::vector3df corners[8];
                box.getEdges(corners);
                f32 distance = 0.0f;
                for (const core::vector3df& corner : corners)
                {
                    const f32 d = corner.getDistanceFromSQ(local.start);
                    if (d > distance)
                        distance = d;
                }
                if (distance < outBestDistance)
                {
                    outBestDistance = distance;
                    outBestNode = current;
                }
            }
        }
        getPickedNodeBB(current, ray, idBitMask, noDebugObjects, outBestDistance, outBestNode);
    }
}

} // namespace scene
} // namespace duz

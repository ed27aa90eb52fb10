/*
 * Answers collision and picking questions: where a ray meets a selector's triangles, where a
 * moving ellipsoid comes to rest, and which scene node lies under a ray or a screen point. The
 * ellipsoid is treated as a unit sphere by dividing space by its radius; collideWithWorld sweeps
 * it, testTriangleIntersection records the nearest contact in the shared SCollisionData, and the
 * sweep repeats along the surface it met. Screen picking builds a ray from the camera's frustum
 * and walks the node tree, testing bounding boxes. The triangle queries share ScratchTriangles, so
 * its contents hold only until the next query.
 */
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

// The starting value of the nearest-so-far searches, large enough for any ordinary hit to replace
// it.
const f32 PickFarthest = 3.40282347e+38f;

// All three corners on the far side of one face of the ray's box.
bool pickTriangleBeyondBox(const core::triangle3df& t, const core::aabbox3d<f32>& b)
{
    const core::vector3df& p = t.pointA;
    const core::vector3df& q = t.pointB;
    const core::vector3df& r = t.pointC;
    // The comparisons are strict, so a triangle that just touches the box is kept. That matters
    // for a ray along an axis, whose box has no thickness. A false result does not prove a
    // crossing; it only means the exact test is still needed.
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
    // On each axis the gap is 0 while p lies between the two faces. For p at the origin and a box
    // with X 3 to 5, Y 4 to 6 and Z -1 to 1, the gaps are 3, 4 and 0, and the result is 25.
    const f32 dx = p.X < box.MinEdge.X ? box.MinEdge.X - p.X : (p.X > box.MaxEdge.X ? p.X - box.MaxEdge.X : 0.0f);
    const f32 dy = p.Y < box.MinEdge.Y ? box.MinEdge.Y - p.Y : (p.Y > box.MaxEdge.Y ? p.Y - box.MaxEdge.Y : 0.0f);
    const f32 dz = p.Z < box.MinEdge.Z ? box.MinEdge.Z - p.Z : (p.Z > box.MaxEdge.Z ? p.Z - box.MaxEdge.Z : 0.0f);
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

// The driver is grabbed here and dropped in the destructor, and may be null. No reference is taken
// on the scene manager, so it has to outlive this object.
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

// Finds the hit nearest to the start of the ray. The output arguments are written only when a hit
// is found, so the caller must look at the result before using them.
bool CSceneCollisionManager::getCollisionPoint(const core::line3d<f32>& ray, ITriangleSelector* selector,
                                               core::vector3df& outIntersection, core::triangle3df& outTriangle)
{
    if (!selector)
        return false;

    const s32 room = selector->getTriangleCount();
    if (room <= 0)
        return false;
    // The array grows and is not shrunk, so it may be longer than this query needs. Entries from
    // count onwards are left over from earlier queries and must not be read.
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
        // The intersection is with an endless line, and the two length tests cut it down to the
        // segment. For a ray from X = 0 to 10, a hit at 12 fails on d1 (144 against 100) and one
        // at -1 fails on d2 (121 against 100). Hits exactly on either end are left out, and a ray
        // of zero length finds nothing.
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
    const core::vector3df& velocity, core::triangle3df& outTriangle, bool& outFalling, f32 slidingSpeed,
    const core::vector3df& gravity)
{
    return collideEllipsoidWithWorld(selector, position, radius, velocity, slidingSpeed, gravity, outTriangle,
                                     outFalling);
}

// ---- ellipsoid sliding ----

core::vector3df CSceneCollisionManager::collideEllipsoidWithWorld(ITriangleSelector* selector,
                                                                  const core::vector3df& position,
                                                                  const core::vector3df& radius,
                                                                  const core::vector3df& velocity, f32 slidingSpeed,
                                                                  const core::vector3df& gravity,
                                                                  core::triangle3df& outTriangle, bool& outFalling)
{
    // A radius of 0 on any axis would divide by zero below. The position comes back unchanged, and
    // outTriangle and outFalling keep whatever the caller had in them.
    if (!selector || radius.X == 0.0f || radius.Y == 0.0f || radius.Z == 0.0f)
        return position;

    SCollisionData data;
    data.radius = radius;
    data.worldVelocity = velocity;
    data.worldPosition = position;
    data.nearestDistance = 3.40282347e+38f;
    data.slidingSpeed = slidingSpeed;
    data.selector = selector;

    // Dividing by the radius turns the ellipsoid into a sphere of radius 1: with radius (2, 4, 2),
    // position (10, 8, 6) becomes (5, 2, 3). The world values stay in data because the triangle
    // query needs a box in world space.
    core::vector3df result = collideWithWorld(0, data, position / radius, velocity / radius);
    outFalling = false;

    const bool hasGravity = !(gravity.X > -0.000001f && gravity.X < 0.000001f && gravity.Y > -0.000001f &&
                              gravity.Y < 0.000001f && gravity.Z > -0.000001f && gravity.Z < 0.000001f);
    if (hasGravity)
    {
        // Gravity is a second sweep that starts where the first one ended. The world values must
        // be brought up to date for its query box, and the hit count cleared, so that outFalling
        // reports on the gravity sweep alone.
        data.worldPosition = result * radius;
        data.worldVelocity = gravity;
        data.triangleHits = 0;
        result = collideWithWorld(0, data, result, gravity / radius);
        outFalling = data.triangleHits == 0;
    }

    // After a gravity sweep the count covers that sweep only. The recorded triangle is still in
    // the sphere's space and is multiplied by the radius to bring it back to the world.
    if (data.triangleHits > 0)
    {
        outTriangle = data.intersectionTriangle;
        outTriangle.pointA *= radius;
        outTriangle.pointB *= radius;
        outTriangle.pointC *= radius;
    }
    return result * radius;
}

// Moves the unit sphere from p by vel and returns where it stops, calling itself for each slide
// along a surface. p and vel are in the sphere's space, while worldPosition and worldVelocity stay
// fixed over the whole recursion.
core::vector3df CSceneCollisionManager::collideWithWorld(s32 recursionDepth, SCollisionData& data,
                                                         core::vector3df p, core::vector3df vel)
{
    // Depths 0 to 5 allow six sweeps. The limit ends the recursion in a corner where each slide
    // runs into the next wall.
    if (recursionDepth > 5)
        return p;

    data.velocity = vel;
    data.normalizedVelocity = vel;
    if (vel.getLengthSQ() != 0.0f)
        data.normalizedVelocity.normalize();
    // Distance and flag start again for each sweep, while triangleHits is left alone and so adds
    // up over all the slides of one movement.
    data.basePoint = p;
    data.nearestDistance = 3.40282347e+38f;
    data.foundCollision = false;

    // The box any step of the pass can reach: a slide turns the movement
    // but never lengthens it, so the start widened by the whole movement
    // and the radius holds every wall a slide may meet (the box of the
    // unslid movement alone let slides pass through walls outside it).
    const core::vector3df& start = data.worldPosition;
    const f32 reach = data.worldVelocity.getLength();
    const core::vector3df widen(std::fabs(data.radius.X) + reach, std::fabs(data.radius.Y) + reach,
                                std::fabs(data.radius.Z) + reach);
    core::aabbox3df box(start);
    box.MinEdge -= widen;
    box.MaxEdge += widen;

    const s32 total = data.selector->getTriangleCount();
    if (total > 0 && ScratchTriangles.size() < static_cast<u32>(total))
        ScratchTriangles.set_used(static_cast<u32>(total));
    // The selector is queried with a world-space box but hands back triangles scaled by 1 /
    // radius, the same space as p and vel. A radius of 2 halves the coordinates on that axis.
    core::matrix4 scale;
    scale.setScale(core::vector3df(1.0f / data.radius.X, 1.0f / data.radius.Y, 1.0f / data.radius.Z));
    s32 count = 0;
    if (total > 0)
        data.selector->getTriangles(ScratchTriangles.pointer(), total, count, box, &scale);
    for (s32 i = 0; i < count; ++i)
        testTriangleIntersection(&data, ScratchTriangles[i]);

    if (!data.foundCollision)
        return p + vel;

    const core::vector3df destination = p + vel;
    core::vector3df newBase = p;
    // Stops short of the contact by slidingSpeed, so the next sweep does not start touching the
    // surface: a contact at distance 2 with a slidingSpeed of 0.01 moves the sphere by 1.99. The
    // contact point is drawn back by the same amount, which keeps the direction from it to the
    // centre correct. When the contact is closer than that, the sphere stays at p.
    if (data.nearestDistance >= data.slidingSpeed)
    {
        core::vector3df d = vel;
        d.setLength(data.nearestDistance - data.slidingSpeed);
        newBase = data.basePoint + d;
        d.normalize();
        data.intersectionPoint -= d * data.slidingSpeed;
    }

    // The slide follows the plane through the contact point, at right angles to the line to the
    // sphere's centre. The unused movement is projected onto it: with the contact at the origin, a
    // normal of (0, 1, 0) and a destination of (3, -0.5, 0), the new velocity is (3, 0, 0).
    const core::vector3df origin = data.intersectionPoint;
    core::vector3df normal = newBase - data.intersectionPoint;
    normal.normalize();
    const core::vector3df newDestination = destination - normal * (normal.dotProduct(destination) - normal.dotProduct(origin));
    const core::vector3df newVelocity = newDestination - data.intersectionPoint;
    // A remainder shorter than slidingSpeed is dropped, which ends the recursion when the sphere
    // runs straight into a wall.
    if (newVelocity.getLength() < data.slidingSpeed)
        return newBase;
    return collideWithWorld(recursionDepth + 1, data, newBase, newVelocity);
}

// Sweeps the unit sphere against one triangle, first its face and then its corners and edges, and
// updates data if the contact is nearer than the one recorded. The triangle must already be in the
// sphere's space.
void CSceneCollisionManager::testTriangleIntersection(SCollisionData* data, const core::triangle3df& triangle)
{
    const core::vector3df& A = triangle.pointA;
    const core::vector3df& B = triangle.pointB;
    const core::vector3df& C = triangle.pointC;
    core::vector3df N = (C - A).crossProduct(B - A);
    if (N.getLengthSQ() != 0.0f)
        N.normalize();

    // Triangles facing along the movement are ignored, so a wall stops the sphere from one side
    // only. The negated comparison also rejects NaN.
    const f32 facing = N.dotProduct(data->normalizedVelocity);
    if (!(facing <= 0.0f))
        return;

    const f32 signedDistance = N.dotProduct(data->basePoint) - N.dotProduct(A);
    const f32 normalDotVelocity = N.dotProduct(data->velocity);
    bool embedded = false;
    f32 t0 = 0.0f;
    // Movement parallel to the plane never changes the distance to it. At 1 or more the sphere
    // cannot reach the triangle; below that it cuts the plane during the whole move, so there is
    // no first touch of the face and only corners and edges are tested.
    if (std::fabs(normalDotVelocity) <= 0.000001f)
    {
        if (std::fabs(signedDistance) >= 1.0f)
            return;
        embedded = true;
    }
    else
    {
        // The sphere cuts the plane while its centre is within 1 of it, and t0 and t1 are the
        // start and end of that span as fractions of the move. A distance of 3 and an approach of
        // -4 give 1 and 0.5, swapped to 0.5 and 1: the touch comes halfway. A span outside 0 to 1
        // is no contact in this move.
        t0 = (-1.0f - signedDistance) / normalDotVelocity;
        f32 t1 = (1.0f - signedDistance) / normalDotVelocity;
        if (t0 > t1)
        {
            const f32 swap = t0;
            t0 = t1;
            t1 = swap;
        }
        if (t0 > 1.0f || t1 < 0.0f)
            return;
        if (t0 < 0.0f)
            t0 = 0.0f;
        if (t0 > 1.0f)
            t0 = 1.0f;
    }

    f32 t = 1.0f;
    bool found = false;
    core::vector3df contact;

    if (!embedded)
    {
        // pt is the point of the sphere that meets the plane first. The inside test is barycentric
        // without the division: x and y must not be negative, and their sum must stay below the
        // common denominator. For A (0, 0), B (1, 0), C (0, 1) and pt (0.25, 0.25), x and y are
        // 0.25 and z is -0.5, so it is inside.
        const core::vector3df pt = data->basePoint - N + data->velocity * t0;
        const core::vector3df f = B - A, g = C - A, q = pt - A;
        const f32 a = f.dotProduct(f), b = f.dotProduct(g), c = g.dotProduct(g);
        const f32 d = q.dotProduct(f), e = q.dotProduct(g);
        const f32 x = d * c - e * b;
        const f32 y = e * a - d * b;
        const f32 z = x + y - (a * c - b * b);
        if (std::signbit(z) && !std::signbit(x) && !std::signbit(y))
        {
            found = true;
            t = t0;
            contact = pt;
        }
    }

    if (!found)
    {
        const core::vector3df& velocity = data->velocity;
        const core::vector3df& base = data->basePoint;
        const f32 s = velocity.getLengthSQ();
        f32 r = 0.0f;
        const core::vector3df* corners[3] = {&A, &B, &C};
        for (const core::vector3df* corner : corners)
        {
            if (found)
                break;
            // The centre is at distance 1 from the corner when s * t * t + cb * t + cc is 0. The
            // current t is the upper limit, so only an earlier contact is accepted.
            const f32 cb = 2.0f * velocity.dotProduct(base - *corner);
            const f32 cc = (*corner - base).getLengthSQ() - 1.0f;
            if (getLowestRoot(s, cb, cc, t, &r))
            {
                t = r;
                found = true;
                contact = *corner;
            }
        }
        const core::vector3df* edges[3][2] = {{&A, &B}, {&B, &C}, {&C, &A}};
        for (const auto& edge : edges)
        {
            const core::vector3df e = *edge[1] - *edge[0];
            const core::vector3df h = *edge[0] - base;
            const f32 eSq = e.getLengthSQ();
            const f32 eV = e.dotProduct(velocity);
            const f32 eH = e.dotProduct(h);
            // This solves for the endless line through the edge, so k is needed to say where on it
            // the contact lies: 0 is the first corner, 1 the second. t is lowered only after k has
            // passed, since a contact beyond the ends must not hide a real one on another edge.
            if (getLowestRoot(eSq * -s + eV * eV, eSq * (2.0f * velocity.dotProduct(h)) - 2.0f * eV * eH,
                              eSq * (1.0f - h.getLengthSQ()) + eH * eH, t, &r))
            {
                const f32 k = (eV * r - eH) / eSq;
                if (k >= 0.0f && k <= 1.0f)
                {
                    t = r;
                    found = true;
                    contact = *edge[0] + e * k;
                }
            }
        }
    }

    if (!found)
        return;
    // t is a fraction of the move, and multiplying by its length gives a distance that
    // collideWithWorld can compare with slidingSpeed.
    const f32 distance = t * data->velocity.getLength();
    if (!data->foundCollision || distance < data->nearestDistance)
    {
        data->nearestDistance = distance;
        data->intersectionPoint = contact;
        data->intersectionTriangle = triangle;
        data->foundCollision = true;
        // Grows whenever a nearer contact replaces the recorded one, not for every triangle
        // touched. The callers ask only whether it is 0.
        ++data->triangleHits;
    }
}

// Gives the smaller root of a * x * x + b * x + c that lies strictly between 0 and maxR. For 1,
// -3, 2 the roots are 1 and 2: a maxR of 1.5 gives 1, while a maxR of 1 gives false. root is
// untouched on false. With a and b both 0, as without movement, the division gives no usable root
// and the range tests fail.
bool CSceneCollisionManager::getLowestRoot(f32 a, f32 b, f32 c, f32 maxR, f32* root)
{
    const f32 determinant = b * b - 4.0f * a * c;
    if (determinant < 0.0f)
        return false;
    const f32 sq = std::sqrt(determinant);
    f32 r1 = (-b - sq) / (2.0f * a);
    f32 r2 = (-b + sq) / (2.0f * a);
    // A negative a, which the edge test produces, turns the order of the two roots round.
    if (r1 > r2)
    {
        const f32 swap = r1;
        r1 = r2;
        r2 = swap;
    }
    if (r1 > 0.0f && r1 < maxR)
    {
        *root = r1;
        return true;
    }
    if (r2 > 0.0f && r2 < maxR)
    {
        *root = r2;
        return true;
    }
    return false;
}

core::line3d<f32> CSceneCollisionManager::getRayFromScreenCoordinates(core::position2d<s32> pos,
                                                                      ICameraSceneNode* camera)
{
    // A line whose start and end are equal stands for failure; getSceneNodeFromScreenCoordinatesBB
    // tests for exactly that.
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

    // Three corners of the far plane span it, each found where the plane meets two side planes.
    // The fourth is not needed, because any point is the first corner plus a share of the two
    // edges.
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
    // The pixel becomes a share of the view port: (400, 150) in 800 by 600 gives 0.5 and 0.25,
    // half way across the far plane and a quarter of the way down.
    const f32 dx = static_cast<f32>(pos.X) / static_cast<f32>(width);
    const f32 dy = static_cast<f32>(pos.Y) / static_cast<f32>(height);

    // An orthogonal camera has parallel rays, so the start moves along with the pixel, with 0.5 as
    // the middle. In perspective the rays all leave from the camera's position.
    if (camera->isOrthogonal())
        ln.start = f->cameraPosition + leftToRight * (dx - 0.5f) + upToDown * (dy - 0.5f);
    else
        ln.start = f->cameraPosition;
    ln.end = farLeftUp + leftToRight * dx + upToDown * dy;
    return ln;
}

// Projects a world position to screen pixels. (-1000, -1000) means there was no scene manager,
// driver or camera, and (-10000, -10000) that w was negative, so callers have to check for both.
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

    // Only x, y and w of the projected point are worked out, as its depth is not returned.
    const f32 tx = m[0] * pos.X + m[4] * pos.Y + m[8] * pos.Z + m[12];
    const f32 ty = m[1] * pos.X + m[5] * pos.Y + m[9] * pos.Z + m[13];
    const f32 w = m[3] * pos.X + m[7] * pos.Y + m[11] * pos.Z + m[15];
    if (w < 0.0f)
        return core::position2d<s32>(-10000, -10000);
    const f32 zDiv = w == 0.0f ? 1.0f : 1.0f / w;

    // Adding 0.5 before the floor rounds to the nearest pixel. With a half width of 400, a tx of 2
    // and a w of 4, x is 400 + 200 = 600. y is subtracted because screen rows count downwards. The
    // driver call then turns the result into the orientation the user sees, the reverse of the
    // step in getRayFromScreenCoordinates.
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

// Picks along the line of sight, from the camera towards its target as far as the far value. It
// needs no driver, unlike picking by screen position.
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

// A null root means the whole scene. The root itself is never a candidate, because getPickedNodeBB
// tests only the children of the node it is given.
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
        // Hides the whole subtree, unlike the filter below, which rules out the node alone and
        // still descends to its children.
        if (!current->isVisible())
            continue;

        // A mask of 0 accepts every ID. Otherwise one shared bit is enough: a mask of 6 accepts ID
        // 4 and rejects ID 1.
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
            // Bringing the ray into the node's space lets the box be tested as it is, aligned to
            // the axes, even when the node is rotated.
            inverse.transformVect(local.start, ray.start);
            inverse.transformVect(local.end, ray.end);
            const core::aabbox3d<f32>& box = current->getBoundingBox();
            if (box.intersectsWithLine(local))
            {
                core::vector3df corners[8];
                box.getEdges(corners);
                // Nodes are ranked by the farthest corner of their box, not by the point where the
                // ray enters. A large box around a small one therefore loses to it, although the
                // ray enters the large one first.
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
        // The best distance and node are passed on by reference, so the search carries one result
        // through the whole tree. Since the comparison is strict, the node visited first wins a
        // tie, and a parent comes before its children.
        getPickedNodeBB(current, ray, idBitMask, noDebugObjects, outBestDistance, outBestNode);
    }
}

} // namespace scene
} // namespace duz

// The world objects' spatial questions: on screen, in range, line of
// sight, a clear way (with a point to steer around what blocks it) and a
// shot's ray. They look at the physics plane, whose coordinates are world
// x and y divided by 100, in a fixed buffer of 100 shapes, and at the
// ground through the object's own height-map probe.
#include "World/LevelObject.h"

#include "Interface/CameraManager.h"
#include "Interface/Lock.h"
#include "World/Box2DUserInfo.h"
#include "World/MeshCollision.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"
#include "World/ObjectRecords.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include "collada/CSkinnedMeshSceneNode.h"
#include "collada/IColladaSkinnedMesh.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IAnimatedMeshSceneNode.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IMeshSceneNode.h"
#include "scene/SViewFrustum.h"

#include <algorithm>
#include <cmath>

using duz::core::vector3df;

namespace
{

enum QueryKind
{
    QueryVehicle = 3,
    QueryNpc = 5,
    QueryPlayer = 8
};

// World units per physics unit.
const float kQueryPhysicsScale = 100.0f;

phys::Vec2 queryToPhysics(const vector3df& p) { return phys::Vec2(p.X / kQueryPhysicsScale, p.Y / kQueryPhysicsScale); }

Box2DUserInfo* queryInfo(phys::Shape* shape) { return static_cast<Box2DUserInfo*>(shape->GetBody()->GetUserData()); }

LevelObject* queryOwner(const Box2DUserInfo* info) { return info ? info->m_object : nullptr; }

int queryKind(LevelObject* o) { return o ? LevelObject::s_type[o->GetMetatype()] : -1; }

bool queryIsNpcOrPlayer(LevelObject* o) { return o && (queryKind(o) == QueryNpc || o == PlayerTest::GetPlayer()); }

// The heights where a static shape exists: a ramp from its lowest to its
// highest corner. A shape without an owner record has no range (its two
// ends equal): it blocks at every height.
void queryStaticRange(const Box2DUserInfo* info, float& lo, float& hi)
{
    lo = hi = 0;
    if (!info)
        return;
    if (info->m_isJump)
    {
        lo = *std::min_element(info->m_height, info->m_height + 4);
        hi = *std::max_element(info->m_height, info->m_height + 4);
        return;
    }
    lo = info->m_height[0];
    hi = info->m_height[1];
}

// The range a path is compared with: the moving owner's node box, or the
// static shape's own.
void queryPathRange(const Box2DUserInfo* info, float& lo, float& hi)
{
    if (info && info->m_node)
    {
        const duz::core::aabbox3d<duz::f32> box = info->m_node->getTransformedBoundingBox();
        lo = box.MinEdge.Z;
        hi = box.MaxEdge.Z;
        return;
    }
    queryStaticRange(info, lo, hi);
}

// How far a mover reaches above its own position: the top of its skin's
// box (the node its physics record weighs it by), none without a skin.
float queryMoverReach(LevelObject* mover)
{
    duz::scene::ISceneNode* skin = mover->getSkinMesh();
    if (!skin)
        return 0;
    const float reach = skin->getTransformedBoundingBox().MaxEdge.Z - mover->GetPosition().Z;
    return reach > 0 ? reach : 0.0f;
}

// Whether an obstacle whose heights are [lo, hi] stands in a path at
// height h for a mover reaching that much higher: a car's body starts well
// above the road its wheels stand on, yet blocks a car or a walker whose
// position is on the road. A point mover (reach 0) is blocked only where h
// lies in the range; an obstacle of no height blocks at every height.
bool queryBlocksPath(float h, float reach, float lo, float hi)
{
    return lo == hi || (h <= hi && h + reach >= lo);
}

// The box of a segment in physics units, a side of no length widened at
// its upper end.
phys::AABB querySegmentBox(const vector3df& a, const vector3df& b, float grow, bool widen)
{
    phys::AABB box;
    box.lowerBound.Set(std::min(a.X, b.X) / kQueryPhysicsScale - grow, std::min(a.Y, b.Y) / kQueryPhysicsScale - grow);
    box.upperBound.Set(std::max(a.X, b.X) / kQueryPhysicsScale + grow, std::max(a.Y, b.Y) / kQueryPhysicsScale + grow);
    if (widen)
    {
        if (box.upperBound.x == box.lowerBound.x)
            box.upperBound.x += 0.01f;
        if (box.upperBound.y == box.lowerBound.y)
            box.upperBound.y += 0.01f;
    }
    return box;
}

int queryCollectShapes(const phys::AABB& box, phys::Shape** shapes)
{
    if (!PhysicAttributes::s_world)
        return 0;
    return PhysicAttributes::s_world->Query(box, shapes, LevelObject::QUERY_SHAPES);
}

// The mesh a shot is tested against; accept is set when the node's type
// has no mesh to test (or its skinned vertices are elsewhere).
const duz::scene::IMesh* queryShotMesh(duz::scene::ISceneNode* node, bool& accept)
{
    using namespace duz::scene;
    accept = false;
    const duz::u32 type = node->getType();
    if (type == ESNT_MESH || type == ESNT_COLLADA_MESH || type == makeSceneNodeTypeCode('b', 'g', 's', 'n') ||
        type == makeSceneNodeTypeCode('b', 'a', 's', 'n'))
    {
        auto* meshNode = dynamic_cast<IMeshSceneNode*>(node);
        const IMesh* mesh = meshNode ? meshNode->getMesh() : nullptr;
        accept = !mesh;
        return mesh;
    }
    if (type == ESNT_ANIMATED_MESH)
    {
        auto* animated = dynamic_cast<IAnimatedMeshSceneNode*>(node);
        IAnimatedMesh* frames = animated ? animated->getMesh() : nullptr;
        const IMesh* mesh =
            frames ? frames->getMesh(static_cast<duz::s32>(animated->getFrameNr()), 255, -1, -1) : nullptr;
        accept = !mesh;
        return mesh;
    }
    if (type == ESNT_COLLADA_SKIN_MESH || type == ESNT_COLLADA_MODULAR_SKIN_MESH)
    {
        auto* skinned = dynamic_cast<duz::collada::CSkinnedMeshSceneNode*>(node);
        // While skinning is on the node's mesh does not hold the pose.
        if (!skinned || (skinned->getSkinnedMesh() && skinned->getSkinnedMesh()->isSkinningEnabled()))
        {
            accept = true;
            return nullptr;
        }
        const IMesh* mesh = skinned->getMesh();
        accept = !mesh;
        return mesh;
    }
    accept = true;
    return nullptr;
}

} // namespace

int LevelObject::physicsGroup() const { return m_physics ? m_physics->m_poolId + 1 : 0; }

bool LevelObject::isPlayerSide()
{
    // The player, or the car it is in.
    auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer());
    return player && (this == player || static_cast<LevelObject*>(player->getVehicle()) == this);
}

namespace
{

// Whether a shape counts for an object of collision group `group`: a
// categorised shape, or one of the object's own group that meets
// something. Sensors never count.
bool passesQueryFilter(phys::Shape* shape, int group)
{
    if (shape->IsSensor())
        return false;
    const phys::FilterData f = shape->GetFilterData();
    return f.categoryBits != 0 || (f.groupIndex == group && f.maskBits != 0);
}

} // namespace

// ---- the camera ----

bool LevelObject::isVisibleOnScreen()
{
    duz::scene::ISceneNode* skin = getSkinMesh();
    if (!skin)
        return false;
    CameraManager* cameras = CameraManager::getInstance();
    duz::scene::ICameraSceneNode* camera = cameras ? cameras->getCamera() : nullptr;
    if (!camera)
        return false;
    const duz::scene::SViewFrustum* frustum = camera->getViewFrustum();
    return frustum && frustum->intersects(skin->getTransformedBoundingBox());
}

bool LevelObject::isWithinRange(float r)
{
    CameraManager* cameras = CameraManager::getInstance();
    if (!cameras)
        return false;
    return r >= cameras->getPosition().getDistanceFrom(GetPosition());
}

// ---- line of sight ----

bool LevelObject::canSeeLevelObject(LevelObject* other, vector3df& hit)
{
    if (!other)
        return false;
    const vector3df from = GetPosition();
    const vector3df to = other->GetPosition();
    phys::Segment segment;
    segment.p1 = queryToPhysics(from);
    segment.p2 = queryToPhysics(to);
    // The shapes along the sight line in the box query's order, the walk
    // ending at the first that hides the other.
    struct Sight
    {
        LevelObject* self;
        LevelObject* other;
        const vector3df* from;
        const vector3df* to;
        const phys::Segment* segment;
        int group;
        float eyeLift;
        float lambda;
    } sight{this, other, &from, &to, &segment, physicsGroup(), queryIsNpcOrPlayer(this) ? 75.0f : 0.0f, 1.0f};
    const auto hides = [](phys::Shape* shape, void* context) -> bool
    {
        auto& s = *static_cast<Sight*>(context);
        if (!passesQueryFilter(shape, s.group))
            return true;
        const Box2DUserInfo* info = queryInfo(shape);
        LevelObject* owner = queryOwner(info);
        if (owner && (owner == s.self || owner == s.other))
            return true;
        // The driver of a vehicle being looked at hides nothing of it.
        if (owner && s.other && s.other->getKind() == Structs::TYPE_VEHICLE)
            if (auto* vehicle = dynamic_cast<Vehicle*>(s.other))
                if (vehicle->getDriver() && static_cast<LevelObject*>(vehicle->getDriver()) == owner)
                    return true;
        float l = 1;
        phys::Vec2 normal;
        if (!shape->TestSegment(shape->GetBody()->GetXForm(), &l, &normal, *s.segment, 1))
            return true;
        float lo, hi;
        queryStaticRange(info, lo, hi);
        if ((info && info->m_node) || lo == hi)
        {
            s.lambda = l;
            return false;
        }
        const float h = s.from->Z + (s.to->Z - s.from->Z) * l + s.eyeLift;
        if (h >= lo && h <= hi)
        {
            s.lambda = l;
            return false;
        }
        return true;
    };
    if (PhysicAttributes::s_world)
        PhysicAttributes::s_world->QuerySegment(segment.p1, segment.p2, querySegmentBox(from, to, 0, true),
                                                QUERY_SHAPES, hides, &sight);
    const float lambda = sight.lambda;

    const auto eye = [](LevelObject* o)
    {
        vector3df p = o->GetPosition();
        const int kind = queryKind(o);
        p.Z += kind == QueryVehicle ? 100.0f : queryIsNpcOrPlayer(o) ? 75.0f : 0.0f;
        return p;
    };
    const vector3df eyeFrom = eye(this);
    const vector3df eyeTo = eye(other);
    vector3df normal;
    const float ground = m_physics ? m_physics->IntersectSegmentWithHeightMap(eyeFrom, eyeTo, hit, normal) : 1.0f;
    if (ground > lambda)
        hit = eyeFrom + (eyeTo - eyeFrom) * lambda;
    return ground == 1 && lambda == 1;
}

namespace
{

// Whether the physics point p lies inside the polygon shape.
bool queryPolygonHolds(phys::Shape* shape, const phys::Vec2& p)
{
    if (shape->GetType() != phys::e_polygonShape)
        return false;
    const phys::Vec2 local = phys::MulT(shape->GetBody()->GetXForm(), p);
    const phys::Vec2* v = shape->GetVertices();
    const phys::Vec2* n = shape->GetNormals();
    for (int i = 0; i < shape->GetVertexCount(); ++i)
        if (phys::Dot(n[i], local - v[i]) > 0)
            return false;
    return true;
}

// The first fraction of the sight line from `from` to `to` inside a
// shape that stands from lo to hi (a crown seen from below its leaves
// climbs into them inside its outline); 1 when it never is.
float queryFirstInside(phys::Shape* shape, const phys::Segment& segment, const vector3df& from,
                       const vector3df& to, float lo, float hi)
{
    const phys::XForm xf = shape->GetBody()->GetXForm();
    phys::Vec2 normal;
    float enter = 0, leave = 1;
    if (!queryPolygonHolds(shape, segment.p1) && !shape->TestSegment(xf, &enter, &normal, segment, 1))
        return 1;
    if (!queryPolygonHolds(shape, segment.p2))
    {
        phys::Segment back;
        back.p1 = segment.p2;
        back.p2 = segment.p1;
        float l = 1;
        if (shape->TestSegment(xf, &l, &normal, back, 1))
            leave = 1 - l;
    }
    // Where the line's height lies in [lo, hi], within [enter, leave].
    const float dz = to.Z - from.Z;
    float a = enter, b = leave;
    if (std::fabs(dz) < 1e-6f)
    {
        if (from.Z < lo || from.Z > hi)
            return 1;
    }
    else
    {
        float t0 = (lo - from.Z) / dz, t1 = (hi - from.Z) / dz;
        if (t0 > t1)
            std::swap(t0, t1);
        a = std::max(a, t0);
        b = std::min(b, t1);
    }
    return a <= b ? a : 1;
}

} // namespace

float LevelObject::cameraSight(const vector3df& from, const vector3df& to)
{
    phys::Shape* shapes[QUERY_SHAPES] = {};
    const int count = queryCollectShapes(querySegmentBox(from, to, 0, true), shapes);
    phys::Segment segment;
    segment.p1 = queryToPhysics(from);
    segment.p2 = queryToPhysics(to);
    const int group = physicsGroup();
    float best = 1;
    for (int i = 0; i < count && shapes[i]; ++i)
    {
        phys::Shape* shape = shapes[i];
        const Box2DUserInfo* info = queryInfo(shape);
        // A crown is met by the sight line alone, wherever the line runs
        // inside its outline at its heights.
        if (info && info->m_sightOnly)
        {
            best = std::min(best, queryFirstInside(shape, segment, from, to, info->m_height[0], info->m_height[1]));
            continue;
        }
        if (!passesQueryFilter(shape, group))
            continue;
        LevelObject* owner = queryOwner(info);
        // A passer-by between the player and the camera would snap the
        // view in and out: people never hide the view.
        if (owner == this || queryIsNpcOrPlayer(owner))
            continue;
        float lambda = 1;
        phys::Vec2 normal;
        if (!shape->TestSegment(shape->GetBody()->GetXForm(), &lambda, &normal, segment, 1) || lambda >= best)
            continue;
        float lo, hi;
        queryPathRange(info, lo, hi);
        const float z = from.Z + (to.Z - from.Z) * lambda;
        if (lo == hi || (z >= lo && z <= hi))
            best = lambda;
    }
    vector3df point, normal;
    const float ground = m_physics ? m_physics->IntersectSegmentWithHeightMap(from, to, point, normal) : 1.0f;
    return std::min(best, ground);
}

// ---- clear ways ----

bool LevelObject::canGoToPoint(const vector3df& target)
{
    const vector3df from = GetPosition();
    phys::Segment segment;
    segment.p1 = queryToPhysics(from);
    segment.p2 = queryToPhysics(target);
    // The shapes along the way in the box query's order, the walk ending
    // at the first that stands in it.
    struct Way
    {
        LevelObject* self;
        const vector3df* from;
        const vector3df* to;
        const phys::Segment* segment;
        int group;
        float reach;
        bool clear;
    } way{this, &from, &target, &segment, physicsGroup(), queryMoverReach(this), true};
    const auto blocks = [](phys::Shape* shape, void* context) -> bool
    {
        auto& w = *static_cast<Way*>(context);
        const Box2DUserInfo* info = queryInfo(shape);
        if (!passesQueryFilter(shape, w.group) || queryOwner(info) == w.self)
            return true;
        float lambda = 1;
        phys::Vec2 normal;
        if (!shape->TestSegment(shape->GetBody()->GetXForm(), &lambda, &normal, *w.segment, 1))
            return true;
        float lo, hi;
        queryPathRange(info, lo, hi);
        const float h = w.from->Z + (w.to->Z - w.from->Z) * lambda;
        if (!queryBlocksPath(h, w.reach, lo, hi))
            return true;
        w.clear = lambda >= 1;
        return false;
    };
    if (PhysicAttributes::s_world)
        PhysicAttributes::s_world->QuerySegment(segment.p1, segment.p2, querySegmentBox(from, target, 0, true),
                                                QUERY_SHAPES, blocks, &way);
    return way.clear;
}

bool LevelObject::canGoToPoint(const vector3df& target, vector3df& hit, vector3df& avoid)
{
    const int kind = queryKind(this);
    const float w = kind == QueryVehicle                                                           ? 1.5f
                    : (kind == QueryNpc || kind == QueryPlayer || this == PlayerTest::GetPlayer()) ? 0.5f
                                                                                                   : 0.0f;
    const vector3df from = GetPosition();
    phys::Shape* shapes[QUERY_SHAPES] = {};
    const int count = queryCollectShapes(querySegmentBox(from, target, w, false), shapes);

    const vector3df d = target - from;
    const float length = d.getLength();
    const float nx = length != 0 ? d.X / length : 0.0f;
    const float ny = length != 0 ? d.Y / length : 0.0f;
    const phys::Vec2 side(ny, -nx);
    phys::Segment a, b;
    a.p1 = queryToPhysics(from) - w * side;
    a.p2 = queryToPhysics(target) - w * side;
    b.p1 = queryToPhysics(from) + w * side;
    b.p2 = queryToPhysics(target) + w * side;

    const int group = physicsGroup();
    const float reach = queryMoverReach(this);
    float best = 1;
    phys::Shape* bestShape = nullptr;
    bool bestOnA = true;
    phys::Vec2 bestNormal;
    vector3df bestPoint;
    for (int i = 0; i < count && shapes[i]; ++i)
    {
        phys::Shape* shape = shapes[i];
        if (!passesQueryFilter(shape, group))
            continue;
        const Box2DUserInfo* info = queryInfo(shape);
        LevelObject* owner = queryOwner(info);
        if (!owner || owner == this)
            continue;
        const phys::XForm xf = shape->GetBody()->GetXForm();
        float lambda = 1;
        phys::Vec2 normal;
        bool onA = true;
        if (!shape->TestSegment(xf, &lambda, &normal, a, 1))
        {
            onA = false;
            if (!shape->TestSegment(xf, &lambda, &normal, b, 1))
                continue;
        }
        float lo, hi;
        queryPathRange(info, lo, hi);
        const float h = from.Z + (target.Z - from.Z) * lambda;
        const bool blocks = queryBlocksPath(h, reach, lo, hi);
        if (blocks && lambda < best)
        {
            best = lambda;
            bestShape = shape;
            bestOnA = onA;
            bestNormal = normal;
            bestPoint = from + d * lambda;
        }
    }

    if (best < 1 && bestShape)
    {
        const phys::Segment& s = bestOnA ? a : b;
        phys::Body* body = bestShape->GetBody();
        const phys::Vec2 centre = body->GetWorldCenter();
        const float turn = phys::Cross(s.p2 - s.p1, centre - s.p1);
        if (bestShape->GetType() == phys::e_circleShape)
        {
            if (queryKind(queryOwner(queryInfo(bestShape))) == QueryVehicle)
            {
                const float r = 50 + 100 * w;
                const float sign = turn > 0 ? 1.0f : -1.0f;
                avoid = vector3df(bestPoint.X + sign * r * side.x, bestPoint.Y + sign * r * side.y, bestPoint.Z);
            }
            else
            {
                const float r = 75 + 100 * w;
                const float sign = bestOnA ? 1.0f : -1.0f;
                avoid = vector3df(centre.x * kQueryPhysicsScale + sign * r * side.x,
                                  centre.y * kQueryPhysicsScale + sign * r * side.y, bestPoint.Z);
            }
        }
        else if (bestShape->GetType() == phys::e_polygonShape)
        {
            const int corners = bestShape->GetVertexCount();
            const int edges = std::min(corners, 4);
            int k = 0;
            while (k < edges && !(phys::Mul(body->GetXForm().R, bestShape->GetNormals()[k]) == bestNormal))
                ++k;
            // No edge of the hit: no corner to steer for.
            if (k < edges)
            {
                const int v = turn > 0 ? (k + 1) % corners : k;
                const phys::Vec2 corner = kQueryPhysicsScale * body->GetWorldPoint(bestShape->GetVertices()[v]);
                phys::Vec2 out = corner - kQueryPhysicsScale * centre;
                out.Normalize();
                const float r = 50 + 100 * w;
                avoid = vector3df(corner.x + r * out.x, corner.y + r * out.y, bestPoint.Z);
            }
        }
    }
    hit = from + d * best;
    return best == 1;
}

// ---- shots ----

bool LevelObject::CastRay(const vector3df& origin, const vector3df& dir, vector3df& hitPoint, vector3df& hitNormal,
                          LevelObject*& hitObject, bool meshTest)
{
    const auto axis = [](float o, float d, float& lo, float& hi)
    {
        if (d < -5)
        {
            lo = o + d;
            hi = o;
        }
        else if (d > 5)
        {
            lo = o;
            hi = o + d;
        }
        else
        {
            lo = o - 5;
            hi = o + 5;
        }
        lo /= kQueryPhysicsScale;
        hi /= kQueryPhysicsScale;
    };
    phys::AABB box;
    axis(origin.X, dir.X, box.lowerBound.x, box.upperBound.x);
    axis(origin.Y, dir.Y, box.lowerBound.y, box.upperBound.y);
    phys::Shape* shapes[QUERY_SHAPES] = {};
    const int count = queryCollectShapes(box, shapes);
    phys::Segment segment;
    segment.p1 = queryToPhysics(origin);
    segment.p2 = queryToPhysics(origin + dir);
    const vector3df end = origin + dir;

    // The lock-on marker's target is taken by a shot of the player's side
    // whatever the filter says.
    const LevelObject* lockTarget = Lock::s_lock ? Lock::s_lock->getTarget() : nullptr;
    const bool playerSide = isPlayerSide();
    const int group = physicsGroup();
    float best = 1;
    phys::Vec2 bestNormal;
    for (int i = 0; i < count && shapes[i]; ++i)
    {
        phys::Shape* shape = shapes[i];
        const Box2DUserInfo* info = queryInfo(shape);
        LevelObject* owner = queryOwner(info);
        if (owner == this)
            continue;
        if (playerSide && !(lockTarget && owner == lockTarget) && !passesQueryFilter(shape, group))
            continue;
        if (shape->IsSensor())
            continue;
        float lambda = 1;
        phys::Vec2 normal;
        if (!shape->TestSegment(shape->GetBody()->GetXForm(), &lambda, &normal, segment, 1))
            continue;
        const float rayZ = origin.Z + lambda * dir.Z;
        bool accept = false;
        if (!info || !info->m_node)
        {
            float lo, hi;
            queryStaticRange(info, lo, hi);
            accept = lo == hi || (rayZ >= lo && rayZ <= hi);
        }
        else if (!meshTest || queryKind(owner) == QueryNpc)
        {
            float z = rayZ;
            if (queryKind(owner) == QueryNpc && dir.Z < 0)
            {
                vector3df unit = dir;
                unit.normalize();
                z += 50 * unit.Z;
            }
            const duz::core::aabbox3d<duz::f32> nodeBox = info->m_node->getTransformedBoundingBox();
            accept = z >= nodeBox.MinEdge.Z && z <= nodeBox.MaxEdge.Z;
        }
        else
        {
            const duz::scene::IMesh* mesh = queryShotMesh(info->m_node, accept);
            if (mesh)
                accept = MeshCollision(mesh, info->m_node).isRayCollideMesh(duz::core::line3df(origin, end));
        }
        if (accept && lambda < best)
        {
            best = lambda;
            bestNormal = normal;
            hitObject = owner;
        }
    }

    const float ground = m_physics ? m_physics->IntersectSegmentWithHeightMap(origin, end, hitPoint, hitNormal) : 1.0f;
    if (ground <= best)
        hitObject = nullptr;
    else
    {
        hitPoint = origin + dir * best;
        hitNormal = vector3df(bestNormal.x, bestNormal.y, 0);
    }
    return ground == 1 && best == 1;
}

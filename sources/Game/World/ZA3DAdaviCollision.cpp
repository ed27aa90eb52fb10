// The static collision sets: collision quads of the COLLADA scenes turned
// into the definitions of static physics bodies, and their release.
#include "World/ZA3DAdavi.h"

#include "Core/Logs.h"
#include "World/Box2DUserInfo.h"
#include "World/CCustomSceneManager.h"
#include "World/CollisionBodyDef.h"
#include "World/Physics/World.h"

#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/IMeshSceneNode.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

using namespace duz;
using namespace duz::scene;

u8 ZA3DAdavi::s_nextJumpId = 0;

namespace
{

const f32 kQuadPhysicsScale = 100.0f;
const f32 kQuadDegreesToRadians = 0.017453292f;

bool quadFinite(f32 v) { return std::isfinite(v); }

// The rotation about z of a transformation, in radians from 0 to 2 pi, as
// the game's data expects it: the z angle of the matrix's Euler angles.
f32 zAngle(const core::matrix4& m)
{
    const f32 cosY = std::cos(-std::asin(m[2]));
    f32 degrees;
    if (std::fabs(cosY) > 0.00000001f)
        degrees = std::atan2(m[1] / cosY, m[0] / cosY) * 57.29577951f;
    else
        degrees = std::atan2(-m[4], m[5]) * 57.29577951f;
    if (degrees < 0)
        degrees += 360.0f;
    return degrees * kQuadDegreesToRadians;
}

void logQuad(const ISceneNode* quad, const char* why)
{
    const char* id = quad->getUID();
    Logs::warning(("collision quad " + std::string(id ? id : "") + ": " + why).c_str());
}

// Turns one collision quad into a body and a shape definition filed in the
// holder's set; false (logged) when the quad makes nothing.
//
// A crown quad (a tree's leaves) lies flat at the height where the leaves
// start: its shape stops the camera's sight line from there to the top of
// the reference's box, and nothing else: walkers and cars pass under it.
bool makeCollision(ISceneNode* quad, bool ramp, bool crown, ISceneNode* holder, ISceneNode* reference)
{
    IMeshSceneNode* meshNode = dynamic_cast<IMeshSceneNode*>(quad);
    IMesh* mesh = meshNode ? meshNode->getMesh() : nullptr;
    IMeshBuffer* buffer = mesh && mesh->getMeshBufferCount() > 0 ? mesh->getMeshBuffer(0) : nullptr;
    if (!buffer || buffer->getVertexCount() != 4)
        return false;
    if (!holder)
    {
        logQuad(quad, "no visible mesh of its model holds it");
        return false;
    }
    if (!reference)
        reference = quad;

    core::vector3df v[4];
    for (u32 i = 0; i < 4; ++i)
        v[i] = buffer->getPosition(i);

    std::unique_ptr<phys::BodyDef> body(new phys::BodyDef());
    const core::vector3df at = quad->getAbsolutePosition();
    body->position.Set(at.X / kQuadPhysicsScale, at.Y / kQuadPhysicsScale);
    body->angle = zAngle(quad->getAbsoluteTransformation());

    reference->updateAbsolutePosition(false);
    const core::matrix4& placed = reference->getAbsoluteTransformation();
    u32 k = 0;
    if (ramp)
        for (u32 i = 0; i < 4; ++i)
            if (v[i].X < 0 && v[i].Y < 50)
            {
                k = i;
                break;
            }

    std::unique_ptr<Box2DUserInfo> info(new Box2DUserInfo());
    std::unique_ptr<phys::PolygonDef> shape(new phys::PolygonDef());
    shape->friction = 0.2f;
    shape->restitution = 0;
    shape->density = 1.0f;
    shape->isSensor = false;
    shape->filter.categoryBits = 0x0001;
    shape->filter.maskBits = 0xFFFF;
    shape->filter.groupIndex = 0;
    shape->vertexCount = 4;
    if (crown)
    {
        shape->isSensor = true;
        shape->filter.categoryBits = 0;
        shape->filter.maskBits = 0;
        info->m_sightOnly = true;
    }
    if (!ramp)
    {
        const core::aabbox3d<f32> box = reference->getTransformedBoundingBox();
        info->m_height[0] = crown ? at.Z + v[0].Z : box.MinEdge.Z;
        info->m_height[1] = box.MaxEdge.Z;
        u32 order[4] = {0, 1, 2, 3};
        // A quad whose second triangle leaves out vertex 0 runs 0, 1, 3, 2
        // around its outline.
        const u32 indexCount = buffer->getIndexCount();
        const void* indices = buffer->getIndices();
        if (indexCount >= 6 && indices && buffer->getIndexType() == video::EIT_16BIT)
        {
            const u16* idx = static_cast<const u16*>(indices);
            if (idx[3] != 0 && idx[4] != 0 && idx[5] != 0)
            {
                order[2] = 3;
                order[3] = 2;
            }
        }
        for (u32 j = 0; j < 4; ++j)
        {
            const core::vector3df& p = v[(k + order[j]) % 4];
            shape->vertices[j].Set(p.X / kQuadPhysicsScale, p.Y / kQuadPhysicsScale);
        }
    }
    else
    {
        const f32 c = std::cos(body->angle), s = std::sin(body->angle);
        for (u32 j = 0; j < 4; ++j)
        {
            core::vector3df corner;
            placed.rotateVect(corner, v[(k + j) % 4]);
            info->m_height[j] = placed.getTranslation().Z + corner.Z;
            // Back about z by the body's angle, into the body's frame.
            shape->vertices[j].Set((corner.X * c + corner.Y * s) / kQuadPhysicsScale,
                                   (-corner.X * s + corner.Y * c) / kQuadPhysicsScale);
        }
        info->m_isJump = true;
    }

    bool sane = quadFinite(body->position.x) && quadFinite(body->position.y) && quadFinite(body->angle);
    for (u32 j = 0; j < 4; ++j)
        sane = sane && quadFinite(shape->vertices[j].x) && quadFinite(shape->vertices[j].y) &&
               quadFinite(info->m_height[j]);
    if (!sane)
    {
        logQuad(quad, "its placement or corners are not numbers");
        return false;
    }
    // Box2D would weld close corners or refuse a polygon that is not
    // strictly convex; such a quad is left out here rather than later.
    if (!phys::IsPolygonKept(shape->vertices, 4))
    {
        logQuad(quad, "degenerate (repeated, collinear or too close corners)");
        return false;
    }
    if (ramp)
        info->m_jumpId = ZA3DAdavi::getNextJumpId();

    auto* set = static_cast<CollisionBodyDef*>(holder->getGameData());
    if (!set)
    {
        set = new CollisionBodyDef();
        holder->setGameData(set);
    }
    body->userData = info.release();
    set->m_bodyDefs.push_back(body.release());
    set->m_shapeDefs.push_back(shape.release());
    return true;
}

} // namespace

void ZA3DAdavi::CreateStaticBodies(ISceneNode* node, ISceneNode* holder, ISceneNode* reference, ISceneNode*)
{
    if (!node)
        return;
    node->grab();
    node->updateAbsolutePosition(false);
    const ESCENE_NODE_TYPE type = node->getType();
    const char* id = node->getUID();
    const bool mesh = type == ESNT_COLLADA_MESH || type == ESNT_COLLADA_SKIN_MESH;
    const bool ramp = mesh && id && std::strstr(id, "Jump");
    const bool crown = mesh && id && !ramp && std::strstr(id, "Crown");
    const bool wall = mesh && id && !ramp && (crown || std::strstr(id, "Plane"));
    if (!ramp && !wall)
    {
        core::array<ISceneNode*> children;
        for (ISceneNode* child : node->getChildren())
        {
            child->grab();
            children.push_back(child);
        }
        for (u32 i = 0; i < children.size(); ++i)
        {
            CreateStaticBodies(children[i], holder, reference, nullptr);
            children[i]->drop();
        }
        node->drop();
        return;
    }
    // A collision quad is never drawn, whatever comes of it.
    node->setVisible(false);
    if (makeCollision(node, ramp, crown, holder, reference))
    {
        if (ramp)
            ++s_nextJumpId;
        ISceneNode* parent = node->getParent();
        // What hangs below the quad leaves with it, its sets given back.
        for (ISceneNode* child : node->getChildren())
            freeGameData(child);
        node->remove();
        if (parent)
            CCustomSceneManager::CleanParents(parent);
    }
    node->drop();
}

void ZA3DAdavi::freeGameData(ISceneNode* node)
{
    if (!node)
        return;
    if (auto* set = static_cast<CollisionBodyDef*>(node->getGameData()))
    {
        SafeDelete(set);
        node->setGameData(nullptr);
    }
    for (ISceneNode* child : node->getChildren())
        freeGameData(child);
}

/*
 * Turns a node toward the camera's position-to-target direction and, while it follows another
 * node, holds it above that node and plays its animation on a clock of its own. OnAnimate does
 * this each frame: m_localTime drives animateChildren while following, and the base class animates
 * otherwise. setParent only records whom to follow and switches visibility, and setLength gives
 * the point at which the clock starts again. m_lastTime is refreshed even while hidden, so time
 * spent hidden is not added on the next visible frame.
 */
#include "World/CustomBillboardSceneNode.h"

#include "Interface/CameraManager.h"

#include "core/CMatrix4.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ITimelineController.h"
#include "video/IVideoDriver.h"
#include "video/SMaterial.h"

#include <cmath>

using namespace duz;
using namespace duz::scene;

namespace
{

core::vector3df facingUnit(core::vector3df v)
{
    // A zero vector comes back unchanged, which avoids a division by zero.
    const f32 length = v.getLength();
    return length != 0.0f ? v / length : v;
}

bool isColladaMesh(const ISceneNode* node)
{
    return node->getType() == ESNT_COLLADA_MESH || node->getType() == ESNT_COLLADA_SKIN_MESH;
}

} // namespace

CustomBillboardSceneNode::CustomBillboardSceneNode(const collada::CColladaDatabase& database,
                                                   const collada::SNode& node)
    : CRootSceneNode(database)
{
    // The record gives the id, scope and user property; the database's
    // constructNode applies its name and transform afterwards.
    Node = node;
    // Stays hidden until setParent names a node to follow.
    setVisible(false);
}

CustomBillboardSceneNode::~CustomBillboardSceneNode() = default;

const c8* CustomBillboardSceneNode::getUID() const
{
    if (Node)
        return CSceneNode::getUID();
    return CRootSceneNode::getUID();
}

void CustomBillboardSceneNode::render() {}

core::quaternion CustomBillboardSceneNode::facing(const core::vector3df& from, const core::vector3df& target)
{
    // Z is left out, so the billboard turns about the vertical axis and does not tilt with the
    // camera.
    const core::vector3df f = facingUnit(core::vector3df(target.X - from.X, target.Y - from.Y, 0));
    // A quarter turn of f in the ground plane. For f = (0, 1, 0) this gives r = (1, 0, 0) and u =
    // (0, 0, 1): no rotation, and the code below yields W = 1 with the rest 0.
    const core::vector3df r = facingUnit(core::vector3df(f.Y, -f.X, 0));
    const core::vector3df u = facingUnit(r.crossProduct(f));
    // Rows r, f and u: where local x, y and z go.
    const f32 M[3][3] = {{r.X, r.Y, r.Z}, {f.X, f.Y, f.Z}, {u.X, u.Y, u.Z}};
    f32 X, Y, Z, W;
    // The matrix becomes a quaternion through its trace or its largest diagonal entry, which keeps
    // s away from zero. For f = (0, -1, 0) the trace is -1 and the last branch gives s = 2, Z = 1
    // and the rest 0: a half turn.
    const f32 t = M[0][0] + M[1][1] + M[2][2];
    if (t > 0)
    {
        const f32 s = std::sqrt(t + 1.0f);
        W = s / 2;
        const f32 k = 0.5f / s;
        X = (M[2][1] - M[1][2]) * k;
        Y = (M[0][2] - M[2][0]) * k;
        Z = (M[1][0] - M[0][1]) * k;
    }
    else if (M[0][0] > M[1][1] && M[0][0] > M[2][2])
    {
        const f32 s = std::sqrt(1.0f + M[0][0] - M[1][1] - M[2][2]);
        X = s / 2;
        const f32 k = 0.5f / s;
        Y = (M[0][1] + M[1][0]) * k;
        Z = (M[2][0] + M[0][2]) * k;
        W = (M[2][1] - M[1][2]) * k;
    }
    else if (M[1][1] > M[2][2])
    {
        const f32 s = std::sqrt(1.0f + M[1][1] - M[0][0] - M[2][2]);
        Y = s / 2;
        const f32 k = 0.5f / s;
        X = (M[0][1] + M[1][0]) * k;
        Z = (M[1][2] + M[2][1]) * k;
        W = (M[0][2] - M[2][0]) * k;
    }
    else
    {
        const f32 s = std::sqrt(1.0f + M[2][2] - M[0][0] - M[1][1]);
        Z = s / 2;
        const f32 k = 0.5f / s;
        X = (M[0][2] + M[2][0]) * k;
        Y = (M[1][2] + M[2][1]) * k;
        W = (M[1][0] - M[0][1]) * k;
    }
    // Rounding can leave the length slightly off 1, so it is scaled back; the n > 0 test guards
    // the division.
    const f32 n = X * X + Y * Y + Z * Z + W * W;
    if (n != 1.0f && n > 0.0f)
    {
        const f32 inv = 1.0f / std::sqrt(n);
        X *= inv, Y *= inv, Z *= inv, W *= inv;
    }
    return core::quaternion(X, Y, Z, W);
}

void CustomBillboardSceneNode::animateChildren(u32 time)
{
    // Only mode 1 runs the animators and children; any other mode just refreshes this node's own
    // transform.
    if (AnimationMode == 1)
        ISceneNode::OnAnimate(time);
    else
        updateAbsolutePosition(false);
    AnimationTime = time;
}

void CustomBillboardSceneNode::OnAnimate(u32 timeMs)
{
    if (!isVisible())
    {
        m_lastTime = timeMs;
        return;
    }
    // Without the game camera the billboard keeps its rotation, as the
    // engine's own billboard does without an active camera.
    const ICameraSceneNode* camera = CameraManager::s_cm ? CameraManager::s_cm->getCamera() : nullptr;
    if (camera)
        setRotation(facing(camera->getAbsolutePosition(), camera->getTarget()));

    if (m_followedNode)
    {
        core::vector3df p = m_followedNode->getPosition();
        p.Z += static_cast<f32>(m_heightOffset);
        setPosition(p);
        if (m_playing)
        {
            // Animated before the clock moves on, so a clock at 0 is drawn at 0 and not one frame
            // in.
            animateChildren(m_localTime);
            m_localTime = m_localTime + timeMs - m_lastTime;
            // The overshoot is dropped: with a length of 100, 90 + 16 = 106 goes back to 0, not 6.
            // Without looping the playback also stops here.
            if (m_localTime > m_length)
            {
                m_localTime = 0;
                if (!m_loop)
                    m_playing = false;
            }
        }
        else
        {
            // A finished animation is held at its first moment while the billboard keeps
            // following.
            animateChildren(0);
        }
    }
    else
    {
        CRootSceneNode::OnAnimate(timeMs);
    }
    m_lastTime = timeMs;
}

void CustomBillboardSceneNode::setParent(ISceneNode* node)
{
    if (!node)
    {
        m_followedNode = nullptr;
        setVisible(false);
        return;
    }
    // Naming the same node again changes nothing, so a playback that has ended is not restarted by
    // repeated calls.
    if (node == m_followedNode)
        return;
    m_followedNode = node;
    m_playing = true;
    setVisible(true);
}

void CustomBillboardSceneNode::setLength(u32 ms)
{
    // A timeline's current clip length wins over ms, which is used only when there is no animator
    // or no timeline.
    ITimelineController* timeline = Animators.empty() ? nullptr : (*Animators.begin())->getTimelineCtrl();
    if (!timeline)
    {
        m_length = ms;
        return;
    }
    timeline->setLoop(m_loop);
    m_length = static_cast<u32>(timeline->getCurrentClipLength());
}

void CustomBillboardSceneNode::setColor(ISceneNode* node, video::SColor color)
{
    if (!node)
        return;
    // The descent stops at a mesh: its first material is coloured and its children are not
    // visited.
    if (isColladaMesh(node))
    {
        if (node->getMaterialCount() > 0)
            node->getMaterial(0).setDiffuseColor(color);
        return;
    }
    for (ISceneNode* child : node->getChildren())
        setColor(child, color);
}

void CustomBillboardSceneNode::setChildrenMaterialType(ISceneNode* node, video::E_MATERIAL_TYPE type)
{
    if (!node)
        return;
    // Unlike setColor, this reaches the node itself and every descendant, whatever their types.
    node->setMaterialType(type);
    for (ISceneNode* child : node->getChildren())
        setChildrenMaterialType(child, type);
}

void CustomBillboardSceneNode::setChildrenMaterialFlag(ISceneNode* node, video::E_MATERIAL_FLAG flag, bool value)
{
    if (!node)
        return;
    // Applied to the node before its children, down the whole subtree.
    node->setMaterialFlag(flag, value);
    for (ISceneNode* child : node->getChildren())
        setChildrenMaterialFlag(child, flag, value);
}

void CustomBillboardSceneNode::debug(video::IVideoDriver* driver)
{
    if (!driver || !m_followedNode)
        return;
    const core::matrix4& m = m_followedNode->getAbsoluteTransformation();
    const core::vector3df p = m_followedNode->getAbsolutePosition();
    const u32 colors[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    for (u32 row = 0; row < 3; ++row)
    {
        // The first three values of a matrix row are one local axis in world space: row 2 reads
        // elements 8 to 10. The lines grow with the node's scale, 300 units long at scale 1.
        const core::vector3df axis(m[row * 4], m[row * 4 + 1], m[row * 4 + 2]);
        driver->draw3DLine(p, p + axis * 300.0f, video::SColor(colors[row]));
    }
}

/*
 * Switches between versions of a model by the camera's distance from it. Each version is a child
 * node kept with its squared distance in an array sorted from near to far, and is hidden until
 * chosen. OnAnimate only stores the time; OnRegisterSceneNode then picks the level and animates
 * that one alone, so hidden levels cost no animation. The bounding box queries answer for the
 * level at m_currentLevel, where -1 means that none is shown.
 */
#include "World/LODSceneNode.h"

#include "World/CCustomSceneManager.h"

#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNodeAnimator.h"

#include <cstdint>

using namespace duz;
using namespace duz::scene;

const ESCENE_NODE_TYPE LODSceneNode::kType = static_cast<ESCENE_NODE_TYPE>(makeSceneNodeTypeCode('l', 'o', 'd', 'n'));

LODSceneNode::LODSceneNode(s32 id, const core::vector3df& position, const core::quaternion& rotation,
                           const core::vector3df& scale)
    : ISceneNode(id, position, rotation, scale), m_noBox(core::vector3df(0, 0, 0))
{
    m_levels.set_granularity(1);
}

LODSceneNode::~LODSceneNode()
{
    // Gives back the reference addLOD took on each level.
    for (u32 i = 0; i < m_levels.size(); ++i)
        m_levels[i].node->drop();
    m_levels.clear();
}

void LODSceneNode::onDelete()
{
    // The qualified calls act on this node's own animators; the override of removeAnimators would
    // reach the levels instead.
    ISceneNode::removeBindedAnimators();
    ISceneNode::removeAnimators();
}

void LODSceneNode::addLOD(ISceneNode* node, f32 distance)
{
    if (!node || node == this)
        return;
    SLODLevel level;
    level.distanceSQ = distance * distance;
    level.node = node;
    // Equal distances go after those already there, so the array stays sorted and the later
    // addition wins in computeLODLevel.
    u32 at = 0;
    while (at < m_levels.size() && m_levels[at].distanceSQ <= level.distanceSQ)
        ++at;
    m_levels.insert(level, at);
    node->grab();

    ISceneNode* former = node->getParent();
    addChild(node);
    if (former && former != this)
        CCustomSceneManager::CleanParents(former);
    node->setVisible(false);
}

void LODSceneNode::setMaxDistance(s32 distance)
{
    // Squared in 64 bits: 50000 squared is 2,500,000,000, more than an s32 holds.
    const std::int64_t d = distance;
    m_maxDistance = static_cast<f32>(d * d);
}

void LODSceneNode::computeLODLevel()
{
    ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    if (!camera || m_levels.empty())
        return;
    // Level 0 is hidden most of the time and so not moved by the animation
    // walk: its place is brought up to date before it is measured.
    ISceneNode* first = m_levels[0].node;
    first->updateAbsolutePosition(false);
    const f32 d2 = camera->getPosition().getDistanceFromSQ(first->getAbsolutePosition());

    // Beyond the maximum distance nothing is shown, whatever the levels' own distances.
    if (m_maxDistance < d2)
    {
        if (m_currentLevel >= 0)
        {
            m_levels[static_cast<u32>(m_currentLevel)].node->setVisible(false);
            m_currentLevel = -1;
        }
        return;
    }
    // The last level whose distance is strictly below the camera's wins. With levels at 0, 50 and
    // 100 (kept as 0, 2500 and 10000), a camera 60 away gives 3600 and picks level 1; at exactly
    // 50 it is still level 0.
    s32 chosen = -1;
    for (u32 i = 0; i < m_levels.size(); ++i)
        if (m_levels[i].distanceSQ < d2)
            chosen = static_cast<s32>(i);
    // A camera at or within the first key keeps what was shown.
    if (chosen < 0 || chosen == m_currentLevel)
        return;
    if (m_currentLevel >= 0)
        m_levels[static_cast<u32>(m_currentLevel)].node->setVisible(false);
    m_currentLevel = chosen;
    m_levels[static_cast<u32>(chosen)].node->setVisible(true);
}

void LODSceneNode::setLODNodesPosition(const core::vector3df& position)
{
    for (u32 i = 0; i < m_levels.size(); ++i)
        m_levels[i].node->setPosition(position);
}

void LODSceneNode::setLODNodesRotation(const core::quaternion& rotation)
{
    for (u32 i = 0; i < m_levels.size(); ++i)
        m_levels[i].node->setRotation(rotation);
}

void LODSceneNode::addAnimator(ISceneNodeAnimator* animator)
{
    if (!animator)
        return;
    // All levels share the one animator; a level added later does not receive it.
    for (u32 i = 0; i < m_levels.size(); ++i)
        m_levels[i].node->addAnimator(animator);
}

void LODSceneNode::removeAnimators()
{
    for (u32 i = 0; i < m_levels.size(); ++i)
        m_levels[i].node->removeAnimators();
}

void LODSceneNode::OnAnimate(u32 timeMs) { m_time = static_cast<f32>(timeMs); }

void LODSceneNode::OnRegisterSceneNode()
{
    if (!isVisible())
        return;
    computeLODLevel();
    if (m_currentLevel >= 0 && static_cast<u32>(m_currentLevel) < m_levels.size())
        m_levels[static_cast<u32>(m_currentLevel)].node->OnAnimate(static_cast<u32>(m_time));
}

// Follows first children only, starting with the node itself, so a mesh under a later sibling is
// not found. Null when the chain ends without one.
ISceneNode* LODSceneNode::GetMeshOnFirstChildChain(ISceneNode* node)
{
    while (node)
    {
        const ESCENE_NODE_TYPE type = node->getType();
        if (type == ESNT_COLLADA_MESH || type == ESNT_COLLADA_SKIN_MESH)
            return node;
        node = node->getChildren().empty() ? nullptr : *node->getChildren().begin();
    }
    return nullptr;
}

const core::aabbox3d<f32>& LODSceneNode::GetMeshBoundingBox(ISceneNode* node) const
{
    // A reference is returned, so the fallback has to be a member that outlives the call.
    ISceneNode* mesh = GetMeshOnFirstChildChain(node);
    return mesh ? mesh->getBoundingBox() : m_noBox;
}

const core::aabbox3d<f32> LODSceneNode::GetMeshTransformedBoundingBox(ISceneNode* node) const
{
    ISceneNode* mesh = GetMeshOnFirstChildChain(node);
    if (mesh)
        return mesh->getTransformedBoundingBox();
    return core::aabbox3d<f32>(getAbsolutePosition());
}

const core::aabbox3d<f32>& LODSceneNode::getBoundingBox() const
{
    if (m_currentLevel < 0 || static_cast<u32>(m_currentLevel) >= m_levels.size())
        return m_noBox;
    return GetMeshBoundingBox(m_levels[static_cast<u32>(m_currentLevel)].node);
}

const core::aabbox3d<f32> LODSceneNode::getTransformedBoundingBox() const
{
    // With no level shown the box shrinks to a point at this node's own place, not at the origin
    // as in getBoundingBox.
    if (m_currentLevel < 0 || static_cast<u32>(m_currentLevel) >= m_levels.size())
        return core::aabbox3d<f32>(getAbsolutePosition());
    return GetMeshTransformedBoundingBox(m_levels[static_cast<u32>(m_currentLevel)].node);
}

#include "collada/ISceneNodeAnimator.h"

#include "collada/CImage.h"
#include "collada/CLightSceneNode.h"
#include "collada/CMaterial.h"
#include "collada/IRootSceneNode.h"
#include "scene/ISceneNode.h"
#include "scene/ITimelineController.h"

#include <cstring>
#include <strings.h>

namespace duz
{
namespace collada
{

namespace
{

bool animatorNamesEqual(const c8* a, const c8* b) { return a && b && std::strcmp(a, b) == 0; }

// Node channels find their node ignoring letter case; unbinding compares
// the same way, or a node would keep being written after it let go.
bool animatorUidsEqual(const c8* a, const c8* b) { return a && b && strcasecmp(a, b) == 0; }

bool animatorIsMaterialChannel(u32 type)
{
    return (type >= SChannel::CT_DIFFUSE && type <= SChannel::CT_TRANSPARENCY) ||
           (type >= SChannel::CT_AMBIENT && type <= SChannel::CT_EMISSIVE_A) ||
           (type >= SChannel::CT_TEXTURE_OFFSET_U && type <= SChannel::CT_TEXTURE_SCALE_V);
}

const c8* const animatorParticleParameterNames[] = {
    "BirthRate",      "TargetSize",          "SizeVariation",      "Speed",
    "SpeedVariation", "Direction",           "DirectionVariation", "SpinTime",
    "SpinVariation",  "SpinPhase",           "SpinPhaseVariation", "SpinAxis",
    "SpinAxisVariation", "AnimOffset",       "AnimOffsetVariation", "AnimLength",
    "AnimLengthVariation", "AnimScaleMultiplier", "AnimScaleMultiplierVariation"};

} // namespace

ISceneNodeAnimator::~ISceneNodeAnimator()
{
    if (EventsManager)
        EventsManager->drop();
}

void ISceneNodeAnimator::setEventsManager(CEventsManager* manager)
{
    if (manager)
        manager->grab();
    if (EventsManager)
        EventsManager->drop();
    EventsManager = manager;
}

const c8* ISceneNodeAnimator::getParticleParameterName(u32 type)
{
    if (type < SChannel::CT_PS_BIRTH_RATE || type > SChannel::CT_PS_ANIM_SCALE_MULTIPLIER_VARIATION)
        return nullptr;
    return animatorParticleParameterNames[type - SChannel::CT_PS_BIRTH_RATE];
}

// ---- binding ----

void ISceneNodeAnimator::onBind(scene::ISceneNode* node)
{
    if (node == BindedNode)
        return;
    BindedNode = node;
    if (getTargetCount() > 0)
        forceBind();
}

void ISceneNodeAnimator::forceBind()
{
    if (!BindedNode)
        return;
    // A node that is not a COLLADA root still finds node channels below it;
    // the root's lists are then missing and their channels bind to null.
    IRootSceneNode* root = dynamic_cast<IRootSceneNode*>(BindedNode);
    scene::ISceneNode* rootNode = root ? root->getSceneNode() : BindedNode;
    const s32 n = getTargetCount();
    for (s32 i = 0; i < n; ++i)
        setTarget(i, findTarget(rootNode, root, getAnimationTrack(i)));
}

void* ISceneNodeAnimator::findTarget(scene::ISceneNode* rootNode, IRootSceneNode* root, const SChannel& channel)
{
    const c8* name = channel.getTarget();
    const u32 type = channel.getType();
    if (!name)
        return nullptr;

    auto boundNode = [this, rootNode, name](u32 animatedBits) -> scene::ISceneNode* {
        scene::ISceneNode* node = rootNode->getSceneNodeFromUID(name);
        if (!node)
            return nullptr;
        node->addBindedAnimator(this);
        if (animatedBits)
            node->setIsAnimated(static_cast<scene::ESCENE_NODE_ANIMATION_FLAG>(animatedBits), true);
        return node;
    };

    if (type >= SChannel::CT_POSITION && type <= SChannel::CT_POSITION_Z)
    {
        scene::ISceneNode* node = boundNode(4);
        return node ? const_cast<core::vector3df*>(&node->getPosition()) : nullptr;
    }
    if (type == SChannel::CT_ROTATION || type == SChannel::CT_ROTATION_ANGLE)
    {
        scene::ISceneNode* node = boundNode(2);
        return node ? const_cast<core::quaternion*>(&node->getRotation()) : nullptr;
    }
    if (type >= SChannel::CT_SCALE && type <= SChannel::CT_SCALE_Z)
    {
        scene::ISceneNode* node = boundNode(1);
        return node ? const_cast<core::vector3df*>(&node->getScale()) : nullptr;
    }
    if (type == SChannel::CT_VISIBILITY)
        return boundNode(0);
    if (type == SChannel::CT_MORPH_WEIGHT)
        return findMorphWeightTarget(root, channel);
    if (getParticleParameterName(type))
        return findParticleParameterTarget(root, channel);
    if (!root)
        return nullptr;

    if (type == SChannel::CT_IMAGE)
    {
        CImage* image = root->findImage(name);
        if (!image)
        {
            // An image the scene does not use yet is built for the channel
            // and kept by the root.
            image = root->getDatabase().constructImage(name);
            if (!image)
                return nullptr;
            root->addImage(image);
        }
        return image->getTextureSlot();
    }
    if (type == SChannel::CT_LIGHT_COLOR)
    {
        for (CLightSceneNode* light : root->Lights)
            if (animatorNamesEqual(light->getLightID(), name))
                return &light->getLightData().DiffuseColor;
        return nullptr;
    }
    if (animatorIsMaterialChannel(type))
    {
        for (CMaterial* material : root->Materials)
            if (animatorNamesEqual(material->getRecord().getEffect().getId(), name))
            {
                material->refreshTexture();
                return &material->getMaterialNoRefresh();
            }
        return nullptr;
    }
    return nullptr;
}

void ISceneNodeAnimator::onUnbind(scene::ISceneNode* node)
{
    if (!node)
        return;
    if (node == BindedNode)
    {
        // The root stops running the animator and may go away with the
        // images, lights and materials it holds: nothing of it may be
        // written or searched any more.
        const s32 n = getTargetCount();
        for (s32 i = 0; i < n; ++i)
            setTarget(i, nullptr);
        BindedNode = nullptr;
        return;
    }
    forceUnbind(node->getUID());
}

void ISceneNodeAnimator::forceUnbind(const c8* uid)
{
    const s32 n = getTargetCount();
    for (s32 i = 0; i < n; ++i)
        if (animatorUidsEqual(getBindURI(i), uid))
            setTarget(i, nullptr);
}

void ISceneNodeAnimator::forceUnbindAll()
{
    if (!BindedNode)
        return;
    // The nodes let go of their references on the way.
    grab();
    IRootSceneNode* root = dynamic_cast<IRootSceneNode*>(BindedNode);
    scene::ISceneNode* rootNode = root ? root->getSceneNode() : BindedNode;
    const s32 n = getTargetCount();
    for (s32 i = 0; i < n; ++i)
    {
        if (rootNode)
            if (scene::ISceneNode* node = rootNode->getSceneNodeFromUID(getBindURI(i)))
                node->removeBindedAnimator(this);
        setTarget(i, nullptr);
    }
    BindedNode = nullptr;
    drop();
}

// ---- matching ----

namespace
{

bool animatorChannelsCompatible(const SChannel& mine, const SChannel& other)
{
    if (!animatorNamesEqual(mine.getTarget(), other.getTarget()))
        return false;
    if (other.getType() == SChannel::CT_MORPH_WEIGHT)
        return mine.getSubIndex() == other.getSubIndex();
    return mine.getType() == other.getType();
}

} // namespace

bool ISceneNodeAnimator::hasCompatibleTarget(const SChannel& channel) const
{
    const s32 n = getTargetCount();
    for (s32 i = 0; i < n; ++i)
        if (animatorChannelsCompatible(getAnimationTrack(i), channel))
            return true;
    return false;
}

bool ISceneNodeAnimator::setCompatibleTarget(const SChannel& channel, void* target)
{
    const s32 n = getTargetCount();
    for (s32 i = 0; i < n; ++i)
        if (animatorChannelsCompatible(getAnimationTrack(i), channel))
        {
            setTarget(i, target);
            return true;
        }
    return false;
}

void ISceneNodeAnimator::setTarget(const c8* uri, void* target)
{
    const s32 n = getTargetCount();
    for (s32 i = 0; i < n; ++i)
        if (animatorNamesEqual(getBindURI(i), uri))
        {
            setTarget(i, target);
            return;
        }
}

// ---- time and events ----

void ISceneNodeAnimator::updateTime(u32 timeMs)
{
    scene::ITimelineController* controller = getTimelineCtrl();
    if (!controller)
        return;
    const s32 prev = controller->CurrentTime;
    controller->update(timeMs);
    const s32 cur = controller->CurrentTime;
    CEventsManager* manager = EventsManager;
    if (!manager || prev == cur || !manager->EventsCallback)
        return;
    const s32 clipStart = controller->getCurrentClipStart();
    const s32 clipEnd = controller->getCurrentClipEnd();
    // A key at the end of the last pass fired then; the next pass starting
    // there leaves it out, so every key fires once per pass. A first pass,
    // or one after a jump, includes its start (a key at the clip start).
    const bool skipPrev = HasFired && prev == LastFiredEnd;
    HasFired = true;
    LastFiredEnd = cur;
    // The callback may replace the manager or let go of the animator.
    grab();
    manager->grab();
    if (prev < cur)
    {
        fireEvents(manager, prev, cur, skipPrev, cur);
    }
    else
    {
        // Wrapped (or jumped back): the rest of the clip, then its start.
        fireEvents(manager, prev, clipEnd, skipPrev, timeSum(clipEnd, timeDifference(cur, clipStart)));
        fireEvents(manager, clipStart, cur, false, cur);
    }
    manager->drop();
    drop();
}

void ISceneNodeAnimator::fireEvents(CEventsManager* manager, s32 from, s32 to, bool skipFrom, s32 elapsedBase)
{
    const SAnimationEvents& events = manager->Events;
    const s32 n = events.getKeyCount();
    for (s32 k = 0; k < n; ++k)
    {
        const s32 t = events.getKeyTime(k);
        if (t < from || t > to || (skipFrom && t == from))
            continue;
        const auto names = events.getList(k).getNames();
        for (s32 j = 0; j < names.size(); ++j)
        {
            STriggeredEvent event;
            event.Elapsed = timeDifference(elapsedBase, t);
            event.Name = names[j].c_str();
            // A name outside the image is not an event anyone can handle.
            if (event.Name)
                manager->EventsCallback(event, manager->EventsUserData);
        }
    }
}

} // namespace collada
} // namespace duz

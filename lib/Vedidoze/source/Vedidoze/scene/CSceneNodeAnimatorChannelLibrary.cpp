/*
 * Plays a set of animation channels together on one clock. A channel names its goal by a URI of
 * the form "uid/target", which BindChannel resolves below the bound node to either a whole node or
 * one float of its position. animateNode then only picks the time and passes it to the channels,
 * which write to the targets they were given. Length holds the longest channel length and sets the
 * loop period when no timeline controller is present.
 */
#include "scene/CSceneNodeAnimatorChannelLibrary.h"

#include "core/DuzAlloc.h"
#include "scene/CChannelAnimator.h"
#include "scene/ISceneNode.h"
#include "scene/ITimelineController.h"

#include <string>

namespace duz
{
namespace scene
{

namespace
{

// The decimal integer inside the next "(...)" group from pos on, moving pos
// past it; 0 for a missing or empty group.
s32 channelUriGroup(const std::string& text, std::size_t& pos)
{
    // For "transform(3)(1)" read from position 9, the first call returns 3 and moves pos to 12,
    // and the second returns 1. Text that does not start with a digit, such as "(-1)", gives 0.
    const std::size_t open = text.find('(', pos);
    if (open == std::string::npos)
    {
        pos = text.size();
        return 0;
    }
    s32 value = 0;
    // The limit on value stops before an overflow: the largest result is 999999999, and further
    // digits are skipped.
    std::size_t i = open + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000; ++i)
        value = value * 10 + (text[i] - '0');
    const std::size_t close = text.find(')', i);
    pos = close == std::string::npos ? text.size() : close + 1;
    return value;
}

} // namespace

CSceneNodeAnimatorChannelLibrary::~CSceneNodeAnimatorChannelLibrary()
{
    for (u32 i = 0; i < Channels.size(); ++i)
        Channels[i]->drop();
}

void CSceneNodeAnimatorChannelLibrary::addChannel(CChannelAnimator* channel)
{
    if (!channel)
        return;
    // The library holds one reference per entry, released in the destructor.
    channel->grab();
    Channels.push_back(channel);
    if (channel->getLength() > Length)
        Length = channel->getLength();
    // Channels may be added before or after OnBind; earlier ones are bound there, later ones here.
    if (BoundNode)
        BindChannel(channel);
}

core::stringc CSceneNodeAnimatorChannelLibrary::getChannelBindURI(s32 index)
{
    if (index < 0 || static_cast<u32>(index) >= Channels.size())
        return core::stringc();
    return Channels[index]->getBindURI();
}

void CSceneNodeAnimatorChannelLibrary::BindChannel(s32 index, void* target)
{
    // Sets the target directly, without reading the URI or setting flags on a node.
    if (index >= 0 && static_cast<u32>(index) < Channels.size())
        Channels[index]->bindTarget(target);
}

void CSceneNodeAnimatorChannelLibrary::BindChannel(CChannelAnimator* channel)
{
    if (!channel)
        return;
    const std::string uri = channel->getBindURI().c_str();
    ISceneNode* node = nullptr;
    std::string target;
    if (!uri.empty())
    {
        const std::size_t slash = uri.find('/');
        // Without a slash there is no uid to look up, so node stays null and the channel ends up
        // unbound.
        if (slash == std::string::npos)
        {
            target = uri;
        }
        else
        {
            const std::string uid = uri.substr(0, slash);
            target = uri.substr(slash + 1);
            node = BoundNode ? BoundNode->getSceneNodeFromUID(uid.c_str()) : nullptr;
        }
    }

    const std::string transformWord = "transform";
    if (target.compare(0, transformWord.size(), transformWord) != 0)
    {
        // When the node exists but the target is of another kind, the channel's present target is
        // left as it is.
        if (!node)
            channel->bindTarget(nullptr);
        return;
    }
    if (!node)
    {
        channel->bindTarget(nullptr);
        return;
    }
    if (target == transformWord)
    {
        // TransformBinding is 1 when the target is a node and 0 when it is a single float, so it
        // changes along with the target.
        channel->TransformBinding = 1;
        channel->bindTarget(node);
        node->setIsAnimated(ESNAF_REBUILD_MATRIX_A, true);
        node->setIsAnimated(ESNAF_REBUILD_MATRIX_B, true);
        node->setIsAnimated(ESNAF_REWRITE_TRANSLATION, true);
        return;
    }

    channel->TransformBinding = 0;
    std::size_t pos = transformWord.size();
    const s32 a = channelUriGroup(target, pos);
    const s32 b = channelUriGroup(target, pos);
    // The first group must be 3 and the second picks X, Y or Z. A missing second group reads as 0,
    // so "transform(3)" selects X.
    if (a != 3 || b < 0 || b > 2)
        return;
    // The position is the node's own; writing a component behind its back
    // is what the rewrite flag tells the node to expect.
    core::vector3df& position = const_cast<core::vector3df&>(node->getPosition());
    f32* component = b == 0 ? &position.X : (b == 1 ? &position.Y : &position.Z);
    // The channel now points into the node's own storage, which is valid only as long as the node
    // lives.
    channel->bindTarget(component);
    node->setIsAnimated(ESNAF_REWRITE_TRANSLATION, true);
}

void CSceneNodeAnimatorChannelLibrary::BindChannels()
{
    for (u32 i = 0; i < Channels.size(); ++i)
        BindChannel(Channels[i]);
}

void CSceneNodeAnimatorChannelLibrary::OnBind(ISceneNode* node)
{
    // BoundNode must be set before BindChannels, because the uid lookup starts from it; with null,
    // the channels lose their targets.
    BoundNode = node;
    BindChannels();
}

void CSceneNodeAnimatorChannelLibrary::onUnbind(ISceneNode* /*node*/)
{
    BoundNode = nullptr;
}

void CSceneNodeAnimatorChannelLibrary::animateNode(ISceneNode* /*node*/, u32 timeMs)
{
    u32 t = timeMs;
    if (ITimelineController* controller = getTimelineCtrl())
    {
        // The controller must be updated before CurrentTime is read, or the channels would run on
        // its earlier time. Its time is not wrapped by Length here.
        controller->update(timeMs);
        t = static_cast<u32>(controller->CurrentTime);
    }
    else if (Length > 0)
    {
        // Without a length the time is taken as given.
        t = timeMs % static_cast<u32>(Length);
    }
    // With a Length of 2000, a time of 4500 plays at 500, and 2000 itself is back at 0.
    for (u32 i = 0; i < Channels.size(); ++i)
        Channels[i]->animate(t);
}

ISceneNodeAnimator* CSceneNodeAnimatorChannelLibrary::createClone()
{
    CSceneNodeAnimatorChannelLibrary* copy = DUZ_NEW CSceneNodeAnimatorChannelLibrary();
    for (u32 i = 0; i < Channels.size(); ++i)
    {
        CChannelAnimator* channel = Channels[i]->clone();
        // A clone drives nothing until it is bound itself: the source's
        // nodes may be gone by then.
        channel->bindTarget(nullptr);
        // The reference that comes with the clone passes to the copy, so there is no grab as in
        // addChannel.
        copy->Channels.push_back(channel);
        if (channel->getLength() > copy->Length)
            copy->Length = channel->getLength();
    }
    return copy;
}

} // namespace scene
} // namespace duz

/*
 * Keeps the channel list of a set of animation libraries and a table of bindings with one row per
 * library and one column per channel. Adding or removing a library marks the set dirty; compile
 * then gathers the channels of all libraries, drops those that fail for some library and fills the
 * table. The calls ending in Bindings edit the library list and one row together over the compiled
 * channels, so they rely on an up-to-date table. ChannelCopies and TrackExs run in parallel, index
 * by index.
 */
#include "collada/CDynamicAnimationSet.h"

#include "collada/IAnimationTrackEx.h"

#include <cstring>

namespace duz
{
namespace collada
{

namespace
{

// Two channels are the same when type, sub-index and target name agree. The names are compared as
// text because they may lie in different images; a channel without a target equals nothing, not
// even itself.
bool dynamicChannelsEqual(const SChannel& a, const SChannel& b)
{
    const c8* ta = a.getTarget();
    const c8* tb = b.getTarget();
    return a.getType() == b.getType() && a.getSubIndex() == b.getSubIndex() && ta && tb && std::strcmp(ta, tb) == 0;
}

// Stores v low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void dynamicPutU32(core::array<u8>& bytes, u32 at, u32 v)
{
    for (u32 i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<u8>(v >> (8 * i));
}

} // namespace

CDynamicAnimationSet::CDynamicAnimationSet() { clearChannelCopies(); }

CDynamicAnimationSet::~CDynamicAnimationSet()
{
    // The image does not own the bytes it reads.
    CopyImage.Data = nullptr;
    CopyImage.Size = 0;
}

// Handles in ChannelCopies are offsets into CopyBytes, so both are emptied together; a handle kept
// across this call would read other data.
void CDynamicAnimationSet::clearChannelCopies()
{
    ChannelCopies.clear();
    // Offset 0 stands for "no record": the copies start after it.
    CopyBytes.set_used(16);
    std::memset(CopyBytes.pointer(), 0, 16);
    CopyImage.Data = CopyBytes.pointer();
    CopyImage.Size = CopyBytes.size();
}

SChannel CDynamicAnimationSet::copyChannel(const SChannel& channel)
{
    const c8* target = channel.getTarget();
    const u32 nameLength = target ? static_cast<u32>(std::strlen(target)) : 0;
    // The record goes at the end of the block, its 16 bytes followed by the name.
    const u32 at = CopyBytes.size();
    const u32 name = at + 16;
    // Rounds the end up to a multiple of 4 so the next record starts aligned: for the first copy
    // with the name "ab", at is 16, name is 32, and 32 + 2 + 1 rounds up to 36.
    CopyBytes.set_used(((name + nameLength + 1) + 3u) & ~3u);
    std::memset(CopyBytes.pointer() + at, 0, CopyBytes.size() - at);
    dynamicPutU32(CopyBytes, at + SChannel::TargetField, target ? name : 0);
    dynamicPutU32(CopyBytes, at + SChannel::TypeField, channel.getType());
    CopyBytes[at + SChannel::SubIndexField] = channel.getSubIndex();
    if (target)
        std::memcpy(CopyBytes.pointer() + name, target, nameLength + 1);
    // The block may have moved; every handle reads through the image.
    CopyImage.Data = CopyBytes.pointer();
    CopyImage.Size = CopyBytes.size();
    return SChannel(&CopyImage, at);
}

s32 CDynamicAnimationSet::findChannel(const SChannel& channel) const
{
    for (u32 i = 0; i < ChannelCopies.size(); ++i)
        if (dynamicChannelsEqual(ChannelCopies[i], channel))
            return static_cast<s32>(i);
    return -1;
}

// Returns the index of the animation's first channel, whether it was already known or has just
// been added, or -1 when there is no channel or no handler.
s32 CDynamicAnimationSet::addAnimation(const SAnimation& animation)
{
    const SChannel channel = animation.getChannels()[0];
    if (!channel)
        return -1;
    const s32 found = findChannel(channel);
    if (found >= 0)
        return found;
    const IAnimationTrackEx* handler = CColladaDatabase::getAnimationTrackEx(channel);
    // Leaving before either push keeps ChannelCopies and TrackExs the same length.
    if (!handler)
        return -1;
    ChannelCopies.push_back(copyChannel(channel));
    TrackExs.push_back(handler);
    return static_cast<s32>(ChannelCopies.size() - 1);
}

s32 CDynamicAnimationSet::remAnimation(const SAnimation& animation)
{
    const s32 found = findChannel(animation.getChannels()[0]);
    if (found < 0)
        return -1;
    // Just the handle goes; the record's bytes stay in CopyBytes until the next
    // clearChannelCopies. Channels after it move down by one index.
    ChannelCopies.erase(static_cast<u32>(found));
    TrackExs.erase(static_cast<u32>(found));
    TableStale = true;
    return found;
}

SChannel CDynamicAnimationSet::getChannel(u32 i) const { return i < ChannelCopies.size() ? ChannelCopies[i] : SChannel(); }

s32 CDynamicAnimationSet::addAnimationLibrary(const CColladaDatabase& library)
{
    const s32 index = CAnimationSet::addAnimationLibrary(library);
    Dirty = true;
    return index;
}

s32 CDynamicAnimationSet::getDatabaseIndex(const CColladaDatabase& library) const
{
    // Libraries are matched by resource file, so two database objects over one file count as the
    // same library.
    for (u32 i = 0; i < Libraries.size(); ++i)
        if (Libraries[i].getResFile() == library.getResFile())
            return static_cast<s32>(i);
    return -1;
}

void CDynamicAnimationSet::remAnimationLibrary(CColladaDatabase& library)
{
    // An unknown library gives -1, which the index form does not erase.
    remAnimationLibrary(getDatabaseIndex(library));
    Dirty = true;
}

void CDynamicAnimationSet::remAnimationLibrary(s32 index)
{
    if (index >= 0 && static_cast<u32>(index) < Libraries.size())
        Libraries.erase(static_cast<u32>(index));
    Dirty = true;
}

void CDynamicAnimationSet::clearTracks()
{
    clearChannelCopies();
    TrackExs.clear();
    Bindings.clear();
    clearRestValues();
    AnimatedTrackCount = 0;
    Dirty = true;
    TableStale = true;
}

void CDynamicAnimationSet::clearSet()
{
    // Channels and bindings stay as they are until the next compile, which then rebuilds them from
    // an empty list.
    Libraries.clear();
    Dirty = true;
}

void CDynamicAnimationSet::compile()
{
    if (!Dirty)
        return;
    clearChannelCopies();
    TrackExs.clear();
    Bindings.clear();
    clearRestValues();
    AnimatedTrackCount = 0;
    for (u32 l = 0; l < Libraries.size(); ++l)
    {
        const auto animations = Libraries[l].getRoot().getAnimations();
        for (s32 i = 0; i < animations.size(); ++i)
            addAnimation(animations[i]);
    }
    // Every library must animate or rest every channel; the behaviour
    // setting is not consulted.
    for (u32 l = 0; l < Libraries.size(); ++l)
        for (u32 k = 0; k < ChannelCopies.size();)
        {
            // Erasing moves the next channel into place k, so k advances just when the channel
            // stays; otherwise the channel after an erased one would go unchecked.
            if (mismatches(Libraries[l], static_cast<s32>(k)))
            {
                ChannelCopies.erase(k);
                TrackExs.erase(k);
            }
            else
            {
                ++k;
            }
        }
    // Runs after the filter, once the channel list is final, because the columns follow the
    // channel indices.
    fillTable();
    Dirty = false;
}

void CDynamicAnimationSet::addAnimationLibraryBindings(const CColladaDatabase& library)
{
    // Goes straight into the list instead of through addAnimationLibrary, which would set Dirty
    // and cause a full rebuild.
    Libraries.push_back(library);
    const u32 first = Bindings.size();
    Bindings.set_used(first + static_cast<u32>(AnimatedTrackCount));
    for (s32 k = 0; k < AnimatedTrackCount; ++k)
    {
        Bindings[first + static_cast<u32>(k)] = SAnimationSetBinding();
        fillBinding(Bindings[first + static_cast<u32>(k)], library, k);
    }
    pointRestValues();
}

void CDynamicAnimationSet::remAnimationLibraryBindings(s32 index)
{
    if (index < 0 || static_cast<u32>(index) >= Libraries.size())
        return;
    const u32 row = static_cast<u32>(AnimatedTrackCount);
    // With 3 libraries and 4 tracks, removing library 1 gives start 4: bindings 8 to 11 move to 4
    // to 7 and the table shrinks from 12 to 8.
    const u32 start = static_cast<u32>(index) * row;
    if (start + row <= Bindings.size())
    {
        for (u32 i = start; i + row < Bindings.size(); ++i)
            Bindings[i] = Bindings[i + row];
        Bindings.set_used(Bindings.size() - row);
    }
    // The library leaves the list along with its row, so that row i keeps belonging to library i.
    Libraries.erase(static_cast<u32>(index));
    pointRestValues();
}

void CDynamicAnimationSet::remAnimationLibraryBindings(CColladaDatabase& library)
{
    remAnimationLibraryBindings(getDatabaseIndex(library));
}

void CDynamicAnimationSet::overwriteAnimationLibraryBindings(const CColladaDatabase& library, s32 index)
{
    if (index < 0 || static_cast<u32>(index) >= Libraries.size())
        return;
    Libraries[static_cast<u32>(index)] = library;
    const u32 start = static_cast<u32>(index) * static_cast<u32>(AnimatedTrackCount);
    // The second condition stops the refill at the end of a table that is shorter than the library
    // list implies.
    for (s32 k = 0; k < AnimatedTrackCount && start + static_cast<u32>(k) < Bindings.size(); ++k)
        fillBinding(Bindings[start + static_cast<u32>(k)], library, k);
    pointRestValues();
}

void CDynamicAnimationSet::overwriteAnimationLibraryBindings(const CColladaDatabase& library, CColladaDatabase& old)
{
    overwriteAnimationLibraryBindings(library, getDatabaseIndex(old));
}

} // namespace collada
} // namespace duz

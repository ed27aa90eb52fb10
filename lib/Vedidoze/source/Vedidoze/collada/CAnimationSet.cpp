/*
 * Merges the channels of several animation libraries and builds one table entry per library and
 * channel. Channels and TrackExs are parallel arrays, so an index into one is valid for the other
 * and both must grow and shrink together. compile() collects channels, drops the mismatched ones
 * if asked, and then fillTable() builds the entries. Rest values are converted into one shared
 * byte store that can move while it grows, so entries first record offsets and get their pointers
 * only when the store is complete.
 */
#include "collada/CAnimationSet.h"

#include "collada/IAnimationTrackEx.h"
#include "video/SColor.h"
#include "video/SMaterial.h"

#include <cstring>
#include <new>

namespace duz
{
namespace collada
{

namespace
{

// Targets are compared by text, not by address, so the same target in two libraries matches. A
// channel with a null target equals nothing, not even itself.
bool setChannelsEqual(const SChannel& a, const SChannel& b)
{
    const c8* ta = a.getTarget();
    const c8* tb = b.getTarget();
    return a.getType() == b.getType() && a.getSubIndex() == b.getSubIndex() && ta && tb && std::strcmp(ta, tb) == 0;
}

// The first and last key time of an animation's first sampler.
bool setAnimationKeyRange(const SAnimation& animation, s32& first, s32& last)
{
    const SSource input = animation.getSamplers()[0].getInput();
    const s32 n = input.getCount();
    if (n < 1 || !input.holds(4))
        return false;
    first = input.getImage()->readS32(input.getDataOffset());
    // n is at least 1 here, so n - 1 cannot go negative. With 3 keys the last time lies 8 bytes
    // after the first. It is the last key by position; no maximum is searched for.
    last = input.getImage()->readS32(input.getDataOffset() + 4 * static_cast<u32>(n - 1));
    return true;
}

// Copies bytes, so out needs no float alignment.
void setStoreFloats(u8* out, const f32* values, u32 count) { std::memcpy(out, values, 4 * count); }

// Reads count floats at the block offset, false when they are not all there.
bool setReadFloats(const res::File* image, u32 at, u32 count, f32* values)
{
    // The byte count is computed in 64 bits, as a large count times 4 would wrap in 32 bits and
    // pass the check.
    if (!image->contains(at, 4 * static_cast<u64>(count)))
        return false;
    for (u32 i = 0; i < count; ++i)
        values[i] = image->readF32(at + 4 * i);
    return true;
}

} // namespace

CAnimationSet::CAnimationSet() = default;
CAnimationSet::~CAnimationSet() = default;

s32 CAnimationSet::addAnimation(const SAnimation& animation)
{
    const SChannel channel = animation.getChannels()[0];
    if (!channel)
        return -1;
    // A known channel keeps its index, so the first animation that brings a channel decides its
    // place and its handler.
    for (u32 i = 0; i < Channels.size(); ++i)
        if (setChannelsEqual(Channels[i], channel))
            return static_cast<s32>(i);
    // Looked up before anything is appended, so a channel without a handler leaves both arrays
    // untouched.
    const IAnimationTrackEx* handler = CColladaDatabase::getAnimationTrackEx(channel);
    if (!handler)
        return -1;
    Channels.push_back(channel);
    TrackExs.push_back(handler);
    return static_cast<s32>(Channels.size() - 1);
}

s32 CAnimationSet::remAnimation(const SAnimation&) { return 0; }

// An index out of range gives a default channel. Negative indexes cast by the callers land here
// too: -1 becomes 4294967295.
SChannel CAnimationSet::getChannel(u32 i) const { return i < Channels.size() ? Channels[i] : SChannel(); }

const IAnimationTrackEx* CAnimationSet::getAnimationTrackEx(s32 i) const
{
    return (i >= 0 && static_cast<u32>(i) < TrackExs.size()) ? TrackExs[static_cast<u32>(i)] : nullptr;
}

s32 CAnimationSet::addAnimationLibrary(const CColladaDatabase& library)
{
    // The table has no row for the new library until the next compile().
    Libraries.push_back(library);
    return static_cast<s32>(Libraries.size() - 1);
}

void CAnimationSet::remAnimationLibrary(CColladaDatabase&) {}
void CAnimationSet::remAnimationLibrary(s32) {}

// Only asks whether a rest value is found, not whether it can be converted. A channel whose value
// convertRestValue() then refuses is therefore kept, and its entry has a null DefaultValue.
bool CAnimationSet::mismatches(const CColladaDatabase& library, s32 k) const
{
    const SChannel channel = getChannel(static_cast<u32>(k));
    if (library.getBlendableAnimation(channel))
        return false;
    const void* rest = nullptr;
    return !library.getDefaultValue(channel, &rest);
}

// Channels from an earlier compile are not cleared, so those that stay keep their indexes. A
// channel dropped earlier is added again at the end and tested again.
void CAnimationSet::compile()
{
    // Through the virtual slot: a derived set's own addAnimation runs.
    for (u32 l = 0; l < Libraries.size(); ++l)
    {
        const auto animations = Libraries[l].getRoot().getAnimations();
        for (s32 i = 0; i < animations.size(); ++i)
            addAnimation(animations[i]);
    }
    // Without libraries the old table and its version stay as they are.
    if (Libraries.empty())
        return;
    if (MismatchBehavior == EMB_DROP)
    {
        for (u32 l = 0; l < Libraries.size(); ++l)
            for (u32 k = 0; k < Channels.size();)
            {
                // After an erase the next channel has moved to k, so k advances only when nothing
                // was removed. With channels A, B, C and B mismatched, C moves to index 1 and is
                // tested next. Later libraries then test only A and C.
                if (mismatches(Libraries[l], static_cast<s32>(k)))
                {
                    Channels.erase(k);
                    TrackExs.erase(k);
                }
                else
                {
                    ++k;
                }
            }
    }
    fillTable();
}

// Entries lie library by library: with 3 channels, library 1 and channel 2 share entry 1 * 3 + 2 =
// 5.
void CAnimationSet::fillTable()
{
    AnimatedTrackCount = static_cast<s32>(TrackExs.size());
    clearRestValues();
    Bindings.clear();
    Bindings.set_used(static_cast<u32>(Libraries.size() * TrackExs.size()));
    for (u32 l = 0; l < Libraries.size(); ++l)
        for (s32 k = 0; k < AnimatedTrackCount; ++k)
        {
            // fillBinding() reads RestValueAt to decide whether a slot exists, so the entry must
            // start at -1.
            Bindings[l * static_cast<u32>(AnimatedTrackCount) + static_cast<u32>(k)] = SAnimationSetBinding();
            fillBinding(Bindings[l * static_cast<u32>(AnimatedTrackCount) + static_cast<u32>(k)], Libraries[l], k);
        }
    // Must wait until all entries are filled, since growing the store can move it and leave
    // earlier pointers dangling.
    pointRestValues();
    tableRebuilt();
}

void CAnimationSet::fillBinding(SAnimationSetBinding& entry, const CColladaDatabase& library, s32 k)
{
    const SChannel channel = getChannel(static_cast<u32>(k));
    const IAnimationTrackEx* handler = getAnimationTrackEx(k);
    entry.Animation = library.getBlendableAnimation(channel);
    // Kind 1 does not promise a rest value; DefaultValue tells that.
    entry.Kind = entry.Animation ? 2 : 1;
    entry.DefaultValue = nullptr;
    if (!handler)
    {
        entry.RestValueAt = -1;
        return;
    }
    const u32 size = static_cast<u32>(handler->getValueSize());
    // A slot the entry had keeps its size: the channel is the same.
    u32 at;
    if (entry.RestValueAt >= 0)
    {
        at = static_cast<u32>(entry.RestValueAt);
    }
    else
    {
        // Rounds the store's end up to a multiple of 16: an end at 20 gives (20 + 15) & ~15 = 32,
        // and an end at 32 stays.
        at = (RestValues.size() + 15u) & ~15u;
        RestValues.set_used(at + size);
    }
    // The store's address is taken after it has grown, so the conversion writes into its current
    // memory.
    if (convertRestValue(library, channel, handler, RestValues.pointer() + at))
    {
        entry.RestValueAt = static_cast<s32>(at);
    }
    else
    {
        entry.RestValueAt = -1;
        // A failed slot is given back only when it is the last one; cutting elsewhere would remove
        // other entries' values.
        if (at + size == RestValues.size())
            RestValues.set_used(at);
    }
}

// Offsets and pointers are reset with the store, as they would refer to bytes it no longer holds.
void CAnimationSet::clearRestValues()
{
    RestValues.clear();
    for (u32 i = 0; i < Bindings.size(); ++i)
    {
        Bindings[i].RestValueAt = -1;
        Bindings[i].DefaultValue = nullptr;
    }
}

void CAnimationSet::pointRestValues()
{
    for (u32 i = 0; i < Bindings.size(); ++i)
        Bindings[i].DefaultValue =
            Bindings[i].RestValueAt >= 0 ? RestValues.pointer() + Bindings[i].RestValueAt : nullptr;
}

s32 CAnimationSet::getAnimationStart(s32 i) const
{
    s32 first = 0, last = 0;
    // The index is tested first because getDatabase() does not check it.
    if (i < 0 || i >= getAnimationCount() || !setAnimationKeyRange(getDatabase(i).getAnimation(0), first, last))
        return 0;
    return first;
}

s32 CAnimationSet::getAnimationEnd(s32 i) const
{
    s32 first = 0, last = 0;
    if (i < 0 || i >= getAnimationCount() || !setAnimationKeyRange(getDatabase(i).getAnimation(0), first, last))
        return 0;
    return last;
}

bool CAnimationSet::convertRestValue(const CColladaDatabase& library, const SChannel& channel,
                                     const IAnimationTrackEx* handler, u8* out)
{
    const void* rest = nullptr;
    if (!handler || !library.getDefaultValue(channel, &rest) || !rest)
        return false;
    const res::File* image = library.getResImage();
    const u32 type = channel.getType();
    const u8* p = static_cast<const u8*>(rest);
    const bool texture = type >= SChannel::CT_TEXTURE_OFFSET_U && type <= SChannel::CT_TEXTURE_SCALE_V;
    // Only an address inside the image can be turned into an offset and read with bounds checks.
    if (!image || p < image->Data || p >= image->Data + image->Size)
    {
        // Texture transforms of an effect the file lacks rest at the
        // identity (the database's answer is a lone zero word).
        if (!texture)
            return false;
        // All five floats are written, whichever texture channel was asked for.
        const f32 identity[5] = {0, 0, 0, 1, 1};
        setStoreFloats(out, identity, 5);
        return true;
    }
    const u32 at = static_cast<u32>(p - image->Data);
    f32 v[5];
    // The image holds each kind in its own form; the value form is the
    // handler's (getValueSize() bytes), which can be larger.
    if (type >= SChannel::CT_POSITION && type <= SChannel::CT_POSITION_Z)
    {
        if (!setReadFloats(image, at, 3, v))
            return false;
        setStoreFloats(out, v, 3);
        return true;
    }
    switch (type)
    {
    case SChannel::CT_ROTATION:
    case SChannel::CT_ROTATION_ANGLE:
        if (!setReadFloats(image, at, 4, v))
            return false;
        setStoreFloats(out, v, 4);
        return true;
    case SChannel::CT_SCALE:
        if (!setReadFloats(image, at, 3, v))
            return false;
        setStoreFloats(out, v, 3);
        return true;
    case SChannel::CT_MORPH_WEIGHT:
        if (!setReadFloats(image, at, 1, v))
            return false;
        setStoreFloats(out, v, 1);
        return true;
    case SChannel::CT_LIGHT_COLOR:
    {
        // Colour bytes and the intensity after them, as the light node
        // converts them.
        if (!image->contains(at, 8))
            return false;
        // Folding the division into the factor scales all four bytes alike. A byte of 128 with
        // intensity 2 gives about 1.004, so results can exceed 1.
        const f32 k = image->readF32(at + 4) / 255.0f;
        const f32 c[4] = {image->readU8(at) * k, image->readU8(at + 1) * k, image->readU8(at + 2) * k,
                          image->readU8(at + 3) * k};
        setStoreFloats(out, c, 4);
        return true;
    }
    case SChannel::CT_VISIBILITY:
    {
        if (!image->contains(at, 4))
            return false;
        // Any non-zero word becomes exactly 1.
        const u32 word = image->readS32(at) != 0 ? 1u : 0u;
        std::memcpy(out, &word, 4);
        return true;
    }
    case SChannel::CT_TRANSPARENCY:
    {
        // The value form of opacity is a whole material carrying it in its
        // diffuse alpha.
        if (!setReadFloats(image, at, 1, v))
            return false;
        // Constructs a default material in the caller's bytes, so out must be large enough and
        // aligned for SMaterial.
        auto* material = new (static_cast<void*>(out)) video::SMaterial();
        const f32 scaled = 255.0f * v[0];
        // Clamped before the cast, which is undefined for floats out of range: 0.5 gives 127, 1.5
        // gives 255, and negative or NaN gives 0.
        const u32 alpha = scaled > 0.0f ? (scaled < 255.0f ? static_cast<u32>(scaled) : 255u) : 0u;
        video::SColor diffuse = material->getDiffuseColor();
        diffuse.setAlpha(alpha);
        material->setDiffuseColor(diffuse);
        return true;
    }
    default:
        break;
    }
    // Tested as a range after the switch, which leaves these types to its default.
    if (texture)
    {
        if (!setReadFloats(image, at, 5, v))
            return false;
        setStoreFloats(out, v, 5);
        return true;
    }
    // Material colours: 4 bytes, red first, as the image stores them.
    if (handler->getValueSize() == 4 && image->contains(at, 4))
    {
        std::memcpy(out, image->Data + at, 4);
        return true;
    }
    return false;
}

} // namespace collada
} // namespace duz

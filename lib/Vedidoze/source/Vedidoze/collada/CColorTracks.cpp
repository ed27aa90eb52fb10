/*
 * Reads, interpolates and blends animated material colours, held as four bytes each. A channel
 * type is first split into a target colour and a component, where -1 means the whole colour and 0
 * to 3 a single byte; that pair selects a template instance, either a shared handler or a newly
 * made track. Key values start from the animation's default colour, so a single-channel track has
 * its other three bytes filled before the colour goes to the material as a whole.
 */
#include "collada/CColorTracks.h"

#include "core/DuzAlloc.h"
#include "video/SMaterial.h"

#include <cstring>
#include <initializer_list>

namespace duz
{
namespace collada
{
namespace animation_track
{

namespace
{

// The clamp comes before the cast because converting an out-of-range float to u8 is undefined. The
// fraction is cut off: from 10 to 20 at 0.25 gives 12.5, stored as 12.
u8 colorTrackChannelTowards(f32 from, f32 to, f32 t)
{
    f32 v = from + t * (to - from);
    if (v < 0.0f)
        v = 0.0f;
    if (v > 255.0f)
        v = 255.0f;
    return static_cast<u8>(v);
}

u32 colorTrackWord(const void* p)
{
    u32 w;
    std::memcpy(&w, p, 4);
    return w;
}

} // namespace

// The colours lie one after another, 4 bytes each, with one weight per colour. Weights need not
// sum to 1. A count of zero or less leaves result untouched, and a single colour is copied
// whatever its weight.
void CColorTrackOps::getBlendedValueEx(const void* values, const f32* weights, s32 count, void* result)
{
    const u8* v = static_cast<const u8*>(values);
    if (count <= 0)
        return;
    if (count == 1)
    {
        std::memcpy(result, v, 4);
        return;
    }
    if (count == 2)
    {
        // A zero weight copies the other colour exactly, without rounding, and keeps two zero
        // weights away from the division below.
        if (weights[0] == 0.0f)
            std::memcpy(result, v + 4, 4);
        else if (weights[1] == 0.0f)
            std::memcpy(result, v, 4);
        else
        {
            // Weights 1 and 3 give a factor of 0.75 towards the second colour.
            const u32 w = video::SColor(colorTrackWord(v))
                              .getInterpolated(video::SColor(colorTrackWord(v + 4)), weights[1] / (weights[0] + weights[1]))
                              .color;
            std::memcpy(result, &w, 4);
        }
        return;
    }
    // Keeps a running average, moving towards each new colour by its share of the weight so far.
    // Channel values 0, 100, 200 with weights 1, 1, 2 go to 50 and then to 125, the same as the
    // full weighted mean.
    u8 acc[4];
    std::memcpy(acc, v, 4);
    f32 sum = weights[0];
    for (s32 i = 1; i < count; ++i)
    {
        // Skipping zero weights also avoids 0 / 0 while the sum is still zero. If the leading
        // weights are zero, the first colour that has a weight gets t = 1 and replaces the start
        // value.
        if (weights[i] == 0.0f)
            continue;
        sum += weights[i];
        f32 t = weights[i] / sum;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        for (int c = 0; c < 4; ++c)
            acc[c] = colorTrackChannelTowards(acc[c], v[4 * i + c], t);
    }
    std::memcpy(result, acc, 4);
}

namespace
{

// An offset of 0 means there is no default. In that case, or when the default lies outside the
// image, value keeps what the caller put there.
void colorTrackDefault(const SAnimation& a, void* value)
{
    const u32 at = a.getDefaultValueOffset();
    if (at != 0 && a.getImage()->contains(at, 4))
        std::memcpy(value, a.getImage()->Data + at, 4);
}

// Keys are packed without padding: key 3 lies 12 bytes into the output for whole colours and 3
// bytes in for a single channel.
u32 colorTrackKeyAt(const SAnimation& a, s32 key, u32 keySize)
{
    return a.getSamplers()[0].getOutput().getDataOffset() + static_cast<u32>(key) * keySize;
}

} // namespace

// A whole-colour key overwrites all of the default, while a channel key replaces one byte and
// leaves the default in the other three.
void CColorTrackOps::keyValue(const SAnimation& a, s32 component, s32 key, void* value)
{
    colorTrackDefault(a, value);
    res::File* image = a.getImage();
    if (component < 0)
    {
        const u32 word = image->readU32(colorTrackKeyAt(a, key, 4));
        std::memcpy(value, &word, 4);
    }
    else
        static_cast<u8*>(value)[component] = image->readU8(colorTrackKeyAt(a, key, 1));
}

void CColorTrackOps::keyValue(const SAnimation& a, s32 component, s32 key0, s32 key1, f32 factor, void* value)
{
    colorTrackDefault(a, value);
    res::File* image = a.getImage();
    if (component < 0)
    {
        const video::SColor c0(image->readU32(colorTrackKeyAt(a, key0, 4)));
        const video::SColor c1(image->readU32(colorTrackKeyAt(a, key1, 4)));
        const u32 word = c0.getInterpolated(c1, factor).color;
        std::memcpy(value, &word, 4);
    }
    else
    {
        // Held as floats so that a falling channel gives a negative difference: 200 to 100 at 0.25
        // is 175. A factor from 0 to 1 stays between the two bytes and needs no clamp.
        const f32 b0 = image->readU8(colorTrackKeyAt(a, key0, 1));
        const f32 b1 = image->readU8(colorTrackKeyAt(a, key1, 1));
        static_cast<u8*>(value)[component] = static_cast<u8>(b0 + factor * (b1 - b0));
    }
}

// Any target other than the three listed reads the specular colour; apply falls back the same way,
// so both agree on the colour they handle.
void CColorTrackOps::current(s32 target, const video::SMaterial& material, void* value)
{
    u32 word = 0;
    switch (target)
    {
    case ECTT_AMBIENT:
        word = material.getAmbientColor().color;
        break;
    case ECTT_DIFFUSE:
        word = material.getDiffuseColor().color;
        break;
    case ECTT_EMISSIVE:
        word = material.getEmissiveColor().color;
        break;
    default:
        word = material.getSpecularColor().color;
        break;
    }
    std::memcpy(value, &word, 4);
}

// All four channels are written, so a value for a single channel must already hold the other
// three.
void CColorTrackOps::apply(s32 target, const void* value, video::SMaterial& material)
{
    // The setters compare first: an equal colour marks nothing.
    const video::SColor c(colorTrackWord(value));
    switch (target)
    {
    case ECTT_AMBIENT:
        material.setAmbientColor(c);
        break;
    case ECTT_DIFFUSE:
        material.setDiffuseColor(c);
        break;
    case ECTT_EMISSIVE:
        material.setEmissiveColor(c);
        break;
    default:
        material.setSpecularColor(c);
        break;
    }
}

namespace
{

// Colour and channel of a colour channel type; false for other types.
bool colorTrackKind(u32 type, s32& target, s32& component)
{
    struct Range
    {
        u32 first;
        s32 target;
    };
    // Each range spans five types, the whole colour first and then its four channels. Type 49 lies
    // in the range from 47, so it is ambient with component 49 - 47 - 1 = 1, while 47 itself gives
    // -1.
    for (const Range r : {Range{21, ECTT_DIFFUSE}, Range{47, ECTT_AMBIENT}, Range{52, ECTT_SPECULAR},
                          Range{57, ECTT_EMISSIVE}})
        if (type >= r.first && type <= r.first + 4)
        {
            target = r.target;
            component = static_cast<s32>(type - r.first) - 1;
            return true;
        }
    return false;
}

// Template arguments must be known at compile time, so the run-time component is turned into one
// by a switch. The default case stands for 3, as colorTrackKind yields only -1 to 3. The instances
// are shared, not made for the caller.
template <s32 T>
const CAnimationTrackEx* colorTrackHandlerOf(s32 component)
{
    switch (component)
    {
    case -1:
        return &CColorCommonVirtualEx<T, -1>::getInstance();
    case 0:
        return &CColorCommonVirtualEx<T, 0>::getInstance();
    case 1:
        return &CColorCommonVirtualEx<T, 1>::getInstance();
    case 2:
        return &CColorCommonVirtualEx<T, 2>::getInstance();
    default:
        return &CColorCommonVirtualEx<T, 3>::getInstance();
    }
}

// Unlike the handlers, each call allocates a new track tied to the given record, and the caller
// receives it.
template <s32 T>
CAnimationTrack* colorTrackOf(s32 component, const SAnimation& record)
{
    switch (component)
    {
    case -1:
        return DUZ_NEW CColorCommonVirtual<T, -1>(record);
    case 0:
        return DUZ_NEW CColorCommonVirtual<T, 0>(record);
    case 1:
        return DUZ_NEW CColorCommonVirtual<T, 1>(record);
    case 2:
        return DUZ_NEW CColorCommonVirtual<T, 2>(record);
    default:
        return DUZ_NEW CColorCommonVirtual<T, 3>(record);
    }
}

} // namespace

// Null tells the caller that the type is not a colour channel.
const CAnimationTrackEx* getColorTrackHandler(u32 channelType)
{
    s32 target = 0, component = 0;
    if (!colorTrackKind(channelType, target, component))
        return nullptr;
    switch (target)
    {
    case ECTT_AMBIENT:
        return colorTrackHandlerOf<ECTT_AMBIENT>(component);
    case ECTT_DIFFUSE:
        return colorTrackHandlerOf<ECTT_DIFFUSE>(component);
    case ECTT_EMISSIVE:
        return colorTrackHandlerOf<ECTT_EMISSIVE>(component);
    default:
        return colorTrackHandlerOf<ECTT_SPECULAR>(component);
    }
}

// Allocates nothing when the type is not a colour channel, and returns null.
CAnimationTrack* createColorTrack(u32 channelType, const SAnimation& record)
{
    s32 target = 0, component = 0;
    if (!colorTrackKind(channelType, target, component))
        return nullptr;
    switch (target)
    {
    case ECTT_AMBIENT:
        return colorTrackOf<ECTT_AMBIENT>(component, record);
    case ECTT_DIFFUSE:
        return colorTrackOf<ECTT_DIFFUSE>(component, record);
    case ECTT_EMISSIVE:
        return colorTrackOf<ECTT_EMISSIVE>(component, record);
    default:
        return colorTrackOf<ECTT_SPECULAR>(component, record);
    }
}

} // namespace animation_track
} // namespace collada
} // namespace duz

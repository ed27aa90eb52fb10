/*
 * Evaluates animation keys that are not node transforms: floats, visibility, light colours, image
 * lists, material opacity and texture transforms. The handlers hold no state; they read keys from
 * the animation's image, put the result in an untyped buffer of the caller's, and blend or apply
 * such buffers in separate calls. Most key reads go through the first sampler by way of
 * valueTrackKeyAt, while texture transforms walk one sampler per channel. Buffer layouts differ by
 * type, and for opacity the buffer is itself a material, so a buffer must be used with the handler
 * that sized it.
 */
#include "collada/CValueTracks.h"

#include "scene/ISceneNode.h"

#include <cstring>

namespace duz
{
namespace collada
{
namespace animation_track
{

// The empty braces are needed: a const object of a class without a default constructor of its own
// cannot be left uninitialised.
const CFloatEx CFloatEx::s_Instance{};
const CWeightEx CWeightEx::s_Instance{};
const CLightColorEx CLightColorEx::s_Instance{};
const CVisibilityEx CVisibilityEx::s_Instance{};

namespace
{

// Finds a key's byte position in the first sampler's output: with data at 200 and 4-byte keys, key
// 3 is at 212. The key is cast to unsigned and not checked, so it must be a valid index.
u32 valueTrackKeyAt(const SAnimation& animation, s32 key, u32 keySize)
{
    return animation.getSamplers()[0].getOutput().getDataOffset() + static_cast<u32>(key) * keySize;
}

f32 valueTrackFloatKey(const SAnimation& a, s32 key) { return a.getImage()->readF32(valueTrackKeyAt(a, key, 4)); }

// Copying bytes lets the buffer have any alignment, since it arrives as a bare pointer.
void valueTrackStoreFloat(void* p, f32 f) { std::memcpy(p, &f, 4); }

} // namespace

// ---- floats and weights ----

void CFloatEx::getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const
{
    // Weights are not normalised: values 2 and 4 with weights 0.5 and 0.25 give 2. A count of 0
    // writes 0.
    f32 sum = 0.0f;
    for (s32 i = 0; i < count; ++i)
    {
        f32 v;
        std::memcpy(&v, static_cast<const u8*>(values) + 4 * i, 4);
        sum += v * weights[i];
    }
    valueTrackStoreFloat(result, sum);
}

void CFloatEx::getKeyBasedValue(const SAnimation& a, s32 key0, s32 key1, f32 factor, void* value) const
{
    // Linear between the two keys: 2 and 6 with factor 0.25 give 3. A factor outside 0 to 1 would
    // extrapolate.
    const f32 k0 = valueTrackFloatKey(a, key0);
    valueTrackStoreFloat(value, k0 + factor * (valueTrackFloatKey(a, key1) - k0));
}

void CFloatEx::getKeyBasedValue(const SAnimation& a, s32 key, void* value) const
{
    valueTrackStoreFloat(value, valueTrackFloatKey(a, key));
}

void CFloatEx::applyValue(const void* value, void* target) const { std::memcpy(target, value, 4); }

// ---- visibility ----

namespace
{

// A key that is not a number is not visible.
bool visibilityKeyShows(const SAnimation& a, s32 key) { return valueTrackFloatKey(a, key) >= 1.0f; }

// Reads the full 32-bit word, so any bit set counts as visible in a blend.
u32 visibilityWord(const void* values, s32 i)
{
    u32 w;
    std::memcpy(&w, static_cast<const u8*>(values) + 4 * i, 4);
    return w;
}

} // namespace

void CVisibilityEx::getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const
{
    // Visibility blends as a logical AND over the inputs that have weight. Values 1 and 0 with
    // weights 0.9 and 0.1 give 0, but with weights 1 and 0 they give 1. No inputs at all give 1.
    u32 visible = 1;
    for (s32 i = 0; i < count; ++i)
        if (weights[i] != 0.0f && visibilityWord(values, i) == 0)
        {
            visible = 0;
            break;
        }
    std::memcpy(result, &visible, 4);
}

void CVisibilityEx::applyBlendedValue(const void* values, const f32* weights, s32 count, void* target) const
{
    auto* node = static_cast<scene::ISceneNode*>(target);
    // Same rule as getBlendedValue, told straight to the node: it is set visible first and set
    // hidden at the first weighted hidden value, so a hidden result makes two calls.
    node->setVisible(true);
    for (s32 i = 0; i < count; ++i)
        if (weights[i] != 0.0f && visibilityWord(values, i) == 0)
        {
            node->setVisible(false);
            return;
        }
}

void CVisibilityEx::getKeyBasedValue(const SAnimation& a, s32 key0, s32, f32, void* value) const
{
    // The earlier key holds until the next one is reached: even with a factor of 0.9, key0
    // decides.
    getKeyBasedValue(a, key0, value);
}

void CVisibilityEx::getKeyBasedValue(const SAnimation& a, s32 key, void* value) const
{
    const u32 visible = visibilityKeyShows(a, key) ? 1 : 0;
    std::memcpy(value, &visible, 4);
}

void CVisibilityEx::applyKeyBasedValue(const SAnimation& a, s32 key0, s32, f32, void* target) const
{
    applyKeyBasedValue(a, key0, target);
}

void CVisibilityEx::applyKeyBasedValue(const SAnimation& a, s32 key, void* target) const
{
    // Goes from key to node without a value buffer, using the same threshold as getKeyBasedValue
    // so both routes agree.
    static_cast<scene::ISceneNode*>(target)->setVisible(visibilityKeyShows(a, key));
}

void CVisibilityEx::applyValue(const void* value, void* target) const
{
    static_cast<scene::ISceneNode*>(target)->setVisible(*static_cast<const u8*>(value) != 0);
}

void CVisibilityEx::retrieveValue(const void* target, void* value) const
{
    auto* node = static_cast<scene::ISceneNode*>(const_cast<void*>(target));
    *static_cast<u8*>(value) = node->getVisibility() ? 1 : 0;
}

// ---- light colours ----

void CLightColorEx::getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const
{
    // Unlike the float sum, an empty blend leaves the result as it was.
    if (count <= 0)
        return;
    auto load = [values](s32 i, f32* c) { std::memcpy(c, static_cast<const u8*>(values) + 16 * i, 16); };
    auto clamp01 = [](f32 t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); };
    f32 acc[4];
    load(0, acc);
    // Two inputs are mixed in proportion to their weights: weights 1 and 3 give t = 0.75. If the
    // first weight is 0 the second colour is taken whole; if the second is 0 the first stays. A
    // single input skips both branches and is copied whatever its weight.
    if (count == 2)
    {
        if (weights[0] == 0.0f)
            load(1, acc);
        else if (weights[1] != 0.0f)
        {
            f32 b[4];
            load(1, b);
            const f32 t = clamp01(weights[1] / (weights[0] + weights[1]));
            for (int c = 0; c < 4; ++c)
                acc[c] = acc[c] * (1.0f - t) + b[c] * t;
        }
    }
    else if (count >= 3)
    {
        // A running average: each colour is mixed in by its share of the weight so far. Weights 1,
        // 1, 2 give t = 0.5 twice, so the final shares are 1/4, 1/4 and 1/2. If the first weight
        // is 0, the first weighted colour gets t = 1 and replaces it.
        f32 sum = weights[0];
        for (s32 i = 1; i < count; ++i)
        {
            // Skipping zero weights also avoids 0 / 0 while the sum is still 0. When every weight
            // is 0 the first colour is the result.
            if (weights[i] == 0.0f)
                continue;
            sum += weights[i];
            const f32 t = clamp01(weights[i] / sum);
            f32 b[4];
            load(i, b);
            for (int c = 0; c < 4; ++c)
                acc[c] = acc[c] * (1.0f - t) + b[c] * t;
        }
    }
    // Written after the last input has been read, so result may overlap values.
    std::memcpy(result, acc, 16);
}

void CLightColorEx::getKeyBasedValue(const SAnimation& a, s32 key0, s32 key1, f32 factor, void* value) const
{
    const u32 at0 = valueTrackKeyAt(a, key0, 3);
    const u32 at1 = valueTrackKeyAt(a, key1, 3);
    for (u32 c = 0; c < 3; ++c)
    {
        // Bytes become floats from 0 to 1 before mixing: 51 reads as 0.2 and 255 as 1. The loop
        // stops at three components, so alpha must already be in the buffer.
        const f32 v0 = a.getImage()->readU8(at0 + c) / 255.0f;
        const f32 v1 = a.getImage()->readU8(at1 + c) / 255.0f;
        valueTrackStoreFloat(static_cast<u8*>(value) + 4 * c, v0 + factor * (v1 - v0));
    }
}

void CLightColorEx::getKeyBasedValue(const SAnimation& a, s32 key, void* value) const
{
    const u32 at = valueTrackKeyAt(a, key, 3);
    for (u32 c = 0; c < 3; ++c)
        valueTrackStoreFloat(static_cast<u8*>(value) + 4 * c, a.getImage()->readU8(at + c) / 255.0f);
}

void CLightColorEx::applyValue(const void* value, void* target) const { std::memcpy(target, value, 16); }

// ---- image lists ----

CImageFileList::CImageFileList(const SAnimation& animation) : CAnimationTrack(animation), CycleLength(0)
{
    // The cycle length is the last entry of the key times, 32-bit integers: with 5 keys it is read
    // 16 bytes in. If there are no times, or the check fails, it stays 0 and getValue does not
    // wrap.
    const SSource times = animation.getSources()[0];
    if (times.getCount() > 0 && times.holds(4))
        CycleLength = animation.getImage()->readS32(times.getDataOffset() + 4 * static_cast<u32>(times.getCount() - 1));
}

void CImageFileList::getKeyBasedValue(s32 key, void* value) const
{
    // A slot in the file takes 4 bytes whatever the size of a pointer, so the texture is fetched
    // through getPointer and not copied from the key bytes.
    void* texture = Animation.getImage()->getPointer(valueTrackKeyAt(Animation, key, 4));
    std::memcpy(value, &texture, sizeof texture);
}

void CImageFileList::getKeyBasedValue(s32 key0, s32, f32, void* value) const { getKeyBasedValue(key0, value); }

void CImageFileList::getValue(s32 time, void* value) const
{
    // A list whose last key time is 0 or less does not wrap.
    const s32 reduced = CycleLength > 0 ? time % CycleLength : time;
    // With a cycle of 1000, time 2300 is looked up as 300, and 1000 itself as 0. If no key is
    // found, value is left untouched.
    SAnimationKeyPos pos;
    if (findAnimationKey(Animation, 0, reduced, false, getKeySize(), pos))
        getKeyBasedValue(pos.Key, value);
}

void CImageFileList::getValue(s32 time, void* value, s32&) const { getValue(time, value); }

} // namespace animation_track
} // namespace collada
} // namespace duz

#include "core/CMatrix4.h"
#include "video/SMaterial.h"

#include <cmath>

namespace duz
{
namespace collada
{
namespace animation_track
{

const CTransparencyEx CTransparencyEx::Instance{};
// CBoundTrack asks for Ex::s_Instance, and taking the address of this reference yields Instance
// itself, so both names lead to one object.
const CTransparencyEx& CTransparencyEx::s_Instance = CTransparencyEx::Instance;
const CTextureTransformEx CTextureTransformEx::s_Instance{};

// ---- transparency ----

namespace
{

void transparencySetOpacity(void* value, f32 opacity)
{
    auto* material = static_cast<video::SMaterial*>(value);
    // Opacity 0.5 gives 127.5 and so alpha 127. The upper limit below is the largest float under
    // 2^32; converting anything bigger to u32 would be undefined.
    const f32 scaled = 255.0f * opacity;
    // Toward zero; negative (and not-a-number) opacities give 0.
    const u32 alpha = scaled > 0.0f ? (scaled < 4294967040.0f ? static_cast<u32>(scaled) : 0xFFFFFFFFu) : 0u;
    video::SColor diffuse = material->getDiffuseColor();
    if ((alpha & 0xFF) == diffuse.getAlpha())
        return;
    diffuse.setAlpha(alpha);
    material->setDiffuseColor(diffuse);
}

} // namespace

// Defined here because the header only forward-declares SMaterial, and sizeof needs the full type.
s32 CTransparencyEx::getValueSize() const { return static_cast<s32>(sizeof(video::SMaterial)); }

void CTransparencyEx::getKeyBasedValue(const SAnimation& a, s32 key0, s32 key1, f32 factor, void* value) const
{
    // Mixes the opacities before converting to a byte: keys 0.25 and 0.75 at factor 0.5 give 0.5,
    // then alpha 127.
    const f32 k0 = valueTrackFloatKey(a, key0);
    transparencySetOpacity(value, k0 + factor * (valueTrackFloatKey(a, key1) - k0));
}

void CTransparencyEx::getKeyBasedValue(const SAnimation& a, s32 key, void* value) const
{
    transparencySetOpacity(value, valueTrackFloatKey(a, key));
}

void CTransparencyEx::applyValue(const void* value, void* target) const
{
    const auto* from = static_cast<const video::SMaterial*>(value);
    auto* to = static_cast<video::SMaterial*>(target);
    // Starts from the target's own colour so that its red, green and blue survive. retrieveValue
    // uses this same copy with the two ends swapped.
    video::SColor diffuse = to->getDiffuseColor();
    diffuse.setAlpha(from->getDiffuseColor().getAlpha());
    to->setDiffuseColor(diffuse);
}

// ---- texture transforms ----

void CTextureTransformEx::getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const
{
    // Offsets, angle and scales are summed alike and not normalised, so weights should add up to
    // 1: two scales of 1 weighted 0.5 and 0.25 give 0.75.
    f32 sum[5] = {0, 0, 0, 0, 0};
    for (s32 i = 0; i < count; ++i)
    {
        f32 v[5];
        std::memcpy(v, static_cast<const u8*>(values) + 20 * i, 20);
        for (int c = 0; c < 5; ++c)
            sum[c] += weights[i] * v[c];
    }
    std::memcpy(result, sum, 20);
}

void CTextureTransformEx::applyBlendedValue(const void* values, const f32* weights, s32 count, void* target) const
{
    // The target is a material and not a 20-byte value, so the sum is held locally and turned into
    // a matrix.
    f32 sum[5];
    getBlendedValue(values, weights, count, sum);
    writeMatrix(sum, *static_cast<video::SMaterial*>(target));
}

bool CTextureTransformEx::evaluate(const SAnimation& animation, s32 time, f32* value, bool interpolate)
{
    res::File* image = animation.getImage();
    // An offset of 0 means the record has no default value. Both checks come before any write, so
    // a false return leaves value untouched.
    const u32 defaults = animation.getDefaultValueOffset();
    if (!image || defaults == 0 || !image->contains(defaults, 20))
        return false;
    // Defaults go in first, so a component with no channel, or whose channel finds no key, keeps
    // its default.
    for (u32 c = 0; c < 5; ++c)
        value[c] = image->readF32(defaults + 4 * c);
    bool interp = interpolate;
    const auto channels = animation.getChannels();
    for (s32 i = 0; i < channels.size(); ++i)
    {
        SAnimationKeyPos pos;
        if (!findAnimationKey(animation, i, time, true, 4, pos))
            continue;
        // Channel i is paired with sampler i, unlike the single-value tracks above, which read
        // sampler 0.
        const SSampler sampler = animation.getSamplers()[i];
        const u32 keys = sampler.getOutput().getDataOffset();
        const f32 k0 = image->readF32(keys + 4 * static_cast<u32>(pos.Key));
        f32 number = k0;
        if (pos.Exact)
            interp = false; // this channel and every later one step
        else if (interp && sampler.getInterpolation() != 0)
            number = k0 + pos.Factor * (image->readF32(keys + 4 * static_cast<u32>(pos.Key + 1)) - k0);
        // The low byte of the type selects the component: 1 to 5 map to value[0] to value[4], so 3
        // sets the rotation. Other numbers are dropped, and if two channels name the same
        // component the later one wins.
        const u32 component = channels[i].getType() & 0xFF;
        if (component >= 1 && component <= 5)
            value[component - 1] = number;
    }
    return true;
}

void CTextureTransformEx::writeMatrix(const f32* value, video::SMaterial& material)
{
    const f32 c = std::cos(value[2]);
    const f32 s = std::sin(value[2]);
    core::matrix4 m;
    // Scale and rotation fill the upper 2 by 2 block: a quarter turn with scales 2 and 1 gives
    // m[1] = 1 and m[4] = -2, with m[0] and m[5] about 0.
    m[0] = value[3] * c;
    m[1] = value[4] * s;
    m[2] = 0;
    m[3] = 0;
    m[4] = -value[3] * s;
    m[5] = value[4] * c;
    m[6] = 0;
    m[7] = 0;
    // The offsets sit in elements 8 and 9, the third row of a two-dimensional transform, not in 12
    // and 13 where a 3D translation would be.
    m[8] = value[0];
    m[9] = value[1];
    m[10] = 1;
    m[11] = m[12] = m[13] = m[14] = 0;
    m[15] = 1;
    material.setTextureMatrix(0, m);
}

void CTextureTransformEx::getValue(const SAnimation& animation, s32 time, void* value, s32&, bool interpolate) const
{
    f32 v[5];
    if (evaluate(animation, time, v, interpolate))
        std::memcpy(value, v, 20);
}

void CTextureTransformEx::applyValue(const void* value, void* target) const
{
    // Copied to a local array because the buffer may not be aligned for floats.
    f32 v[5];
    std::memcpy(v, value, 20);
    writeMatrix(v, *static_cast<video::SMaterial*>(target));
}

void CTextureTransform::applyValue(s32 time, void* target, s32&, bool interpolate) const
{
    f32 v[5];
    // Goes straight from keys to matrix. If there is no default value to start from, the material
    // keeps the matrix it had.
    if (CTextureTransformEx::evaluate(Animation, time, v, interpolate))
        CTextureTransformEx::writeMatrix(v, *static_cast<video::SMaterial*>(target));
}

} // namespace animation_track
} // namespace collada
} // namespace duz

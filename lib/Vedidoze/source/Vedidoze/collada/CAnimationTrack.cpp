/*
 * Turns a time into a key, or a pair of neighbouring keys with a factor, and hands that to the
 * key-based virtual methods that compute the value. CAnimationTrackEx is given the animation on
 * each call, while CAnimationTrack uses the one it holds. In both, the public overloads only
 * choose a dispatch kind and pass on to run(), which searches sampler 0 and calls the matching
 * method. When the search fails, the value and the key index are left as they were, so callers
 * that need a defined result must set one beforehand.
 */
#include "collada/CAnimationTrack.h"

#include <cstring>

namespace duz
{
namespace collada
{

// Finds by binary search the last key whose time is not after the given time, which requires
// ascending key times. With keys at 0, 40 and 80, time 50 gives key 1 and factor (50 - 40) / (80 -
// 40) = 0.25. On false, pos is untouched. samplerIndex is not checked here; the caller must know
// that it exists.
bool findAnimationKey(const SAnimation& animation, s32 samplerIndex, s32 time, bool interpolate, u32 keySize,
                      SAnimationKeyPos& pos)
{
    const SSampler sampler = animation.getSamplers()[samplerIndex];
    const SSource input = sampler.getInput();
    const s32 count = input.getCount();
    // Checks times and values for the full key count up front, so neither the search nor a later
    // read of any key leaves its source.
    if (count < 1 || !input.holds(4) || !sampler.getOutput().holdsAtLeast(count, keySize))
        return false;
    res::File* image = animation.getImage();
    const u32 times = input.getDataOffset();
    auto keyTime = [image, times](s32 i) { return image->readS32(times + 4 * static_cast<u32>(i)); };

    const s32 last = count - 1;
    s32 hi = last;
    // Starts at 1, so key 0 is never compared and is the answer for times before it. With a single
    // key the loop does not run at all.
    s32 lo = 1;
    while (lo <= hi)
    {
        const s32 mid = lo + (hi - lo) / 2;
        // Keys from 1 up to lo - 1 are not after the time and keys above hi are after it, so hi is
        // the wanted key once the two cross.
        if (time < keyTime(mid))
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    pos.Key = hi;
    const s32 at = keyTime(hi);
    // Exact is also set on the last key, however far the time lies past it. The animation thus
    // holds its last value, and key hi + 1 exists wherever it is read below.
    pos.Exact = time == at || hi == last;
    if (pos.Exact || !interpolate || sampler.getInterpolation() == 0)
    {
        pos.Step = true;
        pos.Factor = 0.0f;
        return true;
    }
    // Differences of 32-bit times, wrapping as the times do.
    const s32 num = static_cast<s32>(static_cast<u32>(time) - static_cast<u32>(at));
    const s32 den = static_cast<s32>(static_cast<u32>(keyTime(hi + 1)) - static_cast<u32>(at));
    f32 factor = static_cast<f32>(num) / static_cast<f32>(den);
    // A time before the first key gives a negative factor: keys at 100 and 200 with time 50 give
    // -0.5, which becomes 0. The negated test after it also catches NaN, which becomes 1.
    if (factor < 0.0f)
        factor = 0.0f;
    else if (!(factor < 1.0f))
        factor = 1.0f;
    pos.Step = false;
    pos.Factor = factor;
    return true;
}

// Runs the search only for its size checks; time 0 is arbitrary and the position found is
// discarded. The sampler count is tested first because findAnimationKey() indexes without a check.
// One sampler that fails makes the whole animation fail.
bool isAnimationSound(const SAnimation& animation, s32 channels, u32 keySize)
{
    if (!animation || channels < 1 || animation.getSamplers().size() < channels)
        return false;
    SAnimationKeyPos pos;
    for (s32 i = 0; i < channels; ++i)
        if (!findAnimationKey(animation, i, 0, false, keySize, pos))
            return false;
    return true;
}

void CAnimationTrackEx::run(EDispatch how, const SAnimation& animation, s32 time, void* value, s32* keyIndex,
                            f32 weight, bool interpolate) const
{
    SAnimationKeyPos pos;
    // Only the first sampler is searched, even for an animation that has several.
    if (!findAnimationKey(animation, 0, time, interpolate, getKeySize(), pos))
        return;
    const s32 k = pos.Key;
    switch (how)
    {
    case D_GET:
        // A step uses the one-key overload. Otherwise k + 1 is valid, because the search reports a
        // step on the last key.
        pos.Step ? getKeyBasedValue(animation, k, value) : getKeyBasedValue(animation, k, k + 1, pos.Factor, value);
        break;
    case D_APPLY:
        pos.Step ? applyKeyBasedValue(animation, k, value)
                 : applyKeyBasedValue(animation, k, k + 1, pos.Factor, value);
        break;
    case D_GET_WEIGHTED:
        pos.Step ? getKeyBasedValue(animation, k, value, weight)
                 : getKeyBasedValue(animation, k, k + 1, pos.Factor, value, weight);
        break;
    case D_APPLY_WEIGHTED:
        pos.Step ? applyKeyBasedValue(animation, k, value, weight)
                 : applyKeyBasedValue(animation, k, k + 1, pos.Factor, value, weight);
        break;
    }
    // Written only after a successful search, with the lower key of an interpolated pair. It is
    // purely an output: the search does not start from the old index.
    if (keyIndex)
        *keyIndex = k;
}

void CAnimationTrackEx::getValue(const SAnimation& a, s32 time, void* value, bool interpolate) const
{
    // The weight is a filler, as D_GET does not pass it on.
    run(D_GET, a, time, value, nullptr, 1.0f, interpolate);
}
void CAnimationTrackEx::applyValue(const SAnimation& a, s32 time, void* target, bool interpolate) const
{
    run(D_APPLY, a, time, target, nullptr, 1.0f, interpolate);
}
void CAnimationTrackEx::getValue(const SAnimation& a, s32 time, void* value, s32& keyIndex, bool interpolate) const
{
    run(D_GET, a, time, value, &keyIndex, 1.0f, interpolate);
}
void CAnimationTrackEx::applyValue(const SAnimation& a, s32 time, void* target, s32& keyIndex, bool interpolate) const
{
    run(D_APPLY, a, time, target, &keyIndex, 1.0f, interpolate);
}
// A non-const s32 variable as third argument selects the key index overload instead. A literal
// such as 1 cannot bind to s32& and is converted to a weight.
void CAnimationTrackEx::getValue(const SAnimation& a, s32 time, void* value, f32 weight, bool interpolate) const
{
    run(D_GET_WEIGHTED, a, time, value, nullptr, weight, interpolate);
}
void CAnimationTrackEx::getValue(const SAnimation& a, s32 time, void* value, s32& keyIndex, f32 weight,
                                 bool interpolate) const
{
    run(D_GET_WEIGHTED, a, time, value, &keyIndex, weight, interpolate);
}
void CAnimationTrackEx::applyValue(const SAnimation& a, s32 time, void* target, f32 weight, bool interpolate) const
{
    run(D_APPLY_WEIGHTED, a, time, target, nullptr, weight, interpolate);
}
void CAnimationTrackEx::applyValue(const SAnimation& a, s32 time, void* target, s32& keyIndex, f32 weight,
                                   bool interpolate) const
{
    run(D_APPLY_WEIGHTED, a, time, target, &keyIndex, weight, interpolate);
}
// Copies raw bytes, so target must already have the handler's value form and at least
// getValueSize() bytes.
void CAnimationTrackEx::retrieveValue(const void* target, void* value) const
{
    std::memcpy(value, target, static_cast<size_t>(getValueSize()));
}

// Follows the same steps as CAnimationTrackEx::run(), on the held animation and the overloads
// without an animation argument. A change to the dispatch in one belongs in the other.
void CAnimationTrack::run(EDispatch how, s32 time, void* value, s32* keyIndex, f32 weight, bool interpolate) const
{
    SAnimationKeyPos pos;
    if (!findAnimationKey(Animation, 0, time, interpolate, getKeySize(), pos))
        return;
    const s32 k = pos.Key;
    switch (how)
    {
    case D_GET:
        pos.Step ? getKeyBasedValue(k, value) : getKeyBasedValue(k, k + 1, pos.Factor, value);
        break;
    case D_APPLY:
        pos.Step ? applyKeyBasedValue(k, value) : applyKeyBasedValue(k, k + 1, pos.Factor, value);
        break;
    case D_GET_WEIGHTED:
        // The weighted getters do nothing in the base class. A track that does not override them
        // leaves value unchanged here, and the key index is still reported.
        pos.Step ? getKeyBasedValue(k, value, weight) : getKeyBasedValue(k, k + 1, pos.Factor, value, weight);
        break;
    case D_APPLY_WEIGHTED:
        pos.Step ? applyKeyBasedValue(k, value, weight) : applyKeyBasedValue(k, k + 1, pos.Factor, value, weight);
        break;
    }
    if (keyIndex)
        *keyIndex = k;
}

void CAnimationTrack::getValue(s32 time, void* value, bool interpolate) const
{
    run(D_GET, time, value, nullptr, 1.0f, interpolate);
}
void CAnimationTrack::applyValue(s32 time, void* target, bool interpolate) const
{
    // By default the apply methods forward to the getters, so target receives the value itself
    // unless a derived track overrides them.
    run(D_APPLY, time, target, nullptr, 1.0f, interpolate);
}
void CAnimationTrack::getValue(s32 time, void* value, s32& keyIndex, bool interpolate) const
{
    run(D_GET, time, value, &keyIndex, 1.0f, interpolate);
}
void CAnimationTrack::applyValue(s32 time, void* target, s32& keyIndex, bool interpolate) const
{
    run(D_APPLY, time, target, &keyIndex, 1.0f, interpolate);
}
void CAnimationTrack::getValue(s32 time, void* value, f32 weight, bool interpolate) const
{
    run(D_GET_WEIGHTED, time, value, nullptr, weight, interpolate);
}
void CAnimationTrack::applyValue(s32 time, void* target, f32 weight, bool interpolate) const
{
    run(D_APPLY_WEIGHTED, time, target, nullptr, weight, interpolate);
}
void CAnimationTrack::getValue(s32 time, void* value, s32& keyIndex, f32 weight, bool interpolate) const
{
    run(D_GET_WEIGHTED, time, value, &keyIndex, weight, interpolate);
}
void CAnimationTrack::applyValue(s32 time, void* target, s32& keyIndex, f32 weight, bool interpolate) const
{
    // Depends on the weighted getters as well, because the default weighted apply forwards to
    // them.
    run(D_APPLY_WEIGHTED, time, target, &keyIndex, weight, interpolate);
}

} // namespace collada
} // namespace duz

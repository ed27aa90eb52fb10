// Stateless animation handlers: one immutable singleton per track type,
// shared by every animation record of that type; every operation takes the
// record. Values travel as raw buffers of getValueSize() bytes; a set of
// values for blending is that many bytes times the count, back to back.
#pragma once

#include "collada/SCollada.h"

namespace duz
{
namespace collada
{

class IAnimationTrackEx
{
public:
    virtual s32 getValueSize() const = 0;
    //! Combines count values with count weights into result.
    virtual void getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const = 0;
    virtual void applyBlendedValue(const void* values, const f32* weights, s32 count, void* target) const
    {
        getBlendedValue(values, weights, count, target);
    }
    //! The interpolation of keys key0 and key1 at factor.
    virtual void getKeyBasedValue(const SAnimation& animation, s32 key0, s32 key1, f32 factor, void* value) const = 0;
    //! Key key.
    virtual void getKeyBasedValue(const SAnimation& animation, s32 key, void* value) const = 0;
    // Weighted forms mix the result into what the buffer holds; types
    // without them leave it alone.
    virtual void getBlendedValue(const void*, const f32*, s32, void*, f32) const {}
    virtual void getKeyBasedValue(const SAnimation&, s32, s32, f32, void*, f32) const {}
    virtual void getKeyBasedValue(const SAnimation&, s32, void*, f32) const {}
    virtual void applyKeyBasedValue(const SAnimation& animation, s32 key0, s32 key1, f32 factor, void* target) const
    {
        getKeyBasedValue(animation, key0, key1, factor, target);
    }
    virtual void applyKeyBasedValue(const SAnimation& animation, s32 key, void* target) const
    {
        getKeyBasedValue(animation, key, target);
    }
    virtual void applyBlendedValue(const void*, const f32*, s32, void*, f32) const {}
    virtual void applyKeyBasedValue(const SAnimation&, s32, s32, f32, void*, f32) const {}
    virtual void applyKeyBasedValue(const SAnimation&, s32, void*, f32) const {}
    //! The value at time (milliseconds).
    virtual void getValue(const SAnimation& animation, s32 time, void* value, bool interpolate) const = 0;
    virtual void applyValue(const SAnimation& animation, s32 time, void* target, bool interpolate) const
    {
        getValue(animation, time, target, interpolate);
    }
    //! As above, also reporting the key found.
    virtual void getValue(const SAnimation& animation, s32 time, void* value, s32& keyIndex, bool interpolate) const = 0;
    virtual void applyValue(const SAnimation& animation, s32 time, void* target, s32& keyIndex, bool interpolate) const
    {
        getValue(animation, time, target, keyIndex, interpolate);
    }
    //! Writes a value buffer onto a target.
    virtual void applyValue(const void* value, void* target) const = 0;

protected:
    ~IAnimationTrackEx() = default;
};

//! Where a time falls among the keys of a sampler.
struct SAnimationKeyPos
{
    s32 Key = 0;
    bool Step = true;
    f32 Factor = 0.0f;
    //! The time is exactly on the key, or the key is the last.
    bool Exact = false;
};

//! Finds the key for time on sampler samplerIndex: false, and nothing to
//! evaluate, for a sampler without keys or whose keys or values (keySize
//! bytes each) do not lie in the image.
bool findAnimationKey(const SAnimation& animation, s32 samplerIndex, s32 time, bool interpolate, u32 keySize,
                      SAnimationKeyPos& pos);

//! Whether channels 0 .. channels-1 each have a sampler with keys in order
//! to evaluate: the test a track must pass to be made.
bool isAnimationSound(const SAnimation& animation, s32 channels, u32 keySize);

class CAnimationTrackEx : public IAnimationTrackEx
{
public:
    using IAnimationTrackEx::applyValue;
    using IAnimationTrackEx::getValue;

    void getValue(const SAnimation& animation, s32 time, void* value, bool interpolate) const override;
    void applyValue(const SAnimation& animation, s32 time, void* target, bool interpolate) const override;
    void getValue(const SAnimation& animation, s32 time, void* value, s32& keyIndex, bool interpolate) const override;
    void applyValue(const SAnimation& animation, s32 time, void* target, s32& keyIndex, bool interpolate) const override;
    virtual void getValue(const SAnimation& animation, s32 time, void* value, f32 weight, bool interpolate) const;
    virtual void getValue(const SAnimation& animation, s32 time, void* value, s32& keyIndex, f32 weight,
                          bool interpolate) const;
    virtual void applyValue(const SAnimation& animation, s32 time, void* target, f32 weight, bool interpolate) const;
    virtual void applyValue(const SAnimation& animation, s32 time, void* target, s32& keyIndex, f32 weight,
                            bool interpolate) const;
    //! Copies the target's current value into a buffer.
    virtual void retrieveValue(const void* target, void* value) const;

    //! Bytes of one key in the value source.
    virtual u32 getKeySize() const = 0;

protected:
    ~CAnimationTrackEx() = default;

private:
    enum EDispatch
    {
        D_GET,
        D_APPLY,
        D_GET_WEIGHTED,
        D_APPLY_WEIGHTED
    };
    void run(EDispatch how, const SAnimation& animation, s32 time, void* value, s32* keyIndex, f32 weight,
             bool interpolate) const;
};

} // namespace collada
} // namespace duz

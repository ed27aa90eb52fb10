// A bound animation track: one reference-counted object per animation
// record, made by the database. Its operations take only a time; it reads
// its record on every call and keeps no other state. It holds no reference
// on the image: whoever holds the track keeps the image loaded.
#pragma once

#include "collada/IAnimationTrackEx.h"
#include "core/IReferenceCounted.h"

namespace duz
{
namespace collada
{

class CAnimationTrack : public virtual IReferenceCounted
{
public:
    explicit CAnimationTrack(const SAnimation& animation) : Animation(animation) {}
    ~CAnimationTrack() override = default;

    const SAnimation& getAnimation() const { return Animation; }

    virtual s32 getValueSize() const = 0;
    virtual void getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const = 0;
    virtual void applyBlendedValue(const void* values, const f32* weights, s32 count, void* target)
    {
        getBlendedValue(values, weights, count, target);
    }
    virtual void getKeyBasedValue(s32 key0, s32 key1, f32 factor, void* value) const = 0;
    virtual void applyKeyBasedValue(s32 key0, s32 key1, f32 factor, void* target) const
    {
        getKeyBasedValue(key0, key1, factor, target);
    }
    virtual void getKeyBasedValue(s32 key, void* value) const = 0;
    virtual void applyKeyBasedValue(s32 key, void* target) const { getKeyBasedValue(key, target); }
    virtual void getBlendedValue(const void*, const f32*, s32, void*, f32) const {}
    virtual void applyBlendedValue(const void* values, const f32* weights, s32 count, void* target, f32 weight)
    {
        getBlendedValue(values, weights, count, target, weight);
    }
    virtual void getKeyBasedValue(s32, s32, f32, void*, f32) const {}
    // A weighted apply writes what the weighted get computes onto the
    // target, as the unweighted apply does: an animator weight other than
    // exactly 1 must not freeze the animation.
    virtual void applyKeyBasedValue(s32 key0, s32 key1, f32 factor, void* target, f32 weight) const
    {
        getKeyBasedValue(key0, key1, factor, target, weight);
    }
    virtual void getKeyBasedValue(s32, void*, f32) const {}
    virtual void applyKeyBasedValue(s32 key, void* target, f32 weight) const { getKeyBasedValue(key, target, weight); }
    //! The handler computing the same values (null for types without one).
    virtual const CAnimationTrackEx* getAnimationTrackEx() const = 0;

    virtual void getValue(s32 time, void* value, bool interpolate) const;
    virtual void applyValue(s32 time, void* target, bool interpolate) const;
    virtual void getValue(s32 time, void* value, s32& keyIndex, bool interpolate) const;
    virtual void applyValue(s32 time, void* target, s32& keyIndex, bool interpolate) const;
    virtual void getValue(s32 time, void* value, f32 weight, bool interpolate) const;
    virtual void applyValue(s32 time, void* target, f32 weight, bool interpolate) const;
    virtual void getValue(s32 time, void* value, s32& keyIndex, f32 weight, bool interpolate) const;
    virtual void applyValue(s32 time, void* target, s32& keyIndex, f32 weight, bool interpolate) const;

    //! Bytes of one key in the value source.
    virtual u32 getKeySize() const = 0;

protected:
    SAnimation Animation;

private:
    enum EDispatch
    {
        D_GET,
        D_APPLY,
        D_GET_WEIGHTED,
        D_APPLY_WEIGHTED
    };
    void run(EDispatch how, s32 time, void* value, s32* keyIndex, f32 weight, bool interpolate) const;
};

} // namespace collada
} // namespace duz

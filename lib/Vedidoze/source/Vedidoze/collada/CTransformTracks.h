// Tracks of node transforms and particle vectors: whole vectors, single
// vector components, rotations as quaternions and rotations as an angle
// about the rotation's current axis. Each type is a stateless handler
// (s_Instance) and a bound track computing the same values.
#pragma once

#include "collada/CAnimationTrack.h"
#include "core/quaternion.h"
#include "core/vector3d.h"

namespace duz
{
namespace collada
{
namespace animation_track
{

// ---- handlers ----

//! Positions and scales: 3-float keys, vector values.
class CPositionEx : public CAnimationTrackEx
{
public:
    using CAnimationTrackEx::applyValue;
    using CAnimationTrackEx::getBlendedValue;
    using CAnimationTrackEx::getKeyBasedValue;

    // A value is three 4-byte floats, 12 bytes, and here a key has the same size.
    // CPositionComponentEx keeps this value size but changes the key size, so size buffers with
    // getValueSize and step through keys with getKeySize.
    s32 getValueSize() const override { return 12; }
    u32 getKeySize() const override { return 12; }
    // Declaring one overload of a name hides the base's other overloads of it, so the using lines
    // above bring back the ones this class does not override.
    void getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key0, s32 key1, f32 factor, void* value) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key, void* value) const override;
    void getBlendedValue(const void* values, const f32* weights, s32 count, void* value, f32 weight) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key0, s32 key1, f32 factor, void* value,
                          f32 weight) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key, void* value, f32 weight) const override;
    void applyValue(const void* value, void* target) const override;

    // CBoundTrack finds its handler by this name. A subclass that declares no s_Instance of its
    // own still compiles there, but the lookup ends at this object and the subclass's overrides do
    // not run.
    static const CPositionEx s_Instance;
};

//! One component (0 x, 1 y, 2 z) of a vector: 1-float keys; the other
//! components are left as they are, weighted too.
class CPositionComponentEx : public CPositionEx
{
public:
    using CPositionEx::getKeyBasedValue;

    // Being constexpr, the constructor lets the instances be initialised as constants, ahead of
    // initialisers that run at start-up. It stores the component as given, so the caller must keep
    // it within 0 to 2.
    explicit constexpr CPositionComponentEx(s32 component) : Component(component) {}
    // A key shrinks to one 4-byte float while the value stays the inherited 12-byte vector: ten
    // keys take 40 bytes instead of 120. Blending still works on whole vectors, through
    // CPositionEx.
    u32 getKeySize() const override { return 4; }
    void getKeyBasedValue(const SAnimation& animation, s32 key0, s32 key1, f32 factor, void* value) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key, void* value) const override;
    // The weighted key forms have to be overridden along with the plain ones, because the
    // inherited versions belong to CPositionEx and its 12-byte keys.
    void getKeyBasedValue(const SAnimation& animation, s32 key0, s32 key1, f32 factor, void* value,
                          f32 weight) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key, void* value, f32 weight) const override;

private:
    s32 Component;
};

// The separate s_Instance matters: with the inherited one, CBoundTrack would run CPositionEx and
// report 12-byte keys instead of 4-byte ones. The y and z handlers follow the same rule.
class CPositionXEx : public CPositionComponentEx
{
public:
    constexpr CPositionXEx() : CPositionComponentEx(0) {}
    static const CPositionXEx s_Instance;
};
class CPositionYEx : public CPositionComponentEx
{
public:
    constexpr CPositionYEx() : CPositionComponentEx(1) {}
    static const CPositionYEx s_Instance;
};
class CPositionZEx : public CPositionComponentEx
{
public:
    constexpr CPositionZEx() : CPositionComponentEx(2) {}
    static const CPositionZEx s_Instance;
};

//! Particle vectors (and the scale handler): as positions.
class CVector3dEx : public CPositionEx
{
public:
    // With no overrides, this computes exactly as CPositionEx. Its own object still gives
    // getAnimationTrackEx a different address to return, so the two kinds can be told apart by
    // pointer.
    static const CVector3dEx s_Instance;
};

//! Rotations: 4-float quaternion keys, spherical interpolation.
class CQuaternionEx : public CAnimationTrackEx
{
public:
    using CAnimationTrackEx::applyValue;
    using CAnimationTrackEx::getBlendedValue;
    using CAnimationTrackEx::getKeyBasedValue;

    s32 getValueSize() const override { return 16; }
    u32 getKeySize() const override { return 16; }
    void getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key0, s32 key1, f32 factor, void* value) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key, void* value) const override;
    // CQuaternionAngle also forwards its weighted blend here, so a change to this operation
    // affects angle-keyed tracks too.
    void getBlendedValue(const void* values, const f32* weights, s32 count, void* value, f32 weight) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key0, s32 key1, f32 factor, void* value,
                          f32 weight) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key, void* value, f32 weight) const override;
    void applyValue(const void* value, void* target) const override;

    //! The quaternion blend: a running spherical average.
    static void getBlendedValueEx(const void* values, const f32* weights, s32 count, void* result);

    static const CQuaternionEx s_Instance;
};

//! Rotations keyed as angles (radians) about the value's current axis.
class CQuaternionAngleEx : public CAnimationTrackEx
{
public:
    using CAnimationTrackEx::applyValue;
    using CAnimationTrackEx::getBlendedValue;
    using CAnimationTrackEx::getKeyBasedValue;

    // The value is a whole quaternion although a key is a single 4-byte angle. The axis comes from
    // the value buffer, which is therefore input as well as output and must hold a rotation before
    // a key operation runs.
    s32 getValueSize() const override { return 16; }
    u32 getKeySize() const override { return 4; }
    // No weighted overloads are declared in this class, so a call with a weight on this handler
    // reaches those inherited from CAnimationTrackEx. CQuaternionAngle supplies its own for the
    // bound case.
    void getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key0, s32 key1, f32 factor, void* value) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key, void* value) const override;
    void applyValue(const void* value, void* target) const override;

    static const CQuaternionAngleEx s_Instance;
};

// ---- bound tracks ----

//! A bound track computing through the handler Ex over its record.
template <class Ex>
class CBoundTrack : public CAnimationTrack
{
public:
    using CAnimationTrack::applyBlendedValue;
    using CAnimationTrack::getBlendedValue;
    using CAnimationTrack::getKeyBasedValue;

    // The track adds no fields. The inherited Animation is what binds it: the key operations below
    // pass it to the handler, while the blends work on the caller's values alone.
    explicit CBoundTrack(const SAnimation& animation) : CAnimationTrack(animation) {}

    s32 getValueSize() const override { return Ex::s_Instance.getValueSize(); }
    u32 getKeySize() const override { return Ex::s_Instance.getKeySize(); }
    void getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const override
    {
        Ex::s_Instance.getBlendedValue(values, weights, count, result);
    }
    void getKeyBasedValue(s32 key0, s32 key1, f32 factor, void* value) const override
    {
        Ex::s_Instance.getKeyBasedValue(Animation, key0, key1, factor, value);
    }
    void getKeyBasedValue(s32 key, void* value) const override { Ex::s_Instance.getKeyBasedValue(Animation, key, value); }
    void getBlendedValue(const void* values, const f32* weights, s32 count, void* value, f32 weight) const override
    {
        // The overload is looked up in Ex, so a handler that does not override the weighted form
        // runs the one it inherits.
        Ex::s_Instance.getBlendedValue(values, weights, count, value, weight);
    }
    void getKeyBasedValue(s32 key0, s32 key1, f32 factor, void* value, f32 weight) const override
    {
        Ex::s_Instance.getKeyBasedValue(Animation, key0, key1, factor, value, weight);
    }
    void getKeyBasedValue(s32 key, void* value, f32 weight) const override
    {
        Ex::s_Instance.getKeyBasedValue(Animation, key, value, weight);
    }
    // The handler is a static object, so the pointer does not depend on this track's lifetime and
    // must not be deleted.
    const CAnimationTrackEx* getAnimationTrackEx() const override { return &Ex::s_Instance; }
};

class CPosition : public CBoundTrack<CPositionEx>
{
public:
    using CBoundTrack::CBoundTrack;
};
class CPositionX : public CBoundTrack<CPositionXEx>
{
public:
    using CBoundTrack::CBoundTrack;
};
class CPositionY : public CBoundTrack<CPositionYEx>
{
public:
    using CBoundTrack::CBoundTrack;
};
class CPositionZ : public CBoundTrack<CPositionZEx>
{
public:
    using CBoundTrack::CBoundTrack;
};
class CVector3d : public CBoundTrack<CVector3dEx>
{
public:
    using CBoundTrack::CBoundTrack;
};
class CQuaternion : public CBoundTrack<CQuaternionEx>
{
public:
    using CBoundTrack::CBoundTrack;
};

//! The bound angle track also mixes with weights, about the y axis
//! whatever the value's axis.
class CQuaternionAngle : public CBoundTrack<CQuaternionAngleEx>
{
public:
    using CBoundTrack::CBoundTrack;
    using CBoundTrack::getBlendedValue;
    using CBoundTrack::getKeyBasedValue;

    // The values to blend are 16-byte quaternions whatever the key format, so the quaternion
    // handler can do the work. CBoundTrack's version would go to CQuaternionAngleEx, which has no
    // weighted blend of its own.
    void getBlendedValue(const void* values, const f32* weights, s32 count, void* value, f32 weight) const override
    {
        CQuaternionEx::s_Instance.getBlendedValue(values, weights, count, value, weight);
    }
    void getKeyBasedValue(s32 key0, s32 key1, f32 factor, void* value, f32 weight) const override;
    void getKeyBasedValue(s32 key, void* value, f32 weight) const override;
};

} // namespace animation_track
} // namespace collada
} // namespace duz

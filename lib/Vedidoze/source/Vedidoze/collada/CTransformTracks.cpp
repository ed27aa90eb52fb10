/*
 * Reads, interpolates and blends the keys of position, vector and rotation tracks. Keys come from
 * the animation's first sampler as raw floats, pass through vector or quaternion helpers, and are
 * stored bytewise into the caller's value. Vectors and components are mixed linearly, rotations by
 * slerp. The overloads with a final weight mix the result into what value already holds, so value
 * must be initialised before they are called. CQuaternionAngleEx also needs this without a weight,
 * as it takes the rotation axis from there.
 */
#include "collada/CTransformTracks.h"

#include <cmath>
#include <cstring>

namespace duz
{
namespace collada
{
namespace animation_track
{

const CPositionEx CPositionEx::s_Instance{};
const CPositionXEx CPositionXEx::s_Instance{};
const CPositionYEx CPositionYEx::s_Instance{};
const CPositionZEx CPositionZEx::s_Instance{};
const CVector3dEx CVector3dEx::s_Instance{};
const CQuaternionEx CQuaternionEx::s_Instance{};
const CQuaternionAngleEx CQuaternionAngleEx::s_Instance{};

namespace
{

// Float n of key key of sampler 0's value source (keys of keySize bytes).
f32 trackKeyFloat(const SAnimation& animation, s32 key, u32 keySize, u32 n)
{
    // With 12-byte keys, float 1 of key 3 lies 3 * 12 + 4 = 40 bytes past the source's data
    // offset. The key is not checked here, so callers must pass one that exists.
    const SSource output = animation.getSamplers()[0].getOutput();
    return animation.getImage()->readF32(output.getDataOffset() + static_cast<u32>(key) * keySize + 4 * n);
}

core::vector3df trackKeyVector(const SAnimation& a, s32 key)
{
    return core::vector3df(trackKeyFloat(a, key, 12, 0), trackKeyFloat(a, key, 12, 1), trackKeyFloat(a, key, 12, 2));
}

core::quaternion trackKeyQuaternion(const SAnimation& a, s32 key)
{
    return core::quaternion(trackKeyFloat(a, key, 16, 0), trackKeyFloat(a, key, 16, 1), trackKeyFloat(a, key, 16, 2),
                            trackKeyFloat(a, key, 16, 3));
}

// Value buffers are raw memory of the caller: moved by bytes.
core::vector3df trackLoadVector(const void* p)
{
    // Copying through a local array works for an address of any alignment, which a cast to a float
    // pointer would not.
    f32 f[3];
    std::memcpy(f, p, 12);
    return core::vector3df(f[0], f[1], f[2]);
}
void trackStoreVector(void* p, const core::vector3df& v)
{
    const f32 f[3] = {v.X, v.Y, v.Z};
    std::memcpy(p, f, 12);
}
core::quaternion trackLoadQuaternion(const void* p)
{
    f32 f[4];
    std::memcpy(f, p, 16);
    return core::quaternion(f[0], f[1], f[2], f[3]);
}
void trackStoreQuaternion(void* p, const core::quaternion& q)
{
    const f32 f[4] = {q.X, q.Y, q.Z, q.W};
    std::memcpy(p, f, 16);
}
f32 trackLoadComponent(const void* p, s32 component)
{
    f32 f;
    std::memcpy(&f, static_cast<const u8*>(p) + 4 * component, 4);
    return f;
}
void trackStoreComponent(void* p, s32 component, f32 f) { std::memcpy(static_cast<u8*>(p) + 4 * component, &f, 4); }

// A factor of 0 gives a and 1 gives b; the factor is not clamped, so values outside that range
// extrapolate.
core::vector3df trackLerp(const core::vector3df& a, const core::vector3df& b, f32 f) { return a + (b - a) * f; }
core::quaternion trackSlerp(const core::quaternion& a, const core::quaternion& b, f32 f)
{
    core::quaternion r;
    r.slerp(a, b, f);
    return r;
}

void trackBlendVectors(const void* values, const f32* weights, s32 count, core::vector3df& result)
{
    const u8* v = static_cast<const u8*>(values);
    // A single value is taken whole, whatever its weight. A count of 0 or less leaves result
    // untouched, which the callers handle themselves.
    if (count == 1)
        result = trackLoadVector(v);
    else if (count == 2)
    {
        // These checks also keep the division below from a zero sum when both weights are 0; the
        // second value is taken then.
        if (weights[0] == 0.0f)
            result = trackLoadVector(v + 12);
        else if (weights[1] == 0.0f)
            result = trackLoadVector(v);
        else
            result = trackLerp(trackLoadVector(v), trackLoadVector(v + 12), weights[1] / (weights[0] + weights[1]));
    }
    else if (count >= 3)
    {
        // A running average: each value is mixed in by its share of the weight so far. Weights 1,
        // 1 and 2 mix the second value in at 1/2 and the third at 2/4, which leaves shares of 1/4,
        // 1/4 and 1/2. If the first weight is 0, the next value with a weight gets a factor of 1
        // and replaces it; if all are 0, the first value remains.
        core::vector3df acc = trackLoadVector(v);
        f32 sum = weights[0];
        for (s32 i = 1; i < count; ++i)
        {
            if (weights[i] == 0.0f)
                continue;
            sum += weights[i];
            acc = trackLerp(acc, trackLoadVector(v + 12 * i), weights[i] / sum);
        }
        result = acc;
    }
}

} // namespace

// ---- positions and vectors ----

void CPositionEx::getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const
{
    if (count <= 0)
        return;
    core::vector3df r;
    trackBlendVectors(values, weights, count, r);
    trackStoreVector(result, r);
}

void CPositionEx::getKeyBasedValue(const SAnimation& a, s32 key0, s32 key1, f32 factor, void* value) const
{
    trackStoreVector(value, trackLerp(trackKeyVector(a, key0), trackKeyVector(a, key1), factor));
}

void CPositionEx::getKeyBasedValue(const SAnimation& a, s32 key, void* value) const
{
    trackStoreVector(value, trackKeyVector(a, key));
}

void CPositionEx::getBlendedValue(const void* values, const f32* weights, s32 count, void* value, f32 weight) const
{
    // With no values the blend is the zero vector, so the old value is scaled by 1 - weight.
    core::vector3df b(0, 0, 0);
    if (count > 0)
        trackBlendVectors(values, weights, count, b);
    trackStoreVector(value, b * weight + trackLoadVector(value) * (1.0f - weight));
}

void CPositionEx::getKeyBasedValue(const SAnimation& a, s32 key0, s32 key1, f32 factor, void* value, f32 weight) const
{
    const core::vector3df k = trackLerp(trackKeyVector(a, key0), trackKeyVector(a, key1), factor);
    // A weight of 0.25 takes a quarter of the interpolated key and keeps three quarters of the old
    // value.
    trackStoreVector(value, k * weight + trackLoadVector(value) * (1.0f - weight));
}

void CPositionEx::getKeyBasedValue(const SAnimation& a, s32 key, void* value, f32 weight) const
{
    trackStoreVector(value, trackKeyVector(a, key) * weight + trackLoadVector(value) * (1.0f - weight));
}

void CPositionEx::applyValue(const void* value, void* target) const { std::memcpy(target, value, 12); }

// ---- components ----

void CPositionComponentEx::getKeyBasedValue(const SAnimation& a, s32 key0, s32 key1, f32 factor, void* value) const
{
    // Component tracks store one float per key, hence the key size of 4. Only the float at
    // Component is written, so the other two axes keep what the value held.
    const f32 k0 = trackKeyFloat(a, key0, 4, 0);
    trackStoreComponent(value, Component, k0 + factor * (trackKeyFloat(a, key1, 4, 0) - k0));
}

void CPositionComponentEx::getKeyBasedValue(const SAnimation& a, s32 key, void* value) const
{
    trackStoreComponent(value, Component, trackKeyFloat(a, key, 4, 0));
}

void CPositionComponentEx::getKeyBasedValue(const SAnimation& a, s32 key0, s32 key1, f32 factor, void* value,
                                            f32 weight) const
{
    const f32 k0 = trackKeyFloat(a, key0, 4, 0);
    const f32 k = k0 + factor * (trackKeyFloat(a, key1, 4, 0) - k0);
    // The old component is read from the same slot before it is overwritten; the other axes do not
    // take part in the mix.
    trackStoreComponent(value, Component, weight * k + (1.0f - weight) * trackLoadComponent(value, Component));
}

void CPositionComponentEx::getKeyBasedValue(const SAnimation& a, s32 key, void* value, f32 weight) const
{
    const f32 k = trackKeyFloat(a, key, 4, 0);
    trackStoreComponent(value, Component, weight * k + (1.0f - weight) * trackLoadComponent(value, Component));
}

// ---- rotations ----

void CQuaternionEx::getBlendedValueEx(const void* values, const f32* weights, s32 count, void* result)
{
    const u8* v = static_cast<const u8*>(values);
    if (count <= 0)
        return;
    if (count == 1)
    {
        trackStoreQuaternion(result, trackLoadQuaternion(v));
        return;
    }
    if (count == 2)
    {
        // A second weight of 0 takes the first value, even if both are 0, which also keeps the
        // division below from a zero sum. A second weight of exactly 1 takes the second value
        // without looking at the first weight, as fits weights that add up to 1.
        if (weights[1] == 0.0f)
            trackStoreQuaternion(result, trackLoadQuaternion(v));
        else if (weights[1] == 1.0f)
            trackStoreQuaternion(result, trackLoadQuaternion(v + 16));
        else
            trackStoreQuaternion(result, trackSlerp(trackLoadQuaternion(v), trackLoadQuaternion(v + 16),
                                                    weights[1] / (weights[1] + weights[0])));
        return;
    }
    s32 first = 0;
    while (first < count && weights[first] == 0.0f)
        ++first;
    // With no weight at all there is nothing to average, so the result is the identity rotation.
    if (first == count)
    {
        trackStoreQuaternion(result, core::quaternion(0, 0, 0, 1));
        return;
    }
    core::quaternion acc = trackLoadQuaternion(v + 16 * first);
    f32 sum = weights[first];
    // In a set of weights that adds up to 1, a first weight of 1 leaves nothing for the others, so
    // the loop is skipped. Weights that are not normalised would break this: 1, 1, 1 would return
    // the first value alone. CSceneNodeAnimatorBlender::evaluate() normalises before it calls the
    // handlers.
    if (sum != 1.0f)
        for (s32 j = first + 1; j < count; ++j)
        {
            // For weights 0.2, 0.3 and 0.5 the second value is mixed in at 0.3 / 0.5 = 0.6 and the
            // third at 0.5 / 1.0 = 0.5. Successive slerps do not commute in general, so the order
            // of the values can affect the result.
            if (weights[j] == 0.0f)
                continue;
            sum += weights[j];
            acc = trackSlerp(acc, trackLoadQuaternion(v + 16 * j), weights[j] / sum);
        }
    trackStoreQuaternion(result, acc);
}

void CQuaternionEx::getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const
{
    getBlendedValueEx(values, weights, count, result);
}

void CQuaternionEx::getKeyBasedValue(const SAnimation& a, s32 key0, s32 key1, f32 factor, void* value) const
{
    trackStoreQuaternion(value, trackSlerp(trackKeyQuaternion(a, key0), trackKeyQuaternion(a, key1), factor));
}

void CQuaternionEx::getKeyBasedValue(const SAnimation& a, s32 key, void* value) const
{
    trackStoreQuaternion(value, trackKeyQuaternion(a, key));
}

void CQuaternionEx::getBlendedValue(const void* values, const f32* weights, s32 count, void* value, f32 weight) const
{
    // Starts as the identity because getBlendedValueEx() writes nothing for a count of 0. A
    // separate buffer is needed since value is still read as the start of the slerp.
    f32 b[4] = {0, 0, 0, 1};
    getBlendedValueEx(values, weights, count, b);
    trackStoreQuaternion(value, trackSlerp(trackLoadQuaternion(value), trackLoadQuaternion(b), weight));
}

void CQuaternionEx::getKeyBasedValue(const SAnimation& a, s32 key0, s32 key1, f32 factor, void* value,
                                     f32 weight) const
{
    // Two slerps in turn: the first between the keys by factor, the second from the old value
    // towards that result by weight, so a weight of 0 keeps the old rotation.
    const core::quaternion k = trackSlerp(trackKeyQuaternion(a, key0), trackKeyQuaternion(a, key1), factor);
    trackStoreQuaternion(value, trackSlerp(trackLoadQuaternion(value), k, weight));
}

void CQuaternionEx::getKeyBasedValue(const SAnimation& a, s32 key, void* value, f32 weight) const
{
    trackStoreQuaternion(value, trackSlerp(trackLoadQuaternion(value), trackKeyQuaternion(a, key), weight));
}

void CQuaternionEx::applyValue(const void* value, void* target) const { std::memcpy(target, value, 16); }

// ---- rotation angles ----

namespace
{

// The rotation the value holds, turned to angle about its own axis (the y
// axis when it has none to read).
void trackSetAngleKeepingAxis(void* value, f32 angle)
{
    // The value has to hold a rotation with the wanted axis already, such as the rest value
    // CSceneNodeAnimatorSet writes first. An angle of 0 stores a zero vector part, after which the
    // axis can no longer be read back, so the rest value is needed again before the next key.
    const core::quaternion q = trackLoadQuaternion(value);
    const f32 len = std::sqrt(q.X * q.X + q.Y * q.Y + q.Z * q.Z);
    core::vector3df axis(0, 1, 0);
    // A vector part near zero has no direction and would divide by almost nothing, and a W outside
    // -1 to 1 belongs to no unit quaternion; both keep the y axis.
    if (!(std::fabs(len) <= 0.000001f || q.W > 1.0f || q.W < -1.0f))
        axis = core::vector3df(q.X / len, q.Y / len, q.Z / len);
    // A quaternion holds the half angle, in radians here. A value of (0, 0, 1, 0) turned to pi / 2
    // becomes about (0, 0, 0.707, 0.707), still about z.
    const f32 s = std::sin(angle / 2);
    trackStoreQuaternion(value, core::quaternion(axis.X * s, axis.Y * s, axis.Z * s, std::cos(angle / 2)));
}

void trackMixYRotation(void* value, f32 angle, f32 weight)
{
    // The axis is fixed to y here, whereas trackSetAngleKeepingAxis() takes it from the value.
    const core::quaternion q(0, std::sin(angle / 2), 0, std::cos(angle / 2));
    trackStoreQuaternion(value, trackSlerp(trackLoadQuaternion(value), q, weight));
}

f32 trackAngleKey(const SAnimation& a, s32 key0, s32 key1, f32 factor)
{
    // Angles are interpolated as plain numbers and not by the shorter way round: halfway between 6
    // and 0.2 radians is 3.1. Tracks that turn past a full circle therefore need keys that keep
    // counting.
    const f32 k0 = trackKeyFloat(a, key0, 4, 0);
    return k0 + factor * (trackKeyFloat(a, key1, 4, 0) - k0);
}

} // namespace

void CQuaternionAngleEx::getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const
{
    // The keys are single angles but the computed values are whole quaternions of 16 bytes, so the
    // blend is the same as for CQuaternionEx.
    CQuaternionEx::getBlendedValueEx(values, weights, count, result);
}

void CQuaternionAngleEx::getKeyBasedValue(const SAnimation& a, s32 key0, s32 key1, f32 factor, void* value) const
{
    trackSetAngleKeepingAxis(value, trackAngleKey(a, key0, key1, factor));
}

void CQuaternionAngleEx::getKeyBasedValue(const SAnimation& a, s32 key, void* value) const
{
    trackSetAngleKeepingAxis(value, trackKeyFloat(a, key, 4, 0));
}

void CQuaternionAngleEx::applyValue(const void* value, void* target) const { std::memcpy(target, value, 16); }

void CQuaternionAngle::getKeyBasedValue(s32 key0, s32 key1, f32 factor, void* value, f32 weight) const
{
    // The angle is interpolated first and only then made a rotation, so the slerp by weight runs
    // between the old value and one finished rotation.
    trackMixYRotation(value, trackAngleKey(Animation, key0, key1, factor), weight);
}

void CQuaternionAngle::getKeyBasedValue(s32 key, void* value, f32 weight) const
{
    trackMixYRotation(value, trackKeyFloat(Animation, key, 4, 0), weight);
}

} // namespace animation_track
} // namespace collada
} // namespace duz

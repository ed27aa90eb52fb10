// Tracks of single values: particle floats, morph weights, light colours and
// the texture chosen from an image list.
#pragma once

#include "collada/CTransformTracks.h"

namespace duz
{
namespace collada
{
namespace animation_track
{

//! Float parameters: 1-float keys, blended as a weighted sum from 0.
class CFloatEx : public CAnimationTrackEx
{
public:
    using CAnimationTrackEx::applyValue;
    using CAnimationTrackEx::getBlendedValue;
    using CAnimationTrackEx::getKeyBasedValue;

    s32 getValueSize() const override { return 4; }
    u32 getKeySize() const override { return 4; }
    void getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key0, s32 key1, f32 factor, void* value) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key, void* value) const override;
    void applyValue(const void* value, void* target) const override;

    static const CFloatEx s_Instance;
};

//! Morph-target weights: as floats.
class CWeightEx : public CFloatEx
{
public:
    static const CWeightEx s_Instance;
};

//! Light colours: keys of three bytes r, g, b; the value is four floats
//! r, g, b, a of which the keys leave a alone.
class CLightColorEx : public CAnimationTrackEx
{
public:
    using CAnimationTrackEx::applyValue;
    using CAnimationTrackEx::getBlendedValue;
    using CAnimationTrackEx::getKeyBasedValue;

    s32 getValueSize() const override { return 16; }
    u32 getKeySize() const override { return 3; }
    void getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key0, s32 key1, f32 factor, void* value) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key, void* value) const override;
    void applyValue(const void* value, void* target) const override;

    static const CLightColorEx s_Instance;
};

//! Node visibility: a key is visible when it is 1.0 or more; the value is
//! the word 1 or 0; the target is the scene node (scene::ISceneNode), which
//! applies are told through setVisible. Visibility always steps.
class CVisibilityEx : public CAnimationTrackEx
{
public:
    using CAnimationTrackEx::applyBlendedValue;
    using CAnimationTrackEx::applyKeyBasedValue;
    using CAnimationTrackEx::applyValue;
    using CAnimationTrackEx::getBlendedValue;
    using CAnimationTrackEx::getKeyBasedValue;

    s32 getValueSize() const override { return 4; }
    u32 getKeySize() const override { return 4; }
    void getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const override;
    void applyBlendedValue(const void* values, const f32* weights, s32 count, void* target) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key0, s32 key1, f32 factor, void* value) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key, void* value) const override;
    void applyKeyBasedValue(const SAnimation& animation, s32 key0, s32 key1, f32 factor, void* target) const override;
    void applyKeyBasedValue(const SAnimation& animation, s32 key, void* target) const override;
    void applyValue(const void* value, void* target) const override;
    void retrieveValue(const void* target, void* value) const override;

    static const CVisibilityEx s_Instance;
};

class CFloat : public CBoundTrack<CFloatEx>
{
public:
    using CBoundTrack::CBoundTrack;
};
class CWeight : public CBoundTrack<CWeightEx>
{
public:
    using CBoundTrack::CBoundTrack;
};
class CVisibility : public CBoundTrack<CVisibilityEx>
{
public:
    using CBoundTrack::applyBlendedValue;
    using CBoundTrack::applyKeyBasedValue;
    using CBoundTrack::CBoundTrack;

    void applyBlendedValue(const void* values, const f32* weights, s32 count, void* target) override
    {
        CVisibilityEx::s_Instance.applyBlendedValue(values, weights, count, target);
    }
    void applyKeyBasedValue(s32 key0, s32 key1, f32 factor, void* target) const override
    {
        CVisibilityEx::s_Instance.applyKeyBasedValue(Animation, key0, key1, factor, target);
    }
    void applyKeyBasedValue(s32 key, void* target) const override
    {
        CVisibilityEx::s_Instance.applyKeyBasedValue(Animation, key, target);
    }
};
class CLightColor : public CBoundTrack<CLightColorEx>
{
public:
    using CBoundTrack::CBoundTrack;
};

//! The texture an image list shows at a time. Keys are the list's texture
//! slots (the image's side table), so the value is a texture pointer. Times
//! wrap at the cycle length, the last key time.
class CImageFileList : public CAnimationTrack
{
public:
    using CAnimationTrack::getBlendedValue;
    using CAnimationTrack::getKeyBasedValue;
    using CAnimationTrack::getValue;

    explicit CImageFileList(const SAnimation& animation);

    s32 getValueSize() const override { return static_cast<s32>(sizeof(void*)); }
    u32 getKeySize() const override { return 4; }
    void getBlendedValue(const void*, const f32*, s32, void*) const override {}
    //! The list steps: key0.
    void getKeyBasedValue(s32 key0, s32 key1, f32 factor, void* value) const override;
    void getKeyBasedValue(s32 key, void* value) const override;
    const CAnimationTrackEx* getAnimationTrackEx() const override { return nullptr; }

    //! The texture at time modulo the cycle length (no wrap for a cycle of
    //! 0 or less); keyIndex is not written.
    virtual void getValue(s32 time, void* value) const;
    virtual void getValue(s32 time, void* value, s32& keyIndex) const;

    s32 getCycleLength() const { return CycleLength; }

private:
    s32 CycleLength;
};

} // namespace animation_track
} // namespace collada
} // namespace duz

namespace duz
{
namespace video
{
class SMaterial;
}
namespace collada
{
namespace animation_track
{

//! Material opacity. The value buffer of this type is a video::SMaterial:
//! the key operations set its diffuse alpha through its setters (which mark
//! the material and re-evaluate its diffuse-batchable flag), and only when
//! the alpha changes. Transparency does not blend.
class CTransparencyEx : public CAnimationTrackEx
{
public:
    using CAnimationTrackEx::applyValue;
    using CAnimationTrackEx::getBlendedValue;
    using CAnimationTrackEx::getKeyBasedValue;

    s32 getValueSize() const override;
    u32 getKeySize() const override { return 4; }
    void getBlendedValue(const void*, const f32*, s32, void*) const override {}
    void getKeyBasedValue(const SAnimation& animation, s32 key0, s32 key1, f32 factor, void* value) const override;
    void getKeyBasedValue(const SAnimation& animation, s32 key, void* value) const override;
    //! Copies what the track changes: the diffuse alpha (with the marks the
    //! setter makes).
    void applyValue(const void* value, void* target) const override;
    void retrieveValue(const void* target, void* value) const override { applyValue(target, value); }

    static const CTransparencyEx Instance;
    //! The same object, under the name the other handlers use.
    static const CTransparencyEx& s_Instance;
};

class CTransparency : public CBoundTrack<CTransparencyEx>
{
public:
    using CBoundTrack::CBoundTrack;
    const CAnimationTrackEx* getAnimationTrackEx() const override { return &CTransparencyEx::Instance; }
};

//! The texture transform of a material's first layer: offset u, offset v,
//! rotation (radians), scale u, scale v, one channel per component, written
//! onto the material as its first texture matrix.
class CTextureTransformEx : public CAnimationTrackEx
{
public:
    using CAnimationTrackEx::applyBlendedValue;
    using CAnimationTrackEx::applyValue;
    using CAnimationTrackEx::getBlendedValue;
    using CAnimationTrackEx::getKeyBasedValue;
    using CAnimationTrackEx::getValue;

    s32 getValueSize() const override { return 20; }
    u32 getKeySize() const override { return 4; }
    //! Σ wᵢ·vᵢ from zero; the inputs are left as they are.
    void getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const override;
    //! The same sum, written onto the target material.
    void applyBlendedValue(const void* values, const f32* weights, s32 count, void* target) const override;
    void getKeyBasedValue(const SAnimation&, s32, s32, f32, void*) const override {}
    void getKeyBasedValue(const SAnimation&, s32, void*) const override {}
    // Only the keyIndex form evaluates (every channel; keyIndex is not
    // written); the other timed operations do nothing.
    void getValue(const SAnimation&, s32, void*, bool) const override {}
    void applyValue(const SAnimation&, s32, void*, bool) const override {}
    void getValue(const SAnimation& animation, s32 time, void* value, s32& keyIndex, bool interpolate) const override;
    void applyValue(const SAnimation&, s32, void*, s32&, bool) const override {}
    void applyValue(const void* value, void* target) const override;
    void retrieveValue(const void*, void*) const override {}

    //! Evaluates every channel at time over the default value; false when
    //! the record has no default value to start from.
    static bool evaluate(const SAnimation& animation, s32 time, f32* value, bool interpolate);
    //! Writes the matrix of a value onto a material's first layer.
    static void writeMatrix(const f32* value, video::SMaterial& material);

    static const CTextureTransformEx s_Instance;
};

class CTextureTransform : public CAnimationTrack
{
public:
    using CAnimationTrack::applyValue;
    using CAnimationTrack::getBlendedValue;
    using CAnimationTrack::getKeyBasedValue;
    using CAnimationTrack::getValue;

    explicit CTextureTransform(const SAnimation& animation) : CAnimationTrack(animation) {}
    s32 getValueSize() const override { return 20; }
    u32 getKeySize() const override { return 4; }
    void getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const override
    {
        CTextureTransformEx::s_Instance.getBlendedValue(values, weights, count, result);
    }
    //! Its target is a material: the blend is written as a matrix.
    void applyBlendedValue(const void* values, const f32* weights, s32 count, void* target) override
    {
        CTextureTransformEx::s_Instance.applyBlendedValue(values, weights, count, target);
    }
    void getKeyBasedValue(s32, s32, f32, void*) const override {}
    void applyKeyBasedValue(s32, s32, f32, void*) const override {}
    void getKeyBasedValue(s32, void*) const override {}
    void applyKeyBasedValue(s32, void*) const override {}
    void getValue(s32, void*, bool) const override {}
    void applyValue(s32, void*, bool) const override {}
    void getValue(s32, void*, s32&, bool) const override {}
    //! The one working timed operation: evaluates and writes the matrix onto
    //! the target material; keyIndex is not written.
    void applyValue(s32 time, void* target, s32& keyIndex, bool interpolate) const override;
    const CAnimationTrackEx* getAnimationTrackEx() const override { return &CTextureTransformEx::s_Instance; }
};

} // namespace animation_track
} // namespace collada
} // namespace duz

// Tracks of a material's lighting colours: the ambient, diffuse, emissive
// or specular colour, whole (4-byte colour keys) or one channel (1-byte
// keys). Values are 4-byte colours, red first in memory; applies write the
// material through its setters only when the colour changes.
#pragma once

#include "collada/CAnimationTrack.h"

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

enum EColorTrackTarget
{
    ECTT_AMBIENT,
    ECTT_DIFFUSE,
    ECTT_EMISSIVE,
    ECTT_SPECULAR
};

//! Shared arithmetic of the colour kinds. component is the channel byte
//! (0 red to 3 alpha), or -1 for whole colours.
struct CColorTrackOps
{
    //! The blend of count 4-byte colours: a running weighted mean held as
    //! bytes between steps.
    static void getBlendedValueEx(const void* values, const f32* weights, s32 count, void* result);
    //! Default colour first (when the record has one), then the key.
    static void keyValue(const SAnimation& animation, s32 component, s32 key, void* value);
    static void keyValue(const SAnimation& animation, s32 component, s32 key0, s32 key1, f32 factor, void* value);
    //! Writes the colour onto the material's field of target, unless equal.
    static void apply(s32 target, const void* value, video::SMaterial& material);
    //! The material's current colour of target, as 4 bytes.
    static void current(s32 target, const video::SMaterial& material, void* value);
};

template <s32 Target, s32 Component>
class CColorCommonVirtualEx : public CAnimationTrackEx
{
public:
    using CAnimationTrackEx::applyBlendedValue;
    using CAnimationTrackEx::applyValue;
    using CAnimationTrackEx::getBlendedValue;
    using CAnimationTrackEx::getKeyBasedValue;

    s32 getValueSize() const override { return 4; }
    u32 getKeySize() const override { return Component < 0 ? 4 : 1; }
    void getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const override
    {
        CColorTrackOps::getBlendedValueEx(values, weights, count, result);
    }
    void applyBlendedValue(const void* values, const f32* weights, s32 count, void* target) const override
    {
        u8 local[4];
        CColorTrackOps::current(Target, *static_cast<video::SMaterial*>(target), local);
        CColorTrackOps::getBlendedValueEx(values, weights, count, local);
        CColorTrackOps::apply(Target, local, *static_cast<video::SMaterial*>(target));
    }
    void getKeyBasedValue(const SAnimation& a, s32 key0, s32 key1, f32 factor, void* value) const override
    {
        CColorTrackOps::keyValue(a, Component, key0, key1, factor, value);
    }
    void getKeyBasedValue(const SAnimation& a, s32 key, void* value) const override
    {
        CColorTrackOps::keyValue(a, Component, key, value);
    }
    void applyValue(const void* value, void* target) const override
    {
        CColorTrackOps::apply(Target, value, *static_cast<video::SMaterial*>(target));
    }

    //! The kind's one handler, made on first use.
    static const CColorCommonVirtualEx& getInstance()
    {
        static const CColorCommonVirtualEx s_Instance;
        return s_Instance;
    }
};

template <s32 Target, s32 Component>
class CColorCommonVirtual : public CAnimationTrack
{
public:
    using Handler = CColorCommonVirtualEx<Target, Component>;
    using CAnimationTrack::applyBlendedValue;
    using CAnimationTrack::applyKeyBasedValue;
    using CAnimationTrack::getBlendedValue;
    using CAnimationTrack::getKeyBasedValue;

    explicit CColorCommonVirtual(const SAnimation& animation) : CAnimationTrack(animation) {}

    s32 getValueSize() const override { return 4; }
    u32 getKeySize() const override { return Component < 0 ? 4 : 1; }
    void getBlendedValue(const void* values, const f32* weights, s32 count, void* result) const override
    {
        CColorTrackOps::getBlendedValueEx(values, weights, count, result);
    }
    void getKeyBasedValue(s32 key0, s32 key1, f32 factor, void* value) const override
    {
        CColorTrackOps::keyValue(Animation, Component, key0, key1, factor, value);
    }
    void getKeyBasedValue(s32 key, void* value) const override
    {
        CColorTrackOps::keyValue(Animation, Component, key, value);
    }
    // The local starts from the material's colour, so a channel kind
    // without a default colour keeps the other three channels.
    void applyKeyBasedValue(s32 key0, s32 key1, f32 factor, void* target) const override
    {
        auto& material = *static_cast<video::SMaterial*>(target);
        u8 local[4];
        CColorTrackOps::current(Target, material, local);
        getKeyBasedValue(key0, key1, factor, local);
        CColorTrackOps::apply(Target, local, material);
    }
    void applyKeyBasedValue(s32 key, void* target) const override
    {
        auto& material = *static_cast<video::SMaterial*>(target);
        u8 local[4];
        CColorTrackOps::current(Target, material, local);
        getKeyBasedValue(key, local);
        CColorTrackOps::apply(Target, local, material);
    }
    const CAnimationTrackEx* getAnimationTrackEx() const override { return &Handler::getInstance(); }

    void applyValue(const void* value, void* target) const { Handler::getInstance().applyValue(value, target); }
    void applyBlendedValue(const void* values, const f32* weights, s32 count, void* target) const
    {
        Handler::getInstance().applyBlendedValue(values, weights, count, target);
    }
};

//! The handler of a colour channel type (21-25, 47-61), or null.
const CAnimationTrackEx* getColorTrackHandler(u32 channelType);
//! A bound colour track for the record's channel 0, or null.
CAnimationTrack* createColorTrack(u32 channelType, const SAnimation& record);

} // namespace animation_track
} // namespace collada
} // namespace duz

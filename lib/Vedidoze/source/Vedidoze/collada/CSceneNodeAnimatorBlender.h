// Mixes COLLADA animators that animate the same targets: every
// sub-animator with a weight computes its values into the blender's buffer,
// and the blender writes the weighted combination into the real targets
// through the channels' handlers. The first sub-animator defines the
// channels; the others are matched to it channel by channel.
#pragma once

#include "collada/ISceneNodeAnimator.h"
#include "core/array.h"

namespace duz
{
namespace collada
{

class CSceneNodeAnimatorBlender : public ISceneNodeAnimator
{
public:
    CSceneNodeAnimatorBlender() = default;
    //! Drops every sub-animator.
    ~CSceneNodeAnimatorBlender() override;

    using ISceneNodeAnimator::setTarget;

    //! Appends a sub-animator (one reference held); compile again after.
    void addAnimator(ISceneNodeAnimator* animator);
    //! The weight of sub-animator i (after compile; other indices are
    //! ignored).
    void setWeight(s32 i, f32 weight);
    f32 getWeight(s32 i) const { return Weights[static_cast<u32>(i)]; }
    s32 getAnimatorCount() const { return static_cast<s32>(Animators.size()); }

    //! Lays out the buffer (buffer, or the blender's own when null): per
    //! channel a block of one value per sub-animator, the sub-animators'
    //! targets pointed into it; weights reset to 0; then binds.
    virtual void compile(core::array<u8>* buffer = nullptr);

    void animateNode(scene::ISceneNode* /*node*/, u32 timeMs) override { applyAnimationValues(timeMs); }
    s32 getLength() const override;
    void computeAnimationValues(u32 timeMs) override { evaluate(false, timeMs); }
    void applyAnimationValues(u32 timeMs) override { evaluate(true, timeMs); }

    SChannel getAnimationTrack(s32 i) const override;
    const IAnimationTrackEx* getAnimationTrackEx(s32 i) const override;
    void setTarget(s32 i, void* target) override;
    const c8* getBindURI(s32 i) const override;
    s32 getTargetCount() const override;
    s32 getTargetSize(s32 i) const override;
    s32 getTargetsSize() const override;

    void* getTarget(s32 i) const { return Targets[static_cast<u32>(i)]; }
    //! Where channel i's block of values starts.
    void* getValues(s32 i) const { return Values[static_cast<u32>(i)]; }

private:
    void evaluate(bool apply, u32 timeMs);

    bool NeedsCompile = true;
    core::array<ISceneNodeAnimator*> Animators;
    core::array<f32> Weights;
    core::array<u8> Buffer;
    core::array<void*> Values;
    core::array<void*> Targets;
};

} // namespace collada
} // namespace duz

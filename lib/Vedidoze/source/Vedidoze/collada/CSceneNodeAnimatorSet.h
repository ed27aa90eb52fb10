// The animator over an animation set: its bindings are the set's channels,
// and it plays one library of the set at a time (the current animation),
// writing that library's rest values for what it does not animate, with a
// timeline over the library's clips and the library's events.
#pragma once

#include "collada/ISceneNodeAnimator.h"
#include "core/array.h"

namespace duz
{
namespace collada
{

class CAnimationSet;

class CSceneNodeAnimatorSet : public ISceneNodeAnimator
{
public:
    //! Over a compiled set (one reference held); plays animation 0.
    explicit CSceneNodeAnimatorSet(CAnimationSet* set);
    ~CSceneNodeAnimatorSet() override;

    using ISceneNodeAnimator::setTarget;

    void animateNode(scene::ISceneNode* node, u32 timeMs) override;
    void computeAnimationValues(u32 timeMs) override;
    void applyAnimationValues(u32 timeMs) override;
    //! Catches up with a recompiled set before binding.
    void onBind(scene::ISceneNode* node) override;

    SChannel getAnimationTrack(s32 i) const override;
    const IAnimationTrackEx* getAnimationTrackEx(s32 i) const override;
    void setTarget(s32 i, void* target) override;
    const c8* getBindURI(s32 i) const override { return getAnimationTrack(i).getTarget(); }
    //! The channels the animator holds targets for: the set's after its
    //! last compile.
    s32 getTargetCount() const override { return static_cast<s32>(Targets.size()); }
    s32 getTargetSize(s32 i) const override;
    s32 getTargetsSize() const override;

    //! Plays library i: its length, clips (or key range) and events. An
    //! index outside the set's libraries is ignored.
    void setCurrentAnimation(s32 i);
    s32 getCurrentAnimation() const { return CurrentAnimation; }
    s32 getAnimationCount() const;
    s32 getAnimationStart(s32 i) const;
    s32 getAnimationEnd(s32 i) const;
    s32 getAnimationLength(s32 i) const;
    //! The id of library i's first visual scene, or null.
    const c8* getAnimationVisualSceneID(s32 i) const;

    CAnimationSet* getAnimationSet() const { return AnimationSet; }
    void* getTarget(s32 i) const { return Targets[static_cast<u32>(i)]; }
    //! The key channel i found at its last evaluation.
    s32 getLastKey(s32 i) const { return LastKeys[static_cast<u32>(i)]; }

private:
    void evaluate(bool apply, u32 timeMs);
    // Resizes the targets when the set's table was rebuilt, and rebinds
    // them when asked.
    void followSet(bool rebind);

    CAnimationSet* AnimationSet;
    core::array<void*> Targets;
    core::array<s32> LastKeys;
    s32 RowOffset = 0;
    s32 CurrentAnimation = 0;
    u32 SeenTableVersion = 0;
};

} // namespace collada
} // namespace duz

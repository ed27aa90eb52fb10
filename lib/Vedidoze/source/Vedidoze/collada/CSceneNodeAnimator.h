// The animator of a ".bcol" file: one binding per animation track of the
// file, a timeline controller over the file's clip library and a blend
// weight. Each frame it evaluates every bound track at the timeline's time
// and writes the values into the targets.
#pragma once

#include "collada/IObject.h"
#include "collada/ISceneNodeAnimator.h"
#include "core/array.h"

namespace duz
{
namespace collada
{

class CAnimationTrack;

class CSceneNodeAnimator : public ISceneNodeAnimator, public IObject
{
public:
    struct SBinding
    {
        //! One reference held.
        CAnimationTrack* Track = nullptr;
        //! Null while unbound.
        void* Target = nullptr;
        //! The key found at the last evaluation.
        s32 LastKey = 0;
    };

    //! A timeline over the clip library (clip 0 selected), or, for a file
    //! without clips, over the range of the tracks as they are added.
    CSceneNodeAnimator(const CColladaDatabase& database, const SLibraryAnimationClips& clips);
    ~CSceneNodeAnimator() override;

    using ISceneNodeAnimator::setTarget;

    //! applyAnimationValues(timeMs).
    void animateNode(scene::ISceneNode* node, u32 timeMs) override;
    //! The base's, when there is a binding or an events manager.
    void updateTime(u32 timeMs) override;
    void computeAnimationValues(u32 timeMs) override;
    void applyAnimationValues(u32 timeMs) override;

    SChannel getAnimationTrack(s32 i) const override;
    const IAnimationTrackEx* getAnimationTrackEx(s32 i) const override;
    void setTarget(s32 i, void* target) override { Bindings[static_cast<u32>(i)].Target = target; }
    const c8* getBindURI(s32 i) const override { return getAnimationTrack(i).getTarget(); }
    s32 getTargetCount() const override { return static_cast<s32>(Bindings.size()); }
    s32 getTargetSize(s32 i) const override;
    s32 getTargetsSize() const override;

    //! Appends a binding for track (one reference taken) and widens the
    //! start, end, length and the timeline's range by its keys.
    void addAnimationTrack(CAnimationTrack* track);
    //! Removes the first binding of track; the times stay as they are.
    void removeAnimationTrack(CAnimationTrack* track);
    void removeAnimationTracks();

    const SBinding& getBinding(s32 i) const { return Bindings[static_cast<u32>(i)]; }
    s32 getStart() const { return Start; }
    s32 getEnd() const { return End; }
    const SLibraryAnimationClips& getClips() const { return Clips; }

    //! Exactly 1.0: the unweighted evaluation.
    f32 Weight = 1.0f;
    //! Every track writes its key into the first binding's slot.
    bool SharedKeyIndex = false;

private:
    void evaluate(bool apply, u32 timeMs);
    //! The track time for timeMs without a timeline: Start + timeMs mod
    //! (End - Start), or Start when the span is 0.
    s32 wrappedTime(u32 timeMs) const;

    s32 Start = 0;
    s32 End = 0;
    SLibraryAnimationClips Clips;
    core::array<SBinding> Bindings;
};

} // namespace collada
} // namespace duz

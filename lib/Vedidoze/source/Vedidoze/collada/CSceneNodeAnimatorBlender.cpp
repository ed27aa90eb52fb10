/*
 * Mixes several animators into one set of targets. compile() divides a buffer into one block per
 * channel, with one value slot per animator in each block, and points the animators' targets at
 * their slots. evaluate() lets the animators with a weight compute into those slots, then passes
 * each block and the weights to the first animator's handler for the channel, which writes the
 * mixture to the bound target. compile() has to run after an animator is added, because evaluate()
 * does nothing while the number of weights differs from the number of animators.
 */
#include "collada/CSceneNodeAnimatorBlender.h"

#include "collada/IAnimationTrackEx.h"

#include <cstring>

namespace duz
{
namespace collada
{

CSceneNodeAnimatorBlender::~CSceneNodeAnimatorBlender()
{
    for (u32 i = 0; i < Animators.size(); ++i)
        Animators[i]->drop();
}

void CSceneNodeAnimatorBlender::addAnimator(ISceneNodeAnimator* animator)
{
    if (!animator)
        return;
    animator->grab();
    Animators.push_back(animator);
    NeedsCompile = true;
}

void CSceneNodeAnimatorBlender::setWeight(s32 i, f32 weight)
{
    if (i >= 0 && static_cast<u32>(i) < Weights.size())
        Weights[static_cast<u32>(i)] = weight;
}

void CSceneNodeAnimatorBlender::compile(core::array<u8>* buffer)
{
    const u32 n = Animators.size();
    const s32 size = getTargetsSize();
    const s32 count = getTargetCount();
    core::array<u8>& bytes = buffer ? *buffer : Buffer;
    // Only the blender's own buffer is resized. A caller's buffer keeps its size, and needs
    // getTargetsSize() times the number of animators in bytes to hold every channel.
    if (!buffer)
        Buffer.set_used(static_cast<u32>(size) * n);
    Weights.set_used(n);
    for (u32 j = 0; j < n; ++j)
        Weights[j] = 0.0f;
    Values.set_used(static_cast<u32>(count));
    if (bytes.size() > 0)
        std::memset(bytes.pointer(), 0, bytes.size());
    u8* c = bytes.pointer();
    const u64 room = bytes.size();
    u64 used = 0;
    // With two animators and channels of 12 and 16 bytes, channel 0 takes bytes 0 to 23 and
    // channel 1 bytes 24 to 55, where the second animator writes at 24 + 16 = 40. Without
    // animators count is 0, so Animators[0] is not touched.
    for (s32 i = 0; i < count; ++i)
    {
        const u32 si = static_cast<u32>(getTargetSize(i));
        // A buffer given too small leaves the rest of the channels without
        // a block: they are not evaluated.
        const bool fits = c && used + static_cast<u64>(si) * n <= room;
        u8* block = fits ? c + used : nullptr;
        Values[static_cast<u32>(i)] = block;
        Animators[0]->setTarget(i, block);
        const SChannel channel = Animators[0]->getAnimationTrack(i);
        for (u32 j = 1; j < n; ++j)
            Animators[j]->setCompatibleTarget(channel, block ? block + j * si : nullptr);
        if (fits)
            used += static_cast<u64>(si) * n;
    }
    // Sized before forceBind(), since setTarget() ignores an index beyond the end of Targets.
    Targets.set_used(static_cast<u32>(count));
    for (u32 i = 0; i < Targets.size(); ++i)
        Targets[i] = nullptr;
    NeedsCompile = false;
    if (n > 0)
        forceBind();
}

void CSceneNodeAnimatorBlender::evaluate(bool apply, u32 timeMs)
{
    const u32 n = Animators.size();
    if (n == 0 || Weights.size() != n)
        return;
    for (u32 j = 0; j < n; ++j)
        if (Weights[j] != 0.0f)
            Animators[j]->computeAnimationValues(timeMs);
    // The weights are normalised in place, so 1 and 3 become 0.25 and 0.75 and getWeight() returns
    // those from then on. A sum of 0 must not reach the division.
    f32 sum = 0.0f;
    for (u32 j = 0; j < n; ++j)
        sum += Weights[j];
    if (sum == 0.0f)
        Weights[0] = 1.0f;
    else
        for (u32 j = 0; j < n; ++j)
            Weights[j] /= sum;
    const u32 count = Targets.size() < Values.size() ? Targets.size() : Values.size();
    for (u32 k = 0; k < count; ++k)
    {
        if (!Targets[k] || !Values[k])
            continue;
        const IAnimationTrackEx* handler = Animators[0]->getAnimationTrackEx(static_cast<s32>(k));
        if (!handler)
            continue;
        if (apply)
            handler->applyBlendedValue(Values[k], Weights.const_pointer(), static_cast<s32>(n), Targets[k]);
        else
            handler->getBlendedValue(Values[k], Weights.const_pointer(), static_cast<s32>(n), Targets[k]);
    }
}

s32 CSceneNodeAnimatorBlender::getLength() const { return Animators.empty() ? 0 : Animators[0]->getLength(); }

SChannel CSceneNodeAnimatorBlender::getAnimationTrack(s32 i) const
{
    return Animators.empty() ? SChannel() : Animators[0]->getAnimationTrack(i);
}

const IAnimationTrackEx* CSceneNodeAnimatorBlender::getAnimationTrackEx(s32 i) const
{
    return Animators.empty() ? nullptr : Animators[0]->getAnimationTrackEx(i);
}

void CSceneNodeAnimatorBlender::setTarget(s32 i, void* target)
{
    if (i >= 0 && static_cast<u32>(i) < Targets.size())
        Targets[static_cast<u32>(i)] = target;
}

const c8* CSceneNodeAnimatorBlender::getBindURI(s32 i) const
{
    return Animators.empty() ? nullptr : Animators[0]->getBindURI(i);
}

s32 CSceneNodeAnimatorBlender::getTargetCount() const { return Animators.empty() ? 0 : Animators[0]->getTargetCount(); }

s32 CSceneNodeAnimatorBlender::getTargetSize(s32 i) const
{
    return Animators.empty() ? 0 : Animators[0]->getTargetSize(i);
}

s32 CSceneNodeAnimatorBlender::getTargetsSize() const
{
    return Animators.empty() ? 0 : Animators[0]->getTargetsSize();
}

} // namespace collada
} // namespace duz

// A Quake 2 model: key frames played as loops, by the standard animation
// types of the format or by the names its frames carry.
#pragma once

#include "scene/IAnimatedMesh.h"

namespace duz
{
namespace scene
{

//! The standard animations of a Quake 2 model, in the order of
//! MD2AnimationTypeList.
enum EMD2_ANIMATION_TYPE
{
    EMAT_STAND = 0,
    EMAT_RUN,
    EMAT_ATTACK,
    EMAT_PAIN_A,
    EMAT_PAIN_B,
    EMAT_PAIN_C,
    EMAT_JUMP,
    EMAT_FLIP,
    EMAT_SALUTE,
    EMAT_FALLBACK,
    EMAT_WAVE,
    EMAT_POINT,
    EMAT_CROUCH_STAND,
    EMAT_CROUCH_WALK,
    EMAT_CROUCH_ATTACK,
    EMAT_CROUCH_PAIN,
    EMAT_CROUCH_DEATH,
    EMAT_DEATH_FALLBACK,
    EMAT_DEATH_FALLFORWARD,
    EMAT_DEATH_FALLBACKSLOW,
    EMAT_BOOM,

    //! Not an animation: the number of them.
    EMAT_COUNT
};

class IAnimatedMeshMD2 : public IAnimatedMesh
{
public:
    //! The loop of a standard animation in frames (key frames × 4, the end
    //! on the last sub-frame) and its speed in frames per second; for a
    //! type outside the list the outputs are left as they are.
    virtual void getFrameLoop(EMD2_ANIMATION_TYPE type, s32& outBegin, s32& outEnd, s32& outFPS) const = 0;

    //! The loop of the animation named by the model's frames; false when
    //! the model has none of that name (or the name is null).
    virtual bool getFrameLoop(const c8* name, s32& outBegin, s32& outEnd, s32& outFPS) const = 0;

    //! How many named animations the model's frames make.
    virtual s32 getAnimationCount() const = 0;

    //! The name of animation nr; null when there is no such animation.
    virtual const c8* getAnimationName(s32 nr) const = 0;
};

} // namespace scene
} // namespace duz

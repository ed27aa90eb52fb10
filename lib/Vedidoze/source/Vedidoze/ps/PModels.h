// The models a particle system is composed of: generation, size, colour and
// texture animation, emission position, motion, forces, spin and life. Each
// owns its parameters, registers them by name and draws its random numbers
// from the system's one generator, so the order of the frame step fixes a
// system's particles.
#pragma once

#include "collada/IAnimationTrackEx.h"
#include "collada/SCollada.h"
#include "ps/IParticleContext.h"
#include "ps/PDomain.h"

#include <algorithm>
#include <cmath>

namespace duz
{
namespace ps
{

//! A float from a file or an animation as a whole number: NaN gives 0,
//! values beyond the 32-bit range the nearest end (a plain conversion of
//! those is undefined).
inline s32 psWholeOf(f32 v)
{
    // NaN is the one value that differs from itself, so this test catches it. It has to come
    // first: NaN fails both range comparisons below and would otherwise reach the cast.
    if (!(v == v))
        return 0;
    // 2147483520 is 2^31 - 128, the largest 32-bit float below 2^31; the next float up no longer
    // fits an s32.
    if (v >= 2147483520.f)
        return 2147483520;
    if (v <= -2147483648.f)
        return -2147483647 - 1;
    // The cast drops the fraction towards zero: 2.9 gives 2 and -0.5 gives 0.
    return (s32)v;
}

// Turns elapsed time into new entries at the end of the shared particle vector and hands back the
// range holding them, for the other models to initialise. The context is a virtual base, so models
// combined into one class share a single particle vector, clock and random generator.
template <class P>
class PGenerationModel : public virtual IParticleContext<P>
{
public:
    typedef typename IParticleContext<P>::ParticleItt ParticleItt;
    f32 BirthRate = 1.f;
    s32 MaxParticles = 1;
    f32 StepTime = 0;
    // The part of a birth left over from the last step. Without it a rate giving less than one
    // birth a step would never emit anything.
    f32 BirthCarry = 0;

    PGenerationModel()
    {
        // The base class depends on P, so its members are found only through this->; the same
        // holds in the other models.
        this->registerPParameter(BirthRate, "BirthRate");
        this->registerPParameter(MaxParticles, "MaxParticles");
    }

    //! The cap on live particles: "MaxParticles" (a negative one counts as
    //! 0, no cap), never above what 16-bit indices can draw.
    s32 getParticleCap() const
    {
        return (MaxParticles <= 0 || MaxParticles > PS_MAX_LIVE_PARTICLES) ? PS_MAX_LIVE_PARTICLES : MaxParticles;
    }

    void initGenerationModel() override
    {
        BirthCarry = 0;
        this->Particles.clear();
        // Room is set aside just for a positive MaxParticles; without a cap the vector grows as
        // births need it.
        this->Particles.reserve((size_t)(MaxParticles > 0 ? getParticleCap() : 0));
    }

    ParticleItt generateParticles() override
    {
        StepTime = this->Time - this->PrevTime;
        // With a rate of 10, a step of 0.25 and no carry, x is 2.5: two births and 0.5 carried.
        // The next such step reaches 3.0 and births three.
        const f32 x = BirthCarry + StepTime * BirthRate;
        // More births than the cap are never needed; a NaN rate births none.
        const s32 n = x >= (f32)PS_MAX_LIVE_PARTICLES ? PS_MAX_LIVE_PARTICLES : psWholeOf(x);
        // Set before the early return below, so that steps without a birth still add up. A clamped
        // count drops its surplus instead of releasing it later, and a NaN is cleared here because
        // it would otherwise stay in the carry for good.
        BirthCarry = (n == PS_MAX_LIVE_PARTICLES || !(x == x)) ? 0.f : x - (f32)n;
        const s32 count = (s32)this->Particles.size();
        if (n < 1)
            return this->Particles.end();
        s64 total = (s64)count + n;
        if (total > getParticleCap())
            total = getParticleCap();
        // With a cap of 100, 98 live and n = 5, the total is cut from 103 to 100 and the returned
        // range holds two new particles. Births refused by the cap are not carried over. At total
        // == count the range is empty.
        if (total >= count)
        {
            // Growing may move the vector's storage, so begin() is taken after the resize and
            // iterators from before this call must not be used again.
            this->Particles.resize((size_t)total);
            return this->Particles.begin() + count;
        }
        // Reached when the cap was lowered below the live count: the particles at the end of the
        // vector are cut off and none are born.
        this->Particles.resize((size_t)total);
        return this->Particles.end();
    }
};

// Picks a full size for a particle at birth, then derives the current size from it on each step by
// growing it in and fading it out. EndSize stays as drawn while Size is overwritten, so the steps
// do not build on each other.
template <class P>
class PSizeModel : public virtual IParticleContext<P>
{
public:
    typedef typename IParticleContext<P>::ParticleItt ParticleItt;
    f32 TargetSize = 1.f;
    f32 SizeVariation = 0;
    f32 SizeGrowthTime = 0;
    f32 SizeFadeTime = 0;

    PSizeModel()
    {
        this->registerPParameter(TargetSize, "TargetSize");
        this->registerPParameter(SizeVariation, "SizeVariation");
        this->registerPParameter(SizeGrowthTime, "SizeGrowthTime");
        this->registerPParameter(SizeFadeTime, "SizeFadeTime");
    }

    void initPSizeModel() override {}
    void initPSize(ParticleItt it) override
    {
        // SizeVariation is a share of TargetSize: with 2 and 0.5 the spread is 1, and a draw of
        // 0.25 gives 1.75. The draw is made even when the spread is 0, so the count of random
        // numbers used does not depend on the setting.
        const f32 spread = TargetSize * SizeVariation;
        const f32 e = spread * -0.5f + spread * this->getPRand().Randf() + TargetSize;
        it->EndSize = e;
        it->Size = SizeGrowthTime > 0 ? 0.f : e;
    }
    void initPSize(ParticleItt first, ParticleItt last) override
    {
        for (; first != last; ++first)
            initPSize(first);
    }
    void applyPSize(ParticleItt it) override
    {
        it->Size = it->EndSize;
        // With EndSize 4, a growth time of 2 and an age of 0.5 the size is 1. Testing for a time
        // above 0 also keeps the division from dividing by zero.
        if (SizeGrowthTime > 0 && SizeGrowthTime > it->Age)
            it->Size = it->EndSize * (it->Age / SizeGrowthTime);
        const f32 rest = it->LifeSpan - it->Age;
        // Computed from EndSize, not from the grown size, so where growth and fade overlap the
        // fade replaces the growth.
        if (SizeFadeTime > 0 && SizeFadeTime > rest)
            it->Size = it->EndSize * (rest / SizeFadeTime);
    }
    void applyPSize(ParticleItt first, ParticleItt last) override
    {
        for (; first != last; ++first)
            applyPSize(first);
    }
};

// Plays animation tracks over a particle's life, writing its texture matrix and colour. Birth
// picks where in the track a particle starts and how much it covers; each step turns its age into
// a track time. The tracks are read here but not owned or freed.
template <class P>
class PColorModel : public virtual IParticleContext<P>
{
public:
    typedef typename IParticleContext<P>::ParticleItt ParticleItt;
    collada::SAnimation* TextureTransformTrack = nullptr;
    collada::SAnimation* DiffuseColorTrack = nullptr;
    s32 AnimKeyMappingType = 0;
    f32 AnimOffset = 0;
    f32 AnimOffsetVariation = 0;
    f32 AnimLength = 0;
    f32 AnimLengthVariation = 0;
    f32 AnimScaleMultiplier = 0;
    f32 AnimScaleMultiplierVariation = 0;

    PColorModel()
    {
        this->registerPParameter(TextureTransformTrack, "TextureTransformTrack");
        this->registerPParameter(DiffuseColorTrack, "DiffuseColorTrack");
        this->registerPParameter(AnimKeyMappingType, "AnimKeyMappingType");
        this->registerPParameter(AnimOffset, "AnimOffset");
        this->registerPParameter(AnimOffsetVariation, "AnimOffsetVariation");
        this->registerPParameter(AnimLength, "AnimLength");
        this->registerPParameter(AnimLengthVariation, "AnimLengthVariation");
        this->registerPParameter(AnimScaleMultiplier, "AnimScaleMultiplier");
        this->registerPParameter(AnimScaleMultiplierVariation, "AnimScaleMultiplierVariation");
    }

    void initPColorModel() override {}
    // The work is done in the range forms; these single-particle forms leave the particle as it
    // is.
    void initPColor(ParticleItt) override {}
    void applyPColor(ParticleItt) override {}

    void initPColor(ParticleItt first, ParticleItt last) override
    {
        // Without a track no random numbers are drawn, so giving a system its first track can
        // shift the draws that follow.
        if (!TextureTransformTrack && !DiffuseColorTrack)
            return;
        const f32 o = AnimOffset * AnimOffsetVariation;
        const f32 l = AnimLength * AnimLengthVariation;
        for (; first != last; ++first)
        {
            // The variation is a share of the value: an offset of 2 with 0.5 starts between 1.5
            // and 2.5 for draws from 0 to 1. A zero spread skips its draw. Start is drawn before
            // span, and swapping them would change a seed's result.
            first->AnimStart = o != 0 ? AnimOffset + o * -0.5f + o * this->getPRand().Randf() : AnimOffset;
            first->AnimSpan = l != 0 ? AnimLength + l * -0.5f + l * this->getPRand().Randf() : AnimLength;
        }
    }

    void applyPColor(ParticleItt first, ParticleItt last) override
    {
        if (!TextureTransformTrack && !DiffuseColorTrack)
            return;
        for (; first != last; ++first)
        {
            P& p = *first;
            // Mapping type 1 stretches the track over the particle's own life: start 0, span 2,
            // multiplier 1 and age 1 of 4 give 500. Other types follow the age directly, giving
            // 1000, and ignore span and multiplier. A LifeSpan of 0 makes an infinity or NaN,
            // which psWholeOf turns into a usable time.
            const f32 t = AnimKeyMappingType == 1
                              ? 1000.f * (p.AnimStart + (p.Age * p.AnimSpan / p.LifeSpan) * AnimScaleMultiplier)
                              : 1000.f * (p.AnimStart + p.Age);
            const s32 time = psWholeOf(t);
            if (TextureTransformTrack)
                applyTextureTransform(*TextureTransformTrack, time, p);
            if (DiffuseColorTrack)
            {
                const collada::IAnimationTrackEx* handler = DiffuseColorTrack->getHandler();
                if (handler)
                {
                    s32 keyIndex = psWholeOf(t / 33);
                    handler->getValue(*DiffuseColorTrack, time, &p.Color, keyIndex, true);
                }
            }
        }
    }

private:
    // Step keys, no interpolation: the particle takes each channel's key
    // value as it is, over the animation's default.
    static void applyTextureTransform(const collada::SAnimation& animation, s32 time, P& p)
    {
        res::File* image = animation.getImage();
        const u32 defaults = animation.getDefaultValueOffset();
        // The defaults are five 4-byte floats, hence 20 bytes. If they cannot be read the particle
        // keeps the matrix it has.
        if (!image || defaults == 0 || !image->contains(defaults, 20))
            return;
        f32 value[5];
        for (u32 c = 0; c < 5; ++c)
            value[c] = image->readF32(defaults + 4 * c);
        const auto channels = animation.getChannels();
        for (s32 i = 0; i < channels.size(); ++i)
        {
            // A channel without a key for this time leaves its default in place.
            collada::SAnimationKeyPos pos;
            if (!collada::findAnimationKey(animation, i, time, false, 4, pos))
                continue;
            const u32 keys = animation.getSamplers()[i].getOutput().getDataOffset();
            // The low byte of the channel type picks the value to replace: 1 to 5 map to value[0]
            // to value[4], and other codes are skipped.
            const u32 component = (u32)channels[i].getType() & 0xFF;
            if (component >= 1 && component <= 5)
                value[component - 1] = image->readF32(keys + 4 * (u32)pos.Key);
        }
        // A 2 by 3 matrix stored by rows: value[2] is the angle in radians, value[3] and value[4]
        // scale the first and second row, value[0] and value[1] are the offsets. Angle 0 and
        // scales of 1 give 1, 0, value[0], 0, 1, value[1].
        const f32 s = std::sin(value[2]);
        const f32 c = std::cos(value[2]);
        p.TexMatrix[0] = value[3] * c;
        p.TexMatrix[1] = -value[3] * s;
        p.TexMatrix[2] = value[0];
        p.TexMatrix[3] = value[4] * s;
        p.TexMatrix[4] = value[4] * c;
        p.TexMatrix[5] = value[1];
    }
};

// Owns the region new particles start in and places it by the system's world matrix before drawing
// from it. The shape is built from the parameters in initPEmitterModel, so later changes to them
// show only after that runs again.
template <class P>
class PEmitterModel : public virtual IParticleContext<P>
{
public:
    typedef typename IParticleContext<P>::ParticleItt ParticleItt;
    PDomain* Domain;
    s32 EmitterType = 0;
    f32 RadiusLength = 2.f;
    f32 Width = 2.f;
    f32 Height = 2.f;

    // initPPosition uses Domain without a null test, so this cube stands in until
    // initPEmitterModel builds the configured shape.
    PEmitterModel() : Domain(new PDBox(core::vector3df(-1, -1, -1), core::vector3df(1, 1, 1)))
    {
        this->registerPParameter(EmitterType, "EmitterType");
        this->registerPParameter(RadiusLength, "RadiusLength");
        this->registerPParameter(Width, "Width");
        this->registerPParameter(Height, "Height");
    }
    ~PEmitterModel() override { delete Domain; }

    void initPEmitterModel() override
    {
        delete Domain;
        switch (EmitterType)
        {
        case 0:
            // RadiusLength is the box's third side here, but the radius for the sphere and the
            // cylinder.
            Domain = new PDBox(Width, Height, RadiusLength);
            break;
        case 1:
            Domain = new PDSphere(core::vector3df(0, 0, 0), RadiusLength, 0.f);
            break;
        case 2:
            Domain = new PDCylinder(Height, RadiusLength);
            break;
        default:
            // An unknown shape emits from the system's origin rather than
            // leaving no domain to emit from.
            Domain = new PDPoint(core::vector3df(0, 0, 0));
            break;
        }
    }
    void initPPosition(ParticleItt it) override { initPPosition(it, it + 1); }
    void initPPosition(ParticleItt first, ParticleItt last) override
    {
        // Done once per batch and before the draws, so newborns appear where the system is now
        // while older particles stay put. Without a matrix the domain keeps its last placement.
        if (const core::CMatrix4<f32>* world = this->getWorldMatrixPtr())
            Domain->transform(*world);
        for (; first != last; ++first)
            first->Pos = Domain->generate(this->getPRand());
    }
};

// Gives a newborn its velocity from a varied speed and a fixed, scattered or fully random
// direction, and moves particles along that velocity on each step.
template <class P>
class PMotionModel : public virtual IParticleContext<P>
{
public:
    typedef typename IParticleContext<P>::ParticleItt ParticleItt;
    core::vector3df Direction = core::vector3df(0, 0, 0);
    f32 DirectionVariation = 0;
    f32 Speed = 0;
    f32 SpeedVariation = 0;

    PMotionModel()
    {
        this->registerPParameter(Direction, "Direction");
        this->registerPParameter(DirectionVariation, "DirectionVariation");
        this->registerPParameter(Speed, "Speed");
        this->registerPParameter(SpeedVariation, "SpeedVariation");
    }

    void initPMotionModel() override {}
    void initPMotion(ParticleItt it) override { initPMotion(it, it + 1); }
    void initPMotion(ParticleItt first, ParticleItt last) override
    {
        const f32 a = Speed * SpeedVariation;
        PSRandom& rand = this->getPRand();
        for (; first != last; ++first)
        {
            // Speed 10 with a variation of 0.2 gives 9 to 11 for draws from 0 to 1. This draw
            // precedes those for the direction, an order a seed's result depends on.
            const f32 speed = a * -0.5f + a * rand.Randf() + Speed;
            core::vector3df dir;
            // A Direction of practically zero means no preferred direction: three draws centred on
            // zero form a random one.
            if (std::fabs(Direction.X) <= 0.000001f && std::fabs(Direction.Y) <= 0.000001f &&
                std::fabs(Direction.Z) <= 0.000001f)
            {
                const f32 u1 = rand.Randf();
                const f32 u2 = rand.Randf();
                const f32 u3 = rand.Randf();
                dir = core::vector3df(u1, u2, u3) - vHalf;
                normaliseMotion(dir);
            }
            else
            {
                dir = Direction;
                if (DirectionVariation > 0)
                {
                    // Each angle lies within 90 degrees times the variation either way: 0.5 gives
                    // -45 to 45. The turns go about z, then x, then y, and since rotations do not
                    // commute, another order would give other directions.
                    const f32 r = 180.f * DirectionVariation;
                    f32 sn[3], cs[3];
                    for (int k = 0; k < 3; ++k)
                    {
                        const f32 deg = r * -0.5f + r * rand.Randf();
                        const f64 rad = (f64)deg * (3.141592653589793 / 180.0);
                        sn[k] = (f32)std::sin(rad);
                        cs[k] = (f32)std::cos(rad);
                    }
                    const f32 x1 = dir.X * cs[0] - dir.Y * sn[0];
                    const f32 y1 = dir.X * sn[0] + dir.Y * cs[0];
                    const f32 y2 = y1 * cs[1] - dir.Z * sn[1];
                    const f32 z1 = y1 * sn[1] + dir.Z * cs[1];
                    const f32 x2 = x1 * cs[2] - z1 * sn[2];
                    const f32 z2 = x1 * sn[2] + z1 * cs[2];
                    dir.set(x2, y2, z2);
                    normaliseMotion(dir);
                }
            }
            first->Vel = dir * speed;
        }
    }
    void applyPMotion(ParticleItt it) override { it->Pos += it->Vel * this->DeltaTime; }
    void applyPMotion(ParticleItt first, ParticleItt last) override
    {
        for (; first != last; ++first)
            applyPMotion(first);
    }

private:
    static void normaliseMotion(core::vector3df& v)
    {
        const f32 len = v.getLength();
        // A zero vector stays zero, which leaves the particle at rest instead of filling its
        // velocity with NaN.
        if (len != 0)
            v *= 1.f / len;
    }
};

// Owns the forces given to it and runs them over the particles in priority order. Sorting is put
// off until the forces are next initialised or applied, so several can be added for the price of
// one sort.
template <class P>
class PForcesModel : public virtual IParticleContext<P>
{
public:
    typedef typename IParticleContext<P>::ParticleItt ParticleItt;
    std::vector<PForce<P>*> Forces;
    bool NeedsSort = false;

    ~PForcesModel() override
    {
        for (PForce<P>* f : Forces)
            delete f;
    }

    int addPForce(PForce<P>* force) override
    {
        // From here on the model deletes the force. The returned count is no lasting handle, as a
        // later sort may move the entry.
        Forces.push_back(force);
        NeedsSort = true;
        return (int)Forces.size();
    }
    void removePForce(PForce<P>* force) override
    {
        for (size_t i = 0; i < Forces.size(); ++i)
            if (Forces[i]->Key == force->Key)
            {
                delete Forces[i];
                Forces.erase(Forces.begin() + (std::ptrdiff_t)i);
                NeedsSort = true;
                return;
            }
    }
    void removePForce(int index) override
    {
        // The index counts in the list's present order, which sorting can change. Erasing keeps
        // the others in order, so no new sort is needed.
        if (index < 0 || index >= (int)Forces.size())
            return;
        delete Forces[(size_t)index];
        Forces.erase(Forces.begin() + index);
    }
    void initPForcesModel() override { sortForces(); }
    void initPForces(ParticleItt) override {}
    void applyPForces(ParticleItt) override {}
    void initPForces(ParticleItt, ParticleItt) override {}
    void applyPForces(ParticleItt first, ParticleItt last) override
    {
        sortForces();
        // A force covers the whole range before the next one starts, so later forces see positions
        // and velocities already changed. PDeflector also records its node's matrix at the end of
        // a call, so splitting a step into several ranges would lose the node's movement for the
        // later ones.
        for (PForce<P>* f : Forces)
            f->apply(first, last, *this);
    }

private:
    void sortForces()
    {
        if (!NeedsSort)
            return;
        // The stable sort keeps forces of equal priority in the order they were added, so their
        // combined effect and their random draws stay repeatable.
        std::stable_sort(Forces.begin(), Forces.end(), SortPriorityForce<P>());
        NeedsSort = false;
    }
};

//! Registers the spin settings; nothing turns particles yet.
template <class P>
class PSpinModel : public virtual IParticleContext<P>
{
public:
    typedef typename IParticleContext<P>::ParticleItt ParticleItt;
    f32 SpinTime = 0;
    f32 SpinVariation = 0;
    f32 SpinPhase = 0;
    f32 SpinPhaseVariation = 0;
    core::vector3df SpinAxis = core::vector3df(0, 0, 0);

    PSpinModel()
    {
        this->registerPParameter(SpinTime, "SpinTime");
        this->registerPParameter(SpinVariation, "SpinVariation");
        this->registerPParameter(SpinPhase, "SpinPhase");
        this->registerPParameter(SpinPhaseVariation, "SpinPhaseVariation");
        this->registerPParameter(SpinAxis, "SpinAxis");
    }
    // These empty bodies draw no random numbers, so the spin settings do not disturb the other
    // models' sequence.
    void initPSpinModel() override {}
    void initPSpin(ParticleItt) override {}
    void applyPSpin(ParticleItt) override {}
    void initPSpin(ParticleItt, ParticleItt) override {}
    void applyPSpin(ParticleItt, ParticleItt) override {}
};

// Gives particles their life span at birth, ages them and takes the finished ones out of the
// shared vector.
template <class P>
class PLifeModel : public virtual IParticleContext<P>
{
public:
    typedef typename IParticleContext<P>::ParticleItt ParticleItt;
    f32 Life = 0;
    f32 LifeVariation = 0;

    PLifeModel()
    {
        this->registerPParameter(Life, "Life");
        this->registerPParameter(LifeVariation, "LifeVariation");
    }
    void initPLifeModel() override {}
    void initPLife(ParticleItt it) override
    {
        it->Age = 0;
        // LifeVariation is an absolute amount here, not a share as for size and speed: Life 3 with
        // 1 gives 2.5 to 3.5 for draws from 0 to 1.
        it->LifeSpan = LifeVariation * -0.5f + LifeVariation * this->getPRand().Randf() + Life;
    }
    void initPLife(ParticleItt first, ParticleItt last) override
    {
        for (; first != last; ++first)
            initPLife(first);
    }
    // This form just ages the particle; removal happens in the range form.
    void applyPLife(ParticleItt it) override { it->Age += this->DeltaTime; }
    void applyPLife(ParticleItt first, ParticleItt last) override
    {
        const AgeNKillCheck<P> check{this->DeltaTime};
        // remove_if runs the check exactly once per particle and moves the survivors forward in
        // their old order. The erase then invalidates iterators from kept onwards, the caller's
        // last included, so the end has to be fetched again afterwards.
        const ParticleItt kept = std::remove_if(first, last, [&check](P& p) { return check(p); });
        this->Particles.erase(kept, last);
    }
};

} // namespace ps
} // namespace duz

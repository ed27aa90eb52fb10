// The state every model of a particle system shares: the live particles, the
// clock and the registry of named parameters through which the owner and the
// animations set the models' settings. Each model derives from this context
// virtually, so one composed system has exactly one of it.
#pragma once

#include "core/CMatrix4.h"
#include "core/vector3d.h"
#include "ps/PSRandom.h"
#include "video/SColor.h"

#include <map>
#include <string>
#include <vector>

namespace duz
{
namespace ps
{

//! Live particles never exceed this: the quads' indices are 16-bit.
constexpr s32 PS_MAX_LIVE_PARTICLES = 16384;

struct SParticle
{
    core::vector3df Pos = core::vector3df(0, 0, 0);
    core::vector3df Vel = core::vector3df(0, 0, 0);
    video::SColor Color = video::SColor(255, 255, 255, 255);
    //! u' = a u + b v + p, v' = c u + d v + q, stored a, b, p, c, d, q.
    f32 TexMatrix[6] = {1, 0, 0, 0, 1, 0};
    f32 AnimStart = 0;
    f32 AnimSpan = 0;
    f32 Age = 0;
    f32 LifeSpan = 0;
    f32 Size = 0;
    f32 EndSize = 0;
};

class PRenderData;
template <class P>
class PForce;

template <class P>
class IParticleContext
{
public:
    typedef std::vector<P> ParticleArray;
    typedef typename ParticleArray::iterator ParticleItt;

    ParticleArray Particles;
    std::map<std::string, void*> Parameters;
    f32 Time = 0;
    f32 PrevTime = 0;
    f32 DeltaTime = 0;

    virtual ~IParticleContext() {}

    // render data
    virtual PRenderData* getRenderData(int frame) = 0;
    virtual u32 getRenderBufferSizeNeeded() const = 0;
    virtual void setRenderBuffer(void* buffer, unsigned size) = 0;
    // system
    virtual PSRandom& getPRand() = 0;
    virtual core::CMatrix4<f32>* getWorldMatrixPtr() const = 0;
    // generation
    virtual void initGenerationModel() = 0;
    virtual ParticleItt generateParticles() = 0;
    // size
    virtual void initPSizeModel() = 0;
    virtual void initPSize(ParticleItt it) = 0;
    virtual void applyPSize(ParticleItt it) = 0;
    virtual void initPSize(ParticleItt first, ParticleItt last) = 0;
    virtual void applyPSize(ParticleItt first, ParticleItt last) = 0;
    // colour
    virtual void initPColorModel() = 0;
    virtual void initPColor(ParticleItt it) = 0;
    virtual void applyPColor(ParticleItt it) = 0;
    virtual void initPColor(ParticleItt first, ParticleItt last) = 0;
    virtual void applyPColor(ParticleItt first, ParticleItt last) = 0;
    // emitter
    virtual void initPEmitterModel() = 0;
    virtual void initPPosition(ParticleItt it) = 0;
    virtual void initPPosition(ParticleItt first, ParticleItt last) = 0;
    // motion
    virtual void initPMotionModel() = 0;
    virtual void initPMotion(ParticleItt it) = 0;
    virtual void initPMotion(ParticleItt first, ParticleItt last) = 0;
    virtual void applyPMotion(ParticleItt it) = 0;
    virtual void applyPMotion(ParticleItt first, ParticleItt last) = 0;
    // forces
    virtual int addPForce(PForce<P>* force) = 0;
    virtual void removePForce(PForce<P>* force) = 0;
    virtual void removePForce(int index) = 0;
    virtual void initPForcesModel() = 0;
    virtual void initPForces(ParticleItt it) = 0;
    virtual void applyPForces(ParticleItt it) = 0;
    virtual void initPForces(ParticleItt first, ParticleItt last) = 0;
    virtual void applyPForces(ParticleItt first, ParticleItt last) = 0;
    // spin
    virtual void initPSpinModel() = 0;
    virtual void initPSpin(ParticleItt it) = 0;
    virtual void applyPSpin(ParticleItt it) = 0;
    virtual void initPSpin(ParticleItt first, ParticleItt last) = 0;
    virtual void applyPSpin(ParticleItt first, ParticleItt last) = 0;
    // life
    virtual void initPLifeModel() = 0;
    virtual void initPLife(ParticleItt it) = 0;
    virtual void applyPLife(ParticleItt it) = 0;
    virtual void initPLife(ParticleItt first, ParticleItt last) = 0;
    virtual void applyPLife(ParticleItt first, ParticleItt last) = 0;
    // render data
    virtual void initPRenderDataModel() = 0;
    virtual void initPRenderData(ParticleItt it) = 0;
    virtual void applyPRenderData(ParticleItt it) = 0;
    virtual void initPRenderData(ParticleItt first, ParticleItt last) = 0;
    virtual void applyPRenderData(ParticleItt first, ParticleItt last) = 0;

    //! The first registration of a name wins.
    template <class T>
    void registerPParameter(T& variable, const char* name)
    {
        Parameters.emplace(name, static_cast<void*>(&variable));
    }

    //! Stores through the registered variable; an unknown name gets a null
    //! entry and nothing is written.
    template <class T>
    void setParameter(const char* name, T value)
    {
        void*& slot = Parameters[name];
        if (slot)
            *static_cast<T*>(slot) = value;
    }

    void* getParameter(const char* name) { return Parameters[name]; }
};

//! A force acting on a range of particles; lower priorities act first.
template <class P>
class PForce
{
public:
    const void* Key = nullptr;
    s32 Priority = 0;

    // Forces are deleted through this base by the forces model.
    virtual ~PForce() {}
    virtual void apply(typename IParticleContext<P>::ParticleItt first, typename IParticleContext<P>::ParticleItt last,
                       IParticleContext<P>& context) = 0;
};

template <class P>
struct SortPriorityForce
{
    bool operator()(const PForce<P>* a, const PForce<P>* b) const { return a->Priority < b->Priority; }
};

//! Ages a particle by the step and tells whether it died.
template <class P>
struct AgeNKillCheck
{
    f32 DeltaTime;
    bool operator()(P& p) const
    {
        p.Age += DeltaTime;
        return p.LifeSpan <= p.Age || p.Age < 0;
    }
};

template <class P>
class IParticleSystem : public virtual IParticleContext<P>
{
public:
    PSRandom Rand{123456789};
    s32 Seed = 123456789;
    core::CMatrix4<f32>* WorldMatrix = nullptr;

    PSRandom& getPRand() override { return Rand; }
    core::CMatrix4<f32>* getWorldMatrixPtr() const override { return WorldMatrix; }
    ~IParticleSystem() override {}

    //! Restarts: the generator from Seed, the clock from 0, every model.
    void init()
    {
        Rand.State = Seed;
        this->Time = 0;
        this->PrevTime = 0;
        this->initGenerationModel();
        this->initPSizeModel();
        this->initPColorModel();
        this->initPEmitterModel();
        this->initPMotionModel();
        this->initPForcesModel();
        this->initPSpinModel();
        this->initPLifeModel();
        this->initPRenderDataModel();
    }

    //! One frame step to time t (seconds); a time going back restarts.
    void step(f32 t)
    {
        if (t - this->Time < 0)
            init();
        this->PrevTime = this->Time;
        this->Time = t;
        this->DeltaTime = t - this->PrevTime;
        // Births may reallocate the list: take begin() only after them.
        const typename IParticleContext<P>::ParticleItt first = this->generateParticles();
        typename IParticleContext<P>::ParticleItt end = this->Particles.end();
        this->initPColor(first, end);
        this->initPSize(first, end);
        this->initPPosition(first, end);
        this->initPForces(first, end);
        this->initPMotion(first, end);
        this->initPSpin(first, end);
        this->initPLife(first, end);
        this->initPRenderData(first, end);
        this->applyPColor(this->Particles.begin(), this->Particles.end());
        this->applyPSize(this->Particles.begin(), this->Particles.end());
        this->applyPForces(this->Particles.begin(), this->Particles.end());
        this->applyPMotion(this->Particles.begin(), this->Particles.end());
        this->applyPSpin(this->Particles.begin(), this->Particles.end());
        this->applyPLife(this->Particles.begin(), this->Particles.end());
        this->applyPRenderData(this->Particles.begin(), this->Particles.end());
    }
};

} // namespace ps
} // namespace duz

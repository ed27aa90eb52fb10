// The forces a particle system can be given: gravity (an acceleration along
// a node's z axis or towards its position), wind (a displacement along the
// same directions with a random push) and the deflector (a rectangle the
// particles bounce off). Each reads a parameter block owned by the node that
// places it in the scene, on every step, so moving or animating that node
// changes the force at once.
#pragma once

#include "core/CMatrix4.h"
#include "core/IReferenceCounted.h"
#include "core/vector3d.h"
#include "ps/IParticleContext.h"

#include <cmath>
#include <cstdlib>

namespace duz
{
namespace ps
{

//! Gravity's parameters: Transform is the placing node's absolute matrix.
struct SGravityParams
{
    const core::CMatrix4<f32>* Transform = nullptr;
    f32 Strength = 0;
    f32 Decay = 0;
    s32 Spherical = 0;
};

//! Wind's parameters (Spherical last; Scale is only kept).
struct SWindParams
{
    const core::CMatrix4<f32>* Transform = nullptr;
    f32 Strength = 0;
    f32 Decay = 0;
    f32 Turbulence = 0;
    f32 Frequency = 0;
    f32 Scale = 0;
    s32 Spherical = 0;
};

//! The deflector's parameters: a Width by Length rectangle in the node's
//! x-y plane, facing along its z axis.
struct SDeflectorParams
{
    const core::CMatrix4<f32>* Transform = nullptr;
    f32 Bounce = 0;
    f32 Variation = 0;
    f32 Chaos = 0;
    f32 Friction = 0;
    f32 InheritVelocity = 0;
    f32 Width = 0;
    f32 Length = 0;
};

//! Direction and strength of gravity and wind at a particle's position.
inline void pforceDirectionAt(const core::CMatrix4<f32>& m, f32 strength, f32 decay, s32 spherical,
                              const core::vector3df& p, core::vector3df& dir, f32& g)
{
    const core::vector3df t(m[12], m[13], m[14]);
    f32 distance;
    if (spherical != 0)
    {
        const core::vector3df d = t - p;
        distance = d.getLength();
        dir = distance != 0 ? d / distance : d;
    }
    else
    {
        dir.set(m[8], m[9], m[10]);
        const f32 len = dir.getLength();
        if (len != 0)
            dir /= len;
        else
            dir.set(0, 0, 0);
        distance = std::fabs((p - t).dotProduct(dir));
    }
    g = decay > 0 ? (f32)((f64)strength * std::exp((f64)(-decay * distance))) : strength;
}

class PGravity
{
public:
    typedef SGravityParams ParamBlock;
    explicit PGravity(SGravityParams* params) : Params(params) {}

    template <class P>
    void apply(typename IParticleContext<P>::ParticleItt first, typename IParticleContext<P>::ParticleItt last,
               IParticleContext<P>& context)
    {
        const SGravityParams& k = *Params;
        if (!k.Transform)
            return;
        const f32 dt = context.DeltaTime;
        for (; first != last; ++first)
        {
            core::vector3df dir;
            f32 g;
            pforceDirectionAt(*k.Transform, k.Strength, k.Decay, k.Spherical, first->Pos, dir, g);
            first->Vel += dir * (dt * g);
        }
    }

    SGravityParams* Params;
};

class PWind
{
public:
    typedef SWindParams ParamBlock;
    explicit PWind(SWindParams* params) : Params(params) {}

    template <class P>
    void apply(typename IParticleContext<P>::ParticleItt first, typename IParticleContext<P>::ParticleItt last,
               IParticleContext<P>& context)
    {
        const SWindParams& k = *Params;
        if (!k.Transform)
            return;
        const f32 dt = context.DeltaTime;
        for (; first != last; ++first)
        {
            core::vector3df dir;
            f32 g;
            pforceDirectionAt(*k.Transform, k.Strength, k.Decay, k.Spherical, first->Pos, dir, g);
            core::vector3df w = dir * (dt * g);
            if (k.Turbulence > 0)
            {
                // The C library's generator, scaled by 2^-31: tests seed it.
                const f32 rx = (f32)std::rand() * 4.656612873077393e-10f;
                const f32 ry = (f32)std::rand() * 4.656612873077393e-10f;
                const f32 rz = (f32)std::rand() * 4.656612873077393e-10f;
                w.X += k.Turbulence * (k.Frequency * dt * rx);
                w.Y += k.Turbulence * (k.Frequency * dt * ry);
                w.Z += k.Turbulence * (k.Frequency * dt * rz);
            }
            first->Pos += w * dt;
        }
    }

    SWindParams* Params;
};

class PDeflector
{
public:
    typedef SDeflectorParams ParamBlock;
    explicit PDeflector(SDeflectorParams* params) : Params(params)
    {
        if (params && params->Transform)
            PrevTransform = *params->Transform;
    }

    template <class P>
    void apply(typename IParticleContext<P>::ParticleItt first, typename IParticleContext<P>::ParticleItt last,
               IParticleContext<P>& context);

    SDeflectorParams* Params;
    //! The node's transformation as of the previous step.
    core::CMatrix4<f32> PrevTransform;
};

template <class Particle>
void PDeflector::apply(typename IParticleContext<Particle>::ParticleItt first,
                       typename IParticleContext<Particle>::ParticleItt last, IParticleContext<Particle>& context)
{
    const SDeflectorParams& k = *Params;
    if (!k.Transform)
        return;
    const core::CMatrix4<f32> M = *k.Transform;
    const f32 dt = context.DeltaTime;
    const core::vector3df T(M[12], M[13], M[14]);
    const core::vector3df X(M[0], M[1], M[2]);
    const core::vector3df Y(M[4], M[5], M[6]);
    core::vector3df n(M[8], M[9], M[10]);
    n.normalize();
    const f32 hw = 0.5f * X.getLength() * k.Width;
    const f32 hl = 0.5f * Y.getLength() * k.Length;
    const core::vector3df Tp(PrevTransform[12], PrevTransform[13], PrevTransform[14]);
    const core::vector3df Xp(PrevTransform[0], PrevTransform[1], PrevTransform[2]);
    const core::vector3df Yp(PrevTransform[4], PrevTransform[5], PrevTransform[6]);
    // Friction is a share of the tangential speed lost: outside [0, 1] the
    // sliding contact would take the logarithm of a negative number.
    f32 friction = k.Friction;
    if (!(friction > 0))
        friction = 0;
    else if (friction > 1)
        friction = 1;
    PSRandom& rand = context.getPRand();

    for (; first != last; ++first)
    {
        const core::vector3df P = first->Pos;
        const core::vector3df V = first->Vel;
        const core::vector3df S = V * dt;
        const f32 sn = S.dotProduct(n);
        if (sn == 0)
            continue;
        const f32 t = (T - P).dotProduct(n) / sn;
        if (!(t > 0 && t <= 1))
            continue;
        const core::vector3df H = P + S * t;
        const core::vector3df h = H - T;
        const f32 a = -Y.dotProduct(h) / hl;
        const f32 b = X.dotProduct(h) / hw;
        if (!(a >= -1 && a <= 1 && b >= -1 && b <= 1))
            continue;

        f32 beta = k.Bounce;
        const f32 bv = k.Bounce * k.Variation;
        if (bv != 0)
        {
            const f32 u = rand.Randf();
            beta = bv * -0.5f + u * bv + k.Bounce;
        }
        const f32 vDotN = V.dotProduct(n);
        const f32 vn = -vDotN * beta;
        const core::vector3df Vt = V - n * vDotN;
        const f32 vtLen = Vt.getLength();
        const f32 tau = (1 - t) * dt;
        f32 kf;
        if (friction == 0)
            kf = 1;
        else if (friction == 1)
            kf = 0;
        else if (vn >= 0.07f * vtLen)
            kf = 1 - friction;
        else
        {
            const f32 slide = (f32)std::exp((f64)tau * std::log((f64)(1 - friction)));
            if (vn < 0.035f * vtLen)
                kf = slide;
            else
            {
                const f32 rho = vn / (0.035f * vtLen);
                kf = (rho - 1) * (1 - friction) + (2 - rho) * slide;
            }
        }
        core::vector3df out = Vt * kf + n * vn;

        if (k.Chaos > 0)
        {
            const f32 r = 180.f * k.Chaos;
            f32 s[3], c[3];
            for (int i = 0; i < 3; ++i)
            {
                const f32 deg = r * (rand.Randf() - 0.5f);
                const f64 rad = (f64)deg * (3.141592653589793 / 180.0);
                s[i] = (f32)std::sin(rad);
                c[i] = (f32)std::cos(rad);
            }
            const f32 x1 = out.X * c[0] - out.Y * s[0];
            const f32 y1 = out.X * s[0] + out.Y * c[0];
            const f32 y2 = y1 * c[1] - out.Z * s[1];
            const f32 z1 = y1 * s[1] + out.Z * c[1];
            const f32 x2 = x1 * c[2] - z1 * s[2];
            const f32 z2 = x1 * s[2] + z1 * c[2];
            out.set(x2, y2, z2);
            const f32 on = out.dotProduct(n);
            if (on < 0)
                out -= n * (2 * on);
        }
        if (k.InheritVelocity > 0)
        {
            const core::vector3df Hp = Tp - Yp * (a * hl) + Xp * (b * hw);
            out += (H - Hp) * k.InheritVelocity;
        }
        first->Vel = out;
        first->Pos = H + n * 0.3f;
    }
    PrevTransform = M;
}

//! A force object of the framework over one of the forces above. It holds a
//! reference on whatever owns the parameter block (the force's node), so the
//! block outlives every particle system the force was given to.
template <class P, class F>
class PForceProxy : public PForce<P>, public F
{
public:
    PForceProxy(typename F::ParamBlock* params, s32 priority, const IReferenceCounted* holder)
        : F(params), Holder(holder)
    {
        this->Key = params;
        this->Priority = priority;
        if (Holder)
            Holder->grab();
    }
    ~PForceProxy() override
    {
        if (Holder)
            Holder->drop();
    }
    PForceProxy(const PForceProxy&) = delete;
    PForceProxy& operator=(const PForceProxy&) = delete;

    void apply(typename IParticleContext<P>::ParticleItt first, typename IParticleContext<P>::ParticleItt last,
               IParticleContext<P>& context) override
    {
        F::template apply<P>(first, last, context);
    }

private:
    const IReferenceCounted* Holder;
};

} // namespace ps
} // namespace duz

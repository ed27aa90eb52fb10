// Gravity, wind and the deflector acting on hand-placed particles of a real
// system (its generator, its clock step), with the placing node's matrix
// written by the test.
#include "ps/PForces.h"
#include "ps/PSManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace duz;
using duz::core::vector3df;

namespace
{


// Gives each test a fresh billboard system. Tests place particles by hand and run one force for
// one step, so every change in a particle comes from that force.
class PForcesFixture : public ::testing::Test
{
protected:
    // Replaces the whole system, so calling it again within a test also discards the particles and
    // forces of the old one.
    void SetUp() override { System.reset(ps::createBillboardParticleSystem()); }

    // Sets only position and velocity. The returned reference should not be kept across another
    // add, which may move the particles in memory.
    ps::SParticle& add(const vector3df& pos, const vector3df& vel)
    {
        System->Particles.emplace_back();
        System->Particles.back().Pos = pos;
        System->Particles.back().Vel = vel;
        return System->Particles.back();
    }
    template <class F>
    void run(F& force, f32 dt)
    {
        // The force takes its step length from the system, so this has to be set before apply.
        // Calling apply directly also bypasses the system's own list of forces and its ordering.
        System->DeltaTime = dt;
        force.template apply<ps::SParticle>(System->Particles.begin(), System->Particles.end(), *System);
    }
    // A node matrix: translation t, axes x, y, z.
    static core::CMatrix4<f32> placed(const vector3df& t, const vector3df& x = vector3df(1, 0, 0),
                                      const vector3df& y = vector3df(0, 1, 0), const vector3df& z = vector3df(0, 0, 1))
    {
        core::CMatrix4<f32> m;
        // Each axis fills three of four consecutive elements and the translation goes to 12 to 14.
        // Elements 3, 7, 11 and 15 keep what the constructor gave them.
        f32* e = m.pointer();
        e[0] = x.X, e[1] = x.Y, e[2] = x.Z;
        e[4] = y.X, e[5] = y.Y, e[6] = y.Z;
        e[8] = z.X, e[9] = z.Y, e[10] = z.Z;
        e[12] = t.X, e[13] = t.Y, e[14] = t.Z;
        return m;
    }

    std::unique_ptr<ps::SBillboardParticleSystem> System;
};

// Takes the wanted vector first and compares with an absolute tolerance per component.
void expectForceVec(const vector3df& want, const vector3df& got, f32 tolerance = 1e-5f)
{
    EXPECT_NEAR(want.X, got.X, tolerance);
    EXPECT_NEAR(want.Y, got.Y, tolerance);
    EXPECT_NEAR(want.Z, got.Z, tolerance);
}

} // namespace

TEST_F(PForcesFixture, gravityAlongTheAxisAndTowardsThePoint)
{
    // z axis pointing down, strength 10, one step of 0.1 s.
    core::CMatrix4<f32> m = placed(vector3df(3, 7, 1), vector3df(1, 0, 0), vector3df(0, 0, 1), vector3df(0, -1, 0));
    // The values are the matrix, strength, decay and the spherical switch. Without decay the
    // particle's place is irrelevant: the velocity gains 10 * 0.1 = 1 along the node's z axis,
    // here -y.
    ps::SGravityParams params{&m, 10, 0, 0};
    ps::PGravity gravity(&params);
    add(vector3df(50, 50, 50), vector3df(0, 0, 0));
    run(gravity, 0.1f);
    expectForceVec(vector3df(0, -1, 0), System->Particles[0].Vel);

    // Spherical with decay 1: the pull at distance 2 is strength * e^-2,
    // towards the node, wherever the particle is.
    core::CMatrix4<f32> at = placed(vector3df(1, 1, 1));
    ps::SGravityParams pull{&at, 4, 1, 1};
    ps::PGravity towards(&pull);
    System->Particles.clear();
    add(vector3df(3, 1, 1), vector3df(0, 0, 0));
    add(vector3df(1, 1, -1), vector3df(0, 0, 0));
    add(vector3df(1, 1, 1), vector3df(0, 0, 0)); // on the point: no direction
    // With a step of one second the velocity gained equals the pull itself, 4 * e^-2, about 0.54.
    run(towards, 1.f);
    const f32 g = 4.f * std::exp(-2.f);
    expectForceVec(vector3df(-g, 0, 0), System->Particles[0].Vel);
    expectForceVec(vector3df(0, 0, g), System->Particles[1].Vel);
    expectForceVec(vector3df(0, 0, 0), System->Particles[2].Vel);

    // Decay along the axis counts the distance from the plane through the
    // node, not from the node.
    core::CMatrix4<f32> plane = placed(vector3df(0, 0, 0));
    ps::SGravityParams planar{&plane, 1, 0.5f, 0};
    ps::PGravity across(&planar);
    System->Particles.clear();
    // Only z = 2 counts: 0.5 * 2 = 1 gives e^-1, about 0.37. Measured from the node the distance
    // would be over 100 and the pull practically zero.
    add(vector3df(100, -40, 2), vector3df(0, 0, 0));
    run(across, 1.f);
    expectForceVec(vector3df(0, 0, std::exp(-1.f)), System->Particles[0].Vel);
}

TEST_F(PForcesFixture, windMovesPositionsAndKeepsVelocities)
{
    // The z axis has length 2 on purpose. If it were not normalised, the shift would be 0.1
    // instead of 5 * 0.1^2 = 0.05.
    core::CMatrix4<f32> m = placed(vector3df(0, 0, 0), vector3df(0, 1, 0), vector3df(0, 0, 1), vector3df(2, 0, 0));
    ps::SWindParams params;
    params.Transform = &m;
    params.Strength = 5;
    ps::PWind wind(&params);
    add(vector3df(1, 2, 3), vector3df(0.5f, 0, 0));
    run(wind, 0.1f);
    // strength * dt^2 along the (normalised) axis.
    expectForceVec(vector3df(1.05f, 2, 3), System->Particles[0].Pos);
    expectForceVec(vector3df(0.5f, 0, 0), System->Particles[0].Vel);

    // Turbulence: three draws of the C generator per particle, x, y, z,
    // each over 2^31, never pushing back with a positive frequency.
    params.Strength = 0;
    // The wind keeps a pointer to params, so these edits reach the force already built.
    params.Turbulence = 2;
    params.Frequency = 3;
    std::srand(11);
    // A braced list is evaluated left to right, so r[0] is the first draw and belongs to x.
    // Seeding again with 11 afterwards rewinds the generator for the force.
    const f32 r[3] = {(f32)std::rand(), (f32)std::rand(), (f32)std::rand()};
    std::srand(11);
    System->Particles[0].Pos = vector3df(0, 0, 0);
    run(wind, 0.5f);
    for (int i = 0; i < 3; ++i)
    {
        // Turbulence times (frequency * dt * u) times dt. For u = 0.5 this is 2 * (3 * 0.5 * 0.5)
        // * 0.5 = 0.75.
        const f32 push = 2.f * (3.f * 0.5f * (r[i] / 2147483648.f)) * 0.5f;
        EXPECT_NEAR(push, (&System->Particles[0].Pos.X)[i], 1e-5f) << i;
        EXPECT_GE((&System->Particles[0].Pos.X)[i], 0.f);
    }
}

TEST_F(PForcesFixture, deflectorBouncesSlidesAndMisses)
{
    // The rectangle: 2 by 2 in the x-y plane around the origin, facing +z.
    core::CMatrix4<f32> m = placed(vector3df(0, 0, 0));
    ps::SDeflectorParams params;
    params.Transform = &m;
    params.Bounce = 1;
    params.Width = 2;
    params.Length = 2;
    // Built after the matrix and size are set; the loop below changes only the friction, which the
    // force reads through the pointer.
    ps::PDeflector deflector(&params);

    struct Case
    {
        const char* what;
        f32 friction;
        vector3df pos, vel;
        // When false, wantVel is ignored and the particle must come out exactly as it was placed.
        bool hits;
        vector3df wantVel;
    };
    // A hit starts at z = 1 and falls 20 * 0.1 = 2, so it crosses after 0.05 s, where x is 0.5 + 1
    // * 0.05 = 0.55. The outside case crosses at x = 1.55, past the half width of 1, and the one
    // from z = 5 only gets down to 3.
    const Case cases[] = {
        {"bounce", 0, {0.5f, 0.2f, 1}, {1, 0, -20}, true, {1, 0, 20}},
        {"friction 1 leaves along the normal", 1, {0.5f, 0.2f, 1}, {1, 0, -20}, true, {0, 0, 20}},
        {"friction above 1 is held to 1", 3, {0.5f, 0.2f, 1}, {1, 0, -20}, true, {0, 0, 20}},
        {"friction below 0 is held to 0", -2, {0.5f, 0.2f, 1}, {1, 0, -20}, true, {1, 0, 20}},
        {"outside the rectangle", 0, {1.5f, 0.2f, 1}, {1, 0, -20}, false, {}},
        {"parallel to the plane", 0, {0.5f, 0.2f, 1}, {1, 0, 0}, false, {}},
        {"not reaching the plane", 0, {0.5f, 0.2f, 5}, {0, 0, -20}, false, {}},
        {"moving away", 0, {0.5f, 0.2f, 1}, {0, 0, 20}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        params.Friction = c.friction;
        System->Particles.clear();
        add(c.pos, c.vel);
        run(deflector, 0.1f);
        const ps::SParticle& p = System->Particles[0];
        if (c.hits)
        {
            expectForceVec(c.wantVel, p.Vel);
            // Put 0.3 off the plane at the crossing point (half-way
            // through the step).
            expectForceVec(vector3df(0.55f, 0.2f, 0.3f), p.Pos);
        }
        else
        {
            expectForceVec(c.pos, p.Pos);
            expectForceVec(c.vel, p.Vel);
        }
    }

    // A sliding contact with friction between 0 and 1 stays finite.
    params.Friction = 0.5f;
    System->Particles.clear();
    // The step covers 0.02 downwards from 0.01, so the plane is crossed, while the speed along it
    // is 50 times the speed into it. The checks ask only for a finite, reduced slide and leave the
    // exact amount open.
    add(vector3df(0, 0, 0.01f), vector3df(10, 0, -0.2f));
    run(deflector, 0.1f);
    EXPECT_TRUE(std::isfinite(System->Particles[0].Vel.X));
    EXPECT_GT(10.f, System->Particles[0].Vel.X);
}

TEST_F(PForcesFixture, aScaledDeflectorKeepsItsWorldSize)
{
    // The axes have length 2, but Width and Length stay world sizes. The half size is therefore 1:
    // 0.9 hits and 1.1 misses in both directions. If the scale were applied, the half size would
    // be 2 and all four would bounce.
    core::CMatrix4<f32> m = placed(vector3df(0, 0, 0), vector3df(2, 0, 0), vector3df(0, 2, 0), vector3df(0, 0, 2));
    ps::SDeflectorParams params;
    params.Transform = &m;
    params.Bounce = 1;
    params.Width = 2;
    params.Length = 2;
    ps::PDeflector deflector(&params);
    add(vector3df(0.9f, 0, 1), vector3df(0, 0, -20));
    add(vector3df(1.1f, 0, 1), vector3df(0, 0, -20));
    add(vector3df(0, -0.9f, 1), vector3df(0, 0, -20));
    add(vector3df(0, -1.1f, 1), vector3df(0, 0, -20));
    run(deflector, 0.1f);
    EXPECT_EQ(20.f, System->Particles[0].Vel.Z);
    EXPECT_EQ(-20.f, System->Particles[1].Vel.Z);
    EXPECT_EQ(20.f, System->Particles[2].Vel.Z);
    EXPECT_EQ(-20.f, System->Particles[3].Vel.Z);
}

TEST_F(PForcesFixture, aMovingDeflectorCarriesWhatItHits)
{
    core::CMatrix4<f32> m = placed(vector3df(0, 0, 0));
    ps::SDeflectorParams params;
    params.Transform = &m;
    params.Bounce = 1;
    params.InheritVelocity = 0.5f;
    params.Width = 10;
    params.Length = 10;
    // The constructor records the current placement, which is why the matrix is changed only after
    // this line. Assigning to m keeps its address, so the force sees the new values.
    ps::PDeflector deflector(&params);
    // Since the bind the rectangle slid by (2, 0, 0) in its own plane.
    m = placed(vector3df(2, 0, 0));
    add(vector3df(0, 0, 1), vector3df(0, 0, -20));
    run(deflector, 0.1f);
    // The carry is the displacement of the step times InheritVelocity, 2 * 0.5 = 1. It is not
    // divided by the step length, which would give 10.
    expectForceVec(vector3df(1, 0, 20), System->Particles[0].Vel);
    // The next step starts from the moved rectangle: no carry without motion.
    System->Particles[0].Pos = vector3df(0, 0, 1);
    System->Particles[0].Vel = vector3df(0, 0, -20);
    // The first run stored the matrix it used, so this one finds a displacement of zero and the
    // bounce is plain.
    run(deflector, 0.1f);
    expectForceVec(vector3df(0, 0, 20), System->Particles[0].Vel);
}

TEST_F(PForcesFixture, gravityActsBeforeTheDeflectorInEitherOrder)
{
    // A particle resting just above the plane: only gravity acting first
    // gives the deflector a velocity crossing it.
    for (const bool deflectorFirst : {true, false})
    {
        // The second pass needs a system without the forces added by the first.
        SetUp();
        core::CMatrix4<f32> down = placed(vector3df(0, 0, 0), vector3df(1, 0, 0), vector3df(0, 1, 0), vector3df(0, 0, -1));
        core::CMatrix4<f32> floor = placed(vector3df(0, 0, 0));
        // One step adds 100 * 0.1 = 10 downwards, enough to cross the plane from 0.05 above it.
        // The bounce turns that into +10 and puts the particle at 0.3. With the deflector first,
        // the particle would be at rest when tested and leave with -10.
        ps::SGravityParams g{&down, 100, 0, 0};
        ps::SDeflectorParams d;
        d.Transform = &floor;
        d.Bounce = 1;
        d.Width = 4;
        d.Length = 4;
        auto* gravity = new ps::PForceProxy<ps::SParticle, ps::PGravity>(&g, 0, nullptr);
        auto* deflector = new ps::PForceProxy<ps::SParticle, ps::PDeflector>(&d, 1, nullptr);
        // A proxy is identified by the address of its parameter block.
        EXPECT_EQ(&d, deflector->Key);
        if (deflectorFirst)
        {
            System->addPForce(deflector);
            System->addPForce(gravity);
        }
        else
        {
            System->addPForce(gravity);
            System->addPForce(deflector);
        }
        add(vector3df(0, 0, 0.05f), vector3df(0, 0, 0));
        System->DeltaTime = 0.1f;
        // Runs the forces through the system, since the ordering under test is the system's work
        // and not that of a single force.
        System->applyPForces(System->Particles.begin(), System->Particles.end());
        EXPECT_NEAR(10.f, System->Particles[0].Vel.Z, 1e-4f) << deflectorFirst;
        EXPECT_NEAR(0.3f, System->Particles[0].Pos.Z, 1e-6f) << deflectorFirst;
    }
}

TEST_F(PForcesFixture, aForceHoldsWhatOwnsItsParameters)
{
    // Adds nothing to the base class; it exists only so that its reference count can be watched.
    struct Owner : IReferenceCounted
    {
    };
    Owner* owner = new Owner();
    core::CMatrix4<f32> m;
    ps::SWindParams params;
    params.Transform = &m;
    // The system takes over the proxy, so the test does not delete it. The proxy takes its own
    // reference to the owner, raising the count from 1 to 2.
    System->addPForce(new ps::PForceProxy<ps::SParticle, ps::PWind>(&params, 0, owner));
    EXPECT_EQ(2, owner->getReferenceCount());
    // Destroying the system destroys its forces, and the proxy gives its reference back.
    System.reset();
    EXPECT_EQ(1, owner->getReferenceCount());
    // Releases the reference from new, the last one, which deletes the owner.
    owner->drop();
}

TEST_F(PForcesFixture, deflectorScatterDrawsFromTheSystemsGenerator)
{
    core::CMatrix4<f32> m = placed(vector3df(0, 0, 0));
    ps::SDeflectorParams params;
    params.Transform = &m;
    params.Bounce = 1;
    params.Variation = 0.5f;
    params.Chaos = 1;
    params.Width = 10;
    params.Length = 10;
    ps::PDeflector deflector(&params);
    std::vector<vector3df> first;
    for (int pass = 0; pass < 2; ++pass)
    {
        // Both passes start from the same State, so the second must repeat the velocities of the
        // first. Scatter drawn from any other source would break that.
        System->Rand.State = 4242;
        System->Particles.clear();
        for (int i = 0; i < 20; ++i)
            add(vector3df(0.1f * i - 1, 0.05f * i, 1), vector3df(2, -1, -20));
        run(deflector, 0.1f);
        // One draw for the bounce and three for the turn per particle.
        ps::PSRandom expected{4242};
        // 20 particles at 1 + 3 draws each make 80. The count holds because every particle hits:
        // all fall from z = 1 to -1 and cross well within the half size of 5.
        for (int i = 0; i < 80; ++i)
            expected.Randf();
        EXPECT_EQ(expected.State, System->Rand.State);
        for (size_t i = 0; i < System->Particles.size(); ++i)
        {
            const vector3df v = System->Particles[i].Vel;
            EXPECT_LE(0.f, v.Z) << "scattered, never back through the plane";
            // The first pass records the velocities and the second compares against them index by
            // index, so the particles must keep their order.
            if (pass == 0)
                first.push_back(v);
            else
                EXPECT_EQ(first[i], v);
        }
    }
}

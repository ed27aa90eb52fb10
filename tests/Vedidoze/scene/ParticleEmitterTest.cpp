/*
 * Checks how particle emitters turn elapsed time into a number of particles, and how they place,
 * colour and date them. Where a position is random, a test restarts the random sequence, lets
 * emitt() draw, restarts it and repeats the same draws by hand, so the number and order of draws
 * are part of what is checked. Loading is tested with values that need correcting and with a saved
 * box read back. The emitters that take positions from vertices run on small meshes built here,
 * whose X coordinates tell the vertices apart, and on an animated mesh that records which frames
 * it was asked for.
 */
#include "io/CAttributes.h"
#include "os/os.h"
#include "scene/CMeshBuffer.h"
#include "scene/CParticleAnimatedMeshSceneNodeEmitter.h"
#include "scene/CParticleBoxEmitter.h"
#include "scene/CParticleCylinderEmitter.h"
#include "scene/CParticleMeshEmitter.h"
#include "scene/CParticlePointEmitter.h"
#include "scene/CParticleRingEmitter.h"
#include "scene/CParticleSphereEmitter.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IAnimatedMeshSceneNode.h"
#include "support/StubAnimatedMeshSceneNode.h"
#include "scene/SMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace duz;
using namespace duz::scene;

namespace
{

const video::SColor kEmitterBlack(0xff000000u);
const video::SColor kEmitterWhite(0xffffffffu);

class ParticleEmitterTest : public testing::Test
{
protected:
    // The draws repeated by hand are counted from the start of the sequence, so it must not depend
    // on earlier tests.
    void SetUp() override { os::Randomizer::reset(); }
    void TearDown() override { os::Randomizer::reset(); }
};

// Life is fixed at 1000 ms and the angle is 0, which leaves the rate as the thing under test. The
// caller releases the emitter with drop().
CParticleBoxEmitter* makeRateEmitter(u32 minRate, u32 maxRate)
{
    return new CParticleBoxEmitter(core::aabbox3df(0, 0, 0, 1, 1, 1), core::vector3df(0, 1, 0), minRate, maxRate,
                                   kEmitterBlack, kEmitterWhite, 1000, 1000, 0);
}

TEST_F(ParticleEmitterTest, RateTestIsStrictAndCarriesTheRestOver)
{
    CParticleBoxEmitter* e = makeRateEmitter(10, 10);
    SParticle* out = nullptr;
    // At 10 per second a particle is due per 100 ms, so the pending time reads 30, 60, 90, 120 up
    // to the first emission. Clearing the rest there would move the second one from the seventh
    // call to the eighth.
    const u32 expected[] = {0, 0, 0, 1, 0, 0, 1};
    for (u32 i = 0; i < 7; ++i)
        EXPECT_EQ(expected[i], e->emitt(30 * (i + 1), 30, out)) << "call " << i;
    // 120 ms gave one particle and 20 ms over; 20 + 90 gave the second.
    EXPECT_NEAR(10.0f, e->getPendingTime(), 1e-4f);
    e->drop();

    e = makeRateEmitter(10, 10);
    out = nullptr;
    EXPECT_EQ(0u, e->emitt(100, 100, out)) << "exactly one interval does not emit";
    // A call that made nothing leaves no array to read, so the count has to be looked at before
    // the pointer.
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(1u, e->emitt(101, 1, out));
    e->drop();
}

TEST_F(ParticleEmitterTest, LongPauseEmitsTwiceTheMaximumAndForgetsTheRest)
{
    CParticleBoxEmitter* e = makeRateEmitter(10, 10);
    SParticle* out = nullptr;
    // Ten seconds at 10 per second would owe 100 particles. The call gives 20 and drops the debt,
    // so that a stall is not followed by a burst; any time kept would show up in the next call,
    // where 50 ms alone are too short.
    EXPECT_EQ(20u, e->emitt(10000, 10000, out));
    EXPECT_EQ(0.0f, e->getPendingTime());
    EXPECT_EQ(0u, e->emitt(10050, 50, out));
    e->drop();
}

TEST_F(ParticleEmitterTest, LongRunCountMatchesTheRateAtAnyStep)
{
    // The interval is 33.3 ms, which none of these steps divides. Rounding it, or losing the rest
    // at an emission, would add up over ten seconds to more than the one particle allowed. The
    // steps stay below the interval because the point emitter makes at most one particle per call.
    for (u32 step : {16u, 20u, 33u})
        for (bool point : {false, true})
        {
            // The cast gives both branches of the conditional one type, as they create objects of
            // different classes.
            IParticleEmitter* e = point ? static_cast<IParticleEmitter*>(new CParticlePointEmitter(
                                              core::vector3df(0, 1, 0), 30, 30, kEmitterBlack, kEmitterWhite, 10, 10, 0))
                                        : makeRateEmitter(30, 30);
            u32 total = 0;
            SParticle* out = nullptr;
            for (u32 t = step; t <= 10000; t += step)
                total += e->emitt(t, step, out);
            EXPECT_NEAR(300.0, static_cast<double>(total), 1.0) << "step " << step << (point ? " point" : " box");
            e->drop();
        }
}

// The draws of one particle after the shape's: the three angles when asked,
// the life draw when the lives differ, the colour.
struct ExpectedParticleTail
{
    u32 endTime;
    video::SColor color;
};
// Takes the next two values of the sequence, life first and then colour, so it must run right
// after the shape's own draws have been repeated. maxLife has to be above minLife, or the modulo
// would be by zero. With 1000, 100 and 500, a draw of 1234 gives 1000 + 100 + 34 = 1134. The
// colour moves from black toward white in hundredths, 0.99 at most.
ExpectedParticleTail drawParticleTail(u32 now, u32 minLife, u32 maxLife)
{
    ExpectedParticleTail t;
    t.endTime = now + minLife + static_cast<u32>(os::Randomizer::rand()) % (maxLife - minLife);
    const f32 d = static_cast<f32>(os::Randomizer::rand() % 100) / 100.0f;
    t.color = kEmitterBlack.getInterpolated(kEmitterWhite, d);
    return t;
}

void expectParticleNear(const core::vector3df& expected, const core::vector3df& actual, const char* what)
{
    EXPECT_NEAR(expected.X, actual.X, 1e-4f) << what;
    EXPECT_NEAR(expected.Y, actual.Y, 1e-4f) << what;
    EXPECT_NEAR(expected.Z, actual.Z, 1e-4f) << what;
}

// Turns (x, z) about c by whole degrees as the emitters do.
core::vector3df turnParticleXZ(core::vector3df p, const core::vector3df& c, double degrees)
{
    // Sine and cosine are worked out in double and narrowed before use, so that the rounding
    // follows the emitters'. A turn of 90 degrees takes the offset (1, 0) to (0, 1), from +X to
    // +Z.
    const f32 s = static_cast<f32>(std::sin(degrees * 0.017453292519943295));
    const f32 co = static_cast<f32>(std::cos(degrees * 0.017453292519943295));
    const f32 x = p.X - c.X, z = p.Z - c.Z;
    return core::vector3df(x * co - z * s + c.X, p.Y, x * s + z * co + c.Z);
}

// An elapsed time of 101 ms at 10 per second is just past one interval and gives exactly one
// particle per shape. A draw added, left out or moved inside an emitter shifts those after it, and
// so shows up in the position, the life or the colour.
TEST_F(ParticleEmitterTest, EachShapePlacesItsParticleFromItsDrawsInOrder)
{
    const core::vector3df centre(1, 2, 3);
    for (int shape = 0; shape < 5; ++shape)
    {
        SCOPED_TRACE(shape);
        IParticleEmitter* e = nullptr;
        const core::vector3df dir(0, 0.5f, 0);
        switch (shape)
        {
        case 0:
            e = new CParticleBoxEmitter(core::aabbox3df(-1, 0, 2, 3, 5, 9), dir, 10, 10, kEmitterBlack, kEmitterWhite,
                                        100, 500, 0);
            break;
        case 1:
            e = new CParticleCylinderEmitter(centre, 4.0f, core::vector3df(0, 2, 0), 3.0f, false, dir, 10, 10,
                                             kEmitterBlack, kEmitterWhite, 100, 500, 0);
            break;
        case 2:
            e = new CParticleCylinderEmitter(centre, 4.0f, core::vector3df(0, 2, 0), 3.0f, true, dir, 10, 10,
                                             kEmitterBlack, kEmitterWhite, 100, 500, 0);
            break;
        case 3:
            e = new CParticleRingEmitter(centre, 5.0f, 2.0f, dir, 10, 10, kEmitterBlack, kEmitterWhite, 100, 500, 0);
            break;
        case 4:
            e = new CParticleSphereEmitter(centre, 2.0f, dir, 10, 10, kEmitterBlack, kEmitterWhite, 100, 500, 0);
            break;
        }
        // Done after the constructor, so that the first value goes to the first draw in emitt().
        os::Randomizer::reset();
        SParticle* out = nullptr;
        ASSERT_EQ(1u, e->emitt(1000, 101, out));
        const SParticle got = out[0];

        os::Randomizer::reset();
        core::vector3df pos;
        auto r = [] { return static_cast<f32>(os::Randomizer::rand()); };
        switch (shape)
        {
        case 0:
        {
            // The moduli are the box's extents, 4, 5 and 7. Draws are whole numbers, so X falls on
            // -1, 0, 1 or 2 and the upper face is not reached. Separate initialisers run from left
            // to right; as arguments of one call the three draws would have no fixed order.
            const f32 x = std::fmod(r(), 4.0f), y = std::fmod(r(), 5.0f), z = std::fmod(r(), 7.0f);
            pos.set(-1 + x, y, 2 + z);
            break;
        }
        case 1:
        case 2:
        {
            // The offset d goes into X and Z alike before the turn, so the distance from the axis
            // is d times the root of 2: 5.657 for the outline with radius 4. The outline takes d
            // as the radius itself and draws nothing for it, which moves its later draws forward
            // by one.
            const f32 d = shape == 2 ? 4.0f : std::fmod(r(), 4000.0f) * 0.001f;
            pos = turnParticleXZ(core::vector3df(centre.X + d, centre.Y, centre.Z + d), centre,
                         static_cast<double>(os::Randomizer::rand() % 360));
            // The axis vector is not normalised. Its length of 2 multiplies a factor of at most
            // 2.999, so a cylinder of length 3 reaches a height of nearly 6 here.
            pos += core::vector3df(0, 2, 0) * (std::fmod(r(), 3000.0f) * 0.001f);
            if (shape == 2)
            {
                EXPECT_NEAR(std::sqrt(2.0f) * 4.0f, std::hypot(got.pos.X - centre.X, got.pos.Z - centre.Z), 1e-4f);
            }
            break;
        }
        case 3:
        {
            // The thickness of 2 is split around the radius: up to 0.999 in thousandths, with a
            // second draw for the side. The angle then comes in tenths of a degree, unlike the
            // whole degrees of the cylinder and the sphere.
            f32 d = std::fmod(r(), 1000.0f) * 0.001f;
            if (os::Randomizer::rand() & 1)
                d = -d;
            pos = turnParticleXZ(core::vector3df(centre.X + 5 + d, centre.Y, centre.Z + 5 + d), centre,
                         static_cast<double>(static_cast<f32>(os::Randomizer::rand() % 3600) * 0.1f));
            break;
        }
        case 4:
        {
            // The start offset is the same in X, Y and Z, so the distance from the centre is d
            // times the root of 3. All three angles are drawn before the first turn, and the turns
            // must keep this order because rotations in different planes do not commute.
            const f32 d = std::fmod(r(), 2000.0f) * 0.001f;
            const double a = os::Randomizer::rand() % 360, b = os::Randomizer::rand() % 360,
                         c = os::Randomizer::rand() % 360;
            // XY, then YZ, then XZ about the centre.
            core::vector3df o(d, d, d);
            f32 s = static_cast<f32>(std::sin(a * 0.017453292519943295)),
                co = static_cast<f32>(std::cos(a * 0.017453292519943295));
            o.set(o.X * co - o.Y * s, o.X * s + o.Y * co, o.Z);
            s = static_cast<f32>(std::sin(b * 0.017453292519943295));
            co = static_cast<f32>(std::cos(b * 0.017453292519943295));
            o.set(o.X, o.Y * co - o.Z * s, o.Y * s + o.Z * co);
            pos = turnParticleXZ(o + centre, centre, c);
            break;
        }
        }
        const ExpectedParticleTail tail = drawParticleTail(1000, 100, 500);
        expectParticleNear(pos, got.pos, "position");
        EXPECT_EQ(tail.endTime, got.endTime);
        EXPECT_EQ(tail.color, got.color);
        EXPECT_EQ(tail.color, got.startColor);
        EXPECT_EQ(1000u, got.startTime);
        EXPECT_EQ(dir, got.vector) << "angle 0 keeps the direction exactly";
        EXPECT_EQ(dir, got.startVector);
        EXPECT_EQ(0.0f, got.size);
        EXPECT_EQ(0.0f, got.spinAngle);
        e->drop();
    }
}

TEST_F(ParticleEmitterTest, EqualRatesAndLivesDrawNothingAndAnglesDeviateInThreePlanes)
{
    // Equal rates, equal lives, angle 0: the box's three draws and the colour.
    CParticleBoxEmitter* e = new CParticleBoxEmitter(core::aabbox3df(0, 0, 0, 1, 1, 1), core::vector3df(0, 1, 0),
                                                     10, 10, kEmitterBlack, kEmitterWhite, 700, 700, 0);
    SParticle* out = nullptr;
    ASSERT_EQ(1u, e->emitt(500, 101, out));
    EXPECT_EQ(1200u, out[0].endTime);
    const s32 next = os::Randomizer::rand();
    os::Randomizer::reset();
    // Three draws for the box and one for the colour. The next value must be the fifth of the
    // sequence; a draw spent on equal rates, equal lives or a zero angle would make it a later
    // one.
    for (int i = 0; i < 4; ++i)
        os::Randomizer::rand();
    EXPECT_EQ(os::Randomizer::rand(), next);
    e->drop();

    // Angle 45: after the three box draws, three angle draws.
    os::Randomizer::reset();
    e = new CParticleBoxEmitter(core::aabbox3df(0, 0, 0, 1, 1, 1), core::vector3df(0, 1, 0), 10, 10, kEmitterBlack,
                                kEmitterWhite, 700, 700, 45);
    ASSERT_EQ(1u, e->emitt(500, 101, out));
    os::Randomizer::reset();
    for (int i = 0; i < 3; ++i)
        os::Randomizer::rand();
    core::vector3df v(0, 1, 0);
    for (int plane = 0; plane < 3; ++plane)
    {
        // An angle of 45 gives whole degrees from -45 to 44. A draw of 75 means 30 degrees, and in
        // the first plane, XY, it turns (0, 1, 0) into (-0.5, 0.866, 0). YZ and XZ follow, each
        // working on the result of the one before.
        const double a = static_cast<double>(os::Randomizer::rand() % 90 - 45) * 0.017453292519943295;
        const f32 s = static_cast<f32>(std::sin(a)), c = static_cast<f32>(std::cos(a));
        if (plane == 0)
            v.set(v.X * c - v.Y * s, v.X * s + v.Y * c, v.Z);
        else if (plane == 1)
            v.set(v.X, v.Y * c - v.Z * s, v.Y * s + v.Z * c);
        else
            v.set(v.X * c - v.Z * s, v.Y, v.X * s + v.Z * c);
    }
    expectParticleNear(v, out[0].vector, "deviated velocity");
    EXPECT_EQ(out[0].vector, out[0].startVector);
    e->drop();
}

TEST_F(ParticleEmitterTest, HugeAnglesAndWrappedRatesStayDefined)
{
    // Minimum and maximum are swapped for both rate and life. Taken as unsigned values, 5 - 50
    // wraps to 4294967251, so a range formed that way is huge. The angle is the largest signed
    // 32-bit value, and doubling it to get the width of the range would overflow.
    CParticleBoxEmitter* e = new CParticleBoxEmitter(core::aabbox3df(0, 0, 0, 1, 1, 1), core::vector3df(0, 1, 0),
                                                     50, 5, kEmitterBlack, kEmitterWhite, 900, 100, 2147483647);
    SParticle* out = nullptr;
    const u32 n = e->emitt(1000, 1000, out);
    // Twice the maximum of 5, whatever rate the swapped pair leads to.
    EXPECT_LE(n, 10u) << "never more than twice the maximum";
    for (u32 i = 0; i < n; ++i)
        EXPECT_TRUE(std::isfinite(out[i].vector.X) && std::isfinite(out[i].vector.Y));
    e->drop();
}

TEST_F(ParticleEmitterTest, ZeroSizedShapesPlaceAtTheirLowerBoundOrCentre)
{
    const core::vector3df centre(1, 2, 3);
    // The box has equal corners at the same point as the others' centre, so one expected position
    // serves all four.
    IParticleEmitter* emitters[] = {
        new CParticleBoxEmitter(core::aabbox3df(1, 2, 3, 1, 2, 3), core::vector3df(0, 1, 0), 10, 10, kEmitterBlack,
                                kEmitterWhite, 10, 10, 0),
        new CParticleSphereEmitter(centre, 0.0f, core::vector3df(0, 1, 0), 10, 10, kEmitterBlack, kEmitterWhite, 10,
                                   10, 0),
        new CParticleRingEmitter(centre, 0.0f, 0.0f, core::vector3df(0, 1, 0), 10, 10, kEmitterBlack, kEmitterWhite,
                                 10, 10, 0),
        new CParticleCylinderEmitter(centre, 0.0f, core::vector3df(0, 1, 0), 0.0f, false, core::vector3df(0, 1, 0), 10,
                                     10, kEmitterBlack, kEmitterWhite, 10, 10, 0),
    };
    for (IParticleEmitter* e : emitters)
    {
        SParticle* out = nullptr;
        // 300 ms at 10 per second make three particles. std::fmod() with a divisor of 0 gives NaN,
        // which would fail the comparison below, so an emitter has to treat a zero extent on its
        // own.
        ASSERT_EQ(3u, e->emitt(1000, 300, out)) << e->getType();
        for (u32 i = 0; i < 3; ++i)
            expectParticleNear(centre, out[i].pos, "zero-sized shape");
        e->drop();
    }
}

TEST_F(ParticleEmitterTest, PointEmitterMakesOneParticleAtTheOriginInsideItself)
{
    CParticlePointEmitter* e =
        new CParticlePointEmitter(core::vector3df(0, 1, 0), 100, 100, kEmitterBlack, kEmitterWhite, 10, 10, 0);
    SParticle* out = nullptr;
    // At 100 per second a full second would owe 100 particles, yet one comes out.
    EXPECT_EQ(1u, e->emitt(1000, 1000, out));
    EXPECT_EQ(core::vector3df(0, 0, 0), out[0].pos);
    // The address lies within the emitter object, so the array lives as long as the emitter and
    // must not be read after drop().
    EXPECT_GE(reinterpret_cast<const char*>(out), reinterpret_cast<const char*>(e));
    EXPECT_LT(reinterpret_cast<const char*>(out), reinterpret_cast<const char*>(e) + sizeof(*e));
    EXPECT_LE(e->getPendingTime(), 10.0f) << "at most one interval is carried";
    e->drop();
}

TEST_F(ParticleEmitterTest, LoadedSettingsAreCorrectedIntoUsableValues)
{
    struct Case
    {
        const char* what;
        core::vector3df half, direction;
        s32 minRate, maxRate, minLife, maxLife;
        core::aabbox3df box;
        core::vector3df expectedDirection;
        u32 expectedMinRate, expectedMaxRate, expectedMinLife, expectedMaxLife;
    };
    // Half extents that are zero or negative become 1, so (2, 0, -3) gives a box from (-2, -1, -1)
    // to (2, 1, 1). Rates are held between 1 and 200, a direction of zero length becomes a slight
    // upward one, and a maximum life below the minimum is raised to it, 1000 to 3000.
    const Case cases[] = {
        {"box half extents, zero and negative give 1", {2, 0, -3}, {0, 1, 0}, 1, 2, 1, 2,
         core::aabbox3df(-2, -1, -1, 2, 1, 1), {0, 1, 0}, 1, 2, 1, 2},
        {"rates above 200 and an inverted pair", {1, 1, 1}, {0, 1, 0}, 300, 500, 0, 0, core::aabbox3df(-1, -1, -1, 1, 1, 1),
         {0, 1, 0}, 200, 200, 0, 0},
        {"zero rates and a zero direction", {1, 1, 1}, {0, 0, 0}, 0, 0, 0, 0, core::aabbox3df(-1, -1, -1, 1, 1, 1),
         {0, 0.01f, 0}, 1, 1, 0, 0},
        {"a longer minimum life", {1, 1, 1}, {0, 1, 0}, 1, 1, 3000, 1000, core::aabbox3df(-1, -1, -1, 1, 1, 1),
         {0, 1, 0}, 1, 1, 3000, 3000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        io::CAttributes* a = new io::CAttributes();
        // The settings are added in the order in which the emitter reads them.
        a->addVector3d("Box", c.half);
        a->addVector3d("Direction", c.direction);
        a->addInt("MinParticlesPerSecond", c.minRate);
        a->addInt("MaxParticlesPerSecond", c.maxRate);
        a->addColor("MinStartColor", kEmitterBlack);
        a->addColor("MaxStartColor", kEmitterWhite);
        a->addInt("MinLifeTime", c.minLife);
        a->addInt("MaxLifeTime", c.maxLife);
        a->addInt("MaxAngleDegrees", 7);
        // Starts with rates of 5, lives of 1000 and an angle of 0, none of which the table
        // expects, so those values can have come from loading alone.
        CParticleBoxEmitter* e = makeRateEmitter(5, 5);
        // Nine settings were added, so 8 is the index of the last one read and not the one after
        // it. Code that reads on from here has to add 1.
        EXPECT_EQ(8, e->deserializeAttributes(0, a));
        EXPECT_EQ(c.box, e->getBox());
        EXPECT_EQ(c.expectedDirection, e->getDirection());
        EXPECT_EQ(c.expectedMinRate, e->getMinParticlesPerSecond());
        EXPECT_EQ(c.expectedMaxRate, e->getMaxParticlesPerSecond());
        EXPECT_EQ(c.expectedMinLife, e->getMinLifeTime());
        EXPECT_EQ(c.expectedMaxLife, e->getMaxLifeTime());
        EXPECT_EQ(7, e->getMaxAngleDegrees());
        e->drop();
        a->drop();
    }

    // Saving writes half extents and the centre: an off-centre box comes
    // back where it was (files without the centre, as in the table above,
    // give boxes centred on the origin).
    CParticleBoxEmitter* e = new CParticleBoxEmitter(core::aabbox3df(0, 0, 0, 4, 2, 6), core::vector3df(0, 1, 0), 5,
                                                     10, kEmitterBlack, kEmitterWhite, 100, 200, 3);
    io::CAttributes* a = new io::CAttributes();
    e->serializeAttributes(a);
    EXPECT_EQ(core::vector3df(2, 1, 3), a->getAttributeAsVector3d("Box"));
    // A different box and different rates from those saved, so that a setting left unread would be
    // noticed.
    CParticleBoxEmitter* back = makeRateEmitter(1, 1);
    EXPECT_EQ(9, back->deserializeAttributes(0, a)) << "the index of the last setting";
    EXPECT_EQ(core::aabbox3df(0, 0, 0, 4, 2, 6), back->getBox());
    EXPECT_EQ(10u, back->getMaxParticlesPerSecond());
    EXPECT_EQ(3, back->getMaxAngleDegrees());
    back->drop();
    e->drop();
    a->drop();
}

// ---- vertex emitters ----

CMeshBuffer<video::S3DVertex>* makeParticleVertexBuffer(u32 count, f32 base)
{
    // The vertices stand in a row along X starting at base, so a particle's X tells which vertex
    // it came from. The normals point up, which the normal direction test relies on.
    auto* b = new CMeshBuffer<video::S3DVertex>();
    for (u32 i = 0; i < count; ++i)
        b->Vertices.push_back(video::S3DVertex(core::vector3df(base + i, 0, 0), core::vector3df(0, 1, 0),
                                               video::SColor(0xffffffffu), core::vector2df(0, 0)));
    return b;
}

// The first buffer starts at X 0, the second at 100, the third at 200. An empty buffer still takes
// up its hundred, so positions name the buffer as well as the vertex.
SMesh* makeMeshOfBuffers(std::initializer_list<u32> counts)
{
    SMesh* mesh = new SMesh();
    f32 base = 0;
    for (u32 c : counts)
    {
        auto* b = makeParticleVertexBuffer(c, base);
        mesh->addMeshBuffer(b);
        // Gives up the reference held since creation; the mesh goes on using the buffer, so it
        // must hold one of its own.
        b->drop();
        base += 100;
    }
    return mesh;
}

TEST_F(ParticleEmitterTest, EveryVertexModeWalksBuffersInOrderAndStopsAtTheNodeLimit)
{
    SMesh* mesh = makeMeshOfBuffers({4, 0, 2});
    CParticleMeshEmitter* e = new CParticleMeshEmitter(mesh, false, core::vector3df(0, 1, 0), 1.0f, -1, true, 10, 10,
                                                       kEmitterBlack, kEmitterWhite, 100, 100, 0);
    SParticle* out = nullptr;
    // 200 ms at 10 per second make two turns due, and in this mode a turn puts a particle on each
    // of the six vertices.
    ASSERT_EQ(12u, e->emitt(1000, 200, out));
    // X jumps from 3 to 200 because the buffer at 100 is empty and is passed over. The second turn
    // starts again at the first vertex.
    const f32 xs[] = {0, 1, 2, 3, 200, 201};
    for (u32 i = 0; i < 12; ++i)
        EXPECT_EQ(xs[i % 6], out[i].pos.X) << i;
    e->drop();
    mesh->drop();

    SMesh* big = makeMeshOfBuffers({10000});
    e = new CParticleMeshEmitter(big, false, core::vector3df(0, 1, 0), 1.0f, -1, true, 100, 100, kEmitterBlack,
                                 kEmitterWhite, 100, 100, 0);
    // Two seconds at 100 per second make 200 turns over 10000 vertices, two million particles. The
    // call is cut off at the limit instead.
    EXPECT_EQ(ParticleEmitterCallLimit, e->emitt(1000, 2000, out));
    e->drop();
    big->drop();
}

TEST_F(ParticleEmitterTest, RandomVertexTurnsThatCannotReadTheMeshMakeNothing)
{
    SMesh* mesh = makeMeshOfBuffers({3, 0});
    struct Case
    {
        const char* what;
        IMesh* mesh;
        s32 buffer;
    };
    SMesh* empty = new SMesh();
    // With a count of zero there is nothing to pick a buffer or vertex from, and a modulo by it
    // would be undefined. These cases must be caught before the draw, not after it.
    const Case cases[] = {
        {"an empty chosen buffer", mesh, 1},
        {"a buffer past the mesh's", mesh, 5},
        {"a mesh without buffers", empty, -1},
        {"no mesh", nullptr, -1},
    };
    for (const Case& c : cases)
    {
        os::Randomizer::reset();
        CParticleMeshEmitter* e = new CParticleMeshEmitter(c.mesh, false, core::vector3df(0, 1, 0), 1.0f, c.buffer,
                                                           false, 10, 10, kEmitterBlack, kEmitterWhite, 100, 100, 0);
        SParticle* out = nullptr;
        // Three particles are due after 300 ms, so the zero comes from the mesh and not from the
        // rate.
        EXPECT_EQ(0u, e->emitt(1000, 300, out)) << c.what;
        const s32 next = os::Randomizer::rand();
        os::Randomizer::reset();
        EXPECT_EQ(os::Randomizer::rand(), next) << c.what << ": no vertex draws";
        e->drop();
    }
    empty->drop();
    mesh->drop();
}

TEST_F(ParticleEmitterTest, NormalDirectionIsScaledDownByTheModifier)
{
    SMesh* mesh = makeMeshOfBuffers({2});
    // The normal is divided by the modifier: 10 turns (0, 1, 0) into (0, 0.1, 0). A modifier of 0
    // cannot divide and leaves the normal at full length.
    const struct
    {
        f32 modifier;
        core::vector3df velocity;
    } cases[] = {{10.0f, {0, 0.1f, 0}}, {0.0f, {0, 1, 0}}};
    for (const auto& c : cases)
    {
        // The direction (5, 5, 5) must have no effect while normals are in use; if it were taken,
        // the velocity would show it in X and Z.
        CParticleMeshEmitter* e = new CParticleMeshEmitter(mesh, true, core::vector3df(5, 5, 5), c.modifier, 0,
                                                           false, 10, 10, kEmitterBlack, kEmitterWhite, 100, 100, 0);
        EXPECT_TRUE(e->isUsingNormalDirection());
        EXPECT_EQ(e->isUsingNormalDirection(), e->getUseNormalDirection());
        SParticle* out = nullptr;
        ASSERT_EQ(1u, e->emitt(1000, 101, out));
        expectParticleNear(c.velocity, out[0].vector, "normal velocity");
        e->drop();
    }
    mesh->drop();
}

// An animated mesh that notes the frames asked for and answers one mesh.
class FrameNotingAnimatedMesh : public IAnimatedMesh
{
public:
    // Keeps the plain pointer without taking a reference, so the mesh has to outlive this object.
    explicit FrameNotingAnimatedMesh(IMesh* mesh) : Mesh(mesh) {}
    u32 getFrameCount() const override { return 10; }
    IMesh* getMesh(s32 frame, s32, s32 start, s32 end) override
    {
        Frames.push_back(frame);
        // Packs the loop's two ends into one number for a single comparison; start 2 and end 9
        // give 2009.
        Loops.push_back(start * 1000 + end);
        return Mesh;
    }
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    void setBoundingBox(const core::aabbox3d<f32>& box) override { Box = box; }
    void setMaterialFlag(video::E_MATERIAL_FLAG, bool) override {}
    u32 getMeshBufferCount() const override { return Mesh->getMeshBufferCount(); }
    IMeshBuffer* getMeshBuffer(u32 nr) const override { return Mesh->getMeshBuffer(nr); }
    IMeshBuffer* getMeshBuffer(const video::SMaterial& m) const override { return Mesh->getMeshBuffer(m); }

    IMesh* Mesh;
    core::aabbox3d<f32> Box;
    std::vector<s32> Frames;
    std::vector<s32> Loops;
};

class FrameAnimatedNode : public testsupport::StubAnimatedMeshSceneNode
{
public:
    // Holds the animated mesh without a reference of its own, as the mesh above does with its
    // inner mesh.
    explicit FrameAnimatedNode(IAnimatedMesh* mesh) : Mesh(mesh) {}
    void render(void*) override {}
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    IAnimatedMesh* getMesh() override { return Mesh; }
    f32 getFrameNr() const override { return Frame; }
    s32 getStartFrame() const override { return 2; }
    s32 getEndFrame() const override { return 9; }

    IAnimatedMesh* Mesh;
    // Public, so that a test can set the current frame directly between calls.
    f32 Frame = 0.0f;
    core::aabbox3d<f32> Box;
};

TEST_F(ParticleEmitterTest, AnimatedNodeEmitterUsesTheCurrentFrameRoundedDown)
{
    SMesh* mesh = makeMeshOfBuffers({2});
    FrameNotingAnimatedMesh* animated = new FrameNotingAnimatedMesh(mesh);
    FrameAnimatedNode* node = new FrameAnimatedNode(animated);
    CParticleAnimatedMeshSceneNodeEmitter* e = new CParticleAnimatedMeshSceneNodeEmitter(
        node, false, core::vector3df(0, 1, 0), 1.0f, 0, false, 10, 10, kEmitterBlack, kEmitterWhite, 100, 100, 0);
    // Creating the emitter already asks for one mesh, before any emission, so the list is not
    // empty at this point.
    ASSERT_EQ(std::vector<s32>{0}, animated->Frames) << "frame 0 counts the buffers";
    SParticle* out = nullptr;
    const struct
    {
        f32 frame;
        s32 expected;
    } cases[] = {{7.9f, 7}, {-0.5f, -1}, {1e20f, 2147483647}};
    u32 now = 1000;
    for (const auto& c : cases)
    {
        node->Frame = c.frame;
        // Drops the requests made so far, so that the comparison below also shows that one
        // emission asks for the mesh exactly once.
        animated->Frames.clear();
        // The clock moves by 150 but the elapsed time given is 101, and the rate works from the
        // latter. Carried over, 1 ms is left per call, so the three calls see 101, 102 and 103 ms
        // and make one particle apiece.
        EXPECT_EQ(1u, e->emitt(now += 150, 101, out));
        EXPECT_EQ(std::vector<s32>{c.expected}, animated->Frames) << c.frame;
        EXPECT_EQ(2009, animated->Loops.back());
    }
    // Users go before what they use: the emitter before the node, the node before the animated
    // mesh, and that before the mesh it answers with, as the two test classes hold plain pointers.
    e->drop();
    node->drop();
    animated->drop();
    mesh->drop();
}

} // namespace

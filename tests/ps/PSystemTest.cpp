// The particle framework's frame step and its billboard quads, driven with
// explicit times; a system's own generator makes every sequence exact.
#include "ps/CPSQuadMeshBuffer.h"
#include "ps/PSManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace duz;
using duz::core::vector3df;

namespace
{

// Turns off motion and most of the random spread and gives a long life, so that a test sees only
// the effects it switches on itself.
class PSystemFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Quad.Material = &Material;
        const u16 idx[6] = {0, 1, 2, 0, 2, 3};
        for (u16 i : idx)
            Quad.Indices.push_back(i);
        System.reset(ps::createBillboardParticleSystem());
        set("RenderMesh", static_cast<scene::IMeshBuffer*>(&Quad));
        set("Speed", 0.f);
        set("SpeedVariation", 0.f);
        set("Life", 100.f);
        set("LifeVariation", 0.f);
        set("DirectionVariation", 0.f);
    }

    template <class T>
    void set(const char* name, T value)
    {
        // T comes from the argument at the call, so 1 and 1.f pick different instantiations. Write
        // the literal in the parameter's own type; for the same reason SetUp casts the quad to the
        // base buffer pointer.
        System->setParameter<T>(name, value);
    }

    std::vector<ps::SParticle> particles() const { return System->Particles; }

    video::SMaterial Material;
    ps::CPSQuadMeshBuffer Quad;
    // Declared last so that it is destroyed first, while the material and quad it points to still
    // exist.
    std::unique_ptr<ps::SBillboardParticleSystem> System;
};

// Leaves the particles alone and notes its id on each call, so the log shows which forces ran and
// in what order.
struct RecordingForce : ps::PForce<ps::SParticle>
{
    std::vector<int>* Log;
    int Id;
    RecordingForce(std::vector<int>* log, int id, s32 priority) : Log(log), Id(id)
    {
        // Priority and Key belong to the base class, so they are set in the body and not in the
        // initialiser list. The object's own address serves as a unique key.
        Priority = priority;
        Key = this;
    }
    void apply(ps::IParticleContext<ps::SParticle>::ParticleItt, ps::IParticleContext<ps::SParticle>::ParticleItt,
               ps::IParticleContext<ps::SParticle>&) override
    {
        Log->push_back(Id);
    }
};

} // namespace

TEST_F(PSystemFixture, RegistryFirstRegistrationWinsAndUnknownNamesStayNull)
{
    // The lookup returns an untyped pointer, so it is checked before the reads below, whose casts
    // must match the registered types.
    ASSERT_NE(nullptr, System->getParameter("BirthRate"));
    EXPECT_EQ(1.f, *static_cast<f32*>(System->getParameter("BirthRate")));
    EXPECT_EQ(1, *static_cast<s32*>(System->getParameter("MaxParticles")));
    EXPECT_EQ(2.f, *static_cast<f32*>(System->getParameter("RadiusLength")));
    EXPECT_EQ(true, *static_cast<bool*>(System->getParameter("AllocateBuffer")));
    EXPECT_TRUE(static_cast<core::matrix4*>(System->getParameter("ViewMatrix"))->isIdentity());
    f32 other = 5.f;
    // A second registration under a taken name must leave the first address in place, so the
    // system never ends up pointing at this local.
    System->registerPParameter(other, "BirthRate");
    EXPECT_NE(static_cast<void*>(&other), System->getParameter("BirthRate"));
    const size_t before = System->Parameters.size();
    set("NoSuchThing", 3.f);
    EXPECT_EQ(nullptr, System->getParameter("NoSuchThing"));
    // Setting an unknown name still adds one entry to the table, though looking it up gives null.
    EXPECT_EQ(before + 1, System->Parameters.size());
}

TEST_F(PSystemFixture, BirthsCarryTheirFractionAndCapsHold)
{
    set("BirthRate", 2.5f);
    set("MaxParticles", 0);
    System->init();
    std::vector<size_t> births;
    for (int t = 1; t <= 4; ++t)
    {
        // Nobody dies within the 100 s life, so the growth in size is exactly the number of
        // births.
        const size_t before = System->Particles.size();
        System->step((f32)t);
        births.push_back(System->Particles.size() - before);
    }
    // At 2.5 births a second the first step makes 2 and carries 0.5; the next has 0.5 + 2.5 = 3
    // and carries nothing. The pattern then repeats.
    EXPECT_EQ((std::vector<size_t>{2, 3, 2, 3}), births);

    struct Case
    {
        s32 cap;
        size_t expected;
    };
    // A cap of zero or less falls back to the ceiling of 16384. That many quads use 65536
    // vertices, so the last index, 65535, is the largest a u16 can hold.
    for (const Case& c : {Case{1, 1}, Case{3, 3}, Case{0, 20000 > 16384 ? 16384u : 20000u}, Case{-5, 16384}})
    {
        set("MaxParticles", c.cap);
        set("BirthRate", 20000.f);
        System->init();
        System->step(1.f);
        // The second step asks for another 20000 births with the system already full, so the cap
        // must hold across steps too.
        System->step(2.f);
        EXPECT_EQ(c.expected, System->Particles.size()) << c.cap;
        const ps::PRenderData* rd = System->getRenderData(7);
        ASSERT_EQ(c.expected * 6, rd->Indices.size()) << c.cap;
        // The last quad's indices reach 4n - 1 without wrapping.
        EXPECT_EQ((u16)(4 * c.expected - 1), rd->Indices.back());
    }
}

TEST_F(PSystemFixture, SizeGrowsAndFadesOverLife)
{
    set("BirthRate", 2.f);
    set("MaxParticles", 1);
    set("TargetSize", 2.f);
    set("SizeGrowthTime", 1.f);
    set("SizeFadeTime", 1.f);
    set("Life", 3.f);
    System->init();
    // The steps see ages 0, 0.5, 1.5 and 2.5 s. Growth gives 0 and then half of the target 2, the
    // middle age gives the full 2, and with 0.5 s of the 3 s life left the fade gives 1 again.
    const f32 times[] = {0.5f, 1.5f, 2.5f, 2.9f};
    const f32 sizes[] = {0.f, 1.f, 2.f, 1.f};
    for (int i = 0; i < 4; ++i)
    {
        System->step(times[i]);
        ASSERT_EQ(1u, System->Particles.size());
        EXPECT_FLOAT_EQ(sizes[i], System->Particles[0].Size) << i;
    }
    // The particle passes its life of 3 s within this step. The births due in the same step must
    // not leave a replacement behind.
    System->step(3.5f);
    EXPECT_TRUE(System->Particles.empty());
}

TEST_F(PSystemFixture, ParticlesWithoutLifeAreNeverDrawn)
{
    set("BirthRate", 3.f);
    set("MaxParticles", 10);
    // Births do fall due here, at three a second, but a life of zero or less must leave neither a
    // particle nor indices.
    for (f32 life : {0.f, -1.f})
    {
        set("Life", life);
        System->init();
        System->step(1.f);
        EXPECT_TRUE(System->Particles.empty());
        EXPECT_TRUE(System->getRenderData(1)->Indices.empty());
    }
}

TEST_F(PSystemFixture, TimeGoingBackReplaysTheSameParticles)
{
    set("BirthRate", 4.f);
    set("MaxParticles", 50);
    set("EmitterType", 1);
    set("Speed", 2.f);
    set("SpeedVariation", 0.5f);
    set("SizeVariation", 0.3f);
    set("Life", 2.f);
    set("LifeVariation", 1.f);
    System->init();
    // Gathers copies of the particles after each of four steps, so the two runs are compared along
    // the way and not just at the end.
    auto run = [&] {
        std::vector<ps::SParticle> all;
        for (f32 t : {0.5f, 1.25f, 2.f, 3.f})
        {
            System->step(t);
            all.insert(all.end(), System->Particles.begin(), System->Particles.end());
        }
        return all;
    };
    const auto first = run();
    // Two empty runs would compare equal, so make sure there is something to compare.
    ASSERT_FALSE(first.empty());
    System->step(0.1f); // back in time: restart, then a 0.1 s step
    // The 0.1 s step has already used 0.4 of a birth. Going back once more to 0 clears that, so
    // the second run starts just as the first did.
    System->step(0.f);
    const auto second = run();
    ASSERT_EQ(first.size(), second.size());
    // Comparing bytes is stricter than comparing floats: a replay that differs in the last bit, or
    // in the sign of a zero, fails.
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(0, std::memcmp(&first[i], &second[i], sizeof(ps::SParticle))) << i;
}

TEST_F(PSystemFixture, ForcesActByPriorityAndRemoveByIndexOrKey)
{
    std::vector<int> log;
    System->addPForce(new RecordingForce(&log, 1, 1));
    System->addPForce(new RecordingForce(&log, 2, 0));
    System->addPForce(new RecordingForce(&log, 3, 1));
    RecordingForce* fourth = new RecordingForce(&log, 4, 0);
    EXPECT_EQ(4, System->addPForce(fourth));
    System->init();
    System->step(1.f);
    ASSERT_EQ(4u, log.size());
    // Even ids have priority 0 and odd ids priority 1, so the lower number acts first. Checking
    // parity leaves the order among equal priorities open.
    EXPECT_EQ(0, log[0] % 2);
    EXPECT_EQ(0, log[1] % 2);
    EXPECT_EQ(1, log[2] % 2);
    EXPECT_EQ(1, log[3] % 2);

    // Index 0 is a force like any other; out-of-range indices are ignored.
    System->removePForce(0);
    System->removePForce(-1);
    System->removePForce(99);
    // The probe is never added to the system; it only carries a key. Its constructor set the key
    // to its own address, so that has to be overwritten before the removal can match.
    RecordingForce probe(&log, 0, 0);
    probe.Key = fourth; // the fourth force's key (its own address)
    System->removePForce(&probe);
    log.clear();
    System->step(2.f);
    // Of four forces one went by index and one by key, while -1 and 99 removed nothing.
    EXPECT_EQ(2u, log.size());
}

TEST_F(PSystemFixture, DirectionSpreadTurnsAboutEachAxisInTurn)
{
    set("BirthRate", 1.f);
    set("MaxParticles", 1);
    set("Direction", vector3df(1, 0, 0));
    set("DirectionVariation", 1.f);
    set("Speed", 3.f);
    System->init();
    System->step(1.f);
    ASSERT_EQ(1u, System->Particles.size());
    // Replay the draws: size 1, box position 3, speed 1, three angles, life 1.
    ps::PSRandom r{123456789};
    // These five draws come before the angles and are made even where the variation is zero. The
    // seed and the order of draws must match the system's, or the angles below belong to other
    // numbers.
    for (int i = 0; i < 5; ++i)
        r.Randf();
    f32 sn[3], cs[3];
    for (int k = 0; k < 3; ++k)
    {
        // A variation of 1 spans 180 degrees centred on zero: a draw of 0.75 gives -90 + 135 = 45
        // degrees.
        const f32 deg = 180.f * -0.5f + 180.f * r.Randf();
        EXPECT_LE(std::fabs(deg), 90.f);
        sn[k] = (f32)std::sin(deg * 3.141592653589793 / 180.0);
        cs[k] = (f32)std::cos(deg * 3.141592653589793 / 180.0);
    }
    // The direction (1, 0, 0) is turned about Z, then X, then Y; terms that are zero are left out.
    // Angles of 90, 90 and 0 degrees take it to (0, 1, 0), then (0, 0, 1), and the last turn
    // leaves it there.
    const f32 x1 = cs[0], y1 = sn[0];
    const f32 y2 = y1 * cs[1], z1 = y1 * sn[1];
    const f32 x2 = x1 * cs[2] - z1 * sn[2], z2 = x1 * sn[2] + z1 * cs[2];
    const vector3df v = System->Particles[0].Vel;
    EXPECT_NEAR(v.X, 3 * x2, 1e-5f);
    EXPECT_NEAR(v.Y, 3 * y2, 1e-5f);
    EXPECT_NEAR(v.Z, 3 * z2, 1e-5f);
    // Turning keeps the length, so the speed must still be 3 whatever the angles were.
    EXPECT_NEAR(v.getLength(), 3.f, 1e-5f);
}

TEST_F(PSystemFixture, UnknownEmitterTypeEmitsFromTheOrigin)
{
    set("EmitterType", 7);
    set("MaxParticles", 5);
    set("BirthRate", 3.f);
    core::matrix4 world;
    world.setTranslation(vector3df(4, 5, 6));
    // The system holds a pointer to the matrix, so the local must live through the steps below.
    // Its translation shows that the origin meant is the emitter's, moved into the world.
    System->WorldMatrix = &world;
    System->init();
    System->step(1.f);
    ASSERT_EQ(3u, System->Particles.size());
    for (const ps::SParticle& p : System->Particles)
        EXPECT_EQ(vector3df(4, 5, 6), p.Pos);
}

TEST_F(PSystemFixture, BillboardQuadsFaceTheCamera)
{
    set("BirthRate", 2.f);
    set("MaxParticles", 2);
    set("TargetSize", 2.f);
    set("Width", 0.f);
    set("Height", 0.f);
    set("RadiusLength", 0.f);
    Material.setDiffuseColor(video::SColor(255, 200, 100, 50));
    System->init();
    // Room is counted for the cap, before any particle exists: 2 particles * 4 vertices * 36 bytes
    // = 288.
    EXPECT_EQ(288u, System->getRenderBufferSizeNeeded());
    System->step(1.f);
    ASSERT_EQ(2u, System->Particles.size());
    ps::PRenderData* rd = System->getRenderData(1);
    EXPECT_EQ(1u | 2u | 4u | 16u, rd->ComponentMask);
    // Position 12, normal 12, texture coordinate 8 and colour 4 bytes make 36; the stream offsets
    // below follow from the same order.
    EXPECT_EQ(36u, rd->VertexSize);
    EXPECT_EQ(144u, rd->BytesPerParticle);
    const u8* base = static_cast<const u8*>(rd->Streams.Position.Data);
    EXPECT_EQ(base + 12, rd->Streams.Normal.Data);
    EXPECT_EQ(base + 24, rd->Streams.TexCoord[0].Stream.Data);
    EXPECT_EQ(base + 32, rd->Streams.Color0.Data);
    EXPECT_EQ(36, rd->Streams.Position.Stride);
    // A size of 2 reaches 1 to each side of the centre. The view matrix is the identity, so the
    // quad lies in the XY plane with its normal along +Z.
    const f32 corners[4][3] = {{-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}};
    const f32 uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        f32 v[9];
        // Only the eight floats are copied; the colour starts at byte 32 and is read separately
        // below, as a packed value.
        std::memcpy(v, base + 36 * i, 32);
        EXPECT_EQ(0, std::memcmp(v, corners[i], 12)) << i;
        EXPECT_EQ(0.f, v[3]);
        EXPECT_EQ(0.f, v[4]);
        EXPECT_EQ(1.f, v[5]);
        EXPECT_EQ(uvs[i][0], v[6]);
        EXPECT_EQ(uvs[i][1], v[7]);
        video::SColor c;
        std::memcpy(&c, base + 36 * i + 32, 4);
        EXPECT_EQ(Material.getDiffuseColor().color, c.color);
    }
    EXPECT_EQ((std::vector<u16>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), rd->Indices);

    // The same frame returns the cached quads; a step marks them stale.
    System->Particles[0].Pos = vector3df(10, 0, 0);
    // The particle has moved, but the same frame number without a step in between must leave the
    // old corner at -1.
    System->getRenderData(1);
    f32 x;
    std::memcpy(&x, base, 4);
    EXPECT_EQ(-1.f, x);
    System->step(1.5f);
    System->getRenderData(1);
    std::memcpy(&x, base, 4);
    // Frame 1 is asked for again, but the step forces a rebuild in the same buffer: the corner is
    // now at 10 - 1 = 9. The particle has no speed and the cap is full, so nothing else changes.
    EXPECT_EQ(9.f, x);
}

TEST_F(PSystemFixture, LentBufferBelongsToTheCaller)
{
    set("MaxParticles", 4);
    set("BirthRate", 10.f);
    // Room for two quads of 144 bytes, fewer than the four particles the system will hold.
    std::vector<u8> mine(144 * 2);
    // Lent before the layout is known: the initialisation lays it out.
    System->setRenderBuffer(mine.data(), (unsigned)mine.size());
    System->init();
    EXPECT_FALSE(*static_cast<bool*>(System->getParameter("AllocateBuffer")));
    System->step(1.f);
    ASSERT_EQ(4u, System->Particles.size());
    ps::PRenderData* rd = System->getRenderData(3);
    EXPECT_EQ(mine.data(), rd->Streams.Position.Data);
    // Only as many quads as the lent buffer holds are written.
    EXPECT_EQ(12u, rd->Indices.size());
    // Done here while the vector still exists; the fixture itself would destroy the system only
    // after this local is gone.
    System.reset(); // must not free the caller's buffer
}

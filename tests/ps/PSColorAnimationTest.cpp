// Particles take their texture transform and colour from COLLADA animations
// by their own age, under both key mappings.
#include "collada/CColladaDatabase.h"
#include "collada/CResFile.h"
#include "collada/CResFileManager.h"
#include "io/IReadFile.h"
#include "ps/CPSQuadMeshBuffer.h"
#include "ps/PSManager.h"
#include "support/BcolBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace duz;
using namespace duz::collada;
using testsupport::BcolAnimationDesc;
using testsupport::BcolBuilder;
using testsupport::BcolDocument;

namespace
{

u32 psFloatBits(f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Loads two animations from a document built in memory and prepares a system that keeps one
// particle at a time. The system is handed addresses of fixture members, so they must stay in
// place while it is in use.
class PSAnimationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Manager = DUZ_NEW CResFileManager(nullptr);
        // Only the first of these values is animated by the track below. The 0.25 is the one the
        // transform test finds again in TexMatrix[5], which shows that parts without a track keep
        // their default.
        const std::vector<u32> defaults = {psFloatBits(0), psFloatBits(0.25f), psFloatBits(0), psFloatBits(1),
                                           psFloatBits(1)};
        // Key times are in milliseconds and each value equals its time in seconds, so an offset
        // read back tells directly which key was used.
        BcolAnimationDesc tex{"tex", "fx", SChannel::CT_TEXTURE_OFFSET_U, 0, 1, {0, 1000, 2000}, {0, 1, 2}, defaults,
                              0, 1};
        // The keys are a float array, so the packed colours are copied in bit for bit. A numeric
        // conversion from u32 to f32 would round them and change the channels.
        const u32 c0 = video::SColor(255, 0, 0, 0).color, c1 = video::SColor(255, 200, 100, 0).color;
        f32 keys[2];
        std::memcpy(&keys[0], &c0, 4);
        std::memcpy(&keys[1], &c1, 4);
        BcolAnimationDesc colour{"col", "fx", SChannel::CT_DIFFUSE, 0, 1, {0, 1000}, {keys[0], keys[1]}, {}, 0, 1};
        BcolDocument doc;
        doc.animations = {tex, colour};
        Bytes = BcolBuilder::write(doc).bytes;
        io::IReadFile* memory =
            io::createMemoryReadFile(Bytes.data(), static_cast<s32>(Bytes.size()), "ps.bcol", false);
        File = DUZ_NEW CResFile("ps.bcol", memory, false);
        // The creation reference is given up here; from now on the resource file keeps the memory
        // file alive.
        memory->drop();
        // A failed load ends SetUp here, before the database is built over the file. TearDown
        // still runs in that case.
        ASSERT_EQ(0, Manager->postLoadProcess(File, nullptr));
        Db = CColladaDatabase(File, nullptr);
        Tex = Db.getAnimation("tex");
        Col = Db.getAnimation("col");

        Quad.Material = &Material;
        for (u16 i : {0, 1, 2, 0, 2, 3})
            Quad.Indices.push_back(i);
        System.reset(ps::createBillboardParticleSystem());
        System->setParameter<scene::IMeshBuffer*>("RenderMesh", &Quad);
        // With a life of 10 s and a cap of one, Particles[0] stays the same particle through a run
        // of steps unless a test shortens the life.
        System->setParameter("Life", 10.f);
        System->setParameter("BirthRate", 1.f);
        System->setParameter("MaxParticles", 1);
    }
    void TearDown() override
    {
        // The system goes first because it holds pointers to the members, then the database lets
        // go of the file before the file's own reference is dropped.
        System.reset();
        Db = CColladaDatabase();
        if (File)
            File->drop();
        Manager->drop();
    }

    CResFileManager* Manager = nullptr;
    std::vector<u8> Bytes;
    CResFile* File = nullptr;
    CColladaDatabase Db;
    SAnimation Tex, Col;
    video::SMaterial Material;
    ps::CPSQuadMeshBuffer Quad;
    std::unique_ptr<ps::SBillboardParticleSystem> System;
};

} // namespace

TEST_F(PSAnimationFixture, TextureTransformStepsByAgeUnderBothMappings)
{
    System->setParameter<SAnimation*>("TextureTransformTrack", &Tex);
    // Mapping 0: the age in milliseconds, keys taken without interpolation.
    // A particle born in a step ages by that whole step, so each step sees
    // the age the previous step's time gave it.
    System->init();
    struct Step
    {
        f32 time;
        f32 offsetU;
    };
    // The ages seen are 0, 1, 1.5 and 2 s. The third is the telling one: at 1.5 s the offset is
    // still 1, where interpolation would give 1.5.
    for (const Step& s : {Step{1.f, 0.f}, Step{1.5f, 1.f}, Step{2.f, 1.f}, Step{3.f, 2.f}})
    {
        System->step(s.time);
        ASSERT_EQ(1u, System->Particles.size());
        const ps::SParticle& p = System->Particles[0];
        EXPECT_FLOAT_EQ(s.offsetU, p.TexMatrix[2]) << s.time;
        EXPECT_FLOAT_EQ(0.25f, p.TexMatrix[5]);
        EXPECT_FLOAT_EQ(1.f, p.TexMatrix[0]);
        EXPECT_FLOAT_EQ(1.f, p.TexMatrix[4]);
    }
    // Mapping 1: the animation runs over the particle's life, scaled.
    System->setParameter("AnimKeyMappingType", 1);
    // AnimLength equals Life, so their ratio cancels out and the multiplier of 2 alone makes the
    // result differ from mapping 0.
    System->setParameter("AnimLength", 4.f);
    System->setParameter("AnimScaleMultiplier", 2.f);
    System->setParameter("Life", 4.f);
    // The clock stood at 3 s; initialising again starts a new particle that takes the new life and
    // mapping.
    System->init();
    System->step(1.f); // age 0
    EXPECT_FLOAT_EQ(0.f, System->Particles[0].TexMatrix[2]);
    EXPECT_FLOAT_EQ(4.f, System->Particles[0].AnimSpan);
    System->step(1.5f); // age 1: (1 * 4 / 4) * 2 = 2 s (mapping 0 would say 1 s)
    EXPECT_FLOAT_EQ(2.f, System->Particles[0].TexMatrix[2]);
    // An animated particle's quad takes the transformed UVs.
    ps::PRenderData* rd = System->getRenderData(1);
    // The first corner has UV (0, 0), so scale drops out and the transformed UV is just the
    // offset, (2, 0.25).
    f32 uv[2];
    std::memcpy(uv, rd->Streams.TexCoord[0].Stream.Data, 8);
    EXPECT_FLOAT_EQ(2.f, uv[0]);
    EXPECT_FLOAT_EQ(0.25f, uv[1]);
}

TEST_F(PSAnimationFixture, DiffuseColourFollowsTheTrackIntoTheQuads)
{
    ASSERT_NE(nullptr, Col.getHandler());
    // This colour lies on no point of the track, so falling back to the material by mistake would
    // show.
    Material.setDiffuseColor(video::SColor(255, 1, 2, 3));
    System->setParameter<SAnimation*>("DiffuseColorTrack", &Col);
    System->setParameter("AnimLength", 1.f);
    // Two births a second let the first half-second step produce a whole particle: 0.5 * 2 = 1.
    System->setParameter("BirthRate", 2.f);
    System->init();
    System->step(0.5f);
    EXPECT_EQ(video::SColor(255, 0, 0, 0).color, System->Particles[0].Color.color);
    // Half way from (0, 0, 0) to (200, 100, 0) is (100, 50, 0); the tolerance of 1 allows for
    // rounding. Unlike the texture offset, the colour is interpolated.
    System->step(1.f); // age 0.5: interpolated half way
    const video::SColor mid = System->Particles[0].Color;
    EXPECT_NEAR(100, (int)mid.getRed(), 1);
    EXPECT_NEAR(50, (int)mid.getGreen(), 1);
    ps::PRenderData* rd = System->getRenderData(2);
    video::SColor drawn;
    std::memcpy(&drawn, rd->Streams.Color0.Data, 4);
    EXPECT_EQ(mid.color, drawn.color);

    // Without any track the material's colour is drawn and nothing is drawn from the generator.
    System->setParameter<SAnimation*>("DiffuseColorTrack", nullptr);
    System->init();
    System->step(1.f);
    EXPECT_EQ(0.f, System->Particles[0].AnimSpan);
    rd = System->getRenderData(3);
    std::memcpy(&drawn, rd->Streams.Color0.Data, 4);
    EXPECT_EQ(Material.getDiffuseColor().color, drawn.color);
}

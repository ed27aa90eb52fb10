/*
 * Checks six particle affectors by handing them a hand-made particle, calling affect() with a
 * chosen time and comparing the fields it wrote. Spin, size, gravity and fade-out work from the
 * particle's birth and death times, so a single call tells the result. Attraction and rotation
 * move by the time since their previous call, so their tests make a sequence of calls on one
 * object. Random draws come from one shared sequence, which tests restart in order to repeat a
 * draw and compare it. Saving and loading go through a single attribute list, where each affector
 * starts at the index the one before it returned.
 */
#include "io/CAttributes.h"
#include "os/os.h"
#include "scene/CParticleAttractionAffector.h"
#include "scene/CParticleFadeOutAffector.h"
#include "scene/CParticleGravityAffector.h"
#include "scene/CParticleRotationAffector.h"
#include "scene/CParticleSizeAffector.h"
#include "scene/CParticleSpinAffector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace duz;
using namespace duz::scene;

namespace
{

class ParticleAffectorTest : public testing::Test
{
protected:
    // Restarts the random sequence, so that a test gets the same draws whichever tests ran before
    // it.
    void SetUp() override { os::Randomizer::reset(); }
    void TearDown() override { os::Randomizer::reset(); }
};

// A particle born at 1000 that dies at 3000, moving up, grey fading.
SParticle affectorTestParticle()
{
    // The life is 2000 ms. Size, spin angle and the variations are not set here; the disabled
    // cases rely on size and angle starting at 0.
    SParticle p;
    p.pos.set(0, 0, 0);
    p.startVector.set(0, 1, 0);
    p.vector = p.startVector;
    p.startTime = 1000;
    p.endTime = 3000;
    p.startColor = video::SColor(0xff808080u);
    p.color = p.startColor;
    return p;
}

// Allows 0.0001 per axis, since blending and turning in floats need not land on the exact value.
void expectAffectedNear(const core::vector3df& e, const core::vector3df& a, const std::string& what)
{
    EXPECT_NEAR(e.X, a.X, 1e-4f) << what;
    EXPECT_NEAR(e.Y, a.Y, 1e-4f) << what;
    EXPECT_NEAR(e.Z, a.Z, 1e-4f) << what;
}

// A case is one call on a new affector and a new particle. It runs twice: enabled, where check()
// looks at the result, and disabled, where the particle must come out as it went in.
TEST_F(ParticleAffectorTest, StatelessAffectorsFollowTheParticleClock)
{
    struct Case
    {
        const char* what;
        // Called once per run, so that no setting or clock passes from the enabled run to the
        // disabled one.
        std::function<IParticleAffector*()> make;
        u32 now;
        std::function<void(const SParticle&)> check;
    };
    // Half a turn in radians, expected at age 500 of a 1000 ms turn. At age 1000 the angle wraps
    // back to 0 instead of reaching two pi.
    const f32 pi = 3.1415927f;
    // Growth is age over growing time: 250 / 1000 of 8 is 2. At 1800 growth alone would give 6.4,
    // but 1200 of the 1600 ms of fading are left, so the size is 6. Gravity blends from the start
    // vector to its own: halfway between (0, 1, 0) and (0, -1, 2) lies (0, 0, 1), and past the
    // full time the blend stays at the end. Fading out over 1000 ms begins at 2000; at 2500 half
    // is left, which turns ff into 7f and 80 into 40.
    const Case cases[] = {
        {"spin at birth", [] { return new CParticleSpinAffector(1000, 0.0f); }, 1000,
         [](const SParticle& p) { EXPECT_EQ(0.0f, p.spinAngle); }},
        {"spin at 500 ms", [] { return new CParticleSpinAffector(1000, 0.0f); }, 1500,
         [pi](const SParticle& p) { EXPECT_NEAR(pi, p.spinAngle, 1e-5f); }},
        {"spin after a full turn", [] { return new CParticleSpinAffector(1000, 0.0f); }, 2000,
         [](const SParticle& p) { EXPECT_EQ(0.0f, p.spinAngle); }},
        {"size grows to a quarter", [] { return new CParticleSizeAffector(8.0f, 0.0f, 1000, 0); }, 1250,
         [](const SParticle& p) { EXPECT_FLOAT_EQ(2.0f, p.size); }},
        {"size fade wins in its window", [] { return new CParticleSizeAffector(8.0f, 0.0f, 1000, 1600); }, 1800,
         [](const SParticle& p) { EXPECT_FLOAT_EQ(6.0f, p.size); }},
        {"size full between", [] { return new CParticleSizeAffector(8.0f, 0.0f, 100, 100); }, 2000,
         [](const SParticle& p) { EXPECT_FLOAT_EQ(8.0f, p.size); }},
        {"gravity at birth", [] { return new CParticleGravityAffector(core::vector3df(0, -1, 2), 1000); }, 1000,
         [](const SParticle& p) { expectAffectedNear(core::vector3df(0, 1, 0), p.vector, "birth"); }},
        {"gravity at half time", [] { return new CParticleGravityAffector(core::vector3df(0, -1, 2), 1000); }, 1500,
         [](const SParticle& p) { expectAffectedNear(core::vector3df(0, 0, 1), p.vector, "half"); }},
        {"gravity after the time", [] { return new CParticleGravityAffector(core::vector3df(0, -1, 2), 1000); }, 2500,
         [](const SParticle& p) { expectAffectedNear(core::vector3df(0, -1, 2), p.vector, "after"); }},
        {"gravity lost at once, at birth", [] { return new CParticleGravityAffector(core::vector3df(0, -1, 2), 0); },
         1000, [](const SParticle& p) { expectAffectedNear(core::vector3df(0, -1, 2), p.vector, "zero time"); }},
        {"fade-out outside its window", [] { return new CParticleFadeOutAffector(video::SColor(0u), 1000); }, 1500,
         [](const SParticle& p) { EXPECT_EQ(0xff808080u, p.color.color); }},
        {"fade-out at half its window", [] { return new CParticleFadeOutAffector(video::SColor(0u), 1000); }, 2500,
         [](const SParticle& p) { EXPECT_EQ(0x7f404040u, p.color.color); }},
        {"fade-out at the last step", [] { return new CParticleFadeOutAffector(video::SColor(0u), 1000); }, 3000,
         [](const SParticle& p) { EXPECT_EQ(0u, p.color.color); }},
        {"fade-out with a zero time",
         [] {
             // At the moment of death the time left and the window are both 0, so a plain division
             // would be 0 / 0. The colour must stay as it was, unlike the case above, where the
             // same moment gives the target colour.
             auto* a = new CParticleFadeOutAffector(video::SColor(0u), 1000);
             a->setFadeOutTime(0.0f);
             return a;
         },
         3000, [](const SParticle& p) { EXPECT_EQ(0xff808080u, p.color.color); }},
        {"spin with a zero time",
         [] {
             // Without a turn time there is no period to measure the age of 500 ms against, and
             // the angle stays 0.
             auto* a = new CParticleSpinAffector(1000, 0.0f);
             a->setSpinTime(0.0f);
             return a;
         },
         1500, [](const SParticle& p) { EXPECT_EQ(0.0f, p.spinAngle); }},
    };
    for (const Case& c : cases)
    {
        for (bool enabled : {true, false})
        {
            SCOPED_TRACE(std::string(c.what) + (enabled ? "" : " (disabled)"));
            IParticleAffector* a = c.make();
            a->setEnabled(enabled);
            SParticle p = affectorTestParticle();
            a->affect(c.now, &p, 1);
            if (enabled)
                c.check(p);
            else
            {
                const SParticle fresh = affectorTestParticle();
                EXPECT_EQ(fresh.color, p.color);
                EXPECT_EQ(fresh.vector, p.vector);
                EXPECT_EQ(0.0f, p.size);
                EXPECT_EQ(0.0f, p.spinAngle);
            }
            a->drop();
        }
    }
}

TEST_F(ParticleAffectorTest, VariationsAreDrawnAtBirthInHundredths)
{
    // 0.005 is below one hundredth: nothing is drawn.
    CParticleSizeAffector* size = new CParticleSizeAffector(10.0f, 0.005f, 0, 0);
    SParticle p = affectorTestParticle();
    size->affect(1000, &p, 1);
    EXPECT_EQ(0.0f, p.sizeVariation);
    EXPECT_EQ(10.0f, p.size);
    // After reset() the sequence starts again at its first value. Had affect() drawn once, next
    // would be the second value and the comparison would fail.
    const s32 next = os::Randomizer::rand();
    os::Randomizer::reset();
    EXPECT_EQ(os::Randomizer::rand(), next) << "no draw";
    size->drop();

    // 50 %: the draw is rand() mod 5000 hundredths, and only at birth.
    os::Randomizer::reset();
    // A draw of 12345 would leave 2345 hundredths, a variation of 23.45. It is kept on the
    // particle, and the later call at age 100 must not draw it anew, or the spin would jump
    // between calls.
    CParticleSpinAffector* spin = new CParticleSpinAffector(1000, 50.0f);
    p = affectorTestParticle();
    spin->affect(1000, &p, 1);
    os::Randomizer::reset();
    const f32 expected = static_cast<f32>(os::Randomizer::rand() % 5000) / 100.0f;
    EXPECT_EQ(expected, p.spinVariation);
    spin->affect(1100, &p, 1);
    EXPECT_EQ(expected, p.spinVariation);
    spin->drop();

    // Percentages too large for an integer stay defined.
    CParticleSizeAffector* huge = new CParticleSizeAffector(1.0f, 1e30f, 0, 0);
    p = affectorTestParticle();
    huge->affect(1000, &p, 1);
    EXPECT_GE(p.sizeVariation, 0.0f);
    huge->drop();
}

TEST_F(ParticleAffectorTest, ClockedAffectorsMoveByTheTimeSinceTheirLastCall)
{
    // Attraction on Y only toward (10, 10, 0) at 2 units per second.
    CParticleAttractionAffector* pull =
        new CParticleAttractionAffector(core::vector3df(10, 10, 0), 2.0f, true, false, true, false);
    SParticle p = affectorTestParticle();
    pull->affect(1000, &p, 1);
    EXPECT_EQ(core::vector3df(0, 0, 0), p.pos) << "the first call only sets the clock";
    pull->affect(1500, &p, 1);
    // Half a second at 2 units per second is a step of 1 along the unit vector toward the point,
    // and the share of Y is 0.7071. The direction is normalised before X is left out; the other
    // way round Y would gain a full 1.
    const f32 step = 1.0f / std::sqrt(2.0f);
    expectAffectedNear(core::vector3df(0, step, 0), p.pos, "pulled up only");
    EXPECT_EQ(core::vector3df(0, 1, 0), p.vector);

    // Disabled, its clock runs on: enabled again it moves by one step's time.
    pull->setEnabled(false);
    pull->affect(3500, &p, 1);
    expectAffectedNear(core::vector3df(0, step, 0), p.pos, "disabled");
    pull->setEnabled(true);
    pull->setAttract(false);
    const core::vector3df before = p.pos;
    pull->affect(4000, &p, 1);
    EXPECT_LT(p.pos.Y, before.Y) << "pushed away";
    // The step is again 1 unit, now away from the point. The share of Y is 9.2929 / 13.6513, so Y
    // falls by about 0.6807 from 0.7071.
    EXPECT_NEAR(before.Y - p.pos.Y, 0.5f * 2.0f * (10 - before.Y) / core::vector3df(10, 10 - before.Y, 0).getLength(),
                1e-4f);
    pull->drop();

    // Rotation at 90 degrees per second about Y: a quarter turn per second.
    CParticleRotationAffector* turn =
        new CParticleRotationAffector(core::vector3df(0, 90, 0), core::vector3df(1, 0, 0));
    p = affectorTestParticle();
    // Seen from the pivot the particle is at (1, 0) in X and Z. A quarter turn takes it to (0, 1),
    // which is X 1 and Z 1 once the pivot is added back; the height of 5 lies along the axis and
    // stays.
    p.pos.set(2, 5, 0);
    turn->affect(1000, &p, 1);
    turn->affect(2000, &p, 1);
    expectAffectedNear(core::vector3df(1, 5, 1), p.pos, "quarter turn about the pivot");
    turn->drop();
}

TEST_F(ParticleAffectorTest, SettingsRoundTripAndReadingStopsAtAForeignName)
{
    io::CAttributes* a = new io::CAttributes();
    CParticleSpinAffector* spin = new CParticleSpinAffector(750, 3.0f);
    CParticleSizeAffector* size = new CParticleSizeAffector(2.0f, 4.0f, 300, 400);
    CParticleGravityAffector* gravity = new CParticleGravityAffector(core::vector3df(1, 2, 3), 600);
    CParticleFadeOutAffector* fade = new CParticleFadeOutAffector(video::SColor(0x11223344u), 900);
    // The order of writing fixes the indices: spin takes 0 and 1, size 2 to 5, gravity 6 and 7,
    // fade-out 8 and 9, and "Other" lands at 10. Loading has to follow the same order.
    spin->serializeAttributes(a);
    size->serializeAttributes(a);
    gravity->serializeAttributes(a);
    fade->serializeAttributes(a);
    a->addInt("Other", 1);

    // Starting from 1 and 0, spin2 can have got its later 750 and 3 from the list alone. These
    // four live on the stack and end with the test, so they are not dropped.
    CParticleSpinAffector spin2(1, 0);
    CParticleSizeAffector size2;
    CParticleGravityAffector gravity2;
    CParticleFadeOutAffector fade2;
    s32 i = spin2.deserializeAttributes(0, a);
    EXPECT_EQ(2, i);
    i = size2.deserializeAttributes(i, a);
    EXPECT_EQ(6, i);
    i = gravity2.deserializeAttributes(i, a);
    EXPECT_EQ(8, i);
    i = fade2.deserializeAttributes(i, a);
    EXPECT_EQ(10, i);
    EXPECT_EQ(10, fade2.deserializeAttributes(10, a)) << "a foreign name reads nothing";
    EXPECT_EQ(750.0f, spin2.getSpinTime());
    EXPECT_EQ(3.0f, spin2.getVariation());
    EXPECT_EQ(400.0f, size2.getFadeForTime());
    EXPECT_EQ(core::vector3df(1, 2, 3), gravity2.getGravity());
    EXPECT_EQ(600.0f, gravity2.getTimeForceLost());
    EXPECT_EQ(0x11223344u, fade2.getTargetColor().color);
    EXPECT_EQ(900.0f, fade2.getFadeOutTime());

    // A spin time beyond the unsigned range is held at its end.
    spin2.setSpinTime(1e20f);
    // As a float this literal rounds to 4294967296, and so does the largest unsigned value, so the
    // exact comparison holds. Below the range, a negative time becomes 0.
    EXPECT_EQ(4294967295.0f, spin2.getSpinTime());
    spin2.setSpinTime(-5.0f);
    EXPECT_EQ(0.0f, spin2.getSpinTime());

    spin->drop();
    size->drop();
    gravity->drop();
    fade->drop();
    a->drop();
}

} // namespace

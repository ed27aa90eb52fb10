// Bullet tracers: where a shot's head starts, how far it goes each frame,
// when it is drawn and when it arrives, the impact effect shown at the hit
// point turned to the surface, and the manager's registration and draw.
// The C library's generator is seeded so that each shot's random offset is
// the one the case names.
#include "CityTestDevice.h"

#include "World/BulletTraceManager.h"
#include "Gameplay/WepaonAnimCallback.h"

#include "support/CitySceneBuilder.h"

#include "scene/ISceneNodeAnimator.h"
#include "scene/ITimelineController.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace duz;
using namespace duz::scene;
using duz::core::vector3df;

namespace
{

class BulletTraceTest : public citytest::CityDeviceTest
{
protected:
    void SetUp() override
    {
        CityDeviceTest::SetUp();
        // The effect's scene has to be on disk before makeTraces() constructs the manager, or the
        // impact slots come out null.
        ASSERT_TRUE(testsupport::writeImpactEffect(Folder));
        startDevice();
    }
    void TearDown() override
    {
        // Only a borrowed pointer is cleared here; makeTraces() has already given up its own
        // reference.
        Traces = nullptr;
        CityDeviceTest::TearDown();
    }

    void makeTraces()
    {
        addCamera(vector3df(0, 0, -500), vector3df(0, 0, 0));
        Traces = new BulletTraceManager();
        City->getRootSceneNode()->addChild(Traces);
        // The root's reference keeps the node alive from here on, so this must come after
        // addChild().
        Traces->drop();
    }

    // The next rand() % 100 is r.
    static void nextOffset(int r)
    {
        for (unsigned seed = 1; seed < 100000; ++seed)
        {
            // Seeds are tried until one gives r. That trial uses up the number, so the same seed
            // is set again to make it come next.
            std::srand(seed);
            if (std::rand() % 100 == r)
            {
                std::srand(seed);
                return;
            }
        }
        FAIL() << "no seed gives " << r;
    }

    // Shots fly along +X, and length 0 puts the hit point on the muzzle. Call makeTraces() first,
    // and let nothing call rand() between nextOffset() and PlayBulletTrace(), or the offset is no
    // longer r.
    void shoot(f32 length, int r, bool noImpact = false, const vector3df& normal = vector3df(0, 0, 1),
               const vector3df& from = vector3df(0, 0, 0))
    {
        nextOffset(r);
        Traces->PlayBulletTrace(from, from + vector3df(length, 0, 0), noImpact, normal);
    }

    // The heads' places (t) as render sees them, frame after frame, until
    // no tracer is left (at most ten frames).
    std::vector<f32> drawnHeads()
    {
        // Follows trace 0 only, so it suits a single shot in flight. The count is tested again
        // after each step because the step may remove the last tracer; the arrival frame therefore
        // adds no head.
        std::vector<f32> heads;
        for (int frame = 0; frame < 10 && Traces->getCount() > 0; ++frame)
        {
            Traces->OnAnimate(0);
            if (Traces->getCount() > 0)
                heads.push_back(Traces->getTrace(0).t);
        }
        return heads;
    }

    ISceneNode* impact(int i) { return Traces->getImpacts()[i]; }

    // glDrawElements calls of the GL: their index counts.
    std::vector<long long> drawnIndexCounts() const
    {
        // The second argument of glDrawElements is the index count.
        std::vector<long long> out;
        for (const testsupport::GLCall& c : Rec.calls())
            if (c.name == "glDrawElements")
                out.push_back(c.args[1].integer);
        return out;
    }

    BulletTraceManager* Traces = nullptr;
};

void expectHeads(const std::vector<f32>& got, const std::vector<f32>& want)
{
    // A size mismatch returns here, before the loop could index past the end of want.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5f) << "frame " << i;
}

} // namespace

TEST_F(BulletTraceTest, eightImpactScenesWaitHiddenUnderTheRoot)
{
    makeTraces();
    for (int i = 0; i < BulletTraceManager::kMaxTraces; ++i)
    {
        ASSERT_NE(impact(i), nullptr) << i;
        EXPECT_FALSE(impact(i)->isVisible());
        EXPECT_EQ(impact(i)->getParent(), City->getRootSceneNode());
        // The parent accounts for one reference, which leaves one held beyond the scene tree.
        EXPECT_EQ(impact(i)->getReferenceCount(), 2);
        for (int j = 0; j < i; ++j)
            EXPECT_NE(impact(i), impact(j));
    }
    EXPECT_EQ(Traces->getType(), ESNT_UNKNOWN);
    EXPECT_EQ(Traces->getID(), -1);
    const video::SMaterial& m = Traces->getMaterial(0);
    EXPECT_EQ(m.getMaterialType(), static_cast<u32>(video::EMT_TRANSPARENT_ADD_COLOR));
    // With both kinds of face culling off, a tracer's flat triangle shows from either side. Depth
    // is tested but not written.
    for (u32 flag : {video::EMF_LIGHTING, video::EMF_ZWRITE_ENABLE, video::EMF_BACK_FACE_CULLING,
                     video::EMF_FRONT_FACE_CULLING})
        EXPECT_FALSE(m.getFlag(flag)) << flag;
    for (u32 flag : {video::EMF_GOURAUD_SHADING, video::EMF_ZBUFFER, video::EMF_DIFFUSE_FROM_VERTEX})
        EXPECT_TRUE(m.getFlag(flag)) << flag;
}

TEST_F(BulletTraceTest, aShotsHeadStartsByItsOffsetAndRuns250UnitsAFrame)
{
    makeTraces();
    struct Case
    {
        const char* what;
        f32 length;
        int r;
        f32 start;
        std::vector<f32> drawn;
    };
    // The starts fit 400 - 2.5 * r units from the muzzle: 400 for r = 0, 152.5 for r = 99. If one
    // 250 unit step from there would pass the end, the head starts at 150 instead. Over 600 units,
    // 400 + 250 is too far, so it starts at 150, is drawn at 400 and arrives at 650. Over 300
    // units even 150 + 250 passes the end, so nothing is drawn.
    const Case cases[] = {
        {"1000 units, offset 0: drawn twice", 1000, 0, 0.4f, {0.65f, 0.9f}},
        {"1000 units, offset 99", 1000, 99, 0.1525f, {0.4025f, 0.6525f, 0.9025f}},
        {"300 units: never drawn", 300, 0, 0.5f, {}},
        {"300 units, offset 99", 300, 99, 0.5f, {}},
        {"a head that would pass the end at once", 600, 0, 150.0f / 600.0f, {150.0f / 600.0f + 250.0f / 600.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        shoot(c.length, c.r);
        ASSERT_EQ(Traces->getCount(), 1);
        const BulletTraceManager::Trace& t = Traces->getTrace(0);
        EXPECT_NEAR(t.t, c.start, 1e-6f);
        EXPECT_NEAR(t.step, 250.0f / c.length, 1e-6f);
        // The fraction is not capped at 1: for 300 units it is 400 / 300, about 1.33.
        EXPECT_NEAR(t.lengthFraction, 400.0f / c.length, 1e-6f);
        EXPECT_TRUE(t.impact);
        expectHeads(drawnHeads(), c.drawn);
        EXPECT_EQ(Traces->getCount(), 0);
    }
}

TEST_F(BulletTraceTest, anArrivedShotShowsItsImpactAtTheHitPointPlayingItsClipOnce)
{
    makeTraces();
    shoot(1000, 0, false, vector3df(0, 0, 1), vector3df(10, 20, 30));
    // Run for its effect: the head goes 0.4, 0.65, 0.9 and arrives on the third step.
    drawnHeads();
    ISceneNode* effect = impact(0);
    EXPECT_TRUE(effect->isVisible());
    EXPECT_EQ(effect->getPosition(), vector3df(1010, 20, 30));
    EXPECT_EQ(effect->getAbsolutePosition(), vector3df(1010, 20, 30));
    // The normal (0, 0, 1) needs a quarter turn about Y, and a quaternion holds the sine of half
    // the angle: sin 45 degrees.
    EXPECT_NEAR(effect->getRotation().Y, 0.70710677f, 1e-6f);
    for (int i = 1; i < BulletTraceManager::kMaxTraces; ++i)
        EXPECT_FALSE(impact(i)->isVisible());
    ASSERT_FALSE(effect->getAnimators().empty());
    ITimelineController* clip = (*effect->getAnimators().begin())->getTimelineCtrl();
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->getLoop());
    EXPECT_EQ(clip->EndCallback, &WepaonAnimCallback);
    EXPECT_EQ(clip->EndCallbackUserData, effect);
    EXPECT_EQ(clip->CurrentTime, clip->RangeStart);

    // The scene plays the clip: at its end the effect hides itself.
    City->update(1000, false);
    EXPECT_TRUE(effect->isVisible());
    City->update(200, false);
    EXPECT_TRUE(effect->isVisible());
    // The times add up: the clip still runs at 1200 ms and has ended by 1400 ms.
    City->update(200, false);
    EXPECT_FALSE(effect->isVisible());
}

TEST_F(BulletTraceTest, aShotWithoutImpactOrWithoutLengthLeavesNoTracer)
{
    makeTraces();
    shoot(1000, 0, true);
    drawnHeads();
    EXPECT_FALSE(impact(0)->isVisible());
    // A hit point at the muzzle: no way to fly, the impact at once.
    shoot(0, 0, false, vector3df(1, 0, 0), vector3df(5, 5, 5));
    // No OnAnimate() has run since the shot, so the impact came from PlayBulletTrace() itself. A
    // step of 250 / length would have no value here.
    EXPECT_EQ(Traces->getCount(), 0);
    EXPECT_TRUE(impact(0)->isVisible());
    EXPECT_EQ(impact(0)->getPosition(), vector3df(5, 5, 5));
    // The effect is still visible from the shot before, so only the count can be checked.
    shoot(0, 0, true, vector3df(1, 0, 0), vector3df(5, 5, 5));
    EXPECT_EQ(Traces->getCount(), 0);
}

TEST_F(BulletTraceTest, theNinthShotIsDroppedAndShotsArrivingTogetherAllLeave)
{
    makeTraces();
    for (int i = 0; i < 8; ++i)
        shoot(1000 + 100 * i, 0);
    // A copy, so that the values from before the ninth shot are still there to compare. Had that
    // shot taken slot 7, the end would be (301, 1, 1) and t 0.5 instead of 400 / 1700.
    const BulletTraceManager::Trace last = Traces->getTrace(7);
    shoot(300, 0, false, vector3df(0, 0, 1), vector3df(1, 1, 1));
    EXPECT_EQ(Traces->getCount(), 8);
    EXPECT_EQ(Traces->getTrace(7).end, last.end);
    EXPECT_EQ(Traces->getTrace(7).t, last.t);

    // Two short shots arrive in the first frame; the long one behind them
    // moves down and still advances exactly once.
    while (Traces->getCount() > 0)
        Traces->OnAnimate(0);
    // The eight shots that just arrived left their effects showing; hide them so that the checks
    // below see only the new ones.
    for (int i = 0; i < 8; ++i)
        impact(i)->setVisible(false);
    shoot(300, 0);
    shoot(300, 50);
    shoot(1000, 0);
    Traces->OnAnimate(0);
    ASSERT_EQ(Traces->getCount(), 1);
    EXPECT_EQ(Traces->getTrace(0).end, vector3df(1000, 0, 0));
    // One step gives 0.4 + 0.25. A loop that skipped the tracer moved into a freed slot would
    // leave 0.4, and one that stepped it twice would give 0.9.
    EXPECT_NEAR(Traces->getTrace(0).t, 0.65f, 1e-6f);
    EXPECT_TRUE(impact(0)->isVisible());
    EXPECT_TRUE(impact(1)->isVisible());
    EXPECT_FALSE(impact(2)->isVisible());
}

TEST(BulletTraceRotation, theEffectsXAxisTurnsOntoTheNormal)
{
    struct Case
    {
        vector3df normal;
        f32 x, y, z, w;
    };
    // Signs follow the engine's convention: a positive quarter turn about Y takes X to +Z, and one
    // about Z takes X to -Y. The opposite normal gives a half turn about Z, whose w is the float
    // rounding of cos 90 degrees. Lengths 2 and 3 show that the normal need not be a unit vector.
    const Case cases[] = {{vector3df(0, 0, 1), 0, 0.70710677f, 0, 0.70710677f},
                          {vector3df(1, 0, 0), 0, 0, 0, 1},
                          {vector3df(-2, 0, 0), 0, 0, -1, -4.371139e-8f},
                          {vector3df(0, -3, 0), 0, 0, 0.70710677f, 0.70710677f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.normal.X << " " << c.normal.Y << " " << c.normal.Z);
        const core::quaternion q = BulletTraceManager::impactRotation(c.normal);
        EXPECT_NEAR(q.X, c.x, 1e-6f);
        EXPECT_NEAR(q.Y, c.y, 1e-6f);
        EXPECT_NEAR(q.Z, c.z, 1e-6f);
        // Tighter than the other parts, so that -4.371139e-8 is told apart from 0. Floats near
        // 0.707 lie about 6e-8 apart, so there w must match exactly.
        EXPECT_NEAR(q.W, c.w, 1e-9f);
    }
}

TEST_F(BulletTraceTest, flyingTracersRegisterForTheTransparentPassAndDrawInOneCall)
{
    makeTraces();
    City->getRenderableNodeList().push_back(Traces);
    // A known setting, so that the check after drawing can tell whether it was kept.
    Traces->setAutomaticCulling(EAC_BOX);
    Rec.clear();
    City->drawAll(nullptr);
    // Flush before reading the record, so that draws the driver still holds back are counted.
    Driver->flush();
    EXPECT_TRUE(drawnIndexCounts().empty());

    // The ways are long enough that a step to 650 units would still leave all three in flight.
    shoot(2000, 0);
    shoot(3000, 0, false, vector3df(0, 0, 1), vector3df(0, 100, 0));
    shoot(4000, 0, false, vector3df(0, 0, 1), vector3df(0, -100, 0));
    Rec.clear();
    City->drawAll(nullptr);
    Driver->flush();
    // Three tracers of three indices each, in a single call.
    EXPECT_EQ(drawnIndexCounts(), (std::vector<long long>{9}));
    EXPECT_EQ(Traces->getAutomaticCulling(), EAC_BOX);

    // Each tracer: the head, a point 3 units beside it across the line and
    // the camera's view, and the tail 400 units behind, coloured from the
    // head to the tail.
    const video::S3DVertex* v = Traces->getVertices();
    // Must match the camera place given in makeTraces().
    const vector3df camera(0, 0, -500);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const BulletTraceManager::Trace& t = Traces->getTrace(i);
        const vector3df way = t.end - t.start;
        EXPECT_EQ(v[3 * i].Pos, t.start + way * t.t);
        EXPECT_NEAR((v[3 * i + 2].Pos - v[3 * i].Pos).getLength(), 400.0f, 1e-2f);
        const vector3df side = v[3 * i + 1].Pos - v[3 * i].Pos;
        EXPECT_NEAR(side.getLength(), 3.0f, 1e-4f);
        // The side is square to both the flight and the view, which keeps the triangle's width
        // turned to the camera. The tolerances are loose because the other vectors are hundreds or
        // thousands of units long.
        EXPECT_NEAR(side.dotProduct(way), 0.0f, 1e-2f);
        EXPECT_NEAR(side.dotProduct(camera - v[3 * i].Pos), 0.0f, 1e-1f);
        EXPECT_EQ(v[3 * i].Color.toA8R8G8B8(), 0xFFAAAAAAu);
        EXPECT_EQ(v[3 * i + 1].Color.toA8R8G8B8(), 0xFFAAAAAAu);
        EXPECT_EQ(v[3 * i + 2].Color.toA8R8G8B8(), 0xFF007777u);
    }

    // Without a camera there is nothing to face: nothing is drawn.
    City->setActiveCamera(nullptr);
    Rec.clear();
    // render() is called directly while three tracers still fly, so the missing camera is what
    // stops the draw.
    Traces->render(nullptr);
    Driver->flush();
    EXPECT_TRUE(drawnIndexCounts().empty());
}

TEST_F(BulletTraceTest, withoutTheEffectsSceneShotsStillFly)
{
    std::remove(testsupport::kImpactEffectScene);
    makeTraces();
    for (int i = 0; i < BulletTraceManager::kMaxTraces; ++i)
        EXPECT_EQ(impact(i), nullptr);
    // Both ways to an impact are tried with null slots: arrival after a step, and at once for
    // length 0.
    shoot(300, 0);
    shoot(0, 0);
    Traces->OnAnimate(0);
    EXPECT_EQ(Traces->getCount(), 0);
}

// Animation tracks of transforms: the key search and dispatch of both forms
// (bound track and handler), blends, applies and the channel code table.
#include "collada/CColladaDatabase.h"
#include "collada/CResFile.h"
#include "collada/CResFileManager.h"
#include "collada/CTransformTracks.h"
#include "io/IReadFile.h"
#include "support/BcolBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace duz;
using namespace duz::collada;
using namespace duz::collada::animation_track;
using testsupport::BcolAnimationDesc;
using testsupport::BcolBuilder;
using testsupport::BcolDocument;

namespace
{

// Loads a document through the post-load pass (no device: no textures) and
// keeps a database handle on it.
class TransformTrackFixture : public ::testing::Test
{
protected:
    void SetUp() override { Manager = DUZ_NEW CResFileManager(nullptr); }
    void TearDown() override
    {
        // The database handle refers to the file, so it is emptied before the file is dropped, and
        // the manager goes last. File stays null when a test never called load.
        Db = CColladaDatabase();
        if (File)
            File->drop();
        Manager->drop();
    }

    // Writes the animations into a file image and opens it. Call it once per test: a second call
    // would overwrite File without dropping the first one.
    void load(const std::vector<BcolAnimationDesc>& animations)
    {
        BcolDocument doc;
        doc.animations = animations;
        // The image is kept in a member because the memory file is made over this buffer, which
        // has to last as long as the file does.
        Bytes = BcolBuilder::write(doc).bytes;
        io::IReadFile* memory =
            io::createMemoryReadFile(Bytes.data(), static_cast<s32>(Bytes.size()), "tracks.bcol", false);
        File = DUZ_NEW CResFile("tracks.bcol", memory, false);
        memory->drop();
        // A fatal assertion in a helper leaves only the helper. The test would go on with an empty
        // Db, so its own null checks still matter.
        ASSERT_EQ(0, Manager->postLoadProcess(File, nullptr));
        Db = CColladaDatabase(File, nullptr);
    }

    CResFileManager* Manager = nullptr;
    std::vector<u8> Bytes;
    CResFile* File = nullptr;
    CColladaDatabase Db;
};

// Wraps the array so that the test can list several value buffers and check them in one loop.
struct Vec3
{
    f32 v[3];
};

// Builds a rotation from an angle in radians and an axis, which must have length 1. The half angle
// goes into the components: 1.0 about y gives about (0, 0.479, 0, 0.878).
core::quaternion axisAngle(f32 angle, f32 x, f32 y, f32 z)
{
    const f32 s = std::sin(angle / 2);
    return core::quaternion(x * s, y * s, z * s, std::cos(angle / 2));
}

// Compares component by component. A quaternion and its negative describe the same rotation but
// fail here, so callers have to bring the signs into line first.
void expectQuaternionNear(const core::quaternion& expected, const f32* actual, const char* what)
{
    EXPECT_NEAR(expected.X, actual[0], 1e-5f) << what;
    EXPECT_NEAR(expected.Y, actual[1], 1e-5f) << what;
    EXPECT_NEAR(expected.Z, actual[2], 1e-5f) << what;
    EXPECT_NEAR(expected.W, actual[3], 1e-5f) << what;
}

} // namespace

TEST_F(TransformTrackFixture, keySearchAndDispatchInBothForms)
{
    // One track with its keys, the time asked for, and the x value and key index that every form
    // must give.
    struct Case
    {
        const char* what;
        std::vector<s32> times;
        std::vector<f32> values;
        s32 interpolation;
        s32 time;
        bool interpolate;
        f32 x;
        s32 key;
    };
    // Times outside the keys give the nearest end key. Between keys the lower index is reported:
    // at 25 of {0, 100} the value is 0.25 with key 0. Interpolation needs both the track's word
    // and the argument; without either, the lower key's value is returned. Of keys with equal
    // times the last one counts: {0, 0, 100} at 0 gives key 1, and at 50 it gives 2 + (3 - 2) *
    // 0.5 = 2.5.
    const std::vector<Case> cases = {
        {"one key, before", {40}, {5}, 1, -10, true, 5, 0},
        {"one key, after", {40}, {5}, 1, 90, true, 5, 0},
        {"before the first key", {10, 100}, {2, 4}, 1, 0, true, 2, 0},
        {"negative time", {0, 100}, {2, 4}, 1, -50, true, 2, 0},
        {"quarter way", {0, 100}, {0, 1}, 1, 25, true, 0.25f, 0},
        {"exact hit is a step", {0, 100, 200}, {0, 1, 3}, 1, 100, true, 1, 1},
        {"after the last key", {0, 100}, {0, 1}, 1, 150, true, 1, 1},
        {"interpolation word 0", {0, 100}, {0, 1}, 0, 25, true, 0, 0},
        {"interpolate false", {0, 100}, {0, 1}, 1, 25, false, 0, 0},
        {"last key by step", {0, 100}, {0, 1}, 0, 100, true, 1, 1},
        {"equal times, exact", {0, 0, 100}, {1, 2, 3}, 1, 0, true, 2, 1},
        {"equal times, between", {0, 0, 100}, {1, 2, 3}, 1, 50, true, 2.5f, 1},
    };
    // All cases go into one file, and the records are later fetched by position, so the animations
    // must keep the order of the cases.
    std::vector<BcolAnimationDesc> anims;
    for (size_t i = 0; i < cases.size(); ++i)
        anims.push_back({"a" + std::to_string(i), "node", SChannel::CT_POSITION_X, 0, cases[i].interpolation,
                         cases[i].times, cases[i].values, {}, 0, 1});
    load(anims);

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const SAnimation record = Db.getAnimation(static_cast<s32>(i));
        const IAnimationTrackEx* handler = record.getHandler();
        ASSERT_EQ(&CPositionXEx::s_Instance, handler);
        CAnimationTrack* track = Db.constructAnimation(record);
        ASSERT_NE(nullptr, track);

        // The components start with different values, so a write to y or z by a track that drives
        // only x would show.
        Vec3 a = {{7, 8, 9}}, b = {{7, 8, 9}}, c3 = {{7, 8, 9}}, d = {{7, 8, 9}};
        // The incoming keys are out of range and differ from each other, so a search that started
        // from the passed key would be noticed.
        s32 keyA = 99, keyB = -4;
        // The handler holds no keys and is given the record on each call, while the track was
        // bound to the record when it was constructed. Get and apply must agree in both forms.
        handler->getValue(record, c.time, a.v, keyA, c.interpolate);
        track->getValue(c.time, b.v, keyB, c.interpolate);
        handler->applyValue(record, c.time, c3.v, c.interpolate);
        track->applyValue(c.time, d.v, c.interpolate);
        for (const Vec3* v : {&a, &b, &c3, &d})
        {
            EXPECT_FLOAT_EQ(c.x, v->v[0]);
            EXPECT_EQ(8, v->v[1]);
            EXPECT_EQ(9, v->v[2]);
        }
        EXPECT_EQ(c.key, keyA);
        EXPECT_EQ(c.key, keyB);
        track->drop();
    }
}

TEST_F(TransformTrackFixture, weightedOperationsMixAndTouchOnlyTheirComponent)
{
    load({{"x", "n", SChannel::CT_POSITION_X, 0, 1, {0, 100}, {10, 20}, {}, 0, 1},
          {"p", "n", SChannel::CT_POSITION, 0, 1, {0}, {4, 8, 12}, {}, 0, 1}});
    CAnimationTrack* x = Db.constructAnimation("x");
    ASSERT_NE(nullptr, x);
    f32 v[3] = {0, 5, 6};
    // The weight mixes what is already in the buffer with the track: the track gives 15 at 50, so
    // 0 * 0.5 + 15 * 0.5 = 7.5.
    x->getValue(50, v, 0.5f, true);
    EXPECT_FLOAT_EQ(7.5f, v[0]);
    EXPECT_EQ(5, v[1]);
    EXPECT_EQ(6, v[2]);
    // A bound weighted apply writes what the weighted get computes.
    f32 target[3] = {0, 5, 6};
    // The track gives 20 at its last key, so 0 * 0.75 + 20 * 0.25 = 5.
    x->applyValue(100, target, 0.25f, true);
    EXPECT_FLOAT_EQ(5.0f, target[0]);
    EXPECT_EQ(5, target[1]);
    s32 key = -1;
    // Weight 1 drops the old 5 completely. This overload also reports the key it used.
    x->applyValue(0, target, key, 1.0f, true);
    EXPECT_FLOAT_EQ(10.0f, target[0]);
    EXPECT_EQ(0, key);
    x->drop();

    // The handler's weighted applies keep their do-nothing default.
    const SAnimation p = Db.getAnimation("p");
    f32 t2[3] = {1, 1, 1};
    p.getHandler()->applyKeyBasedValue(p, 0, t2, 0.5f);
    EXPECT_EQ(1, t2[0]);
    // The weighted get does work on a handler, unlike the apply above: 1 * 0.5 + 4 * 0.5 = 2.5,
    // and 1 * 0.5 + 12 * 0.5 = 6.5 for z. The cast is there to call the overload through
    // CAnimationTrackEx.
    static_cast<const CAnimationTrackEx*>(p.getHandler())->getValue(p, 0, t2, 0.5f, true);
    EXPECT_FLOAT_EQ(2.5f, t2[0]);
    EXPECT_FLOAT_EQ(6.5f, t2[2]);
}

TEST(TransformTrackBlend, vectorAndQuaternionBlendsFollowTheirWeights)
{
    const CPositionEx& pos = CPositionEx::s_Instance;
    // Three unit vectors, one per axis, so each component of the result shows directly the share
    // its input received.
    const f32 vecs[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    struct VecCase
    {
        s32 count;
        f32 w[3];
        f32 expected[3];
    };
    // Weights are divided by their sum: {1, 3} gives 0.25 and 0.75, and {1, 1, 2} gives 0.25, 0.25
    // and 0.5. When two weights are both 0 the second input is taken, and a single input is
    // returned whatever its weight.
    for (const VecCase& c : {VecCase{2, {0, 0, 0}, {0, 1, 0}}, VecCase{2, {0.5f, 0, 0}, {1, 0, 0}},
                             VecCase{2, {1, 3, 0}, {0.25f, 0.75f, 0}}, VecCase{3, {0, 0, 1}, {0, 0, 1}},
                             VecCase{3, {1, 1, 2}, {0.25f, 0.25f, 0.5f}}, VecCase{1, {0, 0, 0}, {1, 0, 0}}})
    {
        f32 r[3] = {9, 9, 9};
        pos.getBlendedValue(vecs, c.w, c.count, r);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(c.expected[k], r[k]) << c.count << " " << c.w[0] << " " << c.w[1] << " " << c.w[2];
    }
    // A blend of no inputs leaves the result as it was, so a caller has to fill it beforehand.
    f32 untouched[3] = {9, 9, 9};
    pos.getBlendedValue(vecs, nullptr, 0, untouched);
    EXPECT_EQ(9, untouched[0]);
    // Weighted blend of nothing mixes towards the origin.
    pos.getBlendedValue(vecs, nullptr, 0, untouched, 0.5f);
    // The buffer still holds 9 from the call before, and half of it remains: 9 * 0.5 = 4.5.
    EXPECT_FLOAT_EQ(4.5f, untouched[0]);

    const core::quaternion q0 = axisAngle(0.2f, 0, 1, 0), q1 = axisAngle(1.2f, 0, 1, 0), q2 = axisAngle(0.7f, 1, 0, 0);
    const f32 quats[12] = {q0.X, q0.Y, q0.Z, q0.W, q1.X, q1.Y, q1.Z, q1.W, q2.X, q2.Y, q2.Z, q2.W};
    // The expected three-way blend is built in pairs: the first two inputs meet halfway, then the
    // third enters with its third of the total weight.
    core::quaternion half, thirds;
    half.slerp(q0, q1, 0.5f);
    thirds.slerp(half, q2, 1.0f / 3.0f);
    const f32 third = 1.0f / 3.0f;
    struct QuatCase
    {
        const char* what;
        s32 count;
        f32 w[3];
        core::quaternion expected;
    };
    // A first non-zero weight of exactly 1 returns its input alone, even with 0.5 still to come.
    // With two inputs the second weight decides: 1 gives q1 and 0 gives q0, although the first
    // weight is 0.3 both times. Three zero weights give the identity.
    for (const QuatCase& c : {QuatCase{"thirds", 3, {third, third, third}, thirds},
                              QuatCase{"first non-zero weight exactly 1", 3, {0, 1, 0.5f}, q1},
                              QuatCase{"all zero", 3, {0, 0, 0}, core::quaternion(0, 0, 0, 1)},
                              QuatCase{"two, second 1", 2, {0.3f, 1, 0}, q1},
                              QuatCase{"two, second 0", 2, {0.3f, 0, 0}, q0}})
    {
        f32 r[4] = {9, 9, 9, 9};
        CQuaternionEx::s_Instance.getBlendedValue(quats, c.w, c.count, r);
        expectQuaternionNear(c.expected, r, c.what);
        f32 r2[4] = {9, 9, 9, 9};
        // The angle handler's keys are single floats, but its blends take full quaternions and
        // must match those of CQuaternionEx.
        CQuaternionAngleEx::s_Instance.getBlendedValue(quats, c.w, c.count, r2);
        expectQuaternionNear(c.expected, r2, c.what);
    }
}

TEST_F(TransformTrackFixture, rotationsTakeTheShortArcAndAnglesKeepTheirAxis)
{
    const core::quaternion k0 = axisAngle(0.5f, 0, 0, 1);
    const core::quaternion k1 = axisAngle(1.5f, 0, 0, 1) * -1.0f; // same rotation, far side
    load({{"r", "n", SChannel::CT_ROTATION, 0, 1, {0, 100}, {k0.X, k0.Y, k0.Z, k0.W, k1.X, k1.Y, k1.Z, k1.W}, {}, 0, 1},
          {"ang", "n", SChannel::CT_ROTATION_ANGLE, 0, 1, {0, 100}, {0.0f, 2.0f}, {}, 0, 1}});

    CAnimationTrack* r = Db.constructAnimation("r");
    ASSERT_NE(nullptr, r);
    f32 bound[4], handled[4];
    r->getValue(50, bound, true);
    Db.getAnimation("r").getHandler()->getValue(Db.getAnimation("r"), 50, handled, true);
    core::quaternion expected;
    expected.slerp(k0, k1, 0.5f);
    expectQuaternionNear(expected, bound, "bound");
    expectQuaternionNear(expected, handled, "handler");
    // The short arc: halfway between 0.5 and 1.5 radians about z.
    core::quaternion mid = axisAngle(1.0f, 0, 0, 1);
    // The interpolated result may come out with either sign, so the expected value is flipped to
    // match before the components are compared.
    if (bound[3] < 0)
        mid = mid * -1.0f;
    expectQuaternionNear(mid, bound, "short arc");
    r->drop();

    CAnimationTrack* ang = Db.constructAnimation("ang");
    ASSERT_NE(nullptr, ang);
    f32 identity[4] = {0, 0, 0, 1};
    // The key value at 50 is an angle of 1.0. The identity has no axis to keep, so the rotation is
    // made about y.
    ang->applyValue(50, identity, true);
    expectQuaternionNear(axisAngle(1.0f, 0, 1, 0), identity, "identity turns about y");
    const core::quaternion aboutX = axisAngle(0.3f, 1, 0, 0);
    f32 onX[4] = {aboutX.X, aboutX.Y, aboutX.Z, aboutX.W};
    // The angle 2.0 replaces the old 0.3 and is not added to it; only the axis of the target
    // survives.
    ang->applyValue(100, onX, true);
    expectQuaternionNear(axisAngle(2.0f, 1, 0, 0), onX, "x axis kept, angle replaced");
    // Weighted: about y whatever the axis.
    f32 w[4] = {aboutX.X, aboutX.Y, aboutX.Z, aboutX.W};
    ang->getValue(100, w, 1.0f, true);
    expectQuaternionNear(axisAngle(2.0f, 0, 1, 0), w, "weighted rotates about y");
    ang->drop();
}

TEST_F(TransformTrackFixture, channelCodesChooseTrackHandlerAndValueSize)
{
    // What one channel code must select. The handler found through the record and the one used by
    // a bound track are listed apart because they differ for some codes.
    struct Case
    {
        u32 code;
        u32 floatsPerKey;
        const IAnimationTrackEx* handler;
        const CAnimationTrackEx* boundHandler; // null: no track
        s32 valueSize;
    };
    // Code 10 has CVector3dEx on the record but CPositionEx on the track, and 11 to 13 have a
    // track without a record handler. The value size describes the whole target and not the part
    // driven: an x-only track still reports 12 bytes, three floats, and a rotation reports 16.
    const Case cases[] = {
        {1, 3, &CPositionEx::s_Instance, &CPositionEx::s_Instance, 12},
        {2, 1, &CPositionXEx::s_Instance, &CPositionXEx::s_Instance, 12},
        {3, 1, &CPositionYEx::s_Instance, &CPositionYEx::s_Instance, 12},
        {4, 1, &CPositionZEx::s_Instance, &CPositionZEx::s_Instance, 12},
        {5, 4, &CQuaternionEx::s_Instance, &CQuaternionEx::s_Instance, 16},
        {9, 1, &CQuaternionAngleEx::s_Instance, &CQuaternionAngleEx::s_Instance, 16},
        {10, 3, &CVector3dEx::s_Instance, &CPositionEx::s_Instance, 12},
        {11, 1, nullptr, &CPositionXEx::s_Instance, 12},
        {12, 1, nullptr, &CPositionYEx::s_Instance, 12},
        {13, 1, nullptr, &CPositionZEx::s_Instance, 12},
        {33, 3, &CVector3dEx::s_Instance, &CVector3dEx::s_Instance, 12},
        {39, 3, &CVector3dEx::s_Instance, &CVector3dEx::s_Instance, 12},
        {0, 1, nullptr, nullptr, 0},
        {6, 1, nullptr, nullptr, 0},
        {17, 1, nullptr, nullptr, 0},
        {62, 1, nullptr, nullptr, 0},
        {262, 1, nullptr, nullptr, 0},
    };
    std::vector<BcolAnimationDesc> anims;
    for (const Case& c : cases)
        anims.push_back({"c" + std::to_string(c.code), "n", c.code, 0, 1, {0}, std::vector<f32>(c.floatsPerKey, 1.0f),
                         {}, 0, 1});
    load(anims);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        const SAnimation record = Db.getAnimation(("c" + std::to_string(c.code)).c_str());
        EXPECT_EQ(c.handler, record.getHandler());
        EXPECT_EQ(c.handler, CColladaDatabase::getAnimationTrackEx(record));
        CAnimationTrack* track = Db.constructAnimation(record);
        EXPECT_EQ(c.boundHandler != nullptr, track != nullptr);
        // Codes without a track end here; calling anything on the null pointer would crash the
        // test.
        if (!track)
            continue;
        EXPECT_EQ(c.boundHandler, track->getAnimationTrackEx());
        EXPECT_EQ(c.valueSize, track->getValueSize());
        track->drop();
    }
    // An empty record is a valid question and gets no handler.
    EXPECT_EQ(nullptr, CColladaDatabase::getAnimationTrackEx(SAnimation()));
}

TEST_F(TransformTrackFixture, recordsWhoseKeysDoNotLieInTheImageMakeNoTrack)
{
    // "shortValues" has three keys of three floats each, so it needs 9 values and has 6.
    // "badInput" and "badOutput" differ from "good" only in their last two numbers: 5 instead of
    // 0, and -1 instead of 1.
    load({{"noKeys", "n", SChannel::CT_POSITION, 0, 1, {}, {}, {}, 0, 1},
          {"shortValues", "n", SChannel::CT_POSITION, 0, 1, {0, 10, 20}, {1, 2, 3, 4, 5, 6}, {}, 0, 1, 2},
          {"badInput", "n", SChannel::CT_POSITION, 0, 1, {0}, {1, 2, 3}, {}, 5, 1},
          {"badOutput", "n", SChannel::CT_POSITION, 0, 1, {0}, {1, 2, 3}, {}, 0, -1},
          {"good", "n", SChannel::CT_POSITION, 0, 1, {0}, {1, 2, 3}, {}, 0, 1}});
    for (const char* id : {"noKeys", "shortValues", "badInput", "badOutput"})
    {
        CAnimationTrack* track = Db.constructAnimation(id);
        EXPECT_EQ(nullptr, track) << id;
        // EXPECT_EQ does not stop the test, so a track made against expectation is still released.
        if (track)
            track->drop();
        // The handler evaluates nothing for such a record.
        const SAnimation record = Db.getAnimation(id);
        f32 v[3] = {7, 7, 7};
        s32 key = 42;
        // The handler is found by channel code even for these records, so it has to notice the bad
        // keys itself: both the value and the key index keep what the caller put there.
        record.getHandler()->getValue(record, 5, v, key, true);
        EXPECT_EQ(7, v[0]) << id;
        EXPECT_EQ(42, key) << id;
    }
    // The same layout with valid numbers does make a track, so the failures above come from the
    // changed parts.
    CAnimationTrack* good = Db.constructAnimation("good");
    ASSERT_NE(nullptr, good);
    good->drop();
}

// The COLLADA animators' binding of channels to targets inside a root, the
// unbinding, channel matching, and the standard animator's evaluation over
// its timeline, with and without one.
#include "ColladaBuildFixture.h"

#include "collada/CAnimationTrack.h"
#include "collada/CImage.h"
#include "collada/CLightSceneNode.h"
#include "collada/CMaterial.h"
#include "collada/CSceneNodeAnimator.h"
#include "collada/CTimelineController.h"
#include "support/ColladaTestRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace duz;
using namespace duz::collada;
using testsupport::BcolAnimationDesc;
using testsupport::BcolDocument;
using testsupport::BcolNodeDesc;

namespace
{

// Values lie flat, key after key, so their count is the number of times multiplied by the floats
// per key: two position keys take 6 floats, two rotation keys 8. The subIndex tells apart channels
// of one kind on one target, as with the morph weights.
BcolAnimationDesc bindAnimation(const char* id, const char* target, u32 type, std::vector<s32> times,
                                std::vector<float> values, u8 subIndex = 0)
{
    BcolAnimationDesc a;
    a.id = id;
    a.target = target;
    a.type = type;
    a.subIndex = subIndex;
    a.times = std::move(times);
    a.values = std::move(values);
    return a;
}

// Nodes "Box" (with child "Lamp", carrying the light "sun") and "Other";
// images "a.png", the list "flames" and "spare"; the material "m" over the
// effect "tfx", whose diffuse texture is the list. Without listImage
// "flames" is a single image, and the file has no track of its own.
BcolDocument bindDocument(std::vector<BcolAnimationDesc> animations, bool listImage = true)
{
    BcolDocument doc;
    BcolNodeDesc lamp;
    lamp.id = "Lamp";
    lamp.instances.push_back({4, "#sun", "", {}, 0, {}});
    BcolNodeDesc box;
    box.id = "Box";
    box.position[0] = 2;
    box.children.push_back(lamp);
    BcolNodeDesc other;
    other.id = "Other";
    doc.visualScenes.push_back({"vs", "Scene", {box, other}});
    doc.scene.push_back({6, "#vs"});
    testsupport::BcolLightDesc sun;
    sun.id = "sun";
    doc.lights.push_back(sun);
    doc.images.push_back({"ia", "a.png", 0, {}, {}});
    // The list form brings a track of its own, bound after the tracks of the animations passed in:
    // with 13 animations it sits at index 13. Tests that count bindings or read exact start and
    // end times pass false to keep it out.
    if (listImage)
        doc.images.push_back({"flames", "", 1, {0, 100}, {"f0.png", "f1.png"}});
    else
        doc.images.push_back({"flames", "f0.png", 0, {}, {}});
    doc.images.push_back({"spare", "b.png", 0, {}, {}});
    testsupport::BcolEffectDesc fx;
    fx.id = "tfx";
    fx.diffuse.kind = 1;
    fx.diffuse.textures.push_back({});
    fx.samplers.push_back(0);
    // The 1 is a position in doc.images, where "flames" comes second. Inserting an image before it
    // would give the material another texture.
    fx.surfaces.push_back(1);
    doc.effects.push_back(fx);
    testsupport::BcolMaterialDesc m;
    m.id = "m";
    doc.materials.push_back(m);
    doc.animations = std::move(animations);
    return doc;
}

std::vector<float> bindFloats(size_t n, float v = 0) { return std::vector<float>(n, v); }

} // namespace

// Holds one root and one animator per test, kept apart until the test calls addAnimator. Tests can
// therefore look at an animator that is not bound yet, or change it before it binds.
class ColladaAnimatorBinding : public colladatest::ColladaBuildFixture
{
protected:
    void SetUp() override
    {
        ColladaBuildFixture::SetUp();
        // The textures have to be known to the driver before build runs, because constructing the
        // material already looks up its image's texture.
        for (const char* name : {"a.png", "b.png", "f0.png", "f1.png"})
            Driver->addLoadableName(name);
    }
    void TearDown() override
    {
        // Each pointer stands for the reference its construction returned. A test that drops one
        // early has to set it to null, as aRemovedAnimatorForgetsItsRoot does with Root, or it
        // would be dropped twice.
        if (Animator)
            Animator->drop();
        if (Root)
            Root->drop();
        ColladaBuildFixture::TearDown();
    }

    // The document's nodes, light and material in a test root, and its
    // animator (not attached yet).
    void build(const BcolDocument& doc)
    {
        load(doc);
        Root = new testsupport::ColladaTestRoot(Db);
        // Just the two top nodes are constructed here. "Lamp" and its light come along as part of
        // "Box".
        for (const char* id : {"Box", "Other"})
        {
            scene::ISceneNode* node = Db.constructNode(Db.getNode(id), Root);
            Root->addChild(node);
            // The root keeps the child through its own reference, so the one returned by
            // constructNode is given back.
            node->drop();
        }
        Root->addMaterial(Db.constructMaterial(0, Root));
        Animator = Db.constructAnimator();
        ASSERT_NE(nullptr, Animator);
    }
    scene::ISceneNode* node(const char* uid) { return Root->getSceneNodeFromUID(uid); }
    // Bindings keep the order of the document's animations, so i is the position in the list given
    // to bindDocument. The result is null while a channel is unbound.
    void* target(s32 i) { return Animator->getBinding(i).Target; }

    testsupport::ColladaTestRoot* Root = nullptr;
    CSceneNodeAnimator* Animator = nullptr;
};

TEST_F(ColladaAnimatorBinding, everyChannelKindFindsItsTarget)
{
    build(bindDocument({
        bindAnimation("pos", "box", SChannel::CT_POSITION, {0, 1000}, bindFloats(6)),
        bindAnimation("rot", "Box", SChannel::CT_ROTATION, {0, 1000}, bindFloats(8)),
        bindAnimation("scale", "Box", SChannel::CT_SCALE, {0, 1000}, bindFloats(6)),
        bindAnimation("vis", "LAMP", SChannel::CT_VISIBILITY, {0, 1000}, bindFloats(2)),
        bindAnimation("light", "sun", SChannel::CT_LIGHT_COLOR, {0, 1000}, bindFloats(2)),
        bindAnimation("lightCase", "Sun", SChannel::CT_LIGHT_COLOR, {0, 1000}, bindFloats(2)),
        bindAnimation("spareImage", "spare", SChannel::CT_IMAGE, {0, 100}, bindFloats(2)),
        bindAnimation("listImage", "flames", SChannel::CT_IMAGE, {0, 100}, bindFloats(2)),
        bindAnimation("diffuse", "tfx", SChannel::CT_DIFFUSE, {0, 1000}, bindFloats(2)),
        bindAnimation("diffuseCase", "TFX", SChannel::CT_DIFFUSE, {0, 1000}, bindFloats(2)),
        bindAnimation("morph", "morpher", SChannel::CT_MORPH_WEIGHT, {0, 1000}, bindFloats(2)),
        bindAnimation("birth", "particles", SChannel::CT_PS_BIRTH_RATE, {0, 1000}, bindFloats(2)),
        bindAnimation("missing", "nobody", SChannel::CT_POSITION, {0, 1000}, bindFloats(6)),
    }));
    ASSERT_EQ(14, Animator->getTargetCount()) << "and the list image's own track";
    // The root starts with just the image its material uses. "spare" is in the document but not in
    // the root, which sets up the check that binding adds it.
    ASSERT_EQ(1u, Root->Images.size()) << "the material's list image";
    CImage* flames = *Root->Images.begin();
    CMaterial* material = *Root->Materials.begin();
    // The material's layer lags behind its image until it is refreshed.
    flames->setTexture(Driver->findTexture("f1.png"));
    // The layer has to differ from the image here, otherwise the later comparison would hold even
    // if binding refreshed nothing.
    ASSERT_NE(flames->getTexture(), material->getMaterialNoRefresh().getTexture(0));

    Root->addAnimator(Animator);
    EXPECT_EQ(Root, Animator->getBindedNode());

    scene::ISceneNode* box = node("Box");
    scene::ISceneNode* lamp = node("Lamp");
    ASSERT_NE(nullptr, box);
    // Node channels bind to the address of the node's own vector or quaternion, so these checks
    // compare addresses and not values.
    EXPECT_EQ(&box->getPosition(), target(0)) << "node UIDs ignore letter case";
    EXPECT_EQ(&box->getRotation(), target(1));
    EXPECT_EQ(&box->getScale(), target(2));
    // Visibility has no member to point at here: the target is the node itself.
    EXPECT_EQ(lamp, target(3));
    EXPECT_TRUE(box->isAnimated(static_cast<scene::ESCENE_NODE_ANIMATION_FLAG>(7)));
    EXPECT_EQ(1u, box->getBindedAnimators().size()) << "one entry for three channels";
    EXPECT_EQ(1u, lamp->getBindedAnimators().size());
    EXPECT_EQ(0u, node("Other")->getBindedAnimators().size());

    CLightSceneNode* sun = *Root->Lights.begin();
    EXPECT_EQ(&sun->getLightData().DiffuseColor, target(4));
    EXPECT_EQ(nullptr, target(5)) << "light ids compare exactly";

    ASSERT_EQ(2u, Root->Images.size()) << "the image the root lacked is built and kept";
    // The new image is appended, so it is the last one, while "flames" stays first. "a.png" has no
    // channel and is used by no material, so it stays out and the count is 2.
    CImage* spare = *Root->Images.getLast();
    EXPECT_STREQ("spare", spare->getId());
    EXPECT_EQ(spare->getTextureSlot(), target(6));
    EXPECT_EQ(flames->getTextureSlot(), target(7));

    EXPECT_EQ(&material->getMaterialNoRefresh(), target(8));
    EXPECT_EQ(flames->getTexture(), material->getMaterialNoRefresh().getTexture(0)) << "refreshed before binding";
    EXPECT_EQ(nullptr, target(9)) << "effect ids compare exactly";
    EXPECT_EQ(nullptr, target(10)) << "no morphing mesh";
    EXPECT_EQ(nullptr, target(11)) << "no particle system";
    EXPECT_EQ(nullptr, target(12));
    // The document's own "flames" channel at index 7 and the list's built-in track share one
    // texture slot.
    EXPECT_EQ(flames->getTextureSlot(), target(13));

    // Applying writes what is bound and skips the rest.
    Animator->applyAnimationValues(0);
    // 500 falls between the keys at 0 and 1000, so the null targets are also met at a time that is
    // not on a key.
    Animator->applyAnimationValues(500);
}

TEST_F(ColladaAnimatorBinding, bindingOnceUnbindingByNodeAndAll)
{
    // Indices 0 to 2 all name Box, in two spellings, and 3 names Other. The steps below rely on
    // that layout.
    build(bindDocument({
        bindAnimation("pos", "box", SChannel::CT_POSITION, {0, 1000}, bindFloats(6)),
        bindAnimation("rot", "Box", SChannel::CT_ROTATION, {0, 1000}, bindFloats(8)),
        bindAnimation("pos2", "box", SChannel::CT_POSITION, {0, 1000}, bindFloats(6)),
        bindAnimation("other", "Other", SChannel::CT_SCALE, {0, 1000}, bindFloats(6)),
    }));
    Root->addAnimator(Animator);
    scene::ISceneNode* box = node("Box");
    scene::ISceneNode* other = node("Other");

    // The same node again does not rebind.
    Animator->setTarget(0, nullptr);
    // The cleared target works as a probe: if this call bound again, the address would come back.
    // forceBind skips the check for an unchanged node and does restore it.
    Animator->onBind(Root);
    EXPECT_EQ(nullptr, target(0));
    Animator->forceBind();
    EXPECT_EQ(&box->getPosition(), target(0));

    // By URI: only the first binding of that name.
    int marker = 0;
    Animator->setTarget("box", &marker);
    EXPECT_EQ(&marker, target(0));
    EXPECT_EQ(&box->getPosition(), target(2));
    // The real address goes back in, so Box is fully bound again before it lets go. The const_cast
    // is needed because getPosition returns a const reference.
    Animator->setTarget(0, const_cast<core::vector3df*>(&box->getPosition()));

    // A node letting go unbinds every channel naming it, whatever the case.
    box->removeBindedAnimator(Animator);
    EXPECT_EQ(nullptr, target(0));
    EXPECT_EQ(nullptr, target(1));
    EXPECT_EQ(nullptr, target(2));
    EXPECT_EQ(&other->getScale(), target(3));
    Animator->forceUnbind("OTHER");
    EXPECT_EQ(nullptr, target(3));

    // All at once: every node lets go, targets and bound node are cleared.
    Animator->forceBind();
    // Binding again enters the animator once per node, although Box has three channels. Other
    // already went through a bind and an unbind and still has a single entry.
    ASSERT_EQ(1u, box->getBindedAnimators().size());
    ASSERT_EQ(1u, other->getBindedAnimators().size());
    // Each node that lists the animator holds a reference to it. Box and Other let go, so the
    // count falls by exactly 2, however many channels each of them had.
    const s32 references = Animator->getReferenceCount();
    Animator->onUnbindAll();
    EXPECT_EQ(0u, box->getBindedAnimators().size());
    EXPECT_EQ(0u, other->getBindedAnimators().size());
    EXPECT_EQ(references - 2, Animator->getReferenceCount());
    for (s32 i = 0; i < 4; ++i)
        EXPECT_EQ(nullptr, target(i)) << i;
    EXPECT_EQ(nullptr, Animator->getBindedNode());
    Animator->forceUnbindAll(); // no bound node: nothing
    // onUnbindAll also cleared the bound node, so there is no root left to search and the targets
    // stay null.
    Animator->forceBind();
    EXPECT_EQ(nullptr, target(0));
}

TEST_F(ColladaAnimatorBinding, aRemovedAnimatorForgetsItsRoot)
{
    build(bindDocument({bindAnimation("pos", "Box", SChannel::CT_POSITION, {0, 1000}, bindFloats(6))}));
    Root->addAnimator(Animator);
    // One channel from the document plus the track of the list image.
    ASSERT_EQ(2, Animator->getTargetCount());
    ASSERT_NE(nullptr, target(1)) << "the list image of the root";
    Root->removeAnimator(Animator);
    EXPECT_EQ(nullptr, Animator->getBindedNode());
    EXPECT_EQ(nullptr, target(0));
    EXPECT_EQ(nullptr, target(1)) << "nothing of the root is written any more";
    // The animator outlives the test's hold on the root. The calls below must therefore work
    // without reaching into it: there is no bound node, and both targets are null.
    Root->drop();
    Root = nullptr;
    Animator->forceUnbindAll();
    Animator->forceBind();
    Animator->applyAnimationValues(100);
}

TEST_F(ColladaAnimatorBinding, matchingChannelsByUriAndKind)
{
    // The animator is not attached to the root: matching compares channels with channels and needs
    // no bound targets.
    build(bindDocument({
        bindAnimation("pos", "Box", SChannel::CT_POSITION, {0, 1000}, bindFloats(6)),
        bindAnimation("w1", "morpher", SChannel::CT_MORPH_WEIGHT, {0, 1000}, bindFloats(2), 1),
    }));
    BcolDocument probe;
    probe.animations = {
        bindAnimation("samePos", "Box", SChannel::CT_POSITION, {0}, bindFloats(3)),
        bindAnimation("otherKind", "Box", SChannel::CT_ROTATION, {0}, bindFloats(4)),
        bindAnimation("otherCase", "box", SChannel::CT_POSITION, {0}, bindFloats(3)),
        bindAnimation("sameWeight", "morpher", SChannel::CT_MORPH_WEIGHT, {0}, bindFloats(1), 1),
        bindAnimation("otherWeight", "morpher", SChannel::CT_MORPH_WEIGHT, {0}, bindFloats(1), 2),
    };
    // load puts the probe document into Db. This copy keeps hold of the first document, from which
    // the animator was built.
    CColladaDatabase keep = Db;
    load(probe, "probe.bcol");
    // Row 1 fails on the channel type, row 2 on letter case, which counts here although binding to
    // nodes ignores it, and row 4 on the sub index, 2 against 1.
    const bool expected[] = {true, false, false, true, false};
    for (s32 i = 0; i < 5; ++i)
    {
        const SChannel channel = Db.getAnimation(i).getChannels()[0];
        EXPECT_EQ(expected[i], Animator->hasCompatibleTarget(channel)) << i;
        int marker = 0;
        EXPECT_EQ(expected[i], Animator->setCompatibleTarget(channel, &marker)) << i;
        // The first three rows could match just the Box binding at index 0, the last two just the
        // morph binding at index 1.
        EXPECT_EQ(expected[i], target(i < 3 ? 0 : 1) == &marker) << i;
        // marker may get the same address in each pass, so a target left over from one row could
        // make the next look matched.
        Animator->setTarget(0, nullptr);
        Animator->setTarget(1, nullptr);
    }
}

// ---- the standard animator ----

TEST_F(ColladaAnimatorBinding, tracksWidenStartEndAndLength)
{
    build(bindDocument({
        bindAnimation("a", "Box", SChannel::CT_POSITION, {0, 400, 1000}, bindFloats(9)),
        bindAnimation("b", "Other", SChannel::CT_POSITION, {500, 3000}, bindFloats(6)),
    }, false));
    // Start is the earliest first key, min(0, 500), and End the latest last key, max(1000, 3000).
    // Length is that of the longest single track, max(1000 - 0, 3000 - 500) = 2500, and not End -
    // Start.
    EXPECT_EQ(0, Animator->getStart());
    EXPECT_EQ(3000, Animator->getEnd());
    EXPECT_EQ(2500, Animator->getLength());
    const scene::ITimelineController* timeline = Animator->getTimelineCtrl();
    ASSERT_NE(nullptr, timeline);
    EXPECT_EQ(0, timeline->RangeStart);
    EXPECT_EQ(3000, timeline->RangeEnd);
    // Two positions of three 4-byte floats, 12 bytes each. The list image's track would add to
    // this sum, hence the false above.
    EXPECT_EQ(24, Animator->getTargetsSize());
    EXPECT_EQ(12, Animator->getTargetSize(1));
    EXPECT_STREQ("Other", Animator->getBindURI(1));
}

TEST_F(ColladaAnimatorBinding, withoutTimelineTheTimeWrapsAtTheLength)
{
    build(bindDocument({
        bindAnimation("a", "Box", SChannel::CT_POSITION, {0, 1000}, {0, 0, 0, 10, 20, 30}),
        bindAnimation("b", "Other", SChannel::CT_POSITION, {0, 1000}, {0, 0, 0, 100, 0, 0}),
    }));
    Root->addAnimator(Animator);
    // Constructing the animator gave it a timeline. Without one, the time passed in is wrapped by
    // the animator itself.
    Animator->setTimelineCtrl(nullptr);
    ASSERT_EQ(1000, Animator->getLength());
    Animator->setTarget(1, nullptr);
    node("Other")->setPosition(core::vector3df(7, 7, 7));
    // 2500 wraps to 500, halfway between the keys of "a", which gives (5, 10, 15). Had Other
    // stayed bound, it would now be at (50, 0, 0).
    Animator->applyAnimationValues(2500);
    EXPECT_EQ(core::vector3df(5, 10, 15), node("Box")->getPosition());
    EXPECT_EQ(core::vector3df(7, 7, 7), node("Other")->getPosition()) << "a null target is skipped";

    // A weight other than 1 mixes into what the target holds.
    Animator->Weight = 0.5f;
    node("Box")->setPosition(core::vector3df(1, 2, 3));
    // 1500 wraps to 500 again and evaluates to (5, 10, 15). Half of that plus half of (1, 2, 3) is
    // (3, 6, 9).
    Animator->applyAnimationValues(1500);
    EXPECT_EQ(core::vector3df(3, 6, 9), node("Box")->getPosition());
    Animator->Weight = 1.0f;

    // Stepping: the key at or before the time.
    Animator->InterpolationMode = 1;
    // 2900 wraps to 900. Interpolation would give (9, 18, 27), while stepping stays on the key at
    // 0.
    Animator->applyAnimationValues(2900);
    EXPECT_EQ(core::vector3df(0, 0, 0), node("Box")->getPosition());
}

// Tracks that begin after 0 play their whole span, Start to End, over and
// over: the time is Start + t mod (End - Start).
TEST_F(ColladaAnimatorBinding, withoutTimelineTheTimeWrapsOverTheTracksSpan)
{
    build(bindDocument({
        bindAnimation("a", "Box", SChannel::CT_POSITION, {1000, 2000}, {0, 0, 0, 10, 20, 30}),
        bindAnimation("b", "Other", SChannel::CT_POSITION, {1500, 3000}, {0, 0, 0, 100, 0, 0}),
    }, false));
    Root->addAnimator(Animator);
    Animator->setTimelineCtrl(nullptr);
    ASSERT_EQ(1000, Animator->getStart());
    ASSERT_EQ(3000, Animator->getEnd());
    // Start is 1000 and the span 2000, while the longest track lasts just 1500. Wrapping at 1500
    // would turn 1625 into 125 and leave the last 500 ms unplayed. At 6250 the remainder is 250,
    // so the track time is 1250: a quarter into "a" and still before the first key of "b", which
    // holds its first value.
    const struct
    {
        u32 timeMs;
        core::vector3df box, other;
    } cases[] = {
        {0, {0, 0, 0}, {0, 0, 0}},          // Start: the first keys at once
        {500, {5, 10, 15}, {0, 0, 0}},      // 1500 ms of the tracks
        {1250, {10, 20, 30}, {50, 0, 0}},   // 2250: past a's last key
        {1625, {10, 20, 30}, {75, 0, 0}},   // 2625: the last stretch plays
        {2000, {0, 0, 0}, {0, 0, 0}},       // wrapped to Start
        {6250, {2.5f, 5, 7.5f}, {0, 0, 0}}, // 1250, three spans on
    };
    for (const auto& c : cases)
    {
        Animator->applyAnimationValues(c.timeMs);
        const core::vector3df box = node("Box")->getPosition(), other = node("Other")->getPosition();
        EXPECT_TRUE(box.equals(c.box, 1e-4f)) << c.timeMs << ": " << box.X << ", " << box.Y << ", " << box.Z;
        EXPECT_TRUE(other.equals(c.other, 1e-4f)) << c.timeMs << ": " << other.X;
    }
}

TEST_F(ColladaAnimatorBinding, aLengthOfZeroHoldsTheFirstKeyTime)
{
    build(bindDocument({bindAnimation("a", "Box", SChannel::CT_POSITION, {700}, {4, 5, 6})}, false));
    Root->addAnimator(Animator);
    Animator->setTimelineCtrl(nullptr);
    ASSERT_EQ(0, Animator->getLength());
    // Start and End are both 700, so there is no span to take a remainder by. Any time passed in
    // evaluates the single key.
    Animator->applyAnimationValues(2500);
    EXPECT_EQ(core::vector3df(4, 5, 6), node("Box")->getPosition());
    Animator->computeAnimationValues(3);
}

TEST_F(ColladaAnimatorBinding, removingATrackAddedTwiceRemovesItsFirstBinding)
{
    build(bindDocument({
        bindAnimation("a", "Box", SChannel::CT_POSITION, {0, 1000}, bindFloats(6)),
        bindAnimation("b", "Other", SChannel::CT_POSITION, {0, 1000}, bindFloats(6)),
    }, false));
    // This is a separate track object from the one the animator already bound at index 0, so its
    // reference count starts at 1 and shows just what this test does.
    CAnimationTrack* a = Db.constructAnimation(0);
    ASSERT_NE(nullptr, a);
    Animator->addAnimationTrack(a);
    Animator->addAnimationTrack(a);
    ASSERT_EQ(4, Animator->getTargetCount());
    // One reference from construction and one for each of the two bindings, at indices 2 and 3.
    EXPECT_EQ(3, a->getReferenceCount());
    Animator->removeAnimationTrack(a);
    ASSERT_EQ(3, Animator->getTargetCount());
    EXPECT_EQ(2, a->getReferenceCount());
    // Index 2 went away and the binding from index 3 moved down into its place.
    EXPECT_EQ(a, Animator->getBinding(2).Track) << "the later binding stays, the order kept";
    EXPECT_STREQ("Other", Animator->getBindURI(1));
    Animator->removeAnimationTrack(a);
    // The track is no longer bound by now, so this second call changes neither the bindings nor
    // the reference count.
    Animator->removeAnimationTrack(a);
    EXPECT_EQ(2, Animator->getTargetCount());
    EXPECT_EQ(1, a->getReferenceCount());
    a->drop();
    Animator->removeAnimationTracks();
    EXPECT_EQ(0, Animator->getTargetCount());
    Animator->applyAnimationValues(10); // nothing to do without tracks or events
}

TEST_F(ColladaAnimatorBinding, aBuiltSceneMovesItsNodesAlongTheClip)
{
    BcolDocument doc = bindDocument({
        bindAnimation("move", "Box", SChannel::CT_POSITION, {0, 1000}, {0, 0, 0, 10, 20, 30}),
        bindAnimation("turn", "Other", SChannel::CT_ROTATION, {0, 1000}, {0, 0, 0, 1, 0, 0, 1, 0}),
    });
    // The clip covers the second half of both tracks, so playing it begins in the middle of each
    // movement.
    doc.clips = {{"second half", 500, 1000}};
    const std::string path = put("moving.bcol", doc);
    scene::ISceneNode* scene = CColladaDatabase::constructScene(path.c_str(), true, nullptr);
    ASSERT_NE(nullptr, scene);
    ASSERT_EQ(1u, scene->getAnimators().size());
    scene::ISceneNode* box = scene->getSceneNodeFromUID("Box");
    scene::ISceneNode* other = scene->getSceneNodeFromUID("Other");
    ASSERT_NE(nullptr, box);
    ASSERT_NE(nullptr, other);

    // The first call fixes the start of playback: 10000 becomes clip time 500. The later calls
    // count from there, so 10250 gives 750 and 12000 runs past the end at 1000.
    scene->OnAnimate(10000);
    EXPECT_EQ(core::vector3df(5, 10, 15), box->getPosition()) << "the clip starts at 500";
    // The keys go from no rotation to a half turn about Z. The midpoint is a quarter turn, whose
    // quaternion has Z and W both at the square root of 0.5, about 0.7071.
    const f32 half = std::sqrt(0.5f);
    EXPECT_NEAR(0.0f, other->getRotation().X, 1e-6f);
    EXPECT_NEAR(0.0f, other->getRotation().Y, 1e-6f);
    EXPECT_NEAR(half, other->getRotation().Z, 1e-6f);
    EXPECT_NEAR(half, other->getRotation().W, 1e-6f);

    scene->OnAnimate(10250);
    EXPECT_EQ(core::vector3df(7.5f, 15, 22.5f), box->getPosition());
    scene->OnAnimate(12000);
    EXPECT_EQ(core::vector3df(10, 20, 30), box->getPosition()) << "held at the clip end";
    EXPECT_NEAR(1.0f, other->getRotation().Z, 1e-6f);
    // The nodes above Box add no offset, so its absolute position equals the relative one, and it
    // is already current after the same OnAnimate call.
    EXPECT_EQ(core::vector3df(10, 20, 30), box->getAbsolutePosition());
    scene->drop();
}

// Animation sets over several libraries animating the same node: the
// compiled channels and table, rest values in the channels' value forms,
// the set animator playing one library at a time, the blender mixing
// animators, and the dynamic set's library and row operations.
#include "ColladaBuildFixture.h"

#include "collada/CAnimationSet.h"
#include "collada/CAnimationTrack.h"
#include "collada/CDynamicAnimationSet.h"
#include "collada/CMaterial.h"
#include "collada/CSceneNodeAnimator.h"
#include "collada/CSceneNodeAnimatorBlender.h"
#include "collada/CSceneNodeAnimatorSet.h"
#include "collada/CTimelineController.h"
#include "collada/CTransformTracks.h"
#include "support/ColladaTestRoot.h"
#include "video/SColor.h"
#include "video/SMaterial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace duz;
using namespace duz::collada;
using testsupport::BcolAnimationDesc;
using testsupport::BcolDocument;
using testsupport::BcolNodeDesc;

namespace
{

// Values lie flat, key after key: a position track with 2 times takes 6 floats, a single-axis
// track takes 2. Nothing here checks that the two lists fit together.
BcolAnimationDesc setAnimation(const char* id, u32 type, std::vector<s32> times, std::vector<float> values,
                               const char* target = "Box")
{
    BcolAnimationDesc a;
    a.id = id;
    a.target = target;
    a.type = type;
    a.times = std::move(times);
    a.values = std::move(values);
    return a;
}

// A library animating the node "Box": with rest values when it carries the
// node (at (1, 2, 3), scale 2), without when it does not.
BcolDocument setLibrary(std::vector<BcolAnimationDesc> animations, bool withNode = true)
{
    BcolDocument doc;
    if (withNode)
    {
        BcolNodeDesc box;
        box.id = "Box";
        box.position[0] = 1;
        box.position[1] = 2;
        box.position[2] = 3;
        box.scale[0] = box.scale[1] = box.scale[2] = 2;
        doc.visualScenes.push_back({"vs", "Scene", {box}});
        // The scene refers to the visual scene by its id with a leading #, so this string must
        // follow the id "vs" given above.
        doc.scene.push_back({6, "#vs"});
    }
    doc.animations = std::move(animations);
    return doc;
}

// Two quaternion keys in the order x, y, z, w: the identity, then sin 45° and cos 45° in z and w,
// which is a turn of 90°.
const std::vector<float> kSetQuarterTurn = {0, 0, 0, 1, 0, 0, 0.70710678f, 0.70710678f};

// Position 0 -> (10, 0, 0) and a quarter turn about z, over 0-1000.
BcolDocument setLibraryA(bool withNode = true)
{
    return setLibrary({setAnimation("pos", SChannel::CT_POSITION, {0, 1000}, {0, 0, 0, 10, 0, 0}),
                       setAnimation("rot", SChannel::CT_ROTATION, {0, 1000}, kSetQuarterTurn)},
                      withNode);
}

// Position 0 -> (0, 20, 0), the same turn, and scale 1 -> 3, over 0-2000.
BcolDocument setLibraryB()
{
    return setLibrary({setAnimation("pos", SChannel::CT_POSITION, {0, 2000}, {0, 0, 0, 0, 20, 0}),
                       setAnimation("rot", SChannel::CT_ROTATION, {0, 2000}, kSetQuarterTurn),
                       setAnimation("scale", SChannel::CT_SCALE, {0, 2000}, {1, 1, 1, 3, 3, 3})});
}

// Copies the 12 bytes of three floats out of an untyped value, so the pointer needs neither a
// vector type nor its alignment.
core::vector3df setVector(const void* p)
{
    f32 v[3];
    std::memcpy(v, p, 12);
    return core::vector3df(v[0], v[1], v[2]);
}

} // namespace

class ColladaAnimationSets : public colladatest::ColladaBuildFixture
{
protected:
    // Releases in order of dependence: sets, animators and tracks first, then the scene root, then
    // the library handles they were built from. The base fixture comes last, since the handles
    // still need its set-up while they are released.
    void TearDown() override
    {
        for (IReferenceCounted* o : Owned)
            o->drop();
        Owned.clear();
        if (Root)
            Root->drop();
        Libraries.clear();
        ColladaBuildFixture::TearDown();
    }
    //! Writes the document as a library of its own and holds a handle.
    const CColladaDatabase& library(const BcolDocument& doc)
    {
        // The count of held libraries numbers the file, so successive calls write lib0.bcol,
        // lib1.bcol and so on instead of overwriting one another.
        const std::string path = put("lib" + std::to_string(Libraries.size()) + ".bcol", doc);
        Libraries.push_back(CColladaDatabase(path.c_str(), nullptr));
        // The reference points into the vector, and growth of the vector would leave it dangling.
        // A test that holds several libraries therefore reserves room for them before its first
        // call.
        return Libraries.back();
    }
    // Takes over the caller's reference: TearDown drops it once, so a test must not drop the
    // object itself. The pointer comes back typed, which lets creation and registration share a
    // line.
    template <class T>
    T* own(T* object)
    {
        Owned.push_back(object);
        return object;
    }
    //! A root holding the node "Box" of a library with the node.
    scene::ISceneNode* rootWithBox(const CColladaDatabase& db)
    {
        // Root is kept for TearDown and has room for one pointer, so a test calls this once. The
        // box's own reference is dropped after addChild, and the returned pointer stays good as
        // long as the root holds the node.
        Root = new testsupport::ColladaTestRoot(db);
        scene::ISceneNode* box = db.constructNode(db.getNode("Box"), Root);
        Root->addChild(box);
        box->drop();
        return box;
    }

    std::vector<CColladaDatabase> Libraries;
    std::vector<IReferenceCounted*> Owned;
    testsupport::ColladaTestRoot* Root = nullptr;
};

TEST_F(ColladaAnimationSets, compileKeepsTheUnionOfChannelsThatEveryLibraryCovers)
{
    // Four libraries are held by reference in this test, so the vector must not reallocate between
    // the calls.
    Libraries.reserve(8);
    const CColladaDatabase& a = library(setLibraryA());
    const CColladaDatabase& b = library(setLibraryB());
    const CColladaDatabase& bare = library(setLibraryA(false));

    CAnimationSet* set = own(new CAnimationSet());
    EXPECT_EQ(0, set->addAnimationLibrary(a));
    EXPECT_EQ(1, set->addAnimationLibrary(b));
    set->compile();
    // Library a brings position and rotation, b adds scale, so the union has 3 channels. The
    // bindings form a table with one row per library: 2 * 3 = 6, and library l, channel c sits at
    // l * 3 + c.
    ASSERT_EQ(3, set->getAnimatedTrackCount());
    EXPECT_EQ(6, set->getBindingCount());
    EXPECT_EQ(SChannel::CT_SCALE, set->getChannel(2).getType());
    // Library a rests its scale; b animates it.
    const auto& aScale = set->getBinding(2);
    // Kind 1 marks a channel the library has no track for, kind 2 one that it animates. A kind 1
    // binding normally plays its rest value, here the node's scale of 2.
    EXPECT_EQ(1, aScale.Kind);
    ASSERT_NE(nullptr, aScale.DefaultValue);
    EXPECT_EQ(core::vector3df(2, 2, 2), setVector(aScale.DefaultValue));
    EXPECT_EQ(2, set->getBinding(3 + 2).Kind);
    EXPECT_EQ(2, set->getBinding(0).Kind);
    // An animated binding carries its rest value as well, here the node's position.
    EXPECT_EQ(core::vector3df(1, 2, 3), setVector(set->getBinding(0).DefaultValue));
    EXPECT_EQ(1000, set->getAnimationLength(0));
    EXPECT_EQ(2000, set->getAnimationEnd(1));

    // A present channel answers its index; a type without handler -1.
    EXPECT_EQ(1, set->addAnimation(b.getAnimation(1)));
    const CColladaDatabase& image = library(setLibrary({setAnimation("img", SChannel::CT_IMAGE, {0}, {0}, "pic")}));
    EXPECT_EQ(-1, set->addAnimation(image.getAnimation(0)));
    // Neither call above grew the set: the first found its channel present, the second was
    // refused.
    EXPECT_EQ(3, set->getChannelCount());

    // Without a rest value the scale is dropped, unless mismatches stay.
    CAnimationSet* strict = own(new CAnimationSet());
    // This library has no scale track and no node to take a rest scale from, so it cannot cover
    // b's third channel.
    strict->addAnimationLibrary(bare);
    strict->addAnimationLibrary(b);
    strict->compile();
    EXPECT_EQ(2, strict->getAnimatedTrackCount());
    // Position has no rest value here either, yet it stays, because both libraries animate it.
    EXPECT_EQ(nullptr, strict->getBinding(0).DefaultValue);

    CAnimationSet* keeping = own(new CAnimationSet());
    keeping->setMismatchBehavior(CAnimationSet::EMB_KEEP);
    keeping->addAnimationLibrary(bare);
    keeping->addAnimationLibrary(b);
    keeping->compile();
    ASSERT_EQ(3, keeping->getAnimatedTrackCount());
    // The kept channel has neither a track nor a rest value in the first row, so code that reads a
    // kind 1 binding must expect a null DefaultValue.
    EXPECT_EQ(1, keeping->getBinding(2).Kind);
    EXPECT_EQ(nullptr, keeping->getBinding(2).DefaultValue);

    CAnimationSet* empty = own(new CAnimationSet());
    empty->compile();
    EXPECT_EQ(0, empty->getAnimatedTrackCount());
}

TEST_F(ColladaAnimationSets, restValuesTakeTheirChannelsValueForm)
{
    // A light's 4 colour bytes and intensity, an effect's opacity word, a
    // texture transform of an effect with textures, of one with a colour,
    // and of an effect the file lacks.
    BcolDocument doc;
    testsupport::BcolLightDesc sun;
    sun.id = "sun";
    sun.color[0] = 255;
    sun.color[1] = 51;
    sun.color[2] = 0;
    sun.color[3] = 255;
    sun.intensity = 2;
    doc.lights.push_back(sun);
    testsupport::BcolEffectDesc plain;
    plain.id = "plain";
    plain.transparency = 0.5f;
    testsupport::BcolEffectDesc textured;
    textured.id = "textured";
    textured.diffuse.kind = 1;
    textured.diffuse.textures.push_back({0, 0.25f, 0.5f, 0.125f, 2, 4});
    textured.samplers.push_back(0);
    textured.surfaces.push_back(0);
    doc.effects = {plain, textured};
    doc.images.push_back({"ia", "a.png", 0, {}, {}});
    doc.animations = {setAnimation("glow", SChannel::CT_LIGHT_COLOR, {0}, {0}, "sun"),
                      setAnimation("fade", SChannel::CT_TRANSPARENCY, {0}, {0}, "plain"),
                      setAnimation("slide", SChannel::CT_TEXTURE_OFFSET_U, {0}, {0}, "textured"),
                      setAnimation("slideColour", SChannel::CT_TEXTURE_OFFSET_U, {0}, {0}, "plain"),
                      setAnimation("slideNone", SChannel::CT_TEXTURE_OFFSET_V, {0}, {0}, "absent")};
    const CColladaDatabase& db = library(doc);
    // Animations are addressed by their place in doc.animations: 0 glow, 1 fade, 2 slide, 3
    // slideColour, 4 slideNone.
    auto channel = [&db](s32 i) { return db.getAnimation(i).getChannels()[0]; };
    auto handler = [&](s32 i) { return CColladaDatabase::getAnimationTrackEx(channel(i)); };

    // Bytes become floats scaled by the intensity: 255 / 255 * 2 = 2, 51 / 255 * 2 = 0.4, and 0
    // stays 0. The fourth byte is scaled like the others.
    f32 colour[4] = {};
    ASSERT_TRUE(CAnimationSet::convertRestValue(db, channel(0), handler(0), reinterpret_cast<u8*>(colour)));
    EXPECT_FLOAT_EQ(2.0f, colour[0]);
    EXPECT_FLOAT_EQ(0.4f, colour[1]);
    EXPECT_FLOAT_EQ(0.0f, colour[2]);
    EXPECT_FLOAT_EQ(2.0f, colour[3]);

    // An opacity is written as a whole SMaterial and not as one float, so the buffer needs the
    // size and alignment of a material.
    ASSERT_EQ(static_cast<s32>(sizeof(video::SMaterial)), handler(1)->getValueSize());
    alignas(16) u8 material[sizeof(video::SMaterial)];
    ASSERT_TRUE(CAnimationSet::convertRestValue(db, channel(1), handler(1), material));
    // 0.5 * 255 = 127.5, and the fraction is cut off.
    EXPECT_EQ(127u, reinterpret_cast<video::SMaterial*>(material)->getDiffuseColor().getAlpha());

    f32 transform[5] = {};
    ASSERT_TRUE(CAnimationSet::convertRestValue(db, channel(2), handler(2), reinterpret_cast<u8*>(transform)));
    EXPECT_EQ((std::vector<f32>{0.25f, 0.5f, 0.125f, 2, 4}), std::vector<f32>(transform, transform + 5));

    // The effect "plain" exists but its diffuse slot holds a colour, so both the lookup and the
    // conversion report failure. This differs from the missing effect below, for which the
    // conversion succeeds.
    const void* rest = nullptr;
    EXPECT_FALSE(db.getDefaultValue(channel(3), &rest)) << "a colour slot holds no texture transform";
    EXPECT_FALSE(CAnimationSet::convertRestValue(db, channel(3), handler(3), reinterpret_cast<u8*>(transform)));
    // The array was filled with other values by channel 2, so finding the identity in it shows
    // that this call wrote all five floats.
    ASSERT_TRUE(CAnimationSet::convertRestValue(db, channel(4), handler(4), reinterpret_cast<u8*>(transform)));
    EXPECT_EQ((std::vector<f32>{0, 0, 0, 1, 1}), std::vector<f32>(transform, transform + 5))
        << "an effect the file lacks rests at the identity";
}

TEST_F(ColladaAnimationSets, aRestedOpacityMovesOnlyTheMaterialsAlpha)
{
    BcolDocument doc;
    testsupport::BcolEffectDesc fx;
    fx.id = "fx";
    fx.transparency = 0.5f;
    // The low byte is the red one, as the checks on getRed below show. Full red makes it visible
    // if applying the opacity overwrites the rest of the colour.
    fx.diffuse.color = 0xFF0000FF;
    doc.effects.push_back(fx);
    testsupport::BcolMaterialDesc m;
    m.id = "m";
    doc.materials.push_back(m);
    // Both keys hold 1 while the effect rests at 0.5, so an alpha of 255 can come just from the
    // track and 127 just from the rest value.
    doc.animations = {setAnimation("fade", SChannel::CT_TRANSPARENCY, {0, 1000}, {1, 1}, "fx")};
    const CColladaDatabase& rests = library(doc);

    CAnimationSet* set = own(new CAnimationSet());
    set->setMismatchBehavior(CAnimationSet::EMB_KEEP);
    set->addAnimationLibrary(rests);
    set->compile();
    ASSERT_EQ(1, set->getAnimatedTrackCount());

    Root = new testsupport::ColladaTestRoot(rests);
    CMaterial* material = rests.constructMaterial(0, Root);
    Root->addMaterial(material);
    CSceneNodeAnimatorSet* animator = own(new CSceneNodeAnimatorSet(set));
    Root->addAnimator(animator);
    // The target is the material inside the CMaterial, not a copy, so mat below sees what the
    // animator writes.
    ASSERT_EQ(&material->getMaterialNoRefresh(), animator->getTarget(0));
    video::SMaterial& mat = material->getMaterialNoRefresh();
    const f32 shininess = mat.getShininess();
    // The track's keys then set the opacity to 1 over the rest value 0.5:
    // only the alpha ever changes.
    animator->applyAnimationValues(0);
    EXPECT_EQ(255u, mat.getDiffuseColor().getAlpha());
    EXPECT_EQ(0xFFu, mat.getDiffuseColor().getRed());
    EXPECT_EQ(shininess, mat.getShininess());
    // Computing values without applying them must leave the colour alone too.
    animator->computeAnimationValues(10);
    EXPECT_EQ(0xFFu, mat.getDiffuseColor().getRed());
}

TEST_F(ColladaAnimationSets, theSetAnimatorPlaysOneLibraryAtATime)
{
    Libraries.reserve(4);
    BcolDocument first = setLibrary({setAnimation("x", SChannel::CT_POSITION_X, {0, 1000}, {0, 10}),
                                     setAnimation("scale", SChannel::CT_SCALE, {0, 1000}, {1, 1, 1, 1, 1, 1})});
    BcolDocument second = setLibrary({setAnimation("x", SChannel::CT_POSITION_X, {0, 4000}, {0, 40})});
    second.sharedKeyTimes = 1;
    // The clip covers just the second half of the 4000 ms track, which lets the checks below tell
    // the clip's range from the library's length.
    second.clips = {{"late", 2000, 4000}};
    second.events = {{3000, {"bell"}}};
    const CColladaDatabase& a = library(first);
    const CColladaDatabase& b = library(second);
    CAnimationSet* set = own(new CAnimationSet());
    set->addAnimationLibrary(a);
    set->addAnimationLibrary(b);
    set->compile();
    ASSERT_EQ(2, set->getAnimatedTrackCount());

    scene::ISceneNode* box = rootWithBox(a);
    CSceneNodeAnimatorSet* animator = own(new CSceneNodeAnimatorSet(set));
    EXPECT_EQ(0, animator->getCurrentAnimation());
    EXPECT_EQ(1000, animator->getLength());
    EXPECT_EQ(nullptr, animator->getEventsManager());
    // Another library's scene id can be asked for by index while library 0 is the one playing.
    EXPECT_STREQ("vs", animator->getAnimationVisualSceneID(1));
    Root->addAnimator(animator);
    // A single-axis channel still targets the whole position vector, which is why y and z have to
    // be filled from the rest value.
    EXPECT_EQ(&box->getPosition(), animator->getTarget(0));

    // Rest values first: y and z come from the rest position, x from the
    // track.
    box->setPosition(core::vector3df(9, 9, 9));
    box->setScale(core::vector3df(5, 5, 5));
    animator->applyAnimationValues(0);
    // The first call gives the timeline its starting time, the second moves it on by 500 ms: x =
    // 10 * 500 / 1000 = 5, with y and z at rest on 2 and 3.
    animator->applyAnimationValues(500);
    EXPECT_EQ(core::vector3df(5, 2, 3), box->getPosition());
    EXPECT_EQ(core::vector3df(1, 1, 1), box->getScale());

    animator->setCurrentAnimation(1);
    EXPECT_EQ(1, animator->getCurrentAnimation());
    EXPECT_EQ(4000, animator->getLength());
    const scene::ITimelineController* timeline = animator->getTimelineCtrl();
    // The range follows the clip, while getLength above still answers the length of the whole
    // library.
    EXPECT_EQ(2000, timeline->RangeStart);
    EXPECT_EQ(4000, timeline->RangeEnd);
    ASSERT_NE(nullptr, animator->getEventsManager());
    EXPECT_EQ(b.getRoot().getEvents(), animator->getEventsManager()->Events);
    // The scene time was 500, so this is a step of 100 ms from the clip start: track time 2100,
    // and x = 40 * 2100 / 4000 = 21.
    animator->applyAnimationValues(600);
    EXPECT_EQ(core::vector3df(21, 2, 3), box->getPosition()) << "from the clip start, one scene step on";
    EXPECT_EQ(core::vector3df(2, 2, 2), box->getScale()) << "library b rests the scale it does not animate";

    animator->setCurrentAnimation(2);
    animator->setCurrentAnimation(-1);
    EXPECT_EQ(1, animator->getCurrentAnimation()) << "indices outside the libraries are ignored";
    animator->setCurrentAnimation(0);
    // Switching back must take away the events and the clip range of library b, since library a
    // has neither.
    EXPECT_EQ(nullptr, animator->getEventsManager());
    EXPECT_EQ(0, animator->getTimelineCtrl()->RangeStart);
    EXPECT_EQ(1000, animator->getTimelineCtrl()->RangeEnd);

    // Without a timeline the time wraps at the length; a length of 0 holds
    // the first key time.
    animator->setTimelineCtrl(nullptr);
    // 2250 mod 1000 = 250, so x = 10 * 250 / 1000 = 2.5.
    animator->applyAnimationValues(2250);
    EXPECT_EQ(core::vector3df(2.5f, 2, 3), box->getPosition());
}

TEST_F(ColladaAnimationSets, theBlenderMixesItsAnimatorsByNormalisedWeights)
{
    Libraries.reserve(4);
    const CColladaDatabase& a = library(setLibraryA());
    const CColladaDatabase& b = library(setLibraryB());
    scene::ISceneNode* box = rootWithBox(a);
    CSceneNodeAnimator* fromA = own(a.constructAnimator());
    CSceneNodeAnimator* fromB = own(b.constructAnimator());

    CSceneNodeAnimatorBlender* blender = own(new CSceneNodeAnimatorBlender());
    // The order of adding fixes the indices used below: 0 is library b, 1 is library a. B's three
    // channels already contain a's two, so the blender ends with 3 targets.
    blender->addAnimator(fromB);
    blender->addAnimator(fromA);
    blender->compile();
    ASSERT_EQ(3, blender->getTargetCount());
    EXPECT_EQ(2000, blender->getLength());
    Root->addAnimator(blender);
    EXPECT_EQ(&box->getPosition(), blender->getTarget(0));
    EXPECT_EQ(&box->getScale(), blender->getTarget(2));

    // All weights 0: nothing computes, the first weighs 1 over zeroes.
    blender->applyAnimationValues(0);
    EXPECT_FLOAT_EQ(1.0f, blender->getWeight(0));
    EXPECT_EQ(core::vector3df(0, 0, 0), box->getPosition());

    // The weights sum to 4 and are normalised when the values are applied, so getWeight then
    // answers 1 / 4 and 3 / 4 instead of the numbers set here.
    blender->setWeight(0, 1);
    blender->setWeight(1, 3);
    blender->applyAnimationValues(0);
    blender->applyAnimationValues(500);
    EXPECT_FLOAT_EQ(0.25f, blender->getWeight(0));
    EXPECT_FLOAT_EQ(0.75f, blender->getWeight(1));
    // At 500 ms library a is halfway, at x = 5, and b a quarter through, at y = 5: 0.75 * 5 = 3.75
    // and 0.25 * 5 = 1.25.
    EXPECT_EQ(core::vector3df(3.75f, 1.25f, 0), box->getPosition());
    // Library a has no scale: its share blends a zero value.
    EXPECT_EQ(core::vector3df(0.375f, 0.375f, 0.375f), box->getScale());

    // The rotation is the handler's blend of the two animators' own values.
    CAnimationTrack* ra = own(a.constructAnimation(1));
    CAnimationTrack* rb = own(b.constructAnimation(1));
    core::quaternion values[2];
    ra->getValue(500, &values[1], true);
    rb->getValue(500, &values[0], true);
    const f32 weights[2] = {0.25f, 0.75f};
    core::quaternion expected;
    animation_track::CQuaternionEx::s_Instance.getBlendedValue(values, weights, 2, &expected);
    // Exact equality is fair here, because the same handler blends the same inputs with the same
    // weights.
    EXPECT_EQ(expected, box->getRotation());
}

TEST_F(ColladaAnimationSets, dynamicSetsCompileOnlyAfterChangesAndEditRows)
{
    Libraries.reserve(6);
    const CColladaDatabase& a = library(setLibraryA());
    const CColladaDatabase& b = library(setLibraryB());
    const CColladaDatabase& c = library(setLibrary({setAnimation("pos", SChannel::CT_POSITION, {0, 100}, {7, 7, 7, 7, 7, 7}),
                                                     setAnimation("rot", SChannel::CT_ROTATION, {0, 100}, kSetQuarterTurn)}));
    CDynamicAnimationSet* set = own(new CDynamicAnimationSet());
    EXPECT_TRUE(set->isDirty());
    set->addAnimationLibrary(a);
    set->compile();
    EXPECT_FALSE(set->isDirty());
    // The version tells whether the table was rebuilt, so an unchanged number proves that the
    // second compile was skipped.
    const u32 version = set->getTableVersion();
    set->compile();
    EXPECT_EQ(version, set->getTableVersion()) << "nothing changed, nothing done";
    ASSERT_EQ(2, set->getAnimatedTrackCount());

    scene::ISceneNode* box = rootWithBox(a);
    CSceneNodeAnimatorSet* animator = own(new CSceneNodeAnimatorSet(set));
    Root->addAnimator(animator);

    // A new library's row plays the channels the set has; its scale waits.
    set->addAnimationLibraryBindings(b);
    EXPECT_FALSE(set->isDirty());
    EXPECT_EQ(2, set->getAnimationCount());
    EXPECT_EQ(2, set->getAnimatedTrackCount());
    animator->setCurrentAnimation(1);
    box->setScale(core::vector3df(5, 5, 5));
    animator->applyAnimationValues(0);
    animator->applyAnimationValues(1000);
    // Halfway through b's 2000 ms y is 10. The scale keeps the 5 set above, as no channel of the
    // set writes it.
    EXPECT_EQ(core::vector3df(0, 10, 0), box->getPosition());
    EXPECT_EQ(core::vector3df(5, 5, 5), box->getScale());

    // Compiling takes the scale in; the animator resizes and rebinds.
    set->addAnimationLibrary(b);
    set->remAnimationLibrary(2);
    set->compile();
    ASSERT_EQ(3, set->getAnimatedTrackCount());
    // The animator adapts to the new table when values are applied, so its targets are checked
    // after this call. The scale at 1500 of 2000 ms is 1 + 2 * 0.75 = 2.5.
    animator->applyAnimationValues(1500);
    ASSERT_EQ(3, animator->getTargetCount());
    EXPECT_EQ(&box->getScale(), animator->getTarget(2));
    EXPECT_EQ(core::vector3df(2.5f, 2.5f, 2.5f), box->getScale());

    // Rows by library: the middle of three goes, the others keep theirs.
    set->addAnimationLibraryBindings(c);
    ASSERT_EQ(3, set->getAnimationCount());
    // The rows after the removed one move up, so c goes from row 2 to row 1. Its first binding is
    // then number 1 * 3 + 0 = 3.
    set->remAnimationLibraryBindings(1);
    ASSERT_EQ(2, set->getAnimationCount());
    EXPECT_EQ(a.getResFile(), set->getDatabase(0).getResFile());
    EXPECT_EQ(c.getResFile(), set->getDatabase(1).getResFile());
    EXPECT_EQ(c.getResImage(), set->getBinding(3).Animation.getImage());
    EXPECT_EQ(a.getResImage(), set->getBinding(0).Animation.getImage());
    EXPECT_EQ(6, set->getBindingCount());

    // Replacing: out of range changes nothing; by handle the row refills.
    set->overwriteAnimationLibraryBindings(b, 5);
    EXPECT_EQ(c.getResFile(), set->getDatabase(1).getResFile());
    // A copied handle still finds its row: the lookup goes by the library and not by the handle
    // object. The index checks below rely on the same.
    CColladaDatabase cAgain = c;
    set->overwriteAnimationLibraryBindings(b, cAgain);
    EXPECT_EQ(b.getResFile(), set->getDatabase(1).getResFile());
    EXPECT_EQ(b.getResImage(), set->getBinding(3).Animation.getImage());
    EXPECT_EQ(1, set->getDatabaseIndex(CColladaDatabase(b)));
    EXPECT_EQ(-1, set->getDatabaseIndex(c));
    set->remAnimationLibraryBindings(cAgain); // not in the set: nothing
    EXPECT_EQ(2, set->getAnimationCount());

    // A removed channel leaves the table stale: nothing plays until compile.
    EXPECT_EQ(2, set->remAnimation(b.getAnimation(2)));
    EXPECT_EQ(-1, set->remAnimation(b.getAnimation(2)));
    box->setScale(core::vector3df(9, 9, 9));
    animator->applyAnimationValues(1600);
    EXPECT_EQ(core::vector3df(9, 9, 9), box->getScale());
    CColladaDatabase bAgain = b;
    set->remAnimationLibrary(bAgain);
    EXPECT_TRUE(set->isDirty());
    set->compile();
    // With b gone the set has a single row, so the animator has to leave index 1 before it plays
    // again. The next apply brings its targets down to position and rotation.
    animator->setCurrentAnimation(0);
    animator->applyAnimationValues(1700);
    EXPECT_EQ(2, animator->getTargetCount());
}

TEST_F(ColladaAnimationSets, channelCopiesOutliveTheirLibrary)
{
    CDynamicAnimationSet* set = own(new CDynamicAnimationSet());
    {
        // The library() helper is avoided here, as it would keep a handle until TearDown. This
        // handle ends with the block, leaving the set as the holder of the file.
        const std::string path = put("gone.bcol", setLibraryA());
        CColladaDatabase gone(path.c_str(), nullptr);
        set->addAnimationLibrary(gone);
        set->compile();
    }
    ASSERT_EQ(2, set->getAnimatedTrackCount());
    // Removing the row and clearing the set gives up its hold on the library, while the channels
    // remain. Their target names are read after the file is unloaded, so they must be the set's
    // own copies.
    set->remAnimationLibraryBindings(0);
    set->clearSet();
    EXPECT_EQ(0u, Manager->getFileCount()) << "the library's file is unloaded";
    EXPECT_STREQ("Box", set->getChannel(0).getTarget());
    EXPECT_EQ(SChannel::CT_ROTATION, set->getChannel(1).getType());
    // This step removes the channels themselves, and the set then needs a compile again.
    set->clearTracks();
    EXPECT_EQ(0, set->getChannelCount());
    EXPECT_TRUE(set->isDirty());
}

TEST_F(ColladaAnimationSets, theSharedKeyFlagComesFromThePlayingLibrary)
{
    Libraries.reserve(2);
    // The two tracks have different key times on purpose: at 2500 ms x is still past its key 0,
    // while the scale is past its key 2. The 12 floats are 4 keys of 3 components.
    auto animations = [] {
        return std::vector<BcolAnimationDesc>{
            setAnimation("x", SChannel::CT_POSITION_X, {0, 4000}, {0, 40}),
            setAnimation("scale", SChannel::CT_SCALE, {0, 1000, 2000, 3000}, std::vector<float>(12, 1))};
    };
    // This local hides the fixture's own(), so the calls below go through this->.
    BcolDocument own = setLibrary(animations());
    BcolDocument shared = setLibrary(animations());
    shared.sharedKeyTimes = 1;
    const CColladaDatabase& a = library(own);
    const CColladaDatabase& b = library(shared);
    CAnimationSet* set = this->own(new CAnimationSet());
    set->addAnimationLibrary(a);
    set->addAnimationLibrary(b);
    set->compile();
    rootWithBox(a);
    CSceneNodeAnimatorSet* animator = this->own(new CSceneNodeAnimatorSet(set));
    Root->addAnimator(animator);
    animator->setTimelineCtrl(nullptr);
    animator->applyAnimationValues(2500);
    // Without shared key times each channel remembers its last key in a slot of its own.
    EXPECT_EQ(0, animator->getLastKey(0));
    EXPECT_EQ(2, animator->getLastKey(1));

    animator->setCurrentAnimation(1);
    animator->applyAnimationValues(3500);
    // At 3500 ms x is at key 0 and the scale at key 3. Both write slot 0 and the scale comes last,
    // so 3 remains; slot 1 still has the 2 from the library played before.
    EXPECT_EQ(3, animator->getLastKey(0)) << "every channel writes the first slot";
    EXPECT_EQ(2, animator->getLastKey(1));
}

// Without a timeline a library whose keys begin after 0 plays its span
// from its first key, over and over: the time is start + t mod length.
TEST_F(ColladaAnimationSets, withoutATimelineTheSetAnimatorWrapsOverItsSpanFromItsStart)
{
    const CColladaDatabase& a = library(setLibrary({setAnimation("x", SChannel::CT_POSITION_X, {1000, 2000}, {0, 10})}));
    CAnimationSet* set = own(new CAnimationSet());
    set->addAnimationLibrary(a);
    set->compile();
    scene::ISceneNode* box = rootWithBox(a);
    CSceneNodeAnimatorSet* animator = own(new CSceneNodeAnimatorSet(set));
    Root->addAnimator(animator);
    animator->setTimelineCtrl(nullptr);
    // The length is the span between first and last key, 2000 - 1000, and not the end time.
    // Wrapping at 2000 would play a second of nothing before the first key.
    ASSERT_EQ(1000, animator->getAnimationStart(0));
    ASSERT_EQ(1000, animator->getLength());
    const struct
    {
        u32 timeMs;
        f32 x;
    } cases[] = {
        {0, 0},      // the first key at once
        {250, 2.5f}, // 1250 ms of the track
        {900, 9},    // its last stretch plays
        {1000, 0},   // wrapped to the first key
        {3600, 6},   // 1600, three spans on
    };
    for (const auto& c : cases)
    {
        // One animator runs through the cases in rising time, so the wrapped ones also show that a
        // remembered last key does not hold the track at its end.
        animator->applyAnimationValues(c.timeMs);
        EXPECT_NEAR(c.x, box->getPosition().X, 1e-4f) << c.timeMs;
        EXPECT_EQ(2.0f, box->getPosition().Y) << c.timeMs;
    }
}

TEST_F(ColladaAnimationSets, aSetAnimatorOfLengthZeroHoldsTheFirstKeyTime)
{
    // A single key makes start and end equal, so the length is 0 and cannot serve as a divisor for
    // wrapping.
    const CColladaDatabase& a = library(setLibrary({setAnimation("x", SChannel::CT_POSITION_X, {700}, {7})}));
    CAnimationSet* set = own(new CAnimationSet());
    set->addAnimationLibrary(a);
    set->compile();
    scene::ISceneNode* box = rootWithBox(a);
    CSceneNodeAnimatorSet* animator = own(new CSceneNodeAnimatorSet(set));
    Root->addAnimator(animator);
    animator->setTimelineCtrl(nullptr);
    ASSERT_EQ(0, animator->getLength());
    // Any scene time maps to the key at 700 ms, so x is 7, with y and z from the rest position.
    animator->applyAnimationValues(2500);
    EXPECT_EQ(core::vector3df(7, 2, 3), box->getPosition());
}

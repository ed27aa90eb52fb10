// Value tracks: particle floats, morph weights, light colours and image
// lists, in both forms where both exist.
#include "collada/CColladaDatabase.h"
#include "collada/CResFile.h"
#include "collada/CResFileManager.h"
#include "collada/CValueTracks.h"
#include "io/IReadFile.h"
#include "scene/ISceneNode.h"
#include "video/SMaterial.h"

#include <cmath>
#include "support/BcolBuilder.h"

#include <gtest/gtest.h>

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

// Opens a built document and gives the tests a database on it. File is also open to them, because
// the image test has to fill texture slots by hand.
class ValueTrackFixture : public ::testing::Test
{
protected:
    void SetUp() override { Manager = DUZ_NEW CResFileManager(nullptr); }
    void TearDown() override
    {
        // The handle on the file goes before the file itself, and the manager that processed it
        // goes last.
        Db = CColladaDatabase();
        if (File)
            File->drop();
        Manager->drop();
    }
    void load(const BcolDocument& doc)
    {
        // The buffer is a member because the memory file reads from it for as long as the file is
        // in use.
        Bytes = BcolBuilder::write(doc).bytes;
        io::IReadFile* memory =
            io::createMemoryReadFile(Bytes.data(), static_cast<s32>(Bytes.size()), "values.bcol", false);
        File = DUZ_NEW CResFile("values.bcol", memory, false);
        memory->drop();
        ASSERT_EQ(0, Manager->postLoadProcess(File, nullptr));
        Db = CColladaDatabase(File, nullptr);
    }

    CResFileManager* Manager = nullptr;
    std::vector<u8> Bytes;
    CResFile* File = nullptr;
    CColladaDatabase Db;
};

// Three bytes per light-colour key, packed into the builder's floats.
std::vector<f32> colourKeys(const std::vector<u8>& bytes)
{
    // The bytes are filled up with zeros to a multiple of four, because the builder takes whole
    // floats. Two keys are 6 bytes, padded to 8, which makes two floats.
    std::vector<u8> padded = bytes;
    while (padded.size() % 4)
        padded.push_back(0);
    std::vector<f32> words(padded.size() / 4);
    // Copying the bytes keeps their pattern. Converting each byte to a float would write four
    // bytes per channel instead of one.
    std::memcpy(words.data(), padded.data(), padded.size());
    return words;
}

// A node that notes every visibility it is given.
class VisibilityNode : public scene::ISceneNode
{
public:
    void render(void*) override {}
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    // Notes the call even when the visibility does not change, then passes it on so that
    // isVisible() follows.
    void setVisible(bool visible) override
    {
        Calls.push_back(visible);
        ISceneNode::setVisible(visible);
    }
    std::vector<bool> Calls;
    core::aabbox3d<f32> Box;
};

} // namespace

TEST(ValueTrackBlend, floatsSumTheirWeightsAndColoursBlendAllFourChannels)
{
    const f32 values[2] = {4, 8};
    const f32 weights[2] = {0.25f, 0.75f};
    f32 r = -1;
    // 4 * 0.25 + 8 * 0.75 = 7.
    CFloatEx::s_Instance.getBlendedValue(values, weights, 2, &r);
    EXPECT_FLOAT_EQ(7.0f, r);
    // Without inputs the sum is 0 and is written over the 7, unlike the position blend, which
    // leaves its result alone.
    CWeightEx::s_Instance.getBlendedValue(values, weights, 0, &r);
    EXPECT_EQ(0.0f, r);

    // Three colours of four floats each, with alphas 1, 0.5 and 0, so that a wrongly blended alpha
    // shows up.
    const f32 colours[12] = {1, 0, 0, 1, 0, 1, 0, 0.5f, 0, 0, 1, 0};
    struct Case
    {
        s32 count;
        f32 w[3];
        f32 expected[4];
    };
    // Weights are divided by their sum and alpha is blended like the other channels: {1, 3} gives
    // 0.25 * 1 + 0.75 * 0.5 = 0.625. When all weights are 0, two inputs give the second colour but
    // three give the first.
    for (const Case& c : {Case{2, {0, 0, 0}, {0, 1, 0, 0.5f}}, Case{2, {1, 0, 0}, {1, 0, 0, 1}},
                          Case{2, {1, 3, 0}, {0.25f, 0.75f, 0, 0.625f}}, Case{3, {0, 0, 0}, {1, 0, 0, 1}},
                          Case{3, {1, 0, 1}, {0.5f, 0, 0.5f, 0.5f}}})
    {
        f32 out[4] = {9, 9, 9, 9};
        CLightColorEx::s_Instance.getBlendedValue(colours, c.w, c.count, out);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(c.expected[k], out[k]) << c.count << " " << c.w[0] << c.w[1] << c.w[2] << " ch " << k;
    }
}

TEST_F(ValueTrackFixture, keysOfFloatsWeightsAndLightColours)
{
    BcolDocument doc;
    // The light keys are three bytes each, (255, 128, 0) and (0, 0, 255). They hold no alpha.
    doc.animations = {{"birth", "ps", SChannel::CT_PS_BIRTH_RATE, 0, 1, {0, 100}, {10, 20}, {}, 0, 1},
                      {"w", "morph", SChannel::CT_MORPH_WEIGHT, 2, 1, {0, 100}, {0, 1}, {}, 0, 1},
                      {"light", "lamp", SChannel::CT_LIGHT_COLOR, 0, 1, {0, 100},
                       colourKeys({255, 128, 0, 0, 0, 255}), {}, 0, 1}};
    load(doc);

    CAnimationTrack* birth = Db.constructAnimation("birth");
    ASSERT_NE(nullptr, birth);
    f32 v = 0;
    // A quarter of the way from 10 to 20 is 12.5.
    birth->applyValue(25, &v, true);
    EXPECT_FLOAT_EQ(12.5f, v);
    birth->drop();

    const SAnimation w = Db.getAnimation("w");
    EXPECT_EQ(&CWeightEx::s_Instance, w.getHandler());
    w.getHandler()->applyValue(w, 75, &v, true);
    EXPECT_FLOAT_EQ(0.75f, v);

    CAnimationTrack* light = Db.constructAnimation("light");
    ASSERT_NE(nullptr, light);
    // The value is four floats, 16 bytes, although a key stores only three channels.
    EXPECT_EQ(16, light->getValueSize());
    // The 0.5 stands in alpha beforehand to show that neither apply writes it.
    f32 colour[4] = {0, 0, 0, 0.5f};
    light->applyValue(0, colour, true);
    EXPECT_FLOAT_EQ(1.0f, colour[0]);
    EXPECT_FLOAT_EQ(128.0f / 255.0f, colour[1]);
    EXPECT_FLOAT_EQ(0.0f, colour[2]);
    EXPECT_EQ(0.5f, colour[3]) << "the keys leave alpha alone";
    // Halfway, red has fallen from 1 to 0.5 and blue has risen from 0 to 0.5.
    light->applyValue(50, colour, true);
    EXPECT_FLOAT_EQ(0.5f, colour[0]);
    EXPECT_FLOAT_EQ(0.5f, colour[2]);
    EXPECT_EQ(0.5f, colour[3]);
    light->drop();
}

TEST_F(ValueTrackFixture, imageListsWrapAtTheirCycle)
{
    // Only the addresses of these ints are used, as recognisable texture pointers. Nothing may
    // read through them as textures.
    int textures[3];
    BcolDocument doc;
    doc.images.push_back({"anim", "", 1, {0, 100, 200}, {"a.png", "b.png", "c.png"}});
    doc.images.push_back({"still", "", 1, {0}, {"z.png"}});
    load(doc);
    // Textures as the manager would have fetched them, in the side table.
    const SImageList list = Db.getImage("anim").getImageList();
    for (s32 i = 0; i < 3; ++i)
        File->Image.setPointer(list.getTextureSlot(i), &textures[i]);
    const SImageList still = Db.getImage("still").getImageList();
    File->Image.setPointer(still.getTextureSlot(0), &textures[2]);

    CAnimationTrack* track = Db.constructAnimation(list.getAnimation());
    ASSERT_NE(nullptr, track);
    // The getValue that wraps the time belongs to CImageFileList, so the test needs the concrete
    // type.
    auto* images = dynamic_cast<CImageFileList*>(track);
    ASSERT_NE(nullptr, images);
    // The cycle is the time of the last key.
    EXPECT_EQ(200, images->getCycleLength());
    EXPECT_EQ(static_cast<s32>(sizeof(void*)), images->getValueSize());
    EXPECT_EQ(nullptr, images->getAnimationTrackEx());
    struct Case
    {
        s32 time;
        int* expected;
    };
    // The time is reduced by the cycle first: 250 becomes 50 and shows the first image, 350
    // becomes 150 and shows the second. A negative time is not moved up into the cycle: -50 would
    // then be 150 and show the second image, but it shows the first.
    for (const Case& c : {Case{0, &textures[0]}, Case{50, &textures[0]}, Case{150, &textures[1]},
                          Case{250, &textures[0]}, Case{350, &textures[1]}, Case{-50, &textures[0]},
                          Case{199, &textures[1]}})
    {
        void* value = nullptr;
        // The wrapping getValue accepts a key index but leaves it alone, so callers cannot use it
        // to learn which image was chosen.
        s32 key = 77;
        images->getValue(c.time, &value, key);
        EXPECT_EQ(c.expected, value) << c.time;
        EXPECT_EQ(77, key) << c.time;
    }
    // The inherited timed operations take the time as it is, and step.
    void* value = nullptr;
    // Without the wrap 250 lies behind the last key, so the third image is returned. Interpolation
    // is asked for but has no effect on pointers.
    track->getValue(250, &value, true);
    EXPECT_EQ(&textures[2], value);
    track->drop();

    // A cycle of 0 does not wrap (and divides by nothing).
    CAnimationTrack* single = Db.constructAnimation(still.getAnimation());
    ASSERT_NE(nullptr, single);
    EXPECT_EQ(0, dynamic_cast<CImageFileList*>(single)->getCycleLength());
    // The pointer still holds the third texture, which is also the one expected next, so without
    // this reset a call that wrote nothing would pass.
    value = nullptr;
    dynamic_cast<CImageFileList*>(single)->getValue(123, &value);
    EXPECT_EQ(&textures[2], value);
    single->drop();

    // The stand-ins are no textures: the file must not release them.
    for (s32 i = 0; i < 3; ++i)
        File->Image.setPointer(list.getTextureSlot(i), nullptr);
    File->Image.setPointer(still.getTextureSlot(0), nullptr);
}

TEST_F(ValueTrackFixture, valueChannelCodesChooseTrackAndHandler)
{
    std::vector<BcolAnimationDesc> anims;
    // Every code gets the same single key with three floats, so the code alone decides which track
    // and handler are chosen.
    for (u32 code = 14; code <= 61; ++code)
        anims.push_back({"c" + std::to_string(code), "t", code, 0, 1, {0}, {1, 1, 1}, {}, 0, 1});
    BcolDocument doc;
    doc.animations = anims;
    load(doc);
    for (u32 code = 14; code <= 61; ++code)
    {
        SCOPED_TRACE(code);
        const SAnimation record = Db.getAnimation(("c" + std::to_string(code)).c_str());
        // Codes 28 to 46 are single floats, except 33 and 39, which are vectors.
        const bool scalar = code >= 28 && code <= 46 && code != 33 && code != 39;
        const IAnimationTrackEx* expected = nullptr;
        if (scalar)
            expected = &CFloatEx::s_Instance;
        else if (code == 14)
            expected = &CWeightEx::s_Instance;
        else if (code == 16)
            expected = &CLightColorEx::s_Instance;
        else if (code == 33 || code == 39)
            expected = &CVector3dEx::s_Instance;
        if (code == 20)
            expected = &CVisibilityEx::s_Instance;
        if (code == 26)
            expected = &CTransparencyEx::Instance;
        // The skip comes before the checks because expected is still null for these codes and
        // would be compared wrongly.
        if ((code >= 21 && code <= 25) || code >= 47)
            continue; // the material colours have tracks of their own
        EXPECT_EQ(expected, record.getHandler());
        CAnimationTrack* track = Db.constructAnimation(record);
        // Code 15 is the exception: it has a track but no handler on the record. The other codes
        // without a handler make no track either.
        EXPECT_EQ(expected != nullptr || code == 15, track != nullptr);
        if (track)
        {
            if (expected)
            {
                EXPECT_EQ(expected, track->getAnimationTrackEx());
            }
            track->drop();
        }
    }
}

TEST_F(ValueTrackFixture, visibilityStepsAndTellsTheNode)
{
    BcolDocument doc;
    // The first key lies just below 1 to show that a value is not rounded up: 0.999 counts as
    // hidden and only 1.0 as visible.
    doc.animations = {{"vis", "node", SChannel::CT_VISIBILITY, 0, 1, {0, 100, 200}, {0.999f, 1.0f, 0.0f}, {}, 0, 1}};
    load(doc);
    const SAnimation record = Db.getAnimation("vis");
    EXPECT_EQ(&CVisibilityEx::s_Instance, record.getHandler());
    CAnimationTrack* track = Db.constructAnimation(record);
    ASSERT_NE(nullptr, track);

    struct Case
    {
        s32 time;
        u32 word;
    };
    // The key is held until the next one, even though interpolation is requested: 99 still gives
    // 0, and 250 keeps the last key's 0.
    for (const Case& c : {Case{0, 0}, Case{50, 0}, Case{99, 0}, Case{100, 1}, Case{150, 1}, Case{250, 0}})
    {
        // Both words start at 7, which is neither possible answer, so a form that wrote nothing
        // would be noticed.
        u32 bound = 7, handled = 7;
        track->getValue(c.time, &bound, true);
        record.getHandler()->getValue(record, c.time, &handled, true);
        EXPECT_EQ(c.word, bound) << c.time;
        EXPECT_EQ(c.word, handled) << c.time;
    }
    VisibilityNode node;
    // The target of an apply is the node itself and not a value buffer. Each apply makes one
    // setVisible call: true from the key at 100, then false from the key at 0.
    track->applyValue(150, &node, true);
    record.getHandler()->applyValue(record, 50, &node, true);
    EXPECT_EQ((std::vector<bool>{true, false}), node.Calls);
    track->drop();

    // Blends: an input of weight 0 does not hide.
    const u32 words[2] = {1, 0};
    struct BlendCase
    {
        f32 w[2];
        u32 expected;
    };
    // One hidden input with weight above 0 hides the result. With {1, 0} the second input does not
    // count and the result stays 1; with {1, 0.5} it becomes 0.
    for (const BlendCase& c : {BlendCase{{1, 0}, 1}, BlendCase{{1, 0.5f}, 0}})
    {
        u32 r = 7;
        CVisibilityEx::s_Instance.getBlendedValue(words, c.w, 2, &r);
        EXPECT_EQ(c.expected, r);
    }
    node.Calls.clear();
    const f32 hiding[2] = {1, 0.5f};
    // Applying a blend sets the node once for each input with weight instead of once with the
    // result, so the node is briefly visible and the hidden input, coming last, decides.
    CVisibilityEx::s_Instance.applyBlendedValue(words, hiding, 2, &node);
    EXPECT_EQ((std::vector<bool>{true, false}), node.Calls);
    EXPECT_FALSE(node.isVisible());

    u8 value[4] = {9, 9, 9, 9};
    CVisibilityEx::s_Instance.retrieveValue(&node, value);
    EXPECT_EQ(0, value[0]);
    EXPECT_EQ(9, value[1]) << "only the first byte";
    value[0] = 1;
    CVisibilityEx::s_Instance.applyValue(value, &node);
    EXPECT_TRUE(node.isVisible());
}

namespace
{

// Gives the bit pattern of a float, since the builder takes default values as 32-bit words. The
// copy avoids reading a float through a pointer of another type.
u32 floatBits(f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

} // namespace

TEST_F(ValueTrackFixture, transparencySetsDiffuseAlphaOnlyWhenItChanges)
{
    BcolDocument doc;
    doc.animations = {{"t", "fx", SChannel::CT_TRANSPARENCY, 0, 1, {0, 100}, {0.5f, 1.0f}, {}, 0, 1}};
    load(doc);
    CAnimationTrack* track = Db.constructAnimation("t");
    ASSERT_NE(nullptr, track);
    EXPECT_EQ(&CTransparencyEx::Instance, track->getAnimationTrackEx());

    video::SMaterial material;
    // These dirty bits are cleared first, so that a bit found set later was set by the apply.
    material.clearDirtyBits(0xF8);
    track->applyValue(0, &material, true);
    // The alpha is cut off and not rounded: 0.5 * 255 = 127.5 becomes 127.
    EXPECT_EQ(127u, material.getDiffuseColor().getAlpha());
    EXPECT_NE(0u, material.getDirtyBits() & 0x08);
    material.clearDirtyBits(0x08);
    // The same time gives the same alpha again, and the bit cleared just before must stay clear.
    track->applyValue(0, &material, true);
    EXPECT_EQ(0u, material.getDirtyBits() & 0x08) << "an unchanged alpha leaves the material clean";
    track->applyValue(50, &material, true);
    // Halfway between 0.5 and 1.0 is 0.75, and 0.75 * 255 = 191.25 becomes 191.
    EXPECT_EQ(191u, material.getDiffuseColor().getAlpha());
    track->drop();

    // The handler moves only the alpha between materials.
    video::SMaterial other;
    // The first argument is the alpha, so 10 is what the apply replaces, while red, green and blue
    // must stay.
    other.setDiffuseColor(video::SColor(10, 1, 2, 3));
    CTransparencyEx::Instance.applyValue(&material, &other);
    EXPECT_EQ(191u, other.getDiffuseColor().getAlpha());
    EXPECT_EQ(1u, other.getDiffuseColor().getRed());
}

TEST_F(ValueTrackFixture, textureTransformsWriteTheFirstLayerMatrix)
{
    const f32 pi = 3.14159265f;
    // A texture transform is five floats, and the animated channels overwrite their places in this
    // default. The first two are the offsets, which come back in m[8] and m[9] below.
    const std::vector<u32> defaults = {floatBits(0.25f), floatBits(0.5f), floatBits(0), floatBits(1), floatBits(1)};
    BcolAnimationDesc rotation{"rot", "fx", SChannel::CT_TEXTURE_ROTATE, 0, 1, {0, 100}, {0, pi}, defaults, 0, 1};
    BcolAnimationDesc steps{"steps", "fx", SChannel::CT_TEXTURE_OFFSET_U, 0, 1, {0, 70, 100}, {0, 1, 2}, defaults, 0, 1};
    // The second channel has a key at 40 where the first has one at 70, so the two can be told
    // apart at the times tested below.
    steps.moreChannels.push_back({SChannel::CT_TEXTURE_OFFSET_V, {0, 40, 100}, {0, 1, 2}});
    BcolAnimationDesc noDefault{"bare", "fx", SChannel::CT_TEXTURE_ROTATE, 0, 1, {0}, {1}, {}, 0, 1};
    BcolDocument doc;
    doc.animations = {rotation, steps, noDefault};
    load(doc);

    CAnimationTrack* track = Db.constructAnimation("rot");
    ASSERT_NE(nullptr, track);
    video::SMaterial material;
    material.clearDirtyBits(0xF8);
    s32 key = 5;
    // Halfway from 0 to pi is a quarter turn: the cosine 0 stands in m[0] and m[5], the sine in
    // m[1] and, negated, in m[4]. The key index is accepted but not written.
    track->applyValue(50, &material, key, true);
    EXPECT_EQ(5, key);
    EXPECT_NE(0u, material.getDirtyBits() & 0x10);
    const core::matrix4& m = material.getTextureMatrix(0);
    EXPECT_NEAR(0.0f, m[0], 1e-6f);
    EXPECT_NEAR(1.0f, m[1], 1e-6f);
    EXPECT_NEAR(-1.0f, m[4], 1e-6f);
    EXPECT_NEAR(0.0f, m[5], 1e-6f);
    EXPECT_EQ(0.25f, m[8]) << "the offsets stay at the default value";
    EXPECT_EQ(0.5f, m[9]);
    // The other timed operations of the bound form do nothing.
    video::SMaterial untouched;
    track->applyValue(50, &untouched, true);
    // A null pointer shows that no texture matrix was even created for the layer, whereas
    // getTextureMatrix could not show the difference.
    EXPECT_EQ(nullptr, untouched.getTextureMatrixPointer(0));
    track->drop();

    // A first channel exactly on a key makes the later ones step.
    const SAnimation stepsRecord = Db.getAnimation("steps");
    f32 value[5] = {9, 9, 9, 9, 9};
    s32 ignored = 3;
    // Time 70 is exactly on the first channel's key, and the second channel then steps as well.
    // Interpolating it would give 1 + 30 / 60 = 1.5 rather than 1.
    stepsRecord.getHandler()->getValue(stepsRecord, 70, value, ignored, true);
    EXPECT_EQ(1.0f, value[0]);
    EXPECT_EQ(1.0f, value[1]) << "stepped at key 1 instead of interpolating towards 2";
    EXPECT_EQ(0, value[2]);
    EXPECT_EQ(3, ignored);
    // No key of the first channel lies at 55, so both interpolate: 55 / 70, and 1 + (55 - 40) / 60
    // = 1.25.
    stepsRecord.getHandler()->getValue(stepsRecord, 55, value, ignored, true);
    EXPECT_FLOAT_EQ(55.0f / 70.0f, value[0]);
    EXPECT_FLOAT_EQ(1.25f, value[1]);

    // Without a default value there is nothing to start from.
    EXPECT_EQ(nullptr, Db.constructAnimation("bare"));

    // Blends sum the weighted inputs and leave them alone.
    f32 inputs[10] = {1, 2, 0.5f, 1, 1, 1, 2, 0.5f, 1, 1};
    const f32 weights[2] = {0.5f, 0.5f};
    f32 sum[5];
    // Both inputs are the same transform with weight 0.5, so the sum has to return it. The inputs
    // are compared as well, because scaling them in place would give the same sum.
    CTextureTransformEx::s_Instance.getBlendedValue(inputs, weights, 2, sum);
    const f32 expected[5] = {1, 2, 0.5f, 1, 1};
    for (int c = 0; c < 5; ++c)
    {
        EXPECT_FLOAT_EQ(expected[c], sum[c]) << c;
        EXPECT_EQ(expected[c], inputs[c]) << "input untouched " << c;
    }
}

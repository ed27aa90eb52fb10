// Material-colour tracks: whole colours and single channels of the four
// lighting colours, their blends and what reaches the material.
#include "collada/CColladaDatabase.h"
#include "collada/CColorTracks.h"
#include "collada/CResFile.h"
#include "collada/CResFileManager.h"
#include "io/IReadFile.h"
#include "support/BcolBuilder.h"
#include "video/SMaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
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

class ColorTrackFixture : public ::testing::Test
{
protected:
    void SetUp() override { Manager = DUZ_NEW CResFileManager(nullptr); }
    // Released from the user down to the owner: the database first, then the file it reads from,
    // then the manager. File is still null if load() never ran.
    void TearDown() override
    {
        Db = CColladaDatabase();
        if (File)
            File->drop();
        Manager->drop();
    }
    // Meant for one call per test, as File and Bytes hold a single document. All the animations a
    // test needs go into one list.
    void load(const std::vector<BcolAnimationDesc>& anims)
    {
        BcolDocument doc;
        doc.animations = anims;
        // A member and not a local, so that the bytes outlive the read file created over them.
        Bytes = BcolBuilder::write(doc).bytes;
        io::IReadFile* memory =
            io::createMemoryReadFile(Bytes.data(), static_cast<s32>(Bytes.size()), "colours.bcol", false);
        File = DUZ_NEW CResFile("colours.bcol", memory, false);
        memory->drop();
        // The file has to be processed before a database is made over it. A failure here leaves
        // only load(), with Db still empty.
        ASSERT_EQ(0, Manager->postLoadProcess(File, nullptr));
        Db = CColladaDatabase(File, nullptr);
    }

    CResFileManager* Manager = nullptr;
    std::vector<u8> Bytes;
    CResFile* File = nullptr;
    CColladaDatabase Db;
};

// Builder keys are floats: pack colour bytes into them bit for bit.
std::vector<f32> colorKeyBytes(const std::vector<u8>& bytes)
{
    // Fills up with zero bytes to whole floats: the two channel keys {200, 10} become 200, 10, 0,
    // 0 and fit into one float.
    std::vector<u8> padded = bytes;
    while (padded.size() % 4)
        padded.push_back(0);
    std::vector<f32> words(padded.size() / 4);
    // Copied as raw bytes; converting the numbers to float would store other bits than the colour
    // bytes.
    std::memcpy(words.data(), padded.data(), padded.size());
    return words;
}

// Takes the channels in the order r, g, b, a, while the SColor constructor wants alpha first.
u32 colorWord(u8 r, u8 g, u8 b, u8 a) { return video::SColor(a, r, g, b).color; }

} // namespace

TEST(ColorTrackBlend, blendsOfWholeColours)
{
    const u32 colours[3] = {colorWord(0, 10, 0, 255), colorWord(90, 20, 0, 0), colorWord(180, 30, 0, 255)};
    struct Case
    {
        s32 count;
        f32 w[3];
        u32 expected;
    };
    // Weights are divided by their sum: two equal ones give a red of (0 + 90) / 2 = 45 and an
    // alpha of 127.5, cut to 127. For three equal ones the test fixes an alpha of 169, though the
    // exact mean is 170. When all weights are zero a single key is taken unchanged, the second of
    // two but the first of one or three.
    for (const Case& c : {Case{2, {0, 0, 0}, colours[1]}, Case{3, {0, 0, 0}, colours[0]},
                          Case{3, {1, 1, 1}, colorWord(90, 20, 0, 169)}, Case{1, {0, 0, 0}, colours[0]},
                          Case{2, {1, 1, 0}, colorWord(45, 15, 0, 127)}})
    {
        // Starts with a value that no case expects, so a result that was never written shows up.
        u32 r = 7;
        CColorTrackOps::getBlendedValueEx(colours, c.w, c.count, &r);
        EXPECT_EQ(video::SColor(c.expected).getRed(), video::SColor(r).getRed()) << c.count;
        EXPECT_EQ(c.expected, r) << c.count << " " << c.w[0] << c.w[1] << c.w[2];
    }
}

TEST_F(ColorTrackFixture, channelsOverTheDefaultAndWholeColoursInterpolate)
{
    const u32 defaults = colorWord(10, 20, 30, 40);
    // A channel track stores one byte per key, a whole-colour track four. Only "red" carries a
    // default colour, which supplies the channels it does not animate.
    load({{"red", "fx", SChannel::CT_DIFFUSE_R, 0, 1, {0, 100}, colorKeyBytes({200, 10}), {defaults}, 0, 1},
          {"bare", "fx", SChannel::CT_EMISSIVE_G, 0, 1, {0, 100}, colorKeyBytes({10, 20}), {}, 0, 1},
          {"whole", "fx", SChannel::CT_SPECULAR, 0, 1, {0, 100},
           {0.0f, 0.0f}, {}, 0, 1}});
    // Whole-colour keys all 0 then all 255.
    const SAnimation whole = Db.getAnimation("whole");
    const u32 keys = whole.getSamplers()[0].getOutput().getDataOffset();
    // Skips the first key's four bytes and overwrites the second key in the loaded image. The
    // record fetched above reads its keys from there, so it sees the change.
    File->Image.writeU32(keys + 4, 0xFFFFFFFFu);

    const SAnimation red = Db.getAnimation("red");
    ASSERT_NE(nullptr, red.getHandler());
    // Starts at zero, so the 20, 30 and 40 found afterwards must come from the track's default.
    u32 value = 0;
    red.getHandler()->getValue(red, 0, &value, true);
    EXPECT_EQ(colorWord(200, 20, 30, 40), value);

    CAnimationTrack* redTrack = Db.constructAnimation(red);
    ASSERT_NE(nullptr, redTrack);
    video::SMaterial material;
    redTrack->applyValue(0, &material, true);
    EXPECT_EQ(colorWord(200, 20, 30, 40), material.getDiffuseColor().color) << "all four channels written";
    redTrack->drop();

    // Channel interpolation truncates; without a default the other bytes stay.
    const SAnimation bare = Db.getAnimation("bare");
    // Four different bytes, so any stray write shows. At time 25 of 100 the green channel is 10 +
    // 0.25 * 10 = 12.5, cut to 12.
    u8 bytes[4] = {1, 2, 3, 4};
    bare.getHandler()->getValue(bare, 25, bytes, true);
    EXPECT_EQ(12, bytes[1]);
    EXPECT_EQ(1, bytes[0]);
    EXPECT_EQ(4, bytes[3]);
    CAnimationTrack* bareTrack = Db.constructAnimation(bare);
    ASSERT_NE(nullptr, bareTrack);
    video::SMaterial lit;
    // Unlike "red", this track has no default, so applying it must read the material's colour
    // first and replace only the green 6 with 10.
    lit.setEmissiveColor(video::SColor(colorWord(5, 6, 7, 8)));
    bareTrack->applyValue(0, &lit, true);
    EXPECT_EQ(colorWord(5, 10, 7, 8), lit.getEmissiveColor().color) << "the material's own channels are kept";
    bareTrack->drop();

    u32 mid = 0;
    // Halfway between 0 and 255 is 127.5, which is cut to 127 in each channel.
    whole.getHandler()->getValue(whole, 50, &mid, true);
    EXPECT_EQ(colorWord(127, 127, 127, 127), mid);
}

TEST_F(ColorTrackFixture, appliesReachOnlyTheirColourAndMarkOnChange)
{
    const u32 grey = colorWord(50, 50, 50, 255);
    load({{"diffuse", "fx", SChannel::CT_DIFFUSE, 0, 1, {0}, colorKeyBytes({50, 50, 50, 255}), {}, 0, 1},
          {"ambient", "fx", SChannel::CT_AMBIENT, 0, 1, {0}, colorKeyBytes({1, 2, 3, 255}), {}, 0, 1},
          {"specular", "fx", SChannel::CT_SPECULAR, 0, 1, {0}, colorKeyBytes({9, 9, 9, 9}), {}, 0, 1}});
    video::SMaterial material;
    material.setFlag(video::EMF_LIGHTING, true);
    // The same grey as the diffuse track's key, so that applying that track makes diffuse equal to
    // ambient.
    material.setAmbientColor(video::SColor(grey));
    material.setDiffuseColor(video::SColor(colorWord(0, 0, 0, 255)));
    // Remembered before any track is applied: isDiffuseBatchable() has to give this value again
    // once diffuse and ambient differ.
    const bool keyBit = material.getFlag(4);

    CAnimationTrack* diffuse = Db.constructAnimation("diffuse");
    CAnimationTrack* ambient = Db.constructAnimation("ambient");
    CAnimationTrack* specular = Db.constructAnimation("specular");
    ASSERT_TRUE(diffuse && ambient && specular);

    // Cleared before each apply, so that a bit found afterwards was set by that apply.
    material.clearDirtyBits(0xF8);
    diffuse->applyValue(0, &material, true);
    EXPECT_EQ(grey, material.getDiffuseColor().color);
    EXPECT_NE(0u, material.getDirtyBits() & 0x08);
    EXPECT_TRUE(material.isDiffuseBatchable()) << "diffuse equal to ambient";

    material.clearDirtyBits(0xF8);
    const u32 flagsBefore = material.getFlags();
    diffuse->applyValue(0, &material, true);
    EXPECT_EQ(0u, material.getDirtyBits() & 0xF8) << "an equal colour changes nothing";
    EXPECT_EQ(flagsBefore, material.getFlags());

    ambient->applyValue(0, &material, true);
    EXPECT_EQ(keyBit, material.isDiffuseBatchable()) << "ambient now differs";
    // Read after the ambient track, which may change the flags itself, so the comparison below
    // covers the specular track alone.
    const u32 flags = material.getFlags();
    specular->applyValue(0, &material, true);
    EXPECT_EQ(colorWord(9, 9, 9, 9), material.getSpecularColor().color);
    EXPECT_EQ(flags, material.getFlags()) << "specular never touches the batchable flag";
    EXPECT_EQ(grey, material.getDiffuseColor().color);
    diffuse->drop();
    ambient->drop();
    specular->drop();
}

TEST_F(ColorTrackFixture, everyColourCodeHasItsOwnHandler)
{
    std::vector<BcolAnimationDesc> anims;
    std::vector<u32> codes;
    // Two separate runs of codes, 21 to 25 and 47 to 61, which makes twenty tracks.
    for (u32 code = 21; code <= 25; ++code)
        codes.push_back(code);
    for (u32 code = 47; code <= 61; ++code)
        codes.push_back(code);
    // One key of four zero bytes is enough for whole colours and single channels alike. The code
    // in the name lets the record be found again below.
    for (u32 code : codes)
        anims.push_back({"c" + std::to_string(code), "fx", code, 0, 1, {0}, {0.0f}, {}, 0, 1});
    load(anims);
    std::vector<const IAnimationTrackEx*> seen;
    for (u32 code : codes)
    {
        const SAnimation record = Db.getAnimation(("c" + std::to_string(code)).c_str());
        const IAnimationTrackEx* handler = record.getHandler();
        ASSERT_NE(nullptr, handler) << code;
        // A single-channel handler also reports four bytes, because it writes into a whole colour
        // and not into a lone channel.
        EXPECT_EQ(4, handler->getValueSize());
        // Handlers are compared by address: two codes sharing one object would write to the same
        // colour or channel.
        EXPECT_EQ(std::find(seen.begin(), seen.end(), handler), seen.end()) << code;
        seen.push_back(handler);
        CAnimationTrack* track = Db.constructAnimation(record);
        ASSERT_NE(nullptr, track) << code;
        // The track must use the very handler that the record names, not another one of the same
        // kind.
        EXPECT_EQ(handler, track->getAnimationTrackEx()) << code;
        track->drop();
    }
}

// Lookups of the database handle: by index and id, by library kinds, node
// search order, animation matching and where rest values lie.
#include "collada/CColladaDatabase.h"
#include "collada/CResFile.h"
#include "io/IReadFile.h"
#include "support/BcolBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace duz;
using namespace duz::collada;
using testsupport::BcolBuilder;
using testsupport::BcolDocument;
using testsupport::BcolImage;
using testsupport::BcolNodeDesc;

namespace
{

// One channel for lookupDocument to write. An entry becomes a 36-byte animation record holding a
// single 16-byte channel, so two channels on one target need two entries with ids of their own.
struct LookupAnim
{
    const char* id;
    const char* target;
    u32 type;
    u8 subIndex;
};

// Animations of the given channels, a material and a geometry both called
// "x", an effect "fx" with a colour diffuse slot, a light and a morph.
BcolDocument lookupDocument(const std::vector<LookupAnim>& anims)
{
    // The nodes form two trees, a(mid(leaf)) and b(leaf). Both leaves carry the same id, which
    // lets the tests tell search order by which of the two records comes back.
    BcolNodeDesc leaf;
    leaf.id = "leaf";
    BcolNodeDesc mid;
    mid.id = "mid";
    mid.children.push_back(leaf);
    BcolNodeDesc a;
    a.id = "a";
    a.position[0] = 7;
    a.children.push_back(mid);
    BcolNodeDesc b;
    b.id = "b";
    b.children.push_back(leaf); // a second "leaf", found after the first

    BcolDocument doc;
    doc.visualScenes.push_back({"vs", "VS", {a, b}});
    doc.geometryIds = {"x"};
    doc.lightIds = {"lamp"};
    // Hand-written records go in through this callback, at byte offsets from the root record. The
    // channel list is captured by value, so the stored callback does not depend on the caller's
    // vector still existing.
    doc.more = [anims](BcolBuilder& w, size_t root) {
        const size_t first = w.array(root + 16, static_cast<s32>(anims.size()), 36);
        for (size_t i = 0; i < anims.size(); ++i)
        {
            // The stride must equal the element size passed to array above: entry 2 starts at
            // first + 72.
            const size_t at = first + 36 * i;
            w.putString(at, anims[i].id);
            const size_t channel = w.array(at + 20, 1, 16);
            w.putString(channel + 4, anims[i].target);
            w.putU32(channel + 8, anims[i].type);
            w.putU8(channel + 12, anims[i].subIndex);
        }
        const size_t material = w.array(root + 68, 1, 64);
        w.putString(material, "x");
        w.putS32(material + 24, -1);
        w.putS32(material + 36, -1);
        w.putS32(material + 40, -1);
        const size_t effect = w.array(root + 60, 1, 88);
        w.putString(effect, "fx");
        // The rest-value test reads this link back with u32At(20) and expects channel types 21 and
        // 25 to point at exactly these four bytes.
        const size_t colour = w.alloc(4);
        w.link(effect + 20, colour); // diffuse slot kind 0: a colour
        const size_t controller = w.array(root + 84, 1, 12);
        w.putS32(controller, 1);
        w.putString(controller + 4, "morph");
        const size_t morph = w.alloc(32);
        w.link(controller + 8, morph);
        // Room for three 4-byte weights, so the highest sub-index the tests ask for, 2, ends
        // inside the block: it starts at byte 8 of 12.
        const size_t weights = w.alloc(12);
        w.link(morph + 28, weights);
    };
    return doc;
}

class ColladaLookupFixture : public ::testing::Test
{
protected:
    // The file object is given its bytes by hand instead of reading them from disk: Data and Size
    // must be set before Init looks at them. A failed assertion here returns from load alone, and
    // the calling test would go on with an empty handle.
    void load(const BcolDocument& doc)
    {
        Image = BcolBuilder::write(doc);
        File.reset(new CResFile("lookup.bcol", nullptr, false));
        File->Image.Data = Image.bytes.data();
        File->Image.Size = static_cast<u32>(Image.bytes.size());
        ASSERT_EQ(0, File->Image.Init());
        Db = CColladaDatabase(File.get(), nullptr);
    }
    // The handle is emptied first, so its hold on the file ends before the fixture's. CResFile is
    // reference counted, hence release and drop in place of the delete that unique_ptr would do.
    void TearDown() override
    {
        Db = CColladaDatabase();
        // The fixture's own reference.
        if (File)
            File.release()->drop();
    }

    // Storage behind File->Image.Data, which is a plain pointer into these bytes. It must stay
    // unchanged in size and outlive File; being declared first, it is destroyed last.
    BcolImage Image;
    std::unique_ptr<CResFile> File;
    CColladaDatabase Db;
};

} // namespace

TEST_F(ColladaLookupFixture, findSearchesTheChosenLibrariesInOrder)
{
    load(lookupDocument({{"x", "a", 1, 0}}));
    struct Case
    {
        u32 kinds;
        u32 found;
    };
    // The id "x" names an animation (1), a material (16) and a geometry (32). With 16 | 32 the
    // material wins, with 0xff the animation does, and 4 | 8 selects libraries that have no "x".
    for (const Case c : {Case{16 | 32, 16}, Case{32, 32}, Case{1 | 16, 1}, Case{0xff, 1}, Case{4 | 8, 0}})
    {
        u32 kinds = c.kinds;
        const res::Ref r = Db.find("x", kinds);
        EXPECT_EQ(c.found != 0, static_cast<bool>(r)) << c.kinds;
        // The mask is also an output: on a hit it is narrowed to the one kind that matched, and on
        // a miss it keeps its value, so 4 | 8 must still read 12.
        EXPECT_EQ(c.found ? c.found : c.kinds, kinds) << c.kinds;
    }
    u32 kinds = 16 | 32;
    EXPECT_EQ(Db.getMaterial("x"), Db.find("x", kinds));
    EXPECT_FALSE(Db.getMaterial("X")) << "ids compare exactly";
}

TEST_F(ColladaLookupFixture, byIndexOutsideALibraryIsNull)
{
    load(lookupDocument({}));
    EXPECT_TRUE(Db.getGeometry(0));
    // The geometry and visual scene libraries hold one record, so 1 is the first index past their
    // end. The animation library is empty, which puts all three values outside it.
    for (s32 i : {-1, 1, 1000000})
    {
        EXPECT_FALSE(Db.getGeometry(i)) << i;
        EXPECT_FALSE(Db.getAnimation(i)) << i;
        EXPECT_FALSE(Db.getVisualScene(i)) << i;
    }
}

TEST_F(ColladaLookupFixture, nodesAreFoundDepthFirstInPreOrder)
{
    load(lookupDocument({}));
    // The walk goes a, mid, leaf, b, leaf, so a search without a start node must stop at the leaf
    // under "mid".
    const SNode leaf = Db.getNode("leaf");
    ASSERT_TRUE(leaf);
    const SNode mid = Db.getNode("mid");
    EXPECT_EQ(mid.getChildren()[0], leaf) << "a's grandchild before b's child";
    EXPECT_EQ(7.0f, Db.getNode("a").getPosition().X);
    EXPECT_FALSE(Db.getNode("zzz"));
    // Given a start node, the search is limited to that node and what lies below it. The same id
    // therefore gives a different record under "a" than under "b", and "a" is not found from "b".
    EXPECT_EQ(leaf, Db.getNode("leaf", Db.getNode("a")));
    EXPECT_EQ(Db.getNode("b").getChildren()[0], Db.getNode("leaf", Db.getNode("b")));
    EXPECT_FALSE(Db.getNode("a", Db.getNode("b")));
}

TEST_F(ColladaLookupFixture, aNodeThatIsItsOwnChildEndsTheSearchOfItsSubtreeOnly)
{
    // "mid" made its own child: its children become the one-node list that
    // holds it under "a". The search leaves the loop and goes on with "b".
    load(lookupDocument({}));
    const SNode a = Db.getNode("a");
    const SNode mid = Db.getNode("mid");
    const SNode secondLeaf = Db.getNode("b").getChildren()[0];
    ASSERT_TRUE(a && mid && secondLeaf);
    // Overwrites just the list's offset word, four bytes into the children field. The count before
    // it can stay, because the list under "a" also has one entry.
    File->Image.writeU32(mid.getOffset() + SNode::ChildrenField + 4,
                         File->Image.readU32(a.getOffset() + SNode::ChildrenField + 4));
    ASSERT_EQ(mid, mid.getChildren()[0]);

    // The first leaf can no longer be reached, as nothing points at the old child list of "mid",
    // so the answer is now the one under "b".
    EXPECT_EQ(secondLeaf, Db.getNode("leaf"));
    EXPECT_TRUE(Db.getNode("b"));
    EXPECT_FALSE(Db.getNode("zzz"));
    EXPECT_FALSE(Db.getNode("leaf", mid));
    // The start node is compared before its children are visited, so it is found even though its
    // subtree loops.
    EXPECT_EQ(mid, Db.getNode("mid", mid));
}

TEST_F(ColladaLookupFixture, animationsMatchByTargetAndTypeFamily)
{
    load(lookupDocument({{"tt", "fx", 259, 0},
                         {"pos", "a", 1, 0},
                         {"rot", "a", 9, 0},
                         {"w0", "morph", 14, 0},
                         {"w2", "morph", 14, 2},
                         {"vis", "a", 20, 3}}));
    struct Case
    {
        const char* target;
        u32 type;
        u8 sub;
        const char* expected; // null: none
    };
    // A position record of type 1 answers requests for 1 and 3, and a rotation of type 9 answers 5
    // and 9; 259 answers 256 but not 257. The sub-index is ignored for "pos" (9 finds it) but must
    // agree for types 14 and 20.
    const Case cases[] = {
        {"fx", 256, 0, "tt"},     {"a", 3, 0, "pos"},      {"a", 1, 9, "pos"},       {"a", 5, 0, "rot"},
        {"a", 9, 0, "rot"},       {"morph", 14, 2, "w2"},  {"morph", 14, 0, "w0"},   {"morph", 14, 1, nullptr},
        {"a", 20, 3, "vis"},      {"a", 20, 0, nullptr},   {"b", 1, 0, nullptr},     {"fx", 257, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        const SAnimation found = Db.getAnimation(c.target, c.type, c.sub);
        if (c.expected)
            EXPECT_STREQ(c.expected, found.getId()) << c.target << " " << c.type;
        else
            EXPECT_FALSE(found) << c.target << " " << c.type;
    }
    EXPECT_STREQ("w2", Db.getBlendableAnimation(Db.getAnimation("w2")).getId());
    EXPECT_FALSE(Db.getBlendableAnimation(SAnimation()));
}

TEST_F(ColladaLookupFixture, restValuesLieWhereEachChannelTypeSays)
{
    load(lookupDocument({}));
    res::File* image = Db.getResImage();
    const SNode a = Db.getNode("a");
    const SEffect fx = Db.getEffect("fx");
    struct Case
    {
        const char* target;
        u32 type;
        s32 sub;
        s64 offset; // -1: no value
    };
    // Follows the controller's link to the weight block, so the expected address for sub-index 2
    // is this offset plus 2 x 4 bytes.
    const u32 weights = image->readU32(Db.getController("morph").getDataOffset() + 28);
    const Case cases[] = {
        {"a", 1, 0, a.getOffset() + 12},         {"a", 4, 0, a.getOffset() + 12},
        {"a", 5, 0, a.getOffset() + 24},         {"a", 9, 0, a.getOffset() + 24},
        {"a", 10, 0, a.getOffset() + 40},        {"a", 12, 0, a.getOffset() + 44},
        {"a", 13, 0, a.getOffset() + 48},        {"a", 20, 0, a.getOffset() + 52},
        {"morph", 14, 2, weights + 8},           {"lamp", 16, 0, Db.getLight(0).getOffset() + 12},
        {"fx", 21, 0, fx.u32At(20)},             {"fx", 25, 0, fx.u32At(20)},
        {"fx", 26, 0, fx.getOffset() + 56},      {"fx", 47, 0, -1},
        {"fx", 57, 0, -1},                       {"fx", 15, 0, -1},
        {"zz", 1, 0, -1},                        {"a", 0, 0, -1},
    };
    for (const Case& c : cases)
    {
        // Starts out as a non-null address on purpose: a lookup that fails has to overwrite it
        // with null, and one that left it untouched would not pass the check below.
        const void* value = &c;
        const bool found = Db.getDefaultValue(c.target, c.type, &value, c.sub);
        EXPECT_EQ(c.offset >= 0, found) << c.target << " " << c.type;
        // The pointer must lead into the loaded image itself, not to a copy, so it is compared by
        // address.
        EXPECT_EQ(c.offset >= 0 ? image->Data + c.offset : nullptr, value) << c.target << " " << c.type;
    }
    // A texture transform of an effect that is not there reads a zero.
    const void* value = nullptr;
    EXPECT_TRUE(Db.getDefaultValue("nothing", 258, &value, 0));
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(0u, *static_cast<const u32*>(value));
}

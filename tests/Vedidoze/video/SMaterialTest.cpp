// Materials: defaults, flags, dirty bits, the lazily rebuilt sort key, the
// diffuse-batchable rule, the render-sort order and texture references.
#include "video/SMaterial.h"

#include "support/FakeTexture.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace duz::video;

namespace
{

using testsupport::FakeTexture;

// Two textures owned by the fixture; each starts with the fixture's one reference.
class MaterialTest : public ::testing::Test
{
protected:
    ~MaterialTest() override
    {
        t1->drop();
        t2->drop();
    }
    FakeTexture* t1 = new FakeTexture;
    FakeTexture* t2 = new FakeTexture;
};

// A material whose key is up to date and whose key dirty bits are clear.
SMaterial freshMaterial()
{
    SMaterial m;
    m.getHashValue();
    return m;
}

TEST(Material, Defaults)
{
    const SMaterial m;
    EXPECT_EQ(m.getMaterialType(), 0u);
    EXPECT_EQ(m.getFlags(), 0x387u);
    EXPECT_EQ(m.getZBufferFunc(), 3u);
    EXPECT_EQ(m.getAmbientColor().color, 0xFFFFFFFFu);
    EXPECT_EQ(m.getEmissiveColor().color, 0u);
    EXPECT_EQ(m.getSpecularColor().color, 0xFFFFFFFFu);
    EXPECT_EQ(m.getDiffuseColor().color, 0xFFFFFFFFu);
    EXPECT_EQ(m.getShininess(), 0.0f);
    EXPECT_EQ(m.getThickness(), 1.0f);
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(m.getParam(i), 0.0f);
        EXPECT_EQ(m.getTexture(i), nullptr);
        EXPECT_EQ(m.getTextureMatrixPointer(i), nullptr);
        EXPECT_TRUE(m.getTextureMatrix(i).getDefinitelyIdentityMatrix());
    }
    EXPECT_EQ(m.getDirtyBits(), 0xFCu);
    EXPECT_TRUE(m.getFlag(EMF_DIFFUSE_FROM_VERTEX));
    EXPECT_TRUE(m.isDiffuseBatchable());
    EXPECT_TRUE(m.getFlag(EMF_LIGHTING));
    EXPECT_FALSE(m.getFlag(EMF_FOG_ENABLE));
}

TEST(Material, FirstKeyRebuildsOnlyTheStatePart)
{
    SMaterial m;
    EXPECT_EQ(m.getHashValue(), 0xA71u);
    EXPECT_EQ(m.getDirtyBits(), 0xF8u);
    EXPECT_EQ(m.getHashValue(), 0xA71u);

    // A flag above 0x1F: only bits 1-11 are rebuilt; the type and texture parts stay 0.
    m.setFlag(EMF_FRONT_FACE_CULLING, true);
    EXPECT_EQ(m.getDirtyBits(), 0xFCu);
    const u32 k = m.getHashValue();
    EXPECT_EQ(k & 0xFFFFF000u, 0u);
    EXPECT_NE(k, 0xA71u);
    EXPECT_EQ(k & 1u, 1u);

    // A flag within 0x1F rebuilds the top byte from the flags and the type.
    m.setFlag(EMF_FOG_ENABLE, true);
    EXPECT_EQ(m.getFlags(), 0x797u);
    EXPECT_EQ(m.getHashValue() >> 24, 0x0Bu);
    EXPECT_EQ(m.getHashValue() & 0x00FFFFFFu, k); // other parts untouched
}

TEST(Material, FlagsSetTheirGroupsDirtyBit)
{
    struct Case
    {
        u32 flag;
        bool value;
        u32 dirty;
    } cases[] = {
        {EMF_GOURAUD_SHADING, false, 0x01}, {EMF_LIGHTING, false, 0x01},       {EMF_NORMALIZE_NORMALS, true, 0x01},
        {EMF_FOG_ENABLE, true, 0x01},       {EMF_WIREFRAME, true, 0x04},       {EMF_POINTCLOUD, true, 0x04},
        {EMF_ZBUFFER, false, 0x04},         {EMF_ZWRITE_ENABLE, false, 0x04},  {EMF_BACK_FACE_CULLING, false, 0x04},
        {EMF_FRONT_FACE_CULLING, true, 0x04}, {EMF_2D_USE_VERTEX_ALPHA, true, 0x04},
        {EMF_2D_USE_TEXTURE_ALPHA, true, 0x04},
        // Unchanged values mark nothing.
        {EMF_GOURAUD_SHADING, true, 0x00},  {EMF_WIREFRAME, false, 0x00},
    };
    for (const Case& c : cases)
    {
        SMaterial m = freshMaterial();
        const u32 before = m.getFlags();
        m.setFlag(c.flag, c.value);
        EXPECT_EQ(m.getDirtyBits() & 0x07u, c.dirty) << "flag " << c.flag;
        EXPECT_EQ(m.getFlag(c.flag), c.value) << "flag " << c.flag;
        if (c.dirty)
        {
            EXPECT_EQ(m.getFlags(), before ^ c.flag);
        }
    }
}

TEST(Material, DiffuseBatchableRule)
{
    SMaterial m = freshMaterial();

    // Key bit 0 goes without a dirty bit; diffuse still equals ambient.
    m.setFlag(EMF_DIFFUSE_FROM_VERTEX, false);
    EXPECT_FALSE(m.getFlag(EMF_DIFFUSE_FROM_VERTEX));
    EXPECT_EQ(m.getHashValue() & 1u, 0u);
    EXPECT_EQ(m.getDirtyBits(), 0xF8u);
    EXPECT_TRUE(m.isDiffuseBatchable());

    // A diffuse colour other than the ambient: no longer batchable; type part and diffuse dirty.
    m.setDiffuseColor(SColor(0xFF102030u));
    EXPECT_FALSE(m.isDiffuseBatchable());
    EXPECT_EQ(m.getDirtyBits() & 0x0Fu, 0x09u);
    EXPECT_EQ((m.getHashValue() >> 24) & 0x0Fu, 0x01u); // of flags bits 1-4 only lighting is left

    // Ambient brought to the diffuse colour: batchable again.
    m.setAmbientColor(SColor(0xFF102030u));
    EXPECT_TRUE(m.isDiffuseBatchable());
    m.setAmbientColor(SColor(0xFFFFFFFFu));
    EXPECT_FALSE(m.isDiffuseBatchable());

    // Lighting off: batchable whatever the colours.
    m.setFlag(EMF_LIGHTING, false);
    EXPECT_TRUE(m.isDiffuseBatchable());
    m.setFlag(EMF_LIGHTING, true);
    EXPECT_FALSE(m.isDiffuseBatchable());

    // Key bit 0 switched back on: batchable, and a dirty type part.
    m.getHashValue();
    m.setFlag(EMF_DIFFUSE_FROM_VERTEX, true);
    EXPECT_TRUE(m.isDiffuseBatchable());
    EXPECT_EQ(m.getDirtyBits() & 0x07u, 0x01u);
    EXPECT_EQ(m.getHashValue() & 1u, 1u);
}

TEST(Material, SettersMarkOnlyChangesInTheirGroup)
{
    struct Case
    {
        const char* name;
        void (*apply)(SMaterial&);
        u32 dirty;
    } cases[] = {
        {"type", [](SMaterial& m) { m.setMaterialType(EMT_TRANSPARENT_ADD_COLOR); }, 0x01},
        {"same type", [](SMaterial& m) { m.setMaterialType(EMT_SOLID); }, 0x00},
        {"depth", [](SMaterial& m) { m.setZBufferFunc(1); }, 0x04},
        {"ambient", [](SMaterial& m) { m.setAmbientColor(SColor(0xFF00FF00u)); }, 0x04 | 0x01},
        {"emissive", [](SMaterial& m) { m.setEmissiveColor(SColor(0xFF000001u)); }, 0x04},
        {"specular", [](SMaterial& m) { m.setSpecularColor(SColor(0u)); }, 0x04},
        {"shininess", [](SMaterial& m) { m.setShininess(20.0f); }, 0x04},
        {"same shininess", [](SMaterial& m) { m.setShininess(0.0f); }, 0x00},
        {"thickness", [](SMaterial& m) { m.setThickness(2.0f); }, 0x04},
        {"param 0", [](SMaterial& m) { m.setParam(0, 0.5f); }, 0x04},
        // The last bytes fed move the hash least: a value with every byte set.
        {"param 3", [](SMaterial& m) { m.setParam(3, 3.3f); }, 0x04},
        {"param 4", [](SMaterial& m) { m.setParam(4, 0.5f); }, 0x00},
        {"diffuse", [](SMaterial& m) { m.setDiffuseColor(SColor(0xFF00FF00u)); }, 0x08 | 0x01},
        {"same diffuse", [](SMaterial& m) { m.setDiffuseColor(SColor(0xFFFFFFFFu)); }, 0x00},
    };
    for (const Case& c : cases)
    {
        // Key bit 0 off so that the colours decide batchability.
        SMaterial m;
        m.setFlag(EMF_DIFFUSE_FROM_VERTEX, false);
        m.getHashValue();
        m.clearDirtyBits(0xFFu);
        ASSERT_EQ(m.getDirtyBits(), 0u);
        const u32 keyBefore = m.getHashValue();

        c.apply(m);
        EXPECT_EQ(m.getDirtyBits(), c.dirty) << c.name;
        const u32 keyAfter = m.getHashValue();
        EXPECT_EQ(m.getDirtyBits() & 0x07u, 0u);
        // Anything in the state group changes the state hash; the diffuse colour is not in the key.
        if (c.dirty & 0x04)
        {
            EXPECT_NE(keyAfter & 0xFFEu, keyBefore & 0xFFEu) << c.name;
        }
        else if (c.dirty == 0)
        {
            EXPECT_EQ(keyAfter, keyBefore) << c.name;
        }
    }

    // With key bit 0 set the diffuse colour never changes batchability: only its own bit.
    SMaterial m = freshMaterial();
    m.clearDirtyBits(0xFFu);
    const u32 key = m.getHashValue();
    m.setDiffuseColor(SColor(0xFF00FF00u));
    EXPECT_EQ(m.getDirtyBits(), 0x08u);
    EXPECT_EQ(m.getHashValue(), key);
}

TEST(Material, TypeNibble)
{
    struct Case
    {
        u32 type;
        u32 nibble;
    } cases[] = {{0, 0}, {8, 0}, {1, 14}, {9, 14}, {2, 12}, {13, 6}, {16, 0}, {26, 12}};
    for (const Case& c : cases)
    {
        // Through another type first, so that even type 0 marks the type part dirty.
        SMaterial m;
        m.setMaterialType(c.type == 1 ? 2 : 1);
        m.setMaterialType(c.type);
        EXPECT_EQ(m.getHashValue() >> 28, c.nibble) << "type " << c.type;
        EXPECT_EQ((m.getHashValue() >> 24) & 0x0Fu, 0x3u); // default flags 1, 2, 4: bits 1-2 of 0x1E
    }
}

TEST(Material, UserDirtyBitsStayUntilCleared)
{
    SMaterial m = freshMaterial();
    EXPECT_EQ(m.getDirtyBits(), 0xF8u);
    m.clearDirtyBits(0x18u);
    EXPECT_EQ(m.getDirtyBits(), 0xE0u);
    // The key's own bits cannot be cleared from outside.
    m.setZBufferFunc(7);
    m.clearDirtyBits(0xFFFFFFFFu);
    EXPECT_EQ(m.getDirtyBits(), 0x04u);
}

TEST(Material, TextureMatrixWritesThroughTheMaterial)
{
    SMaterial m = freshMaterial();
    m.clearDirtyBits(0xFFu);
    core::matrix4 t;
    t.setTranslation(core::vector3df(0.5f, 0.25f, 0));
    EXPECT_TRUE(m.setTextureMatrix(2, t));
    EXPECT_EQ(m.getDirtyBits(), 0x40u);
    ASSERT_NE(m.getTextureMatrixPointer(2), nullptr);
    EXPECT_EQ(m.getTextureMatrix(2), t);
    EXPECT_FALSE(m.getTextureMatrix(2).getDefinitelyIdentityMatrix());
    EXPECT_EQ(m.getTextureMatrixPointer(1), nullptr);
    EXPECT_FALSE(m.setTextureMatrix(4, t));
    EXPECT_EQ(m.getDirtyBits(), 0x40u);
    // The key does not depend on texture matrices.
    EXPECT_EQ(m.getHashValue(), freshMaterial().getHashValue());
}

TEST_F(MaterialTest, TexturesAreReferencedAndHashed)
{
    SMaterial m = freshMaterial();
    const u32 keyBefore = m.getHashValue();

    m.setTexture(4, t1);
    EXPECT_EQ(t1->getReferenceCount(), 1);
    EXPECT_EQ(m.getDirtyBits() & 0x07u, 0u);
    EXPECT_EQ(m.getTexture(4), nullptr);

    m.setTexture(0, t1);
    EXPECT_EQ(t1->getReferenceCount(), 2);
    EXPECT_EQ(m.getDirtyBits() & 0x07u, 0x02u);
    const u32 keyWith = m.getHashValue();
    // Only bits 12-23 can change; which bits depends on the address.
    EXPECT_EQ(keyWith & ~0x00FFF000u, keyBefore & ~0x00FFF000u);

    // The same pointer again marks nothing.
    m.setTexture(0, t1);
    EXPECT_EQ(m.getDirtyBits() & 0x07u, 0u);
    EXPECT_EQ(t1->getReferenceCount(), 2);

    // Same textures in the same layers: same key.
    SMaterial other = freshMaterial();
    other.setTexture(0, t1);
    EXPECT_EQ(other.getHashValue(), keyWith);

    m.setTexture(0, t2);
    EXPECT_EQ(t1->getReferenceCount(), 2); // still held by other
    EXPECT_EQ(t2->getReferenceCount(), 2);
    m.setTexture(0, nullptr);
    EXPECT_EQ(t2->getReferenceCount(), 1);
    {
        SMaterial scoped;
        scoped.setTexture(3, t2);
        scoped.setTexture(1, t2);
        EXPECT_EQ(t2->getReferenceCount(), 3);
    }
    EXPECT_EQ(t2->getReferenceCount(), 1);
}

TEST_F(MaterialTest, CopyAndAssignment)
{
    SMaterial a;
    a.setTexture(0, t1);
    a.setTexture(2, t2);
    core::matrix4 mat;
    mat.setScale(core::vector3df(2, 3, 1));
    a.setTextureMatrix(1, mat);
    a.setMaterialType(EMT_TRANSPARENT_ALPHA_CHANNEL);
    a.setShininess(12.0f);
    a.setParam(2, 0.75f);
    a.setDiffuseColor(SColor(0x80FF0000u));
    // Key deliberately stale: the copy keeps both the key and the dirty bits.

    SMaterial b(a);
    EXPECT_EQ(t1->getReferenceCount(), 3);
    EXPECT_EQ(t2->getReferenceCount(), 3);
    EXPECT_EQ(b.getDirtyBits(), a.getDirtyBits());
    ASSERT_NE(b.getTextureMatrixPointer(1), nullptr);
    EXPECT_NE(b.getTextureMatrixPointer(1), a.getTextureMatrixPointer(1)); // a copy, not shared
    EXPECT_EQ(b.getTextureMatrix(1), mat);
    EXPECT_EQ(b.getMaterialType(), a.getMaterialType());
    EXPECT_EQ(b.getShininess(), 12.0f);
    EXPECT_EQ(b.getParam(2), 0.75f);
    EXPECT_EQ(b.getDiffuseColor(), a.getDiffuseColor());
    EXPECT_EQ(b.getFlags(), a.getFlags());
    EXPECT_EQ(b.getHashValue(), a.getHashValue());

    // Self-assignment keeps every count and the matrix.
    SMaterial& self = b;
    b = self;
    EXPECT_EQ(t1->getReferenceCount(), 3);
    EXPECT_EQ(t2->getReferenceCount(), 3);
    EXPECT_EQ(b.getTextureMatrix(1), mat);

    // Assigning a plain material drops the textures and frees the matrix.
    b = SMaterial();
    EXPECT_EQ(t1->getReferenceCount(), 2);
    EXPECT_EQ(t2->getReferenceCount(), 2);
    EXPECT_EQ(b.getTextureMatrixPointer(1), nullptr);
    EXPECT_EQ(b.getDirtyBits(), 0xFCu);
    EXPECT_EQ(b.getHashValue(), 0xA71u);

    // Assigning into a material that already has a matrix overwrites it.
    SMaterial c;
    c.setTextureMatrix(1, core::matrix4());
    c = a;
    EXPECT_EQ(c.getTextureMatrix(1), mat);
}

TEST(Material, SortOrder)
{
    // Keys compare as unsigned numbers: type 1's key (top nibble 14) sorts
    // after type 0's. A new material's type part stays 0 until something
    // marks it; mark it here.
    SMaterial t0, t1;
    t0.setMaterialType(8);
    t0.setMaterialType(0);
    t1.setMaterialType(1);
    EXPECT_TRUE(t0 < t1);
    EXPECT_FALSE(t1 < t0);

    // Types 0 and 8 share the key; the type then decides.
    SMaterial t8;
    t8.setMaterialType(8);
    EXPECT_EQ(t0.getHashValue(), t8.getHashValue());
    EXPECT_TRUE(t0 < t8);
    EXPECT_FALSE(t8 < t0);

    // Equal materials are not ordered.
    SMaterial x, y;
    EXPECT_FALSE(x < y);
    EXPECT_FALSE(y < x);
}

TEST(Material, KeysWhoseDifferencesWrapStillGiveAStrictWeakOrder)
{
    // Types 0, 5 and 2 put 0x0, 0x6 and 0xC into the top nibble of otherwise
    // equal keys. Each signed difference of neighbours is negative, so a
    // wrapping comparison would call every one smaller than the next, round
    // in a circle, and a sort over such materials has no answer.
    SMaterial m[3];
    const u32 types[3] = {0, 5, 2};
    for (int i = 0; i < 3; ++i)
    {
        m[i].setMaterialType(7);
        m[i].setMaterialType(types[i]);
    }
    ASSERT_EQ(m[0].getHashValue() >> 28, 0x0u);
    ASSERT_EQ(m[1].getHashValue() >> 28, 0x6u);
    ASSERT_EQ(m[2].getHashValue() >> 28, 0xCu);
    ASSERT_EQ(m[0].getHashValue() & 0x0FFFFFFFu, m[2].getHashValue() & 0x0FFFFFFFu);

    EXPECT_TRUE(m[0] < m[1]);
    EXPECT_TRUE(m[1] < m[2]);
    EXPECT_TRUE(m[0] < m[2]);
    EXPECT_FALSE(m[2] < m[0]);
    EXPECT_FALSE(m[2] < m[1]);
    EXPECT_FALSE(m[1] < m[0]);

    // The type word is the second criterion; type numbers far apart order
    // the same way.
    SMaterial low, high;
    low.setMaterialType(16);
    high.setMaterialType(16 + 0x08000000u);
    ASSERT_EQ(low.getHashValue(), high.getHashValue());
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);
}

TEST(Material, DiffuseTakesPartInTheOrderOnlyWhenNotBatchable)
{
    // Batchable (lighting off): materials differing only in diffuse are equal in the order.
    SMaterial a, b;
    for (SMaterial* m : {&a, &b})
    {
        m->setFlag(EMF_DIFFUSE_FROM_VERTEX, false);
        m->setFlag(EMF_LIGHTING, false);
    }
    a.setDiffuseColor(SColor(0x000000FFu));
    b.setDiffuseColor(SColor(0x01000000u));
    EXPECT_EQ(a.getHashValue(), b.getHashValue());
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);

    // Not batchable (lighting on, diffuse differs from ambient): the diffuse bytes
    // decide, compared in memory order (red first), not as numbers.
    SMaterial c, d;
    for (SMaterial* m : {&c, &d})
        m->setFlag(EMF_DIFFUSE_FROM_VERTEX, false);
    c.setDiffuseColor(SColor(0x000000FFu));
    d.setDiffuseColor(SColor(0x01000000u));
    ASSERT_FALSE(c.isDiffuseBatchable());
    ASSERT_FALSE(d.isDiffuseBatchable());
    EXPECT_EQ(c.getHashValue(), d.getHashValue());
    EXPECT_TRUE(d < c);
    EXPECT_FALSE(c < d);
}

} // namespace

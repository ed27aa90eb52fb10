// Runtime materials from material and effect records: colours, types,
// culling, texture layers and matrices, image lists shared through the
// root, and the texture refresh.
#include "ColladaBuildFixture.h"

#include "collada/CImage.h"
#include "collada/CMaterial.h"
#include "support/ColladaTestRoot.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace duz::collada;
using testsupport::BcolDocument;
using testsupport::BcolEffectDesc;
using testsupport::BcolMaterialDesc;

namespace
{

// Images: 0 "a.png", 1 "b.png", 2 a list (f0, f1), 3 a list of the other
// kind (IsList 2: loaded as a list, no track).
BcolDocument materialDocument(const std::vector<BcolEffectDesc>& effects, const std::vector<BcolMaterialDesc>& materials)
{
    BcolDocument doc;
    doc.images.push_back({"ia", "a.png", 0, {}, {}});
    doc.images.push_back({"ib", "b.png", 0, {}, {}});
    doc.images.push_back({"flames", "", 1, {0, 100}, {"f0.png", "f1.png"}});
    doc.images.push_back({"other", "", 2, {0}, {"g0.png"}});
    doc.effects = effects;
    doc.materials = materials;
    return doc;
}

// The diffuse slot keeps its default kind, a plain colour. Colours are packed with red in the
// lowest byte: 0xFF3264C8 is red 200 (C8), green 100 (64), blue 50 (32) and alpha 255.
BcolEffectDesc colourEffect(uint32_t diffuse, float transparency)
{
    BcolEffectDesc e;
    e.id = "fx";
    e.diffuse.color = diffuse;
    e.transparency = transparency;
    return e;
}

// Diffuse textures over the given images, one sampler and surface each.
BcolEffectDesc textureEffect(const std::vector<int32_t>& images)
{
    BcolEffectDesc e;
    e.id = "tfx";
    e.diffuse.kind = 1;
    // A texture reaches its image in steps: entry i names sampler i, sampler i names surface i,
    // and surface i names images[i]. For {0, 1}, entry 1 ends at image 1, "b.png". An image listed
    // twice gets two samplers and two surfaces.
    for (size_t i = 0; i < images.size(); ++i)
    {
        testsupport::BcolEffectTextureDesc t;
        t.sampler = static_cast<int32_t>(i);
        e.diffuse.textures.push_back(t);
        e.samplers.push_back(static_cast<int32_t>(i));
        e.surfaces.push_back(images[i]);
    }
    return e;
}

// The effect index is stored unchecked, which lets a test pass one that lies outside the effect
// library.
BcolMaterialDesc materialOver(const char* id, int32_t effect)
{
    BcolMaterialDesc m;
    m.id = id;
    m.effect = effect;
    return m;
}

class ColladaMaterialFixture : public colladatest::ColladaBuildFixture
{
protected:
    void SetUp() override
    {
        ColladaBuildFixture::SetUp();
        // Registers the names the image records use, so that the textures exist for the driver and
        // can be compared by pointer through texture().
        for (const char* name : {"a.png", "b.png", "f0.png", "f1.png", "g0.png"})
            Driver->addLoadableName(name);
    }
    // The root goes before the base fixture is torn down. A test that drops the root itself must
    // also set the pointer to null, or it would be dropped a second time here.
    void TearDown() override
    {
        if (Root)
            Root->drop();
        Root = nullptr;
        ColladaBuildFixture::TearDown();
    }
    // The root is made once and then reused, together with the database handle and the images it
    // already holds. To build from another document, drop the root and clear the pointer first.
    // The caller owns the returned material and drops it.
    CMaterial* build(const BcolDocument& doc, s32 index = 0)
    {
        load(doc);
        if (!Root)
            Root = new testsupport::ColladaTestRoot(Db);
        return Db.constructMaterial(index, Root);
    }
    video::ITexture* texture(const char* name) { return Driver->findTexture(name); }

    testsupport::ColladaTestRoot* Root = nullptr;
};

} // namespace

TEST_F(ColladaMaterialFixture, typesAndColoursFollowTheRecords)
{
    struct Case
    {
        const char* what;
        float transparency;
        BcolMaterialDesc material;
        uint32_t type;
        uint32_t diffuse;
    };
    BcolMaterialDesc plain = materialOver("m", 0);
    // Sets everything that could choose a type at once (additive, a second image, Transparent), so
    // the case shows which one wins. Its own colour also has to replace the diffuse colour of the
    // effect.
    BcolMaterialDesc additive = plain;
    additive.additive = 1;
    additive.image1 = 1;
    additive.transparent = 1;
    additive.color = 0x80402010;
    BcolMaterialDesc flagged = plain;
    flagged.transparent = 1;
    BcolMaterialDesc twoLayers = plain;
    twoLayers.image1 = 1;
    twoLayers.typeParam = 0.75f;
    // Transparency 0.5 scales the alpha to 0.5 x 255 = 127.5, cut to 127 or 0x7F, and selects the
    // alpha type. The Transparent flag selects the same type but leaves the alpha at 0xFF.
    const Case cases[] = {
        {"transparency 0.5", 0.5f, plain, video::EMT_TRANSPARENT_ALPHA_CHANNEL, 0x7F3264C8},
        {"opaque", 1.0f, plain, video::EMT_SOLID, 0xFF3264C8},
        {"additive beats the second image and Transparent", 1.0f, additive, video::EMT_TRANSPARENT_ADD_COLOR,
         0x80402010},
        {"Transparent 1", 1.0f, flagged, video::EMT_TRANSPARENT_ALPHA_CHANNEL, 0xFF3264C8},
        {"second image", 1.0f, twoLayers, video::EMT_REFLECTION_2_LAYER, 0xFF3264C8},
    };
    for (const Case& c : cases)
    {
        // Diffuse (200, 100, 50, 255).
        CMaterial* m = build(materialDocument({colourEffect(0xFF3264C8, c.transparency)}, {c.material}));
        ASSERT_NE(nullptr, m) << c.what;
        EXPECT_STREQ("m", m->getId());
        EXPECT_EQ(c.type, m->getMaterial().getMaterialType()) << c.what;
        EXPECT_EQ(c.diffuse, m->getMaterial().getDiffuseColor().color) << c.what;
        EXPECT_EQ(nullptr, m->getImage()) << c.what;
        m->drop();
        // The root was built over this case's database, so it goes before the next case loads
        // another document.
        Root->drop();
        Root = nullptr;
    }
    CMaterial* m = build(materialDocument({colourEffect(0xFF3264C8, 1)}, {twoLayers}));
    // Image1 fills layer 1 even though layer 0 is empty, because the effect has a colour and no
    // texture. The material's type parameter arrives as parameter 0.
    EXPECT_EQ(texture("b.png"), m->getMaterial().getTexture(1));
    EXPECT_EQ(nullptr, m->getMaterial().getTexture(0));
    EXPECT_FLOAT_EQ(0.75f, m->getMaterial().getParam(0));
    m->drop();
}

TEST_F(ColladaMaterialFixture, ambientEmissionSpecularAndCulling)
{
    BcolEffectDesc e = colourEffect(0xFFFFFFFF, 1);
    e.emission = 0.5f;
    e.ambient.color = 0xFF102030;
    e.specular.color = 0xFF0A0B0C;
    e.shininess = 12;
    BcolMaterialDesc culled = materialOver("m", 0);
    culled.backFaceCulling = 1;
    culled.frontFaceCulling = 1;
    CMaterial* m = build(materialDocument({e}, {culled}));
    const video::SMaterial& mat = m->getMaterial();
    // 127.5 is cut, not rounded, to 0x7F, and the alpha byte takes the value as well.
    EXPECT_EQ(0x7F7F7F7Fu, mat.getEmissiveColor().color) << "a grey of 0.5 x 255 in all four bytes";
    EXPECT_EQ(0xFF102030u, mat.getAmbientColor().color);
    EXPECT_EQ(0xFF0A0B0Cu, mat.getSpecularColor().color);
    EXPECT_FLOAT_EQ(12, mat.getShininess());
    EXPECT_TRUE(mat.getFlag(video::EMF_BACK_FACE_CULLING));
    EXPECT_TRUE(mat.getFlag(video::EMF_FRONT_FACE_CULLING));
    m->drop();
    Root->drop();
    Root = nullptr;

    // The material still asks for both kinds of culling; the effect's flag has to override the
    // two.
    e.doubleSided = 1;
    m = build(materialDocument({e}, {culled}));
    EXPECT_FALSE(m->getMaterial().getFlag(video::EMF_BACK_FACE_CULLING)) << "double-sided faces are never culled";
    EXPECT_FALSE(m->getMaterial().getFlag(video::EMF_FRONT_FACE_CULLING));
    m->drop();
    Root->drop();
    Root = nullptr;

    // An ambient texture makes a light map and leaves the emission alone.
    BcolEffectDesc lit = textureEffect({0});
    lit.ambient.kind = 1;
    // The ambient slot names sampler 0, the one the diffuse entry uses, so "a.png" is expected on
    // layer 1 as the light map as well as being the diffuse image.
    lit.ambient.textures.push_back({0});
    lit.emission = 0.5f;
    m = build(materialDocument({lit}, {materialOver("m", 0)}));
    EXPECT_EQ(static_cast<u32>(video::EMT_LIGHTMAP), m->getMaterial().getMaterialType());
    EXPECT_EQ(0u, m->getMaterial().getEmissiveColor().color);
    EXPECT_EQ(texture("a.png"), m->getMaterial().getTexture(1));
    m->drop();
}

TEST_F(ColladaMaterialFixture, textureEntriesFillFourLayersWithTheirMatrices)
{
    // Five entries for four layers: the last has no layer to go to. Images alternate, so even
    // layers hold "a.png" and odd ones "b.png".
    BcolEffectDesc e = textureEffect({0, 1, 0, 1, 0});
    e.diffuse.textures[1].offsetU = 0.25f;
    e.diffuse.textures[1].offsetV = 0.5f;
    CMaterial* m = build(materialDocument({e}, {materialOver("m", 0)}));
    const video::SMaterial& mat = m->getMaterialNoRefresh();
    for (u32 layer = 0; layer < 4; ++layer)
        EXPECT_EQ(texture(layer % 2 ? "b.png" : "a.png"), mat.getTexture(layer)) << layer;
    EXPECT_EQ(nullptr, mat.getTextureMatrixPointer(0)) << "an identity matrix stays unallocated";
    const core::matrix4* moved = mat.getTextureMatrixPointer(1);
    ASSERT_NE(nullptr, moved);
    // The offsets land in elements 8 and 9, the third group of four in the matrix. Element 0
    // staying 1 shows that no scale was mixed in.
    EXPECT_FLOAT_EQ(0.25f, (*moved)[8]);
    EXPECT_FLOAT_EQ(0.5f, (*moved)[9]);
    EXPECT_FLOAT_EQ(1.0f, (*moved)[0]);
    m->drop();
}

TEST_F(ColladaMaterialFixture, imageListsAreSharedThroughTheRoot)
{
    // The fifth entry, past the layers, still takes part in the lookup.
    CMaterial* first = build(materialDocument({textureEffect({0, 0, 0, 0, 2})}, {materialOver("m", 0)}));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, first->getImage());
    EXPECT_STREQ("flames", first->getImage()->getId());
    ASSERT_EQ(1u, Root->Images.size());
    // Built against the same root, so the second material has to find the image there instead of
    // making one, and the root's count stays at 1.
    CMaterial* second = Db.constructMaterial(0, Root);
    EXPECT_EQ(first->getImage(), second->getImage()) << "one runtime image per list";
    EXPECT_EQ(1u, Root->Images.size());
    EXPECT_EQ(texture("a.png"), first->getMaterialNoRefresh().getTexture(0)) << "layer 0 keeps its still texture";
    second->drop();

    // The refresh: layer 0 follows the image's current texture, marking
    // textures dirty only when it changes.
    CImage* image = first->getImage();
    // Sets the current frame by hand, standing in for a running image track. The material does not
    // see it until refreshTexture copies it to layer 0.
    image->setTexture(texture("f1.png"));
    video::SMaterial& mat = first->getMaterialNoRefresh();
    // Asking for the hash clears the texture dirty bit, as the next line confirms. Without this a
    // bit left from building would hide whether the refresh set one.
    mat.getHashValue();
    EXPECT_EQ(0u, mat.getDirtyBits() & video::EMDB_TEXTURES);
    first->refreshTexture();
    EXPECT_EQ(texture("f1.png"), mat.getTexture(0));
    EXPECT_NE(0u, mat.getDirtyBits() & video::EMDB_TEXTURES);
    // Clears the bit again, so the second refresh is judged on its own.
    mat.getHashValue();
    first->refreshTexture();
    EXPECT_EQ(0u, mat.getDirtyBits() & video::EMDB_TEXTURES) << "no change, no dirty bit";
    first->drop();
}

TEST_F(ColladaMaterialFixture, listImagesHandTheirTextureNeverTheirRecord)
{
    // Image0 and Image1 naming lists of either kind, and a diffuse entry of
    // the other list kind: each layer gets the list's texture.
    BcolMaterialDesc m = materialOver("m", 0);
    // Image0 takes layer 0 ahead of the diffuse entry: that entry leads to "g0.png", yet the layer
    // is expected to show "f0.png".
    m.image0 = 2;
    m.image1 = 3;
    CMaterial* mat = build(materialDocument({textureEffect({3})}, {m}));
    EXPECT_EQ(texture("f0.png"), mat->getMaterialNoRefresh().getTexture(0));
    EXPECT_EQ(texture("g0.png"), mat->getMaterialNoRefresh().getTexture(1));
    // Image0 does name a list of kind 1 here, but it supplies just its texture. The effect's one
    // entry is a list of kind 2, so no runtime image is attached.
    EXPECT_EQ(nullptr, mat->getImage()) << "only IsList 1 makes a runtime image";
    mat->drop();
    Root->drop();
    Root = nullptr;

    // With Image0 and Image1 unset, the diffuse entry fills layer 0 itself.
    mat = build(materialDocument({textureEffect({3})}, {materialOver("m", 0)}));
    EXPECT_EQ(texture("g0.png"), mat->getMaterialNoRefresh().getTexture(0));
    mat->drop();
}

TEST_F(ColladaMaterialFixture, missingRecordsBuildNothing)
{
    load(materialDocument({colourEffect(0xFFFFFFFF, 1)}, {materialOver("m", 0)}));
    // Lookup by id and by index fail alike, with null, and neither needs a root to do so.
    EXPECT_EQ(nullptr, Db.constructMaterial("nope", nullptr));
    EXPECT_EQ(nullptr, Db.constructMaterial(5, nullptr));
    // A material whose effect index is bad keeps the engine's defaults for
    // what the effect would give.
    load(materialDocument({}, {materialOver("m", 7)}));
    // The effect library is empty, so index 7 resolves to nothing. The material is still built,
    // because its own record exists.
    CMaterial* m = Db.constructMaterial(0, nullptr);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(static_cast<u32>(video::EMT_SOLID), m->getMaterial().getMaterialType());
    m->drop();
}

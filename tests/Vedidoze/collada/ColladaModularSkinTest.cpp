// The modular skinned mesh and its node: merging modules by material,
// skinning every module into its slice, choosing and clearing modules, the
// category interface, attributes, and instances that lie.
#include "ColladaSkinFixture.h"

#include "collada/CColladaModularSkinnedMesh.h"
#include "collada/CModularSkinnedMeshSceneNode.h"
#include "io/CAttributes.h"
#include "scene/ISceneManager.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace duz;
using namespace duz::collada;
using colladatest::skinTestGeometry;
using testsupport::BcolControllerDesc;
using testsupport::BcolDocument;
using testsupport::BcolInstanceDesc;
using testsupport::BcolMaterialBindingDesc;
using testsupport::BcolModularCategoryDesc;
using testsupport::BcolNodeDesc;

namespace
{

typedef video::S3DVertexComponentArrays ModularTestArrays;

// A one-joint skin over geometry, every vertex moved by joint j0 alone.
BcolControllerDesc modularTestSkin(const std::string& id, const std::string& geometry, std::size_t vertices)
{
    BcolControllerDesc c;
    c.id = id;
    c.skin.source = "#" + geometry;
    c.skin.joints = {"j0"};
    // With an identity bind matrix and a single weight of 1, a skinned vertex is simply the
    // joint's transform applied to the stored position.
    c.skin.inverseBindMatrices = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    c.skin.weights = {1};
    c.skin.influenceCounts.assign(vertices, 1);
    // Influences come in pairs, joint number then weight number, hence two entries per vertex. All
    // zeros select joint 0 and weight 0 for each vertex, and that weight is the 1 set above.
    c.skin.influences.assign(2 * vertices, 0);
    return c;
}

// Categories head (#skinHead, #skinHeadB), torso (#skinTorso) and legs
// (#skinLegs), each module a skin over a triangle of its own; the joint
// stands at (1, 0, 0). legsMaterial binds the legs to material 1.
BcolDocument modularTestDocument(const std::function<void(BcolDocument&)>& edit = nullptr, bool legsMaterial = false)
{
    BcolDocument doc;
    // The number serves both as the x of all three vertices and as the u of the part's texture
    // coordinates, so a merged vertex can be traced back to its module.
    const std::vector<std::pair<std::string, float>> parts = {{"head", 10}, {"headB", 20}, {"torso", 30}, {"legs", 40}};
    for (const auto& part : parts)
    {
        auto g = skinTestGeometry(part.first, {part.second, 0, 0, part.second, 1, 0, part.second, 0, 1});
        // Texture coordinates (u = the part's number, v = the vertex).
        const float u = part.second;
        // Appended behind the positions, which makes it source 1, the number given to texCoord0 on
        // the next line.
        g.sources.push_back({6, 6, testsupport::bcolFloatBytes({u, 0, u, 1, u, 2})});
        g.buffers[0].texCoord0 = 1;
        doc.geometries.push_back(g);
        // Builds the controller id by raising the first letter, so "headB" becomes "skinHeadB".
        // The category entries below refer to these ids with a leading '#', and the two must
        // match.
        doc.controllers.push_back(modularTestSkin("skin" + std::string(1, static_cast<char>(std::toupper(part.first[0]))) +
                                                      part.first.substr(1),
                                                  part.first, 3));
    }
    testsupport::BcolMaterialDesc m0;
    m0.id = "m0";
    m0.effect = -1;
    testsupport::BcolMaterialDesc m1 = m0;
    m1.id = "m1";
    m1.additive = 1;
    doc.materials = {m0, m1};

    BcolInstanceDesc inst;
    inst.type = 11;
    // A category lists its name, the module shown at first and the modules to choose from. Module
    // numbers are positions in that list, so #skinHead is 0 and #skinHeadB is 1.
    BcolModularCategoryDesc head{"head", "#skinHead", {{"#skinHead", {}}, {"#skinHeadB", {}}}};
    BcolModularCategoryDesc torso{"torso", "#skinTorso", {{"#skinTorso", {}}}};
    BcolModularCategoryDesc legs{"legs", "#skinLegs", {{"#skinLegs", {}}}};
    if (legsMaterial)
        legs.modules[0].bindings.push_back(BcolMaterialBindingDesc{"", "#m1", 1});
    inst.modularSkin.categories = {head, torso, legs};
    BcolNodeDesc character;
    character.id = "character";
    character.instances.push_back(inst);
    BcolNodeDesc bone;
    bone.id = "bone";
    // The skins name their joint "j0", and this scope id is what ties the bone to them. Its
    // position of x = 1 is the shift that the skinning test expects.
    bone.scopeId = "j0";
    bone.position[0] = 1;
    // The bone is node 0 and the character node 1. The edits passed in by later tests reach the
    // categories through nodes[1], so this order must hold.
    doc.visualScenes.push_back({"scene", "Scene", {bone, character}});
    doc.scene.push_back({6, "#scene"});
    // Runs last, on the finished document, so an edit can both change existing entries and append
    // geometries or controllers.
    if (edit)
        edit(doc);
    return doc;
}

// Depth-first search that returns the first modular skin node, the start node included, or null
// when the subtree has none.
scene::ISceneNode* modularTestFind(scene::ISceneNode* node)
{
    if (node->getType() == scene::ESNT_COLLADA_MODULAR_SKIN_MESH)
        return node;
    for (scene::ISceneNode* child : node->getChildren())
        if (scene::ISceneNode* found = modularTestFind(child))
            return found;
    return nullptr;
}

std::vector<u16> modularTestIndices(scene::IMeshBuffer* b)
{
    std::vector<u16> out(b->getIndexCount());
    // An empty buffer is skipped so that memcpy is not handed a null pointer. The two bytes per
    // index assume 16-bit indices.
    if (!out.empty())
        std::memcpy(out.data(), b->getIndices(), 2 * out.size());
    return out;
}

class ColladaModularSkinTest : public colladatest::ColladaSkinFixture
{
protected:
    void build(const BcolDocument& doc)
    {
        // The counter gives each build a file name of its own, so a test that builds twice does
        // not get the first document again under the same name.
        load(doc, "modular" + std::to_string(++Builds) + ".bcol");
        Scene = Db.constructScene();
        ASSERT_NE(nullptr, Scene);
        Smgr->getRootSceneNode()->addChild(Scene);
        // The root took its own reference in addChild, so this releases the one from
        // constructScene. From here the tree is kept alive by the root alone.
        Scene->drop();
        // Brings the absolute transforms up to date before a test skins by hand, since no frame
        // has been drawn yet. Without it the bone's shift of 1 might not be there to apply.
        Smgr->getRootSceneNode()->updateAbsolutePosition(true);
        Node = dynamic_cast<CModularSkinnedMeshSceneNode*>(modularTestFind(Scene));
        ASSERT_NE(nullptr, Node);
        Mesh = Node->getModularMesh();
        ASSERT_NE(nullptr, Mesh);
    }

    // These three pointers hold no references. They are valid while the scene hangs under the
    // root, and each build sets them anew.
    scene::ISceneNode* Scene = nullptr;
    CModularSkinnedMeshSceneNode* Node = nullptr;
    scene::CColladaModularSkinnedMesh* Mesh = nullptr;
    int Builds = 0;
};

TEST_F(ColladaModularSkinTest, ModulesOfEqualMaterialMergeWithOffsetIndices)
{
    build(modularTestDocument());
    EXPECT_EQ(scene::EAC_FRUSTUM_BOX, Node->getAutomaticCulling());
    ASSERT_EQ(3u, Mesh->getSlotCount());
    EXPECT_EQ(0, Mesh->getCurrentModuleId(0));
    ASSERT_EQ(1u, Mesh->getMeshBufferCount());
    scene::IMeshBuffer* merged = Mesh->getMeshBuffer(0);
    EXPECT_TRUE(merged->IsDynamic);
    EXPECT_EQ(9u, merged->getVertexCount());
    // Each module's indices 0, 1, 2 are raised by the number of vertices merged before it: 0 for
    // the head, 3 for the torso, 6 for the legs.
    EXPECT_EQ((std::vector<u16>{0, 1, 2, 3, 4, 5, 6, 7, 8}), modularTestIndices(merged));
    // Texture coordinates were copied in module order; positions come from
    // skinning only.
    const auto& a = *static_cast<const ModularTestArrays*>(merged->getVertices());
    EXPECT_EQ(nullptr, a.Position.Data);
    ASSERT_NE(nullptr, a.TexCoord[0].Stream.Data);
    f32 uv[2];
    // Merged vertex 4 is vertex 1 of the second module, the torso, so u is its part number 30 and
    // v is 1.
    std::memcpy(uv, static_cast<const u8*>(a.TexCoord[0].Stream.Data) + 4 * a.TexCoord[0].Stream.Stride, 8);
    EXPECT_EQ(30.0f, uv[0]);
    EXPECT_EQ(1.0f, uv[1]);

    // Another material makes a buffer of its own.
    build(modularTestDocument(nullptr, true));
    ASSERT_EQ(2u, Mesh->getMeshBufferCount());
    // The head and torso still share a buffer of six vertices. The legs start a new one, so their
    // indices begin at 0 again.
    EXPECT_EQ(6u, Mesh->getMeshBuffer(0)->getVertexCount());
    EXPECT_EQ((std::vector<u16>{0, 1, 2}), modularTestIndices(Mesh->getMeshBuffer(1)));
}

TEST_F(ColladaModularSkinTest, EveryModuleSkinsIntoItsSliceAndTheNodeGivesTheBufferBack)
{
    build(modularTestDocument());
    // Taken before any buffer is prepared. The same figure after the release, and again after a
    // drawn frame, shows that the skinning memory was returned both times.
    const s32 before = getProcessBufferHeapAvailableMemory();
    // The passes run in this order: registration, then rendering, after which the merged positions
    // can be read, and finally the release further down.
    ASSERT_EQ(16u, Mesh->onPrepareBufferForRendering(scene::IColladaMesh::EPBS_REGISTRATION, driver(), 0));
    ASSERT_EQ(4u, Mesh->onPrepareBufferForRendering(scene::IColladaMesh::EPBS_RENDERING, driver(), 0));
    const auto& a = *static_cast<const ModularTestArrays*>(Mesh->getMeshBuffer(0)->getVertices());
    const float xs[3] = {10, 30, 40};
    for (u32 m = 0; m < 3; ++m)
        for (u32 v = 0; v < 3; ++v)
        {
            f32 p[3];
            // Module m owns the merged vertices from 3 * m on. For the legs, m = 2, vertex 1 is
            // merged vertex 7 with x = 40 + 1 = 41, where the extra 1 is the joint's position, and
            // y = 1.
            std::memcpy(p, static_cast<const u8*>(a.Position.Data) + (3 * m + v) * a.Position.Stride, 12);
            EXPECT_EQ(xs[m] + 1, p[0]) << m << ":" << v;
            EXPECT_EQ(v == 1 ? 1.0f : 0.0f, p[1]) << m << ":" << v;
        }
    // The modules' own streams are back as they were.
    EXPECT_EQ(nullptr, static_cast<const ModularTestArrays*>(Mesh->getModule(0)->getMeshBuffer(0)->getVertices())->Position.Data);
    Mesh->releaseProcessBuffer(driver(), 0);
    EXPECT_EQ(before, getProcessBufferHeapAvailableMemory());

    // Clearing the record leaves just the calls of the next frame. One glDrawElements is expected
    // because the three modules share a material and thus a buffer.
    Rec.clear();
    Smgr->drawAll();
    EXPECT_EQ(1u, Rec.texts("glDrawElements").size());
    EXPECT_EQ(before, getProcessBufferHeapAvailableMemory());
    // Absolute for a modular mesh with skinning off.
    Node->setIsSkinningEnabled(false);
    Node->render(reinterpret_cast<void*>(1));
    EXPECT_EQ(Node->getAbsoluteTransformation(), GL->getTransform(video::ETS_WORLD));
}

TEST_F(ColladaModularSkinTest, ChoosingAndClearingModules)
{
    build(modularTestDocument());
    scene::IMeshBuffer* merged = Mesh->getMeshBuffer(0);
    // The module already shown: nothing is rebuilt.
    EXPECT_EQ(0, Node->setCategoryModule(0, 0));
    // The same buffer address shows that choosing the current module returns 0, for success,
    // without a new merge.
    EXPECT_EQ(merged, Mesh->getMeshBuffer(0));

    EXPECT_EQ(0, Node->setCategoryModule("head", "#skinHeadB"));
    EXPECT_EQ(1, Mesh->getCurrentModuleId(0));
    EXPECT_STREQ("#skinHeadB", Mesh->getCurrentModuleName(0));
    EXPECT_EQ(9u, Mesh->getMeshBuffer(0)->getVertexCount());

    // Module -1 empties the category. Its three vertices leave the merge, 9 - 3 = 6, and the
    // module and its name read as null.
    EXPECT_EQ(0, Node->setCategoryModule(0, -1));
    EXPECT_EQ(nullptr, Mesh->getModule(0));
    EXPECT_EQ(nullptr, Mesh->getCurrentModuleName(0));
    EXPECT_EQ(6u, Mesh->getMeshBuffer(0)->getVertexCount());
    Node->setCategoryModule(1, -1);
    Node->setCategoryModule(2, -1);
    // With all three categories empty the mesh has no buffers left, and the node's material count
    // follows it down to 0.
    EXPECT_EQ(0u, Mesh->getMeshBufferCount());
    EXPECT_EQ(0u, Node->getMaterialCount());
}

TEST_F(ColladaModularSkinTest, CategoryInterfaceChecksEveryIndexAndName)
{
    testsupport::CapturingLogger log;
    build(modularTestDocument());
    EXPECT_EQ(3u, Node->getCategoryCount());
    EXPECT_STREQ("legs", Node->getCategoryName(2));
    EXPECT_EQ(nullptr, Node->getCategoryName(3));
    EXPECT_EQ(2, Node->getCategoryModuleCount(0));
    EXPECT_EQ(0, Node->getCategoryModuleCount(7));
    EXPECT_EQ(nullptr, Node->getModuleName(0, 2));
    EXPECT_EQ(nullptr, Node->getModuleName(0, -1));
    EXPECT_EQ(1, Node->getCategoryId("torso"));
    EXPECT_EQ(-1, Node->getCategoryId("arms"));
    // The number found by name is the module's position within its own category, so it means
    // nothing without that category.
    EXPECT_EQ(1, Node->getModuleId("#skinHeadB"));
    EXPECT_EQ(-1, Node->getCurrentModuleId(9));

    scene::IMeshBuffer* merged = Mesh->getMeshBuffer(0);
    // Out of range, unknown, or a module of another category: refused.
    EXPECT_EQ(-1, Node->setCategoryModule(3, 0));
    EXPECT_EQ(-1, Node->setCategoryModule(-1, 0));
    EXPECT_EQ(-1, Node->setCategoryModule(1, 1));
    // The name exists, but under head. The lookup has to stay within the given category, otherwise
    // number 1 would be applied to torso, which has a single module.
    EXPECT_EQ(-1, Node->setCategoryModule("torso", "#skinHeadB"));
    EXPECT_EQ(-1, Node->setCategoryModule("arms", "#skinHead"));
    // A refused call changes nothing: the module number stays as it was and the merged buffer is
    // the same object.
    EXPECT_EQ(0, Mesh->getCurrentModuleId(1));
    EXPECT_EQ(merged, Mesh->getMeshBuffer(0));
    EXPECT_TRUE(log.contains("CColladaModularSkinnedMesh"));
}

TEST_F(ColladaModularSkinTest, EnumerationAttributesRoundTrip)
{
    build(modularTestDocument());
    Node->setCategoryModule(0, 1);
    io::CAttributes* attributes = DUZ_NEW io::CAttributes();
    Node->serializeAttributes(attributes);
    EXPECT_STREQ("#skinHeadB", attributes->getAttributeAsEnumeration("head"));
    // The literals follow the module order of the category, with the entry for an empty category
    // last and a null to end the list. The number returned is the position in this list, so
    // #skinHeadB gives 1.
    const c8* literals[] = {"#skinHead", "#skinHeadB", "not used (-1)", nullptr};
    EXPECT_EQ(1, attributes->getAttributeAsEnumeration("head", literals));
    const c8* torso[] = {"#skinTorso", "not used (-1)", nullptr};
    EXPECT_EQ(0, attributes->getAttributeAsEnumeration("torso", torso));

    // Moves the head away from the saved state, so that finding module 1 after deserializing
    // proves it was restored from the attributes.
    Node->setCategoryModule(0, 0);
    // Overwrites the saved torso entry with the literal for an empty category, which reads back as
    // module -1. The legs entry is untouched and stays at 0.
    attributes->setAttribute("torso", "not used (-1)");
    Node->deserializeAttributes(attributes);
    EXPECT_EQ(1, Mesh->getCurrentModuleId(0));
    EXPECT_EQ(-1, Mesh->getCurrentModuleId(1));
    EXPECT_EQ(0, Mesh->getCurrentModuleId(2));
    // A name of another category clears rather than picking by index.
    attributes->setAttribute("legs", "#skinHeadB");
    Node->deserializeAttributes(attributes);
    EXPECT_EQ(-1, Mesh->getCurrentModuleId(2));
    attributes->drop();
}

TEST_F(ColladaModularSkinTest, ExtraSlotsReadNoCategoryPastTheArray)
{
    // Two extra slots are added to the three categories and give five. The negative and the huge
    // count add none, leaving three.
    for (s32 extra : {2, -5, 1 << 30})
    {
        SCOPED_TRACE(extra);
        build(modularTestDocument([extra](BcolDocument& doc) {
            doc.visualScenes[0].nodes[1].instances[0].modularSkin.extraSlots = extra;
        }));
        EXPECT_EQ(extra == 2 ? 5u : 3u, Mesh->getSlotCount());
        // Slot 3 lies past the last category, whether or not the extra slots exist. It must report
        // no module, and the next line must refuse to set one.
        EXPECT_EQ(-1, Mesh->getCurrentModuleId(3));
        EXPECT_EQ(-1, Node->setCategoryModule(3, 0));
        EXPECT_EQ(1u, Mesh->getMeshBufferCount());
        // Empties the root before the next round, so that the scenes of earlier rounds do not pile
        // up under it. Scene, Node and Mesh are not to be used until build sets them again.
        Smgr->getRootSceneNode()->removeAll();
    }
}

TEST_F(ColladaModularSkinTest, FixedStorageTooSmallIsLogged)
{
    build(modularTestDocument());
    testsupport::CapturingLogger log;
    // Under this policy the storage has a fixed maximum, here 0, so the forced rebuild cannot fit.
    // The 90 bytes asked for equal nine vertices with 8 bytes of texture coordinates (72) plus
    // nine 2-byte indices (18).
    Mesh->AllocationPolicy = 2;
    EXPECT_EQ(2, Mesh->updateBuffer(true));
    EXPECT_TRUE(log.contains("failed to allocate buffer of size 90 (max set to 0)", ELL_ERROR));
    // After the failed allocation the mesh is left with no buffers, not with the previous merge.
    EXPECT_EQ(0u, Mesh->getMeshBufferCount());
}

TEST_F(ColladaModularSkinTest, MergePastSixteenBitIndicesIsRefused)
{
    testsupport::CapturingLogger log;
    build(modularTestDocument([](BcolDocument& doc) {
        // Two modules of 40000 vertices each in one material.
        std::vector<float> positions(3 * 40000, 0.0f);
        doc.geometries.push_back(skinTestGeometry("big", positions));
        doc.controllers.push_back(modularTestSkin("skinBig", "big", 40000));
        auto& cats = doc.visualScenes[0].nodes[1].instances[0].modularSkin.categories;
        // The url and the default module are changed together, because the default is looked up by
        // name among the category's modules.
        cats[1].modules[0].url = "#skinBig";
        cats[1].defaultModule = "#skinBig";
        cats[2].modules[0].url = "#skinBig";
        cats[2].defaultModule = "#skinBig";
    }));
    EXPECT_EQ(0u, Mesh->getMeshBufferCount());
    EXPECT_TRUE(log.contains("16-bit"));
    // Without one of them the merge fits again.
    EXPECT_EQ(0, Node->setCategoryModule(2, -1));
    EXPECT_EQ(1u, Mesh->getMeshBufferCount());
}

} // namespace

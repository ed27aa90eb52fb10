#include "StockNodeScene.h"

#include "io/CAttributes.h"
#include "scene/CMeshSceneNode.h"
#include "scene/IMeshCache.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "support/TestMeshBuffer.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace duz::scene;
using testsupport::FakeVideoDriver;
using testsupport::TestMeshBuffer;

namespace
{

// A buffer of one triangle whose material has the given type.
TestMeshBuffer* meshNodeTriangle(u32 materialType, f32 x = 0.0f)
{
    const video::SColor white(255, 255, 255, 255);
    TestMeshBuffer* b = new TestMeshBuffer({video::S3DVertex(x, 0, 10, 0, 0, -1, white, 0, 0),
                                            video::S3DVertex(x + 1, 0, 10, 0, 1, 0, white, 1, 0),
                                            video::S3DVertex(x, 1, 10, 1, 0, 0, white, 0, 1)},
                                           {0, 2, 1});
    b->Material.setMaterialType(materialType);
    b->Box = core::aabbox3d<f32>(x, 0, 10, x + 1, 1, 10);
    return b;
}

// A plain mesh that may hold null buffers, as loaded meshes sometimes do.
class MeshWithGaps : public SMesh
{
public:
    ~MeshWithGaps() override
    {
        for (u32 i = MeshBuffers.size(); i-- > 0;)
            if (!MeshBuffers[i])
                MeshBuffers.erase(i);
    }
};

// A mesh of the given buffers (null entries stay null), its box around
// them all; the mesh holds the buffers.
SMesh* meshNodeMesh(std::initializer_list<TestMeshBuffer*> buffers)
{
    SMesh* mesh = new MeshWithGaps();
    for (TestMeshBuffer* b : buffers)
    {
        mesh->MeshBuffers.push_back(b);
        if (b)
            mesh->BoundingBox.addInternalBox(b->Box);
    }
    return mesh;
}

// A buffer that says its vertices are component arrays: read any other way
// than through getPosition and getNormal, they are garbage.
class ComponentTypedBuffer : public TestMeshBuffer
{
public:
    using TestMeshBuffer::TestMeshBuffer;
    video::E_VERTEX_TYPE getVertexType() const override { return video::EVT_COMPONENT_ARRAYS; }
};

class MeshSceneNodeTest : public testsupport::StockNodeScene
{
protected:
    void TearDown() override
    {
        if (Mesh)
            Mesh->drop();
        StockNodeScene::TearDown();
    }

    // The material types of the buffers drawn, in order, with the buffer.
    std::vector<std::pair<const IMeshBuffer*, u32>> drawnBuffers() const
    {
        std::vector<std::pair<const IMeshBuffer*, u32>> out;
        for (const FakeVideoDriver::DrawRecord& r : drawsOf("drawMeshBuffer"))
            out.emplace_back(r.buffer, r.material.getMaterialType());
        return out;
    }

    SMesh* Mesh = nullptr;
};

} // namespace

TEST_F(MeshSceneNodeTest, EachPassDrawsOnlyItsOwnBuffers)
{
    TestMeshBuffer* opaque = meshNodeTriangle(OpaqueType);
    TestMeshBuffer* transparent = meshNodeTriangle(TransparentType, 2);
    // No renderer for type 90: drawn as opaque.
    TestMeshBuffer* unknown = meshNodeTriangle(90, 4);
    Mesh = meshNodeMesh({opaque, transparent, unknown});
    CMeshSceneNode* node = attach(new CMeshSceneNode(Mesh, 1));
    ASSERT_EQ(3u, node->getMaterialCount());

    drawFrame();
    const std::vector<std::pair<const IMeshBuffer*, u32>> expected = {
        {opaque, OpaqueType}, {unknown, 90u}, {transparent, TransparentType}};
    EXPECT_EQ(expected, drawnBuffers());
    // The camera's two (the second refused) and the node's two.
    EXPECT_EQ(4, Manager->getParameters()->getAttributeAsInt("calls"));

    // Only opaque buffers: one registration, one draw each.
    node->getMaterial(1).setMaterialType(OpaqueType);
    drawFrame();
    EXPECT_EQ(3u, drawnBuffers().size());
    EXPECT_EQ(3, Manager->getParameters()->getAttributeAsInt("calls"));
}

TEST_F(MeshSceneNodeTest, ReadOnlyMaterialsAgainstCopies)
{
    TestMeshBuffer* buffer = meshNodeTriangle(OpaqueType);
    Mesh = meshNodeMesh({buffer});
    CMeshSceneNode* node = attach(new CMeshSceneNode(Mesh, 1));

    // Copies: the node's material decides, the buffer's change is not seen.
    node->getMaterial(0).setMaterialType(TransparentType);
    buffer->Material.setMaterialType(90);
    drawFrame();
    ASSERT_EQ(1u, drawnBuffers().size());
    EXPECT_EQ(TransparentType, drawnBuffers()[0].second);

    // Read-only: the buffer's material decides, changing the answer of
    // getMaterial changes nothing.
    node->setReadOnlyMaterials(true);
    node->getMaterial(0).setMaterialType(TransparentType);
    EXPECT_EQ(90u, buffer->Material.getMaterialType());
    drawFrame();
    ASSERT_EQ(1u, drawnBuffers().size());
    EXPECT_EQ(90u, drawnBuffers()[0].second);

    // A null mesh is ignored.
    node->setMesh(nullptr);
    EXPECT_EQ(Mesh, node->getMesh());

    // A clone keeps the mode and the copies.
    node->setReadOnlyMaterials(false);
    node->getMaterial(0).setMaterialType(7);
    node->setReadOnlyMaterials(true);
    CMeshSceneNode* copy = static_cast<CMeshSceneNode*>(node->clone());
    EXPECT_TRUE(copy->isReadOnlyMaterials());
    EXPECT_EQ(nullptr, copy->getParent());
    copy->setReadOnlyMaterials(false);
    EXPECT_EQ(7u, copy->getMaterial(0).getMaterialType());
    copy->drop();
}

TEST_F(MeshSceneNodeTest, ANullBufferCopiesTheMaterialBeforeIt)
{
    TestMeshBuffer* b1 = meshNodeTriangle(5);
    Mesh = meshNodeMesh({nullptr, b1, nullptr});
    CMeshSceneNode* node = attach(new CMeshSceneNode(Mesh, 1));
    ASSERT_EQ(3u, node->getMaterialCount());
    EXPECT_EQ(video::SMaterial(), node->getMaterial(0));
    EXPECT_EQ(5u, node->getMaterial(1).getMaterialType());
    EXPECT_EQ(5u, node->getMaterial(2).getMaterialType());
    // Null buffers are not drawn, not even by the debug views.
    node->setDebugDataVisible(0x01 | 0x02 | 0x08 | 0x20);
    drawFrame();
    for (const FakeVideoDriver::DrawRecord& r : drawsOf("drawMeshBuffer"))
        EXPECT_NE(nullptr, r.buffer);
    EXPECT_EQ(2u, drawsOf("draw3DBox").size());
}

TEST_F(MeshSceneNodeTest, HalfTransparencyOnlyInTheFirstRenderOfTheFrame)
{
    TestMeshBuffer* opaque = meshNodeTriangle(OpaqueType);
    TestMeshBuffer* transparent = meshNodeTriangle(TransparentType, 2);
    Mesh = meshNodeMesh({opaque, transparent});
    CMeshSceneNode* node = attach(new CMeshSceneNode(Mesh, 1));
    node->setDebugDataVisible(0x10);

    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        drawFrame();
        const std::vector<std::pair<const IMeshBuffer*, u32>> expected = {
            {opaque, 13u}, {transparent, 13u}, {transparent, TransparentType}};
        EXPECT_EQ(expected, drawnBuffers());
    }
}

TEST_F(MeshSceneNodeTest, DebugViewsOfAGrownMeshAndComponentVertices)
{
    const video::SColor white(255, 255, 255, 255);
    ComponentTypedBuffer* odd = new ComponentTypedBuffer(
        std::vector<video::S3DVertex>{video::S3DVertex(1, 2, 3, 0, 1, 0, white, 0, 0),
                                      video::S3DVertex(4, 5, 6, 0, 1, 0, white, 0, 0)},
        std::vector<u16>{0, 1, 0});
    odd->Material.setMaterialType(OpaqueType);
    Mesh = meshNodeMesh({meshNodeTriangle(OpaqueType)});
    CMeshSceneNode* node = attach(new CMeshSceneNode(Mesh, 1));
    // The mesh grows after the copies were made.
    Mesh->MeshBuffers.push_back(odd);
    node->setDebugDataVisible(0x02 | 0x10);
    drawFrame();

    // Half transparency reaches the new buffer with its own material.
    const std::vector<std::pair<const IMeshBuffer*, u32>> drawn = drawnBuffers();
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(odd, drawn[1].first);
    EXPECT_EQ(13u, drawn[1].second);

    // One arrow per vertex, standing on the vertex position (the normal
    // +Y keeps the arrow upright).
    std::vector<core::vector3df> feet;
    const std::vector<core::matrix4>& worlds = Driver->worldTransforms();
    for (const core::matrix4& w : worlds)
        if (!w.isIdentity())
            feet.push_back(w.getTranslation());
    const std::vector<core::vector3df> expected = {
        {0, 0, 10}, {1, 0, 10}, {0, 1, 10}, {1, 2, 3}, {4, 5, 6}};
    ASSERT_EQ(expected.size(), feet.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], feet[i]) << i;
}

TEST_F(MeshSceneNodeTest, AttributesNameTheCachedMesh)
{
    SAnimatedMesh* first = new SAnimatedMesh(meshNodeMesh({meshNodeTriangle(1)}));
    SAnimatedMesh* second = new SAnimatedMesh(meshNodeMesh({meshNodeTriangle(2), meshNodeTriangle(3)}));
    first->getMesh(0)->drop();
    second->getMesh(0)->drop();
    Manager->getMeshCache()->addMesh("first.mesh", first);
    Manager->getMeshCache()->addMesh("second.mesh", second);
    first->drop();
    second->drop();

    CMeshSceneNode* node = attach(new CMeshSceneNode(first->getMesh(0), 3));
    io::CAttributes attributes(nullptr);
    node->serializeAttributes(&attributes);
    EXPECT_STREQ("first.mesh", attributes.getAttributeAsString("Mesh").c_str());
    EXPECT_FALSE(attributes.getAttributeAsBool("ReadOnlyMaterials"));

    attributes.setAttribute("Mesh", "second.mesh");
    attributes.setAttribute("ReadOnlyMaterials", true);
    node->deserializeAttributes(&attributes);
    EXPECT_EQ(second->getMesh(0), node->getMesh());
    EXPECT_EQ(2u, node->getMaterialCount());
    EXPECT_TRUE(node->isReadOnlyMaterials());
}

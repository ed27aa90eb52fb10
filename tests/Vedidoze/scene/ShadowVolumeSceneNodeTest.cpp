// The shadow volume node against a driver with a stencil buffer: volume
// capacities, which lights cast, reuse across frames and meshes too large
// for 16-bit indices.
#include "core/DuzAlloc.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/CShadowVolumeSceneNode.h"
#include "scene/SMesh.h"
#include "support/FakeVideoDriver.h"
#include "support/TestMeshBuffer.h"
#include "video/SLight.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace duz::scene;
using testsupport::TestMeshBuffer;

namespace
{

class SvnStencilDriver : public testsupport::FakeVideoDriver
{
public:
    bool queryFeature(video::E_VIDEO_DRIVER_FEATURE feature) const override
    {
        return feature == video::EVDF_STENCIL_BUFFER;
    }
    void drawStencilShadowVolume(const core::vector3df* triangles, s32 count, bool zfail) override
    {
        Counts.push_back(count);
        First = triangles;
        LastZFail = zfail;
    }
    std::vector<s32> Counts;
    const core::vector3df* First = nullptr;
    bool LastZFail = false;
};

// One triangle in the plane z = 0 whose normal is +z: it faces a light on
// the -z side.
SMesh* svnTriangleMesh()
{
    SMesh* mesh = new SMesh();
    const video::SColor white(255, 255, 255, 255);
    TestMeshBuffer* b = new TestMeshBuffer({video::S3DVertex(0, 0, 0, 0, 0, 1, white, 0, 0),
                                            video::S3DVertex(1, 0, 0, 0, 0, 1, white, 1, 0),
                                            video::S3DVertex(0, 1, 0, 0, 0, 1, white, 0, 1)},
                                           {0, 1, 2});
    mesh->MeshBuffers.push_back(b);
    return mesh;
}

video::SLight svnLight(const core::vector3df& position, f32 radius, bool casts = true)
{
    video::SLight light;
    light.Position = position;
    light.Radius = radius;
    light.CastShadows = casts;
    return light;
}

class ShadowVolumeNodeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Driver = new SvnStencilDriver();
        Manager = new CSceneManager(Driver, nullptr, nullptr);
        Parent = new CEmptySceneNode(-1);
        Manager->addChild(Parent);
        Parent->drop();
        Mesh = svnTriangleMesh();
    }
    void TearDown() override
    {
        Mesh->drop();
        Manager->drop();
        Driver->drop();
    }

    CShadowVolumeSceneNode* shadowOf(bool zfail)
    {
        CShadowVolumeSceneNode* node = new CShadowVolumeSceneNode(Mesh, Parent, Manager, 1, zfail, 100.0f);
        node->drop();
        return node;
    }

    SvnStencilDriver* Driver = nullptr;
    CSceneManager* Manager = nullptr;
    ISceneNode* Parent = nullptr;
    SMesh* Mesh = nullptr;
};

} // namespace

TEST_F(ShadowVolumeNodeTest, SingleTriangleCapacities)
{
    Driver->addDynamicLight(svnLight(core::vector3df(0, 0, -10), 100.0f));
    for (bool caps : {false, true})
    {
        CShadowVolumeSceneNode* node = shadowOf(caps);
        EXPECT_EQ(Parent, node->getParent());
        EXPECT_EQ(ESNT_SHADOW_VOLUME, node->getType());
        node->updateShadowVolumes();
        ASSERT_EQ(1, node->getShadowVolumesUsed()) << caps;
        const CShadowVolumeSceneNode::SShadowVolume& v = node->getShadowVolume(0);
        EXPECT_EQ(15, v.size) << caps;
        EXPECT_EQ(12, v.count) << "only two quads (or the caps and one quad) fit, caps " << caps;
        if (caps)
        {
            // The front cap turned round, then the back cap pushed away from
            // the light by the light's direction times the extrusion length.
            EXPECT_EQ(core::vector3df(0, 0, 0), v.vertices[0]);
            EXPECT_EQ(core::vector3df(0, 1, 0), v.vertices[1]);
            EXPECT_EQ(core::vector3df(1, 0, 0), v.vertices[2]);
            EXPECT_EQ(core::vector3df(0, 0, 1000), v.vertices[3]);
        }
        else
        {
            // The first edge's quad: A, B, A', then B, B', A'.
            EXPECT_EQ(core::vector3df(0, 0, 0), v.vertices[0]);
            EXPECT_EQ(core::vector3df(1, 0, 0), v.vertices[1]);
            EXPECT_EQ(core::vector3df(0, 0, 1000), v.vertices[2]);
            EXPECT_EQ(core::vector3df(1, 0, 1000), v.vertices[4]);
        }

        Driver->Counts.clear();
        node->render(nullptr);
        EXPECT_EQ(std::vector<s32>{12}, Driver->Counts);
        EXPECT_EQ(caps, Driver->LastZFail);
        node->remove();
    }
}

TEST_F(ShadowVolumeNodeTest, OnlyNearShadowCastingLights)
{
    CShadowVolumeSceneNode* node = shadowOf(false);
    node->updateShadowVolumes();
    EXPECT_EQ(0, node->getShadowVolumesUsed()) << "no lights";
    Driver->Counts.clear();
    node->render(nullptr);
    EXPECT_TRUE(Driver->Counts.empty());

    // 20 away with radius 10 is exactly twice the radius: it casts; 21 does
    // not, nor does a near light that casts no shadows.
    Driver->addDynamicLight(svnLight(core::vector3df(0, 0, -21), 10.0f));
    Driver->addDynamicLight(svnLight(core::vector3df(0, 0, -5), 10.0f, false));
    Driver->addDynamicLight(svnLight(core::vector3df(0, 0, -20), 10.0f));
    node->updateShadowVolumes();
    EXPECT_EQ(1, node->getShadowVolumesUsed());

    // The parent's placement moves the light into the mesh's space: a light
    // behind the triangle there sees its back, which casts nothing.
    Driver->deleteAllDynamicLights();
    Driver->addDynamicLight(svnLight(core::vector3df(0, 0, 5), 100.0f));
    node->updateShadowVolumes();
    ASSERT_EQ(1, node->getShadowVolumesUsed());
    EXPECT_EQ(0, node->getShadowVolume(0).count);
    Parent->setPosition(core::vector3df(0, 0, 10));
    Parent->updateAbsolutePosition(false);
    node->updateShadowVolumes();
    EXPECT_EQ(12, node->getShadowVolume(0).count);
}

TEST_F(ShadowVolumeNodeTest, SecondUpdateReusesTheRecordAndTheAdjacency)
{
    Driver->addDynamicLight(svnLight(core::vector3df(0, 0, -10), 100.0f));
    CShadowVolumeSceneNode* node = shadowOf(true);
    node->updateShadowVolumes();
    ASSERT_EQ(1u, node->getShadowVolumeRecordCount());
    const core::vector3df* storage = node->getShadowVolume(0).vertices.data();
    EXPECT_EQ(1u, node->getAdjacencyRuns());
    // A lone triangle is its own neighbour on every edge.
    EXPECT_EQ((std::vector<u16>{0, 0, 0}), node->getAdjacency());

    node->updateShadowVolumes();
    EXPECT_EQ(1u, node->getShadowVolumeRecordCount());
    EXPECT_EQ(storage, node->getShadowVolume(0).vertices.data());
    EXPECT_EQ(1u, node->getAdjacencyRuns());
}

TEST_F(ShadowVolumeNodeTest, AdjacencyOfTwoTrianglesSharingAnEdge)
{
    SMesh* quad = new SMesh();
    const video::SColor white(255, 255, 255, 255);
    quad->MeshBuffers.push_back(new TestMeshBuffer({video::S3DVertex(0, 0, 0, 0, 0, 1, white, 0, 0),
                                                    video::S3DVertex(1, 0, 0, 0, 0, 1, white, 1, 0),
                                                    video::S3DVertex(0, 1, 0, 0, 0, 1, white, 0, 1),
                                                    video::S3DVertex(1, 1, 0, 0, 0, 1, white, 1, 1)},
                                                   {0, 1, 2, 2, 1, 3}));
    CShadowVolumeSceneNode* node = shadowOf(true);
    node->setShadowMesh(quad);
    quad->drop();
    node->updateShadowVolumes();
    // Edge 1-2 of the first face is edge 2-1 of the second; every other
    // edge is the face's own.
    EXPECT_EQ((std::vector<u16>{0, 1, 0, 0, 1, 1}), node->getAdjacency());
}

TEST_F(ShadowVolumeNodeTest, MeshesPastSixteenBitIndicesCastNothing)
{
    Driver->addDynamicLight(svnLight(core::vector3df(0, 0, -10), 100.0f));
    SMesh* big = new SMesh();
    std::vector<video::S3DVertex> vertices(65536);
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i].Pos = core::vector3df(static_cast<f32>(i % 256), static_cast<f32>(i / 256), 0);
    TestMeshBuffer* b = new TestMeshBuffer(vertices, {});
    b->setIndices32({65535, 1, 256});
    big->MeshBuffers.push_back(b);

    CShadowVolumeSceneNode* node = shadowOf(true);
    node->setShadowMesh(big);
    big->drop();
    node->updateShadowVolumes();
    EXPECT_EQ(0, node->getShadowVolumesUsed());
    EXPECT_EQ(0, node->getVertexCount());

    // An index past its buffer's vertices casts nothing either.
    SMesh* lying = new SMesh();
    lying->MeshBuffers.push_back(new TestMeshBuffer({video::S3DVertex(), video::S3DVertex(), video::S3DVertex()},
                                                    {0, 1, 7}));
    node->setShadowMesh(lying);
    lying->drop();
    node->updateShadowVolumes();
    EXPECT_EQ(0, node->getShadowVolumesUsed());
}

TEST_F(ShadowVolumeNodeTest, LightAtTheParentsOrigin)
{
    // Faces are judged against a tiny fixed direction: the triangle (normal
    // +z) then faces away; turned round, it faces the light, and its edges
    // are "extruded" by nothing while the back cap moves by that direction.
    Driver->addDynamicLight(svnLight(core::vector3df(0, 0, 0), 100.0f));
    CShadowVolumeSceneNode* node = shadowOf(true);
    node->updateShadowVolumes();
    ASSERT_EQ(1, node->getShadowVolumesUsed());
    EXPECT_EQ(0, node->getShadowVolume(0).count);

    SMesh* turned = new SMesh();
    const video::SColor white(255, 255, 255, 255);
    turned->MeshBuffers.push_back(new TestMeshBuffer({video::S3DVertex(0, 0, 0, 0, 0, -1, white, 0, 0),
                                                      video::S3DVertex(0, 1, 0, 0, 0, -1, white, 0, 1),
                                                      video::S3DVertex(1, 0, 0, 0, 0, -1, white, 1, 0)},
                                                     {0, 1, 2}));
    node->setShadowMesh(turned);
    turned->drop();
    node->updateShadowVolumes();
    const CShadowVolumeSceneNode::SShadowVolume& v = node->getShadowVolume(0);
    ASSERT_EQ(12, v.count);
    EXPECT_EQ(core::vector3df(-0.0001f, -0.0001f, -0.0001f), v.vertices[3]);
    // The first edge's quad: A, B and A' = A.
    EXPECT_EQ(v.vertices[6], v.vertices[8]);
}

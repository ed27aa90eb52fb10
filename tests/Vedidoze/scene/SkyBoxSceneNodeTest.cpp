// The sky box over the fake driver: its face table, registration in the
// sky-box pass with the face numbers, faces drawn around the camera (and
// untextured ones skipped), and the one image an orthogonal camera paints:
// the face a perspective camera would see ahead.
#include "StockNodeScene.h"

#include "scene/CSkyBoxSceneNode.h"
#include "support/FakeTexture.h"
#include "video/EMaterialFlags.h"

namespace
{

using namespace duz;
using namespace duz::scene;
using testsupport::FakeTexture;

// Checks the sky box through its own getters and through what the fake driver recorded while
// drawing. The fixture makes six named textures before each test, and box() hands them to the
// scene manager. The first test reads face order, materials and vertices without rendering. The
// other two move or turn the shared Camera, render, and compare the recorded vertex draws or
// stretched images. The node belongs to the scene, while the fixture keeps its own reference to
// each texture until TearDown.
class SkyBoxSceneNodeTest : public testsupport::StockNodeScene
{
protected:
    void SetUp() override
    {
        StockNodeScene::SetUp();
        // The order matches the arguments of addSkyBoxSceneNode, since box() passes f[0] to f[5]
        // straight through. The order table and the orthogonal cases rely on these positions and
        // names.
        const char* names[6] = {"top", "bottom", "left", "right", "front", "back"};
        for (u32 i = 0; i < 6; ++i)
            Faces[i] = new FakeTexture(names[i], core::dimension2d<s32>(32, 32));
    }
    void TearDown() override
    {
        // Gives back the reference that new created in SetUp; the node holds its own on the
        // textures it uses.
        for (FakeTexture* t : Faces)
            t->drop();
        StockNodeScene::TearDown();
    }
    CSkyBoxSceneNode* box(bool withTextures = true)
    {
        FakeTexture* const* f = Faces;
        if (!withTextures)
            return static_cast<CSkyBoxSceneNode*>(
                Manager->addSkyBoxSceneNode(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
        return static_cast<CSkyBoxSceneNode*>(Manager->addSkyBoxSceneNode(f[0], f[1], f[2], f[3], f[4], f[5]));
    }
    FakeTexture* Faces[6] = {};
};

TEST_F(SkyBoxSceneNodeTest, FacesMaterialsAndType)
{
    CSkyBoxSceneNode* node = box();
    EXPECT_EQ(static_cast<u32>(0x5F796B73), static_cast<u32>(node->getType()));
    EXPECT_EQ(EAC_OFF, node->getAutomaticCulling());
    EXPECT_EQ(6u, node->getMaterialCount());
    // Front, left, back, right, top, bottom.
    const u32 order[6] = {4, 2, 5, 3, 0, 1};
    // order[k] turns a face number into an index in Faces: face 0 must carry Faces[4], "front",
    // and face 5 must carry Faces[1], "bottom".
    for (u32 k = 0; k < 6; ++k)
    {
        const video::SMaterial& m = node->getMaterial(k);
        EXPECT_EQ(Faces[order[k]], m.getTexture(0)) << k;
        EXPECT_FALSE(m.getFlag(video::EMF_LIGHTING));
        EXPECT_FALSE(m.getFlag(video::EMF_ZBUFFER));
        EXPECT_FALSE(m.getFlag(video::EMF_ZWRITE_ENABLE));
        EXPECT_TRUE(m.getFlag(video::EMF_BACK_FACE_CULLING));
        // Clamping is read from the texture, not the material. With repeat, filtering at a face's
        // border would blend in the opposite edge and show a seam.
        EXPECT_EQ(video::ETW_CLAMP, Faces[order[k]]->getWrapS());
        EXPECT_EQ(video::ETW_CLAMP, Faces[order[k]]->getWrapT());
    }
    // Face 1 (left) lies at x = +10 facing -x; face 5 (bottom) at y = -10.
    const video::S3DVertex* left = node->getFaceVertices(1);
    for (u32 i = 0; i < 4; ++i)
    {
        // The box reaches 10 units from its centre, and the normal points inward because the faces
        // are seen from inside.
        EXPECT_EQ(10.0f, left[i].Pos.X);
        EXPECT_EQ(core::vector3df(-1, 0, 0), left[i].Normal);
        EXPECT_EQ(-10.0f, node->getFaceVertices(5)[i].Pos.Y);
    }
    EXPECT_EQ(core::vector2df(0, 0), node->getFaceVertices(5)[0].TCoords);
    EXPECT_EQ(core::vector2df(1, 1), node->getFaceVertices(0)[0].TCoords);
    // Beyond the six faces: the base's answer, not past the array.
    EXPECT_NE(&node->getMaterial(0), &node->getMaterial(6));

    // The clone comes with a reference owned by the caller, hence the drop after checking that
    // face 0 still has the front texture.
    ISceneNode* copy = node->clone(nullptr, nullptr);
    EXPECT_EQ(Faces[4], copy->getMaterial(0).getTexture(0));
    copy->drop();
    EXPECT_NE(nullptr, Manager->addSceneNode("skyBox"));
}

TEST_F(SkyBoxSceneNodeTest, FacesAreDrawnAroundTheCameraInTheSkyBoxPass)
{
    CSkyBoxSceneNode* node = box();
    // Node and camera stand at different places, so a translation of (5, 6, 7) can only come from
    // the camera.
    node->setPosition(core::vector3df(100, 0, 0));
    Camera->setPosition(core::vector3df(5, 6, 7));
    drawFrame();
    const std::vector<testsupport::FakeVideoDriver::DrawRecord> draws = drawsOf("drawVertexPrimitiveList");
    ASSERT_EQ(6u, draws.size());
    for (u32 k = 0; k < 6; ++k)
    {
        EXPECT_EQ(node->getFaceVertices(k), draws[k].vertices) << k;
        EXPECT_EQ(4u, draws[k].vertexCount);
        // A fan over four corners gives two triangles, (0, 1, 2) and (0, 2, 3).
        EXPECT_EQ(2u, draws[k].primitiveCount);
        EXPECT_EQ(static_cast<u32>(EPT_TRIANGLE_FAN), draws[k].primitiveType);
        EXPECT_EQ(core::vector3df(5, 6, 7), draws[k].world.getTranslation());
    }

    // Untextured faces are skipped; a hidden box draws nothing.
    node->remove();
    CSkyBoxSceneNode* bare = box(false);
    drawFrame();
    EXPECT_TRUE(drawsOf("drawVertexPrimitiveList").empty());
    bare->setVisible(false);
    drawFrame();
    EXPECT_TRUE(Driver->draws().empty() || drawsOf("drawVertexPrimitiveList").empty());
}

// With an orthogonal camera one image is painted: the face ahead.
TEST_F(SkyBoxSceneNodeTest, OrthogonalCameraPaintsTheFaceAhead)
{
    box();
    // The matrix is a plain identity; the second argument is what marks the camera as orthogonal.
    Camera->setProjectionMatrix(core::matrix4(), true);
    struct Case
    {
        core::vector3df dir;
        const char* texture;
    };
    // "left" is expected for +X because that face lies at x = +10. The last case is a tie between
    // all three axes, which X wins.
    const Case cases[] = {
        {core::vector3df(0, 0, 1), "back"},   {core::vector3df(0, 0, -1), "front"},
        {core::vector3df(1, 0, 0), "left"},   {core::vector3df(-1, 0, 0), "right"},
        {core::vector3df(0, 1, 0), "top"},    {core::vector3df(0, -1, 0), "bottom"},
        {core::vector3df(1, 1, 1), "left"},
    };
    for (const Case& c : cases)
    {
        Camera->setTarget(Camera->getAbsolutePosition() + c.dir);
        Driver->clearDraws();
        // Counting from here makes each case prove that it added exactly one image, and the ASSERT
        // keeps back() from reading an empty list.
        const size_t before = Driver->stretchedImages().size();
        Manager->update(0, false);
        Manager->drawAll();
        ASSERT_EQ(before + 1, Driver->stretchedImages().size()) << c.texture;
        const testsupport::FakeVideoDriver::StretchedImage& img = Driver->stretchedImages().back();
        EXPECT_EQ(c.texture, img.texture);
        EXPECT_EQ(core::rect<s32>(0, 0, 32, 32), img.source);
        EXPECT_EQ(-1, img.dest.UpperLeftCorner.X);
        EXPECT_FALSE(img.alpha);
        EXPECT_TRUE(drawsOf("drawVertexPrimitiveList").empty());
    }
}

} // namespace

// Blitz3D models from B3dBuilder fixtures: brushes into materials, nested
// nodes placing vertices, shared vertices, computed normals, bone weights,
// keys, and the damaged and hostile files.
#include "LoaderTestSupport.h"

#include "scene/CSkinnedMesh.h"
#include "scene/loaders/CB3DMeshFileLoader.h"
#include "support/B3dBuilder.h"
#include "support/CapturingLogger.h"
#include "support/HostileInput.h"
#include "support/TempDir.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace loadertest;
using testsupport::B3dBuilder;

namespace
{

// Three corners of x, y and z, with no normals or texture coordinates, so it goes with a vertices
// call whose flags and set counts are 0.
const std::vector<float> kB3dTriangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// Gives each test its own loader, scene services and captured log, so textures and messages do not
// carry over from one test to another.
class B3dLoading : public ::testing::Test
{
protected:
    // A refused file gives null, and the cast keeps it null, so tests can compare the result
    // directly. A mesh that is returned belongs to the caller, who must drop it.
    scene::CSkinnedMesh* load(const B3dBuilder& b, const char* name = "models/thing.b3d")
    {
        return static_cast<scene::CSkinnedMesh*>(loadBytes(loader, bytesOf(b.bytes()), name));
    }

    // A file of the textures and one brush, and a triangle drawn with it.
    scene::CSkinnedMesh* loadBrush(const std::vector<std::pair<std::string, int>>& textures, int count,
                                   const std::vector<float>& rgbaShine, int blend, int fx,
                                   const std::vector<int>& ids)
    {
        B3dBuilder b;
        // The 1 is the file version. Chunks nest, so each begin needs its own end, in reverse
        // order.
        b.begin("BB3D").s32(1);
        b.begin("TEXS");
        // The name "blend5.png" selects blend mode 5 for a texture; other names get 2. That lets a
        // case choose the blend without another parameter.
        for (const auto& t : textures)
            b.texture(t.first, t.second, t.first == "blend5.png" ? 5 : 2);
        b.end();
        // The count stands before the brushes and says how many texture ids each brush record
        // holds, so ids must have that many entries.
        b.begin("BRUS").s32(count).brush("b", rgbaShine, blend, fx, ids).end();
        b.begin("NODE").node("n", {0, 0, 0});
        // The mesh uses brush 0, and the triangles give -1, meaning no brush of their own, so they
        // are drawn with the mesh's brush.
        b.begin("MESH").s32(0).vertices(0, 0, 0, kB3dTriangle).triangles(-1, {0, 1, 2}).end();
        b.end().end();
        return load(b);
    }

    // The loader is constructed from services, and members are built in the order they are
    // declared, so services has to stay above it.
    LoaderServices services;
    testsupport::CapturingLogger log;
    scene::CB3DMeshFileLoader loader{services.SceneManager};
};

} // namespace

TEST_F(B3dLoading, NamesAndHeader)
{
    EXPECT_TRUE(loader.isALoadableFileExtension("a/b.b3d"));
    // The extension may stand anywhere in the name, and its case counts: "x.b3d.bak" is taken and
    // "A.B3D" is not.
    EXPECT_TRUE(loader.isALoadableFileExtension("x.b3d.bak"));
    EXPECT_FALSE(loader.isALoadableFileExtension("A.B3D"));
    EXPECT_EQ(loader.createMesh(nullptr), nullptr);

    B3dBuilder notB3d;
    // Only the first letter of the tag is wrong; the rest is a well-formed chunk, so the refusal
    // is due to the tag.
    notB3d.begin("XB3D").s32(1).end();
    EXPECT_EQ(load(notB3d, "wrong.b3d"), nullptr);
    EXPECT_TRUE(log.contains("File is not a b3d file. Loading failed (No header found)"));
    EXPECT_TRUE(log.contains("wrong.b3d"));
}

TEST_F(B3dLoading, BrushesBecomeMaterials)
{
    // Each row is a brush and the material it must become. Texture flags 2, 4 and 64 give alpha
    // channel, masked and sphere map; of these only the alpha channel turns depth writing off.
    // Flag 65536 puts a lone texture in the second layer, which makes a lightmap without lighting,
    // but with a further id of -1 the texture moves up to the first layer and the result is solid.
    // Id 7 with a single texture counts as no texture.
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, int>> textures;
        int count;
        float alpha;
        int fx;
        std::vector<int> ids;
        u32 type;
        bool lighting, zwrite;
    } cases[] = {
        {"no texture", {}, 0, 1, 0, {}, video::EMT_SOLID, true, true},
        {"no texture, alpha 0.5", {}, 0, 0.5f, 0, {}, video::EMT_TRANSPARENT_VERTEX_ALPHA, true, false},
        {"alpha channel", {{"a.png", 2}}, 1, 1, 0, {0}, video::EMT_TRANSPARENT_ALPHA_CHANNEL, true, false},
        {"masked", {{"a.png", 4}}, 1, 1, 0, {0}, video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF, true, true},
        {"sphere map", {{"a.png", 64}}, 1, 1, 0, {0}, video::EMT_SPHERE_MAP, true, true},
        {"two textures", {{"a.png", 0}, {"b.png", 0}}, 2, 1, 0, {0, 1}, video::EMT_LIGHTMAP, false, true},
        {"second blend 5", {{"a.png", 0}, {"blend5.png", 0}}, 2, 1, 0, {0, 1}, video::EMT_LIGHTMAP_M2, false, true},
        {"second layer flag alone", {{"a.png", 65536}}, 1, 1, 0, {0}, video::EMT_LIGHTMAP, false, true},
        {"second layer flag, then closed up", {{"a.png", 65536}}, 2, 1, 0, {0, -1}, video::EMT_SOLID, true, true},
        {"full-bright", {}, 0, 1, 1, {}, video::EMT_SOLID, false, true},
        {"a brush id past the textures", {{"a.png", 2}}, 1, 1, 0, {7}, video::EMT_SOLID, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        scene::CSkinnedMesh* mesh = loadBrush(c.textures, c.count, {1, 0.5f, 0, c.alpha, 3}, 1, c.fx, c.ids);
        ASSERT_NE(mesh, nullptr);
        const video::SMaterial& m = mesh->getMeshBuffer(0)->getMaterial();
        EXPECT_EQ(m.getMaterialType(), c.type);
        EXPECT_EQ(m.getFlag(video::EMF_LIGHTING), c.lighting);
        EXPECT_EQ(m.getFlag(video::EMF_ZWRITE_ENABLE), c.zwrite);
        EXPECT_EQ(m.getShininess(), 3);
        EXPECT_EQ(m.getDiffuseColor().getRed(), 255u);
        // 0.5 * 255 is 127.5, and the fraction is cut off rather than rounded.
        EXPECT_EQ(m.getDiffuseColor().getGreen(), 127u);
        mesh->drop();
    }

    // fx 16: both sides; fx 2 and 32 change nothing. Colours past 1 are
    // held at 255, not wrapped.
    scene::CSkinnedMesh* mesh = loadBrush({}, 0, {2, -1, 1.5f, 1, 0}, 1, 16 | 2 | 32, {});
    ASSERT_NE(mesh, nullptr);
    const video::SMaterial& m = mesh->getMeshBuffer(0)->getMaterial();
    EXPECT_FALSE(m.getFlag(video::EMF_BACK_FACE_CULLING));
    EXPECT_TRUE(m.getFlag(video::EMF_LIGHTING));
    // The brush colour 2, -1, 1.5 becomes 255, 0, 255, and alpha 1 becomes 255. SColor takes alpha
    // first.
    EXPECT_EQ(m.getDiffuseColor(), video::SColor(255, 255, 0, 255));
    EXPECT_EQ(m.getAmbientColor(), m.getDiffuseColor());
    mesh->drop();
}

TEST_F(B3dLoading, TexturesLoadBesideTheModelAndWarnOnceAboutExtraIds)
{
    // The texture is loadable only beside the model "models/thing.b3d". The file names it under
    // "c:\art", so the loader must drop that folder and look next to the model.
    services.Driver->addLoadableName("models/wall.png");
    B3dBuilder b;
    b.begin("BB3D").s32(1);
    // Flags 16 and 32 clamp the two texture directions. The blend mode is 2, and the last two
    // numbers are the scales, 2 and 3.
    b.begin("TEXS").texture("c:\\art\\wall.png", 16 | 32, 2, 2, 3).end();
    b.begin("BRUS").s32(5);
    // Five ids are one more than a material takes, and the fifth names a real texture, so it has
    // to be dropped with a warning. The second brush repeats the mistake, yet the warning must
    // appear once for the file.
    b.brush("one", {1, 1, 1, 1, 0}, 1, 0, {0, -1, -1, -1, 0});
    b.brush("two", {1, 1, 1, 1, 0}, 1, 0, {0, -1, -1, -1, 0});
    b.end();
    b.begin("NODE").node("n", {0, 0, 0});
    // One set of two coordinates makes five floats a vertex: x, y, z, u, v. The first vertex has u
    // and v at 0.5, which the scales turn into 1.0 and 1.5.
    b.begin("MESH").s32(-1).vertices(0, 1, 2, {0, 0, 0, 0.5f, 0.5f, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    // These triangles name brush 1 themselves, since the mesh gives -1 for none.
    b.triangles(1, {0, 1, 2}).end();
    b.end().end();
    scene::CSkinnedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    int warnings = 0;
    for (const testsupport::CapturingLogger::Line& line : log.lines())
        warnings += line.text.find("Too many textures used in one material") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    video::ITexture* t = mesh->getMeshBuffer(0)->getMaterial().getTexture(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getWrapS(), video::ETW_CLAMP);
    EXPECT_EQ(t->getWrapT(), video::ETW_CLAMP);
    // Texture coordinates scaled by the texture's scale.
    EXPECT_EQ(mesh->getMeshBuffer(0)->getTCoords(0, 0), core::vector2df(1.0f, 1.5f));
    mesh->drop();
}

// Exporters write a BRUS chunk holding only its texture count when a model
// has no brushes; the rest of the file still loads.
TEST_F(B3dLoading, BrushChunkWithACountAndNoBrush)
{
    B3dBuilder b;
    b.begin("BB3D").s32(1);
    b.begin("TEXS").texture("skin.png", 1).end();
    // The chunk ends right after the count, so the loader must look at the bytes left before it
    // reads a brush.
    b.begin("BRUS").s32(1).end();
    b.begin("NODE").node("quad", {0, 0, 0});
    b.begin("MESH").s32(-1);
    b.vertices(0, 1, 2, {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 0, 1});
    b.triangles(-1, {0, 1, 2, 0, 2, 3}).end();
    b.end().end();
    scene::CSkinnedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getIndexCount() / 3, 2u);
    // With no brush to use, the triangles fall back to a plain solid material.
    EXPECT_EQ(mesh->getMeshBuffer(0)->getMaterial().getMaterialType(), video::EMT_SOLID);
    mesh->drop();

    // A second reader finds the same triangles.
    testsupport::TempDir dir;
    EXPECT_EQ(secondReaderFaces(dir.write("quad.b3d", b.bytes())), 2);
}

TEST_F(B3dLoading, NestedNodesPlaceTheirVertices)
{
    B3dBuilder b;
    b.begin("BB3D").s32(1);
    b.begin("NODE").node("root", {10, 0, 0});
    // Moved up by 5 and doubled in size, inside a root moved by 10 along x.
    b.begin("NODE").node("child", {0, 5, 0}, {2, 2, 2});
    b.begin("MESH").s32(-1).vertices(0, 0, 0, kB3dTriangle).triangles(-1, {0, 1, 2}).end();
    b.end();
    b.begin("ANIM").s32(0).s32(10).f32(30).end();
    // A chunk of an unknown kind has to be skipped by its size. It is logged but does not make the
    // load fail.
    b.begin("ZZZZ").s32(5).end();
    b.end().end();
    scene::CSkinnedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getJointCount(), 2u);
    // Joints are listed parent first, so the root is 0 and the child is 1.
    const scene::ISkinnedMesh::SJoint* child = mesh->getAllJoints()[1];
    EXPECT_STREQ(mesh->getJointName(1), "child");
    EXPECT_EQ(child->GlobalMatrix.getTranslation(), core::vector3df(10, 5, 0));
    // Vertex 1 is (1, 0, 0) in the file. Scaled by 2 it is (2, 0, 0), the child moves it to (2, 5,
    // 0) and the root to (12, 5, 0), so positions in the buffer are already global.
    EXPECT_EQ(mesh->getMeshBuffer(0)->getPosition(1), core::vector3df(12, 5, 0));
    // No normals in the file: from the triangle, of length 1.
    EXPECT_NEAR(mesh->getMeshBuffer(0)->getNormal(0).getLength(), 1.0f, 1e-5f);
    EXPECT_TRUE(log.contains("Unknown chunk found in node chunk - skipping"));
    mesh->drop();
}

TEST_F(B3dLoading, SharedVerticesWeightsAndKeys)
{
    B3dBuilder b;
    b.begin("BB3D").s32(1);
    b.begin("NODE").node("n", {0, 0, 0});
    b.begin("MESH").s32(-1).vertices(0, 0, 0, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    // Two sets of triangles over the same vertices give two buffers, each with its own copies. The
    // second set lists 0, 2, 1, so file vertex 2 is number 1 in buffer 1.
    b.triangles(-1, {0, 1, 2}).triangles(-1, {0, 2, 1}).end();
    // Pairs of vertex id and weight, for the ids 2, 3 and 99.
    b.begin("BONE").s32(2).f32(1).s32(3).f32(1).s32(99).f32(1).end();
    // Flags 7 = 1 + 2 + 4 announce position, scale and rotation. Then come frame 0, position (1,
    // 2, 3), scale (1, 1, 1) and the rotation with w first.
    b.begin("KEYS").s32(7).s32(0).f32(1).f32(2).f32(3).f32(1).f32(1).f32(1).f32(1).f32(0).f32(0).f32(0).end();
    b.end().end();
    scene::CSkinnedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshBufferCount(), 2u);
    EXPECT_EQ(mesh->getMeshBuffer(1)->getVertexCount(), 3u);
    EXPECT_TRUE(log.contains("different meshbuffers linking to the same vertex"));
    EXPECT_TRUE(log.contains("Weight has bad vertex id"));
    const scene::ISkinnedMesh::SJoint* joint = mesh->getAllJoints()[0];
    // Vertex 2 follows its last copy (buffer 1); vertex 3 is in no buffer and
    // id 99 in no table: their weights go.
    ASSERT_EQ(joint->Weights.size(), 1u);
    EXPECT_EQ(joint->Weights[0].buffer_id, 1u);
    EXPECT_EQ(joint->Weights[0].vertex_id, 1u);
    ASSERT_GE(joint->PositionKeys.size(), 1u);
    EXPECT_EQ(joint->PositionKeys[0].position, core::vector3df(1, 2, 3));
    ASSERT_GE(joint->RotationKeys.size(), 1u);
    // The file holds 1, 0, 0, 0 with w in front, while the quaternion takes w last, so the loader
    // has to reorder the parts.
    EXPECT_EQ(joint->RotationKeys[0].rotation, core::quaternion(0, 0, 0, 1));
    EXPECT_EQ(joint->ScaleKeys.size(), joint->PositionKeys.size());
    mesh->drop();
}

TEST_F(B3dLoading, RefusedFiles)
{
    // Wraps a damaged piece in an otherwise sound file and node, so the refusal can only come from
    // that piece.
    const auto file = [](const std::function<void(B3dBuilder&)>& insideNode) {
        B3dBuilder b;
        b.begin("BB3D").s32(1);
        b.begin("NODE").node("n", {0, 0, 0});
        insideNode(b);
        b.end().end();
        return b;
    };
    const struct
    {
        const char* what;
        B3dBuilder bytes;
        const char* message;
    } cases[] = {
        {"an illegal vertex index",
         file([](B3dBuilder& b) { b.begin("MESH").s32(-1).vertices(0, 0, 0, kB3dTriangle).triangles(-1, {0, 1, 3}).end(); }),
         "Illegal vertex index found"},
        {"a vertex id at the top of its range, after another mesh's vertices",
         file([](B3dBuilder& b) {
             b.begin("MESH").s32(-1).vertices(0, 0, 0, kB3dTriangle).triangles(-1, {0, 1, 2}).end();
             // The first mesh already has 3 vertices. Adding them to 0x7fffffff overflows a signed
             // 32-bit index, so the id has to be checked before the sum is made.
             b.begin("MESH").s32(-1).vertices(0, 0, 0, kB3dTriangle).triangles(-1, {0x7fffffff, 0, 1}).end();
         }),
         "Illegal vertex index found"},
        {"three coordinate sets",
         file([](B3dBuilder& b) { b.begin("MESH").s32(-1).vertices(0, 3, 2, {}).end(); }),
         "tex_coord_sets or tex_coord_set_size too big"},
        {"a negative set size",
         file([](B3dBuilder& b) { b.begin("MESH").s32(-1).vertices(0, 1, -1, {}).end(); }),
         "tex_coord_sets or tex_coord_set_size too big"},
        {"a negative chunk size", file([](B3dBuilder& b) { b.header("MESH", -4); }), "negative size"},
        {"a chunk past its parent", file([](B3dBuilder& b) { b.header("MESH", 4000); }), "past the chunk around it"},
        {"a huge brush texture count",
         [] {
             B3dBuilder b;
             // At four bytes an id, 0x40000000 ids take 2^32 bytes, which is 0 in 32-bit
             // arithmetic. A size check done that way would let the count pass.
             b.begin("BB3D").s32(1).begin("BRUS").s32(0x40000000).brush("b", {1, 1, 1, 1, 0}, 1, 0, {}).end().end();
             return b;
         }(),
         "brush texture count"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared for each row, so a message left by an earlier row cannot satisfy the checks
        // below.
        log.clear();
        EXPECT_EQ(load(c.bytes, "bad.b3d"), nullptr);
        EXPECT_TRUE(log.contains(c.message));
        EXPECT_TRUE(log.contains("bad.b3d"));
    }

    // Nodes nested past the limit.
    B3dBuilder deep;
    deep.begin("BB3D").s32(1);
    // Counting up to and including kMaxNodeDepth opens one node more than that number, and the
    // loop below closes just as many.
    for (u32 i = 0; i <= scene::CB3DMeshFileLoader::kMaxNodeDepth; ++i)
        deep.begin("NODE").node("n", {0, 0, 0});
    for (u32 i = 0; i <= scene::CB3DMeshFileLoader::kMaxNodeDepth; ++i)
        deep.end();
    deep.end();
    EXPECT_EQ(load(deep), nullptr);
    EXPECT_TRUE(log.contains("nested too deep"));

    // A failed load leaves nothing behind: the next file starts afresh.
    services.Driver->addLoadableName("models/a.png");
    scene::CSkinnedMesh* mesh = loadBrush({}, 0, {1, 1, 1, 1, 0}, 1, 0, {});
    ASSERT_NE(mesh, nullptr);
    // The brush names no texture, so anything in slot 0 would be state left by the failed loads.
    EXPECT_EQ(mesh->getMeshBuffer(0)->getMaterial().getTexture(0), nullptr);
    mesh->drop();
}

TEST_F(B3dLoading, HostileInput)
{
    // Puts many features into one file: two textures, a half-transparent brush, a rotated node,
    // normals, colours, bones, and a child node with keys.
    B3dBuilder b;
    b.begin("BB3D").s32(1);
    b.begin("TEXS").texture("a.png", 2).texture("b.png", 65536).end();
    // fx 17 is 1 + 16, full-bright and both sides.
    b.begin("BRUS").s32(2).brush("b", {1, 1, 1, 0.5f, 0}, 1, 17, {0, 1}).end();
    // The rotation has w first and length 1: 0.8 * 0.8 + 0.6 * 0.6 = 1.
    b.begin("NODE").node("root", {1, 2, 3}, {1, 1, 1}, {0.8f, 0, 0.6f, 0});
    // Flags 3 add a normal and a colour, and two sets of two coordinates follow, so each vertex
    // has 3 + 3 + 4 + 4 = 14 floats, one row each.
    b.begin("MESH").s32(0).vertices(3, 2, 2, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0.5f, 0.5f,
                                               1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0.5f, 0.5f,
                                               0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0.5f, 0.5f});
    b.triangles(0, {0, 1, 2}).end();
    b.begin("BONE").s32(0).f32(0.5f).s32(1).f32(1).end();
    b.begin("NODE").node("child", {0, 1, 0});
    b.begin("KEYS").s32(7).s32(1).f32(0).f32(0).f32(0).f32(1).f32(1).f32(1).f32(1).f32(0).f32(0).f32(0).end();
    b.begin("BONE").s32(2).f32(1).end();
    b.end();
    b.end().end();
    // The undamaged file has to load first; otherwise the hostile run could be refused early and
    // never reach the code behind it.
    scene::CSkinnedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    // Two coordinate sets need the vertex type with two.
    EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexType(), video::EVT_2TCOORDS);
    mesh->drop();
    log.clear();
    EXPECT_TRUE(testsupport::checkHostileInput(loader, b.bytes(), "hostile.b3d"));
}

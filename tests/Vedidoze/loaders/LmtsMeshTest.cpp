// LMTS files from builder fixtures: the four tags, per-kind texture
// numbering, the texture path joined as written, normals, and the range
// checks on subsets and ids.
#include "LoaderTestSupport.h"

#include "io/IAttributes.h"
#include "scene/loaders/CLMTSMeshFileLoader.h"
#include "support/CapturingLogger.h"
#include "support/HostileInput.h"
#include "support/LevelBuilders.h"
#include "support/TempDir.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace duz;
using namespace loadertest;
using testsupport::LmtsBuilder;

namespace
{

// Each vertex is a position followed by two pairs of texture coordinates, the first of which is
// read back as layer 0. z moves the whole triangle, so a test can tell which one a buffer was
// built from.
std::array<LmtsBuilder::Vertex, 3> lmtsTriangle(float z = 0)
{
    return {{{0, 0, z, 0, 0, 0.5f, 0.5f}, {1, 0, z, 1, 0, 1, 0.5f}, {0, 1, z, 0, 1, 0.5f, 1}}};
}

class LmtsLoading : public ::testing::Test
{
protected:
    scene::IAnimatedMesh* load(const LmtsBuilder& b) { return loadBytes(loader, bytesOf(b.build()), "level.lmts"); }
    // The reference points into the mesh, so it must not be used after the mesh is dropped.
    static const video::SMaterial& material(scene::IAnimatedMesh* mesh, u32 i)
    {
        return mesh->getMesh(0)->getMeshBuffer(i)->getMaterial();
    }

    LoaderServices services;
    testsupport::CapturingLogger log;
    testsupport::TempDir dir;
    // The loader gets the scene manager's own parameters, which is why a test can still set
    // LMTS_TexturePath after the fixture has built the loader. services has to be declared above
    // it.
    scene::CLMTSMeshFileLoader loader{services.FileSystem, services.Driver, services.SceneManager->getParameters()};
};

} // namespace

TEST_F(LmtsLoading, EachTagHasItsMessage)
{
    struct Case
    {
        const char* what;
        std::function<void(LmtsBuilder&)> damage;
        const char* message;
    };
    const Case cases[] = {
        {"header", [](LmtsBuilder& b) { b.magic = "LMTX"; }, "LMTS ERROR: wrong header magic id!"},
        {"textures", [](LmtsBuilder& b) { b.textTag = "TEXX"; }, "LMTS ERROR: wrong texture magic id!"},
        {"subsets", [](LmtsBuilder& b) { b.subsetTag = "SUBX"; }, "LMTS ERROR: wrong subset magic id!"},
        {"triangles", [](LmtsBuilder& b) { b.triangleTag = "TRIX"; }, "LMTS ERROR: wrong triangle magic id!"},
    };
    for (const Case& c : cases)
    {
        log.clear();
        LmtsBuilder b;
        // A subset is its first triangle, its triangle count, a texture id and a light map id.
        // Apart from the one tag that damage changes, the file is whole, so the message can only
        // come from that tag.
        b.subsets = {{0, 1, 0, 0}};
        b.triangles = {lmtsTriangle()};
        c.damage(b);
        EXPECT_EQ(load(b), nullptr) << c.what;
        EXPECT_EQ(log.count(c.message), 1u) << c.what;
    }
}

TEST_F(LmtsLoading, TexturesAreNumberedPerKind)
{
    const std::string path = dir.path() + "/";
    // The driver gives texture names back in lower case, so the expected path is lowered too.
    std::string lowerPath = path;
    for (char& c : lowerPath)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* name : {"a.jpg", "b.jpg", "lm.png"})
    {
        dir.write(name, "x");
        services.Driver->addLoadableName(path + name);
    }
    // The path ends in a slash of its own, because the loader adds none between it and the file
    // name.
    services.SceneManager->getParameters()->setAttribute("LMTS_TexturePath", path.c_str());

    LmtsBuilder b;
    b.textures = {{"a.jpg", 0}, {"b.jpg", 0}, {"lm.png", 1}};
    // Ids count through the whole texture list: in the first subset 1 is b.jpg and 2 is lm.png. In
    // the second, 65535 names no entry, so there is no light map. The third swaps the kinds,
    // asking for lm.png as texture and b.jpg as light map. It also reuses triangle 0, which
    // subsets may share.
    b.subsets = {{0, 1, 1, 2}, {1, 1, 0, 65535}, {0, 1, 2, 1}};
    b.triangles = {lmtsTriangle(), lmtsTriangle(1)};
    scene::IAnimatedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshType(), scene::EAMT_LMTS);
    ASSERT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 3u);
    EXPECT_EQ(std::string(material(mesh, 0).getTexture(0)->getName().c_str()), lowerPath + "b.jpg");
    EXPECT_EQ(std::string(material(mesh, 0).getTexture(1)->getName().c_str()), lowerPath + "lm.png");
    EXPECT_EQ(material(mesh, 0).getMaterialType(), static_cast<u32>(video::EMT_LIGHTMAP));
    EXPECT_FALSE(material(mesh, 0).getFlag(video::EMF_LIGHTING));
    // No light map: solid.
    EXPECT_EQ(material(mesh, 1).getTexture(1), nullptr);
    EXPECT_EQ(material(mesh, 1).getMaterialType(), static_cast<u32>(video::EMT_SOLID));
    // Ids naming entries of the other kind, whose numbers lie outside
    // their kind's list, give nothing.
    EXPECT_EQ(material(mesh, 2).getTexture(0), nullptr);
    EXPECT_EQ(material(mesh, 2).getMaterialType(), static_cast<u32>(video::EMT_SOLID));
    // The second subset's triangle sits at z = 1.
    EXPECT_EQ(mesh->getMesh(0)->getMeshBuffer(1)->getPosition(0), core::vector3df(0, 0, 1));
    mesh->drop();
}

TEST_F(LmtsLoading, PathJoinedWithoutSeparatorAndMissingTexturesWarned)
{
    services.SceneManager->getParameters()->setAttribute("LMTS_TexturePath", "maps");
    LmtsBuilder b;
    b.textures = {{"wall.jpg", 0}};
    b.subsets = {{0, 1, 0, 0}};
    b.triangles = {lmtsTriangle()};
    // The missing picture costs a warning, and the mesh is still built.
    scene::IAnimatedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(log.contains("LMTS WARNING: Texture does not exist: mapswall.jpg", ELL_WARNING));
    mesh->drop();
}

TEST_F(LmtsLoading, NormalsAndEmptyFiles)
{
    LmtsBuilder b;
    // Both ids are 0 although the texture list is empty; such a file still loads, just without
    // textures.
    b.subsets = {{0, 2, 0, 0}};
    // The second triangle has its three corners in one point, so it has no direction. Its normal
    // must come out as zero and not as the result of a division by zero length.
    b.triangles = {lmtsTriangle(), {{{2, 2, 2, 0, 0, 0, 0}, {2, 2, 2, 0, 0, 0, 0}, {2, 2, 2, 0, 0, 0, 0}}}};
    scene::IAnimatedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    const scene::IMeshBuffer* buffer = mesh->getMesh(0)->getMeshBuffer(0);
    ASSERT_EQ(buffer->getVertexCount(), 6u);
    // Out of the side the triangle turns clockwise seen from.
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(buffer->getNormal(i), core::vector3df(0, 0, 1));
    EXPECT_EQ(buffer->getNormal(4), core::vector3df(0, 0, 0));
    EXPECT_EQ(buffer->getTCoords(1, 0), core::vector2df(1, 0));
    mesh->drop();

    // No textures, subsets or triangles, but the four tags are there: a valid file that gives a
    // mesh without buffers.
    mesh = load(LmtsBuilder());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 0u);
    mesh->drop();
}

TEST_F(LmtsLoading, RangesAndHostileFiles)
{
    LmtsBuilder b;
    // Starts at triangle 1 while the file has only triangle 0, so the range is one past the end.
    b.subsets = {{1, 1, 0, 0}};
    b.triangles = {lmtsTriangle()};
    EXPECT_EQ(load(b), nullptr);
    EXPECT_TRUE(log.contains("subset names triangles the file does not have", ELL_ERROR));

    LmtsBuilder big;
    // 21846 triangles make 65538 vertices, just over the limit, while 21845 would make 65535 and
    // fit. The triangles do exist in the file, so the range check above cannot be what refuses it.
    big.subsets = {{0, 21846, 0, 0}};
    big.triangles.assign(21846, lmtsTriangle());
    EXPECT_EQ(load(big), nullptr);
    EXPECT_TRUE(log.contains("more than 65536 vertices", ELL_ERROR));

    LmtsBuilder good;
    good.textures = {{"a.jpg", 0}, {"lm.png", 1}};
    // The second subset has its ids the wrong way round for their kinds, so the valid starting
    // file already takes the path where an id does not fit its kind.
    good.subsets = {{0, 1, 0, 1}, {1, 1, 1, 0}};
    good.triangles = {lmtsTriangle(), lmtsTriangle(2)};
    EXPECT_TRUE(testsupport::checkHostileInput(loader, good.build(), "level.lmts"));
}

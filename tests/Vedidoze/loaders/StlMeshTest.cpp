// STL both ways: the writer's exact bytes in both forms, the loader's
// reading of both forms and of their odd corners, and hostile files.
#include "LoaderTestSupport.h"

#include "scene/CCubeSceneNode.h"
#include "scene/loaders/CSTLMeshFileLoader.h"
#include "scene/loaders/CSTLMeshWriter.h"
#include "support/CapturingLogger.h"
#include "support/HostileInput.h"
#include "support/MemoryWriteFile.h"
#include "support/StlBuilder.h"
#include "support/TempDir.h"
#include "support/TestMeshBuffer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

using namespace duz;
using namespace loadertest;
using testsupport::MemoryWriteFile;
using testsupport::StlBuilder;

namespace
{

// Writes small meshes into memory and compares the bytes. The writer takes the solid's name from
// the scene manager's mesh cache, so a test that wants a name must put its mesh there before
// writing.
class StlWriting : public ::testing::Test
{
protected:
    // A mesh of one triangle, kept by the mesh cache under `name` when it
    // is not empty.
    scene::SMesh* triangleMesh(const char* name)
    {
        // The caller owns this reference and must drop it, whether or not the cache knows the mesh
        // too.
        scene::SMesh* mesh = meshOf({standardBuffer({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2})});
        if (*name)
        {
            scene::SAnimatedMesh* animated = DUZ_NEW scene::SAnimatedMesh(mesh);
            services.SceneManager->getMeshCache()->addMesh(name, animated);
            // Gives up the reference from DUZ_NEW, so that the cache alone decides how long the
            // wrapper lives.
            animated->drop();
        }
        return mesh;
    }

    // Uses a new writer and a new file for each call, so nothing carries over between two calls in
    // one test. A failed write is reported, but the bytes written so far are still returned.
    std::string write(scene::IMesh* mesh, s32 flags)
    {
        scene::CSTLMeshWriter writer(services.SceneManager);
        MemoryWriteFile file("out.stl");
        EXPECT_TRUE(writer.writeMesh(&file, mesh, flags));
        return file.text();
    }

    LoaderServices services;
    testsupport::CapturingLogger log;
};

} // namespace

TEST_F(StlWriting, TextFormIsExact)
{
    scene::SMesh* mesh = triangleMesh("models/tri.stl");
    // The normal is worked out from the corners: (1, 0, 0) cross (0, 1, 0) is (0, 0, 1). The name
    // stands in both the first and the last line, and no line feed follows the last one.
    EXPECT_EQ(write(mesh, scene::EMWF_NONE), "solid models/tri.stl\n\n"
                                             "facet normal 0.000000 0.000000 1.000000\n"
                                             "  outer loop\n"
                                             "    vertex 0.000000 0.000000 0.000000\n"
                                             "    vertex 1.000000 0.000000 0.000000\n"
                                             "    vertex 0.000000 1.000000 0.000000\n"
                                             "  endloop\n"
                                             "endfacet\n"
                                             "\n"
                                             "endsolid models/tri.stl");
    EXPECT_TRUE(log.contains("Writing mesh: out.stl", ELL_INFORMATION));
    mesh->drop();
}

// An independent reader takes our stock cube as a closed solid seen from
// outside: facets running counter-clockwise in its right-handed reading,
// every written normal out of its facet, the volume positive.
TEST_F(StlWriting, ADMeshFindsTheStockCubeOrientedAndItsNormalsRight)
{
    // The edge is 10, so the volume expected below is 10 * 10 * 10 = 1000.
    scene::CCubeSceneNode* cube = new scene::CCubeSceneNode(10.0f, -1);
    const std::string bytes = write(cube->getMesh(), scene::EMWF_WRITE_BINARY);
    // The mesh is borrowed from the node, so the node may go only after the bytes are written.
    cube->drop();
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.write("cube.stl", bytes);
    // The shell sends error output into the same pipe, so a failed run shows its reason in the
    // assertion message. The test needs the admesh program: without it the shell's exit status is
    // not zero and the assertion on pclose fails.
    FILE* pipe = popen(("admesh '" + path + "' 2>&1").c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string out;
    char chunk[4096];
    std::size_t got;
    // The pipe is read to its end before pclose, which waits for the program and gives its exit
    // status.
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, got);
    ASSERT_EQ(0, WEXITSTATUS(pclose(pipe))) << out;
    const std::size_t volume = out.find("Volume   :");
    ASSERT_NE(std::string::npos, volume) << out;
    // The label "Volume   :" is 10 characters long, so the number starts right after it; atof
    // skips the blanks in front.
    EXPECT_NEAR(1000.0, std::atof(out.c_str() + volume + 10), 0.01) << out;
    EXPECT_NE(std::string::npos, out.find("Facets reversed       :     0")) << out;
    EXPECT_NE(std::string::npos, out.find("Normals fixed         :     0")) << out;
    EXPECT_EQ(std::string::npos, out.find("volume is negative")) << out;
}

// A binary file starts with 80 bytes of header and a 32-bit facet count, 84 in all, and each facet
// takes 50 more. "binary " uses 7 bytes of the header, which leaves 80 - 7 = 73 for the name.
TEST_F(StlWriting, BinaryHeaderCarriesTheCachedNameCutTo73Bytes)
{
    const std::string n73(73, 'a');
    const struct
    {
        std::string name;
        // A shorter name is filled up with zeros ("m.stl" is 5 + 68), one of 73 bytes fits without
        // a terminator, and a longer one loses its end.
        std::string headerAfterBinary;
    } cases[] = {
        {"", std::string(73, '\0')},
        {"m.stl", "m.stl" + std::string(68, '\0')},
        {n73, n73},
        {n73 + "bcdef", n73},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene::SMesh* mesh = triangleMesh(c.name.c_str());
        const std::string bytes = write(mesh, scene::EMWF_WRITE_BINARY);
        ASSERT_EQ(bytes.size(), 84u + 50u);
        EXPECT_EQ(bytes.substr(0, 7), "binary ");
        EXPECT_EQ(bytes.substr(7, 73), c.headerAfterBinary);
        // The facet count, lowest byte first. The length is given because the string holds zero
        // bytes, which would otherwise end it after the first character.
        EXPECT_EQ(bytes.substr(80, 4), std::string("\x01\0\0\0", 4));
        // normal (0, 0, 1), then the corners, then a zero attribute word
        float f[12];
        // Twelve floats take bytes 84 to 131: the normal in f[0] to f[2], then three corners. So
        // f[6] is the x of the second corner (1, 0, 0) and f[10] the y of the third, (0, 1, 0).
        // The attribute word follows at 132.
        std::memcpy(f, bytes.data() + 84, sizeof(f));
        EXPECT_EQ(f[2], 1.f);
        EXPECT_EQ(f[6], 1.f);
        EXPECT_EQ(f[10], 1.f);
        EXPECT_EQ(bytes.substr(132, 2), std::string("\0\0", 2));
        // Empties the cache so that the next turn can find only its own name there; in the turn
        // without a name nothing is added at all.
        services.SceneManager->getMeshCache()->clear();
        mesh->drop();
    }
}

TEST_F(StlWriting, EmptyMeshAndTrailingIndicesAndDegenerateFacets)
{
    scene::SMesh* empty = meshOf({});
    // Without a cached name the blank after "solid" and "endsolid" stays, and a mesh without
    // buffers still gives both lines. The binary form of it is just the 84 bytes before the first
    // facet.
    EXPECT_EQ(write(empty, 0), "solid \n\nendsolid ");
    const std::string binary = write(empty, scene::EMWF_WRITE_BINARY);
    EXPECT_EQ(binary.size(), 84u);
    EXPECT_EQ(binary.substr(0, 7), "binary ");
    empty->drop();

    // Seven indices make two facets; the first is degenerate.
    scene::SMesh* mesh =
        meshOf({standardBuffer({{1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 0, 1, 2, 3, 1})});
    const std::string text = write(mesh, 0);
    // "solid " and two line feeds make 8 characters, so the degenerate facet comes first. It is
    // written with a zero normal rather than left out, which keeps the facet count equal to the
    // whole triples of indices: 7 / 3 = 2, the seventh index being ignored.
    EXPECT_EQ(text.find("facet normal 0.000000 0.000000 0.000000\n"), 8u);
    size_t facets = 0;
    for (size_t at = text.find("endfacet"); at != std::string::npos; at = text.find("endfacet", at + 1))
        ++facets;
    EXPECT_EQ(facets, 2u);
    EXPECT_EQ(write(mesh, scene::EMWF_WRITE_BINARY).size(), 84u + 2 * 50u);
    mesh->drop();
}

// The indices 2, 1, 0 must give the corners (0, 2, 0) and (2, 0, 0) in that order. Read as 16-bit
// values on a little-endian machine they would begin 2, 0, 1, and the second corner would come out
// as (0, 0, 0).
TEST_F(StlWriting, ThirtyTwoBitIndicesAreReadAtTheirWidth)
{
    testsupport::TestMeshBuffer* buffer =
        new testsupport::TestMeshBuffer({vertexAt(0, 0, 0), vertexAt(2, 0, 0), vertexAt(0, 2, 0)}, {});
    buffer->setIndices32({2, 1, 0});
    scene::SMesh* mesh = meshOf({buffer});
    const std::string text = write(mesh, 0);
    EXPECT_NE(text.find("    vertex 0.000000 2.000000 0.000000\n    vertex 2.000000"), std::string::npos) << text;
    mesh->drop();
}

TEST_F(StlWriting, NullFileAndShortWritesFail)
{
    scene::SMesh* mesh = triangleMesh("");
    scene::CSTLMeshWriter writer(services.SceneManager);
    EXPECT_EQ(writer.getType(), 0x006C7473);
    EXPECT_FALSE(writer.writeMesh(nullptr, mesh, 0));
    // A null file is refused before anything is logged, so the message naming the file must come
    // after that check.
    EXPECT_TRUE(log.lines().empty());
    // The limits stop the output at different stages: at once, within the first word, one byte
    // short of the 84 that precede the binary facets, and within the first facet. In the text
    // form, 100 bytes end just after the first vertex line. Each of them must make writeMesh
    // return false.
    for (long long limit : {0LL, 5LL, 83LL, 100LL})
    {
        for (s32 flags : {0, static_cast<s32>(scene::EMWF_WRITE_BINARY)})
        {
            MemoryWriteFile file;
            file.limitTo(limit);
            EXPECT_FALSE(writer.writeMesh(&file, mesh, flags)) << limit << " " << flags;
        }
    }
    mesh->drop();
}

namespace
{

// Feeds bytes straight to one loader, without a scene manager. The meshes it returns belong to the
// test and must be dropped.
class StlLoading : public ::testing::Test
{
protected:
    // The name matters to the tests of refused files, which count the log lines that contain it.
    scene::IAnimatedMesh* load(const std::string& bytes) { return loadBytes(loader, bytes, "model.stl"); }

    static StlBuilder twoFacets()
    {
        StlBuilder b;
        // The attribute 0x7C00 has its top bit clear, so it gives no colour. This facet lies in
        // the z = 0 plane and the next one in y = 0, so their normals and the bounding box tell
        // the two apart.
        b.facet({0, 0, 1}, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, 0x7C00);
        b.facet({0, 1, 0}, {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}}, 0);
        return b;
    }

    scene::CSTLMeshFileLoader loader;
    testsupport::CapturingLogger log;
};

} // namespace

// The extension is searched for anywhere in the name and its case counts, so "a.stl.bak" is taken
// and "a.STL" is not. Upper-case names work through the scene manager because it lower-cases them
// first.
TEST_F(StlLoading, NamesContainingTheExtension)
{
    EXPECT_TRUE(loader.isALoadableFileExtension("a.stl"));
    EXPECT_TRUE(loader.isALoadableFileExtension("a.stl.bak"));
    EXPECT_FALSE(loader.isALoadableFileExtension("a.STL"));
    EXPECT_FALSE(loader.isALoadableFileExtension("a.st"));
}

TEST_F(StlLoading, BothFormsGiveThreeVerticesPerFacet)
{
    const StlBuilder stl = twoFacets();
    for (const std::string& bytes : {bytesOf(stl.binary("made by a test")), stl.text("two")})
    {
        scene::IAnimatedMesh* mesh = load(bytes);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->getMeshType(), scene::EAMT_OBJ);
        EXPECT_EQ(mesh->getFrameCount(), 1u);
        ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
        // The cast gives direct access to Vertices and Indices. It relies on the loader building
        // its buffers with S3DVertex.
        auto* buffer = static_cast<scene::CMeshBuffer<video::S3DVertex>*>(mesh->getMeshBuffer(0));
        ASSERT_EQ(buffer->getVertexCount(), 6u);
        ASSERT_EQ(buffer->getIndexCount(), 6u);
        // Each corner gets a vertex of its own, so the indices simply count up.
        for (u16 i = 0; i < 6; ++i)
            EXPECT_EQ(buffer->Indices[i], i);
        // Vertex 4 is the second corner of the second facet, as 4 = 3 + 1. Each vertex carries the
        // normal of its facet, so vertex 5 has (0, 1, 0).
        EXPECT_EQ(buffer->Vertices[4].Pos, core::vector3df(0, 0, 1));
        EXPECT_EQ(buffer->Vertices[5].Normal, core::vector3df(0, 1, 0));
        EXPECT_EQ(buffer->Vertices[0].TCoords, core::vector2df(0, 0));
        // The first facet reaches (1, 1, 0) and the second (1, 0, 1); only a box around both ends
        // at (1, 1, 1).
        EXPECT_EQ(mesh->getBoundingBox().MaxEdge, core::vector3df(1, 1, 1));
        mesh->drop();
    }
}

// The top bit of the word says that a colour is present; below it come five bits each of red,
// green and blue. 0x7FFF lacks the top bit and so gives the default white, while 0x8000 has it and
// gives black.
TEST_F(StlLoading, AttributeWordsGiveFacetColours)
{
    const struct
    {
        u16 attribute;
        video::SColor color;
    } cases[] = {
        {0x8000, video::SColor(255, 0, 0, 0)},      {0xFFFF, video::SColor(255, 255, 255, 255)},
        {0x7FFF, video::SColor(255, 255, 255, 255)}, {0xFC00, video::SColor(255, 255, 0, 0)},
        {0x8000 | (16 << 5), video::SColor(255, 0, 132, 0)},
    };
    for (const auto& c : cases)
    {
        StlBuilder stl;
        stl.facet({0, 0, 1}, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, c.attribute);
        // A header that begins with the word in capitals must not turn the file into text.
        scene::IAnimatedMesh* mesh = load(bytesOf(stl.binary("SOLID in capitals is binary")));
        ASSERT_NE(mesh, nullptr);
        auto* buffer = static_cast<scene::CMeshBuffer<video::S3DVertex>*>(mesh->getMeshBuffer(0));
        EXPECT_EQ(buffer->Vertices[0].Color.color, c.color.color) << std::hex << c.attribute;
        mesh->drop();
    }
    // The text form has no colours: opaque white.
    scene::IAnimatedMesh* mesh = load(twoFacets().text());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(static_cast<scene::CMeshBuffer<video::S3DVertex>*>(mesh->getMeshBuffer(0))->Vertices[0].Color.color,
              0xFFFFFFFFu);
    mesh->drop();
}

// The first word alone would make this a text file. Its length settles the matter: two facets need
// 84 + 2 * 50 = 184 bytes, which is what the file has.
TEST_F(StlLoading, BinaryFileWhoseHeaderSaysSolidIsBinaryByItsSize)
{
    scene::IAnimatedMesh* mesh = load(bytesOf(twoFacets().binary("solid exported")));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexCount(), 6u);
    mesh->drop();
}

TEST_F(StlLoading, TextCornerCases)
{
    // Ends right after the last word, without a line feed, so that each case decides what follows
    // the facet.
    const std::string facet = " facet normal 0 0 1\n outer loop\n vertex 0 0 0\n vertex 1 0 0\n vertex 0 1 0\n"
                              " endloop\n endfacet";
    const struct
    {
        const char* what;
        std::string text;
        // Zero is a success too: "solid" with a line feed gives a mesh with one buffer and no
        // vertices, while the same word without it is refused.
        int vertices; // -1: refused
    } cases[] = {
        {"the six-byte file", "solid\n", 0},
        {"cut right after a facet", "solid x\n" + facet, 3},
        {"the line feed that ends the last word", "solid x\n" + facet + "\n", 3},
        {"more white space after the last facet, no endsolid", "solid x\n" + facet + "\n \n", -1},
        {"a second solid is not read", "solid a\n" + facet + "\nendsolid a\nsolid b\n" + facet + "\nendsolid b\n", 3},
        {"CR LF lines", "solid x\r\n facet normal 0 0 1\r\n outer loop\r\n vertex 0 0 0\r\n vertex 1 0 0\r\n"
                        " vertex 0 1 0\r\n endloop\r\n endfacet\r\nendsolid x\r\n",
         3},
        {"an unknown word", "solid x\n" + facet + "\nfacet normal 0 0 1 outer loops\n", -1},
        {"a missing vertex", "solid x\n facet normal 0 0 1\n outer loop\n vertex 0 0 0\n endloop\n endfacet\n", -1},
        {"five bytes", "solid", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The log is cleared for each case because a refusal must name the file in exactly one
        // line.
        log.clear();
        scene::IAnimatedMesh* mesh = load(c.text);
        if (c.vertices < 0)
        {
            EXPECT_EQ(mesh, nullptr);
            EXPECT_EQ(log.count("model.stl"), 1u);
            if (mesh)
                mesh->drop();
            continue;
        }
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
        EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexCount(), static_cast<u32>(c.vertices));
        mesh->drop();
    }
}

TEST_F(StlLoading, PartialLastRecordIsNoFacet)
{
    // The count says three facets, but only two whole records follow, and the 30 bytes added below
    // are less than the 50 of a third. The loader must go by the bytes that are there and still
    // keep the two whole facets.
    std::string bytes = bytesOf(twoFacets().binary("", 3));
    bytes += std::string(30, '\x7f');
    scene::IAnimatedMesh* mesh = load(bytes);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexCount(), 6u);
    mesh->drop();
}

TEST_F(StlLoading, LongFilesContinueInNewBuffersBeforeIndicesWrap)
{
    StlBuilder stl;
    // One facet more than a buffer can take: 65535 / 3 = 21845 facets fill the first buffer, and
    // the last facet goes into a second one. Each facet has its own x, so a lost or repeated one
    // would show.
    const int facets = 21846;
    for (int i = 0; i < facets; ++i)
    {
        const float x = static_cast<float>(i);
        stl.facet({0, 0, 1}, {{{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}});
    }
    scene::IAnimatedMesh* mesh = load(bytesOf(stl.binary()));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshBufferCount(), 2u);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexCount(), 65535u);
    EXPECT_EQ(mesh->getMeshBuffer(1)->getVertexCount(), 3u);
    EXPECT_TRUE(testsupport::meshIsWhole(mesh));
    // The last facet keeps its own corners.
    EXPECT_EQ(mesh->getMeshBuffer(1)->getPosition(0), core::vector3df(facets - 1.f, 0, 0));
    mesh->drop();
}

TEST_F(StlLoading, WrittenTextLoadsBackFacetByFacet)
{
    LoaderServices services;
    // Two triangles over four vertices. The second is 2, 1, 3, so the sixth vertex read back must
    // be corner 3, (1, 1, 0).
    scene::SMesh* source = meshOf({standardBuffer({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3})});
    scene::CSTLMeshWriter writer(services.SceneManager);
    // Both forms must give the same mesh, so the same checks run on each.
    for (s32 flags : {0, static_cast<s32>(scene::EMWF_WRITE_BINARY)})
    {
        MemoryWriteFile file;
        ASSERT_TRUE(writer.writeMesh(&file, source, flags));
        scene::IAnimatedMesh* mesh = load(file.text());
        ASSERT_NE(mesh, nullptr);
        const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(0);
        ASSERT_EQ(buffer->getVertexCount(), 6u); // shared corners are not shared again
        EXPECT_EQ(buffer->getPosition(5), core::vector3df(1, 1, 0));
        // Out of the side the facets turn clockwise seen from.
        EXPECT_EQ(buffer->getNormal(5), core::vector3df(0, 0, 1));
        mesh->drop();
    }
    source->drop();
}

// Each form is checked by itself, starting from a well-formed file, since text and binary files
// have nothing in common for the loader to read in one way.
TEST_F(StlLoading, HostileFiles)
{
    const StlBuilder stl = twoFacets();
    EXPECT_TRUE(testsupport::checkHostileInput(loader, stl.binary("hostile"), "hostile.stl"));
    const std::string text = stl.text("hostile");
    EXPECT_TRUE(
        testsupport::checkHostileInput(loader, std::vector<u8>(text.begin(), text.end()), "hostile-text.stl"));
}

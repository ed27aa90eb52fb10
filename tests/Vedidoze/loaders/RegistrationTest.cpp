// The scene manager's stock loaders take each format by its name, and its
// writers come by their codes.
#include "LoaderTestSupport.h"

#include "scene/IMeshWriter.h"
#include "support/CapturingLogger.h"
#include "support/MemoryWriteFile.h"
#include "support/StlBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace loadertest;

// Real files in a temporary directory go through getMesh, so the scene manager itself picks the
// loader, by the file name. The meshes are not dropped here, unlike those that the loader tests
// get straight from a loader.
TEST(LoaderRegistration, EachFormatReachesItsLoader)
{
    LoaderServices services;
    testsupport::TempDir dir;
    testsupport::CapturingLogger log;
    testsupport::StlBuilder stl;
    stl.facet({0, 0, 1}, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});

    const struct
    {
        const char* name;
        std::string bytes;
        // Shows which loader answered: the d.redazud mesh reports EAMT_UNKNOWN, the STL and OBJ
        // ones EAMT_OBJ.
        scene::E_ANIMATED_MESH_TYPE type;
    } cases[] = {
        {"a.stl", stl.text("a"), scene::EAMT_OBJ},
        {"B.STL", bytesOf(stl.binary()), scene::EAMT_OBJ}, // names are lower-cased first
        {"c.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", scene::EAMT_OBJ},
        {"d.redazud",
         "<mesh><buffer><vertices type=\"standard\" vertexCount=\"1\">0 0 0 0 0 1 ff000000 0 0</vertices>"
         "</buffer></mesh>",
         scene::EAMT_UNKNOWN},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(c.name, c.bytes);
        scene::IAnimatedMesh* mesh = services.SceneManager->getMesh(path.c_str());
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->getMeshType(), c.type);
        EXPECT_EQ(mesh->getMeshBufferCount(), 1u);
    }
    // an unknown name is no loader's
    EXPECT_EQ(services.SceneManager->getMesh(dir.write("e.xyz", "solid\n").c_str()), nullptr);
}

TEST(LoaderRegistration, WritersByCode)
{
    LoaderServices services;
    const struct
    {
        // The letters of the format, the first in the lowest byte: "stl" is 0x73, 0x74, 0x6C and a
        // zero byte, which reads as 0x006C7473.
        u32 code;
        bool made;
    } cases[] = {
        {0x006C7473, true}, // "stl"
        {0x6D7A6472, true}, // "rdzm"
        {0x6C6C6F63, true}, // "coll"
        {0x6D727269, false},
        {0, false},
    };
    // One mesh serves every writer. It belongs to the test, which drops it after the loop; each
    // writer made is dropped within its own turn.
    scene::SMesh* mesh = meshOf({standardBuffer({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2})});
    for (const auto& c : cases)
    {
        scene::IMeshWriter* writer =
            services.SceneManager->createMeshWriter(static_cast<scene::EMESH_WRITER_TYPE>(c.code));
        // A code without a writer must give null. This is an EXPECT, so a wrong answer still lets
        // the remaining codes run, and the null check below keeps the writer from being used.
        EXPECT_EQ(writer != nullptr, c.made) << std::hex << c.code;
        if (!writer)
            continue;
        EXPECT_EQ(static_cast<u32>(writer->getType()), c.code);
        testsupport::MemoryWriteFile file;
        EXPECT_TRUE(writer->writeMesh(&file, mesh));
        EXPECT_FALSE(file.Data.empty());
        writer->drop();
    }
    mesh->drop();
}

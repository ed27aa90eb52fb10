// The engine's XML mesh format: the writer's document, round trips of the
// three vertex layouts with their materials, and the loader's reading of
// odd and damaged documents.
#include "LoaderTestSupport.h"

#include "io/IAttributes.h"
#include "scene/loaders/CDuzMeshFileLoader.h"
#include "scene/loaders/CDuzMeshWriter.h"
#include "support/CapturingLogger.h"
#include "support/HostileInput.h"
#include "support/MemoryWriteFile.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace loadertest;
using testsupport::MemoryWriteFile;

namespace
{

// Fixture for both directions of the format: writeBytes() turns a mesh into a document, load()
// turns bytes into a mesh, and document() wraps hand-written buffer elements for load(). The
// writer and the loader share the services but are made anew for each call, so no reading state
// passes from one document to the next.
class DuzMeshFormat : public ::testing::Test
{
protected:
    // Returns the bytes exactly as the writer put them, which is the form load() takes. When text
    // is given it receives the same document as a plain string that can be searched. A failed
    // write is only recorded, so the bytes returned may then be incomplete.
    std::string writeBytes(scene::IMesh* mesh, std::string* text = nullptr)
    {
        scene::CDuzMeshWriter writer(services.Driver, services.FileSystem);
        MemoryWriteFile file("out.redazud");
        EXPECT_TRUE(writer.writeMesh(&file, mesh));
        if (text)
            *text = file.wideText();
        return file.text();
    }

    // A null result means the document was refused. Otherwise the caller owns the mesh and drops
    // it.
    scene::IAnimatedMesh* load(const std::string& bytes, const char* name = "mesh.redazud")
    {
        scene::CDuzMeshFileLoader loader(services.SceneManager, services.FileSystem);
        return loadBytes(loader, bytes, name);
    }

    // A document in 8-bit text around the given buffer elements.
    static std::string document(const std::string& buffers)
    {
        // The box of 9 in each direction matches none of the buffers used here, so it would show
        // up in a loaded mesh if the loader took it over.
        return "<?xml version=\"1.0\"?>\n<mesh xmlns=\"x\" version=\"1.0\">\n"
               "<boundingBox minEdge=\"-9 -9 -9\" maxEdge=\"9 9 9\" />\n" +
               buffers + "</mesh>\n";
    }

    LoaderServices services;
    testsupport::CapturingLogger log;
};

// The cast is unchecked: V has to be the layout named by the vertices element the buffer was read
// from.
template <class V>
scene::CMeshBuffer<V>* bufferOf(scene::IAnimatedMesh* mesh, u32 i)
{
    return static_cast<scene::CMeshBuffer<V>*>(mesh->getMesh(0)->getMeshBuffer(i));
}

} // namespace

TEST_F(DuzMeshFormat, WrittenDocumentLayout)
{
    auto* buffer = DUZ_NEW scene::CMeshBuffer<video::S3DVertex>();
    // Values that show the number format: a negative, a fraction, whole numbers, and a colour
    // whose leading zeros must be kept, as 00010203.
    buffer->Vertices.push_back(video::S3DVertex(1, -2.5f, 0, 0, 1, 0, video::SColor(0, 1, 2, 3), 0.25f, 1));
    // One index more than the 25 that fit on a line, so the break and a short last line both
    // appear. They are all 0 because there is a single vertex.
    for (u16 i = 0; i < 26; ++i)
        buffer->Indices.push_back(0);
    buffer->recalculateBoundingBox();
    scene::SMesh* mesh = meshOf({buffer});

    std::string text;
    writeBytes(mesh, &text);
    // Position 0, not merely found: nothing may come before the XML declaration.
    EXPECT_EQ(text.find("<?xml version=\"1.0\"?>\n<mesh xmlns=\""), 0u) << text;
    EXPECT_NE(text.find("/REDAZUD_09_2007\" version=\"1.0\">\n"), std::string::npos);
    EXPECT_NE(text.find("<!-- This file contains a static mesh in the Vedidoze Engine format with 1 materials.-->"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<vertices type=\"standard\" vertexCount=\"1\">\n"
                        "1.000000 -2.500000 0.000000 0.000000 1.000000 0.000000 00010203 0.250000 1.000000\n"
                        "</vertices>\n"),
              std::string::npos)
        << text;
    // The expected block is built the way the writer lays it out: a blank after each index, but a
    // line end instead after the 25th. The 26th keeps its trailing blank before the closing line
    // end.
    std::string indices = "<indices indexCount=\"26\">\n";
    for (int i = 0; i < 25; ++i)
        indices += i < 24 ? "0 " : "0\n";
    indices += "0 \n</indices>\n";
    EXPECT_NE(text.find(indices), std::string::npos) << text;
    EXPECT_NE(text.find("<material>"), std::string::npos);
    mesh->drop();

    // A mesh without buffers still gets its comment and bounding box, so the document stays
    // complete.
    scene::SMesh* empty = meshOf({});
    writeBytes(empty, &text);
    EXPECT_EQ(text.find("<buffer"), std::string::npos);
    EXPECT_NE(text.find("with 0 materials."), std::string::npos);
    EXPECT_NE(text.find("<boundingBox minEdge="), std::string::npos);
    empty->drop();
}

TEST_F(DuzMeshFormat, ThreeLayoutsWithMaterialsRoundTrip)
{
    auto* standard = DUZ_NEW scene::CMeshBuffer<video::S3DVertex>();
    auto* two = DUZ_NEW scene::CMeshBuffer<video::S3DVertex2TCoords>();
    auto* tangents = DUZ_NEW scene::CMeshBuffer<video::S3DVertexTangents>();
    // The numbers are whole or binary fractions such as 0.125, which six decimals hold exactly.
    // With a value like 0.1 in other digits the text could round, and the byte comparison below
    // would fail.
    for (int i = 0; i < 3; ++i)
    {
        const f32 f = static_cast<f32>(i);
        standard->Vertices.push_back(video::S3DVertex(f, -f, 0.5f, 0, 0, -1, video::SColor(255, 10, 20, 30 + i), f, 0.75f));
        two->Vertices.push_back(video::S3DVertex2TCoords(f, 1, 2, 1, 0, 0, video::SColor(128, 255, 0, 0), 0.5f, f,
                                                         0.125f, -f));
        tangents->Vertices.push_back(video::S3DVertexTangents(f, 2, 3, 0, 1, 0, video::SColor(1, 2, 3, 4), 0, 1, 1, 0,
                                                              0, 0, 0, f));
    }
    for (u16 i : {0, 1, 2, 2, 1, 0})
    {
        standard->Indices.push_back(i);
        two->Indices.push_back(i);
    }
    // A single index, no whole triangle: the count must come back as it is and not be rounded to a
    // multiple of three.
    tangents->Indices.push_back(2);
    standard->getMaterial().setDiffuseColor(video::SColor(255, 200, 100, 50));
    standard->getMaterial().setShininess(20.f);
    // Flag, type, colour and shininess are changed away from their defaults in two of the buffers,
    // while the third keeps the defaults. A material lost or given to the wrong buffer then fails
    // the comparison.
    two->getMaterial().setFlag(video::EMF_WIREFRAME, true);
    two->getMaterial().setMaterialType(video::EMT_TRANSPARENT_VERTEX_ALPHA);
    std::vector<scene::IMeshBuffer*> buffers = {standard, two, tangents};
    for (scene::IMeshBuffer* b : buffers)
        b->recalculateBoundingBox();
    scene::SMesh* source = meshOf(buffers);

    scene::IAnimatedMesh* mesh = load(writeBytes(source));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshType(), scene::EAMT_UNKNOWN);
    ASSERT_EQ(mesh->getMeshBufferCount(), 3u);
    for (u32 b = 0; b < 3; ++b)
    {
        const scene::IMeshBuffer* original = source->getMeshBuffer(b);
        const scene::IMeshBuffer* loaded = mesh->getMeshBuffer(b);
        SCOPED_TRACE(b);
        // These are ASSERTs because the comparisons after them read memory by the original's type
        // and counts.
        ASSERT_EQ(loaded->getVertexType(), original->getVertexType());
        ASSERT_EQ(loaded->getVertexCount(), original->getVertexCount());
        ASSERT_EQ(loaded->getIndexCount(), original->getIndexCount());
        const size_t stride = video::getVertexPitchFromType(original->getVertexType());
        // Compares the bits, so it also tells -0 from 0. The first vertex has -0 where -f is
        // stored, and that sign has to survive the text.
        EXPECT_EQ(std::memcmp(loaded->getVertices(), original->getVertices(), stride * 3), 0);
        EXPECT_EQ(std::memcmp(loaded->getIndices(), original->getIndices(), 2 * original->getIndexCount()), 0);
        EXPECT_TRUE(loaded->getMaterial() == original->getMaterial());
    }
    // The box covers all three buffers. The tangents buffer reaches furthest, with X up to 2, Y =
    // 2 and Z = 3.
    EXPECT_EQ(mesh->getBoundingBox().MaxEdge, core::vector3df(2, 2, 3));
    mesh->drop();
    source->drop();
}

TEST_F(DuzMeshFormat, LoaderReadsOddDocuments)
{
    const std::string vertex = "0 0 0 0 0 1 ff000000 0 0\n";
    // A buffer element becomes a mesh buffer only through a vertices element of a known type, even
    // one nested in an element the loader does not know. The vertices loaded are the smaller of
    // the declared count and the lines present: 5 declared with 2 lines give 2, and 1 declared
    // with 2 lines gives 1.
    const struct
    {
        const char* what;
        std::string buffers;
        int buffersLoaded;
        int vertices; // of the first buffer
    } cases[] = {
        {"boxes in the file are not used",
         "<buffer><boundingBox minEdge=\"5 5 5\" maxEdge=\"6 6 6\" />"
         "<vertices type=\"standard\" vertexCount=\"1\">" + vertex + "</vertices>"
         "<indices indexCount=\"0\"></indices></buffer>\n",
         1, 1},
        {"an unknown vertex type makes no buffer",
         "<buffer><vertices type=\"quads\" vertexCount=\"1\">" + vertex + "</vertices></buffer>\n", 0, 0},
        {"fewer lines than the count", "<buffer><vertices type=\"standard\" vertexCount=\"5\">" + vertex + vertex +
                                           "</vertices></buffer>\n",
         1, 2},
        {"more lines than the count", "<buffer><vertices type=\"standard\" vertexCount=\"1\">" + vertex + vertex +
                                          "</vertices></buffer>\n",
         1, 1},
        {"an empty buffer element", "<buffer />\n", 0, 0},
        {"a buffer inside an unknown element keeps reading",
         "<buffer><extra><vertices type=\"2tcoords\" vertexCount=\"1\">0 0 0 0 0 1 ff000000 0 0 1 1</vertices>"
         "</extra></buffer>\n",
         1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        scene::IAnimatedMesh* mesh = load(document(c.buffers));
        ASSERT_NE(mesh, nullptr);
        // Stops here on a wrong count, since the checks below ask for buffer 0.
        ASSERT_EQ(mesh->getMeshBufferCount(), static_cast<u32>(c.buffersLoaded));
        if (c.buffersLoaded)
        {
            EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexCount(), static_cast<u32>(c.vertices));
            // The vertices lie at the origin, so a correct box ends at 0. A 6 would come from the
            // buffer's box in the file and a 9 from the mesh's.
            EXPECT_EQ(mesh->getBoundingBox().MaxEdge, core::vector3df(0, 0, 0));
        }
        mesh->drop();
    }
}

TEST_F(DuzMeshFormat, MaterialCountsOnlyBeforeTheVertices)
{
    const std::string material = "<material><enum name=\"Type\" value=\"trans_add\" /></material>";
    const std::string vertices = "<vertices type=\"standard\" vertexCount=\"1\">0 0 0 0 0 1 ff000000 0 0</vertices>";
    // The buffer takes the material that has been read by the time its vertices arrive. With the
    // order turned round the material comes too late, and the buffer keeps the solid default.
    for (bool before : {true, false})
    {
        scene::IAnimatedMesh* mesh =
            load(document("<buffer>" + (before ? material + vertices : vertices + material) + "</buffer>"));
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
        EXPECT_EQ(mesh->getMeshBuffer(0)->getMaterial().getMaterialType(),
                  before ? u32(video::EMT_TRANSPARENT_ADD_COLOR) : u32(video::EMT_SOLID));
        mesh->drop();
    }
}

TEST_F(DuzMeshFormat, ColoursIndicesAndRepeatedVertexElements)
{
    // A colour field without hexadecimal digits reads as 0, never as the
    // previous vertex's colour.
    scene::IAnimatedMesh* mesh = load(document("<buffer><vertices type=\"standard\" vertexCount=\"2\">"
                                               "0 0 0 0 0 1 ff102030 0 0\n1 0 0 0 0 1 zz 0.5 0\n</vertices>"
                                               "<indices indexCount=\"3\">65536 1 1.9</indices></buffer>"));
    ASSERT_NE(mesh, nullptr);
    auto* buffer = bufferOf<video::S3DVertex>(mesh, 0);
    // Eight hex digits read as alpha, red, green, blue.
    EXPECT_EQ(buffer->Vertices[0].Color.color, video::SColor(0xff, 0x10, 0x20, 0x30).color);
    EXPECT_EQ(buffer->Vertices[1].Color.color, 0u);
    // The unreadable colour is passed over as one field, so the 0.5 behind it still lands in the
    // texture coordinate.
    EXPECT_EQ(buffer->Vertices[1].TCoords.X, 0.5f);
    // 65536 keeps its low 16 bits; 1.9 goes toward zero.
    ASSERT_EQ(buffer->Indices.size(), 3u);
    EXPECT_EQ(buffer->Indices[0], 0);
    EXPECT_EQ(buffer->Indices[2], 1);
    mesh->drop();

    // A field that is no number reads as 0 and is passed over: the counts
    // of two billion end with the text, not after two billion readings.
    mesh = load(document("<buffer><vertices type=\"standard\" vertexCount=\"2000000000\">"
                         "0 0 0 0 0 1 ff102030 x 0\n1 y 0 0 0 1 0 0.5 0\n</vertices>"
                         "<indices indexCount=\"2000000000\">1 x 1</indices></buffer>"));
    ASSERT_NE(mesh, nullptr);
    buffer = bufferOf<video::S3DVertex>(mesh, 0);
    // Two vertices from a count of two billion: only what the text holds is made.
    ASSERT_EQ(buffer->Vertices.size(), 2u);
    EXPECT_EQ(buffer->Vertices[0].TCoords.X, 0.0f);
    // The x in the first vertex uses up exactly one field. Had it been skipped without counting,
    // the second vertex would begin one number too late and X would not be 1.
    EXPECT_EQ(buffer->Vertices[1].Pos.X, 1.0f);
    EXPECT_EQ(buffer->Vertices[1].Pos.Y, 0.0f);
    EXPECT_EQ(buffer->Vertices[1].TCoords.X, 0.5f);
    ASSERT_EQ(buffer->Indices.size(), 3u);
    EXPECT_EQ(buffer->Indices[0], 1);
    // The same holds for indices: the x between the two ones becomes a 0 and is not dropped.
    EXPECT_EQ(buffer->Indices[1], 0);
    EXPECT_EQ(buffer->Indices[2], 1);
    mesh->drop();

    // A second vertices element replaces the first one's buffer (the
    // sanitizer sees that the first is freed).
    mesh = load(document("<buffer><vertices type=\"standard\" vertexCount=\"1\">0 0 0 0 0 1 0 0 0</vertices>"
                         "<vertices type=\"tangents\" vertexCount=\"1\">0 0 0 0 0 1 0 0 0 1 0 0 0 1 0</vertices>"
                         "</buffer>"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
    // The second element has another layout, so the vertex type shows which of the two was kept.
    EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexType(), video::EVT_TANGENTS);
    mesh->drop();
}

TEST_F(DuzMeshFormat, RefusedDocuments)
{
    // The index case uses 1 with a single vertex, the smallest number out of range. Unlike the odd
    // documents above, which load with what can be used, these give no mesh at all.
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"an index past the vertices",
         document("<buffer><vertices type=\"standard\" vertexCount=\"1\">0 0 0 0 0 1 0 0 0</vertices>"
                  "<indices indexCount=\"3\">0 0 1</indices></buffer>")},
        {"no mesh element", "<?xml version=\"1.0\"?>\n<other><mesh2 /></other>"},
        {"an empty file", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // count() would otherwise include the messages of the cases before, which use the same
        // file name.
        log.clear();
        EXPECT_EQ(load(c.text, "bad.redazud"), nullptr);
        // Exactly one message names the file: a refusal is neither silent nor reported twice.
        EXPECT_EQ(log.count("bad.redazud"), 1u);
    }
}

TEST_F(DuzMeshFormat, WriterFailures)
{
    scene::SMesh* mesh = meshOf({standardBuffer({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2})});
    scene::CDuzMeshWriter writer(services.Driver, services.FileSystem);
    // The letters stand lowest byte first: 72, 64, 7A, 6D are r, d, z, m.
    EXPECT_EQ(writer.getType(), 0x6D7A6472); // "rdzm"
    EXPECT_FALSE(writer.writeMesh(nullptr, mesh));
    // The file stops taking data at once, after a few bytes, or further into the document, and the
    // writer has to report the failure in each case. The limits must stay below the document's
    // length, or the write would succeed.
    for (long long limit : {0LL, 3LL, 200LL, 2000LL})
    {
        MemoryWriteFile file;
        file.limitTo(limit);
        EXPECT_FALSE(writer.writeMesh(&file, mesh)) << limit;
    }
    mesh->drop();
}

TEST_F(DuzMeshFormat, HostileDocuments)
{
    // The starting document comes from the writer, so the loader meets the bytes it would find in
    // a real file: two triangles over four vertices, in the layout with two sets of texture
    // coordinates.
    auto* buffer = DUZ_NEW scene::CMeshBuffer<video::S3DVertex2TCoords>();
    for (int i = 0; i < 4; ++i)
        buffer->Vertices.push_back(video::S3DVertex2TCoords(i, 0, 1, 0, 0, 1, video::SColor(255, 1, 2, 3), 0, 1, 1, 0));
    for (u16 i : {0, 1, 2, 2, 1, 3})
        buffer->Indices.push_back(i);
    scene::SMesh* mesh = meshOf({buffer});
    const std::string bytes = writeBytes(mesh);
    // Only the bytes are needed from here on.
    mesh->drop();

    scene::CDuzMeshFileLoader loader(services.SceneManager, services.FileSystem);
    testsupport::HostileInputOptions options;
    options.everyPrefixUpTo = 400;
    EXPECT_TRUE(testsupport::checkHostileInput(loader, std::vector<u8>(bytes.begin(), bytes.end()), "hostile.redazud",
                                               options));
}

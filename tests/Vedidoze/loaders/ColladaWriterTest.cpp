// The COLLADA writer's documents: the whole document of an empty mesh, the
// shared arrays and index groups of several buffers, the material block,
// what independent readers need to find the geometry, and failures.
#include "LoaderTestSupport.h"

#include "scene/loaders/CColladaMeshWriter.h"
#include "support/CapturingLogger.h"
#include "support/MemoryWriteFile.h"
#include "support/TempDir.h"
#include "support/TestMeshBuffer.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace duz;
using namespace loadertest;
using testsupport::MemoryWriteFile;

namespace
{

// Writes small in-memory meshes as COLLADA and checks the resulting text, mostly by exact strings,
// so number formats, tabs and line breaks are part of what is fixed here. A test builds a mesh,
// passes it through write() and searches the returned document, using inside() to cut out one
// element's content. The buffers of a mesh share one set of arrays, so the expected index rows
// depend on the order of the buffers given to meshOf(). The mesh stays the test's own: write()
// does not drop it, and the test does so once the last document is made.
class ColladaWriting : public ::testing::Test
{
protected:
    // Each call makes a new writer, so no writer state passes from one document to the next. A
    // failed write is only recorded by EXPECT_TRUE; whatever text was written still comes back,
    // and the caller's own checks run on it.
    std::string write(scene::IMesh* mesh)
    {
        scene::CColladaMeshWriter writer(services.Driver, services.FileSystem);
        MemoryWriteFile file("out.dae");
        EXPECT_TRUE(writer.writeMesh(&file, mesh));
        return file.text();
    }

    // The text between <tag ...> (its start tag found from `from`) and </tag>.
    static std::string inside(const std::string& doc, const std::string& startTag, size_t from = 0)
    {
        const size_t start = doc.find(startTag, from);
        if (start == std::string::npos)
            return "<missing>";
        // The content begins after the next '>', so startTag may be just the front part of a tag:
        // callers leave out the count attribute of a float_array and still get its numbers.
        const size_t open = doc.find('>', start) + 1;
        // The element name runs from after '<' to the first space or '>': "<p>" gives "p", and
        // "<float_array id=..." gives "float_array".
        const std::string name = startTag.substr(1, startTag.find_first_of(" >") - 1);
        // Stops at the first matching end tag, so an element that holds another of the same name
        // would be cut early. Without an end tag the count becomes huge and substr returns the
        // rest of the document.
        return doc.substr(open, doc.find("</" + name + ">", open) - open);
    }

    // Vertex i lies at x = base + i and has second coordinates (0.5, base + i), so a different
    // base for each buffer lets a test tell whose rows it is reading in the shared arrays.
    static scene::IMeshBuffer* twoCoordBuffer(int vertices, f32 base)
    {
        auto* b = DUZ_NEW scene::CMeshBuffer<video::S3DVertex2TCoords>();
        for (int i = 0; i < vertices; ++i)
            b->Vertices.push_back(video::S3DVertex2TCoords(base + i, 0, 0, 0, 1, 0, video::SColor(255, 255, 255, 255),
                                                           0, 0, 0.5f, base + i));
        // One triangle that returns to its first corner. It needs at least two vertices, and the
        // repeated 0 shows that both index columns go back to the same row.
        for (u16 i : {0, 1, 0})
            b->Indices.push_back(i);
        return b;
    }

    LoaderServices services;
    // Captures what is logged during a test; only NullFileAndShortWritesFail reads it.
    testsupport::CapturingLogger log;
};

} // namespace

// With no buffers the position, first coordinate and normal sources are still written with a count
// of 0, while the second coordinate source, the triangles and the material bindings are absent.
TEST_F(ColladaWriting, EmptyMeshDocument)
{
    scene::SMesh* mesh = meshOf({});
    const std::string doc = write(mesh);
    mesh->drop();
    // The comparison covers every character, including the missing line break after the last end
    // tag. It can hold on any day only because the created and modified times are constants.
    EXPECT_EQ(doc,
        "<?xml version=\"1.0\"?>\n"
        "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
        "\t<asset>\n"
        "\t\t<contributor>\n"
        "\t\t\t<authoring_tool>Vedidoze Engine / vorEzir</authoring_tool>\n"
        "\t\t</contributor>\n"
        "\t\t<created>2008-01-31T00:00:00Z</created>\n"
        "\t\t<modified>2008-01-31T00:00:00Z</modified>\n"
        "\t\t<revision>1.0</revision>\n"
        "\t</asset>\n"
        "\t<library_materials>\n"
        "\t</library_materials>\n"
        "\t<library_effects>\n"
        "\t</library_effects>\n"
        "\t<library_geometries>\n"
        "\t\t<geometry id=\"mesh\" name=\"mesh\">\n"
        "\t\t\t<mesh>\n"
        "\t\t\t\t<source id=\"mesh-Pos\">\n"
        "\t\t\t\t\t<float_array id=\"mesh-Pos-array\" count=\"0\">\n"
        "\t\t\t\t\t</float_array>\n"
        "\t\t\t\t\t<technique_common>\n"
        "\t\t\t\t\t\t<accessor source=\"#mesh-Pos-array\" count=\"0\" stride=\"3\">\n"
        "\t\t\t\t\t\t\t<param name=\"X\" type=\"float\" />\n"
        "\t\t\t\t\t\t\t<param name=\"Y\" type=\"float\" />\n"
        "\t\t\t\t\t\t\t<param name=\"Z\" type=\"float\" />\n"
        "\t\t\t\t\t\t</accessor>\n"
        "\t\t\t\t\t</technique_common>\n"
        "\t\t\t\t</source>\n"
        "\t\t\t\t<source id=\"mesh-TexCoord0\">\n"
        "\t\t\t\t\t<float_array id=\"mesh-TexCoord0-array\" count=\"0\">\n"
        "\t\t\t\t\t</float_array>\n"
        "\t\t\t\t\t<technique_common>\n"
        "\t\t\t\t\t\t<accessor source=\"#mesh-TexCoord0-array\" count=\"0\" stride=\"2\">\n"
        "\t\t\t\t\t\t\t<param name=\"U\" type=\"float\" />\n"
        "\t\t\t\t\t\t\t<param name=\"V\" type=\"float\" />\n"
        "\t\t\t\t\t\t</accessor>\n"
        "\t\t\t\t\t</technique_common>\n"
        "\t\t\t\t</source>\n"
        "\t\t\t\t<source id=\"mesh-Normal\">\n"
        "\t\t\t\t\t<float_array id=\"mesh-Normal-array\" count=\"0\">\n"
        "\t\t\t\t\t</float_array>\n"
        "\t\t\t\t\t<technique_common>\n"
        "\t\t\t\t\t\t<accessor source=\"#mesh-Normal-array\" count=\"0\" stride=\"3\">\n"
        "\t\t\t\t\t\t\t<param name=\"X\" type=\"float\" />\n"
        "\t\t\t\t\t\t\t<param name=\"Y\" type=\"float\" />\n"
        "\t\t\t\t\t\t\t<param name=\"Z\" type=\"float\" />\n"
        "\t\t\t\t\t\t</accessor>\n"
        "\t\t\t\t\t</technique_common>\n"
        "\t\t\t\t</source>\n"
        "\t\t\t\t<vertices id=\"mesh-Vtx\">\n"
        "\t\t\t\t\t<input semantic=\"POSITION\" source=\"#mesh-Pos\" />\n"
        "\t\t\t\t</vertices>\n"
        "\t\t\t</mesh>\n"
        "\t\t</geometry>\n"
        "\t</library_geometries>\n"
        "\t<library_visual_scenes>\n"
        "\t\t<visual_scene id=\"scene\" name=\"scene\">\n"
        "\t\t\t<node id=\"mesh-node\" name=\"mesh-node\">\n"
        "\t\t\t\t<instance_geometry url=\"#mesh\">\n"
        "\t\t\t\t</instance_geometry>\n"
        "\t\t\t</node>\n"
        "\t\t</visual_scene>\n"
        "\t</library_visual_scenes>\n"
        "\t<scene>\n"
        "\t\t<instance_visual_scene url=\"#scene\" />\n"
        "\t</scene>\n"
        "</COLLADA>");
}

// Three vertices followed by four give seven shared rows. The second buffer's indices must
// therefore be moved up by 3, though they start again at 0 in its own index list.
TEST_F(ColladaWriting, BuffersShareArraysAndIndexGroupsPointAtTheirRows)
{
    scene::SMesh* mesh = meshOf({standardBuffer({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}),
                                 standardBuffer({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {6, 1, 0}}, {0, 1, 2, 3, 2})});
    const std::string doc = write(mesh);
    mesh->drop();

    // The array counts single numbers and the accessor counts rows: 7 vertices of 3 numbers make
    // 21.
    EXPECT_NE(doc.find("<float_array id=\"mesh-Pos-array\" count=\"21\">"), std::string::npos);
    EXPECT_NE(doc.find("<accessor source=\"#mesh-Pos-array\" count=\"7\" stride=\"3\">"), std::string::npos);
    EXPECT_EQ(inside(doc, "<float_array id=\"mesh-Pos-array\""),
              "\n0.000000 0.000000 0.000000\n1.000000 0.000000 0.000000\n0.000000 1.000000 0.000000\n"
              "5.000000 0.000000 0.000000\n6.000000 0.000000 0.000000\n5.000000 1.000000 0.000000\n"
              "6.000000 1.000000 0.000000\n");
    // Neither buffer has second coordinates, so their source must be left out altogether and not
    // written empty as the other sources are.
    EXPECT_EQ(doc.find("mesh-TexCoord1"), std::string::npos);

    // Five indices make one triangle; the second buffer's rows start at 3.
    const size_t second = doc.find("<triangles count=\"1\" material=\"mat1\">");
    // Stops here when the group is absent, since the searches below start from this position.
    ASSERT_NE(second, std::string::npos) << doc;
    // Of the indices 0 1 2 3 2 only the first three form a whole triangle. Each is moved to 3, 4,
    // 5 and written three times, once each for position, texture coordinate and normal.
    EXPECT_EQ(inside(doc, "<p>", second), "3 3 3 4 4 4 5 5 5 ");
    EXPECT_EQ(inside(doc, "<p>"), "0 0 0 1 1 1 2 2 2 ");

    // What other readers need: offsets, no flow, a scene instancing the
    // geometry with its materials bound by plain symbols.
    EXPECT_NE(doc.find("<input semantic=\"VERTEX\" source=\"#mesh-Vtx\" offset=\"0\" />"), std::string::npos);
    EXPECT_NE(doc.find("<input semantic=\"TEXCOORD\" source=\"#mesh-TexCoord0\" offset=\"1\" set=\"0\" />"),
              std::string::npos);
    EXPECT_NE(doc.find("<input semantic=\"NORMAL\" source=\"#mesh-Normal\" offset=\"2\" />"), std::string::npos);
    EXPECT_EQ(doc.find("idx="), std::string::npos);
    EXPECT_EQ(doc.find("flow="), std::string::npos);
    // The symbol has to equal the material attribute of the triangles element, "mat1" for the
    // second group, or a reader cannot tie the group to its material.
    EXPECT_NE(doc.find("<instance_material symbol=\"mat0\" target=\"#mat0\" />"), std::string::npos);
    EXPECT_NE(doc.find("<instance_material symbol=\"mat1\" target=\"#mat1\" />"), std::string::npos);
    EXPECT_NE(doc.find("<instance_visual_scene url=\"#scene\" />"), std::string::npos);
}

// The second coordinates have a row count of their own. A buffer without them moves the shared
// rows on but not the second set, so the two offsets drift apart after the middle buffer.
TEST_F(ColladaWriting, SecondCoordinatesOnlyForTheirBuffers)
{
    scene::SMesh* mesh =
        meshOf({twoCoordBuffer(5, 0), standardBuffer({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}),
                twoCoordBuffer(2, 10)});
    const std::string doc = write(mesh);
    mesh->drop();

    // Only the first and third buffers add rows here: 5 + 2 = 7 rows of 2 numbers, which is 14.
    // Positions come from all three: 5 + 3 + 2 = 10 rows of 3, which is 30.
    EXPECT_NE(doc.find("<float_array id=\"mesh-TexCoord1-array\" count=\"14\">"), std::string::npos) << doc;
    EXPECT_NE(doc.find("<accessor source=\"#mesh-TexCoord1-array\" count=\"7\" stride=\"2\">"), std::string::npos);
    EXPECT_NE(doc.find("<float_array id=\"mesh-Pos-array\" count=\"30\">"), std::string::npos);

    const size_t third = doc.find("<triangles count=\"1\" material=\"mat2\">");
    ASSERT_NE(third, std::string::npos);
    // Rows 8 and 9 of the shared arrays, rows 5 and 6 of the second set.
    EXPECT_EQ(inside(doc, "<p>", third), "8 8 8 5 9 9 9 6 8 8 8 5 ");
    // Offset 3 names the fourth number of each corner, the one that counts in the second set.
    // Searching from the third group keeps the first buffer's identical input from satisfying the
    // check.
    EXPECT_NE(doc.find("<input semantic=\"TEXCOORD\" source=\"#mesh-TexCoord1\" offset=\"3\" set=\"1\" />", third),
              std::string::npos);
    const size_t middle = doc.find("<triangles count=\"1\" material=\"mat1\">");
    // This group has three numbers a corner, not four, and starts at row 5, after the first
    // buffer's five vertices.
    EXPECT_EQ(inside(doc, "<p>", middle), "5 5 5 6 6 6 7 7 7 ");
    // the third buffer's second coordinates are the last two rows
    EXPECT_NE(inside(doc, "<float_array id=\"mesh-TexCoord1-array\"").find("0.500000 10.000000\n0.500000 11.000000\n"),
              std::string::npos);
}

TEST_F(ColladaWriting, MaterialColoursAreFractionsOfTheirChannels)
{
    auto* buffer = standardBuffer({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    // The arguments are alpha, red, green, blue, while the document puts alpha last: 255, 0, 51
    // and alpha 255 become 1, 0, 0.2 and 1, as 51 / 255 = 0.2.
    buffer->getMaterial().setDiffuseColor(video::SColor(255, 255, 0, 51));
    buffer->getMaterial().setShininess(12.5f);
    // Set only so that the check for "trans_add" below has something to catch: the material type
    // must not reach the document.
    buffer->getMaterial().setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
    scene::SMesh* mesh = meshOf({buffer});
    const std::string doc = write(mesh);
    mesh->drop();

    const std::string blinn = inside(doc, "<blinn>");
    EXPECT_NE(blinn.find("<diffuse>\n\t\t\t\t\t\t\t<color>1.000000 0.000000 0.200000 1.000000</color>"),
              std::string::npos)
        << blinn;
    EXPECT_NE(blinn.find("<emission>\n\t\t\t\t\t\t\t<color>0.000000 0.000000 0.000000 0.000000</color>"),
              std::string::npos)
        << blinn;
    EXPECT_NE(blinn.find("<float>12.500000</float>"), std::string::npos);
    // Children in the schema's order; other material settings leave no trace.
    EXPECT_LT(blinn.find("<emission>"), blinn.find("<ambient>"));
    // find() returns the largest possible value for a missing element, so a missing left-hand one
    // fails its comparison. Chained like this, a lost ambient element is caught here although the
    // line before would let it pass.
    EXPECT_LT(blinn.find("<ambient>"), blinn.find("<diffuse>"));
    EXPECT_LT(blinn.find("<specular>"), blinn.find("<shininess>"));
    EXPECT_EQ(doc.find("trans_add"), std::string::npos);
    EXPECT_NE(doc.find("<instance_effect url=\"#mat0-fx\" />"), std::string::npos);
}

// Pairs a buffer whose vertices lie in component arrays with one that has 32-bit indices: the
// first must be skipped without shifting the rows of the second.
TEST_F(ColladaWriting, RepeatableAndOtherLayoutsLeftOut)
{
    video::S3DVertexComponentArrays arrays;
    auto* components = new testsupport::TestMeshBuffer();
    components->setComponents(arrays, 4);
    auto* thirtyTwo = new testsupport::TestMeshBuffer({vertexAt(0, 0, 0), vertexAt(1, 0, 0), vertexAt(0, 1, 0)}, {});
    // The reversed order makes these indices recognisable in the output.
    thirtyTwo->setIndices32({2, 1, 0});
    scene::SMesh* mesh = meshOf({components, thirtyTwo});
    const std::string first = write(mesh);
    // A second document from the same mesh must match the first, so writing may not change the
    // mesh in a way that shows.
    EXPECT_EQ(write(mesh), first);
    mesh->drop();

    // The component buffer adds no rows and no triangles; the count agrees.
    EXPECT_NE(first.find("<float_array id=\"mesh-Pos-array\" count=\"9\">"), std::string::npos) << first;
    // The skipped buffer still uses up its material number: the remaining triangles belong to
    // mat1, not mat0.
    EXPECT_EQ(first.find("material=\"mat0\""), std::string::npos);
    // The rows are 2, 1, 0 with nothing added, because the four component vertices were not
    // counted. Counting them would have given 6, 5, 4.
    EXPECT_EQ(inside(first, "<triangles count=\"1\" material=\"mat1\">").find("<p>2 2 2 1 1 1 0 0 0 </p>") !=
                  std::string::npos,
              true)
        << first;
}

// The document is UTF-8 without a byte-order mark, which readers other
// than ours accept: xmllint finds it well-formed and finds the geometry.
TEST_F(ColladaWriting, OtherXmlReadersAcceptTheDocument)
{
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    scene::SMesh* mesh = meshOf({standardBuffer({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}),
                                 standardBuffer({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {6, 1, 0}}, {0, 1, 2, 3, 2, 1})});
    const std::string doc = write(mesh);
    mesh->drop();
    ASSERT_EQ(doc.compare(0, 5, "<?xml"), 0) << "no byte-order mark, one byte a character";
    const std::string path = dir.write("out.dae", doc);

    // Runs a shell command and returns its standard output. The status is -1 if the pipe cannot be
    // opened, otherwise what pclose() reports, which is 0 only when the command ran and succeeded;
    // a machine without xmllint therefore fails the test.
    const auto run = [](const std::string& command, int& status) {
        std::string out;
        FILE* p = popen(command.c_str(), "r");
        if (!p)
        {
            status = -1;
            return out;
        }
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0)
            out.append(buffer, n);
        // Closed only after the output is read to its end, since pclose() waits for the command
        // and the command could be blocked on a full pipe.
        status = pclose(p);
        return out;
    };
    int status = 0;
    // Error output is joined to standard output so that the parser's complaints appear in the
    // failure message.
    const std::string lint = run("xmllint --noout '" + path + "' 2>&1", status);
    EXPECT_EQ(status, 0) << lint;
    // The elements are in COLLADA's default namespace, where a plain name in XPath would match
    // nothing, hence local-name(). Three indices give one triangle and six give two, so the sum is
    // 3.
    std::string triangles = run("xmllint --xpath \"sum(//*[local-name()='triangles']/@count)\" '" + path + "'", status);
    EXPECT_EQ(status, 0);
    // Takes off a closing line break if there is one, so the comparison holds either way.
    if (!triangles.empty() && triangles.back() == '\n')
        triangles.pop_back();
    EXPECT_EQ(triangles, "3");
}

TEST_F(ColladaWriting, NullFileAndShortWritesFail)
{
    scene::SMesh* mesh = meshOf({standardBuffer({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2})});
    scene::CColladaMeshWriter writer(services.Driver, services.FileSystem);
    EXPECT_EQ(writer.getType(), 0x6C6C6F63);
    EXPECT_FALSE(writer.writeMesh(nullptr, mesh));
    // A null file is refused without a log line.
    EXPECT_TRUE(log.lines().empty());
    MemoryWriteFile whole;
    ASSERT_TRUE(writer.writeMesh(&whole, mesh));
    // The complete document is written first to learn its length, from which the last limit is
    // taken.
    const long long size = static_cast<long long>(whole.Data.size());
    // The limits stop the file at the start, early on, and one byte before the end. The last
    // catches a writer that ignores the result of its final write.
    for (long long limit : {0LL, 100LL, size - 1})
    {
        MemoryWriteFile file;
        file.limitTo(limit);
        EXPECT_FALSE(writer.writeMesh(&file, mesh)) << limit;
    }
    mesh->drop();
}

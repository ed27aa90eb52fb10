// Binary Ogre meshes in both byte orders and versions, their geometry and
// index forms, refused and hostile files, and the material scripts beside
// them.
#include "LoaderTestSupport.h"

#include "scene/loaders/COgreMeshFileLoader.h"
#include "support/CapturingLogger.h"
#include "support/HostileInput.h"
#include "support/OgreMeshBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace duz;
using namespace loadertest;
using testsupport::OgreMeshBuilder;

namespace
{

using Element = OgreMeshBuilder::Element;

// Three tightly packed positions of three floats each, hence the 12-byte vertex size passed along
// with it.
const std::vector<float> kTriangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// One mesh: shared geometry of three positions, one sub-mesh using it.
OgreMeshBuilder sharedTriangle(bool bigEndian, const std::string& version = "[MeshSerializer_v1.40]")
{
    OgreMeshBuilder b(bigEndian, version);
    b.begin(0x3000).boolean(false);
    // A declaration row holds the source buffer, the value type, the meaning, the byte offset and
    // the set index. In these tests type 1 is two floats and type 2 three; meaning 1 is the
    // position, 4 the normal and 7 a texture coordinate.
    b.begin(0x5000).i32(3).declaration({{0, 2, 1, 0, 0}}).vertexBuffer(0, 12, kTriangle).end();
    // With true the sub-mesh uses the shared geometry and is complete after this call. With false
    // it stays open: its own geometry must follow, and then endSubMesh.
    b.subMesh("red", true, {0, 1, 2});
    b.begin(0x9000);
    // Smallest corner (0, 0, 0), largest corner (1, 1, 0), then the radius 1.5.
    for (float f : {0.f, 0.f, 0.f, 1.f, 1.f, 0.f, 1.5f})
        b.f32(f);
    b.end();
    b.end();
    return b;
}

// Meshes are written to a temporary directory and opened through the file system, since the loader
// also looks for a material script beside the mesh.
class OgreLoading : public ::testing::Test
{
protected:
    // The file is dropped here, whereas the mesh belongs to the caller, who must drop it when it
    // is not null.
    scene::IAnimatedMesh* load(const std::vector<u8>& bytes, const char* name = "robot.mesh")
    {
        const std::string path = dir.write(name, bytes);
        io::IReadFile* file = services.FileSystem->createAndOpenFile(path.c_str());
        scene::IAnimatedMesh* mesh = loader.createMesh(file);
        file->drop();
        return mesh;
    }

    LoaderServices services;
    testsupport::TempDir dir;
    testsupport::CapturingLogger log;
    // One loader serves all loads of a test. Materials it has read stay in it from one load to the
    // next, and several material tests count on that.
    scene::COgreMeshFileLoader loader{services.FileSystem, services.Driver};
};

} // namespace

TEST_F(OgreLoading, BothByteOrdersAndVersions)
{
    // The same mesh in all four combinations must give the same result, so a value read without
    // swapping its bytes shows up in the big-endian runs.
    for (bool big : {false, true})
    {
        for (const char* version : {"[MeshSerializer_v1.30]", "[MeshSerializer_v1.40]"})
        {
            SCOPED_TRACE(std::string(version) + (big ? " big" : " little"));
            scene::IAnimatedMesh* mesh = load(sharedTriangle(big, version).bytes());
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mesh->getMeshType(), scene::EAMT_3DS);
            ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
            const scene::IMeshBuffer* b = mesh->getMeshBuffer(0);
            ASSERT_EQ(b->getVertexCount(), 3u);
            EXPECT_EQ(b->getPosition(1), core::vector3df(1, 0, 0));
            EXPECT_EQ(b->getIndexCount(), 3u);
            EXPECT_EQ(mesh->getBoundingBox().MaxEdge, core::vector3df(1, 1, 0));
            mesh->drop();
        }
    }
    // No script lies beside the mesh. That is logged but does not stop the load, as the meshes
    // above show. The log is not cleared between the four loads, so one message is enough here.
    EXPECT_TRUE(log.contains("Could not load OGRE material"));
}

TEST_F(OgreLoading, MarkersAndVersionsRefused)
{
    std::vector<u8> wrongMarker = sharedTriangle(false).bytes();
    // The file opens with the marker, so changing its first byte is enough to have the file
    // refused.
    wrongMarker[0] = 0x11;
    // The last entry is an empty file, which must be refused with a message like the others.
    const std::vector<u8> cases[] = {wrongMarker, sharedTriangle(false, "[MeshSerializer_v1.41]").bytes(), {}};
    for (const std::vector<u8>& bytes : cases)
    {
        log.clear();
        EXPECT_EQ(load(bytes), nullptr);
        // Exactly one message per refused file: a failure must not be reported again on the way
        // out.
        EXPECT_EQ(log.count("robot.mesh"), 1u);
    }
}

TEST_F(OgreLoading, OwnGeometryIndexFormsAndSeveralBuffers)
{
    OgreMeshBuilder b;
    b.begin(0x3000).boolean(false);
    // own geometry: positions in buffer 3, normals and coordinates in
    // buffer 1; an element bound to buffer 9 matches nothing.
    b.subMesh("m", false, {2, 1, 0, 0, 1, 2}, true);
    b.begin(0x5000).i32(3);
    b.declaration({{3, 2, 1, 0, 0}, {1, 2, 4, 0, 0}, {1, 1, 7, 12, 0}, {9, 2, 4, 0, 0}});
    // Buffer 3 is written before buffer 1, so data has to be matched by the buffer number in the
    // declaration and not by position in the file.
    b.vertexBuffer(3, 12, kTriangle);
    // Each vertex takes 20 bytes: a normal of three floats, then two coordinates at offset 12. The
    // first vertex is (0, 0, 1) with (0.5, 0.25).
    b.vertexBuffer(1, 20, {0, 0, 1, 0.5f, 0.25f, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0});
    b.end();
    b.endSubMesh();
    b.subMesh("m", false, {0, 1, 2});
    b.begin(0x5000).i32(3).declaration({{0, 2, 1, 0, 0}}).vertexBuffer(0, 12, kTriangle).end();
    b.endSubMesh();
    b.end();

    scene::IAnimatedMesh* mesh = load(b.bytes());
    ASSERT_NE(mesh, nullptr);
    // Both sub-meshes name the same material, yet each keeps its own buffer.
    ASSERT_EQ(mesh->getMeshBufferCount(), 2u);
    auto* first = static_cast<scene::CMeshBuffer<video::S3DVertex>*>(mesh->getMeshBuffer(0));
    EXPECT_EQ(first->Indices[0], 2);
    EXPECT_EQ(first->getIndexCount(), 6u);
    EXPECT_EQ(first->Vertices[0].Normal, core::vector3df(0, 0, 1));
    EXPECT_EQ(first->Vertices[0].TCoords, core::vector2df(0.5f, 0.25f));
    // Taken from buffer 3 while the normal and coordinates come from buffer 1, so one vertex is
    // put together from two sources.
    EXPECT_EQ(first->Vertices[2].Pos, core::vector3df(0, 1, 0));
    EXPECT_EQ(first->Vertices[1].TCoords, core::vector2df(1, 1));
    mesh->drop();
}

TEST_F(OgreLoading, TwoCoordinateSetsPerGeometry)
{
    OgreMeshBuilder b;
    b.begin(0x3000).boolean(false);
    b.subMesh("m", false, {0, 1, 2});
    b.begin(0x5000).i32(3);
    // the second set (index 1) comes first in the declaration
    b.declaration({{0, 2, 1, 0, 0}, {0, 1, 7, 12, 1}, {0, 1, 7, 20, 0}});
    // Each vertex takes 28 bytes: the position, set 1 at offset 12 and set 0 at offset 20. The
    // last vertex therefore has (7, 6) as its second set and (3, 4) as its first.
    b.vertexBuffer(0, 28, {0, 0, 0, 9, 8, 1, 2, /**/ 1, 0, 0, 9, 8, 1, 2, /**/ 0, 1, 0, 7, 6, 3, 4});
    b.end();
    b.endSubMesh();
    // a second sub-mesh with one set stays a standard buffer
    b.subMesh("m", false, {0, 1, 2});
    b.begin(0x5000).i32(3).declaration({{0, 2, 1, 0, 0}}).vertexBuffer(0, 12, kTriangle).end();
    b.endSubMesh();
    b.end();

    scene::IAnimatedMesh* mesh = load(b.bytes());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshBufferCount(), 2u);
    // The vertex type decides the class of the buffer, so it has to be certain before the cast
    // below.
    ASSERT_EQ(mesh->getMeshBuffer(0)->getVertexType(), video::EVT_2TCOORDS);
    auto* two = static_cast<scene::CMeshBuffer<video::S3DVertex2TCoords>*>(mesh->getMeshBuffer(0));
    EXPECT_EQ(two->Vertices[2].TCoords, core::vector2df(3, 4));
    EXPECT_EQ(two->Vertices[2].TCoords2, core::vector2df(7, 6));
    EXPECT_EQ(mesh->getMeshBuffer(1)->getVertexType(), video::EVT_STANDARD);
    mesh->drop();
}

TEST_F(OgreLoading, EachMeshChunkComposedOnce)
{
    OgreMeshBuilder b;
    for (int m = 0; m < 2; ++m)
    {
        b.begin(0x3000).boolean(false);
        b.begin(0x5000).i32(3).declaration({{0, 2, 1, 0, 0}}).vertexBuffer(0, 12, kTriangle).end();
        b.subMesh("red", true, {0, 1, 2});
        b.end();
    }
    // An id no level knows ends the reading.
    b.header(0x4100, 6);
    scene::IAnimatedMesh* mesh = load(b.bytes());
    ASSERT_NE(mesh, nullptr);
    // One buffer for each of the two mesh chunks. Composing everything gathered so far after each
    // chunk would give 1 + 2 = 3.
    EXPECT_EQ(mesh->getMeshBufferCount(), 2u);
    mesh->drop();
}

TEST_F(OgreLoading, LyingFilesRefused)
{
    // Each lambda is called on the spot, so the table holds finished bytes. The header call writes
    // whatever size it is given, while begin and end work out the true one; that is how the first
    // two cases lie.
    const struct
    {
        const char* what;
        std::vector<u8> bytes;
    } cases[] = {
        {"a chunk shorter than its header",
         [] {
             OgreMeshBuilder b;
             // A header is a two-byte id and a four-byte size, and the size counts the header too.
             // So 6 is the smallest possible value and 5 is one short.
             b.header(0x3000, 5).boolean(false);
             return b.bytes();
         }()},
        {"a chunk past its parent",
         [] {
             OgreMeshBuilder b;
             // The geometry claims 1000 bytes, but its parent ends right after the vertex count.
             b.begin(0x3000).boolean(false).header(0x5000, 1000).i32(3).end();
             return b.bytes();
         }()},
        {"a negative vertex count",
         [] {
             OgreMeshBuilder b;
             // Read as unsigned, -3 would become a count of more than four thousand million.
             b.begin(0x3000).boolean(false).begin(0x5000).i32(-3).end().end();
             return b.bytes();
         }()},
        {"vertex data short of count x size",
         [] {
             OgreMeshBuilder b;
             b.begin(0x3000).boolean(false);
             // Four vertices of 12 bytes need 48 bytes; the triangle supplies 36.
             b.begin(0x5000).i32(4).declaration({{0, 2, 1, 0, 0}}).vertexBuffer(0, 12, kTriangle).end();
             b.end();
             return b.bytes();
         }()},
        {"an element past its vertex",
         [] {
             OgreMeshBuilder b;
             b.begin(0x3000).boolean(false);
             // A position takes 12 bytes, so at offset 4 it ends at byte 16 of a 12-byte vertex.
             b.begin(0x5000).i32(3).declaration({{0, 2, 1, 4, 0}}).vertexBuffer(0, 12, kTriangle).end();
             b.subMesh("red", true, {0, 1, 2});
             b.end();
             return b.bytes();
         }()},
        {"an index past the vertices",
         [] {
             OgreMeshBuilder b;
             b.begin(0x3000).boolean(false);
             b.begin(0x5000).i32(3).declaration({{0, 2, 1, 0, 0}}).vertexBuffer(0, 12, kTriangle).end();
             // The index needs the 32-bit form. It has to be checked against the vertex count
             // before it is narrowed, because 70000 cut to 16 bits becomes 4464.
             b.subMesh("red", true, {0, 1, 70000}, true);
             b.end();
             return b.bytes();
         }()},
        {"an index count past the sub-mesh",
         [] {
             OgreMeshBuilder b;
             // Written by hand because the subMesh helper stores a matching count. A million
             // indices are promised and none follow, so the count must be checked against the
             // bytes left in the chunk.
             b.begin(0x3000).boolean(false).begin(0x4000).text("m").boolean(true).i32(1000000).boolean(false);
             b.end().end();
             return b.bytes();
         }()},
        {"more vertices than a buffer holds",
         [] {
             OgreMeshBuilder b;
             b.begin(0x3000).boolean(false);
             // A 16-bit index reaches 65536 vertices, from 0 to 65535; this is one more.
             b.begin(0x5000).i32(65537).declaration({{0, 2, 1, 0, 0}});
             b.vertexBuffer(0, 4, std::vector<float>(65537, 0.f)).end();
             b.subMesh("red", true, {0, 1, 2});
             b.end();
             return b.bytes();
         }()},
        {"a material name without its line feed",
         [] {
             OgreMeshBuilder b;
             b.begin(0x3000).boolean(false).begin(0x4000);
             // Two letters and then the end of the chunk. Names end at a line feed, so the search
             // for one must stop where the sub-mesh does.
             b.u16(0x6161);
             b.end().end();
             return b.bytes();
         }()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        log.clear();
        scene::IAnimatedMesh* mesh = load(c.bytes, "lying.mesh");
        EXPECT_EQ(mesh, nullptr);
        // EXPECT lets the loop run on, so a mesh that was wrongly accepted is dropped before the
        // next case.
        if (mesh)
            mesh->drop();
        EXPECT_EQ(log.count("lying.mesh"), 1u);
    }
}

TEST_F(OgreLoading, HostileFiles)
{
    // Big-endian, with both kinds of sub-mesh: one on the shared geometry with 16-bit indices, and
    // one with its own geometry and 32-bit indices.
    OgreMeshBuilder b(true);
    b.begin(0x3000).boolean(false);
    b.begin(0x5000).i32(3).declaration({{0, 2, 1, 0, 0}, {0, 2, 7, 12, 0}}).vertexBuffer(0, 20, std::vector<float>(15, 0.5f)).end();
    b.subMesh("red", true, {0, 1, 2});
    b.subMesh("blue", false, {2, 1, 0}, true);
    b.begin(0x5000).i32(3).declaration({{0, 2, 1, 0, 0}}).vertexBuffer(0, 12, kTriangle).end();
    b.endSubMesh();
    b.end();
    testsupport::HostileInputOptions options;
    options.damagedCopies = 200;
    EXPECT_TRUE(testsupport::checkHostileInput(loader, b.bytes(), "hostile.mesh", options));
}

// ---- material scripts ----

namespace
{

// Adds a material script to the mesh loading of the base fixture.
class OgreMaterials : public OgreLoading
{
protected:
    // The material the sub-mesh naming `name` gets from the script.
    video::SMaterial materialFrom(const std::string& script, const char* name = "m")
    {
        // The script must be on disk before the mesh is loaded, because the loader looks for it
        // during createMesh. It has the mesh's path with another ending. A second call overwrites
        // both files, but the loader keeps the material it read earlier.
        dir.write("models/robot.material", script);
        OgreMeshBuilder b;
        b.begin(0x3000).boolean(false);
        b.begin(0x5000).i32(3).declaration({{0, 2, 1, 0, 0}}).vertexBuffer(0, 12, kTriangle).end();
        b.subMesh(name, true, {0, 1, 2});
        b.end();
        scene::IAnimatedMesh* mesh = load(b.bytes(), "models/robot.mesh");
        EXPECT_NE(mesh, nullptr);
        // ASSERT cannot be used in a function that returns a value, so a failed load is reported
        // above and a default material is returned.
        if (!mesh)
            return video::SMaterial();
        // Copied by value, since the mesh that owns the original is dropped on the next line.
        video::SMaterial m = mesh->getMeshBuffer(0)->getMaterial();
        mesh->drop();
        return m;
    }
};

// The body stands on lines of its own; the line feed after it keeps a comment at its end from
// swallowing the closing braces.
std::string passScript(const std::string& body, const std::string& name = "m")
{
    return "material " + name + "\n{\n technique\n {\n  pass\n  {\n" + body + "\n  }\n }\n}\n";
}

} // namespace

TEST_F(OgreMaterials, ColoursTable)
{
    // Channels are limited to 0..1 and then cut, not rounded: 0.5 * 255 = 127.5 gives 127, 2 gives
    // 255 and -1 gives 0. A missing fourth value means alpha 255. The word vertexcolour leaves the
    // diffuse colour white.
    const struct
    {
        const char* body;
        video::SColor diffuse;
    } cases[] = {
        {"diffuse 0 0 0", video::SColor(255, 0, 0, 0)},
        {"diffuse 1 0.5 0 0.5", video::SColor(127, 255, 127, 0)},
        {"diffuse 1 1 1", video::SColor(255, 255, 255, 255)},
        {"diffuse 2 -1 0.5 3", video::SColor(255, 255, 0, 127)},
        {"diffuse vertexcolour", video::SColor(255, 255, 255, 255)},
        {"diffuse 1 0 0 // red\n", video::SColor(255, 255, 0, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(materialFrom(passScript(c.body)).getDiffuseColor().color, c.diffuse.color);
    }
    // The loader has kept one material per case in table order, so all[4] is the vertexcolour case
    // and all[3] the one with values out of range.
    const std::vector<scene::COgreMeshFileLoader::OgreMaterial>& all = loader.getMaterials();
    EXPECT_TRUE(all[4].Techniques[0].Passes[0].DiffuseTokenColor);
    EXPECT_FALSE(all[3].Techniques[0].Passes[0].DiffuseTokenColor);
}

TEST_F(OgreMaterials, PassKeywords)
{
    const video::SMaterial m = materialFrom(passScript(
        "specular 1 1 1 1 12.5\nscene_blend add\ndepth_write off\nlighting off\nshading flat\npolygon_mode wireframe\n"
        "depth_check on\nemissive 0 0 1\nambient 0.2 0.2 0.2"));
    // With five numbers on the specular line the fourth is the alpha and the fifth the shininess.
    EXPECT_FLOAT_EQ(m.getShininess(), 12.5f);
    EXPECT_EQ(m.getMaterialType(), u32(video::EMT_TRANSPARENT_ADD_COLOR));
    EXPECT_FALSE(m.getFlag(video::EMF_ZWRITE_ENABLE));
    EXPECT_FALSE(m.getFlag(video::EMF_LIGHTING));
    EXPECT_FALSE(m.getFlag(video::EMF_GOURAUD_SHADING));
    EXPECT_TRUE(m.getFlag(video::EMF_WIREFRAME));
    EXPECT_TRUE(m.getFlag(video::EMF_ZBUFFER));
    EXPECT_EQ(m.getEmissiveColor().color, video::SColor(255, 0, 0, 255).color);
    // 0.2 * 255 = 51.
    EXPECT_EQ(m.getAmbientColor().color, video::SColor(255, 51, 51, 51).color);

    // An alpha on the specular line: the next line's first word is the
    // shininess; an unknown blend consumes its two words.
    const video::SMaterial n =
        materialFrom(passScript("specular 1 1 1 12.5\n 3\nscene_blend one zero\ndiffuse 1 0 0"));
    EXPECT_FLOAT_EQ(n.getShininess(), 3.f);
    // The unknown blend falls back to solid rather than failing the script.
    EXPECT_EQ(n.getMaterialType(), u32(video::EMT_SOLID));
    // The diffuse line after the blend is still read, so neither of the blend's words was left
    // behind to be taken for a keyword.
    EXPECT_EQ(n.getDiffuseColor().color, video::SColor(255, 255, 0, 0).color);
}

TEST_F(OgreMaterials, TechniquesTexturesAndScriptNames)
{
    // The driver loads only names it has been told of, so only this path beside the mesh can
    // succeed.
    services.Driver->addLoadableName(dir.file("models/wall.png"));
    const std::string script = "// the robot\nmaterial m\n{\n receive_shadows off\n technique\n {\n  pass p\n  {\n"
                               "   texture_unit\n   {\n    texture textures\\wall.png 2d\n    colour_op alpha_blend\n"
                               "   }\n  }\n }\n technique second\n {\n }\n}\n";
    const video::SMaterial m = materialFrom(script);
    ASSERT_NE(m.getTexture(0), nullptr);
    // (the driver keeps texture names in lower case)
    std::string expected = dir.file("models/wall.png");
    for (char& ch : expected)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_STREQ(m.getTexture(0)->getName().c_str(), expected.c_str());
    // This comes from the colour_op of the texture unit; the pass itself has no scene_blend line.
    EXPECT_EQ(m.getMaterialType(), u32(video::EMT_TRANSPARENT_ALPHA_CHANNEL));
    const auto& material = loader.getMaterials().back();
    EXPECT_FALSE(material.ReceiveShadows);
    ASSERT_EQ(material.Techniques.size(), 2u);
    // A technique without a name gets a number as its name; the brace that follows must not be
    // taken for one.
    EXPECT_STREQ(material.Techniques[0].Name.c_str(), "1");
    EXPECT_STREQ(material.Techniques[1].Name.c_str(), "second");
    const auto& unit = material.Techniques[0].Passes[0].Texture;
    // The word after the texture name is the coordinate type. No mip map word follows it, so that
    // field stays empty.
    EXPECT_STREQ(unit.CoordsType.c_str(), "2d");
    EXPECT_STREQ(unit.MipMaps.c_str(), "");
    // The script asked for was the mesh's name with "material" for "mesh".
    EXPECT_EQ(services.Driver->requestedNames().front(), "textures\\wall.png");
}

TEST_F(OgreMaterials, NewestScriptWinsAndBadScriptsStop)
{
    EXPECT_EQ(materialFrom(passScript("diffuse 1 0 0")).getDiffuseColor().color, video::SColor(255, 255, 0, 0).color);
    // Both scripts define m and the loader still holds the red one, so green shows that the
    // definition read last is used.
    EXPECT_EQ(materialFrom(passScript("diffuse 0 1 0")).getDiffuseColor().color, video::SColor(255, 0, 255, 0).color);
    // A script cut inside a pass ends with what it read.
    EXPECT_EQ(materialFrom("material m { technique { pass { diffuse 0 0 1").getDiffuseColor().color,
              video::SColor(255, 0, 0, 255).color);
    // A comment right before "material" no longer swallows it.
    EXPECT_EQ(materialFrom("// one\nmaterial m { technique { pass { diffuse 1 1 0\n} } }").getDiffuseColor().color,
              video::SColor(255, 255, 255, 0).color);
    // The result is just the mesh's directory joined with the texture name; this test creates no
    // such file. A mesh name without a directory gives an empty string.
    EXPECT_STREQ(loader.getTextureFileName("t.png", "models/robot.mesh").c_str(), "models/t.png");
    EXPECT_STREQ(loader.getTextureFileName("t.png", "robot.mesh").c_str(), "");
}

TEST_F(OgreMaterials, ManySubMeshesFindTheNewestMaterialOfTheirName)
{
    // Each name defined in turn with a pass of one colour, with a pass of
    // another, and (some of them) again without a pass or without a
    // technique, which a sub-mesh passes by; names are matched as written.
    const int names = 600;
    // The added half survives the cut to whole numbers: for 10 the script says about 0.041176,
    // which times 255 is 10.5 and is cut back to 10.
    auto channel = [](int value) { return std::to_string((value + 0.5) / 255.0); };
    // Red and green together identify the name, since i = 450 gives 50 and 2. Blue tells which
    // definition was used: 10 for the first, 20 for the second and 30 for the other script.
    auto colour = [&](int i, int blue) {
        return channel(i % 200) + " " + channel(i / 200) + " " + channel(blue);
    };
    std::string script;
    for (int i = 0; i < names; ++i)
        script += passScript("diffuse " + colour(i, 10), "m" + std::to_string(i));
    for (int i = 0; i < names; ++i)
        script += passScript("diffuse " + colour(i, 20), "m" + std::to_string(i));
    // These are newer than the blue 20 definitions but have no pass to take a colour from, so the
    // sub-mesh must go back to the last definition that has one. Multiples of six are followed by
    // two such definitions.
    for (int i = 0; i < names; i += 2)
        script += "material m" + std::to_string(i) + "\n{\n technique\n {\n }\n}\n";
    for (int i = 0; i < names; i += 3)
        script += "material m" + std::to_string(i) + "\n{\n}\n";
    dir.write("models/many.material", script);
    // A second model's script, read later, brings its own for half of them.
    std::string other;
    for (int i = 0; i < names / 2; ++i)
        other += passScript("diffuse " + colour(i, 30), "m" + std::to_string(i));
    dir.write("models/other.material", other);

    auto meshNaming = [](const std::vector<std::string>& materials) {
        OgreMeshBuilder b;
        b.begin(0x3000).boolean(false);
        b.begin(0x5000).i32(3).declaration({{0, 2, 1, 0, 0}}).vertexBuffer(0, 12, kTriangle).end();
        for (const std::string& m : materials)
            b.subMesh(m, true, {0, 1, 2});
        b.end();
        return b.bytes();
    };
    std::vector<std::string> subMeshes;
    for (int i = 0; i < names; ++i)
    {
        subMeshes.push_back("m" + std::to_string(i));
        // No script defines a name with a capital M, so these sub-meshes must keep the default
        // material.
        subMeshes.push_back("M" + std::to_string(i));
    }
    const u32 plain = video::SMaterial().getDiffuseColor().color;
    // The order matters: the loader keeps the materials of the first script while it reads the
    // second one.
    for (const char* model : {"models/many.mesh", "models/other.mesh"})
    {
        SCOPED_TRACE(model);
        scene::IAnimatedMesh* mesh = load(meshNaming(subMeshes), model);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->getMeshBufferCount(), 2u * names);
        const bool second = std::string(model) == "models/other.mesh";
        for (int i = 0; i < names; ++i)
        {
            // In the second load the first 300 names have a newer definition with blue 30. The
            // rest are absent from that script and still get blue 20 from the first.
            const u32 blue = second && i < names / 2 ? 30u : 20u;
            // Sub-meshes were added in pairs, so buffer 2i belongs to the small-letter name and
            // buffer 2i + 1 to the capital one.
            ASSERT_EQ(mesh->getMeshBuffer(2u * i)->getMaterial().getDiffuseColor().color,
                      video::SColor(255, static_cast<u32>(i % 200), static_cast<u32>(i / 200), blue).color)
                << "m" << i;
            ASSERT_EQ(mesh->getMeshBuffer(2u * i + 1)->getMaterial().getDiffuseColor().color, plain) << "M" << i;
        }
        mesh->drop();
    }
}

TEST_F(OgreMaterials, HostileScripts)
{
    const std::string script = passScript("diffuse 1 0 0 0.5\nspecular 1 1 1 4\ntexture_unit\n{\ntexture a.png\n}\n") +
                               "material n { technique t { pass { scene_blend add } } }\n";
    OgreMeshBuilder b;
    b.begin(0x3000).boolean(false);
    b.begin(0x5000).i32(3).declaration({{0, 2, 1, 0, 0}}).vertexBuffer(0, 12, kTriangle).end();
    b.subMesh("m", true, {0, 1, 2});
    b.end();
    const std::vector<u8> meshBytes = b.bytes();
    // The script is the input under test here, and the mesh stays intact. Each variant is written
    // beside the mesh under the name the loader looks for, and then the mesh is loaded.
    auto loadWithScript = [&](io::IReadFile* scriptFile) -> scene::IAnimatedMesh* {
        std::string bytes(static_cast<size_t>(scriptFile->getSize()), '\0');
        // For an empty script, &bytes[0] points at the string's closing null character, so reading
        // zero bytes there is valid.
        scriptFile->read(&bytes[0], static_cast<u32>(bytes.size()));
        dir.write("h.material", bytes);
        return load(meshBytes, "h.mesh");
    };
    testsupport::HostileInputOptions options;
    options.damagedCopies = 200;
    EXPECT_TRUE(testsupport::checkHostileInput(loadWithScript, std::vector<u8>(script.begin(), script.end()),
                                               "h.material", options));
}

// DMF maps from text fixtures in CR LF and LF: the field splitter, the
// header gates, polygon order, texture names tried, ambient colours,
// alpha-tested and colour materials, old maps' flipped coordinates, the
// layout checks, and hostile files.
#include "LoaderTestSupport.h"

#include "io/IAttributes.h"
#include "scene/loaders/CDMFLoader.h"
#include "support/CapturingLogger.h"
#include "support/HostileInput.h"
#include "support/TempDir.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

using namespace duz;
using namespace loadertest;

namespace
{

using LightMapBuffer = scene::CMeshBuffer<video::S3DVertex2TCoords>;

// One object as DmfMap::text() writes it: the header line, a vertex count with the vertex lines,
// then a face count with the face lines. The lines are raw strings, so a test can damage one field
// or one character without the rest of the map changing.
struct DmfObject
{
    std::string header = "box;0;1;0;0;0;0;0";
    std::vector<std::string> vertices;
    std::vector<std::string> faces;
    int claimedVertices = -1; // the vertex count written, when not the real one
};

// A map: its lines joined with the given line end.
struct DmfMap
{
    // The defaults pass the header checks, so a test sets only the lines it is about.
    std::string first = "DeleD Map File;";
    std::string version = "1.1";
    // Map name, ambient colour as eight hex digits with alpha first, and the strength of that
    // colour, where 100 leaves it as it is.
    std::string info = "test map;FF808080;100";
    std::vector<std::string> materials;
    std::vector<DmfObject> objects;
    std::vector<std::string> lights;

    // Writes the sections in the fixed order of the format: three header lines, then materials,
    // objects and lights, each list after its own count. The last line also gets the line end. The
    // counts come from the vectors, so they agree with the lines unless an object sets
    // claimedVertices.
    std::string text(const std::string& eol = "\r\n") const
    {
        std::ostringstream out;
        out << first << eol << "Version " << version << ";" << eol << info << eol << materials.size() << eol;
        for (const std::string& m : materials)
            out << m << eol;
        out << objects.size() << eol;
        for (const DmfObject& o : objects)
        {
            // A claimed count from 0 up replaces the real one: 50 over a quad's four vertices
            // writes 50 and then only four vertex lines, so a reader that believes the count runs
            // on into the faces and past the end.
            out << o.header << eol
                << (o.claimedVertices >= 0 ? static_cast<size_t>(o.claimedVertices) : o.vertices.size()) << eol;
            for (const std::string& v : o.vertices)
                out << v << eol;
            out << o.faces.size() << eol;
            for (const std::string& f : o.faces)
                out << f << eol;
        }
        out << lights.size() << eol;
        for (const std::string& l : lights)
            out << l << eol;
        return out.str();
    }
};

// Material line: texture flag, name and blend in field 5; a light map in
// the last of nine fields when given.
std::string dmfMaterialLine(const std::string& texture, const std::string& lightmap = "")
{
    // The texture text lands in field 5, counted from 0, and has commas of its own. In these tests
    // its flag is 0 before a file name, 1 before a hex colour and 2 before none. Without a light
    // map the line has six fields, with one it has nine.
    std::string line = "mat;1;2;3;4;" + texture;
    if (!lightmap.empty())
        line += ";6;7;" + lightmap;
    return line;
}

// A unit square in the plane Z = 0 with one face. The face line holds the corner count, the
// material number, n vertex numbers, 2n texture coordinates and 2n light-map coordinates, which
// makes 2 + 4 + 8 + 8 = 22 fields here. The light-map V runs from 0.25 to 0.75, so the two
// coordinate sets cannot be mistaken for each other.
DmfObject dmfQuad(int material = 0)
{
    DmfObject o;
    o.vertices = {"0;0;0", "1;0;0", "1;1;0", "0;1;0"};
    o.faces = {"4;" + std::to_string(material) + ";0;1;2;3;0;0;1;0;1;1;0;1;0;0.25;1;0.25;1;0.75;0;0.75"};
    return o;
}

class DmfLoading : public ::testing::Test
{
protected:
    // Loads from memory under the given name. The name matters although no such file need exist:
    // error messages are looked up by it, and textures are searched for beside it. A mesh that
    // comes back belongs to the caller, who drops it.
    scene::IAnimatedMesh* load(const std::string& text, const char* name = "maps/level.dmf")
    {
        return loadBytes(loader, text, name);
    }
    // The cast is unchecked. It holds only while the loader builds its buffers with
    // S3DVertex2TCoords vertices.
    static LightMapBuffer* buffer(scene::IAnimatedMesh* mesh, u32 i)
    {
        return static_cast<LightMapBuffer*>(mesh->getMesh(0)->getMeshBuffer(i));
    }
    // Copies the indices into a standard vector, which EXPECT_EQ can compare whole and print when
    // they differ.
    static std::vector<u16> indicesOf(const LightMapBuffer* b)
    {
        return std::vector<u16>(b->Indices.const_pointer(), b->Indices.const_pointer() + b->Indices.size());
    }

    LoaderServices services;
    testsupport::CapturingLogger log;
    // Declared after services because it is built from the scene manager and file system in there;
    // as members are destroyed in reverse order, the loader also goes before them.
    scene::CDMFLoader loader{services.SceneManager, services.FileSystem};
};

} // namespace

TEST(DmfParser, SubdivideStringAsATable)
{
    struct Case
    {
        const char* text;
        const char* sep;
        std::vector<std::string> fields;
    };
    // A separator ends a field, so "a;b;" gives two fields and ";" alone gives one empty field,
    // while empty text gives none. Blanks around a field are trimmed. Each character of sep
    // separates by itself: with ",;" a lone comma is enough to split.
    const Case cases[] = {
        {"a;;b", ";", {"a", "", "b"}},
        {"a;b;", ";", {"a", "b"}},
        {" a ; b\t;c ", ";", {"a", "b", "c"}},
        {"", ";", {}},
        {";", ";", {""}},
        {"Version 0.91;", " ", {"Version", "0.91;"}},
        {"0,tex\\w.jpg,4", ",;", {"0", "tex\\w.jpg", "4"}},
    };
    for (const Case& c : cases)
    {
        const scene::StringList list = scene::SubdivideString(c.text, c.sep);
        std::vector<std::string> got;
        for (u32 i = 0; i < list.size(); ++i)
            got.push_back(list[i].c_str());
        EXPECT_EQ(got, c.fields) << c.text;
    }
    // Eight hex digits fill all 32 bits, so FF808080 comes back as the negative int with the same
    // bits. Text without hex digits gives 0.
    EXPECT_EQ(scene::axtoi("FF808080"), static_cast<int>(0xFF808080u));
    EXPECT_EQ(scene::axtoi("zz"), 0);
}

TEST_F(DmfLoading, HeaderGatesInBothLineEnds)
{
    DmfMap map;
    map.materials = {dmfMaterialLine("2,none,0")};
    map.objects = {dmfQuad()};
    // A reader that kept the CR, or cut one character too many after LF, would spoil the counts
    // and the version, so the same map has to load both ways.
    for (const char* eol : {"\r\n", "\n"})
    {
        scene::IAnimatedMesh* mesh = load(map.text(eol));
        ASSERT_NE(mesh, nullptr) << "line end " << (eol[0] == '\r' ? "CR LF" : "LF");
        EXPECT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 1u);
        mesh->drop();
    }
    // LF alone keeps each line's last character: without the ";" the first
    // line is still whole.
    DmfMap bare = map;
    bare.first = "DeleD Map File";
    scene::IAnimatedMesh* mesh = load(bare.text("\n"));
    ASSERT_NE(mesh, nullptr);
    mesh->drop();

    struct Case
    {
        const char* what;
        DmfMap map;
    };
    DmfMap old = map;
    // Just below 0.91, which is loaded further down: the two versions mark both sides of the
    // limit.
    old.version = "0.90";
    DmfMap wrong = map;
    wrong.first = "Other Map File;";
    for (const Case& c : {Case{"version 0.90", old}, Case{"another kind", wrong}})
    {
        // Emptied for each case, or the error of the first map would satisfy the check for the
        // second.
        log.clear();
        // The map's own ambient colour is 80 in hex, which is 128 / 255 = 0.502 and not 0.5. The
        // exact comparison below therefore notices a refused map that has already set the light.
        services.SceneManager->setAmbientLight(video::SColorf(0.5f, 0.5f, 0.5f, 0.5f));
        EXPECT_EQ(load(c.map.text()), nullptr) << c.what;
        EXPECT_TRUE(log.contains("maps/level.dmf", ELL_ERROR)) << c.what;
        EXPECT_EQ(services.SceneManager->getAmbientLight().r, 0.5f) << c.what << ": the ambient light stays";
    }
    DmfMap oldest = map;
    oldest.version = "0.91";
    mesh = load(oldest.text());
    ASSERT_NE(mesh, nullptr);
    mesh->drop();
    EXPECT_EQ(load(""), nullptr);
    EXPECT_TRUE(log.contains("DMF file holds no lines", ELL_ERROR));
}

TEST_F(DmfLoading, AmbientLightAndMaterialAmbientColour)
{
    // The material's ambient colour moves from opaque black at strength 0 to the map's colour at
    // 100. At 50 the channels C0, 40 and 20 halve to 60, 20 and 10, while alpha goes half the way
    // from 255 to 128: 191.5, cut to 191, which is BF.
    struct Case
    {
        const char* strength;
        u32 ambient;
    };
    // Ambient colour 80 (alpha) C0 40 20 (red, green, blue).
    const Case cases[] = {{"100", video::SColor(0x80, 0xC0, 0x40, 0x20).color},
                          {"0", video::SColor(255, 0, 0, 0).color},
                          {"50", video::SColor(0xBF, 0x60, 0x20, 0x10).color}};
    for (const Case& c : cases)
    {
        DmfMap map;
        map.info = std::string("m;80C04020;") + c.strength;
        map.materials = {dmfMaterialLine("2,none,0")};
        map.objects = {dmfQuad()};
        scene::IAnimatedMesh* mesh = load(map.text());
        ASSERT_NE(mesh, nullptr);
        const video::SMaterial& m = buffer(mesh, 0)->getMaterial();
        EXPECT_EQ(m.getMaterialType(), static_cast<u32>(video::EMT_SOLID)) << "no light map";
        EXPECT_EQ(m.getAmbientColor().color, c.ambient) << c.strength;
        mesh->drop();
    }
    // The last map loaded had strength 50, yet the scene's light holds the full C0 / 255: the
    // strength acts on the materials only.
    const video::SColorf& light = services.SceneManager->getAmbientLight();
    EXPECT_FLOAT_EQ(light.r, 0xC0 / 255.0f);
    EXPECT_FLOAT_EQ(light.a, 0x80 / 255.0f);
}

TEST_F(DmfLoading, PolygonOrderNormalsAndCoordinates)
{
    DmfMap map;
    map.materials = {dmfMaterialLine("2,none,0")};
    DmfObject o = dmfQuad();
    // The fifth vertex is a gable above the square. The five-corner face names 0, 1, 2, 4, 3,
    // which walks round the outline in order.
    o.vertices.push_back("0.5;2;0");
    o.faces.push_back("5;0;0;1;2;4;3;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0");
    o.faces.push_back("3;0;0;1;3;0;0;0;0;0;0;0;0;0;0;0;0");
    // Two corners make no triangle. The face is passed over without the map being refused.
    o.faces.push_back("2;0;0;1;0;0;0;0;0;0;0;0");
    map.objects = {o};
    scene::IAnimatedMesh* mesh = load(map.text());
    ASSERT_NE(mesh, nullptr);
    LightMapBuffer* b = buffer(mesh, 0);
    // Faces do not share vertices, even where they name the same ones: 4 + 5 + 3 = 12.
    ASSERT_EQ(b->Vertices.size(), 12u) << "the two-corner face adds nothing";
    // A face of n corners gives n - 2 triangles, starting at its last corner and closing in from
    // both ends. The five-corner face owns vertices 4 to 8 and becomes 8,4,5, then 8,5,7, then
    // 7,5,6. The order decides which diagonals are cut and which way the triangles face, so the
    // list is compared exactly.
    const std::vector<u16> expected = {3, 0, 1, 3, 1, 2, 8, 4, 5, 8, 5, 7, 7, 5, 6, 11, 9, 10};
    EXPECT_EQ(indicesOf(b), expected);
    // Z is negated as read; (0,0,0), (1,0,0), (0,1,0) turn clockwise seen
    // from +Z, and the fan keeps that turn: they face +Z.
    EXPECT_EQ(b->Vertices[2].Pos, core::vector3df(1, 1, 0));
    // Vertex 9 is the first corner of the three-corner face, after the four and five vertices of
    // the faces before it.
    EXPECT_EQ(b->Vertices[9].Normal, core::vector3df(0, 0, 1));
    // Texture coordinates after the corners; light-map ones the last 2n.
    EXPECT_EQ(b->Vertices[1].TCoords, core::vector2df(1, 0));
    EXPECT_EQ(b->Vertices[1].TCoords2, core::vector2df(1, 0.25f));
    EXPECT_EQ(b->Vertices[0].Color.color, 0xFFFFFFFFu);
    mesh->drop();
}

TEST_F(DmfLoading, TextureNamesLightMapsAndOptions)
{
    testsupport::TempDir dir;
    dir.makeDir("maps");
    // The content is no image. The textures come from the names registered with the driver below.
    dir.write("maps/wall.jpg", "x");
    dir.write("maps/lm1.png", "x");
    const std::string maps = dir.path() + "/maps";
    // The driver keeps texture names in lower case.
    auto lower = [](std::string s) {
        // The cast goes through unsigned char because tolower is undefined for negative values,
        // which letters outside ASCII in the temporary path can give.
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    services.Driver->addLoadableName(maps + "/wall.jpg");
    services.Driver->addLoadableName(maps + "/lm1.png");

    DmfMap map;
    // The folders named here do not exist beside the map, so both files must be found by their
    // bare names in the map's own folder: tex\wall.jpg as maps/wall.jpg and levels\maps\lm1.png as
    // maps/lm1.png.
    map.materials = {dmfMaterialLine("0,tex\\wall.jpg,0", "0,levels\\maps\\lm1.png")};
    map.objects = {dmfQuad()};
    const std::string file = dir.path() + "/maps/level.dmf";
    scene::IAnimatedMesh* mesh = load(map.text(), file.c_str());
    ASSERT_NE(mesh, nullptr);
    const video::SMaterial& m = buffer(mesh, 0)->getMaterial();
    EXPECT_EQ(m.getMaterialType(), static_cast<u32>(video::EMT_LIGHTMAP_LIGHTING));
    ASSERT_NE(m.getTexture(0), nullptr);
    EXPECT_EQ(std::string(m.getTexture(0)->getName().c_str()), lower(maps + "/wall.jpg"));
    ASSERT_NE(m.getTexture(1), nullptr);
    EXPECT_EQ(std::string(m.getTexture(1)->getName().c_str()), lower(maps + "/lm1.png"));
    mesh->drop();

    // None of the names tried exists: no texture.
    services.Driver->clearRecords();
    // This material has no light map either, so its buffer must load with the first texture left
    // null instead of the map being refused.
    DmfMap missing;
    missing.materials = {dmfMaterialLine("0,tex\\gone.jpg,0")};
    missing.objects = {dmfQuad()};
    mesh = load(missing.text(), file.c_str());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(buffer(mesh, 0)->getMaterial().getTexture(0), nullptr);
    mesh->drop();

    // Folders kept in light-map names with DMF_MaterialsDir.
    services.SceneManager->getParameters()->setAttribute("DMF_MaterialsDir", true);
    // The path is put in front and the name's own backslashes stay as written, which gives
    // tp/levels\maps\lm1.png. The attributes stay set in the scene manager, so loads that need the
    // defaults have to come earlier in this test.
    services.SceneManager->getParameters()->setAttribute("DMF_TexturePath", "tp");
    services.Driver->clearRecords();
    mesh = load(map.text(), file.c_str());
    ASSERT_NE(mesh, nullptr);
    // The light map's name is the last one asked for, hence back(). The records were cleared
    // before this load, so the name cannot come from an earlier one.
    EXPECT_EQ(services.Driver->requestedNames().back(), "tp/levels\\maps\\lm1.png");
    mesh->drop();
}

TEST_F(DmfLoading, AlphaTestedAndColourMaterials)
{
    services.Driver->makeTexturesFromImages(true);
    services.SceneManager->getParameters()->setAttribute("DMF_AlphaRef", 0.25f);
    services.SceneManager->getParameters()->setAttribute("DMF_FlipAlpha", true);
    DmfMap map;
    // Flag 1 makes the name field a colour, alpha first, and blend 4 asks for alpha blending. The
    // reference value set above ends up in the material's parameter 0.
    map.materials = {dmfMaterialLine("1,80FF0000,4")};
    map.objects = {dmfQuad()};
    // The value from before the load. Whatever the loader sets while it makes the texture, the
    // driver must be left as it was found.
    const bool option2 = services.Driver->getOption(video::EVDO_ALWAYS_32_BIT);
    scene::IAnimatedMesh* mesh = load(map.text());
    ASSERT_NE(mesh, nullptr);
    const video::SMaterial& m = buffer(mesh, 0)->getMaterial();
    EXPECT_EQ(m.getMaterialType(), static_cast<u32>(video::EMT_TRANSPARENT_ALPHA_CHANNEL));
    EXPECT_FLOAT_EQ(m.getParam(0), 0.25f);
    ASSERT_NE(m.getTexture(0), nullptr);
    // A colour has no file behind it, so its texture is made from an image of 8 by 8 pixels.
    EXPECT_EQ(m.getTexture(0)->getSize(), core::dimension2d<s32>(8, 8));
    EXPECT_EQ(services.Driver->imageTextureNames(), std::vector<std::string>{""});
    EXPECT_EQ(buffer(mesh, 0)->Vertices[2].TCoords, core::vector2df(1, -1)) << "V negated by DMF_FlipAlpha";
    EXPECT_EQ(services.Driver->getOption(video::EVDO_ALWAYS_32_BIT), option2) << "the option goes back";
    mesh->drop();
}

TEST_F(DmfLoading, OldMapsFlipTheirCoordinatesNotTheTextures)
{
    DmfMap map;
    map.materials = {dmfMaterialLine("2,none,0")};
    map.objects = {dmfQuad()};
    // In a 1.0 map V becomes 1 - V for both coordinate sets. Corner 2 of the quad has V = 1 and a
    // light-map V = 0.75, which turn into 0 and 0.25; version 1.1 keeps them as written.
    map.version = "1.0";
    scene::IAnimatedMesh* old = load(map.text());
    map.version = "1.1";
    scene::IAnimatedMesh* current = load(map.text());
    ASSERT_NE(old, nullptr);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->getMesh(0)->getMeshBuffer(0)->getTCoords(2, 0), core::vector2df(1, 1));
    EXPECT_EQ(buffer(old, 0)->Vertices[2].TCoords, core::vector2df(1, 0));
    EXPECT_EQ(buffer(old, 0)->Vertices[2].TCoords2, core::vector2df(1, 0.25f));
    EXPECT_EQ(buffer(current, 0)->Vertices[2].TCoords2, core::vector2df(1, 0.75f));
    old->drop();
    current->drop();
}

TEST_F(DmfLoading, UnusedMaterialsLoseTheirBuffersAndWaterIsLeftOut)
{
    DmfMap map;
    map.materials = {dmfMaterialLine("2,none,0"), dmfMaterialLine("2,none,0"), dmfMaterialLine("2,none,0")};
    DmfObject water = dmfQuad(1);
    // The last field holds the water's own numbers, separated by commas: tile counts 20 and 30,
    // then the wave height 1.5.
    water.header = "water_pool;0;0;0;0;0;0;20,30,1.5,0,0";
    // Material 1 is used by the water alone. Water faces do not enter the mesh, so its buffer goes
    // just like that of material 0, which nothing uses.
    map.objects = {dmfQuad(2), water};
    // Field 4 is the radius, fields 5 to 7 the position and 10 to 12 the colour from 0 to 255. Of
    // the two lights only the one named dynamic is counted and read.
    map.lights = {"1;0;0;0;5;1;2;3;0;0;255;128;0;1;2;3;0;0;dynamic_lamp", "1;0;0;0;5;1;2;3;0;0;1;1;1;1;1;1;0;0;static"};
    scene::IAnimatedMesh* mesh = load(map.text());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 1u) << "only material 2 has faces";
    mesh->drop();

    // The readers createMesh does not call.
    scene::StringList lines;
    // LF text, because getline would leave the CR of a CR LF pair at the end of each line.
    std::istringstream in(map.text("\n"));
    for (std::string line; std::getline(in, line);)
        lines.Add(line.c_str());
    scene::dmfHeader header;
    ASSERT_TRUE(scene::GetDMFHeader(lines, header));
    EXPECT_EQ(header.numFaces, 1);
    EXPECT_EQ(header.numWaterFaces, 1);
    EXPECT_EQ(header.numWaterVertices, 4);
    EXPECT_EQ(header.numLights, 1);
    core::array<scene::dmfLight> lights;
    ASSERT_TRUE(scene::GetDMFLights(lines, lights));
    ASSERT_EQ(lights.size(), 1u);
    // Z is negated for lights as it is for vertices, so 3 in the file becomes -3.
    EXPECT_EQ(lights[0].pos, core::vector3df(1, 2, -3));
    EXPECT_FLOAT_EQ(lights[0].diffuseColor.r, 1.0f);
    EXPECT_FLOAT_EQ(lights[0].radius, 5.0f);
    core::array<scene::dmfWaterPlane> planes;
    core::array<scene::dmfVert> verts;
    core::array<scene::dmfFace> faces;
    ASSERT_TRUE(scene::GetDMFWaterPlanes(lines, planes, verts, faces));
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_EQ(planes[0].tileCountX, 20);
    EXPECT_EQ(planes[0].tileCountY, 30);
    EXPECT_FLOAT_EQ(planes[0].waveHeight, 1.5f);
    // The header has no 300 in it; the numbers after the wave height are 0, and the reader puts
    // its own speed in their place.
    EXPECT_FLOAT_EQ(planes[0].waveSpeed, 300.0f);
    EXPECT_EQ(verts.size(), 4u);
    core::array<scene::dmfMaterial> materials;
    // Fills the list that the water reader then changes in place. Material 0 has no light map in
    // the file and afterwards carries FFFFFFFF as its light-map name.
    scene::GetDMFMaterials(lines, materials, 3);
    ASSERT_TRUE(scene::GetDMFWaterMaterials(lines, materials, 3));
    EXPECT_STREQ(materials[0].lightmapName.c_str(), "FFFFFFFF");
}

TEST_F(DmfLoading, UsedMaterialsKeepTheirOrderWhenTheUnusedGo)
{
    // Materials 1, 3 and 4 get one, two and three quads; the rest go, and
    // the kept buffers stay in the materials' order.
    DmfMap map;
    for (int i = 0; i < 6; ++i)
        map.materials.push_back(dmfMaterialLine("2,none,0"));
    // The objects name the materials out of order, so buffers kept in the order of first use would
    // come out as 4, 1, 3 and fail.
    for (int material : {4, 1, 3, 4, 3, 4})
        map.objects.push_back(dmfQuad(material));
    scene::IAnimatedMesh* mesh = load(map.text());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 3u);
    // The vertex counts 4, 8 and 12 tell the materials apart: buffer 0 must be material 1, buffer
    // 1 material 3 and buffer 2 material 4.
    for (u32 b = 0; b < 3; ++b)
        EXPECT_EQ(mesh->getMesh(0)->getMeshBuffer(b)->getVertexCount(), 4u * (b + 1)) << b;
    mesh->drop();
}

TEST_F(DmfLoading, LayoutFaultsAndHostileFiles)
{
    struct Case
    {
        const char* what;
        std::function<void(DmfMap&)> damage;
    };
    // The damage relies on the quad's face line beginning "4;0;0;1": character 2 is the material
    // number and character 4 the first corner, both single digits. 5 lies past the one material
    // and 9 past the four vertices. Shortening the vertex list also lowers the written count to 2,
    // so there the counts agree and only corners 2 and 3 are out of range.
    const Case cases[] = {
        {"material number past the list", [](DmfMap& m) { m.objects[0].faces[0][2] = '5'; }},
        {"vertex number past the object", [](DmfMap& m) { m.objects[0].faces[0][4] = '9'; }},
        {"too few fields for the corners", [](DmfMap& m) { m.objects[0].faces[0] = "4;0;0;1;2;3"; }},
        {"corners past a shortened vertex list", [](DmfMap& m) { m.objects[0].vertices.resize(2); }},
        {"vertex count past the lines", [](DmfMap& m) { m.objects[0].claimedVertices = 50; }},
        {"vertex line of one field", [](DmfMap& m) { m.objects[0].vertices[1] = "7"; }},
        {"negative corner count", [](DmfMap& m) { m.objects[0].faces[0] = "-4;0;0;1"; }},
    };
    for (const Case& c : cases)
    {
        log.clear();
        DmfMap map;
        map.materials = {dmfMaterialLine("2,none,0")};
        map.objects = {dmfQuad()};
        c.damage(map);
        scene::IAnimatedMesh* mesh = load(map.text());
        EXPECT_EQ(mesh, nullptr) << c.what;
        EXPECT_TRUE(log.contains("maps/level.dmf", ELL_ERROR)) << c.what;
        // Reached only when the check above has failed; EXPECT goes on after a failure, and the
        // mesh would leak.
        if (mesh)
            mesh->drop();
    }

    // The map to be damaged uses a texture, a light map, blending, a colour material and a dynamic
    // light, so that its damaged copies reach more of the loader than the plain quad does.
    DmfMap map;
    map.materials = {dmfMaterialLine("0,tex\\wall.jpg,4", "0,lm.png"), dmfMaterialLine("1,FF00FF00,0")};
    map.objects = {dmfQuad(0), dmfQuad(1)};
    map.lights = {"1;0;0;0;5;1;2;3;0;0;255;128;0;1;2;3;0;0;dynamic_lamp"};
    const std::string text = map.text();
    EXPECT_TRUE(testsupport::checkHostileInput(loader, std::vector<std::uint8_t>(text.begin(), text.end()),
                                               "maps/level.dmf"));
}

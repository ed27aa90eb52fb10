// MY3D levels from builder fixtures: the block-order messages, light-map
// names and paths, material rules, corner order, embedded light maps in
// their three codings, the buffer split, and hostile files.
#include "LoaderTestSupport.h"

#include "core/rle.h"
#include "io/IAttributes.h"
#include "scene/loaders/CMY3DMeshFileLoader.h"
#include "support/CapturingLogger.h"
#include "support/HostileInput.h"
#include "support/LevelBuilders.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace loadertest;
using testsupport::My3dBuilder;

namespace
{

using LightMapBuffer = scene::CMeshBuffer<video::S3DVertex2TCoords>;

// Opens the loader's material table to the tests. The entries outlive the load that made them,
// which lets a test compare the file's own names and types with what ended up in the mesh, and
// each load starts the table again at entry 0.
class TestableMy3dLoader : public scene::CMY3DMeshFileLoader
{
public:
    using CMY3DMeshFileLoader::CMY3DMeshFileLoader;
    using CMY3DMeshFileLoader::MaterialEntry;
};

// Google Test makes a new fixture for each test, so a scene parameter set in one test doesn't
// reach the next. Within a test, all loads share one loader, one driver and one log, which is why
// the case loops clear the log themselves.
class My3dLoading : public ::testing::Test
{
protected:
    // Embedded light maps reach the driver as images, not as file names. The tests on them look
    // for a texture in layer 1 and need the driver to make one from each image.
    My3dLoading() { services.Driver->makeTexturesFromImages(true); }

    // Returns null when the file is refused; otherwise the caller drops the mesh. The folder part
    // of the name matters, because the loader puts it in front of texture names: wall.jpg in
    // levels/room.my3d becomes levels/wall.jpg.
    scene::IAnimatedMesh* load(const My3dBuilder& b, const char* name = "levels/room.my3d")
    {
        return loadBytes(loader, bytesOf(b.build()), name);
    }
    // The cast is unchecked. It holds as long as the loader fills its meshes with two-coordinate
    // vertices, and i has to be below the buffer count of frame 0.
    static LightMapBuffer* buffer(scene::IAnimatedMesh* mesh, u32 i)
    {
        return static_cast<LightMapBuffer*>(mesh->getMesh(0)->getMeshBuffer(i));
    }
    // An error line carrying the text.
    bool refusedWith(const std::string& text) const { return log.contains(text, ELL_ERROR); }

    // Has to stay above the loader, whose initialiser takes the scene manager and file system from
    // it. Members are built in the order they are declared.
    LoaderServices services;
    testsupport::CapturingLogger log;
    TestableMy3dLoader loader{services.SceneManager, services.FileSystem};
};

// The index is the number by which a mesh names its material, the first argument of triangleMesh;
// it isn't tied to the position in the builder's list. Colours and transparency stay at the
// builder's defaults.
My3dBuilder::Material my3dMaterial(const std::string& name, u32 index,
                                   std::vector<My3dBuilder::Texture> textures = {})
{
    My3dBuilder::Material m;
    m.name = name;
    m.index = index;
    m.textures = std::move(textures);
    return m;
}

} // namespace

// Damages one block id at a time in an otherwise complete file, so that each message can be tied
// to the one block that is gone.
TEST_F(My3dLoading, BlockOrderFaultsAreRefusedWithTheirMessages)
{
    struct Case
    {
        const char* what;
        std::function<std::vector<u8>()> bytes;
        const char* message;
    };
    // The byte offsets used below fit this fixture alone: one material without textures and one
    // triangle with two texture channels. Any change here, even an added texture, moves the later
    // blocks and with them the offsets.
    const auto base = [] {
        My3dBuilder b;
        b.materials.push_back(my3dMaterial("m", 0));
        b.meshes.push_back(My3dBuilder::triangleMesh(0, 2));
        return b;
    };
    // Overwrites bytes in place and keeps the length, so everything behind the patch stays where
    // it was. There is no bounds check: from plus the patch length must lie within the file. The
    // inner lambda copies its captures, since it runs after this call has returned.
    const auto patched = [&](size_t from, std::vector<u8> with) {
        return [=] {
            std::vector<u8> v = base().build();
            for (size_t i = 0; i < with.size(); ++i)
                v[from + i] = with[i];
            return v;
        };
    };
    // Offsets: header 6, scene id 6, scene header 40, list id 46, material
    // id 48, material header 50 (336 bytes), mesh list 386.
    const Case cases[] = {
        {"reversed id bytes", patched(0, {0x4D, 0x59, 0x33, 0x44}), "Bad MY3D file header, loading failed!"},
        {"version 2", patched(4, {2, 0}), "Bad MY3D file header, loading failed!"},
        {"no scene header", patched(6, {0, 0}), "Cannot find MY3D_SCENE_HEADER_ID, loading failed!"},
        {"no material list", patched(48, {0, 0}), "Can not find MY3D_MAT_LIST_ID, loading failed!"},
        {"no material header", patched(50, {0, 0}), "Cannot find MY3D_MAT_HEADER_ID, loading failed!"},
        {"no mesh list", patched(388, {0, 0}), "Can not find MY3D_MESH_LIST_ID, loading failed!"},
        {"no vertices", patched(390 + 2 + 264, {0, 0}), "Can not find MY3D_VERTS_ID, loading failed!"},
    };
    // The last two cases count on from the material header: its 2-byte id at 50 and its 336 bytes
    // end at 388, where the mesh list id is patched. From 390, another 2 + 264 bytes lead to the
    // vertex block id at 656.
    for (const Case& c : cases)
    {
        // Without this, a message left by an earlier case could satisfy the check of a later one.
        log.clear();
        const std::vector<u8> bytes = c.bytes();
        scene::IAnimatedMesh* mesh = loadBytes(loader, bytesOf(bytes), "levels/room.my3d");
        EXPECT_EQ(mesh, nullptr) << c.what;
        EXPECT_TRUE(refusedWith(c.message)) << c.what;
        // The null check above is an EXPECT, so the loop goes on after a failure, and a mesh that
        // should not exist still has to be released.
        if (mesh)
            mesh->drop();
    }

    // A missing texture-vertex block of channel 1 names the channel.
    My3dBuilder b = base();
    std::vector<u8> bytes = b.build();
    // Counted from the end of the file: the 2-byte end id, then the texture faces (id 2, count 4,
    // one face of three 4-byte indices = 12), then the texture vertices (id 2, count 4, three
    // pairs of floats = 24). That is 2 + 18 + 30 = 50 bytes back.
    const size_t channel1 = bytes.size() - 2 - (2 + 4 + 12) - (2 + 4 + 24);
    // One changed byte of the two is enough to make the id unknown.
    bytes[channel1] = 0;
    log.clear();
    EXPECT_EQ(loadBytes(loader, bytesOf(bytes), "levels/room.my3d"), nullptr);
    EXPECT_TRUE(refusedWith("Can not find MY3D_TVERTS_ID (1texture channel), loading failed!"));
}

// Neither fault is fatal: a file without materials or without its end id still gives a mesh, the
// second with a warning instead of an error.
TEST_F(My3dLoading, MaterialCountZeroAndMissingEndId)
{
    My3dBuilder b;
    // Material 9 does not exist, as the material list is empty, and the mesh has no texture
    // channels at all.
    b.meshes.push_back(My3dBuilder::triangleMesh(9, 0));
    b.endId = false;
    scene::IAnimatedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(log.contains("Loading finished, but can not find MY3D_FILE_END_ID token.", ELL_WARNING));
    // A material index naming no material: white, untextured, solid, lit.
    const video::SMaterial& m = buffer(mesh, 0)->getMaterial();
    EXPECT_EQ(m.getMaterialType(), static_cast<u32>(video::EMT_SOLID));
    EXPECT_TRUE(m.getFlag(video::EMF_LIGHTING));
    EXPECT_EQ(m.getAmbientColor().color, 0xFFFFFFFFu);
    EXPECT_EQ(m.getDiffuseColor().color, 0xFFFFFFFFu);
    EXPECT_EQ(m.getTexture(0), nullptr);
    EXPECT_EQ(mesh->getMeshType(), scene::EAMT_UNKNOWN);
    mesh->drop();
}

// Follows texture names from the file through the material table to the texture layers, and shows
// how the material type is chosen: by the second texture's name, by the start of the material's
// name, or solid when neither says otherwise.
TEST_F(My3dLoading, TextureRolesNamesAndPaths)
{
    // Both places of the light map are made loadable, the one beside the level and the one under
    // maps/, so the two halves of the test differ only in the texture path.
    for (const char* name : {"levels/wall.jpg", "levels/Lightmaps/wall_lm.jpg", "maps/Lightmaps/wall_lm.jpg",
                             "levels/a.jpg", "levels/b.jpg"})
        services.Driver->addLoadableName(name);

    My3dBuilder b;
    b.materials.push_back(my3dMaterial("lit", 0, {My3dBuilder::Texture::named("wall.jpg"),
                                                  My3dBuilder::Texture::named("wall_lm.jpg")}));
    b.materials.push_back(my3dMaterial("two", 1, {My3dBuilder::Texture::named("a.jpg"),
                                                  My3dBuilder::Texture::named("b.jpg")}));
    b.materials.push_back(my3dMaterial("AlphaChannel-glass", 2));
    b.materials.push_back(my3dMaterial("SphereMap-chrome", 3));
    b.materials.push_back(my3dMaterial("plain", 4));
    // Mesh m uses material m, so below buffer i shows what became of material i.
    for (u32 m = 0; m < 5; ++m)
        b.meshes.push_back(My3dBuilder::triangleMesh(m));

    scene::IAnimatedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(loader.MaterialEntry.size(), 5u);
    EXPECT_STREQ(loader.MaterialEntry[0].Texture1FileName.c_str(), "levels/wall.jpg");
    EXPECT_STREQ(loader.MaterialEntry[0].Texture2FileName.c_str(), "levels/Lightmaps/wall_lm.jpg");
    EXPECT_EQ(loader.MaterialEntry[0].MaterialType, static_cast<u32>(video::EMT_LIGHTMAP_M2));
    EXPECT_EQ(loader.MaterialEntry[4].MaterialType, static_cast<u32>(video::EMT_SOLID));
    // An unused name holds the text "null", not an empty string, so code that tests for a missing
    // texture has to compare with that word.
    EXPECT_STREQ(loader.MaterialEntry[4].Texture1FileName.c_str(), "null");

    const video::SMaterial& lit = buffer(mesh, 0)->getMaterial();
    EXPECT_EQ(lit.getMaterialType(), static_cast<u32>(video::EMT_LIGHTMAP_M2));
    EXPECT_STREQ(lit.getTexture(0)->getName().c_str(), "levels/wall.jpg");
    // The texture reports its name in lower case, while the table entry above keeps the file's
    // spelling with its capital L.
    EXPECT_STREQ(lit.getTexture(1)->getName().c_str(), "levels/lightmaps/wall_lm.jpg");

    // Two plain textures: the second is the reflection, in layer 0.
    const video::SMaterial& two = buffer(mesh, 1)->getMaterial();
    EXPECT_EQ(two.getMaterialType(), static_cast<u32>(video::EMT_REFLECTION_2_LAYER));
    EXPECT_TRUE(two.getFlag(video::EMF_LIGHTING));
    EXPECT_STREQ(two.getTexture(0)->getName().c_str(), "levels/b.jpg");
    EXPECT_STREQ(two.getTexture(1)->getName().c_str(), "levels/a.jpg");

    // These two materials have no textures; the beginning of the material name alone sets the
    // type.
    EXPECT_EQ(buffer(mesh, 2)->getMaterial().getMaterialType(), static_cast<u32>(video::EMT_TRANSPARENT_ALPHA_CHANNEL));
    EXPECT_EQ(buffer(mesh, 3)->getMaterial().getMaterialType(), static_cast<u32>(video::EMT_SPHERE_MAP));
    mesh->drop();

    // The texture path moves light maps and reflections, never the main map.
    services.SceneManager->getParameters()->setAttribute("MY3D_TexturePath", "maps/");
    // Takes over the first material unchanged, so a different light map path can come only from
    // the parameter just set.
    My3dBuilder one;
    one.materials.push_back(b.materials[0]);
    one.meshes.push_back(My3dBuilder::triangleMesh(0));
    mesh = load(one);
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(loader.MaterialEntry[0].Texture1FileName.c_str(), "levels/wall.jpg");
    EXPECT_STREQ(loader.MaterialEntry[0].Texture2FileName.c_str(), "maps/Lightmaps/wall_lm.jpg");
    mesh->drop();
}

// The cases mark out the rule from both sides: LightingMap counts with or without text around it,
// even with no dot in the name, while the short form needs both the underscore and the dot. So
// lm.tga and x_lmy.tga are ordinary textures.
TEST_F(My3dLoading, LightMapNameRules)
{
    struct Case
    {
        const char* name;
        bool lightMap;
    };
    const Case cases[] = {{"LightingMap.bmp", true}, {"roomLightingMap.jpg", true}, {"wall_lm.tga", true},
                          {"LightingMapNoDot", true}, {"wall.jpg", false},         {"lm.tga", false},
                          {"x_lmy.tga", false}};
    for (const Case& c : cases)
    {
        My3dBuilder b;
        // The texture is the material's only one, so a light map has to be recognised in first
        // place too, with no main texture before it.
        b.materials.push_back(my3dMaterial("m", 0, {My3dBuilder::Texture::named(c.name)}));
        scene::IAnimatedMesh* mesh = load(b);
        ASSERT_NE(mesh, nullptr) << c.name;
        // Checked in the table rather than on the buffer: none of these names is loadable here,
        // and the entry shows what the name alone decided.
        EXPECT_EQ(loader.MaterialEntry[0].MaterialType,
                  static_cast<u32>(c.lightMap ? video::EMT_LIGHTMAP_M2 : video::EMT_SOLID))
            << c.name;
        mesh->drop();
    }
}

// The three corners differ in position and in both texture coordinates, so a swapped corner or a
// mixed-up channel shows at once.
TEST_F(My3dLoading, CornerOrderTransparencyAndDoubledAlphaFaces)
{
    My3dBuilder b;
    b.materials.push_back(my3dMaterial("seethrough", 0));
    // All four channels are scaled by the transparency, alpha included: 200 * 0.5 = 100, the value
    // expected in the vertex colour further down.
    b.materials[0].diffuse = {200, 200, 200, 200};
    b.materials[0].transparency = 0.5f;
    b.materials.push_back(my3dMaterial("AlphaChannel-leaves", 1));
    b.meshes.push_back(My3dBuilder::triangleMesh(0, 2));
    // Replaces the second channel's coordinates with values unlike the first channel's. The file's
    // vertex 2 gets (0, 0.25), which must turn up in TCoords2 of the first output vertex.
    b.meshes.back().channels[1].tverts = {{{0.5f, 0.5f}}, {{0.25f, 0}}, {{0, 0.25f}}};
    b.meshes.push_back(My3dBuilder::triangleMesh(1));

    scene::IAnimatedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    LightMapBuffer* glass = buffer(mesh, 0);
    EXPECT_EQ(glass->getMaterial().getMaterialType(), static_cast<u32>(video::EMT_TRANSPARENT_VERTEX_ALPHA));
    ASSERT_EQ(glass->Vertices.size(), 3u);
    // Corners C, B, A: the file's vertices 2, 1, 0.
    EXPECT_EQ(glass->Vertices[0].Pos, core::vector3df(0, 1, 0));
    EXPECT_EQ(glass->Vertices[1].Pos, core::vector3df(1, 0, 0));
    EXPECT_EQ(glass->Vertices[2].Pos, core::vector3df(0, 0, 0));
    EXPECT_EQ(glass->Vertices[0].TCoords, core::vector2df(0, 1));
    EXPECT_EQ(glass->Vertices[0].TCoords2, core::vector2df(0, 0.25f));
    EXPECT_EQ(glass->Vertices[0].Color.color, video::SColor(100, 100, 100, 100).color);
    // Indices simply count up, because the reversed order is already in the vertices. Reversing
    // them here as well would turn the face back.
    EXPECT_EQ(glass->Indices[0], 0);
    EXPECT_EQ(glass->Indices[2], 2);

    LightMapBuffer* leaves = buffer(mesh, 1);
    // A face of an alpha channel material is written twice, to be seen from both sides. Vertices 0
    // to 2 are C, B, A; vertices 3 to 5 are A, B, C with the normal turned round, which makes 6
    // vertices from one triangle.
    ASSERT_EQ(leaves->Vertices.size(), 6u);
    EXPECT_EQ(leaves->Vertices[3].Pos, core::vector3df(0, 0, 0));
    EXPECT_EQ(leaves->Vertices[5].Pos, core::vector3df(0, 1, 0));
    EXPECT_EQ(leaves->Vertices[3].Normal, core::vector3df(0, 0, -1));
    EXPECT_EQ(leaves->Vertices[0].Normal, core::vector3df(0, 0, 1));
    EXPECT_EQ(leaves->Indices[5], 5);
    mesh->drop();
}

// All three codings must end in the same state: a texture in layer 1 and the light map material
// type, whether or not a main texture comes first.
TEST_F(My3dLoading, EmbeddedLightMapsInTheirThreeCodings)
{
    const std::vector<u8> pixels = {1, 2, 3, 1, 2, 3, 9, 9, 9, 9, 9, 9};
    // The 12 passed along with this data is the decoded size, and it has to equal 2 * 2 pixels * 3
    // bytes.
    const std::vector<u8> coded = {0x81, 0x01, 0x05, 0x02, 0x03, 0x01, 0x02, 0x03, 0x09, 0x83, 0x09};
    My3dBuilder b;
    b.materials.push_back(my3dMaterial("raw", 0, {My3dBuilder::Texture::named("base.jpg"),
                                                  My3dBuilder::Texture::raw24(2, 2, pixels)}));
    b.materials.push_back(my3dMaterial("rle", 1, {My3dBuilder::Texture::rle24(2, 2, coded, 12)}));
    b.materials.push_back(my3dMaterial(
        "simple", 2, {My3dBuilder::Texture::simple24(2, 2, {{2, {{1, 2, 3}}}, {2, {{9, 9, 9}}}})}));
    for (u32 m = 0; m < 3; ++m)
        b.meshes.push_back(My3dBuilder::triangleMesh(m));

    // Whatever ran before, the numbering starts at 1 after a reset.
    scene::LightMapIndex = 41;
    // The counter is shared by all loaders, so its value depends on what ran before in the
    // process. The names checked below hold only after this reset.
    scene::resetLightMapIndex();
    scene::IAnimatedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    // The counter holds the last number given out, not the next one: three maps leave it at 3.
    EXPECT_EQ(scene::LightMapIndex, 3);
    for (u32 i = 0; i < 3; ++i)
    {
        const video::ITexture* t = buffer(mesh, i)->getMaterial().getTexture(1);
        ASSERT_NE(t, nullptr) << i;
        // The driver is handed the mixed-case name, but the texture made from it reports the
        // lower-case one.
        EXPECT_EQ(services.Driver->imageTextureNames()[i], "My3D.Lightmap." + std::to_string(1 + i));
        EXPECT_EQ(std::string(t->getName().c_str()), "my3d.lightmap." + std::to_string(1 + i));
        EXPECT_EQ(buffer(mesh, i)->getMaterial().getMaterialType(), static_cast<u32>(video::EMT_LIGHTMAP_M2));
    }
    mesh->drop();

    // Numbers go on across loads.
    mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    // There was no reset before this load, so its first map takes 3 + 1 = 4 and can't share a name
    // with a map of the mesh loaded before.
    EXPECT_EQ(std::string(buffer(mesh, 0)->getMaterial().getTexture(1)->getName().c_str()), "my3d.lightmap.4");
    mesh->drop();
}

// A damaged light map refuses the whole file; the mesh isn't loaded without its texture.
TEST_F(My3dLoading, DamagedLightMapsAreRefused)
{
    struct Case
    {
        const char* what;
        My3dBuilder::Texture texture;
        const char* message;
    };
    // A good one-pixel image with a single field changed, so nothing but that field can be the
    // cause of the refusal.
    My3dBuilder::Texture unknownFormat = My3dBuilder::Texture::raw24(1, 1, {1, 2, 3});
    unknownFormat.format = 7;
    My3dBuilder::Texture unknownCoding = My3dBuilder::Texture::raw24(1, 1, {1, 2, 3});
    unknownCoding.compression = 7;
    // The huge image has 65,536 * 65,536 pixels, which is 0 in 32-bit arithmetic, so the limit
    // must be tested before such a product is trusted. The message on unknown formats is compared
    // only up to the map's number, because that number depends on earlier loads.
    const Case cases[] = {
        {"simple runs past the image", My3dBuilder::Texture::simple24(2, 1, {{3, {{1, 1, 1}}}}),
         "Image data seems to be corrupted, loading failed!"},
        {"simple runs short of the image", My3dBuilder::Texture::simple24(2, 1, {{1, {{1, 1, 1}}}}),
         "Image data seems to be corrupted, loading failed!"},
        {"rle decoding to less", My3dBuilder::Texture::rle24(2, 1, {0x81, 0x01}, 6),
         "Error extracting data from RLE compression, loading failed!"},
        {"rle claiming another size", My3dBuilder::Texture::rle24(2, 1, {0x85, 0x01}, 5),
         "Error extracting data from RLE compression, loading failed!"},
        {"unknown pixel format", unknownFormat, "Unknown format of image data (My3D.Lightmap."},
        {"unknown coding", unknownCoding, "Unknown method of compression image data, loading failed!"},
        {"huge image", My3dBuilder::Texture::raw24(0x10000, 0x10000, {}), "Light map too large, loading failed!"},
    };
    for (const Case& c : cases)
    {
        log.clear();
        My3dBuilder b;
        b.materials.push_back(my3dMaterial("m", 0, {c.texture}));
        scene::IAnimatedMesh* mesh = load(b);
        EXPECT_EQ(mesh, nullptr) << c.what;
        EXPECT_TRUE(refusedWith(c.message)) << c.what;
        if (mesh)
            mesh->drop();
    }
}

TEST_F(My3dLoading, BuffersSplitBeforeTheirVerticesPassSixteenBits)
{
    // 10,000 faces a mesh: the third mesh of the material no longer fits
    // the first buffer (30,000 + 30,000 + 30,000 > 65,536).
    My3dBuilder b;
    b.materials.push_back(my3dMaterial("m", 0));
    My3dBuilder::Mesh big = My3dBuilder::triangleMesh(0, 0);
    // All faces share three file vertices, yet each face adds three vertices of its own to the
    // buffer, so 10,000 faces make 30,000.
    big.faces.assign(10000, My3dBuilder::Face{0, 1, 2});
    for (int i = 0; i < 3; ++i)
        b.meshes.push_back(big);
    scene::IAnimatedMesh* mesh = load(b);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 2u);
    // The split falls between meshes: the first two fill 60,000 places and the third goes whole
    // into a new buffer, instead of topping up the first.
    EXPECT_EQ(buffer(mesh, 0)->Vertices.size(), 60000u);
    EXPECT_EQ(buffer(mesh, 1)->Vertices.size(), 30000u);
    EXPECT_TRUE(testsupport::meshIsWhole(mesh));
    mesh->drop();

    // One mesh that no buffer can hold is refused.
    My3dBuilder huge;
    huge.materials.push_back(my3dMaterial("m", 0));
    huge.meshes.push_back(big);
    // 21,846 * 3 = 65,538, the smallest face count past the limit; 21,845 faces would need 65,535
    // vertices and still fit.
    huge.meshes.back().faces.assign(21846, My3dBuilder::Face{0, 1, 2});
    EXPECT_EQ(load(huge), nullptr);
    EXPECT_TRUE(refusedWith("more than 65536 vertices"));
}

TEST_F(My3dLoading, IndexFaultsAndHostileFiles)
{
    struct Case
    {
        const char* what;
        std::function<void(My3dBuilder::Mesh&)> damage;
        const char* message;
    };
    // The triangle has vertices 0 to 2, so 3 is the first index out of range. That no materials
    // are given isn't a fault by itself, as the test without materials shows.
    const Case cases[] = {
        {"face index past the vertices", [](My3dBuilder::Mesh& m) { m.faces[0].b = 3; }, "addresses no vertex"},
        {"texture face index past the texture vertices",
         [](My3dBuilder::Mesh& m) { m.channels[0].tfaces[0].c = 3; }, "addresses no texture vertex"},
        {"fewer texture faces than faces", [](My3dBuilder::Mesh& m) { m.channels[0].tfaces.clear(); },
         "fewer faces than its mesh"},
    };
    for (const Case& c : cases)
    {
        log.clear();
        My3dBuilder b;
        b.meshes.push_back(My3dBuilder::triangleMesh(0, 1));
        c.damage(b.meshes[0]);
        EXPECT_EQ(load(b), nullptr) << c.what;
        EXPECT_TRUE(refusedWith(c.message)) << c.what;
    }

    // Puts many paths of the reader into one file: a named texture, packed and raw light maps, a
    // doubled alpha face, and a mesh with three channels, one more than a vertex can hold.
    My3dBuilder b;
    b.materials.push_back(my3dMaterial("m", 0, {My3dBuilder::Texture::named("wall.jpg"),
                                                My3dBuilder::Texture::rle24(2, 1, {0x85, 0x01}, 6)}));
    b.materials.push_back(my3dMaterial("AlphaChannel-x", 1, {My3dBuilder::Texture::raw24(1, 1, {1, 2, 3})}));
    b.meshes.push_back(My3dBuilder::triangleMesh(0, 3));
    b.meshes.push_back(My3dBuilder::triangleMesh(1, 1));
    // Each load's light maps are let go at once, so the thousands of loads
    // do not pile up textures in the driver.
    EXPECT_TRUE(testsupport::checkHostileInput(
        [this](io::IReadFile* file) {
            scene::IAnimatedMesh* mesh = loader.createMesh(file);
            services.Driver->removeAllTextures();
            return mesh;
        },
        b.build(), "levels/room.my3d"));
}

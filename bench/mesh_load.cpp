// Loading one mesh file per format from disk through the engine's loaders,
// each file written by the fixture builders at a realistic size (a 12,000
// triangle surface; a 720-triangle model of 200 key frames), beside a plain
// fread of the same bytes and, when it is installed, a widely used import
// library reading the same file with no post-processing. The engine's XML
// mesh reader reads its own writer's files of 855, 4,104 and 11,196
// vertices, and a Quake 3 level of 1,000 and of 20,000 texture names
// measures the cost of each shader lookup, as OBJ files of 200 and 2,000
// materials used in six groups measure each `usemtl` and Ogre meshes of 500
// and 5,000 sub-meshes (each naming one of as many materials) each
// sub-mesh's material. The key-frame models are also timed blending their
// frames, one sub-frame per iteration. After the table: the time per
// triangle (per shader, statement or sub-mesh for those), and the ratios to
// fread and to the import library.
//
// Then each format the import library reads is loaded once in a fresh
// process, as a user's program loads a file (the engine's loader made
// beforehand, as a program's device holds it; the import library's importer
// made with the load, as its users make one), by both, taking turns, and
// the medians' ratio printed: a fresh process has no heap pages the load
// has used before, so a load that asks for large temporary buffers pays a
// page fault for every page of them, which the loop above (its heap warm
// from the load before) never shows.
#include "io/CFileSystem.h"
#include "io/IReadFile.h"
#include "io/IWriteFile.h"
#include "scene/CMeshBuffer.h"
#include "scene/CSceneManager.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IMeshWriter.h"
#include "scene/SMesh.h"
#include "scene/loaders/C3DSMeshFileLoader.h"
#include "scene/loaders/CBSPMeshFileLoader.h"
#include "scene/loaders/CDuzMeshFileLoader.h"
#include "scene/loaders/CLWOMeshFileLoader.h"
#include "scene/loaders/CMD2MeshFileLoader.h"
#include "scene/loaders/CMD3MeshFileLoader.h"
#include "scene/loaders/CMS3DMeshFileLoader.h"
#include "scene/loaders/COBJMeshFileLoader.h"
#include "scene/loaders/COgreMeshFileLoader.h"
#include "scene/loaders/CSTLMeshFileLoader.h"
#include "support/BenchTimes.h"
#include "support/BspBuilder.h"
#include "support/ChunkWriter.h"
#include "support/FakeVideoDriver.h"
#include "support/FreshProcess.h"
#include "support/Md2Builder.h"
#include "support/Md3Builder.h"
#include "support/Ms3dBuilder.h"
#include "support/OgreMeshBuilder.h"
#include "support/StlBuilder.h"
#include "support/TempDir.h"

#ifdef ROOKMERE_REFERENCE_IMPORTER
#include "ReferenceImporter.h"
#endif

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace duz;
using testsupport::ByteWriter;
using testsupport::ChunkWriter;

namespace
{

// A wavy surface of kGridW x kGridH quads, two triangles each.
const int kGridW = 100;
const int kGridH = 60;

struct GridPoint
{
    float x, y, z, u, v;
};

std::vector<GridPoint> gridPoints(int w, int h)
{
    std::vector<GridPoint> points;
    for (int j = 0; j <= h; ++j)
        for (int i = 0; i <= w; ++i)
            points.push_back({static_cast<float>(i), std::sin(i * 0.3f) * std::cos(j * 0.2f) * 4.0f,
                              static_cast<float>(j), static_cast<float>(i) / w, static_cast<float>(j) / h});
    return points;
}

// Corner indices of every triangle of the grid.
std::vector<std::array<std::uint16_t, 3>> gridTriangles(int w, int h)
{
    std::vector<std::array<std::uint16_t, 3>> tris;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
        {
            const std::uint16_t a = static_cast<std::uint16_t>(j * (w + 1) + i);
            const std::uint16_t b = static_cast<std::uint16_t>(a + 1);
            const std::uint16_t c = static_cast<std::uint16_t>(a + w + 1);
            const std::uint16_t d = static_cast<std::uint16_t>(c + 1);
            tris.push_back({{a, c, b}});
            tris.push_back({{b, c, d}});
        }
    return tris;
}

testsupport::StlBuilder gridStl()
{
    const std::vector<GridPoint> p = gridPoints(kGridW, kGridH);
    testsupport::StlBuilder stl;
    for (const auto& t : gridTriangles(kGridW, kGridH))
    {
        const GridPoint &a = p[t[0]], &b = p[t[1]], &c = p[t[2]];
        stl.facet({0, 1, 0}, {{{a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}}});
    }
    return stl;
}

std::vector<std::uint8_t> grid3ds()
{
    const std::vector<GridPoint> p = gridPoints(kGridW, kGridH);
    const auto tris = gridTriangles(kGridW, kGridH);
    ChunkWriter c(ByteWriter::LittleEndian);
    c.begin3ds(0x4D4D);
    c.begin3ds(0x0002).w.u32(3);
    c.end();
    c.begin3ds(0x3D3D);
    c.begin3ds(0xAFFF);
    c.begin3ds(0xA000).w.textz("stone");
    c.end();
    c.begin3ds(0xA020).begin3ds(0x0011).w.u8(200).u8(180).u8(160);
    c.end().end();
    c.end();
    c.begin3ds(0x4000).w.textz("ground");
    c.begin3ds(0x4100);
    c.begin3ds(0x4110).w.u16(static_cast<std::uint16_t>(p.size()));
    for (const GridPoint& g : p)
        c.w.f32(g.x).f32(g.z).f32(g.y);
    c.end();
    c.begin3ds(0x4140).w.u16(static_cast<std::uint16_t>(p.size()));
    for (const GridPoint& g : p)
        c.w.f32(g.u).f32(g.v);
    c.end();
    c.begin3ds(0x4120).w.u16(static_cast<std::uint16_t>(tris.size()));
    for (const auto& t : tris)
        c.w.u16(t[0]).u16(t[1]).u16(t[2]).u16(7);
    c.begin3ds(0x4130).w.textz("stone").u16(static_cast<std::uint16_t>(tris.size()));
    for (size_t f = 0; f < tris.size(); ++f)
        c.w.u16(static_cast<std::uint16_t>(f));
    c.end();
    c.end();
    c.end();
    c.end();
    c.end();
    c.end();
    return c.take();
}

void lwoString(ChunkWriter& c, const std::string& s)
{
    c.w.textz(s);
    if (c.w.size() & 1)
        c.w.u8(0);
}

std::vector<std::uint8_t> gridLwo()
{
    const std::vector<GridPoint> p = gridPoints(kGridW, kGridH);
    const auto tris = gridTriangles(kGridW, kGridH);
    ChunkWriter c(ByteWriter::BigEndian);
    c.beginIff("FORM");
    c.w.text("LWO2");
    c.beginIff("TAGS");
    lwoString(c, "stone");
    c.end();
    c.beginIff("LAYR").w.u16(0).u16(0).f32(0).f32(0).f32(0);
    lwoString(c, "ground");
    c.end();
    c.beginIff("PNTS");
    for (const GridPoint& g : p)
        c.w.f32(g.x).f32(g.y).f32(g.z);
    c.end();
    c.beginIff("VMAP").w.text("TXUV").u16(2);
    lwoString(c, "uv");
    for (size_t i = 0; i < p.size(); ++i)
        c.w.u16(static_cast<std::uint16_t>(i)).f32(p[i].u).f32(p[i].v);
    c.end();
    c.beginIff("POLS").w.text("FACE");
    for (const auto& t : tris)
        c.w.u16(3).u16(t[0]).u16(t[1]).u16(t[2]);
    c.end();
    c.beginIff("PTAG").w.text("SURF");
    for (size_t f = 0; f < tris.size(); ++f)
        c.w.u16(static_cast<std::uint16_t>(f)).u16(0);
    c.end();
    c.beginIff("SURF");
    lwoString(c, "stone");
    lwoString(c, "");
    c.beginIff16("COLR").w.f32(0.8f).f32(0.7f).f32(0.6f).u16(0);
    c.end();
    c.end();
    c.end();
    return c.take();
}

// A model of 20 x 18 quads in 200 key frames that sway.
const int kMd2W = 20;
const int kMd2H = 18;
const int kMd2Frames = 200;

std::vector<std::uint8_t> swayingMd2()
{
    testsupport::Md2Builder md2;
    for (int j = 0; j <= kMd2H; ++j)
        for (int i = 0; i <= kMd2W; ++i)
            md2.texcoords.push_back({{static_cast<std::int16_t>(i * 12), static_cast<std::int16_t>(j * 13)}});
    for (const auto& t : gridTriangles(kMd2W, kMd2H))
        md2.triangles.push_back({{t[0], t[1], t[2], t[0], t[1], t[2]}});
    static const char* const names[] = {"stand", "run", "attack", "pain", "jump"};
    for (int f = 0; f < kMd2Frames; ++f)
    {
        std::vector<std::array<std::uint8_t, 4>> vertices;
        for (int j = 0; j <= kMd2H; ++j)
            for (int i = 0; i <= kMd2W; ++i)
            {
                const float sway = std::sin(f * 0.1f + j * 0.3f) * 20.0f;
                vertices.push_back({{static_cast<std::uint8_t>(i * 10 + 20 + sway), static_cast<std::uint8_t>(j * 12),
                                     static_cast<std::uint8_t>(128 + sway), static_cast<std::uint8_t>((i + j) % 162)}});
            }
        char name[16];
        std::snprintf(name, sizeof(name), "%s%02d", names[f / 40], f % 40);
        md2.frame(name, {{0.1f, 0.1f, 0.1f}}, {{-10.0f, -10.0f, 0.0f}}, vertices);
    }
    std::vector<std::uint8_t> bytes = md2.bytes();
    // One GL command word (the list's end) after the frames, as real models
    // have: the import library refuses a file that ends with its frames.
    const std::uint32_t end = static_cast<std::uint32_t>(bytes.size());
    bytes.resize(bytes.size() + 4, 0);
    testsupport::Md2Builder::patch32(bytes, 36, 1);
    testsupport::Md2Builder::patch32(bytes, 60, end);
    testsupport::Md2Builder::patch32(bytes, 64, end + 4);
    return bytes;
}

// The grid as a Milkshape model of one material, its vertices on two
// joints that a key each moves.
std::vector<std::uint8_t> gridMs3d()
{
    const std::vector<GridPoint> p = gridPoints(kGridW, kGridH);
    testsupport::Ms3dBuilder ms3d;
    ms3d.version = 4;
    for (const GridPoint& g : p)
        ms3d.vertices.push_back({g.x, g.y, g.z, static_cast<std::int8_t>(g.x < kGridW / 2 ? 0 : 1)});
    testsupport::Ms3dBuilder::Group group{"ground", {}, 0};
    for (const auto& t : gridTriangles(kGridW, kGridH))
    {
        testsupport::Ms3dBuilder::Triangle tri = testsupport::Ms3dBuilder::triangle({{t[0], t[1], t[2]}}, 0);
        for (size_t c = 0; c < 3; ++c)
        {
            tri.normals[c * 3 + 0] = 0;
            tri.normals[c * 3 + 1] = 1;
            tri.normals[c * 3 + 2] = 0;
            tri.s[c] = p[t[c]].u;
            tri.t[c] = p[t[c]].v;
        }
        group.triangles.push_back(static_cast<std::uint16_t>(ms3d.triangles.size()));
        ms3d.triangles.push_back(tri);
    }
    ms3d.groups = {group};
    ms3d.materials.resize(1);
    ms3d.joints = {{"root", "", {{0, 0, 0}}, {{0, 0, 0}}, {{{0, {{0, 0, 0}}}}}, {{{1, {{0, 1, 0}}}}}},
                   {"side", "root", {{0, 0, 0}}, {{50, 0, 0}}, {{{1, {{0, 0.5f, 0}}}}}, {}}};
    return ms3d.bytes();
}

// The swaying model of the MD2 file as a Quake 3 model: one surface of 20 x
// 18 quads in 200 frames, and a tag.
std::vector<std::uint8_t> swayingMd3()
{
    testsupport::Md3Builder md3;
    md3.frameCount = kMd2Frames;
    testsupport::Md3Builder::Surface& s = md3.surface("body");
    s.skins = {"body.tga"};
    for (int j = 0; j <= kMd2H; ++j)
        for (int i = 0; i <= kMd2W; ++i)
            s.texcoords.push_back({{static_cast<float>(i) / kMd2W, static_cast<float>(j) / kMd2H}});
    for (const auto& t : gridTriangles(kMd2W, kMd2H))
        s.triangles.push_back({{t[0], t[1], t[2]}});
    for (int f = 0; f < kMd2Frames; ++f)
    {
        std::vector<testsupport::Md3Builder::Vertex> vertices;
        for (int j = 0; j <= kMd2H; ++j)
            for (int i = 0; i <= kMd2W; ++i)
            {
                const float sway = std::sin(f * 0.1f + j * 0.3f) * 20.0f;
                testsupport::Md3Builder::Vertex v;
                v.x = static_cast<std::int16_t>((i * 10 + sway) * 64);
                v.y = static_cast<std::int16_t>(j * 12 * 64);
                v.z = static_cast<std::int16_t>(sway * 64);
                v.a = static_cast<std::uint8_t>(i * 7);
                v.b = static_cast<std::uint8_t>(j * 5);
                vertices.push_back(v);
            }
        s.frames.push_back(vertices);
        md3.tags.push_back({{"tag_head", {{0, 0, static_cast<float>(f)}}}});
    }
    return md3.bytes();
}

// An OBJ file of one triangle per `usemtl`: each of `materials` names used
// outside any group and then in each of `groups` groups, every name defined
// in its library (written beside it as objlib<materials>.mtl).
std::string manyMaterialsObj(int materials, int groups)
{
    std::string text = "mtllib objlib" + std::to_string(materials) + ".mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int g = 0; g <= groups; ++g)
    {
        if (g)
            text += "g group" + std::to_string(g) + "\n";
        for (int i = 0; i < materials; ++i)
            text += "usemtl m" + std::to_string(i) + "\nf 1 2 3\n";
    }
    return text;
}

std::string manyMaterialsMtl(int materials)
{
    std::string text;
    for (int i = 0; i < materials; ++i)
        text += "newmtl m" + std::to_string(i) + "\nKd 0.5 0.5 " + std::to_string((i % 100) / 100.0) + "\n";
    return text;
}

// An Ogre mesh of `subMeshes` sub-meshes sharing one triangle, each naming
// its own material, and the script of those materials.
std::vector<std::uint8_t> manySubMeshesOgre(int subMeshes)
{
    testsupport::OgreMeshBuilder b;
    b.begin(0x3000).boolean(false);
    b.begin(0x5000).i32(3).declaration({{0, 2, 1, 0, 0}}).vertexBuffer(0, 12, {0, 0, 0, 1, 0, 0, 0, 1, 0}).end();
    for (int i = 0; i < subMeshes; ++i)
        b.subMesh("m" + std::to_string(i), true, {0, 1, 2});
    b.end();
    return b.bytes();
}

std::string manySubMeshesScript(int materials)
{
    std::string text;
    for (int i = 0; i < materials; ++i)
        text += "material m" + std::to_string(i) + "\n{\n technique\n {\n  pass\n  {\n   diffuse 0.5 0.5 " +
                std::to_string((i % 100) / 100.0) + "\n  }\n }\n}\n";
    return text;
}

// The Ogre loader keeps every script it reads for the meshes after: a loader
// per load, so each load reads one script's materials, as a program's first
// load of the model does.
class FreshOgreLoader : public scene::IMeshLoader
{
public:
    FreshOgreLoader(io::IFileSystem* fs, video::IVideoDriver* driver) : FileSystem(fs), Driver(driver) {}
    bool isALoadableFileExtension(const c8* filename) const override
    {
        return scene::COgreMeshFileLoader(FileSystem, Driver).isALoadableFileExtension(filename);
    }
    scene::IAnimatedMesh* createMesh(io::IReadFile* file) override
    {
        scene::COgreMeshFileLoader loader(FileSystem, Driver);
        return loader.createMesh(file);
    }

private:
    io::IFileSystem* FileSystem;
    video::IVideoDriver* Driver;
};

// Every loader and the engine services they use, alive for the program.
struct Services
{
    Services()
        : FileSystem(io::createFileSystem()),
          Driver(new testsupport::FakeVideoDriver()),
          SceneManager(DUZ_NEW scene::CSceneManager(Driver, FileSystem, nullptr))
    {
    }
    io::IFileSystem* FileSystem;
    testsupport::FakeVideoDriver* Driver;
    scene::CSceneManager* SceneManager;
};

Services& services()
{
    static Services* s = new Services();
    return *s;
}

// The engine's XML mesh of a grid holding exactly `vertices` vertices.
std::vector<std::uint8_t> writtenXmlMesh(int columns, int rows)
{
    auto* buffer = DUZ_NEW scene::CMeshBuffer<video::S3DVertex>();
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            buffer->Vertices.push_back(video::S3DVertex(static_cast<f32>(i), std::sin(i * 0.3f), static_cast<f32>(j), 0,
                                                        1, 0, video::SColor(255, 200, 100, 50),
                                                        static_cast<f32>(i) / columns, static_cast<f32>(j) / rows));
    for (int j = 0; j + 1 < rows; ++j)
        for (int i = 0; i + 1 < columns; ++i)
        {
            const u16 a = static_cast<u16>(j * columns + i);
            const u16 c = static_cast<u16>(a + columns);
            for (u16 k : {a, c, static_cast<u16>(a + 1), static_cast<u16>(a + 1), c, static_cast<u16>(c + 1)})
                buffer->Indices.push_back(k);
        }
    buffer->recalculateBoundingBox();
    auto* mesh = DUZ_NEW scene::SMesh();
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    mesh->recalculateBoundingBox();

    testsupport::TempDir scratch;
    const std::string path = scratch.file("written.redazud");
    io::IWriteFile* out = services().FileSystem->createAndWriteFile(path.c_str());
    scene::IMeshWriter* writer = services().SceneManager->createMeshWriter(scene::EMWT_DUZ_MESH);
    std::vector<std::uint8_t> bytes;
    if (out && writer && writer->writeMesh(out, mesh))
    {
        out->drop();
        out = nullptr;
        if (FILE* f = std::fopen(path.c_str(), "rb"))
        {
            std::vector<std::uint8_t> block(1 << 16);
            size_t got;
            while ((got = std::fread(block.data(), 1, block.size(), f)) > 0)
                bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<long>(got));
            std::fclose(f);
        }
    }
    if (out)
        out->drop();
    if (writer)
        writer->drop();
    mesh->drop();
    return bytes;
}

struct Fixture
{
    std::string name;
    std::string path;
    size_t bytes = 0;
    double units = 0;        // triangles (shader names for the levels) the time is divided by
    const char* unit = "triangle";
    scene::IMeshLoader* loader = nullptr;
    std::string kind;       // the loader's, as makeLoader names it
    bool reference = false; // the import library reads this format
};

// A loader of each kind the fixtures use, on the program's services.
scene::IMeshLoader* makeLoader(const std::string& kind)
{
    Services& s = services();
    if (kind == "stl")
        return new scene::CSTLMeshFileLoader();
    if (kind == "lwo")
        return new scene::CLWOMeshFileLoader(s.SceneManager, s.FileSystem);
    if (kind == "md2")
        return new scene::CMD2MeshFileLoader();
    if (kind == "md3")
        return new scene::CMD3MeshFileLoader();
    if (kind == "3ds")
        return new scene::C3DSMeshFileLoader(s.SceneManager, s.FileSystem);
    if (kind == "ms3d")
        return new scene::CMS3DMeshFileLoader(s.Driver);
    if (kind == "xml")
        return new scene::CDuzMeshFileLoader(s.SceneManager, s.FileSystem);
    if (kind == "bsp")
        return new scene::CBSPMeshFileLoader(s.SceneManager, s.FileSystem);
    if (kind == "obj")
        return new scene::COBJMeshFileLoader(s.SceneManager, s.FileSystem);
    if (kind == "ogre")
        return new FreshOgreLoader(s.FileSystem, s.Driver);
    return nullptr;
}

// One loader of a kind for the whole program.
scene::IMeshLoader* loaderOf(const std::string& kind)
{
    static std::map<std::string, scene::IMeshLoader*> loaders;
    scene::IMeshLoader*& loader = loaders[kind];
    if (!loader)
        loader = makeLoader(kind);
    return loader;
}

testsupport::TempDir& folder()
{
    static testsupport::TempDir dir;
    return dir;
}

std::vector<Fixture>& fixtures()
{
    static std::vector<Fixture> list;
    return list;
}

void addFixture(const std::string& name, const std::string& file, const std::vector<std::uint8_t>& bytes,
                double units, const std::string& kind, bool reference, const char* unit = "triangle")
{
    Fixture f;
    f.name = name;
    f.path = folder().write(file, bytes);
    f.bytes = bytes.size();
    f.units = units;
    f.unit = unit;
    f.kind = kind;
    f.loader = loaderOf(kind);
    f.reference = reference;
    fixtures().push_back(f);
}

void makeFixtures()
{
    const double gridTris = 2.0 * kGridW * kGridH;
    const testsupport::StlBuilder stl = gridStl();
    addFixture("stl_binary", "grid_binary.stl", stl.binary("grid"), gridTris, "stl", true);
    const std::string text = stl.text("grid");
    addFixture("stl_text", "grid_text.stl", std::vector<std::uint8_t>(text.begin(), text.end()), gridTris, "stl",
               true);
    addFixture("lwo", "grid.lwo", gridLwo(), gridTris, "lwo", true);
    addFixture("md2", "swaying.md2", swayingMd2(), 2.0 * kMd2W * kMd2H * kMd2Frames, "md2", true,
               "triangle of a key frame");
    addFixture("md3", "swaying.md3", swayingMd3(), 2.0 * kMd2W * kMd2H * kMd2Frames, "md3", true,
               "triangle of a key frame");
    addFixture("ms3d", "grid.ms3d", gridMs3d(), gridTris, "ms3d", true);
    addFixture("3ds", "grid.3ds", grid3ds(), gridTris, "3ds", true);
    // 855, 4,104 and 11,196 vertices.
    const int xmlGrids[][2] = {{45, 19}, {76, 54}, {36, 311}};
    for (const auto& g : xmlGrids)
    {
        const int vertices = g[0] * g[1];
        addFixture("xml_" + std::to_string(vertices), "grid" + std::to_string(vertices) + ".redazud",
                   writtenXmlMesh(g[0], g[1]), 2.0 * (g[0] - 1) * (g[1] - 1), "xml", false);
    }
    for (int names : {1000, 20000})
        addFixture("bsp_" + std::to_string(names), "maps/level" + std::to_string(names) + ".bsp",
                   testsupport::largeBspLevel(names, 0, 2).build(), names, "bsp", false, "shader name");
    const int objGroups = 6;
    for (int materials : {200, 2000})
    {
        const std::string mtl = manyMaterialsMtl(materials);
        folder().write("objlib" + std::to_string(materials) + ".mtl", mtl);
        const std::string obj = manyMaterialsObj(materials, objGroups);
        addFixture("obj_" + std::to_string(materials), "materials" + std::to_string(materials) + ".obj",
                   std::vector<std::uint8_t>(obj.begin(), obj.end()), materials * (objGroups + 1.0), "obj", false,
                   "usemtl");
    }
    for (int subMeshes : {500, 5000})
    {
        const std::string script = manySubMeshesScript(subMeshes);
        folder().write("submeshes" + std::to_string(subMeshes) + ".material", script);
        addFixture("ogre_" + std::to_string(subMeshes), "submeshes" + std::to_string(subMeshes) + ".mesh",
                   manySubMeshesOgre(subMeshes), subMeshes, "ogre", false, "sub-mesh");
    }
    // The public sample models of the import library's package (their
    // folder comes from the build), read by both.
#ifdef ROOKMERE_SAMPLE_MODELS
    struct PublicModel
    {
        const char* name;
        const char* path;
        const char* kind;
    };
    const std::string models = ROOKMERE_SAMPLE_MODELS;
    const PublicModel publicModels[] = {
        {"pub_ms3d_wuson", "MS3D/Wuson.ms3d", "ms3d"},     {"pub_md2_sydney", "MD2/sydney.md2", "md2"},
        {"pub_md2_faerie", "MD2/faerie.md2", "md2"},       {"pub_stl_spider", "STL/Spider_ascii.stl", "stl"},
        {"pub_stl_wuson", "STL/Wuson.stl", "stl"},
    };
    for (const PublicModel& m : publicModels)
    {
        std::ifstream in(models + m.path, std::ios::binary);
        if (!in)
            continue;
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string file = m.path;
        addFixture(m.name, file.substr(file.find('/') + 1), bytes, 1, m.kind, true, "file");
    }
#endif
}

void BM_EngineLoader(benchmark::State& state, const Fixture* f)
{
    io::IFileSystem* fs = services().FileSystem;
    for (auto _ : state)
    {
        io::IReadFile* file = fs->createAndOpenFile(f->path.c_str());
        scene::IAnimatedMesh* mesh = file ? f->loader->createMesh(file) : nullptr;
        if (file)
            file->drop();
        if (!mesh)
        {
            state.SkipWithError("the loader refused the file");
            break;
        }
        benchmark::DoNotOptimize(mesh->getMesh(0));
        mesh->drop();
    }
}

// An animated model's frame: the blend of two key frames that getMesh
// writes into its buffer, walking every sub-frame of the whole model.
void BM_Blend(benchmark::State& state, const Fixture* f)
{
    io::IReadFile* file = services().FileSystem->createAndOpenFile(f->path.c_str());
    scene::IAnimatedMesh* mesh = file ? f->loader->createMesh(file) : nullptr;
    if (file)
        file->drop();
    if (!mesh || mesh->getFrameCount() == 0)
    {
        state.SkipWithError("the loader refused the file");
        if (mesh)
            mesh->drop();
        return;
    }
    const s32 frames = static_cast<s32>(mesh->getFrameCount());
    s32 frame = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(mesh->getMesh(frame));
        frame = frame + 1 < frames ? frame + 1 : 0;
    }
    mesh->drop();
}

void BM_Fread(benchmark::State& state, const Fixture* f)
{
    std::vector<std::uint8_t> block(f->bytes);
    for (auto _ : state)
    {
        FILE* in = std::fopen(f->path.c_str(), "rb");
        const size_t got = in ? std::fread(block.data(), 1, block.size(), in) : 0;
        if (in)
            std::fclose(in);
        if (got != f->bytes)
        {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(block.data());
    }
}

#ifdef ROOKMERE_REFERENCE_IMPORTER
void BM_Reference(benchmark::State& state, const Fixture* f)
{
    for (auto _ : state)
    {
        refimport::Importer importer;
        const refimport::Scene* scene = importer.ReadFile(f->path.c_str(), 0);
        if (!scene || scene->mNumMeshes == 0)
        {
            state.SkipWithError("the import library refused the file");
            break;
        }
        benchmark::DoNotOptimize(scene->mMeshes[0]);
    }
}
#endif

// Loads in a fresh process, taking turns: odd, so that the median is a run.
const int kFreshRuns = 21;

// The one load of a fresh process: "engine KIND PATH" (the loader made
// first, outside the time) or "reference PATH"; its time printed.
int freshLoad(const char* const* work)
{
    const std::string side = work[0] ? work[0] : "";
    if (side == "engine" && work[1] && work[2])
    {
        io::IFileSystem* fs = services().FileSystem;
        scene::IMeshLoader* loader = loaderOf(work[1]);
        if (!loader)
            return 1;
        const long faults = testsupport::freshFaults();
        const double start = testsupport::freshClockNs();
        io::IReadFile* file = fs->createAndOpenFile(work[2]);
        scene::IAnimatedMesh* mesh = file ? loader->createMesh(file) : nullptr;
        if (file)
            file->drop();
        if (!mesh)
            return 1;
        benchmark::DoNotOptimize(mesh->getMesh(0));
        const double ns = testsupport::freshClockNs() - start;
        const long faulted = testsupport::freshFaults() - faults;
        mesh->drop();
        testsupport::printFreshTime(ns, faulted);
        return 0;
    }
#ifdef ROOKMERE_REFERENCE_IMPORTER
    if (side == "reference" && work[1])
    {
        const long faults = testsupport::freshFaults();
        const double start = testsupport::freshClockNs();
        refimport::Importer importer;
        const refimport::Scene* scene = importer.ReadFile(work[1], 0);
        if (!scene || scene->mNumMeshes == 0)
            return 1;
        benchmark::DoNotOptimize(scene->mMeshes[0]);
        const double ns = testsupport::freshClockNs() - start;
        testsupport::printFreshTime(ns, testsupport::freshFaults() - faults);
        return 0;
    }
#endif
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* const* work = testsupport::freshChildWork(argc, argv))
        return freshLoad(work);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (folder().path().empty())
        return 1;
    makeFixtures();
    for (const Fixture& f : fixtures())
    {
        benchmark::RegisterBenchmark(("engine/" + f.name).c_str(), BM_EngineLoader, &f)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("fread/" + f.name).c_str(), BM_Fread, &f)->Unit(benchmark::kMillisecond);
        if (f.kind == "md2" || f.kind == "md3")
            benchmark::RegisterBenchmark(("blend/" + f.name).c_str(), BM_Blend, &f)->Unit(benchmark::kMicrosecond);
#ifdef ROOKMERE_REFERENCE_IMPORTER
        if (f.reference)
            benchmark::RegisterBenchmark(("reference/" + f.name).c_str(), BM_Reference, &f)
                ->Unit(benchmark::kMillisecond);
#endif
    }
#ifndef ROOKMERE_REFERENCE_IMPORTER
    std::printf("mesh_load: the import library is not installed; its comparison is skipped\n");
#endif

    testsupport::TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Times are in milliseconds.
    for (const Fixture& f : fixtures())
    {
        auto engine = reporter.Times.find("engine/" + f.name);
        if (engine == reporter.Times.end())
            continue;
        std::printf("%-11s %8.3f us per %s, %zu bytes", f.name.c_str(), engine->second * 1000.0 / f.units, f.unit,
                    f.bytes);
        double ratio = 0;
        if (reporter.ratio("engine/" + f.name, "fread/" + f.name, ratio))
            std::printf(", %.1f x fread", ratio);
        if (reporter.ratio("engine/" + f.name, "reference/" + f.name, ratio))
            std::printf(", %.2f x the import library", ratio);
        std::printf("\n");
    }
    auto small = reporter.Times.find("engine/bsp_1000");
    auto large = reporter.Times.find("engine/bsp_20000");
    if (small != reporter.Times.end() && large != reporter.Times.end())
        std::printf("level shader lookups: %.2f x the cost per name at 20,000 names as at 1,000\n",
                    (large->second / 20000) / (small->second / 1000));
#ifdef ROOKMERE_REFERENCE_IMPORTER
    std::printf("\nloaded once in a fresh process (medians of %d, taking turns):\n", kFreshRuns);
    for (const Fixture& f : fixtures())
    {
        if (!f.reference || reporter.Times.find("engine/" + f.name) == reporter.Times.end())
            continue;
        const std::vector<testsupport::FreshMedian> m =
            testsupport::freshMedians({{"engine", f.kind, f.path}, {"reference", f.path}}, kFreshRuns);
        if (m[0].ns < 0 || m[1].ns < 0)
        {
            std::printf("%-14s a fresh load failed (%s)\n", f.name.c_str(), m[0].ns < 0 ? "engine" : "import library");
            continue;
        }
        std::printf("%-14s engine %7.3f ms (%4.0f page faults), import library %7.3f ms (%4.0f): %.2f x the import "
                    "library\n",
                    f.name.c_str(), m[0].ns / 1e6, m[0].faults, m[1].ns / 1e6, m[1].faults, m[0].ns / m[1].ns);
    }
#endif
    benchmark::Shutdown();
    return 0;
}

/*
 * Writes one cube out in eight encodings, so that the loaders can be compared on the same shape.
 * The geometry is held once, in the engine's coordinates and corner order, and engineFaces()
 * expands it to six quads of four corners. Each format function walks those quads, converts axes
 * and winding to its format, and feeds a builder that returns the file's bytes. Since they all
 * share the one table, a change to its corners or face order reaches each format.
 */
#include "support/HandednessCubes.h"

#include "support/B3dBuilder.h"
#include "support/ByteWriter.h"
#include "support/ChunkWriter.h"
#include "support/Md2Builder.h"
#include "support/Ms3dBuilder.h"
#include "support/StlBuilder.h"
#include "support/XFileBuilder.h"

#include <array>
#include <cstdio>

namespace testsupport
{

namespace
{

using Vec = std::array<float, 3>;

// The engine's cube: corner k of the unit cube, scaled to side 10 about the
// origin, and its faces as quads turning clockwise seen from outside (the
// engine's front faces); face 0 is the near one, at z = -5.
Vec cubeCorner(int k)
{
    // The corners are not numbered in binary order (corner 4 is {1, 0, 1}), and kCubeQuads refers
    // to them by these numbers, so the two tables must change together.
    static const int unit[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}};
    // Maps 0 to -5 and 1 to 5 on each axis.
    return {unit[k][0] * 10.0f - 5.0f, unit[k][1] * 10.0f - 5.0f, unit[k][2] * 10.0f - 5.0f};
}

// Face 0 runs (-5,-5,-5), (-5,5,-5), (5,5,-5), (5,-5,-5): up, right, then down for a viewer on the
// -z side. It has to stay first, because cubeFaceU() and stlCube() know the near face by its index
// 0.
const int kCubeQuads[6][4] = {{0, 3, 2, 1}, {1, 2, 5, 4}, {4, 5, 6, 7}, {7, 6, 3, 0}, {3, 6, 5, 2}, {0, 1, 4, 7}};

// The two values lie on either side of 0.5, so a format that stores an index instead of u can tell
// the near face again by testing u < 0.5.
float cubeFaceU(int face)
{
    return face == 0 ? 0.25f : 0.75f;
}

// Four unshared corners a face, in the engine's clockwise order.
struct FaceCorner
{
    Vec pos;
    float u;
};

// Corners are repeated for each face because a cube corner belongs to three faces: corner 0 is in
// faces 0, 3 and 5 and needs u = 0.25 in the first but 0.75 in the others. That makes 24 vertices
// in all, four in a row for each face, which is why the writers can count on from a base index.
std::vector<std::array<FaceCorner, 4>> engineFaces()
{
    std::vector<std::array<FaceCorner, 4>> faces;
    for (int f = 0; f < 6; ++f)
    {
        std::array<FaceCorner, 4> q;
        for (int k = 0; k < 4; ++k)
            q[k] = FaceCorner{cubeCorner(kCubeQuads[f][k]), cubeFaceU(f)};
        faces.push_back(q);
    }
    return faces;
}

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Right-handed, counter-clockwise fronts: x mirrored and the corners in the
// other order (the loader negates x and turns the corners back).
std::vector<std::uint8_t> objCube()
{
    std::string text = "vt 0.25 0.5\nvt 0.75 0.5\n";
    char line[96];
    int vertex = 0;
    // Face lines are gathered apart and appended last, so that the v lines of the whole cube stand
    // before the first f line.
    std::string faces;
    for (const auto& q : engineFaces())
    {
        // The reversal is done here, in the order the vertices are written, so the face line below
        // can name them in rising order.
        for (int k = 3; k >= 0; --k)
        {
            snprintf(line, sizeof(line), "v %g %g %g\n", -q[k].pos[0], q[k].pos[1], q[k].pos[2]);
            text += line;
        }
        const int t = q[0].u < 0.5f ? 1 : 2;
        // OBJ counts from 1: the first face becomes "f 1/1 2/1 3/1 4/1" and the second "f 5/2 6/2
        // 7/2 8/2".
        snprintf(line, sizeof(line), "f %d/%d %d/%d %d/%d %d/%d\n", vertex + 1, t, vertex + 2, t, vertex + 3, t,
                 vertex + 4, t);
        faces += line;
        vertex += 4;
    }
    return bytesOf(text + faces);
}

// Right-handed with z up: the engine's y and z trade places, and each
// triangle's corners run the other way.
std::vector<std::uint8_t> threeDsCube()
{
    std::vector<Vec> vertices;
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::array<std::uint16_t, 3>> triangles;
    for (const auto& q : engineFaces())
    {
        const std::uint16_t base = static_cast<std::uint16_t>(vertices.size());
        for (const FaceCorner& c : q)
        {
            // Swapping two axes mirrors the cube, which is why the triangles below need the
            // opposite winding.
            vertices.push_back({c.pos[0], c.pos[2], c.pos[1]});
            uvs.push_back({c.u, 0.5f});
        }
        // The quad 0, 1, 2, 3 is split along its 0-2 diagonal into (0, 2, 1) and (0, 3, 2), both
        // reversed.
        triangles.push_back({base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 1)});
        triangles.push_back(
            {base, static_cast<std::uint16_t>(base + 3), static_cast<std::uint16_t>(base + 2)});
    }
    // Chunks nest, so the ends must come in the reverse order of the begins. The material is
    // written ahead of the object whose faces refer to it by the name "white".
    ChunkWriter c(ByteWriter::LittleEndian);
    c.begin3ds(0x4D4D);
    c.begin3ds(0x3D3D);
    c.begin3ds(0xAFFF);
    c.begin3ds(0xA000).w.textz("white");
    c.end();
    c.begin3ds(0xA020).begin3ds(0x0011).w.u8(255).u8(255).u8(255);
    c.end().end();
    c.end();
    c.begin3ds(0x4000).w.textz("cube");
    c.begin3ds(0x4100);
    c.begin3ds(0x4110).w.u16(static_cast<std::uint16_t>(vertices.size()));
    for (const Vec& v : vertices)
        c.w.f32(v[0]).f32(v[1]).f32(v[2]);
    c.end();
    c.begin3ds(0x4140).w.u16(static_cast<std::uint16_t>(uvs.size()));
    for (const auto& t : uvs)
        c.w.f32(t[0]).f32(0.5f);
    c.end();
    c.begin3ds(0x4120).w.u16(static_cast<std::uint16_t>(triangles.size()));
    for (const auto& t : triangles)
        c.w.u16(t[0]).u16(t[1]).u16(t[2]).u16(7);
    // This chunk is opened before the face chunk is ended and so lies inside it. It lists
    // triangles 0 to 11, giving the whole cube the one material.
    c.begin3ds(0x4130).w.textz("white").u16(static_cast<std::uint16_t>(triangles.size()));
    for (std::size_t i = 0; i < triangles.size(); ++i)
        c.w.u16(static_cast<std::uint16_t>(i));
    c.end();
    c.end(); // faces
    c.end(); // trimesh
    c.end(); // object
    c.end(); // editor
    c.end(); // main
    return c.take();
}

// Left-handed with clockwise fronts, as the engine.
std::vector<std::uint8_t> xCube(XFileBuilder::Encoding encoding)
{
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::vector<std::uint32_t>> faces;
    for (const auto& q : engineFaces())
    {
        const std::uint32_t base = static_cast<std::uint32_t>(positions.size());
        for (const FaceCorner& c : q)
        {
            positions.push_back(c.pos);
            uvs.push_back({c.u, 0.5f});
        }
        // Faces stay quads here, with no split into triangles.
        faces.push_back({base, base + 1, base + 2, base + 3});
    }
    XFileBuilder x(encoding);
    x.templateDecl("Header", {"major", "minor", "flags"});
    x.begin("Frame", "Root").frameMatrix(XFileBuilder::kIdentity);
    x.begin("Mesh", "cube");
    x.meshData(positions, faces);
    x.textureCoords(uvs);
    // One material, and one index for each of the six faces, so this list must grow with the
    // number of faces.
    x.materialList(1, {0, 0, 0, 0, 0, 0});
    x.material({1, 1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0});
    x.end();
    x.end(); // Mesh
    x.end(); // Root
    return x.bytes();
}

// Left-handed with clockwise fronts, as the engine.
std::vector<std::uint8_t> b3dCube()
{
    std::vector<float> floats;
    std::vector<std::int32_t> ids;
    std::int32_t vertex = 0;
    for (const auto& q : engineFaces())
    {
        // Five floats a vertex, position then u and v, matching the one set of two texture
        // coordinates declared in the vertices() call below.
        for (const FaceCorner& c : q)
            floats.insert(floats.end(), {c.pos[0], c.pos[1], c.pos[2], c.u, 0.5f});
        // The first quad gives triangles (0, 1, 2) and (0, 2, 3), in the engine's own winding.
        ids.insert(ids.end(), {vertex, vertex + 1, vertex + 2, vertex, vertex + 2, vertex + 3});
        vertex += 4;
    }
    B3dBuilder b;
    b.begin("BB3D").s32(1);
    b.begin("NODE").node("cube", {0, 0, 0});
    b.begin("MESH").s32(-1);
    b.vertices(0, 1, 2, floats).triangles(-1, ids);
    b.end().end().end();
    return b.bytes();
}

// Right-handed, counter-clockwise fronts: z mirrored and the corners in the
// other order.
std::vector<std::uint8_t> ms3dCube()
{
    Ms3dBuilder ms3d;
    ms3d.groups = {{"cube", {}, 255}};
    for (const auto& q : engineFaces())
    {
        const std::uint16_t base = static_cast<std::uint16_t>(ms3d.vertices.size());
        // Negating z mirrors the cube, so the triangles below swap their last two corners to
        // match.
        for (const FaceCorner& c : q)
            ms3d.vertices.push_back(Ms3dBuilder::Vertex{c.pos[0], c.pos[1], -c.pos[2], -1});
        for (const std::array<std::uint16_t, 3>& t :
             {std::array<std::uint16_t, 3>{base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 1)},
              std::array<std::uint16_t, 3>{base, static_cast<std::uint16_t>(base + 3),
                                           static_cast<std::uint16_t>(base + 2)}})
        {
            Ms3dBuilder::Triangle tri = Ms3dBuilder::triangle(t, 0);
            // Texture coordinates belong to the triangle here, not to the vertex; one u does for
            // all three corners because it is constant over a face.
            tri.s = {q[0].u, q[0].u, q[0].u};
            tri.t = {0.5f, 0.5f, 0.5f};
            // The group records the triangle's index, so the size must be read before the triangle
            // is pushed.
            ms3d.groups[0].triangles.push_back(static_cast<std::uint16_t>(ms3d.triangles.size()));
            ms3d.triangles.push_back(tri);
        }
    }
    return ms3d.bytes();
}

// Quake 2: z up, the engine's y and z trade places; the corners keep their
// order. Positions are packed bytes, 0 or 10 moved by -5.
std::vector<std::uint8_t> md2Cube()
{
    Md2Builder md2;
    md2.skinWidth = 2;
    md2.skinHeight = 1;
    // Coordinates are whole texels of the 2 by 1 skin: entry 0 is the left texel and entry 1 the
    // right one.
    md2.texcoords = {{0, 0}, {1, 0}};
    std::vector<std::array<std::uint8_t, 4>> packed;
    for (const auto& q : engineFaces())
    {
        const std::uint16_t base = static_cast<std::uint16_t>(packed.size());
        // Adding 5 makes each coordinate 0 or 10, which fits an unsigned byte; the frame's scale
        // of 1 and offset of -5 undo it.
        for (const FaceCorner& c : q)
            packed.push_back({static_cast<std::uint8_t>(c.pos[0] + 5), static_cast<std::uint8_t>(c.pos[2] + 5),
                              static_cast<std::uint8_t>(c.pos[1] + 5), 0});
        // All three corners of a triangle share this texture coordinate index.
        const std::uint16_t t = q[0].u < 0.5f ? 0 : 1;
        md2.triangles.push_back({base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2), t, t, t});
        md2.triangles.push_back({base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 3), t, t, t});
    }
    md2.frame("stand01", {1, 1, 1}, {-5, -5, -5}, packed);
    return md2.bytes();
}

// Read as the engine's own coordinates; the near facets red, the rest blue.
std::vector<std::uint8_t> stlCube()
{
    StlBuilder stl;
    int face = 0;
    for (const auto& q : engineFaces())
    {
        const std::uint16_t colour = face == 0 ? 0xFC00 : 0x801F;
        auto at = [&](int k) { return StlBuilder::Vec{q[k].pos[0], q[k].pos[1], q[k].pos[2]}; };
        // The normal is written as zero, which leaves the corner order as the file's only
        // statement of which way a facet faces.
        stl.facet({0, 0, 0}, {at(0), at(1), at(2)}, colour);
        stl.facet({0, 0, 0}, {at(0), at(2), at(3)}, colour);
        ++face;
    }
    return stl.binary("cube");
}

} // namespace

// Every cube is built anew on each call. The two X entries share the file name "cube.x", so only
// their label tells them apart in a test's message.
std::vector<HandednessCube> handednessCubes()
{
    return {{"OBJ", "cube.obj", objCube()},
            {"3DS", "cube.3ds", threeDsCube()},
            {"X text", "cube.x", xCube(XFileBuilder::Text)},
            {"X binary", "cube.x", xCube(XFileBuilder::Binary32)},
            {"B3D", "cube.b3d", b3dCube()},
            {"MS3D", "cube.ms3d", ms3dCube()},
            {"MD2", "cube.md2", md2Cube()},
            {"STL", "cube.stl", stlCube()}};
}

} // namespace testsupport

/*
 * Collects level records in memory and serialises them into one byte image. The add functions
 * append vertices, mesh indices and faces to shared vectors, each face noting where its own run
 * starts, so faces can be added in whatever order but earlier elements must stay in place. build()
 * turns the vectors into seventeen lumps behind a directory and leaves them untouched, so a test
 * can alter a record or override an entry and build again. Two ready-made levels, one small and
 * one scalable, use the same functions.
 */
#include "BspBuilder.h"

#include "ByteWriter.h"

#include <cstring>
#include <string>

namespace testsupport
{

BspBuilder::Face& BspBuilder::addQuad(std::int32_t texture, std::int32_t lightmap, float height, int type)
{
    Face f;
    f.texture = texture;
    f.lightmap = lightmap;
    f.type = type;
    // Both starts must be read before anything is appended: on an empty builder the second quad
    // gets firstVertex 4 and firstMeshVert 6.
    f.firstVertex = static_cast<std::int32_t>(vertices.size());
    f.numVerts = 4;
    f.firstMeshVert = static_cast<std::int32_t>(meshVerts.size());
    f.numMeshVerts = 6;
    const float corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (const auto& c : corners)
    {
        Vertex v;
        v.pos = {{c[0], c[1], height}};
        v.tc = {{c[0] / 10, c[1] / 10}};
        v.lc = {{c[0] / 20, c[1] / 20}};
        vertices.push_back(v);
    }
    // The indices count from the face's firstVertex, not from the start of the lump, so every quad
    // stores the same six.
    for (int i : {0, 1, 2, 0, 2, 3})
        meshVerts.push_back(i);
    faces.push_back(f);
    // The reference lets a test change the face just added; a later add may reallocate the vector
    // and leave it dangling.
    return faces.back();
}

BspBuilder::Face& BspBuilder::addPatch(std::int32_t texture, std::int32_t lightmap, std::int32_t w, std::int32_t h)
{
    Face f;
    f.texture = texture;
    f.lightmap = lightmap;
    f.type = 2;
    f.firstVertex = static_cast<std::int32_t>(vertices.size());
    f.numVerts = w * h;
    f.width = w;
    f.height = h;
    // Control points go row by row with x running fastest, so point (x, y) is vertex firstVertex +
    // y * w + x. No mesh indices are written for a patch.
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
        {
            Vertex v;
            v.pos = {{x * 10.0f, y * 10.0f, 0.0f}};
            v.tc = {{static_cast<float>(x), static_cast<float>(y)}};
            vertices.push_back(v);
        }
    faces.push_back(f);
    return faces.back();
}

BspBuilder::Face& BspBuilder::addBillboard(std::int32_t texture)
{
    Face f;
    f.texture = texture;
    f.type = 4;
    faces.push_back(f);
    return faces.back();
}

void BspBuilder::addLightmap(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    std::vector<std::uint8_t> bits(128 * 128 * 3);
    for (std::size_t i = 0; i < bits.size(); i += 3)
    {
        bits[i] = r;
        bits[i + 1] = g;
        bits[i + 2] = b;
    }
    lightmaps.push_back(bits);
}

std::vector<std::uint8_t> BspBuilder::build() const
{
    std::vector<ByteWriter> lumps(17);
    lumps[0].text(entities);
    for (const std::string& t : textures)
    {
        // Names are cut or padded to 64 bytes, so each entry takes 72: "textures/base/sky" is 17
        // characters, 47 of padding and two 4-byte values. A name of 64 or more fills the field
        // with no terminator.
        std::string name = t.substr(0, 64);
        lumps[1].text(name).fill(64 - name.size()).u32(0).u32(0);
    }
    for (const Vertex& v : vertices)
    {
        // A vertex takes 44 bytes: ten floats, then four colour bytes.
        ByteWriter& w = lumps[10];
        for (float f : v.pos)
            w.f32(f);
        for (float f : v.tc)
            w.f32(f);
        for (float f : v.lc)
            w.f32(f);
        for (float f : v.normal)
            w.f32(f);
        for (std::uint8_t c : v.color)
            w.u8(c);
    }
    for (std::int32_t m : meshVerts)
        lumps[11].s32(m);
    for (const std::string& e : effects)
    {
        std::string name = e.substr(0, 64);
        lumps[12].text(name).fill(64 - name.size()).s32(0).s32(0);
    }
    // Each face record takes 104 bytes: eight integers, 64 filler bytes for fields the builder
    // does not model, then the patch size.
    for (const Face& f : faces)
        lumps[13]
            .s32(f.texture)
            .s32(f.effect)
            .s32(f.type)
            .s32(f.firstVertex)
            .s32(f.numVerts)
            .s32(f.firstMeshVert)
            .s32(f.numMeshVerts)
            .s32(f.lightmap)
            .fill(64)
            .s32(f.width)
            .s32(f.height);
    for (const auto& l : lightmaps)
        lumps[14].bytes(l);

    ByteWriter out;
    out.u32(magic).s32(version);
    // The first lump starts right after the 8-byte header and 17 directory entries of 8 bytes, at
    // 144.
    std::int32_t offset = 8 + 17 * 8;
    for (int i = 0; i < 17; ++i)
    {
        std::int32_t length = static_cast<std::int32_t>(lumps[static_cast<std::size_t>(i)].size());
        auto o = lumpOverride.find(i);
        if (o != lumpOverride.end())
            out.s32(o->second.first).s32(o->second.second);
        else
            out.s32(offset).s32(length);
        // The offset advances by the true length even for an overridden entry, since that lump's
        // bytes are still written; the other entries therefore stay correct.
        offset += length;
    }
    for (const ByteWriter& l : lumps)
        out.bytes(l.data());
    return out.take();
}

BspBuilder sampleBspLevel()
{
    BspBuilder b;
    b.textures = {"textures/base/floor", "textures/base/sky"};
    b.addLightmap(200, 100, 50);
    b.addQuad(0, 0, 0.0f);          // polygon
    b.addQuad(0, 0, 20.0f, 3);      // mesh face
    b.addPatch(1, -1, 3, 3);
    b.addPatch(1, -1, 5, 3);
    b.addBillboard(1);
    b.entities = "{\n\"classname\" \"worldspawn\"\n\"message\" \"Test Level\"\n}\n"
                 "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"16 32 48\"\n}\n";
    return b;
}

// The entity count includes worldspawn, which is written even when entities is 0 or 1.
BspBuilder largeBspLevel(int shaders, int patches, int entities)
{
    BspBuilder b;
    b.addLightmap(200, 100, 50);
    for (int k = 0; k < shaders; ++k)
    {
        b.textures.push_back("textures/set" + std::to_string(k) + "/wall" + std::to_string(k));
        if (k % 10 == 0)
            b.effects.push_back("textures/fog" + std::to_string(k % 7) + "/mist" + std::to_string(k));
        // Polygons and mesh faces in turn, lit and unlit.
        b.addQuad(k, k % 2 - 1, static_cast<float>(k % 50), k % 2 ? 1 : 3);
    }
    // Without shaders the texture is -1, which also avoids a modulo by zero. Even patches are 3
    // wide and unlit, odd ones 5 wide and use lightmap 0.
    for (int p = 0; p < patches; ++p)
        b.addPatch(shaders > 0 ? p % shaders : -1, p % 2 - 1, 3 + 2 * (p % 2), 3);
    if (shaders > 0)
        b.addBillboard(0);
    b.entities = "{\n\"classname\" \"worldspawn\"\n\"message\" \"Large Level\"\n}\n";
    for (int e = 1; e < entities; ++e)
        b.entities += "{\n\"classname\" \"" + std::string(e % 2 ? "light" : "info_player_deathmatch") +
                      "\"\n\"origin\" \"" + std::to_string(e * 8) + " " + std::to_string(e * 4) +
                      " 64\"\n\"light\" \"300\"\n}\n";
    return b;
}

} // namespace testsupport

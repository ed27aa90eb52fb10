/*
 * Turns the three level builders' public members into file bytes, front to back through a
 * ByteWriter. A test fills the members and calls build, which is const, so it can change something
 * and build again. Nothing checks that sizes, indices and pixel data agree, so a test can describe
 * an inconsistent level. The Texture factories prepare payloads in advance, and My3dBuilder::build
 * appends them unchanged.
 */
#include "support/LevelBuilders.h"

#include "support/ByteWriter.h"

namespace testsupport
{

namespace
{

// Writes a field of exactly width bytes, so the records after it keep their offsets. "mesh" in 256
// bytes is 4 characters and 252 of fill; a name of 256 characters or more takes the whole field
// and leaves no terminator.
void levelFixedName(ByteWriter& w, const std::string& name, std::size_t width)
{
    const std::string cut = name.substr(0, width);
    w.text(cut).fill(width - cut.size());
}

} // namespace

My3dBuilder::Texture My3dBuilder::Texture::named(const std::string& name)
{
    Texture t;
    t.name = name;
    return t;
}

// The pixels are not measured against the size: a 2 by 2 image needs 12 bytes, and a shorter or
// longer list is kept as given.
My3dBuilder::Texture My3dBuilder::Texture::raw24(std::uint32_t width, std::uint32_t height,
                                                 const std::vector<std::uint8_t>& pixels)
{
    Texture t;
    t.embedded = true;
    t.blockId = 0x2500;
    t.compression = 0x4E4F4E45;
    t.format = 0x5F32345F;
    t.width = width;
    t.height = height;
    t.payload = pixels;
    return t;
}

// The payload opens with a 10-byte header (id, coded size, decoded size). The coded size is taken
// from the bytes, while decodedSize is written as passed, so it can contradict what they decode
// to.
My3dBuilder::Texture My3dBuilder::Texture::rle24(std::uint32_t width, std::uint32_t height,
                                                 const std::vector<std::uint8_t>& coded, std::uint32_t decodedSize)
{
    // raw24 sets the embedded flag, block id and format; only the compression and payload differ
    // here.
    Texture t = raw24(width, height, {});
    t.compression = 0x20524C45;
    ByteWriter w;
    w.u16(0x2502).u32(static_cast<std::uint32_t>(coded.size())).u32(decodedSize).bytes(coded);
    t.payload = w.take();
    return t;
}

// Each run takes 7 bytes, a 32-bit count and 3 pixel bytes, with no id or size in front as rle24
// has. Two pixels of one colour are a single run with count 2. The counts are not compared with
// width times height.
My3dBuilder::Texture My3dBuilder::Texture::simple24(
    std::uint32_t width, std::uint32_t height,
    const std::vector<std::pair<std::uint32_t, std::array<std::uint8_t, 3>>>& runs)
{
    Texture t = raw24(width, height, {});
    t.compression = 0x53494D50;
    ByteWriter w;
    for (const auto& run : runs)
        w.u32(run.first).bytes(run.second.data(), 3);
    t.payload = w.take();
    return t;
}

// Every channel gets its own copy of the coordinates and the face. With channels 0 the mesh has
// none, and build then writes no channel blocks for it.
My3dBuilder::Mesh My3dBuilder::triangleMesh(std::uint32_t matIndex, int channels)
{
    Mesh m;
    m.matIndex = matIndex;
    m.vertices = {{{{0, 0, 0}}, {{0, 0, 1}}}, {{{1, 0, 0}}, {{0, 0, 1}}}, {{{0, 1, 0}}, {{0, 0, 1}}}};
    m.faces = {{0, 1, 2}};
    for (int c = 0; c < channels; ++c)
        m.channels.push_back(Channel{{{{0, 0}}, {{1, 0}}, {{0, 1}}}, {{0, 1, 2}}});
    return m;
}

// Writes the header, then the materials with their textures, then the meshes. Each block starts
// with its 16-bit id, and no block length is stored, so a field of the wrong size shifts
// everything after it.
std::vector<std::uint8_t> My3dBuilder::build() const
{
    ByteWriter w;
    w.u32(id).u16(version);
    w.u16(0x1000).fill(32);
    // An override changes only this number: with materialCount 5 and one material, the file claims
    // five records and holds one. Zero is an override too, since only negative values select the
    // real count.
    w.s32(materialCount >= 0 ? materialCount : static_cast<std::int32_t>(materials.size()));
    w.s32(meshCount >= 0 ? meshCount : static_cast<std::int32_t>(meshes.size()));
    w.u16(0x2000);
    for (const Material& m : materials)
    {
        w.u16(0x2100);
        levelFixedName(w, m.name, 256);
        w.u32(m.index);
        for (const auto* colour : {&m.ambient, &m.diffuse, &m.emissive, &m.specular})
            for (std::int32_t c : *colour)
                w.s32(c);
        w.fill(4).f32(m.transparency).u32(static_cast<std::uint32_t>(m.textures.size()));
        for (const Texture& t : m.textures)
        {
            // A named texture is just an id and a name, so the data fields and payload are
            // skipped. Texture::named leaves embedded false to get here.
            if (!t.embedded)
            {
                w.u16(0x2101);
                levelFixedName(w, t.name, 256);
                continue;
            }
            // An embedded texture has two ids, its own blockId and then the data id. The fixed
            // name "lightmap" is written, so t.name has no effect here. No payload length is
            // stored ahead of the payload.
            w.u16(t.blockId).u16(0x2501);
            levelFixedName(w, "lightmap", 256);
            w.u32(t.compression).u32(t.format).u32(t.width).u32(t.height).bytes(t.payload);
        }
    }
    w.u16(0x3000);
    for (const Mesh& m : meshes)
    {
        w.u16(0x3100);
        levelFixedName(w, "mesh", 256);
        // The channel count belongs to the mesh header, although the channel blocks come only
        // after the vertices and faces.
        w.u32(m.matIndex).u32(static_cast<std::uint32_t>(m.channels.size()));
        w.u16(0x3101).u32(static_cast<std::uint32_t>(m.vertices.size()));
        for (const Vertex& v : m.vertices)
        {
            // A vertex record is 40 bytes: 12 of position, 16 of fill and 12 of normal.
            w.f32(v.pos[0]).f32(v.pos[1]).f32(v.pos[2]).fill(16);
            w.f32(v.normal[0]).f32(v.normal[1]).f32(v.normal[2]);
        }
        w.u16(0x3102).u32(static_cast<std::uint32_t>(m.faces.size()));
        for (const Face& f : m.faces)
            w.u32(f.a).u32(f.b).u32(f.c);
        for (const Channel& c : m.channels)
        {
            w.u16(0x3103).u32(static_cast<std::uint32_t>(c.tverts.size()));
            for (const auto& t : c.tverts)
                w.f32(t[0]).f32(t[1]);
            w.u16(0x3104).u32(static_cast<std::uint32_t>(c.tfaces.size()));
            for (const Face& f : c.tfaces)
                w.u32(f.a).u32(f.b).u32(f.c);
        }
    }
    if (endId)
        w.u16(0xFFFF);
    return w.take();
}

// The groups, surface lines and entities are plain numbers, not lists: each is written as the
// count and followed by that many identical filler records.
std::vector<std::uint8_t> CsmBuilder::build() const
{
    ByteWriter w;
    w.s32(version);
    w.s32(groups);
    for (int g = 0; g < groups; ++g)
        w.s32(0).s32(-1).textz("group").s32(1).s32(2).s32(3);
    // Version 5 adds two things that must stay together: this table and the visGroup number in
    // each mesh. In other versions both are left out, even when visGroups is filled.
    if (version == 5)
    {
        w.s32(static_cast<std::int32_t>(visGroups.size()));
        for (const std::string& name : visGroups)
            w.textz(name).s32(0).s32(4).s32(5).s32(6);
    }
    w.s32(static_cast<std::int32_t>(lightMaps.size()));
    for (const LightMap& l : lightMaps)
    {
        w.s32(l.width).s32(l.height);
        for (std::uint32_t p : l.pixels)
            w.u32(p);
    }
    w.s32(static_cast<std::int32_t>(meshes.size()));
    for (const Mesh& m : meshes)
    {
        w.s32(0).s32(0).textz("mesh props").s32(7).s32(8).s32(9).u32(0).u32(0).u32(0);
        if (version == 5)
            w.s32(m.visGroup);
        w.s32(static_cast<std::int32_t>(m.surfaces.size()));
        for (const Surface& s : m.surfaces)
        {
            w.s32(0).textz(s.texture).s32(s.lightMapId).fill(20);
            w.s32(static_cast<std::int32_t>(s.vertices.size()))
                .s32(static_cast<std::int32_t>(s.triangles.size()))
                .s32(s.lines);
            // A vertex is 60 bytes, five groups of three 32-bit values, in an order that differs
            // from the struct's: words comes before the colour.
            for (const Vertex& v : s.vertices)
            {
                w.f32(v.pos[0]).f32(v.pos[1]).f32(v.pos[2]);
                w.u32(v.words[0]).u32(v.words[1]).u32(v.words[2]);
                w.s32(v.color[0]).s32(v.color[1]).s32(v.color[2]);
                w.f32(v.tc[0]).f32(v.tc[1]).f32(v.tc[2]);
                w.f32(v.lc[0]).f32(v.lc[1]).f32(v.lc[2]);
            }
            for (const auto& t : s.triangles)
                w.s32(t[0]).s32(t[1]).s32(t[2]);
            for (int l = 0; l < s.lines; ++l)
                w.s32(0).s32(1);
        }
    }
    w.s32(entities);
    for (int e = 0; e < entities; ++e)
        w.s32(0).s32(0).textz("classname player").u32(0).u32(0).u32(0);
    w.fill(20); // the camera
    return w.take();
}

// The 24-byte header comes first, then the three tables, each behind its own tag.
std::vector<std::uint8_t> LmtsBuilder::build() const
{
    ByteWriter w;
    // Tags are cut to four characters but not padded, so a replacement tag needs exactly four; a
    // shorter one moves everything behind it.
    w.text(magic.substr(0, 4)).u32(4).u32(24);
    // These two counts are 16 bits wide: 65536 textures would be written as 0.
    w.u16(static_cast<std::uint16_t>(textures.size())).u16(static_cast<std::uint16_t>(subsets.size()));
    // 12 and 28 equal the bytes of a subset record (4 + 4 + 2 + 2) and of a vertex (seven floats).
    // The count before them is of triangles, each of which takes three vertices, or 84 bytes.
    w.u32(static_cast<std::uint32_t>(triangles.size())).u16(12).u16(28);
    w.text(textTag.substr(0, 4));
    for (const Texture& t : textures)
    {
        levelFixedName(w, t.name, 256);
        w.u16(t.flags);
    }
    w.text(subsetTag.substr(0, 4));
    for (const Subset& s : subsets)
        w.u32(s.first).u32(s.count).u16(s.texture).u16(s.lightMap);
    w.text(triangleTag.substr(0, 4));
    for (const auto& t : triangles)
        for (const Vertex& v : t)
            w.f32(v.x).f32(v.y).f32(v.z).f32(v.u1).f32(v.v1).f32(v.u2).f32(v.v2);
    return w.take();
}

} // namespace testsupport

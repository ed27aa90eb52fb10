/*
 * Collects level records in public vectors and serialises them into one byte buffer. Faces refer
 * to vertices by a start index and a count, which addFace fills in as it appends, while textures,
 * lightmaps and lights are pushed by the test itself. Nothing is checked while building, so faulty
 * indices, ids or counts reach the output as given.
 */
#include "OctBuilder.h"

#include "ByteWriter.h"

namespace testsupport
{

OctBuilder::Face& OctBuilder::addFace(const std::vector<std::array<float, 3>>& positions, std::int32_t texture,
                                      std::int32_t lightmap)
{
    Face f;
    // Taken before the loop appends anything: with 4 vertices present and 3 positions, the face
    // gets firstVert 4 and numVerts 3.
    f.firstVert = static_cast<std::uint32_t>(vertices.size());
    f.numVerts = static_cast<std::uint32_t>(positions.size());
    f.texture = texture;
    f.lightmap = lightmap;
    for (const auto& p : positions)
    {
        Vertex v;
        v.pos = p;
        v.tc = {{p[0], p[1]}};
        v.lc = {{p[0] / 2, p[1] / 2}};
        vertices.push_back(v);
    }
    faces.push_back(f);
    // The reference points into the vector, so it holds only until faces grows again; change the
    // face before adding another.
    return faces.back();
}

OctBuilder::Lightmap OctBuilder::lightmap(std::uint32_t id, std::array<std::uint8_t, 3> (*pixel)(int x, int y))
{
    Lightmap l;
    l.id = id;
    l.bits.resize(128 * 128 * 3);
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 128; ++y)
        {
            const auto p = pixel(x, y);
            // y varies fastest, so pixel (2, 5) starts at (2 * 128 + 5) * 3 = 783.
            const std::size_t at = (static_cast<std::size_t>(x) * 128 + static_cast<std::size_t>(y)) * 3;
            l.bits[at] = p[0];
            l.bits[at + 1] = p[1];
            l.bits[at + 2] = p[2];
        }
    return l;
}

std::vector<std::uint8_t> OctBuilder::build() const
{
    ByteWriter w;
    const std::uint64_t counts[5] = {vertices.size(), faces.size(), textures.size(), lightmaps.size(), lights.size()};
    // An override changes only the number in the header: with 2 faces and countOverride[1] at
    // 1000, the header says 1000 but two face records still follow. Zero counts as an override,
    // since only negative values select the true count.
    for (int i = 0; i < 5; ++i)
        w.u32(static_cast<std::uint32_t>(countOverride[static_cast<std::size_t>(i)] >= 0
                                             ? countOverride[static_cast<std::size_t>(i)]
                                             : static_cast<std::int64_t>(counts[i])));
    for (const Vertex& v : vertices)
        w.f32(v.tc[0]).f32(v.tc[1]).f32(v.lc[0]).f32(v.lc[1]).f32(v.pos[0]).f32(v.pos[1]).f32(v.pos[2]);
    for (const Face& f : faces)
        w.u32(f.firstVert).u32(f.numVerts).s32(f.texture).s32(f.lightmap).fill(16);
    for (const Texture& t : textures)
    {
        // The name field is 64 bytes wide; a longer name is cut, and one of exactly 64 gets no
        // padding.
        const std::string name = t.name.substr(0, 64);
        w.u32(t.id).text(name).fill(64 - name.size());
    }
    for (const Lightmap& l : lightmaps)
    {
        w.u32(l.id).bytes(l.bits);
        // Short pixel data is padded to the full 128 * 128 * 3 bytes, so the next record starts
        // where a reader expects it.
        if (l.bits.size() < 49152)
            w.fill(49152 - l.bits.size());
    }
    for (const Light& l : lights)
        w.f32(l.pos[0]).f32(l.pos[1]).f32(l.pos[2]).f32(l.colour[0]).f32(l.colour[1]).f32(l.colour[2]).u32(l.intensity);
    return w.take();
}

} // namespace testsupport

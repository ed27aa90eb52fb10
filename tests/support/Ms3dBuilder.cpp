/*
 * Writes a MilkShape model in one pass: vertices, triangles, groups, materials and joints, then an
 * optional tail of comments, weights and joint colours. The format stores counts but no offsets,
 * so each record must keep its exact size and order. Indices and group membership are written as
 * the test gave them.
 */
#include "support/Ms3dBuilder.h"

#include "support/ByteWriter.h"

namespace testsupport
{

namespace
{

// Leaves room for at least one fill byte, so a 32-byte field holds 31 characters of the name.
void ms3dName(ByteWriter& w, const std::string& name, std::size_t width)
{
    const std::string cut = name.substr(0, width - 1);
    w.text(cut).fill(width - cut.size());
}

} // namespace

// Sets only the triangle's own group number; the test must also list the triangle in that group's
// triangles.
Ms3dBuilder::Triangle Ms3dBuilder::triangle(const std::array<std::uint16_t, 3>& corners, std::uint8_t group)
{
    Triangle t;
    t.vertices = corners;
    t.group = group;
    return t;
}

std::vector<std::uint8_t> Ms3dBuilder::bytes() const
{
    ByteWriter w;
    w.text("MS3D000000").s32(version);
    w.u16(static_cast<std::uint16_t>(vertices.size()));
    for (const Vertex& v : vertices)
        w.u8(0).f32(v.x).f32(v.y).f32(v.z).s8(v.bone).u8(1);
    w.u16(static_cast<std::uint16_t>(triangles.size()));
    for (const Triangle& t : triangles)
    {
        w.u16(0);
        for (std::uint16_t v : t.vertices)
            w.u16(v);
        for (float n : t.normals)
            w.f32(n);
        // The three s values are written together before the three t values, not as corner pairs.
        for (float s : t.s)
            w.f32(s);
        for (float v : t.t)
            w.f32(v);
        w.u8(1).u8(t.group);
    }
    w.u16(static_cast<std::uint16_t>(groups.size()));
    for (const Group& g : groups)
    {
        w.u8(0);
        ms3dName(w, g.name, 32);
        w.u16(static_cast<std::uint16_t>(g.triangles.size()));
        for (std::uint16_t t : g.triangles)
            w.u16(t);
        w.u8(g.material);
    }
    w.u16(static_cast<std::uint16_t>(materials.size()));
    for (const Material& m : materials)
    {
        ms3dName(w, m.name, 32);
        for (const auto* c : {&m.ambient, &m.diffuse, &m.specular, &m.emissive})
            for (float v : *c)
                w.f32(v);
        w.f32(m.shininess).f32(0).u8(0);
        ms3dName(w, m.texture, 128);
        ms3dName(w, m.alphaMap, 128);
    }
    w.f32(framesPerSecond).f32(0).s32(100);
    w.u16(static_cast<std::uint16_t>(joints.size()));
    for (const Joint& j : joints)
    {
        w.u8(0);
        ms3dName(w, j.name, 32);
        // A joint refers to its parent by name, so both names are cut the same way and still
        // match.
        ms3dName(w, j.parent, 32);
        for (float v : j.rotation)
            w.f32(v);
        for (float v : j.translation)
            w.f32(v);
        // Both key counts come before either list; the rotation keys then precede the translation
        // keys, 16 bytes each.
        w.u16(static_cast<std::uint16_t>(j.rotationKeys.size())).u16(static_cast<std::uint16_t>(j.translationKeys.size()));
        for (const auto* keys : {&j.rotationKeys, &j.translationKeys})
            for (const Key& k : *keys)
                w.f32(k.time).f32(k.value[0]).f32(k.value[1]).f32(k.value[2]);
    }
    // Without the extension the file ends right after the joints.
    if (!extension)
        return w.data();

    w.s32(1);
    for (const std::vector<std::string>& section : comments)
    {
        w.u32(static_cast<std::uint32_t>(section.size()));
        for (std::size_t i = 0; i < section.size(); ++i)
            w.s32(static_cast<std::int32_t>(i)).s32(static_cast<std::int32_t>(section[i].size())).text(section[i]);
    }
    // Joint colours come after the weights, so without weights neither is written.
    if (weights.empty())
        return w.data();
    w.s32(weightSubVersion);
    // No count is stored for the weights, so a reader has to rely on the vertex count; give one
    // entry per vertex.
    for (const Weights& v : weights)
    {
        for (std::int8_t b : v.bones)
            w.s8(b);
        for (std::uint8_t p : v.percent)
            w.u8(p);
        if (weightSubVersion != 1)
            w.u32(0);
    }
    // Built apart so the section can be cut short. Two joints make 4 + 24 = 28 bytes;
    // jointColourBytes 10 keeps the first 10, while a negative value or one of 28 and more keeps
    // them all.
    ByteWriter colours;
    colours.s32(1);
    for (std::size_t j = 0; j < joints.size(); ++j)
        colours.f32(1).f32(0.5f).f32(0);
    std::vector<std::uint8_t> c = colours.data();
    if (jointColourBytes >= 0 && static_cast<std::size_t>(jointColourBytes) < c.size())
        c.resize(static_cast<std::size_t>(jointColourBytes));
    w.bytes(c);
    return w.data();
}

} // namespace testsupport

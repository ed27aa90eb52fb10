// The vertices of one geometry and the index lists of its sub-meshes, as
// the city's builders and generators make them: quads and triangles wound
// so that their fronts face a given side, boxes, per-vertex colours and,
// for a skinned mesh, the bone of each vertex; and the geometry record
// they make.
#pragma once

#include "content/BcolBuilder.h"
#include "content/CitySceneBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace content
{

struct Vec3
{
    float x, y, z;
};

inline Vec3 sub(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}


// Vertices of one geometry and the index lists of its sub-meshes.
class MeshMaker
{
public:
    explicit MeshMaker(std::size_t buffers = 1) : m_indices(buffers) {}

    // A quad whose front faces `outward`: the corners are taken in the
    // order that gives that front (a front face's (b - a) x (c - a) points
    // at its viewer), whatever order they come in around the quad.
    void quad(std::size_t buffer, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward, std::uint32_t color = 0xFFFFFFFFu,
              float uScale = 1.0f, float vScale = 1.0f)
    {
        Vec3 corners[4] = {a, b, c, d};
        float uv[4][2] = {{0, vScale}, {uScale, vScale}, {uScale, 0}, {0, 0}};
        if (dot(cross(sub(b, a), sub(c, a)), outward) < 0.0f)
        {
            std::swap(corners[1], corners[3]);
            std::swap(uv[1], uv[3]);
        }
        const std::uint16_t base = static_cast<std::uint16_t>(m_positions.size() / 3);
        for (int i = 0; i < 4; ++i)
        {
            m_positions.insert(m_positions.end(), {corners[i].x, corners[i].y, corners[i].z});
            m_normals.insert(m_normals.end(), {outward.x, outward.y, outward.z});
            m_uvs.insert(m_uvs.end(), {uv[i][0], uv[i][1]});
            // Colour sources hold red, green, blue and alpha bytes.
            for (int shift : {16, 8, 0, 24})
                m_colors.push_back(static_cast<std::uint8_t>(color >> shift));
            m_bones.push_back(m_bone);
        }
        std::vector<std::uint16_t>& list = m_indices[buffer];
        list.insert(list.end(), {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2),
                                 base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 3)});
    }

    // A triangle seen from above: wound so that its front faces up.
    void triangle(std::size_t buffer, const CityGroundTriangle& t)
    {
        Vec3 corners[3];
        float uv[3][2];
        for (int i = 0; i < 3; ++i)
        {
            corners[i] = {t.position[i][0], t.position[i][1], t.position[i][2]};
            uv[i][0] = t.uv[i][0];
            uv[i][1] = t.uv[i][1];
        }
        Vec3 normal = cross(sub(corners[1], corners[0]), sub(corners[2], corners[0]));
        if (normal.z < 0.0f)
        {
            std::swap(corners[1], corners[2]);
            std::swap(uv[1], uv[2]);
            normal = {-normal.x, -normal.y, -normal.z};
        }
        const float length = std::sqrt(dot(normal, normal));
        if (length > 0.0f)
            normal = {normal.x / length, normal.y / length, normal.z / length};
        const std::uint16_t base = static_cast<std::uint16_t>(m_positions.size() / 3);
        for (int i = 0; i < 3; ++i)
        {
            m_positions.insert(m_positions.end(), {corners[i].x, corners[i].y, corners[i].z});
            m_normals.insert(m_normals.end(), {normal.x, normal.y, normal.z});
            m_uvs.insert(m_uvs.end(), {uv[i][0], uv[i][1]});
            m_colors.insert(m_colors.end(), {255, 255, 255, 255});
            m_bones.push_back(m_bone);
        }
        m_indices[buffer].insert(m_indices[buffer].end(), {base, static_cast<std::uint16_t>(base + 1),
                                                           static_cast<std::uint16_t>(base + 2)});
    }

    // A flat triangle whose front faces `outward` (its corners reordered
    // to give that front), its normal the face's own.
    void triangle(std::size_t buffer, Vec3 a, Vec3 b, Vec3 c, Vec3 outward, std::uint32_t color)
    {
        Vec3 normal = cross(sub(b, a), sub(c, a));
        if (dot(normal, outward) < 0.0f)
        {
            std::swap(b, c);
            normal = {-normal.x, -normal.y, -normal.z};
        }
        const float length = std::sqrt(dot(normal, normal));
        if (length > 0.0f)
            normal = {normal.x / length, normal.y / length, normal.z / length};
        const std::uint16_t base = static_cast<std::uint16_t>(m_positions.size() / 3);
        for (const Vec3& p : {a, b, c})
        {
            m_positions.insert(m_positions.end(), {p.x, p.y, p.z});
            m_normals.insert(m_normals.end(), {normal.x, normal.y, normal.z});
            m_uvs.insert(m_uvs.end(), {0.0f, 0.0f});
            for (int shift : {16, 8, 0, 24})
                m_colors.push_back(static_cast<std::uint8_t>(color >> shift));
            m_bones.push_back(m_bone);
        }
        m_indices[buffer].insert(m_indices[buffer].end(), {base, static_cast<std::uint16_t>(base + 1),
                                                           static_cast<std::uint16_t>(base + 2)});
    }

    // The bone the vertices made from now on are skinned to (0 at first);
    // bones() lists each vertex's.
    void setBone(std::uint16_t bone) { m_bone = bone; }
    const std::vector<std::uint16_t>& bones() const { return m_bones; }

    // Vertices so far: a sub-mesh's indices are 16 bits.
    std::size_t vertexCount() const { return m_positions.size() / 3; }

    // The four walls and the roof of a box from lo to hi.
    void box(std::size_t buffer, Vec3 lo, Vec3 hi, std::uint32_t color = 0xFFFFFFFFu)
    {
        const float w = hi.x - lo.x, d = hi.y - lo.y, h = hi.z - lo.z;
        const float u = w / 800.0f, v = h / 800.0f, ud = d / 800.0f;
        quad(buffer, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {0, -1, 0},
             color, u, v);
        quad(buffer, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {0, 1, 0},
             color, u, v);
        quad(buffer, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, {1, 0, 0},
             color, ud, v);
        quad(buffer, {lo.x, hi.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {-1, 0, 0},
             color, ud, v);
        quad(buffer, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 0, 1},
             color, u, ud);
    }

    // Colours are alpha, red, green, blue words. With vertex colours, the
    // geometry carries a colour source and its
    // sub-meshes use it.
    BcolGeometryDesc geometry(const std::string& id, bool withColors) const
    {
        BcolGeometryDesc g;
        g.id = id;
        const std::int32_t n = static_cast<std::int32_t>(m_positions.size());
        g.sources.push_back({6, n, bcolFloatBytes(m_positions)});
        g.sources.push_back({6, n, bcolFloatBytes(m_normals)});
        g.sources.push_back({6, static_cast<std::int32_t>(m_uvs.size()), bcolFloatBytes(m_uvs)});
        if (withColors)
            g.sources.push_back({1, static_cast<std::int32_t>(m_colors.size()), m_colors});
        float box[6] = {m_positions[0], m_positions[1], m_positions[2], m_positions[0], m_positions[1],
                        m_positions[2]};
        for (std::size_t i = 0; i < m_positions.size(); i += 3)
            for (int k = 0; k < 3; ++k)
            {
                box[k] = std::min(box[k], m_positions[i + k]);
                box[3 + k] = std::max(box[3 + k], m_positions[i + k]);
            }
        for (int k = 0; k < 6; ++k)
            g.box[k] = box[k];
        for (const std::vector<std::uint16_t>& list : m_indices)
        {
            if (list.empty())
                continue;
            BcolMeshBufferDesc b;
            b.normal = 1;
            b.texCoord0 = 2;
            b.color = withColors ? 3 : -1;
            b.indices = list;
            b.minIndex = *std::min_element(list.begin(), list.end());
            b.maxIndex = *std::max_element(list.begin(), list.end());
            for (int k = 0; k < 6; ++k)
                b.box[k] = box[k];
            g.buffers.push_back(b);
        }
        return g;
    }

    bool empty(std::size_t buffer) const { return m_indices[buffer].empty(); }

private:
    std::vector<float> m_positions, m_normals, m_uvs;
    std::vector<std::uint8_t> m_colors;
    std::vector<std::vector<std::uint16_t>> m_indices;
    std::vector<std::uint16_t> m_bones;
    std::uint16_t m_bone = 0;
};

// A lit material of no effect, coloured by the vertices, back faces culled.
inline BcolMaterialDesc vertexColourMaterial(const std::string& id)
{
    BcolMaterialDesc m;
    m.id = id;
    m.effect = -1;
    m.backFaceCulling = 1;
    return m;
}

// A node named id that instances the geometry, its sub-meshes bound to the
// materials in order.
inline BcolNodeDesc meshNode(const std::string& id, const std::string& geometry, std::vector<std::int32_t> materials)
{
    BcolNodeDesc node;
    node.id = id;
    node.name = id;
    BcolInstanceDesc instance;
    instance.type = 3;
    instance.url = "#" + geometry;
    for (std::int32_t material : materials)
        instance.bindings.push_back({"", "", material});
    node.instances.push_back(instance);
    return node;
}

} // namespace content

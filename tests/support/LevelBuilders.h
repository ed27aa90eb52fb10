// Light-mapped level files for tests: MY3D (block ids, materials with named
// or embedded light maps, meshes with texture channels), CSM (groups, light
// maps, meshes of surfaces) and LMTS (texture, subset and triangle tables).
// Every count is written as the records given unless a test overrides it.
//
//     My3dBuilder my3d;
//     my3d.materials.push_back({"wall", 0});
//     my3d.materials[0].textures.push_back(My3dBuilder::Texture::named("wall.jpg"));
//     my3d.meshes.push_back(My3dBuilder::triangleMesh(0));
//     std::vector<uint8_t> bytes = my3d.build();
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

class My3dBuilder
{
public:
    struct Texture
    {
        bool embedded = false;
        std::string name;          // a named texture
        std::uint16_t blockId = 0; // an embedded one's first id (any but the name id)
        std::uint32_t compression = 0, format = 0, width = 0, height = 0;
        //! What follows the data header: raw pixels, the RLE id, header and
        //! bytes, or the simple runs.
        std::vector<std::uint8_t> payload;

        static Texture named(const std::string& name);
        //! 24-bit pixels (3 bytes each), raw.
        static Texture raw24(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels);
        //! Run-length coded bytes that claim to decode to decodedSize.
        static Texture rle24(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& coded,
                             std::uint32_t decodedSize);
        //! Runs of (count, 3-byte pixel).
        static Texture simple24(std::uint32_t width, std::uint32_t height,
                                const std::vector<std::pair<std::uint32_t, std::array<std::uint8_t, 3>>>& runs);
    };
    struct Material
    {
        std::string name;
        std::uint32_t index = 0;
        std::array<std::int32_t, 4> ambient{{255, 255, 255, 255}}, diffuse{{255, 255, 255, 255}},
            emissive{{0, 0, 0, 0}}, specular{{0, 0, 0, 0}}; // red, green, blue, alpha
        float transparency = 0.0f;
        std::vector<Texture> textures;
    };
    struct Vertex
    {
        std::array<float, 3> pos, normal;
    };
    struct Face
    {
        std::uint32_t a, b, c;
    };
    struct Channel
    {
        std::vector<std::array<float, 2>> tverts;
        std::vector<Face> tfaces;
    };
    struct Mesh
    {
        std::uint32_t matIndex = 0;
        std::vector<Vertex> vertices;
        std::vector<Face> faces;
        std::vector<Channel> channels;
    };

    //! One triangle (0,0,0), (1,0,0), (0,1,0) facing +Z, with channels
    //! texture coordinates (0,0), (1,0), (0,1) each.
    static Mesh triangleMesh(std::uint32_t matIndex, int channels = 1);

    std::vector<Material> materials;
    std::vector<Mesh> meshes;
    std::uint32_t id = 0x4D593344;
    std::uint16_t version = 3;
    bool endId = true;
    //! -1: the real counts.
    std::int32_t materialCount = -1, meshCount = -1;

    std::vector<std::uint8_t> build() const;
};

class CsmBuilder
{
public:
    struct Vertex
    {
        std::array<float, 3> pos;
        std::array<std::int32_t, 3> color{{255, 255, 255}};
        std::array<float, 3> tc{{0, 0, 0}}, lc{{0, 0, 0}};
        std::array<std::uint32_t, 3> words{{0, 0, 0}};
    };
    struct Surface
    {
        std::string texture;
        std::int32_t lightMapId = 0;
        std::vector<Vertex> vertices;
        std::vector<std::array<std::int32_t, 3>> triangles;
        int lines = 0;
    };
    struct Mesh
    {
        std::int32_t visGroup = 0;
        std::vector<Surface> surfaces;
    };
    struct LightMap
    {
        std::int32_t width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
    };

    std::int32_t version = 4;
    int groups = 1;
    std::vector<std::string> visGroups; // written in version 5 only
    std::vector<LightMap> lightMaps;
    std::vector<Mesh> meshes;
    int entities = 1;

    std::vector<std::uint8_t> build() const;
};

class LmtsBuilder
{
public:
    struct Texture
    {
        std::string name;
        std::uint16_t flags = 0; // bit 0: a light map
    };
    struct Subset
    {
        std::uint32_t first = 0, count = 0;
        std::uint16_t texture = 0, lightMap = 0;
    };
    struct Vertex
    {
        float x, y, z, u1, v1, u2, v2;
    };

    std::vector<Texture> textures;
    std::vector<Subset> subsets;
    std::vector<std::array<Vertex, 3>> triangles;
    std::string magic = "LMTS", textTag = "TEXT", subsetTag = "SUBS", triangleTag = "TRIS";

    std::vector<std::uint8_t> build() const;
};

} // namespace testsupport

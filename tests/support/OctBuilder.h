// ".oct" level files for tests: vertices, polygon faces, texture and
// lightmap records (written in the order given, each with its own id) and
// lights. Counts are those of the records unless a test overrides them.
//
//     OctBuilder oct;
//     oct.textures.push_back({0, "tex/wall.tga"});
//     oct.addFace({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0, -1);
//     std::vector<uint8_t> bytes = oct.build();
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

class OctBuilder
{
public:
    struct Vertex
    {
        std::array<float, 2> tc{{0, 0}}, lc{{0, 0}};
        std::array<float, 3> pos{{0, 0, 0}};
    };
    struct Face
    {
        std::uint32_t firstVert = 0, numVerts = 0;
        std::int32_t texture = -1, lightmap = -1;
    };
    struct Texture
    {
        std::uint32_t id = 0;
        std::string name;
    };
    struct Lightmap
    {
        std::uint32_t id = 0;
        //! 49,152 bytes: blue, green, red, column by column.
        std::vector<std::uint8_t> bits;
    };
    struct Light
    {
        std::array<float, 3> pos{{0, 0, 0}}, colour{{1, 1, 1}};
        std::uint32_t intensity = 0;
    };

    //! A face over new vertices at the positions; texture coordinates are
    //! (x, y) and lightmap coordinates (x / 2, y / 2).
    Face& addFace(const std::vector<std::array<float, 3>>& positions, std::int32_t texture, std::int32_t lightmap);
    //! A lightmap whose pixel (x, y) is pixel(x, y) as blue, green, red.
    static Lightmap lightmap(std::uint32_t id, std::array<std::uint8_t, 3> (*pixel)(int x, int y));

    std::vector<std::uint8_t> build() const;

    std::vector<Vertex> vertices;
    std::vector<Face> faces;
    std::vector<Texture> textures;
    std::vector<Lightmap> lightmaps;
    std::vector<Light> lights;
    //! Header counts written instead of the true ones, when not negative.
    std::array<std::int64_t, 5> countOverride{{-1, -1, -1, -1, -1}};
};

} // namespace testsupport

// Quake 3 model files (".md3") for tests: the header, frame records, the
// tags of every frame and the surfaces with their skins, triangles, texture
// coordinates and frame vertices, every count and offset filled in.
//
//     Md3Builder md3;
//     md3.frameCount = 2;
//     md3.tags = {{{"tag_head", {0, 0, 1}}}, {{"tag_head", {0, 0, 2}}}};
//     Md3Builder::Surface& s = md3.surface("body");
//     s.texcoords = {{0, 0}, {1, 0}, {0, 1}};
//     s.frames = {{{0, 0, 0}, {64, 0, 0}, {0, 64, 0}}, {{0, 0, 64}, {64, 0, 64}, {0, 64, 64}}};
//     s.triangles = {{0, 1, 2}};
//     std::vector<uint8_t> bytes = md3.bytes();
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

class Md3Builder
{
public:
    struct Tag
    {
        std::string name;
        std::array<float, 3> position{{0, 0, 0}};
        //! Forward, left and up axes, three components each.
        std::array<float, 9> axes{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    };

    //! A frame vertex: position in 1/64 units and two normal angle bytes.
    struct Vertex
    {
        std::int16_t x = 0, y = 0, z = 0;
        std::uint8_t a = 0, b = 0;
    };

    struct Surface
    {
        std::string name;
        std::vector<std::string> skins;
        std::vector<std::array<float, 2>> texcoords;
        //! The vertices of each frame (frameCount lists of one length).
        std::vector<std::vector<Vertex>> frames;
        std::vector<std::array<std::int32_t, 3>> triangles;
    };

    Surface& surface(const std::string& name);

    std::vector<std::uint8_t> bytes() const;

    //! Where surface i's header begins in the built file.
    std::size_t surfaceAt(std::size_t i) const;

    //! Overwrites a little-endian 32-bit field of a built file.
    static void patch32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

    // Offsets of fields that tests make lie: in the file header, and in a
    // surface header (add surfaceAt).
    static const std::size_t kFrameCountAt = 76;
    static const std::size_t kTagCountAt = 80;
    static const std::size_t kSurfaceCountAt = 84;
    static const std::size_t kTagOffsetAt = 96;
    static const std::size_t kSurfaceOffsetAt = 100;
    static const std::size_t kSurfaceSkinCountAt = 76;
    static const std::size_t kSurfaceVertexCountAt = 80;
    static const std::size_t kSurfaceTriangleCountAt = 84;
    static const std::size_t kSurfaceTriangleOffsetAt = 88;
    static const std::size_t kSurfaceSkinOffsetAt = 92;
    static const std::size_t kSurfaceTexcoordOffsetAt = 96;
    static const std::size_t kSurfaceVertexOffsetAt = 100;
    static const std::size_t kSurfaceNextAt = 104;

    std::int32_t frameCount = 1;
    //! The tags of each frame (frameCount lists of one length, or none).
    std::vector<std::vector<Tag>> tags;
    std::vector<Surface> surfaces;
};

} // namespace testsupport

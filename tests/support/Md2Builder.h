// Quake 2 model files (".md2") for tests: the header with every count and
// offset filled in, then texture coordinates, triangles and frame records.
// Header fields can be made to lie afterwards with patch32.
//
//     Md2Builder md2;
//     md2.texcoords = {{0, 0}, {255, 0}, {0, 255}};
//     md2.triangles = {{0, 1, 2, 0, 1, 2}};
//     md2.frame("stand01", {1, 1, 1}, {0, 0, 0}, {{0, 0, 0, 5}, {10, 0, 0, 5}, {0, 10, 0, 5}});
//     std::vector<uint8_t> bytes = md2.bytes();
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

class Md2Builder
{
public:
    struct Frame
    {
        std::string name;
        std::array<float, 3> scale{{1, 1, 1}};
        std::array<float, 3> translate{{0, 0, 0}};
        //! Packed x, y, z and the normal index.
        std::vector<std::array<std::uint8_t, 4>> vertices;
    };

    //! Adds a key frame.
    Md2Builder& frame(const std::string& name, const std::array<float, 3>& scale,
                      const std::array<float, 3>& translate, const std::vector<std::array<std::uint8_t, 4>>& vertices);

    std::vector<std::uint8_t> bytes() const;

    //! Overwrites a little-endian 32-bit field of a built file.
    static void patch32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

    // Header offsets of the fields tests make lie.
    static const std::size_t kSkinWidthAt = 8;
    static const std::size_t kSkinHeightAt = 12;
    static const std::size_t kFrameSizeAt = 16;
    static const std::size_t kVertexCountAt = 24;
    static const std::size_t kTexcoordCountAt = 28;
    static const std::size_t kTriangleCountAt = 32;
    static const std::size_t kFrameCountAt = 40;
    static const std::size_t kTexcoordOffsetAt = 48;
    static const std::size_t kTriangleOffsetAt = 52;
    static const std::size_t kFrameOffsetAt = 56;

    std::int32_t skinWidth = 256;
    std::int32_t skinHeight = 256;
    std::vector<std::array<std::int16_t, 2>> texcoords;
    //! Three vertex indices, then three texture coordinate indices.
    std::vector<std::array<std::uint16_t, 6>> triangles;
    std::vector<Frame> frames;
    //! Bytes appended to every frame record (the frame size counts them).
    std::size_t framePadding = 0;
};

} // namespace testsupport
